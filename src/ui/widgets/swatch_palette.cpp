/*
 * Shows a popup with a grid of fixed colours and one extra cell, and reports the choice through
 * colorPicked. popup() highlights the first cell that matches the current colour, places the
 * window at its anchor and takes the focus; mouse and keys then move m_highlight, the index that
 * painting, Enter and the accessible cells share. A choice by mouse, key or assistive technology
 * ends in pick(), which closes the window and then emits. The Other button first stores the
 * dialog's colour in the extra cell and then picks that cell.
 */
#include "ui/widgets/swatch_palette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "ui/widgets/dialogs.h"

namespace valtrove::ui {

namespace {

constexpr int Margin = 5;
constexpr int Gap = 5;
constexpr int Columns = 4;
// Indexes run down a column before the next one starts: index / Rows is the column and index %
// Rows the row, so cell 7 stands in column 1, row 2.
constexpr int Rows = 5;

// One colour cell: painted here, named for assistive technology; the
// palette takes its mouse and keys.
class SwatchCell : public QWidget {
    Q_OBJECT
public:
    SwatchCell(int index, QWidget* parent) : QWidget(parent), m_index(index)
    {
        setObjectName(QStringLiteral("cell%1").arg(index));
        setFixedSize(SwatchPalette::CellSize, SwatchPalette::CellSize);
        // Mouse events fall through to the palette, which has tracking switched on and finds the
        // cell by position.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    int index() const { return m_index; }
    void setColor(const QColor& color)
    {
        m_color = color;
        // The extra cell holding pure red is named "Other colour, Red, #FF0000", which tells it
        // from the red cell of the grid.
        setAccessibleName(m_index == SwatchPalette::ExtraCell
                              ? QStringLiteral("Other colour, ") + SwatchPalette::colorName(color)
                              : SwatchPalette::colorName(color));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_color);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    int m_index;
    QColor m_color;
};

}  // namespace

// A cell to assistive technology: a list item that can be pressed, selected
// and focused while the palette highlights it.
class SwatchCellAccessible : public QAccessibleWidget {
public:
    explicit SwatchCellAccessible(QWidget* cell) : QAccessibleWidget(cell, QAccessible::ListItem) { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.focusable = true;
        // Cells take no keyboard focus of their own, so both flags are derived from the palette:
        // the highlighted cell is selected, and focused as long as the palette has the focus.
        if (const SwatchPalette* owner = palette(); owner && owner->highlighted() == index()) {
            state.selected = true;
            state.focused = owner->hasFocus();
        }
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // A press takes the same way as a click, so it closes the palette too.
        if (action == pressAction())
            if (SwatchPalette* owner = palette())
                owner->pick(index());
    }

    // Cells are list items; the palette is the list that holds them.
    static QAccessibleInterface* factory(const QString&, QObject* object)
    {
        // Asked about every object, those of the browser engine among them,
        // which is built without type information: no dynamic_cast here.
        if (auto* cell = qobject_cast<SwatchCell*>(object))
            return new SwatchCellAccessible(cell);
        if (auto* palette = qobject_cast<SwatchPalette*>(object))
            return new QAccessibleWidget(palette, QAccessible::List);
        // Null leaves the object to the other installed factories.
        return nullptr;
    }

private:
    SwatchPalette* palette() const { return qobject_cast<SwatchPalette*>(widget()->parentWidget()); }
    // The cast holds because factory() makes this interface for a SwatchCell alone.
    int index() const { return static_cast<SwatchCell*>(widget())->index(); }
};

// The colours in index order, so each source row is one column of the palette from top to bottom.
// The values have no alpha byte; cellColor() passes them through QColor::fromRgb, which makes them
// opaque.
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
    // The static's initializer runs once however many palettes are made, and before the first cell
    // is created, so the factory is installed a single time.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&SwatchCellAccessible::factory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("SwatchPalette"));
    setAccessibleName(QStringLiteral("Colour palette"));
    // Brings moves without a pressed button, so the highlight can follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Closing merely hides the palette: pick() still emits after close(), and the owner can open
    // the same palette again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* cells = new QGridLayout;
    cells->setSpacing(Gap);
    for (int index = 0; index < CellCount; ++index) {
        auto* cell = new SwatchCell(index, this);
        cell->setColor(cellColor(index));
        m_cells[size_t(index)] = cell;
        cells->addWidget(cell, index % Rows, index / Rows);
    }
    auto* extra = new SwatchCell(ExtraCell, this);
    extra->setColor(m_extra);
    m_cells[ExtraCell] = extra;

    m_other->setObjectName(QStringLiteral("otherButton"));
    m_other->setFocusPolicy(Qt::NoFocus);  // Enter belongs to the highlighted cell
    connect(m_other, &QPushButton::clicked, this, &SwatchPalette::chooseOther);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(Gap);
    bottom->addWidget(m_other, 1);
    bottom->addWidget(extra, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    layout->setSpacing(Gap);
    layout->addLayout(cells);
    layout->addLayout(bottom);
    // As large as the cells and the button's caption need, no larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Gives "Red, #FF0000" for a listed colour and the bare hex form, such as "#123456", for another
// one.
QString SwatchPalette::colorName(const QColor& color)
{
    static const QHash<QRgb, const char*> names{
        {0xFFFFFF, "White"},      {0xFF0000, "Red"},        {0x00FF00, "Green"},  {0x0000FF, "Blue"},
        {0xBFD7BF, "Pale green"}, {0x000000, "Black"},      {0x7F0000, "Maroon"}, {0x007F00, "Dark green"},
        {0x00007F, "Navy"},       {0x9FBFEF, "Light blue"}, {0xBFBFBF, "Silver"}, {0xFFFF00, "Yellow"},
        {0x00FFFF, "Cyan"},       {0xFF00FF, "Magenta"},    {0xFFF7EF, "Cream"},  {0x7F7F7F, "Grey"},
        {0x7F7F00, "Olive"},      {0x007F7F, "Teal"},       {0x7F007F, "Purple"}, {0x9F9F9F, "Medium grey"},
    };
    const QString hex = color.name().toUpper();
    // rgb() has 0xFF in its alpha byte and the keys have 0, so without the mask no lookup would
    // match: 0xFFFF0000 has to become 0xFF0000.
    const auto name = names.constFind(color.rgb() & 0xFFFFFF);
    return name == names.constEnd() ? hex : QLatin1String(*name) + QStringLiteral(", ") + hex;
}

// Null for an index outside the cells, among them the -1 that stands for no highlight.
QWidget* SwatchPalette::cellWidget(int index) const
{
    return index >= 0 && index <= ExtraCell ? m_cells[size_t(index)] : nullptr;
}

// Opens below the anchor, or above it when the room below is too small, and then pushes the result
// into the available area; if the palette is larger than the area, the left and top edges win.
// QRect's bottom() and right() are the last pixel inside, hence the added ones. With an anchor
// from y 700 to 724, a height of 200 and an area ending at 799, y is first 725; 925 exceeds 800,
// so it becomes 500.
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
    // The extra cell is dealt with above; other indexes outside the grid give an invalid colour.
    if (index < 0 || index >= CellCount)
        return QColor();
    return QColor::fromRgb(cellColors()[size_t(index)]);
}

QRect SwatchPalette::cellRect(int index) const
{
    const QWidget* cell = cellWidget(index);
    if (!cell)
        return QRect();
    // Placed by the layout, which may not have run yet.
    if (QWidget* self = const_cast<SwatchPalette*>(this); self->layout() && !testAttribute(Qt::WA_WState_Created))
        self->layout()->activate();
    return cell->geometry();
}

QString SwatchPalette::cellHint(int index) const
{
    const QColor color = cellColor(index);
    // Each part is padded to three digits: maroon, 0x7F0000, gives "RGB = 127 000 000".
    return QString::asprintf("RGB = %.3d %.3d %.3d", color.red(), color.green(), color.blue());
}

// The gaps between cells and the margin belong to no cell and give -1.
int SwatchPalette::cellAt(const QPoint& pos) const
{
    for (int index = 0; index <= ExtraCell; ++index)
        if (cellRect(index).contains(pos))
            return index;
    return -1;
}

void SwatchPalette::popup(QWidget* anchor, const QColor& current)
{
    // The search ends at the first match, so a colour found both in the grid and in the extra cell
    // highlights the one in the grid. Without a match the palette opens with no highlight.
    int highlight = -1;
    for (int index = 0; index <= ExtraCell && highlight < 0; ++index)
        if (cellColor(index).rgb() == current.rgb())
            highlight = index;
    // Set directly, because announceHighlight() does nothing while the palette is hidden; the
    // announcement follows after show().
    m_highlight = highlight;
    setToolTip(QString());

    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // Settles the palette's size, which placement() needs, before the window is moved.
    layout()->activate();
    move(placement(anchorRect, size(), anchor->screen()->availableGeometry()));
    show();
    setFocus(Qt::PopupFocusReason);
    announceHighlight();
}

void SwatchPalette::paintEvent(QPaintEvent*)
{
    // The frame and the highlight around a cell; the cells paint themselves.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_highlight >= 0) {
        // The two-pixel pen is centred 1.5 pixels outside the cell and so reaches 2.5 pixels out,
        // half of Gap, which keeps it clear of the neighbouring cells.
        QPen pen(palette().color(QPalette::Highlight), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(cellRect(m_highlight)).adjusted(-1.5, -1.5, 1.5, 1.5));
    }
}

bool SwatchPalette::event(QEvent* event)
{
    // A drop-down window is no child of the application's window list for
    // assistive technology; as a menu does, the palette says when it opens
    // and closes.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        QAccessibleEvent popup(this,
                               event->type() == QEvent::Show ? QAccessible::PopupMenuStart : QAccessible::PopupMenuEnd);
        QAccessible::updateAccessibility(&popup);
    }
    return QWidget::event(event);
}

void SwatchPalette::mouseMoveEvent(QMouseEvent* event)
{
    const int index = cellAt(event->position().toPoint());
    // Over a gap the last highlight stays, so Enter still has a cell to pick, while the tooltip is
    // cleared.
    if (index >= 0)
        setHighlight(index);
    setToolTip(index >= 0 ? cellHint(index) : QString());
}

void SwatchPalette::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = cellAt(event->position().toPoint());
    // A left release over no cell closes the palette without a choice.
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
        // Returns without the accept() below, so the base class decides what becomes of other
        // keys.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void SwatchPalette::setHighlight(int index)
{
    // Pointer moves within one cell arrive here again and again; they cause no repainting and no
    // further announcement.
    if (index == m_highlight)
        return;
    m_highlight = index;
    update();
    announceHighlight();
}

void SwatchPalette::announceHighlight()
{
    // Assistive technology follows the highlight as the keyboard focus.
    QWidget* cell = cellWidget(m_highlight);
    if (!cell || !isVisible())
        return;
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void SwatchPalette::moveHighlight(int key)
{
    // Without a highlight, an arrow key of either direction just starts at the first cell.
    if (m_highlight < 0) {
        setHighlight(0);
        return;
    }
    constexpr int lastCell = CellCount - 1;
    // The extra cell comes after the grid: Up and Left lead back to the grid's last cell, Right
    // and Down leave the highlight where it is.
    if (m_highlight == ExtraCell) {
        if (key == Qt::Key_Up || key == Qt::Key_Left)
            setHighlight(lastCell);
        return;
    }
    int column = m_highlight / Rows;
    int row = m_highlight % Rows;
    switch (key) {
    case Qt::Key_Left:
        column = std::max(0, column - 1);
        break;
    case Qt::Key_Right:
        column = std::min(Columns - 1, column + 1);
        break;
    case Qt::Key_Up:
        row = std::max(0, row - 1);
        break;
    case Qt::Key_Down:
        if (row == Rows - 1) {  // below the grid lies the extra cell
            setHighlight(ExtraCell);
            return;
        }
        ++row;
        break;
    default:
        break;
    }
    // Right from cell 7, column 1 and row 2, gives 2 * 5 + 2 = 12. At an edge the limits above
    // yield the same index, and setHighlight() then does nothing.
    setHighlight(column * Rows + row);
}

// The signal comes after close(), so the connected slots run with the palette already hidden.
void SwatchPalette::pick(int index)
{
    const QColor color = cellColor(index);
    close();
    emit colorPicked(color);
}

void SwatchPalette::chooseOther()
{
    // The custom colours belong to QColorDialog as a whole, not to one palette. They are whitened
    // once per run, so this function does not wipe colours added there later.
    static bool customColorsSet = false;
    if (!customColorsSet) {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, QColor(Qt::white));
        customColorsSet = true;
    }
    // Kept for a cancelled dialog, after which a closed palette reappears at the same place.
    const QPoint where = pos();
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const std::optional<QColor> chosen = Dialogs::standardColor(owner, m_extra);
    if (chosen && chosen->isValid()) {
        // Stored before pick(), which reads the colour back through cellColor(). The cell paints
        // from a copy of its own, so it has to be told as well.
        m_extra = QColor::fromRgb(chosen->rgb());
        static_cast<SwatchCell*>(m_cells[ExtraCell])->setColor(m_extra);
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

#include "swatch_palette.moc"
