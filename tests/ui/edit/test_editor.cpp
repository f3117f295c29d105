// The editor window: file commands, byte keeping, errors, preview page and
// the precedence of its menu shortcuts.

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTabBar>
#include <QApplication>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <csignal>
#include <sys/resource.h>

#include "editor_fixture.h"
#include "test_support.h"
#include "ui/widgets/code_view.h"
#include "ui/edit/edit.h"
#include "ui/widgets/html_view.h"

using valtrove::test::child;
using valtrove::test::EditorFixture;
using valtrove::test::errors;
using valtrove::ui::CodeView;
using valtrove::ui::Dialogs;
using valtrove::ui::HtmlView;
using valtrove::ui::TForm4;

namespace {

// The page New puts into the window, eleven lines with a CR LF after each, the last one included.
// Two of them, between the body tags, are empty. Tests compare it byte for byte with the document
// and with saved files, and line count checks rely on the eleven.
const QByteArray TemplateCrLf = "<!DOCTYPE html>\r\n"
                                "<html lang=\"en\">\r\n"
                                "<head>\r\n"
                                "<meta charset=\"utf-8\">\r\n"
                                "<title>Untitled Document</title>\r\n"
                                "</head>\r\n"
                                "<body>\r\n"
                                "\r\n"
                                "\r\n"
                                "</body>\r\n"
                                "</html>\r\n";

// Switching goes through the tab widget, so the window reacts as it does to a click on the tab.
// QTabWidget signals a change only when the current page really differs, so a test that wants the
// reaction must start from the other page.
void showPage(TForm4& form, QWidget* page) { child<QTabWidget>(form, "PageControl1")->setCurrentWidget(page); }

// Replaces whatever the file held; its folder must exist. A failed check in here returns from this
// helper and not from the calling test, which runs on with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Without the Text flag no line break is translated, so tests control each CR and LF. The file
    // is flushed and closed when this object goes out of scope, before the window under test reads
    // it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The commands run straight from here: an error must be handled (and shown)
// inside the command, as nothing may leave a slot.
void triggerNow(QAction* action) { action->trigger(); }

// The name is queued first because the dialog runs inside trigger() and has to find its answer
// waiting. An empty path stands for a cancelled dialog. If the page has unsaved changes, the
// caller must queue a save choice beforehand.
void openFile(TForm4& form, const QString& path)
{
    Dialogs::setNextFileName(path);
    child<QAction>(form, "Open1")->trigger();
}

// Save As to `path`, answering Yes to its question about creating or
// replacing the file.
void saveFile(TForm4& form, const QString& path)
{
    // Both answers must wait before the command starts, as the file dialog and its question run
    // inside trigger(). A test that expects the write to fail queues a further Ok for the error
    // message.
    Dialogs::setNextFileName(path);
    Dialogs::setNextAnswer(true);
    child<QAction>(form, "SaveAs1")->trigger();
}

// Each value from 0 to 255 once, in order, so a byte's index is its value: LF sits at index 10 and
// CR at index 13. The expected output of the "every byte" row is cut at these positions.
QByteArray everyByte()
{
    // The array carries its own length, so the zero byte at index 0 is kept as data and does not
    // end the text.
    QByteArray bytes;
    for (int c = 0; c < 256; ++c)
        bytes.append(static_cast<char>(c));
    return bytes;
}

}  // namespace

// Drives the real editor window through its named actions, buttons and tabs, and checks the
// outcome in document text, caption, files on disk and logged messages. Each test builds its own
// window, queues the replies that dialogs will ask for, and then runs the command, since a dialog
// takes its reply while the command is still running. Queued replies and logged messages are
// shared by the whole process, so a test should use up what it queues and take the messages it
// causes before checking for new ones.
class TestEditor : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so a test that failed
    // half-way cannot leave messages for the next. EditorFixture clears them too, but the preview
    // test builds its window without it.
    void init() { Dialogs::takeMessages(); }

    // Cut and Copy are on while text is selected; Undo and Redo while the
    // document's history has a step that way, a file read starting it anew.
    void editCommandsFollowSelectionAndHistory()
    {
        EditorFixture e;
        auto* cut = child<QAction>(*e.form, "Cut1");
        auto* copy = child<QAction>(*e.form, "Copy1");
        auto* undo = child<QAction>(*e.form, "Undo1");
        auto* redo = child<QAction>(*e.form, "Redo1");
        QVERIFY(!cut->isEnabled() && !copy->isEnabled() && !undo->isEnabled() && !redo->isEnabled());

        // An insertion through the view counts as one edit, so one undo below is enough to empty
        // the document again.
        e.document->insert(QStringLiteral("typed"));
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        e.document->selectAll(true);
        QVERIFY(cut->isEnabled() && copy->isEnabled());
        e.document->selectAll(false);
        QVERIFY(!cut->isEnabled() && !copy->isEnabled());
        undo->trigger();
        // rawBytes gives the text without the closing line break that textBytes adds: "typed"
        // here, where textBytes would give "typed" and CR LF.
        QCOMPARE(e.document->rawBytes(), QByteArray());
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->isEnabled());
        redo->trigger();
        QCOMPARE(e.document->rawBytes(), QByteArray("typed"));

        QTemporaryDir dir;
        writeFile(dir.filePath("page.htm"), "<p>read</p>\n");
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);  // the typing was never saved
        openFile(*e.form, dir.filePath("page.htm"));
        // The single message is the question about the unsaved typing, answered by the queued
        // Discard. A second one would mean that reading the file had reported an error.
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        // Undo must be off even though the typing was redone just before: otherwise a step back
        // from the opened file would bring text of the discarded page into it.
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
    }

    // Runs New twice over. The first round replaces typed text and has to ask; the second replaces
    // an untouched template and must not, which shows that New leaves the document unmodified as
    // well as without history.
    void newGivesTemplateWithNothingToUndo()
    {
        EditorFixture e;
        TForm4& form = *e.form;
        // Qt keeps the [*] placeholder in windowTitle() and puts the modified mark in its place
        // only on screen, so these captions compare equal whether or not the page is changed.
        QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor[*]"));
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), QByteArray());
        child<CodeView>(form, "SynEdit1")->insert(QStringLiteral("typed"));
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);  // asked once, about the typing
        for (int round = 0; round < 2; ++round) {
            child<QAction>(form, "New1")->trigger();
            QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), TemplateCrLf);
            QCOMPARE(child<CodeView>(form, "SynEdit1")->lineCount(), 11);
            QCOMPARE(child<CodeView>(form, "SynEdit1")->caretPosition(), 0);
            QVERIFY(!child<CodeView>(form, "SynEdit1")->isUndoAvailable());
            QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor - [Untitled][*]"));
            // One message in round 0, for the typing, and none in round 1. Taking them in each
            // round keeps the first question from being counted again in the second.
            QCOMPARE(Dialogs::takeMessages().size(), round == 0 ? 1 : 0);
        }
    }

    // With no file opened before, the line break style is CR LF, so the saved file must equal the
    // template exactly. The template's last line already ends in a break, and saving must not add
    // a twelfth.
    void saveAsOfNewDocumentWritesElevenCrLfLines()
    {
        QTemporaryDir dir;
        EditorFixture e;
        TForm4& form = *e.form;
        child<QAction>(form, "New1")->trigger();
        const QString path = dir.filePath("new.htm");
        saveFile(form, path);
        QCOMPARE(valtrove::test::readAll(path), TemplateCrLf);
        QCOMPARE(form.windowTitle(), "Internal HTML Editor - [" + path + "][*]");
        QVERIFY(errors().isEmpty());
    }

    // Open then Save As gives the same bytes, with every line ending in the
    // break of the file's style: CR LF if the file holds a CR, else LF.
    void openThenSaveKeepsBytes_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        // The style the window should report after reading the input. It is checked apart from the
        // output because an empty file shows no break in its bytes.
        QTest::addColumn<QByteArray>("style");
        QTest::newRow("lf") << QByteArray("<p>\n<b>x</b>\n") << QByteArray("<p>\n<b>x</b>\n") << QByteArray("\n");
        QTest::newRow("crlf") << QByteArray("<p>\r\n\r\nx\r\n") << QByteArray("<p>\r\n\r\nx\r\n") << QByteArray("\r\n");
        // Saving ends each line with a break, the last one too: two lines, "a" and "b", come out
        // as four bytes although three were read.
        QTest::newRow("no final break") << QByteArray("a\nb") << QByteArray("a\nb\n") << QByteArray("\n");
        QTest::newRow("one line") << QByteArray("abc") << QByteArray("abc\n") << QByteArray("\n");
        // One CR anywhere settles the style for the whole file, so the bare LF after "a" becomes
        // CR LF as well.
        QTest::newRow("mixed") << QByteArray("a\nb\r\nc") << QByteArray("a\r\nb\r\nc\r\n") << QByteArray("\r\n");
        // A CR without LF does not split the line when a file is read: this is one line holding
        // "a", CR and "b". The CR still selects the CR LF style, so the final LF is written as CR
        // LF.
        QTest::newRow("lone cr stays in its line")
            << QByteArray("a\rb\n") << QByteArray("a\rb\r\n") << QByteArray("\r\n");
        QTest::newRow("one empty line") << QByteArray("\n") << QByteArray("\n") << QByteArray("\n");
        // No bytes mean no lines, so no break is added; "one empty line" above differs in holding
        // one line. Without a CR in the file the style is LF, although a window that has opened
        // nothing uses CR LF.
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray("\n");
        // The bytes E9 FF 80 are not valid UTF-8, so this row would fail if the text were decoded
        // and encoded again with replacement characters. The leading byte order mark has to come
        // back as ordinary content.
        QTest::newRow("bom and high bytes") << QByteArray("\xEF\xBB\xBF<p>\xE9\xFF\x80</p>\n")
                                            << QByteArray("\xEF\xBB\xBF<p>\xE9\xFF\x80</p>\n") << QByteArray("\n");
        const QByteArray all = everyByte();
        // The LF at index 10 ends the first line, so 10 bytes, CR LF, the 245 bytes from index 11
        // on and a last CR LF are expected: 259 bytes in all. The CR at index 13 stays inside the
        // second line and selects the CR LF style.
        QTest::newRow("every byte") << all << all.left(10) + "\r\n" + all.mid(11) + "\r\n" << QByteArray("\r\n");
        // 254 lines of one byte each, leaving out LF and CR. This catches a reader that also
        // splits at vertical tab, form feed or another control byte, which the row above could not
        // tell apart so clearly.
        QByteArray lines;
        for (int c = 0; c < 256; ++c)
            if (c != '\n' && c != '\r')
                lines += QByteArray(1, static_cast<char>(c)) + "\n";
        QTest::newRow("every byte on lines") << lines << lines << QByteArray("\n");
    }
    void openThenSaveKeepsBytes()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, style);
        QTemporaryDir dir;
        const QString source = dir.filePath("in.htm");
        const QString target = dir.filePath("out.htm");
        writeFile(source, input);
        EditorFixture e;
        TForm4& form = *e.form;
        // New first, so that the file is read over a page with content, a caption and the CR LF
        // style. The LF rows then prove that the style was taken from the file.
        child<QAction>(form, "New1")->trigger();
        openFile(form, source);
        QVERIFY(errors().isEmpty());
        QCOMPARE(form.windowTitle(), "Internal HTML Editor - [" + source + "][*]");
        QCOMPARE(form.LineBreakStyle(), style);
        QVERIFY(!child<CodeView>(form, "SynEdit1")->isUndoAvailable());
        saveFile(form, target);
        QCOMPARE(valtrove::test::readAll(target), output);
        // After a successful Save As the window belongs to the target; the source file's name must
        // be gone from the caption.
        QCOMPARE(form.windowTitle(), "Internal HTML Editor - [" + target + "][*]");
    }

    // New keeps the style of the file opened last; a window that opened
    // nothing writes CR LF.
    void newKeepsLineBreakStyle()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("lf.htm"), "x\n");
        EditorFixture e;
        TForm4& form = *e.form;
        openFile(form, dir.filePath("lf.htm"));
        child<QAction>(form, "New1")->trigger();
        saveFile(form, dir.filePath("out.htm"));
        // replace() changes the array it is called on, so it works on a copy and leaves the shared
        // constant alone.
        QCOMPARE(valtrove::test::readAll(dir.filePath("out.htm")), QByteArray(TemplateCrLf).replace("\r\n", "\n"));
    }

    // The target starts with old content, so a save that skipped writing because there was nothing
    // to write would be caught. A document without lines gets no final break and gives a file of
    // zero bytes.
    void emptyDocumentGivesEmptyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("empty.htm");
        writeFile(path, "old content\r\n");
        EditorFixture e;
        TForm4& form = *e.form;
        saveFile(form, path);
        QVERIFY(errors().isEmpty());
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(valtrove::test::readAll(path), QByteArray());
    }

    // Text handed over by the caller is split more freely than a file: the lone CR after "a" is a
    // break here, while Open keeps it inside its line. CR LF counts as one break, so the input
    // gives four lines, not five. The hand-over also drops the typed text and its history without
    // a save choice being queued, and gives the page no name.
    void handedOverTextIsSplitAtEveryBreak()
    {
        EditorFixture e;
        TForm4& form = *e.form;
        child<CodeView>(form, "SynEdit1")->insert(QStringLiteral("typed"));
        form.SetDocumentText("a\rb\r\nc\nd\r\n");
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), QByteArray("a\r\nb\r\nc\r\nd\r\n"));
        QCOMPARE(child<CodeView>(form, "SynEdit1")->caretPosition(), 0);
        QVERIFY(!child<CodeView>(form, "SynEdit1")->isUndoAvailable());
        QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor[*]"));
        QCOMPARE(form.LineBreakStyle(), QByteArray("\r\n"));
    }

    void nameWithoutExtensionGetsHtm()
    {
        QTemporaryDir dir;
        EditorFixture e;
        TForm4& form = *e.form;
        child<QAction>(form, "New1")->trigger();
        saveFile(form, dir.filePath("page"));
        const QString written = dir.filePath("page.htm");
        QCOMPARE(valtrove::test::readAll(written), TemplateCrLf);
        QCOMPARE(form.windowTitle(), "Internal HTML Editor - [" + written + "][*]");
        // lastFileDialog holds the settings of the most recent file dialog, so it has to be read
        // before another command opens one.
        const auto options = Dialogs::lastFileDialog();
        QCOMPARE(options.filter, QStringLiteral("HTML Files|*.htm;*.html|All Files (*.*)|*.*"));
        QCOMPARE(options.defaultSuffix, QStringLiteral("htm"));
        // Save As asks in both cases, whether the file exists or not, which is why saveFile queues
        // a Yes each time.
        QVERIFY(options.confirmOverwrite);
        QVERIFY(options.confirmCreate);
    }

    // Follows two remembered names through a sequence. Opening a.htm sets the proposal of both
    // dialogs; saving as b.htm then moves Save As to b.htm while Open still proposes a.htm.
    void eachDialogProposesItsOwnLastName()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.htm"), "a\n");
        EditorFixture e;
        TForm4& form = *e.form;
        // An empty name cancels the dialog.
        openFile(form, QString());
        QCOMPARE(Dialogs::lastFileDialog().proposedName, QString());
        // Open has no default extension, whereas Save As adds "htm" to a bare name.
        QCOMPARE(Dialogs::lastFileDialog().defaultSuffix, QString());
        openFile(form, dir.filePath("a.htm"));
        // Save As proposes the open file's own name and folder.
        Dialogs::setNextFileName(QString());
        triggerNow(child<QAction>(form, "SaveAs1"));
        QCOMPARE(Dialogs::lastFileDialog().proposedName, dir.filePath("a.htm"));
        QCOMPARE(Dialogs::lastFileDialog().folder, dir.path());
        saveFile(form, dir.filePath("b.htm"));
        openFile(form, QString());
        QCOMPARE(Dialogs::lastFileDialog().proposedName, dir.filePath("a.htm"));
        Dialogs::setNextFileName(QString());
        triggerNow(child<QAction>(form, "SaveAs1"));
        QCOMPARE(Dialogs::lastFileDialog().proposedName, dir.filePath("b.htm"));
        // Shows that the dialogs shown were exactly those expected: a skipped dialog or question
        // would leave its reply in the queue, where a later test would pick it up.
        QCOMPARE(Dialogs::pendingAnswers(), 0);
    }

    void cancelledDialogOnlySwitchesPage()
    {
        QTemporaryDir dir;
        EditorFixture e;
        TForm4& form = *e.form;
        form.SetDocumentText("<p>kept</p>");
        for (QAction* command : {child<QAction>(form, "Open1"), child<QAction>(form, "SaveAs1")}) {
            // Each round starts on the preview page, as both commands go back to the text page
            // before their dialog appears. Without this the second round would start on TabSheet1
            // and prove nothing about the switch.
            showPage(form, child<QWidget>(form, "TabSheet2"));
            Dialogs::setNextFileName(QString());
            triggerNow(command);
            QCOMPARE(child<QTabWidget>(form, "PageControl1")->currentWidget(), child<QWidget>(form, "TabSheet1"));
            QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), QByteArray("<p>kept</p>\r\n"));
            QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor[*]"));
        }
        QVERIFY(errors().isEmpty());
        form.FormClose();
    }

    // A name that cannot be read reports the error and leaves the page being
    // edited as it was: text, edit history, caption and line break style.
    void unreadableFileLeavesDocumentUntouched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing.htm"
                                 << "No such file or directory";
        // A folder exists under its name, so checking for existence alone would not catch it; the
        // error has to come from opening or reading it.
        QTest::newRow("folder") << "folder"
                                << "Is a directory";
    }
    // Opens a good file, edits it, and then fails to open another. The first file uses LF because
    // the default is CR LF: a style that was reset by the failed attempt would show.
    void unreadableFileLeavesDocumentUntouched()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        writeFile(dir.filePath("lf.htm"), "one\ntwo\n");
        EditorFixture e;
        TForm4& form = *e.form;
        openFile(form, dir.filePath("lf.htm"));
        // Lines and columns count from 0, so this is the start of "two", and the insertion gives
        // "new two".
        child<CodeView>(form, "SynEdit1")->setCursorPosition(1, 0);
        child<CodeView>(form, "SynEdit1")->insert(QStringLiteral("new "));
        const QString caption = form.windowTitle();

        const QString path = dir.filePath(name);
        // Discard allows Open to go on, but does not itself drop the page. The edits may go once
        // the new file has been read, which fails here.
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);  // the changed page may go
        Dialogs::setNextAnswer(QMessageBox::Ok);
        openFile(form, path);
        QCOMPARE(errors(), QStringList{"Cannot open file " + path + ": " + reason + "."});
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes("\n"), QByteArray("one\nnew two\n"));
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(form.LineBreakStyle(), QByteArray("\n"));
        // Going back one step to the text as read shows that the history survived too, not merely
        // the characters.
        child<CodeView>(form, "SynEdit1")->undo();
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes("\n"), QByteArray("one\ntwo\n"));
    }

    // The regular file "plain" takes the place of a folder, so the path cannot be created by any
    // user, root included. The caption has to stay [Untitled]: the window may take over a name
    // only after the file has been written.
    void saveToImpossiblePathReportsAndKeepsCaption()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("plain"), "x");
        EditorFixture e;
        TForm4& form = *e.form;
        child<QAction>(form, "New1")->trigger();
        const QString path = dir.filePath("plain/page.htm");  // its folder is a file
        Dialogs::setNextAnswer(QMessageBox::Ok);
        saveFile(form, path);
        QCOMPARE(errors(), QStringList{"Cannot create file " + path + ": Not a directory."});
        QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor - [Untitled][*]"));
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), TemplateCrLf);
    }

    // A write that fails half-way (here: the file size limit, which binds
    // root too) keeps the old file whole and leaves nothing behind.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("page.htm");
        writeFile(path, "old page\r\n");
        EditorFixture e;
        TForm4& form = *e.form;
        // 65536 characters and a CR LF, far over the limit of 4096 bytes set below, so the write
        // fails after part of it could have been stored.
        form.SetDocumentText(QByteArray(64 * 1024, 'x'));

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards.
        rlimit small = saved;
        small.rlim_cur = 4096;
        // Going over the limit raises SIGXFSZ, which by default ends the process. Once ignored,
        // the write fails with an error the editor can report. This must come before the limit is
        // lowered, and the old handler may return only after the limit is restored.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        saveFile(form, path);
        // The limit binds all file writes of the process, including a test log, so it is lifted
        // before anything is checked. A failing check returns from the test at once and would
        // leave the limit in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(errors(), QStringList{"Cannot create file " + path + ": File too large."});
        QCOMPARE(valtrove::test::readAll(path), QByteArray("old page\r\n"));
        // Hidden files are listed as well, so a temporary file with a leading dot would be
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.htm"});
        QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor[*]"));
    }

    // Follows one window through preview, edit, second preview and close. Entering TabSheet2
    // writes the document to the preview file, loads it and turns six tag commands off; going back
    // to TabSheet1 turns them on again. Closing removes the file.
    void previewShowsSnapshotAndDisablesTagCommands()
    {
        const QString previewPath = valtrove::test::previewFolder().file("~tmphtm.htm");
        // The preview has a fixed name that other tests in this process use too. A leftover file
        // would break the check below that nothing is written before the preview page is shown.
        QFile::remove(previewPath);
        auto form = std::make_unique<TForm4>(nullptr, valtrove::test::previewFolder());
        form->SetDocumentText("<html><body><p id=\"x\">First</p></body></html>");
        form->show();
        // Reads the six states afresh on each call. It holds the form by reference, so it must not
        // be called after form.reset().
        auto tagControls = [&form] {
            return QList<bool>{child<QPushButton>(*form, "dxButton15")->isEnabled(),
                               child<QPushButton>(*form, "dxButton2")->isEnabled(),
                               child<QPushButton>(*form, "dxButton3")->isEnabled(),
                               child<QAction>(*form, "FindHEADpart1")->isEnabled(),
                               child<QAction>(*form, "Gobeforeclosingheadtag1")->isEnabled(),
                               child<QAction>(*form, "FindBODYpart1")->isEnabled()};
        };
        // Six values, matching the number of controls listed in tagControls; a control added there
        // needs the counts changed here.
        const QList<bool> allOn(6, true), allOff(6, false);
        QCOMPARE(tagControls(), allOn);
        QVERIFY(!QFileInfo::exists(previewPath));

        showPage(*form, child<QWidget>(*form, "TabSheet2"));
        QCOMPARE(tagControls(), allOff);
        QCOMPARE(valtrove::test::readAll(previewPath),
                 QByteArray("<html><body><p id=\"x\">First</p></body></html>\r\n"));
        QTRY_COMPARE(child<HtmlView>(*form, "WebBrowser1")->url().toString(),
                     "file:///" + QString(previewPath).remove(0, 1));
        // The address can be set before the page has been parsed, so the content is awaited
        // through a script in the page.
        QVERIFY(valtrove::test::waitForJs(child<HtmlView>(*form, "WebBrowser1"),
                                          "document.getElementById('x').textContent", QStringLiteral("First")));

        showPage(*form, child<QWidget>(*form, "TabSheet1"));
        QCOMPARE(tagControls(), allOn);
        // The second preview has the same address as the first. "Second" can appear only if the
        // file is written again and the view really reloads it.
        child<CodeView>(*form, "SynEdit1")->selectAll();
        child<CodeView>(*form, "SynEdit1")->replaceSelectionBytes("<p id=\"x\">Second</p>");
        showPage(*form, child<QWidget>(*form, "TabSheet2"));
        QVERIFY(valtrove::test::waitForJs(child<HtmlView>(*form, "WebBrowser1"),
                                          "document.getElementById('x').textContent", QStringLiteral("Second")));

        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);  // the page was changed
        triggerNow(child<QAction>(*form, "CloseEditor1"));
        QVERIFY(!form->isVisible());
        // Checked before the form is destroyed, which shows that closing the window removes the
        // file and does not leave this to the destructor.
        QVERIFY(!QFileInfo::exists(previewPath));
        form.reset();
        QVERIFY(errors().isEmpty());
    }

    // A folder under the preview file's name makes the write fail for any user. The tab still
    // changes, so the tag commands must go off although no preview could be written.
    void unwritablePreviewReportsAndKeepsCommandsOff()
    {
        const QString previewPath = valtrove::test::previewFolder().file("~tmphtm.htm");
        QFile::remove(previewPath);
        QVERIFY(QDir().mkdir(previewPath));  // a folder in the way of the file
        // Declared outside the inner block, so the folder is removed after the window is gone, and
        // also when a check fails and returns early. Left behind, it would make the preview fail
        // in later tests.
        const auto cleanup = qScopeGuard([&] { QDir().rmdir(previewPath); });
        {
            EditorFixture e;
            TForm4& form = *e.form;
            form.show();
            // Queued before the page change, because the file is written and the error shown
            // inside that call.
            Dialogs::setNextAnswer(QMessageBox::Ok);
            showPage(form, child<QWidget>(form, "TabSheet2"));
            QCOMPARE(errors(), QStringList{"Cannot create file " + previewPath + ": Is a directory."});
            QVERIFY(!child<QPushButton>(form, "dxButton15")->isEnabled());
            QVERIFY(!child<QAction>(form, "FindBODYpart1")->isEnabled());
            form.close();  // deleting fails silently
            QVERIFY(errors().isEmpty());
        }
        QVERIFY(QFileInfo(previewPath).isDir());
    }

    // ShowModal returns once the window is closed, by the menu or the title bar.
    void showModalEndsOnClose_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("Close Editor") << true;
        QTest::newRow("title bar") << false;
    }
    void showModalEndsOnClose()
    {
        QFETCH(bool, byMenu);
        EditorFixture e;
        TForm4& form = *e.form;
        // ShowModal does not return before the window closes, so the closing step must be set up
        // beforehand. A timer of 0 ms fires once the event loop inside ShowModal runs. With the
        // form as context the call is dropped if the form is destroyed first.
        QTimer::singleShot(0, &form, [&] {
            if (byMenu)
                child<QAction>(form, "CloseEditor1")->trigger();
            else
                form.close();
        });
        form.ShowModal();
        QVERIFY(!form.isVisible());
        QVERIFY(Dialogs::takeMessages().isEmpty());  // no question about unsaved changes
    }

    // In the text Tab types a tab, Ctrl+Tab and Ctrl+Shift+Tab leave it; F6
    // and Shift+F6 go round the panes (text, side panel, tabs). The tag and
    // Insert Code commands are menu items with keys; the Insert Code ones
    // only where the side panel shows. Open in Browser hands the desktop
    // the page as it stands, its links leading into its folder.
    void keyboardReachesEveryPane()
    {
        EditorFixture e;
        TForm4& form = *e.form;
        // Both kinds of code are supplied so that the side panel has content and the Insert Code
        // commands have something to insert.
        form.SetHeadCode("<script></script>");
        form.SetBodyCode("<select name=\"M\"></select>");
        form.SetDocumentText("<html><head></head><body></body></html>");
        form.show();
        // Key presses and focusWidget() depend on the window being active, which the window system
        // grants some time after show().
        QVERIFY(QTest::qWaitForWindowActive(&form));
        e.document->setFocus();
        QTest::keyClick(e.document, Qt::Key_Tab);
        QVERIFY(e.document->hasFocus());
        QVERIFY(e.document->textBytes().startsWith("\t"));
        QTest::keyClick(e.document, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(!e.document->hasFocus());
        e.document->setFocus();
        // Qt reports Shift+Tab as Key_Backtab, so the test has to send that key together with the
        // Shift modifier.
        QTest::keyClick(e.document, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!e.document->hasFocus());

        e.document->setFocus();
        // From the text, F6 goes to SynMemo1, then to the tab bar, then back to the text. Shift+F6
        // from the text goes the other way round and lands on the tab bar again.
        QTest::keyClick(&form, Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(form, "SynMemo1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        // QCOMPARE needs the same type on both sides, so the QTabBar pointer is cast to QWidget.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child<QTabWidget>(form, "PageControl1")->tabBar()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QVERIFY(e.document->hasFocus());
        QTest::keyClick(e.document, Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child<QTabWidget>(form, "PageControl1")->tabBar()));

        const QList<QPair<const char*, QKeySequence>> keys{{"FindHEADpart1", QKeySequence("Ctrl+Alt+H")},
                                                           {"Gobeforeclosingheadtag1", QKeySequence("Ctrl+Alt+E")},
                                                           {"FindBODYpart1", QKeySequence("Ctrl+Alt+B")},
                                                           {"InsertHeadCode1", QKeySequence("Ctrl+Alt+I")},
                                                           {"InsertMenuElement1", QKeySequence("Ctrl+Alt+M")}};
        for (const auto& [action, key] : keys)
            QVERIFY2(child<QAction>(form, action)->shortcuts().contains(key), action);
        e.document->setFocus();
        // The caret starts at the top of the text. The select element can land behind the body tag
        // only if Ctrl+Alt+B has moved the caret there before Ctrl+Alt+M inserts.
        e.document->setCursorPosition(0, 0);
        QTest::keyClick(e.document, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(e.document, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        // The inserted code may follow the tag directly or on a line of its own; both are
        // accepted, as this test is about the keys.
        QVERIFY(e.document->textBytes().contains("<body>\r\n<select name=\"M\"></select>")
                || e.document->textBytes().contains("<body><select name=\"M\"></select>"));

        // The list of opened addresses is shared by the tests, so it is emptied to make the count
        // below mean this one command.
        valtrove::test::desktopOpened().clear();
        child<QAction>(form, "OpenInBrowser1")->trigger();
        QCOMPARE(valtrove::test::desktopOpened().size(), 1);
        const QByteArray shown = valtrove::test::readAll(valtrove::test::desktopOpened().at(0).toLocalFile());
        // Relative links resolve against the base element, which stands first in the head so that
        // it comes before anything that uses a link. The select element shows that unsaved edits
        // are in the page handed over.
        QVERIFY(shown.contains("<head><base href=\"file://"));
        QVERIFY(shown.contains("<select name=\"M\">"));

        form.SetSidePanelVisible(false);
        // Qt also turns off the shortcut of an invisible action, so hiding the commands takes away
        // their keys too.
        QVERIFY(!child<QAction>(form, "InsertHeadCode1")->isVisible());
        QVERIFY(!child<QAction>(form, "InsertMenuElement1")->isVisible());
        form.SetDocumentText(QByteArray());
    }

    // One action per command, shared by menu item, tool button and key.
    void commandsShareActionsKeysAndMnemonics()
    {
        EditorFixture e;
        TForm4& form = *e.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QStringList menus;
        for (QAction* menu : child<QMenuBar>(form, "MainMenu1")->actions())
            menus << menu->text();
        QCOMPARE(menus, (QStringList{"&File", "&Edit", "F&ind...", "&View"}));

        const QList<QPair<const char*, const char*>> buttons{{"ToolButton1", "New1"},    {"ToolButton3", "Open1"},
                                                             {"ToolButton5", "SaveAs1"}, {"ToolButton7", "Cut1"},
                                                             {"ToolButton8", "Copy1"},   {"ToolButton9", "Paste1"}};
        // The button must hold the very same action object, not an equal one: its enabled state,
        // text and triggering then follow the menu item by themselves.
        for (const auto& [button, action] : buttons)
            QCOMPARE(child<QToolButton>(form, button)->defaultAction(), child<QAction>(form, action));

        const QList<QPair<const char*, QKeySequence>> keys{
            {"Open1", QKeySequence("Ctrl+O")},         {"Save1", QKeySequence("Ctrl+S")},
            {"SaveAs1", QKeySequence("Ctrl+Shift+S")}, {"Cut1", QKeySequence("Ctrl+X")},
            {"Copy1", QKeySequence("Ctrl+C")},         {"Paste1", QKeySequence("Ctrl+V")},
            {"Undo1", QKeySequence("Ctrl+Z")},         {"Redo1", QKeySequence("Ctrl+Y")},
            {"SelectAll1", QKeySequence("Ctrl+A")},    {"Help1", QKeySequence("F1")}};
        // An action may have further keys, so the list is searched for the expected one and not
        // compared as a whole. On failure the action's name is printed, as the loop would not tell
        // which pair failed.
        for (const auto& [action, key] : keys)
            QVERIFY2(child<QAction>(form, action)->shortcuts().contains(key), action);

        // F1 and the Help button run the same command.
        QFile::remove(valtrove::HelpFilePath());
        // Counts runs of the one Help action: F1 pressed in the text adds one and the click on
        // dxButton6 the other. With the help file removed, each run ends in an error message,
        // hence the two queued Oks.
        QSignalSpy help(child<QAction>(form, "Help1"), &QAction::triggered);
        child<CodeView>(form, "SynEdit1")->setFocus();
        Dialogs::setNextAnswer(QMessageBox::Ok);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        QTest::keyClick(child<CodeView>(form, "SynEdit1"), Qt::Key_F1);
        child<QPushButton>(form, "dxButton6")->click();
        QCOMPARE(help.count(), 2);
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 2);
        QVERIFY(messages[0].text.startsWith("Can not find program help file:"));

        // Alt+F opens the File menu.
        QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
        // The menu opens through the event loop, so its popup is waited for.
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(qobject_cast<QMenu*>(QApplication::activePopupWidget())->title(), QStringLiteral("&File"));
        // An open popup takes keyboard and mouse input for the whole application, so it is closed
        // before the window and before the next test.
        QApplication::activePopupWidget()->close();
        form.close();
    }

    // Closing asks about a page changed since New, Open, Save As or the
    // opener's hand-over; Save means Save As, and a cancelled or failed
    // save keeps the window open.
    void closeAsksAboutUnsavedChanges_data()
    {
        QTest::addColumn<QString>("change");    // what happens to the page before closing
        QTest::addColumn<QString>("how");       // "button", "menu" or "title bar"
        QTest::addColumn<QString>("answer");    // queued "Save", "Discard" or "Cancel", or "" for none
        QTest::addColumn<QString>("saveName");  // file name for the save dialog; "" cancels it
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        // A null string marks rows where no save choice is queued, as no question is expected
        // there.
        const QString none;
        QTest::newRow("new page") << "new"
                                  << "button" << none << "" << false << true;
        QTest::newRow("handed over") << "hand over"
                                     << "title bar" << none << "" << false << true;
        QTest::newRow("opened") << "open"
                                << "menu" << none << "" << false << true;
        QTest::newRow("typed then saved") << "type, save"
                                          << "button" << none << "" << false << true;
        // Undoing back to the starting point makes the page unmodified again, so closing must not
        // ask even though something was typed.
        QTest::newRow("typed then undone") << "type, undo"
                                           << "button" << none << "" << false << true;
        QTest::newRow("discard") << "type"
                                 << "button"
                                 << "Discard"
                                 << "" << true << true;
        QTest::newRow("cancel") << "type"
                                << "menu"
                                << "Cancel"
                                << "" << true << false;
        QTest::newRow("save") << "type"
                              << "title bar"
                              << "Save"
                              << "saved.htm" << true << true;
        QTest::newRow("save cancelled") << "type"
                                        << "button"
                                        << "Save"
                                        << "" << true << false;
        // The folder "no" does not exist in the temporary folder, so creating the file fails. The
        // test recognises this row by the leading "no/" and then expects an error message.
        QTest::newRow("save fails") << "type"
                                    << "menu"
                                    << "Save"
                                    << "no/such/folder.htm" << true << false;
        // Code inserted by a button has to count as a change, just as typing does. Cancel then
        // shows that the question can still keep the window open.
        QTest::newRow("inserted code") << "insert"
                                       << "button"
                                       << "Cancel"
                                       << "" << true << false;
    }
    // Each row makes its change, queues the replies for the dialogs it expects, closes the window
    // in its own way and counts the messages. If the window stayed open, it is closed a second
    // time to show that the change is still known.
    void closeAsksAboutUnsavedChanges()
    {
        QFETCH(QString, change);
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(QString, saveName);
        QFETCH(bool, asked);
        QTemporaryDir dir;
        writeFile(dir.filePath("in.htm"), "<p>in</p>\n");
        EditorFixture e;
        TForm4& form = *e.form;
        form.SetHeadCode("<script></script>");
        form.show();
        auto* document = child<CodeView>(form, "SynEdit1");
        if (change.startsWith("new"))
            child<QAction>(form, "New1")->trigger();
        if (change == "hand over")
            form.SetDocumentText("<p>handed over</p>");
        if (change == "open")
            openFile(form, dir.filePath("in.htm"));
        // Matches "type", "type, save" and "type, undo"; the last two then add their own step
        // below.
        if (change.startsWith("type"))
            document->insert("typed ");
        if (change == "type, save")
            saveFile(form, dir.filePath("first.htm"));
        if (change == "type, undo")
            document->undo();
        if (change == "insert")
            child<QPushButton>(form, "dxButton5")->click();
        // Separates errors of the preparation from those of closing, so the count of Critical
        // messages below belongs to the close alone.
        QVERIFY(errors().isEmpty());

        if (answer == "Save")
            Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Save);
        if (answer == "Discard")
            Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);
        if (answer == "Cancel")
            Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Cancel);
        // An empty name cancels the save dialog. The Yes below is queued only for a real name,
        // since a cancelled dialog never reaches the question about creating the file.
        if (answer == "Save")
            Dialogs::setNextFileName(saveName.isEmpty() ? QString() : dir.filePath(saveName));
        if (answer == "Save" && !saveName.isEmpty())
            Dialogs::setNextAnswer(true);  // create it
        if (saveName.startsWith("no/"))
            Dialogs::setNextAnswer(QMessageBox::Ok);
        if (how == "button")
            child<QPushButton>(form, "dxButton1")->click();
        else if (how == "menu")
            child<QAction>(form, "CloseEditor1")->trigger();
        else
            form.close();

        const auto messages = Dialogs::takeMessages();
        QList<QMessageBox::Icon> icons;
        int questions = 0;
        // The messages may also hold the question about creating a file or a write error, so the
        // save question is recognised by icon, title and full text together.
        for (const auto& message : messages) {
            icons << message.icon;
            questions += message.icon == QMessageBox::Question && message.title == QStringLiteral("Valtrove")
                         && message.text == QStringLiteral("The page has been changed.\nDo you want to save it?");
        }
        QCOMPARE(questions, asked ? 1 : 0);
        QCOMPARE(icons.count(QMessageBox::Critical), saveName.startsWith("no/") ? 1 : 0);
        // Compares with the row's "closed" column, which therefore needs no QFETCH above.
        QTEST(!form.isVisible(), "closed");
        if (!saveName.isEmpty() && !saveName.startsWith("no/"))
            QCOMPARE(valtrove::test::readAll(dir.filePath(saveName)), QByteArray("typed \r\n"));
        if (form.isVisible()) {
            // Nothing was lost: the page is as it was, and asks again.
            QVERIFY(document->isModified());
            Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);
            form.close();
            QVERIFY(!form.isVisible());
            // Exactly one question again: the earlier Cancel or failed save did not mark the page
            // as saved, nor did it leave a question pending.
            QCOMPARE(Dialogs::takeMessages().size(), 1);
        }
    }

    // New and Open ask the same question first; Cancel (or a cancelled
    // save) leaves the page, its caption and its history as they were.
    void newAndOpenAskAboutUnsavedChanges_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("new, cancel") << "New1"
                                     << "Cancel" << false;
        QTest::newRow("new, discard") << "New1"
                                      << "Discard" << true;
        QTest::newRow("new, save") << "New1"
                                   << "Save" << true;
        QTest::newRow("new, save cancelled") << "New1"
                                             << "Save, cancelled" << false;
        QTest::newRow("open, cancel") << "Open1"
                                      << "Cancel" << false;
        QTest::newRow("open, discard") << "Open1"
                                       << "Discard" << true;
        QTest::newRow("open, save") << "Open1"
                                    << "Save" << true;
    }
    // The page is "<p>mine</p>" with "typed " put in front at the caret, so a kept page can be
    // told from the template and from other.htm. Afterwards either everything about it is
    // unchanged, or it is replaced and counts as unmodified.
    void newAndOpenAskAboutUnsavedChanges()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        writeFile(dir.filePath("other.htm"), "<p>other</p>\n");
        EditorFixture e;
        TForm4& form = *e.form;
        auto* document = child<CodeView>(form, "SynEdit1");
        form.SetDocumentText("<p>mine</p>");
        document->insert("typed ");
        const QString caption = form.windowTitle();

        // Whatever is neither Cancel nor Discard becomes Save, so "Save, cancelled" also chooses
        // Save and is cancelled later, in the file dialog.
        Dialogs::setNextSaveChoice(answer == "Cancel"    ? Dialogs::SaveChoice::Cancel
                                   : answer == "Discard" ? Dialogs::SaveChoice::Discard
                                                         : Dialogs::SaveChoice::Save);
        if (answer == "Save") {
            Dialogs::setNextFileName(dir.filePath("saved.htm"));
            Dialogs::setNextAnswer(true);  // create it
        }
        if (answer == "Save, cancelled")
            Dialogs::setNextFileName(QString());
        // In the "open, save" row two names are queued: saved.htm for the save dialog, which comes
        // first, then other.htm for the open dialog. Where the page is kept, the open dialog is
        // not reached, so a name queued for it would be left over for a later test.
        if (command == "Open1" && replaced)
            Dialogs::setNextFileName(dir.filePath("other.htm"));
        child<QAction>(form, command.toLatin1().constData())->trigger();

        int questions = 0;
        for (const auto& message : Dialogs::takeMessages())
            questions += message.text == QStringLiteral("The page has been changed.\nDo you want to save it?");
        QCOMPARE(questions, 1);
        if (answer == "Save")
            QCOMPARE(valtrove::test::readAll(dir.filePath("saved.htm")), QByteArray("typed <p>mine</p>\r\n"));
        if (!replaced) {
            QCOMPARE(document->textBytes(), QByteArray("typed <p>mine</p>\r\n"));
            QCOMPARE(form.windowTitle(), caption);
            // A history that is still there shows that the page was left alone, not cleared and
            // filled again with the same text.
            QVERIFY(document->isUndoAvailable());
            return;
        }
        QCOMPARE(document->textBytes().contains(command == "New1" ? "Untitled Document" : "other"), true);
        QVERIFY(!document->isModified());
        // Nothing changed since: no question.
        child<QAction>(form, "New1")->trigger();
        QVERIFY(Dialogs::takeMessages().isEmpty());
    }

    void helpButtonShowsHelp()
    {
        // With the help file absent the command ends in an error message, which can be checked
        // here, and no help is opened.
        QFile::remove(valtrove::HelpFilePath());
        EditorFixture e;
        TForm4& form = *e.form;
        Dialogs::setNextAnswer(QMessageBox::Ok);
        child<QPushButton>(form, "dxButton6")->click();
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("Error"));
        QVERIFY(messages[0].text.startsWith("Can not find program help file:"));
    }

    // The window's shortcuts win over the views' own key bindings.
    void shortcutsWinOverViewKeys()
    {
        EditorFixture e;
        TForm4& form = *e.form;
        form.SetHeadCode("head code in the viewer");
        form.SetDocumentText("document text");
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        // Ctrl+Y redoes, through the menu's command.
        child<CodeView>(form, "SynEdit1")->setFocus();
        child<CodeView>(form, "SynEdit1")->setCursorPosition(0, 0);
        QTest::keyClicks(child<CodeView>(form, "SynEdit1"), "new ");
        // The four typed characters form a single undo step, so one Ctrl+Z removes "new " and one
        // Ctrl+Y brings it back.
        QTest::keyClick(child<CodeView>(form, "SynEdit1"), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), QByteArray("document text\r\n"));
        // The text alone would not show who handled the key, as a view may have bindings of its
        // own. The count proves that it went through the menu's action.
        QSignalSpy redo(child<QAction>(form, "Redo1"), &QAction::triggered);
        QTest::keyClick(child<CodeView>(form, "SynEdit1"), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(redo.count(), 1);
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), QByteArray("new document text\r\n"));

        // Ctrl+C in a viewer copies the document's selection.
        child<CodeView>(form, "SynEdit1")->setSelection(0, 4, 0, 12);
        // Both views have a selection, so the result tells which one was copied. In "new document
        // text" columns 4 up to but not including 12 are "document"; the viewer would give its
        // whole text.
        child<CodeView>(form, "SynMemo1")->selectAll();
        child<CodeView>(form, "SynMemo1")->setFocus();
        // Emptied first, so that text from an earlier copy cannot make the check pass.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(child<CodeView>(form, "SynMemo1"), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("document"));

        // Ctrl+X in the editor cuts through the menu's command too.
        QSignalSpy cut(child<QAction>(form, "Cut1"), &QAction::triggered);
        child<CodeView>(form, "SynEdit1")->setFocus();
        child<CodeView>(form, "SynEdit1")->setSelection(0, 0, 0, 4);
        QTest::keyClick(child<CodeView>(form, "SynEdit1"), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(cut.count(), 1);
        QCOMPARE(child<CodeView>(form, "SynEdit1")->textBytes(), QByteArray("document text\r\n"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("new "));

        // Escape never closes the window with the page in it.
        child<QPushButton>(form, "dxButton6")->setFocus();
        // A button that is not held down does not use Escape, so the key is passed on to the
        // widgets around it, up to the window.
        QTest::keyClick(child<QPushButton>(form, "dxButton6"), Qt::Key_Escape);
        QVERIFY(form.isVisible());
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);  // the changed page
        form.close();
        QVERIFY(!form.isVisible());
    }
};

// Supplies the runTestEditor that main.cpp declares and calls, so the class name here must match
// that name. The moc output is included after it because a Q_OBJECT class defined in a .cpp file
// needs its generated code in the same file.
VALTROVE_TEST_RUN(TestEditor)
#include "test_editor.moc"
