// The style controls of the builder window, driven through their widgets and
// checked in the preview file and the preview's DOM.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>

#include "core/code_generator.h"
#include "builder_fixture.h"
#include "test_support.h"
#include "ui/dropdown/dropdown.h"
#include "ui/widgets/entry_grid.h"
#include "ui/widgets/html_view.h"
#include "ui/widgets/spin_field.h"
#include "ui/widgets/swatch_button.h"
#include "ui/widgets/swatch_palette.h"
#include "ui/widgets/text_codec.h"

using namespace valtrove;
using valtrove::ui::Dialogs;

// Drives the style controls of a live builder window with clicks and key presses, then checks the
// result in up to three places: the controls themselves, the preview file, and the page shown in
// the embedded view. Qt Test calls init before each test function and each data row, so no test
// sees what another left behind. Checks on the file go through preview, which first waits for the
// pending write; reading the file directly could catch the page from before the last change.
// Checks on the view wait for a script result, because the view loads on its own time.
class TestSettingsPage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BuilderFixture> b;
    // Borrowed from b, which owns the window; init points it at the new one for every test.
    ui::TForm2* form = nullptr;
    test::BuilderControls* c = nullptr;  // its controls

    // The preview file once the last change is written.
    QByteArray preview() const
    {
        // Only a warning, because QVERIFY returns without a value and so does not fit a function
        // that returns bytes. The caller goes on to compare whatever the file holds.
        if (!test::settlePreview(*form))
            qWarning("the preview file was not written");
        return test::readAll(form->previewFile());
    }

    // The select element's start tag in the preview file.
    QByteArray startTag() const
    {
        const QByteArray page = preview();
        const qsizetype from = page.indexOf("<select ");
        // The cut stops before the LF, so the CR of the line break stays at the end. A test that
        // compares the whole tag has to expect that "\r".
        return page.mid(from, page.indexOf('\n', from) - from);
    }

    void pickCell(ui::SwatchButton* swatch, int cell)
    {
        swatch->click();
        ui::SwatchPalette* palette = swatch->swatchPalette();
        // A failure here returns from this helper only. The test is marked as failed, but its
        // remaining lines still run.
        QVERIFY(palette && palette->isVisible());
        QTest::mouseClick(palette, Qt::LeftButton, {}, palette->cellRect(cell).center());
    }

private slots:
    void init()
    {
        b = std::make_unique<test::BuilderFixture>();
        form = b->form.get();
        c = b->c.get();
        // Keyboard focus is given only in an active window, and
        // typingACaptionFollowsEveryKeystroke finds its cell editor through the focus.
        QVERIFY(QTest::qWaitForWindowActive(form));
    }

    // Checked, so that a fixture that does not end properly counts as a failure of the test that
    // used it.
    void cleanup() { QVERIFY(test::endFixture(b)); }

    void paletteColourWritesUpperCaseHexAndTicks()
    {
        pickCell(c->dfsColorButton1, 1);  // red
        QCOMPARE(c->Edit1->text(), QStringLiteral("#FF0000"));
        QVERIFY(c->CheckBox1->isChecked());
        // The match is exact down to the blanks: each property ends in "; " and a further blank
        // stands between the closing quote and the ">".
        QVERIFY(startTag().contains(" style=\"color:#FF0000; \" >"));
        // The browser reports computed colours in decimal, so #FF0000 comes back as 255, 0, 0.
        QVERIFY(test::waitForJs(c->WebBrowser1, "getComputedStyle(document.querySelector('select')).color",
                                "rgb(255, 0, 0)"));

        pickCell(c->dfsColorButton2, 8);  // 00007F, fourth in the second column
        QCOMPARE(c->Edit2->text(), QStringLiteral("#00007F"));
        QVERIFY(c->CheckBox2->isChecked());
    }

    // A pick counts only when it differs from the colour the swatch already shows. Black on a
    // fresh swatch is therefore no change: the field stays empty, the box stays unticked and no
    // style is written.
    void pickingTheShownColourChangesNothing()
    {
        pickCell(c->dfsColorButton1, 5);  // black, as the swatch starts
        QVERIFY(c->Edit1->text().isEmpty());
        QVERIFY(!c->CheckBox1->isChecked());
        QVERIFY(!startTag().contains("style="));
    }

    void extraCellGivesTheButtonFace()
    {
        // The expected colour is read from the button's own palette, since it depends on the
        // desktop theme and cannot be a fixed value.
        const QColor face = c->dfsColorButton2->palette().color(QPalette::Button);
        pickCell(c->dfsColorButton2, ui::SwatchPalette::ExtraCell);
        QCOMPARE(c->Edit2->text(), QString::fromStdString(core::ToHtmlColor(face.red(), face.green(), face.blue())));
        QVERIFY(c->CheckBox2->isChecked());
    }

    void pickerCancelChangesNothingAndOkSetsAll()
    {
        // An empty answer plays the part of a cancelled picker. It has to be set before the click,
        // because the click is what asks for the colour.
        Dialogs::setNextColor(std::nullopt);
        c->SpeedButton1->click();
        QVERIFY(c->Edit1->text().isEmpty());
        QVERIFY(!c->CheckBox1->isChecked());
        QCOMPARE(c->dfsColorButton1->color(), QColor(Qt::black));

        // Accepting a colour must reach the field, the tick, the swatch and the file. The hex text
        // has two digits for each part: 0 gives 00, 128 gives 80 and 255 gives FF.
        Dialogs::setNextColor(QColor(0, 128, 255));
        c->SpeedButton4->click();
        QCOMPARE(c->Edit2->text(), QStringLiteral("#0080FF"));
        QVERIFY(c->CheckBox2->isChecked());
        QCOMPARE(c->dfsColorButton2->color(), QColor(0, 128, 255));
        QVERIFY(startTag().contains("background:#0080FF; "));
    }

    // The swatch follows a typed colour, without writing it back.
    void typedColourShowsOnTheSwatch()
    {
        // The keys arrive one at a time, so the field passes through "#00F", a valid short form
        // for blue, on its way to green. What counts is where the swatch ends.
        QTest::keyClicks(c->Edit1, "#00FF00");
        QCOMPARE(c->dfsColorButton1->color(), QColor(Qt::green));
        QCOMPARE(c->Edit1->text(), QStringLiteral("#00FF00"));
        // A cleared tick with text left: no other style, so no attribute.
        c->CheckBox1->click();
        // This also proves that typing had ticked the box: had it been clear, the click would have
        // set it.
        QVERIFY(!c->CheckBox1->isChecked());
        QVERIFY(!startTag().contains("style="));
        c->CheckBox1->click();
        // The tick only decides whether the colour is written. The text survived being unticked,
        // so a second click brings back the same style.
        QVERIFY(startTag().contains(" style=\"color:#00FF00; \" >"));
    }

    void buttonsOfTheStyleGroup()
    {
        c->Button3->click();  // transparent
        QCOMPARE(c->Edit2->text(), QStringLiteral("transparent"));
        QVERIFY(c->CheckBox2->isChecked());
        QVERIFY(startTag().contains("background:transparent; "));
        c->Button4->click();  // clear background
        QVERIFY(c->Edit2->text().isEmpty());
        QVERIFY(!c->CheckBox2->isChecked());

        // Selected first, so that the digits replace the present text and do not join it.
        c->JvSpinEdit1->selectAll();
        QTest::keyClicks(c->JvSpinEdit1, "200");
        // No Enter is pressed: the width reaches the preview while the field is still being
        // edited.
        QVERIFY(startTag().contains(" style=\"width: 200px; \" >"));
        c->Button6->click();  // default width
        QCOMPARE(c->JvSpinEdit1->text(), QStringLiteral("0"));
        // A width of 0 stands for no width. The background was cleared above, so nothing is left
        // to write and the whole attribute goes.
        QVERIFY(!startTag().contains("style="));
    }

    // "[none]" stays visible in the box but counts as no font weight. It is tried alone, where no
    // attribute may appear, and beside a colour, where the colour must be the only property.
    void fontWeightNoneWritesNoProperty()
    {
        QTest::keyClicks(c->ComboBox1, "[none]");
        QCOMPARE(c->ComboBox1->currentText(), QStringLiteral("[none]"));
        QVERIFY(!startTag().contains("style="));
        QTest::keyClicks(c->Edit1, "red");
        QVERIFY(startTag().contains(" style=\"color:red; \" >"));
        QVERIFY(
            test::waitForJs(c->WebBrowser1, "document.querySelector('select').getAttribute('style')", "color:red; "));
    }

    void removeCssSettingsLeavesNameAndEntries()
    {
        QTest::keyClicks(c->Edit1, "red");
        QTest::keyClicks(c->Edit2, "yellow");
        c->JvSpinEdit1->selectAll();
        QTest::keyClicks(c->JvSpinEdit1, "99");
        QTest::keyClicks(c->ComboBox1, "bold");
        // The letter joins the name already in the field, which makes it DropMenu1Z.
        QTest::keyClicks(c->LabeledEdit1, "Z");
        c->ValueListEditor1->setEntryLines({"A=a.html", "B=b.html"});
        // The properties come in a fixed order, whatever the order of typing: the width was
        // entered third and still stands first.
        QVERIFY(startTag().contains("width: 99px; color:red; background:yellow; font-weight:bold;"));

        c->Button2->click();
        QVERIFY(c->Edit1->text().isEmpty() && c->Edit2->text().isEmpty());
        QVERIFY(!c->CheckBox1->isChecked() && !c->CheckBox2->isChecked());
        QCOMPARE(c->JvSpinEdit1->text(), QStringLiteral("0"));
        QVERIFY(c->ComboBox1->currentText().isEmpty());
        // Comparing the whole tag shows both halves of the rule: the changed name is kept, and
        // nothing of the style remains.
        QCOMPARE(startTag(), QByteArray("<select name=\"DropMenu1Z\" onChange=\"QVL_Menu('parent',this)\" >\r"));
        QCOMPARE(c->ValueListEditor1->entryCount(), 2);
        QVERIFY(test::waitForJs(c->WebBrowser1, "document.querySelector('select').hasAttribute('style')", false));
    }

    // After every user action the preview file holds the page of what the
    // controls show, and the code page shows the same select element.
    void previewFollowsWhatTheControlsShow()
    {
        // Builds the expected menu from the widgets themselves and not from the form's own
        // definition, so a control whose change the form missed shows up as a difference.
        auto shownMenu = [this] {
            core::MenuDefinition menu;
            menu.MenuName = ui::bytesFromText(c->LabeledEdit1->text());
            menu.Entries = c->ValueListEditor1->entries();
            // Filled by position: text colour, then background, each with its tick before its
            // text, then width and font weight. Two texts in the wrong order would still compile.
            menu.Style = core::MenuStyle{c->CheckBox1->isChecked(),
                                         ui::bytesFromText(c->Edit1->text()),
                                         c->CheckBox2->isChecked(),
                                         ui::bytesFromText(c->Edit2->text()),
                                         ui::bytesFromText(c->JvSpinEdit1->text()),
                                         ui::bytesFromText(c->ComboBox1->currentText())};
            return menu;
        };
        // The steps share one window and each starts from what the one before it left, so their
        // order matters. For example, the signed width is typed into the field that the first step
        // emptied. The name is printed when a step fails.
        const std::vector<std::pair<const char*, std::function<void()>>> actions = {
            {"clear the width",
             [this] {
                 c->JvSpinEdit1->selectAll();
                 QTest::keyClick(c->JvSpinEdit1, Qt::Key_Backspace);
             }},
            {"type a signed width",
             [this] {
                 // The expected page is built from the text the field shows after Enter, so the
                 // test does not fix how "+07" is displayed, only that the preview agrees with it.
                 QTest::keyClicks(c->JvSpinEdit1, "+07");
                 QTest::keyClick(c->JvSpinEdit1, Qt::Key_Return);
             }},
            {"type a colour", [this] { QTest::keyClicks(c->Edit1, "red"); }},
            {"untick it", [this] { c->CheckBox1->click(); }},
            {"clear it", [this] { c->Button1->click(); }},
            {"transparent", [this] { c->Button3->click(); }},
            {"type a font weight", [this] { QTest::keyClicks(c->ComboBox1, "bold"); }},
            {"rename", [this] { QTest::keyClicks(c->LabeledEdit1, "2"); }},
            {"remove the CSS settings", [this] { c->Button2->click(); }},
            {"clear the width again",
             [this] {
                 c->JvSpinEdit1->selectAll();
                 QTest::keyClick(c->JvSpinEdit1, Qt::Key_Delete);
             }},
        };
        for (const auto& [name, act] : actions) {
            act();
            const QByteArray page = preview();
            const core::MenuDefinition shown = shownMenu();
            QVERIFY2(page == QByteArray::fromStdString(core::BuildPreviewPage(shown)), name);
            c->ViewCode1->trigger();
            // The code page holds one line break more than the generator returns, hence the added
            // CR LF.
            QVERIFY2(c->SynMemo2->textBytes() == QByteArray::fromStdString(core::BuildBodyCode(shown)) + "\r\n", name);
            // Leaves the code page before the next step uses the controls again.
            c->CreateMenuMode1->trigger();
        }
    }

    void typingACaptionFollowsEveryKeystroke()
    {
        auto* grid = c->ValueListEditor1;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // F2 opens an editor inside the cell. It exists only while the cell is being edited, so it
        // is found through the focus.
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        for (const QString text : {"M", "Me", "Men", "Menu"}) {
            // Each text is what the cell should hold after the key, and only its last letter is
            // typed: for "Men" that is "n". Enter is never pressed, so the preview has to follow
            // the open editor.
            QTest::keyClick(editor, text.back().toLatin1());
            QVERIFY2(preview().contains("<option value=\"\" selected>" + text.toUtf8() + "</option>"),
                     qPrintable(text));
        }
    }

    // The single-line fields never hold a tab or line break: a set text and
    // a paste both get spaces instead, and so does the preview.
    void singleLineFieldsTakeNoBreaks_data()
    {
        // The values are object names, which the test looks up in the form.
        QTest::addColumn<QString>("name");
        QTest::newRow("menu name") << "LabeledEdit1";
        QTest::newRow("colour") << "Edit1";
        QTest::newRow("background") << "Edit2";
        QTest::newRow("font weight") << "ComboBox1";
    }
    void singleLineFieldsTakeNoBreaks()
    {
        QFETCH(QString, name);
        // The combo box is not a line edit itself; the field to test is the one inside it.
        QLineEdit* field = name == "ComboBox1" ? form->findChild<QComboBox*>(name)->lineEdit()
                                               : form->findChild<QLineEdit*>(name);
        QVERIFY(field);
        field->setText("a\tb\r\nc");
        // Each character is replaced by one space of its own, so the CR LF pair leaves two between
        // b and c.
        QCOMPARE(field->text(), QStringLiteral("a b  c"));
        field->clear();
        field->setFocus();
        QGuiApplication::clipboard()->setText("x\ny\tz\n");
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        // The line break at the end of the pasted text becomes a space as well; it is not trimmed.
        QCOMPARE(field->text(), QStringLiteral("x y z "));
        QVERIFY(!preview().contains("x\ny"));
    }
};

VALTROVE_TEST_RUN(TestSettingsPage)
#include "test_settings_page.moc"
