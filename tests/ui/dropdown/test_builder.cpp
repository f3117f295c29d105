#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include "ui/shell/help_launcher.h"
#include "ui/shell/program_directory.h"
#include "core/code_generator.h"
#include "core/project_file.h"
#include "builder_fixture.h"
#include "ui/about/about.h"
#include "test_support.h"
#include "ui/dropdown/dropdown.h"
#include "ui/dropdown/menu_model.h"
#include "ui/widgets/entry_grid.h"
#include "ui/widgets/html_view.h"

using namespace valtrove;
using valtrove::ui::Dialogs;

namespace {

QByteArray bytes(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

const char* kSelectSummary = "(() => { const s = document.querySelector('select'); if (!s) return 'none';"
                             " return s.name + '|' + Array.from(s.options).map(o => o.text + '=' + o.value).join(',')"
                             " + '|' + (s.hasAttribute('style') ? s.getAttribute('style') : '-'); })()";

}  // namespace

class TestBuilder : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BuilderFixture> b;
    ui::TForm2* form = nullptr;
    test::BuilderControls* c = nullptr;  // its controls
    QString previewPath;

    // The preview file once the last change is written.
    QByteArray previewBytes()
    {
        if (!test::settlePreview(*form))
            qWarning("the preview file was not written");
        return test::readAll(previewPath);
    }

    // The preview shows `expected` once the newest page has loaded.
    bool previewShows(const QString& expected) { return test::waitForJs(c->WebBrowser1, kSelectSummary, expected); }

private slots:
    void init()
    {
        b = std::make_unique<test::BuilderFixture>();
        form = b->form.get();
        c = b->c.get();
        previewPath = b->folder->filePath("tempfile.tmp");
    }

    void cleanup() { QVERIFY(test::endFixture(b)); }

    void startUpShowsTheDefaultMenu()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Ostrel Valtrove"));
        QCOMPARE(c->Panel1->text(), QStringLiteral("Define settings and click <View Code> when ready"));
        QCOMPARE(c->dxButton15->text(), QStringLiteral("Vie&w Source"));
        QCOMPARE(previewBytes(), bytes(core::BuildPreviewPage(core::MenuDefinition{})));
        QVERIFY(previewShows("DropMenu1|[Select Item]=|-"));
    }

    // The classic client area at first; a larger window gives its room to
    // the grid, the preview and the code viewers, while the style group
    // keeps its width.
    void windowOpensAtItsClassicSizeAndGrows()
    {
        QCOMPARE(form->centralWidget()->size(), QSize(568, 430));
        QVERIFY(form->minimumSize() != form->maximumSize());  // not fixed
        auto* style = test::child<QWidget>(form, "GroupBox2");
        auto* preview = test::child<QWidget>(form, "GroupBox1");
        c->PageControl1->setCurrentIndex(1);
        test::settle();
        const QSize head = c->SynMemo1->size();
        const QSize body = c->SynMemo2->size();
        c->PageControl1->setCurrentIndex(0);
        test::settle();
        const QSize grid = c->ValueListEditor1->size();
        const QSize shown = preview->size();
        const int styleWidth = style->width();

        form->resize(form->size() + QSize(200, 150));
        test::settle();
        QCOMPARE(form->centralWidget()->size(), QSize(768, 580));
        QVERIFY(c->ValueListEditor1->width() >= grid.width() + 150);
        QVERIFY(c->ValueListEditor1->height() > grid.height() + 60);
        QVERIFY(preview->height() > shown.height() + 20);
        QCOMPARE(style->width(), styleWidth);
        c->PageControl1->setCurrentIndex(1);
        test::settle();
        QVERIFY(c->SynMemo1->width() >= head.width() + 150 && c->SynMemo1->height() > head.height() + 40);
        QVERIFY(c->SynMemo2->width() >= body.width() + 150 && c->SynMemo2->height() > body.height() + 40);
        c->PageControl1->setCurrentIndex(0);
    }

    void typingRegenerates()
    {
        QTest::keyClicks(c->LabeledEdit1, "X");
        QVERIFY(previewBytes().contains("<select name=\"DropMenu1X\""));
        QTest::keyClicks(c->Edit1, "red");
        QVERIFY(c->CheckBox1->isChecked());
        QVERIFY(previewBytes().contains(" style=\"color:red; \" >"));
        QVERIFY(previewShows("DropMenu1X|[Select Item]=|color:red; "));
        QVERIFY(test::waitForJs(c->WebBrowser1, "getComputedStyle(document.querySelector('select')).color",
                                "rgb(255, 0, 0)"));
        c->Edit1->selectAll();
        QTest::keyClick(c->Edit1, Qt::Key_Backspace);
        QVERIFY(!c->CheckBox1->isChecked());
        QVERIFY(previewShows("DropMenu1X|[Select Item]=|-"));
    }

    // A row dropped at a new place: the menu changes once, the preview and
    // the problem marks follow, and the moved entry stays current.
    void draggedEntryMovesInThePreview()
    {
        ui::EntryGrid* grid = c->ValueListEditor1;
        grid->setEntryLines({"[Select Item]=", "Home=index.html", "O'Brien=o'brien.html"});
        QVERIFY(previewShows("DropMenu1|[Select Item]=,Home=index.html,O'Brien=o%27brien.html|-"));
        const QModelIndex dragged = grid->model()->index(2, 1);
        grid->setCurrentIndex(dragged);
        std::unique_ptr<QMimeData> data(grid->model()->mimeData({dragged}));
        QVERIFY(data);
        auto* menu = form->findChild<ui::MenuModel*>();
        QVERIFY(menu);
        QSignalSpy changed(menu, &ui::MenuModel::changed);

        // Onto the upper part of row 1; the drop goes where the drag entered.
        const QRect target = grid->visualRect(grid->model()->index(1, 0));
        const QPoint at(target.center().x(), target.top() + 2);
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(grid->currentIndex(), grid->model()->index(1, 1));
        QCOMPARE(
            form->currentDefinition().Entries,
            (std::vector<core::MenuEntry>{{"[Select Item]", ""}, {"O'Brien", "o'brien.html"}, {"Home", "index.html"}}));
        QCOMPARE(previewBytes(), bytes(core::BuildPreviewPage(form->currentDefinition())));
        QVERIFY(previewShows("DropMenu1|[Select Item]=,O'Brien=o%27brien.html,Home=index.html|-"));
        const QAbstractItemModel* cells = grid->model();
        QVERIFY(!cells->index(1, 1).data(Qt::DecorationRole).isNull());
        QVERIFY(cells->index(2, 1).data(Qt::DecorationRole).isNull());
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
        test::triggerQueued(c->LoadProject1);
        QCOMPARE(c->Edit1->text(), QStringLiteral("#FF0000"));
        QVERIFY(c->CheckBox1->isChecked());
        QVERIFY(!c->CheckBox2->isChecked());
        QCOMPARE(c->ComboBox1->currentText(), QStringLiteral("bold"));
        QCOMPARE(c->LabeledEdit1->text(), QStringLiteral("Nav"));
        QCOMPARE(c->ValueListEditor1->entryCount(), 2);
        QCOMPARE(previewBytes(), bytes(core::BuildPreviewPage(form->currentDefinition())));
        QVERIFY(previewShows("Nav|Home=index.html,Search=find.php?q=x|width: 120px; color:#FF0000; font-weight:bold;"));
    }

    void loadFailureChangesNothing()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing.vtm");
        Dialogs::setNextFileName(missing);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        c->LoadProject1->trigger();  // handled in the command: nothing escapes
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, "Cannot open file " + missing + ": No such file or directory.");
        QCOMPARE(c->LabeledEdit1->text(), QStringLiteral("DropMenu1"));
        QCOMPARE(c->ValueListEditor1->entryCount(), 1);
    }

    void saveWritesTheCoreBytes()
    {
        QTemporaryDir dir;
        QTest::keyClicks(c->Edit2, "navy");
        Dialogs::setNextFileName(dir.filePath("saved"));
        test::triggerQueued(c->SaveMenuSettings1);
        const QByteArray saved = test::readAll(dir.filePath("saved.vtm"));
        QCOMPARE(saved, bytes(core::ProjectText(form->currentDefinition())));
        QVERIFY(saved.contains("\r\nnavy\r\n"));

        Dialogs::setNextFileName(QString());  // cancelled: nothing written
        test::triggerQueued(test::child<QAction>(form, "SaveMenuProjectAs1"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
        QCOMPARE(Dialogs::pendingAnswers(), 0);
    }

    // A project keeps the encoding it was read in: Windows-1252 comes back
    // byte for byte while its text fits that code page; once it does not,
    // the user is told, once, that it is saved as UTF-8.
    void projectKeepsItsEncoding_data()
    {
        QTest::addColumn<QByteArray>("project");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("windows1252");
        const QByteArray fields = "Valtrove Project File. Do Not Edit!\r\n#FFFFFF\r\n\r\n0\r\nbold\r\n";
        QTest::newRow("Windows-1252") << fields
                                             + "Caf\xE9\r\n\x80 5 Preis=preis.html\r\nGr\xFC\xDF"
                                               "e=gr\xFC\xDF"
                                               "e.html\r\n\r\n"
                                      << QStringLiteral("Caf\u00E9") << true;
        QTest::newRow("Windows-1252 that also reads as UTF-8 in one field")
            << fields + "Caf\xC3\xA9\r\n\x80 5=x\r\n\r\n"
            << QStringLiteral("Caf\u00C3\u00A9") << true;
        QTest::newRow("UTF-8") << fields + "Caf\xC3\xA9\r\n\xE2\x82\xAC 5 Preis=preis.html\r\n\r\n"
                               << QStringLiteral("Caf\u00E9") << false;
    }
    void projectKeepsItsEncoding()
    {
        QFETCH(QByteArray, project);
        QFETCH(QString, name);
        QFETCH(bool, windows1252);
        QTemporaryDir dir;
        QFile file(dir.filePath("old.vtm"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(project);
        file.close();

        Dialogs::setNextFileName(file.fileName());
        test::triggerQueued(c->LoadProject1);
        QCOMPARE(c->LabeledEdit1->text(), name);
        Dialogs::setNextFileName(dir.filePath("same.vtm"));
        test::triggerQueued(test::child<QAction>(form, "SaveMenuProjectAs1"));
        QCOMPARE(test::readAll(dir.filePath("same.vtm")), project);
        QVERIFY(Dialogs::takeMessages().isEmpty());

        // A character Windows-1252 has no place for.
        c->LabeledEdit1->end(false);
        QInputMethodEvent typed;  // as an input method types it
        typed.setCommitString(QStringLiteral("\u03A9"));
        QApplication::sendEvent(c->LabeledEdit1, &typed);
        QCOMPARE(c->LabeledEdit1->text(), name + QStringLiteral("\u03A9"));
        if (windows1252)
            Dialogs::setNextAnswer(QMessageBox::Ok);  // told once
        for (const char* saved : {"utf8.vtm", "again.vtm"}) {
            Dialogs::setNextFileName(dir.filePath(saved));
            test::triggerQueued(test::child<QAction>(form, "SaveMenuProjectAs1"));
            QCOMPARE(test::readAll(dir.filePath(saved)), bytes(core::ProjectText(form->currentDefinition())));
            QVERIFY(test::readAll(dir.filePath(saved)).contains((name + QStringLiteral("\u03A9\r\n")).toUtf8()));
        }
        const auto messages = Dialogs::takeMessages();
        if (!windows1252) {
            QVERIFY(messages.isEmpty());
        } else {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, QStringLiteral("This project was read as Windows-1252, but some of its text has "
                                                      "no place in that code page.\nIt is saved as UTF-8."));
        }
    }

    void saveFailureNamesTheFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("no-such-folder/menu.vtm");
        Dialogs::setNextFileName(target);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        c->SaveMenuSettings1->trigger();  // handled in the command: nothing escapes
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, "Cannot create file " + target + ": No such file or directory.");
        QVERIFY(!QFile::exists(target));
    }

    // A pasted URL of 60,000 characters (a project line holds at most 64 KiB):
    // the grid shows its beginning, the generated page and the saved project
    // hold all of it.
    void longEntryIsGeneratedAndSavedWhole()
    {
        const std::string url = std::string(60000, 'u') + "end.html";
        auto* grid = c->ValueListEditor1;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QGuiApplication::clipboard()->setText(QString::fromStdString(url));
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(grid->model()->index(0, 1).data().toString().endsWith(QChar(0x2026)));
        QCOMPARE(form->currentDefinition().Entries.at(0).URL, url);
        const QByteArray page = previewBytes();
        QVERIFY(page.contains(bytes("value=\"" + url + "\"")));
        QCOMPARE(page, bytes(core::BuildPreviewPage(form->currentDefinition())));

        QTemporaryDir dir;
        const QString path = dir.filePath("long.vtm");
        Dialogs::setNextFileName(path);
        test::triggerQueued(c->SaveMenuSettings1);
        QCOMPARE(
            core::DefinitionFromProject(core::LoadProject(QFile::encodeName(path).toStdString())).Entries.at(0).URL,
            url);
    }

    // File > New asks first about unsaved changes: Cancel keeps the menu,
    // Discard starts the menu of a fresh start. An untitled menu marks its
    // changes in the title too.
    void newMenuAsksFirstAndTheTitleMarksChanges()
    {
        auto* newMenu = test::child<QAction>(form, "New1");
        QVERIFY(newMenu->shortcuts().contains(QKeySequence(QKeySequence::New)));
        QCOMPARE(form->windowTitle(), QStringLiteral("Ostrel Valtrove"));
        QTest::keyClicks(c->LabeledEdit1, "X");
        QCOMPARE(form->windowTitle(), QStringLiteral("Ostrel Valtrove[*]"));
        QVERIFY(form->isWindowModified());

        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Cancel);
        test::triggerQueued(newMenu);
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        QCOMPARE(c->LabeledEdit1->text(), QStringLiteral("DropMenu1X"));

        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);
        test::triggerQueued(newMenu);
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        QCOMPARE(form->currentDefinition(), core::MenuDefinition{});
        QCOMPARE(c->LabeledEdit1->text(), QStringLiteral("DropMenu1"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Ostrel Valtrove"));
        QVERIFY(!form->isWindowModified());
        QVERIFY(!b->x->Undo1->isEnabled());
        // Unchanged, it starts afresh without a word.
        test::triggerQueued(newMenu);
        QCOMPARE(Dialogs::takeMessages().size(), 0);
    }

    // A copy says in the status bar what it copied and how much; the
    // clipboard gets this platform's line breaks. Open in Browser hands the
    // desktop an .htm copy of the preview whose links lead where the
    // preview's do. Return clicks a focused button, as Space does.
    void copyOpenInBrowserAndReturn()
    {
        c->ViewCode1->trigger();
        c->dxButton5->click();
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(!copied.contains(QLatin1Char('\r')));
        QCOMPARE(form->statusBar()->currentMessage(),
                 QStringLiteral("Copied the head code to the clipboard (%1 bytes).").arg(copied.toUtf8().size()));

        test::desktopOpened().clear();
        test::child<QAction>(form, "OpenInBrowser1")->trigger();
        QCOMPARE(test::desktopOpened().size(), 1);
        const QString page = test::desktopOpened().at(0).toLocalFile();
        QVERIFY(page.endsWith(QStringLiteral(".htm")));
        const QByteArray shown = test::readAll(page);
        QVERIFY(shown.contains("<select name=\"DropMenu1\""));
        QVERIFY(shown.contains("<base href=\"file://"));

        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        c->dxButton15->setFocus();
        const int page0 = c->PageControl1->currentIndex();
        QTest::keyClick(c->dxButton15, Qt::Key_Return);
        QTRY_VERIFY(c->PageControl1->currentIndex() != page0);
    }

    void toggleFollowsThePage()
    {
        c->dxButton15->click();
        QCOMPARE(c->PageControl1->currentIndex(), 1);
        QCOMPARE(c->dxButton15->text(), QStringLiteral("Chan&ge Settings"));
        QCOMPARE(c->Panel1->text(),
                 QStringLiteral("Copy to clipboard or use integrated editor to insert menu in your page"));
        c->dxButton15->click();
        QCOMPARE(c->PageControl1->currentIndex(), 0);
        QCOMPARE(c->dxButton15->text(), QStringLiteral("Vie&w Source"));
        QCOMPARE(c->Panel1->text(), QStringLiteral("Define settings and click <View Code> when ready"));
        c->ViewCode1->trigger();
        c->ViewCode1->trigger();
        QCOMPARE(c->PageControl1->currentIndex(), 1);
        c->CreateMenuMode1->trigger();
        QCOMPARE(c->PageControl1->currentIndex(), 0);
    }

    void closingDeletesThePreviewFile()
    {
        QVERIFY(QFile::exists(previewPath));
        c->dxButton1->click();
        QVERIFY(!QFile::exists(previewPath));
    }

    void choosingAnOptionNavigates()
    {
        const QString target = b->folder->filePath("valtrove-target.html");
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><body id='landed'>landed</body></html>");
        file.close();
        c->ValueListEditor1->setEntryLines({"[Select Item]=", "Go=valtrove-target.html"});
        QVERIFY(previewShows("DropMenu1|[Select Item]=,Go=valtrove-target.html|-"));
        test::runJs(c->WebBrowser1, "const s = document.querySelector('select'); s.selectedIndex = 1;"
                                    " s.dispatchEvent(new Event('change'));");
        QTRY_COMPARE_WITH_TIMEOUT(c->WebBrowser1->url(), QUrl::fromLocalFile(target), 15000);
        QVERIFY(test::waitForJs(c->WebBrowser1, "document.body.id", "landed"));
        // The next change shows the menu again.
        QTest::keyClicks(c->LabeledEdit1, "2");
        QVERIFY(previewShows("DropMenu12|[Select Item]=,Go=valtrove-target.html|-"));
        QFile::remove(target);
    }

    // A preview file that cannot be written is said once in the status bar,
    // naming the folder and the reason, while the author types on; the
    // notice goes once a write works again.
    void unwritablePreviewReportsAndRecovers()
    {
        auto* notice = test::child<QLabel>(form, "StatusNotice1");
        QVERIFY(previewShows("DropMenu1|[Select Item]=|-"));
        QVERIFY(notice->isHidden());
        // A folder in the file's place makes the write fail, even for root.
        QVERIFY(QFile::remove(previewPath));
        QVERIFY(QDir().mkdir(previewPath));
        QTest::keyClicks(c->LabeledEdit1, "Z");
        QVERIFY(test::settlePreview(*form));
        QTest::keyClicks(c->LabeledEdit1, "X");
        QVERIFY(test::settlePreview(*form));
        QVERIFY(Dialogs::takeMessages().isEmpty());  // nothing stopped the typing
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), "The preview cannot be written into " + QDir::toNativeSeparators(b->folder->path())
                                     + ": Is a directory.");
        QVERIFY(previewShows("DropMenu1|[Select Item]=|-"));
        QVERIFY(QDir().rmdir(previewPath));
        QTest::keyClicks(c->LabeledEdit1, "Y");
        QVERIFY(previewBytes().contains("DropMenu1ZXY"));
        QVERIFY(previewShows("DropMenu1ZXY|[Select Item]=|-"));
        QVERIFY(notice->isHidden());
    }

    // The file is written once the preview shows the change, but does not
    // wait long for a busy browser, and nothing is written once the window
    // has closed.
    void previewFileFollowsChangesWithoutWaitingForTheBrowser()
    {
        QVERIFY(previewShows("DropMenu1|[Select Item]=|-"));
        // The page's script keeps the browser busy for two seconds.
        c->WebBrowser1->page()->runJavaScript("const t = Date.now(); while (Date.now() - t < 2000) {}");
        QTest::keyClicks(c->LabeledEdit1, "W");
        QVERIFY(form->previewPending());
        QTRY_VERIFY_WITH_TIMEOUT(test::readAll(previewPath).contains("DropMenu1W"), 1500);
        QVERIFY(previewShows("DropMenu1W|[Select Item]=|-"));

        QTest::keyClicks(c->LabeledEdit1, "V");
        QVERIFY(form->previewPending());
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);  // the changed menu
        QVERIFY(form->close());
        QCOMPARE(Dialogs::takeMessages().size(), 1);  // the save question
        QVERIFY(!QFile::exists(previewPath));
        QTest::qWait(300);  // longer than the file waits for the browser
        QVERIFY(!QFile::exists(previewPath));
    }

    // The same file loads to the same menu whatever the ticks were: each
    // tick is set exactly when its loaded text is not blank.
    void loadSetsEachTickFromItsText()
    {
        QTemporaryDir dir;
        core::MenuDefinition menu;
        menu.Style.Color = "red";
        menu.Style.Background = "  ";
        const QString path = dir.filePath("ticks.vtm");
        core::SaveProject(menu, QFile::encodeName(path).toStdString());

        // The texts already match the file's, the ticks do not.
        QTest::keyClicks(c->Edit1, "red");
        c->CheckBox1->click();
        QTest::keyClicks(c->Edit2, "  ");
        c->CheckBox2->click();
        QVERIFY(!c->CheckBox1->isChecked() && c->CheckBox2->isChecked());

        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);  // the ticks changed the menu
        Dialogs::setNextFileName(path);
        c->LoadProject1->trigger();
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        QVERIFY(c->CheckBox1->isChecked());
        QVERIFY(!c->CheckBox2->isChecked());
        const core::MenuDefinition loaded = core::DefinitionFromProject(
            core::LoadProject(QFile::encodeName(path).toStdString()));
        QCOMPARE(previewBytes(), bytes(core::BuildPreviewPage(loaded)));
        QVERIFY(previewShows("DropMenu1|[Select Item]=|color:red; "));
    }

    // Close, File > Exit and the title bar ask before a changed menu goes.
    void closeAsksAboutAChangedMenu_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Close button") << 0;
        QTest::newRow("File > Exit") << 1;
        QTest::newRow("title bar") << 2;
    }
    void closeAsksAboutAChangedMenu()
    {
        QFETCH(int, way);
        auto closeWindow = [&] {
            if (way == 0)
                c->dxButton1->click();
            else if (way == 1)
                c->Exit1->trigger();
            else
                form->close();
        };
        auto reopen = [&] {
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form));
        };
        auto questions = [] {
            QStringList asked;
            for (const auto& message : Dialogs::takeMessages())
                asked << QString::number(message.icon) + "|" + message.title;
            return asked;
        };
        const QStringList oneQuestion{QString::number(QMessageBox::Question) + "|Valtrove"};

        // Nothing changed since start-up: closes without a word.
        closeWindow();
        QVERIFY(!form->isVisible());
        QCOMPARE(questions(), QStringList());
        reopen();

        QTest::keyClicks(c->LabeledEdit1, "X");
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Cancel);
        closeWindow();
        QVERIFY(form->isVisible());
        QCOMPARE(questions(), oneQuestion);

        // Save, but the save dialog is cancelled: the window stays.
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Save);
        Dialogs::setNextFileName(QString());
        closeWindow();
        QVERIFY(form->isVisible());
        QCOMPARE(questions(), oneQuestion);

        // Save into a file: written, then closed; nothing left to ask.
        QTemporaryDir dir;
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Save);
        Dialogs::setNextFileName(dir.filePath("menu.vtm"));
        closeWindow();
        QVERIFY(!form->isVisible());
        QCOMPARE(questions(), oneQuestion);
        QVERIFY(test::readAll(dir.filePath("menu.vtm")).contains("\r\nDropMenu1X\r\n"));
        reopen();
        closeWindow();
        QVERIFY(!form->isVisible());
        QCOMPARE(questions(), QStringList());

        // Discard closes and writes nothing.
        reopen();
        QTest::keyClicks(c->LabeledEdit1, "Y");
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);
        closeWindow();
        QVERIFY(!form->isVisible());
        QCOMPARE(questions(), oneQuestion);
        QVERIFY(test::readAll(dir.filePath("menu.vtm")).contains("\r\nDropMenu1X\r\n"));
    }

    // A load or a save makes the menu the one to compare with.
    void loadOrSaveLeavesNothingToAsk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("menu.vtm");
        QTest::keyClicks(c->Edit1, "navy");
        Dialogs::setNextFileName(path);
        c->SaveMenuSettings1->trigger();
        QVERIFY(form->mayReplaceMenu());
        QTest::keyClicks(c->LabeledEdit1, "Z");
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Cancel);
        QVERIFY(!form->mayReplaceMenu());
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);
        Dialogs::setNextFileName(path);
        c->LoadProject1->trigger();
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        QVERIFY(form->mayReplaceMenu());
        // Typing back what was there is no change.
        QTest::keyClicks(c->LabeledEdit1, "Z");
        QTest::keyClick(c->LabeledEdit1, Qt::Key_Backspace);
        QVERIFY(form->mayReplaceMenu());
        QVERIFY(Dialogs::takeMessages().isEmpty());
    }

    // Load Project offers a changed menu for saving first.
    void loadAsksBeforeReplacingAChangedMenu()
    {
        QTemporaryDir dir;
        core::MenuDefinition menu;
        menu.MenuName = "Loaded";
        const QString path = dir.filePath("other.vtm");
        core::SaveProject(menu, QFile::encodeName(path).toStdString());

        // Unchanged: loads without a question.
        Dialogs::setNextFileName(path);
        c->LoadProject1->trigger();
        QCOMPARE(c->LabeledEdit1->text(), QStringLiteral("Loaded"));
        QVERIFY(Dialogs::takeMessages().isEmpty());

        QTest::keyClicks(c->LabeledEdit1, "X");
        QTest::keyClicks(c->Edit1, "red");
        const QByteArray before = previewBytes();
        Dialogs::setNextFileName(QString());
        test::child<QAction>(form, "SaveMenuProjectAs1")->trigger();  // a save dialog, cancelled
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Cancel);
        c->LoadProject1->trigger();
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        QCOMPARE(Dialogs::lastFileDialog().caption, QStringLiteral("Save Menu Project"));  // no load dialog
        QCOMPARE(c->LabeledEdit1->text(), QStringLiteral("LoadedX"));
        QCOMPARE(c->Edit1->text(), QStringLiteral("red"));
        QCOMPARE(previewBytes(), before);

        // Save writes the changed menu to its own file, unasked, and the
        // other project loads.
        const QString second = dir.filePath("second.vtm");
        menu.MenuName = "Second";
        core::SaveProject(menu, QFile::encodeName(second).toStdString());
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Save);
        Dialogs::setNextFileName(second);
        c->LoadProject1->trigger();
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        QCOMPARE(Dialogs::pendingAnswers(), 0);
        QVERIFY(test::readAll(path).contains("\r\nLoadedX\r\n"));
        QCOMPARE(c->LabeledEdit1->text(), QStringLiteral("Second"));
        QVERIFY(previewShows("Second|[Select Item]=|-"));
    }

    // One action per command, shared by menu item and button, with the
    // platform's keys.
    void commandsShareActionsAndStandardKeys()
    {
        QCOMPARE(c->LoadProject1->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(c->SaveMenuSettings1->shortcut(), QKeySequence(QKeySequence::Save));
        QCOMPARE(c->Help2->shortcut(), QKeySequence(QKeySequence::HelpContents));
        const QList<QKeySequence> quit = QKeySequence::keyBindings(QKeySequence::Quit);
        QCOMPARE(c->Exit1->shortcuts(),
                 quit.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)} : quit);

        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        c->LabeledEdit1->setFocus();
        Dialogs::setNextFileName(QString());  // the load dialog, cancelled
        Dialogs::setNextFileName(QString());  // the save dialog, cancelled
        for (int i = 0; i < 2; ++i)
            Dialogs::setNextAnswer(QMessageBox::Ok);  // the help file is missing
        const std::pair<QAction*, QKeySequence::StandardKey> keys[] = {
            {c->LoadProject1, QKeySequence::Open},
            {c->SaveMenuSettings1, QKeySequence::Save},
            {c->Help2, QKeySequence::HelpContents},
        };
        for (const auto& [action, key] : keys) {
            QSignalSpy triggered(action, &QAction::triggered);
            QTest::keySequence(QApplication::focusWidget(), QKeySequence(key));
            QVERIFY2(triggered.count() == 1, qPrintable(action->objectName()));
        }
        QSignalSpy help(c->Help2, &QAction::triggered);
        c->dxButton6->click();
        QCOMPARE(help.count(), 1);
        QCOMPARE(Dialogs::takeMessages().size(), 2);  // the help file is missing, twice
        QCOMPARE(Dialogs::pendingAnswers(), 0);

        QSignalSpy exit(c->Exit1, &QAction::triggered);
        QTest::keySequence(c->LabeledEdit1, c->Exit1->shortcut());
        QCOMPARE(exit.count(), 1);
        QVERIFY(!form->isVisible());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        c->dxButton1->click();
        QCOMPARE(exit.count(), 2);
        QVERIFY(!form->isVisible());
    }

    void helpButtonReportsMissingFile()
    {
        QFile::remove(HelpFilePath());
        test::takeDesktopOpened();
        Dialogs::setNextAnswer(QMessageBox::Ok);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        c->dxButton6->click();
        c->Help2->trigger();
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0].title, QStringLiteral("Error"));
        QVERIFY(messages[1].text.contains(ProgramDirectory() + "dropdownhelp.chm\r\n"));
        const QUrl help = QUrl::fromLocalFile(ProgramDirectory() + "dropdownhelp.chm");
        QCOMPARE(test::takeDesktopOpened(), QList<QUrl>({help, help}));
    }

    // Help > About shows the About box modally over the builder, the same
    // box each time.
    void aboutShowsTheAboutBox()
    {
        QList<ui::TForm1*> shown;
        for (int i = 0; i < 2; ++i) {
            QTimer::singleShot(0, [&] {
                auto* about = qobject_cast<ui::TForm1*>(QApplication::activeModalWidget());
                if (!about)
                    return;
                shown << about;
                about->close();
            });
            c->About1->trigger();
        }
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], shown[1]);
        QCOMPARE(shown[0]->parentWidget(), form);
    }
};

VALTROVE_TEST_RUN(TestBuilder)
#include "test_builder.moc"
