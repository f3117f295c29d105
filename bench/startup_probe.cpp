// Starts either the program as main() does ("app": the hand-over check, the
// sweep of stale files, the windows and their wiring) or a bare browser view
// loading the same page ("bare"), quits once the first page has loaded and
// the program has idled for a second, and prints the peak memory of this
// process and the memory of its browser helper processes.
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <ctime>

#include "app/program.h"
#include "ui/shell/application.h"
#include "ui/shell/program_directory.h"
#include "ui/shell/session_bus.h"
#include "ui/shell/web_engine_setup.h"
#include "core/code_generator.h"
#include "ui/dropdown/dropdown.h"
#include "ui/widgets/html_view.h"

namespace {

long statusKb(const QString& path, const char* key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Resident memory of every descendant process (the browser's helpers).
long childrenRssKb(const QString& pid)
{
    long total = 0;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& child : children.readAll().split(' ')) {
        if (child.trimmed().isEmpty())
            continue;
        const QString childPid = QString::fromLatin1(child.trimmed());
        total += statusKb("/proc/" + childPid + "/status", "VmRSS:") + childrenRssKb(childPid);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool bare = argc > 1 && qstrcmp(argv[1], "bare") == 0;
    // The time from here to each step of the start, for startup.sh to print:
    // a step that grows shows where new start-up work went.
    QElapsedTimer clock;
    clock.start();
    const auto step = [&clock](const char* name) { std::printf("step %s %lld\n", name, clock.elapsed()); };
    // As main() starts.
    valtrove::KeepSessionBusFromLaunching();
    valtrove::PrepareWebEngine();
    valtrove::Application app(argc, argv);
    step("application");

    std::unique_ptr<QWidget> bareWindow;
    std::unique_ptr<valtrove::app::Program> program;
    QWidget* window = nullptr;
    QWebEngineView* view = nullptr;
    if (bare) {
        auto* plain = new QWebEngineView;
        bareWindow.reset(plain);
        window = plain;
        view = plain;
        const std::string page = valtrove::core::BuildPreviewPage(valtrove::core::MenuDefinition{});
        plain->resize(568, 430);
        step("window");
        plain->setContent(QByteArray::fromStdString(page), QStringLiteral("text/html;charset=UTF-8"),
                          QUrl::fromLocalFile(valtrove::ProgramDirectory() + "tempfile.tmp"));
    } else {
        program = std::make_unique<valtrove::app::Program>(QStringList());
        if (program->handOverToRunningCopy()) {
            std::fprintf(stderr, "a running copy took over: run with a runtime folder of its own\n");
            return 1;
        }
        program->createWindows();
        step("window");
        window = &program->builder();
        view = window->findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    }
    QObject::connect(view, &QWebEngineView::loadFinished, &app, [&] {
        step("preview");
        // The wall clock too, for the time from the process's start.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::printf("preview_at_ns %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::printf("loaded\n");
        QTimer::singleShot(1000, &app, [&] {
            const QString self = QString::number(QCoreApplication::applicationPid());
            std::printf("peak_kb %ld\nchildren_rss_kb %ld\n", statusKb("/proc/self/status", "VmHWM:"),
                        childrenRssKb(self));
            std::fflush(stdout);
            window->close();
            app.quit();
        });
    });
    if (program)
        program->show();
    else
        window->show();
    step("shown");
    const int code = app.exec();
    return program ? program->end(code) : code;
}
