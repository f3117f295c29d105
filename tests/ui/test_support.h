#pragma once
// Shared by the GUI tests: an application set up as the program sets itself
// up (browser, no desktop viewer started), a guard against dialogs no test
// answered, and small helpers for the embedded browser.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QSettings>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

#include "ui/shell/application.h"
#include "ui/shell/help_launcher.h"
#include "ui/shell/preview_location.h"
#include "ui/shell/web_engine_setup.h"
#include "ui/widgets/dialogs.h"
#include "dialog_guard.h"

namespace valtrove::test {

#ifdef Q_OS_UNIX
// Sends `signalNumber` to the program `process` runs, and to nothing else:
// once that program has ended, QProcess gives 0 as its process id, and
// kill(0, ...) would signal the whole process group, the other tests that
// ctest runs beside this one among them. False when nothing was sent.
inline bool signalProcess(const QProcess& process, int signalNumber)
{
    const qint64 pid = process.processId();
    return process.state() != QProcess::NotRunning && pid > 0 && ::kill(pid_t(pid), signalNumber) == 0;
}

// While it lives, no file of this process may grow past `bytes`, as on a
// disk that is full: a write beyond fails with EFBIG ("File too large").
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit cap = m_saved;
        cap.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~FileSizeCap() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    rlimit m_saved{};
};
#endif

// Runs JavaScript in the view's page and waits for its result; `world` is
// the script world (ApplicationWorld runs where the page's own script is
// switched off).
inline QVariant runJs(QWebEngineView* view, const QString& script, int timeoutMs = 15000,
                      quint32 world = QWebEngineScript::MainWorld)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    // A result that comes after the time-out finds this call gone.
    const auto waiting = std::make_shared<bool>(true);
    view->page()->runJavaScript(script, world, [&, waiting](const QVariant& value) {
        if (!*waiting)
            return;
        result = value;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    *waiting = false;
    return result;
}

// Polls a JavaScript expression until it yields `expected`.
inline bool waitForJs(QWebEngineView* view, const QString& script, const QVariant& expected, int timeoutMs = 20000,
                      quint32 world = QWebEngineScript::MainWorld)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (runJs(view, script, 2000, world) == expected)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// The texts of the error boxes shown since the last call; a box under
// another caption than the program's shows as "wrong caption: <caption>".
inline QStringList errors()
{
    QStringList texts;
    for (const auto& message : ui::Dialogs::takeMessages())
        if (message.icon == QMessageBox::Critical)
            texts << (message.title == QStringLiteral("Valtrove") ? message.text : "wrong caption: " + message.title);
    return texts;
}

// Lets the event loop turn, so work queued by the last action (the
// builder's preview regeneration) has run.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Waits until the builder's preview file holds its last change: the file
// is written once the preview has shown the page. False on a time-out.
template <typename Builder>
bool settlePreview(const Builder& builder, int timeoutMs = 20000)
{
    const bool written = QTest::qWaitFor([&] { return !builder.previewPending(); }, timeoutMs);
    settle();
    return written;
}

// Triggers the action from the event loop, as a menu click would, so an
// escaping error reaches the application's error handler. (action->trigger()
// runs it at once, inside the caller.)
inline void triggerQueued(QAction* action)
{
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    QCoreApplication::processEvents();
}

// Clicks `button`, which opens a modal window of type T, runs `steps` on
// that window once it shows, then closes it. False when no such window came.
template <typename T>
bool withModal(QAbstractButton* button, const std::function<void(T*)>& steps)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window)
            return;
        seen = true;
        steps(window);
        window->close();
    });
    button->click();
    return seen;
}

// A window's control, found by its objectName as the user-facing name. A
// control that is not there ends the test program with its name: every use
// dereferences it.
template <typename T>
T* child(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s of type %s under %s", name, T::staticMetaObject.className(),
               qPrintable(window.objectName()));
    return found;
}

template <typename T>
T* child(const QObject* window, const char* name)
{
    return child<T>(*window, name);
}

// The common end of a window test: the fixture's window goes, and true
// when no message box came that the test did not take.
template <typename Fixture>
bool endFixture(std::unique_ptr<Fixture>& fixture)
{
    fixture.reset();
    return ui::Dialogs::takeMessages().isEmpty();
}

// Files handed to the desktop to open since the last call; in tests the
// desktop is never asked.
inline QList<QUrl>& desktopOpened()
{
    static QList<QUrl> urls;
    return urls;
}

inline QList<QUrl> takeDesktopOpened()
{
    QList<QUrl> urls;
    urls.swap(desktopOpened());
    return urls;
}

// A preview folder of this test process alone, removed when it ends, so
// test processes can run side by side.
inline PreviewLocation previewFolder()
{
    static QTemporaryDir folder;
    return PreviewLocation::InFolder(folder.path());
}

// Another program writes `bytes` to a new file beside `path` and renames it
// over `path`, as a version-control checkout or another editor saves.
inline bool replaceByAnotherProgram(const QString& path, const QByteArray& bytes)
{
    QProcess writer;
    writer.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("cat > \"$1.new\" && mv \"$1.new\" \"$1\""), QStringLiteral("sh"), path});
    if (!writer.waitForStarted())
        return false;
    writer.write(bytes);
    writer.closeWriteChannel();
    return writer.waitForFinished() && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}

// Another program touches `path`: new times, the same bytes.
inline bool touchByAnotherProgram(const QString& path)
{
    return QProcess::execute(QStringLiteral("touch"), {path}) == 0;
}

inline QByteArray bytesOf(std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); }

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Settings and recovery files of this test process alone: the user's
// configuration and state folders point into a temporary folder.
inline void useOwnUserFolders()
{
    static QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("state"))));
}

// One test class run with QTest::qExec; its number of failures.
using TestRun = int (*)(int argc, char** argv);

// Like QTEST_MAIN for one test class or several: sets the application up as
// the program does (browser, no desktop viewer started) and runs each class
// in turn, each from the settings a fresh program has. Non-zero when a test
// failed or a dialog went unanswered.
inline int runTestClasses(int argc, char** argv, std::initializer_list<TestRun> runs)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useOwnUserFolders();
    PrepareWebEngine();
    Application app(argc, argv);
    UnansweredDialogGuard guard;
    SetHelpViewer(QString());
    SetDesktopOpener([](const QUrl& url) {
        desktopOpened().append(url);
        return true;
    });
    app.setAttribute(Qt::AA_Use96Dpi, true);
    int failed = 0;
    for (const TestRun run : runs) {
        QSettings().clear();
        failed += run(argc, argv);
    }
    return failed ? std::min(failed, 127) : UnansweredDialogGuard::count();
}

// The command line for one class of a program of several: test functions
// named on it that the class does not have are left out. False when
// functions are named and none of them is the class's: it does not run.
inline bool argumentsForClass(const QMetaObject& meta, int argc, char** argv, std::vector<char*>& out)
{
    static const QList<QByteArray> withValue = {"-o",          "-maxwarnings", "-eventdelay", "-keydelay",
                                                "-mousedelay", "-seed",        "-repeat"};
    bool named = false;
    bool ours = false;
    out.assign(argv, argv + 1);
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith('-')) {
            out.push_back(argv[i]);
            if (withValue.contains(argument) && i + 1 < argc)
                out.push_back(argv[++i]);
            continue;
        }
        named = true;
        const QByteArray function = argument.split(':').front();
        if (meta.indexOfMethod(function + "()") >= 0) {
            ours = true;
            out.push_back(argv[i]);
        }
    }
    out.push_back(nullptr);
    return ours || !named;
}

}  // namespace valtrove::test

// Defines runTestClass(argc, argv), which runs the test class TestClass;
// a program of several classes hands these to runTestClasses.
#define VALTROVE_TEST_RUN(TestClass)                                                                                   \
    int run##TestClass(int argc, char** argv)                                                                          \
    {                                                                                                                  \
        TestClass tc;                                                                                                  \
        std::vector<char*> arguments;                                                                                  \
        if (!valtrove::test::argumentsForClass(*tc.metaObject(), argc, argv, arguments))                               \
            return 0;                                                                                                  \
        return QTest::qExec(&tc, int(arguments.size()) - 1, arguments.data());                                         \
    }

// The main function of a program of one test class.
#define VALTROVE_TEST_MAIN(TestClass)                                                                                  \
    VALTROVE_TEST_RUN(TestClass)                                                                                       \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return valtrove::test::runTestClasses(argc, argv, {run##TestClass});                                           \
    }
