#include "ui/widgets/entry_grid.h"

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
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "ui/widgets/actions.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/entry_list_model.h"
#include "ui/widgets/line_edit_session.h"

namespace valtrove::ui {

namespace {

constexpr int ItemColumn = EntryListModel::ItemColumn;
constexpr int UrlColumn = EntryListModel::UrlColumn;

const char* const EqualsSignMessage = "Key may not contain equals sign (\"=\")";

bool isBreakOrTab(QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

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

// A line editor per cell that passes every keystroke on to the grid and
// lets the grid handle Esc.
class EntryDelegate : public QStyledItemDelegate {
public:
    explicit EntryDelegate(EntryGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) { }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setMaxLength(int(EntryListModel::EditedChars));
        // A text too long for the line editor is shown as the cell shows it,
        // and left alone: a paste or the entry's deletion replaces it.
        const auto* model = static_cast<const EntryListModel*>(index.model());
        editor->setReadOnly(!EntryListModel::fitsEditor(model->bytes(index.row(), index.column())));
        const QPersistentModelIndex cell(index);
        EntryGrid* grid = m_grid;
        QObject::connect(editor, &QLineEdit::textEdited, grid,
                         [grid, editor, cell](const QString& text) { grid->cellTextEdited(editor, cell, text); });
        // What is typed while the editor is open is one step of the history.
        auto* session = new LineEditSession(editor, [grid] { return grid->m_model->newSession(); });
        grid->editorOpened(editor, session, index);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The model follows every keystroke and reports it back here; setting
        // the same text again would throw the caret to the end.
        auto* line = static_cast<QLineEdit*>(editor);
        const auto* model = static_cast<const EntryListModel*>(index.model());
        const std::string& bytes = model->bytes(index.row(), index.column());
        const QString text = line->isReadOnly() ? EntryListModel::shownText(bytes) : QString::fromStdString(bytes);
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

QIcon EntryGrid::problemIcon(core::ProblemLevel level) { return EntryListModel::problemIcon(level); }

void EntryGrid::setProblems(const std::vector<CellProblem>& problems)
{
    QHash<quint64, QString> marks;
    QHash<quint64, core::ProblemLevel> levels;
    for (const CellProblem& p : problems) {
        const quint64 key = EntryListModel::cellKey(p.row, p.column);
        QString& text = marks[key];
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + p.text;
        // Error < Warning < Note: the gravest is the smallest.
        const auto held = levels.constFind(key);
        if (held == levels.constEnd() || p.level < *held)
            levels[key] = p.level;
    }
    m_model->setProblems(std::move(marks), std::move(levels));
}

EntryGrid::EntryGrid(EntryListModel* model, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
    , m_delegate(new EntryDelegate(this))
    , m_clickEdit(new QTimer(this))
{
    if (!m_model->parent())
        m_model->setParent(this);
    setModel(m_model);
    connect(m_model, &EntryListModel::entriesChanged, this, &EntryGrid::changed);
    // A grid given new entries (a project loaded) keeps a current cell, so
    // that typing goes into the first one.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (!currentIndex().isValid() && m_model->rowCount() > 0)
            setCurrentIndex(m_model->index(0, ItemColumn));
    });
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // An entry is dragged by any of its cells and dropped between rows.
    m_model->setDragOwner(QByteArray::number(QCoreApplication::applicationPid()) + ':'
                          + QByteArray::number(quintptr(this), 16));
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
    // The URL column takes what the Item column leaves; dragging the line
    // between them sets the Item column's share from then on.
    titles->setStretchLastSection(true);
    setColumnWidth(ItemColumn, 111);
    setColumnWidth(UrlColumn, 192);
    connect(titles, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section == ItemColumn && size != m_fittedItemWidth && viewport()->width() > 0)
            m_itemShare = std::clamp(double(size) / viewport()->width(), 0.1, 0.9);
    });

    // Reordering, by keys and from the grid's context menu.
    auto command = [this](const char* name, const QString& text, QKeyCombination key, void (EntryGrid::*slot)()) {
        QAction* action = MakeAction(this, name, text, QString(), {QKeySequence(key)}, slot);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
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
    std::vector<core::MenuEntry> result;
    result.reserve(size_t(m_model->entryCount()));
    for (int row = 0; row < m_model->entryCount(); ++row)
        result.push_back(m_model->entryAt(row));
    return result;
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
    if (m_editor)
        closeEditor(m_editor, QAbstractItemDelegate::NoHint);
    m_busy = true;
    m_model->setEntries(std::move(entries));
    moveTo(0, ItemColumn);
    m_busy = false;
}

void EntryGrid::clearEntries() { setEntries({}); }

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

int EntryGrid::entryCount() const { return m_model->entryCount(); }

void EntryGrid::addEntry()
{
    const int row = currentIndex().row();
    const int last = m_model->rowCount() - 1;
    // Only an empty entry at the end is reused: one elsewhere would be
    // cleaned away as soon as the last row became current.
    if (!(row == last && isEmptyEntry(row)))
        insertEntryAt(m_model->entryCount());
    moveTo(m_model->rowCount() - 1, ItemColumn);
    setFocus(Qt::OtherFocusReason);
    edit(currentIndex());
}

void EntryGrid::deleteEntry()
{
    const int row = currentIndex().row();
    if (entryCount() > 1 && m_model->isEntry(row))
        removeEntryAt(row);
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
            moveTo(row, ItemColumn);
        }
    } else if (event->key() == Qt::Key_Down && modifiers == Qt::NoModifier && row == last) {
        if (itemTyped) {
            insertEntryAt(last + 1);
            moveTo(last + 1, column);
        }
    } else if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && modifiers == Qt::ControlModifier) {
        moveEntry(event->key() == Qt::Key_Up ? -1 : 1);
    } else if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        if (isEmptyEntry(row))
            removeEntryAt(row, true);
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
    // Not while the model changes rows itself (undo, redo): that is no move.
    if (m_busy || m_model->isChanging() || !current.isValid() || !previous.isValid() || current.row() == previous.row())
        return;
    if (isEmptyEntry(previous.row()))
        removeEntryAt(previous.row(), true);
}

void EntryGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void EntryGrid::fitColumns()
{
    const int width = viewport()->width();
    if (width <= 0)
        return;
    const int least = horizontalHeader()->minimumSectionSize();
    m_fittedItemWidth = std::max(least, std::min(int(m_itemShare * width + 0.5), width - least));
    setColumnWidth(ItemColumn, m_fittedItemWidth);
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
    if (m_dropBefore < 0 || m_model->entryCount() == 0)
        return;
    const int last = m_model->entryCount() - 1;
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
    if (trigger == DoubleClicked || trigger == CurrentChanged || trigger == AnyKeyPressed || trigger == EditKeyPressed)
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
            m_model->setCellText(index.row(), index.column(), edited, 0);
            return;
        }
        const QModelIndex current = currentIndex();
        if (!current.isValid() || line.isEmpty())
            return;
        if (current.column() == ItemColumn && line.contains(QLatin1Char('='))) {
            reportEqualsSign(QPersistentModelIndex());
            return;
        }
        m_model->setCellText(current.row(), current.column(), line, 0);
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
    const int replaced = isEmptyEntry(row) ? 1 : 0;
    if (replaced == 0 && m_model->isEntry(row))
        ++row;
    row = std::min(row, m_model->entryCount());
    m_busy = true;
    m_model->replaceEntries(row, replaced, pasted, QStringLiteral("Paste"));
    moveTo(row + int(pasted.size()) - 1, ItemColumn);
    m_busy = false;
    setFocus(Qt::OtherFocusReason);
}

void EntryGrid::editorOpened(QLineEdit* editor, LineEditSession* session, const QModelIndex& index)
{
    m_editor = editor;
    m_editSession = session;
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
        const int at = editor->cursorPosition();
        QMetaObject::invokeMethod(
            this, [this, index, at] { reportEqualsSign(index, at); }, Qt::QueuedConnection);
        return;
    }
    m_model->setCellText(index.row(), index.column(), text, m_editSession ? m_editSession->id() : 0);
}

void EntryGrid::reportEqualsSign(const QPersistentModelIndex& index, int caret)
{
    Dialogs::error(this, ApplicationTitle, QString::fromLatin1(EqualsSignMessage));
    if (!index.isValid() || !isVisible())
        return;
    // The box took the focus, which closed the editor: it opens again on
    // the caption typed so far, the caret where it was and nothing
    // selected, so the next key goes on typing.
    if (state() != QAbstractItemView::EditingState) {
        setCurrentIndex(index);
        setFocus(Qt::OtherFocusReason);
        edit(index);
    }
    if (m_editor && m_editIndex == index && caret >= 0) {
        m_editor->deselect();
        m_editor->setCursorPosition(std::clamp(caret, 0, int(m_editor->text().size())));
    }
}

void EntryGrid::commitCell(const QModelIndex& index, const QString& text)
{
    if (!index.isValid() || (index.column() == ItemColumn && text.contains(QLatin1Char('='))))
        return;
    m_model->setCellText(index.row(), index.column(), oneLine(text), m_editSession ? m_editSession->id() : 0);
}

void EntryGrid::escapeInEditor(QLineEdit* editor)
{
    const QPersistentModelIndex index = m_editIndex;
    const bool startedOnEmptyRow = m_editStartedOnEmptyRow;
    const bool undone = index.isValid() && !editor->isReadOnly()
                        && m_model->text(index.row(), index.column()) != m_editOriginal;
    if (undone)
        m_model->setCellText(index.row(), index.column(), m_editOriginal, m_editSession ? m_editSession->id() : 0);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus(Qt::OtherFocusReason);
    if (!index.isValid())
        return;
    // Nothing undone on an empty row removes it; so does undoing the typing
    // that made the empty row an entry.
    if ((!undone || startedOnEmptyRow) && isEmptyEntry(index.row()))
        removeEntryAt(index.row(), true);
}

bool EntryGrid::isEmptyEntry(int row) const { return m_model->isEmptyEntry(row); }

void EntryGrid::insertEntryAt(int row)
{
    m_busy = true;
    m_model->insertEntries(row, {core::MenuEntry()}, QStringLiteral("Add Entry"));
    m_busy = false;
}

void EntryGrid::removeEntryAt(int row, bool leftEmpty)
{
    const int column = currentIndex().isValid() ? currentIndex().column() : ItemColumn;
    const bool wasCurrent = currentIndex().row() == row;
    m_busy = true;
    m_model->removeEntry(row, QStringLiteral("Delete Entry"), leftEmpty);
    // The row that moved up into its place becomes current, or the new last.
    if (wasCurrent)
        moveTo(std::min(row, m_model->rowCount() - 1), column);
    m_busy = false;
}

void EntryGrid::moveTo(int row, int column) { setCurrentIndex(m_model->index(row, column)); }

}  // namespace valtrove::ui
