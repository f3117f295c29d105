/*
 * Holds the menu and changes it through undo steps. A public edit checks its input, drops changes
 * that alter nothing and pushes a step; the stack runs the step's redo() at once, which calls back
 * into one of the apply functions. Those alone write a new state into the menu and emit the
 * signals, so a first edit, an undo and a redo look the same to listeners. Loading calls
 * applyMenu() directly, without a step.
 */
#include "ui/dropdown/menu_model.h"

#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <utility>

namespace valtrove::ui {

namespace {

// Command ids: steps of one kind may merge (see each mergeWith).
enum StepId { EntriesId = 1, HeadId = 2 };

}  // namespace

// Entries [row, row + before.size()) replaced by `after`. Typing into one
// cell during one session merges into one step; so does an entry added and
// then left empty, which goes away again.
class ReplaceEntriesStep : public QUndoCommand {
public:
    // Nothing is applied here: pushing the step calls redo(), which does the first change too.
    ReplaceEntriesStep(MenuModel* menu, int row, std::vector<core::MenuEntry> before,
                       std::vector<core::MenuEntry> after, const QString& text, int session, bool leftEmpty)
        : QUndoCommand(text)
        , m_menu(menu)
        , m_row(row)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_session(session)
        , m_leftEmpty(leftEmpty)
    {
    }

    // The stack offers a step for merging only to one with the same id, which makes the cast in
    // mergeWith() valid.
    int id() const override { return EntriesId; }

    void redo() override { m_menu->applyReplace(m_row, int(m_before.size()), m_after); }
    // The counts swap roles: what redo() put in is what undo() takes out, so the two lists may
    // differ in length.
    void undo() override { m_menu->applyReplace(m_row, int(m_after.size()), m_before); }

    // The stack has already run the next step's redo() by now, so merging only rewrites the
    // record. Typing "a" and then "ab" into an empty cell gives the steps "" to "a" and "a" to
    // "ab", which become one step from "" to "ab".
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const ReplaceEntriesStep*>(other);
        const bool sameSession = m_session != 0 && next->m_session == m_session;
        // The next step must take away exactly what this one put in.
        if (!(sameSession || next->m_leftEmpty) || next->m_row != m_row || next->m_before != m_after)
            return false;
        m_after = next->m_after;
        // An obsolete step is removed from the stack. An empty entry added (nothing to one entry)
        // and then left empty (one entry to nothing) ends where it began, so no step remains.
        setObsolete(m_after == m_before);
        return true;
    }

private:
    MenuModel* m_menu;
    int m_row;
    std::vector<core::MenuEntry> m_before;
    std::vector<core::MenuEntry> m_after;
    int m_session;
    // Looked at only when this step is offered to the one before it.
    bool m_leftEmpty;
};

// It sets no id, so moves never merge and each is undone by itself.
class MoveEntryStep : public QUndoCommand {
public:
    MoveEntryStep(MenuModel* menu, int from, int before)
        : QUndoCommand(QStringLiteral("Move Entry"))
        , m_menu(menu)
        , m_from(from)
        , m_before(before)
    {
    }

    void redo() override { m_menu->applyMove(m_from, m_before); }
    void undo() override
    {
        // Where the entry landed: taking it out shifts the later rows up by one. With A B C D,
        // moving 0 before 3 gives B C A D, so now is 2 and the way back is 2 before 0. Moving 3
        // before 1 gives A D B C, so now is 1 and the way back is 1 before 4, one past its old row
        // because the entry still sits above it.
        const int now = m_before > m_from ? m_before - 1 : m_before;
        m_menu->applyMove(now, m_from < now ? m_from : m_from + 1);
    }

private:
    MenuModel* m_menu;
    int m_from;
    int m_before;
};

// The name, style and options: the menu without its entries, before and
// after. Typing into one field during one session merges into one step.
class HeadStep : public QUndoCommand {
public:
    // Both definitions come from head() and carry no entries, so typing into a name does not copy
    // the list into the history.
    HeadStep(MenuModel* menu, core::MenuDefinition before, core::MenuDefinition after, const QString& text,
             core::MenuField field, int session)
        : QUndoCommand(text)
        , m_menu(menu)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_field(field)
        , m_session(session)
    {
    }

    int id() const override { return HeadId; }
    void redo() override { m_menu->applyHead(m_after); }
    void undo() override { m_menu->applyHead(m_before); }

    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const HeadStep*>(other);
        // The field has to match as well as the session, and changes made without a field stay
        // separate steps.
        if (m_session == 0 || next->m_session != m_session || m_field == core::MenuField::None
            || next->m_field != m_field)
            return false;
        m_after = next->m_after;
        setObsolete(m_after == m_before);
        return true;
    }

private:
    MenuModel* m_menu;
    core::MenuDefinition m_before;
    core::MenuDefinition m_after;
    core::MenuField m_field;
    int m_session;
};

// The whole menu, before and after.
class MenuStep : public QUndoCommand {
public:
    // Unlike HeadStep, this keeps two full copies, entries included. Without an id it never
    // merges.
    MenuStep(MenuModel* menu, core::MenuDefinition before, core::MenuDefinition after, const QString& text)
        : QUndoCommand(text)
        , m_menu(menu)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }

    void redo() override { m_menu->applyMenu(m_after); }
    void undo() override { m_menu->applyMenu(m_before); }

private:
    MenuModel* m_menu;
    core::MenuDefinition m_before;
    core::MenuDefinition m_after;
};

MenuModel::MenuModel(QObject* parent) : QObject(parent), m_stack(new QUndoStack(this))
{
    connect(m_stack, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
}

MenuModel::~MenuModel()
{
    // The steps call back into this model; none may outlive it.
    m_stack->disconnect(this);
    // Clearing a modified stack reports it as clean; the disconnect before it keeps that from
    // going out as modifiedChanged during destruction.
    m_stack->clear();
}

// Counts up before returning, so the first session is 1 and 0 stays free for "never merges".
int MenuModel::newSession() { return ++m_lastSession; }

bool MenuModel::isModified() const { return !m_stack->isClean(); }

void MenuModel::markUnmodified() { m_stack->setClean(); }

void MenuModel::setDefinition(const core::MenuDefinition& menu)
{
    // The old steps describe rows and values of the former menu, so they go before the new one
    // arrives.
    m_stack->clear();
    applyMenu(menu);
    m_stack->setClean();
}

void MenuModel::replaceDefinition(const core::MenuDefinition& menu, const QString& stepName)
{
    // A push would also discard the steps waiting for redo, so an unchanged menu pushes nothing.
    if (menu == m_menu)
        return;
    m_stack->push(new MenuStep(this, m_menu, menu, stepName));
}

core::MenuDefinition MenuModel::head()
{
    // Everything but the entries, without copying them.
    std::vector<core::MenuEntry> entries;
    // The entries are set aside for the length of the copy and put back, which is why this
    // function is not const. No signal goes out in between.
    entries.swap(m_menu.Entries);
    core::MenuDefinition result = m_menu;
    entries.swap(m_menu.Entries);
    return result;
}

// `after` has to be built from head(): with entries in it, it could differ from `before` even when
// name, style and options are the same.
void MenuModel::pushHead(core::MenuDefinition after, const QString& stepName, core::MenuField field, int session)
{
    core::MenuDefinition before = head();
    if (after == before)
        return;
    m_stack->push(new HeadStep(this, std::move(before), std::move(after), stepName, field, session));
}

void MenuModel::setMenuName(const std::string& name, int session)
{
    if (name == m_menu.MenuName)
        return;
    core::MenuDefinition after = head();
    after.MenuName = name;
    pushHead(std::move(after), QStringLiteral("Menu Name"), core::MenuField::MenuName, session);
}

// One step for a part of the menu's head (style or options) changed by
// `edit`; nothing when it comes out the same.
template <typename Part>
void MenuModel::updatePart(Part core::MenuDefinition::*part, const std::function<void(Part&)>& edit,
                           const QString& stepName, core::MenuField field, int session)
{
    // The edit works on a copy, since the menu has to keep its old value until the step is pushed
    // and has recorded it.
    Part changed = m_menu.*part;
    edit(changed);
    if (changed == m_menu.*part)
        return;
    core::MenuDefinition after = head();
    after.*part = std::move(changed);
    pushHead(std::move(after), stepName, field, session);
}

void MenuModel::updateStyle(const std::function<void(core::MenuStyle&)>& edit, const QString& stepName,
                            core::MenuField field, int session)
{
    updatePart(&core::MenuDefinition::Style, edit, stepName, field, session);
}

void MenuModel::updateOptions(const std::function<void(core::MenuOptions&)>& edit, const QString& stepName,
                              core::MenuField field, int session)
{
    updatePart(&core::MenuDefinition::Options, edit, stepName, field, session);
}

void MenuModel::replaceEntries(int row, int removed, std::vector<core::MenuEntry> inserted, const QString& stepName,
                               int session, bool leftEmpty)
{
    const int count = entryCount();
    // Ranges outside the list are ignored. Comparing with count - row avoids a sum that could
    // overflow: with 5 entries and row 3, at most 2 can be removed.
    if (row < 0 || removed < 0 || row > count || removed > count - row)
        return;
    const auto first = m_menu.Entries.begin() + row;
    std::vector<core::MenuEntry> before(first, first + removed);
    if (before == inserted)
        return;
    m_stack->push(
        new ReplaceEntriesStep(this, row, std::move(before), std::move(inserted), stepName, session, leftEmpty));
}

void MenuModel::setCell(int row, int column, const std::string& text, int session)
{
    // The first text typed adds an entry at row 0. Further typing in the same session replaces
    // that entry and merges, so one undo brings back the empty list.
    if (row == 0 && entryCount() == 0) {
        if (text.empty())
            return;
        core::MenuEntry entry;
        (column == 0 ? entry.Item : entry.URL) = text;
        replaceEntries(0, 0, {entry}, QStringLiteral("Typing"), session);
        return;
    }
    if (row < 0 || row >= entryCount())
        return;
    core::MenuEntry entry = m_menu.Entries[size_t(row)];
    // Every column other than 0 means the URL.
    std::string& field = column == 0 ? entry.Item : entry.URL;
    if (field == text)
        return;
    field = text;
    replaceEntries(row, 1, {std::move(entry)}, QStringLiteral("Typing"), session);
}

void MenuModel::setEntries(std::vector<core::MenuEntry> entries)
{
    // Goes through as one replacement with no session, so views see changed, added or removed rows
    // and not a reset.
    replaceEntries(0, entryCount(), std::move(entries), QStringLiteral("Entries"));
}

void MenuModel::moveEntry(int from, int before)
{
    const int count = entryCount();
    // Placing an entry before itself or before its successor leaves it where it is, so neither
    // makes a step.
    if (from < 0 || from >= count || before < 0 || before > count || before == from || before == from + 1)
        return;
    m_stack->push(new MoveEntryStep(this, from, before));
}

void MenuModel::applyReplace(int row, int removed, const std::vector<core::MenuEntry>& inserted)
{
    emit entriesAboutToBeReplaced(row, removed, int(inserted.size()));
    auto& entries = m_menu.Entries;
    // Overwrites the rows both lists share, then erases or inserts the rest. Three entries giving
    // way to one: one is overwritten and two are erased. With equal counts the insert below gets
    // an empty range.
    const int common = std::min(removed, int(inserted.size()));
    std::copy(inserted.begin(), inserted.begin() + common, entries.begin() + row);
    if (removed > common)
        entries.erase(entries.begin() + row + common, entries.begin() + row + removed);
    else
        entries.insert(entries.begin() + row + common, inserted.begin() + common, inserted.end());
    emit entriesReplaced(row, removed, int(inserted.size()));
    emit changed();
}

void MenuModel::applyMove(int from, int before)
{
    emit entryAboutToBeMoved(from, before);
    auto& entries = m_menu.Entries;
    const auto at = [&entries](int row) { return entries.begin() + row; };
    // Only the rows between the two places shift. In A B C D, 0 before 3 rotates the first three
    // to B C A; 3 before 1 rotates the last three to D B C.
    if (before > from)
        std::rotate(at(from), at(from + 1), at(before));
    else
        std::rotate(at(before), at(from), at(from + 1));
    emit entryMoved(from, before);
    emit changed();
}

void MenuModel::applyHead(const core::MenuDefinition& head)
{
    std::vector<core::MenuEntry> entries;
    // The incoming head has no entries, so the current ones are set aside and swapped back after
    // the assignment.
    entries.swap(m_menu.Entries);
    m_menu = head;
    m_menu.Entries.swap(entries);
    emit headChanged();
    emit changed();
}

void MenuModel::applyMenu(const core::MenuDefinition& menu)
{
    // The reset encloses only the assignment; the head and general signals follow once the views
    // have closed it and can read the new menu.
    emit entriesAboutToBeReset();
    m_menu = menu;
    emit entriesReset();
    emit headChanged();
    emit changed();
}

}  // namespace valtrove::ui
