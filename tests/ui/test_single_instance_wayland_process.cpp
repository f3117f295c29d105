#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "test_support.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// A window as the compositor knows it.
struct Toplevel {
    qint64 pid;
    QString title;
    QString appId;
};

}  // namespace

// The real program on Wayland, under a headless weston of this test: its
// window shows in the compositor, and a later start, with an activation
// token from its launcher, hands over to it and ends without a window of
// its own. The program runs from a copy of its own name and folder, so its
// channel and preview file are this test's alone.
class TestSingleInstanceWaylandProcess : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;  // the session's runtime folder, with the compositor's socket
    QTemporaryDir m_temp;
    QTemporaryDir m_program;
    QString m_executable;
    QProcess m_weston;
    const QString m_display = QStringLiteral("wayland-valtrove-test");

    QProcessEnvironment session() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_display);
        env.insert(QStringLiteral("TMPDIR"), m_temp.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        return env;
    }

    // The top-level windows in the compositor's scene graph.
    QList<Toplevel> toplevels() const
    {
        QProcess debug;
        debug.setProcessEnvironment(session());
        debug.start(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")});
        if (!debug.waitForFinished(10000))
            return {};
        // View 0 (role xdg_toplevel, PID 42, surface ID 15, top-level window 'TITLE' of APP-ID, 0x...):
        static const QRegularExpression view(
            QStringLiteral("role xdg_toplevel, PID (\\d+), .*top-level window '(.*)' of ([^,]*),"));
        QList<Toplevel> found;
        for (const QString& line : QString::fromUtf8(debug.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = view.match(line);
            if (match.hasMatch())
                found.append({match.captured(1).toLongLong(), match.captured(2), match.captured(3)});
        }
        return found;
    }

    QList<Toplevel> windowsOfTheProgram() const
    {
        QList<Toplevel> ours;
        for (const Toplevel& window : toplevels())
            if (window.appId == QLatin1String("io.github.valtrove.Valtrove"))
                ours << window;
        return ours;
    }

private slots:
    void initTestCase()
    {
        const QString platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
        if (QDir(platforms).entryList({QStringLiteral("libqwayland-*.so")}).isEmpty())
            QSKIP("Qt's Wayland platform (qt6-wayland) is not installed");
        if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("weston-debug")).isEmpty())
            QSKIP("weston is not installed");
        QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_executable = m_program.filePath(QStringLiteral("valtrove-wayland-test"));
        QVERIFY(QFile::copy(QStringLiteral(VALTROVE_EXECUTABLE), m_executable));

        // --debug offers the scene graph to weston-debug.
        m_weston.setProcessEnvironment(session());
        m_weston.setStandardOutputFile(QProcess::nullDevice());
        m_weston.setStandardErrorFile(m_temp.filePath(QStringLiteral("weston.log")));
        m_weston.start(QStringLiteral("weston"),
                       {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + m_display,
                        QStringLiteral("--idle-time=0"), QStringLiteral("--debug")});
        QVERIFY(m_weston.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_runtime.filePath(m_display)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(toplevels().isEmpty() && m_weston.state() == QProcess::Running, 20000);
    }

    void cleanupTestCase()
    {
        if (m_weston.state() == QProcess::NotRunning)
            return;
        m_weston.terminate();
        if (!m_weston.waitForFinished(10000))
            m_weston.kill();
        m_weston.waitForFinished(5000);
    }

    void windowShowsAndLaterStartsHandOver()
    {
        QProcess first;
        first.setProcessEnvironment(session());
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(m_executable, {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(windowsOfTheProgram().size() == 1, 60000);
        QList<Toplevel> windows = windowsOfTheProgram();
        QCOMPARE(windows[0].pid, first.processId());
        QCOMPARE(windows[0].title, QStringLiteral("Ostrel Valtrove"));
        // The channel in the session's runtime folder, named after the display.
        QVERIFY(QFileInfo::exists(
            m_runtime.filePath(QStringLiteral("valtrove-valtrove-wayland-test-%1-%2").arg(m_display).arg(::getuid()))));

        QProcess second;
        QProcessEnvironment env = session();
        env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("launcher-token-1"));
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(m_executable, {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QTest::qWait(500);
        QCOMPARE(first.state(), QProcess::Running);
        windows = windowsOfTheProgram();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows[0].pid, first.processId());

        first.terminate();
        QVERIFY(first.waitForFinished(15000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(windowsOfTheProgram().isEmpty(), 10000);
    }
};

VALTROVE_TEST_MAIN(TestSingleInstanceWaylandProcess)
#include "test_single_instance_wayland_process.moc"
