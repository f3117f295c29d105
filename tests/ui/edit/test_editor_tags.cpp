// The editor's tag commands and its two "Insert Code" buttons.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

#include "core/code_generator.h"
#include "core/page_insert.h"
#include "core/text_encoding.h"
#include "editor_fixture.h"
#include "test_support.h"
#include "ui/widgets/code_view.h"
#include "ui/edit/edit.h"

using valtrove::test::child;
using valtrove::test::EditorFixture;
using valtrove::ui::CodeView;
using valtrove::ui::Dialogs;
using valtrove::ui::TForm4;

// QTest::addColumn and QFETCH hand a column's type through the meta-type system, so the choice
// column of the replace test does not compile without this declaration. It stands at global scope,
// outside the anonymous namespace, as the macro requires.
Q_DECLARE_METATYPE(valtrove::ui::Dialogs::ReplaceChoice)

namespace {

// goToTag compares these as whole strings with the recorded text, so each character counts,
// punctuation included.
const char* const HeadMessage = "Can not find <HEAD> tag>";
const char* const ClosingHeadMessage = "Can not find closing </HEAD> tag>";
const char* const BodyMessage = "Can not find <BODY> tag";

// Clicks the button or triggers the menu item of that name.
void runCommand(TForm4& form, const QString& name)
{
    // Buttons are searched before actions, so a name borne by both would click the button. QFAIL
    // returns from this helper only: the calling test is marked as failed but runs on to its next
    // line.
    if (auto* button = form.findChild<QPushButton*>(name))
        button->click();
    else if (auto* action = form.findChild<QAction*>(name))
        action->trigger();
    else
        QFAIL(qPrintable("no control " + name));
}

// Keeps the messages that carry no icon and the title "Valtrove", in the order they were shown.
// The rest of the taken list is dropped, so a question of another kind does not show up in the
// result; tests that care about those call Dialogs::takeMessages themselves.
QStringList plainMessages()
{
    QStringList texts;
    for (const auto& message : Dialogs::takeMessages()) {
        if (message.icon == QMessageBox::NoIcon && message.title == QStringLiteral("Valtrove"))
            texts << message.text;
    }
    return texts;
}

// Comes from the generator with a default menu, not from a stored sample, so the line numbers
// expected in goToTag_data follow its layout. previewPageHasTheTagsWhereExpected pins that layout.
QByteArray previewPage()
{
    return QByteArray::fromStdString(valtrove::core::BuildPreviewPage(valtrove::core::MenuDefinition{}));
}

// Runs New1 in an editor of its own and copies the text out, so the rows test what the command
// really gives. The fixture is gone before the copy is used.
QByteArray templatePage()
{
    EditorFixture e;
    TForm4& form = *e.form;
    child<QAction>(form, "New1")->trigger();
    return child<CodeView>(form, "SynEdit1")->textBytes();
}

}  // namespace

// Each test builds its own editor and drives it through named controls: dxButton5 inserts the head
// code, dxButton4 the body code. Answers for dialogs are queued on Dialogs before the command that
// asks, because that state is static and shared by all editors in the process. Expected pages are
// mostly built with the core functions, so the editor is held to the same bytes they give.
class TestEditorTags : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so messages left behind by
    // a row that stopped early are not counted in the next.
    void init() { Dialogs::takeMessages(); }

    void previewPageHasTheTagsWhereExpected()
    {
        const QList<QByteArray> lines = previewPage().split('\n');
        QVERIFY(lines.size() > 9);
        QVERIFY(lines[0].startsWith("<html><head>"));
        QVERIFY(lines[8].startsWith("</head><body>"));
    }

    void goToTag_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("selectFrom");  // -1: nothing selected
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<int>("line");    // counted from 1
        QTest::addColumn<int>("column");  // counted from 0
        QTest::addColumn<QString>("message");

        // Taken once for all template rows; each template command is run both by its button and by
        // its menu item, which must end at the same place.
        const QByteArray page = templatePage();
        QTest::newRow("template head, button") << page << "dxButton15" << -1 << -1 << 4 << 0 << "";
        QTest::newRow("template head, menu") << page << "FindHEADpart1" << -1 << -1 << 4 << 0 << "";
        QTest::newRow("template closing head, button") << page << "dxButton2" << -1 << -1 << 6 << 0 << "";
        QTest::newRow("template closing head, menu") << page << "Gobeforeclosingheadtag1" << -1 << -1 << 6 << 0 << "";
        QTest::newRow("template body, button") << page << "dxButton3" << -1 << -1 << 8 << 0 << "";
        QTest::newRow("template body, menu") << page << "FindBODYpart1" << -1 << -1 << 8 << 0 << "";

        const QByteArray preview = previewPage();
        QTest::newRow("preview head") << preview << "FindHEADpart1" << -1 << -1 << 2 << 0 << "";
        QTest::newRow("preview closing head") << preview << "Gobeforeclosingheadtag1" << -1 << -1 << 9 << 0 << "";
        QTest::newRow("preview body") << preview << "FindBODYpart1" << -1 << -1 << 10 << 0 << "";

        const QByteArray capitals = "<HTML>\r\n<HEAD>\r\n<TITLE>x</TITLE>\r\n</HEAD>\r\n<Body bgcolor=white>\r\n";
        QTest::newRow("capitals head") << capitals << "FindHEADpart1" << -1 << -1 << 3 << 0 << "";
        QTest::newRow("capitals closing head") << capitals << "Gobeforeclosingheadtag1" << -1 << -1 << 4 << 0 << "";
        QTest::newRow("mixed-case body") << capitals << "FindBODYpart1" << -1 << -1 << 6 << 0 << "";

        const QByteArray header = "<html>\n<header>site</header>\n<head>\n</head>\n";
        QTest::newRow("header is not head") << header << "FindHEADpart1" << -1 << -1 << 4 << 0 << "";

        QTest::newRow("text before the tag")
            << QByteArray("x\n  <p>a</p><body>\n") << "FindBODYpart1" << -1 << -1 << 3 << 0 << "";

        // Tags that share their line: the caret goes to the tag's edge.
        const QByteArray oneLine = "<!DOCTYPE html><html><head><title>t</title></head><body><p>x</p></body></html>\n";
        // "<!DOCTYPE html>" is 15 characters, "<html>" and "<head>" 6 each, so the caret lands at
        // column 27, right after the head tag. The closing head is expected at 43, before its tag,
        // and the body at 56, after its tag.
        QTest::newRow("one line, head") << oneLine << "FindHEADpart1" << -1 << -1 << 1
                                        << int(oneLine.indexOf("<title>")) << "";
        QTest::newRow("one line, closing head")
            << oneLine << "Gobeforeclosingheadtag1" << -1 << -1 << 1 << int(oneLine.indexOf("</head>")) << "";
        QTest::newRow("one line, body") << oneLine << "FindBODYpart1" << -1 << -1 << 1 << int(oneLine.indexOf("<p>"))
                                        << "";
        QTest::newRow("tag in a comment passed over")
            << QByteArray("<!-- <body> -->\n<body>\n") << "FindBODYpart1" << -1 << -1 << 3 << 0 << "";

        QTest::newRow("empty head") << QByteArray() << "FindHEADpart1" << -1 << -1 << 1 << 0 << HeadMessage;
        QTest::newRow("empty closing head")
            << QByteArray() << "Gobeforeclosingheadtag1" << -1 << -1 << 1 << 0 << ClosingHeadMessage;
        QTest::newRow("empty body") << QByteArray() << "FindBODYpart1" << -1 << -1 << 1 << 0 << BodyMessage;
        // "tbody" ends in "body", so the tag's whole name has to match, not a part of it.
        QTest::newRow("tbody is no body")
            << QByteArray("<table><tbody>\n") << "FindBODYpart1" << -1 << -1 << 1 << 0 << BodyMessage;

        // "aaa\r\nbbb\r\nccc\r\nddd\r\n": line 3 starts at byte 10.
        const QByteArray plain = "aaa\r\nbbb\r\nccc\r\nddd\r\n";
        QTest::newRow("no match, nothing selected") << plain << "dxButton3" << -1 << -1 << 1 << 0 << BodyMessage;
        QTest::newRow("no match, selection") << plain << "dxButton15" << 1 << 12 << 3 << 0 << HeadMessage;
        QTest::newRow("no match, selection made backwards")
            << plain << "dxButton2" << 12 << 1 << 3 << 0 << ClosingHeadMessage;
        QTest::newRow("match wins over selection") << page << "dxButton3" << 1 << 12 << 8 << 0 << "";
    }
    void goToTag()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, control);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, message);

        EditorFixture e;
        TForm4& form = *e.form;
        form.SetDocumentText(document);
        // Taken after loading, so that any normalising done by SetDocumentText is already in it.
        // The comparison at the end then proves that a tag command moves the caret and leaves the
        // text alone.
        const QByteArray before = child<CodeView>(form, "SynEdit1")->rawBytes();
        // SCI_SETSEL takes the anchor first and the caret second, both as byte positions. That is
        // how the row with 12 and 1 makes a backwards selection.
        if (selectFrom >= 0)
            child<CodeView>(form, "SynEdit1")
                ->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(selectFrom),
                                static_cast<long>(selectTo));
        // Moves the focus off the document first; otherwise the last check would pass even if the
        // command did not give the focus back to the editor. focusWidget works for a form that is
        // not shown.
        child<QPushButton>(form, "dxButton6")->setFocus();
        // The answer must be queued before the command runs, since the message box is answered
        // while it is up. Rows without a message queue nothing, so no answer is left over for a
        // later test.
        if (!message.isEmpty())
            Dialogs::setNextAnswer(QMessageBox::Ok);

        runCommand(form, control);

        int caretLine = -1;
        int caretColumn = -1;
        child<CodeView>(form, "SynEdit1")->getCursorPosition(&caretLine, &caretColumn);
        // getCursorPosition counts lines from 0 and the rows count them from 1, while columns
        // count from 0 in both.
        QCOMPARE(caretLine + 1, line);
        QCOMPARE(caretColumn, column);
        QVERIFY(!child<CodeView>(form, "SynEdit1")->hasSelectedText());
        QCOMPARE(plainMessages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(child<CodeView>(form, "SynEdit1")->rawBytes(), before);
        QCOMPARE(form.focusWidget(), child<CodeView>(form, "SynEdit1"));
    }

    // The three tag commands with Insert Code give the page valtrove-gen
    // --insert writes, byte for byte, in the page's own line breaks.
    void tagCommandsAndInsertCodeMatchTheCommandLine_data()
    {
        // The pages vary what decides the inserted bytes: one line or many, LF or CR LF, and a
        // declared charset or none. withOptions switches the menu between the default options and
        // a set of its own.
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("withOptions");
        QTest::newRow("one-line HTML5 page")
            << QByteArray("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>t</title></head>"
                          "<body><p>caf\xC3\xA9</p></body></html>\n")
            << false;
        QTest::newRow("one-line page, menu with options")
            << QByteArray("<!DOCTYPE html><html><head><title>t</title></head><body><p>x</p></body></html>\n") << true;
        QTest::newRow("multi-line LF") << QByteArray(
            "<!DOCTYPE html>\n<html>\n<head>\n<title>t</title>\n</head>\n<body>\n<p>x</p>\n</body>\n</html>\n")
                                       << false;
        // The first "</HEAD>" is inside a comment and has to be passed over. The real one follows
        // "</TITLE>" on the same line, so the head code goes in mid-line here too.
        QTest::newRow("CR LF, capitals, comment") << QByteArray(
            "<HTML>\r\n<HEAD><!-- </HEAD> -->\r\n<TITLE>x</TITLE></HEAD>\r\n<BODY class=a>\r\n</BODY>\r\n</HTML>\r\n")
                                                  << true;
    }
    void tagCommandsAndInsertCodeMatchTheCommandLine()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, withOptions);
        valtrove::core::MenuDefinition menu;
        // The name holds a non-ASCII letter and an ampersand, and the address has an ampersand as
        // well, so both escaping and the conversion to the page's charset show in the result.
        menu.Entries = {{"[Select Item]", ""}, {"Caf\xC3\xA9 & more", "cafe.html?a=1&b=2"}};
        if (withOptions)
            menu.Options = valtrove::core::MenuOptions{"Pages", "Go", valtrove::core::OpenIn::NewWindow, true};
        const std::string head = valtrove::core::BuildHeadCode(menu);
        const std::string body = valtrove::core::BuildBodyCode(menu);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("page.html"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(page) == page.size());
        file.close();

        EditorFixture e;
        TForm4& form = *e.form;
        form.SetHeadCode(QByteArray::fromStdString(head));
        form.SetBodyCode(QByteArray::fromStdString(body));
        // The page is opened from disk, not set as text, because its charset and line breaks are
        // read from the file's bytes.
        Dialogs::setNextFileName(path);
        child<QAction>(form, "Open1")->trigger();
        // Each tag command must come directly before its Insert Code button, since the button
        // works at the caret the command left. The body tag is searched after the head code is in,
        // so its position is found in the text as it then stands.
        runCommand(form, "Gobeforeclosingheadtag1");
        child<QPushButton>(form, "dxButton5")->click();
        runCommand(form, "FindBODYpart1");
        child<QPushButton>(form, "dxButton4")->click();
        QCOMPARE(plainMessages(), QStringList());

        // As valtrove-gen --insert writes it: the code in the page's form
        // (ASCII where the page declares no charset).
        const std::string original = page.toStdString();
        // Both pieces are converted against the page as it was before any insertion, so the head
        // code cannot influence the form the body code takes.
        const std::string expected = valtrove::core::InsertCodeIntoPage(
            original, valtrove::core::CodeForPage(head, original), valtrove::core::CodeForPage(body, original));
        // textBytes needs the page's own line break passed in; with no argument it gives CR LF,
        // and the LF pages would not match.
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(form.LineBreakStyle()),
                 QByteArray::fromStdString(expected));
    }

    // An edit between the tag command and Insert Code drops the line break
    // the command set up: the code goes in where the caret is, as ever.
    void editAfterTagCommandInsertsAsEver()
    {
        EditorFixture e;
        TForm4& form = *e.form;
        form.SetBodyCode("B");
        form.SetDocumentText("<head></head><body><p>x</p>");
        runCommand(form, "FindBODYpart1");
        auto* editor = child<CodeView>(form, "SynEdit1");
        // The tags before the caret are 6, 7 and 6 characters long, so this is position 19, right
        // after "<body>".
        const int at = editor->caretPosition();
        editor->replaceSelectionBytes("y");
        // Typing "y" moved the caret to 20; this puts it back at 19. The position alone is now the
        // same as the one the command left, so only the edit in between can cancel the prepared
        // line break. The result has "B" directly after "<body>".
        editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(at));
        child<QPushButton>(form, "dxButton4")->click();
        QCOMPARE(editor->textBytes(), QByteArray("<head></head><body>B\r\ny<p>x</p>\r\n"));
    }

    // A match far down the document is scrolled into view.
    void matchOutOfViewIsScrolledIn()
    {
        QByteArray document;
        for (int i = 0; i < 2000; ++i)
            document += i == 1500 ? "<body>\n" : "<p>text</p>\n";
        EditorFixture e;
        TForm4& form = *e.form;
        form.SetDocumentText(document);
        // The form has to be shown before the command, as the view needs a real height to have
        // lines on screen and something to scroll.
        form.show();
        child<QAction>(form, "FindBODYpart1")->trigger();
        const int first = child<CodeView>(form, "SynEdit1")->firstVisibleLine();
        const int onScreen = static_cast<int>(
            child<CodeView>(form, "SynEdit1")->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
        // Guards the next check: with no room for lines the range from first to first + onScreen
        // would say nothing.
        QVERIFY(onScreen > 2);
        // The loop's index 1500 is also the tag's line counted from 0, which is how
        // firstVisibleLine counts. The tag's own line must be in view, not just the caret's line
        // after it.
        QVERIFY2(first <= 1500 && 1500 < first + onScreen, qPrintable(QString::number(first)));
        form.close();
    }

    // Head code at line 6 of the template stands on lines of its own before
    // "</head>", with the caret at the start of "</head>".
    void insertHeadCodeBeforeClosingHead()
    {
        EditorFixture e;
        TForm4& form = *e.form;
        // The three kinds of line break are mixed on purpose. Both the document and the viewer
        // SynMemo1 must end up with one kind, and "\r" alone has to count as a break.
        form.SetHeadCode("<script>\rgo();\n</script>\r\n");
        child<QAction>(form, "New1")->trigger();
        child<QAction>(form, "Gobeforeclosingheadtag1")->trigger();
        child<QPushButton>(form, "dxButton5")->click();
        const QList<QByteArray> lines = child<CodeView>(form, "SynEdit1")->textBytes("\n").split('\n');
        QCOMPARE(lines.mid(5, 4), (QList<QByteArray>{"<script>", "go();", "</script>", "</head>"}));
        QCOMPARE(child<CodeView>(form, "SynEdit1")->lineCount(), 14);
        int line = -1;
        int column = -1;
        child<CodeView>(form, "SynEdit1")->getCursorPosition(&line, &column);
        QCOMPARE(line, 8);
        QCOMPARE(column, 0);
        QVERIFY(!child<CodeView>(form, "SynEdit1")->hasSelectedText());
        QCOMPARE(child<CodeView>(form, "SynMemo1")->textBytes(), QByteArray("<script>\r\ngo();\r\n</script>\r\n"));
    }

    // The code's missing last line break is added on insertion, so text after the selection starts
    // a new line. The selection covers columns 3 to 6, "XYZ", and the caret ends at byte 11: 7 for
    // "abcB1" and its break, 4 for "B2" and its break.
    void insertBodyCodeReplacesSelectionAsOneStep()
    {
        EditorFixture e;
        TForm4& form = *e.form;
        form.SetBodyCode("B1\nB2");
        form.SetDocumentText("abcXYZdef\n");
        child<CodeView>(form, "SynEdit1")->setSelection(0, 3, 0, 6);
        child<QPushButton>(form, "dxButton4")->click();
        const QByteArray once = "abcB1\r\nB2\r\ndef\r\n";
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), once);
        QVERIFY(!child<CodeView>(form, "SynEdit1")->hasSelectedText());
        QCOMPARE(child<CodeView>(form, "SynEdit1")->caretPosition(), int(QByteArray("abcB1\r\nB2\r\n").size()));

        // Nothing is selected now, so the second copy goes in at the caret, behind the first,
        // without replacing it.
        child<QPushButton>(form, "dxButton4")->click();
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), QByteArray("abcB1\r\nB2\r\nB1\r\nB2\r\ndef\r\n"));

        // Each insertion, the removal of the selection included, is one step: two undos lead back
        // to the first text. No third step may remain, so loading the document must not be
        // undoable either.
        child<QAction>(form, "Undo1")->trigger();
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), once);
        child<QAction>(form, "Undo1")->trigger();
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), QByteArray("abcXYZdef\r\n"));
        QVERIFY(!child<CodeView>(form, "SynEdit1")->isUndoAvailable());
    }

    // Inline code going into a page whose Content-Security-Policy stops it
    // is said once per editor; the script-file form goes in without a word.
    void policyThatStopsInlineCodeIsSaidOnce_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("warnings");
        const std::string inlineHead = valtrove::core::BuildHeadCode(valtrove::core::MenuDefinition{});
        valtrove::core::MenuDefinition inFile;
        inFile.Options.Script = valtrove::core::ScriptStyle::SeparateFile;
        QTest::newRow("inline") << QByteArray::fromStdString(inlineHead)
                                << QByteArray::fromStdString(valtrove::core::BuildBodyCode({})) << 1;
        QTest::newRow("script file") << QByteArray::fromStdString(valtrove::core::BuildHeadCode(inFile))
                                     << QByteArray::fromStdString(valtrove::core::BuildBodyCode(inFile)) << 0;
    }
    void policyThatStopsInlineCodeIsSaidOnce()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(int, warnings);
        EditorFixture e;
        e.form->SetHeadCode(head);
        e.form->SetBodyCode(body);
        // The policy "default-src 'self'" stops inline script but lets a script file from the
        // page's own site load, which is the difference between the two rows.
        e.form->SetDocumentText("<!DOCTYPE html>\n<html><head>\n<meta http-equiv=\"Content-Security-Policy\" "
                                "content=\"default-src 'self'\">\n</head>\n<body>\n</body></html>\n");
        for (int i = 0; i < warnings; ++i)
            Dialogs::setNextAnswer(QMessageBox::Ok);
        // Both buttons are clicked in the same editor. In the inline row the second insertion has
        // to stay silent, so the count is 1 and not 2.
        child<QPushButton>(*e.form, "dxButton5")->click();
        child<QPushButton>(*e.form, "dxButton4")->click();
        const QStringList said = plainMessages();
        QCOMPARE(said.size(), warnings);
        if (warnings)
            QVERIFY(said[0].startsWith("The page's Content-Security-Policy blocks inline script"));
        // The count above catches a warning too many; this catches one that was expected but never
        // took its answer.
        QCOMPARE(Dialogs::pendingAnswers(), 0);
    }

    // Insert Code in a page that holds the menu already asks first: Replace
    // (the default) leaves one menu, the one as it is now, as one step of
    // the history; Insert Another puts in a second copy as ever; Cancel
    // changes nothing.
    void menuInThePageIsReplacedOrInsertedAgain_data()
    {
        using Choice = Dialogs::ReplaceChoice;
        // selects and scripts count the menu's two halves in the page afterwards. Inserting
        // another copy adds only the half that belongs to the clicked button, 2 and 1 for the body
        // or 1 and 2 for the head, while Replace leaves one of each whichever button was clicked.
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<int>("selects");
        QTest::addColumn<int>("scripts");
        QTest::newRow("body, replace") << QByteArray("dxButton4") << Choice::Replace << 1 << 1;
        QTest::newRow("head, replace") << QByteArray("dxButton5") << Choice::Replace << 1 << 1;
        QTest::newRow("body, insert another") << QByteArray("dxButton4") << Choice::InsertAnother << 2 << 1;
        QTest::newRow("head, insert another") << QByteArray("dxButton5") << Choice::InsertAnother << 1 << 2;
        QTest::newRow("cancel") << QByteArray("dxButton4") << Choice::Cancel << 1 << 1;
    }
    void menuInThePageIsReplacedOrInsertedAgain()
    {
        QFETCH(QByteArray, button);
        QFETCH(Dialogs::ReplaceChoice, choice);
        QFETCH(int, selects);
        QFETCH(int, scripts);
        valtrove::core::MenuDefinition before;
        before.MenuName = "Nav";
        before.Entries = {{"[Select]", ""}, {"Caf\xC3\xA9", "cafe.html"}};
        // The menu keeps its name and gains an entry, so the page's copy differs from the current
        // one but is still recognised as "Nav".
        valtrove::core::MenuDefinition now = before;
        now.Entries.push_back({"News", "news.html"});
        const std::string page = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta "
                                 "charset=\"utf-8\">\r\n<title>t</title>\r\n</head>\r\n<body>\r\n"
                                 "<p>x</p>\r\n</body>\r\n</html>\r\n";
        const auto withMenu = [&page](const valtrove::core::MenuDefinition& menu) {
            return QByteArray::fromStdString(valtrove::core::InsertCodeIntoPage(
                page, valtrove::core::BuildHeadCode(menu), valtrove::core::BuildBodyCode(menu)));
        };
        const QByteArray old = withMenu(before);

        EditorFixture e;
        TForm4& form = *e.form;
        form.SetHeadCode(QByteArray::fromStdString(valtrove::core::BuildHeadCode(now)));
        form.SetBodyCode(QByteArray::fromStdString(valtrove::core::BuildBodyCode(now)));
        // The form can ask about an existing menu only when it has been told which menu its code
        // belongs to; noQuestionWithoutTheMenuInThePage covers the cases without a question.
        form.SetMenu(now);
        form.SetDocumentText(old);
        runCommand(form, "FindBODYpart1");
        Dialogs::setNextReplaceChoice(choice);
        child<QPushButton>(form, button.constData())->click();
        const QList<valtrove::ui::RecordedMessage> asked = Dialogs::takeMessages();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].text.startsWith("This page holds the menu \"Nav\" already."));

        auto* editor = child<CodeView>(form, "SynEdit1");
        const QByteArray after = editor->textBytes();
        QCOMPARE(int(after.count("<select name=\"Nav\"")), selects);
        QCOMPARE(int(after.count("<script")), scripts);
        // Replacing must give exactly the page a first insertion of the new menu would have given,
        // with no remains of the old one and the rest untouched.
        if (choice == Dialogs::ReplaceChoice::Replace)
            QCOMPARE(after, withMenu(now));
        // Cancel has to leave the history empty as well as the text unchanged, and there is then
        // no step for the undo check below.
        if (choice == Dialogs::ReplaceChoice::Cancel) {
            QCOMPARE(after, old);
            QVERIFY(!editor->isUndoAvailable());
            return;
        }
        // One undo brings back the whole old page, even where Replace touched the head and the
        // body.
        child<QAction>(form, "Undo1")->trigger();
        QCOMPARE(editor->textBytes(), old);
        QVERIFY(!editor->isUndoAvailable());
    }

    // A page in Windows-1252 keeps its encoding: the menu is found and
    // replaced in the page's own bytes, as the command line writes it.
    void replacedMenuKeepsThePageEncoding()
    {
        using namespace valtrove::core;
        MenuDefinition before;
        before.MenuName = "Nav";
        before.Entries = {{"[Select]", ""}, {"Caf\xC3\xA9", "cafe.html"}};
        MenuDefinition now = before;
        // The euro sign has a byte of its own in Windows-1252 and the snowman has none, so this
        // one entry goes through both ways of writing a character.
        now.Entries.push_back({"\xE2\x82\xAC and \xE2\x98\x83", "news.html"});  // the snowman has no place there
        const std::string page = "<html>\n<head>\n<meta charset=\"windows-1252\">\n</head>\n<body>\n<p>d\xE9j\xE0</p>\n"
                                 "</body>\n</html>\n";
        // The generator's code is UTF-8, so CodeForPage has to bring it into the page's form
        // before it joins bytes such as "\xE9" that are not UTF-8.
        const auto withMenu = [&page](const MenuDefinition& menu) {
            return InsertCodeIntoPage(page, CodeForPage(BuildHeadCode(menu), page),
                                      CodeForPage(BuildBodyCode(menu), page));
        };
        QTemporaryDir folder;
        const QString path = folder.filePath("page.html");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(withMenu(before)));
        file.close();

        EditorFixture e;
        TForm4& form = *e.form;
        // Only the body code is handed over, yet the saved page is compared with one holding both
        // halves, so replacing by the body button must leave the head code right too.
        form.SetBodyCode(QByteArray::fromStdString(BuildBodyCode(now)));
        form.SetMenu(now);
        Dialogs::setNextFileName(path);
        child<QAction>(form, "Open1")->trigger();
        QCOMPARE(form.PageCharset(), QByteArray("windows-1252"));
        Dialogs::setNextReplaceChoice(Dialogs::ReplaceChoice::Replace);
        child<QPushButton>(form, "dxButton4")->click();
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        child<QAction>(form, "Save1")->trigger();
        // Compares the file on disk, so the encoding done by Save is part of the test and not just
        // the editor's text.
        QCOMPARE(valtrove::test::readAll(path), QByteArray::fromStdString(withMenu(now)));
    }

    // A page that holds the menu but not its head code: Insert Code asks,
    // and Replace adds the head code it lacks (one step of the history).
    void replaceAddsTheHeadCodeAPageLacks()
    {
        valtrove::core::MenuDefinition menu;
        menu.MenuName = "Nav";
        menu.Entries = {{"[Select]", ""}, {"News", "news.html"}};
        const std::string page = "<html>\r\n<head>\r\n<title>t</title>\r\n</head>\r\n<body>\r\n</body>\r\n</html>\r\n";
        const QByteArray bodyOnly = QByteArray::fromStdString(
            valtrove::core::InsertCodeIntoPage(page, "", valtrove::core::BuildBodyCode(menu)));
        EditorFixture e;
        TForm4& form = *e.form;
        form.SetHeadCode(QByteArray::fromStdString(valtrove::core::BuildHeadCode(menu)));
        form.SetMenu(menu);
        form.SetDocumentText(bodyOnly);
        Dialogs::setNextReplaceChoice(Dialogs::ReplaceChoice::Replace);
        // No tag command runs before this click. The missing head code must therefore find its
        // place from the page itself, not from the caret, to equal what InsertCodeIntoPage gives.
        child<QPushButton>(form, "dxButton5")->click();
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        auto* editor = child<CodeView>(form, "SynEdit1");
        QCOMPARE(editor->textBytes(),
                 QByteArray::fromStdString(valtrove::core::InsertCodeIntoPage(page, valtrove::core::BuildHeadCode(menu),
                                                                              valtrove::core::BuildBodyCode(menu))));
        child<QAction>(form, "Undo1")->trigger();
        QCOMPARE(editor->textBytes(), bodyOnly);
    }

    // A page saved below the menu project's folder gets the menu's addresses
    // for its own folder, that folder being the site's root, and the status
    // bar says so; a page elsewhere gets them as typed.
    void insertCodeWritesTheAddressesForThePagesFolder()
    {
        using namespace valtrove::core;
        MenuDefinition menu;
        menu.MenuName = "Nav";
        menu.Entries = {{"[Select]", ""}, {"Home", "index.html"}, {"Guide", "guide/step.html"}};
        // With the current page marked, the code also depends on which entry is the page itself,
        // hence the entry numbers in the expected places.
        menu.Options.MarkCurrent = true;
        QTemporaryDir site;
        QTemporaryDir elsewhere;
        QVERIFY(QDir(site.path()).mkpath("guide"));
        const std::string page = "<html>\r\n<head>\r\n<title>t</title>\r\n</head>\r\n<body>\r\n</body>\r\n</html>\r\n";
        struct Case {
            QString path;
            std::string body;  // the code Insert Code puts in
            QString status;
        };
        PagePlace guide;
        guide.Folder = SiteFolder{0, {"guide"}, {}};
        // Entries count from 0 with "[Select]" as 0, so "guide/step.html" is 2. The second case, a
        // page named index.html, is entry 1 although it lies in another folder.
        guide.OwnEntry = 2;
        const Case cases[] = {
            {site.filePath("guide/step.html"), BuildBodyCode(menu, guide),
             QStringLiteral("Menu addresses written for the site root %1.").arg(QDir::toNativeSeparators(site.path()))},
            {elsewhere.filePath("index.html"), BuildBodyCode(menu, PagePlace{std::nullopt, 1, false}),
             QStringLiteral("Menu addresses as typed: the page is not saved in the menu project's folder.")},
        };
        for (const Case& c : cases) {
            QFile file(c.path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(page.data(), qsizetype(page.size()));
            file.close();
            EditorFixture e;
            TForm4& form = *e.form;
            // The code handed over is built without a place. The expected text uses c.body, built
            // for the page's place, so the form has to write the code anew for the page it holds.
            form.SetBodyCode(QByteArray::fromStdString(BuildBodyCode(menu)));
            form.SetMenu(menu);
            form.SetProjectFolder(site.path());
            QVERIFY(form.openFile(c.path));
            runCommand(form, "FindBODYpart1");
            child<QPushButton>(form, "dxButton4")->click();
            QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(),
                     QByteArray::fromStdString(InsertCodeIntoPage(page, "", CodeForPage(c.body, page))));
            QCOMPARE(child<QStatusBar>(form, "StatusBar1")->currentMessage(), c.status);
            QVERIFY(Dialogs::takeMessages().isEmpty());
        }

        // In the script file's form the head code names the one file at the
        // root, and saving the page writes it there.
        menu.Options.Script = ScriptStyle::SeparateFile;
        EditorFixture e;
        TForm4& form = *e.form;
        form.SetHeadCode(QByteArray::fromStdString(BuildHeadCode(menu)));
        form.SetMenu(menu);
        form.SetProjectFolder(site.path());
        // The loop above inserted into this page but never saved it, so the file still holds no
        // menu and Insert Code has nothing to ask about.
        QVERIFY(form.openFile(site.filePath("guide/step.html")));
        runCommand(form, "Gobeforeclosingheadtag1");
        child<QPushButton>(form, "dxButton5")->click();
        // The page is one folder below the root, so its script tag climbs one level with "../".
        QVERIFY(child<CodeView>(form, "SynEdit1")->textBytes().contains(BuildScriptTag("../valtrove-menu.js").c_str()));
        child<QAction>(form, "Save1")->trigger();
        QVERIFY(QFile::exists(site.filePath("valtrove-menu.js")));
        // The script belongs to the site, not to the page: a second copy beside the page would be
        // one its tag does not point to.
        QVERIFY(!QFile::exists(site.filePath("guide/valtrove-menu.js")));
        QVERIFY(Dialogs::takeMessages().isEmpty());
    }

    // Without the menu in the page, or without a menu from the opener,
    // Insert Code asks nothing.
    void noQuestionWithoutTheMenuInThePage()
    {
        valtrove::core::MenuDefinition menu;
        menu.MenuName = "Nav";
        // This page does hold a menu, but the default one, not "Nav". A menu of another name must
        // not bring up the question.
        const QByteArray other = QByteArray::fromStdString(
            valtrove::core::InsertCodeIntoPage("<html><head></head><body></body></html>",
                                               valtrove::core::BuildHeadCode({}), valtrove::core::BuildBodyCode({})));
        EditorFixture e;
        TForm4& form = *e.form;
        form.SetBodyCode("B");
        form.SetMenu(menu);
        form.SetDocumentText(other);
        child<QPushButton>(form, "dxButton4")->click();
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), "B\r\n" + other + "\r\n");
        QVERIFY(Dialogs::takeMessages().isEmpty());
    }

    void emptyViewerDeletesTheSelection()
    {
        // No head code is set, so the viewer behind dxButton5 is empty and the click replaces the
        // selection with nothing. Columns 4 to 9 are " DROP", which leaves "keep keep"; no line
        // break is added in its place.
        EditorFixture e;
        TForm4& form = *e.form;
        form.SetDocumentText("keep DROP keep");
        child<CodeView>(form, "SynEdit1")->setSelection(0, 4, 0, 9);
        child<QPushButton>(form, "dxButton5")->click();
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), QByteArray("keep keep\r\n"));
    }
};

// The include after it is needed because a class with Q_OBJECT defined in a .cpp file has its
// generated code compiled in the same unit.
VALTROVE_TEST_RUN(TestEditorTags)
#include "test_editor_tags.moc"
