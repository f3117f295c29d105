#include "ui/shell/application.h"

#include <exception>

#include <QIcon>

#include "ui/widgets/dialogs.h"

// Resources of a static library are registered by hand, outside any namespace.
static void initShellResources() { Q_INIT_RESOURCE(shell); }

namespace valtrove {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(ApplicationTitle);
    // QSettings: ~/.config/Valtrove/Valtrove.conf
    setOrganizationName(ApplicationTitle);
    initShellResources();
    // Every window shows the program's icon; the desktop entry of the same
    // name lets a Wayland desktop match windows to it.
    setWindowIcon(QIcon(QStringLiteral(":/shell/valtrove.svg")));
    setDesktopFileName(QLatin1String(DesktopId));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        qCritical("valtrove: unexpected error, ending: %s", error.what());
    } catch (...) {
        qCritical("valtrove: unexpected error of unknown kind, ending");
    }
    // The state of the window that threw is unknown; the loop ends and
    // main() takes the normal way out.
    exit(1);
    return false;
}

QString Application::ErrorText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

}  // namespace valtrove
