#include "ui/shell/help_launcher.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "ui/dialogs.h"
#include "ui/shell/program_directory.h"

namespace valtrove {

namespace {

DesktopOpener& opener()
{
    static DesktopOpener current;
    return current;
}

}  // namespace

void SetDesktopOpener(DesktopOpener replacement) { opener() = std::move(replacement); }

bool OpenWithDesktop(const QUrl& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

QString MissingHelpText(const QString& helpPath)
{
    return QStringLiteral("Can not find program help file:\r\n") + helpPath
           + QStringLiteral("\r\nReinstall Valtrove or contact ") + QLatin1String(SupportAddress)
           + QStringLiteral(" to solve the problem.\r\nHowever, you may use this product without help ;-)");
}

QString HelpFilePath() { return ProgramDirectory() + QStringLiteral("dropdownhelp.chm"); }

void ShowHelp() { ShowHelpFile(HelpFilePath()); }

void ShowHelpFile(const QString& helpPath)
{
    // The outcome is not examined: a missing file is reported below, and a
    // file without a viewer is the desktop's business.
    OpenWithDesktop(QUrl::fromLocalFile(helpPath));
    if (QFileInfo(helpPath).isFile())
        return;
    ui::Dialogs::error(nullptr, QStringLiteral("Error"), MissingHelpText(helpPath));
}

}  // namespace valtrove
