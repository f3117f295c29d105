#pragma once
// Shared by the GUI tests: an application set up as the program sets itself
// up (error handler, browser, dialog seam in test mode, no desktop viewer
// started), and small helpers
// for the embedded browser.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>

#include "ui/shell/application.h"
#include "ui/shell/help_launcher.h"
#include "ui/shell/preview_location.h"
#include "ui/shell/web_engine_setup.h"
#include "ui/dialogs.h"

namespace valtrove::test {

// Runs JavaScript in the view's page and waits for its result.
inline QVariant runJs(QWebEngineView* view, const QString& script, int timeoutMs = 15000)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    // A result that comes after the time-out finds this call gone.
    const auto waiting = std::make_shared<bool>(true);
    view->page()->runJavaScript(script, [&, waiting](const QVariant& value) {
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
inline bool waitForJs(QWebEngineView* view, const QString& script, const QVariant& expected,
                      int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (runJs(view, script, 2000) == expected)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Lets the event loop turn, so work queued by the last action (the
// builder's preview regeneration) has run.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Triggers the action from the event loop, as a menu click would, so an
// escaping error reaches the application's error handler.
inline void trigger(QAction* action)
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

// A window's control, found by its objectName as the user-facing name.
template <typename T>
T* child(const QObject& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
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

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

}  // namespace valtrove::test

// Like QTEST_MAIN, with the program's own application object and browser
// preparation, and every dialog answered by the test seam.
#define VALTROVE_TEST_MAIN(TestClass)                      \
    int main(int argc, char** argv)                        \
    {                                                      \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) \
            qputenv("QT_QPA_PLATFORM", "offscreen");       \
        valtrove::PrepareWebEngine();                      \
        valtrove::Application app(argc, argv);             \
        valtrove::ui::Dialogs::setTestMode(true);          \
        valtrove::SetDesktopOpener([](const QUrl& url) {   \
            valtrove::test::desktopOpened().append(url);   \
            return true;                                   \
        });                                                \
        app.setAttribute(Qt::AA_Use96Dpi, true);           \
        TestClass tc;                                      \
        QTEST_SET_MAIN_SOURCE_PATH                         \
        return QTest::qExec(&tc, argc, argv);              \
    }
