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

bool IsDarkPalette(const QPalette& palette)
{
    return palette.color(QPalette::Base).lightness() < 128;
}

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
