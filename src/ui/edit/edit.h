#pragma once
// The internal HTML editor: one HTML document with file and edit commands,
// a preview page, tag navigation and insertion of the generated code.
//
// The opener creates a fresh window, fills it through SetSidePanelVisible,
// SetHeadCode, SetBodyCode and (for a page hand-over) SetDocumentText, calls
// ShowModal() and destroys the window afterwards. Texts are bytes (the
// generator's std::string converts with QByteArray::fromStdString) and are
// kept byte for byte.

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "ui/shell/preview_location.h"

class QAction;
class QGroupBox;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;

namespace valtrove::ui {

class CodeView;
class HtmlView;
class SnippetBox;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    // The preview page "~tmphtm.htm" goes into location.fileFolder and is
    // shown with location.baseFolder as its base address.
    explicit TForm4(QWidget* parent = nullptr,
                    const PreviewLocation& location = PreviewLocation::ProgramDirectory());

    // Opener interface.
    void SetSidePanelVisible(bool visible);
    void SetHeadCode(const QByteArray& text);
    void SetBodyCode(const QByteArray& text);
    void SetDocumentText(const QByteArray& text);
    int ShowModal();

    // The break written after every line when the document is saved: CR LF
    // until a file is opened, then the style of the file last opened.
    QByteArray LineBreakStyle() const { return m_lineBreakStyle; }
    // "~tmphtm.htm" in the preview folder, or where it was last written.
    QString EditorPreviewFile() const;

public slots:
    void ToolButton1Click();   // New: a fresh empty page, asking first about unsaved changes
    void Open1Click();         // Open: read an HTML file into the editor, asking first likewise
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
    void JvHTButton1Click();  // insert the head code at the caret
    void JvHTButton5Click();  // insert the body code at the caret

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createActions();
    void createMenuAndToolBar();
    QWidget* createSidePanel();
    void setTagCommandsEnabled(bool enabled);
    void GoToTag(const QByteArray& searchText, const QString& message);
    void InsertCode(const CodeView* viewer);
    void showCodeView();
    // False, after telling the user, when the file cannot be written.
    bool writeDocument(const QString& path);
    void setDocumentLineBreak(const QByteArray& lineBreak);
    // Save As; false when cancelled or when the file could not be written.
    bool saveDocumentAs();
    // From now on the page counts as unchanged.
    void markUnchanged();
    // True when the page may be dropped: it is unchanged, or the user saved
    // it or chose to discard it.
    bool mayDropDocument();
    void showError(const QString& text);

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
    SnippetBox* GroupBox6;  // the head code: JvAppearingLabel4, SynMemo1, dxButton5
    SnippetBox* GroupBox2;  // the body code: JvAppearingLabel1, SynMemo2, dxButton4
    CodeView* SynMemo1;
    CodeView* SynMemo2;
    HtmlView* WebBrowser1;
    QPushButton* dxButton15;
    QPushButton* dxButton2;
    QPushButton* dxButton3;
    QPushButton* dxButton6;
    QPushButton* dxButton1;

    QAction* New1;
    QAction* Open1;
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

    QByteArray m_lineBreakStyle = QByteArrayLiteral("\r\n");
    PreviewLocation m_location;
    QString m_previewFile;  // where the preview page was last written
    // The folder of the page last opened or saved, against which the preview
    // resolves relative links; empty for a page never saved.
    QString m_documentFolder;
    QString m_lastOpenName;
    QString m_lastSaveName;
    bool m_shownBefore = false;
};

}  // namespace valtrove::ui
