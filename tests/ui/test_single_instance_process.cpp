#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "test_support.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Starts the real program more than once: a second copy hands over and ends
// on its own, without touching the first copy's files, also while the first
// one is stopped; what a killed copy left goes with the next normal run.
class TestSingleInstanceProcess : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;     // the copies' temporary folder
    std::unique_ptr<QTemporaryDir> m_runtime;  // their runtime folder

    QString previewPath() const
    {
        return QFileInfo(QStringLiteral(VALTROVE_EXECUTABLE)).absolutePath() + "/tempfile.tmp";
    }

    // Every copy gets a temporary folder of this test, so its channel and
    // lock meet no other test's.
    void start(QProcess& process, const QStringList& arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_temp->path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(VALTROVE_EXECUTABLE));
        process.setArguments(arguments);
        process.start();
    }

    // Started and showing its first preview.
    bool startRunning(QProcess& process)
    {
        QFile::remove(previewPath());
        start(process);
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
};

VALTROVE_TEST_MAIN(TestSingleInstanceProcess)
#include "test_single_instance_process.moc"
