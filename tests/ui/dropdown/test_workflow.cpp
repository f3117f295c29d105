// The program walked as a web author uses it, through the real widgets.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/code_generator.h"
#include "builder_fixture.h"
#include "test_support.h"
#include "ui/widgets/code_view.h"
#include "ui/dropdown/dropdown.h"
#include "ui/edit/edit.h"
#include "ui/widgets/entry_grid.h"
#include "ui/widgets/html_view.h"
#include "ui/widgets/spin_field.h"

using namespace valtrove;
using valtrove::test::child;
using valtrove::ui::TForm4;

namespace {

// Copies by length and not up to the first zero byte, so the comparison covers the whole text.
QByteArray bytes(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

// Types into the cell editor that has the focus.
void typeIntoCell(const QString& text)
{
    // The editor is created by the grid when editing starts, so there is no fixed object to ask
    // for. If no line edit has the focus, the check ends this helper but not the calling test.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, text);
}

}  // namespace

// Follows whole tasks from end to end: entries are typed into the grid, the page editor is opened
// from the builder, a page is saved, and the result is compared byte for byte or run in a browser
// view. Every test starts with its own window and folder from init. File dialogs and questions are
// answered in advance through ui::Dialogs, so each answer must be set before the click that asks
// for it. Pages are written into the preview folder, where relative links such as index.html find
// their target.
class TestWorkflow : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BuilderFixture> b;
    // Borrowed from b, like the controls below; both are valid only while the fixture lives.
    ui::TForm2* form = nullptr;
    test::BuilderControls* c = nullptr;  // its controls
    QDir dir;                            // the preview folder

private slots:
    void init()
    {
        b = std::make_unique<test::BuilderFixture>();
        form = b->form.get();
        c = b->c.get();
        dir.setPath(b->folder->path());
        // Without an active window no cell editor would get the focus, and typeIntoCell would find
        // nothing to type into.
        QVERIFY(QTest::qWaitForWindowActive(form));
    }

    void cleanup() { QVERIFY(test::endFixture(b)); }

    void menuIntoANewPageSavedFromTheEditor()
    {
        auto* grid = c->ValueListEditor1;
        // First entry: the prompt stays; add two more.
        for (const auto& [item, url] : {std::pair{"Home", "index.html"}, std::pair{"Search", "find.php?q=x"}}) {
            c->SpeedButton2->click();  // starts editing the new row's Item
            typeIntoCell(item);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Tab closes the Item editor and moves to the second column. F2 then opens the editor
            // for the address there.
            QCOMPARE(grid->currentIndex().column(), 1);
            QTest::keyClick(grid, Qt::Key_F2);
            typeIntoCell(url);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        // The prompt that a new menu starts with, plus the two entries added here.
        QCOMPARE(grid->entryCount(), 3);
        QTest::keyClicks(c->Edit1, "navy");
        c->JvSpinEdit1->selectAll();
        QTest::keyClicks(c->JvSpinEdit1, "150");
        QTest::keyClick(c->JvSpinEdit1, Qt::Key_Return);

        QVERIFY(test::settlePreview(*form));
        const QByteArray preview = test::readAll(dir.filePath("tempfile.tmp"));
        // One unbroken match, so it also fixes the order of the entries, the line breaks between
        // them and that only the first option is selected.
        QVERIFY(preview.contains("<select name=\"DropMenu1\" onChange=\"QVL_Menu('parent',this)\""
                                 " style=\"width: 150px; color:navy; \" >\r\n"
                                 "<option value=\"\" selected>[Select Item]</option>\r\n"
                                 "<option value=\"index.html\">Home</option>\r\n"
                                 "<option value=\"find.php?q=x\">Search</option>\r\n"
                                 "  </select>"));

        c->dxButton15->click();
        const QString saved = dir.filePath("menu-page");
        // The editor is modal, so the click does not return until it closes. The steps inside it
        // are handed over as a function that runs while it is open.
        QVERIFY(test::withModal<TForm4>(c->dxButton3, [&](TForm4* editor) {
            // The name is given without an ending; the save adds ".htm", which is why the page is
            // read back under that name.
            ui::Dialogs::setNextFileName(saved);
            ui::Dialogs::setNextAnswer(true);
            child<QToolButton>(*editor, "ToolButton5")->click();
        }));
        // Taking the messages also empties the list. Exactly one is expected, so any further
        // question or error fails the test.
        const auto asked = ui::Dialogs::takeMessages();  // "create it?", answered Yes
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].icon, QMessageBox::Question);
        // A new HTML5 page in UTF-8 with the menu inside its body, written
        // line by line, each line ending in CR LF.
        const QByteArray page = test::readAll(saved + ".htm");
        QCOMPARE(page, bytes(core::BuildHtml5Page(form->currentDefinition())));
        QVERIFY(page.startsWith("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"));
        const qsizetype select = preview.indexOf("<select");
        // Cuts the menu out of the preview, from "<select" to the end of "</select>"; the 9 is the
        // length of that closing tag. The saved page must hold the same bytes directly inside its
        // body.
        QVERIFY(page.contains("<body>\r\n" + preview.mid(select, preview.indexOf("</select>") + 9 - select)
                              + "\r\n</body>\r\n</html>\r\n"));

        // The saved page works in a browser: choosing "Home" opens index.html.
        QFile home(dir.filePath("index.html"));
        // The target must really exist, and its body id is what later tells that the browser has
        // arrived there.
        QVERIFY(home.open(QIODevice::WriteOnly));
        home.write("<html><body id='home'></body></html>");
        home.close();
        ui::HtmlView browser;
        browser.showUrl(QUrl::fromLocalFile(saved + ".htm"));
        // Waits for the page to load; a script sent earlier would find no select element.
        QVERIFY(test::waitForJs(&browser, "document.querySelectorAll('option').length", 3));
        // Setting selectedIndex from a script fires no change event, so the event a visitor's
        // choice would cause is sent by hand.
        test::runJs(&browser, "const s = document.querySelector('select'); s.selectedIndex = 1;"
                              " s.dispatchEvent(new Event('change'));");
        QVERIFY(test::waitForJs(&browser, "document.body.id", "home"));
        QCOMPARE(browser.url(), QUrl::fromLocalFile(dir.filePath("index.html")));
    }

    // The options as a visitor meets them, in the preview engine.
    void menuOptionsInTheBrowser()
    {
        QFile home(dir.filePath("index.html"));
        QVERIFY(home.open(QIODevice::WriteOnly));
        home.write("<!DOCTYPE html><html><body id='home'></body></html>");
        home.close();
        // Returns an empty address if the file cannot be written, as QVERIFY cannot be used in a
        // function with a result. The file object closes when the function ends, so the page is
        // complete before the browser opens it.
        const auto open = [this](const core::MenuDefinition& menu, const QString& name) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly))
                return QUrl();
            file.write(bytes(core::BuildHtml5Page(menu)));
            return QUrl::fromLocalFile(dir.filePath(name));
        };
        // One change event, then the title and the chosen index, before any
        // page load the change may have started.
        const QString choose = QStringLiteral(
            "(() => { const s = document.querySelector('select'); s.selectedIndex = 1;"
            " s.dispatchEvent(new Event('change')); return document.title + '|' + s.selectedIndex; })()");

        // With a Go button a change (as from ArrowDown) does not navigate; the button does.
        core::MenuDefinition menu;
        menu.Entries = {{"[Select Item]", ""}, {"Home", "index.html"}};
        // By position: the label, which comes out as aria-label, the button's text, where the page
        // opens, and whether the prompt returns after a choice.
        menu.Options = core::MenuOptions{"Pages", "Go", core::OpenIn::Self, false};
        ui::HtmlView browser;
        browser.showUrl(open(menu, "go.html"));
        QVERIFY(test::waitForJs(&browser, "document.querySelectorAll('option')[1].text", "Home"));
        QCOMPARE(test::runJs(&browser, "document.querySelector('select').getAttribute('aria-label')").toString(),
                 QStringLiteral("Pages"));
        // The title is unchanged and the choice stays at index 1, because the prompt is not set to
        // return here.
        QCOMPARE(test::runJs(&browser, choose).toString(), QStringLiteral("Untitled Document|1"));
        // Gives an unwanted page load time to happen. Without the pause the next check could pass
        // simply by being too early.
        QTest::qWait(300);
        QCOMPARE(test::runJs(&browser, "document.body.id").toString(), QString());
        test::runJs(&browser, "document.querySelector('button').click()");
        QVERIFY(test::waitForJs(&browser, "document.body.id", "home"));

        // Shown again after a choice: the prompt comes back.
        menu.Entries = {{"[Select Item]", ""}, {"Heading", ""}};
        // No button this time, so the change event itself acts. The chosen entry has no address,
        // so the page stays and its index can be read.
        menu.Options = core::MenuOptions{"", "", core::OpenIn::Parent, true};
        browser.showUrl(open(menu, "again.html"));
        // The second option has a different text on each of the three pages, so this wait cannot
        // be satisfied by the page shown before.
        QVERIFY(test::waitForJs(&browser, "document.querySelectorAll('option')[1].text", "Heading"));
        QCOMPARE(test::runJs(&browser, choose).toString(), QStringLiteral("Untitled Document|0"));

        // Entity text in a URL reaches the script as typed and runs nothing.
        menu.Entries = {{"[Select Item]", ""}, {"X", "x&#39;+(document.title=&#39;INJECTED&#39;)+&#39;.html"}};
        // Back to the defaults, which drops the return to the prompt set for the page before.
        menu.Options = core::MenuOptions{};
        browser.showUrl(open(menu, "entity.html"));
        QVERIFY(test::waitForJs(&browser, "document.querySelectorAll('option')[1].text", "X"));
        // The value still reads &#39; and not an apostrophe, so the ampersand itself was escaped
        // when the page was written. Otherwise the HTML parser would have turned the entity into a
        // quote.
        QCOMPARE(test::runJs(&browser, "document.querySelectorAll('option')[1].value").toString(),
                 QStringLiteral("x&#39;+(document.title=&#39;INJECTED&#39;)+&#39;.html"));
        // A decoded quote would end the script's string and let the rest of the address set the
        // title. The unchanged title shows that it was handled as plain text.
        QCOMPARE(test::runJs(&browser, choose).toString(), QStringLiteral("Untitled Document|1"));
    }

    void codeInsertedIntoTheTemplate()
    {
        // Added to the default name, which gives the DropMenu1X expected below.
        QTest::keyClicks(c->LabeledEdit1, "X");
        c->ViewCode1->trigger();
        const QString saved = dir.filePath("inserted.htm");
        QVERIFY(test::withModal<TForm4>(c->dxButton2, [&](TForm4* editor) {
            child<QToolButton>(*editor, "ToolButton1")->click();
            // These buttons belong to the editor, although the builder has a dxButton2 of its own.
            // The order counts: each step that moves the cursor comes just before the one that
            // inserts code there.
            child<QPushButton>(*editor, "dxButton2")->click();  // before closing </head>
            child<QPushButton>(*editor, "dxButton5")->click();  // head code
            child<QAction>(*editor, "FindBODYpart1")->trigger();
            child<QPushButton>(*editor, "dxButton4")->click();  // body code
            ui::Dialogs::setNextFileName(saved);
            ui::Dialogs::setNextAnswer(true);
            child<QAction>(*editor, "SaveAs1")->trigger();
        }));
        QCOMPARE(ui::Dialogs::takeMessages().size(), 1);  // "create it?"
        core::MenuDefinition menu;
        // Only the name differs from a default definition, since the test changes nothing else in
        // the builder.
        menu.MenuName = "DropMenu1X";
        // The menu goes on lines of its own just inside the body.
        const QByteArray expected = "<!DOCTYPE html>\r\n"
                                    "<html lang=\"en\">\r\n"
                                    "<head>\r\n"
                                    "<meta charset=\"utf-8\">\r\n"
                                    "<title>Untitled Document</title>\r\n"
                                    + bytes(core::BuildHeadCode())
                                    + "\r\n"
                                      "</head>\r\n"
                                      "<body>\r\n"
                                    + bytes(core::BuildBodyCode(menu))
                                    + "\r\n"
                                      "\r\n"
                                      "\r\n"
                                      "</body>\r\n"
                                      "</html>\r\n";
        // The whole file is compared, including the two empty lines that follow the menu before
        // </body>.
        QCOMPARE(test::readAll(saved), expected);
    }
};

// As the class is defined in this .cpp file, its generated .moc has to be included after it.
VALTROVE_TEST_RUN(TestWorkflow)
#include "test_workflow.moc"
