#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "test_support.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// How a copy is started beyond the usual.
struct Launch {
    // Environment variables set; a null value removes one.
    QList<std::pair<QString, QString>> environment;
    // A command the program runs under.
    QStringList wrapper;
};

#ifdef Q_OS_UNIX
// Sandboxed as sandboxes run programs: in a PID namespace of its own, with
// its own /proc, as process 1.
const Launch Sandboxed{{},
                       {QStringLiteral("unshare"), QStringLiteral("--pid"), QStringLiteral("--fork"),
                        QStringLiteral("--mount-proc"), QStringLiteral("--kill-child"), QStringLiteral("--")}};

// The one child of process `pid`; 0 when there is none.
qint64 childOf(qint64 pid)
{
    const QByteArray children = valtrove::test::readAll(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    const QList<QByteArray> pids = children.trimmed().split(' ');
    return pids.size() == 1 ? pids[0].toLongLong() : 0;
}

// The processes whose environment holds `entry`.
QList<qint64> processesWith(const QByteArray& entry)
{
    QList<qint64> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (number && valtrove::test::readAll(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0').contains(entry))
            found << pid;
    }
    return found;
}
#endif

}  // namespace

// Starts the real program more than once: a second copy hands over and ends
// on its own, without touching the first copy's files, also while the first
// one is stopped; what a killed copy left goes with the next normal run.
class TestSingleInstanceProcess : public QObject {
    Q_OBJECT

    // The program runs from a copy in a folder of this test's own: its
    // preview file goes beside it, where no other test's program writes.
    QTemporaryDir m_program;
    QString m_executable;
    std::unique_ptr<QTemporaryDir> m_temp;     // the copies' temporary folder
    std::unique_ptr<QTemporaryDir> m_runtime;  // their runtime folder

    QString previewPath() const { return m_program.filePath(QStringLiteral("tempfile.tmp")); }

    // Every copy gets a temporary and a runtime folder of this test, so its
    // channel and lock meet no other test's, and no desktop session unless
    // the launch gives it one.
    void start(QProcess& process, const Launch& launch = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_temp->path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        for (const char* session : {"WAYLAND_DISPLAY", "DISPLAY", "XDG_SESSION_ID"})
            env.remove(QString::fromLatin1(session));
        for (const auto& [name, value] : launch.environment) {
            if (value.isNull())
                env.remove(name);
            else
                env.insert(name, value);
        }
        process.setProcessEnvironment(env);
        const QStringList command = launch.wrapper + QStringList{m_executable};
        process.setProgram(command.first());
        process.setArguments(command.mid(1));
        process.start();
    }

    // Started and showing its first preview.
    bool startRunning(QProcess& process, const Launch& launch = {})
    {
        QFile::remove(previewPath());
        start(process, launch);
        if (!process.waitForStarted())
            return false;
        for (int waited = 0; !QFile::exists(previewPath()); waited += 100) {
            if (waited > 30000)
                return false;
            QTest::qWait(100);
        }
        QTest::qWait(500);  // the running copy is listening before its first preview
        return true;
    }

    static void end(QProcess& process)
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }

    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QStringList tempEntries() const { return entries(m_temp->path()); }
    // The channel and its lock live in the runtime folder.
    QStringList channelEntries() const { return entries(m_runtime->path()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_program.isValid());
        m_executable = m_program.filePath(QStringLiteral("valtrove"));
        QVERIFY(QFile::copy(QStringLiteral(VALTROVE_EXECUTABLE), m_executable));
    }
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        m_runtime = std::make_unique<QTemporaryDir>();
        QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void cleanup()
    {
        QFile::remove(previewPath());
        m_temp.reset();
        m_runtime.reset();
    }

    void secondCopyEndsAndFirstStays()
    {
        QProcess first;
        QVERIFY(startRunning(first));
        const QByteArray firstPreview = valtrove::test::readAll(previewPath());

        QProcess second;
        start(second);
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(valtrove::test::readAll(previewPath()), firstPreview);
        end(first);
    }

    // The first copy stopped (SIGSTOP): the second asks the user and keeps
    // waiting, never opening a window of its own nor touching the first's
    // files; resumed, the first answers and the second ends. Exactly one copy
    // runs afterwards, and its end leaves nothing in the temporary folder.
    void stoppedFirstCopyNeverLeadsToTwoWindows()
    {
#ifndef Q_OS_UNIX
        QSKIP("SIGSTOP is a Unix signal");
#else
        QProcess first;
        QVERIFY(startRunning(first));
        const QByteArray firstPreview = valtrove::test::readAll(previewPath());
        const QStringList channel = channelEntries();
        QCOMPARE(channel.size(), 2);  // the socket and its lock
        QVERIFY(valtrove::test::signalProcess(first, SIGSTOP));

        QProcess second;
        start(second);
        QVERIFY(second.waitForStarted());
        QVERIFY(!second.waitForFinished(5000));  // it waits, with the question open
        QCOMPARE(channelEntries(), channel);
        QCOMPARE(valtrove::test::readAll(previewPath()), firstPreview);

        QVERIFY(valtrove::test::signalProcess(first, SIGCONT));
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(valtrove::test::readAll(previewPath()), firstPreview);
        QCOMPARE(channelEntries(), channel);

        end(first);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!QFile::exists(previewPath()));
        QCOMPARE(channelEntries(), QStringList());
        QCOMPARE(tempEntries(), QStringList());
#endif
    }

    // A copy killed with SIGKILL leaves its channel, lock and preview file;
    // the next start takes over at once and, with its own end, leaves
    // nothing. Files the program did not name, or of another account, stay.
    void killedCopyLeavesNothingAfterTheNextRun()
    {
#ifndef Q_OS_UNIX
        QSKIP("SIGKILL is a Unix signal");
#else
        QProcess killed;
        QVERIFY(startRunning(killed));
        killed.kill();
        QVERIFY(killed.waitForFinished(5000));
        QVERIFY(QFile::exists(previewPath()));
        QCOMPARE(channelEntries().size(), 2);

        const QString folder = QFileInfo(previewPath()).absolutePath();
        const QString staleTemporary = folder + "/.tempfile.tmp.3k9x1q";
        const QStringList stale = {m_temp->filePath("valtrove-page-Ab12Cd.htm"), staleTemporary};
        const QStringList kept = {m_temp->filePath("valtrove-page-other.html"), m_temp->filePath("notes.htm")};
        for (const QString& path : stale + kept) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList expected = {QStringLiteral("notes.htm"), QStringLiteral("valtrove-page-other.html")};
        if (::geteuid() == 0) {
            // Named as ours, but another account's.
            const QString theirs = m_temp->filePath("valtrove-page-Theirs.htm");
            QFile file(theirs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
            expected << QStringLiteral("valtrove-page-Theirs.htm");
        }
        expected.sort();

        QProcess next;
        QVERIFY(startRunning(next));
        for (const QString& path : stale)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        end(next);
        QCOMPARE(next.exitCode(), 0);
        QVERIFY(!QFile::exists(previewPath()));
        QStringList left = tempEntries();
        left.sort();
        QCOMPARE(left, expected);
        QCOMPARE(channelEntries(), QStringList());
#endif
    }

    // Each desktop session (here: each X display) has a running copy of its
    // own; within one, a later start hands over.
    void eachDisplayHasItsOwnCopy()
    {
        QProcess on41, on42, again42;
        QVERIFY(startRunning(on41, {{{QStringLiteral("DISPLAY"), QStringLiteral(":41")}}, {}}));
        QVERIFY(startRunning(on42, {{{QStringLiteral("DISPLAY"), QStringLiteral(":42")}}, {}}));
        QCOMPARE(channelEntries().size(), 4);  // two sockets, two locks

        start(again42, {{{QStringLiteral("DISPLAY"), QStringLiteral(":42.0")}}, {}});
        QVERIFY(again42.waitForFinished(15000));
        QCOMPARE(again42.exitStatus(), QProcess::NormalExit);
        QCOMPARE(again42.exitCode(), 0);
        QCOMPARE(on41.state(), QProcess::Running);
        QCOMPARE(on42.state(), QProcess::Running);
        end(on42);
        end(on41);
        QCOMPARE(on41.exitCode(), 0);
        QCOMPARE(on42.exitCode(), 0);
        QCOMPARE(channelEntries(), QStringList());
    }

    // Another account's files where the channel used to be (the temporary
    // folder) and where it is now, a server listening there and a link in
    // the lock's place: the program runs, connects to none of them, writes
    // through no link, and a later start hands over to it.
    void filesOfAnotherAccountNeitherBlockNorRedirect()
    {
#ifndef Q_OS_UNIX
        QSKIP("Unix accounts only");
#else
        if (::geteuid() != 0)
            QSKIP("Needs root to give files to another account");
        constexpr uid_t nobody = 65534;
        const QString name = QStringLiteral("valtrove-valtrove-%1").arg(::getuid());
        const auto give = [](const QString& path) {
            return ::lchown(QFile::encodeName(path).constData(), nobody, nobody) == 0;
        };
        const QString victim = m_temp->filePath(QStringLiteral("victim"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's own\n");
        }
        QFile oldLock(m_temp->filePath(name + QStringLiteral(".lock")));
        QVERIFY(oldLock.open(QIODevice::WriteOnly));
        QVERIFY(give(oldLock.fileName()));
        QLocalServer oldPlace, newPlace;
        QVERIFY(oldPlace.listen(m_temp->filePath(name)));
        QVERIFY(give(oldPlace.fullServerName()));
        QVERIFY(newPlace.listen(m_runtime->filePath(name)));
        QVERIFY(give(newPlace.fullServerName()));
        QVERIFY(QFile::link(victim, m_runtime->filePath(name + QStringLiteral(".lock"))));
        QVERIFY(give(m_runtime->filePath(name + QStringLiteral(".lock"))));

        QProcess first;
        QVERIFY(startRunning(first));
        QProcess second;
        start(second);
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QTest::qWait(200);
        QVERIFY(!oldPlace.hasPendingConnections());
        QVERIFY(!newPlace.hasPendingConnections());
        QCOMPARE(valtrove::test::readAll(victim), QByteArray("the user's own\n"));
        end(first);
        QCOMPARE(first.exitCode(), 0);
#endif
    }

    // As process 1 of a PID namespace, killed with SIGKILL: the next start,
    // in a new namespace and process 1 again, runs (the lock went with the
    // killed copy; it does not take itself for the running copy), and a
    // later start hands over to it.
    void killedCopyInAPidNamespaceDoesNotBlockTheNext()
    {
#ifndef Q_OS_UNIX
        QSKIP("PID namespaces are Linux's");
#else
        if (::geteuid() != 0)
            QSKIP("Needs root for a PID namespace");
        if (QProcess::execute(QStringLiteral("unshare"), Sandboxed.wrapper.mid(1) + QStringList{"true"}) != 0)
            QSKIP("No PID namespace can be made here");

        QProcess killed;
        QVERIFY(startRunning(killed, Sandboxed));
        const qint64 program = childOf(killed.processId());
        QVERIFY(program > 0);
        const QByteArray status = valtrove::test::readAll(QStringLiteral("/proc/%1/status").arg(program));
        QVERIFY2(status.contains(QByteArray("\t1\n")), status.constData());  // NSpid ends in 1
        QCOMPARE(::kill(pid_t(program), SIGKILL), 0);
        QVERIFY(killed.waitForFinished(10000));
        QCOMPARE(channelEntries().size(), 2);  // the lock and the socket stay behind

        QProcess next;
        QVERIFY(startRunning(next, Sandboxed));
        QProcess later;
        start(later);
        QVERIFY(later.waitForFinished(15000));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(next.state(), QProcess::Running);

        const qint64 running = childOf(next.processId());
        QVERIFY(running > 0);
        QCOMPARE(::kill(pid_t(running), SIGTERM), 0);
        QVERIFY(next.waitForFinished(15000));
        QCOMPARE(next.exitCode(), 0);
        QCOMPARE(channelEntries(), QStringList());
#endif
    }

    // With no session bus, on an X display, nothing the program started is
    // left once it has ended: the D-Bus libraries would otherwise launch a
    // bus of their own (dbus-launch and a dbus-daemon) that lives as long as
    // the display.
    void noProcessOutlivesTheProgramWithoutASessionBus()
    {
#ifndef Q_OS_UNIX
        QSKIP("X displays and D-Bus are Unix's");
#else
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty())
            QSKIP("Needs Xvfb and dbus-launch");
        QProcess xvfb;
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(xvfb.waitForReadyRead(20000));
        const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readAllStandardOutput().trimmed());
        // Every process started on the program's behalf inherits this.
        const QString mark = QString::number(QRandomGenerator::global()->generate64(), 16);
        const Launch onX{{{QStringLiteral("DISPLAY"), display},
                          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                          {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString()},
                          {QStringLiteral("VALTROVE_TEST_MARK"), mark}},
                         {}};

        QProcess program;
        const bool running = startRunning(program, onX);
        end(program);
        QTest::qWait(1000);  // what the program started has daemonised by now
        const QList<qint64> left = processesWith("VALTROVE_TEST_MARK=" + mark.toLatin1());
        QStringList named;
        for (const qint64 pid : left) {
            named << QString::fromLocal8Bit(
                valtrove::test::readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).replace('\0', ' '));
            ::kill(pid_t(pid), SIGKILL);
        }
        valtrove::test::signalProcess(xvfb, SIGTERM);
        xvfb.waitForFinished(10000);
        QVERIFY(running);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(left.isEmpty(), qPrintable(named.join(QStringLiteral("; "))));
#endif
    }
};

VALTROVE_TEST_MAIN(TestSingleInstanceProcess)
#include "test_single_instance_process.moc"
