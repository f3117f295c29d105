// The windows' documents without their windows: the builder's menu with its
// project file, and the editor's page with its file. Each keeps the bytes
// of its file where the author changed nothing, and a file command that
// fails changes nothing and says why.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/project_file.h"
#include "test_support.h"
#include "ui/dropdown/menu_document.h"
#include "ui/dropdown/menu_model.h"
#include "ui/edit/page_document.h"

#include <unistd.h>

using valtrove::test::readAll;
using valtrove::ui::MenuDocument;
using valtrove::ui::PageDocument;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class TestDocuments : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A project of a Windows-era tool comes back byte for byte while its
    // text fits Windows-1252, and goes over to UTF-8 only when it does not.
    void projectKeepsItsCodePageUntilTextLeavesIt()
    {
        const QString path = m_dir.filePath("old.vtm");
        const QByteArray bytes = "Valtrove Project File. Do Not Edit!\r\n\r\n\r\n0\r\n\r\nMen\xfc\r\n"
                                 "Caf\xe9=caf\xe9.html\r\n\r\n";
        writeFile(path, bytes);
        MenuDocument document;
        QVERIFY(document.load(path).ok());
        QCOMPARE(document.definition().MenuName, std::string("Men\xc3\xbc"));
        QCOMPARE(document.path(), QFileInfo(path).absoluteFilePath());
        QVERIFY(!document.isModified());

        const QString copy = m_dir.filePath("copy.vtm");
        const MenuDocument::Saved kept = document.save(copy);
        QVERIFY(kept.result.ok());
        QVERIFY(!kept.becameUtf8);
        QCOMPARE(readAll(copy), bytes);

        document.model()->setMenuName("Men\xc3\xbc \xce\xa9");  // an omega has no Windows-1252 byte
        QVERIFY(document.isModified());
        const MenuDocument::Saved utf8 = document.save(copy);
        QVERIFY(utf8.result.ok());
        QVERIFY(utf8.becameUtf8);
        QVERIFY(readAll(copy).contains("\r\nMen\xc3\xbc \xce\xa9\r\nCaf\xc3\xa9=caf\xc3\xa9.html\r\n"));
        QVERIFY(!document.isModified());
        QCOMPARE(document.path(), QFileInfo(copy).absoluteFilePath());
    }

    // A file that cannot be read or written changes neither the menu nor
    // the file it belongs to, and the outcome names the file and the reason.
    void failedLoadAndSaveChangeNothing()
    {
        MenuDocument document;
        document.model()->setMenuName("Kept");
        const valtrove::core::MenuDefinition before = document.definition();

        const QString missing = m_dir.filePath("missing.vtm");
        const valtrove::FileResult loaded = document.load(missing);
        QVERIFY(!loaded.ok());
        QCOMPARE(loaded.error(), "Cannot open file " + missing + ": No such file or directory");

        const QString nowhere = m_dir.filePath("no-folder/menu.vtm");
        const MenuDocument::Saved saved = document.save(nowhere);
        QVERIFY(!saved.result.ok());
        QVERIFY2(saved.result.error().startsWith("Cannot create file " + nowhere + ": "),
                 qPrintable(saved.result.error()));

        QCOMPARE(document.definition(), before);
        QVERIFY(document.isModified());
        QVERIFY(document.path().isEmpty());
    }

    // Unsaved work goes out as project text and comes back unsaved.
    void unsavedMenuComesBackUnsaved()
    {
        MenuDocument document;
        QVERIFY(document.unsavedProjectText().isEmpty());
        document.model()->setMenuName("Restored");
        const QByteArray text = document.unsavedProjectText();
        QVERIFY(text.contains("\r\nRestored\r\n"));

        MenuDocument later;
        later.restore(text, QStringLiteral("/somewhere/menu.vtm"));
        QCOMPARE(later.definition(), document.definition());
        QVERIFY(later.isModified());
        QCOMPARE(later.path(), QStringLiteral("/somewhere/menu.vtm"));
        QCOMPARE(later.unsavedProjectText(), text);
    }

    // A page read and written back unchanged keeps every byte: its line
    // breaks, its charset (declared, or guessed for bytes that are not
    // UTF-8), and bytes it could not be read in.
    void pageComesBackByteForByte_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("text");  // as the view holds it
        QTest::addColumn<QByteArray>("lineBreak");
        QTest::addColumn<QByteArray>("charset");
        QTest::newRow("UTF-8, CR LF") << QByteArray("<meta charset=\"utf-8\">\r\n<p>Caf\xc3\xa9</p>\r\n")
                                      << QByteArray("<meta charset=\"utf-8\">\r\n<p>Caf\xc3\xa9</p>\r\n")
                                      << QByteArray("\r\n") << QByteArray();
        QTest::newRow("declared Latin-1, LF")
            << QByteArray("<meta charset=\"iso-8859-1\">\n<p>Caf\xe9 \x80</p>\n")
            << QByteArray("<meta charset=\"iso-8859-1\">\n<p>Caf\xc3\xa9 \xe2\x82\xac</p>\n") << QByteArray("\n")
            << QByteArray("windows-1252");
        QTest::newRow("undeclared, not UTF-8") << QByteArray("<p>Caf\xe9</p>\n") << QByteArray("<p>Caf\xc3\xa9</p>\n")
                                               << QByteArray("\n") << QByteArray("windows-1252");
        QTest::newRow("no break at all") << QByteArray("<p>x</p>") << QByteArray("<p>x</p>") << QByteArray("\n")
                                         << QByteArray();
    }
    void pageComesBackByteForByte()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, lineBreak);
        QFETCH(QByteArray, charset);
        const QString path = m_dir.filePath("page.htm");
        writeFile(path, page);
        PageDocument document;
        const PageDocument::Read read = document.read(path);
        QVERIFY(read.result.ok());
        QCOMPARE(read.text, text);
        QCOMPARE(document.lineBreak(), lineBreak);
        QCOMPARE(document.charset().toLower(), charset);
        QCOMPARE(document.folder(), QFileInfo(path).absolutePath());

        const QString copy = m_dir.filePath("copy.htm");
        QVERIFY(document.write(copy, read.text).ok());
        QCOMPARE(readAll(copy), page);
        QCOMPARE(document.path(), QFileInfo(copy).absoluteFilePath());
        // Generated code goes in as the page can hold it; a page that
        // declares no charset gets it in ASCII, whatever a browser guesses.
        const bool declares = page.contains("charset");
        QCOMPARE(document.codeForPage("\xce\xa9", read.text),
                 declares && charset.isEmpty() ? QByteArray("\xce\xa9") : QByteArray("&#937;"));
    }

    // What cannot be read leaves the document as it was, and says why.
    void unreadablePagesAreRefusedWithTheirReason()
    {
        PageDocument document;
        const QString kept = m_dir.filePath("kept.htm");
        writeFile(kept, "<p>kept</p>\n");
        QVERIFY(document.read(kept).result.ok());

        const QString missing = m_dir.filePath("missing.htm");
        QCOMPARE(document.read(missing).result.error(), "Cannot open file " + missing + ": No such file or directory");
        const QString large = m_dir.filePath("large.htm");
        QFile file(large);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(PageDocument::MaxPageSize) + 1));  // sparse: no byte is read
        file.close();
        QCOMPARE(document.read(large).result.error(), "File too large (over 64 MB): " + large);

        QCOMPARE(document.path(), QFileInfo(kept).absoluteFilePath());
        QCOMPARE(document.lineBreak(), QByteArray("\n"));
    }
};

VALTROVE_TEST_MAIN(TestDocuments)
#include "test_documents.moc"
