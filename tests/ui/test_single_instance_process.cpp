#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "test_support.h"

// Starts the real program twice: the second copy hands over and ends on its
// own, without touching the first copy's preview file.
class TestSingleInstanceProcess : public QObject {
    Q_OBJECT

    QString previewPath() const
    {
        return QFileInfo(QStringLiteral(VALTROVE_EXECUTABLE)).absolutePath() + "/tempfile.tmp";
    }

private slots:
    void secondCopyEndsAndFirstStays()
    {
        QFile::remove(previewPath());
        QProcess first;
        first.setProgram(QStringLiteral(VALTROVE_EXECUTABLE));
        first.start();
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(previewPath()), 30000);
        QTest::qWait(500);  // the running copy is listening before its first preview
        const QByteArray firstPreview = valtrove::test::readAll(previewPath());

        QProcess second;
        second.setProgram(QStringLiteral(VALTROVE_EXECUTABLE));
        second.start();
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(valtrove::test::readAll(previewPath()), firstPreview);

        first.terminate();
        if (!first.waitForFinished(10000))
            first.kill();
        first.waitForFinished(5000);
        QFile::remove(previewPath());
    }
};

VALTROVE_TEST_MAIN(TestSingleInstanceProcess)
#include "test_single_instance_process.moc"
