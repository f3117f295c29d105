// The builder's menu as a file: title, Save and Save As, recent projects,
// remembered folders and place, files opened by name or dropped, error texts
// with their reasons, and the recovery file.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "builder_fixture.h"
#include "core/project_file.h"
#include "test_support.h"
#include "ui/widgets/code_view.h"
#include "ui/dropdown/dropdown.h"
#include "ui/edit/edit.h"
#include "ui/shell/app_settings.h"
#include "ui/shell/recovery.h"

using namespace valtrove;
using valtrove::test::child;
using valtrove::ui::Dialogs;

namespace {

// A project file whose menu is named `name`.
QString writeProject(const QTemporaryDir& dir, const QString& file, const std::string& name)
{
    // The project is written by core::SaveProject, so it has the format the form loads. Its one
    // entry gives a test a first cell to type into, and the returned path is the string the recent
    // list is later compared with.
    core::MenuDefinition menu;
    menu.MenuName = name;
    menu.Entries = {{"Home", "index.html"}};
    const QString path = dir.filePath(file);
    core::SaveProject(menu, QFile::encodeName(path).toStdString());
    return path;
}

// The bytes of a project with a name and no entries, for replacing an open file from outside and
// for comparing with what is on disk afterwards.
QByteArray projectText(const std::string& name)
{
    core::MenuDefinition menu;
    menu.MenuName = name;
    return QByteArray::fromStdString(core::ProjectText(menu));
}

// The texts of the questions asked since the last call.
QStringList questionsAsked()
{
    // Taking the messages empties the record, so messages of other kinds are dropped here too and
    // a later takeMessages no longer finds them.
    QStringList texts;
    for (const auto& message : Dialogs::takeMessages())
        if (message.icon == QMessageBox::Question)
            texts << message.text;
    return texts;
}

// Reads each action's data, which holds the full path, and not its text. The order is the menu's
// own, and an action without data would show up as an empty string and upset the comparisons.
QStringList recentActions(const ui::TForm2& form)
{
    QStringList paths;
    for (QAction* action : child<QMenu>(&form, "RecentProjects1")->actions())
        paths << action->data().toString();
    return paths;
}

// Sends a drag over `target` and drops it: true when the drag was accepted.
bool dropFiles(QWidget* target, const QStringList& paths)
{
    // The events only point to this object. It may live on the stack because sendEvent returns
    // after the target has handled the event.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused enter ends the drag, as in Qt, where a widget that ignores the enter event gets no
    // drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    test::settle();
    return drop.isAccepted();
}

}  // namespace

// Runs the menu builder window against real files in a temporary folder, with dialogs answered
// from a queue filled beforehand. A test queues its answers, triggers the action, then looks at
// the form, the messages recorded and the files on disk. Each test starts with empty settings, a
// new folder and a new form; some make a second form midway to see what outlives the first. The
// answers must be queued before the action that asks, and cleanup fails the test if one was not
// used.
class TestProjectFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<ui::TForm2> form;
    std::unique_ptr<test::BuilderControls> c;
    // Deletes the folder and its files when init replaces it for the next test, so the files are
    // still there while cleanup destroys the form.
    std::unique_ptr<QTemporaryDir> dir;

    // Also stands for a restart in the middle of a test. The new form is constructed before the
    // assignment destroys the old one, so whatever its constructor reads must already be stored by
    // then; the tests of the window's place call close() first for this.
    void newForm()
    {
        form = std::make_unique<ui::TForm2>(nullptr, test::previewFolder());
        test::composeWindows(*form);
        // Made anew with each form, since it is built from that form's controls and those go with
        // the old window.
        c = std::make_unique<test::BuilderControls>(form.get());
        form->show();
    }

private slots:
    void init()
    {
        // Cleared before the form is built, or the recent projects and window place of an earlier
        // test would carry over into this one.
        QSettings().clear();
        Dialogs::takeMessages();
        dir = std::make_unique<QTemporaryDir>();
        newForm();
    }

    void cleanup()
    {
        // The form goes first, while the queued answers are still there. The count is taken before
        // the queue is cleared, and the queue is cleared before the comparison, because a failing
        // QCOMPARE returns at once and would leave the answers to the next test.
        form.reset();
        const int pending = Dialogs::pendingAnswers();
        Dialogs::clearNextAnswers();
        QCOMPARE(pending, 0);  // every dialog the test expected came
    }

    void titleFollowsTheFileAndSaveAsksOnlyOnce()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Ostrel Valtrove"));
        auto* saveAs = child<QAction>(form.get(), "SaveMenuProjectAs1");
        QCOMPARE(saveAs->text(), QStringLiteral("Save Menu Project &As..."));
        QCOMPARE(saveAs->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        QCOMPARE(c->SaveMenuSettings1->shortcut(), QKeySequence(QKeySequence::Save));

        // The first Save asks for a name.
        QTest::keyClicks(c->LabeledEdit1, "X");
        // The dialog is answered with "first", without an extension, and the project file becomes
        // "first.vtm": saving adds the extension.
        const QString first = dir->filePath("first.vtm");
        Dialogs::setNextFileName(dir->filePath("first"));
        c->SaveMenuSettings1->trigger();
        QCOMPARE(form->projectFile(), first);
        // windowTitle() returns the text with its [*] placeholder whether or not the menu is
        // changed. Qt draws a star there only while isWindowModified() is true, so the mark is
        // checked separately.
        QCOMPARE(form->windowTitle(), QStringLiteral("first.vtm[*] - Ostrel Valtrove"));
        QVERIFY(!form->isWindowModified());

        // A change marks the title; Save writes to the same file unasked.
        QTest::keyClicks(c->LabeledEdit1, "Y");
        QVERIFY(form->isWindowModified());
        c->SaveMenuSettings1->trigger();
        QCOMPARE(Dialogs::pendingAnswers(), 0);
        QVERIFY(!form->isWindowModified());
        // Read back from disk: the default name DropMenu1, the X typed before the first save and
        // the Y typed before the second.
        QCOMPARE(core::LoadProject(QFile::encodeName(first).toStdString()).MenuName, "DropMenu1XY");

        // Save As always asks; cancelled, nothing changes.
        Dialogs::setNextFileName(QString());
        saveAs->trigger();
        QCOMPARE(form->projectFile(), first);
        Dialogs::setNextFileName(dir->filePath("second.vtm"));
        saveAs->trigger();
        QCOMPARE(form->projectFile(), dir->filePath("second.vtm"));
        QCOMPARE(form->windowTitle(), QStringLiteral("second.vtm[*] - Ostrel Valtrove"));
        QVERIFY(QFile::exists(dir->filePath("second.vtm")));
        // The last Save As dialog opened in the folder where first.vtm had been saved.
        QCOMPARE(Dialogs::lastFileDialog().folder, dir->path());
        QVERIFY(Dialogs::takeMessages().isEmpty());
    }

    void recentProjectsAreRememberedAndPruned()
    {
        // Nine projects, p0 to p8, one more than the list keeps.
        QStringList files;
        for (int i = 0; i < 9; ++i)
            files << writeProject(*dir, QStringLiteral("p%1.vtm").arg(i), "Menu" + std::to_string(i));
        for (const QString& file : files)
            QVERIFY(form->openProject(file));
        // Newest first: p8 down to p1. p0 was opened first and falls out when p8 comes in.
        QStringList expected;
        for (int i = 8; i >= 1; --i)
            expected << files[i];
        QCOMPARE(recentActions(*form), expected);
        // The menu and the stored list are compared separately, because the menu could be right
        // while nothing was stored for the next start.
        QCOMPARE(RecentProjects(), expected);

        // Opening one again puts it first, once.
        QVERIFY(form->openProject(files[3]));
        QCOMPARE(recentActions(*form).first(), files[3]);
        // p3 was already in the list, so it has to move and not be added again: p3, p8, p7, p6,
        // p5, p4, p2, p1.
        QCOMPARE(recentActions(*form).count(files[3]), 1);

        // The list outlives the window.
        newForm();
        QCOMPARE(recentActions(*form).first(), files[3]);

        // A file that has gone is named and dropped from the list.
        QFile::remove(files[5]);
        // The action is looked up by its path, since its position in the menu changes with every
        // project opened.
        QAction* gone = nullptr;
        for (QAction* action : child<QMenu>(form.get(), "RecentProjects1")->actions())
            if (action->data().toString() == files[5])
                gone = action;
        QVERIFY(gone);
        // Answers the message that names the missing file.
        Dialogs::setNextAnswer(QMessageBox::Ok);
        gone->trigger();
        const auto messages = Dialogs::takeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].text.contains(files[5]));
        QVERIFY(!recentActions(*form).contains(files[5]));
        QVERIFY(!RecentProjects().contains(files[5]));

        // A recent project opens from the menu.
        child<QMenu>(form.get(), "RecentProjects1")->actions().last()->trigger();
        // The last action was p1. Opening it moves it to the front, so the open project and the
        // first recent one must be the same file.
        QCOMPARE(form->projectFile(), recentActions(*form).first());
    }

    void dialogsOpenInTheLastFolderOfTheirKind()
    {
        // Two separate folders, so that a dialog opening in the folder of the other kind cannot
        // pass unnoticed.
        QTemporaryDir projects, pages;
        const QString project = writeProject(projects, "a.vtm", "A");
        Dialogs::setNextFileName(project);
        c->LoadProject1->trigger();
        QCOMPARE(form->projectFile(), project);

        Dialogs::setNextFileName(QString());
        c->LoadProject1->trigger();
        // The dialog was cancelled, but the folder it started in is still recorded.
        QCOMPARE(Dialogs::lastFileDialog().folder, projects.path());
        QCOMPARE(LastFolder(FolderKind::Projects), projects.path());

        // Import remembers its own folder.
        QFile page(pages.filePath("p.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<select><option value=\"a.html\">A</option></select>");
        page.close();
        Dialogs::setNextFileName(page.fileName());
        child<QAction>(form.get(), "ImportFromPage1")->trigger();
        QCOMPARE(form->currentDefinition().Entries.front().Item, "A");
        // An imported menu counts as unsaved, so the next import asks about it before it shows the
        // file dialog. Discard lets it go on to that dialog.
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);  // the imported menu
        Dialogs::setNextFileName(QString());
        child<QAction>(form.get(), "ImportFromPage1")->trigger();
        QCOMPARE(Dialogs::lastFileDialog().folder, pages.path());
        QCOMPARE(Dialogs::lastFileDialog().filter, QStringLiteral("HTML Files|*.htm;*.html|All Files (*.*)|*.*"));
        // The program's own filter form separates names and patterns with bars. For Qt the
        // patterns go in brackets behind the name, with spaces for the semicolons, and the pairs
        // are joined by two semicolons.
        QCOMPARE(Dialogs::toQtFilter(Dialogs::lastFileDialog().filter).split(";;").first(),
                 QStringLiteral("HTML Files (*.htm *.html)"));
        // The imports in between have left the projects folder as it was.
        QCOMPARE(LastFolder(FolderKind::Projects), projects.path());
    }

    void windowPlaceIsRemembered()
    {
        const QPoint start = form->pos();
        QCOMPARE(start, QPoint(188, 67));  // nothing remembered yet
        // A place where the whole window fits on the test's screen.
        form->move(120, 30);
        form->close();
        newForm();
        QCOMPARE(form->pos(), QPoint(120, 30));
    }

    // A remembered place partly off the screen (another screen's, say) is
    // moved back onto it, the window whole.
    void rememberedPlaceOffTheScreenIsMovedOn()
    {
        const QRect room = form->screen()->availableGeometry();
        // Leaves only a strip of about 100 by 60 pixels at the lower right corner of the screen.
        form->move(room.right() - 100, room.bottom() - 60);
        form->close();
        newForm();
        // The frame around the window is known only once the window system has shown it, and the
        // comparison below includes the frame.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect placed = form->frameGeometry();
        QVERIFY2(room.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(placed.x())
                                                       .arg(placed.y())
                                                       .arg(placed.width())
                                                       .arg(placed.height())));
        // The window was moved and not shrunk to fit: its content keeps its full size.
        QCOMPARE(form->centralWidget()->size(), QSize(568, 430));
    }

    void droppedProjectOpens()
    {
        const QString project = writeProject(*dir, "dropped.vtm", "Dropped");
        const QString other = dir->filePath("notes.txt");
        // With no project among the files the drag is refused on entering. In the next drop the
        // project comes second, behind the text file, and is still the one opened.
        QVERIFY(!dropFiles(form.get(), {other}));
        QVERIFY(dropFiles(form.get(), {other, project}));
        QCOMPARE(form->projectFile(), project);
        QCOMPARE(form->currentDefinition().MenuName, "Dropped");

        // A changed menu is offered for saving first; Cancel keeps it.
        QTest::keyClicks(c->LabeledEdit1, "Z");
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Cancel);
        // The drop itself is accepted even though the question it leads to is then cancelled.
        QVERIFY(dropFiles(form.get(), {writeProject(*dir, "second.vtm", "Second")}));
        QCOMPARE(form->currentDefinition().MenuName, "DroppedZ");
        QCOMPARE(Dialogs::takeMessages().size(), 1);
    }

    void filesByNameOpenInTheirWindow()
    {
        const QString project = writeProject(*dir, "named.vtm", "Named");
        form->openFiles({project});
        QCOMPARE(form->currentDefinition().MenuName, "Named");
        // Typing goes on into the first cell of the entries loaded.
        ui::EntryGrid* grid = c->ValueListEditor1;
        // Looked up again for each key: the first key goes to the grid and opens a cell editor,
        // which then has the focus and must get the rest.
        const auto focused = [grid] { return grid->focusWidget() ? grid->focusWidget() : grid; };
        for (const char key : {'Z', 'e', 'd'})
            QTest::keyClick(focused(), key);
        QTest::keyClick(focused(), Qt::Key_Return);
        // The typed text replaces "Home" and is not added to it.
        QCOMPARE(form->currentDefinition().Entries.front().Item, "Zed");

        QFile page(dir->filePath("page.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html>\n<body>\n</body>\n</html>\n");
        page.close();
        QByteArray shown;
        QString caption;
        // openFiles returns only when the modal editor is closed, so the editor has to be read and
        // closed from inside its event loop. The timer is set before the call and fires there. If
        // no editor came up, shown stays empty and the comparison below fails.
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<ui::TForm4*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            shown = child<ui::CodeView>(editor, "SynEdit1")->textBytes("\n");
            caption = editor->windowTitle();
            editor->close();
        });
        form->openFiles({page.fileName()});
        QCOMPARE(shown, QByteArray("<html>\n<body>\n</body>\n</html>\n"));
        QCOMPARE(caption, "Internal HTML Editor - [" + page.fileName() + "][*]");
    }

    // "%1" stands for the test's folder.
    void errorTextsGiveTheReason_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("load missing") << "load"
                                      << "%1/missing.vtm"
                                      << "Cannot open file %1/missing.vtm: No such file or directory.";
        QTest::newRow("load folder") << "load"
                                     << "%1/folder.vtm"
                                     << "Cannot open file %1/folder.vtm: Is a directory.";
        // Refused at once: reading a pipe nobody writes to would freeze the window.
        QTest::newRow("load pipe") << "load"
                                   << "%1/pipe.vtm"
                                   << "Cannot open file %1/pipe.vtm: Is a pipe, not a regular file.";
        QTest::newRow("load device") << "load"
                                     << "/dev/zero"
                                     << "Cannot open file /dev/zero: Is a device, not a regular file.";
        // Saving creates no missing folders.
        QTest::newRow("save into missing folder") << "save"
                                                  << "%1/no/such.vtm"
                                                  << "Cannot create file %1/no/such.vtm: No such file or directory.";
        QTest::newRow("save over folder") << "save"
                                          << "%1/folder.vtm"
                                          << "Cannot create file %1/folder.vtm: Is a directory.";
    }
    void errorTextsGiveTheReason()
    {
        QFETCH(QString, command);
        QFETCH(QString, path);
        QFETCH(QString, text);
        path.replace("%1", dir->path());
        text.replace("%1", dir->path());
        // The folder and the pipe are made for every row, though only some use them. Both carry
        // the project extension, so the refusal has to come from what they are and not from their
        // names.
        QVERIFY(QDir().mkpath(dir->filePath("folder.vtm")));
        QCOMPARE(::mkfifo(QFile::encodeName(dir->filePath("pipe.vtm")).constData(), 0600), 0);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        if (command == "load") {
            QVERIFY(!form->openProject(path));
        } else {
            Dialogs::setNextFileName(path);
            if (QFileInfo::exists(path))
                Dialogs::setNextAnswer(true);  // replace it
            child<QAction>(form.get(), "SaveMenuProjectAs1")->trigger();
        }
        // Only error messages are compared, because saving over an existing path also records the
        // question about replacing it.
        QStringList errors;
        for (const auto& message : Dialogs::takeMessages())
            if (message.icon == QMessageBox::Critical)
                errors << message.text;
        QCOMPARE(errors, QStringList{text});
        // A failed load or save must not leave its path behind as the open project.
        QCOMPARE(form->windowTitle(), QStringLiteral("Ostrel Valtrove"));
    }

    void restoredWorkCountsAsUnsaved()
    {
        UnsavedWork work;
        work.hasMenu = true;
        // This file is never created: the menu comes from projectText alone, and the path only
        // gives the title and the place to save to.
        work.menuFile = dir->filePath("kept.vtm");
        core::MenuDefinition menu;
        menu.MenuName = "Kept";
        work.projectText = QByteArray::fromStdString(core::ProjectText(menu));
        form->restoreWork(work);
        QCOMPARE(form->currentDefinition().MenuName, "Kept");
        QCOMPARE(form->windowTitle(), QStringLiteral("kept.vtm[*] - Ostrel Valtrove"));
        QVERIFY(form->isWindowModified());
        // The form hands back just what it was given, so restored work can be kept again before
        // the author saves it.
        QCOMPARE(form->unsavedWork(), work);
        // Closing asks about it.
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Cancel);
        QVERIFY(!form->close());
    }

    // Another program replaces the open project (as a checkout does): a
    // menu without changes follows it; a changed one is the author's to
    // keep, and saving it over the new file asks first. A file touched,
    // with the same bytes, is no change.
    void projectChangedByAnotherProgram()
    {
        const QString path = writeProject(*dir, "m.vtm", "First");
        QVERIFY(form->openProject(path));
        QVERIFY(test::replaceByAnotherProgram(path, projectText("Second")));
        // The change is noticed through the event loop some time after the write, so the test
        // polls for it.
        QTRY_COMPARE(form->currentDefinition().MenuName, std::string("Second"));
        QVERIFY(!form->isWindowModified());
        QVERIFY(questionsAsked().isEmpty());

        QTest::keyClicks(c->LabeledEdit1, "X");
        QVERIFY(test::touchByAnotherProgram(path));
        // A fixed wait, because nothing is meant to happen and there is no state to poll for.
        QTest::qWait(500);
        QVERIFY(questionsAsked().isEmpty());

        const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        // Queued before the file is replaced, since the question opens by itself while the event
        // loop runs.
        Dialogs::setNextAnswer(false);  // keep my version
        QVERIFY(test::replaceByAnotherProgram(path, projectText("Third")));
        // The count falls to zero when the question has taken its answer; only then can its text
        // be looked at.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(questionsAsked(), QStringList{shown
                                               + " changed on disk. Reload it and lose your changes, or keep "
                                                 "your version?"});
        QCOMPARE(form->currentDefinition().MenuName, std::string("SecondX"));

        Dialogs::setNextAnswer(false);  // do not write over it
        c->SaveMenuSettings1->trigger();
        QCOMPARE(questionsAsked(), QStringList{shown
                                               + " changed on disk since it was loaded or saved here.\n"
                                                 "Save your version over it?"});
        // Declining leaves the other program's bytes on disk and the menu still changed. Keeping
        // one's version earlier did not settle this, so each save asks until one is confirmed.
        QCOMPARE(test::readAll(path), projectText("Third"));
        QVERIFY(form->isWindowModified());
        Dialogs::setNextAnswer(true);
        c->SaveMenuSettings1->trigger();
        QCOMPARE(questionsAsked().size(), 1);
        // The name stands on a line of its own between CR LF line ends, so a longer name
        // containing SecondX would not match.
        QVERIFY(test::readAll(path).contains("\r\nSecondX\r\n"));
        QVERIFY(!form->isWindowModified());
        // Its own save is no change of another program.
        QTest::qWait(500);
        QVERIFY(questionsAsked().isEmpty());
    }

    // Work that cannot be kept (here a file stands where the recovery folder
    // goes) is said in the status bar, with the folder and the reason, while
    // the author works on; the notice goes once the work is kept again.
    void workThatCannotBeKeptIsSaidWithoutStopping()
    {
        QTemporaryDir state;
        const QString folder = state.filePath("valtrove");
        // A regular file at this path keeps the folder from being made whatever the user's rights,
        // which a folder with its permissions taken away would not do for root.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecoveryFile recovery(folder);
        recovery.setCollector([this] { return form->unsavedWork(); });
        connect(&recovery, &RecoveryFile::writeFailed, form.get(), &ui::TForm2::keepingWorkFailed);
        connect(&recovery, &RecoveryFile::writeRecovered, form.get(), &ui::TForm2::keepingWorkRecovered);
        auto* notice = child<QLabel>(form.get(), "StatusNotice1");

        QTest::keyClicks(c->LabeledEdit1, "A");
        // Writes at once without the usual delay. The signal reaches the form directly in the same
        // thread, so the notice is already up on the next line.
        QVERIFY(!recovery.writeNow());
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->text().startsWith("Unsaved work cannot be kept in " + QDir::toNativeSeparators(folder) + ": "),
                 qPrintable(notice->text()));
        QVERIFY(notice->text().endsWith(". It is tried again at the next change."));
        QVERIFY(Dialogs::takeMessages().isEmpty());

        // With the file out of the way the folder can be made, and the next write succeeds and
        // takes the notice down.
        QVERIFY(QFile::remove(folder));
        QVERIFY(recovery.writeNow());
        QVERIFY(notice->isHidden());
        recovery.remove();
    }

    // The recovery file follows the menu within two seconds of the first
    // change, also while the typing goes on, and goes once all is saved.
    void recoveryFileFollowsTheWork()
    {
        QTemporaryDir state;
        RecoveryFile recovery(state.filePath("valtrove"));
        recovery.setCollector([this] { return form->unsavedWork(); });
        // Kept so that the end of the test can cut it before the recovery object goes out of
        // scope.
        const QMetaObject::Connection follows = connect(form.get(), &ui::TForm2::workChanged, &recovery,
                                                        &RecoveryFile::noteChange);

        QElapsedTimer clock;
        clock.start();
        QTest::keyClicks(c->LabeledEdit1, "A");
        // A key every 200 ms is far shorter than the delay, so a timer restarted by each change
        // would never fire here. The 4000 ms limit ends the loop if no file appears.
        while (!QFile::exists(recovery.path()) && clock.elapsed() < 4000) {
            QTest::keyClicks(c->LabeledEdit1, "b");  // steady typing
            QTest::qWait(200);
        }
        QVERIFY(QFile::exists(recovery.path()));
        // The extra 500 ms covers the last typing step of the loop and the writing itself.
        QVERIFY2(clock.elapsed() < RecoveryFile::DelayMs + 500, qPrintable(QString::number(clock.elapsed())));
        const std::optional<UnsavedWork> kept = RecoveryFile::Read(recovery.path());
        QVERIFY(kept && kept->hasMenu);
        // At least the A and the first b are in the file; how many more there are depends on when
        // the write fell.
        QVERIFY(kept->projectText.contains("DropMenu1Ab"));
        // Owner only, mode 0600. Qt reports the rights of the current user beside those of the
        // owner, and here they are the same person, so both pairs are expected and no bit for
        // group or others.
        QCOMPARE(QFileInfo(recovery.path()).permissions() & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

        // Saved: nothing is left to keep.
        Dialogs::setNextFileName(dir->filePath("saved.vtm"));
        c->SaveMenuSettings1->trigger();
        // The file goes some time after the save, not during it, so the wait allows the full delay
        // and a second more.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(recovery.path()), RecoveryFile::DelayMs + 1000);
        disconnect(follows);
    }
};

VALTROVE_TEST_RUN(TestProjectFiles)
#include "test_project_files.moc"
