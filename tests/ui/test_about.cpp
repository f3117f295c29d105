/*
 * Tests the about box, TForm1, from the outside: its window settings, the places and texts of its
 * parts, what a screen reader gets, and how it behaves when hovered, clicked and shown again.
 * Parts are looked up by object name with findChild, so renaming one in the box breaks the tests
 * that look for it. Each test function builds its own box, or a bare GradientBand, on the stack,
 * so no widget state carries over to another. Painted results are checked by grabbing a widget
 * into an image and reading its pixels.
 */
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSet>

#include "ui/shell/help_launcher.h"
#include "test_support.h"
#include "ui/about/about.h"
#include "ui/widgets/gradient_band.h"
#include "ui/widgets/hot_label.h"

using valtrove::ui::GradientBand;
using valtrove::ui::HotLabel;
using valtrove::ui::TForm1;

namespace {

// Compared with the box's palette, and set on the bare band in gradientHasFourteenSteps so that
// the band's outermost pixels can be matched exactly.
const QColor Background(214, 223, 247);

// True when the picture has some drawn (non-transparent) pixels.
bool hasPicture(const QLabel* label)
{
    // A label without a pixmap gives a null image of height 0: the loops do not run and the answer
    // is false, the same as for a fully transparent picture.
    const QImage image = label->pixmap().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// Antialiased edges are left out on purpose of the limits: half red on white is about (255, 128,
// 128) and fails on green and blue. White and Background fail there too, so only nearly solid
// strokes count.
bool isRedText(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }

}  // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void createdHiddenAsSizeableWindow()
    {
        TForm1 about;
        QVERIFY(!about.isVisible());
        QCOMPARE(about.windowTitle(), QStringLiteral("About..."));
        QCOMPARE(about.size(), QSize(417, 267));
        QCOMPARE(about.pos(), QPoint(258, 128));
        const Qt::WindowFlags flags = about.windowFlags();
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QCOMPARE(about.palette().color(QPalette::Window), Background);
        QCOMPARE(about.font().pixelSize(), 11);
    }

    void elementsInTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::newRow("Image2") << "Image2" << QRect(0, 0, 31, 159);
        QTest::newRow("Image1") << "Image1" << QRect(50, 12, 33, 35);
        QTest::newRow("JvAppearingLabel1") << "JvAppearingLabel1" << QRect(90, 13, 221, 32);
        QTest::newRow("Image3") << "Image3" << QRect(52, 62, 33, 29);
        QTest::newRow("Label5") << "Label5" << QRect(88, 64, 94, 26);
        QTest::newRow("Label3") << "Label3" << QRect(86, 112, 280, 65);
        QTest::newRow("JvGradientCaption3") << "JvGradientCaption3" << QRect(4, 188, 410, 28);
        QTest::newRow("dxButton15") << "dxButton15" << QRect(320, 228, 91, 25);
    }
    // The tolerance is on the sum of both offsets. Label5, expected at (88, 64), passes at (91,
    // 67), which is 3 + 3 = 6, and fails at (92, 67).
    void elementsInTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        TForm1 about;
        about.show();
        auto* element = about.findChild<QWidget*>(name);
        QVERIFY(element);
        // Laid out, at the classic place within a few pixels.
        QVERIFY2((element->pos() - place.topLeft()).manhattanLength() <= 6,
                 qPrintable(QStringLiteral("at %1,%2").arg(element->x()).arg(element->y())));
        // Text labels may grow to fit the font, never shrink.
        QVERIFY2(element->width() >= place.width() && element->height() >= place.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(element->width()).arg(element->height())));
        // Nothing is clipped: texts fit in their boxes.
        auto* label = qobject_cast<QLabel*>(element);
        // Labels that show a picture are skipped, since this check is about text, whose needed
        // size changes with the font.
        if (label && label->pixmap().isNull()) {
            QVERIFY(label->sizeHint().width() <= label->width());
            QVERIFY(label->sizeHint().height() <= label->height());
        }
        if (auto* band = qobject_cast<GradientBand*>(element))
            QVERIFY(band->sizeHint().width() <= band->width());
        // right() is the last column inside the element, x + width - 1, so an element may touch
        // the edge of the box but not cross it. The band at its listed place gives 4 + 410 - 1 =
        // 413, below 417.
        QVERIFY(element->geometry().right() < about.width());
    }

    void textsAndPictures()
    {
        TForm1 about;
        auto* title = about.findChild<HotLabel*>("JvAppearingLabel1");
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Ostrel Valtrove\nv.2.0"));
        QVERIFY(title->font().bold());
        QCOMPARE(title->font().pixelSize(), 13);
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QVERIFY(title->alignment() & Qt::AlignVCenter);

        const QStringList contact = about.findChild<QLabel*>("Label5")->text().split('\n');
        // QCOMPARE leaves the function when it fails, so the index below is reached only when
        // there are two lines.
        QCOMPARE(contact.size(), 2);
        QCOMPARE(contact[0], QLatin1String(valtrove::SupportAddress));
        // The notice grants what the licence grants and disclaims what it
        // disclaims, in five lines; nothing reserves rights or threatens.
        const QString notice = about.findChild<QLabel*>("Label3")->text();
        QCOMPARE(notice.split('\n').size(), 5);
        // One of the phrases contains a line break, so this also fixes where the notice wraps at
        // that point.
        for (const char* word : {"free software", "copy", "change", "GNU General\nPublic License", "version 3",
                                 "later version", "NO WARRANTY"})
            QVERIFY2(notice.contains(QLatin1String(word)), word);

        // The licence the program comes under, on a line of its own.
        const QString licence = about.findChild<QLabel*>("LicenceLabel")->text();
        QVERIFY(licence.contains(QStringLiteral("GNU GPL, version 3 or later")));
        QVERIFY(!licence.contains('\n'));

        auto* band = about.findChild<GradientBand*>("JvGradientCaption3");
        QVERIFY(!band->text().isEmpty());
        QVERIFY(!band->text().contains('\n'));
        for (const QString& text : {notice, band->text()})
            for (const char* word : {"rights reserved", "penalties", "Unauthorised"})
                QVERIFY2(!text.contains(QLatin1String(word), Qt::CaseInsensitive), word);

        auto* ok = about.findChild<QPushButton*>("dxButton15");
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        QVERIFY(!ok->icon().isNull());
        for (const char* name : {"Image1", "Image2", "Image3"})
            QVERIFY2(hasPicture(about.findChild<QLabel*>(name)), name);
    }

    // A screen reader names the pictures, each differently, and reads the
    // notice on the band as text.
    void picturesAndNoticeReachAssistiveTechnology()
    {
        TForm1 about;
        QSet<QString> names;
        for (const char* name : {"Image1", "Image2", "Image3"}) {
            QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(about.findChild<QLabel*>(name));
            names << picture->text(QAccessible::Name);
            // Two equal names would shrink the set, but a single empty one would still count
            // towards the three, so emptiness needs its own check.
            QVERIFY2(!picture->text(QAccessible::Name).isEmpty(), name);
        }
        QCOMPARE(names.size(), 3);
        auto* band = about.findChild<GradientBand*>("JvGradientCaption3");
        QAccessibleInterface* notice = QAccessible::queryAccessibleInterface(band);
        QCOMPARE(notice->role(), QAccessible::StaticText);
        QCOMPARE(notice->text(QAccessible::Name), band->text());
        // The same interface object is asked again, so the name has to follow the band's current
        // text and not be a copy taken earlier.
        band->setText(QStringLiteral("Another notice"));
        QCOMPARE(notice->text(QAccessible::Name), QStringLiteral("Another notice"));
    }

    // The rights notice is painted in red, centred on the band.
    void bandShowsRedNotice()
    {
        TForm1 about;
        about.show();
        auto* band = about.findChild<GradientBand*>("JvGradientCaption3");
        const QImage image = band->grab().toImage();
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isRedText(image.pixel(x, y))) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        // Without any red pixel, left is still the image width and right is -1. The margins below
        // would then differ by 0 and pass, so this line is what catches a band with no text.
        QVERIFY(right > left);
        // Compares the free columns on both sides. In an image 410 wide, red from 50 to 357 leaves
        // 50 on the left and 410 - 1 - 357 = 52 on the right, a difference of 2.
        QVERIFY(qAbs(left - (image.width() - 1 - right)) <= 4);
    }

    void titleUnderlinedOnlyWhileHovered()
    {
        TForm1 about;
        about.show();
        auto* title = about.findChild<HotLabel*>("JvAppearingLabel1");
        QCOMPARE(title->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!title->font().underline());

        // The event is sent directly, so the result does not depend on where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), title->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(title, &enter);
        QVERIFY(title->font().underline());
        QVERIFY(title->font().bold());
        QCOMPARE(title->font().pixelSize(), 13);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(title, &leave);
        QVERIFY(!title->font().underline());
        QVERIFY(title->font().bold());

        // A click on it does nothing.
        QTest::mouseClick(title, Qt::LeftButton);
        QVERIFY(about.isVisible());
    }

    void gradientHasFourteenSteps()
    {
        GradientBand band;
        QPalette colours = band.palette();
        colours.setColor(QPalette::Window, Background);
        band.setPalette(colours);
        band.resize(410, 28);
        const QImage image = band.grab().toImage();

        // From the centre out along the middle row: white first, the window
        // colour last, each step a new colour no lighter than the one before.
        const int y = image.height() / 2;
        QList<QRgb> steps;
        for (int x = image.width() / 2; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Adds a colour only where it changes, so the list holds runs of equal pixels. As the
            // channels may not rise again, no colour can come back later and be counted twice.
            if (steps.isEmpty() || steps.last() != pixel)
                steps.append(pixel);
        }
        QCOMPARE(steps.size(), 14);
        QCOMPARE(QColor(steps.first()), QColor(Qt::white));
        QCOMPARE(QColor(steps.last()), Background);
        // Single channels may stay equal from one step to the next: blue falls only from 255 to
        // 247, which is 8 levels over 13 changes, so it has to repeat in places.
        for (int i = 1; i < steps.size(); ++i) {
            QVERIFY(qRed(steps[i]) <= qRed(steps[i - 1]));
            QVERIFY(qGreen(steps[i]) <= qGreen(steps[i - 1]));
            QVERIFY(qBlue(steps[i]) <= qBlue(steps[i - 1]));
        }
        // The corners lie outside the outermost ellipse.
        QCOMPARE(QColor(image.pixel(0, 0)), Background);
    }

    void okHidesTheBox()
    {
        TForm1 about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::mouseClick(about.findChild<QPushButton*>("dxButton15"), Qt::LeftButton);
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));

        // And so does its mnemonic, Alt+O.
        about.setResult(QDialog::Rejected);
        // With the result put back to Rejected, the Accepted checked below can come only from this
        // second close.
        about.show();
        // The mnemonic is a shortcut and needs the active window; for the mouse click above, an
        // exposed one was enough.
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QTest::keyClick(&about, Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    // Shown again and again with exec(), the box keeps the place and size the
    // user gave it, and the OK button keeps its distance to the bottom edge.
    void keepsPlaceAndSizeBetweenShowings()
    {
        TForm1 about;
        auto* ok = about.findChild<QPushButton*>("dxButton15");
        // exec() blocks in its own event loop, so the click has to be queued before the call. The
        // reject timer is still pending after a good run, but its context is the box, so it goes
        // when the box is destroyed.
        auto clickOkSoon = [&] {
            QTimer::singleShot(0, ok, [ok] { ok->click(); });
            // Never hang should the click go astray.
            QTimer::singleShot(5000, &about, &QDialog::reject);
        };

        clickOkSoon();
        QCOMPARE(about.exec(), int(QDialog::Accepted));
        QCOMPARE(about.pos(), QPoint(258, 128));

        about.show();
        about.move(300, 200);
        about.resize(500, 340);
        // OK holds on to the left and the bottom edges.
        QCOMPARE(ok->x(), 320);
        // At the listed size, the gap under the button is 267 - 228 - 25 = 14. bottom() is the
        // last row inside the button, so at height 340 it is 340 - 14 - 1 = 325.
        QCOMPARE(ok->geometry().bottom(), 340 - 14 - 1);
        about.hide();

        clickOkSoon();
        QCOMPARE(about.exec(), int(QDialog::Accepted));
        QCOMPARE(about.pos(), QPoint(300, 200));
        QCOMPARE(about.size(), QSize(500, 340));
        QCOMPARE(ok->x(), 320);
        QCOMPARE(ok->geometry().bottom(), 340 - 14 - 1);
    }
};

VALTROVE_TEST_MAIN(TestAbout)
#include "test_about.moc"
