// The editor's Save As keeps the program's save rules: a link is followed
// and stays, the file keeps its owner and mode, a refusal names the file.

#include <QDir>
#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"
#include "ui/code_view.h"
#include "ui/edit/edit.h"

using valtrove::ui::Dialogs;
using valtrove::ui::TForm4;

namespace {

// Save As to `path`, answering Yes to its question about creating or
// replacing the file.
void saveAs(TForm4& form, const QString& path)
{
    Dialogs::setNextFileName(path);
    Dialogs::setNextAnswer(true);
    valtrove::test::trigger(valtrove::test::child<QAction>(form, "SaveAs1"));
}

QStringList errors()
{
    QStringList texts;
    for (const auto& message : Dialogs::takeMessages())
        if (message.icon == QMessageBox::Critical)
            texts << message.text;
    return texts;
}

}  // namespace

class TestEditorSave : public QObject {
    Q_OBJECT
private slots:
    void init() { Dialogs::takeMessages(); }

    void saveAsFollowsALinkAndKeepsTheFilesOwnerAndMode()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath("real.htm");
        const QString link = dir.filePath("link.htm");
        {
            QFile file(real);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old page\r\n");
        }
        QVERIFY(QFile::link(real, link));
        const QByteArray realName = QFile::encodeName(real);
        QCOMPARE(::chmod(realName.constData(), 0640), 0);
        // Under root the page belongs to another account, as a shared file would.
        const passwd* nobody = ::getuid() == 0 ? ::getpwnam("nobody") : nullptr;
        if (nobody != nullptr)
            QCOMPARE(::chown(realName.constData(), nobody->pw_uid, nobody->pw_gid), 0);
        struct ::stat before {};
        QCOMPARE(::stat(realName.constData(), &before), 0);

        TForm4 form;
        form.SetDocumentText("<p>new</p>");
        saveAs(form, link);
        QVERIFY(errors().isEmpty());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(valtrove::test::readAll(real), QByteArray("<p>new</p>\r\n"));
        struct ::stat after {};
        QCOMPARE(::stat(realName.constData(), &after), 0);
        QCOMPARE(after.st_mode & 07777, 0640u);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);
    }

    void saveAsOverAFolderIsRefusedWithTheUsualText()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("page.htm");
        QVERIFY(QDir(dir.path()).mkdir("page.htm"));
        TForm4 form;
        form.SetDocumentText("<p>new</p>");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        saveAs(form, folder);
        QCOMPARE(errors(), QStringList{"Cannot create file " + folder + ": Is a directory."});
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor"));
    }

    // A page dropped on the window or on the document opens, after the
    // question about unsaved changes; other files are refused.
    void droppedPageOpens_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("window") << "window";
        QTest::newRow("document") << "document";
    }
    void droppedPageOpens()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString page = dir.filePath("dropped.html");
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<p>dropped</p>\n");
        file.close();
        TForm4 form;
        form.show();
        form.SetDocumentText("<p>mine</p>");
        auto* document = valtrove::test::child<valtrove::ui::CodeView>(form, "SynEdit1");
        QWidget* widget = target == "window" ? static_cast<QWidget*>(&form) : document->viewport();

        auto drop = [&](const QString& path) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent dropped(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &dropped);
            valtrove::test::settle();
            return true;
        };
        // Other files are the document's own business (it may take their
        // names as text); the window refuses them.
        if (target == "window")
            QVERIFY(!drop(dir.filePath("notes.txt")));

        document->insert(QStringLiteral("changed "));
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Cancel);
        QVERIFY(drop(page));
        QVERIFY(document->textBytes("\n").startsWith("changed "));

        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);
        QVERIFY(drop(page));
        QCOMPARE(document->textBytes("\n"), QByteArray("<p>dropped</p>\n"));
        QCOMPARE(form.windowTitle(), "Internal HTML Editor - [" + page + "]");
        QVERIFY(!form.isDocumentModified());
        QCOMPARE(Dialogs::pendingAnswers(), 0);
        form.close();
    }

    // The page kept for the recovery file comes back as unsaved changes,
    // with its file and line break.
    void unsavedPageRoundTrips()
    {
        TForm4 form;
        form.SetDocumentText("<p>a</p>");
        QVERIFY(!form.isDocumentModified());
        valtrove::UnsavedWork::Page page{QStringLiteral("/x/kept.htm"), QByteArray("<p>kept</p>\n"), "\n"};
        TForm4 restored;
        restored.restorePage(page);
        QVERIFY(restored.isDocumentModified());
        QCOMPARE(restored.unsavedPage(), page);
        QCOMPARE(restored.windowTitle(), QStringLiteral("Internal HTML Editor - [/x/kept.htm]"));
        QCOMPARE(restored.LineBreakStyle(), QByteArray("\n"));
    }
};

VALTROVE_TEST_MAIN(TestEditorSave)
#include "test_editor_save.moc"
