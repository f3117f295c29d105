#pragma once
// The builder's menu: the only copy of it, and its undo history. The grid
// (through EntryTableModel) and the style and name controls change it by
// calling it; the preview, the code page, the checks and the controls
// themselves follow its signals.
//
// Every change is one step of the undo stack. Typing into one field during
// one editing session (see newSession()) makes one step, however many
// keystrokes it takes. The stack's clean state is the saved state.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "core/menu_definition.h"

class QUndoStack;

namespace valtrove::ui {

class MenuModel : public QObject {
    Q_OBJECT
public:
    explicit MenuModel(QObject* parent = nullptr);
    ~MenuModel() override;

    const core::MenuDefinition& definition() const { return m_menu; }
    QUndoStack* undoStack() const { return m_stack; }

    // Loading: the menu becomes `menu` as one change, the history starts
    // anew and the menu counts as saved.
    void setDefinition(const core::MenuDefinition& menu);
    // The whole menu replaced as one undoable step (an import).
    void replaceDefinition(const core::MenuDefinition& menu, const QString& stepName);

    // A number for one editing session of one field: steps made with the
    // same session number on the same field merge into one. 0 never merges.
    int newSession();

    // Name, style and options. Each makes one step, and nothing when the
    // menu comes out the same.
    void setMenuName(const std::string& name, int session = 0);
    // `edit` receives the style to change in place; `field` tells steps of
    // different fields apart for merging.
    void updateStyle(const std::function<void(core::MenuStyle&)>& edit, const QString& stepName,
                     core::MenuField field = core::MenuField::None, int session = 0);

    void updateOptions(const std::function<void(core::MenuOptions&)>& edit, const QString& stepName,
                       core::MenuField field = core::MenuField::None, int session = 0);

    // Entries.
    int entryCount() const { return int(m_menu.Entries.size()); }
    const core::MenuEntry& entry(int row) const { return m_menu.Entries[size_t(row)]; }
    // Replaces `removed` entries from `row` on by `inserted`, as one step.
    // `leftEmpty` marks the removal of an empty entry the author left: it
    // undoes the step that added it rather than making one of its own.
    void replaceEntries(int row, int removed, std::vector<core::MenuEntry> inserted, const QString& stepName,
                        int session = 0, bool leftEmpty = false);
    // The Item (column 0) or URL (column 1) of entry `row`. Typing into the
    // empty list (row 0, no entries) makes the first entry.
    void setCell(int row, int column, const std::string& text, int session = 0);
    // The whole list at once.
    void setEntries(std::vector<core::MenuEntry> entries);
    // Moves entry `from` before the entry now at `before` (the end when that
    // is the entry count); `before` is neither `from` nor `from + 1`.
    void moveEntry(int from, int before);

    // Changed since the last markUnmodified() (start-up, load, save): the
    // undo stack is away from its clean state.
    bool isModified() const;
    void markUnmodified();

signals:
    // Once for every change of the menu, undo and redo included.
    void changed();
    // The name, the style or the options changed.
    void headChanged();
    // Entries [row, row + removed) are about to give way to `inserted` ones,
    // and have done so.
    void entriesAboutToBeReplaced(int row, int removed, int inserted);
    void entriesReplaced(int row, int removed, int inserted);
    void entryAboutToBeMoved(int from, int before);
    void entryMoved(int from, int before);
    // The whole list is about to be, and has been, replaced.
    void entriesAboutToBeReset();
    void entriesReset();
    void modifiedChanged(bool modified);

private:
    friend class ReplaceEntriesStep;
    friend class MoveEntryStep;
    friend class HeadStep;
    friend class MenuStep;

    // The steps' work, each emitting its signals and changed().
    void applyReplace(int row, int removed, const std::vector<core::MenuEntry>& inserted);
    void applyMove(int from, int before);
    void applyHead(const core::MenuDefinition& head);
    void applyMenu(const core::MenuDefinition& menu);
    // The menu without its entries.
    core::MenuDefinition head();
    void pushHead(core::MenuDefinition after, const QString& stepName, core::MenuField field, int session);
    template <typename Part>
    void updatePart(Part core::MenuDefinition::*part, const std::function<void(Part&)>& edit, const QString& stepName,
                    core::MenuField field, int session);

    core::MenuDefinition m_menu;
    QUndoStack* m_stack;
    int m_lastSession = 0;
};

}  // namespace valtrove::ui
