#include "ui/shell/application.h"

#include <exception>

#include "ui/dialogs.h"

namespace valtrove {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Valtrove"));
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
