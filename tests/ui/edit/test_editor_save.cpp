// The editor's Save As keeps the program's save rules: a link is followed
// and stays, the file keeps its owner and mode, a refusal names the file.

#include <QDir>
#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor_fixture.h"
#include "test_support.h"
#include "ui/widgets/code_view.h"
#include "ui/edit/edit.h"

using valtrove::test::errors;
using valtrove::ui::Dialogs;
using valtrove::ui::TForm4;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void open(TForm4& form, const QString& path)
{
    Dialogs::setNextFileName(path);
    valtrove::test::triggerQueued(valtrove::test::child<QAction>(form, "Open1"));
}

// Save As to `path`, answering Yes to its question about creating or
// replacing the file.
void saveAs(TForm4& form, const QString& path)
{
    Dialogs::setNextFileName(path);
    Dialogs::setNextAnswer(true);
    valtrove::test::triggerQueued(valtrove::test::child<QAction>(form, "SaveAs1"));
}

}  // namespace

class TestEditorSave : public QObject {
    Q_OBJECT
private slots:
    void init() { Dialogs::takeMessages(); }

    // Save writes the open file without asking for a name; the title marks
    // changes not yet saved; a new page that exists nowhere on disk is not
    // dropped without a question, and Open starts in the project's folder.
    void saveWritesTheOpenFileAndTheTitleMarksChanges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("page.htm");
        writeFile(path, "<p>old</p>\r\n");
        TForm4 form;
        open(form, path);
        QVERIFY(!form.isWindowModified());
        QVERIFY(form.windowTitle().endsWith("[*]"));
        auto* text = valtrove::test::child<valtrove::ui::CodeView>(form, "SynEdit1");
        text->setCursorPosition(0, 0);
        QTest::keyClicks(text, "x");
        QVERIFY(form.isWindowModified());
        valtrove::test::child<QAction>(form, "Save1")->trigger();
        QCOMPARE(Dialogs::pendingAnswers(), 0);
        QVERIFY(errors().isEmpty());
        QCOMPARE(valtrove::test::readAll(path), QByteArray("x<p>old</p>\r\n"));
        QVERIFY(!form.isWindowModified());

        TForm4 fresh;
        fresh.SetProjectFolder(dir.path());
        fresh.SetNewPage("<p>new</p>");
        QVERIFY(fresh.isWindowModified());
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Cancel);
        valtrove::test::child<QAction>(fresh, "Open1")->trigger();
        QCOMPARE(Dialogs::takeMessages().size(), 1);
        QCOMPARE(valtrove::test::child<valtrove::ui::CodeView>(fresh, "SynEdit1")->textBytes(),
                 QByteArray("<p>new</p>\r\n"));
        Dialogs::setNextSaveChoice(Dialogs::SaveChoice::Discard);
        Dialogs::setNextFileName(QString());
        valtrove::test::child<QAction>(fresh, "Open1")->trigger();
        QCOMPARE(Dialogs::lastFileDialog().folder, dir.path());
        QCOMPARE(Dialogs::pendingAnswers(), 0);
    }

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
        struct ::stat before { };
        QCOMPARE(::stat(realName.constData(), &before), 0);

        TForm4 form;
        form.SetDocumentText("<p>new</p>");
        saveAs(form, link);
        QVERIFY(errors().isEmpty());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(valtrove::test::readAll(real), QByteArray("<p>new</p>\r\n"));
        struct ::stat after { };
        QCOMPARE(::stat(realName.constData(), &after), 0);
        QCOMPARE(after.st_mode & 07777, 0640u);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);
    }

    // A page is opened in its own encoding and saved in it byte for byte;
    // inserted code goes in that encoding, what it cannot hold as
    // character references.
    void pagesKeepTheirEncoding_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("inserted");
        const QByteArray code1252 = "<p>Caf\xE9 \x80 &#937;</p>\r\n";
        const QByteArray codeUtf8 = "<p>Caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9</p>\r\n";
        // A page that declares no charset: ASCII, whatever a browser guesses.
        const QByteArray codeAscii = "<p>Caf&#233; &#8364; &#937;</p>\r\n";
        QTest::newRow("declared windows-1252")
            << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                          "</head>\r\n<body>Gr\xFC\xDF"
                          "e \x80 5\r\n</body></html>\r\n")
            << QByteArray("windows-1252") << QStringLiteral("Gr\u00FC\u00DFe \u20AC 5") << code1252;
        QTest::newRow("declared iso-8859-1, read as browsers do")
            << QByteArray("<head><meta charset=\"ISO-8859-1\"></head>\r\n<body>\x93"
                          "Caf\xE9\x94\r\n")
            << QByteArray("windows-1252") << QStringLiteral("\u201CCaf\u00E9\u201D") << code1252;
        QTest::newRow("undeclared, not UTF-8")
            << QByteArray("<html><head></head>\r\n<body>Caf\xE9 \x81\x8D\x8F\x90\x9D\r\n</body></html>\r\n")
            << QByteArray("windows-1252") << QStringLiteral("Caf\u00E9") << codeAscii;
        QTest::newRow("undeclared UTF-8")
            << QByteArray("<html><head></head>\r\n<body>Caf\xC3\xA9\r\n</body></html>\r\n") << QByteArray()
            << QStringLiteral("Caf\u00E9") << codeAscii;
        QTest::newRow("declared UTF-8, LF breaks")
            << QByteArray("<head><meta charset=utf-8></head>\n<body>\xE2\x82\xAC\n") << QByteArray()
            << QStringLiteral("\u20AC") << QByteArray(codeUtf8).replace("\r\n", "\n");
        QTest::newRow("declared UTF-8 but not: bytes kept")
            << QByteArray("<head><meta charset=utf-8></head>\r\n<body>Caf\xE9\r\n") << QByteArray()
            << QStringLiteral("<body>") << codeUtf8;
    }
    void pagesKeepTheirEncoding()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, charset);
        QFETCH(QString, shown);
        QFETCH(QByteArray, inserted);
        QTemporaryDir dir;
        const QString path = dir.filePath("page.htm");
        writeFile(path, page);

        TForm4 form;
        form.SetBodyCode(QByteArray("<p>Caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9</p>"));
        open(form, path);
        QCOMPARE(form.PageCharset(), charset);
        const auto* editor = valtrove::test::child<QsciScintilla>(form, "SynEdit1");
        QVERIFY2(editor->text().contains(shown), qPrintable(editor->text()));

        saveAs(form, dir.filePath("same.htm"));
        QCOMPARE(valtrove::test::readAll(dir.filePath("same.htm")), page);

        form.JvHTButton5Click();  // the body code at the caret, the page's start
        saveAs(form, dir.filePath("inserted.htm"));
        QCOMPARE(valtrove::test::readAll(dir.filePath("inserted.htm")), inserted + page);
        QVERIFY(errors().isEmpty());
    }

    // A page over the editor's limit is refused by its size, a device before
    // anything is read; the document stays as it was.
    void pageOverTheLimitIsRefused()
    {
        QTemporaryDir dir;
        const QString huge = dir.filePath("huge.htm");
        {
            QFile file(huge);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(TForm4::MaxPageSize) + 1));  // sparse
        }
        TForm4 form;
        form.SetDocumentText("<p>kept</p>");
        Dialogs::setNextAnswer(QMessageBox::Ok);
        open(form, huge);
        QCOMPARE(errors(), QStringList{QStringLiteral("File too large (over 64 MB): ") + huge + "."});
        Dialogs::setNextAnswer(QMessageBox::Ok);
        open(form, QStringLiteral("/dev/zero"));
        QCOMPARE(errors(), QStringList{QStringLiteral("Cannot open file /dev/zero: Is a device, not a regular file.")});
        QCOMPARE(valtrove::test::child<QsciScintilla>(form, "SynEdit1")->text(), QStringLiteral("<p>kept</p>"));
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
        QCOMPARE(form.windowTitle(), QStringLiteral("Internal HTML Editor[*]"));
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
        QCOMPARE(form.windowTitle(), "Internal HTML Editor - [" + page + "][*]");
        QVERIFY(!form.isDocumentModified());
        QCOMPARE(Dialogs::pendingAnswers(), 0);
        form.close();
    }

    // The page kept for the recovery file comes back as unsaved changes,
    // with its file and line break.
    // Another program replaces the open page: a page without changes is
    // read again; a changed one is the author's to keep, and Save As over
    // the new file asks first. Saving tells the recovery file the page is
    // no longer unsaved.
    void pageChangedByAnotherProgram()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("page.htm");
        writeFile(path, "<p>first</p>\n");
        valtrove::test::EditorFixture e;
        QSignalSpy work(e.form.get(), &TForm4::documentChanged);
        QVERIFY(e.form->openFile(path));
        QVERIFY(valtrove::test::replaceByAnotherProgram(path, "<p>second</p>\n"));
        QTRY_COMPARE(e.document->rawBytes(), QByteArray("<p>second</p>\n"));
        QVERIFY(!e.form->isDocumentModified());

        e.document->insert(QStringLiteral("mine "));
        const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        Dialogs::takeMessages();
        Dialogs::setNextAnswer(false);  // keep my version
        QVERIFY(valtrove::test::replaceByAnotherProgram(path, "<p>third</p>\n"));
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(Dialogs::takeMessages().constLast().text,
                 shown + " changed on disk. Reload it and lose your changes, or keep your version?");
        QCOMPARE(e.document->rawBytes(), QByteArray("mine <p>second</p>\n"));

        Dialogs::setNextFileName(path);
        Dialogs::setNextAnswer(true);   // replace the file (the save dialog's question)
        Dialogs::setNextAnswer(false);  // but not over another program's change
        e.form->SaveAs1Click();
        QCOMPARE(Dialogs::takeMessages().constLast().text,
                 shown + " changed on disk since it was opened or saved here.\nSave your version over it?");
        QCOMPARE(valtrove::test::readAll(path), QByteArray("<p>third</p>\n"));

        work.clear();
        Dialogs::setNextFileName(path);
        Dialogs::setNextAnswer(true);
        Dialogs::setNextAnswer(true);
        e.form->SaveAs1Click();
        QCOMPARE(valtrove::test::readAll(path), QByteArray("mine <p>second</p>\n"));
        QVERIFY(!e.form->isDocumentModified());
        QVERIFY(!work.isEmpty());  // the recovery file hears of the save
    }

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
        QCOMPARE(restored.windowTitle(), QStringLiteral("Internal HTML Editor - [/x/kept.htm][*]"));
        QCOMPARE(restored.LineBreakStyle(), QByteArray("\n"));
    }
};

VALTROVE_TEST_RUN(TestEditorSave)
#include "test_editor_save.moc"
