// Walks every window, every page of it, under a dark palette with a font a
// quarter larger, at the scale the environment sets (QT_SCALE_FACTOR; ctest
// runs 1 and 2, on a screen of 1600 by 1000 pixels), and under the style
// QT_STYLE_OVERRIDE names with QT_FONT_DPI (ctest: Adwaita-Dark at 120): no
// label, button or check box is smaller than its size hint, no field lower
// than its style needs or drawn without a frame (give or take the hints'
// air, HintAir), no text on a colour too close to it, every control that takes the focus has a name for assistive
// technology, and no window is larger than its screen. The code views and
// the builder's header band take their colours from the palette.

#include <QAccessible>
#include <QMenuBar>
#include <QMenu>
#include <QAbstractButton>
#include <QMap>
#include <QFile>
#include <QTextStream>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QTabWidget>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <Qsci/qscilexer.h>
#include <functional>
#include <memory>

#include "test_support.h"
#include "ui/about/about.h"
#include "ui/widgets/code_view.h"
#include "ui/widgets/color_picker.h"
#include "ui/dropdown/dropdown.h"
#include "ui/edit/edit.h"
#include "ui/widgets/swatch_button.h"
#include "ui/widgets/swatch_palette.h"
#include "ui/widgets/theme.h"

using valtrove::test::child;
using valtrove::ui::CodeView;

namespace {

// `color` as it shows over `ground`, its transparency counted.
QColor shownOver(const QColor& color, const QColor& ground)
{
    const qreal a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + ground.redF() * (1 - a)),
                            float(color.greenF() * a + ground.greenF() * (1 - a)),
                            float(color.blueF() * a + ground.blueF() * (1 - a)));
}

QPalette darkPalette()
{
    QPalette dark(QColor(53, 53, 53), QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(53, 53, 53));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    return dark;
}

// The windows, each made ready to be looked at. The builder owns the
// swatch palette walked here: its background row's palette, open.
struct Windows {
    std::unique_ptr<valtrove::ui::TForm2> builder;
    std::unique_ptr<valtrove::ui::TForm4> editor;
    std::unique_ptr<valtrove::ui::TForm1> about;
    std::unique_ptr<valtrove::ui::ColorPicker> picker;
};

QWidget* openWindow(Windows& windows, const QString& name)
{
    const auto location = valtrove::test::previewFolder();
    if (name == "builder") {
        windows.builder = std::make_unique<valtrove::ui::TForm2>(nullptr, location);
        return windows.builder.get();
    }
    if (name == "editor") {
        windows.editor = std::make_unique<valtrove::ui::TForm4>(nullptr, location);
        windows.editor->SetHeadCode("<script>\nfunction go() {}\n</script>\n");
        windows.editor->SetBodyCode("<select name=\"DropMenu1\"></select>\n");
        return windows.editor.get();
    }
    if (name == "about") {
        windows.about = std::make_unique<valtrove::ui::TForm1>();
        return windows.about.get();
    }
    if (name == "colour picker") {
        windows.picker = std::make_unique<valtrove::ui::ColorPicker>();
        return windows.picker.get();
    }
    if (name == "swatch palette") {
        windows.builder = std::make_unique<valtrove::ui::TForm2>(nullptr, location);
        windows.builder->show();
        if (!QTest::qWaitForWindowExposed(windows.builder.get()))
            return nullptr;
        auto* swatch = child<valtrove::ui::SwatchButton>(*windows.builder, "dfsColorButton2");
        swatch->setFocus();
        QTest::keyClick(swatch, Qt::Key_Space);  // the keyboard reaches the palette
        return swatch->swatchPalette();
    }
    return nullptr;
}

// Labels, buttons and check boxes smaller than their size hint.
QStringList clipped(QWidget* window)
{
    QStringList found;
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(window) || widget->window() != window)
            continue;
        const bool text = qobject_cast<QLabel*>(widget) || qobject_cast<QPushButton*>(widget)
                          || qobject_cast<QCheckBox*>(widget) || qobject_cast<QToolButton*>(widget);
        if (!text)
            continue;
        QSize hint = widget->sizeHint();
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->wordWrap())
            hint = QSize(0, label->heightForWidth(label->width()));
        if (widget->width() + valtrove::ui::HintAir < hint.width()
            || widget->height() + valtrove::ui::HintAir < hint.height())
            found << QStringLiteral("%1 \"%2\": %3x%4, needs %5x%6")
                         .arg(widget->objectName(), widget->property("text").toString().simplified())
                         .arg(widget->width())
                         .arg(widget->height())
                         .arg(hint.width())
                         .arg(hint.height());
    }
    return found;
}

// The accessibility tree under `node`, one line per element: role, name.
void dumpTree(QAccessibleInterface* node, int depth, QTextStream& out)
{
    if (!node || depth > 12)
        return;
    out << QString(depth * 2, ' ')
        << QAccessible::staticMetaObject.enumerator(QAccessible::staticMetaObject.indexOfEnumerator("Role"))
               .valueToKey(node->role())
        << " \"" << node->text(QAccessible::Name) << "\"";
    if (node->state().focusable)
        out << " (focusable)";
    out << "\n";
    for (int i = 0; i < node->childCount(); ++i)
        dumpTree(node->child(i), depth + 1, out);
}

// Labels whose text colour is too close to the ground they stand on: the
// window colour of the nearest widget that fills its own background.
QStringList unreadableLabels(QWidget* window)
{
    QStringList found;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const QWidget* ground = label;
        while (ground != window && !ground->autoFillBackground())
            ground = ground->parentWidget();
        const QColor fill = ground->palette().color(QPalette::Window);
        const QColor text = shownOver(label->palette().color(label->foregroundRole()), fill);
        if (qAbs(text.lightness() - fill.lightness()) < 80)
            found << QStringLiteral("%1: %2 on %3").arg(label->objectName(), text.name(), fill.name());
    }
    return found;
}

// Controls that take the focus but have no name for assistive technology.
QStringList unnamed(QWidget* window)
{
    QStringList found;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(window) || widget->window() != window || widget->focusPolicy() == Qt::NoFocus)
            continue;
        // Parts that hand their focus on: the control named is the one behind.
        if (widget->focusProxy())
            continue;
        // The browser's drawing surface: behind it, the page's own
        // document is what assistive technology reads.
        if (qobject_cast<QWebEngineView*>(widget->parentWidget()) && widget->parentWidget()->focusProxy() == widget)
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            found << QStringLiteral("%1 (%2)").arg(widget->objectName(), widget->metaObject()->className());
    }
    return found;
}

int lightnessGap(const QColor& a, const QColor& b) { return qAbs(a.lightness() - b.lightness()); }

bool shownIn(const QWidget* widget, const QWidget* window)
{
    return widget->isVisibleTo(window) && widget->window() == window;
}

// The fields (text fields, drop-downs, spin boxes) the author types into.
// A field inside another one is the outer one's part.
QList<QWidget*> fields(QWidget* window)
{
    QList<QWidget*> found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!shownIn(widget, window))
            continue;
        const bool field = qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget)
                           || qobject_cast<QAbstractSpinBox*>(widget);
        const QWidget* parent = widget->parentWidget();
        const bool part = parent
                          && (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent));
        if (field && !part)
            found << widget;
    }
    return found;
}

QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 (%2)").arg(widget->objectName(), widget->metaObject()->className());
}

// Fields lower than their style needs (a style draws such a field flat,
// without frame or arrow, and cuts its text), and fields drawn without a
// frame: on the middle line, the outermost pixels are all of the field's
// ground, where a style that draws a frame, however faint, draws an edge.
QStringList unframedFields(QWidget* window)
{
    QStringList found;
    for (QWidget* field : fields(window)) {
        if (field->height() + valtrove::ui::HintAir < field->sizeHint().height()) {
            found << QStringLiteral("%1: %2 high, needs %3")
                         .arg(describe(field))
                         .arg(field->height())
                         .arg(field->sizeHint().height());
            continue;
        }
        const QImage image = field->grab().toImage();
        const QColor ground = field->palette().color(QPalette::Base);
        const int y = image.height() / 2;
        bool edge = false;
        for (int x : {0, 1, 2, image.width() - 1, image.width() - 2, image.width() - 3}) {
            const QColor pixel = image.pixelColor(x, y);
            edge = edge
                   || qAbs(pixel.red() - ground.red()) + qAbs(pixel.green() - ground.green())
                              + qAbs(pixel.blue() - ground.blue())
                          > 3;
        }
        if (!edge)
            found << QStringLiteral("%1: no frame").arg(describe(field));
    }
    return found;
}

// Controls whose text colour is too close to their ground: the text of
// fields on their base, button texts on buttons, and a field's placeholder,
// which must also stand apart from typed text.
QStringList unreadableControls(QWidget* window)
{
    QStringList found;
    const auto check = [&found](const QWidget* widget, const QString& what, const QColor& text, const QColor& ground,
                                int least) {
        const QColor shown = shownOver(text, ground);
        if (lightnessGap(shown, ground) < least)
            found << QStringLiteral("%1 %2: %3 on %4").arg(describe(widget), what, shown.name(), ground.name());
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!shownIn(widget, window))
            continue;
        const QPalette colours = widget->palette();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            const QColor base = colours.color(QPalette::Base);
            check(widget, QStringLiteral("text"), colours.color(QPalette::Text), base, 80);
            if (!edit->placeholderText().isEmpty()) {
                const QColor placeholder = colours.color(QPalette::PlaceholderText);
                check(widget, QStringLiteral("placeholder"), placeholder, base, 50);
                // Told apart from typed text.
                const QColor shown = shownOver(placeholder, base);
                const QColor typed = shownOver(colours.color(QPalette::Text), base);
                if (lightnessGap(shown, typed) < 50)
                    found << QStringLiteral("%1 placeholder: %2 beside text %3")
                                 .arg(describe(widget), shown.name(), typed.name());
            }
        } else if (qobject_cast<QPushButton*>(widget) || qobject_cast<QComboBox*>(widget)) {
            check(widget, QStringLiteral("text"), colours.color(QPalette::ButtonText), colours.color(QPalette::Button),
                  80);
        }
    }
    return found;
}

// The letter after a caption's single "&", lower-cased; none for a caption
// without one.
QChar mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// Shown buttons and labelled fields without a letter for Alt, and letters
// two of them share; menus and their items likewise, menu by menu.
QStringList mnemonicFaults(QWidget* window)
{
    QStringList faults;
    QMap<QChar, QStringList> owners;
    const auto take = [&](const QString& who, const QString& text) {
        const QChar letter = mnemonic(text);
        if (letter.isNull())
            faults << QStringLiteral("no letter: %1 \"%2\"").arg(who, text);
        else
            owners[letter] << who;
    };
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Buttons of pictures only, and tabs' own scroll buttons, have no
        // caption to mark.
        if (!shownIn(button, window) || button->text().isEmpty())
            continue;
        // A tool bar's buttons run commands whose menu items have letters;
        // the problems line's caption is a count that changes as one types.
        if (qobject_cast<QToolBar*>(button->parentWidget()) || button->objectName() == "ProblemsLabel1")
            continue;
        take(button->objectName().isEmpty() ? button->text() : button->objectName(), button->text());
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() && shownIn(label->buddy(), window))
            take(label->objectName().isEmpty() ? label->text() : label->objectName(), label->text());
        // Without a field to go to, the "&" would show as it is.
        else if (shownIn(label, window) && label->textFormat() != Qt::RichText && !mnemonic(label->text()).isNull()
                 && !Qt::mightBeRichText(label->text()))
            faults << QStringLiteral("\"&\" shown in a label without a field: %1").arg(label->text());
    }
    if (auto* bar = window->findChild<QMenuBar*>()) {
        for (QAction* menu : bar->actions())
            take(QStringLiteral("menu ") + menu->text(), menu->text());
        for (QMenu* menu : bar->findChildren<QMenu*>()) {
            QMap<QChar, QStringList> items;
            for (QAction* item : menu->actions()) {
                if (item->isSeparator() || !item->isVisible() || item->text().isEmpty())
                    continue;
                const QChar letter = mnemonic(item->text());
                if (letter.isNull())
                    faults << QStringLiteral("no letter: menu item \"%1\"").arg(item->text());
                else
                    items[letter] << item->text();
            }
            for (auto it = items.cbegin(); it != items.cend(); ++it)
                if (it.value().size() > 1)
                    faults << QStringLiteral("letter %1 shared in a menu: %2").arg(it.key(), it.value().join(", "));
        }
    }
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1)
            faults << QStringLiteral("letter %1 shared: %2").arg(it.key(), it.value().join(", "));
    return faults;
}

// The view's colours read on its paper: every style's text differs enough
// from the view's background in lightness.
QStringList unreadableStyles(CodeView* view)
{
    QStringList found;
    QsciLexer* lexer = view->lexer();
    if (!lexer)
        return found;
    for (int style = 0; style < 32; ++style) {
        if (lexer->description(style).isEmpty())
            continue;
        const int contrast = qAbs(lexer->color(style).lightness() - lexer->paper(style).lightness());
        if (contrast < 80)
            found << QStringLiteral("%1 style %2 (%3): %4 on %5")
                         .arg(view->objectName())
                         .arg(style)
                         .arg(lexer->description(style), lexer->color(style).name(), lexer->paper(style).name());
    }
    return found;
}

}  // namespace

class TestWindowWalk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A style the environment names (QT_STYLE_OVERRIDE) is walked as the
        // desktop gives it, with its own palette and the font resolution
        // the environment sets (QT_FONT_DPI).
        if (const QString style = qEnvironmentVariable("QT_STYLE_OVERRIDE"); !style.isEmpty()) {
            QCOMPARE(QApplication::style()->name().toLower(), style.toLower());
            return;
        }
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
        QFont larger = QApplication::font();
        if (larger.pointSizeF() > 0)
            larger.setPointSizeF(larger.pointSizeF() * 1.25);
        else
            larger.setPixelSize(larger.pixelSize() * 5 / 4);
        QApplication::setFont(larger);
    }

    void window_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"builder", "editor", "about", "colour picker", "swatch palette"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void window()
    {
        QFETCH(QString, name);
        Windows windows;
        QWidget* window = openWindow(windows, name);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        valtrove::test::settle();
        // VALTROVE_WALK_SHOTS=folder keeps a picture of each window there.
        if (const QString shots = qEnvironmentVariable("VALTROVE_WALK_SHOTS"); !shots.isEmpty()) {
            QTest::qWait(1500);  // the preview and the sliding captions
            window->grab().save(QStringLiteral("%1/%2-scale%3.png")
                                    .arg(shots, QString(name).replace(' ', '-'))
                                    .arg(window->devicePixelRatio()));
            QFile tree(QStringLiteral("%1/%2-accessibility.txt").arg(shots, QString(name).replace(' ', '-')));
            if (tree.open(QIODevice::WriteOnly | QIODevice::Text)) {
                QTextStream out(&tree);
                dumpTree(QAccessible::queryAccessibleInterface(window), 0, out);
            }
        }

        const QStringList noName = unnamed(window);
        QVERIFY2(noName.isEmpty(), qPrintable("no accessible name: " + noName.join(", ")));

        // The window and its least size fit the screen it opens on.
        const QSize screen = window->screen()->availableGeometry().size();
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        QVERIFY2(window->frameGeometry().width() <= screen.width()
                     && window->frameGeometry().height() <= screen.height() && least.width() <= screen.width()
                     && least.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2, at least %3x%4, on a screen of %5x%6")
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(least.width())
                                .arg(least.height())
                                .arg(screen.width())
                                .arg(screen.height())));

        // Every page of the window's page controls in turn.
        QList<std::pair<QTabWidget*, int>> pages;
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                pages.append({tabs, i});
        if (pages.isEmpty())
            pages.append({nullptr, -1});
        QStringList faults;
        for (const auto& [tabs, index] : pages) {
            if (tabs) {
                tabs->setCurrentIndex(index);
                valtrove::test::settle();
            }
            const QString page = tabs ? QStringLiteral(" (page %1)").arg(tabs->tabText(index)) : QString();
            for (const QString& fault : clipped(window))
                faults << "clipped" + page + ": " + fault;
            for (const QString& fault : unframedFields(window))
                faults << "field" + page + ": " + fault;
            for (const QString& fault : unreadableControls(window))
                faults << "unreadable" + page + ": " + fault;
            for (const QString& fault : mnemonicFaults(window))
                faults << "keyboard" + page + ": " + fault;
        }
        faults.removeDuplicates();
        for (const QString& fault : faults)
            qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("%1 faults, the first: %2").arg(faults.size()).arg(faults.value(0))));

        // Nor does it stand partly off the screen.
        const QRect room = window->screen()->availableGeometry();
        QVERIFY2(room.contains(window->frameGeometry()), qPrintable(QStringLiteral("at %1,%2 %3x%4")
                                                                        .arg(window->frameGeometry().x())
                                                                        .arg(window->frameGeometry().y())
                                                                        .arg(window->frameGeometry().width())
                                                                        .arg(window->frameGeometry().height())));

        const QStringList faint = unreadableLabels(window);
        QVERIFY2(faint.isEmpty(), qPrintable("unreadable: " + faint.join("; ")));

        // The views take the dark palette's colours.
        for (CodeView* view : window->findChildren<CodeView*>()) {
            const QStringList unreadable = unreadableStyles(view);
            QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join("; ")));
            QVERIFY2(view->paper().lightness() < 128 || view->lexer(), qPrintable(view->objectName()));
        }
    }

    // The header band: today's light blue on a light palette, a dark band
    // with light text on a dark one.
    void headerBandFollowsThePalette()
    {
        valtrove::ui::TForm2 builder(nullptr, valtrove::test::previewFolder());
        auto* band = child<QLabel>(builder, "Panel1");
        const QColor fill = band->palette().color(QPalette::Window);
        const QColor text = band->palette().color(QPalette::WindowText);
        QVERIFY2(fill.lightness() < 128, qPrintable(fill.name()));
        QVERIFY(text.lightness() - fill.lightness() > 100);

        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QPalette light = fusion->standardPalette();
        QCOMPARE(valtrove::ui::HeaderBandColor(light), QColor(214, 223, 247));
        QCOMPARE(valtrove::ui::HeaderBandTextColor(light), QColor(Qt::black));
    }

    // The palette's cells are named by their colour and tell which one the
    // keyboard is on.
    void swatchCellsAreNamedByColour()
    {
        valtrove::ui::SwatchButton button;
        auto* palette = button.swatchPalette();
        QAccessibleInterface* red = QAccessible::queryAccessibleInterface(palette->cellWidget(1));
        QVERIFY(red);
        QCOMPARE(red->text(QAccessible::Name), QStringLiteral("Red, #FF0000"));
        QCOMPARE(red->role(), QAccessible::ListItem);
        QCOMPARE(QAccessible::queryAccessibleInterface(palette->cellWidget(valtrove::ui::SwatchPalette::ExtraCell))
                     ->text(QAccessible::Name)
                     .left(14),
                 QStringLiteral("Other colour, "));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(palette);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Colour palette"));
        QVERIFY(list->childCount() > valtrove::ui::SwatchPalette::CellCount);

        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        button.click();
        QTRY_VERIFY(palette->isVisible());
        QTest::keyClick(palette, Qt::Key_Right);  // from black, cell 5, to silver
        QVERIFY(QAccessible::queryAccessibleInterface(palette->cellWidget(10))->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(palette->cellWidget(5))->state().selected);
        // Pressed by assistive technology, a cell is picked.
        QAccessibleInterface* blue = QAccessible::queryAccessibleInterface(palette->cellWidget(3));
        blue->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(button.color(), QColor(Qt::blue));
        QVERIFY(!palette->isVisible());
        QCOMPARE(button.accessibleDescription(), QStringLiteral("Blue, #0000FF"));
    }

    // The code views give assistive technology their text.
    void codeViewsExposeTheirText()
    {
        CodeView view(CodeView::Mode::Viewer, CodeView::Language::Html);
        view.setTextBytes("<select name=\"DropMenu1\">\n</select>\n");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(accessible);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), view.text());
        QVERIFY(text->text(0, text->characterCount()).contains(QStringLiteral("DropMenu1")));
    }
};

VALTROVE_TEST_RUN(TestWindowWalk)

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    // Where the style asked for is not installed, the walk under it is
    // skipped, and ctest shows it skipped.
    const QString style = qEnvironmentVariable("QT_STYLE_OVERRIDE");
    if (!style.isEmpty() && !QStyleFactory::keys().contains(style, Qt::CaseInsensitive)) {
        std::fprintf(stderr, "SKIP: the style %s is not installed\n", qPrintable(style));
        return 77;
    }
    return valtrove::test::runTestClasses(argc, argv, {runTestWindowWalk});
}
#include "test_window_walk.moc"
