#pragma once
#include <QApplication>

namespace valtrove {

// The name of the installed desktop entry, icon and metainfo.
inline constexpr char DesktopId[] = "io.github.valtrove.Valtrove";

// The application object. It carries the default error handler: an
// exception that escapes an event handler is shown in an error box captioned
// with the application title, and the event loop carries on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The message as the error box shows it: a "." is added when the last
    // character sorts after ".".
    static QString ErrorText(const QString& message);
    static void ShowError(const QString& message);
};

}  // namespace valtrove
