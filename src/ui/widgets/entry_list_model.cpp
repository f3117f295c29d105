/*
 * Serves the table's cells to the view and turns edits into calls of replaceEntries(), which the
 * owner implements; the entries themselves are not stored here. Cell reads go through bytes(),
 * which also answers for the empty row shown when there are no entries. Problem marks live in two
 * hashes under the same cell keys, and data() looks them up for icons and tooltips. For a drag,
 * mimeData() writes the owner and row, and draggedRow() reads them back for canDropMimeData().
 */
#include "ui/widgets/entry_list_model.h"

#include <QApplication>
#include <QMimeData>
#include <QStyle>

namespace valtrove::ui {

namespace {

// A row dragged within a grid: "<owner> <row>", where the owner names the
// process and the grid, so that only the grid that started the drag takes it.
const char* const RowMimeType = "application/x-valtrove-entry-row";

// A cell shows at most this many characters of its text, then an ellipsis:
// laying out megabytes on every repaint would freeze the window. The model
// keeps, and the menu generates and saves, the whole text.
constexpr qsizetype ShownChars = 4000;

// Continuation bytes have 10 as their top two bits: 0xA9 gives 0x80 here, while a letter such as
// 0x41 gives 0x40 and a lead byte such as 0xC3 gives 0xC0.
bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

QString EntryListModel::shownText(const std::string& text)
{
    if (text.size() <= size_t(ShownChars))  // never more characters than bytes
        return QString::fromStdString(text);
    size_t end = 0;
    // Each pass takes one lead byte and the continuation bytes after it, so the cut never splits a
    // character: C3 A9 moves the end by two and counts once.
    for (qsizetype chars = 0; chars < ShownChars && end < text.size(); ++chars) {
        ++end;
        while (end < text.size() && isUtf8Continuation(text[end]))
            ++end;
    }
    // More bytes than the limit need not mean more characters: 3000 two-byte characters fill 6000
    // bytes and are still shown whole, without an ellipsis.
    if (end >= text.size())
        return QString::fromStdString(text);
    return QString::fromUtf8(text.data(), qsizetype(end)) + QChar(0x2026);
}

bool EntryListModel::fitsEditor(const std::string& text)
{
    if (text.size() <= size_t(EditedChars))
        return true;
    // A UTF-8 character takes at most four bytes and two UTF-16 units.
    if (text.size() > size_t(EditedChars) * 4)
        return false;
    // Only sizes from 32768 to 131068 bytes need decoding: 20000 three-byte characters (60000
    // bytes) fit, 40000 ASCII letters do not.
    return QString::fromStdString(text).size() <= EditedChars;
}

bool EntryListModel::setCellText(int row, int column, const QString& text, int session)
{
    std::string bytes = text.toStdString();
    if (!isEntry(row)) {
        // Leaving the placeholder row without typing must not create an entry, and any other row
        // outside the list is refused.
        if (bytes.empty() || row != 0 || entryCount() != 0)
            return false;
        core::MenuEntry entry;
        (column == ItemColumn ? entry.Item : entry.URL) = std::move(bytes);
        replaceEntries(0, 0, {std::move(entry)}, QStringLiteral("Typing"), session);
        return true;
    }
    // The owner's entry is read-only here, so a copy is edited and handed back whole; the other
    // column keeps its text.
    core::MenuEntry entry = entryAt(row);
    std::string& field = column == ItemColumn ? entry.Item : entry.URL;
    // Unchanged text returns before replaceEntries(), so it adds no step to the history.
    if (field == bytes)
        return false;
    field = std::move(bytes);
    replaceEntries(row, 1, {std::move(entry)}, QStringLiteral("Typing"), session);
    return true;
}

void EntryListModel::insertEntries(int row, std::vector<core::MenuEntry> entries, const QString& stepName)
{
    // Removing zero entries makes the replacement a pure insertion before `row`.
    replaceEntries(row, 0, std::move(entries), stepName);
}

void EntryListModel::removeEntry(int row, const QString& stepName, bool leftEmpty)
{
    // The placeholder row is no entry, so removing it does nothing. The 0 is the default session,
    // spelled out to reach `leftEmpty`.
    if (isEntry(row))
        replaceEntries(row, 1, {}, stepName, 0, leftEmpty);
}

void EntryListModel::setEntries(std::vector<core::MenuEntry> entries)
{
    // One replacement over the whole range keeps this a single step of the history.
    replaceEntries(0, entryCount(), std::move(entries), QStringLiteral("Entries"));
}

bool EntryListModel::isEmptyEntry(int row) const
{
    return isEntry(row) && entryAt(row).Item.empty() && entryAt(row).URL.empty();
}

const std::string& EntryListModel::bytes(int row, int column) const
{
    // The result is a reference, so a row without an entry needs a string that outlives the call.
    // For a real entry it refers to the owner's data: do not hold it across a change.
    static const std::string none;
    if (!isEntry(row))
        return none;
    const core::MenuEntry& entry = entryAt(row);
    return column == ItemColumn ? entry.Item : entry.URL;
}

QIcon EntryListModel::problemIcon(core::ProblemLevel level)
{
    switch (level) {
    case core::ProblemLevel::Error:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    case core::ProblemLevel::Warning:
        // Shares the return after the switch, which also covers a value outside the enumeration.
        break;
    case core::ProblemLevel::Note:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
}

void EntryListModel::setProblems(QHash<quint64, QString> marks, QHash<quint64, core::ProblemLevel> levels)
{
    if (marks == m_problems && levels == m_levels)
        return;
    m_problems = std::move(marks);
    m_levels = std::move(levels);
    // The whole table is announced because marks may have gone from cells as well as come to them.
    // rowCount() is at least 1, so the last index exists even without entries.
    emit dataChanged(index(0, 0), index(rowCount() - 1, 1), {Qt::DecorationRole, Qt::ToolTipRole});
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    // No entries give one row, five give five. A valid parent is a cell, and cells have no
    // children in a table.
    return parent.isValid() ? 0 : std::max(1, entryCount());
}

int EntryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DecorationRole || role == Qt::ToolTipRole) {
        const auto problem = m_problems.constFind(cellKey(index.row(), index.column()));
        if (problem == m_problems.constEnd())
            return QVariant();
        if (role == Qt::ToolTipRole)
            return *problem;
        // A cell marked without a level gets the warning icon.
        return problemIcon(m_levels.value(problem.key(), core::ProblemLevel::Warning));
    }
    if (role == Qt::DisplayRole)
        return shownText(bytes(index.row(), index.column()));
    // The editor gets the whole text, not the shortened one: what it holds is written back and
    // would replace the rest.
    if (role == Qt::EditRole)
        return text(index.row(), index.column());
    return QVariant();
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == ItemColumn ? QStringLiteral("Item") : QStringLiteral("URL");
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const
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

Qt::DropActions EntryListModel::supportedDragActions() const { return Qt::MoveAction; }
Qt::DropActions EntryListModel::supportedDropActions() const { return Qt::MoveAction; }
QStringList EntryListModel::mimeTypes() const { return {QString::fromLatin1(RowMimeType)}; }

// The row of the first index: the entry a drag takes along.
QMimeData* EntryListModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty() || !isEntry(indexes.first().row()))
        return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(RowMimeType), m_owner + ' ' + QByteArray::number(indexes.first().row()));
    return data;
}

int EntryListModel::draggedRow(const QMimeData* data) const
{
    if (!data || !data->hasFormat(QString::fromLatin1(RowMimeType)))
        return -1;
    const QByteArray payload = data->data(QString::fromLatin1(RowMimeType));
    // Splitting at the last space lets the owner's name contain spaces: "grid 1 12" gives the
    // owner "grid 1" and row 12.
    const qsizetype space = payload.lastIndexOf(' ');
    bool number = false;
    const int row = payload.mid(space + 1).toInt(&number);
    // Without a space the whole payload would parse as a number, hence the first test. The row is
    // checked against the present entries, as they may have changed since the drag began.
    return space >= 0 && payload.left(space) == m_owner && number && isEntry(row) ? row : -1;
}

bool EntryListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&) const
{
    return action == Qt::MoveAction && draggedRow(data) >= 0;
}

}  // namespace valtrove::ui
