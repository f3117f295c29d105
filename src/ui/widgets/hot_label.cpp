/*
 * Underlines the label's text while the mouse is inside by switching its font on enter and leave;
 * the cursor is set once, at construction.
 */
#include "ui/widgets/hot_label.h"

namespace valtrove::ui {

HotLabel::HotLabel(QWidget* parent) : HotLabel(QString(), parent) { }

HotLabel::HotLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setCursor(Qt::PointingHandCursor); }

void HotLabel::enterEvent(QEnterEvent* event)
{
    setUnderlined(true);
    QLabel::enterEvent(event);
}

void HotLabel::leaveEvent(QEvent* event)
{
    setUnderlined(false);
    QLabel::leaveEvent(event);
}

void HotLabel::setUnderlined(bool on)
{
    // Starts from the current font, so its family and size stay.
    QFont underlined = font();
    underlined.setUnderline(on);
    setFont(underlined);
}

}  // namespace valtrove::ui
