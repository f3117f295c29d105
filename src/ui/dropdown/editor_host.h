#pragma once
// The internal editors the builder opens: made through the program's
// factory, filled with the menu's code (and, for a new page, the page),
// shown modally, and destroyed when they close; a page handed over or
// recovered opens in the open editor or a new one. The host reports the
// editor's unsaved page and every change of it.

#include <QList>
#include <QObject>
#include <QPointer>

#include "ui/shell/page_editor.h"
#include "ui/shell/preview_location.h"
#include "ui/shell/recovery.h"

class QWidget;

namespace valtrove::ui {

class MenuDocument;

class EditorHost : public QObject {
    Q_OBJECT
public:
    // Editors open over `window`, write their previews to `location`, and
    // take their code from `menu`.
    EditorHost(QWidget* window, const MenuDocument* menu, const PreviewLocation& location);

    // What makes the editors; without one, nothing opens.
    void setFactory(PageEditorFactory factory) { m_factory = std::move(factory); }

    // An editor with the menu's code: with an empty document, or with a new
    // page holding the menu. Returns once it has closed.
    void openEditor(bool withPage);
    // The HTML page in the open editor (after its own question about
    // unsaved changes), else in a new one.
    void openPage(const QString& path);
    // The editor's page when it has unsaved changes, and recovered pages
    // still waiting for their editor.
    QList<UnsavedWork::Page> unsavedPages() const;
    // Opens each recovered page, as unsaved changes, once the event loop
    // runs; until then it counts as unsaved work.
    void restorePages(const QList<UnsavedWork::Page>& pages);

signals:
    // The editor's unsaved work changed: its page, or the editor came or went.
    void workChanged();

private:
    // A new editor filled with the menu's code (and page); null without a
    // factory.
    PageEditor* createEditor(bool withPage);
    void showEditor(PageEditor* editor);
    // The editor while it is open; null otherwise.
    PageEditor* openedEditor() const { return m_editorWindow ? m_editor : nullptr; }

    QWidget* m_window;
    const MenuDocument* m_menu;
    PreviewLocation m_location;
    PageEditorFactory m_factory;
    PageEditor* m_editor = nullptr;      // the editor while it is open
    QPointer<QWidget> m_editorWindow;    // its window, gone with it
    QList<UnsavedWork::Page> m_waiting;  // recovered pages not yet in an editor
};

}  // namespace valtrove::ui
