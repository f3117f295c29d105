// The style controls of the builder window, driven through their widgets and
// checked in the preview file and the preview's DOM.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/code_generator.h"
#include "test_support.h"
#include "ui/dropdown/dropdown.h"
#include "ui/entry_grid.h"
#include "ui/html_view.h"
#include "ui/spin_field.h"
#include "ui/swatch_button.h"
#include "ui/swatch_palette.h"

using namespace valtrove;
using valtrove::ui::Dialogs;

class TestSettingsPage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;  // this test's preview folder
    std::unique_ptr<ui::TForm2> form;

    QByteArray preview() const { return test::readAll(form->previewFile()); }

    // The select element's start tag in the preview file.
    QByteArray startTag() const
    {
        const QByteArray page = preview();
        const qsizetype from = page.indexOf("<select ");
        return page.mid(from, page.indexOf('\n', from) - from);
    }

    void pickCell(ui::SwatchButton* swatch, int cell)
    {
        swatch->click();
        ui::SwatchPalette* palette = swatch->swatchPalette();
        QVERIFY(palette && palette->isVisible());
        QTest::mouseClick(palette, Qt::LeftButton, {}, palette->cellRect(cell).center());
    }

private slots:
    void init()
    {
        Dialogs::takeMessages();
        folder = std::make_unique<QTemporaryDir>();
        form = std::make_unique<ui::TForm2>(nullptr, PreviewLocation::InFolder(folder->path()));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup()
    {
        form.reset();
        folder.reset();
        QVERIFY(Dialogs::takeMessages().isEmpty());
    }

    void paletteColourWritesUpperCaseHexAndTicks()
    {
        pickCell(form->dfsColorButton1, 1);  // red
        QCOMPARE(form->Edit1->text(), QStringLiteral("#FF0000"));
        QVERIFY(form->CheckBox1->isChecked());
        QVERIFY(startTag().contains(" style=\"color:#FF0000; \" >"));
        QVERIFY(test::waitForJs(form->WebBrowser1, "getComputedStyle(document.querySelector('select')).color",
                                "rgb(255, 0, 0)"));

        pickCell(form->dfsColorButton2, 8);  // 00007F, fourth in the second column
        QCOMPARE(form->Edit2->text(), QStringLiteral("#00007F"));
        QVERIFY(form->CheckBox2->isChecked());
    }

    void pickingTheShownColourChangesNothing()
    {
        pickCell(form->dfsColorButton1, 5);  // black, as the swatch starts
        QVERIFY(form->Edit1->text().isEmpty());
        QVERIFY(!form->CheckBox1->isChecked());
        QVERIFY(!startTag().contains("style="));
    }

    void extraCellGivesTheButtonFace()
    {
        const QColor face = form->dfsColorButton2->palette().color(QPalette::Button);
        pickCell(form->dfsColorButton2, ui::SwatchPalette::ExtraCell);
        QCOMPARE(form->Edit2->text(), QString::fromStdString(core::ToHtmlColor(face.red(), face.green(), face.blue())));
        QVERIFY(form->CheckBox2->isChecked());
    }

    void pickerCancelChangesNothingAndOkSetsAll()
    {
        Dialogs::setNextColor(std::nullopt);
        form->SpeedButton1->click();
        QVERIFY(form->Edit1->text().isEmpty());
        QVERIFY(!form->CheckBox1->isChecked());
        QCOMPARE(form->dfsColorButton1->color(), QColor(Qt::black));

        Dialogs::setNextColor(QColor(0, 128, 255));
        form->SpeedButton4->click();
        QCOMPARE(form->Edit2->text(), QStringLiteral("#0080FF"));
        QVERIFY(form->CheckBox2->isChecked());
        QCOMPARE(form->dfsColorButton2->color(), QColor(0, 128, 255));
        QVERIFY(startTag().contains("background:#0080FF; "));
    }

    void typedColourNeverChangesTheSwatch()
    {
        QTest::keyClicks(form->Edit1, "#00FF00");
        QCOMPARE(form->dfsColorButton1->color(), QColor(Qt::black));
        // A cleared tick with text left: no other style, so no attribute.
        form->CheckBox1->click();
        QVERIFY(!form->CheckBox1->isChecked());
        QVERIFY(!startTag().contains("style="));
        form->CheckBox1->click();
        QVERIFY(startTag().contains(" style=\"color:#00FF00; \" >"));
    }

    void buttonsOfTheStyleGroup()
    {
        form->Button3->click();  // transparent
        QCOMPARE(form->Edit2->text(), QStringLiteral("transparent"));
        QVERIFY(form->CheckBox2->isChecked());
        QVERIFY(startTag().contains("background:transparent; "));
        form->Button4->click();  // clear background
        QVERIFY(form->Edit2->text().isEmpty());
        QVERIFY(!form->CheckBox2->isChecked());

        form->JvSpinEdit1->selectAll();
        QTest::keyClicks(form->JvSpinEdit1, "200");
        QVERIFY(startTag().contains(" style=\"width: 200px; \" >"));
        form->Button6->click();  // default width
        QCOMPARE(form->JvSpinEdit1->text(), QStringLiteral("0"));
        QVERIFY(!startTag().contains("style="));
    }

    void fontWeightNoneWritesNoProperty()
    {
        QTest::keyClicks(form->ComboBox1, "[none]");
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("[none]"));
        QVERIFY(!startTag().contains("style="));
        QTest::keyClicks(form->Edit1, "red");
        QVERIFY(startTag().contains(" style=\"color:red; \" >"));
        QVERIFY(test::waitForJs(form->WebBrowser1, "document.querySelector('select').getAttribute('style')",
                                "color:red; "));
    }

    void removeCssSettingsLeavesNameAndEntries()
    {
        QTest::keyClicks(form->Edit1, "red");
        QTest::keyClicks(form->Edit2, "yellow");
        form->JvSpinEdit1->selectAll();
        QTest::keyClicks(form->JvSpinEdit1, "99");
        QTest::keyClicks(form->ComboBox1, "bold");
        QTest::keyClicks(form->LabeledEdit1, "Z");
        form->ValueListEditor1->setEntryLines({"A=a.html", "B=b.html"});
        QVERIFY(startTag().contains("width: 99px; color:red; background:yellow; font-weight:bold;"));

        form->Button2->click();
        QVERIFY(form->Edit1->text().isEmpty() && form->Edit2->text().isEmpty());
        QVERIFY(!form->CheckBox1->isChecked() && !form->CheckBox2->isChecked());
        QCOMPARE(form->JvSpinEdit1->text(), QStringLiteral("0"));
        QVERIFY(form->ComboBox1->currentText().isEmpty());
        QCOMPARE(startTag(), QByteArray("<select name=\"DropMenu1Z\" onChange=\"QVL_Menu('parent',this)\" >\r"));
        QCOMPARE(form->ValueListEditor1->entryCount(), 2);
        QVERIFY(test::waitForJs(form->WebBrowser1, "document.querySelector('select').hasAttribute('style')", false));
    }

    void typingACaptionFollowsEveryKeystroke()
    {
        auto* grid = form->ValueListEditor1;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        for (const QString text : {"M", "Me", "Men", "Menu"}) {
            QTest::keyClick(editor, text.back().toLatin1());
            QVERIFY2(preview().contains("<option value=\"\" selected>" + text.toUtf8() + "</option>"),
                     qPrintable(text));
        }
    }
};

VALTROVE_TEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
