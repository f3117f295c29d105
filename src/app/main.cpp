#include "ui/shell/application.h"
#include "ui/shell/end_on_signals.h"
#include "ui/shell/preview_files.h"
#include "ui/shell/single_instance.h"
#include "ui/shell/web_engine_setup.h"
#include "ui/about/about.h"
#include "ui/dropdown/dropdown.h"

int main(int argc, char** argv)
{
    valtrove::PrepareWebEngine();
    valtrove::Application app(argc, argv);

    // A second copy hands over to the running one and ends before any window
    // or preview file exists. Its arguments are never looked at.
    valtrove::SingleInstance instance;
    if (instance.handOverToRunningCopy())
        return 0;
    // What copies killed earlier left behind; files of running copies stay.
    valtrove::RemoveStalePreviewFiles(valtrove::PreviewLocation::ProgramDirectory());

    valtrove::ui::TForm2 builder;
    valtrove::ui::TForm1 about(&builder);
    builder.setAboutBox(&about);
    QObject::connect(&instance, &valtrove::SingleInstance::activationRequested, &builder,
                     [&builder] { valtrove::BringToFront(&builder); });
    // SIGTERM, SIGINT and SIGHUP end the program as Exit does, without a
    // question, and take the preview files along. Set up after the builder
    // window, whose browser view resets these signals as it starts.
    valtrove::EndOnSignals endOnSignals;
    builder.show();
    app.exec();
    // Whatever a window still had open when the loop ended.
    valtrove::RemoveAllPreviewFiles();
    return 0;
}
