/*
 * Converts between a page file's bytes and the text the view edits, and fits generated menu code
 * into that text. The text is passed in with each call and results are returned, so the object
 * itself keeps just the file's path and folder, charset, line break, new-page flag and disk state.
 * m_charset steers the conversion: when empty, bytes pass through untouched, otherwise they are
 * decoded on reading and encoded again by documentBytes. Reading and writing change the kept state
 * only once the file operation has succeeded. Placing, finding and merging a menu work on the
 * encoded bytes, and a merged page is decoded again for the view.
 */
#include "ui/edit/page_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <string>
#include <string_view>

#include "core/code_generator.h"
#include "core/text_encoding.h"
#include "core/files.h"
#include "core/menu_script.h"
#include "core/page_insert.h"
#include "core/page_menu.h"
#include "core/page_text.h"
#include "ui/shell/disk_file.h"
#include "ui/widgets/text_codec.h"

namespace valtrove::ui {

namespace {

// The page loads the menus' script file by the address `address`.
bool namesMenuScript(const QByteArray& page, std::string_view address)
{
    // The closing quote is part of the search, so a longer address that merely begins with this
    // one does not match. An address in single quotes is not found.
    const QByteArray src = QByteArrayLiteral("src=\"") + QByteArray(address.data(), qsizetype(address.size())) + '"';
    return page.contains(src);
}

std::filesystem::path fileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The result borrows the array's memory, so callers keep the array in a named local for as long as
// the view is used.
std::string_view bytesOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace

PageDocument::PageDocument(QObject* parent) : QObject(parent), m_disk(new DiskFile(this))
{
    connect(m_disk, &DiskFile::changedOnDisk, this, &PageDocument::fileChangedOnDisk);
}

bool PageDocument::changedOnDisk(const QString& path) const
{
    // take() is given the absolute m_path, so `path` is made absolute too before the comparison.
    return !m_disk->path().isEmpty() && QFileInfo(path).absoluteFilePath() == m_disk->path() && m_disk->changed();
}

PageDocument::Read PageDocument::read(const QString& path)
{
    // A page over MaxPageSize is refused by its size before it is read.
    Read read;
    QByteArray bytes;
    try {
        bytes = QByteArray::fromStdString(core::ReadWholeFile(QFile::encodeName(path).toStdString(), MaxPageSize));
    } catch (const core::FileError& error) {
        read.result = FileResult::Failed(error);
        return read;
    }
    // Lines end at LF or CR LF, so the bytes go in as they are (read in the
    // page's own encoding where it is not UTF-8); the breaks are only
    // rewritten when the page is written.
    const std::string_view lineBreak = core::PageLineBreakOf(std::string_view(bytes.constData(), bytes.size()));
    m_lineBreak = QByteArray(lineBreak.data(), qsizetype(lineBreak.size()));
    // The charset is determined from the raw bytes, before the decoding that depends on it.
    m_charset = pageCharset(bytes);
    read.text = m_charset.isEmpty() ? bytes : decodePage(bytes, m_charset).toUtf8();
    m_unsavedNewPage = false;
    takePath(path);
    // Needs takePath first, as it uses m_path. It gets the file's raw bytes, not the decoded text.
    m_disk->take(m_path, bytes);
    return read;
}

FileResult PageDocument::write(const QString& path, const QByteArray& text)
{
    const QByteArray bytes = documentBytes(text);
    try {
        core::SaveFile(QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), bytes.size()));
    } catch (const core::FileError& error) {
        return FileResult::Failed(error);
    }
    // Reached only after a successful save, so a failed Save As leaves the page with its former
    // file. The charset is kept under the new name.
    m_unsavedNewPage = false;
    takePath(path);
    m_disk->take(m_path, bytes);
    return FileResult::Done();
}

FileResult PageDocument::writeMenuScriptBeside(const QByteArray& text, const QString& projectFolder)
{
    // Without a folder there is nowhere to put the script, so a new page must be written first.
    if (m_folder.isEmpty())
        return FileResult::Done();
    QString folder;
    // The bare name is tried first: a page naming the script both ways gets it in its own folder
    // only.
    if (namesMenuScript(text, core::kMenuScriptFileName)) {
        folder = m_folder;
    } else if (const QString root = siteRoot(projectFolder);
               !root.isEmpty() && namesMenuScript(text, core::ScriptSrc(fileName(m_folder), fileName(root)))) {
        folder = root;
    } else {
        return FileResult::Done();
    }
    try {
        core::WriteMenuScript(fileName(folder));
    } catch (const core::FileError& error) {
        return FileResult::Failed(error);
    }
    return FileResult::Done();
}

QString PageDocument::siteRoot(const QString& projectFolder) const
{
    if (m_path.isEmpty() || projectFolder.isEmpty())
        return QString();
    const QString root = QDir::cleanPath(QFileInfo(projectFolder).absoluteFilePath());
    // The slash keeps sibling folders apart: with root "/site", "/site/a.htm" lies below it but
    // "/site2/a.htm" does not. A root of "/" already ends in one and gets no second.
    return m_path.startsWith(root.endsWith('/') ? root : root + '/') ? root : QString();
}

PageDocument::MenuPlace PageDocument::placeMenu(const QByteArray& text, const core::MenuDefinition& menu,
                                                const QString& projectFolder) const
{
    MenuPlace placed;
    placed.root = siteRoot(projectFolder);
    std::optional<std::filesystem::path> root;
    if (!placed.root.isEmpty())
        root = fileName(placed.root);
    // The script's folder is the site's root, else the page's folder, else the current directory
    // for a page without a file.
    const std::filesystem::path scriptFolder = root ? *root
                                                    : fileName(m_folder.isEmpty() ? QStringLiteral(".") : m_folder);
    const QByteArray page = documentBytes(text);
    placed.code = core::PlaceInSite(menu, bytesOf(page), m_path.isEmpty() ? std::filesystem::path() : fileName(m_path),
                                    root, scriptFolder);
    return placed;
}

QByteArray PageDocument::placedCode(const core::MenuDefinition& menu, const MenuPlace& place, bool head)
{
    const core::MenuDefinition utf8 = core::MenuInUtf8(menu);
    // Every line followed by CR LF, as the code views give their code.
    return QByteArray::fromStdString(
        core::CodeLines(head ? core::BuildHeadCode(utf8, place.code.ScriptSrc, place.code.Place.Xhtml)
                             : core::BuildBodyCode(utf8, place.code.Place)));
}

QByteArray PageDocument::documentBytes(const QByteArray& text) const
{
    // Without a charset the text skips QString altogether, because bytes that are not valid UTF-8
    // would not survive the round trip.
    return m_charset.isEmpty() ? text : encodePage(QString::fromUtf8(text), m_charset);
}

QByteArray PageDocument::codeForPage(const QByteArray& code, const QByteArray& text) const
{
    // This test comes before m_charset is looked at, so a page without a declaration gets ASCII
    // code even if a charset is set.
    if (!core::DeclaresCharset(std::string_view(text.constData(), std::size_t(text.size())))) {
        const std::string ascii = core::CodeInAscii(std::string_view(code.constData(), std::size_t(code.size())));
        return QByteArray(ascii.data(), qsizetype(ascii.size()));
    }
    // In a windows-1252 page, for example, "é" stays a character while a Cyrillic letter becomes a
    // reference. The result is UTF-8 again because it goes into the view's text.
    return m_charset.isEmpty() ? code : withReferences(QString::fromUtf8(code), m_charset).toUtf8();
}

bool PageDocument::holdsMenu(const QByteArray& text, const core::MenuDefinition& menu) const
{
    const QByteArray page = documentBytes(text);
    return core::PageHoldsMenu(std::string_view(page.constData(), std::size_t(page.size())),
                               core::MenuInUtf8(menu).MenuName);
}

PageDocument::MenuReplaced PageDocument::replaceMenu(const QByteArray& text, const core::MenuDefinition& menu,
                                                     const MenuPlace& place) const
{
    // The page's own bytes, so the code is found and written in its form.
    const QByteArray page = documentBytes(text);
    MenuReplaced replaced;
    std::optional<std::string> merged;
    try {
        merged = core::MergeMenuIntoPage(bytesOf(page), menu, place.code.Place, place.code.ScriptSrc);
    } catch (const core::CannotInsert& error) {
        // The returned text stays empty here, so callers must check the result before putting it
        // into the view.
        replaced.result = FileResult::Failed(QString::fromUtf8(error.what()));
        return replaced;
    }
    // No merged page means the text is handed back unchanged, with the result still Done.
    if (!merged) {
        replaced.text = text;
        return replaced;
    }
    const QByteArray bytes = QByteArray::fromStdString(*merged);
    replaced.text = m_charset.isEmpty() ? bytes : decodePage(bytes, m_charset).toUtf8();
    return replaced;
}

void PageDocument::takeText()
{
    // The line break is not reset here, so a new page keeps the style of the file read before it.
    m_charset.clear();
    m_path.clear();
    m_folder.clear();
    m_unsavedNewPage = false;
    m_disk->clear();
}

void PageDocument::takeNewPage()
{
    takeText();
    // Set after takeText, which clears the flag.
    m_unsavedNewPage = true;
}

void PageDocument::startNew() { takeText(); }

void PageDocument::restore(const UnsavedWork::Page& page)
{
    m_disk->clear();
    m_unsavedNewPage = false;
    m_path.clear();
    m_folder.clear();
    // Only an exact LF is taken over; any other value, an empty one included, gives CR LF.
    m_lineBreak = page.lineBreak == "\n" ? QByteArrayLiteral("\n") : QByteArrayLiteral("\r\n");
    if (!page.file.isEmpty())
        takePath(page.file);
}

void PageDocument::takePath(const QString& path)
{
    // Made absolute at once, so a later change of the current directory does not matter:
    // "pages/a.htm" taken in "/work" gives "/work/pages/a.htm" and the folder "/work/pages".
    m_path = QFileInfo(path).absoluteFilePath();
    m_folder = QFileInfo(path).absolutePath();
}

}  // namespace valtrove::ui
