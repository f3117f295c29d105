// The builder's menu history: every kind of change is one step, Undo and
// Redo bring the menu and the preview back, and the saved state is the
// clean state. Driven through the window's own controls.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>

#include "builder_fixture.h"
#include "core/code_generator.h"
#include "core/project_file.h"
#include "ui/widgets/entry_grid.h"
#include "ui/widgets/spin_field.h"
#include "ui/widgets/swatch_button.h"
#include "ui/widgets/swatch_palette.h"

using namespace valtrove;
using valtrove::ui::Dialogs;

namespace {

// The length is passed along, so the comparison covers the whole page and doesn't stop at a NUL
// byte.
QByteArray bytes(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

// The menu each change starts from: colours, width and weight set, three
// entries.
core::MenuDefinition startMenu()
{
    // Several tests repeat these values as literals ("Nav", "#00007F", "#FFF4D6", "120", "bold"),
    // so a change here must be made there as well. The values also have to differ from what the
    // change rows type or pick, such as "red", "240" or "lighter". A row that sets what is there
    // already makes no step and fails.
    core::MenuDefinition menu;
    menu.MenuName = "Nav";
    menu.Entries = {{"[Select Item]", ""}, {"Home", "index.html"}, {"Docs", "docs.html"}};
    menu.Style.ColorEnabled = true;
    menu.Style.Color = "#00007F";
    menu.Style.BackgroundEnabled = true;
    menu.Style.Background = "#FFF4D6";
    menu.Style.Width = "120";
    menu.Style.FontWeight = "bold";
    return menu;
}

// Keys go to whatever has the focus at that moment, so the caller must set the focus first. After
// F2 in the grid that is the cell's open editor, no longer the grid itself.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Sends one key press per character, so the menu passes through every prefix of the text on the
// way.
void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

}  // namespace

// QTest calls init and cleanup around each test function and each data row, so every row works on
// its own window with an empty history and startMenu loaded. The changes go in through the
// controls, and the results are read from the definition, the history and the preview file.
class TestBuilderHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BuilderFixture> b;

    // The menu and the preview file are both `menu`, and the preview was
    // written once since `writes` began counting.
    void expectShown(const core::MenuDefinition& menu, QSignalSpy& writes)
    {
        // A failed QCOMPARE returns from this helper only. The calling test runs on with the
        // counter not cleared, so after one mismatch the later calls can report wrong counts too;
        // the first failure is the one to read.
        const QByteArray preview = b->previewBytes();
        QCOMPARE(b->definition(), menu);
        QCOMPARE(preview, bytes(core::BuildPreviewPage(menu)));
        QCOMPARE(writes.count(), 1);
        // Lets the next call expect a count of 1 again, as the undo, redo, undo sequence does with
        // a single spy.
        writes.clear();
    }

    // Column 0 holds an entry's text and column 1 its address: with startMenu loaded, (1, 1) is
    // "index.html". The grid takes the focus as well, so that press() reaches it.
    void focusCell(int row, int column)
    {
        ui::EntryGrid* grid = b->c->ValueListEditor1;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
    }

private slots:
    // Waits until the preview of the loaded menu is written. Otherwise that write could land after
    // a test has begun counting and look like a second one.
    void init()
    {
        b = std::make_unique<test::BuilderFixture>();
        b->menu()->setDefinition(startMenu());
        QVERIFY(test::settlePreview(*b->form));
    }

    void cleanup() { QVERIFY(test::endFixture(b)); }

    void changesAreStepsOfUndoAndRedo_data()
    {
        // The string picks the branch in the test and is also the row's name. A name without a
        // branch of its own changes nothing, and its row fails at the check that the menu differs.
        QTest::addColumn<QString>("change");
        const char* const changes[] = {
            "cell typed",      "add button",   "delete button", "ctrl+delete",    "pasted lines",  "ctrl+down",
            "name typed",      "colour typed", "colour tick",   "palette colour", "picker colour", "colour clear",
            "transparent",     "width typed",  "width default", "font weight",    "remove css",    "label typed",
            "go button typed", "open in",      "prompt again",  "own entry",      "import",
        };
        for (const char* change : changes)
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    // Makes one change and keeps the menu from before and after it. Undo, redo and undo again must
    // then give exactly those two menus, with one preview write each time. Comparing whole
    // definitions also catches a step that restores its own field but disturbs another.
    void changesAreStepsOfUndoAndRedo()
    {
        QFETCH(QString, change);
        test::BuilderControls& c = *b->c;
        test::BuilderExtras& x = *b->x;
        const core::MenuDefinition before = b->definition();
        // Loading startMenu in init must not count as a change that can be undone.
        QVERIFY(!b->x->Undo1->isEnabled());
        // Only the import row writes here. It lives at function level because the folder is
        // deleted with the object, and the page has to outlast its branch.
        QTemporaryDir dir;

        if (change == "cell typed") {
            // F2 opens the cell's editor, which takes the focus, so the text and Return go to the
            // editor. Four typed characters and the closing Return still have to come out as one
            // step.
            focusCell(1, 1);
            press(Qt::Key_F2);
            type("?x=1");
            press(Qt::Key_Return);
        } else if (change == "add button") {
            c.SpeedButton2->click();
        } else if (change == "delete button") {
            focusCell(1, 0);
            c.SpeedButton3->click();
        } else if (change == "ctrl+delete") {
            focusCell(2, 0);
            press(Qt::Key_Delete, Qt::ControlModifier);
        } else if (change == "pasted lines") {
            focusCell(0, 0);
            // Tabs separate the columns and the line break separates the rows. Both rows arrive
            // with one key press and must make one step together.
            QGuiApplication::clipboard()->setText("A\ta.html\nB\tb.html");
            press(Qt::Key_V, Qt::ControlModifier);
        } else if (change == "ctrl+down") {
            focusCell(1, 0);
            press(Qt::Key_Down, Qt::ControlModifier);
        } else if (change == "name typed") {
            c.LabeledEdit1->setFocus();
            type("Main");
        } else if (change == "colour typed") {
            // The selected text is replaced by the first key. The field then reads "r", "re" and
            // "red", and the three changes must merge into a single step.
            c.Edit1->setFocus();
            c.Edit1->selectAll();
            type("red");
        } else if (change == "colour tick") {
            c.CheckBox1->click();
        } else if (change == "palette colour") {
            c.dfsColorButton2->click();
            // The palette is fetched after the click that opens it. The cell clicked must hold a
            // colour other than the starting #FFF4D6, or the row makes no change.
            ui::SwatchPalette* palette = c.dfsColorButton2->swatchPalette();
            QTest::mouseClick(palette, Qt::LeftButton, {}, palette->cellRect(1).center());
        } else if (change == "picker colour") {
            // The answer has to be in place before the click, because the click is what asks for
            // the colour.
            Dialogs::setNextColor(QColor(0, 128, 255));
            c.SpeedButton1->click();
        } else if (change == "colour clear") {
            c.Button1->click();
        } else if (change == "transparent") {
            c.Button3->click();
        } else if (change == "width typed") {
            // The spin box keeps its text in an inner line edit, which is what selectAll and the
            // keys need.
            QLineEdit* field = c.JvSpinEdit1->findChild<QLineEdit*>();
            field->setFocus();
            field->selectAll();
            type("240");
        } else if (change == "width default") {
            c.Button6->click();
        } else if (change == "font weight") {
            c.ComboBox1->lineEdit()->setFocus();
            c.ComboBox1->lineEdit()->selectAll();
            type("lighter");
        } else if (change == "remove css") {
            c.Button2->click();
        } else if (change == "label typed") {
            // The options page comes up first: a field on a hidden page doesn't take the focus,
            // and type() would send its keys elsewhere.
            x.MenuOptionsMode1->trigger();
            x.MenuLabel1->setFocus();
            type("Site");
        } else if (change == "go button typed") {
            x.MenuOptionsMode1->trigger();
            x.GoButtonText1->setFocus();
            type("Go");
        } else if (change == "open in") {
            x.MenuOptionsMode1->trigger();
            // Down moves the list on from its first item. The end of the test expects index 0
            // again.
            x.OpenIn1->setFocus();
            press(Qt::Key_Down);
        } else if (change == "prompt again") {
            // click() needs neither the focus nor a visible page, so the options page is not
            // opened here.
            x.ShowPromptAgain1->click();
        } else if (change == "own entry") {
            x.MenuOptionsMode1->trigger();
            test::child<QCheckBox>(*b->form, "MarkCurrent1")->click();
            QVERIFY(b->definition().Options.MarkCurrent);
        } else if (change == "import") {
            const QString page = dir.filePath("page.html");
            QFile file(page);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html><body><select name=\"Other\"><option value=\"a.html\">A</option></select></body></html>");
            // Closing flushes the buffered bytes; the import reads the page from disk.
            file.close();
            Dialogs::setNextFileName(page);
            x.ImportFromPage1->trigger();
        }
        // The change's own preview has to be written before the spy below is attached, or its
        // write would be counted with the undo's.
        QVERIFY(test::settlePreview(*b->form));
        const core::MenuDefinition after = b->definition();
        QVERIFY(after != before);
        // A count of 1 covers both ends: the change was recorded, and typing did not leave a step
        // per key.
        QCOMPARE(b->history()->count(), 1);
        QVERIFY(b->menu()->isModified());
        QVERIFY(x.Undo1->isEnabled());
        QVERIFY(!x.Redo1->isEnabled());

        QSignalSpy writes(b->form.get(), &ui::TForm2::previewWritten);
        x.Undo1->trigger();
        expectShown(before, writes);
        // The loaded menu is the clean state, so undoing the only step has to clear the modified
        // mark as well.
        QVERIFY(!b->menu()->isModified());
        QVERIFY(!x.Undo1->isEnabled());
        QVERIFY(x.Redo1->isEnabled());
        x.Redo1->trigger();
        expectShown(after, writes);
        QVERIFY(b->menu()->isModified());
        // A second undo shows that the redo left the step intact and ready to be undone again.
        x.Undo1->trigger();
        expectShown(before, writes);
        // The controls show the menu the undo brought back.
        QCOMPARE(c.LabeledEdit1->text(), QStringLiteral("Nav"));
        QCOMPARE(c.Edit1->text(), QStringLiteral("#00007F"));
        QVERIFY(c.CheckBox1->isChecked());
        QCOMPARE(c.JvSpinEdit1->text(), QStringLiteral("120"));
        QCOMPARE(c.ComboBox1->currentText(), QStringLiteral("bold"));
        QCOMPARE(c.ValueListEditor1->entries(), before.Entries);
        QVERIFY(x.MenuLabel1->text().isEmpty());
        QCOMPARE(x.OpenIn1->currentIndex(), 0);
        QVERIFY(!test::child<QCheckBox>(*b->form, "MarkCurrent1")->isChecked());
    }

    // The Edit menu, its keys, and where Ctrl+Z goes while a field is typed in.
    void editMenuAndKeys()
    {
        test::BuilderControls& c = *b->c;
        test::BuilderExtras& x = *b->x;
        QMenu* edit = b->form->findChild<QMenu*>("EditMenu1");
        QVERIFY(edit);
        // The list must match exactly, in this order and with nothing between. The extra
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(edit->actions(), (QList<QAction*>{x.Undo1, x.Redo1}));
        // The options page and its captions.
        QCOMPARE(b->c->PageControl1->tabText(b->c->PageControl1->indexOf(x.TabSheet3)), QStringLiteral("Options"));
        QCOMPARE(x.ShowPromptAgain1->text(), QStringLiteral("Show the prompt &again after a choice"));
        QStringList targets;
        for (int i = 0; i < x.OpenIn1->count(); ++i)
            targets << x.OpenIn1->itemText(i);
        QCOMPARE(targets, (QStringList{"the parent frame", "the whole window", "this frame", "a new window or tab"}));
        QCOMPARE(x.Undo1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QVERIFY(x.Redo1->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
        QVERIFY(x.Redo1->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));

        // Typing in the name field: one step, however many keys.
        c.LabeledEdit1->setFocus();
        // Puts the cursor behind "Nav" with nothing selected, so that typing appends whatever
        // setFocus did to the selection.
        c.LabeledEdit1->end(false);
        type("ABC");
        QCOMPARE(b->history()->count(), 1);
        QCOMPARE(b->definition().MenuName, std::string("NavABC"));
        // While it is typed in, the field undoes its own typing, and the
        // menu follows: back where it was, the step goes.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(c.LabeledEdit1->text(), QStringLiteral("Nav"));
        QCOMPARE(b->definition().MenuName, std::string("Nav"));
        QCOMPARE(b->history()->count(), 0);
        // With a count of 0 the history has nothing to redo. The field's own redo brings "ABC"
        // back, and the menu records that as a new step.
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(b->definition().MenuName, std::string("NavABC"));
        QCOMPARE(b->history()->count(), 1);

        // Elsewhere in the window, Ctrl+Z undoes the last step of the menu.
        focusCell(1, 0);
        press(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(b->definition().Entries.size(), size_t(2));
        // Back in the name field, which has nothing of its own to undo.
        c.LabeledEdit1->setFocus();
        // The history now holds the typed name and, above it, the deleted entry. The first Ctrl+Z
        // brings back the third entry, the second turns "NavABC" into "Nav". Ctrl+Shift+Z then
        // redoes the name from the field, and Ctrl+Y redoes the deletion from the grid.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b->definition().Entries.size(), size_t(3));
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b->definition().MenuName, std::string("Nav"));
        QCOMPARE(c.LabeledEdit1->text(), QStringLiteral("Nav"));
        press(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(b->definition().MenuName, std::string("NavABC"));
        focusCell(0, 0);
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(b->definition().Entries.size(), size_t(2));

        // A cell editor that is open undoes its own typing.
        focusCell(0, 1);
        press(Qt::Key_F2);
        type("xy");
        // The menu follows the cell key by key, before Return closes the editor.
        QCOMPARE(b->definition().Entries[0].URL, std::string("xy"));
        press(Qt::Key_Z, Qt::ControlModifier);
        // The undo must leave the editor open; the "z" typed next goes into it.
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QCOMPARE(b->definition().Entries[0].URL, std::string());
        type("z");
        press(Qt::Key_Return);
        QCOMPARE(b->definition().Entries[0].URL, std::string("z"));
        QCOMPARE(b->history()->undoText(), QStringLiteral("Typing"));

        // In the width field (a spin box) as well.
        c.JvSpinEdit1->setFocus();
        // Nothing has been typed in the width field, so the key reaches the menu's last step, the
        // cell typing, and the address goes from "z" back to empty.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b->definition().Entries[0].URL, std::string());
    }

    // Saving marks the clean state; loading starts a new history, saved.
    void cleanStateIsTheSavedState()
    {
        test::BuilderControls& c = *b->c;
        QSignalSpy modified(b->menu(), &ui::MenuModel::modifiedChanged);
        QTest::keyClicks(c.LabeledEdit1, "X");
        // The signal counts changes of the state, not edits: 1 when typing makes the menu
        // modified, 2 when saving makes it clean.
        QCOMPARE(modified.count(), 1);
        QVERIFY(b->menu()->isModified());
        QTemporaryDir dir;
        const QString path = dir.filePath("menu.vtm");
        Dialogs::setNextFileName(path);
        test::triggerQueued(c.SaveMenuSettings1);
        QVERIFY(!b->menu()->isModified());
        QCOMPARE(modified.count(), 2);
        // Typing on after the save is a step of its own.
        QTest::keyClicks(c.LabeledEdit1, "Y");
        QVERIFY(b->menu()->isModified());
        // The name went from "Nav" to "NavX", was saved, and became "NavXY". Had "Y" merged with
        // "X", this undo would give "Nav" and step past the saved state.
        b->x->Undo1->trigger();
        QVERIFY(!b->menu()->isModified());
        QCOMPARE(b->definition().MenuName, std::string("NavX"));

        QVERIFY(test::settlePreview(*b->form));  // the undo's preview
        QSignalSpy changed(b->menu(), &ui::MenuModel::changed);
        QSignalSpy writes(b->form.get(), &ui::TForm2::previewWritten);
        Dialogs::setNextFileName(path);
        test::triggerQueued(c.LoadProject1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!b->x->Undo1->isEnabled());
        QVERIFY(!b->menu()->isModified());
        // The expected menu is read from the file itself, independently of the window. encodeName
        // turns the path into the bytes the file system uses.
        expectShown(core::DefinitionFromProject(core::LoadProject(QFile::encodeName(path).toStdString())), writes);
    }

    // Swatches and the picker follow every colour text a browser reads.
    void swatchesFollowColourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("shown");
        QTest::newRow("#RRGGBB") << "#00007F" << QColor(0, 0, 127);
        // Each digit of the short form is doubled: f, 8, 0 become FF, 88, 00, which is 255, 136,
        // 0.
        QTest::newRow("#RGB") << "#f80" << QColor(255, 136, 0);
        // The last pair, 44, is the alpha; only red, green and blue are compared.
        QTest::newRow("#RRGGBBAA") << "#11223344" << QColor(0x11, 0x22, 0x33);
        QTest::newRow("name") << "Navy" << QColor(0, 0, 128);
        QTest::newRow("rgb()") << "rgb(10, 20, 30)" << QColor(10, 20, 30);
        // 50% of 255 is 127.5, which may round either way. The test therefore allows each channel
        // to be off by one.
        QTest::newRow("rgba() with percentages") << "rgba(100%, 0%, 50%, 0.5)" << QColor(255, 0, 128);
        QTest::newRow("hsl()") << "hsl(120, 100%, 25%)" << QColor(0, 128, 0);
        // Expects the starting background #FFF4D6. The text arrives letter by letter, and no
        // beginning of "bluish" is a colour name, so the swatch has no reason to move on the way.
        QTest::newRow("not a colour: unchanged") << "bluish" << QColor(0xFF, 0xF4, 0xD6);
    }
    void swatchesFollowColourTexts()
    {
        QFETCH(QString, text);
        QFETCH(QColor, shown);
        test::BuilderControls& c = *b->c;
        // Loaded texts show on the chips at once.
        QCOMPARE(c.dfsColorButton1->color(), QColor(0, 0, 127));
        QCOMPARE(c.dfsColorButton2->color(), QColor(0xFF, 0xF4, 0xD6));
        c.Edit2->setFocus();
        c.Edit2->selectAll();
        type(text);
        const QColor swatch = c.dfsColorButton2->color();
        QVERIFY2(qAbs(swatch.red() - shown.red()) <= 1 && qAbs(swatch.green() - shown.green()) <= 1
                     && qAbs(swatch.blue() - shown.blue()) <= 1,
                 qPrintable(swatch.name()));
        // The picker opens on it; Cancel leaves everything.
        Dialogs::setNextColor(std::nullopt);
        c.SpeedButton4->click();
        QCOMPARE(c.Edit2->text(), text);
    }
};

VALTROVE_TEST_RUN(TestBuilderHistory)
#include "test_builder_history.moc"
