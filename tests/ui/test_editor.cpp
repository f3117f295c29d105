// The editor window: file commands, byte keeping, errors, preview page and
// the precedence of its menu shortcuts.

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <csignal>
#include <sys/resource.h>

#include "test_support.h"
#include "ui/code_view.h"
#include "ui/edit/edit.h"
#include "ui/html_view.h"

using valtrove::ui::CodeView;
using valtrove::ui::Dialogs;
using valtrove::ui::TForm4;

namespace {

// What New puts into the editor: eleven lines, each closed by CR LF, the last one included. Tests
// compare it byte for byte, and one derives the LF form from it.
const QByteArray TemplateCrLf =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
    "<html>\r\n"
    "<head>\r\n"
    "<title>Untitled Document</title>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html\">\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "\r\n"
    "\r\n"
    "</body>\r\n"
    "</html>\r\n";

// Runs `work` from the event loop, as a click would, so that an error it
// throws reaches the application's default error handler.
void runAsEvent(const std::function<void()>& work)
{
    // The zero timer fires only once qWaitFor processes events, so the work runs inside event
    // delivery and not in the test's own call. The helper returns after that.
    bool ran = false;
    QTimer::singleShot(0, [&] {
        // Set before the work, because a throw would skip any line after it and the wait would run
        // until its time limit.
        ran = true;
        work();
    });
    QVERIFY(QTest::qWaitFor([&] { return ran; }));
}

void triggerAsEvent(QAction* action)
{
    runAsEvent([action] { action->trigger(); });
}

// Changing the page goes through the event loop as well, since showing the preview writes a file
// and that can fail with an error.
void showPage(TForm4& form, QWidget* page)
{
    runAsEvent([&] { form.PageControl1->setCurrentWidget(page); });
}

// Takes every recorded message but returns the critical ones only, so other messages are dropped
// here too. A second call reports just what came in since the first.
QStringList errors()
{
    QStringList texts;
    for (const auto& message : Dialogs::takeMessages())
        if (message.icon == QMessageBox::Critical)
            texts << message.text;
    return texts;
}

// Opened without text mode, so line breaks reach the disk exactly as given, which the byte
// comparisons depend on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The name is queued first because the file dialog asks for it while the command runs. Without a
// queued name the dialog counts as cancelled.
void openFile(TForm4& form, const QString& path)
{
    Dialogs::setNextFileName(path);
    triggerAsEvent(form.Open1);
}

void saveFile(TForm4& form, const QString& path)
{
    Dialogs::setNextFileName(path);
    triggerAsEvent(form.SaveAs1);
}

// The 256 byte values in rising order, so each byte's index equals its value; the "every byte" row
// relies on this to cut at the line feed.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int c = 0; c < 256; ++c)
        bytes.append(static_cast<char>(c));
    return bytes;
}

}  // namespace

// Drives the real editor window through its menu commands, with Dialogs giving the file names and
// collecting the errors. Each test builds its own TForm4, so text, caption and line break style
// start fresh. The message store and the preview folder are shared by the tests, which is why
// leftovers are cleared before they could be counted. Commands that may fail go through the event
// loop, where the application's handler turns a thrown error into a recorded message.
class TestEditor : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again for every data row, so a message
    // left by one row is not counted in the next.
    void init() { Dialogs::takeMessages(); }

    void newGivesTemplateWithNothingToUndo()
    {
        TForm4 form(nullptr, valtrove::test::previewFolder());
        QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor"));
        QCOMPARE(form.SynEdit1->textBytes(), QByteArray());
        form.SynEdit1->insert(QStringLiteral("typed"));
        // The first round discards typed text, the second runs New on the template itself; both
        // must end in the same state with an empty undo history.
        for (int round = 0; round < 2; ++round) {
            form.New1->trigger();
            QCOMPARE(form.SynEdit1->textBytes(), TemplateCrLf);
            QCOMPARE(form.SynEdit1->lineCount(), 11);
            QCOMPARE(form.SynEdit1->caretPosition(), 0);
            QVERIFY(!form.SynEdit1->isUndoAvailable());
            QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor - [Untitled]"));
        }
    }

    void saveAsOfNewDocumentWritesElevenCrLfLines()
    {
        QTemporaryDir dir;
        TForm4 form(nullptr, valtrove::test::previewFolder());
        form.New1->trigger();
        const QString path = dir.filePath("new.htm");
        saveFile(form, path);
        QCOMPARE(valtrove::test::readAll(path), TemplateCrLf);
        QCOMPARE(form.windowTitle(), "Internal HTML Editor - [" + path + "]");
        QVERIFY(errors().isEmpty());
    }

    // Open then Save As gives the same bytes, with every line ending in the
    // break of the file's style: CR LF if the file holds a CR, else LF.
    void openThenSaveKeepsBytes_data()
    {
        // "style" is the break LineBreakStyle() reports after opening. Saving puts it after each
        // line, so "output" differs from "input" where breaks were mixed or the last one was
        // absent.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("style");
        QTest::newRow("lf") << QByteArray("<p>\n<b>x</b>\n") << QByteArray("<p>\n<b>x</b>\n") << QByteArray("\n");
        QTest::newRow("crlf") << QByteArray("<p>\r\n\r\nx\r\n") << QByteArray("<p>\r\n\r\nx\r\n")
                              << QByteArray("\r\n");
        // Without a CR the style is LF, and the last line gets a break it did not have: "a\nb" is
        // saved as "a\nb\n".
        QTest::newRow("no final break") << QByteArray("a\nb") << QByteArray("a\nb\n") << QByteArray("\n");
        QTest::newRow("one line") << QByteArray("abc") << QByteArray("abc\n") << QByteArray("\n");
        // A single CR anywhere selects CR LF for the whole file, so the bare LF after "a" is
        // rewritten as well.
        QTest::newRow("mixed") << QByteArray("a\nb\r\nc") << QByteArray("a\r\nb\r\nc\r\n") << QByteArray("\r\n");
        // When a file is opened, a CR without LF does not end a line, yet it still selects CR LF:
        // one line "a\rb" goes out with CR LF behind it.
        QTest::newRow("lone cr stays in its line") << QByteArray("a\rb\n") << QByteArray("a\rb\r\n")
                                                   << QByteArray("\r\n");
        // One break means one empty line and is written back as one break; the next row, with no
        // bytes, has no line and so gets no break.
        QTest::newRow("one empty line") << QByteArray("\n") << QByteArray("\n") << QByteArray("\n");
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray("\n");
        // E9 FF 80 is not valid UTF-8, so this row fails if the text takes a lossy way through
        // decoding. The byte order mark has to survive too.
        QTest::newRow("bom and high bytes") << QByteArray("\xEF\xBB\xBF<p>\xE9\xFF\x80</p>\n")
                                            << QByteArray("\xEF\xBB\xBF<p>\xE9\xFF\x80</p>\n") << QByteArray("\n");
        const QByteArray all = everyByte();
        // Byte 10, the LF, is the only line break, while byte 13 stays in its line and makes the
        // style CR LF. The output is therefore bytes 0 to 9, CR LF, bytes 11 to 255 and a closing
        // CR LF: 259 bytes from 256.
        QTest::newRow("every byte") << all << all.left(10) + "\r\n" + all.mid(11) + "\r\n" << QByteArray("\r\n");
        QByteArray lines;
        // Gives 254 lines of one byte each. CR and LF are left out, so the style stays LF and the
        // file must come back unchanged.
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
        TForm4 form(nullptr, valtrove::test::previewFolder());
        // Starting from the CR LF template shows that opening replaces both the text and the style
        // of the page before it.
        form.New1->trigger();
        openFile(form, source);
        QVERIFY(errors().isEmpty());
        QCOMPARE(form.windowTitle(), "Internal HTML Editor - [" + source + "]");
        QCOMPARE(form.LineBreakStyle(), style);
        // Opening clears the history, so undo cannot bring the former page back under the new
        // file's name.
        QVERIFY(!form.SynEdit1->isUndoAvailable());
        saveFile(form, target);
        QCOMPARE(valtrove::test::readAll(target), output);
        QCOMPARE(form.windowTitle(), "Internal HTML Editor - [" + target + "]");
    }

    // New keeps the style of the file opened last; a window that opened
    // nothing writes CR LF.
    void newKeepsLineBreakStyle()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("lf.htm"), "x\n");
        TForm4 form(nullptr, valtrove::test::previewFolder());
        openFile(form, dir.filePath("lf.htm"));
        form.New1->trigger();
        saveFile(form, dir.filePath("out.htm"));
        // The template is copied first because replace() changes the array it is called on.
        QCOMPARE(valtrove::test::readAll(dir.filePath("out.htm")), QByteArray(TemplateCrLf).replace("\r\n", "\n"));
    }

    void emptyDocumentGivesEmptyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("empty.htm");
        // The file has content beforehand, so saving an empty document must really cut it to zero
        // bytes and not skip the write.
        writeFile(path, "old content\r\n");
        TForm4 form(nullptr, valtrove::test::previewFolder());
        saveFile(form, path);
        QVERIFY(errors().isEmpty());
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(valtrove::test::readAll(path), QByteArray());
    }

    void handedOverTextIsSplitAtEveryBreak()
    {
        TForm4 form(nullptr, valtrove::test::previewFolder());
        form.SynEdit1->insert(QStringLiteral("typed"));
        // Unlike an opened file, text handed over also splits at a lone CR. CR LF counts as one
        // break, so this gives the four lines a, b, c and d.
        form.SetDocumentText("a\rb\r\nc\nd\r\n");
        QCOMPARE(form.SynEdit1->textBytes(), QByteArray("a\r\nb\r\nc\r\nd\r\n"));
        QCOMPARE(form.SynEdit1->caretPosition(), 0);
        QVERIFY(!form.SynEdit1->isUndoAvailable());
        QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor"));
        QCOMPARE(form.LineBreakStyle(), QByteArray("\r\n"));
    }

    void nameWithoutExtensionGetsHtm()
    {
        QTemporaryDir dir;
        TForm4 form(nullptr, valtrove::test::previewFolder());
        form.New1->trigger();
        saveFile(form, dir.filePath("page"));
        const QString written = dir.filePath("page.htm");
        QCOMPARE(valtrove::test::readAll(written), TemplateCrLf);
        QCOMPARE(form.windowTitle(), "Internal HTML Editor - [" + written + "]");
        // lastFileDialog() returns the options of the latest dialog, here Save As. Its filter is
        // in the pipe-separated form that Dialogs::toQtFilter converts.
        const auto options = Dialogs::lastFileDialog();
        QCOMPARE(options.filter, QStringLiteral("HTML Files|*.htm;*.html|All Files (*.*)|*.*"));
        QCOMPARE(options.defaultSuffix, QStringLiteral("htm"));
        QVERIFY(options.confirmOverwrite);
        QVERIFY(options.confirmCreate);
    }

    void eachDialogProposesItsOwnLastName()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.htm"), "a\n");
        TForm4 form(nullptr, valtrove::test::previewFolder());
        triggerAsEvent(form.Open1);  // nothing queued: cancelled
        QCOMPARE(Dialogs::lastFileDialog().proposedName, QString());
        QCOMPARE(Dialogs::lastFileDialog().defaultSuffix, QString());
        openFile(form, dir.filePath("a.htm"));
        // Cancelled as well, just to see its options: opening a.htm must not make Save As propose
        // that name. After b.htm is saved, Open still proposes a.htm and Save As proposes b.htm.
        triggerAsEvent(form.SaveAs1);
        QCOMPARE(Dialogs::lastFileDialog().proposedName, QString());
        saveFile(form, dir.filePath("b.htm"));
        triggerAsEvent(form.Open1);
        QCOMPARE(Dialogs::lastFileDialog().proposedName, dir.filePath("a.htm"));
        triggerAsEvent(form.SaveAs1);
        QCOMPARE(Dialogs::lastFileDialog().proposedName, dir.filePath("b.htm"));
    }

    void cancelledDialogOnlySwitchesPage()
    {
        QTemporaryDir dir;
        TForm4 form(nullptr, valtrove::test::previewFolder());
        form.SetDocumentText("<p>kept</p>");
        for (QAction* command : {form.Open1, form.SaveAs1}) {
            // Repeated for each command, because even a cancelled Open or Save As has gone back to
            // the text page.
            showPage(form, form.TabSheet2);
            triggerAsEvent(command);
            QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
            QCOMPARE(form.SynEdit1->textBytes(), QByteArray("<p>kept</p>\r\n"));
            QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor"));
        }
        QVERIFY(errors().isEmpty());
        form.FormClose();
    }

    // A name that cannot be read reports the error and leaves the page being
    // edited as it was: text, edit history, caption and line break style.
    void unreadableFileLeavesDocumentUntouched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.htm";
        // A folder exists under its name but cannot be read as a page, so testing for existence
        // alone would not catch this row.
        QTest::newRow("folder") << "folder";
    }
    void unreadableFileLeavesDocumentUntouched()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        writeFile(dir.filePath("lf.htm"), "one\ntwo\n");
        TForm4 form(nullptr, valtrove::test::previewFolder());
        openFile(form, dir.filePath("lf.htm"));
        // Lines and columns count from 0, so "new " goes in front of "two". This unsaved edit is
        // what a failed Open could destroy.
        form.SynEdit1->setCursorPosition(1, 0);
        form.SynEdit1->insert(QStringLiteral("new "));
        const QString caption = form.windowTitle();

        const QString path = dir.filePath(name);
        openFile(form, path);
        QCOMPARE(errors(), QStringList{"Cannot open file " + path + "."});
        QCOMPARE(form.SynEdit1->textBytes("\n"), QByteArray("one\nnew two\n"));
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(form.LineBreakStyle(), QByteArray("\n"));
        // Undo must still take back the typed "new ", which shows that the history survived the
        // failed Open along with the text.
        form.SynEdit1->undo();
        QCOMPARE(form.SynEdit1->textBytes("\n"), QByteArray("one\ntwo\n"));
    }

    void saveToImpossiblePathReportsAndKeepsCaption()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("plain"), "x");
        TForm4 form(nullptr, valtrove::test::previewFolder());
        form.New1->trigger();
        // A path below a regular file fails for root too, where a folder without write permission
        // would not stop the save.
        const QString path = dir.filePath("plain/page.htm");  // its folder is a file
        saveFile(form, path);
        QCOMPARE(errors(), QStringList{"Cannot create file " + path + "."});
        QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor - [Untitled]"));
        QCOMPARE(form.SynEdit1->textBytes(), TemplateCrLf);
    }

    // A write that fails half-way (here: the file size limit, which binds
    // root too) keeps the old file whole and leaves nothing behind.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("page.htm");
        writeFile(path, "old page\r\n");
        TForm4 form(nullptr, valtrove::test::previewFolder());
        // 65536 bytes against a limit of 4096: the write can begin but cannot finish, which is the
        // case wanted here.
        form.SetDocumentText(QByteArray(64 * 1024, 'x'));

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Only the soft limit goes down. The hard limit stays, so the process may raise the soft
        // one again without special rights.
        small.rlim_cur = 4096;
        // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
        // editor can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        saveFile(form, path);
        // Limit and handler are restored before the comparisons, since a failed QCOMPARE leaves
        // the function at once and would keep them in force for the rest of the run.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(errors(), QStringList{"Cannot create file " + path + "."});
        QCOMPARE(valtrove::test::readAll(path), QByteArray("old page\r\n"));
        // Hidden files are listed too, so a partly written temporary file would show up beside
        // page.htm.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.htm"});
        QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor"));
    }

    void previewShowsSnapshotAndDisablesTagCommands()
    {
        const QString previewPath = valtrove::test::previewFolder().file("~tmphtm.htm");
        // The preview folder is shared, and a file left there would break the check that showing
        // the window alone writes no preview.
        QFile::remove(previewPath);
        // Held by pointer so the window can be destroyed before the last check, which then covers
        // errors raised during destruction as well.
        auto form = std::make_unique<TForm4>(nullptr, valtrove::test::previewFolder());
        form->SetDocumentText("<html><body><p id=\"x\">First</p></body></html>");
        form->show();
        // Reads the state of six tag commands in a fixed order, so one comparison with allOn or
        // allOff covers them all and is taken afresh at each call.
        auto tagControls = [&form] {
            return QList<bool>{form->dxButton15->isEnabled(), form->dxButton2->isEnabled(),
                               form->dxButton3->isEnabled(), form->FindHEADpart1->isEnabled(),
                               form->Gobeforeclosingheadtag1->isEnabled(), form->FindBODYpart1->isEnabled()};
        };
        const QList<bool> allOn(6, true), allOff(6, false);
        QCOMPARE(tagControls(), allOn);
        QVERIFY(!QFileInfo::exists(previewPath));

        showPage(*form, form->TabSheet2);
        QCOMPARE(tagControls(), allOff);
        QCOMPARE(valtrove::test::readAll(previewPath),
                 QByteArray("<html><body><p id=\"x\">First</p></body></html>\r\n"));
        QTRY_COMPARE(form->WebBrowser1->url().toString(), "file:///" + QString(previewPath).remove(0, 1));
        QVERIFY(valtrove::test::waitForJs(form->WebBrowser1, "document.getElementById('x').textContent",
                                          QStringLiteral("First")));

        showPage(*form, form->TabSheet1);
        QCOMPARE(tagControls(), allOn);
        // The edit happens on the text page, so "Second" can appear only if the next switch writes
        // the preview again and reloads it.
        form->SynEdit1->selectAll();
        form->SynEdit1->replaceSelectionBytes("<p id=\"x\">Second</p>");
        showPage(*form, form->TabSheet2);
        QVERIFY(valtrove::test::waitForJs(form->WebBrowser1, "document.getElementById('x').textContent",
                                          QStringLiteral("Second")));

        triggerAsEvent(form->CloseEditor1);
        QVERIFY(!form->isVisible());
        QVERIFY(!QFileInfo::exists(previewPath));
        form.reset();
        QVERIFY(errors().isEmpty());
    }

    void unwritablePreviewReportsAndKeepsCommandsOff()
    {
        const QString previewPath = valtrove::test::previewFolder().file("~tmphtm.htm");
        QFile::remove(previewPath);
        QVERIFY(QDir().mkdir(previewPath));  // a folder in the way of the file
        // Runs on every way out, failed checks included; otherwise the folder would block the
        // preview file for later tests.
        const auto cleanup = qScopeGuard([&] { QDir().rmdir(previewPath); });
        {
            // The inner block destroys the window before the final check, so neither closing nor
            // destruction may have removed the folder.
            TForm4 form(nullptr, valtrove::test::previewFolder());
            form.show();
            showPage(form, form.TabSheet2);
            QCOMPARE(errors(), QStringList{"Cannot create file " + previewPath + "."});
            // The commands depend on the page shown, not on a successful write, so they are off
            // even though the preview failed.
            QVERIFY(!form.dxButton15->isEnabled());
            QVERIFY(!form.FindBODYpart1->isEnabled());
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
        TForm4 form(nullptr, valtrove::test::previewFolder());
        // Queued before ShowModal because that call blocks until the window closes; the timer then
        // fires inside its event loop.
        QTimer::singleShot(0, &form, [&] {
            if (byMenu)
                form.CloseEditor1->trigger();
            else
                form.close();
        });
        form.ShowModal();
        QVERIFY(!form.isVisible());
        QVERIFY(Dialogs::takeMessages().isEmpty());  // no question about unsaved changes
    }

    void helpButtonShowsHelp()
    {
        // With the help file gone the button must report an error, and that message proves the
        // click reached the help launcher without opening anything.
        QFile::remove(valtrove::HelpFilePath());
        TForm4 form(nullptr, valtrove::test::previewFolder());
        form.dxButton6->click();
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("Error"));
        QVERIFY(messages[0].text.startsWith("Can not find program help file:"));
    }

    // The window's shortcuts win over the views' own key bindings.
    void shortcutsWinOverViewKeys()
    {
        TForm4 form(nullptr, valtrove::test::previewFolder());
        form.SetHeadCode("head code in the viewer");
        form.SetDocumentText("document text");
        form.show();
        form.activateWindow();
        // Window shortcuts and keyboard focus work only in the active window, so the keys below
        // would prove nothing before this.
        QVERIFY(QTest::qWaitForWindowActive(&form));

        // Ctrl+Y redoes, through the menu's command.
        form.SynEdit1->setFocus();
        form.SynEdit1->setCursorPosition(0, 0);
        QTest::keyClicks(form.SynEdit1, "new ");
        QTest::keyClick(form.SynEdit1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form.SynEdit1->textBytes(), QByteArray("document text\r\n"));
        // The text alone cannot tell who did the redo, as the view may have its own binding for
        // the key. The spy counts runs of the menu command.
        QSignalSpy redo(form.Redo1, &QAction::triggered);
        QTest::keyClick(form.SynEdit1, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(redo.count(), 1);
        QCOMPARE(form.SynEdit1->textBytes(), QByteArray("new document text\r\n"));

        // Ctrl+C in a viewer copies the document's selection.
        form.SynEdit1->setSelection(0, 4, 0, 12);
        form.SynMemo1->selectAll();
        form.SynMemo1->setFocus();
        // Emptied first so that the text found afterwards can only come from this key press.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(form.SynMemo1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("document"));

        // Ctrl+X in the editor cuts through the menu's command too.
        QSignalSpy cut(form.Cut1, &QAction::triggered);
        form.SynEdit1->setFocus();
        // Columns 0 to 4 are "new " with its space, so the cut leaves "document text" and the
        // clipboard keeps the space.
        form.SynEdit1->setSelection(0, 0, 0, 4);
        QTest::keyClick(form.SynEdit1, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(cut.count(), 1);
        QCOMPARE(form.SynEdit1->textBytes(), QByteArray("document text\r\n"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("new "));

        // Escape never closes the window with the page in it.
        form.dxButton6->setFocus();
        QTest::keyClick(form.dxButton6, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        form.close();
    }
};

VALTROVE_TEST_MAIN(TestEditor)
#include "test_editor.moc"
