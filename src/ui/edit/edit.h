#pragma once
// The internal HTML editor: one HTML document with file and edit commands,
// a preview page, tag navigation and insertion of the generated code. The
// window is layout and wiring around its document (PageDocument), which
// owns the page's file, charset and line breaks.
//
// The opener creates a fresh window, fills it through SetSidePanelVisible,
// SetHeadCode, SetBodyCode and (for a page hand-over) SetDocumentText, calls
// ShowModal() and destroys the window afterwards. Texts are bytes (the
// generator's std::string converts with QByteArray::fromStdString) and are
// kept byte for byte.

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <cstddef>
#include <optional>

#include "core/page_insert.h"
#include "ui/edit/page_document.h"
#include "ui/shell/page_editor.h"
#include "ui/shell/preview_location.h"
#include "ui/shell/recovery.h"

class QAction;
class QGroupBox;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;

namespace valtrove {
class PreviewWriter;
}

namespace valtrove::ui {

class CodeView;
class HtmlView;
class SnippetBox;

class TForm4 : public QDialog, public PageEditor {
    Q_OBJECT
public:
    // The preview page "~tmphtm.htm" goes into location.fileFolder and is
    // shown with location.baseFolder as its base address.
    explicit TForm4(QWidget* parent = nullptr, const PreviewLocation& location = PreviewLocation::ProgramDirectory());

    // Opener interface.
    QWidget* widget() override { return this; }
    void SetSidePanelVisible(bool visible) override;
    void SetHeadCode(const QByteArray& text) override;
    void SetBodyCode(const QByteArray& text) override;
    void SetDocumentText(const QByteArray& text) override;
    void SetMenu(const core::MenuDefinition& menu) override;
    void SetNewPage(const QByteArray& text) override;
    void SetProjectFolder(const QString& folder) override;
    int ShowModal() override;

    // The break written after every line when the document is saved: CR LF
    // until a file is opened, then the style of the file last opened.
    QByteArray LineBreakStyle() const { return m_document->lineBreak(); }
    // "~tmphtm.htm" in the preview folder, or where it was last written.
    QString EditorPreviewFile() const;
    // The encoding the page was opened in and is saved in; empty for bytes
    // kept as they are (UTF-8 pages, new pages, the builder's page).
    QByteArray PageCharset() const { return m_document->charset(); }
    // The largest page Open reads.
    static constexpr std::size_t MaxPageSize = PageDocument::MaxPageSize;

    // Reads the HTML file into the editor as Open does, without a dialog or
    // a question. False, after telling the user, when it cannot be read.
    bool openFile(const QString& path) override;
    // The same after the question about unsaved changes (a dropped page, or
    // one handed over by a later start).
    void openPage(const QString& path) override;
    // Unsaved changes, for the recovery file.
    bool isDocumentModified() const override;
    UnsavedWork::Page unsavedPage() const override;
    // Takes a recovered page over, as unsaved changes.
    void restorePage(const UnsavedWork::Page& page) override;
    // documentChanged, for an opener that knows the editor by its interface.
    QMetaObject::Connection onDocumentChanged(QObject* context, std::function<void()> onChange) override;

signals:
    // The page's text changed.
    void documentChanged();

public slots:
    void ToolButton1Click();   // New: a fresh empty page, asking first about unsaved changes
    void Open1Click();         // Open: read an HTML file into the editor, asking first likewise
    void Save1Click();         // Save: write the page to its file (Save As for a page without one)
    void SaveAs1Click();       // Save As: write the page to a file chosen now
    void JvHTButton14Click();  // Close: end the editor, asking first about unsaved changes
    void Cut1Click();          // cut the page's selection to the clipboard
    void Copy1Click();         // copy the page's selection to the clipboard
    void Paste1Click();        // paste the clipboard into the page
    void Undo1Click();         // undo the page's last change
    void Redo1Click();         // redo the change undone last
    void SelectAll1Click();    // select the whole page
    void dxButton6Click();     // Help: show the program's help
    void TabSheet1Show();      // the code page shows: tag commands on
    void TabSheet2Show();      // the preview shows: write the page and show it
    void FormShow();           // the window shows: code page ready, captions slide in
    void FormClose();          // the window closes: remove the preview file

    void FindHEADpart1Click();            // caret to the line of the <head> tag
    void Gobeforeclosingheadtag1Click();  // caret to the line of the </head> tag
    void FindBODYpart1Click();            // caret to the line of the <body> tag
    void JvHTButton1Click();              // insert the head code at the caret
    void JvHTButton5Click();              // insert the body code at the caret
    void OpenInBrowser1Click();           // the page, as it stands, in the desktop's browser
    void NextPane1Click();                // F6: the focus to the next pane
    void PreviousPane1Click();            // Shift+F6: the focus to the previous pane

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    // The document's frame: the code page (document and side panel) and
    // the preview page.
    void createPages();
    QWidget* createSideScroll();
    QWidget* createSidePanel();
    // The tag commands' row and the Help and Close row, below the frame.
    QWidgetList createButtonRows();
    void createMenuAndToolBar();
    void createLayout(const QWidgetList& buttonRows);
    // The window follows the document: title, actions, drops.
    void connectDocument();
    void setTagCommandsEnabled(bool enabled);
    void GoToTag(core::PageTag tag, const QString& message);
    void InsertCode(const CodeView* viewer);
    // Before code goes into a page that holds the menu already: asks whether
    // to replace it, and replaces it. True when the question settled the
    // command (replaced, or cancelled); false to insert another copy.
    bool replaceMenuInstead();
    // Before code goes in: says once when the page's policy would stop the
    // side panel's menu.
    void warnOfPolicy();
    // Where the builder's menu goes in the page; the status bar says which
    // site root its addresses are written for. Nothing, after saying why,
    // for a page the menu cannot go into.
    std::optional<PageDocument::MenuPlace> placeMenu();
    void showCodeView();
    // The view types lines with the document's line break.
    void applyLineBreak();
    // Save and Save As; false when cancelled or when the file could not be
    // written.
    bool saveDocument();
    bool saveDocumentAs();
    bool writeDocument(const QString& path);
    // The title names the page's file (or none) and marks unsaved changes.
    void updateTitle();
    QList<QWidget*> panes() const;
    void focusPane(int step);
    // From now on the page counts as unchanged.
    void markUnchanged();
    // True when the page may be dropped: it is unchanged, or the user saved
    // it or chose to discard it.
    bool mayDropDocument();
    void showError(const QString& text);
    // The title names the file `path` as the author gave it.
    void setFileCaption(const QString& path);
    // Undo and Redo follow the document's history.
    void updateUndoActions();
    // Another program changed the page's file: read again when the page
    // has no unsaved changes, else the author chooses.
    void pageChangedOnDisk();

    // Controls, named as the tests and the builder window look them up.
    QMenuBar* MainMenu1;
    QToolBar* ToolBar1;
    QToolButton* ToolButton1;
    QToolButton* ToolButton3;
    QToolButton* ToolButton5;
    QToolButton* ToolButton7;
    QToolButton* ToolButton8;
    QToolButton* ToolButton9;
    QGroupBox* GroupBox1;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    CodeView* SynEdit1;
    QWidget* Panel2;
    QScrollArea* m_sidePanelScroll;  // Panel2 scrolls in here
    SnippetBox* GroupBox6;           // the head code: JvAppearingLabel4, SynMemo1, dxButton5
    SnippetBox* GroupBox2;           // the body code: JvAppearingLabel1, SynMemo2, dxButton4
    CodeView* SynMemo1;
    CodeView* SynMemo2;
    HtmlView* WebBrowser1;
    QPushButton* dxButton15;
    QPushButton* dxButton2;
    QPushButton* dxButton3;
    QPushButton* dxButton6;
    QPushButton* dxButton1;
    QStatusBar* StatusBar1;

    QAction* New1;
    QAction* Open1;
    QAction* Save1;
    QAction* SaveAs1;
    QAction* CloseEditor1;
    QAction* Cut1;
    QAction* Copy1;
    QAction* Paste1;
    QAction* Undo1;
    QAction* Redo1;
    QAction* SelectAll1;
    QAction* FindHEADpart1;
    QAction* Gobeforeclosingheadtag1;
    QAction* FindBODYpart1;
    QAction* Help1;
    QAction* InsertHeadCode1;
    QAction* InsertMenuElement1;
    QAction* OpenInBrowser1;
    QAction* NextPane1;
    QAction* PreviousPane1;

    // The document's bytes as written to a file: in the page's encoding.
    QByteArray documentBytes() const;

    PageDocument* m_document;
    PreviewWriter* m_preview;
    QString m_projectFolder;                     // the opener's project folder; empty for none
    std::optional<core::MenuDefinition> m_menu;  // the side panel's menu, when the opener gave it
    QString m_lastOpenName;
    QString m_lastSaveName;
    bool m_shownBefore = false;
    // The page's Content-Security-Policy was found to stop the inline code
    // once already: said once per editor.
    bool m_policyWarned = false;
    // Where the last tag command put the caret at a tag sharing its line
    // with other markup (Insert Code there starts a new line); -1 for none.
    int m_breakBeforeAt = -1;
};

}  // namespace valtrove::ui
