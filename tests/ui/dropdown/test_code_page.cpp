/*
 * Drives the builder's code page and the HTML editor opened from it, and compares what they show
 * with what the core generators return for the same menu. Each test changes the menu through the
 * settings controls, opens the code page and reads its viewers, the clipboard or the editor. A
 * viewer has two texts: textBytes is the whole code, rawBytes is what is displayed, which differs
 * for very long lines. Editors run modally, so their contents are read inside a callback while
 * they are open, with the answers to their questions set beforehand.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>

#include "core/code_generator.h"
#include "core/menu_script.h"
#include "builder_fixture.h"
#include "test_support.h"
#include "ui/widgets/code_view.h"
#include "ui/dropdown/dropdown.h"
#include "ui/edit/edit.h"
#include "ui/widgets/sliding_label.h"

using namespace valtrove;
using valtrove::test::child;
using valtrove::ui::TForm4;

namespace {

QByteArray bytes(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

}  // namespace

// The fixture in b owns the window and its controls. The two plain pointers are shortcuts into it,
// set anew by init and not to be used once cleanup has ended the fixture.
class TestCodePage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BuilderFixture> b;
    ui::TForm2* form = nullptr;
    test::BuilderControls* c = nullptr;  // its controls

private slots:
    void init()
    {
        b = std::make_unique<test::BuilderFixture>();
        form = b->form.get();
        c = b->c.get();
    }

    void cleanup() { QVERIFY(test::endFixture(b)); }

    void defaultCodeOnEveryShowing()
    {
        c->dxButton15->click();
        // The viewer's text is the generated code plus one closing line end, which the generators
        // don't add themselves.
        QCOMPARE(c->SynMemo1->textBytes(), bytes(core::BuildHeadCode()) + "\r\n");
        // Written out in full rather than generated, so a change in the generator's output shows
        // up here. An untouched menu has the name DropMenu1, one entry without an address and no
        // style attribute.
        QCOMPARE(c->SynMemo2->textBytes(),
                 QByteArray("<select name=\"DropMenu1\" onChange=\"QVL_Menu('parent',this)\" >\r\n"
                            "<option value=\"\" selected>[Select Item]</option>\r\n"
                            "  </select>\r\n"));
        QVERIFY(c->SynMemo1->isReadOnly());
        QVERIFY(c->SynMemo2->isReadOnly());

        // A change made on the settings page shows on the next visit only.
        c->dxButton15->click();
        // keyClicks sends to the given field directly, so the field needs no focus.
        QTest::keyClicks(c->Edit2, "silver");
        QVERIFY(!c->SynMemo2->textBytes().contains("silver"));
        c->ViewCode1->trigger();
        const QByteArray shown = c->SynMemo2->textBytes();
        QVERIFY(shown.contains(" style=\"background:silver; \" >"));
        QCOMPARE(shown, bytes(core::BuildBodyCode(form->currentDefinition())) + "\r\n");
        // Leaving and returning without a change must give the same bytes: the viewer is refilled,
        // not appended to.
        c->CreateMenuMode1->trigger();
        c->ViewCode1->trigger();
        QCOMPARE(c->SynMemo2->textBytes(), shown);
    }

    // Undo and redo reach the menu from the code page too (Ctrl+Z works
    // anywhere in the window): the page shows the menu as it now stands.
    void codeFollowsUndoOnTheCodePage()
    {
        QTest::keyClicks(c->Edit2, "silver");
        c->ViewCode1->trigger();
        QVERIFY(c->SynMemo2->textBytes().contains("silver"));
        // Triggered while the code page is up. Unlike typing on the settings page, an undo has to
        // refresh the viewers without a new visit.
        b->x->Undo1->trigger();
        QVERIFY(!c->SynMemo2->textBytes().contains("silver"));
        QCOMPARE(c->SynMemo2->textBytes(), bytes(core::BuildBodyCode(form->currentDefinition())) + "\r\n");
        QCOMPARE(c->SynMemo1->textBytes(), bytes(core::BuildHeadCode(form->currentDefinition())) + "\r\n");
        b->x->Redo1->trigger();
        QVERIFY(c->SynMemo2->textBytes().contains("silver"));
    }

    void copyPutsTheViewerTextOnTheClipboard()
    {
        c->ViewCode1->trigger();
        // Emptied first, so that the text found below can only come from the click.
        QGuiApplication::clipboard()->clear();
        c->dxButton5->click();
        // The viewer separates lines with CR LF, the clipboard text with LF alone, hence the
        // replacement. The closing line end of textBytes is not copied; the second copy ends right
        // at "</select>".
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromUtf8(c->SynMemo1->rawBytes()).replace("\r\n", "\n"));
        // Copying also leaves the whole text selected in the viewer.
        QVERIFY(c->SynMemo1->hasSelectedText());
        QCOMPARE(c->SynMemo1->selectedText(), c->SynMemo1->text());
        c->dxButton4->click();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromUtf8(c->SynMemo2->rawBytes()).replace("\r\n", "\n"));
        QVERIFY(QGuiApplication::clipboard()->text().endsWith("  </select>"));
    }

    // A line of megabytes would take the viewer many seconds to lay out: it
    // shows the line cut, while the code it hands on stays whole.
    void longLinesAreShownCutAndCopiedWhole()
    {
        // The cut falls inside the two bytes of an "é" (after `<option value="`).
        const std::string url = std::string(ui::CodeView::MaxShownLine - 16, 'u') + "\xC3\xA9"
                                + std::string(100000, 'v') + ".html";
        auto* grid = c->ValueListEditor1;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QGuiApplication::clipboard()->setText(QString::fromStdString(url));
        // Pasted straight into the address cell with no cell editor open. The check below makes
        // sure the address reached the menu uncut, as the rest of the test relies on its length.
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->currentDefinition().Entries.at(0).URL, url);

        c->ViewCode1->trigger();
        const QByteArray whole = bytes(core::BuildBodyCode(form->currentDefinition()));
        // The whole code is still there through textBytes, while rawBytes below gives the
        // shortened display.
        QCOMPARE(c->SynMemo2->textBytes(), whole + "\r\n");
        const QByteArray shown = c->SynMemo2->rawBytes();
        QVERIFY(shown.size() < ui::CodeView::MaxShownLine * 3);
        // The 4 spare bytes are the ellipsis, three bytes in UTF-8, and the CR that splitting at
        // LF leaves on the line.
        for (const QByteArray& line : shown.split('\n'))
            QVERIFY(line.size() <= ui::CodeView::MaxShownLine + 4);
        QVERIFY(QString::fromUtf8(shown).contains(QChar(0x2026)));
        // The address starts at offset 15, so the two bytes of "é" sit at offsets MaxShownLine - 1
        // and MaxShownLine. A cut at exactly the limit would keep half the character, which
        // decodes to the replacement character.
        QVERIFY(!QString::fromUtf8(shown).contains(QChar::ReplacementCharacter));
        // Only the long line is shortened; the lines after it are still displayed.
        QVERIFY(shown.endsWith("  </select>"));

        c->dxButton4->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(whole).replace("\r\n", "\n"));
    }

    // The editor knows the builder's menu: its new page holds it, so Insert
    // Code asks whether to replace it, and replacing changes nothing there.
    void editorKnowsTheMenuItInserts()
    {
        c->ViewCode1->trigger();
        QByteArray before, after;
        QVERIFY(test::withModal<TForm4>(c->dxButton3, [&](TForm4* editor) {
            before = child<ui::CodeView>(*editor, "SynEdit1")->textBytes();
            // Both answers are set before Insert Code is clicked, because the click asks its
            // questions while it runs.
            ui::Dialogs::setNextReplaceChoice(ui::Dialogs::ReplaceChoice::Replace);
            ui::Dialogs::setNextAnswer(QMessageBox::Ok);
            child<QPushButton>(*editor, "dxButton4")->click();
            after = child<ui::CodeView>(*editor, "SynEdit1")->textBytes();
            // The new page has never been saved, so closing asks about it even though the
            // replacement changed nothing.
            ui::Dialogs::setNextSaveChoice(ui::Dialogs::SaveChoice::Discard);
        }));
        QStringList said;
        for (const ui::RecordedMessage& message : ui::Dialogs::takeMessages())
            said << message.text.section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(said, QStringList({"This page holds the menu \"DropMenu1\" already.",
                                    "The page holds the menu as it is now already.", "The page has been changed."}));
        QCOMPARE(after, before);
    }

    void createPageHandsOverANewHtml5Page()
    {
        c->ViewCode1->trigger();
        // Filled inside the callback and compared after it, since the editor is gone once it has
        // closed.
        QByteArray document, head, body;
        QString caption;
        bool modified = false;
        bool sidePanel = false;
        QVERIFY(test::withModal<TForm4>(c->dxButton3, [&](TForm4* editor) {
            document = child<ui::CodeView>(*editor, "SynEdit1")->textBytes();
            head = child<ui::CodeView>(*editor, "SynMemo1")->textBytes();
            body = child<ui::CodeView>(*editor, "SynMemo2")->textBytes();
            caption = editor->windowTitle();
            modified = editor->isWindowModified();
            sidePanel = child<QWidget>(*editor, "Panel2")->isVisible();
            // The new page is nowhere on disk yet: closing asks first.
            ui::Dialogs::setNextSaveChoice(ui::Dialogs::SaveChoice::Discard);
        }));
        QCOMPARE(ui::Dialogs::takeMessages().size(), 1);
        // The fixture's menu is untouched here, so a default definition gives the expected page.
        QCOMPARE(document, bytes(core::BuildHtml5Page(core::MenuDefinition{})));
        QCOMPARE(head, c->SynMemo1->textBytes());
        QCOMPARE(body, c->SynMemo2->textBytes());
        // "[*]" is Qt's placeholder for the modified mark. windowTitle returns it as it stands,
        // whether or not the mark is displayed.
        QCOMPARE(caption, QStringLiteral("Internal HTML Editor - [Untitled][*]"));
        QVERIFY(modified);
        QVERIFY(sidePanel);
    }

    // A menu that keeps its script in a file: the code page shows the
    // script tag, the element without handlers, and the file's text in a
    // third viewer; the preview works as before and follows the colours; a
    // page made from the menu and saved gets the file beside it.
    void scriptFileMenuShowsItsFileAndTravelsWithItsPage()
    {
        auto* script = child<QComboBox>(form, "ScriptStyle1");
        auto* links = child<QCheckBox>(form, "NoScriptLinks1");
        auto* third = child<QGroupBox>(form, "GroupBox8");
        b->x->MenuOptionsMode1->trigger();
        script->setCurrentIndex(1);
        // Qt emits activated only when the user picks an item, not for setCurrentIndex, so the
        // test emits it by hand.
        emit script->activated(1);
        links->click();
        QCOMPARE(b->definition().Options.Script, core::ScriptStyle::SeparateFile);
        QVERIFY(b->definition().Options.NoScriptLinks);

        c->ViewCode1->trigger();
        QCOMPARE(c->SynMemo1->textBytes(), QByteArray("<script src=\"valtrove-menu.js\" defer></script>\r\n"));
        QVERIFY(!c->SynMemo2->textBytes().contains("onChange"));
        QVERIFY(c->SynMemo2->textBytes().contains("<noscript>"));
        QVERIFY(third->isVisible());
        const std::string_view text = core::MenuScriptText();
        // The script file's text is compared as it is, without the extra line end the other two
        // viewers add.
        QCOMPARE(child<ui::CodeView>(form, "SynMemo3")->textBytes(), test::bytesOf(text));
        child<QPushButton>(form, "dxButton7")->click();
        QCOMPARE(QApplication::clipboard()->text().toUtf8(), test::bytesOf(text).replace("\r\n", "\n"));

        // The preview shows the menu with the colour the script applies.
        c->CreateMenuMode1->trigger();
        QTest::keyClicks(c->Edit1, "#FF0000");
        // The page loads and runs its script in its own time, so the value is waited for. Browsers
        // report a computed colour in rgb() form, whichever way it was written.
        QVERIFY(test::waitForJs(c->WebBrowser1, "getComputedStyle(document.querySelector('select')).color",
                                QStringLiteral("rgb(255, 0, 0)")));

        // Create HTML Page, saved: the file lands beside the page.
        QTemporaryDir dir;
        const QString page = dir.filePath("page.htm");
        c->ViewCode1->trigger();
        QVERIFY(test::withModal<TForm4>(c->dxButton3, [&](TForm4* editor) {
            ui::Dialogs::setNextFileName(page);
            ui::Dialogs::setNextAnswer(true);  // create it
            child<QAction>(*editor, "SaveAs1")->trigger();
            editor->close();
        }));
        // The tag names the script without a folder, so the browser looks for it beside the page.
        // That is why the file is expected in the same directory.
        QVERIFY(test::readAll(page).contains("<script src=\"valtrove-menu.js\" defer></script>"));
        QCOMPARE(test::readAll(dir.filePath("valtrove-menu.js")), test::bytesOf(text));
        ui::Dialogs::takeMessages();

        // Back in the page: the third viewer goes.
        b->history()->undo();
        b->history()->undo();
        b->history()->undo();
        c->ViewCode1->trigger();
        QCOMPARE(b->definition().Options.Script, core::ScriptStyle::InPage);
        QVERIFY(!third->isVisible());
    }

    void everyCommandCreatesAFreshEditor()
    {
        c->ViewCode1->trigger();
        // QPointer turns null when its object is destroyed, which lets the test see that the
        // editor is gone without touching it.
        QPointer<TForm4> first;
        QVERIFY(test::withModal<TForm4>(c->dxButton2, [&](TForm4* editor) {
            first = editor;
            // Leaves text behind in the first editor; the second one must open empty.
            QTest::keyClicks(child<ui::CodeView>(*editor, "SynEdit1"), "leftover");
            ui::Dialogs::setNextSaveChoice(ui::Dialogs::SaveChoice::Discard);
        }));
        const auto asked = ui::Dialogs::takeMessages();  // the typing is discarded on close
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].icon, QMessageBox::Question);
        QVERIFY(first.isNull());  // destroyed once closed
        QByteArray document;
        QString caption;
        QVERIFY(test::withModal<TForm4>(c->dxButton2, [&](TForm4* editor) {
            document = child<ui::CodeView>(*editor, "SynEdit1")->textBytes();
            caption = editor->windowTitle();
        }));
        QCOMPARE(document, QByteArray());
        // Without the "[Untitled]" part, which only appears when a page is handed over.
        QCOMPARE(caption, QStringLiteral("Internal HTML Editor[*]"));
    }

    void captionLabelsStandStillWhenThePageShows()
    {
        c->ViewCode1->trigger();
        // Checked straight after the page opens, with no waiting, so a label that slid in first
        // would be caught.
        for (auto* label : {c->JvAppearingLabel4, c->JvAppearingLabel1}) {
            QVERIFY(!label->isSliding());
            QVERIFY(label->isVisible());
        }
        // The trailing space belongs to the label's text.
        QCOMPARE(c->JvAppearingLabel4->text().split('\n').first(), QStringLiteral("Copy and paste this code "));
        QVERIFY(c->JvAppearingLabel1->text().endsWith("menu)\n"));
    }
};

VALTROVE_TEST_RUN(TestCodePage)
#include "test_code_page.moc"
