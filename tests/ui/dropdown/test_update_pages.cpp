#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <map>
#include <memory>

#include <sys/stat.h>

#include "builder_fixture.h"
#include "core/code_generator.h"
#include "core/page_insert.h"
#include "test_support.h"
#include "ui/dropdown/update_pages_dialog.h"
#include "ui/shell/app_settings.h"

using namespace valtrove;
using valtrove::test::child;
using valtrove::ui::UpdatePagesDialog;

namespace {

core::MenuDefinition menuNamed(const char* name, std::vector<core::MenuEntry> entries)
{
    core::MenuDefinition menu;
    menu.MenuName = name;
    menu.Entries = std::move(entries);
    return menu;
}

const core::MenuDefinition kOld = menuNamed("Nav", {{"[Select]", ""}, {"Home", "index.html"}});
const core::MenuDefinition kNew = menuNamed("Nav", {{"[Select]", ""}, {"Home", "index.html"}, {"News", "news.html"}});
const core::MenuDefinition kFormer = menuNamed("Former", {{"[Select]", ""}, {"Home", "index.html"}});

QByteArray page(const char* title)
{
    return QByteArray("<html>\r\n<head>\r\n<title>") + title
           + "</title>\r\n</head>\r\n<body>\r\n<p>x</p>\r\n</body>\r\n</html>\r\n";
}

// The menu as a page in `folder` below the site's root holds it.
QByteArray withMenu(const QByteArray& html, const core::MenuDefinition& menu, std::vector<std::string> folder = {})
{
    core::PagePlace place;
    if (!folder.empty())
        place.Folder = core::SiteFolder{0, std::move(folder), {}};
    return test::bytesOf(
        core::InsertCodeIntoPage(html.toStdString(), core::BuildHeadCode(menu), core::BuildBodyCode(menu, place)));
}

QByteArray withLf(QByteArray bytes) { return bytes.replace("\r\n", "\n"); }

struct FileTime {
    ino_t inode = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileTime&) const = default;
};

FileTime timeOf(const QString& path)
{
    struct ::stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_ino, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// A small site: the menu in its generated form with either line break and
// under a former name, a page that holds it as it is now, one without it,
// and one too large to be read.
class Site {
public:
    Site()
    {
        put("a.html", withMenu(page("a"), kOld));
        put("sub/deep.htm", withLf(withMenu(page("deep"), kOld)));
        put("renamed.html", withMenu(page("renamed"), kFormer));
        put("current.html", withMenu(page("current"), kNew));
        put("plain.html", page("plain"));
        QFile big(path("big.html"));
        if (!big.open(QIODevice::WriteOnly) || !big.resize(qint64(257) << 20))
            qWarning("cannot make the large page");
    }

    QString folder() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void put(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qWarning("cannot write %s", qPrintable(name));
        m_bytes[name] = bytes;
    }
    // The bytes each page was made with.
    const std::map<QString, QByteArray>& made() const { return m_bytes; }

private:
    QTemporaryDir m_dir;
    std::map<QString, QByteArray> m_bytes;
};

// The list as "page: state (details)" lines.
QStringList listed(const UpdatePagesDialog& dialog)
{
    const QAbstractItemModel* model = child<QTreeView>(dialog, "PageList1")->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QString line = model->index(row, 0).data().toString() + ": " + model->index(row, 1).data().toString();
        if (const QString details = model->index(row, 2).data().toString(); !details.isEmpty())
            line += " (" + details + ")";
        rows << line;
    }
    return rows;
}

QString summary(const UpdatePagesDialog& dialog) { return child<QLabel>(dialog, "Summary1")->text(); }

// Until the run under way has ended; a dialog that has just opened starts
// its scan from the event loop, so the first run may be still to come (no
// summary yet).
bool waitForRun(UpdatePagesDialog& dialog)
{
    return QTest::qWaitFor([&] { return !dialog.isWorking() && !summary(dialog).isEmpty(); }, 20000)
           && (test::settle(), true);
}

}  // namespace

class TestUpdatePages : public QObject {
    Q_OBJECT

private slots:
    void init() { ui::Dialogs::takeMessages(); }

    // Scan, update and restore, as the author goes through them: the list
    // and the counts follow each step, the pages change only on Update, a
    // current page is never written, and Restore puts every byte back.
    void scanUpdateAndRestore()
    {
        Site site;
        UpdatePagesDialog dialog(kNew, site.folder());
        auto* update = child<QPushButton>(dialog, "Update1");
        auto* restore = child<QPushButton>(dialog, "RestorePrevious1");
        auto* progress = child<QProgressBar>(dialog, "ProgressBar1");
        const FileTime current = timeOf(site.path("current.html"));

        dialog.show();  // the scan starts by itself
        QVERIFY(QTest::qWaitFor([&] { return dialog.isWorking(); }));
        QVERIFY(waitForRun(dialog));
        const QString tooLarge = QStringLiteral("big.html: failed (too large (over 256 MB))");
        QCOMPARE(listed(dialog), QStringList({"a.html: will change", tooLarge, "current.html: already current",
                                              QDir::toNativeSeparators("sub/deep.htm") + ": will change"}));
        QCOMPARE(summary(dialog), QStringLiteral("2 will change, 1 already current, 2 without the menu, 1 failed."));
        QCOMPARE(progress->value(), 6);
        QCOMPARE(progress->maximum(), 6);
        QVERIFY(update->isEnabled());
        QVERIFY(!restore->isEnabled());
        for (const auto& [name, bytes] : site.made())
            QCOMPARE(test::readAll(site.path(name)), bytes);

        // The menu's former name brings its pages in.
        QTest::keyClicks(child<QLineEdit>(dialog, "OldName1"), "Former");
        child<QPushButton>(dialog, "Scan1")->click();
        QVERIFY(waitForRun(dialog));
        QVERIFY(listed(dialog).contains("renamed.html: will change"));
        QCOMPARE(summary(dialog), QStringLiteral("3 will change, 1 already current, 1 without the menu, 1 failed."));

        update->click();
        QVERIFY(dialog.isWorking());
        QVERIFY(!update->isEnabled());
        QVERIFY(waitForRun(dialog));
        QCOMPARE(summary(dialog), QStringLiteral("3 updated, 1 already current, 1 without the menu, 1 failed."));
        QVERIFY(listed(dialog).contains("renamed.html: updated"));
        QCOMPARE(test::readAll(site.path("a.html")), withMenu(page("a"), kNew));
        // The chosen folder is the site's root: the page below it gets the
        // addresses for its own folder.
        QCOMPARE(test::readAll(site.path("sub/deep.htm")), withLf(withMenu(page("deep"), kNew, {"sub"})));
        QCOMPARE(test::readAll(site.path("renamed.html")), withMenu(page("renamed"), kNew));
        QCOMPARE(test::readAll(site.path("current.html")), site.made().at("current.html"));
        QVERIFY(timeOf(site.path("current.html")) == current);
        QVERIFY(!update->isEnabled());
        QVERIFY(restore->isEnabled());

        restore->click();
        QVERIFY(waitForRun(dialog));
        QCOMPARE(summary(dialog), QStringLiteral("3 restored, 0 failed."));
        QCOMPARE(listed(dialog), QStringList({"a.html: restored", "renamed.html: restored",
                                              QDir::toNativeSeparators("sub/deep.htm") + ": restored"}));
        for (const auto& [name, bytes] : site.made())
            QCOMPARE(test::readAll(site.path(name)), bytes);
        QVERIFY(!restore->isEnabled());
        QVERIFY(ui::Dialogs::takeMessages().isEmpty());
    }

    // What the search passes by is listed as skipped, with the reason, and
    // counted; a page outside the folder is never written.
    void skippedEntriesAreListedWithTheirReason()
    {
        Site site;
        QTemporaryDir outside;
        const QString theirs = outside.filePath("theirs.html");
        QFile file(theirs);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(withMenu(page("theirs"), kOld));
        file.close();
        QVERIFY(QFile::link(theirs, site.path("theirs.html")));
        QCOMPARE(::mkfifo(QFile::encodeName(site.path("pipe.html")).constData(), 0644), 0);

        UpdatePagesDialog dialog(kNew, site.folder());
        dialog.show();
        QVERIFY(waitForRun(dialog));
        const QStringList rows = listed(dialog);
        QVERIFY2(rows.contains("pipe.html: skipped (not a regular file: a pipe)"), qPrintable(rows.join('\n')));
        QVERIFY2(rows.contains("theirs.html: skipped (a link to a page outside the folder being updated)"),
                 qPrintable(rows.join('\n')));
        QCOMPARE(summary(dialog),
                 QStringLiteral("2 will change, 1 already current, 2 without the menu, 1 failed, 2 skipped."));
        child<QPushButton>(dialog, "Update1")->click();
        QVERIFY(waitForRun(dialog));
        QCOMPARE(summary(dialog),
                 QStringLiteral("2 updated, 1 already current, 2 without the menu, 1 failed, 2 skipped."));
        QCOMPARE(test::readAll(theirs), withMenu(page("theirs"), kOld));
        QVERIFY(ui::Dialogs::takeMessages().isEmpty());
    }

    // Cancel stops between pages: with one thread, cancelled as the first
    // page is reported, the pages not reached keep their bytes; closing the
    // dialog while it works stops the work and waits for it.
    void cancelLeavesPagesNotReached()
    {
        Site site;
        for (int i = 0; i < 20; ++i)
            site.put(QStringLiteral("more/p%1.html").arg(i, 2, 10, QLatin1Char('0')), withMenu(page("more"), kOld));
        auto dialog = std::make_unique<UpdatePagesDialog>(kNew, site.folder());
        dialog->setThreads(1);
        dialog->show();
        QVERIFY(QTest::qWaitFor([&] { return dialog->isWorking(); }));
        QVERIFY(waitForRun(*dialog));
        QVERIFY(summary(*dialog).startsWith("22 will change"));

        // The report comes on the thread doing the work.
        bool first = true;
        connect(
            dialog.get(), &UpdatePagesDialog::pageDone, dialog.get(),
            [&] {
                if (std::exchange(first, false))
                    dialog->cancel();
            },
            Qt::DirectConnection);
        child<QPushButton>(*dialog, "Update1")->click();
        QVERIFY(waitForRun(*dialog));
        QVERIFY2(summary(*dialog).startsWith("Cancelled: "), qPrintable(summary(*dialog)));
        std::size_t untouched = 0;
        for (int i = 0; i < 20; ++i) {
            const QString name = QStringLiteral("more/p%1.html").arg(i, 2, 10, QLatin1Char('0'));
            untouched += test::readAll(site.path(name)) == site.made().at(name);
        }
        QCOMPARE(untouched, std::size_t(20));
        QCOMPARE(test::readAll(site.path("sub/deep.htm")), site.made().at("sub/deep.htm"));
        QVERIFY(!listed(*dialog).contains(QDir::toNativeSeparators("sub/deep.htm") + ": updated"));

        // Closed while scanning: nothing runs once it has gone.
        child<QPushButton>(*dialog, "Scan1")->click();
        QVERIFY(dialog->isWorking());
        dialog->close();
        QVERIFY(!dialog->isWorking());
        dialog.reset();
        QVERIFY(ui::Dialogs::takeMessages().isEmpty());
    }

    // File > Update Pages in Folder asks for the folder, remembers it, and
    // opens the dialog over the builder's menu as it is now.
    void builderOpensTheDialogOnTheChosenFolder()
    {
        auto b = std::make_unique<test::BuilderFixture>();
        auto* action = child<QAction>(b->form.get(), "UpdatePages1");
        QCOMPARE(action->text(), QStringLiteral("&Update Pages in Folder..."));

        ui::Dialogs::setNextFileName(QString());  // cancelled: nothing opens
        action->trigger();
        QCOMPARE(ui::Dialogs::pendingAnswers(), 0);
        QVERIFY(!b->form->findChild<UpdatePagesDialog*>());

        const core::MenuDefinition now = b->definition();
        core::MenuDefinition before = now;
        before.Entries.push_back({"Gone", "gone.html"});
        QTemporaryDir site;
        QFile file(site.filePath("index.html"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(withMenu(page("index"), before));
        file.close();

        ui::Dialogs::setNextFileName(site.path());
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<UpdatePagesDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (waitForRun(*dialog))
                seen = listed(*dialog);
            dialog->close();
        });
        action->trigger();
        QCOMPARE(seen, QStringList({"index.html: will change"}));
        QCOMPARE(LastFolder(FolderKind::Site), QFileInfo(site.path()).absoluteFilePath());
        QCOMPARE(test::readAll(site.filePath("index.html")), withMenu(page("index"), before));
        QVERIFY(test::endFixture(b));
    }
};

VALTROVE_TEST_RUN(TestUpdatePages)
#include "test_update_pages.moc"
