#pragma once
// The grid in which the menu entries are typed: one row per entry, an Item
// and a URL column. Every change of a cell, every added or removed row and
// clearing the list is reported through changed(), so the preview can
// follow the typing.

#include <QPersistentModelIndex>
#include <QString>
#include <QPointer>
#include <QTableView>
#include <string>
#include <vector>

#include "core/menu_definition.h"

class QLineEdit;

namespace valtrove::ui {

class EntryModel;
class EntryDelegate;

class EntryGrid : public QTableView {
    Q_OBJECT
public:
    explicit EntryGrid(QWidget* parent = nullptr);
    ~EntryGrid() override;

    // In display order, without the empty row shown when there are none.
    std::vector<core::MenuEntry> entries() const;
    // Replaces the list by "Item=URL" lines, in one go.
    void setEntryLines(const std::vector<std::string>& lines);
    void clearEntries();
    // Shows the one empty row when there are no entries, and redraws.
    void syncRowCount();
    int entryCount() const;
    // Marks cells with a problem: a warning icon, the text as tooltip.
    // Replaces the marks set before. Column 0 is Item, 1 is URL.
    struct CellProblem {
        int row;
        int column;
        QString text;
    };
    void setProblems(const std::vector<CellProblem>& problems);

public slots:
    // Reuses an empty current entry at the end, else appends one, then
    // edits the Item cell of the last row.
    void addEntry();
    // Deletes the current row, but never the only entry.
    void deleteEntry();

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class EntryDelegate;
    void editorOpened(QLineEdit* editor, const QModelIndex& index);
    void cellTextEdited(QLineEdit* editor, const QPersistentModelIndex& index, const QString& text);
    void commitCell(const QModelIndex& index, const QString& text);
    void escapeInEditor(QLineEdit* editor);
    void reportEqualsSign(const QPersistentModelIndex& index);

    bool isEmptyEntry(int row) const;
    void insertEntryAt(int row);
    void removeEntryAt(int row);
    void moveTo(int row, int column);

    EntryModel* m_model;
    EntryDelegate* m_delegate;
    bool m_busy = false;  // rows change under the program's control: no clean-up
    // The cell being edited and its text when editing began, for Esc.
    QPointer<QLineEdit> m_editor;
    QPersistentModelIndex m_editIndex;
    QString m_editOriginal;
    bool m_editStartedOnEmptyRow = false;
};

}  // namespace valtrove::ui
