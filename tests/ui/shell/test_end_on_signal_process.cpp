// Runs a copy of the real program from a folder its user cannot write, as
// an installed program runs: the preview goes to the user's runtime folder,
// and SIGTERM, SIGINT or SIGHUP end the program normally and take the
// preview file and the folder along. Started as root, the program runs as
// "nobody", since root may write anywhere.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "test_support.h"

class TestEndOnSignalProcess : public QObject {
    Q_OBJECT

private slots:
    void signalEndsLikeExit_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalEndsLikeExit()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QVERIFY(QFile::setPermissions(work.path(), QFileDevice::Permissions(0x7755)));
        const bool asRoot = ::geteuid() == 0;
        const uid_t user = asRoot ? ::getpwnam("nobody")->pw_uid : ::getuid();
        const gid_t group = asRoot ? ::getgrnam("nogroup")->gr_gid : ::getgid();

        // The program's folder: root's, or closed to writing.
        const QString programDir = work.filePath("program");
        QVERIFY(QDir().mkdir(programDir));
        const QString program = programDir + "/valtrove";
        QVERIFY(QFile::copy(QStringLiteral(VALTROVE_EXECUTABLE), program));
        QVERIFY(QFile::setPermissions(program, QFileDevice::Permissions(0x7555)));
        QVERIFY(QFile::setPermissions(programDir, QFileDevice::Permissions(0x5555)));
        const QString runtime = work.filePath("runtime");
        const QString home = work.filePath("home");
        const QString tmp = work.filePath("tmp");
        for (const QString& folder : {runtime, home, tmp}) {
            QVERIFY(QDir().mkdir(folder));
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), user, group), 0);
        }
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::Permissions(0x7000)));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("HOME", home);
        env.insert("TMPDIR", tmp);  // a single-instance channel of its own
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (asRoot) {
            process.setProgram("setpriv");
            process.setArguments({"--reuid=nobody", "--regid=nogroup", "--clear-groups", program});
        } else {
            process.setProgram(program);
        }
        process.start();
        QVERIFY(process.waitForStarted());

        const QString preview = runtime + "/valtrove/tempfile.tmp";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(preview), 30000);
        QVERIFY(!QFileInfo::exists(programDir + "/tempfile.tmp"));
        QTest::qWait(1000);  // the browser is up and the loop is running
        QCOMPARE(process.state(), QProcess::Running);

        QVERIFY(valtrove::test::signalProcess(process, signalNumber));
        const bool ended = process.waitForFinished(20000);
        if (!ended) {
            process.kill();
            process.waitForFinished(5000);
        }
        QVERIFY(ended);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(preview));
        QVERIFY(!QFileInfo::exists(runtime + "/valtrove"));
        QVERIFY(QFile::setPermissions(programDir, QFileDevice::Permissions(0x7755)));
    }
};

VALTROVE_TEST_MAIN(TestEndOnSignalProcess)
#include "test_end_on_signal_process.moc"
