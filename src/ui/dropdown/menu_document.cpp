/*
 * Moves a menu between project files, web pages, recovered work and the model that holds it. Text
 * coming in is first brought to the form the edit fields keep, then handed to the model, and only
 * after that is the file recorded, so listeners to fileTaken find the new menu in place. While a
 * project is kept in Windows-1252, the model still holds UTF-8 and the conversion happens at load
 * and save.
 */
#include "ui/dropdown/menu_document.h"

#include <QFile>
#include <QFileInfo>
#include <QUndoStack>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/files.h"
#include "core/project_file.h"
#include "ui/dropdown/menu_model.h"
#include "ui/shell/disk_file.h"
#include "ui/widgets/spin_field.h"
#include "ui/widgets/text_codec.h"

namespace valtrove::ui {

namespace {

std::filesystem::path toPath(const QString& fileName)
{
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
}

}  // namespace

MenuDocument::MenuDocument(QObject* parent) : QObject(parent), m_model(new MenuModel(this)), m_disk(new DiskFile(this))
{
    connect(m_disk, &DiskFile::changedOnDisk, this, &MenuDocument::fileChangedOnDisk);
    connect(m_model, &MenuModel::changed, this, &MenuDocument::workChanged);
    connect(m_model, &MenuModel::modifiedChanged, this, &MenuDocument::modifiedChanged);
}

const core::MenuDefinition& MenuDocument::definition() const { return m_model->definition(); }

bool MenuDocument::isModified() const { return m_model->isModified(); }

bool MenuDocument::changedOnDisk(const QString& path) const
{
    // The path is made absolute first, because takeFile() hands the DiskFile an absolute one.
    return !m_disk->path().isEmpty() && QFileInfo(path).absoluteFilePath() == m_disk->path() && m_disk->changed();
}

FileResult MenuDocument::load(const QString& path)
{
    std::string bytes;
    core::ProjectData data;
    try {
        bytes = core::ReadWholeFile(toPath(path));
        data = core::ProjectFromFileText(bytes, toPath(path));
    } catch (const core::FileError& error) {
        return FileResult::Failed(error);
    }
    // Before the menu changes, so the problems shown with it include them.
    m_loadNotes = core::LoadNotes(data);
    // This moves the project data away, so the notes have to be taken from it before.
    core::MenuDefinition menu = core::DefinitionFromProject(std::move(data));
    m_windows1252 = !isUtf8Menu(menu);
    // asShown() reads the width of the menu still in the model, so it has to run before the model
    // takes the new one.
    m_model->setDefinition(asShown(m_windows1252 ? menuFromWindows1252(std::move(menu)) : std::move(menu)));
    takeFile(path, QByteArray::fromStdString(bytes));
    return FileResult::Done();
}

void MenuDocument::startNew()
{
    m_windows1252 = false;
    m_loadNotes.clear();
    m_model->setDefinition(core::MenuDefinition{});
    m_path.clear();
    m_disk->clear();
    // The model already reported a change above, but while the old path was still set; this report
    // comes with the path gone.
    emit workChanged();
}

MenuDocument::Saved MenuDocument::save(const QString& path)
{
    Saved saved;
    std::optional<core::MenuDefinition> inWindows1252;
    if (m_windows1252) {
        // Empty when some text has no place in the code page; the model's own UTF-8 text is then
        // written instead.
        inWindows1252 = menuInWindows1252(m_model->definition());
        if (!inWindows1252) {
            m_windows1252 = false;
            saved.becameUtf8 = true;
        }
    }
    const core::MenuDefinition& written = inWindows1252 ? *inWindows1252 : m_model->definition();
    try {
        core::SaveProject(written, toPath(path));
    } catch (const core::FileError& error) {
        // Returning here leaves the menu modified and tied to its former file.
        saved.result = FileResult::Failed(error);
        return saved;
    }
    m_model->markUnmodified();
    m_loadNotes.clear();  // the file now holds the menu as shown
    // The text comes from the definition just written, in its encoding, not from the model's,
    // which may differ in bytes.
    takeFile(path, QByteArray::fromStdString(core::ProjectText(written)));
    return saved;
}

void MenuDocument::takeFile(const QString& path, const QByteArray& bytes)
{
    m_path = QFileInfo(path).absoluteFilePath();
    m_disk->take(m_path, bytes);
    emit fileTaken(m_path);
    emit workChanged();
}

MenuDocument::PageMenus MenuDocument::ReadPageMenus(const QString& path)
{
    PageMenus read;
    try {
        read.menus = core::MenusFromPage(core::ReadWholeFile(toPath(path)));
    } catch (const core::FileError& error) {
        read.result = FileResult::Failed(error);
    }
    return read;
}

void MenuDocument::importMenu(core::MenuDefinition menu)
{
    // Text from a page is saved as UTF-8, even into a project that was kept in Windows-1252. The
    // path stays, so the import counts as a change to the same project.
    m_windows1252 = false;
    if (menu.Entries.empty())
        menu.Entries.push_back({});
    m_model->replaceDefinition(asShown(std::move(menu)), QStringLiteral("Import"));
}

QByteArray MenuDocument::unsavedProjectText() const
{
    if (!m_model->isModified())
        return QByteArray();
    // This is the model's UTF-8 text whatever the file's encoding, which is why restore() parses
    // it without converting.
    return QByteArray::fromStdString(core::ProjectText(m_model->definition()));
}

void MenuDocument::restore(const QByteArray& projectText, const QString& path)
{
    m_loadNotes.clear();
    m_model->setDefinition(asShown(core::DefinitionFromProject(core::ParseProject(projectText.toStdString()))));
    // setDefinition() has just marked the menu as saved; dropping the clean state makes
    // isModified() true, and no undo can reach a saved state until the next save.
    m_model->undoStack()->resetClean();
    m_path = path;
    m_disk->clear();
}

core::MenuDefinition MenuDocument::asShown(core::MenuDefinition menu) const
{
    const core::MenuDefinition& current = m_model->definition();
    // Each tab or line break becomes one space, so a Windows line end gives two.
    const auto fieldText = [](const std::string& bytes) {
        QString text = textFromBytes(bytes);
        for (QChar& c : text)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                c = QLatin1Char(' ');
        return bytesFromText(text);
    };
    menu.MenuName = fieldText(menu.MenuName);
    core::MenuStyle& style = menu.Style;
    style.Color = fieldText(style.Color);
    style.Background = fieldText(style.Background);
    const QString width = textFromBytes(style.Width);
    if (const std::optional<qint64> number = SpinField::parse(width))
        style.Width = width.isEmpty() ? std::string() : std::to_string(*number);
    else
        style.Width = current.Style.Width;
    // A width the field cannot take was replaced above by the one in the model, so the file's own
    // value is not kept.
    style.FontWeight = fieldText(style.FontWeight);
    menu.Options.Label = fieldText(menu.Options.Label);
    menu.Options.GoButtonText = fieldText(menu.Options.GoButtonText);
    // Entry by entry, not as "Item=URL" lines: a caption read from a page
    // may hold "=".
    for (core::MenuEntry& entry : menu.Entries) {
        entry.Item = bytesFromText(textFromBytes(entry.Item));
        entry.URL = bytesFromText(textFromBytes(entry.URL));
    }
    return menu;
}

}  // namespace valtrove::ui
