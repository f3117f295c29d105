// A copy of the program for the recovery test, run as an ordinary account:
// the builder window with its recovery file, wired as main() wires them.
//   recovery_child write NAME   types NAME into the menu name and runs on
//                               until killed. It prints "written <path>"
//                               whenever the recovery file has been written,
//                               "failed <folder>: <reason>" and "recovered"
//                               as the file's writes fail and work again,
//                               and types TEXT for each line "type TEXT" on
//                               its standard input; a line "limit BYTES"
//                               caps the size of its files (RLIMIT_FSIZE;
//                               "limit off" lifts the cap)
//   recovery_child restore      takes the files left by ended copies,
//                               restores the newest and prints what came back
//   recovery_child orphans      prints how many files ended copies left
//   recovery_child restore-wait restores as the program does at its start,
//                               prints "restored" and runs on until killed
// The preview files go to the folder in VALTROVE_TEST_PREVIEW.
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTest>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#include "ui/dropdown/dropdown.h"
#include "ui/shell/application.h"
#include "ui/shell/recovery.h"
#include "ui/shell/web_engine_setup.h"
#include "ui/widgets/dialogs.h"

using namespace valtrove;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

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
        QObject::connect(&recovery, &RecoveryFile::written, [&] { say("written " + recovery.path()); });
        QObject::connect(&recovery, &RecoveryFile::writeFailed,
                         [](const QString& folder, const QString& reason) { say("failed " + folder + ": " + reason); });
        QObject::connect(&recovery, &RecoveryFile::writeRecovered, [] { say(QStringLiteral("recovered")); });
        auto* name = builder.findChild<QLineEdit*>(QStringLiteral("LabeledEdit1"));
        name->selectAll();
        QTest::keyClicks(name, args[2]);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QByteArray pending;
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                input.setEnabled(false);
                return;
            }
            pending.append(buffer, got);
            for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
                const QByteArray line = pending.left(end);
                if (line.startsWith("type "))
                    QTest::keyClicks(name, QString::fromUtf8(line.mid(5)));
                if (line.startsWith("limit ")) {
                    rlimit cap{};
                    ::getrlimit(RLIMIT_FSIZE, &cap);
                    cap.rlim_cur = line.mid(6) == "off" ? cap.rlim_max : rlim_t(line.mid(6).toULongLong());
                    ::setrlimit(RLIMIT_FSIZE, &cap);
                }
            }
        });
        return app.exec();
    }
    if (args[1] == QLatin1String("restore-wait")) {
        ui::Dialogs::setNextAnswer(true);  // Restore
        OfferRecovery(recovery, &builder, [&builder](const UnsavedWork& work) { builder.restoreWork(work); });
        say(QStringLiteral("restored"));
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
