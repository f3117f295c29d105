/*
 * Shows the menu's entries to a grid without holding a copy of them. Reads and edits go straight
 * to the MenuModel, and an edit comes back as two signals, one before the entries change and one
 * after, which open and close the matching row change for the views. For a replacement, the first
 * signal leaves its findings in m_pending and the changed range for the second.
 */
#include "ui/dropdown/entry_table_model.h"

#include "ui/dropdown/menu_model.h"

namespace valtrove::ui {

EntryTableModel::EntryTableModel(MenuModel* menu, QObject* parent) : EntryListModel(parent), m_menu(menu)
{
    connect(menu, &MenuModel::entriesAboutToBeReplaced, this, &EntryTableModel::aboutToReplace);
    connect(menu, &MenuModel::entriesReplaced, this, &EntryTableModel::replaced);
    // The target counts rows as they stand before the move, as beginMoveRows expects.
    connect(menu, &MenuModel::entryAboutToBeMoved, this, [this](int from, int before) {
        setChanging(true);
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), before);
    });
    connect(menu, &MenuModel::entryMoved, this, [this] {
        endMoveRows();
        setChanging(false);
        emit entriesChanged();
    });
    connect(menu, &MenuModel::entriesAboutToBeReset, this, [this] {
        setChanging(true);
        beginResetModel();
    });
    connect(menu, &MenuModel::entriesReset, this, [this] {
        endResetModel();
        setChanging(false);
        emit entriesChanged();
    });
}

int EntryTableModel::entryCount() const { return m_menu->entryCount(); }
const core::MenuEntry& EntryTableModel::entryAt(int row) const { return m_menu->entry(row); }

void EntryTableModel::replaceEntries(int row, int removed, std::vector<core::MenuEntry> inserted,
                                     const QString& stepName, int session, bool leftEmpty)
{
    m_menu->replaceEntries(row, removed, std::move(inserted), stepName, session, leftEmpty);
}

void EntryTableModel::moveEntry(int from, int before) { m_menu->moveEntry(from, before); }
int EntryTableModel::newSession() { return m_menu->newSession(); }

// The table shows one row more than there are entries when there are none:
// the first entry takes that row, and the last one leaves it.
void EntryTableModel::aboutToReplace(int row, int removed, int inserted)
{
    setChanging(true);
    // The entries have not changed yet, so this is the old count.
    const int before = entryCount();
    const int after = before - removed + inserted;
    m_pending = Rows::Same;
    m_changedFirst = row;
    // With nothing removed or nothing inserted this is row - 1: an empty range, for which
    // replaced() reports no changed cells.
    m_changedLast = row + std::min(removed, inserted) - 1;
    if (before == 0 || after == 0) {
        // From no entries to 3, row 0 changes and rows 1 to 2 are inserted; from 3 to none, rows 1
        // to 2 are removed.
        const int shownBefore = std::max(1, before);
        const int shownAfter = std::max(1, after);
        m_changedFirst = 0;
        m_changedLast = 0;
        if (shownAfter > shownBefore) {
            m_pending = Rows::Inserted;
            beginInsertRows(QModelIndex(), 1, shownAfter - 1);
        } else if (shownAfter < shownBefore) {
            m_pending = Rows::Removed;
            beginRemoveRows(QModelIndex(), 1, shownBefore - 1);
        }
        return;
    }
    // One entry at row 2 giving way to three: row 2 changes in place, rows 3 to 4 are inserted.
    const int common = std::min(removed, inserted);
    if (inserted > removed) {
        m_pending = Rows::Inserted;
        beginInsertRows(QModelIndex(), row + common, row + inserted - 1);
    } else if (removed > inserted) {
        m_pending = Rows::Removed;
        beginRemoveRows(QModelIndex(), row + common, row + removed - 1);
    }
}

void EntryTableModel::replaced()
{
    if (m_pending == Rows::Inserted)
        endInsertRows();
    else if (m_pending == Rows::Removed)
        endRemoveRows();
    m_pending = Rows::Same;
    setChanging(false);
    if (m_changedLast >= m_changedFirst)
        emit dataChanged(index(m_changedFirst, 0), index(m_changedLast, 1));
    emit entriesChanged();
}

}  // namespace valtrove::ui
