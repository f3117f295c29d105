#include "ui/shell/application.h"

#include <exception>

#include <QIcon>

#include "ui/dialogs.h"

// Resources of a static library are registered by hand, outside any namespace.
static void initShellResources() { Q_INIT_RESOURCE(shell); }

namespace valtrove {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Valtrove"));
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
        ShowError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
    return false;
}

QString Application::ErrorText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void Application::ShowError(const QString& message)
{
    ui::Dialogs::error(activeModalWidget() ? activeModalWidget() : activeWindow(),
                       QStringLiteral("Valtrove"), ErrorText(message));
}

}  // namespace valtrove
