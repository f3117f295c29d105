/*
 * Checks the text helpers of Dialogs and Application, the help launcher, the save dialog and the
 * window icon, with no user at the screen. Dialogs stands in for the user: a test queues answers
 * and file names, runs the call that would ask, then takes the recorded messages. The queues, the
 * messages and the opened desktop addresses are kept outside the test object, so tests empty them
 * before acting. The viewer test goes further and runs a real shell script as the help viewer,
 * watching it through files in a temporary folder.
 */
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include "ui/shell/help_launcher.h"
#include "ui/shell/program_directory.h"
#include "test_support.h"
#include "ui/about/about.h"

using valtrove::Application;
using valtrove::ui::Dialogs;

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void filterConversion()
    {
        // Each pair of text and pattern becomes "text (pattern)", joined by ";;". A "(*.*)" inside
        // the text stays as it is, while the pattern *.* turns into a plain *, hence "All Files
        // (*.*) (*)".
        QCOMPARE(Dialogs::toQtFilter(QStringLiteral("DropDown Menu File|*.vtm|All Files (*.*)|*.*")),
                 QStringLiteral("DropDown Menu File (*.vtm);;All Files (*.*) (*)"));
        QCOMPARE(Dialogs::toQtFilter(QStringLiteral("HTML Files|*.htm;*.html|All Files (*.*)|*.*")),
                 QStringLiteral("HTML Files (*.htm *.html);;All Files (*.*) (*)"));
    }

    void defaultSuffix()
    {
        QCOMPARE(Dialogs::withDefaultSuffix("/a/menu", "vtm"), QStringLiteral("/a/menu.vtm"));
        QCOMPARE(Dialogs::withDefaultSuffix("/a/menu.txt", "vtm"), QStringLiteral("/a/menu.txt"));
        // Only a dot in the last part of the path counts as a suffix: "/a.b/menu" still gets
        // ".htm" in spite of the dot in its folder.
        QCOMPARE(Dialogs::withDefaultSuffix("/a.b/menu", "htm"), QStringLiteral("/a.b/menu.htm"));
    }

    void errorTextGetsFinalDot_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot open file /x/y"
                                << "Cannot open file /x/y.";
        QTest::newRow("dot") << "Done."
                             << "Done.";
        // A closing parenthesis counts as an ending, so no dot follows it; a slash, in the next
        // row, does get one.
        QTest::newRow("paren") << "Key may not contain equals sign (\"=\")"
                               << "Key may not contain equals sign (\"=\")";
        QTest::newRow("slash") << "path/"
                               << "path/.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorTextGetsFinalDot()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Application::ErrorText(message), shown);
    }

    void missingHelpShowsFourLines()
    {
        const QString helpPath = valtrove::ProgramDirectory() + "dropdownhelp.chm";
        QFile::remove(helpPath);
        Dialogs::takeMessages();
        // The answer must be waiting before ShowHelp is called, because the message is raised and
        // answered inside that call.
        Dialogs::setNextAnswer(QMessageBox::Ok);
        valtrove::ShowHelp();
        auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("Error"));
        QCOMPARE(messages[0].icon, QMessageBox::Critical);
        const QStringList lines = messages[0].text.split("\r\n");
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Can not find program help file:"));
        QCOMPARE(lines[1], helpPath);
        QVERIFY(lines[2].startsWith("Reinstall Valtrove or contact "));
        QVERIFY(lines[2].endsWith(" to solve the problem."));
        QCOMPARE(lines[3], QStringLiteral("However, you may use this product without help ;-)"));

        // A help file that exists is handed to the desktop, and nothing is
        // reported (another folder: test processes share the program folder).
        QTemporaryDir folder;
        // The file stays empty: its existence alone decides between opening it and reporting an
        // error.
        const QString present = folder.filePath("dropdownhelp.chm");
        QFile help(present);
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        valtrove::test::takeDesktopOpened();
        valtrove::ShowHelpFile(present);
        QVERIFY(Dialogs::takeMessages().isEmpty());
        QCOMPARE(valtrove::test::takeDesktopOpened(), QList<QUrl>{QUrl::fromLocalFile(present)});
    }

    // One viewer serves every Help: while it runs, another Help starts none.
    void helpReusesTheRunningViewer()
    {
        QTemporaryDir folder;
        const QString present = folder.filePath("dropdownhelp.chm");
        QFile help(present);
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        // A viewer that notes each start and stays open until told.
        const QString viewer = folder.filePath("viewer.sh");
        QFile script(viewer);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Each start appends its arguments, joined by spaces, as one line of "starts" beside the
        // script, so the number of lines is the number of starts. The loop then looks for a file
        // named "stop" every 0.05 seconds.
        script.write("#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/starts\"\n"
                     "while [ ! -e \"$(dirname \"$0\")/stop\" ]; do sleep 0.05; done\n");
        // Closing comes before the first start: it flushes the text, and Linux refuses to execute
        // a file that is still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        valtrove::SetHelpViewer(viewer);
        valtrove::test::takeDesktopOpened();
        valtrove::ShowHelpFile(present);
        valtrove::ShowHelpFile(present);
        QVERIFY(valtrove::HelpViewerRunning());
        QTRY_COMPARE(valtrove::test::readAll(folder.filePath("starts")), present.toUtf8() + "\n");
        // A second viewer started by mistake would need a moment to write its line, so the count
        // is compared again after a pause.
        QTest::qWait(200);
        QCOMPARE(valtrove::test::readAll(folder.filePath("starts")), present.toUtf8() + "\n");

        // Asked for another page, the one viewer is started again there;
        // asked for that page again, it stays.
        valtrove::ShowHelpFile(present, valtrove::HelpTopic::Editor);
        valtrove::ShowHelpFile(present, valtrove::HelpTopic::Editor);
        // With a topic the viewer gets "-c", the context number and the path, which the script
        // records as one line.
        const QByteArray editorStart = "-c " + QByteArray::number(valtrove::HelpContextId(valtrove::HelpTopic::Editor))
                                       + " " + present.toUtf8() + "\n";
        QTRY_COMPARE(valtrove::test::readAll(folder.filePath("starts")), present.toUtf8() + "\n" + editorStart);
        QTest::qWait(200);
        QCOMPARE(valtrove::test::readAll(folder.filePath("starts")), present.toUtf8() + "\n" + editorStart);
        QVERIFY(valtrove::HelpViewerRunning());

        // Once it has ended, the next Help starts it again.
        QFile stop(folder.filePath("stop"));
        QVERIFY(stop.open(QIODevice::WriteOnly));
        stop.close();
        QTRY_VERIFY(!valtrove::HelpViewerRunning());
        // With "stop" still there, the next viewer would note its start and end at once.
        QFile::remove(folder.filePath("stop"));
        valtrove::ShowHelpFile(present);
        QTRY_COMPARE(valtrove::test::readAll(folder.filePath("starts")),
                     present.toUtf8() + "\n" + editorStart + present.toUtf8() + "\n");
        QVERIFY(stop.open(QIODevice::WriteOnly));
        stop.close();
        QTRY_VERIFY(!valtrove::HelpViewerRunning());
        QVERIFY(valtrove::test::takeDesktopOpened().isEmpty());
        QVERIFY(Dialogs::takeMessages().isEmpty());
        // The setting belongs to no object that ends with this test, so the script's path is
        // replaced before its folder is deleted.
        valtrove::SetHelpViewer(QString());
    }

    void saveDialogAsksBeforeCreating()
    {
        QTemporaryDir dir;
        Dialogs::takeMessages();
        valtrove::ui::FileDialogOptions options;
        options.defaultSuffix = "htm";
        options.confirmCreate = true;
        // A refused name goes back to the dialog, which is cancelled then.
        Dialogs::setNextFileName(dir.filePath("page"));
        // The queues are used in turn: "page" is proposed, creating it is refused, the dialog asks
        // again and gets the null name, which cancels it. The second call needs one name and one
        // yes, so two questions are recorded in all.
        Dialogs::setNextAnswer(false);
        Dialogs::setNextFileName(QString());
        QVERIFY(Dialogs::saveFileName(nullptr, options).isEmpty());
        Dialogs::setNextFileName(dir.filePath("page"));
        Dialogs::setNextAnswer(true);
        QCOMPARE(Dialogs::saveFileName(nullptr, options), dir.filePath("page.htm"));
        QCOMPARE(Dialogs::takeMessages().size(), 2);
        QCOMPARE(Dialogs::pendingAnswers(), 0);
    }

    // The application object gives every window the program's drawn icon,
    // the same picture the desktop entry names.
    void windowsShowTheProgramIcon()
    {
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        const QImage picture = icon.pixmap(48, 48).toImage();
        QCOMPARE(picture.size(), QSize(48, 48));
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                opaque += qAlpha(picture.pixel(x, y)) == 255;
        // More than 768 of the 2304 pixels must be fully opaque, which a blank or nearly blank
        // picture fails.
        QVERIFY2(opaque > 48 * 48 / 3, "the icon draws nothing");

        valtrove::ui::TForm1 about;
        // Equal cache keys mean the window shares the application's icon, not just one that looks
        // alike.
        QCOMPARE(about.windowIcon().cacheKey(), icon.cacheKey());
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.valtrove.Valtrove"));
    }
};

VALTROVE_TEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
