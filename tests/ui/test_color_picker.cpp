/*
 * Drives the ColorPicker dialog through its named child widgets and checks that the colour, the
 * number fields, the code boxes, the lightness slider and the wheel agree after a change made
 * through one of them. A test changes one input, then usually calls verifyInStep, which compares
 * what shownBy reads from the fields with the picker's own colour. The tests of execAt set the
 * dialog's answer with Dialogs::setNextColor beforehand. Code parsing and window placement are
 * also tested directly, through static functions.
 */
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>

#include "test_support.h"
#include "ui/widgets/color_picker.h"
#include "ui/widgets/color_wheel.h"

using valtrove::ui::ColorPicker;
using valtrove::ui::ColorWheel;
using valtrove::ui::Dialogs;

namespace {

// shownBy fills this by position, and the first six members are all int, so a changed order here
// would mix up values without a compile error.
struct Shown {
    int red, green, blue, hue, saturation, lightness;
    QString hex, html;
};

// Reads the widgets and not picker.color(), so that the two can be compared. It is a snapshot:
// call it again after each change.
Shown shownBy(ColorPicker& picker)
{
    auto value = [&](const char* name) { return picker.findChild<QSpinBox*>(name)->value(); };
    return {value("redField"),
            value("greenField"),
            value("blueField"),
            value("hueField"),
            value("saturationField"),
            value("lightnessField"),
            picker.findChild<QLineEdit*>("hexField")->text(),
            picker.findChild<QLineEdit*>("htmlField")->text()};
}

// Every field must describe the picker's colour.
void verifyInStep(ColorPicker& picker)
{
    // A failing check here returns only from this helper. The test is marked as failed, but the
    // calling function goes on with its next line.
    const Shown shown = shownBy(picker);
    const QColor color = picker.color();
    QCOMPARE(QColor(shown.red, shown.green, shown.blue), color);
    // name() gives "#rrggbb", and mid(1) drops the sign: for (0, 128, 255), "#0080ff" becomes
    // "0080FF".
    QCOMPARE(shown.hex, color.name().mid(1).toUpper());
    QCOMPARE(shown.html, color.name().toUpper());
    // Whole-number hue, saturation and lightness cannot express every RGB colour, so the way back
    // may be off by a few levels in each channel, while the RGB fields above must match exactly.
    const QColor fromHsl = QColor::fromHsl(shown.hue, shown.saturation, shown.lightness);
    QVERIFY2(std::abs(fromHsl.red() - color.red()) <= 3 && std::abs(fromHsl.green() - color.green()) <= 3
                 && std::abs(fromHsl.blue() - color.blue()) <= 3,
             qPrintable(fromHsl.name() + " vs " + color.name()));
    QCOMPARE(picker.findChild<QSlider*>("lightnessSlider")->value(), shown.lightness);
    auto* wheel = picker.findChild<ColorWheel*>("wheel");
    QCOMPARE(wheel->hue(), shown.hue);
    QCOMPARE(wheel->saturation(), shown.saturation);
}

// Selecting first makes the digits replace the old value. No Enter is sent and the focus stays, so
// the checks that follow need the picker to take the value as it is typed; 240 goes through 2 and
// 24 on the way.
void typeInto(QSpinBox* field, int value)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::number(value));
}

}  // namespace

class TestColorPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<ColorPicker> picker;

private slots:
    // Qt Test calls this before each data row as well as each plain test, so no row sees a colour
    // or window position left by another. Waiting for the active window matters because keyboard
    // focus is given only there.
    void init()
    {
        picker = std::make_unique<ColorPicker>();
        picker->show();
        QVERIFY(QTest::qWaitForWindowActive(picker.get()));
    }
    void cleanup() { picker.reset(); }

    void dialogTexts()
    {
        QCOMPARE(picker->windowTitle(), QStringLiteral("Select Color"));
        QVERIFY(picker->isModal());
        QCOMPARE(picker->findChild<QPushButton*>("okButton")->text(), QStringLiteral("&OK"));
        QCOMPARE(picker->findChild<QPushButton*>("cancelButton")->text(), QStringLiteral("&Cancel"));
    }

    void setColorFillsEveryField_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<int>("hue");
        QTest::newRow("red") << QColor(255, 0, 0) << "FF0000" << 0;
        // Blue is the largest channel and green is 128 of 255, so the hue is 60 * (4 - 128 / 255),
        // about 209.9, shown as 210.
        QTest::newRow("sky") << QColor(0, 128, 255) << "0080FF" << 210;
        QTest::newRow("dark olive") << QColor(0x7F, 0x7F, 0x00) << "7F7F00" << 60;
        // White has no hue, and QColor itself reports -1 for it; the field has to show 0.
        QTest::newRow("white") << QColor(Qt::white) << "FFFFFF" << 0;
    }
    void setColorFillsEveryField()
    {
        QFETCH(QColor, color);
        picker->setColor(color);
        QCOMPARE(picker->color(), color);
        QTEST(shownBy(*picker).hex, "hex");
        QCOMPARE(shownBy(*picker).html, "#" + shownBy(*picker).hex);
        QTEST(shownBy(*picker).hue, "hue");
        verifyInStep(*picker);
    }

    void typingInAFieldUpdatesTheOthers_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("html");
        // Starting from red.
        QTest::newRow("green") << "greenField" << 255 << "#FFFF00";
        QTest::newRow("blue") << "blueField" << 128 << "#FF0080";
        QTest::newRow("red") << "redField" << 0 << "#000000";
        QTest::newRow("hue") << "hueField" << 240 << "#0000FF";
        // Red has a lightness of half of 255, rounded to 128, so with no saturation each channel
        // becomes 0x80.
        QTest::newRow("saturation") << "saturationField" << 0 << "#808080";
        QTest::newRow("lightness") << "lightnessField" << 255 << "#FFFFFF";
    }
    void typingInAFieldUpdatesTheOthers()
    {
        QFETCH(QString, field);
        QFETCH(int, value);
        picker->setColor(QColor(255, 0, 0));
        auto* spin = picker->findChild<QSpinBox*>(field);
        QVERIFY(spin);
        typeInto(spin, value);
        QTEST(picker->color().name().toUpper(), "html");
        verifyInStep(*picker);
    }

    void lightnessDownAndUpKeepsTheHue()
    {
        picker->setColor(QColor(0, 0, 255));
        auto* slider = picker->findChild<QSlider*>("lightnessSlider");
        const int lightness = slider->value();
        // Hue and saturation cannot be worked out from black, so the picker has to remember them
        // while the slider is at 0.
        slider->setValue(0);
        QCOMPARE(picker->color(), QColor(Qt::black));
        verifyInStep(*picker);
        slider->setValue(lightness);
        QCOMPARE(shownBy(*picker).hue, 240);
        QCOMPARE(shownBy(*picker).saturation, 255);
        // The slider holds 128 where pure blue has 127.5. Hue 240 at full saturation and lightness
        // 128 comes back as (1, 1, 255), hence the allowance of 1.
        QVERIFY(picker->color().red() <= 1 && picker->color().green() <= 1 && picker->color().blue() == 255);
    }

    void wheelPicksHueAndSaturation_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("saturation");
        // A hue of -1 means that the hue is not compared: with no saturation, any hue gives the
        // same grey.
        QTest::newRow("centre is grey") << "centre" << -1 << 0;
        QTest::newRow("right rim is red") << "right" << 0 << 255;
        QTest::newRow("top rim") << "top" << 90 << 255;
        QTest::newRow("left, half way") << "left half" << 180 << 128;
    }
    void wheelPicksHueAndSaturation()
    {
        QFETCH(QString, where);
        QFETCH(int, hue);
        QFETCH(int, saturation);
        auto* wheel = picker->findChild<ColorWheel*>("wheel");
        // The starting hue, 240, is none of the expected ones, so a click that did nothing would
        // fail the rows that compare the hue.
        picker->setColor(QColor(0, 0, 255));
        const QPoint centre = wheel->pointFor(0, 0);
        // Hue 0 points to the right and saturation 255 lies on the rim, so this difference is the
        // wheel's radius in pixels.
        const int r = wheel->pointFor(0, 255).x() - centre.x();
        QVERIFY(r > 40);
        QPoint at = centre;
        if (where == "right")
            at += QPoint(r + 3, 0);  // beyond the rim counts as the rim
        else if (where == "top")
            at -= QPoint(0, r);
        else if (where == "left half")
            at -= QPoint(r / 2, 0);
        QTest::mouseClick(wheel, Qt::LeftButton, Qt::NoModifier, at);
        if (hue >= 0)
            QCOMPARE(shownBy(*picker).hue, hue);
        // Positions are whole pixels, and r / 2 rounds down. With r = 85 the half-way click is 42
        // pixels out, a saturation of 126 where 128 is expected.
        QVERIFY2(std::abs(shownBy(*picker).saturation - saturation) <= 6,  // a pixel is about 3
                 qPrintable(QString::number(shownBy(*picker).saturation)));
        verifyInStep(*picker);
    }

    void dragFollowsTheMouse()
    {
        auto* wheel = picker->findChild<ColorWheel*>("wheel");
        const QPoint centre = wheel->pointFor(0, 0);
        QTest::mousePress(wheel, Qt::LeftButton, Qt::NoModifier, centre);
        // In a move event no button has just changed, hence NoButton, but the left one is listed
        // as held, which makes this a drag.
        QMouseEvent move(QEvent::MouseMove, wheel->pointFor(120, 255), wheel->mapToGlobal(wheel->pointFor(120, 255)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wheel, &move);
        QTest::mouseRelease(wheel, Qt::LeftButton, Qt::NoModifier, wheel->pointFor(120, 255));
        // pointFor returns whole pixels, so the hue read back can be slightly off: on a rim of
        // radius 85, one pixel is about 0.7 degrees.
        QVERIFY(std::abs(shownBy(*picker).hue - 120) <= 1);
        verifyInStep(*picker);
    }

    void codesAreRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");  // empty: not a colour
        QTest::newRow("hex") << "00007F"
                             << "#00007f";
        QTest::newRow("html") << "#FFF4D6"
                              << "#fff4d6";
        QTest::newRow("lower case, blanks") << "  #ff8000 "
                                            << "#ff8000";
        // Each digit of the short form is doubled: 0, a, 3 become 00, aa, 33.
        QTest::newRow("short") << "#0a3"
                               << "#00aa33";
        QTest::newRow("too short") << "#12345"
                                   << "";
        QTest::newRow("not hex") << "#12345G"
                                 << "";
        // QColor knows this name, so parseCode has to refuse it instead of leaving the decision to
        // QColor.
        QTest::newRow("name") << "navy"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void codesAreRead()
    {
        QFETCH(QString, text);
        QFETCH(QString, color);
        const std::optional<QColor> read = ColorPicker::parseCode(text);
        QCOMPARE(read.has_value(), !color.isEmpty());
        if (read)
            QCOMPARE(read->name(), color);
    }

    // The Hex and HTML boxes take typing and paste; a whole code sets the
    // colour and the box keeps what the author typed.
    void typedAndPastedCodesSetTheColour()
    {
        picker->setColor(Qt::black);
        auto* hex = picker->findChild<QLineEdit*>("hexField");
        auto* html = picker->findChild<QLineEdit*>("htmlField");
        QVERIFY(!hex->isReadOnly() && !html->isReadOnly());

        hex->setFocus();
        hex->selectAll();
        QTest::keyClicks(hex, "00007f");
        QCOMPARE(picker->color(), QColor(0x00, 0x00, 0x7F));
        // The box being typed in keeps its lower case, while the other one is rewritten in its own
        // form, with the sign and capitals. Rewriting the box in use would disturb the typing.
        QCOMPARE(hex->text(), QStringLiteral("00007f"));
        QCOMPARE(html->text(), QStringLiteral("#00007F"));
        QCOMPARE(picker->findChild<QSpinBox*>("blueField")->value(), 0x7F);

        QGuiApplication::clipboard()->setText(QStringLiteral("#FFF4D6"));
        html->setFocus();
        html->selectAll();
        QTest::keySequence(html, QKeySequence::Paste);
        QCOMPARE(picker->color(), QColor(0xFF, 0xF4, 0xD6));
        QCOMPARE(hex->text(), QStringLiteral("FFF4D6"));

        // Half a code leaves the colour as it was.
        html->selectAll();
        // The first key replaces the selected code, so the box goes through "#", "#1" and "#12",
        // all too short to be a colour.
        QTest::keyClicks(html, "#12");
        QCOMPARE(picker->color(), QColor(0xFF, 0xF4, 0xD6));
    }

    void execAtAnswersFromTheTest()
    {
        picker->setColor(Qt::red);
        // The answer must be set before execAt(), which then returns without a user: nullopt acts
        // as a cancel and leaves the colour alone, a colour acts as OK.
        Dialogs::setNextColor(std::nullopt);
        QVERIFY(!picker->execAt(QPoint(10, 10)));
        QCOMPARE(picker->color(), QColor(Qt::red));
        Dialogs::setNextColor(QColor(0x12, 0x34, 0x56));
        QVERIFY(picker->execAt(QPoint(10, 10)));
        QCOMPARE(picker->color(), QColor(0x12, 0x34, 0x56));
        verifyInStep(*picker);
    }

    void execAtPullsTheDialogOntoTheScreen_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("inside") << "inside";
        QTest::newRow("past the bottom right") << "bottom right";
        QTest::newRow("past the top left") << "top left";
    }
    void execAtPullsTheDialogOntoTheScreen()
    {
        QFETCH(QString, where);
        const QRect available = picker->screen()->availableGeometry();
        QPoint wanted = available.topLeft() + QPoint(20, 30);
        if (where == "bottom right")
            wanted = available.bottomRight() - QPoint(20, 10);
        else if (where == "top left")
            wanted = available.topLeft() - QPoint(150, 220);
        Dialogs::setNextColor(std::nullopt);
        picker->execAt(wanted);
        // pos() is the corner of the window frame, so it is paired with the frame's size; the
        // title bar has to be on the screen too.
        const QRect placed(picker->pos(), picker->frameGeometry().size());
        QVERIFY2(available.contains(placed), qPrintable(QString("%1,%2").arg(placed.x()).arg(placed.y())));
        if (where == "inside")
            QCOMPARE(picker->pos(), wanted);
        else if (where == "bottom right")
            QCOMPARE(placed.bottomRight(), available.bottomRight());
        else
            QCOMPARE(placed.topLeft(), available.topLeft());
    }

    void placement_data()
    {
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("fits") << QPoint(100, 100) << QPoint(100, 100);
        // 700 + 300 is past the width of 800, so x is pulled back to 800 - 300 = 500 and y stays.
        // The bottom edge works alike: 600 - 300 = 300.
        QTest::newRow("right edge") << QPoint(700, 100) << QPoint(500, 100);
        QTest::newRow("bottom edge") << QPoint(100, 500) << QPoint(100, 300);
        QTest::newRow("left and top") << QPoint(-40, -5) << QPoint(0, 0);
    }
    void placement()
    {
        QFETCH(QPoint, wanted);
        QTEST(ColorPicker::placement(wanted, QSize(300, 300), QRect(0, 0, 800, 600)), "placed");
    }

    void buttonsCloseTheDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << "okButton" << int(QDialog::Accepted);
        QTest::newRow("cancel") << "cancelButton" << int(QDialog::Rejected);
    }
    void buttonsCloseTheDialog()
    {
        QFETCH(QString, button);
        QTest::mouseClick(picker->findChild<QPushButton*>(button), Qt::LeftButton);
        // The dialog was opened with show(), not exec(), so no nested loop is running and the
        // outcome can be read right after the click.
        QVERIFY(!picker->isVisible());
        QTEST(picker->result(), "result");
    }
};

VALTROVE_TEST_MAIN(TestColorPicker)
#include "test_color_picker.moc"
