/*
 * Lets the user pick a colour from a popup grid, from one extra cell below it, or from the
 * standard colour dialog. popup() highlights the cell that matches the current colour and shows
 * the palette under its anchor. Mouse and keyboard then move one shared highlight, and a choice
 * from either ends in pick(), which closes the palette and emits colorPicked(). cellRect() is the
 * single source of cell geometry, so painting and hit testing agree.
 */
#include "ui/swatch_palette.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "ui/dialogs.h"

namespace valtrove::ui {

namespace {

constexpr int Margin = 5;
constexpr int Gap = 5;
constexpr int Columns = 4;
constexpr int Rows = 5;
constexpr int GridWidth = Columns * SwatchPalette::CellSize + (Columns - 1) * Gap;
constexpr int GridHeight = Rows * SwatchPalette::CellSize + (Rows - 1) * Gap;

// Used by both the constructor and cellRect(), so that the button and the extra cell share one
// row. A font height of 20 gives 30; small fonts stop at 24.
int bottomRowHeight(const QWidget* widget)
{
    return std::max(24, widget->fontMetrics().height() + 10);
}

}  // namespace

// Stored column by column: each line below is one column of the grid, top to bottom. The order
// must match the index arithmetic in cellRect() and moveHighlight().
const std::array<QRgb, SwatchPalette::CellCount>& SwatchPalette::cellColors()
{
    static const std::array<QRgb, CellCount> colors{
        0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xBFD7BF,  //
        0x000000, 0x7F0000, 0x007F00, 0x00007F, 0x9FBFEF,  //
        0xBFBFBF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFF7EF,  //
        0x7F7F7F, 0x7F7F00, 0x007F7F, 0x7F007F, 0x9F9F9F,
    };
    return colors;
}

SwatchPalette::SwatchPalette(const QColor& extraColor, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_extra(extraColor.rgb())
    , m_other(new QPushButton(QStringLiteral("&Other"), this))
{
    setObjectName(QStringLiteral("SwatchPalette"));
    // Without tracking, move events would arrive only while a button is held, and the highlight
    // would not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The palette must outlive close(): pick() emits after closing, and popup() can show the same
    // object again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    const int rowTop = Margin + GridHeight + Gap;
    const int rowHeight = bottomRowHeight(this);
    m_other->setObjectName(QStringLiteral("otherButton"));
    m_other->setFocusPolicy(Qt::NoFocus);  // Enter belongs to the highlighted cell
    // Leaves the width of the last grid column free for the extra cell.
    m_other->setGeometry(Margin, rowTop, GridWidth - CellSize - Gap, rowHeight);
    connect(m_other, &QPushButton::clicked, this, &SwatchPalette::chooseOther);

    setFixedSize(2 * Margin + GridWidth, rowTop + rowHeight + Margin);
}

// Prefers the place below the anchor, then above it, and finally clamps to the available area.
// With 1080 pixels available from 0, an anchor at 1000 of height 25 and a popup of height 200,
// 1025 + 200 does not fit, so y becomes 800. If the popup is larger than the area, its top left
// corner stays visible.
QPoint SwatchPalette::placement(const QRect& anchor, const QSize& size, const QRect& available)
{
    int y = anchor.bottom() + 1;
    if (y + size.height() > available.bottom() + 1)
        y = anchor.top() - size.height();
    const int x = std::max(available.left(), std::min(anchor.left(), available.right() + 1 - size.width()));
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

QColor SwatchPalette::cellColor(int index) const
{
    if (index == ExtraCell)
        return m_extra;
    if (index < 0 || index >= CellCount)
        return QColor();
    // The table holds no alpha; fromRgb() ignores it and makes the colour opaque.
    return QColor::fromRgb(cellColors()[size_t(index)]);
}

QRect SwatchPalette::cellRect(int index) const
{
    if (index == ExtraCell) {
        const int rowTop = Margin + GridHeight + Gap;
        return QRect(Margin + GridWidth - CellSize, rowTop + (bottomRowHeight(this) - CellSize) / 2, CellSize,
                     CellSize);
    }
    if (index < 0 || index >= CellCount)
        return QRect();
    // Indexes run down the columns: 7 is column 1, row 2.
    const int column = index / Rows;
    const int row = index % Rows;
    return QRect(Margin + column * (CellSize + Gap), Margin + row * (CellSize + Gap), CellSize, CellSize);
}

// Pads each channel to three digits, as in "RGB = 000 127 000" for 0x007F00.
QString SwatchPalette::cellHint(int index) const
{
    const QColor color = cellColor(index);
    return QString::asprintf("RGB = %.3d %.3d %.3d", color.red(), color.green(), color.blue());
}

// Returns -1 for the gaps and margins between cells.
int SwatchPalette::cellAt(const QPoint& pos) const
{
    for (int index = 0; index <= ExtraCell; ++index)
        if (cellRect(index).contains(pos))
            return index;
    return -1;
}

void SwatchPalette::popup(QWidget* anchor, const QColor& current)
{
    int highlight = -1;
    // The first match wins, so a grid cell goes before an extra cell of the same colour. rgb()
    // leaves transparency out of the comparison; with no match the highlight stays -1.
    for (int index = 0; index <= ExtraCell && highlight < 0; ++index)
        if (cellColor(index).rgb() == current.rgb())
            highlight = index;
    m_highlight = highlight;
    setToolTip(QString());

    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    move(placement(anchorRect, size(), anchor->screen()->availableGeometry()));
    show();
    setFocus(Qt::PopupFocusReason);
}

void SwatchPalette::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    for (int index = 0; index <= ExtraCell; ++index) {
        const QRect cell = cellRect(index);
        painter.fillRect(cell, cellColor(index));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    if (m_highlight >= 0) {
        QPen pen(palette().color(QPalette::Highlight), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The ring runs 1.5 pixels outside the cell, so the 2 pixel pen fits in the gap and leaves
        // the colour uncovered.
        painter.drawRect(QRectF(cellRect(m_highlight)).adjusted(-1.5, -1.5, 1.5, 1.5));
    }
}

void SwatchPalette::mouseMoveEvent(QMouseEvent* event)
{
    const int index = cellAt(event->position().toPoint());
    if (index >= 0)
        setHighlight(index);
    // Between cells the hint goes away but the highlight stays, so Enter still picks the last
    // cell.
    setToolTip(index >= 0 ? cellHint(index) : QString());
}

void SwatchPalette::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = cellAt(event->position().toPoint());
    if (index >= 0)
        pick(index);
    else
        close();
}

void SwatchPalette::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveHighlight(event->key());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_highlight >= 0)
            pick(m_highlight);
        else
            close();
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
        // Skips accept() below, leaving the base class to decide whether the key travels on.
        return;
    }
    event->accept();
}

void SwatchPalette::setHighlight(int index)
{
    if (index == m_highlight)
        return;
    m_highlight = index;
    update();
}

void SwatchPalette::moveHighlight(int key)
{
    // With nothing highlighted, any arrow key just starts at the first cell.
    if (m_highlight < 0) {
        setHighlight(0);
        return;
    }
    constexpr int lastCell = CellCount - 1;
    // Up and Left return to the last grid cell, whichever column Down came from; Right and Down do
    // nothing here.
    if (m_highlight == ExtraCell) {
        if (key == Qt::Key_Up || key == Qt::Key_Left)
            setHighlight(lastCell);
        return;
    }
    int column = m_highlight / Rows;
    int row = m_highlight % Rows;
    switch (key) {
    case Qt::Key_Left: column = std::max(0, column - 1); break;
    case Qt::Key_Right: column = std::min(Columns - 1, column + 1); break;
    case Qt::Key_Up: row = std::max(0, row - 1); break;
    case Qt::Key_Down:
        if (row == Rows - 1) {  // below the grid lies the extra cell
            setHighlight(ExtraCell);
            return;
        }
        ++row;
        break;
    default: break;
    }
    // Columns and rows stop at the edges without wrapping: Right from 9 (column 1, row 4) gives
    // 14, and from the last column it changes nothing.
    setHighlight(column * Rows + row);
}

void SwatchPalette::pick(int index)
{
    const QColor color = cellColor(index);
    // Closes first, so that receivers of the signal run with the popup already hidden.
    close();
    emit colorPicked(color);
}

void SwatchPalette::chooseOther()
{
    // The custom colours belong to QColorDialog as a whole, so they are whitened once per process;
    // a later call would wipe those the user has added.
    static bool customColorsSet = false;
    if (!customColorsSet) {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, QColor(Qt::white));
        customColorsSet = true;
    }
    // Remembered before the dialog opens, to show the palette at the same spot after a cancel.
    const QPoint where = pos();
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const std::optional<QColor> chosen = Dialogs::standardColor(owner, m_extra);
    if (chosen && chosen->isValid()) {
        m_extra = QColor::fromRgb(chosen->rgb());
        setHighlight(ExtraCell);
        pick(ExtraCell);
        return;
    }
    // Cancelled: the palette stays, even if the dialog's focus closed it.
    if (!isVisible()) {
        move(where);
        show();
        setFocus(Qt::PopupFocusReason);
    }
}

}  // namespace valtrove::ui
