#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "ui/shell/help_launcher.h"
#include "ui/shell/program_directory.h"
#include "core/code_generator.h"
#include "core/project_file.h"
#include "test_support.h"
#include "ui/dropdown/dropdown.h"
#include "ui/entry_grid.h"
#include "ui/html_view.h"

using namespace valtrove;
using valtrove::ui::Dialogs;

namespace {

QByteArray bytes(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

const char* kSelectSummary =
    "(() => { const s = document.querySelector('select'); if (!s) return 'none';"
    " return s.name + '|' + Array.from(s.options).map(o => o.text + '=' + o.value).join(',')"
    " + '|' + (s.hasAttribute('style') ? s.getAttribute('style') : '-'); })()";

}  // namespace

class TestBuilder : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;  // this test's preview folder
    std::unique_ptr<valtrove::ui::TForm2> form;
    QString previewPath;

    // The preview shows `expected` once the newest page has loaded.
    bool previewShows(const QString& expected)
    {
        return test::waitForJs(form->WebBrowser1, kSelectSummary, expected);
    }

private slots:
    void init()
    {
        Dialogs::takeMessages();
        folder = std::make_unique<QTemporaryDir>();
        previewPath = folder->filePath("tempfile.tmp");
        form = std::make_unique<valtrove::ui::TForm2>(nullptr, PreviewLocation::InFolder(folder->path()));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup()
    {
        form.reset();
        folder.reset();
        QVERIFY(Dialogs::takeMessages().isEmpty());
    }

    void startUpShowsTheDefaultMenu()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Ostrel Valtrove"));
        QCOMPARE(form->Panel1->text(), QStringLiteral("Define settings and click <View Code> when ready"));
        QCOMPARE(form->dxButton15->text(), QStringLiteral("View Source"));
        QCOMPARE(test::readAll(previewPath), bytes(core::BuildPreviewPage(core::MenuDefinition{})));
        QCOMPARE(form->Memo1->text(), test::readAll(previewPath));
        QVERIFY(previewShows("DropMenu1|[Select Item]=|-"));
    }

    void typingRegenerates()
    {
        QTest::keyClicks(form->LabeledEdit1, "X");
        QVERIFY(test::readAll(previewPath).contains("<select name=\"DropMenu1X\""));
        QTest::keyClicks(form->Edit1, "red");
        QVERIFY(form->CheckBox1->isChecked());
        QVERIFY(test::readAll(previewPath).contains(" style=\"color:red; \" >"));
        QVERIFY(previewShows("DropMenu1X|[Select Item]=|color:red; "));
        QVERIFY(test::waitForJs(form->WebBrowser1,
                                "getComputedStyle(document.querySelector('select')).color", "rgb(255, 0, 0)"));
        form->Edit1->selectAll();
        QTest::keyClick(form->Edit1, Qt::Key_Backspace);
        QVERIFY(!form->CheckBox1->isChecked());
        QVERIFY(previewShows("DropMenu1X|[Select Item]=|-"));
    }

    void loadProjectAppliesFieldsAndEntries()
    {
        QTemporaryDir dir;
        core::MenuDefinition menu;
        menu.MenuName = "Nav";
        menu.Entries = {{"Home", "index.html"}, {"Search", "find.php?q=x"}};
        menu.Style.Color = "#FF0000";
        menu.Style.Width = "120";
        menu.Style.FontWeight = "bold";
        const QString path = dir.filePath("menu.vtm");
        core::SaveProject(menu, QFile::encodeName(path).toStdString());

        Dialogs::setNextFileName(path);
        test::trigger(form->LoadProject1);
        QCOMPARE(form->Edit1->text(), QStringLiteral("#FF0000"));
        QVERIFY(form->CheckBox1->isChecked());
        QVERIFY(!form->CheckBox2->isChecked());
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("bold"));
        QCOMPARE(form->LabeledEdit1->text(), QStringLiteral("Nav"));
        QCOMPARE(form->ValueListEditor1->entryCount(), 2);
        QCOMPARE(test::readAll(previewPath), bytes(core::BuildPreviewPage(form->currentDefinition())));
        QVERIFY(previewShows("Nav|Home=index.html,Search=find.php?q=x|width: 120px; color:#FF0000; font-weight:bold;"));
    }

    void loadFailureChangesNothing()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing.vtm");
        Dialogs::setNextFileName(missing);
        test::trigger(form->LoadProject1);
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, "Cannot open file " + missing + ".");
        QCOMPARE(form->LabeledEdit1->text(), QStringLiteral("DropMenu1"));
        QCOMPARE(form->ValueListEditor1->entryCount(), 1);
    }

    void saveWritesTheCoreBytes()
    {
        QTemporaryDir dir;
        QTest::keyClicks(form->Edit2, "navy");
        Dialogs::setNextFileName(dir.filePath("saved"));
        test::trigger(form->SaveMenuSettings1);
        const QByteArray saved = test::readAll(dir.filePath("saved.vtm"));
        QCOMPARE(saved, bytes(core::ProjectText(form->currentDefinition())));
        QVERIFY(saved.contains("\r\nnavy\r\n"));

        Dialogs::setNextFileName(QString());  // cancelled: nothing written
        test::trigger(form->SaveMenuSettings1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    void saveFailureNamesTheFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("no-such-folder/menu.vtm");
        Dialogs::setNextFileName(target);
        test::trigger(form->SaveMenuSettings1);
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, "Cannot create file " + target + ".");
        QVERIFY(!QFile::exists(target));
    }

    void toggleFollowsThePage()
    {
        form->dxButton15->click();
        QCOMPARE(form->PageControl1->currentIndex(), 1);
        QCOMPARE(form->dxButton15->text(), QStringLiteral("Change Settings"));
        QCOMPARE(form->Panel1->text(),
                 QStringLiteral("Copy to clipboard or use integrated editor to insert menu in your page"));
        form->dxButton15->click();
        QCOMPARE(form->PageControl1->currentIndex(), 0);
        QCOMPARE(form->dxButton15->text(), QStringLiteral("View Source"));
        QCOMPARE(form->Panel1->text(), QStringLiteral("Define settings and click <View Code> when ready"));
        form->ViewCode1->trigger();
        form->ViewCode1->trigger();
        QCOMPARE(form->PageControl1->currentIndex(), 1);
        form->CreateMenuMode1->trigger();
        QCOMPARE(form->PageControl1->currentIndex(), 0);
    }

    void closingDeletesThePreviewFile()
    {
        QVERIFY(QFile::exists(previewPath));
        form->dxButton1->click();
        QVERIFY(!QFile::exists(previewPath));
    }

    void choosingAnOptionNavigates()
    {
        const QString target = folder->filePath("valtrove-target.html");
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><body id='landed'>landed</body></html>");
        file.close();
        form->ValueListEditor1->setEntryLines({"[Select Item]=", "Go=valtrove-target.html"});
        QVERIFY(previewShows("DropMenu1|[Select Item]=,Go=valtrove-target.html|-"));
        test::runJs(form->WebBrowser1,
                    "const s = document.querySelector('select'); s.selectedIndex = 1;"
                    " s.dispatchEvent(new Event('change'));");
        QTRY_COMPARE_WITH_TIMEOUT(form->WebBrowser1->url(), QUrl::fromLocalFile(target), 15000);
        QVERIFY(test::waitForJs(form->WebBrowser1, "document.body.id", "landed"));
        // The next change shows the menu again.
        QTest::keyClicks(form->LabeledEdit1, "2");
        QVERIFY(previewShows("DropMenu12|[Select Item]=,Go=valtrove-target.html|-"));
        QFile::remove(target);
    }

    void unwritablePreviewReportsAndRecovers()
    {
        QVERIFY(previewShows("DropMenu1|[Select Item]=|-"));
        // A folder in the file's place makes the write fail, even for root.
        QVERIFY(QFile::remove(previewPath));
        QVERIFY(QDir().mkdir(previewPath));
        QTest::keyClicks(form->LabeledEdit1, "Z");
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("Valtrove"));
        QCOMPARE(messages[0].text, "Cannot create file " + previewPath + ".");
        QVERIFY(previewShows("DropMenu1|[Select Item]=|-"));
        QVERIFY(QDir().rmdir(previewPath));
        QTest::keyClicks(form->LabeledEdit1, "Y");
        QVERIFY(test::readAll(previewPath).contains("DropMenu1ZY"));
        QVERIFY(previewShows("DropMenu1ZY|[Select Item]=|-"));
    }

    void helpButtonReportsMissingFile()
    {
        QFile::remove(HelpFilePath());
        test::takeDesktopOpened();
        form->dxButton6->click();
        form->Help2->trigger();
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0].title, QStringLiteral("Error"));
        QVERIFY(messages[1].text.contains(ProgramDirectory() + "dropdownhelp.chm\r\n"));
        const QUrl help = QUrl::fromLocalFile(ProgramDirectory() + "dropdownhelp.chm");
        QCOMPARE(test::takeDesktopOpened(), QList<QUrl>({help, help}));
    }
};

VALTROVE_TEST_MAIN(TestBuilder)
#include "test_builder.moc"
