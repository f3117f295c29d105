#pragma once
// The grid in which the menu entries are typed: one row per entry, an Item
// and a URL column. It is a view of an EntryListModel: every key, paste and
// drag that changes the entries asks the model, and the rows follow the
// model's reports. Every change of a cell, every added or removed row and
// clearing the list is reported through changed(), so the preview can
// follow the typing. The texts typed into one cell while its editor is open
// are one step of the model's history.
//
// A cell never holds a line break or a tab: pasting several lines adds one
// entry per line, and a break or tab within a single line becomes a space.
//
// An entry is moved with Ctrl+Up and Ctrl+Down, or dragged by one of its
// cells to another place in the list. Only rows dragged within this grid
// are dropped; other drops (text from elsewhere) are refused.

#include <QPersistentModelIndex>
#include <QString>
#include <QPointer>
#include <QIcon>
#include <QTableView>
#include <string>
#include <vector>

#include "core/menu_check.h"
#include "core/menu_definition.h"

class QLineEdit;
class QTimer;

namespace valtrove::ui {

class EntryListModel;
class EntryDelegate;
class LineEditSession;

class EntryGrid : public QTableView {
    Q_OBJECT
public:
    // The grid shows and changes `model`, and becomes its parent when it
    // has none.
    explicit EntryGrid(EntryListModel* model, QWidget* parent = nullptr);
    ~EntryGrid() override;

    // In display order, without the empty row shown when there are none.
    std::vector<core::MenuEntry> entries() const;
    // Replaces the list by "Item=URL" lines, in one go.
    void setEntryLines(const std::vector<std::string>& lines);
    // Replaces the list by these entries, in one go, texts as they are: a
    // caption may hold "=" here (read from a page), and is kept whole.
    void setEntries(std::vector<core::MenuEntry> entries);
    void clearEntries();
    // Shows the one empty row when there are no entries, and redraws.
    void syncRowCount();
    int entryCount() const;
    // Marks cells with a problem: an icon for the gravest level (error,
    // warning or note), the texts as tooltip. Replaces the marks set before.
    // Column 0 is Item, 1 is URL.
    struct CellProblem {
        int row;
        int column;
        QString text;
        core::ProblemLevel level = core::ProblemLevel::Warning;
    };
    // The icon that marks a problem of this level.
    static QIcon problemIcon(core::ProblemLevel level);
    void setProblems(const std::vector<CellProblem>& problems);
    using QTableView::edit;

public slots:
    // Reuses an empty current entry at the end, else appends one, then
    // edits the Item cell of the last row.
    void addEntry();
    // Deletes the current row, but never the only entry.
    void deleteEntry();
    // Moves the current entry one row up or down; it stays current.
    void moveEntryUp();
    void moveEntryDown();

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class EntryDelegate;
    void editorOpened(QLineEdit* editor, LineEditSession* session, const QModelIndex& index);
    void cellTextEdited(QLineEdit* editor, const QPersistentModelIndex& index, const QString& text);
    void commitCell(const QModelIndex& index, const QString& text);
    void escapeInEditor(QLineEdit* editor);
    // Shows the message; for a cell being typed into, opens its editor
    // again afterwards with the caret at `caret`.
    void reportEqualsSign(const QPersistentModelIndex& index, int caret = -1);
    // Ctrl+V on the current cell, or in its open editor.
    void paste(QLineEdit* editor);
    void pasteEntries(const std::vector<core::MenuEntry>& pasted);
    // True when the current cell is the first (backwards) or the last one.
    bool atEdge(bool forwards) const;

    bool isEmptyEntry(int row) const;
    void insertEntryAt(int row);
    // `leftEmpty`: an empty entry the author left, as opposed to a deletion.
    void removeEntryAt(int row, bool leftEmpty = false);
    void moveTo(int row, int column);
    void moveEntry(int by);
    // Moves the entry at `from` so that it stands before the entry now at
    // `before` (the end when that is the entry count), keeps it current and
    // reports one change. False when nothing moved.
    bool moveEntryTo(int from, int before);
    // Where a drop at `pos` in the viewport puts a dragged entry, as for
    // moveEntryTo: before the row under it, or after it in its lower half.
    int dropPosition(const QPoint& pos) const;
    // The columns share the grid's width: the Item column its share (the
    // classic 111 of 303, or what the author dragged it to), the URL column
    // the rest, so the grid needs no horizontal scroll bar.
    void fitColumns();

    EntryListModel* m_model;
    EntryDelegate* m_delegate;
    QTimer* m_clickEdit;  // opens the editor a click on the current cell asked for
    EditTrigger m_lastTrigger = NoEditTriggers;
    bool m_busy = false;    // rows change under the program's control: no clean-up
    int m_dropBefore = -1;  // where a row dragged over the grid would go, as for moveEntryTo
    // The cell being edited and its text when editing began, for Esc.
    QPointer<QLineEdit> m_editor;
    QPointer<LineEditSession> m_editSession;
    QPersistentModelIndex m_editIndex;
    QString m_editOriginal;
    bool m_editStartedOnEmptyRow = false;
    double m_itemShare = 111.0 / 303.0;  // the Item column's share of the width
    int m_fittedItemWidth = -1;          // the width fitColumns() gave it last
};

}  // namespace valtrove::ui
