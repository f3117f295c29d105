#include "ui/entry_grid.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHash>
#include <QStyle>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "ui/dialogs.h"

namespace valtrove::ui {

namespace {

constexpr int ItemColumn = 0;
constexpr int UrlColumn = 1;

// A row dragged within a grid: "<owner> <row>", where the owner names the
// process and the grid, so that only the grid that started the drag takes it.
const char* const RowMimeType = "application/x-valtrove-entry-row";

const char* const EqualsSignMessage = "Key may not contain equals sign (\"=\")";

// A cell shows at most this many characters of its text, then an ellipsis:
// laying out megabytes on every repaint would freeze the window. The model
// keeps, and the menu generates and saves, the whole text.
constexpr qsizetype ShownChars = 4000;

// The longest text the cell editor takes (QLineEdit's own default limit,
// where a keystroke still costs some milliseconds; at a million characters
// each costs about a second). A longer text opens read-only, as shown.
constexpr qsizetype EditedChars = 32767;

bool isUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The text as a cell shows it: its first ShownChars characters and "\u2026"
// when there are more. Only that beginning is decoded.
QString shownText(const std::string& text)
{
    if (text.size() <= size_t(ShownChars))  // never more characters than bytes
        return QString::fromStdString(text);
    size_t end = 0;
    for (qsizetype chars = 0; chars < ShownChars && end < text.size(); ++chars) {
        ++end;
        while (end < text.size() && isUtf8Continuation(text[end]))
            ++end;
    }
    if (end >= text.size())
        return QString::fromStdString(text);
    return QString::fromUtf8(text.data(), qsizetype(end)) + QChar(0x2026);
}

// True when the cell editor can hold the whole text.
bool fitsEditor(const std::string& text)
{
    if (text.size() <= size_t(EditedChars))
        return true;
    // A UTF-8 character takes at most four bytes and two UTF-16 units.
    if (text.size() > size_t(EditedChars) * 4)
        return false;
    return QString::fromStdString(text).size() <= EditedChars;
}

bool isBreakOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The text as one cell can hold it: every tab and line break a space.
QString oneLine(QString text)
{
    // Looked for first: a text of megabytes is copied only when it changes.
    if (std::none_of(text.cbegin(), text.cend(), isBreakOrTab))
        return text;
    for (QChar& c : text)
        if (isBreakOrTab(c))
            c = QLatin1Char(' ');
    return text;
}

// The lines of pasted text that hold more than blanks.
QStringList filledLines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    return lines;
}

// "Caption<tab>URL"; further tabs in the URL become spaces.
core::MenuEntry entryFromPastedLine(const QString& line)
{
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    core::MenuEntry entry;
    entry.Item = line.left(tab < 0 ? line.size() : tab).toStdString();
    if (tab >= 0)
        entry.URL = oneLine(line.mid(tab + 1)).toStdString();
    return entry;
}

}  // namespace

// The entries as the core holds them (UTF-8), so reading them out for the
// preview costs no conversion. With no entries it still shows one row.
class EntryModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    std::vector<core::MenuEntry> rows;
    QByteArray owner;  // see RowMimeType
    // Problem texts by cell and the gravest level of each; see cellKey.
    QHash<quint64, QString> problems;
    QHash<quint64, core::ProblemLevel> levels;
    static quint64 cellKey(int row, int column) { return (quint64(quint32(row)) << 1) | quint64(column & 1); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : std::max(1, int(rows.size()));
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    bool isEntry(int row) const { return row >= 0 && row < int(rows.size()); }

    // The cell's text as held (UTF-8); empty for the non-entry row.
    const std::string& bytes(int row, int column) const
    {
        static const std::string none;
        if (!isEntry(row))
            return none;
        const core::MenuEntry& entry = rows[size_t(row)];
        return column == ItemColumn ? entry.Item : entry.URL;
    }

    QString text(int row, int column) const { return QString::fromStdString(bytes(row, column)); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.isValid() && (role == Qt::DecorationRole || role == Qt::ToolTipRole)) {
            const auto problem = problems.constFind(cellKey(index.row(), index.column()));
            if (problem == problems.constEnd())
                return QVariant();
            if (role == Qt::ToolTipRole)
                return *problem;
            return EntryGrid::problemIcon(levels.value(problem.key(), core::ProblemLevel::Warning));
        }
        if (!index.isValid())
            return QVariant();
        if (role == Qt::DisplayRole)
            return shownText(bytes(index.row(), index.column()));
        if (role == Qt::EditRole)
            return text(index.row(), index.column());
        return QVariant();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return section == ItemColumn ? QStringLiteral("Item") : QStringLiteral("URL");
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    bool isEmptyEntry(int row) const
    {
        return isEntry(row) && rows[size_t(row)].Item.empty() && rows[size_t(row)].URL.empty();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Rows are dropped between rows, never onto one.
        if (!index.isValid())
            return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
        // An empty entry goes away when left, so it is not dragged.
        if (isEntry(index.row()) && !isEmptyEntry(index.row()))
            flags |= Qt::ItemIsDragEnabled;
        return flags;
    }

    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return {QString::fromLatin1(RowMimeType)}; }

    // The row of the first index: the entry a drag takes along.
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        if (indexes.isEmpty() || !isEntry(indexes.first().row()))
            return nullptr;
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(RowMimeType), owner + ' ' + QByteArray::number(indexes.first().row()));
        return data;
    }

    // The entry dragged from this grid, or -1 for anything else.
    int draggedRow(const QMimeData* data) const
    {
        if (!data || !data->hasFormat(QString::fromLatin1(RowMimeType)))
            return -1;
        const QByteArray payload = data->data(QString::fromLatin1(RowMimeType));
        const qsizetype space = payload.lastIndexOf(' ');
        bool number = false;
        const int row = payload.mid(space + 1).toInt(&number);
        return space >= 0 && payload.left(space) == owner && number && isEntry(row) ? row : -1;
    }

    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&) const override
    {
        return action == Qt::MoveAction && draggedRow(data) >= 0;
    }

    // The grid moves a dropped row itself (see EntryGrid::dropEvent).
    bool dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) override { return false; }

    // True when the text really changed. Typing into the empty row that
    // stands for "no entries" makes it an entry.
    bool setText(int row, int column, const QString& text)
    {
        if (!isEntry(row)) {
            if (text.isEmpty() || row != 0 || !rows.empty())
                return false;
            rows.emplace_back();
        }
        std::string& field = column == ItemColumn ? rows[size_t(row)].Item : rows[size_t(row)].URL;
        std::string bytes = text.toStdString();
        if (field == bytes)
            return false;
        field = std::move(bytes);
        emit dataChanged(index(row, 0), index(row, 1));
        return true;
    }

    void insertEntry(int row)
    {
        if (rows.empty()) {  // the empty row becomes the entry
            rows.emplace_back();
            emit dataChanged(index(0, 0), index(0, 1));
            return;
        }
        beginInsertRows(QModelIndex(), row, row);
        rows.insert(rows.begin() + row, core::MenuEntry());
        endInsertRows();
    }

    // Inserts before `row`; into the empty row when there are no entries.
    void insertEntries(int row, const std::vector<core::MenuEntry>& entries)
    {
        auto first = entries.begin();
        if (rows.empty() && first != entries.end()) {
            rows.push_back(*first++);
            emit dataChanged(index(0, 0), index(0, 1));
            row = 1;
        }
        const auto count = int(entries.end() - first);
        if (count == 0)
            return;
        beginInsertRows(QModelIndex(), row, row + count - 1);
        rows.insert(rows.begin() + row, first, entries.end());
        endInsertRows();
    }

    // Moves the entry at `from` before the one at `before`; `before` may be
    // the entry count (to the end), but neither `from` nor `from + 1`.
    void moveEntry(int from, int before)
    {
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), before);
        const auto at = [this](int row) { return rows.begin() + row; };
        if (before > from)
            std::rotate(at(from), at(from + 1), at(before));
        else
            std::rotate(at(before), at(from), at(from + 1));
        endMoveRows();
    }

    void removeEntry(int row)
    {
        if (rows.size() == 1) {  // the row stays, as the empty non-entry row
            rows.clear();
            emit dataChanged(index(0, 0), index(0, 1));
            return;
        }
        beginRemoveRows(QModelIndex(), row, row);
        rows.erase(rows.begin() + row);
        endRemoveRows();
    }

    void reset(std::vector<core::MenuEntry> entries)
    {
        beginResetModel();
        rows = std::move(entries);
        endResetModel();
    }
};

// A line editor per cell that passes every keystroke on to the grid and
// lets the grid handle Esc.
class EntryDelegate : public QStyledItemDelegate {
public:
    explicit EntryDelegate(EntryGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setMaxLength(int(EditedChars));
        // A text too long for the line editor is shown as the cell shows it,
        // and left alone: a paste or the entry's deletion replaces it.
        const auto* model = static_cast<const EntryModel*>(index.model());
        editor->setReadOnly(!fitsEditor(model->bytes(index.row(), index.column())));
        const QPersistentModelIndex cell(index);
        EntryGrid* grid = m_grid;
        QObject::connect(editor, &QLineEdit::textEdited, grid,
                         [grid, editor, cell](const QString& text) { grid->cellTextEdited(editor, cell, text); });
        grid->editorOpened(editor, index);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The model follows every keystroke and reports it back here; setting
        // the same text again would throw the caret to the end.
        auto* line = static_cast<QLineEdit*>(editor);
        const auto* model = static_cast<const EntryModel*>(index.model());
        const std::string& bytes = model->bytes(index.row(), index.column());
        const QString text = line->isReadOnly() ? shownText(bytes) : QString::fromStdString(bytes);
        if (line->text() != text)
            line->setText(text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (static_cast<QLineEdit*>(editor)->isReadOnly())
            return;
        m_grid->commitCell(index, static_cast<QLineEdit*>(editor)->text());
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                m_grid->escapeInEditor(editor);
                return true;
            }
            if (key->matches(QKeySequence::Paste)) {
                m_grid->paste(editor);
                return true;
            }
            // The line editor would take these for itself.
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
                && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
                m_grid->keyPressEvent(key);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    EntryGrid* m_grid;
};

QIcon EntryGrid::problemIcon(core::ProblemLevel level)
{
    switch (level) {
    case core::ProblemLevel::Error:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    case core::ProblemLevel::Warning:
        break;
    case core::ProblemLevel::Note:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
}

void EntryGrid::setProblems(const std::vector<CellProblem>& problems)
{
    QHash<quint64, QString> marks;
    QHash<quint64, core::ProblemLevel> levels;
    for (const CellProblem& p : problems) {
        const quint64 key = EntryModel::cellKey(p.row, p.column);
        QString& text = marks[key];
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + p.text;
        // Error < Warning < Note: the gravest is the smallest.
        const auto held = levels.constFind(key);
        if (held == levels.constEnd() || p.level < *held)
            levels[key] = p.level;
    }
    if (marks == m_model->problems && levels == m_model->levels)
        return;
    m_model->problems = std::move(marks);
    m_model->levels = std::move(levels);
    const int rows = m_model->rowCount(QModelIndex());
    emit m_model->dataChanged(m_model->index(0, 0), m_model->index(rows - 1, 1),
                              {Qt::DecorationRole, Qt::ToolTipRole});
}

EntryGrid::EntryGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new EntryModel(this))
    , m_delegate(new EntryDelegate(this))
    , m_clickEdit(new QTimer(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // An entry is dragged by any of its cells and dropped between rows.
    m_model->owner = QByteArray::number(QCoreApplication::applicationPid()) + ':'
                     + QByteArray::number(quintptr(this), 16);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragDropOverwriteMode(false);
    setDefaultDropAction(Qt::MoveAction);
    // The grid draws its own line between the rows, across both columns.
    setDropIndicatorShown(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    QHeaderView* titles = horizontalHeader();
    titles->setSectionsMovable(false);
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setColumnWidth(ItemColumn, 111);
    setColumnWidth(UrlColumn, 192);

    // Reordering, by keys and from the grid's context menu.
    auto command = [this](const char* name, const QString& text, QKeyCombination key, void (EntryGrid::*slot)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    command("MoveEntryUp1", QStringLiteral("Move Entry Up"), Qt::CTRL | Qt::Key_Up, &EntryGrid::moveEntryUp);
    command("MoveEntryDown1", QStringLiteral("Move Entry Down"), Qt::CTRL | Qt::Key_Down, &EntryGrid::moveEntryDown);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    m_clickEdit->setSingleShot(true);
    connect(m_clickEdit, &QTimer::timeout, this, [this] {
        if (state() != EditingState && currentIndex().isValid())
            edit(currentIndex(), AllEditTriggers, nullptr);
    });

    moveTo(0, ItemColumn);
}

EntryGrid::~EntryGrid() = default;

std::vector<core::MenuEntry> EntryGrid::entries() const
{
    return m_model->rows;
}

void EntryGrid::setEntryLines(const std::vector<std::string>& lines)
{
    std::vector<core::MenuEntry> entries;
    entries.reserve(lines.size());
    for (const std::string& line : lines)
        entries.push_back(core::EntryFromLine(line));
    setEntries(std::move(entries));
}

void EntryGrid::setEntries(std::vector<core::MenuEntry> entries)
{
    m_busy = true;
    m_model->reset(std::move(entries));
    moveTo(0, ItemColumn);
    m_busy = false;
    emit changed();
}

void EntryGrid::clearEntries()
{
    m_busy = true;
    m_model->reset({});
    moveTo(0, ItemColumn);
    m_busy = false;
    emit changed();
}

void EntryGrid::syncRowCount()
{
    // The model always shows at least the one empty row; what is left is
    // to keep a current cell and redraw.
    if (!currentIndex().isValid()) {
        m_busy = true;
        moveTo(0, ItemColumn);
        m_busy = false;
    }
    viewport()->update();
}

int EntryGrid::entryCount() const
{
    return int(m_model->rows.size());
}

void EntryGrid::addEntry()
{
    const int row = currentIndex().row();
    const int last = m_model->rowCount() - 1;
    // Only an empty entry at the end is reused: one elsewhere would be
    // cleaned away as soon as the last row became current.
    if (!(row == last && isEmptyEntry(row))) {
        insertEntryAt(int(m_model->rows.size()));
        emit changed();
    }
    moveTo(m_model->rowCount() - 1, ItemColumn);
    setFocus(Qt::OtherFocusReason);
    edit(currentIndex());
}

void EntryGrid::deleteEntry()
{
    const int row = currentIndex().row();
    if (entryCount() > 1 && m_model->isEntry(row)) {
        removeEntryAt(row);
        emit changed();
    }
    syncRowCount();
}

void EntryGrid::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    const int row = current.row();
    const int column = current.isValid() ? current.column() : ItemColumn;
    const int last = m_model->rowCount() - 1;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool itemTyped = !m_model->bytes(row, ItemColumn).empty();

    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        deleteEntry();
    } else if (event->matches(QKeySequence::Paste)) {
        paste(nullptr);
    } else if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        if (itemTyped) {
            insertEntryAt(row);
            emit changed();
            moveTo(row, ItemColumn);
        }
    } else if (event->key() == Qt::Key_Down && modifiers == Qt::NoModifier && row == last) {
        if (itemTyped) {
            insertEntryAt(last + 1);
            emit changed();
            moveTo(last + 1, column);
        }
    } else if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && modifiers == Qt::ControlModifier) {
        moveEntry(event->key() == Qt::Key_Up ? -1 : 1);
    } else if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        if (isEmptyEntry(row)) {
            removeEntryAt(row);
            emit changed();
        }
    } else {
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void EntryGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // An entry left empty disappears when the user moves to another row.
    if (m_busy || !current.isValid() || !previous.isValid() || current.row() == previous.row())
        return;
    if (isEmptyEntry(previous.row())) {
        removeEntryAt(previous.row());
        emit changed();
    }
}

void EntryGrid::moveEntryUp() { moveEntry(-1); }
void EntryGrid::moveEntryDown() { moveEntry(1); }

void EntryGrid::moveEntry(int by)
{
    const int row = currentIndex().row();
    const int target = row + by;
    if (m_model->isEntry(target))
        moveEntryTo(row, by < 0 ? target : target + 1);
}

bool EntryGrid::moveEntryTo(int from, int before)
{
    // An empty entry goes away when left, so there is nothing to move.
    if (!m_model->isEntry(from) || isEmptyEntry(from) || before < 0 || before > entryCount() || before == from
        || before == from + 1)
        return false;
    const int column = currentIndex().isValid() ? currentIndex().column() : ItemColumn;
    if (m_editor)
        closeEditor(m_editor, QAbstractItemDelegate::NoHint);
    m_busy = true;
    m_model->moveEntry(from, before);
    moveTo(before > from ? before - 1 : before, column);
    m_busy = false;
    setFocus(Qt::OtherFocusReason);
    emit changed();
    return true;
}

int EntryGrid::dropPosition(const QPoint& pos) const
{
    const int row = rowAt(pos.y());
    if (row < 0)
        return pos.y() < 0 ? 0 : entryCount();
    const int middle = rowViewportPosition(row) + rowHeight(row) / 2;
    return std::min(pos.y() < middle ? row : row + 1, entryCount());
}

void EntryGrid::startDrag(Qt::DropActions)
{
    // The pressed cell is current; its whole row goes along.
    const QModelIndex current = currentIndex();
    QMimeData* data = m_model->mimeData({current});
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect row = visualRect(current.siblingAtColumn(ItemColumn)) | visualRect(current.siblingAtColumn(UrlColumn));
    drag->setPixmap(viewport()->grab(row));
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - row.topLeft());
    // A drop here moves the entry itself (dropEvent): nothing is removed
    // after the drag, whatever it returns.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void EntryGrid::dragMoveEvent(QDragMoveEvent* event)
{
    QTableView::dragMoveEvent(event);
    const int before = event->isAccepted() ? dropPosition(event->position().toPoint()) : -1;
    if (before != m_dropBefore) {
        m_dropBefore = before;
        viewport()->update();
    }
}

void EntryGrid::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTableView::dragLeaveEvent(event);
    m_dropBefore = -1;
    viewport()->update();
}

void EntryGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (m_dropBefore < 0 || m_model->rows.empty())
        return;
    const int last = int(m_model->rows.size()) - 1;
    const int y = m_dropBefore <= last ? rowViewportPosition(m_dropBefore)
                                        : rowViewportPosition(last) + rowHeight(last) - 1;
    const int right = columnViewportPosition(UrlColumn) + columnWidth(UrlColumn);
    QPainter painter(viewport());
    painter.fillRect(QRect(0, std::max(0, y - 1), right, 2), palette().color(QPalette::Highlight));
}

void EntryGrid::dropEvent(QDropEvent* event)
{
    m_dropBefore = -1;
    const int from = m_model->draggedRow(event->mimeData());
    if (from >= 0 && (event->possibleActions() & Qt::MoveAction)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        moveEntryTo(from, dropPosition(event->position().toPoint()));
    } else {
        event->ignore();
    }
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

bool EntryGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A click on the current cell opens its editor only once no double click
    // can follow. Qt drops the keys typed meanwhile; here they open the
    // editor at once, and the click's later turn leaves it as it is.
    const EditTrigger lastTrigger = std::exchange(m_lastTrigger, trigger);
    if (trigger == SelectedClicked) {
        // The release that ends a double click counts as a click too.
        if (lastTrigger == DoubleClicked || !(editTriggers() & SelectedClicked))
            return false;
        m_clickEdit->start(QApplication::doubleClickInterval());
        return true;
    }
    if (trigger == DoubleClicked || trigger == CurrentChanged || trigger == AnyKeyPressed
        || trigger == EditKeyPressed)
        m_clickEdit->stop();
    return QTableView::edit(index, trigger, event);
}

bool EntryGrid::atEdge(bool forwards) const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return true;
    if (forwards)
        return current.row() == m_model->rowCount() - 1 && current.column() == UrlColumn;
    return current.row() == 0 && current.column() == ItemColumn;
}

bool EntryGrid::focusNextPrevChild(bool next)
{
    // Tab walks the cells, and leaves the grid after the last one (Shift+Tab
    // before the first) instead of starting over.
    if (atEdge(next))
        return QAbstractScrollArea::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

void EntryGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    if ((next || hint == QAbstractItemDelegate::EditPreviousItem) && atEdge(next)) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        QAbstractScrollArea::focusNextPrevChild(next);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void EntryGrid::paste(QLineEdit* editor)
{
    const QString text = QGuiApplication::clipboard()->text();
    const QStringList lines = filledLines(text);
    if (lines.size() < 2) {
        // One line goes into the cell, its tabs (and any breaks around it)
        // as spaces; the usual rules of typing apply.
        static const QRegularExpression outerBreaks(QStringLiteral("^[\\r\\n]+|[\\r\\n]+$"));
        const QString line = oneLine(QString(text).remove(outerBreaks));
        if (editor && editor->isReadOnly()) {
            // The cell holds more than its editor can: the paste replaces it.
            closeEditor(editor, QAbstractItemDelegate::NoHint);
            editor = nullptr;
        }
        if (editor) {
            const qsizetype kept = editor->text().size() - editor->selectedText().size();
            if (kept + line.size() <= editor->maxLength()) {
                editor->insert(line);
                return;
            }
            // Longer than the editor holds: the cell takes the whole text.
            QString edited = editor->text();
            const int at = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
            edited.replace(at, editor->selectedText().size(), line);
            const QPersistentModelIndex index = m_editIndex;
            closeEditor(editor, QAbstractItemDelegate::NoHint);
            if (!index.isValid())
                return;
            if (index.column() == ItemColumn && edited.contains(QLatin1Char('='))) {
                reportEqualsSign(QPersistentModelIndex());
                return;
            }
            if (m_model->setText(index.row(), index.column(), edited))
                emit changed();
            return;
        }
        const QModelIndex current = currentIndex();
        if (!current.isValid() || line.isEmpty())
            return;
        if (current.column() == ItemColumn && line.contains(QLatin1Char('='))) {
            reportEqualsSign(QPersistentModelIndex());
            return;
        }
        if (m_model->setText(current.row(), current.column(), line))
            emit changed();
        return;
    }

    std::vector<core::MenuEntry> pasted;
    for (const QString& line : lines) {
        pasted.push_back(entryFromPastedLine(line));
        if (pasted.back().Item.find('=') != std::string::npos) {
            if (editor)
                closeEditor(editor, QAbstractItemDelegate::NoHint);
            reportEqualsSign(QPersistentModelIndex());
            return;
        }
    }
    if (editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    pasteEntries(pasted);
}

void EntryGrid::pasteEntries(const std::vector<core::MenuEntry>& pasted)
{
    // The entries go after the current row; an empty current entry (such as
    // one just added) gives its place to them.
    int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (isEmptyEntry(row))
        removeEntryAt(row);
    else if (m_model->isEntry(row))
        ++row;
    row = std::min(row, int(m_model->rows.size()));
    m_busy = true;
    m_model->insertEntries(row, pasted);
    moveTo(row + int(pasted.size()) - 1, ItemColumn);
    m_busy = false;
    setFocus(Qt::OtherFocusReason);
    emit changed();
}

void EntryGrid::editorOpened(QLineEdit* editor, const QModelIndex& index)
{
    m_editor = editor;
    m_editIndex = index;
    m_editOriginal = editor->isReadOnly() ? QString() : m_model->text(index.row(), index.column());
    m_editStartedOnEmptyRow = !m_model->isEntry(index.row());
}

void EntryGrid::cellTextEdited(QLineEdit* editor, const QPersistentModelIndex& index, const QString& edited)
{
    if (!index.isValid())
        return;
    // Text dropped or pasted from the editor's own menu: one line too.
    QString text = edited;
    if (std::any_of(text.cbegin(), text.cend(), isBreakOrTab)) {
        const int caret = editor->cursorPosition();
        text = oneLine(text);
        editor->setText(text);
        editor->setCursorPosition(caret);
    }
    if (index.column() == ItemColumn && text.contains(QLatin1Char('='))) {
        // Back to the last valid caption, the caret where it was before.
        const QString stored = m_model->text(index.row(), ItemColumn);
        const int caret = editor->cursorPosition() - int(text.size() - stored.size());
        editor->setText(stored);
        editor->setCursorPosition(std::clamp(caret, 0, int(stored.size())));
        // Shown once the editor has finished handling the key: a message box
        // takes the focus, which closes (and deletes) the editor.
        QMetaObject::invokeMethod(this, [this, index] { reportEqualsSign(index); }, Qt::QueuedConnection);
        return;
    }
    if (m_model->setText(index.row(), index.column(), text))
        emit changed();
}

void EntryGrid::reportEqualsSign(const QPersistentModelIndex& index)
{
    Dialogs::error(this, QStringLiteral("Valtrove"), QString::fromLatin1(EqualsSignMessage));
    if (index.isValid() && isVisible() && state() != QAbstractItemView::EditingState) {
        setCurrentIndex(index);
        edit(index);
    }
}

void EntryGrid::commitCell(const QModelIndex& index, const QString& text)
{
    if (!index.isValid() || (index.column() == ItemColumn && text.contains(QLatin1Char('='))))
        return;
    if (m_model->setText(index.row(), index.column(), oneLine(text)))
        emit changed();
}

void EntryGrid::escapeInEditor(QLineEdit* editor)
{
    const QPersistentModelIndex index = m_editIndex;
    const bool startedOnEmptyRow = m_editStartedOnEmptyRow;
    const bool undone = index.isValid() && !editor->isReadOnly()
                        && m_model->text(index.row(), index.column()) != m_editOriginal;
    if (undone && m_model->setText(index.row(), index.column(), m_editOriginal))
        emit changed();
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus(Qt::OtherFocusReason);
    if (!index.isValid())
        return;
    // Nothing undone on an empty row removes it; so does undoing the typing
    // that made the empty row an entry.
    if ((!undone || startedOnEmptyRow) && isEmptyEntry(index.row())) {
        removeEntryAt(index.row());
        emit changed();
    }
}

bool EntryGrid::isEmptyEntry(int row) const
{
    return m_model->isEmptyEntry(row);
}

void EntryGrid::insertEntryAt(int row)
{
    m_busy = true;
    m_model->insertEntry(row);
    m_busy = false;
}

void EntryGrid::removeEntryAt(int row)
{
    const int column = currentIndex().isValid() ? currentIndex().column() : ItemColumn;
    const bool wasCurrent = currentIndex().row() == row;
    m_busy = true;
    m_model->removeEntry(row);
    // The row that moved up into its place becomes current, or the new last.
    if (wasCurrent)
        moveTo(std::min(row, m_model->rowCount() - 1), column);
    m_busy = false;
}

void EntryGrid::moveTo(int row, int column)
{
    setCurrentIndex(m_model->index(row, column));
}

}  // namespace valtrove::ui
