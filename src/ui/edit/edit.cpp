/*
 * Builds the HTML editor's window and runs its commands. The page's text lives in SynEdit1, while
 * m_document keeps its file, encoding and line break; opening, saving and previewing carry bytes
 * between the two. Commands that would replace the page ask mayDropDocument first, and a load or
 * save calls markUnchanged, from which the title's changed mark follows. The side panel holds the
 * menu's two pieces of code, and InsertCode puts one into the page, unless replaceMenuInstead has
 * dealt with a copy already there. A tag command places the caret and can leave m_breakBeforeAt
 * for the insertion that follows it.
 */
#include "ui/edit/edit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/shell/app_settings.h"
#include "ui/shell/application.h"
#include "ui/shell/help_launcher.h"
#include "ui/shell/preview_files.h"
#include "ui/shell/preview_writer.h"
#include "core/page_insert.h"
#include "core/page_menu.h"
#include "core/page_policy.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/code_view.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/html_view.h"
#include "ui/widgets/sliding_label.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/snippet_box.h"

// Resources of a static library are registered by hand, outside any namespace.
static void initEditorResources() { Q_INIT_RESOURCE(editor); }

namespace valtrove::ui {

namespace {

const QString Caption = QStringLiteral("Internal HTML Editor");
// Labels and patterns alternate, parted by bars, which is not Qt's own filter form; it is passed
// to the Dialogs functions as it is.
const QString HtmlFilter = QStringLiteral("HTML Files|*.htm;*.html|All Files (*.*)|*.*");

// The page New starts from; setTextBytes gives it the document's breaks.
const QByteArray Template = QByteArrayLiteral("<!DOCTYPE html>\n"
                                              "<html lang=\"en\">\n"
                                              "<head>\n"
                                              "<meta charset=\"utf-8\">\n"
                                              "<title>Untitled Document</title>\n"
                                              "</head>\n"
                                              "<body>\n"
                                              "\n"
                                              "\n"
                                              "</body>\n"
                                              "</html>\n");

// Judged by the last suffix alone, in either case: INDEX.HTM is a page, page.html.bak is not.
bool isPageFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm");
}

// The first local HTML file among dropped or dragged data; empty for none.
QString droppedPage(const QMimeData* data)
{
    // Null data counts as no page. When several files are dropped the first page is taken and the
    // rest are ignored: from a.png, b.html and c.htm it is b.html.
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && isPageFile(url.toLocalFile()))
            return url.toLocalFile();
    return QString();
}

QIcon picture(const char* name)
{
    // The name goes without folder or suffix: "tag" becomes :/editor/tag.svg.
    return QIcon(QStringLiteral(":/editor/") + QLatin1String(name) + QStringLiteral(".svg"));
}

QPushButton* makeButton(const QString& name, const QString& text, const char* pictureName, QWidget* parent)
{
    auto* button = new QPushButton(picture(pictureName), text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);  // Enter belongs to the editor, never to a button
    return button;
}

// The style hint lets Qt choose another sans-serif font where the named one is not installed.
QFont captionFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    return font;
}

}  // namespace

// The steps depend on one another. createButtonRows connects a button to Help1, and
// createMenuAndToolBar places the actions, so createActions runs first. createLayout arranges what
// the three steps before it made. connectDocument comes last, so the building itself does not set
// off the document's handlers.
TForm4::TForm4(QWidget* parent, const PreviewLocation& location)
    : QDialog(parent)
    , m_document(new PageDocument(this))
    , m_preview(new PreviewWriter(location, QStringLiteral("~tmphtm.htm"), this))
{
    // Has to run before the first icon is loaded, or the pictures would not be found.
    initEditorResources();
    setObjectName(QStringLiteral("TForm4"));
    // Qt shows its changed mark at [*] while the window counts as modified. Each title set in this
    // class keeps it, since updateTitle would have no place to show the mark without it.
    setWindowTitle(Caption + QStringLiteral("[*]"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    createActions();
    createPages();
    const QWidgetList buttonRows = createButtonRows();
    createMenuAndToolBar();
    createLayout(buttonRows);
    resize(FitToScreen(this, QSize(719, 527)));
    // Follows the default size, so that a geometry stored earlier can take its place.
    RestoreWindowGeometry(QStringLiteral("editor"), this);
    connectDocument();
}

QWidget* TForm4::createSideScroll()
{
    // The side panel scrolls where the window is too short for it, so the
    // window's least height stays that of the document's frame and buttons.
    QWidget* sidePanel = createSidePanel();
    m_sidePanelScroll = new QScrollArea;
    m_sidePanelScroll->setObjectName(QStringLiteral("Panel2Scroll"));
    m_sidePanelScroll->setFrameShape(QFrame::NoFrame);
    m_sidePanelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sidePanelScroll->setWidgetResizable(true);
    m_sidePanelScroll->setFocusPolicy(Qt::NoFocus);  // its buttons take the focus, and scroll into view
    m_sidePanelScroll->setWidget(sidePanel);
    // The scroll bar's width is added to the panel's least width. With sideways scrolling turned
    // off, whatever the bar pushed out of view could not be reached.
    m_sidePanelScroll->setMinimumWidth(sidePanel->minimumSizeHint().width()
                                       + m_sidePanelScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_sidePanelScroll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return m_sidePanelScroll;
}

void TForm4::createPages()
{
    // The document beside the side panel, and the preview.
    SynEdit1 = new CodeView(CodeView::Mode::Editor, CodeView::Language::Html);
    SynEdit1->setObjectName(QStringLiteral("SynEdit1"));

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* codeLayout = new QHBoxLayout(TabSheet1);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(0);
    codeLayout->addWidget(SynEdit1, 1);
    codeLayout->addWidget(createSideScroll());

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    WebBrowser1 = new HtmlView(TabSheet2);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto* previewLayout = new QVBoxLayout(TabSheet2);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(WebBrowser1);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Code View"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Preview"));
    // Connected after the tabs are added. Adding the first tab makes it current, and the signal
    // would call TabSheet1Show while the tag buttons it enables do not exist yet.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            TabSheet1Show();
        else
            TabSheet2Show();
    });

    GroupBox1 = new QGroupBox(QStringLiteral(" HTML File: "));
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* frameLayout = new QVBoxLayout(GroupBox1);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    frameLayout->addWidget(PageControl1);
}

QWidgetList TForm4::createButtonRows()
{
    // Tag commands below the frame.
    dxButton15 = makeButton(QStringLiteral("dxButton15"), QStringLiteral("Go to <&head> tag"), "tag", this);
    dxButton2 = makeButton(QStringLiteral("dxButton2"), QStringLiteral("Go before &closing </head> tag"), "tag", this);
    dxButton3 = makeButton(QStringLiteral("dxButton3"), QStringLiteral("Go to <&body> tag"), "tag", this);
    connect(dxButton15, &QPushButton::clicked, this, &TForm4::FindHEADpart1Click);
    connect(dxButton2, &QPushButton::clicked, this, &TForm4::Gobeforeclosingheadtag1Click);
    connect(dxButton3, &QPushButton::clicked, this, &TForm4::FindBODYpart1Click);
    auto* tagRow = new QWidget;
    auto* tagLayout = new QHBoxLayout(tagRow);
    tagLayout->setContentsMargins(6, 4, 6, 4);
    tagLayout->addWidget(dxButton15);
    tagLayout->addWidget(dxButton2);
    tagLayout->addWidget(dxButton3);
    tagLayout->addStretch();

    dxButton6 = makeButton(QStringLiteral("dxButton6"), QStringLiteral("Hel&p"), "help", this);
    dxButton1 = makeButton(QStringLiteral("dxButton1"), QStringLiteral("C&lose"), "close", this);
    dxButton6->setMinimumWidth(90);
    dxButton1->setMinimumWidth(90);
    // The button triggers the action, so that the button, the menu and the key share one handler.
    connect(dxButton6, &QPushButton::clicked, Help1, &QAction::trigger);
    connect(dxButton1, &QPushButton::clicked, this, &TForm4::JvHTButton14Click);
    auto* bottomRow = new QWidget;
    auto* bottomLayout = new QHBoxLayout(bottomRow);
    bottomLayout->setContentsMargins(6, 4, 6, 8);
    bottomLayout->addWidget(dxButton6);
    bottomLayout->addStretch();
    bottomLayout->addWidget(dxButton1);
    // The rows have no parent yet; the window takes them over when createLayout adds them to its
    // layout.
    return {tagRow, bottomRow};
}

void TForm4::createLayout(const QWidgetList& buttonRows)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A QDialog has no menu bar of its own as a main window does, so the layout keeps this one
    // above its other items.
    layout->setMenuBar(MainMenu1);
    layout->addWidget(ToolBar1);
    auto* frameHolder = new QVBoxLayout;
    frameHolder->setContentsMargins(6, 2, 6, 0);
    frameHolder->addWidget(GroupBox1);
    // The stretch gives the frame the spare height; the tool bar, the button rows and the status
    // bar keep theirs.
    layout->addLayout(frameHolder, 1);
    for (QWidget* row : buttonRows)
        layout->addWidget(row);
    // Says which site root Insert Code wrote the menu's addresses for.
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    // What assistive technology calls the views, which have no caption.
    SynEdit1->setAccessibleName(QStringLiteral("Page"));
    WebBrowser1->setAccessibleName(QStringLiteral("Page preview"));
    SynMemo1->setAccessibleName(QStringLiteral("Head script"));
    SynMemo2->setAccessibleName(QStringLiteral("Menu element"));
    // The two Insert Code buttons by what they insert; the page control is
    // no stop of its own: its tabs take the focus.
    GroupBox6->button()->setAccessibleName(QStringLiteral("Insert head code"));
    GroupBox2->button()->setAccessibleName(QStringLiteral("Insert menu element"));
    PageControl1->setFocusPolicy(Qt::NoFocus);
}

void TForm4::connectDocument()
{
    // A tag command's line break is owed only to the text it looked at.
    connect(SynEdit1, &QsciScintilla::textChanged, this, [this] { m_breakBeforeAt = -1; });
    // Pages dropped on the window, the document included, open in it.
    setAcceptDrops(true);
    // Drag and drop events over the text go to the view's viewport and not to this window, so
    // eventFilter looks at them there first.
    SynEdit1->viewport()->installEventFilter(this);
    // The form passes the change on as a signal of its own, which onDocumentChanged connects
    // listeners to.
    connect(SynEdit1, &QsciScintilla::textChanged, this, &TForm4::documentChanged);
    // A save, or Undo back to the saved text, changes what is unsaved too.
    connect(SynEdit1, &QsciScintilla::modificationChanged, this, &TForm4::documentChanged);
    connect(SynEdit1, &QsciScintilla::modificationChanged, this, &TForm4::updateTitle);
    connect(m_document, &PageDocument::fileChangedOnDisk, this, &TForm4::pageChangedOnDisk);
    // Cut and Copy while there is a selection; Undo and Redo while the
    // document's history has a step that way.
    Cut1->setEnabled(false);
    // copyAvailable speaks when the selection changes, so the state at the start, with nothing
    // selected, is set by hand.
    Copy1->setEnabled(false);
    connect(SynEdit1, &QsciScintilla::copyAvailable, Cut1, &QAction::setEnabled);
    connect(SynEdit1, &QsciScintilla::copyAvailable, Copy1, &QAction::setEnabled);
    connect(SynEdit1, &QsciScintilla::textChanged, this, &TForm4::updateUndoActions);
    connect(SynEdit1, &QsciScintilla::modificationChanged, this, &TForm4::updateUndoActions);
    updateUndoActions();
}

void TForm4::updateUndoActions()
{
    Undo1->setEnabled(SynEdit1->isUndoAvailable());
    Redo1->setEnabled(SynEdit1->isRedoAvailable());
}

// Each command is made once as an action and then shared by menu, tool bar and keyboard. A null
// picture name gives an action without an icon, and an empty key list one without a shortcut.
void TForm4::createActions()
{
    // A command's own key first, then the platform's standard keys for it.
    const auto make = [this](const char* name, const QString& text, const char* pictureName,
                             const QList<QKeySequence>& keys, void (TForm4::*handler)()) {
        QAction* action = MakeAction(
            this, name, text,
            pictureName ? QStringLiteral(":/editor/") + QLatin1String(pictureName) + QStringLiteral(".svg") : QString(),
            keys, handler);
        // Adding the action to the window lets its shortcut work whichever control in the window
        // has the focus.
        addAction(action);
        return action;
    };
    New1 = make("New1", QStringLiteral("&New"), "new", CommandKeys(QKeySequence::New), &TForm4::ToolButton1Click);
    Open1 = make("Open1", QStringLiteral("&Open"), "open", CommandKeys({Qt::CTRL | Qt::Key_O}, QKeySequence::Open),
                 &TForm4::Open1Click);
    Save1 = make("Save1", QStringLiteral("&Save"), nullptr, CommandKeys({Qt::CTRL | Qt::Key_S}, QKeySequence::Save),
                 &TForm4::Save1Click);
    SaveAs1 = make("SaveAs1", QStringLiteral("Save &As"), "save",
                   CommandKeys({Qt::CTRL | Qt::SHIFT | Qt::Key_S}, QKeySequence::SaveAs), &TForm4::SaveAs1Click);
    CloseEditor1 = make("CloseEditor1", QStringLiteral("&Close Editor"), nullptr, {}, &TForm4::JvHTButton14Click);
    Cut1 = make("Cut1", QStringLiteral("Cu&t"), "cut", CommandKeys({Qt::CTRL | Qt::Key_X}, QKeySequence::Cut),
                &TForm4::Cut1Click);
    Copy1 = make("Copy1", QStringLiteral("&Copy"), "copy", CommandKeys({Qt::CTRL | Qt::Key_C}, QKeySequence::Copy),
                 &TForm4::Copy1Click);
    Paste1 = make("Paste1", QStringLiteral("&Paste"), "paste", CommandKeys({Qt::CTRL | Qt::Key_V}, QKeySequence::Paste),
                  &TForm4::Paste1Click);
    Undo1 = make("Undo1", QStringLiteral("&Undo"), nullptr, CommandKeys({Qt::CTRL | Qt::Key_Z}, QKeySequence::Undo),
                 &TForm4::Undo1Click);
    Redo1 = make("Redo1", QStringLiteral("&Redo"), nullptr, CommandKeys({Qt::CTRL | Qt::Key_Y}, QKeySequence::Redo),
                 &TForm4::Redo1Click);
    SelectAll1 = make("SelectAll1", QStringLiteral("Select &All"), nullptr,
                      CommandKeys({Qt::CTRL | Qt::Key_A}, QKeySequence::SelectAll), &TForm4::SelectAll1Click);
    FindHEADpart1 = make("FindHEADpart1", QStringLiteral("Go to <&HEAD> tag"), nullptr,
                         {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H)}, &TForm4::FindHEADpart1Click);
    Gobeforeclosingheadtag1 = make("Gobeforeclosingheadtag1", QStringLiteral("Go before &closing </head> tag"), nullptr,
                                   {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E)},
                                   &TForm4::Gobeforeclosingheadtag1Click);
    FindBODYpart1 = make("FindBODYpart1", QStringLiteral("Go to inside <&body> tag"), nullptr,
                         {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B)}, &TForm4::FindBODYpart1Click);
    // The side panel's two Insert Code buttons, as commands.
    InsertHeadCode1 = make("InsertHeadCode1", QStringLiteral("&Insert Head Code"), nullptr,
                           {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)}, &TForm4::JvHTButton1Click);
    InsertMenuElement1 = make("InsertMenuElement1", QStringLiteral("Insert &Menu Element"), nullptr,
                              {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M)}, &TForm4::JvHTButton5Click);
    OpenInBrowser1 = make("OpenInBrowser1", QStringLiteral("Open in &Browser"), nullptr, {},
                          &TForm4::OpenInBrowser1Click);
    // F6 and Shift+F6 go from pane to pane: the page, the side panel, the
    // tabs.
    NextPane1 = make("NextPane1", QStringLiteral("&Next Pane"), nullptr, {QKeySequence(Qt::Key_F6)},
                     &TForm4::NextPane1Click);
    PreviousPane1 = make("PreviousPane1", QStringLiteral("&Previous Pane"), nullptr,
                         {QKeySequence(Qt::SHIFT | Qt::Key_F6)}, &TForm4::PreviousPane1Click);
    Help1 = make("Help1", QStringLiteral("&Help"), "help", CommandKeys({Qt::Key_F1}, QKeySequence::HelpContents),
                 &TForm4::dxButton6Click);

    New1->setToolTip(QStringLiteral("Clear editor and create\nempty HTML file"));
    Open1->setToolTip(QStringLiteral("Open existing HTML\nfile for editing"));
    SaveAs1->setToolTip(QStringLiteral("Save current file\nunder a name chosen now"));
    Cut1->setToolTip(QStringLiteral("Cut Selected Text"));
    Copy1->setToolTip(QStringLiteral("Copy Selected Text\nto clipboard"));
    Paste1->setToolTip(QStringLiteral("Paste clipboard content"));
}

void TForm4::createMenuAndToolBar()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
    file->addAction(New1);
    file->addAction(Open1);
    file->addAction(Save1);
    file->addAction(SaveAs1);
    file->addSeparator();
    file->addAction(CloseEditor1);
    QMenu* edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
    edit->addAction(Cut1);
    edit->addAction(Copy1);
    edit->addAction(Paste1);
    edit->addSeparator();
    edit->addAction(Undo1);
    edit->addAction(Redo1);
    edit->addSeparator();
    edit->addAction(SelectAll1);
    QMenu* find = MainMenu1->addMenu(QStringLiteral("F&ind..."));
    find->addAction(FindHEADpart1);
    find->addAction(Gobeforeclosingheadtag1);
    find->addAction(FindBODYpart1);
    find->addSeparator();
    find->addAction(InsertHeadCode1);
    find->addAction(InsertMenuElement1);
    QMenu* view = MainMenu1->addMenu(QStringLiteral("&View"));
    view->addAction(OpenInBrowser1);
    view->addSeparator();
    view->addAction(NextPane1);
    view->addAction(PreviousPane1);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->addAction(New1);
    ToolBar1->addSeparator();
    ToolBar1->addAction(Open1);
    ToolBar1->addSeparator();
    ToolBar1->addAction(SaveAs1);
    ToolBar1->addSeparator();
    ToolBar1->addAction(Cut1);
    ToolBar1->addAction(Copy1);
    ToolBar1->addAction(Paste1);
    // The tool bar makes a button for an action when the action is added, so this runs after the
    // additions above. For an action it does not hold, widgetForAction would return null and the
    // naming would fail.
    auto button = [this](QAction* action, const char* name) {
        auto* toolButton = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action));
        toolButton->setObjectName(QLatin1String(name));
        return toolButton;
    };
    ToolButton1 = button(New1, "ToolButton1");
    ToolButton3 = button(Open1, "ToolButton3");
    ToolButton5 = button(SaveAs1, "ToolButton5");
    ToolButton7 = button(Cut1, "ToolButton7");
    ToolButton8 = button(Copy1, "ToolButton8");
    ToolButton9 = button(Paste1, "ToolButton9");
}

QWidget* TForm4::createSidePanel()
{
    Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumWidth(185);
    auto* panelLayout = new QVBoxLayout(Panel2);
    panelLayout->setContentsMargins(4, 0, 0, 0);
    panelLayout->setSpacing(4);

    auto frame = [this, panelLayout](const QString& caption, int viewerHeight) {
        // Both boxes are built alike and differ in caption and viewer height. The first argument
        // left empty is filled neither here nor later in this class; the visible caption is the
        // label whose font is set below.
        auto* box = new SnippetBox(SnippetBox::Arrangement::Stacked, QString(), caption, CodeView::Language::None,
                                   QStringLiteral("Insert Code"), picture("insert"), Panel2);
        box->caption()->setFont(captionFont());
        box->setFixedViewerSize(QSize(167, viewerHeight));
        panelLayout->addWidget(box);
        return box;
    };
    GroupBox6 = frame(QStringLiteral(" JavaScript Code to be \nplaced between <head> \nand </head> tags of \n"
                                     "target HTML page"),
                      49);
    GroupBox6->setNames(QStringLiteral("GroupBox6"), QStringLiteral("JvAppearingLabel4"), QStringLiteral("SynMemo1"),
                        QStringLiteral("dxButton5"));
    GroupBox2 = frame(QStringLiteral("DropDown menu itself \n(place it inside <BODY> \nand </BODY> tags)"), 73);
    GroupBox2->setNames(QStringLiteral("GroupBox2"), QStringLiteral("JvAppearingLabel1"), QStringLiteral("SynMemo2"),
                        QStringLiteral("dxButton4"));
    // The two buttons carry the same words but different access keys, Alt+N and Alt+D, so that
    // each can be reached from the keyboard.
    GroupBox6->button()->setText(QStringLiteral("I&nsert Code"));
    GroupBox2->button()->setText(QStringLiteral("Insert Co&de"));
    // The viewers belong to their boxes. They are kept here because the opener fills them through
    // SetHeadCode and SetBodyCode, and InsertCode tells head code from menu element by comparing
    // with SynMemo1.
    SynMemo1 = GroupBox6->viewer();
    SynMemo2 = GroupBox2->viewer();
    panelLayout->addStretch();
    connect(GroupBox6->button(), &QPushButton::clicked, this, &TForm4::JvHTButton1Click);
    connect(GroupBox2->button(), &QPushButton::clicked, this, &TForm4::JvHTButton5Click);
    return Panel2;
}

// ---- opener interface ----

void TForm4::SetSidePanelVisible(bool visible)
{
    // The scroll area is hidden rather than Panel2 inside it, so no empty strip remains beside the
    // text. A hidden action's shortcut is off too, so the insert commands go together with the
    // panel, and panes() leaves it out.
    m_sidePanelScroll->setVisible(visible);
    InsertHeadCode1->setVisible(visible);
    InsertMenuElement1->setVisible(visible);
}
void TForm4::SetHeadCode(const QByteArray& text) { SynMemo1->setTextBytes(text); }
void TForm4::SetBodyCode(const QByteArray& text) { SynMemo2->setTextBytes(text); }
// With a menu set, InsertCode can replace a copy the page holds and write the addresses for the
// page's place. Without one, it inserts the viewer's text.
void TForm4::SetMenu(const core::MenuDefinition& menu) { m_menu = menu; }
void TForm4::SetDocumentText(const QByteArray& text)
{
    m_document->takeText();
    SynEdit1->setTextBytes(text);
    // Putting the text in counts as an edit to the view. What the opener hands over is the
    // starting point, so the flag is cleared again.
    markUnchanged();
}

void TForm4::SetNewPage(const QByteArray& text)
{
    SetDocumentText(text);
    // Comes after SetDocumentText, whose own title update ran before the document knew of a new
    // page. That is why updateTitle is called once more below.
    m_document->takeNewPage();
    setWindowTitle(Caption + QStringLiteral(" - [Untitled][*]"));
    updateTitle();
}

void TForm4::SetProjectFolder(const QString& folder) { m_projectFolder = folder; }
int TForm4::ShowModal() { return exec(); }

QString TForm4::EditorPreviewFile() const { return m_preview->target(); }

// ---- file commands ----

void TForm4::ToolButton1Click()
{
    // Asked before anything is touched, so that a cancel leaves text, file and title as they are.
    if (!mayDropDocument())
        return;
    showCodeView();
    m_document->startNew();
    SynEdit1->setTextBytes(Template);
    markUnchanged();
    setWindowTitle(Caption + QStringLiteral(" - [Untitled][*]"));
}

void TForm4::Open1Click()
{
    if (!mayDropDocument())
        return;
    showCodeView();
    FileDialogOptions options;
    options.caption = QStringLiteral("Open");
    options.filter = HtmlFilter;
    options.proposedName = m_lastOpenName;
    // The page's own folder, else the project's, else where a page came from
    // last.
    options.folder = !m_document->folder().isEmpty() ? m_document->folder()
                     : !m_projectFolder.isEmpty()    ? m_projectFolder
                                                     : LastFolder(FolderKind::Pages);
    options.confirmOverwrite = false;
    const QString path = Dialogs::openFileName(this, options);
    // The box was cancelled after the question had been answered; the page stays open as it was.
    if (path.isEmpty())
        return;
    m_lastOpenName = path;
    openFile(path);
}

// For a page whose name is already known, such as a dropped file. Open1Click asks its question
// before the file box appears and therefore calls openFile itself.
void TForm4::openPage(const QString& path)
{
    if (!mayDropDocument())
        return;
    showCodeView();
    openFile(path);
}

bool TForm4::openFile(const QString& path)
{
    // The whole file is read before the document is touched, so a name that
    // cannot be read never costs the author the page being edited.
    const PageDocument::Read read = m_document->read(path);
    if (!read.result) {
        showError(read.result.error());
        return false;
    }
    // The folder is remembered once a page has been read from it, not for a name that failed.
    RememberFolder(FolderKind::Pages, path);
    // The line break belongs to the page just read, so this has to follow the read.
    applyLineBreak();
    SynEdit1->loadRawBytes(read.text);
    markUnchanged();
    setFileCaption(path);
    return true;
}

void TForm4::setFileCaption(const QString& path)
{
    setWindowTitle(Caption + QStringLiteral(" - [") + path + QStringLiteral("][*]"));
    updateTitle();
}

void TForm4::updateTitle() { setWindowModified(isDocumentModified()); }

// A page can be unsaved in two ways: by edits since the last markUnchanged, or as a new page
// without a file whose text nobody has touched.
bool TForm4::isDocumentModified() const { return SynEdit1->isModified() || m_document->isUnsavedNewPage(); }

QMetaObject::Connection TForm4::onDocumentChanged(QObject* context, std::function<void()> onChange)
{
    // The connection ends with `context`, so a listener that goes away is not called any more. The
    // returned value lets the caller end it sooner.
    return connect(this, &TForm4::documentChanged, context, std::move(onChange));
}

UnsavedWork::Page TForm4::unsavedPage() const
{
    // These are the parts restorePage takes back, in the order of the structure's members: the
    // file, empty for a page without one, the text with the document's breaks, and the break
    // itself.
    return {m_document->path(), SynEdit1->textBytes(m_document->lineBreak()), m_document->lineBreak()};
}

void TForm4::restorePage(const UnsavedWork::Page& page)
{
    // The document gets its file and line break back first, since applyLineBreak reads the break
    // from it.
    m_document->restore(page);
    applyLineBreak();
    // Put in as one edit of an empty page, so the page counts as changed.
    SynEdit1->loadRawBytes(QByteArray());
    // The empty page is marked as the saved state. The insertion after it is then an ordinary
    // edit, which sets the changed flag and which Undo can take back.
    markUnchanged();
    SynEdit1->replaceSelectionBytes(page.text);
    // The insertion leaves the caret at the end of the text, so it is moved to the top.
    SynEdit1->setCursorPosition(0, 0);
    if (page.file.isEmpty())
        setWindowTitle(Caption + QStringLiteral(" - [Untitled][*]"));
    else
        setFileCaption(page.file);
    updateTitle();
}

void TForm4::Save1Click() { saveDocument(); }
void TForm4::SaveAs1Click() { saveDocumentAs(); }

bool TForm4::saveDocument()
{
    // A page without a file has no place to be saved to, so Save acts as Save As. The result is
    // false when the author cancels there or the write fails, and the caller must then treat the
    // page as unsaved.
    if (m_document->path().isEmpty())
        return saveDocumentAs();
    showCodeView();
    return writeDocument(m_document->path());
}

bool TForm4::saveDocumentAs()
{
    showCodeView();
    FileDialogOptions options;
    options.caption = QStringLiteral("Save As");
    options.filter = HtmlFilter;
    options.defaultSuffix = QStringLiteral("htm");
    // The page's own name and folder, when it has a file.
    options.proposedName = !m_document->path().isEmpty() ? m_document->path() : m_lastSaveName;
    options.folder = !m_document->folder().isEmpty() ? m_document->folder()
                     : !m_projectFolder.isEmpty()    ? m_projectFolder
                                                     : LastFolder(FolderKind::Pages);
    options.confirmOverwrite = true;
    options.confirmCreate = true;
    const QString path = Dialogs::saveFileName(this, options);
    if (path.isEmpty())
        return false;
    // Kept before the write. If that fails, the next Save As of a page without a file proposes
    // this name again.
    m_lastSaveName = path;
    RememberFolder(FolderKind::Pages, path);
    return writeDocument(path);
}

bool TForm4::writeDocument(const QString& path)
{
    // Asked before anything is written. A No gives the same result as a failed write: false, with
    // the page still marked as changed.
    if (m_document->changedOnDisk(path)
        && !Dialogs::question(
            this, ApplicationTitle,
            QStringLiteral("%1 changed on disk since it was opened or saved here.\nSave your version over it?")
                .arg(QDir::toNativeSeparators(m_document->path()))))
        return false;
    // The program's save rules: a failed write keeps the old file.
    const QByteArray text = SynEdit1->textBytes(m_document->lineBreak());
    if (const FileResult result = m_document->write(path, text); !result) {
        showError(result.error());
        return false;
    }
    // Reached after a successful write, so an error above leaves the changed mark in the title.
    markUnchanged();
    setFileCaption(path);
    // The page is saved; the script file its menu loads goes beside it.
    if (const FileResult script = m_document->writeMenuScriptBeside(text, m_projectFolder); !script)
        showError(script.error());
    // A script file that could not be written brings a message but does not turn the save into a
    // failure, since the page itself is on disk.
    return true;
}

QByteArray TForm4::documentBytes() const
{
    // The editor gives the text with the page's line breaks, and the document turns it into the
    // bytes of the page's file.
    return m_document->documentBytes(SynEdit1->textBytes(m_document->lineBreak()));
}

void TForm4::showError(const QString& text) { Dialogs::error(this, ApplicationTitle, Application::ErrorText(text)); }

void TForm4::markUnchanged()
{
    // This sets Scintilla's save point. Undo back to this text clears the changed flag again, and
    // a step past it sets the flag.
    SynEdit1->setModified(false);
    updateUndoActions();
    // Called directly as well as through modificationChanged: that signal stays silent when the
    // flag was already clear, as after saving a new page that was not edited.
    updateTitle();
}

void TForm4::pageChangedOnDisk()
{
    const QString path = m_document->path();
    // The signal is taken as a hint and the document is asked again. Nothing happens for a page
    // without a file, or when the file is as the document knows it.
    if (path.isEmpty() || !m_document->changedOnDisk(path))
        return;
    // A page without edits is reloaded with no question. Otherwise the author chooses, and keeping
    // the own version leaves the text and its changed mark alone.
    if (SynEdit1->isModified()
        && !Dialogs::askToReload(
            this, QStringLiteral("%1 changed on disk. Reload it and lose your changes, or keep your version?")
                      .arg(QDir::toNativeSeparators(path))))
        return;
    openFile(path);
}

bool TForm4::mayDropDocument()
{
    // Saving goes through saveDocument, so a page without a file gets the Save As box, and a
    // cancel there is reported as not saved.
    return Dialogs::mayDropChanges(this, isDocumentModified(),
                                   QStringLiteral("The page has been changed.\nDo you want to save it?"),
                                   [this] { return saveDocument(); });
}

void TForm4::applyLineBreak()
{
    // Lines typed from now on get the document's break.
    SynEdit1->setEolMode(m_document->lineBreak() == "\n" ? QsciScintilla::EolUnix : QsciScintilla::EolWindows);
}

// Changing the tab runs TabSheet1Show through currentChanged, which enables the tag commands
// again. When the code view is current already, nothing happens.
void TForm4::showCodeView() { PageControl1->setCurrentWidget(TabSheet1); }

// ---- edit commands: always on the document, wherever the focus is ----

void TForm4::Cut1Click() { SynEdit1->cut(); }
void TForm4::Copy1Click() { SynEdit1->copy(); }
void TForm4::Paste1Click() { SynEdit1->paste(); }
void TForm4::Undo1Click() { SynEdit1->undo(); }
void TForm4::Redo1Click() { SynEdit1->redo(); }
void TForm4::SelectAll1Click() { SynEdit1->selectAll(true); }

// ---- window ----

void TForm4::JvHTButton14Click() { close(); }

void TForm4::dxButton6Click() { ShowHelp(HelpTopic::Editor); }

// The tag commands move the caret in the text, so they are on with the code view and off with the
// preview.
void TForm4::TabSheet1Show() { setTagCommandsEnabled(true); }

void TForm4::TabSheet2Show()
{
    setTagCommandsEnabled(false);
    // The file in the page's encoding; the view, handed the page in memory,
    // is told it is UTF-8.
    const QByteArray bytes = SynEdit1->textBytes(m_document->lineBreak());
    // Written anew each time the tab is shown, so the preview has the unsaved edits too. When the
    // write fails, the view keeps what it showed before.
    if (const FileResult result = m_preview->write(m_document->documentBytes(bytes)); !result) {
        showError(result.error());
        return;
    }
    // Relative links resolve against the page's own folder once it has
    // one. The written file is shown as it is when it already sits in that
    // folder; otherwise its bytes are shown with the base address.
    m_preview->setBaseFolder(m_document->folder());
    if (InBaseFolder(m_preview->shownLocation(), m_preview->file()))
        WebBrowser1->showUrl(QUrl::fromLocalFile(m_preview->file()));
    else
        WebBrowser1->showHtml(bytes, m_preview->baseUrl());
}

// Buttons and actions name the same three commands, and the two lists have to stay in step: a
// disabled button alone would leave the menu entry and its key working.
void TForm4::setTagCommandsEnabled(bool enabled)
{
    for (QPushButton* button : {dxButton15, dxButton2, dxButton3})
        button->setEnabled(enabled);
    for (QAction* action : {FindHEADpart1, Gobeforeclosingheadtag1, FindBODYpart1})
        action->setEnabled(enabled);
}

void TForm4::OpenInBrowser1Click()
{
    // The page as it stands, unsaved changes included, in the page's
    // encoding; its relative links lead into its own folder.
    m_preview->setBaseFolder(m_document->folder());
    const QByteArray bytes = SynEdit1->textBytes(m_document->lineBreak());
    QString copy;
    // The call puts the path of the file it wrote into `copy`, and that is what the browser is
    // given. If the write fails, nothing is opened.
    if (const FileResult result = m_preview->writeBrowserCopy(m_document->documentBytes(bytes), &copy); !result) {
        showError(result.error());
        return;
    }
    if (!OpenWithDesktop(QUrl::fromLocalFile(copy)))
        showError(QStringLiteral("No browser could be started for %1.").arg(QDir::toNativeSeparators(copy)));
}

// The panes F6 visits, in order: the shown page (the text or the preview),
// the side panel where it shows, the tabs.
QList<QWidget*> TForm4::panes() const
{
    // The list has two or three panes and is never empty, which focusPane relies on when it
    // divides by its size. With the side panel hidden, F6 goes to and fro between the page and the
    // tabs.
    QList<QWidget*> panes{PageControl1->currentIndex() == 0 ? static_cast<QWidget*>(SynEdit1) : WebBrowser1};
    if (m_sidePanelScroll->isVisible())
        panes << SynMemo1;
    panes << PageControl1->tabBar();
    return panes;
}

void TForm4::focusPane(int step)
{
    const QList<QWidget*> list = panes();
    QWidget* focus = QApplication::focusWidget();
    // The place of the pane holding the focus, or -1 when it is elsewhere. The side panel is
    // listed by SynMemo1, so the focus on its other controls is recognised through Panel2.
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (focus
            && (focus == list[i] || list[i]->isAncestorOf(focus)
                || (list[i] == SynMemo1 && Panel2->isAncestorOf(focus))))
            at = i;
    // The size is added before the remainder is taken, because a step back from the first pane
    // would give -1: with three panes, (0 - 1 + 3) % 3 is 2. A focus outside the panes goes to the
    // first one.
    const qsizetype next = at < 0 ? 0 : (at + step + list.size()) % list.size();
    list[next]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TForm4::NextPane1Click() { focusPane(1); }
void TForm4::PreviousPane1Click() { focusPane(-1); }

void TForm4::FormShow()
{
    // The window opens on the code view. Changing to it runs TabSheet1Show through the signal, but
    // no signal comes when it is current already, so that case calls it directly.
    if (PageControl1->currentIndex() == 0)
        TabSheet1Show();
    else
        showCodeView();
    // The captions slide at the first showing; a window shown again leaves them in place.
    if (!m_shownBefore) {
        m_shownBefore = true;
        // Once the layouts have placed the captions, they slide in.
        QTimer::singleShot(0, this, [this] {
            GroupBox6->caption()->startSliding();
            GroupBox2->caption()->startSliding();
        });
    }
}

// Both closeEvent and done() call this, and QDialog's own closeEvent leads to done() for a visible
// window, so one close can run it twice. Whatever is added here has to bear that.
void TForm4::FormClose() { m_preview->remove(); }

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored.
    // Returning to the code view then would take the author away from the preview.
    if (!event->spontaneous())
        FormShow();
}

void TForm4::closeEvent(QCloseEvent* event)
{
    // Close, Close Editor and the title bar all end here; the opener's
    // close of the window already hidden asks nothing.
    if (isVisible() && !mayDropDocument()) {
        // An ignored close event leaves the window open, with its preview file in place.
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

void TForm4::done(int result)
{
    // The geometry is saved while the window still shows, before QDialog::done hides it.
    SaveWindowGeometry(QStringLiteral("editor"), this);
    FormClose();
    QDialog::done(result);
}

void TForm4::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without a page is left unaccepted, so the desktop can show that it cannot be dropped
    // here.
    if (!droppedPage(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm4::dropEvent(QDropEvent* event)
{
    // The path is taken out now and copied into the timer's function, because the event and its
    // data are gone by the time that runs.
    const QString path = droppedPage(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended: the question and the read may show boxes.
    QTimer::singleShot(0, this, [this, path] { openPage(path); });
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    // The document takes dropped text itself; a dropped page opens instead.
    if (watched == SynEdit1->viewport()) {
        // Moves are answered as well as the entry, since the text view would otherwise decide on
        // each move itself. QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!droppedPage(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                // True keeps the event from the text view. Without it, the view would handle the
                // page's address as dropped text.
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            // Anything that is not a page falls through to the view, which takes dropped text as
            // before.
            if (!droppedPage(drop->mimeData()).isEmpty()) {
                dropEvent(drop);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm4::keyPressEvent(QKeyEvent* event)
{
    // Escape would end the dialog and drop the document without a word.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- tag navigation and code insertion ----

void TForm4::FindHEADpart1Click() { GoToTag(core::PageTag::HeadStart, QStringLiteral("Can not find <HEAD> tag>")); }

void TForm4::Gobeforeclosingheadtag1Click()
{
    GoToTag(core::PageTag::HeadEnd, QStringLiteral("Can not find closing </HEAD> tag>"));
}

void TForm4::FindBODYpart1Click() { GoToTag(core::PageTag::BodyStart, QStringLiteral("Can not find <BODY> tag")); }

// The caret goes where valtrove-gen --insert puts the code, by the same
// rule: a tag command followed by Insert Code gives the same page.
void TForm4::GoToTag(core::PageTag tag, const QString& message)
{
    // Both ends are read while the selection still stands; they are needed when the tag is
    // missing.
    const int from = static_cast<int>(SynEdit1->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    const int to = static_cast<int>(SynEdit1->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));

    // Scintilla counts positions in bytes, so an offset found in these bytes can be used as a
    // caret position. An offset counted in characters would drift after the first character of
    // more than one byte.
    const QByteArray bytes = SynEdit1->rawBytes();
    const std::optional<core::InsertPoint> point = core::FindInsertPoint(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), tag);
    // A break owed from an earlier tag command is dropped first, so none is left over when this
    // tag is missing or needs none.
    m_breakBeforeAt = -1;
    if (point) {
        SynEdit1->moveCaretToPosition(static_cast<int>(point->At));
        // The position is kept rather than a plain flag, so InsertCode can tell whether the caret
        // still stands there.
        if (point->BreakBefore)
            m_breakBeforeAt = static_cast<int>(point->At);
    } else {
        // After the message, a caret without a selection goes to the start of the first line;
        // otherwise it goes to the start of the line where the selection ended.
        Dialogs::information(this, message);
        // The selection from before the command is dropped at its later end.
        SynEdit1->moveCaretToLineStart(to > from ? SynEdit1->lineOfPosition(to) : 0);
    }
    SynEdit1->setFocus();
}

void TForm4::JvHTButton1Click() { InsertCode(SynMemo1); }
void TForm4::JvHTButton5Click() { InsertCode(SynMemo2); }

void TForm4::warnOfPolicy()
{
    // Once the warning has been shown, later insertions do not repeat it.
    if (m_policyWarned)
        return;
    // The menu keeps its script in the page (its head code is no script
    // file's tag), or its element carries a style attribute.
    const QByteArray head = SynMemo1->textBytes();
    const QByteArray body = SynMemo2->textBytes();
    // Head code that starts with a script tag naming a file is not inline; a bare <script> tag is.
    // The test expects src to be the tag's first attribute, and empty head code counts as neither.
    const bool inlineCode = !head.trimmed().isEmpty() && !head.trimmed().startsWith("<script src=");
    const bool styled = body.contains(" style=\"");
    const QByteArray page = SynEdit1->rawBytes();
    const core::PolicyBlocks blocks = core::PagePolicyBlocks(
        std::string_view(page.constData(), std::size_t(page.size())));
    // A blocked feature matters where this menu uses it. A policy that blocks style attributes
    // alone brings no warning for a menu element without one.
    if (!((inlineCode && (blocks.InlineScript || blocks.InlineHandlers || blocks.Eval))
          || (styled && blocks.StyleAttributes)))
        return;
    m_policyWarned = true;
    Dialogs::information(this, QStringLiteral("The page's Content-Security-Policy blocks inline script, eval or style "
                                              "attributes, so this menu would not work there.\nIn the builder, "
                                              "choose Script: \"In a separate file (for pages with a "
                                              "Content-Security-Policy)\" on the Options page."));
}

// True means that the insertion has been dealt with, by a replacement, a message or a cancel, and
// InsertCode stops there. False lets it go on: no menu is set, the page does not hold it, or the
// author wants another copy.
bool TForm4::replaceMenuInstead()
{
    if (!m_menu)
        return false;
    const QByteArray text = SynEdit1->rawBytes();
    if (!m_document->holdsMenu(text, *m_menu))
        return false;
    const QString name = QString::fromStdString(core::MenuInUtf8(*m_menu).MenuName);
    switch (Dialogs::askToReplace(this, QStringLiteral("This page holds the menu \"%1\" already.\nReplace it with the "
                                                       "menu as it is now, or insert another copy?")
                                            .arg(name))) {
    case Dialogs::ReplaceChoice::InsertAnother:
        return false;
    case Dialogs::ReplaceChoice::Cancel:
        return true;
    case Dialogs::ReplaceChoice::Replace:
        break;
    }
    warnOfPolicy();
    const std::optional<PageDocument::MenuPlace> place = placeMenu();
    if (!place)
        return true;
    // The new text is worked out from the bytes read at the start, and the view stays as it is
    // until the selection below.
    const PageDocument::MenuReplaced replaced = m_document->replaceMenu(text, *m_menu, *place);
    if (!replaced.result) {
        showError(replaced.result.error());
        return true;
    }
    // Equal texts end here, since the replacement would otherwise add a step to the history that
    // changes nothing.
    if (replaced.text == text) {
        Dialogs::information(this, QStringLiteral("The page holds the menu as it is now already."));
        return true;
    }
    // Only the bytes that differ are replaced, as one step of the history,
    // so the rest of the page keeps its place in the view.
    qsizetype head = 0;
    // The tail stops at shorter - head, so the two equal parts cannot overlap. From abXcd to
    // abYYcd, head and tail are both 2, so X is selected and YY takes its place. From aa to aaa,
    // head is 2 and tail 0, and one a is added at the end.
    const qsizetype shorter = std::min(text.size(), replaced.text.size());
    while (head < shorter && text[head] == replaced.text[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && text[text.size() - 1 - tail] == replaced.text[replaced.text.size() - 1 - tail])
        ++tail;
    // The view places a selection between characters and line breaks only.
    const auto inside = [&text](qsizetype at) {
        // True between the bytes of a UTF-8 character, whose later bytes have the form 10xxxxxx,
        // and between CR and LF. Where é (C3 A9) becomes è (C3 A8), the shared C3 puts head after
        // the first byte; it then moves back one, and the whole character is replaced.
        return at > 0 && at < text.size()
               && ((uchar(text[at]) & 0xC0) == 0x80 || (text[at - 1] == '\r' && text[at] == '\n'));
    };
    // Both ends move outwards. The bytes this adds to the selection are the same in the old and
    // the new text, so the result does not change.
    while (inside(head))
        --head;
    while (tail > 0 && inside(text.size() - tail))
        --tail;
    // The ends are byte positions counted in `text`, so the view has to hold those same bytes at
    // this point.
    SynEdit1->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(head),
                            static_cast<long>(text.size() - tail));
    SynEdit1->replaceSelectionBytes(replaced.text.mid(head, replaced.text.size() - tail - head));
    m_breakBeforeAt = -1;
    return true;
}

std::optional<PageDocument::MenuPlace> TForm4::placeMenu()
{
    // m_menu is used without a check; both callers test it first. The editor's text is read
    // afresh, so the place is worked out for the page as it stands now.
    const PageDocument::MenuPlace place = m_document->placeMenu(SynEdit1->textBytes(), *m_menu, m_projectFolder);
    StatusBar1->showMessage(
        place.root.isEmpty()
            ? tr("Menu addresses as typed: the page is not saved in the menu project's folder.")
            : tr("Menu addresses written for the site root %1.").arg(QDir::toNativeSeparators(place.root)));
    // By the time the empty result is returned the refusal has been shown, so the callers just
    // stop.
    if (!place.code.Refusal.empty()) {
        showError(tr("The menu cannot go into this page: %1.").arg(QString::fromStdString(place.code.Refusal)));
        return std::nullopt;
    }
    return place;
}

// A break owed by a tag command goes in front of the code when the caret still stands where
// GoToTag put it and nothing is selected. Moving the caret or selecting text gives up the break.
// The break is the view's own, so it matches the lines around it.
void TForm4::InsertCode(const CodeView* viewer)
{
    if (replaceMenuInstead())
        return;
    warnOfPolicy();
    QByteArray code = viewer->textBytes();
    // The builder's menu, written for the page's place in its site where
    // that differs from the code shown.
    if (m_menu) {
        const std::optional<PageDocument::MenuPlace> place = placeMenu();
        if (!place)
            return;
        // With a default place and the usual script file name, the code shown in the viewer
        // already fits the page. Otherwise it is written anew, as head code for SynMemo1 and as
        // the menu element for the other viewer.
        if (!place->code.Place.IsDefault() || place->code.ScriptSrc != core::kMenuScriptFileName)
            code = PageDocument::placedCode(*m_menu, *place, viewer == SynMemo1);
    }
    // The code is UTF-8; in a page of another encoding, what the page cannot
    // hold goes in as character references.
    code = m_document->codeForPage(code, SynEdit1->textBytes());
    // At a tag that shares its line with other markup, the code starts a
    // line of its own.
    if (m_breakBeforeAt >= 0 && !code.isEmpty() && !SynEdit1->hasSelectedText()
        && SynEdit1->caretPosition() == m_breakBeforeAt)
        code.prepend(SynEdit1->lineBreakBytes());
    // The break is owed once: a second insertion at the same place adds none.
    m_breakBeforeAt = -1;
    // Takes the place of the selected text, or goes in at the caret when nothing is selected.
    SynEdit1->replaceSelectionBytes(code);
}

}  // namespace valtrove::ui
