#include "ui/edit/edit.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <stdexcept>

#include "ui/shell/application.h"
#include "ui/shell/help_launcher.h"
#include "ui/shell/preview_files.h"
#include "core/files.h"
#include "core/page_text.h"
#include "ui/code_view.h"
#include "ui/dialogs.h"
#include "ui/html_view.h"
#include "ui/sliding_label.h"
#include "ui/theme.h"
#include "ui/snippet_box.h"

// Resources of a static library are registered by hand, outside any namespace.
static void initEditorResources() { Q_INIT_RESOURCE(editor); }

namespace valtrove::ui {

namespace {

const QString Caption = QStringLiteral("Internal HTML Editor");
const QString HtmlFilter = QStringLiteral("HTML Files|*.htm;*.html|All Files (*.*)|*.*");

// The page New starts from; setTextBytes gives it the document's breaks.
const QByteArray Template = QByteArrayLiteral(
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
    "<html>\n"
    "<head>\n"
    "<title>Untitled Document</title>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html\">\n"
    "</head>\n"
    "<body>\n"
    "\n"
    "\n"
    "</body>\n"
    "</html>\n");

QIcon picture(const char* name)
{
    return QIcon(QStringLiteral(":/editor/") + QLatin1String(name) + QStringLiteral(".svg"));
}

QPushButton* makeButton(const QString& name, const QString& text, const char* pictureName, QWidget* parent)
{
    auto* button = new QPushButton(picture(pictureName), text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);  // Enter belongs to the editor, never to a button
    return button;
}

QFont captionFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    return font;
}

}  // namespace

TForm4::TForm4(QWidget* parent, const PreviewLocation& location) : QDialog(parent), m_location(location)
{
    initEditorResources();
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(Caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    createActions();

    // Document and the pages around it.
    SynEdit1 = new CodeView(CodeView::Mode::Editor, CodeView::Language::Html);
    SynEdit1->setObjectName(QStringLiteral("SynEdit1"));

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* codeLayout = new QHBoxLayout(TabSheet1);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(0);
    codeLayout->addWidget(SynEdit1, 1);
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
    m_sidePanelScroll->setMinimumWidth(sidePanel->minimumSizeHint().width()
                                       + m_sidePanelScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_sidePanelScroll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    codeLayout->addWidget(m_sidePanelScroll);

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

    // Tag commands below the frame.
    dxButton15 = makeButton(QStringLiteral("dxButton15"), QStringLiteral("Go to <head> tag"), "tag", this);
    dxButton2 = makeButton(QStringLiteral("dxButton2"), QStringLiteral("Go before closing </head> tag"), "tag", this);
    dxButton3 = makeButton(QStringLiteral("dxButton3"), QStringLiteral("Go to <body> tag"), "tag", this);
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

    dxButton6 = makeButton(QStringLiteral("dxButton6"), QStringLiteral("Help"), "help", this);
    dxButton1 = makeButton(QStringLiteral("dxButton1"), QStringLiteral("Close"), "close", this);
    dxButton6->setMinimumWidth(90);
    dxButton1->setMinimumWidth(90);
    connect(dxButton6, &QPushButton::clicked, Help1, &QAction::trigger);
    connect(dxButton1, &QPushButton::clicked, this, &TForm4::JvHTButton14Click);
    auto* bottomRow = new QWidget;
    auto* bottomLayout = new QHBoxLayout(bottomRow);
    bottomLayout->setContentsMargins(6, 4, 6, 8);
    bottomLayout->addWidget(dxButton6);
    bottomLayout->addStretch();
    bottomLayout->addWidget(dxButton1);

    createMenuAndToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(ToolBar1);
    auto* frameHolder = new QVBoxLayout;
    frameHolder->setContentsMargins(6, 2, 6, 0);
    frameHolder->addWidget(GroupBox1);
    layout->addLayout(frameHolder, 1);
    layout->addWidget(tagRow);
    layout->addWidget(bottomRow);

    // What assistive technology calls the views, which have no caption.
    SynEdit1->setAccessibleName(QStringLiteral("Page"));
    WebBrowser1->setAccessibleName(QStringLiteral("Page preview"));
    SynMemo1->setAccessibleName(QStringLiteral("Head script"));
    SynMemo2->setAccessibleName(QStringLiteral("Menu element"));
    PageControl1->setAccessibleName(QStringLiteral("Pages"));

    resize(FitToScreen(this, QSize(719, 527)));
}

void TForm4::createActions()
{
    // A command's own key first, then the platform's standard keys for it.
    auto keys = [](std::initializer_list<QKeySequence> own, QKeySequence::StandardKey standard) {
        QList<QKeySequence> all(own);
        if (standard != QKeySequence::UnknownKey)
            for (const QKeySequence& key : QKeySequence::keyBindings(standard))
                if (!all.contains(key))
                    all.append(key);
        return all;
    };
    auto make = [this](QAction*& action, const char* name, const QString& text, const char* pictureName,
                       const QList<QKeySequence>& shortcuts, void (TForm4::*handler)()) {
        action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        if (pictureName)
            action->setIcon(picture(pictureName));
        action->setShortcuts(shortcuts);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    const auto none = QKeySequence::UnknownKey;
    make(New1, "New1", QStringLiteral("New"), "new", keys({}, QKeySequence::New), &TForm4::ToolButton1Click);
    make(Open1, "Open1", QStringLiteral("Open"), "open", keys({Qt::CTRL | Qt::Key_O}, QKeySequence::Open),
         &TForm4::Open1Click);
    make(SaveAs1, "SaveAs1", QStringLiteral("Save As"), "save", keys({Qt::CTRL | Qt::Key_S}, QKeySequence::Save),
         &TForm4::SaveAs1Click);
    make(CloseEditor1, "CloseEditor1", QStringLiteral("Close Editor"), nullptr, {}, &TForm4::JvHTButton14Click);
    make(Cut1, "Cut1", QStringLiteral("Cut"), "cut", keys({Qt::CTRL | Qt::Key_X}, QKeySequence::Cut),
         &TForm4::Cut1Click);
    make(Copy1, "Copy1", QStringLiteral("Copy"), "copy", keys({Qt::CTRL | Qt::Key_C}, QKeySequence::Copy),
         &TForm4::Copy1Click);
    make(Paste1, "Paste1", QStringLiteral("Paste"), "paste", keys({Qt::CTRL | Qt::Key_V}, QKeySequence::Paste),
         &TForm4::Paste1Click);
    make(Undo1, "Undo1", QStringLiteral("Undo"), nullptr, keys({Qt::CTRL | Qt::Key_Z}, QKeySequence::Undo),
         &TForm4::Undo1Click);
    make(Redo1, "Redo1", QStringLiteral("Redo"), nullptr, keys({Qt::CTRL | Qt::Key_Y}, QKeySequence::Redo),
         &TForm4::Redo1Click);
    make(SelectAll1, "SelectAll1", QStringLiteral("Select All"), nullptr,
         keys({Qt::CTRL | Qt::Key_A}, QKeySequence::SelectAll), &TForm4::SelectAll1Click);
    make(FindHEADpart1, "FindHEADpart1", QStringLiteral("Go to <HEAD> tag"), nullptr, keys({}, none),
         &TForm4::FindHEADpart1Click);
    make(Gobeforeclosingheadtag1, "Gobeforeclosingheadtag1", QStringLiteral("Go before closing </head> tag"),
         nullptr, keys({}, none), &TForm4::Gobeforeclosingheadtag1Click);
    make(FindBODYpart1, "FindBODYpart1", QStringLiteral("Go to inside <body> tag"), nullptr, keys({}, none),
         &TForm4::FindBODYpart1Click);
    make(Help1, "Help1", QStringLiteral("Help"), "help", keys({Qt::Key_F1}, QKeySequence::HelpContents),
         &TForm4::dxButton6Click);

    New1->setToolTip(QStringLiteral("Clear editor and create\nempty HTML file"));
    Open1->setToolTip(QStringLiteral("Open existing HTML\nfile for editing"));
    SaveAs1->setToolTip(QStringLiteral("Save current file"));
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
    SynMemo1 = GroupBox6->viewer();
    SynMemo2 = GroupBox2->viewer();
    panelLayout->addStretch();
    connect(GroupBox6->button(), &QPushButton::clicked, this, &TForm4::JvHTButton1Click);
    connect(GroupBox2->button(), &QPushButton::clicked, this, &TForm4::JvHTButton5Click);
    return Panel2;
}

// ---- opener interface ----

void TForm4::SetSidePanelVisible(bool visible) { m_sidePanelScroll->setVisible(visible); }
void TForm4::SetHeadCode(const QByteArray& text) { SynMemo1->setTextBytes(text); }
void TForm4::SetBodyCode(const QByteArray& text) { SynMemo2->setTextBytes(text); }
void TForm4::SetDocumentText(const QByteArray& text)
{
    SynEdit1->setTextBytes(text);
    markUnchanged();
}
int TForm4::ShowModal() { return exec(); }

QString TForm4::EditorPreviewFile() const
{
    return m_previewFile.isEmpty() ? m_location.file(QStringLiteral("~tmphtm.htm")) : m_previewFile;
}

// ---- file commands ----

void TForm4::ToolButton1Click()
{
    if (!mayDropDocument())
        return;
    showCodeView();
    SynEdit1->setTextBytes(Template);
    markUnchanged();
    m_documentFolder.clear();
    setWindowTitle(Caption + QStringLiteral(" - [Untitled]"));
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
    options.confirmOverwrite = false;
    const QString path = Dialogs::openFileName(this, options);
    if (path.isEmpty())
        return;
    m_lastOpenName = path;

    // The whole file is read before the document is touched, so a name that
    // cannot be read never costs the author the page being edited.
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        showError(QStringLiteral("Cannot open file ") + path);
        return;
    }

    // Lines end at LF or CR LF, so the bytes go in as they are; the breaks
    // are only rewritten when the document is written.
    const std::string_view lineBreak = core::PageLineBreakOf(std::string_view(bytes.constData(), bytes.size()));
    setDocumentLineBreak(QByteArray(lineBreak.data(), static_cast<qsizetype>(lineBreak.size())));
    SynEdit1->loadRawBytes(bytes);
    markUnchanged();
    m_documentFolder = QFileInfo(path).absolutePath();
    setWindowTitle(Caption + QStringLiteral(" - [") + path + QLatin1Char(']'));
}

void TForm4::SaveAs1Click() { saveDocumentAs(); }

bool TForm4::saveDocumentAs()
{
    showCodeView();
    FileDialogOptions options;
    options.caption = QStringLiteral("Save As");
    options.filter = HtmlFilter;
    options.defaultSuffix = QStringLiteral("htm");
    options.proposedName = m_lastSaveName;
    options.confirmOverwrite = true;
    options.confirmCreate = true;
    const QString path = Dialogs::saveFileName(this, options);
    if (path.isEmpty())
        return false;
    m_lastSaveName = path;
    if (!writeDocument(path))
        return false;
    markUnchanged();
    m_documentFolder = QFileInfo(path).absolutePath();
    setWindowTitle(Caption + QStringLiteral(" - [") + path + QLatin1Char(']'));
    return true;
}

bool TForm4::writeDocument(const QString& path)
{
    // The program's save rules: a failed write keeps the old file.
    const QByteArray bytes = SynEdit1->textBytes(m_lineBreakStyle);
    try {
        core::SaveFile(QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), bytes.size()));
    } catch (const core::FileError&) {
        showError(QStringLiteral("Cannot create file ") + path);
        return false;
    }
    return true;
}

void TForm4::showError(const QString& text)
{
    Dialogs::error(this, QStringLiteral("Valtrove"), Application::ErrorText(text));
}

void TForm4::markUnchanged() { SynEdit1->setModified(false); }

bool TForm4::mayDropDocument()
{
    if (!SynEdit1->isModified())
        return true;
    switch (Dialogs::askToSave(this, QStringLiteral("Valtrove"),
                               QStringLiteral("The page has been changed.\nDo you want to save it?"))) {
    case Dialogs::SaveChoice::Save:
        return saveDocumentAs();
    case Dialogs::SaveChoice::Discard:
        return true;
    case Dialogs::SaveChoice::Cancel:
        break;
    }
    return false;
}

void TForm4::setDocumentLineBreak(const QByteArray& lineBreak)
{
    m_lineBreakStyle = lineBreak;
    // Lines typed from now on get the same break.
    SynEdit1->setEolMode(lineBreak == "\n" ? QsciScintilla::EolUnix : QsciScintilla::EolWindows);
}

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

void TForm4::dxButton6Click() { ShowHelp(); }

void TForm4::TabSheet1Show() { setTagCommandsEnabled(true); }

void TForm4::TabSheet2Show()
{
    setTagCommandsEnabled(false);
    const QByteArray bytes = SynEdit1->textBytes(m_lineBreakStyle);
    try {
        m_previewFile = WritePreviewFile(m_location, QStringLiteral("~tmphtm.htm"), bytes);
    } catch (const std::runtime_error& error) {
        showError(QString::fromLocal8Bit(error.what()));
        return;
    }
    // Relative links resolve against the page's own folder once it has
    // one. The written file is shown as it is when it already sits in that
    // folder; otherwise its bytes are shown with the base address.
    const PreviewLocation shown = m_location.withBaseFolder(m_documentFolder);
    if (InBaseFolder(shown, m_previewFile))
        WebBrowser1->showUrl(QUrl::fromLocalFile(m_previewFile));
    else
        WebBrowser1->showHtml(bytes, shown.baseUrl(QStringLiteral("~tmphtm.htm")));
}

void TForm4::setTagCommandsEnabled(bool enabled)
{
    for (QPushButton* button : {dxButton15, dxButton2, dxButton3})
        button->setEnabled(enabled);
    for (QAction* action : {FindHEADpart1, Gobeforeclosingheadtag1, FindBODYpart1})
        action->setEnabled(enabled);
}

void TForm4::FormShow()
{
    if (PageControl1->currentIndex() == 0)
        TabSheet1Show();
    else
        showCodeView();
    if (!m_shownBefore) {
        m_shownBefore = true;
        // Once the layouts have placed the captions, they slide in.
        QTimer::singleShot(0, this, [this] {
            GroupBox6->caption()->startSliding();
            GroupBox2->caption()->startSliding();
        });
    }
}

void TForm4::FormClose()
{
    RemovePreviewFile(EditorPreviewFile());  // a missing or locked file is no matter
}

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm4::closeEvent(QCloseEvent* event)
{
    // Close, Close Editor and the title bar all end here; the opener's
    // close of the window already hidden asks nothing.
    if (isVisible() && !mayDropDocument()) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

void TForm4::done(int result)
{
    FormClose();
    QDialog::done(result);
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

void TForm4::FindHEADpart1Click()
{
    GoToTag(QByteArrayLiteral("<head"), QStringLiteral("Can not find <HEAD> tag>"));
}

void TForm4::Gobeforeclosingheadtag1Click()
{
    GoToTag(QByteArrayLiteral("</head"), QStringLiteral("Can not find closing </HEAD> tag>"));
}

void TForm4::FindBODYpart1Click()
{
    GoToTag(QByteArrayLiteral("<body"), QStringLiteral("Can not find <BODY> tag"));
}

void TForm4::GoToTag(const QByteArray& searchText, const QString& message)
{
    const int from = static_cast<int>(SynEdit1->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    const int to = static_cast<int>(SynEdit1->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));

    const int match = SynEdit1->findNoCase(searchText);
    int line = 0;
    if (match >= 0) {
        line = SynEdit1->lineOfPosition(match);
    } else {
        Dialogs::information(this, message);
        // The selection from before the command is dropped at its later end.
        if (to > from)
            line = SynEdit1->lineOfPosition(to);
    }
    SynEdit1->moveCaretToLineStart(line);
    SynEdit1->setFocus();
}

void TForm4::JvHTButton1Click() { InsertCode(SynMemo1); }
void TForm4::JvHTButton5Click() { InsertCode(SynMemo2); }

void TForm4::InsertCode(const CodeView* viewer) { SynEdit1->replaceSelectionBytes(viewer->textBytes()); }

}  // namespace valtrove::ui
