#pragma once
// The program as main() runs it: the hand-over to a running copy, the
// windows and their wiring, and what a normal end removes. The start-up
// benchmark runs the same steps.

#include <QPointer>
#include <QStringList>
#include <memory>

#include "ui/shell/single_instance.h"

namespace valtrove {
class EndOnSignals;
class RecoveryFile;
}  // namespace valtrove

namespace valtrove::ui {
class TForm1;
class TForm2;
}  // namespace valtrove::ui

namespace valtrove::app {

class Program {
public:
    // `files` are the files named on the command line, as absolute paths.
    // Needs the application object.
    explicit Program(const QStringList& files);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // True when a running copy took the files: this copy then ends with 0,
    // before any window or preview file of its own exists.
    bool handOverToRunningCopy();
    // Removes what copies killed earlier left behind, makes the windows and
    // wires them. The builder shows with show().
    void createWindows();
    // Shows the builder; the offer to restore unsaved work and the files
    // follow from the event loop.
    void show();
    ui::TForm2& builder() { return *m_builder; }
    // After the event loop ended with `code`: a normal end takes the unsaved
    // work along, and every end its preview files. Returns `code`.
    int end(int code);

private:
    void showAbout();

    QStringList m_files;
    SingleInstance m_instance;
    std::unique_ptr<ui::TForm2> m_builder;
    QPointer<ui::TForm1> m_about;  // made when first asked for; the builder's child
    std::unique_ptr<RecoveryFile> m_recovery;
    std::unique_ptr<EndOnSignals> m_endOnSignals;
    bool m_keepRecovery = false;
};

}  // namespace valtrove::app
