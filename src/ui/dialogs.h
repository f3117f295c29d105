#pragma once
// Every file dialog, colour dialog and message box of the program goes
// through here, so that tests can answer them without a modal loop: in test
// mode nothing is shown, file names and colours come from queues filled by
// the test, and messages are recorded.

#include <QColor>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace valtrove::ui {

struct FileDialogOptions {
    QString caption;
    QString filter;          // "Description|*.a;*.b|All Files (*.*)|*.*"
    QString defaultSuffix;   // appended, with a dot, to a name typed without one
    QString proposedName;    // the name shown at first; empty for none
    bool confirmOverwrite = true;  // save dialogs: ask before replacing a file
    bool confirmCreate = false;    // save dialogs: ask before creating a file
};

struct RecordedMessage {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class Dialogs {
public:
    // An empty result means the user cancelled.
    static QString openFileName(QWidget* parent, const FileDialogOptions& options);
    static QString saveFileName(QWidget* parent, const FileDialogOptions& options);

    // Qt's colour dialog; no value when cancelled.
    static std::optional<QColor> standardColor(QWidget* parent, const QColor& initial);

    // A plain message: application title, no icon, one OK.
    static void information(QWidget* parent, const QString& text);
    // An error box with the given caption, error icon and one OK.
    static void error(QWidget* parent, const QString& title, const QString& text);
    // Yes/No question; true for Yes.
    static bool question(QWidget* parent, const QString& title, const QString& text);
    // Save / Discard / Cancel question about unsaved work; closing the box
    // cancels.
    enum class SaveChoice { Save, Discard, Cancel };
    static SaveChoice askToSave(QWidget* parent, const QString& title, const QString& text);

    // A list to pick one item from; the index picked, no value when
    // cancelled. In test mode it is recorded as a message whose text is the
    // label and the items, one a line.
    static std::optional<int> chooseItem(QWidget* parent, const QString& title, const QString& label,
                                         const QStringList& items);

    // "A|*.x;*.y|B|*.*" as Qt's "A (*.x *.y);;B (*)".
    static QString toQtFilter(const QString& filter);
    // Adds "." + suffix to a file name that has no extension.
    static QString withDefaultSuffix(const QString& fileName, const QString& suffix);

    // ---- test seam ----
    static void setTestMode(bool on);
    static bool testMode();
    // Answers for the next file dialogs, in order; an empty name cancels.
    // With nothing queued, a file dialog in test mode is cancelled.
    static void setNextFileName(const QString& fileName);
    // Answers for the next colour dialogs; std::nullopt cancels.
    static void setNextColor(std::optional<QColor> color);
    static std::optional<QColor> takeNextColor();  // nullopt when none queued
    // Answers for the next questions; with nothing queued the answer is Yes.
    static void setNextAnswer(bool yes);
    // Answers for the next Save / Discard / Cancel questions; with nothing
    // queued the answer is Cancel. Asked questions are recorded as messages.
    static void setNextSaveChoice(SaveChoice choice);
    // Answers for the next item choices; std::nullopt cancels. With nothing
    // queued the choice is cancelled.
    static void setNextChoice(std::optional<int> index);
    // Messages shown (and questions asked) since the last call.
    static QList<RecordedMessage> takeMessages();
    // The options of the most recent file dialog.
    static FileDialogOptions lastFileDialog();
};

}  // namespace valtrove::ui
