/*
 * Holds one opaque colour, paints it inside a tool button's frame and lets the user change it
 * through a palette. A picked colour comes back through setColor(), which reports the change,
 * while showColor() takes a colour from the owner silently; both renew the accessible description
 * and the painting.
 */
#include "ui/widgets/swatch_button.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "ui/widgets/swatch_palette.h"

namespace valtrove::ui {

SwatchButton::SwatchButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Its owner names what the colour is for; the colour itself is told here.
    setAccessibleDescription(SwatchPalette::colorName(m_color));
    connect(this, &QToolButton::clicked, this, [this] { swatchPalette()->popup(this, m_color); });
}

SwatchPalette* SwatchButton::swatchPalette()
{
    // Not made while the window starts: most windows never open it.
    if (!m_palette) {
        // The button's face colour fills the palette's extra cell at first. As a child of the
        // button, the palette is deleted with it.
        m_palette = new SwatchPalette(palette().color(QPalette::Button), this);
        connect(m_palette, &SwatchPalette::colorPicked, this, &SwatchButton::setColor);
    }
    return m_palette;
}

QColor SwatchButton::color() const { return m_color; }

void SwatchButton::setColor(const QColor& c)
{
    // The alpha is dropped before the comparison, so colours that differ in transparency alone
    // count as equal.
    const QColor color = QColor::fromRgb(c.rgb());
    if (color == m_color)
        return;
    m_color = color;
    setAccessibleDescription(SwatchPalette::colorName(m_color));
    update();
    emit colorChanged(m_color);
}

void SwatchButton::showColor(const QColor& c)
{
    m_color = QColor::fromRgb(c.rgb());
    setAccessibleDescription(SwatchPalette::colorName(m_color));
    update();
}

QSize SwatchButton::sizeHint() const { return QSize(40, std::max(22, fontMetrics().height() + 8)); }

void SwatchButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    // The colour, and a small arrow telling that a palette drops down.
    constexpr int arrowWidth = 9;
    // In a button 40 pixels wide the swatch spans x 5 to 21 and the arrow x 25 to 33.
    const QRect inner = rect().adjusted(5, 5, -(arrowWidth + 9), -5);
    painter.fillRect(inner, isEnabled() ? m_color : palette().color(QPalette::Disabled, QPalette::Button));
    painter.setPen(palette().color(QPalette::Shadow));
    // A one-pixel outline reaches one pixel beyond the given width and height, hence the
    // shrinking.
    painter.drawRect(inner.adjusted(0, 0, -1, -1));

    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = QRect(inner.right() + 4, rect().center().y() - 3, arrowWidth, 7);
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
}

}  // namespace valtrove::ui
