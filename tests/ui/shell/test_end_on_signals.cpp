// A signal ends the program as Exit does, without the question about a
// changed menu, even while a modal window runs its own loop.

#include <QLineEdit>
#include <QTemporaryDir>
#include <csignal>

#include "test_support.h"
#include "dropdown/builder_controls.h"
#include "ui/dropdown/dropdown.h"
#include "ui/shell/end_on_signals.h"

using namespace valtrove;
using valtrove::ui::Dialogs;

// Types a change into a shown builder window, raises a real signal in the test's own process from
// inside the event loop, and checks that the loop returns 0, the preview file is gone and no
// dialog was recorded. One data row raises the signal while a modal dialog runs its nested loop.
class TestEndOnSignals : public QObject {
    Q_OBJECT
private slots:
    void signalEndsWithoutQuestions_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("underModal");
        QTest::newRow("SIGTERM") << SIGTERM << false;
        QTest::newRow("SIGHUP under a modal window") << SIGHUP << true;
    }
    void signalEndsWithoutQuestions()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, underModal);
        QTemporaryDir folder;
        ui::TForm2 builder(nullptr, PreviewLocation::InFolder(folder.path()));
        builder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&builder));
        QTest::keyClicks(test::BuilderControls(&builder).LabeledEdit1, "Changed");
        const QString preview = folder.filePath("tempfile.tmp");
        // The preview holding the typed text shows that the change has reached the menu, and gives
        // the later check for its absence a file to miss.
        QTRY_VERIFY(test::readAll(preview).contains("Changed"));
        Dialogs::takeMessages();

        EndOnSignals endOnSignals;
        // Without a handler in place, SIGTERM or SIGHUP would by default kill the test process
        // itself.
        QVERIFY(endOnSignals.isActive());
        QSignalSpy received(&endOnSignals, &EndOnSignals::received);
        bool modalEnded = false;
        QTimer::singleShot(0, [&] {
            if (!underModal) {
                ::raise(signalNumber);
                return;
            }
            QDialog modal(&builder);
            // Queued before exec() blocks, so it fires inside the dialog's own loop.
            QTimer::singleShot(0, [&] { ::raise(signalNumber); });
            modal.exec();
            modalEnded = true;
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0][0].toInt(), signalNumber);
        // True only if modal.exec() returned, so the nested loop was unwound too.
        QCOMPARE(modalEnded, underModal);
        QVERIFY(!QFileInfo::exists(preview));
        QVERIFY(Dialogs::takeMessages().isEmpty());  // nothing asked
    }
};

VALTROVE_TEST_MAIN(TestEndOnSignals)
#include "test_end_on_signals.moc"
