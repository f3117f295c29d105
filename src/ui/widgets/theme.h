#pragma once
// What follows the desktop: the palette's colours (whether it is a dark
// one, the builder's header band, the code views' colouring for light and
// for dark backgrounds) and the room on the window's screen.

#include <QColor>
#include <QPalette>
#include <QSize>

class QsciLexer;
class QsciScintilla;
class QWidget;

namespace valtrove::ui {

// A palette whose base (the background of text fields) is dark.
bool IsDarkPalette(const QPalette& palette);

// The header band: light blue (214, 223, 247) on a light palette, a blue
// drawn from the palette's own highlight on a dark one; its text colour.
QColor HeaderBandColor(const QPalette& palette);
QColor HeaderBandTextColor(const QPalette& palette);

// The colour placeholder text is drawn in: the palette's own where it
// stands apart from typed text, else the text colour half way to the base.
// (Some styles give placeholders the full text colour.)
QColor PlaceholderColor(const QPalette& palette);

// The colour of a style written for a white page, turned for a dark page:
// the same hue, the lightness mirrored so it reads on the dark ground.
QColor ForDarkBackground(const QColor& color);

// Gives the view and its lexer (may be null) the colours of the palette:
// the lexer's own set on a light base, the set turned for dark on a dark
// one; text, paper, caret, caret line, selection and margins follow.
void ApplyCodeColors(QsciScintilla* view, QsciLexer* lexer, const QPalette& palette);

// Gives `widget` the least size `classic`, grown on either side to what its
// style needs there. A least size set by hand takes the place of the
// style's own in a layout, which then squeezes the widget to it: a style
// with larger controls draws a field squeezed so without its frame, and
// cuts the text of a button. A side given as 0 is left to the layout; a
// side at most HintAir short of the style's keeps its classic size.
void SetLeastSize(QWidget* widget, const QSize& classic);

// The air in a style's size hints: a control up to this many pixels lower
// or narrower than its hint still draws its frame and text whole (the
// common style asks 22 pixels for a field whose classic height is 21; a
// caption's last line is an empty one).
inline constexpr int HintAir = 2;

// `wanted`, made no larger than the available area of the window's screen
// leaves once the frame and title bar are drawn, and no smaller than the
// window's least size.
QSize FitToScreen(const QWidget* window, const QSize& wanted);

// Shrinks the window, no smaller than its least size, and moves it so that
// it stands, frame and title bar included, inside the available area of the
// screen it is on.
void KeepOnScreen(QWidget* window);

}  // namespace valtrove::ui
