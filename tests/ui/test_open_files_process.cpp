#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "core/project_file.h"
#include "test_support.h"

// Files named on the command line of the real program: the first copy opens
// its file, a later copy hands its file (by absolute path) to the running
// one and ends. The program runs from a copy of its own name and folder, so
// its single-instance channel and preview file are this test's alone.
class TestOpenFilesProcess : public QObject {
    Q_OBJECT

    QTemporaryDir m_program;
    QTemporaryDir m_files;
    QString m_executable;

    QString previewPath() const { return m_program.filePath("tempfile.tmp"); }

    QString writeProject(const QString& name, const std::string& caption) const
    {
        valtrove::core::MenuDefinition menu;
        menu.Entries = {{caption, "page.html"}};
        valtrove::core::SaveProject(menu, QFile::encodeName(m_files.filePath(name)).toStdString());
        return m_files.filePath(name);
    }

    void start(QProcess& process, const QStringList& arguments) const
    {
        process.setProgram(m_executable);
        process.setArguments(arguments);
        process.setWorkingDirectory(m_files.path());
        process.start();
    }

private slots:
    void initTestCase()
    {
        m_executable = m_program.filePath("valtrove-open-test");
        QVERIFY(QFile::copy(QStringLiteral(VALTROVE_EXECUTABLE), m_executable));
    }

    void firstCopyOpensItsFileAndLaterCopiesHandTheirsOver()
    {
        writeProject("first.vtm", "AlphaEntry");
        writeProject("second.vtm", "BetaEntry");

        QProcess first;
        start(first, {"first.vtm"});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(valtrove::test::readAll(previewPath()).contains("AlphaEntry"), 30000);

        // A relative name, resolved in the later copy's own folder.
        QProcess second;
        start(second, {"second.vtm"});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(valtrove::test::readAll(previewPath()).contains("BetaEntry"), 15000);

        // Without a file, a later copy only brings the running one forward.
        QProcess third;
        start(third, {});
        QVERIFY(third.waitForFinished(15000));
        QCOMPARE(third.exitCode(), 0);
        QTest::qWait(500);
        QVERIFY(valtrove::test::readAll(previewPath()).contains("BetaEntry"));
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        if (!first.waitForFinished(10000))
            first.kill();
        QCOMPARE(first.exitCode(), 0);
    }
};

VALTROVE_TEST_MAIN(TestOpenFilesProcess)
#include "test_open_files_process.moc"
