#include "ui/shell/application.h"

#include <csignal>
#include <exception>

#include <QAccessible>
#include <QAccessibleObject>
#include <QEvent>
#include <QIcon>
#include <QPalette>

#include "ui/widgets/dialogs.h"
#include "ui/widgets/theme.h"

// Resources of a static library are registered by hand, outside any namespace.
static void initShellResources() { Q_INIT_RESOURCE(shell); }

namespace valtrove {

namespace {

// The program as assistive technology sees it: its windows. A browser view
// draws into a hidden window of its own, which no one can reach and which
// would stand beside the program's windows as a stray frame; it is left out.
class ProgramAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return int(windows().size()); }
    QAccessibleInterface* child(int index) const override { return windows().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(windows().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    QList<QAccessibleInterface*> windows() const
    {
        QList<QAccessibleInterface*> found;
        for (int i = 0; i < QAccessibleApplication::childCount(); ++i)
            if (QAccessibleInterface* window = QAccessibleApplication::child(i);
                window && window->object() && window->object()->isWidgetType())
                found << window;
        return found;
    }
};

QAccessibleInterface* programAccessible(const QString&, QObject* object)
{
    return object && object == QCoreApplication::instance() ? new ProgramAccessible : nullptr;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
#ifdef SIGXFSZ
    // A file that would grow past the size limit (RLIMIT_FSIZE) then fails
    // its write with "File too large", which every save reports and cleans
    // up, instead of ending the program on the spot with the work unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QAccessible::installFactory(programAccessible);
    setApplicationName(ApplicationTitle);
    // QSettings: ~/.config/Valtrove/Valtrove.conf
    setOrganizationName(ApplicationTitle);
    initShellResources();
    // Every window shows the program's icon; the desktop entry of the same
    // name lets a Wayland desktop match windows to it.
    setWindowIcon(QIcon(QStringLiteral(":/shell/valtrove.svg")));
    setDesktopFileName(QLatin1String(DesktopId));
    keepPlaceholdersApart();
}

bool Application::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        keepPlaceholdersApart();
    return QApplication::event(event);
}

void Application::keepPlaceholdersApart()
{
    QPalette colours = palette();
    const QColor shown = colours.color(QPalette::PlaceholderText);
    // A colour set here is worked out again from the palette's new text.
    if (m_placeholder.isValid() && shown == m_placeholder)
        colours.setColor(QPalette::PlaceholderText, colours.color(QPalette::Text));
    const QColor wanted = ui::PlaceholderColor(colours);
    if (wanted == shown)
        return;
    m_placeholder = wanted;
    colours.setColor(QPalette::PlaceholderText, wanted);
    setPalette(colours);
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
