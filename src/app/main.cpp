#include "ui/shell/application.h"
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

    valtrove::ui::TForm2 builder;
    valtrove::ui::TForm1 about(&builder);
    builder.setAboutBox(&about);
    QObject::connect(&instance, &valtrove::SingleInstance::activationRequested, &builder,
                     [&builder] { valtrove::BringToFront(&builder); });
    builder.show();
    app.exec();
    return 0;
}
