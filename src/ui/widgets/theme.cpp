#include "ui/widgets/theme.h"

#include <Qsci/qscilexer.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace valtrove::ui {

namespace {

// Styles beyond this number are not used by the lexers here.
constexpr int LastStyle = 127;

}  // namespace

bool IsDarkPalette(const QPalette& palette) { return palette.color(QPalette::Base).lightness() < 128; }

QColor HeaderBandColor(const QPalette& palette)
{
    if (!IsDarkPalette(palette))
        return QColor(214, 223, 247);
    // A dark blue band: the highlight's hue at the window's depth.
    const QColor highlight = palette.color(QPalette::Highlight).toHsl();
    const int lightness = std::clamp(palette.color(QPalette::Window).lightness() + 24, 40, 96);
    return QColor::fromHsl(highlight.hslHue() < 0 ? 220 : highlight.hslHue(), std::min(highlight.hslSaturation(), 120),
                           lightness);
}

QColor HeaderBandTextColor(const QPalette& palette)
{
    return IsDarkPalette(palette) ? palette.color(QPalette::WindowText) : QColor(Qt::black);
}

namespace {

// `from` moved `share` of the way to `to`.
QColor mixed(const QColor& from, const QColor& to, qreal share)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// How far apart two colours read, in lightness, as drawn over `ground`.
int lightnessGap(const QColor& a, const QColor& b, const QColor& ground)
{
    return qAbs(mixed(ground, a, a.alphaF()).lightness() - mixed(ground, b, b.alphaF()).lightness());
}

}  // namespace

QColor PlaceholderColor(const QPalette& palette)
{
    const QColor own = palette.color(QPalette::PlaceholderText);
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    // Apart from typed text and from the base, by a third of the way
    // between them at least.
    const int least = lightnessGap(text, base, base) / 3;
    if (lightnessGap(own, text, base) >= least && lightnessGap(own, base, base) >= least)
        return own;
    return mixed(text, base, 0.5);
}

QColor ForDarkBackground(const QColor& color)
{
    const QColor hsl = color.toHsl();
    // Mirrored, then lifted so that dark blues and greens stay readable.
    const int lightness = std::clamp(255 - hsl.lightness(), 0, 255);
    const int lifted = std::max(lightness, hsl.hslSaturation() > 0 ? 150 : lightness);
    return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lifted, hsl.alpha());
}

void ApplyCodeColors(QsciScintilla* view, QsciLexer* lexer, const QPalette& palette)
{
    const bool dark = IsDarkPalette(palette);
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    if (lexer) {
        // The lexer's own colours, read once: its styles are drawn for a
        // white page, while the text and paper it starts from are the
        // palette's of that moment. Turning always starts from these, so
        // turning twice never drifts.
        if (!lexer->property("valtrove.lightColors").isValid()) {
            QVariantList light{lexer->defaultColor(), lexer->defaultPaper()};
            for (int style = 0; style <= LastStyle; ++style)
                light << lexer->color(style) << lexer->paper(style);
            lexer->setProperty("valtrove.lightColors", light);
        }
        const QVariantList light = lexer->property("valtrove.lightColors").toList();
        const QColor plainText = light[0].value<QColor>();
        const QColor plainPaper = light[1].value<QColor>();
        for (int style = 0; style <= LastStyle; ++style) {
            const QColor fore = light[2 + 2 * style].value<QColor>();
            const QColor paper = light[3 + 2 * style].value<QColor>();
            // Plain text and paper are the palette's; a style's own colour
            // stays on a light base and is turned on a dark one.
            lexer->setColor(fore == plainText ? text : dark ? ForDarkBackground(fore) : fore, style);
            if (paper == plainPaper || paper == Qt::white)
                lexer->setPaper(base, style);
            else if (dark)
                lexer->setPaper(QColor::fromHsl(paper.toHsl().hslHue(), paper.toHsl().hslSaturation() / 2,
                                                std::min(base.lightness() + (255 - paper.lightness()) / 2, 110)),
                                style);
            else
                lexer->setPaper(paper, style);
        }
        lexer->setDefaultColor(text);
        lexer->setDefaultPaper(base);
    } else {
        view->setColor(text);
        view->setPaper(base);
    }
    view->setCaretForegroundColor(text);
    // The line of the caret is marked while the view has the focus.
    view->setCaretLineBackgroundColor(dark ? base.lighter(160) : QColor(232, 240, 254));
    view->setSelectionBackgroundColor(palette.color(QPalette::Highlight));
    view->setSelectionForegroundColor(palette.color(QPalette::HighlightedText));
    if (dark) {
        view->setMarginsBackgroundColor(palette.color(QPalette::Window));
        view->setMarginsForegroundColor(palette.color(QPalette::WindowText));
    }
}

void SetLeastSize(QWidget* widget, const QSize& classic)
{
    // What a layout would give the widget at least without a size set by
    // hand: its least size hint where it may shrink, else its size hint.
    const QSizePolicy policy = widget->sizePolicy();
    const QSize hint = widget->sizeHint();
    const QSize leastHint = widget->minimumSizeHint();
    const auto need = [](QSizePolicy::Policy side, int hinted, int least) {
        if (side == QSizePolicy::Ignored)
            return 0;
        return (side & QSizePolicy::ShrinkFlag) ? least : std::max(hinted, least);
    };
    // A classic side at most HintAir short of the style's keeps its size.
    const auto least = [](int classicSide, int needed) {
        return classicSide + HintAir >= needed ? classicSide : needed;
    };
    if (classic.width() > 0)
        widget->setMinimumWidth(
            least(classic.width(), need(policy.horizontalPolicy(), hint.width(), leastHint.width())));
    if (classic.height() > 0)
        widget->setMinimumHeight(
            least(classic.height(), need(policy.verticalPolicy(), hint.height(), leastHint.height())));
}

QSize FitToScreen(const QWidget* window, const QSize& wanted)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return wanted;
    // Room for a window manager's frame and title bar.
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    return wanted.boundedTo(room).expandedTo(window->minimumSizeHint());
}

void KeepOnScreen(QWidget* window)
{
    const QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    window->resize(FitToScreen(window, window->size()));
    // The frame and title bar a window manager adds, as FitToScreen allows.
    const QSize outer = window->size() + QSize(16, 48);
    const QRect room = screen->availableGeometry();
    const int x = std::max(room.left(), std::min(window->x(), room.right() + 1 - outer.width()));
    const int y = std::max(room.top(), std::min(window->y(), room.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != window->pos())
        window->move(x, y);
}

}  // namespace valtrove::ui
