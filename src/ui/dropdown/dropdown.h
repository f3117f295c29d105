#pragma once
// The builder window: the entry grid and style controls, the live preview,
// the code page and the File/View/Help commands: layout and wiring around
// the menu's document (MenuDocument), which owns the menu, its history and
// its project file.
//
// The controls write what the author sets into the document's MenuModel;
// every change of the model queues one regeneration of the preview, so a
// user action that touches several controls writes and shows the preview
// once, after it.

#include <QMainWindow>
#include <QString>
#include <vector>

#include "core/menu_check.h"
#include "core/menu_definition.h"
#include "ui/shell/page_editor.h"
#include "ui/shell/preview_location.h"
#include "ui/shell/recovery.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;

namespace valtrove {
class PreviewWriter;
}

namespace valtrove::ui {
class CodePage;
class ColorPicker;
class EditorHost;
class HtmlView;
class MenuDocument;
class MenuModel;
class OptionsPage;
class ProblemsList;
class SettingsPage;

// Controls and actions are private; their objectName is their member name,
// so tests and the shell find them with findChild.
class TForm2 : public QMainWindow {
    Q_OBJECT
public:
    // The preview file "tempfile.tmp" goes into location.fileFolder, and the
    // preview takes location.baseFolder as its base address; every editor
    // opened from here gets the same location.
    explicit TForm2(QWidget* parent = nullptr, const PreviewLocation& location = PreviewLocation::ProgramDirectory());
    ~TForm2() override;

    // What makes the internal editor that the code page's buttons, pages
    // handed over and restored pages open; given by the program. Without
    // one those commands do nothing.
    void setEditorFactory(PageEditorFactory factory);

    // The menu as the controls show it.
    const core::MenuDefinition& currentDefinition() const;
    // The preview file; empty until the window has been shown.
    QString previewFile() const;
    // A change of the menu is on its way to the preview file: its page is
    // yet to be made or written.
    bool previewPending() const;
    const PreviewLocation& previewLocation() const { return m_location; }
    // The folder of the menu's project file, once it has one: the preview
    // resolves the entries' relative addresses against it, so choosing an
    // entry opens the page where the site sits beside the project. Empty:
    // against the preview location's base folder.
    void setDocumentFolder(const QString& folder);

    // Before the menu is replaced or the window closes: when the menu has
    // changed since start-up, the last load or the last save, asks whether
    // to save it (Save runs Save Menu Project). True when the work may go:
    // nothing changed, it was saved, or the author discarded it. False when
    // the author cancelled (or cancelled the save dialog, or the save failed).
    bool mayReplaceMenu();

    // The project file the menu was last loaded from or saved to; empty
    // before that. The title names it.
    QString projectFile() const;
    // Opens the project file, after offering a changed menu for saving
    // (files handed over by a later start, dropped, or from Recent Projects).
    // False when the author cancelled or the file could not be read.
    bool openProject(const QString& path);
    // Opens the HTML page in the editor (the open editor, after its own
    // question about unsaved changes, or a new one).
    void openPage(const QString& path);
    // Files from the command line or a later start: project files in the
    // builder, other files as pages in the editor.
    void openFiles(const QStringList& paths);

    // The menu when it differs from the saved one, and the editor's page
    // when it has unsaved changes.
    UnsavedWork unsavedWork() const;
    // Takes recovered work over as unsaved changes; the page opens in the
    // editor once the event loop runs.
    void restoreWork(const UnsavedWork& work);

public slots:
    // The unsaved work could not be kept in `folder` (the recovery file), for
    // `reason`: a notice in the status bar, which does not stop the author,
    // until keepingWorkRecovered().
    void keepingWorkFailed(const QString& folder, const QString& reason);
    void keepingWorkRecovered();

signals:
    // The preview file has just been written (the benchmarks count these).
    void previewWritten();
    // Help > About: the program shows its About box.
    void aboutRequested();
    // The unsaved work (unsavedWork()) changed.
    void workChanged();

public slots:
    // Regenerates now: shows the preview page of the current menu and
    // writes it to the preview file. A change of the menu queues one
    // regeneration, which runs once the event loop turns and writes the
    // file once the view has shown the page: one user action costs one
    // write.
    void rechangeit();
    // The settings page shows: button caption and status line follow.
    void TabSheet1Enter();
    // The code page shows: captions, status line, and the head and body
    // code of the current menu.
    void TabSheet2Enter();

    // File > Load Project (Ctrl+O): reads a project file into the controls,
    // after offering a changed menu for saving.
    void New1Click();            // New: a fresh menu, asking first about unsaved changes
    void OpenInBrowser1Click();  // the preview in the desktop's browser
    void LoadProject1Click();
    // File > Import Menu from Page...: reads the select elements of an HTML
    // page; the author picks one when there are several, and it replaces the
    // menu as one change.
    void ImportFromPage1Click();
    // The problems line: the list of every problem, to choose one from.
    void ProblemsLabel1Click();
    // File > Update Pages in Folder...: asks for a folder, then brings the
    // menu up to date in the pages there that hold it (UpdatePagesDialog).
    void UpdatePages1Click();
    // File > Save Menu Project (Ctrl+S): writes the menu to its project file,
    // asking for a name only when it has none yet.
    void SaveMenuSettings1Click();
    // File > Save Menu Project As... (Ctrl+Shift+S): always asks for a name.
    void SaveMenuProjectAs1Click();
    // File > Exit (Ctrl+Q) and the Close button: closes the window.
    void Exit1Click();
    // Help > Help (F1) and the Help button: opens the help file.
    void Help2Click();
    // Help > About: asks for the About box (aboutRequested).
    void About1Click();
    // The toggle button: switches between the settings and the code page.
    void dxButton15Click();
    // View > Settings (Create Menu): shows the settings page.
    void CreateMenuMode1Click();
    // View > View Code: shows the code page.
    void ViewCode1Click();
    // View > Menu Options: shows the options page.
    void MenuOptionsMode1Click();

    // "transparent": the background becomes transparent.
    void Button3Click();
    // "default": the width goes back to 0.
    void Button6Click();
    // "Remove CSS Settings": clears colours, width and font weight.
    void JvHTButton2Click();
    // Copies the head code to the clipboard.
    void JvHTButton3Click();
    // Copies the body code to the clipboard.
    void JvHTButton4Click();
    // Creates an HTML page with this menu in the internal editor.
    void JvHTButton5Click();
    // Starts the internal editor with an empty document.
    void JvHTButton6Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void createActions();
    void createMenus();
    // The pages and the buttons; the settings page shows the preview in
    // `previewView`.
    void createLayout(HtmlView* previewView);
    QByteArray previewPage() const;
    // The colour picker the colour rows share.
    ColorPicker* colorPicker();
    bool saveMenu();
    bool saveMenuAs();
    bool writeProject(const QString& fileName);
    bool loadProjectFile(const QString& fileName);
    // The menu now belongs to `path`: title, recent list, last folder,
    // the preview's base.
    void fileTaken(const QString& path);
    void updateTitle();
    void updateRecentMenu();
    void openRecent(const QString& path);
    void showError(const QString& message);
    void onPageChanged(int index);
    // Runs the menu checks and marks the grid cells and fields they name.
    void updateProblems();
    // Shows the page of the problem's cell or field with the focus in it.
    void showProblem(const core::MenuProblem& problem);
    // The status bar's notices of files that cannot be written, each shown
    // until its writes work again.
    enum class Notice { KeepingWork, Preview };
    void setNotice(Notice notice, const QString& text);
    // Another program changed the project file: reloaded when the menu has
    // no unsaved changes, else the author chooses.
    void projectChangedOnDisk();
    // Before the menu is written over `fileName`: true unless another program
    // changed that file since and the author keeps it.
    bool mayWriteOver(const QString& fileName);

    PreviewLocation m_location;
    MenuDocument* m_document = nullptr;
    MenuModel* m_menu = nullptr;  // the document's
    PreviewWriter* m_preview = nullptr;
    EditorHost* m_editors = nullptr;
    ColorPicker* m_colorPicker = nullptr;
    std::vector<core::MenuProblem> m_problems;
    ProblemsList* m_problemsList = nullptr;
    QString m_notices[2];  // by Notice

    // The pages, each building and wiring its own controls.
    SettingsPage* m_settingsPage = nullptr;  // TabSheet1
    CodePage* m_codePage = nullptr;          // TabSheet2
    OptionsPage* m_optionsPage = nullptr;    // TabSheet3

    // Controls, named as their objectName; the pages hold their own.
    QLabel* Panel1 = nullptr;
    QLabel* StatusNotice1 = nullptr;  // in the status bar
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;  // the menu's options
    QPushButton* dxButton1 = nullptr;
    QPushButton* dxButton6 = nullptr;
    QPushButton* dxButton15 = nullptr;

    QAction* New1 = nullptr;
    QAction* OpenInBrowser1 = nullptr;
    QAction* LoadProject1 = nullptr;
    QAction* ImportFromPage1 = nullptr;
    QAction* SaveMenuSettings1 = nullptr;
    QAction* SaveMenuProjectAs1 = nullptr;
    QAction* UpdatePages1 = nullptr;
    QMenu* RecentProjects1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* CreateMenuMode1 = nullptr;
    QAction* ViewCode1 = nullptr;
    QAction* MenuOptionsMode1 = nullptr;
    QAction* Help2 = nullptr;
    QAction* About1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
};

}  // namespace valtrove::ui
