#pragma once
// The internal editor as a window that opens it sees it: the seam between
// the builder and the editor, so neither window includes the other. The
// program gives the builder a factory that makes editors.

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <functional>

#include "core/menu_definition.h"
#include "ui/shell/preview_location.h"
#include "ui/shell/recovery.h"

class QObject;
class QWidget;

namespace valtrove::ui {

class PageEditor {
public:
    virtual ~PageEditor() = default;

    // The editor's window (a dialog, made with the opener as its parent).
    virtual QWidget* widget() = 0;

    // Filled before it shows: the side panel with the head and body code,
    // and for a page hand-over the page itself.
    virtual void SetSidePanelVisible(bool visible) = 0;
    virtual void SetHeadCode(const QByteArray& text) = 0;
    virtual void SetBodyCode(const QByteArray& text) = 0;
    virtual void SetDocumentText(const QByteArray& text) = 0;
    // The menu the head and body code are made from: Insert Code offers to
    // replace it in a page that holds it already.
    virtual void SetMenu(const core::MenuDefinition& menu) = 0;
    // A page made for the author (a new page holding the menu): as
    // SetDocumentText, but it counts as unsaved until it is saved.
    virtual void SetNewPage(const QByteArray& text) = 0;
    // The folder of the opener's project file (empty for none): where Open
    // starts while the editor has no page of its own, and the site's root
    // Insert Code writes the menu's addresses for, for a page saved below it.
    virtual void SetProjectFolder(const QString& folder) = 0;
    // Shows the editor modally and returns once it closes.
    virtual int ShowModal() = 0;

    // Reads the HTML file, without a dialog or a question. False, after
    // telling the user, when it cannot be read.
    virtual bool openFile(const QString& path) = 0;
    // The same after the question about unsaved changes.
    virtual void openPage(const QString& path) = 0;
    // Unsaved changes, for the recovery file.
    virtual bool isDocumentModified() const = 0;
    virtual UnsavedWork::Page unsavedPage() const = 0;
    // Takes a recovered page over, as unsaved changes.
    virtual void restorePage(const UnsavedWork::Page& page) = 0;
    // Calls `onChange` in `context` whenever the page's text changes.
    virtual QMetaObject::Connection onDocumentChanged(QObject* context, std::function<void()> onChange) = 0;
};

// Makes an editor with `parent` as its parent, writing its preview page to
// `location`; the caller deletes it when done.
using PageEditorFactory = std::function<PageEditor*(QWidget* parent, const PreviewLocation& location)>;

}  // namespace valtrove::ui
