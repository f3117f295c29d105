/*
 * Checks the grid that edits a menu's entries, each a caption with a URL, by sending it the key,
 * mouse, drag and clipboard events a user would cause. Results are read back as "caption=url"
 * lines, often together with the current row, the number of changed signals and the steps in the
 * undo history. The signal spy is attached after the entries are loaded, so its count covers just
 * the action under test. Answers to message boxes have to be queued before the key that raises the
 * box, and the messages are collected afterwards. Keys go to whatever widget has the focus, so the
 * grid's window must be active first.
 */
#include <QScrollBar>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QUndoStack>

#include "core/menu_definition.h"
#include "test_support.h"
#include "ui/dropdown/entry_table_model.h"
#include "ui/dropdown/menu_model.h"
#include "ui/widgets/entry_grid.h"

using valtrove::ui::Dialogs;
using valtrove::ui::EntryGrid;

namespace {

// A grid over a menu of its own, as the builder has it.
EntryGrid* newGrid(QWidget* parent = nullptr)
{
    auto* menu = new valtrove::ui::MenuModel;
    auto* grid = new EntryGrid(new valtrove::ui::EntryTableModel(menu), parent);
    // The menu is needed before the grid exists, so it can get its parent only now. As a child of
    // the grid it is deleted with it, and historyOf finds it there.
    menu->setParent(grid);
    return grid;
}

// Relies on newGrid having made the menu a child of the grid, since findChild looks only among the
// grid's descendants.
QUndoStack* historyOf(EntryGrid& grid) { return grid.findChild<valtrove::ui::MenuModel*>()->undoStack(); }

// Reads the entries themselves and not the cells, so a text that a cell shows cut is returned
// whole. The empty row shown when there are no entries gives no line, while an added entry that is
// still empty gives "=".
QStringList linesOf(const EntryGrid& grid)
{
    QStringList lines;
    for (const auto& entry : grid.entries())
        lines << QString::fromStdString(valtrove::core::EntryToLine(entry));
    return lines;
}

// Converts to the UTF-8 strings that the grid takes and hands over all lines in one call, so that
// loading counts as one change and not one per line.
void load(EntryGrid& grid, const QStringList& lines)
{
    std::vector<std::string> raw;
    for (const QString& line : lines)
        raw.push_back(line.toStdString());
    grid.setEntryLines(raw);
}

// Keys go where the user's keys would go: to the focused widget.
void type(const QString& text)
{
    // The focused widget is looked up again for each letter, because the first one may open an
    // editor that then takes the focus: of "abc" the grid gets the a, the editor the b and c. Only
    // Latin-1 characters can be typed this way.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// While a cell is being edited the focus is in its editor, so the key arrives there and not at the
// grid. Tests of the grid's commands during an edit depend on this.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Tells an open cell editor by the focus alone: null means that no line edit has the focus, which
// is how the tests see that an editor was closed. In a window with other line edits it would
// return those as well.
QLineEdit* cellEditor() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

// What a drag over the grid's rows and its drop at `pos` in the viewport
// get back: whether entering, moving and dropping were accepted, each. As
// in a real drag, the drop reaches the grid only once it took the entering.
struct DropAnswer {
    bool entered = false;
    bool moved = false;
    bool dropped = false;
};

DropAnswer dragOnto(EntryGrid& grid, const QMimeData* data, QPoint pos)
{
    QWidget* viewport = grid.viewport();
    DropAnswer answer;
    // The order matters: Qt hands the move and the drop to the widget that accepted the entering.
    // All three are sent without looking at the answers before them, so a refusal shows as false
    // in its own field.
    QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    answer.entered = enter.isAccepted();
    QDragMoveEvent move(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    answer.moved = move.isAccepted();
    QDropEvent drop(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    answer.dropped = drop.isAccepted();
    return answer;
}

// A point in the upper or lower part of a row, or below the last row.
QPoint rowPoint(const EntryGrid& grid, int row, const QString& where)
{
    // A row past the end is taken as the last one. The points for "upper" and "lower" lie two
    // pixels inside the cell's edges, clearly in one half of the row; "below" lies 20 pixels under
    // the cell, which is free space only if the row is the last one and the viewport is tall
    // enough.
    const QRect cell = grid.visualRect(grid.model()->index(std::min(row, grid.model()->rowCount() - 1), 0));
    if (where == "below")
        return QPoint(cell.center().x(), cell.bottom() + 20);
    return QPoint(cell.center().x(), where == "upper" ? cell.top() + 2 : cell.bottom() - 2);
}

}  // namespace

// A test with a _data partner runs once for each row of that table, with init and cleanup around
// each run. No entries, history or open editor are carried from one row to the next, but the
// clipboard is shared, so tests that paste set it themselves.
class TestEntryGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<EntryGrid> grid;

    // Opens the cell's editor with the caret at the end of its text.
    QLineEdit* editCell(int row, int column)
    {
        grid->setCurrentIndex(grid->model()->index(row, column));
        press(Qt::Key_F2);
        QLineEdit* editor = cellEditor();
        if (editor) {
            // An editor may open with its text selected, and the next letter would then replace
            // it. Without a selection and with the caret at the end, typing appends: "Ab" and then
            // "Men" gives "AbMen".
            editor->deselect();
            editor->end(false);
        }
        return editor;
    }

private slots:
    void init()
    {
        // Without a parent the grid is a window of its own, which is what can be shown and made
        // active below.
        grid.reset(newGrid());
        grid->resize(309, 245);
        grid->show();
        // Until a window is active QApplication::focusWidget() is null, and type and press would
        // have no widget to send their keys to.
        QVERIFY(QTest::qWaitForWindowActive(grid.get()));
        grid->setFocus();
        // Drops messages left by an earlier test, so that a test counts only its own.
        Dialogs::takeMessages();
    }
    // Also runs after a test that has already released the grid itself; resetting an empty pointer
    // does nothing.
    void cleanup() { grid.reset(); }

    void titleRowAndColumns()
    {
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Item"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("URL"));
        // The classic share of the width, and no horizontal scroll bar.
        const int width = grid->viewport()->width();
        // The share is worked out in whole pixels: a width of 900 gives 900 * 111 / 303 = 329, cut
        // down from 329.7. The tolerance of one pixel lets the grid round the other way.
        QVERIFY2(qAbs(grid->columnWidth(0) - width * 111 / 303) <= 1,
                 qPrintable(QString::number(grid->columnWidth(0))));
        // The URL column takes exactly what the Item column leaves. One pixel more would be enough
        // to bring up the horizontal scroll bar.
        QCOMPARE(grid->columnWidth(0) + grid->columnWidth(1), width);
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        QVERIFY(grid->verticalHeader()->isHidden());
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        QVERIFY(!grid->verticalHeader()->sectionsMovable());
    }

    // The columns grow and shrink with the grid, the Item column keeping its
    // share, also the share the author dragged it to; typing a long URL
    // never scrolls the Item column out of view.
    void columnsShareTheWidth()
    {
        grid->resize(900, 245);
        // The columns may follow the new size only once events have run, so the comparison is
        // retried instead of made at once.
        QTRY_COMPARE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
        QVERIFY(qAbs(grid->columnWidth(0) - grid->viewport()->width() * 111 / 303) <= 1);
        // Sets the Item column to half of the width. At the next size it must be half of the new
        // width, neither the old number of pixels nor the share of 111 / 303 it started with.
        grid->horizontalHeader()->resizeSection(0, grid->viewport()->width() / 2);  // as a drag does
        grid->resize(500, 245);
        QTRY_COMPARE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
        QVERIFY(qAbs(grid->columnWidth(0) - grid->viewport()->width() / 2) <= 1);

        grid->setCurrentIndex(grid->model()->index(0, 1));
        // 300 letters are much wider than the URL column, the case in which a view would scroll
        // sideways to keep the caret or the cell in sight. The offset must still be 0 when the
        // edit is closed.
        QTest::keyClicks(grid.get(), QString(300, QLatin1Char('u')));
        QTest::keyClick(grid->focusWidget(), Qt::Key_Return);
        QCOMPARE(grid->horizontalScrollBar()->value(), 0);
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        QCOMPARE(grid->columnViewportPosition(0), 0);
    }

    void linesLoadInOneGoAndReadBack()
    {
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        // The four lines cover the ways a line is split: a caption without URL, a URL that has an
        // equals sign itself, a line without any, and text outside ASCII. Only the first equals
        // sign splits, so "Docs=page.php?id=3" gives "Docs" and "page.php?id=3"; a line without
        // one is all URL.
        load(*grid, {"[Select Item]=", "Docs=page.php?id=3", "index.html", "Caf\u00e9=\u00fc.htm"});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(grid->entryCount(), 4);
        QCOMPARE(grid->model()->rowCount(), 4);
        const auto entries = grid->entries();
        QCOMPARE(entries[1].Item, std::string("Docs"));
        QCOMPARE(entries[1].URL, std::string("page.php?id=3"));
        QCOMPARE(entries[2].Item, std::string());
        QCOMPARE(entries[2].URL, std::string("index.html"));
        // The entries hold UTF-8, where the accented letter takes two bytes, while the model
        // returns the same caption as a QString.
        QCOMPARE(entries[3].Item, std::string("Caf\xc3\xa9"));
        QCOMPARE(grid->model()->index(3, 0).data().toString(), QStringLiteral("Caf\u00e9"));

        grid->clearEntries();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(grid->entryCount(), 0);
        QCOMPARE(grid->model()->rowCount(), 1);  // the empty row that is not an entry
    }

    void typingIntoTheEmptyRowMakesAnEntry()
    {
        grid->clearEntries();
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        type("abc");  // the first key starts the edit
        // One signal for each letter. Turning the empty row into an entry is part of the first
        // letter's change and must not be reported separately. The Tab that follows changes no
        // entry, so the next letter makes it four.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(linesOf(*grid), QStringList{"abc="});
        press(Qt::Key_Tab);
        type("x");
        QCOMPARE(changed.count(), 4);
        QCOMPARE(linesOf(*grid), QStringList{"abc=x"});
    }

    void everyKeystrokeIsReported()
    {
        load(*grid, {"Home=index.htm"});
        QLineEdit* editor = editCell(0, 1);
        QVERIFY(editor);
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        editor->setCursorPosition(0);
        type("x/");
        press(Qt::Key_Backspace);
        // Two letters and one Backspace make three changes. Had the grid set the editor's text
        // anew after a change, the caret would have jumped to the end, at 10, instead of staying
        // at 1 behind the x.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(linesOf(*grid), QStringList{"Home=xindex.htm"});
        QCOMPARE(editor->cursorPosition(), 1);  // the caret stays where the user types
        press(Qt::Key_Left);
        press(Qt::Key_Right);
        QCOMPARE(changed.count(), 3);
    }

    void equalsSignInItemIsRefused_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("messages");
        // The number in the last column is both how many answers are queued and how many messages
        // must appear.
        QTest::newRow("typed") << 0 << "="
                               << ""
                               << "Ab=u" << 1;
        // Only the equals signs are dropped, each with its own message; the letters between them
        // stay, so "Ab" becomes "Abxy" with two messages.
        QTest::newRow("each keystroke") << 0 << "x=y="
                                        << ""
                                        << "Abxy=u" << 2;
        // A pasted text with an equals sign is refused as a whole, not stripped of the sign: "Ab"
        // stays "Ab" and does not become "Abpq".
        QTest::newRow("pasted") << 0 << ""
                                << "p=q"
                                << "Ab=u" << 1;
        QTest::newRow("url takes it") << 1 << "?a=b"
                                      << ""
                                      << "Ab=u?a=b" << 0;
    }
    void equalsSignInItemIsRefused()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(int, messages);
        // Each message box uses up one queued answer, so they must be there before the typing
        // starts. That none is left at the end shows that no expected box was missed.
        for (int i = 0; i < messages; ++i)
            Dialogs::setNextAnswer(QMessageBox::Ok);
        load(*grid, {"Ab=u"});
        QLineEdit* editor = editCell(0, column);
        QVERIFY(editor);
        type(typed);
        if (!pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(pasted);
            press(Qt::Key_V, Qt::ControlModifier);
        }
        QTEST(linesOf(*grid).value(0), "line");
        // The refused sign must be gone from the editor too, otherwise the editor would show a
        // text that the entry does not have.
        QCOMPARE(editor->text(), grid->model()->index(0, column).data().toString());
        // The message can come later than the key that caused it, so events are run before the
        // messages are collected.
        QCoreApplication::processEvents();
        const auto shown = Dialogs::takeMessages();
        QCOMPARE(int(shown.size()), messages);
        QCOMPARE(Dialogs::pendingAnswers(), 0);
        for (const auto& message : shown) {
            QCOMPARE(message.icon, QMessageBox::Critical);
            QCOMPARE(message.title, QStringLiteral("Valtrove"));
            QCOMPARE(message.text, QStringLiteral("Key may not contain equals sign (\"=\")"));
        }
    }

    // The message box takes the focus, which closes the cell editor. Once
    // it is gone the editor is open again on the caption typed so far, and
    // typing goes on after it.
    void equalsSignMessageThenTypingGoesOn_data()
    {
        QTest::addColumn<bool>("boxTakesFocus");
        QTest::newRow("box takes the focus") << true;
        QTest::newRow("editor keeps the focus") << false;
    }
    void equalsSignMessageThenTypingGoesOn()
    {
        QFETCH(bool, boxTakesFocus);
        load(*grid, {"Ab=u"});
        QVERIFY(editCell(0, 0));
        Dialogs::setNextAnswer(QMessageBox::Ok);
        type("Men=");
        if (boxTakesFocus) {
            // Stands in for the box taking the focus. The check after it makes sure that the
            // editor is really closed, so that the one found later must have been opened again.
            QApplication::focusWidget()->clearFocus();
            QVERIFY(!cellEditor());
        }
        QCoreApplication::processEvents();
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        QLineEdit* editor = cellEditor();
        QVERIFY(editor);
        // "Ab" with "Men" typed behind it, without the refused sign. The caret has to be at 5 with
        // nothing selected, since a selection would make the next letter replace the caption
        // instead of completing it to "AbMenu".
        QCOMPARE(editor->text(), QStringLiteral("AbMen"));
        QVERIFY(!editor->hasSelectedText());
        QCOMPARE(editor->cursorPosition(), 5);
        type("u");
        QCOMPARE(linesOf(*grid), QStringList{"AbMenu=u"});
    }

    // Each change of the entries is one step of the menu's history; undo
    // puts the lines back, redo makes the change again.
    void everyChangeIsOneStep_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("after");  // empty: no step at all
        // The expected lines all start from "Ab=1" and "C=2", the entries that the test loads.
        // Three letters typed in one edit must still make a single step.
        QTest::newRow("typing into a cell") << "type" << QStringList{"Ab=1xyz", "C=2"};
        QTest::newRow("ctrl+delete") << "ctrl+delete" << QStringList{"C=2"};
        QTest::newRow("delete button") << "delete" << QStringList{"C=2"};
        QTest::newRow("insert, then a caption") << "insert" << QStringList{"N=", "Ab=1", "C=2"};
        QTest::newRow("add button, then a caption") << "add" << QStringList{"Ab=1", "C=2", "N="};
        QTest::newRow("paste of lines") << "paste" << QStringList{"Ab=1", "P=p", "Q=q", "C=2"};
        QTest::newRow("move") << "move" << QStringList{"C=2", "Ab=1"};
        QTest::newRow("added and left empty") << "add-leave" << QStringList{};
        QTest::newRow("typing undone with esc") << "type-esc" << QStringList{};
    }
    void everyChangeIsOneStep()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, after);
        const QStringList before{"Ab=1", "C=2"};
        load(*grid, before);
        QUndoStack* history = historyOf(*grid);
        // Counted after loading, so that whatever loading leaves in the history does not matter to
        // the checks below.
        const int steps = history->count();
        if (change == "type" || change == "type-esc") {
            QVERIFY(editCell(0, 1));
            type("xyz");
            // Return keeps the edit as one step for all three letters. Esc takes the letters back
            // and must leave no step, although they were already written into the entry while
            // typing.
            press(change == "type" ? Qt::Key_Return : Qt::Key_Escape);
        } else if (change == "ctrl+delete") {
            grid->setCurrentIndex(grid->model()->index(0, 0));
            press(Qt::Key_Delete, Qt::ControlModifier);
        } else if (change == "delete") {
            grid->setCurrentIndex(grid->model()->index(0, 0));
            grid->deleteEntry();
        } else if (change == "insert") {
            grid->setCurrentIndex(grid->model()->index(0, 0));
            press(Qt::Key_Insert);
            type("N");
            press(Qt::Key_Return);
        } else if (change == "add" || change == "add-leave") {
            grid->addEntry();
            if (change == "add")
                type("N");
            // Return closes the editor and Up leaves the row. An added row that is still empty is
            // removed by that, and neither its adding nor its removal may remain as a step; with
            // the N typed, the row stays.
            press(Qt::Key_Return);
            press(Qt::Key_Up);
        } else if (change == "paste") {
            grid->setCurrentIndex(grid->model()->index(0, 0));
            QGuiApplication::clipboard()->setText("P\tp\nQ\tq");
            press(Qt::Key_V, Qt::ControlModifier);
        } else if (change == "move") {
            grid->setCurrentIndex(grid->model()->index(1, 0));
            press(Qt::Key_Up, Qt::ControlModifier);
        }
        // An empty list in the table does not mean that no entries are left: lines and history
        // must be just as before, and there is nothing to undo.
        if (after.isEmpty()) {
            QCOMPARE(linesOf(*grid), before);
            QCOMPARE(history->count(), steps);
            return;
        }
        // An inserted or added entry and its first caption make two steps.
        const int made = change == "insert" || change == "add" ? 2 : 1;
        QCOMPARE(linesOf(*grid), after);
        QCOMPARE(history->count(), steps + made);
        // Undoes exactly the steps made. For an inserted entry the first undo takes back its
        // caption and the second the row itself; redo then has to go through both again.
        for (int i = 0; i < made; ++i)
            history->undo();
        QCOMPARE(linesOf(*grid), before);
        for (int i = 0; i < made; ++i)
            history->redo();
        QCOMPARE(linesOf(*grid), after);
    }

    void itemsMayRepeat()
    {
        load(*grid, {"A=1"});
        grid->addEntry();
        type("A");
        // Captions need not be unique. The second "A" stands beside the first without a message,
        // so an entry can only be identified by its row.
        QCOMPARE(linesOf(*grid), (QStringList{"A=1", "A="}));
        QVERIFY(Dialogs::takeMessages().isEmpty());
    }

    void addTwiceWithoutTypingAddsOneRow_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("after entries") << QStringList{"A=1", "B=2"};
        QTest::newRow("no entries") << QStringList{};
    }
    void addTwiceWithoutTypingAddsOneRow()
    {
        QFETCH(QStringList, lines);
        load(*grid, lines);
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        grid->addEntry();
        grid->addEntry();
        // The second call finds the row of the first still empty and uses it again, so there is
        // one change and one new "=" line. Without any entries the row shown as a placeholder
        // becomes the new entry, at index 0.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(linesOf(*grid), lines + QStringList{"="});
        QCOMPARE(grid->currentIndex(), grid->model()->index(int(lines.size()), 0));
        QVERIFY(cellEditor());
    }

    void addedRowLeftEmptyDisappears()
    {
        load(*grid, {"A=1"});
        grid->addEntry();
        // An added row counts as an entry from the start, even while it is empty. It is removed
        // only when the current cell leaves it, and that removal is reported as one change.
        QCOMPARE(grid->entryCount(), 2);
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        press(Qt::Key_Up);
        QCOMPARE(linesOf(*grid), QStringList{"A=1"});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(grid->currentIndex().row(), 0);
    }

    void deleteButton_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("currentAfter");
        // The only entry cannot be deleted, so nothing changes and no signal is sent.
        QTest::newRow("single entry stays") << QStringList{"A=1"} << 0 << QStringList{"A=1"} << 0;
        // The current row keeps its number, so after deleting B in row 1 the current entry is C.
        // Only when the last row goes does the number drop: deleting row 2 of three makes row 1
        // current.
        QTest::newRow("middle") << QStringList{"A=", "B=", "C="} << 1 << QStringList{"A=", "C="} << 1;
        QTest::newRow("first") << QStringList{"A=", "B="} << 0 << QStringList{"B="} << 0;
        QTest::newRow("last") << QStringList{"A=", "B=", "C="} << 2 << QStringList{"A=", "B="} << 1;
    }
    void deleteButton()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, row);
        QFETCH(QStringList, after);
        load(*grid, lines);
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        grid->deleteEntry();
        QCOMPARE(linesOf(*grid), after);
        QTEST(grid->currentIndex().row(), "currentAfter");
        QCOMPARE(changed.count(), after == lines ? 0 : 1);
    }

    void keys_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("currentAfter");
        // Keys and modifiers are stored as plain integers in the table and turned back into their
        // Qt types when the key is pressed.
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const QStringList abc{"A=", "B=", "C="};
        QTest::newRow("ctrl+delete keeps the only entry")
            << QStringList{"A=1"} << 0 << int(Qt::Key_Delete) << ctrl << QStringList{"A=1"} << 0;
        QTest::newRow("ctrl+delete") << abc << 1 << int(Qt::Key_Delete) << ctrl << QStringList{"A=", "C="} << 1;
        // Without Ctrl the key neither removes the row nor clears its caption.
        QTest::newRow("plain delete keeps rows") << abc << 1 << int(Qt::Key_Delete) << none << abc << 1;
        // The new row takes the place of the current one, which moves down: inserting at row 1
        // leaves row 1 current, and B is then in row 2.
        QTest::newRow("insert above") << abc << 1 << int(Qt::Key_Insert) << none << QStringList{"A=", "=", "B=", "C="}
                                      << 1;
        // A row with a URL but no caption is not empty, so it is not removed, yet no row can be
        // added from it either. Down on the last row follows the same rule.
        QTest::newRow("insert needs an item")
            << QStringList{"A=", "=x"} << 1 << int(Qt::Key_Insert) << none << QStringList{"A=", "=x"} << 1;
        // Only on the last row does Down make an entry; row 3 is the new one behind rows 0 to 2.
        // Elsewhere it just moves.
        QTest::newRow("down on last appends") << abc << 2 << int(Qt::Key_Down) << none << abc + QStringList{"="} << 3;
        QTest::newRow("down on last needs an item")
            << QStringList{"A=", "=x"} << 1 << int(Qt::Key_Down) << none << QStringList{"A=", "=x"} << 1;
        QTest::newRow("down elsewhere moves") << abc << 0 << int(Qt::Key_Down) << none << abc << 1;
        // The current cell goes along with the moved entry, so C goes from row 2 to row 1 and can
        // be moved on with the same key.
        QTest::newRow("ctrl+up moves the entry up")
            << abc << 2 << int(Qt::Key_Up) << ctrl << QStringList{"A=", "C=", "B="} << 1;
        QTest::newRow("ctrl+down moves the entry down")
            << abc << 0 << int(Qt::Key_Down) << ctrl << QStringList{"B=", "A=", "C="} << 1;
        QTest::newRow("ctrl+up on the first stays") << abc << 0 << int(Qt::Key_Up) << ctrl << abc << 0;
        QTest::newRow("ctrl+down on the last stays") << abc << 2 << int(Qt::Key_Down) << ctrl << abc << 2;
        QTest::newRow("an empty entry does not move")
            << QStringList{"A=", "="} << 1 << int(Qt::Key_Up) << ctrl << QStringList{"A=", "="} << 1;
        // The empty row disappears and the entry below it moves up into its place, so row 1 is
        // still current but is now B.
        QTest::newRow("esc removes empty row")
            << QStringList{"A=", "=", "B="} << 1 << int(Qt::Key_Escape) << none << QStringList{"A=", "B="} << 1;
        QTest::newRow("esc keeps filled row") << abc << 1 << int(Qt::Key_Escape) << none << abc << 1;
        QTest::newRow("leaving an empty row removes it")
            << QStringList{"A=", "=", "B="} << 1 << int(Qt::Key_Up) << none << QStringList{"A=", "B="} << 0;
        // Down goes from row 1 to B in row 2, and removing the empty row then shifts B up, so the
        // current row ends as 1 again.
        QTest::newRow("leaving downwards")
            << QStringList{"A=", "=", "B="} << 1 << int(Qt::Key_Down) << none << QStringList{"A=", "B="} << 1;
    }
    void keys()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, after);
        load(*grid, lines);
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(linesOf(*grid), after);
        QTEST(grid->currentIndex().row(), "currentAfter");
        // The model has one row for each entry, and still one when there are none. A removed entry
        // whose row stayed in the view would show up here.
        QCOMPARE(grid->model()->rowCount(), std::max<int>(1, after.size()));
        QCOMPARE(changed.count(), after == lines ? 0 : 1);
    }

    void keysWorkWhileEditing()
    {
        load(*grid, {"A=", "B="});
        editCell(1, 0);
        type("b");
        // Down inside the editor of the last row keeps the typed text and appends a row, just as
        // it does on a cell that is not being edited.
        press(Qt::Key_Down);
        QCOMPARE(linesOf(*grid), (QStringList{"A=", "Bb=", "="}));
        QCOMPARE(grid->currentIndex().row(), 2);
        editCell(2, 0);
        type("c");
        // Attached after the c was typed, so the one change counted is the move alone. The move
        // must take the typed caption with it, as "c=" in row 1.
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        press(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(linesOf(*grid), (QStringList{"A=", "c=", "Bb="}));
        QCOMPARE(changed.count(), 1);
        // The same commands stand in the grid's context menu.
        QCOMPARE(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList names;
        for (QAction* action : grid->actions())
            names << action->objectName();
        // The exact list and its order are checked, so another action on the grid needs its name
        // added here.
        QCOMPARE(names, (QStringList{"MoveEntryUp1", "MoveEntryDown1"}));
        grid->findChild<QAction*>("MoveEntryDown1")->trigger();
        QCOMPARE(linesOf(*grid), (QStringList{"A=", "Bb=", "c="}));
        QCOMPARE(grid->currentIndex().row(), 2);
    }

    // A row dragged by one of its cells and dropped between two others, as
    // the view gets it: the model's data for the dragged cell, dropped at a
    // point of the viewport.
    void dragAndDrop_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("dropRow");
        QTest::addColumn<QString>("where");  // "upper" or "lower" part of dropRow, or "below" the rows
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("currentAfter");
        const QStringList abcd{"A=1", "B=2", "C=3", "D=4"};
        // The lower part of row 2 means the gap behind it, position 3. The dragged row 0 leaves a
        // place above that gap, so the entry ends at 3 - 1 = 2. The upper part of row 2 is gap 2
        // and gives row 1.
        QTest::newRow("down, onto the lower part of a row")
            << 0 << 0 << 2 << "lower" << QStringList{"B=2", "C=3", "A=1", "D=4"} << 2;
        QTest::newRow("down, onto the upper part of a row")
            << 0 << 1 << 2 << "upper" << QStringList{"B=2", "A=1", "C=3", "D=4"} << 1;
        // Going up, the entry is taken out from behind the gap, so nothing shifts: gap 1 is also
        // the final row.
        QTest::newRow("up") << 3 << 0 << 1 << "upper" << QStringList{"A=1", "D=4", "B=2", "C=3"} << 1;
        QTest::newRow("up to the first place")
            << 2 << 1 << 0 << "upper" << QStringList{"C=3", "A=1", "B=2", "D=4"} << 0;
        QTest::newRow("to the last place") << 1 << 0 << 3 << "lower" << QStringList{"A=1", "C=3", "D=4", "B=2"} << 3;
        QTest::newRow("below the rows") << 0 << 1 << 3 << "below" << QStringList{"B=2", "C=3", "D=4", "A=1"} << 3;
        // Both gaps around the dragged row mean its present place: the lower part of row 1 and the
        // upper part of row 2 are the same gap 2, and 2 - 1 = 1.
        QTest::newRow("onto itself") << 1 << 0 << 1 << "lower" << abcd << 1;
        QTest::newRow("just below itself") << 1 << 0 << 2 << "upper" << abcd << 1;
    }
    void dragAndDrop()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, dropRow);
        QFETCH(QString, where);
        QFETCH(QStringList, after);
        const QStringList abcd{"A=1", "B=2", "C=3", "D=4"};
        grid->resize(309, 200);  // room below the rows
        load(*grid, abcd);
        const QModelIndex dragged = grid->model()->index(row, column);
        grid->setCurrentIndex(dragged);
        // The caller owns the data that mimeData returns. One cell is enough to describe the drag;
        // the whole entry moves, whichever column it was taken by.
        std::unique_ptr<QMimeData> data(grid->model()->mimeData({dragged}));
        QVERIFY(data);
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        const DropAnswer answer = dragOnto(*grid, data.get(), rowPoint(*grid, dropRow, where));
        // A drop that leaves the row where it was must be accepted as well; it just sends no
        // signal.
        QVERIFY(answer.entered && answer.moved && answer.dropped);
        QCOMPARE(linesOf(*grid), after);
        QCOMPARE(changed.count(), after == abcd ? 0 : 1);
        // The moved entry stays current, in the column it was taken by.
        QTEST(grid->currentIndex().row(), "currentAfter");
        QCOMPARE(grid->currentIndex().column(), column);
        QVERIFY(grid->hasFocus());
    }

    // While a row is dragged over the grid, a line across both columns
    // shows where it would go; it goes when the drag leaves.
    void dropLineShowsWhereTheRowGoes()
    {
        grid->resize(309, 200);
        load(*grid, {"A=1", "B=2", "C=3"});
        const QModelIndex dragged = grid->model()->index(0, 0);
        grid->setCurrentIndex(dragged);
        std::unique_ptr<QMimeData> data(grid->model()->mimeData({dragged}));
        const QColor line = grid->palette().color(QPalette::Highlight);
        // Four pixels inside the right edge of the URL column, so that a hit shows the line
        // reaching across both columns. The current cell in the Item column, which may be painted
        // in the same colour, is not under this point.
        const int x = grid->columnViewportPosition(1) + grid->columnWidth(1) - 4;
        // Paints the viewport anew for each look and compares one pixel with the exact highlight
        // colour, so a line drawn in another or a blended colour would not be found.
        auto lineAt = [&](int y) { return grid->viewport()->grab().toImage().pixelColor(x, y) == line; };
        const int betweenBAndC = grid->rowViewportPosition(2);
        // Behind the last row there is no next row to draw the line at, so it is expected just
        // inside the bottom of C. This place and the top of C must never show a line together.
        const int underC = grid->rowViewportPosition(2) + grid->rowHeight(2) - 2;
        QVERIFY(!lineAt(betweenBAndC) && !lineAt(underC));

        QDragEnterEvent enter(rowPoint(*grid, 2, "upper"), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &enter);
        QDragMoveEvent move(rowPoint(*grid, 2, "upper"), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
        QVERIFY(move.isAccepted());
        QVERIFY(lineAt(betweenBAndC) && !lineAt(underC));

        // Moving on must wipe the line at the old place as well as draw the new one.
        QDragMoveEvent below(rowPoint(*grid, 2, "below"), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &below);
        QVERIFY(!lineAt(betweenBAndC) && lineAt(underC));

        QDragLeaveEvent leave;
        QApplication::sendEvent(grid->viewport(), &leave);
        QVERIFY(!lineAt(betweenBAndC) && !lineAt(underC));
        QCOMPARE(linesOf(*grid), (QStringList{"A=1", "B=2", "C=3"}));
    }

    // A real drag: pressing a cell and moving the mouse starts it with the
    // row's data (the offscreen platform ends it at once); dropped, the row
    // moves. Pressing and letting go still opens the editor.
    void dragStartsFromAPressedCell()
    {
        load(*grid, {"A=1", "B=2", "C=3"});
        // Makes another cell current first, so the check after the drag proves that the press
        // itself selected the dragged cell.
        grid->setCurrentIndex(grid->model()->index(2, 1));
        const QPoint start = grid->visualRect(grid->model()->index(0, 0)).center();
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, start);
        // A first small move and then one well past the drag distance, as a hand would do it; only
        // passing that distance starts a drag.
        QTest::mouseMove(grid->viewport(), start + QPoint(0, 2));
        QTest::mouseMove(grid->viewport(), start + QPoint(0, 4 * QApplication::startDragDistance()));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {},
                            start + QPoint(0, 4 * QApplication::startDragDistance()));
        // The drag is looked up as a child of the grid, and its data is then dropped by hand with
        // dragOnto.
        auto* drag = grid->findChild<QDrag*>();
        QVERIFY(drag);
        QVERIFY(drag->mimeData());
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        QVERIFY(dragOnto(*grid, drag->mimeData(), rowPoint(*grid, 2, "lower")).dropped);
        QCOMPARE(linesOf(*grid), (QStringList{"B=2", "C=3", "A=1"}));
        QCOMPARE(grid->currentIndex(), grid->model()->index(2, 0));
        QCOMPARE(changed.count(), 1);
        // Has to go before the second part, which expects that no drag object is found in the
        // grid.
        delete drag;

        // An empty entry is not dragged: the press and move select as before.
        load(*grid, {"A=1", "="});
        const QPoint empty = grid->visualRect(grid->model()->index(1, 0)).center();
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, empty);
        QTest::mouseMove(grid->viewport(), empty + QPoint(0, 2));
        QTest::mouseMove(grid->viewport(), empty + QPoint(4 * QApplication::startDragDistance(), 2));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {},
                            empty + QPoint(4 * QApplication::startDragDistance(), 2));
        QVERIFY(!grid->findChild<QDrag*>());
    }

    // Text from elsewhere, and rows of another grid, are refused: nothing
    // changes, nothing is reported.
    void otherDropsAreRefused()
    {
        const QStringList ab{"A=1", "B=2"};
        load(*grid, ab);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        std::unique_ptr<EntryGrid> otherGrid(newGrid());
        EntryGrid& other = *otherGrid;
        other.setEntryLines({"X=9", "Y=8"});
        // This data has the grid's own format, so the format alone does not settle whether a drop
        // is taken: the row must also come from the same grid.
        std::unique_ptr<QMimeData> otherRow(other.model()->mimeData({other.model()->index(0, 0)}));
        QVERIFY(otherRow);
        QMimeData text;
        text.setText(QStringLiteral("C\tc.html\nD\td.html"));
        QMimeData madeUp;
        // The right format name with content that does not come from a grid.
        madeUp.setData(grid->model()->mimeTypes().value(0), "somebody 0");
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        const QMimeData* const refused[] = {&text, otherRow.get(), &madeUp};
        for (const QMimeData* data : refused) {
            const DropAnswer answer = dragOnto(*grid, data, rowPoint(*grid, 1, "lower"));
            // Whether the entering was accepted is left open; what counts is that neither the move
            // nor the drop is taken.
            QVERIFY(!answer.moved && !answer.dropped);
        }
        QCOMPARE(linesOf(*grid), ab);
        // The refused row must also stay in the grid it comes from.
        QCOMPARE(other.entries().size(), size_t(2));
        QCOMPARE(changed.count(), 0);
        QVERIFY(Dialogs::takeMessages().isEmpty());
    }

    void escUndoesTheCellEdit_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("after");
        // The letters go into the entry as they are typed, so Esc has to put the old caption back
        // there and not merely close the editor.
        QTest::newRow("typing undone") << QStringList{"A=1", "B=2"} << "type" << QStringList{"A=1", "B=2"};
        QTest::newRow("new row removed") << QStringList{"A=1"} << "add" << QStringList{"A=1"};
        // Typing had made an entry of the empty row; Esc has to remove that entry again, not leave
        // "=" behind.
        QTest::newRow("typing into the empty row undone") << QStringList{} << "type" << QStringList{};
    }
    void escUndoesTheCellEdit()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, how);
        load(*grid, lines);
        if (how == "add") {
            grid->addEntry();
        } else {
            // With entries this is the last one, without any the empty row at 0. Typing on a cell
            // that is not being edited replaces its text, so "B=2" becomes "xyz=2".
            grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 1, 0));
            type("xyz");
            QVERIFY(linesOf(*grid).last().startsWith("xyz"));
        }
        QVERIFY(cellEditor());
        press(Qt::Key_Escape);
        QTEST(linesOf(*grid), "after");
        // The focus must come back from the closed editor to the grid, or the next Esc would not
        // reach it.
        QVERIFY(grid->hasFocus());
        // A second Esc has nothing to undo and the row is not empty.
        press(Qt::Key_Escape);
        QTEST(linesOf(*grid), "after");
    }

    // Pasted lines become entries after the current row, a tab splitting
    // caption and URL; one line goes into the cell with its tabs as spaces.
    void paste_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("where");  // "cell", "editor" (caret at the end) or "added"
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("currentAfter");
        QTest::addColumn<int>("messages");
        const QStringList ab{"A=1", "B=2"};
        // Mixes both kinds of line break with an empty line and one of blanks, which give no
        // entries. In the last line only the first tab splits; the second becomes a space, so "Z",
        // "z" and "q" give "Z=z q".
        const QString several = "X\tx.htm\r\n\r\nY\n  \nZ\tz\tq\n";
        const QStringList pasted{"X=x.htm", "Y=", "Z=z q"};
        // The last pasted entry becomes current: three entries behind row 0 end at row 3, behind
        // row 1 at row 4.
        QTest::newRow("lines on a cell") << ab << 0 << "cell" << several
                                         << QStringList{"A=1", "X=x.htm", "Y=", "Z=z q", "B=2"} << 3 << 0;
        QTest::newRow("lines in an editor") << ab << 1 << "editor" << several << ab + pasted << 4 << 0;
        QTest::newRow("lines into no entries") << QStringList{} << 0 << "cell" << several << pasted << 2 << 0;
        // The added row in position 2 is still empty and is replaced by P, with Q behind it in row
        // 3. A lone carriage return separates lines too.
        QTest::newRow("lines take an added row's place") << ab << 0 << "added"
                                                         << "P\rQ" << ab + QStringList{"P=", "Q="} << 3 << 0;
        // One caption with an equals sign refuses the whole paste with one message, so X is not
        // added either.
        QTest::newRow("lines with an equals sign are refused") << ab << 0 << "editor"
                                                               << "X\nY=1\tu" << ab << 0 << 1;
        // The line break at the end does not make this a paste of several lines. In the editor the
        // text goes in at the caret, behind the A; on a cell that is not being edited it replaces
        // the caption, as in the next row.
        QTest::newRow("one line in an editor") << ab << 0 << "editor"
                                               << "one\ttwo\r\n"
                                               << QStringList{"Aone two=1", "B=2"} << 0 << 0;
        QTest::newRow("one line on a cell") << ab << 1 << "cell"
                                            << "\nnew\ttext" << QStringList{"A=1", "new text=2"} << 1 << 0;
        QTest::newRow("one line with an equals sign") << ab << 1 << "cell"
                                                      << "p=q" << ab << 1 << 1;
    }
    void paste()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, row);
        QFETCH(QString, where);
        QFETCH(QString, clipboard);
        QFETCH(QStringList, after);
        QFETCH(int, messages);
        for (int i = 0; i < messages; ++i)
            Dialogs::setNextAnswer(QMessageBox::Ok);
        load(*grid, lines);
        if (where == "added") {
            grid->addEntry();
        } else {
            grid->setCurrentIndex(grid->model()->index(row, 0));
            if (where == "editor")
                QVERIFY(editCell(row, 0));
        }
        QGuiApplication::clipboard()->setText(clipboard);
        // Attached after the row was added or the editor opened. Even a paste of several lines is
        // then reported as one change.
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        press(Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(linesOf(*grid), after);
        QTEST(grid->currentIndex().row(), "currentAfter");
        QCOMPARE(grid->model()->rowCount(), std::max<int>(1, after.size()));
        QCOMPARE(changed.count(), after == lines ? 0 : 1);
        QTEST(int(Dialogs::takeMessages().size()), "messages");
        // Whatever way the text came in, no entry may keep a tab or line break.
        for (const auto& entry : grid->entries())
            QVERIFY(entry.Item.find_first_of("\t\r\n") == std::string::npos
                    && entry.URL.find_first_of("\t\r\n") == std::string::npos);
    }

    // Text dropped into the editor, or pasted from its own menu.
    void breaksTypedIntoAnEditorBecomeSpaces()
    {
        load(*grid, {"A=1"});
        QLineEdit* editor = editCell(0, 1);
        QVERIFY(editor);
        editor->insert("x\ty\nz");
        // Each tab or break is replaced by one space, so the length stays the same: "1" and five
        // inserted characters put the caret at 6.
        QCOMPARE(linesOf(*grid), QStringList{"A=1x y z"});
        QCOMPARE(editor->text(), QStringLiteral("1x y z"));
        QCOMPARE(editor->cursorPosition(), 6);
    }

    // A click on the current cell opens its editor a moment later; letters
    // typed before then stay.
    void clickOnCurrentCellThenTypeKeepsEveryLetter()
    {
        load(*grid, {"A=1", "B=2"});
        const QModelIndex cell = grid->model()->index(1, 0);
        grid->setCurrentIndex(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        type("Prod");
        // Waits until the delayed opening caused by the click has come due, while the editor is
        // already open through typing. If it selected the text then, "ucts" would replace "Prod"
        // instead of completing it.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        type("ucts");
        QCOMPARE(linesOf(*grid), (QStringList{"A=1", "Products=2"}));

        // A click alone still opens the editor, once no double click came.
        press(Qt::Key_Return);
        const QModelIndex first = grid->model()->index(0, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
        // The first click only makes the cell current; the second is the click on the current
        // cell. Its editor must not be there at once, and comes when the double click interval is
        // over.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
        QVERIFY(!cellEditor());
        QTRY_VERIFY(cellEditor());
        QCOMPARE(grid->currentIndex(), first);
    }

    // Tab walks the cells and leaves the grid after the last one; Shift+Tab
    // leaves it before the first. Both while a cell is edited too.
    void tabLeavesTheGridAtItsEdges_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("focusAfter");  // objectName, or "grid"
        QTest::addColumn<int>("rowAfter");
        QTest::addColumn<int>("columnAfter");
        QTest::newRow("tab from the last cell") << 1 << 1 << false << false << "after" << 1 << 1;
        QTest::newRow("tab from the last cell, editing") << 1 << 1 << true << false << "after" << 1 << 1;
        QTest::newRow("shift+tab from the first cell") << 0 << 0 << false << true << "before" << 0 << 0;
        QTest::newRow("shift+tab from the first cell, editing") << 0 << 0 << true << true << "before" << 0 << 0;
        // Tab goes on from the last column to the first cell of the next row, and Shift+Tab goes
        // back the same way.
        QTest::newRow("tab inside") << 0 << 1 << false << false << "grid" << 1 << 0;
        QTest::newRow("shift+tab inside") << 1 << 0 << false << true << "grid" << 0 << 1;
    }
    void tabLeavesTheGridAtItsEdges()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, editing);
        QFETCH(bool, back);
        QFETCH(QString, focusAfter);
        // Releases the grid made by init, as this test needs one between two other widgets in a
        // single window.
        grid.reset();
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        before->setObjectName("before");
        // Without an explicit tab order Qt uses the order in which the widgets are created, so the
        // grid has to be made between the two line edits.
        auto* inside = newGrid(&window);
        auto* after = new QLineEdit(&window);
        after->setObjectName("after");
        layout->addWidget(before);
        layout->addWidget(inside);
        layout->addWidget(after);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        inside->setEntryLines({"A=1", "B=2"});
        inside->setFocus();
        inside->setCurrentIndex(inside->model()->index(row, column));
        if (editing) {
            press(Qt::Key_F2);
            QVERIFY(cellEditor());
        }
        // Qt reports Shift+Tab as a key of its own, Backtab, with the Shift modifier still set.
        press(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(focus == inside ? QStringLiteral("grid") : focus->objectName(), focusAfter);
        QTEST(inside->currentIndex().row(), "rowAfter");
        QTEST(inside->currentIndex().column(), "columnAfter");
        // Tab on the last cell must leave the grid without adding an entry.
        QCOMPARE(inside->entries().size(), size_t(2));
    }

    // A cell shows the beginning of a long text and an ellipsis; the entry
    // keeps every character.
    void longTextIsShownCutAndKeptWhole()
    {
        // The letter in front takes two bytes in UTF-8 but is one character in the cell, and the
        // "end" behind the long run would be lost if the entry were cut like the cell.
        const std::string url = "\u00e9" + std::string(100000, 'u') + "end";
        grid->setEntryLines({"Big=" + url});
        const QString shown = grid->model()->index(0, 1).data().toString();
        // A generous upper bound for the test, not the length at which the cell cuts.
        QVERIFY2(shown.size() < 10000, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // Without the ellipsis, which is a single character, the shown text must be exactly the
        // beginning of the URL.
        QVERIFY(QString::fromStdString(url).startsWith(shown.chopped(1)));
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("Big"));
        QCOMPARE(grid->entries().front().URL, url);
        QCOMPARE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
        QCOMPARE(grid->horizontalScrollBar()->value(), 0);
    }

    // The cell editor holds a text up to its limit whole; a longer text
    // opens read-only as the cell shows it and is never written back, and
    // a paste that makes a text longer than the editor holds goes whole
    // into the entry.
    void longTextInTheCellEditor_data()
    {
        QTest::addColumn<int>("length");      // of the URL before
        QTest::addColumn<QString>("action");  // "type", "tab", "esc", "paste"
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("lengthAfter");
        // The lengths lie on both sides of the editor's limit: 20000 can be edited, 100000 opens
        // read-only.
        QTest::newRow("editable, typed") << 20000 << "type" << false << 20001;
        // The paste is added to the text: 20000 + 40000 = 60000. In the read-only editor, which
        // shows only a part, it replaces the whole URL instead, which leaves 40000.
        QTest::newRow("editable, pasted over the limit") << 20000 << "paste" << false << 60000;
        QTest::newRow("read-only, typed") << 100000 << "type" << true << 100000;
        QTest::newRow("read-only, tab") << 100000 << "tab" << true << 100000;
        QTest::newRow("read-only, esc") << 100000 << "esc" << true << 100000;
        QTest::newRow("read-only, pasted") << 100000 << "paste" << true << 40000;
    }
    void longTextInTheCellEditor()
    {
        QFETCH(int, length);
        QFETCH(QString, action);
        std::string url(size_t(length), 'u');
        // Marks the real end of the URL, so the comparison below also fails if just the tail was
        // lost or changed.
        url.back() = 'z';
        // The second entry gives Tab a cell to go to, so that it closes the editor without leaving
        // the grid.
        grid->setEntryLines({"Big=" + url, "Next=n"});
        QLineEdit* editor = editCell(0, 1);
        QVERIFY(editor);
        QTEST(editor->isReadOnly(), "readOnly");
        if (editor->isReadOnly())
            QCOMPARE(editor->text(), grid->model()->index(0, 1).data().toString());
        else
            QCOMPARE(editor->text().toStdString(), url);
        // Kept in a variable because the action may close the editor, after which it can no longer
        // be asked.
        const bool readOnly = editor->isReadOnly();
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        std::string expected = url;
        if (action == "type") {
            type("x");
            if (!readOnly)
                expected += 'x';
        } else if (action == "tab") {
            press(Qt::Key_Tab);
        } else if (action == "esc") {
            press(Qt::Key_Escape);
        } else {
            const std::string pasted(40000, 'p');
            QGuiApplication::clipboard()->setText(QString::fromStdString(pasted));
            press(Qt::Key_V, Qt::ControlModifier);
            expected = readOnly ? pasted : url + pasted;
        }
        QCoreApplication::processEvents();
        const std::string after = grid->entries().front().URL;
        QTEST(int(after.size()), "lengthAfter");
        // Compared as a plain condition, so a failure does not print texts of this length.
        QVERIFY(after == expected);
        QCOMPARE(changed.count(), expected == url ? 0 : 1);
        QCOMPARE(grid->entries().size(), size_t(2));
    }

    void tenThousandLinesLoad()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 10000; ++i)
            lines.push_back("Item " + std::to_string(i) + "=page" + std::to_string(i) + ".htm");
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        grid->setEntryLines(lines);
        // A signal for each line would give 10000 here; the whole load has to count as one change.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(grid->entryCount(), 10000);
        QCOMPARE(grid->entries().back().URL, std::string("page9999.htm"));
    }
};

// The class with Q_OBJECT is declared in a source file and not a header, so moc's output has to be
// included after it; without that the class has no meta-object and does not link.
VALTROVE_TEST_MAIN(TestEntryGrid)
#include "test_entry_grid.moc"
