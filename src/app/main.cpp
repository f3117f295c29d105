#include <QDir>
#include <QFileInfo>

#include "app/program.h"
#include "ui/shell/application.h"
#include "ui/shell/session_bus.h"
#include "ui/shell/web_engine_setup.h"

namespace {

// The files named on the command line, as absolute paths: a running copy
// works in another folder.
QStringList filesToOpen(const QStringList& arguments)
{
    QStringList files;
    for (const QString& argument : arguments.mid(1))
        if (!argument.isEmpty())
            files << QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    // No session bus launched on its behalf outlives the program.
    valtrove::KeepSessionBusFromLaunching();
    valtrove::PrepareWebEngine();
    valtrove::Application app(argc, argv);
    valtrove::app::Program program(filesToOpen(app.arguments()));
    // A second copy hands its files over to the running one and ends before
    // any window or preview file exists.
    if (program.handOverToRunningCopy())
        return 0;
    program.createWindows();
    program.show();
    return program.end(app.exec());
}
