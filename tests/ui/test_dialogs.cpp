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
        QCOMPARE(Dialogs::toQtFilter(QStringLiteral("DropDown Menu File|*.vtm|All Files (*.*)|*.*")),
                 QStringLiteral("DropDown Menu File (*.vtm);;All Files (*.*) (*)"));
        QCOMPARE(Dialogs::toQtFilter(QStringLiteral("HTML Files|*.htm;*.html|All Files (*.*)|*.*")),
                 QStringLiteral("HTML Files (*.htm *.html);;All Files (*.*) (*)"));
    }

    void defaultSuffix()
    {
        QCOMPARE(Dialogs::withDefaultSuffix("/a/menu", "vtm"), QStringLiteral("/a/menu.vtm"));
        QCOMPARE(Dialogs::withDefaultSuffix("/a/menu.txt", "vtm"), QStringLiteral("/a/menu.txt"));
        QCOMPARE(Dialogs::withDefaultSuffix("/a.b/menu", "htm"), QStringLiteral("/a.b/menu.htm"));
    }

    void errorTextGetsFinalDot_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot open file /x/y" << "Cannot open file /x/y.";
        QTest::newRow("dot") << "Done." << "Done.";
        QTest::newRow("paren") << "Key may not contain equals sign (\"=\")"
                               << "Key may not contain equals sign (\"=\")";
        QTest::newRow("slash") << "path/" << "path/.";
        QTest::newRow("empty") << "" << "";
    }
    void errorTextGetsFinalDot()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Application::ErrorText(message), shown);
    }

    // An exception escaping an event handler is reported and the loop goes on.
    void escapedExceptionIsReported()
    {
        Dialogs::takeMessages();
        QTimer::singleShot(0, [] { throw std::runtime_error("Cannot create file /nowhere/x"); });
        QTest::qWait(20);
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].icon, QMessageBox::Critical);
        QCOMPARE(messages[0].title, QStringLiteral("Valtrove"));
        QCOMPARE(messages[0].text, QStringLiteral("Cannot create file /nowhere/x."));
        bool ranAfter = false;
        QTimer::singleShot(0, [&] { ranAfter = true; });
        QTRY_VERIFY(ranAfter);
    }

    void missingHelpShowsFourLines()
    {
        const QString helpPath = valtrove::ProgramDirectory() + "dropdownhelp.chm";
        QFile::remove(helpPath);
        Dialogs::takeMessages();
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
        const QString present = folder.filePath("dropdownhelp.chm");
        QFile help(present);
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        valtrove::test::takeDesktopOpened();
        valtrove::ShowHelpFile(present);
        QVERIFY(Dialogs::takeMessages().isEmpty());
        QCOMPARE(valtrove::test::takeDesktopOpened(), QList<QUrl>{QUrl::fromLocalFile(present)});
    }

    void saveDialogAsksBeforeCreating()
    {
        QTemporaryDir dir;
        Dialogs::takeMessages();
        valtrove::ui::FileDialogOptions options;
        options.defaultSuffix = "htm";
        options.confirmCreate = true;
        Dialogs::setNextFileName(dir.filePath("page"));
        Dialogs::setNextAnswer(false);
        QVERIFY(Dialogs::saveFileName(nullptr, options).isEmpty());
        Dialogs::setNextFileName(dir.filePath("page"));
        QCOMPARE(Dialogs::saveFileName(nullptr, options), dir.filePath("page.htm"));
        QCOMPARE(Dialogs::takeMessages().size(), 2);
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
        QVERIFY2(opaque > 48 * 48 / 3, "the icon draws nothing");

        valtrove::ui::TForm1 about;
        QCOMPARE(about.windowIcon().cacheKey(), icon.cacheKey());
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.valtrove.Valtrove"));
    }
};

VALTROVE_TEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
