#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "ui/shell/application.h"
#include "ui/shell/end_on_signals.h"
#include "ui/shell/preview_files.h"
#include "ui/shell/recovery.h"
#include "ui/shell/session_bus.h"
#include "ui/shell/single_instance.h"
#include "ui/shell/web_engine_setup.h"
#include "ui/about/about.h"
#include "ui/dropdown/dropdown.h"
#include "ui/edit/edit.h"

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
    const QStringList files = filesToOpen(app.arguments());

    // A second copy hands its files over to the running one and ends before
    // any window or preview file exists.
    valtrove::SingleInstance instance;
    if (instance.handOverToRunningCopy(files))
        return 0;
    // What copies killed earlier left behind; files of running copies stay.
    valtrove::RemoveStalePreviewFiles(valtrove::PreviewLocation::ProgramDirectory());

    // The windows know nothing of each other: the builder makes its editors
    // through the factory and asks for the About box by its signal.
    valtrove::ui::TForm2 builder;
    builder.setEditorFactory([](QWidget* parent, const valtrove::PreviewLocation& location) {
        return new valtrove::ui::TForm4(parent, location);
    });
    valtrove::ui::TForm1 about(&builder);
    QObject::connect(&builder, &valtrove::ui::TForm2::aboutRequested, &about, &valtrove::ui::TForm1::exec);
    valtrove::RecoveryFile recovery;
    recovery.setCollector([&builder] { return builder.unsavedWork(); });
    QObject::connect(&builder, &valtrove::ui::TForm2::workChanged, &recovery, &valtrove::RecoveryFile::noteChange);
    QObject::connect(&recovery, &valtrove::RecoveryFile::writeFailed, &builder, &valtrove::ui::TForm2::keepingWorkFailed);
    QObject::connect(&recovery, &valtrove::RecoveryFile::writeRecovered, &builder,
                     &valtrove::ui::TForm2::keepingWorkRecovered);
    QObject::connect(&instance, &valtrove::SingleInstance::activationRequested, &builder,
                     [&builder](const QString& token) { valtrove::BringToFront(&builder, token); });
    // Queued: the question about unsaved work must not run inside the
    // socket's own signal.
    QObject::connect(&instance, &valtrove::SingleInstance::filesHandedOver, &builder,
                     [&builder](const QStringList& handed) { builder.openFiles(handed); }, Qt::QueuedConnection);
    // SIGTERM, SIGINT and SIGHUP end the program as Exit does, without a
    // question, and take the preview files along; the unsaved work stays in
    // the recovery file (a session that ends sends them). Set up after the
    // builder window, whose browser view resets these signals as it starts.
    valtrove::EndOnSignals endOnSignals;
    bool keepRecovery = false;
    QObject::connect(&endOnSignals, &valtrove::EndOnSignals::received, &builder, [&] {
        keepRecovery = true;
        recovery.writeNow();
    });
    builder.show();
    QTimer::singleShot(0, &builder, [&] {
        // What is restored counts as unsaved changes.
        valtrove::OfferRecovery(recovery, &builder,
                                [&builder](const valtrove::UnsavedWork& work) { builder.restoreWork(work); });
        builder.openFiles(files);
    });
    const int code = app.exec();
    // A normal end; an error that escaped a command leaves the work behind.
    if (code == 0 && !keepRecovery)
        recovery.remove();
    // Whatever a window still had open when the loop ended.
    valtrove::RemoveAllPreviewFiles();
    return code;
}
