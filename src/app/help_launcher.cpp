#include "app/help_launcher.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "app/program_directory.h"
#include "ui/dialogs.h"

namespace valtrove {

QString MissingHelpText(const QString& helpPath)
{
    return QStringLiteral("Can not find program help file:\r\n") + helpPath
           + QStringLiteral("\r\nReinstall Valtrove or contact ") + QLatin1String(SupportAddress)
           + QStringLiteral(" to solve the problem.\r\nHowever, you may use this product without help ;-)");
}

void ShowHelp()
{
    const QString helpPath = ProgramDirectory() + QStringLiteral("dropdownhelp.chm");
    // The outcome is not examined: a missing file is reported below, and a
    // file without a viewer is the desktop's business.
    if (!ui::Dialogs::testMode())
        QDesktopServices::openUrl(QUrl::fromLocalFile(helpPath));
    if (QFileInfo(helpPath).isFile())
        return;
    ui::Dialogs::error(nullptr, QStringLiteral("Error"), MissingHelpText(helpPath));
}

}  // namespace valtrove
