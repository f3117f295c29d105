#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files.h"
#include "core/project_file.h"
#include "test_support.h"
#include "ui/shell/recovery.h"

using valtrove::HeldLock;
using valtrove::RecoveryFile;
using valtrove::UnsavedWork;

namespace {

UnsavedWork menuNamed(const char* name)
{
    valtrove::core::MenuDefinition menu;
    menu.MenuName = name;
    menu.Entries = {{"[Select Item]", ""}};
    UnsavedWork work;
    work.hasMenu = true;
    work.projectText = QByteArray::fromStdString(valtrove::core::ProjectText(menu));
    return work;
}

QString nameIn(const std::optional<UnsavedWork>& work)
{
    if (!work)
        return QStringLiteral("<unreadable>");
    return QString::fromStdString(valtrove::core::ParseProject(work->projectText.toStdString()).MenuName);
}

}  // namespace

// Work typed in a copy of the program that is then killed with SIGKILL comes
// back on the next start, for the same account only; a full disk never costs
// the work last written. The copies run as an ordinary account (nobody) when
// the test runs as root.
class TestRecoveryProcess : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_home;
    uid_t m_uid = ::getuid();
    gid_t m_gid = ::getgid();

    QString stateFolder() const { return m_home + "/state/valtrove"; }

    // `wrapper` runs the copy (as root, before the account is changed);
    // `stateHome` is its XDG_STATE_HOME.
    void prepare(QProcess& process, const QStringList& arguments, const QStringList& wrapper = {},
                 const QString& stateHome = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home);
        env.insert("XDG_CONFIG_HOME", m_home + "/config");
        env.insert("XDG_STATE_HOME", stateHome.isEmpty() ? m_home + "/state" : stateHome);
        env.insert("XDG_RUNTIME_DIR", m_home + "/runtime");
        env.insert("VALTROVE_TEST_PREVIEW", m_home + "/preview");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        process.setProcessEnvironment(env);
        QStringList command = wrapper;
        if (::geteuid() == 0)
            command << "setpriv"
                    << "--reuid=" + QString::number(m_uid) << "--regid=" + QString::number(m_gid) << "--clear-groups"
                    << "--";
        command << QStringLiteral(VALTROVE_RECOVERY_CHILD) << arguments;
        process.setProgram(command.takeFirst());
        process.setArguments(command);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    // Runs a copy to its end and returns what it printed.
    QByteArray run(const QStringList& arguments, const QStringList& wrapper = {})
    {
        QProcess process;
        prepare(process, arguments, wrapper);
        process.start();
        if (!process.waitForFinished(60000))
            process.kill();
        process.waitForFinished(5000);
        return process.readAllStandardOutput();
    }

    // A folder or file of the copies' account.
    bool own(const QString& path) const { return ::chown(QFile::encodeName(path).constData(), m_uid, m_gid) == 0; }

    // The state folder as the program makes it, empty.
    bool freshStateFolder()
    {
        QDir(stateFolder()).removeRecursively();
        return QDir().mkpath(stateFolder()) && own(m_home + "/state") && own(stateFolder())
               && ::chmod(QFile::encodeName(stateFolder()).constData(), 0700) == 0;
    }

    // A file of the copies' account in the state folder, `age` seconds old.
    bool place(const QString& name, const QByteArray& bytes, int age)
    {
        const QString path = stateFolder() + '/' + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        const QDateTime time = QDateTime::currentDateTime().addSecs(-age);
        return own(path) && ::chmod(QFile::encodeName(path).constData(), 0600) == 0 && file.open(QIODevice::ReadWrite)
               && file.setFileTime(time, QFileDevice::FileModificationTime);
    }

    QStringList namesInStateFolder() const
    {
        return QDir(stateFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_home = m_root.filePath("home");
        QVERIFY(QDir().mkpath(m_home + "/runtime"));
        QVERIFY(QDir().mkpath(m_home + "/preview"));
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            const group* nogroup = ::getgrnam("nogroup");
            QVERIFY(nobody && nogroup);
            m_uid = nobody->pw_uid;
            m_gid = nogroup->gr_gid;
            ::chmod(QFile::encodeName(m_root.path()).constData(), 0755);
            for (const QString& path : {m_home, m_home + "/runtime", m_home + "/preview"})
                QCOMPARE(::chown(QFile::encodeName(path).constData(), m_uid, m_gid), 0);
        }
        ::chmod(QFile::encodeName(m_home + "/runtime").constData(), 0700);
    }

    void killedWorkComesBack()
    {
        QProcess copy;
        prepare(copy, {"write", "KeptMenu"});
        copy.start();
        QVERIFY(copy.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += copy.readAllStandardOutput()).startsWith("written "), 60000);

        // The file of a copy that runs is not taken by another copy.
        QCOMPARE(run({"orphans"}), QByteArray("orphans 0\n"));

        const QStringList files = QDir(stateFolder()).entryList({"recovery-*.vtr"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString file = stateFolder() + '/' + files[0];
        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QCOMPARE(info.st_uid, m_uid);
        QCOMPARE(::stat(QFile::encodeName(stateFolder()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        const std::optional<UnsavedWork> kept = RecoveryFile::Read(file);
        QVERIFY(kept && kept->hasMenu);
        QVERIFY(kept->projectText.contains("KeptMenu"));

        QVERIFY(valtrove::test::signalProcess(copy, SIGKILL));
        QVERIFY(copy.waitForFinished(10000));
        QCOMPARE(copy.exitStatus(), QProcess::CrashExit);
        // Another account does not take it.
        if (::geteuid() == 0) {
            RecoveryFile other(stateFolder());
            QVERIFY(other.takeOrphans().isEmpty());
        }

        QCOMPARE(run({"restore"}), QByteArray("orphans 1\nname KeptMenu\nunsaved 1\n"));
        // Restored once: the next start finds nothing.
        QCOMPARE(run({"orphans"}), QByteArray("orphans 0\n"));
    }

    // Restored work is in this copy's own file before the file it came from
    // goes: a copy killed right after the restore loses nothing.
    void restoredWorkIsOnDiskAtOnce()
    {
        QVERIFY(freshStateFolder());
        QVERIFY(place("recovery-0123456789abcdef.vtr", RecoveryFile::Encode(menuNamed("RestoredMenu")), 60));
        QProcess copy;
        prepare(copy, {"restore-wait"});
        copy.start();
        QVERIFY(copy.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += copy.readAllStandardOutput()).contains("restored\n"), 60000);
        QVERIFY(valtrove::test::signalProcess(copy, SIGKILL));
        QVERIFY(copy.waitForFinished(10000));
        QCOMPARE(run({"restore"}), QByteArray("orphans 1\nname RestoredMenu\nunsaved 1\n"));
    }

    // A disk that fills up keeps the work last written whole: the failed
    // write leaves no partial file, says once where and why, and the next
    // change tries again.
    void fullDiskKeepsTheLastWork()
    {
        QTemporaryDir dir;
        RecoveryFile recovery(dir.filePath("valtrove"));
        UnsavedWork work = menuNamed("First");
        recovery.setCollector([&work] { return work; });
        QVERIFY(recovery.writeNow());
        const QString name = QFileInfo(recovery.path()).fileName();
        QSignalSpy failed(&recovery, &RecoveryFile::writeFailed);
        QSignalSpy recovered(&recovery, &RecoveryFile::writeRecovered);
        {
            const valtrove::test::FileSizeCap cap(4096);
            work = menuNamed(QByteArray(64 * 1024, 'x').constData());
            QVERIFY(!recovery.writeNow());
            QVERIFY(!recovery.writeNow());
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0], (QVariantList{recovery.folder(), QStringLiteral("File too large")}));
        QCOMPARE(recovery.failure(), QStringLiteral("File too large"));
        QCOMPARE(nameIn(RecoveryFile::Read(recovery.path())), QStringLiteral("First"));
        QCOMPARE(QDir(recovery.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});

        work = menuNamed("Third");
        recovery.noteChange();
        QTRY_COMPARE_WITH_TIMEOUT(recovered.size(), 1, RecoveryFile::DelayMs + 2000);
        QCOMPARE(nameIn(RecoveryFile::Read(recovery.path())), QStringLiteral("Third"));
        QVERIFY(recovery.failure().isEmpty());
        recovery.remove();
        QVERIFY(QDir(recovery.folder()).isEmpty());
    }

    // The same with the builder on a full file system (a tmpfs of its own,
    // filled from outside), as the user met it.
    void fullStateFolderKeepsTheLastWork()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to mount a file system");
        const QString mount = m_home + "/full";
        QVERIFY(QDir().mkpath(mount));
        QProcess copy;
        prepare(copy, {"write", "Kept"},
                {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                 QStringLiteral("mount -t tmpfs -o size=1m,mode=0700,uid=%1,gid=%2 valtrove-test \"$0\" && exec \"$@\"")
                     .arg(m_uid)
                     .arg(m_gid),
                 mount},
                mount);
        copy.start();
        QVERIFY(copy.waitForStarted());
        QByteArray said;
        const auto saidLine = [&](const QByteArray& line) {
            said += copy.readAllStandardOutput();
            return said.contains(line + '\n');
        };
        QTRY_VERIFY_WITH_TIMEOUT((said += copy.readAllStandardOutput()).startsWith("written "), 60000);
        const QString path = QString::fromUtf8(said.mid(8, said.indexOf('\n') - 8));
        // The copy's own view of the file system.
        const QString inside = "/proc/" + QString::number(copy.processId()) + "/root";
        QCOMPARE(nameIn(RecoveryFile::Read(inside + path)), QStringLiteral("Kept"));

        QFile filler(inside + mount + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(64 * 1024, 'f');
        while (filler.write(block) == block.size()) { }
        filler.close();
        copy.write("type B\n");
        QTRY_VERIFY_WITH_TIMEOUT(saidLine("failed " + QFile::encodeName(mount) + "/valtrove: No space left on device"),
                                 RecoveryFile::DelayMs + 10000);
        QCOMPARE(nameIn(RecoveryFile::Read(inside + path)), QStringLiteral("Kept"));
        QCOMPARE(QDir(inside + mount + "/valtrove").entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(path).fileName()});

        QVERIFY(filler.remove());
        copy.write("type C\n");
        QTRY_VERIFY_WITH_TIMEOUT(saidLine("recovered"), RecoveryFile::DelayMs + 10000);
        QCOMPARE(nameIn(RecoveryFile::Read(inside + path)), QStringLiteral("KeptBC"));
        QVERIFY(valtrove::test::signalProcess(copy, SIGKILL));
        QVERIFY(copy.waitForFinished(10000));
    }

    // A limit on the size of files (RLIMIT_FSIZE) ends a process that writes
    // past it, unless the process asks to be told instead: the copy says
    // why its file could not be written, keeps the work last written, and
    // lives on.
    void fileSizeLimitIsAWriteFailureNotTheEnd()
    {
        QVERIFY(freshStateFolder());
        QProcess copy;
        prepare(copy, {"write", "Kept"});
        // As a shell starts it, whatever this process does with the signal.
        copy.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_DFL); });
        copy.start();
        QVERIFY(copy.waitForStarted());
        QByteArray said;
        const auto saidLine = [&](const QByteArray& line) {
            said += copy.readAllStandardOutput();
            return said.contains(line + '\n');
        };
        QTRY_VERIFY_WITH_TIMEOUT((said += copy.readAllStandardOutput()).startsWith("written "), 60000);
        const QString path = QString::fromUtf8(said.mid(8, said.indexOf('\n') - 8));

        // No file of the copy may grow past the size its recovery file has
        // now.
        copy.write("limit " + QByteArray::number(QFileInfo(path).size()) + "\n");
        copy.write("type " + QByteArray(100, 'x') + "\n");
        QTRY_VERIFY_WITH_TIMEOUT(saidLine("failed " + QFile::encodeName(stateFolder()) + ": File too large"),
                                 RecoveryFile::DelayMs + 10000);
        QCOMPARE(copy.state(), QProcess::Running);
        QCOMPARE(nameIn(RecoveryFile::Read(path)), QStringLiteral("Kept"));
        QCOMPARE(QDir(stateFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});

        copy.write("limit off\ntype y\n");
        QTRY_VERIFY_WITH_TIMEOUT(saidLine("recovered"), RecoveryFile::DelayMs + 10000);
        QVERIFY(valtrove::test::signalProcess(copy, SIGKILL));
        QVERIFY(copy.waitForFinished(10000));
    }

    // Which files are left over is told by their locks, not their names: a
    // copy killed while it renamed leaves a temporary beside its file, which
    // is offered when it is whole and newer; a copy's files that hold no
    // whole work go; what a living copy holds (this test holds it), and
    // what an earlier version's living copy holds through its lock file,
    // stay.
    void leftoversAreSortedOutByTheirLocks()
    {
        QVERIFY(freshStateFolder());
        const QByteArray cut = RecoveryFile::Encode(menuNamed("Cut"));
        QVERIFY(place("recovery-killedcopy1.vtr", RecoveryFile::Encode(menuNamed("Older")), 60));
        QVERIFY(place("recovery-killedcopy1.vtr.Ab12Cd", RecoveryFile::Encode(menuNamed("Newer")), 30));
        QVERIFY(place("recovery-killedcopy2.vtr.Zz99Yy", cut.left(cut.size() - 4), 20));
        QVERIFY(place("recovery-killedcopy3.vtr", QByteArray(), 20));
        QVERIFY(place("recovery-livingcopy.vtr", RecoveryFile::Encode(menuNamed("Living")), 10));
        QVERIFY(place("recovery-4242.vtr", RecoveryFile::Encode(menuNamed("LivingOld")), 10));
        QVERIFY(place("recovery-4242.lock", QByteArray(), 10));
        QVERIFY(place("recovery-4243.vtr", RecoveryFile::Encode(menuNamed("EndedOld")), 90));
        const valtrove::core::FileInUseMark living(
            QFile::encodeName(stateFolder() + "/recovery-livingcopy.vtr").toStdString());
        const HeldLock livingOld(stateFolder() + "/recovery-4242.lock");
        QVERIFY(living.Held() && livingOld.isHeld());

        QCOMPARE(run({"restore"}), QByteArray("orphans 2\nname Newer\nunsaved 1\n"));
        QCOMPARE(namesInStateFolder(),
                 (QStringList{"recovery-4242.lock", "recovery-4242.vtr", "recovery-livingcopy.vtr"}));
    }

    // An earlier version named its file by process id; a copy in a PID
    // namespace is process 1 every time. Such a file is still offered, and
    // a new copy that is process 1 itself does not take it for its own.
    void fileOfAnEarlierProcessOneIsOffered()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to start a copy in a PID namespace");
        QVERIFY(freshStateFolder());
        QVERIFY(place("recovery-1.vtr", RecoveryFile::Encode(menuNamed("FromProcessOne")), 30));
        QCOMPARE(run({"restore"}, {"unshare", "--pid", "--fork"}),
                 QByteArray("orphans 1\nname FromProcessOne\nunsaved 1\n"));
        QCOMPARE(namesInStateFolder(), QStringList());
    }

    // Another account cannot read a user's recovery folder.
    void folderIsClosedToOthers()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to switch accounts");
        QTemporaryDir mine;
        RecoveryFile recovery(mine.filePath("valtrove"));
        recovery.setCollector([] {
            UnsavedWork work;
            work.hasMenu = true;
            work.projectText = "secret";
            return work;
        });
        QVERIFY(recovery.writeNow());
        ::chmod(QFile::encodeName(mine.path()).constData(), 0755);
        QProcess cat;
        cat.start("setpriv", {"--reuid=" + QString::number(m_uid), "--regid=" + QString::number(m_gid),
                              "--clear-groups", "--", "cat", recovery.path()});
        QVERIFY(cat.waitForFinished(10000));
        QVERIFY(cat.exitCode() != 0);
        QVERIFY(!cat.readAllStandardOutput().contains("secret"));
        recovery.remove();
        QVERIFY(!QFile::exists(recovery.path()));
    }
};

VALTROVE_TEST_MAIN(TestRecoveryProcess)
#include "test_recovery_process.moc"
