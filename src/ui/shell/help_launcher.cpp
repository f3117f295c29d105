/*
 * Shows a help file in an external viewer process, and hands it to the desktop when no viewer can
 * be started. The topic becomes command-line arguments, and the arguments of the running process
 * double as the record of which page it is on. The opener, the viewer program and the process live
 * in function-local statics, so they carry over from one call to the next.
 */
#include "ui/shell/help_launcher.h"

#include <QDesktopServices>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <optional>

#include "ui/shell/foreign_window.h"
#include "ui/widgets/dialogs.h"
#include "ui/shell/program_directory.h"

namespace valtrove {

namespace {

DesktopOpener& opener()
{
    static DesktopOpener current;
    return current;
}

// No value means the viewer has not been looked up yet; an empty string means there is none, and
// help goes to the desktop.
std::optional<QString>& viewerProgram()
{
    static std::optional<QString> program;
    return program;
}

// The pointer turns null by itself when the process object is destroyed, for instance along with
// its parent, the application object.
QPointer<QProcess>& viewerProcess()
{
    static QPointer<QProcess> process;
    return process;
}

// Starts the viewer on the file at the topic's page, or brings the one
// started before forward where it still runs on that page. False when
// there is no viewer program.
bool showInViewer(const QString& helpPath, HelpTopic topic)
{
    QStringList arguments;
    // Welcome has number 0 and adds no option, so the path stands alone; Settings gives "-c",
    // "1000" and the path.
    if (const int id = HelpContextId(topic))
        arguments << QStringLiteral("-c") << QString::number(id);
    arguments << helpPath;
    QPointer<QProcess>& process = viewerProcess();
    if (HelpViewerRunning()) {
        // Settings and Options share number 1000, so switching between them on one file keeps the
        // running viewer.
        if (process->arguments() == arguments) {
            BringProcessWindowForward(process->processId());
            return true;
        }
        // Another page: the viewer cannot be told to turn to it.
        process->terminate();
        if (!process->waitForFinished(3000))
            process->kill();
    }
    const QString program = HelpViewer();
    if (program.isEmpty())
        return false;
    // Deleting null is harmless. A QProcess destroyed while its program still runs kills it and
    // waits, so the old viewer ends before the new one starts.
    delete process;
    process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(QFileInfo(helpPath).absolutePath());
    // Nobody reads the viewer's output; without the null device QProcess would collect it in
    // memory.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    // A viewer that fails to start makes this false, which sends the file to the desktop instead.
    return process->waitForStarted(3000);
}

}  // namespace

void SetHelpViewer(const QString& program) { viewerProgram() = program; }

QString HelpViewer()
{
    // The search runs once. A failed one stores an empty string, which counts as a value and is
    // not searched for again.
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

int HelpContextId(HelpTopic topic)
{
    switch (topic) {
    case HelpTopic::Welcome:
        break;
    case HelpTopic::Settings:
    case HelpTopic::Options:  // described on the settings page
        return 1000;
    case HelpTopic::Code:
        return 1010;
    case HelpTopic::Editor:
        return 1030;
    }
    return 0;
}

void ShowHelp(HelpTopic topic) { ShowHelpFile(HelpFilePath(), topic); }

void ShowHelpFile(const QString& helpPath, HelpTopic topic)
{
    if (QFileInfo(helpPath).isFile()) {
        // Without a viewer of our own the desktop gets the file; the outcome
        // is not examined.
        if (!showInViewer(helpPath, topic))
            OpenWithDesktop(QUrl::fromLocalFile(helpPath));
        return;
    }
    OpenWithDesktop(QUrl::fromLocalFile(helpPath));
    ui::Dialogs::error(nullptr, QStringLiteral("Error"), MissingHelpText(helpPath));
}

}  // namespace valtrove
