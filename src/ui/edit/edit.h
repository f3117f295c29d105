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
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;

namespace valtrove::ui {

class CodeView;
class HtmlView;
class SlidingLabel;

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
    QGroupBox* GroupBox6;
    SlidingLabel* JvAppearingLabel4;
    CodeView* SynMemo1;
    QPushButton* dxButton5;
    QGroupBox* GroupBox2;
    SlidingLabel* JvAppearingLabel1;
    CodeView* SynMemo2;
    QPushButton* dxButton4;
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

public slots:
    void ToolButton1Click();  // New
    void Open1Click();
    void SaveAs1Click();
    void JvHTButton14Click();  // Close
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void Undo1Click();
    void Redo1Click();
    void SelectAll1Click();
    void dxButton6Click();  // Help
    void TabSheet1Show();
    void TabSheet2Show();
    void FormShow();
    void FormClose();

    void FindHEADpart1Click();
    void Gobeforeclosingheadtag1Click();
    void FindBODYpart1Click();
    void JvHTButton1Click();  // insert the head code
    void JvHTButton5Click();  // insert the body code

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
    void writeDocument(const QString& path) const;
    void setDocumentLineBreak(const QByteArray& lineBreak);

    QByteArray m_lineBreakStyle = QByteArrayLiteral("\r\n");
    PreviewLocation m_location;
    QString m_previewFile;  // where the preview page was last written
    QString m_lastOpenName;
    QString m_lastSaveName;
    bool m_shownBefore = false;
};

}  // namespace valtrove::ui
