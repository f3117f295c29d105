#include "ui/shell/help_launcher.h"

#include <QDesktopServices>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <optional>

#include "ui/widgets/dialogs.h"
#include "ui/shell/program_directory.h"

namespace valtrove {

namespace {

DesktopOpener& opener()
{
    static DesktopOpener current;
    return current;
}

std::optional<QString>& viewerProgram()
{
    static std::optional<QString> program;
    return program;
}

QPointer<QProcess>& viewerProcess()
{
    static QPointer<QProcess> process;
    return process;
}

// Starts the viewer on the file unless the one started before still runs.
// False when there is no viewer program.
bool showInViewer(const QString& helpPath)
{
    if (HelpViewerRunning())
        return true;
    const QString program = HelpViewer();
    if (program.isEmpty())
        return false;
    QPointer<QProcess>& process = viewerProcess();
    delete process;
    process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({helpPath});
    process->setWorkingDirectory(QFileInfo(helpPath).absolutePath());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    return process->waitForStarted(3000);
}

}  // namespace

void SetHelpViewer(const QString& program) { viewerProgram() = program; }

QString HelpViewer()
{
    if (!viewerProgram())
        viewerProgram() = QStandardPaths::findExecutable(QStringLiteral("xchm"));
    return *viewerProgram();
}

bool HelpViewerRunning()
{
    const QPointer<QProcess>& process = viewerProcess();
    return process && process->state() != QProcess::NotRunning;
}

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
    if (QFileInfo(helpPath).isFile()) {
        // Without a viewer of our own the desktop gets the file; the outcome
        // is not examined.
        if (!showInViewer(helpPath))
            OpenWithDesktop(QUrl::fromLocalFile(helpPath));
        return;
    }
    OpenWithDesktop(QUrl::fromLocalFile(helpPath));
    ui::Dialogs::error(nullptr, QStringLiteral("Error"), MissingHelpText(helpPath));
}

}  // namespace valtrove
