// A copy of the program for the recovery test, run as an ordinary account:
// the builder window with its recovery file, wired as main() wires them.
//   recovery_child write NAME   types NAME into the menu name, waits until
//                               the recovery file holds it, prints
//                               "written <path>" and runs on until killed
//   recovery_child restore      takes the files left by ended copies,
//                               restores the newest and prints what came back
//   recovery_child orphans      prints how many files ended copies left
// The preview files go to the folder in VALTROVE_TEST_PREVIEW.
#include <QLineEdit>
#include <QTest>
#include <cstdio>

#include "ui/dropdown/dropdown.h"
#include "ui/shell/application.h"
#include "ui/shell/recovery.h"
#include "ui/shell/web_engine_setup.h"

using namespace valtrove;

int main(int argc, char** argv)
{
    PrepareWebEngine();
    Application app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    const PreviewLocation location = PreviewLocation::InFolder(qEnvironmentVariable("VALTROVE_TEST_PREVIEW"));
    ui::TForm2 builder(nullptr, location);
    RecoveryFile recovery;
    recovery.setCollector([&builder] { return builder.unsavedWork(); });
    QObject::connect(&builder, &ui::TForm2::workChanged, &recovery, &RecoveryFile::noteChange);
    builder.show();

    if (args[1] == QLatin1String("write") && args.size() == 3) {
        QObject::connect(&recovery, &RecoveryFile::written, [&] {
            std::printf("written %s\n", qPrintable(recovery.path()));
            std::fflush(stdout);
        });
        auto* name = builder.findChild<QLineEdit*>(QStringLiteral("LabeledEdit1"));
        name->selectAll();
        QTest::keyClicks(name, args[2]);
        return app.exec();
    }
    const QStringList orphans = recovery.takeOrphans();
    std::printf("orphans %d\n", int(orphans.size()));
    if (args[1] == QLatin1String("restore") && !orphans.isEmpty()) {
        const std::optional<UnsavedWork> work = RecoveryFile::Read(orphans.constFirst());
        if (!work)
            return 3;
        builder.restoreWork(*work);
        // Restored work counts as unsaved changes.
        std::printf("name %s\nunsaved %d\n", builder.currentDefinition().MenuName.c_str(),
                    int(builder.unsavedWork().hasMenu));
        for (const QString& path : orphans)
            recovery.discardOrphan(path);
    }
    std::fflush(stdout);
    recovery.remove();
    return 0;
}
