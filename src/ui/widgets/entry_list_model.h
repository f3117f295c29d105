#pragma once
// What the entry grid shows and changes: a table of menu entries, Item and
// URL, behind which some owner keeps the entries (the builder's menu). The
// grid reads the cells here and asks for every change here; the owner
// carries it out and reports it back as the rows' changes.
//
// With no entries the table still shows one row, empty and not yet an
// entry: typing into it makes the first entry.

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QString>
#include <string>
#include <vector>

#include "core/menu_check.h"
#include "core/menu_definition.h"

namespace valtrove::ui {

class EntryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ItemColumn = 0;
    static constexpr int UrlColumn = 1;

    using QAbstractTableModel::QAbstractTableModel;

    // The entries, as the owner keeps them.
    virtual int entryCount() const = 0;
    virtual const core::MenuEntry& entryAt(int row) const = 0;

    // Changes, each one step of the owner's history. Replaces `removed`
    // entries from `row` on by `inserted`; `session` as for cell texts;
    // `leftEmpty` for an empty entry the author left behind.
    virtual void replaceEntries(int row, int removed, std::vector<core::MenuEntry> inserted, const QString& stepName,
                                int session = 0, bool leftEmpty = false) = 0;
    virtual void moveEntry(int from, int before) = 0;
    // A new editing session: the texts typed into one cell editor while it
    // is open, given the same session, make one step.
    virtual int newSession() = 0;

    // True when the cell's text changed. Typing into the one row shown
    // when there are no entries makes it the first entry.
    bool setCellText(int row, int column, const QString& text, int session);
    void insertEntries(int row, std::vector<core::MenuEntry> entries, const QString& stepName);
    void removeEntry(int row, const QString& stepName, bool leftEmpty = false);
    void setEntries(std::vector<core::MenuEntry> entries);

    bool isEntry(int row) const { return row >= 0 && row < entryCount(); }
    bool isEmptyEntry(int row) const;
    // The cell's text as held (UTF-8); empty for the non-entry row.
    const std::string& bytes(int row, int column) const;
    QString text(int row, int column) const { return QString::fromStdString(bytes(row, column)); }

    // Marks cells with a problem text; see EntryGrid::setProblems.
    // The gravest level of each marked cell decides its icon.
    void setProblems(QHash<quint64, QString> marks, QHash<quint64, core::ProblemLevel> levels);
    static QIcon problemIcon(core::ProblemLevel level);
    static quint64 cellKey(int row, int column) { return (quint64(quint32(row)) << 1) | quint64(column & 1); }
    const QHash<quint64, QString>& problems() const { return m_problems; }

    // Names the grid whose rows are dragged, so only it takes them back.
    void setDragOwner(const QByteArray& owner) { m_owner = owner; }
    // The entry dragged from this grid, or -1 for anything else.
    int draggedRow(const QMimeData* data) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&) const override;
    // The grid moves a dropped row itself (see EntryGrid::dropEvent).
    bool dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) override { return false; }

    // The text as a cell shows it: its first few thousand characters and
    // an ellipsis when there are more.
    static QString shownText(const std::string& text);
    // True when a cell editor can hold the whole text.
    static bool fitsEditor(const std::string& text);
    // The longest text the cell editor takes.
    static constexpr qsizetype EditedChars = 32767;

    // True while the rows change on the owner's report: the view's current
    // cell moves then without the author moving it.
    bool isChanging() const { return m_changing; }

signals:
    // Once for every change of the entries.
    void entriesChanged();

protected:
    void setChanging(bool on) { m_changing = on; }

private:
    bool m_changing = false;
    QByteArray m_owner;
    QHash<quint64, QString> m_problems;
    QHash<quint64, core::ProblemLevel> m_levels;
};

}  // namespace valtrove::ui
