// The editor's Save As keeps the program's save rules: a link is followed
// and stays, the file keeps its owner and mode, a refusal names the file.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"
#include "ui/edit/edit.h"

using valtrove::ui::Dialogs;
using valtrove::ui::TForm4;

namespace {

void saveAs(TForm4& form, const QString& path)
{
    Dialogs::setNextFileName(path);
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
        saveAs(form, folder);
        QCOMPARE(errors(), QStringList{"Cannot create file " + folder + "."});
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor"));
    }
};

VALTROVE_TEST_MAIN(TestEditorSave)
#include "test_editor_save.moc"
