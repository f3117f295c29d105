#include <QListWidget>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include "builder_fixture.h"
#include "core/code_generator.h"
#include "core/menu_check.h"
#include "test_support.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/entry_grid.h"

using namespace valtrove;
using valtrove::ui::Dialogs;

namespace {

QByteArray bytes(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

}  // namespace

// Problem marks, the problems line and File > Import Menu from Page.
class TestMenuChecks : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BuilderFixture> b;
    ui::TForm2* form = nullptr;
    test::BuilderControls* c = nullptr;
    QPushButton* problems = nullptr;
    QAction* importAction = nullptr;

    QString cellTip(int row, int column) const
    {
        const QAbstractItemModel* model = c->ValueListEditor1->model();
        return model->data(model->index(row, column), Qt::ToolTipRole).toString();
    }
    bool cellMarked(int row, int column) const
    {
        const QAbstractItemModel* model = c->ValueListEditor1->model();
        return !model->data(model->index(row, column), Qt::DecorationRole).isNull();
    }
    static QImage iconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }
    QImage cellIcon(int row, int column) const
    {
        const QAbstractItemModel* model = c->ValueListEditor1->model();
        return iconImage(qvariant_cast<QIcon>(model->data(model->index(row, column), Qt::DecorationRole)));
    }
    QString writePage(const QString& name, const QByteArray& text) const
    {
        const QString path = b->folder->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return QString();
        return path;
    }

    // Activates the problems line and returns its list, shown.
    QListWidget* openProblems()
    {
        problems->click();
        auto* list = test::child<QListWidget>(form, "ProblemsListView1");
        if (!QTest::qWaitFor([list] { return list->isVisible(); }))
            qWarning("the problems list did not show");
        return list;
    }

private slots:
    void init()
    {
        b = std::make_unique<test::BuilderFixture>();
        form = b->form.get();
        c = b->c.get();
        problems = test::child<QPushButton>(form, "ProblemsLabel1");
        importAction = b->x->ImportFromPage1;
    }

    void cleanup() { QVERIFY(test::endFixture(b)); }

    void problemsAreMarkedCountedAndSelected()
    {
        // A new menu has no label and no Go button: two notes.
        QVERIFY(problems->isVisible());
        QCOMPARE(problems->text(), QStringLiteral("2 notes"));
        c->ValueListEditor1->setEntryLines({"[Select Item]=", "Home=index.html", "O'Brien=o'brien.html", "=x.html"});
        QCOMPARE(problems->text(), QStringLiteral("1 problem, 3 notes"));
        QVERIFY(cellMarked(2, 1));
        QVERIFY(cellTip(2, 1).contains("o%27brien.html"));
        QVERIFY(cellMarked(3, 0));
        QVERIFY(!cellMarked(2, 0) && !cellMarked(1, 1));
        // The mark shows the level: a note, a warning.
        QCOMPARE(cellIcon(2, 1), iconImage(ui::EntryGrid::problemIcon(core::ProblemLevel::Note)));
        QCOMPARE(cellIcon(3, 0), iconImage(ui::EntryGrid::problemIcon(core::ProblemLevel::Warning)));
        QVERIFY(cellIcon(2, 1) != cellIcon(3, 0));

        // The line lists every problem, gravest first; Return chooses the
        // first and shows its cell.
        QListWidget* list = openProblems();
        QCOMPARE(list->count(), 4);
        QVERIFY2(list->item(0)->text().startsWith("Warning - Entry 4, caption: "), qPrintable(list->item(0)->text()));
        QVERIFY(list->item(2)->text().startsWith("Note - Go button: "));
        QVERIFY(list->item(3)->text().startsWith("Note - Entry 3, URL: "));
        QVERIFY(problems->toolTip().startsWith(list->item(0)->text() + "\n"));
        QCOMPARE(problems->toolTip().count('\n'), 3);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(c->ValueListEditor1->currentIndex().row(), 3);
        QCOMPARE(c->ValueListEditor1->currentIndex().column(), 0);
        QVERIFY(c->ValueListEditor1->hasFocus());

        // A field of the menu: its mark shows in the text box, and comes first.
        QTest::keyClicks(c->ComboBox1, "heavy");
        QCOMPARE(problems->text(), QStringLiteral("2 problems, 3 notes"));
        auto* mark = test::child<QAction>(form, "ProblemMarkFontWeight");
        QVERIFY(mark->isVisible());
        QVERIFY(mark->toolTip().contains("font weight"));
        c->LabeledEdit1->setFocus();
        QTest::keyClick(openProblems(), Qt::Key_Return);
        QTRY_VERIFY(c->ComboBox1->hasFocus());

        // An error: a caption a project cannot keep.
        c->ValueListEditor1->setEntries({core::MenuEntry{"a=b", "x.html"}});
        QCOMPARE(cellIcon(0, 0), iconImage(ui::EntryGrid::problemIcon(core::ProblemLevel::Error)));

        c->ComboBox1->setEditText("bold");
        c->ValueListEditor1->setEntryLines({"Home=index.html"});
        QVERIFY(!mark->isVisible());
        QCOMPARE(problems->text(), QStringLiteral("2 notes"));
        QVERIFY(!cellMarked(0, 0) && !cellMarked(0, 1));
    }

    // A project file whose last line is an entry loses it on loading (the
    // last line never is one): the problems say which and how to keep it,
    // until the menu is saved.
    void anEntryOnTheLastLineIsNamedUntilSaved()
    {
        const QString path = writePage(QStringLiteral("hand.vtm"),
                                       "Valtrove Project File. Do Not Edit!\r\n\r\n\r\n0\r\n\r\nMenu\r\n"
                                       "Home=index.html\r\nContact=contact.html\r\n");
        QVERIFY(!path.isEmpty());
        Dialogs::setNextFileName(path);
        c->LoadProject1->trigger();
        QVERIFY(c->ValueListEditor1->entries() == (std::vector<core::MenuEntry>{{"Home", "index.html"}}));
        QCOMPARE(problems->text(), QStringLiteral("3 notes"));
        QListWidget* list = openProblems();
        QCOMPARE(list->item(2)->text(),
                 QStringLiteral("Note - Menu: The file's last line \"Contact=contact.html\" was not read as an "
                                "entry: the last line of a project file never is. To keep the entry, add an empty "
                                "line after it in the file and load the file again."));
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());

        c->SaveMenuSettings1->trigger();
        QCOMPARE(problems->text(), QStringLiteral("2 notes"));
    }

    // A problem on the hidden options page shows that page with the focus
    // in its field; Escape closes the list and leaves the focus where it was.
    // The line's icon is the gravest level's: blue for notes.
    void chosenProblemShowsItsPageAndEscapeGoesBack()
    {
        QCOMPARE(problems->icon().pixmap(16).toImage(),
                 ui::EntryGrid::problemIcon(core::ProblemLevel::Note).pixmap(16).toImage());
        c->LabeledEdit1->setFocus();
        QListWidget* list = openProblems();
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QTRY_VERIFY(c->LabeledEdit1->hasFocus());

        list = openProblems();
        QVERIFY(list->item(0)->text().startsWith("Note - Label for screen readers: "));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(b->x->MenuLabel1->hasFocus());
        QCOMPARE(c->PageControl1->currentWidget(), b->x->TabSheet3);
        QVERIFY(b->x->MenuLabel1->isVisible());
    }

    void importPicksOneOfSeveralMenus()
    {
        core::MenuDefinition menu;
        menu.MenuName = "Second";
        menu.Entries = {{"[Select Item]", ""}, {"O'Brien", "o'brien.html"}, {"A &amp; <B>", "b.html"}};
        menu.Style = core::MenuStyle{true, "navy", false, "", "200", "bold"};
        const QString page = writePage("menus.html", "<html><body><select name=First><option value=a>A</select>\n"
                                                         + bytes(core::BuildBodyCode(menu)) + "</body></html>");
        QVERIFY(!page.isEmpty());

        // Cancelling the choice changes nothing.
        Dialogs::setNextFileName(page);
        Dialogs::setNextChoice(std::nullopt);
        importAction->trigger();
        auto asked = Dialogs::takeMessages();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QStringLiteral("The page holds 2 menus. Import which one?\n"
                                               "1. First (1 options)\n2. Second (3 options)"));
        QCOMPARE(c->LabeledEdit1->text(), QStringLiteral("DropMenu1"));
        // The pattern list shows once: "HTML Files (*.htm *.html)".
        QCOMPARE(Dialogs::lastFileDialog().filter, QStringLiteral("HTML Files|*.htm;*.html|All Files (*.*)|*.*"));

        Dialogs::setNextFileName(page);
        Dialogs::setNextChoice(1);
        importAction->trigger();
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        QCOMPARE(c->LabeledEdit1->text(), QStringLiteral("Second"));
        QCOMPARE(c->Edit1->text(), QStringLiteral("navy"));
        QVERIFY(c->CheckBox1->isChecked());
        QCOMPARE(c->JvSpinEdit1->text(), QStringLiteral("200"));
        QCOMPARE(c->ValueListEditor1->entryCount(), 3);
        QCOMPARE(bytes(core::BuildBodyCode(form->currentDefinition())), bytes(core::BuildBodyCode(menu)));
        QVERIFY(problems->isVisible());  // the apostrophe is marked
    }

    // An option text holding "=" stays the caption, whole: the entries go
    // into the grid as they are, not as "Item=URL" lines split again.
    void importKeepsEqualsSignsInCaptions()
    {
        core::MenuDefinition menu;
        menu.Entries = {{"[Select Item]", ""}, {"a=b", "x.html"}, {"c", "d=e.html"}, {"=", ""}};
        const std::string select = core::BuildBodyCode(menu);
        const QString page = writePage("equals.html", "<html><body>\n" + bytes(select) + "</body></html>");
        QVERIFY(!page.isEmpty());
        Dialogs::setNextFileName(page);
        importAction->trigger();
        QVERIFY(Dialogs::takeMessages().isEmpty());

        const std::vector<core::MenuEntry> shown = c->ValueListEditor1->entries();
        QCOMPARE(shown, menu.Entries);
        const QAbstractItemModel* model = c->ValueListEditor1->model();
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("a=b"));
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("x.html"));
        QCOMPARE(bytes(core::BuildBodyCode(form->currentDefinition())), bytes(select));

        // A project file cannot keep such a caption: the cells say so.
        QVERIFY(cellMarked(1, 0) && cellMarked(3, 0));
        QVERIFY(cellTip(1, 0).contains("&#61;"));
        QVERIFY(!cellMarked(1, 1) && !cellMarked(2, 0) && !cellMarked(2, 1));
        QCOMPARE(problems->text(), QStringLiteral("2 problems, 2 notes"));
    }

    void pagesWithoutMenusAndUnreadableFiles()
    {
        const QString plain = writePage("plain.htm", "<p>No menu here</p>");
        Dialogs::setNextFileName(plain);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        importAction->trigger();
        auto shown = Dialogs::takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, QMessageBox::NoIcon);
        QCOMPARE(shown[0].text, QStringLiteral("The page holds no drop-down menu (select element)."));

        const QString missing = b->folder->filePath("missing.html");
        Dialogs::setNextFileName(missing);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        importAction->trigger();
        shown = Dialogs::takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, QMessageBox::Critical);
        QCOMPARE(shown[0].text, "Cannot open file " + missing + ": No such file or directory.");
        QCOMPARE(c->LabeledEdit1->text(), QStringLiteral("DropMenu1"));
    }
};

VALTROVE_TEST_RUN(TestMenuChecks)
#include "test_menu_checks.moc"
