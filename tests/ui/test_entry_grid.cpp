#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>

#include "core/menu_definition.h"
#include "test_support.h"
#include "ui/entry_grid.h"

using valtrove::ui::Dialogs;
using valtrove::ui::EntryGrid;

namespace {

QStringList linesOf(const EntryGrid& grid)
{
    QStringList lines;
    for (const auto& entry : grid.entries())
        lines << QString::fromStdString(valtrove::core::EntryToLine(entry));
    return lines;
}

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
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

QLineEdit* cellEditor()
{
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

}  // namespace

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
            editor->deselect();
            editor->end(false);
        }
        return editor;
    }

private slots:
    void init()
    {
        grid = std::make_unique<EntryGrid>();
        grid->resize(309, 245);
        grid->show();
        QVERIFY(QTest::qWaitForWindowActive(grid.get()));
        grid->setFocus();
        Dialogs::takeMessages();
    }
    void cleanup() { grid.reset(); }

    void titleRowAndColumns()
    {
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Item"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("URL"));
        QCOMPARE(grid->columnWidth(0), 111);
        QCOMPARE(grid->columnWidth(1), 192);
        QVERIFY(grid->verticalHeader()->isHidden());
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        QVERIFY(!grid->verticalHeader()->sectionsMovable());
    }

    void linesLoadInOneGoAndReadBack()
    {
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        load(*grid, {"[Select Item]=", "Docs=page.php?id=3", "index.html", "Caf\u00e9=\u00fc.htm"});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(grid->entryCount(), 4);
        QCOMPARE(grid->model()->rowCount(), 4);
        const auto entries = grid->entries();
        QCOMPARE(entries[1].Item, std::string("Docs"));
        QCOMPARE(entries[1].URL, std::string("page.php?id=3"));
        QCOMPARE(entries[2].Item, std::string());
        QCOMPARE(entries[2].URL, std::string("index.html"));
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
        QTest::newRow("typed") << 0 << "=" << "" << "Ab=u" << 1;
        QTest::newRow("each keystroke") << 0 << "x=y=" << "" << "Abxy=u" << 2;
        QTest::newRow("pasted") << 0 << "" << "p=q" << "Ab=u" << 1;
        QTest::newRow("url takes it") << 1 << "?a=b" << "" << "Ab=u?a=b" << 0;
    }
    void equalsSignInItemIsRefused()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        load(*grid, {"Ab=u"});
        QLineEdit* editor = editCell(0, column);
        QVERIFY(editor);
        type(typed);
        if (!pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(pasted);
            press(Qt::Key_V, Qt::ControlModifier);
        }
        QTEST(linesOf(*grid).value(0), "line");
        QCOMPARE(editor->text(), grid->model()->index(0, column).data().toString());
        QCoreApplication::processEvents();
        const auto messages = Dialogs::takeMessages();
        QTEST(int(messages.size()), "messages");
        for (const auto& message : messages) {
            QCOMPARE(message.icon, QMessageBox::Critical);
            QCOMPARE(message.title, QStringLiteral("Valtrove"));
            QCOMPARE(message.text, QStringLiteral("Key may not contain equals sign (\"=\")"));
        }
    }

    void itemsMayRepeat()
    {
        load(*grid, {"A=1"});
        grid->addEntry();
        type("A");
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
        QCOMPARE(changed.count(), 1);
        QCOMPARE(linesOf(*grid), lines + QStringList{"="});
        QCOMPARE(grid->currentIndex(), grid->model()->index(int(lines.size()), 0));
        QVERIFY(cellEditor());
    }

    void addedRowLeftEmptyDisappears()
    {
        load(*grid, {"A=1"});
        grid->addEntry();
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
        QTest::newRow("single entry stays") << QStringList{"A=1"} << 0 << QStringList{"A=1"} << 0;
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
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const QStringList abc{"A=", "B=", "C="};
        QTest::newRow("ctrl+delete the only entry")
            << QStringList{"A=1"} << 0 << int(Qt::Key_Delete) << ctrl << QStringList{} << 0;
        QTest::newRow("ctrl+delete") << abc << 1 << int(Qt::Key_Delete) << ctrl << QStringList{"A=", "C="} << 1;
        QTest::newRow("plain delete keeps rows") << abc << 1 << int(Qt::Key_Delete) << none << abc << 1;
        QTest::newRow("insert above") << abc << 1 << int(Qt::Key_Insert) << none
                                      << QStringList{"A=", "=", "B=", "C="} << 1;
        QTest::newRow("insert needs an item") << QStringList{"A=", "=x"} << 1 << int(Qt::Key_Insert) << none
                                              << QStringList{"A=", "=x"} << 1;
        QTest::newRow("down on last appends") << abc << 2 << int(Qt::Key_Down) << none << abc + QStringList{"="} << 3;
        QTest::newRow("down on last needs an item") << QStringList{"A=", "=x"} << 1 << int(Qt::Key_Down) << none
                                                    << QStringList{"A=", "=x"} << 1;
        QTest::newRow("down elsewhere moves") << abc << 0 << int(Qt::Key_Down) << none << abc << 1;
        QTest::newRow("ctrl+up") << abc << 2 << int(Qt::Key_Up) << ctrl << abc << 0;
        QTest::newRow("ctrl+down") << abc << 0 << int(Qt::Key_Down) << ctrl << abc << 2;
        QTest::newRow("esc removes empty row") << QStringList{"A=", "=", "B="} << 1 << int(Qt::Key_Escape) << none
                                               << QStringList{"A=", "B="} << 1;
        QTest::newRow("esc keeps filled row") << abc << 1 << int(Qt::Key_Escape) << none << abc << 1;
        QTest::newRow("leaving an empty row removes it")
            << QStringList{"A=", "=", "B="} << 1 << int(Qt::Key_Up) << none << QStringList{"A=", "B="} << 0;
        QTest::newRow("leaving downwards") << QStringList{"A=", "=", "B="} << 1 << int(Qt::Key_Down) << none
                                           << QStringList{"A=", "B="} << 1;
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
        QCOMPARE(grid->model()->rowCount(), std::max<int>(1, after.size()));
        QCOMPARE(changed.count(), after == lines ? 0 : 1);
    }

    void keysWorkWhileEditing()
    {
        load(*grid, {"A=", "B="});
        editCell(1, 0);
        type("b");
        press(Qt::Key_Down);
        QCOMPARE(linesOf(*grid), (QStringList{"A=", "Bb=", "="}));
        QCOMPARE(grid->currentIndex().row(), 2);
        editCell(2, 0);
        press(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(linesOf(*grid), (QStringList{"A=", "Bb="}));
    }

    void escUndoesTheCellEdit_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("typing undone") << QStringList{"A=1", "B=2"} << "type" << QStringList{"A=1", "B=2"};
        QTest::newRow("new row removed") << QStringList{"A=1"} << "add" << QStringList{"A=1"};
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
            grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 1, 0));
            type("xyz");
            QVERIFY(linesOf(*grid).last().startsWith("xyz"));
        }
        QVERIFY(cellEditor());
        press(Qt::Key_Escape);
        QTEST(linesOf(*grid), "after");
        QVERIFY(grid->hasFocus());
        // A second Esc has nothing to undo and the row is not empty.
        press(Qt::Key_Escape);
        QTEST(linesOf(*grid), "after");
    }

    void tenThousandLinesLoad()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 10000; ++i)
            lines.push_back("Item " + std::to_string(i) + "=page" + std::to_string(i) + ".htm");
        QSignalSpy changed(grid.get(), &EntryGrid::changed);
        grid->setEntryLines(lines);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(grid->entryCount(), 10000);
        QCOMPARE(grid->entries().back().URL, std::string("page9999.htm"));
    }
};

VALTROVE_TEST_MAIN(TestEntryGrid)
#include "test_entry_grid.moc"
