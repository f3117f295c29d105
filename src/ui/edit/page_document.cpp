#include "ui/edit/page_document.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <string>
#include <string_view>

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

// The page loads the menus' script file from its own folder.
bool namesMenuScript(const QByteArray& page)
{
    const std::string_view name = core::kMenuScriptFileName;
    const QByteArray src = QByteArrayLiteral("src=\"") + QByteArray(name.data(), qsizetype(name.size())) + '"';
    return page.contains(src);
}

}  // namespace

PageDocument::PageDocument(QObject* parent) : QObject(parent), m_disk(new DiskFile(this))
{
    connect(m_disk, &DiskFile::changedOnDisk, this, &PageDocument::fileChangedOnDisk);
}

bool PageDocument::changedOnDisk(const QString& path) const
{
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
    m_charset = pageCharset(bytes);
    read.text = m_charset.isEmpty() ? bytes : decodePage(bytes, m_charset).toUtf8();
    m_unsavedNewPage = false;
    takePath(path);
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
    m_unsavedNewPage = false;
    takePath(path);
    m_disk->take(m_path, bytes);
    return FileResult::Done();
}

FileResult PageDocument::writeMenuScriptBeside(const QByteArray& text)
{
    if (m_folder.isEmpty() || !namesMenuScript(text))
        return FileResult::Done();
    try {
        core::WriteMenuScript(QFile::encodeName(m_folder).toStdString());
    } catch (const core::FileError& error) {
        return FileResult::Failed(error);
    }
    return FileResult::Done();
}

QByteArray PageDocument::documentBytes(const QByteArray& text) const
{
    return m_charset.isEmpty() ? text : encodePage(QString::fromUtf8(text), m_charset);
}

QByteArray PageDocument::codeForPage(const QByteArray& code, const QByteArray& text) const
{
    if (!core::DeclaresCharset(std::string_view(text.constData(), std::size_t(text.size())))) {
        const std::string ascii = core::CodeInAscii(std::string_view(code.constData(), std::size_t(code.size())));
        return QByteArray(ascii.data(), qsizetype(ascii.size()));
    }
    return m_charset.isEmpty() ? code : withReferences(QString::fromUtf8(code), m_charset).toUtf8();
}

bool PageDocument::holdsMenu(const QByteArray& text, const core::MenuDefinition& menu) const
{
    const QByteArray page = documentBytes(text);
    return core::PageHoldsMenu(std::string_view(page.constData(), std::size_t(page.size())),
                               core::MenuInUtf8(menu).MenuName);
}

PageDocument::MenuReplaced PageDocument::replaceMenu(const QByteArray& text, const core::MenuDefinition& menu) const
{
    // The page's own bytes, so the code is found and written in its form.
    const QByteArray page = documentBytes(text);
    MenuReplaced replaced;
    std::optional<std::string> merged;
    try {
        merged = core::MergeMenuIntoPage(std::string_view(page.constData(), std::size_t(page.size())), menu);
    } catch (const core::CannotInsert& error) {
        replaced.result = FileResult::Failed(QString::fromUtf8(error.what()));
        return replaced;
    }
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
    m_charset.clear();
    m_path.clear();
    m_folder.clear();
    m_unsavedNewPage = false;
    m_disk->clear();
}

void PageDocument::takeNewPage()
{
    takeText();
    m_unsavedNewPage = true;
}

void PageDocument::startNew() { takeText(); }

void PageDocument::restore(const UnsavedWork::Page& page)
{
    m_disk->clear();
    m_unsavedNewPage = false;
    m_path.clear();
    m_folder.clear();
    m_lineBreak = page.lineBreak == "\n" ? QByteArrayLiteral("\n") : QByteArrayLiteral("\r\n");
    if (!page.file.isEmpty())
        takePath(page.file);
}

void PageDocument::takePath(const QString& path)
{
    m_path = QFileInfo(path).absoluteFilePath();
    m_folder = QFileInfo(path).absolutePath();
}

}  // namespace valtrove::ui
