// Preview files as an ordinary user sees them: a program folder the user
// cannot write, links planted in the folder, files of another account, and
// no place at all. When started as root the test process forks and runs its
// checks as "nobody", because root passes every permission check; the root
// parent only lays out the folders beforehand and removes them afterwards.

#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/code_generator.h"
#include "core/files.h"
#include "test_support.h"
#include "dropdown/builder_controls.h"
#include "ui/dropdown/dropdown.h"
#include "ui/edit/edit.h"
#include "ui/widgets/entry_grid.h"
#include "ui/widgets/html_view.h"
#include "ui/shell/preview_files.h"
#include "ui/shell/preview_location.h"
#include "ui/shell/program_directory.h"

using namespace valtrove;
using valtrove::test::errors;
using valtrove::ui::Dialogs;
using valtrove::ui::TForm2;
using valtrove::ui::TForm4;

namespace {

// The folders, laid out before the checks start:
//   locked/   a program folder the test account cannot write
//   open/     a folder of the test account
//   shared/   a folder everybody may write, holding "tempfile.tmp" of root
//             (only when started as root)
//   runtime/  the test account's runtime folder
//   home/     its home
//   full/     a file system of 1 MB of the test account, to be filled up
//             (only when started as root)
std::string g_root;
bool g_asOtherAccount = false;  // started as root, checks run as nobody

QString fixture(const char* name) { return QString::fromStdString(g_root) + QLatin1Char('/') + name; }

const QByteArray kRootsFile = "root's own file\n";

QByteArray pageOf(const TForm2& form)
{
    const std::string page = core::BuildPreviewPage(form.currentDefinition());
    return QByteArray(page.data(), qsizetype(page.size()));
}

QString baseOf(QWebEngineView* view) { return test::runJs(view, "document.baseURI").toString(); }

// Shows the editor's Preview page from the event loop, as a click would.
void showPreviewPage(TForm4& editor)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        test::child<QTabWidget>(&editor, "PageControl1")->setCurrentWidget(test::child<QWidget>(&editor, "TabSheet2"));
    });
    QVERIFY(QTest::qWaitFor([&] { return ran; }));
}

}  // namespace

class TestPreviewFiles : public QObject {
    Q_OBJECT

private slots:
    void init() { Dialogs::takeMessages(); }
    void cleanup() { QVERIFY(errors().isEmpty()); }

    void runsAsAnOrdinaryUser()
    {
        QVERIFY(::geteuid() != 0);
        QVERIFY(!QFileInfo(fixture("locked")).isWritable());
    }

    // The program's own default keeps the user's folder in reserve.
    void programDefaultHasTheUserFolder()
    {
        const QString userFolder = fixture("runtime") + "/valtrove";
        QCOMPARE(PreviewLocation::UserFolder(), userFolder);
        const PreviewLocation location = PreviewLocation::ProgramDirectory();
        QCOMPARE(location.fileFolder, ProgramDirectory());
        QCOMPARE(location.baseFolder, ProgramDirectory());
        QCOMPARE(location.userFolder, userFolder);
    }

    // With the program folder locked, both preview files go to the user's
    // folder with the exact bytes, the pages still resolve against the
    // program folder, and closing the windows takes files and folder away.
    void lockedProgramFolderUsesTheUserFolder()
    {
        const QString locked = fixture("locked");
        const QString userFolder = fixture("runtime") + "/valtrove";
        const PreviewLocation location{locked, locked, PreviewLocation::UserFolder()};
        const QString builderFile = userFolder + "/tempfile.tmp";
        const QString editorFile = userFolder + "/~tmphtm.htm";

        auto builder = std::make_unique<TForm2>(nullptr, location);
        builder->show();
        QVERIFY(QTest::qWaitForWindowExposed(builder.get()));
        QCOMPARE(builder->previewFile(), builderFile);
        QCOMPARE(test::readAll(builderFile), pageOf(*builder));
        struct stat folderStat;
        QCOMPARE(::lstat(QFile::encodeName(userFolder).constData(), &folderStat), 0);
        QCOMPARE(int(folderStat.st_mode & 07777), 0700);
        QCOMPARE(folderStat.st_uid, ::geteuid());
        QVERIFY(!QFileInfo::exists(locked + "/tempfile.tmp"));

        // Typing rewrites the same file.
        test::BuilderControls(builder.get()).ValueListEditor1->setEntryLines({"[Select Item]=", "Next=next.html"});
        QTest::keyClicks(test::BuilderControls(builder.get()).LabeledEdit1, "X");
        QTRY_VERIFY(test::readAll(builderFile).contains("next.html"));
        QTRY_COMPARE(test::readAll(builderFile), pageOf(*builder));
        const QString base = QUrl::fromLocalFile(locked + "/tempfile.tmp").toString();
        QVERIFY(test::waitForJs(test::BuilderControls(builder.get()).WebBrowser1,
                                "(() => { const s = document.querySelector('select');"
                                " return s && s.options.length > 1"
                                " ? new URL(s.options[1].value, document.baseURI).href : ''; })()",
                                QUrl::fromLocalFile(locked + "/next.html").toString()));
        QCOMPARE(baseOf(test::BuilderControls(builder.get()).WebBrowser1), base);

        {
            TForm4 editor(builder.get(), location);
            const QByteArray page = "<html><body><a id=\"a\" href=\"next.html\">next</a></body></html>";
            editor.SetDocumentText(page);
            editor.show();
            showPreviewPage(editor);
            QCOMPARE(editor.EditorPreviewFile(), editorFile);
            QCOMPARE(test::readAll(editorFile), page + "\r\n");
            QVERIFY(!QFileInfo::exists(locked + "/~tmphtm.htm"));
            QVERIFY(test::waitForJs(test::child<ui::HtmlView>(&editor, "WebBrowser1"),
                                    "document.getElementById('a').href",
                                    QUrl::fromLocalFile(locked + "/next.html").toString()));
            editor.close();
            QVERIFY(!QFileInfo::exists(editorFile));
        }
        QVERIFY(QFileInfo::exists(builderFile));
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);  // the menu was changed
        builder->close();
        QVERIFY(!builder->isVisible());
        QVERIFY(!QFileInfo::exists(builderFile));
        QVERIFY(!QFileInfo::exists(userFolder));
    }

    // A link of the preview file's name is replaced by the file; what it
    // pointed to stays as it was.
    void plantedLinkIsReplacedNotFollowed()
    {
        const QString open = fixture("open");
        const QString victim = fixture("home") + "/victim.html";
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine\n");
        file.close();
        for (const char* name : {"tempfile.tmp", "~tmphtm.htm"})
            QVERIFY(QFile::link(victim, open + QLatin1Char('/') + name));

        const PreviewLocation location = PreviewLocation::InFolder(open);
        TForm2 builder(nullptr, location);
        builder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&builder));
        QCOMPARE(builder.previewFile(), open + "/tempfile.tmp");
        QVERIFY(!QFileInfo(open + "/tempfile.tmp").isSymLink());
        QCOMPARE(test::readAll(open + "/tempfile.tmp"), pageOf(builder));

        TForm4 editor(&builder, location);
        editor.SetDocumentText("<p>page</p>");
        editor.show();
        showPreviewPage(editor);
        QVERIFY(!QFileInfo(open + "/~tmphtm.htm").isSymLink());
        QCOMPARE(test::readAll(open + "/~tmphtm.htm"), QByteArray("<p>page</p>\r\n"));
        QCOMPARE(test::readAll(victim), QByteArray("mine\n"));
        editor.close();
        builder.close();
        QCOMPARE(QDir(open).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(test::readAll(victim), QByteArray("mine\n"));
    }

    // A preview file of another account is neither written nor removed,
    // even where the folder and the file would let us; the user's folder
    // takes the preview.
    void otherAccountsFileIsLeftAlone()
    {
        if (!g_asOtherAccount)
            QSKIP("needs a file of another account: run the test as root");
        const QString shared = fixture("shared");
        const QString userFolder = fixture("runtime") + "/valtrove";
        QVERIFY(QFileInfo(shared + "/tempfile.tmp").isWritable());
        {
            TForm2 builder(nullptr, PreviewLocation{shared, shared, PreviewLocation::UserFolder()});
            builder.show();
            QVERIFY(QTest::qWaitForWindowExposed(&builder));
            QCOMPARE(builder.previewFile(), userFolder + "/tempfile.tmp");
            QCOMPARE(test::readAll(userFolder + "/tempfile.tmp"), pageOf(builder));
            builder.close();
        }
        QCOMPARE(test::readAll(shared + "/tempfile.tmp"), kRootsFile);
        QVERIFY(!QFileInfo::exists(userFolder));
    }

    // Each copy holds its preview file locked while it has it: another copy
    // (of another executable name, started from the same folder) that wrote
    // the same name last keeps its file when this one ends, and a start-up
    // leaves held files alone and removes what no copy holds any more.
    void previewFileOfAnotherCopyIsLeftAlone()
    {
        const PreviewLocation here = PreviewLocation::InFolder(fixture("open"));
        const QString path = WritePreviewFile(here, QStringLiteral("tempfile.tmp"), "ours");
        RemoveStalePreviewFiles(here);
        QCOMPARE(test::readAll(path), QByteArray("ours"));

        const QString theirs = fixture("open") + "/.theirs";
        {
            QFile file(theirs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("theirs");
        }
        QVERIFY(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()) == 0);
        {
            const core::FileInUseMark held(QFile::encodeName(path).toStdString());
            QVERIFY(held.Held());
            RemovePreviewFile(path);
            RemoveStalePreviewFiles(here);
            QCOMPARE(test::readAll(path), QByteArray("theirs"));
        }
        RemoveStalePreviewFiles(here);  // that copy has gone
        QVERIFY(!QFileInfo::exists(path));
    }

    // Where neither place can be written the notice names the user's
    // folder, the place tried last, and why the file could not be written.
    void noPlaceReportsTheLastPlaceTriedAndWhy()
    {
        const QString locked = fixture("locked");
        TForm2 builder(nullptr, PreviewLocation{locked, locked, locked + "/valtrove"});
        builder.show();
        QVERIFY(valtrove::test::settlePreview(builder));
        QVERIFY(errors().isEmpty());
        QCOMPARE(valtrove::test::child<QLabel>(builder, "StatusNotice1")->text(),
                 "The preview cannot be written into " + locked + "/valtrove: Permission denied.");
        builder.close();
    }

    // A preview folder with no room left (a full file system, or files
    // capped in size) keeps the preview file written last and leaves no
    // part of the new one; the error names the folder the file was to go
    // to and the system's reason. The browser view's copy of a large page
    // in such a temporary folder goes at once, and the view says why.
    void fullFolderKeepsThePreviewAndSaysWhereAndWhy()
    {
        struct Fault {
            const char* name;
            QString folder;
            QString reason;
            // The fault lasts as long as what this returns.
            std::function<std::shared_ptr<void>()> inject;
        };
        const QString capped = fixture("open") + "/capped";
        QVERIFY(QDir().mkpath(capped));
        std::vector<Fault> faults{{"files capped at 64 KB", capped, QStringLiteral("File too large"),
                                   [] { return std::make_shared<test::FileSizeCap>(64 * 1024); }}};
        if (g_asOtherAccount) {
            const QString filler = fixture("full") + "/filler";
            faults.push_back({"full file system", fixture("full"), QStringLiteral("No space left on device"), [filler] {
                                  QFile file(filler);
                                  if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                                      while (file.write(QByteArray(16 * 1024, 'f')) > 0) { }
                                  return std::shared_ptr<void>(nullptr, [filler](void*) { QFile::remove(filler); });
                              }});
        }
        const QString locked = fixture("locked");
        const QByteArray large = "<p>" + QByteArray(2 * 1024 * 1024, 'x') + "</p>";
        const QByteArray savedTemp = qgetenv("TMPDIR");
        for (const Fault& fault : faults) {
            qInfo("%s", fault.name);
            const QString userFolder = fault.folder + "/valtrove";
            const PreviewLocation location{locked, locked, userFolder};
            const QString path = WritePreviewFile(location, QStringLiteral("tempfile.tmp"), "first page");
            QCOMPARE(path, userFolder + "/tempfile.tmp");
            try {
                const auto injected = fault.inject();
                WritePreviewFile(location, QStringLiteral("tempfile.tmp"), large);
                QFAIL("written without room");
            } catch (const PreviewWriteError& error) {
                QCOMPARE(error.folder(), userFolder);
                QCOMPARE(error.reason(), fault.reason);
                QCOMPARE(QString::fromLocal8Bit(error.what()), "Cannot create file " + path + ": " + fault.reason);
            }
            QCOMPARE(test::readAll(path), QByteArray("first page"));
            QCOMPARE(QDir(userFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"tempfile.tmp"});

            qputenv("TMPDIR", QFile::encodeName(fault.folder));
            ui::HtmlView view;
            QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
            {
                const auto injected = fault.inject();
                view.showHtml(large, QUrl::fromLocalFile(locked + "/tempfile.tmp"));
                QCOMPARE(QDir(fault.folder).entryList({"valtrove-page-*"}, QDir::Files | QDir::Hidden), QStringList());
            }
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
            QCOMPARE(test::runJs(&view, "document.body.innerText").toString(),
                     "The preview cannot be shown: the page cannot be copied into " + fault.folder + ": "
                         + fault.reason);
            qputenv("TMPDIR", savedTemp);
            RemovePreviewFile(path);
        }
    }
};

namespace {

bool makeFolder(const QString& path, mode_t mode, uid_t owner, gid_t group)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), mode) == 0 && ::chown(name.constData(), owner, group) == 0
           && ::chmod(name.constData(), mode) == 0;
}

// A file system of 1 MB at `path`, of `owner`, seen by this process and its
// children only.
bool mountSmallFileSystem(const QString& path, uid_t owner, gid_t group)
{
    const QByteArray options = "size=1m,mode=0755,uid=" + QByteArray::number(owner)
                               + ",gid=" + QByteArray::number(group);
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount("valtrove-test", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) == 0;
}

int runChecks(int argc, char** argv)
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(fixture("runtime")));
    qputenv("HOME", QFile::encodeName(fixture("home")));
    // The browser's own sandbox needs more than an ordinary account has here.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    valtrove::test::useOwnUserFolders();
    PrepareWebEngine();
    Application app(argc, argv);
    valtrove::test::UnansweredDialogGuard guard;
    SetHelpViewer(QString());
    SetDesktopOpener([](const QUrl&) { return true; });
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPreviewFiles tc;
    const int failed = QTest::qExec(&tc, argc, argv);
    return failed ? failed : valtrove::test::UnansweredDialogGuard::count();
}

}  // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/valtrove-preview-XXXXXX";
    if (!::mkdtemp(pattern))
        return 2;
    g_root = pattern;
    ::chmod(pattern, 0755);
    const QString root = QString::fromStdString(g_root);

    uid_t user = ::getuid();
    gid_t group = ::getgid();
    g_asOtherAccount = ::geteuid() == 0;
    if (g_asOtherAccount) {
        const passwd* nobody = ::getpwnam("nobody");
        const struct group* nogroup = ::getgrnam("nogroup");
        if (!nobody || !nogroup)
            return 2;
        user = nobody->pw_uid;
        group = nogroup->gr_gid;
    }
    bool ready = makeFolder(root + "/locked", 0755, 0, 0) && makeFolder(root + "/open", 0755, user, group)
                 && makeFolder(root + "/runtime", 0700, user, group) && makeFolder(root + "/home", 0755, user, group);
    if (g_asOtherAccount) {
        ready = ready && makeFolder(root + "/full", 0755, user, group)
                && mountSmallFileSystem(root + "/full", user, group);
        ready = ready && makeFolder(root + "/shared", 0777, 0, 0);
        QFile rootsFile(root + "/shared/tempfile.tmp");
        ready = ready && rootsFile.open(QIODevice::WriteOnly) && rootsFile.write(kRootsFile) > 0;
        rootsFile.close();
        ready = ready && ::chmod(QFile::encodeName(rootsFile.fileName()).constData(), 0666) == 0;
    } else {
        ready = ready && ::chmod(QFile::encodeName(root + "/locked").constData(), 0555) == 0;
    }

    int status = 2;
    if (ready && g_asOtherAccount) {
        // Checks in a child as nobody; the parent keeps root to clean up.
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
                ::_exit(2);
            ::_exit(runChecks(argc, argv));
        }
        int waitStatus = 0;
        if (child > 0 && ::waitpid(child, &waitStatus, 0) == child)
            status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 3;
    } else if (ready) {
        status = runChecks(argc, argv);
    } else {
        fprintf(stderr, "could not lay out the test folders in %s\n", pattern);
    }
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0755);
    if (g_asOtherAccount)
        ::umount2(QFile::encodeName(root + "/full").constData(), MNT_DETACH);
    QDir(root).removeRecursively();
    return status;
}

#include "test_preview_files.moc"
