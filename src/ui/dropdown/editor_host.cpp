/*
 * Creates page editors from the factory, fills them with the current menu's code and runs them one
 * at a time through showEditor, which deletes each editor after its modal run. Opening a page and
 * restoring recovered ones take the same path. Restored pages wait in m_waiting until an editor
 * takes them, and unsavedPages reports them together with the open editor's changes.
 */
#include "ui/dropdown/editor_host.h"

#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <string>

#include "core/code_generator.h"
#include "ui/dropdown/menu_document.h"

namespace valtrove::ui {

EditorHost::EditorHost(QWidget* window, const MenuDocument* menu, const PreviewLocation& location)
    : QObject(window)
    , m_window(window)
    , m_menu(menu)
    , m_location(location)
{
}

// Returns null without a factory, so callers must check. Until showEditor takes the editor, the
// caller owns it and must delete it on failure.
PageEditor* EditorHost::createEditor(bool withPage)
{
    if (!m_factory)
        return nullptr;
    PageEditor* editor = m_factory(m_window, m_location);
    editor->SetSidePanelVisible(true);
    // What the code page shows, whether or not it has been shown yet.
    const core::MenuDefinition& menu = m_menu->definition();
    editor->SetHeadCode(QByteArray::fromStdString(core::BuildHeadCode(menu)));
    editor->SetBodyCode(QByteArray::fromStdString(core::BuildBodyCode(menu)));
    editor->SetMenu(menu);
    if (!m_menu->path().isEmpty())
        editor->SetProjectFolder(QFileInfo(m_menu->path()).absolutePath());
    if (withPage) {
        const std::string page = core::BuildHtml5Page(menu);
        editor->SetNewPage(QByteArray(page.data(), qsizetype(page.size())));
    }
    return editor;
}

void EditorHost::showEditor(PageEditor* editor)
{
    m_editor = editor;
    m_editorWindow = editor->widget();
    editor->onDocumentChanged(this, [this] { emit workChanged(); });
    // Changes made before the callback was registered, such as a restored page, would otherwise go
    // unannounced.
    if (editor->isDocumentModified())
        emit workChanged();
    editor->ShowModal();
    editor->widget()->close();
    // Cleared before the delete, so slots run by the last workChanged find no dangling pointer.
    m_editor = nullptr;
    m_editorWindow = nullptr;
    delete editor;
    // The page's unsaved changes went with the editor.
    emit workChanged();
}

void EditorHost::openEditor(bool withPage)
{
    if (PageEditor* editor = createEditor(withPage))
        showEditor(editor);
}

void EditorHost::openPage(const QString& path)
{
    if (PageEditor* editor = openedEditor()) {
        editor->openPage(path);
        return;
    }
    PageEditor* editor = createEditor(false);
    if (!editor)
        return;
    if (!editor->openFile(path)) {
        delete editor;
        return;
    }
    showEditor(editor);
}

QList<UnsavedWork::Page> EditorHost::unsavedPages() const
{
    QList<UnsavedWork::Page> pages;
    if (PageEditor* editor = openedEditor(); editor && editor->isDocumentModified())
        pages.append(editor->unsavedPage());
    return pages + m_waiting;
}

void EditorHost::restorePages(const QList<UnsavedWork::Page>& pages)
{
    m_waiting += pages;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // One shot per page, each taking the front of the queue: pages A and B open in that order.
        QTimer::singleShot(0, this, [this] {
            if (m_waiting.isEmpty())
                return;
            PageEditor* editor = createEditor(false);
            // Without an editor the page stays in m_waiting and still counts as unsaved.
            if (!editor)
                return;
            editor->restorePage(m_waiting.takeFirst());
            showEditor(editor);
        });
    }
}

}  // namespace valtrove::ui
