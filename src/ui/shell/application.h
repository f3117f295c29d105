#pragma once
#include <QApplication>

namespace valtrove {

// The name of the installed desktop entry, icon and metainfo.
inline constexpr char DesktopId[] = "io.github.valtrove.Valtrove";

// The application object. Every command handles and shows its own errors;
// an exception that still escapes an event handler is a fault of the
// program: it is logged and the event loop ends with exit code 1, leaving
// the recovery file for the next start.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The message as the error box shows it: a "." is added when the last
    // character sorts after ".".
    static QString ErrorText(const QString& message);

protected:
    bool event(QEvent* event) override;

private:
    // Placeholder text in the text colour reads as typed text: such a
    // palette's placeholder colour is replaced, and follows the palette.
    void keepPlaceholdersApart();

    QColor m_placeholder;  // the placeholder colour set here, if any
};

}  // namespace valtrove
