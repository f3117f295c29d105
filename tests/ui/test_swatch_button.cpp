/*
 * Exercises a SwatchButton and the SwatchPalette it opens: the grid of colour cells, the extra
 * cell, the button for another colour, keyboard and mouse picking, and where the palette is
 * placed. The fixture builds a new window and button for every test function and data row, so each
 * starts from black with a fresh palette. Most tests open the palette by a real click, act on it,
 * and then check three things together: whether it closed, the button's colour and the number of
 * colorChanged signals. The colour dialog is never shown; its answer is queued beforehand through
 * Dialogs.
 */
#include <QAccessible>
#include <QColorDialog>
#include <QPushButton>
#include <QScreen>

#include "test_support.h"
#include "ui/widgets/swatch_button.h"
#include "ui/widgets/swatch_palette.h"

using valtrove::ui::Dialogs;
using valtrove::ui::SwatchButton;
using valtrove::ui::SwatchPalette;

class TestSwatchButton : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // Owned by the window as its child, so it is valid only between init() and cleanup().
    SwatchButton* button = nullptr;

    // Clicks the button and waits until the palette is on the screen, as mouse and key events need
    // a shown window. Gives null when no palette came or it was not exposed in time; callers check
    // with QVERIFY, which cannot be used here because it returns without a value.
    SwatchPalette* openPalette()
    {
        QTest::mouseClick(button, Qt::LeftButton);
        SwatchPalette* palette = button->findChild<SwatchPalette*>();
        if (palette && !QTest::qWaitForWindowExposed(palette))
            return nullptr;
        return palette;
    }

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(200, 100);
        button = new SwatchButton(window.get());
        button->setGeometry(10, 10, 40, 22);
        window->show();
        // The palette is later opened and driven by keys, so the window has to be active before a
        // test begins.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Runs after a failed test too. Deleting the window also deletes the button and the palette
    // that is the button's child.
    void cleanup() { window.reset(); }

    void startsBlackWithButtonFaceInTheExtraCell()
    {
        QCOMPARE(button->color(), QColor(Qt::black));
        SwatchPalette* palette = button->swatchPalette();  // made on first use, as the button's child
        QCOMPARE(palette, button->findChild<SwatchPalette*>());
        // Compared through rgb(), which takes only the 8-bit components: QColor's own comparison
        // also looks at alpha and at how the colour was specified.
        QCOMPARE(palette->cellColor(SwatchPalette::ExtraCell).rgb(), button->palette().color(QPalette::Button).rgb());
    }

    // What assistive technology hears is the colour the button shows, set
    // by the author or shown from the text.
    void describesTheColourItShows()
    {
        // Asks anew at each call, so the answers follow the colour changes between them.
        const auto heard = [this] {
            return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description);
        };
        QCOMPARE(heard(), QStringLiteral("Black, #000000"));
        button->showColor(QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(heard(), QStringLiteral("White, #FFFFFF"));
        // This colour has no name in the description, so the hexadecimal value stands alone.
        button->setColor(QColor(0x12, 0x34, 0x56));
        QCOMPARE(heard(), QStringLiteral("#123456"));
        button->showColor(QColor(Qt::red));
        QCOMPARE(heard(), QStringLiteral("Red, #FF0000"));
    }

    // Cells are numbered down a column of five and then on to the next column: cell 7 is in the
    // column that starts with cell 5, below cell 6, and cell 10 lies to the right of cell 5.
    void cellsAreLaidOutColumnByColumn()
    {
        SwatchPalette* palette = openPalette();
        QVERIFY(palette);
        for (int i = 0; i < SwatchPalette::CellCount; ++i) {
            const QRect cell = palette->cellRect(i);
            QCOMPARE(cell.size(), QSize(18, 18));
            // The integer division drops the row: for cell 7, 7 / 5 * 5 is 5, the top cell of its
            // column.
            QCOMPARE(cell.left(), palette->cellRect(i / 5 * 5).left());  // same column as its first
            if (i % 5)
                QVERIFY(cell.top() > palette->cellRect(i - 1).bottom());
            else if (i)
                QVERIFY(cell.left() > palette->cellRect(i - 5).right());
            QVERIFY(palette->rect().contains(cell));
        }
        const QRect extra = palette->cellRect(SwatchPalette::ExtraCell);
        // Cell 4 is the last of the first column, so the extra cell lies below the grid. It must
        // not overlap the button for another colour, or a click could mean either.
        QVERIFY(extra.top() > palette->cellRect(4).bottom());
        QVERIFY(!extra.intersects(palette->otherButton()->geometry()));
    }

    void pickingACell_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("color");
        // The colours in cell order, so five in a row here make one column on the screen: FFFFFF
        // to BFD7BF is the first. Changing the order also breaks the tests that name cells by
        // number, such as cell 5 for black.
        const QStringList order{"FFFFFF", "FF0000", "00FF00", "0000FF", "BFD7BF", "000000", "7F0000",
                                "007F00", "00007F", "9FBFEF", "BFBFBF", "FFFF00", "00FFFF", "FF00FF",
                                "FFF7EF", "7F7F7F", "7F7F00", "007F7F", "7F007F", "9F9F9F"};
        for (int i = 0; i < order.size(); ++i)
            QTest::addRow("cell %d", i) << i << "#" + order[i];
    }
    void pickingACell()
    {
        QFETCH(int, cell);
        QFETCH(QString, color);
        QSignalSpy changed(button, &SwatchButton::colorChanged);
        SwatchPalette* palette = openPalette();
        QVERIFY(palette);
        QVERIFY(palette->isVisible());
        QTest::mouseClick(palette, Qt::LeftButton, Qt::NoModifier, palette->cellRect(cell).center());
        // The palette may close only after the event loop has turned, so this polls instead of
        // checking once.
        QTRY_VERIFY(!palette->isVisible());
        QCOMPARE(button->color().name().toUpper(), color);
        if (color == "#000000") {  // the colour already shown: nothing happens
            QCOMPARE(changed.count(), 0);
        } else {
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed[0][0].value<QColor>().name().toUpper(), color);
        }
    }

    // The hint gives the components in decimal, padded to three digits: BFD7BF in cell 4 is 191
    // 215 191, and 00007F in cell 8 is 000 000 127.
    void hoverShowsComponentsAndHighlights_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("hint");
        QTest::newRow("red") << 1 << "RGB = 255 000 000";
        QTest::newRow("pale green") << 4 << "RGB = 191 215 191";
        QTest::newRow("navy") << 8 << "RGB = 000 000 127";
        QTest::newRow("black") << 5 << "RGB = 000 000 000";
    }
    void hoverShowsComponentsAndHighlights()
    {
        QFETCH(int, cell);
        SwatchPalette* palette = openPalette();
        QVERIFY(palette);
        QTest::mouseMove(palette, palette->cellRect(cell).center());
        // The mouse move may arrive later through the event loop. Once the highlight is on the
        // cell, the tool tip can be read at once.
        QTRY_COMPARE(palette->highlighted(), cell);
        QTEST(palette->toolTip(), "hint");
    }

    void keysMoveTheHighlightAndPick_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("color");  // after Enter; empty when the palette was left
        // The palette opens on black, cell 5 (second column, first row).
        QTest::newRow("right") << QList<int>{Qt::Key_Right} << "#BFBFBF";
        // Left and right move by a whole column, five cells: from 5 to 0 here, and from 5 to 10 in
        // the row above. Up and down move by one cell.
        QTest::newRow("left") << QList<int>{Qt::Key_Left} << "#FFFFFF";
        QTest::newRow("down down") << QList<int>{Qt::Key_Down, Qt::Key_Down} << "#007F00";
        // Up stays on cell 5, as it is the first of its column; the first left goes to cell 0 and
        // the second stays there. The highlight does not wrap round.
        QTest::newRow("stops at the edge") << QList<int>{Qt::Key_Up, Qt::Key_Left, Qt::Key_Left} << "#FFFFFF";
        QTest::newRow("enter on black") << QList<int>{} << "#000000";
        // Moving the highlight alone chooses nothing: after right and Esc the button is still
        // black.
        QTest::newRow("esc") << QList<int>{Qt::Key_Right, Qt::Key_Escape} << "";
    }
    void keysMoveTheHighlightAndPick()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, color);
        SwatchPalette* palette = openPalette();
        QVERIFY(palette);
        QCOMPARE(palette->highlighted(), 5);
        QSignalSpy changed(button, &SwatchButton::colorChanged);
        for (int key : keys)
            QTest::keyClick(palette, Qt::Key(key));
        // An empty colour marks the row that leaves by Esc, where the palette is already closed
        // and must not get another key.
        if (!color.isEmpty())
            QTest::keyClick(palette, Qt::Key_Return);
        QTRY_VERIFY(!palette->isVisible());
        QCOMPARE(button->color().name().toUpper(), color.isEmpty() ? QStringLiteral("#000000") : color);
        // Picking the black already shown and leaving by Esc both count as no change.
        QCOMPARE(changed.count(), button->color() == QColor(Qt::black) ? 0 : 1);
    }

    // From cell 5 four presses reach cell 9, the fifth goes on to the extra cell and the sixth
    // stays there. The pick uses Key_Enter, the keypad's key, while the other key test uses
    // Key_Return.
    void downFromTheLastRowReachesTheExtraCell()
    {
        SwatchPalette* palette = openPalette();
        QVERIFY(palette);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(palette, Qt::Key_Down);
        QCOMPARE(palette->highlighted(), int(SwatchPalette::ExtraCell));
        QTest::keyClick(palette, Qt::Key_Enter);
        QCOMPARE(button->color().rgb(), button->palette().color(QPalette::Button).rgb());
    }

    // The extra cell holds the button face until another colour is chosen. That differs from the
    // black at the start, so the pick sends one signal.
    void extraCellGivesTheButtonFace()
    {
        QSignalSpy changed(button, &SwatchButton::colorChanged);
        SwatchPalette* palette = openPalette();
        QVERIFY(palette);
        QTest::mouseClick(palette, Qt::LeftButton, Qt::NoModifier,
                          palette->cellRect(SwatchPalette::ExtraCell).center());
        QCOMPARE(button->color().rgb(), button->palette().color(QPalette::Button).rgb());
        QCOMPARE(changed.count(), 1);
    }

    void clickOutsideTheCellsCloses()
    {
        QSignalSpy changed(button, &SwatchButton::colorChanged);
        SwatchPalette* palette = openPalette();
        QVERIFY(palette);
        // A point at the very corner of the palette's own window: the click reaches the palette
        // but picks no colour.
        QTest::mouseClick(palette, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        QTRY_VERIFY(!palette->isVisible());
        QCOMPARE(changed.count(), 0);
    }

    // Both ways out of the colour dialog: a chosen colour closes the palette and goes to the
    // button and the extra cell, while cancelling leaves the palette open and everything as it
    // was.
    void otherColour_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void otherColour()
    {
        QFETCH(bool, ok);
        const QColor chosen(0x12, 0x34, 0x56);
        // Read before the dialog is asked, so the cancelled case can show that the extra cell did
        // not change.
        const QColor extraBefore = button->swatchPalette()->cellColor(SwatchPalette::ExtraCell);
        QSignalSpy changed(button, &SwatchButton::colorChanged);
        SwatchPalette* palette = openPalette();
        QVERIFY(palette);
        // The answer has to be queued before the click, because the click asks for the colour. An
        // empty optional stands for cancel.
        Dialogs::setNextColor(ok ? std::optional<QColor>(chosen) : std::nullopt);
        QTest::mouseClick(palette->otherButton(), Qt::LeftButton);
        QVERIFY(!Dialogs::takeNextColor().has_value());  // the dialog was asked
        // The custom colours are static in QColorDialog, shared by the whole program, and all of
        // them are expected to be white here.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QCOMPARE(QColorDialog::customColor(i), QColor(Qt::white));
        if (ok) {
            QTRY_VERIFY(!palette->isVisible());
            QCOMPARE(palette->cellColor(SwatchPalette::ExtraCell), chosen);
            QCOMPARE(palette->highlighted(), int(SwatchPalette::ExtraCell));
            QCOMPARE(button->color(), chosen);
            QCOMPARE(changed.count(), 1);
            // The extra cell keeps the colour for the next time.
            palette = openPalette();
            // The palette opens on the cell that matches the button's colour, which is now the
            // extra cell.
            QCOMPARE(palette->highlighted(), int(SwatchPalette::ExtraCell));
        } else {
            QVERIFY(palette->isVisible());
            QCOMPARE(palette->cellColor(SwatchPalette::ExtraCell), extraBefore);
            QCOMPARE(button->color(), QColor(Qt::black));
            QCOMPARE(changed.count(), 0);
        }
    }

    void setColorSignalsOnlyRealChanges()
    {
        QSignalSpy changed(button, &SwatchButton::colorChanged);
        button->setColor(Qt::black);
        QCOMPARE(changed.count(), 0);
        button->setColor(QColor(255, 0, 0));
        // The same red, given as hue, saturation and value. QColor's == calls it different from
        // the RGB red because the specification differs, yet it must not count as a second change.
        button->setColor(QColor::fromHsv(0, 255, 255));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(button->color(), QColor(255, 0, 0));
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("topLeft");
        const QRect screen(0, 0, 800, 600);
        // A 100 by 150 palette on an 800 by 600 work area.
        QTest::newRow("below") << QRect(100, 100, 40, 22) << QPoint(100, 122);
        // Below, the palette would reach from 522 to 672, past the 600 of the work area, so it
        // goes above the anchor: 500 - 150 = 350.
        QTest::newRow("above when no room below") << QRect(100, 500, 40, 22) << QPoint(100, 350);
        // At 780 the palette would end at 880, so it moves left to 800 - 100 = 700; the vertical
        // position stays directly below the anchor.
        QTest::newRow("pulled in from the right") << QRect(780, 100, 40, 22) << QPoint(700, 122);
        QTest::newRow("pulled in from the left") << QRect(-30, 100, 40, 22) << QPoint(0, 122);
        // The anchor ends at 500, and 500 + 150 does not fit in 600; above it would be -200 - 150
        // = -350, which is held at 0. The palette then covers the anchor, but its top stays
        // reachable.
        QTest::newRow("never above the top") << QRect(100, -200, 40, 700) << QPoint(100, 0);
    }
    void placement()
    {
        QFETCH(QRect, anchor);
        QTEST(SwatchPalette::placement(anchor, QSize(100, 150), QRect(0, 0, 800, 600)), "topLeft");
    }

    void paletteStaysOnTheScreen_data()
    {
        QTest::addColumn<QString>("corner");
        QTest::newRow("top left") << "top left";
        QTest::newRow("bottom right") << "bottom right";
    }
    void paletteStaysOnTheScreen()
    {
        QFETCH(QString, corner);
        const QRect available = window->screen()->availableGeometry();
        // Without a frame the window's corner is its content's corner. Changing a window flag
        // hides the window, which is why it is shown again below.
        window->setWindowFlag(Qt::FramelessWindowHint);
        window->resize(60, 40);
        // bottomRight() of a QRect is its last pixel, not the edge after it, hence the added (1,
        // 1): in an 800 by 600 area a 60 by 40 window goes to 799 - 60 + 1 = 740 and 599 - 40 + 1
        // = 560.
        window->move(corner == "top left"
                         ? available.topLeft()
                         : available.bottomRight() - QPoint(window->width(), window->height()) + QPoint(1, 1));
        window->show();
        button->move(10, 10);
        SwatchPalette* palette = openPalette();
        QVERIFY(palette);
        QVERIFY(available.contains(palette->frameGeometry()));
        // The button in global coordinates, the same ones the palette's geometry uses as a window
        // of its own.
        const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
        // The palette touches the button without a gap: in the top corner it starts on the pixel
        // row after the button, in the bottom corner it ends on the row before it.
        if (corner == "top left")
            QCOMPARE(palette->geometry().top(), anchor.bottom() + 1);
        else
            QCOMPARE(palette->geometry().bottom(), anchor.top() - 1);
    }
};

VALTROVE_TEST_MAIN(TestSwatchButton)
#include "test_swatch_button.moc"
