#pragma once
// The builder's entries as the grid's table: a view of MenuModel's entries
// that passes every change the grid asks for on to the MenuModel, and turns
// the MenuModel's reports into the table's row changes.

#include "ui/widgets/entry_list_model.h"

namespace valtrove::ui {

class MenuModel;

class EntryTableModel : public EntryListModel {
    Q_OBJECT
public:
    EntryTableModel(MenuModel* menu, QObject* parent = nullptr);

    int entryCount() const override;
    const core::MenuEntry& entryAt(int row) const override;
    void replaceEntries(int row, int removed, std::vector<core::MenuEntry> inserted, const QString& stepName,
                        int session = 0, bool leftEmpty = false) override;
    void moveEntry(int from, int before) override;
    int newSession() override;

private:
    void aboutToReplace(int row, int removed, int inserted);
    void replaced();

    MenuModel* m_menu;
    // The rows a replacement is changing, between its two reports.
    enum class Rows { Same, Inserted, Removed } m_pending = Rows::Same;
    int m_changedFirst = 0;
    int m_changedLast = -1;
};

}  // namespace valtrove::ui
