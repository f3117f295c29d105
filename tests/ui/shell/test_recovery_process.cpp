#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"
#include "ui/shell/recovery.h"

using valtrove::RecoveryFile;
using valtrove::UnsavedWork;

// Work typed in a copy of the program that is then killed with SIGKILL comes
// back on the next start, for the same account only. The copies run as an
// ordinary account (nobody) when the test runs as root.
class TestRecoveryProcess : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_home;
    uid_t m_uid = ::getuid();
    gid_t m_gid = ::getgid();

    QString stateFolder() const { return m_home + "/state/valtrove"; }

    void prepare(QProcess& process, const QStringList& arguments) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home);
        env.insert("XDG_CONFIG_HOME", m_home + "/config");
        env.insert("XDG_STATE_HOME", m_home + "/state");
        env.insert("XDG_RUNTIME_DIR", m_home + "/runtime");
        env.insert("VALTROVE_TEST_PREVIEW", m_home + "/preview");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        process.setProcessEnvironment(env);
        QStringList all = arguments;
        if (::geteuid() == 0) {
            process.setProgram("setpriv");
            all.prepend(QStringLiteral(VALTROVE_RECOVERY_CHILD));
            all = QStringList{"--reuid=" + QString::number(m_uid), "--regid=" + QString::number(m_gid),
                              "--clear-groups", "--"}
                  + all;
        } else {
            process.setProgram(QStringLiteral(VALTROVE_RECOVERY_CHILD));
        }
        process.setArguments(all);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    // Runs a copy to its end and returns what it printed.
    QByteArray run(const QStringList& arguments)
    {
        QProcess process;
        prepare(process, arguments);
        process.start();
        if (!process.waitForFinished(60000))
            process.kill();
        process.waitForFinished(5000);
        return process.readAllStandardOutput();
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
        struct stat info {};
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
