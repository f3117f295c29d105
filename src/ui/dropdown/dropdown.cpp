/*
 * Puts the builder's main window together and turns its commands into questions, file dialogs and
 * calls on the menu document. The menu lives in the document's model, whose change signal drives
 * the preview writer, the problem check and the title, so a command changes the document and
 * leaves the refreshing to those connections. New, load, import and closing first pass
 * mayReplaceMenu(), which offers to save a changed menu. The constructor needs its order:
 * document, model and preview view come before the actions, menus and layout that use them.
 * Showing the window starts the preview, and an accepted close stops it.
 */
#include "ui/dropdown/dropdown.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <utility>

#include "core/code_generator.h"
#include "ui/dropdown/builder_parts.h"
#include "ui/dropdown/code_page.h"
#include "ui/dropdown/editor_host.h"
#include "ui/dropdown/menu_document.h"
#include "ui/dropdown/menu_model.h"
#include "ui/dropdown/options_page.h"
#include "ui/dropdown/problems_list.h"
#include "ui/dropdown/settings_page.h"
#include "ui/dropdown/update_pages_dialog.h"
#include "ui/shell/app_settings.h"
#include "ui/shell/application.h"
#include "ui/shell/file_result.h"
#include "ui/shell/help_launcher.h"
#include "ui/shell/preview_writer.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/clipboard.h"
#include "ui/widgets/color_picker.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/html_view.h"
#include "ui/widgets/text_codec.h"
#include "ui/widgets/theme.h"

// Stands outside the namespace on purpose: Q_INIT_RESOURCE declares a function with a global name,
// and inside a namespace the declaration would name a different function and fail to link.
static void initBuilderResources() { Q_INIT_RESOURCE(builder); }

namespace valtrove::ui {

namespace {

// The suffix vtm is also written out in projectDialog() and isProjectFile(); the three have to
// change together.
const QString kProjectFilter = QStringLiteral("DropDown Menu File|*.vtm|All Files (*.*)|*.*");
const QString kSettingsStatus = QStringLiteral("Define settings and click <View Code> when ready");
const QString kCodeStatus = QStringLiteral("Copy to clipboard or use integrated editor to insert menu in your page");
const QString kPreviewName = QStringLiteral("tempfile.tmp");

// What assistive technology calls the controls whose caption does not say
// what they are: picture buttons, fields beside a caption of another
// control, the views.
void nameForAssistiveTechnology(QWidget* window)
{
    // Drop-downs are called by their labels, not by their values; the copy
    // buttons, which share a caption, by what they copy.
    static const std::pair<const char*, const char*> names[] = {
        {"ValueListEditor1", "Menu entries"},
        {"SpeedButton2", "Add entry"},
        {"SpeedButton3", "Delete entry"},
        {"CheckBox1", "Use a text colour"},
        {"Edit1", "Text colour"},
        {"SpeedButton1", "Pick text colour"},
        {"dfsColorButton1", "Text colour palette"},
        {"Button1", "Clear text colour"},
        {"CheckBox2", "Use a background colour"},
        {"Edit2", "Background colour"},
        {"SpeedButton4", "Pick background colour"},
        {"dfsColorButton2", "Background colour palette"},
        {"Button4", "Clear background colour"},
        {"Button3", "Transparent background"},
        {"JvSpinEdit1", "Width in pixels"},
        {"Button6", "Default width"},
        {"ComboBox1", "Font weight"},
        {"LabeledEdit1", "Menu name"},
        {"WebBrowser1", "Menu preview"},
        {"SynMemo1", "Head script"},
        {"SynMemo2", "Menu element"},
        {"SynMemo3", "Script file"},
        {"dxButton5", "Copy head code"},
        {"dxButton4", "Copy menu element"},
        {"dxButton7", "Copy script file"},
        {"OpenIn1", "Open in"},
        {"ScriptStyle1", "Script"},
    };
    // Names without a widget are passed over in silence. The function therefore has to run after
    // the layout is built, and a control whose objectName changes loses its accessible name
    // without any error.
    for (const auto& [object, name] : names)
        if (auto* widget = window->findChild<QWidget*>(QLatin1String(object)))
            widget->setAccessibleName(QString::fromUtf8(name));
    // In an editable combo box the focus is in the line edit, so that needs the name too;
    // lineEdit() is null when the box is not editable.
    if (auto* combo = window->findChild<QComboBox*>(QStringLiteral("ComboBox1")); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(QStringLiteral("Font weight"));
    // The page control is no stop of its own: its tabs take the focus.
    if (auto* pages = window->findChild<QTabWidget*>(QStringLiteral("PageControl1")))
        pages->setFocusPolicy(Qt::NoFocus);
}

FileDialogOptions projectDialog(const QString& caption)
{
    FileDialogOptions options;
    options.caption = caption;
    options.filter = kProjectFilter;
    options.defaultSuffix = QStringLiteral("vtm");
    return options;
}

bool isProjectFile(const QString& path)
{
    // suffix() is what follows the last dot, so "shop.old.VTM" counts as a project. Only the name
    // is looked at, not whether the file exists.
    return QFileInfo(path).suffix().compare(QLatin1String("vtm"), Qt::CaseInsensitive) == 0;
}

// The local project files among dropped or dragged data.
QStringList droppedProjects(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && isProjectFile(url.toLocalFile()))
            paths << url.toLocalFile();
    return paths;
}

}  // namespace

TForm2::TForm2(QWidget* parent, const PreviewLocation& location) : QMainWindow(parent), m_location(location)
{
    // Registers the icons before createActions() names the first ":/builder/" path.
    initBuilderResources();
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Ostrel Valtrove"));
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);

    m_document = new MenuDocument(this);
    m_menu = m_document->model();
    m_preview = new PreviewWriter(m_location, kPreviewName, this);
    // The browser starts on the first preview first of all, and the window
    // is built while it loads.
    auto* previewView = new HtmlView(this);
    // The callback reads m_menu through previewPage(), so the model has to be set before the
    // writer can ask for a page.
    m_preview->follow(previewView, [this] { return previewPage(); });
    m_preview->preload();
    m_editors = new EditorHost(this, m_document, m_location);
    createActions();
    createMenus();
    createLayout(previewView);

    // The model's reports queue the preview and run the checks; the pages
    // show the menu in their controls themselves.
    connect(m_preview, &PreviewWriter::written, this, &TForm2::previewWritten);
    // A preview that cannot be written is said once, without stopping the
    // typing, and goes when a write works again.
    connect(m_preview, &PreviewWriter::writeFailed, this, [this](const QString& folder, const QString& reason) {
        setNotice(
            Notice::Preview,
            QStringLiteral("The preview cannot be written into %1: %2.").arg(QDir::toNativeSeparators(folder), reason));
    });
    connect(m_preview, &PreviewWriter::writeRecovered, this, [this] { setNotice(Notice::Preview, QString()); });
    // Slots run in the order they were connected. The code page connected itself to the model in
    // createLayout(), so it has dealt with a change before the preview, the checks and the title
    // follow.
    connect(m_menu, &MenuModel::changed, m_preview, &PreviewWriter::queue);
    connect(m_menu, &MenuModel::changed, this, &TForm2::updateProblems);
    // The menu that exists already sent no change signal to this window, so the first check is
    // made by hand.
    updateProblems();
    // A step's change comes while the step is being pushed, before the
    // history knows it left its saved state: the mark follows the history.
    connect(m_document, &MenuDocument::modifiedChanged, this, &TForm2::updateTitle);
    connect(m_menu, &MenuModel::changed, this, &TForm2::updateTitle);
    connect(m_document, &MenuDocument::fileTaken, this, &TForm2::fileTaken);
    connect(m_document, &MenuDocument::fileChangedOnDisk, this, &TForm2::projectChangedOnDisk);
    connect(m_document, &MenuDocument::workChanged, this, &TForm2::workChanged);
    connect(m_editors, &EditorHost::workChanged, this, &TForm2::workChanged);
    nameForAssistiveTechnology(this);
    ClickFocusedButtonsOnReturn(this);

    // The classic client area of 568 x 430 below the menu bar, at the
    // classic place unless a place is remembered, larger where the style
    // or the font needs more room for the controls; always on the screen.
    resize(QSize(568, 430 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height())
               .expandedTo(minimumSizeHint()));
    move(188, 67);
    // The order counts: size and place set above are the fall-back that a remembered geometry
    // replaces, and KeepOnScreen() corrects whichever of the two came out, so it stays last.
    RestoreWindowGeometry(QStringLiteral("builder"), this);
    KeepOnScreen(this);
    setAcceptDrops(true);
    updateRecentMenu();
}

TForm2::~TForm2() = default;

// Has to run before createMenus() and createLayout(): the menus take these actions, and the Close
// and Help buttons connect to Exit1 and Help2, which would still be unset. It needs m_menu itself,
// for the undo stack.
void TForm2::createActions()
{
    New1 = MakeAction(this, "New1", QStringLiteral("&New"), QString(), CommandKeys(QKeySequence::New),
                      &TForm2::New1Click);
    LoadProject1 = MakeAction(this, "LoadProject1", QStringLiteral("&Load Project"),
                              QStringLiteral(":/builder/load.svg"), CommandKeys(QKeySequence::Open),
                              &TForm2::LoadProject1Click);
    ImportFromPage1 = MakeAction(this, "ImportFromPage1", QStringLiteral("&Import Menu from Page..."), QString(), {},
                                 &TForm2::ImportFromPage1Click);
    SaveMenuSettings1 = MakeAction(this, "SaveMenuSettings1", QStringLiteral("&Save Menu Project"),
                                   QStringLiteral(":/builder/save.svg"), CommandKeys(QKeySequence::Save),
                                   &TForm2::SaveMenuSettings1Click);
    SaveMenuProjectAs1 = MakeAction(this, "SaveMenuProjectAs1", QStringLiteral("Save Menu Project &As..."), QString(),
                                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, &TForm2::SaveMenuProjectAs1Click);
    UpdatePages1 = MakeAction(this, "UpdatePages1", QStringLiteral("&Update Pages in Folder..."), QString(), {},
                              &TForm2::UpdatePages1Click);
    // Some platforms bind no key to Quit; Ctrl+Q is the common one.
    QList<QKeySequence> quitKeys = CommandKeys(QKeySequence::Quit);
    if (quitKeys.isEmpty())
        quitKeys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    Exit1 = MakeAction(this, "Exit1", QStringLiteral("E&xit"), QStringLiteral(":/builder/exit.svg"), quitKeys,
                       &TForm2::Exit1Click);
    CreateMenuMode1 = MakeAction(this, "CreateMenuMode1", QStringLiteral("&Settings (Create Menu)"), QString(), {},
                                 &TForm2::CreateMenuMode1Click);
    ViewCode1 = MakeAction(this, "ViewCode1", QStringLiteral("View &Code"), QString(), {}, &TForm2::ViewCode1Click);
    MenuOptionsMode1 = MakeAction(this, "MenuOptionsMode1", QStringLiteral("Menu &Options"), QString(), {},
                                  &TForm2::MenuOptionsMode1Click);
    OpenInBrowser1 = MakeAction(this, "OpenInBrowser1", QStringLiteral("Open in &Browser"), QString(), {},
                                &TForm2::OpenInBrowser1Click);
    Help2 = MakeAction(this, "Help2", QStringLiteral("&Help"), QStringLiteral(":/builder/help.svg"),
                       CommandKeys(QKeySequence::HelpContents), &TForm2::Help2Click);
    About1 = MakeAction(this, "About1", QStringLiteral("&About"), QStringLiteral(":/builder/about.svg"), {},
                        &TForm2::About1Click);

    // Enabled while there is a step to undo or redo; the text names it.
    Undo1 = m_menu->undoStack()->createUndoAction(this, QStringLiteral("&Undo"));
    Undo1->setObjectName(QStringLiteral("Undo1"));
    Undo1->setShortcuts(QKeySequence::Undo);
    Redo1 = m_menu->undoStack()->createRedoAction(this, QStringLiteral("&Redo"));
    Redo1->setObjectName(QStringLiteral("Redo1"));
    Redo1->setShortcuts(CommandKeys(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, QKeySequence::Redo));
    // Anywhere in the window, the grid and its cell editors included.
    for (QAction* a : {Undo1, Redo1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
}

void TForm2::createMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(New1);
    file->addAction(LoadProject1);
    RecentProjects1 = file->addMenu(QStringLiteral("Recent &Projects"));
    RecentProjects1->setObjectName(QStringLiteral("RecentProjects1"));
    // Another copy may have added to the list since.
    connect(RecentProjects1, &QMenu::aboutToShow, this, &TForm2::updateRecentMenu);
    file->addAction(ImportFromPage1);
    file->addAction(SaveMenuSettings1);
    file->addAction(SaveMenuProjectAs1);
    file->addSeparator();
    file->addAction(UpdatePages1);
    file->addSeparator();
    file->addAction(Exit1);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu1"));
    edit->addAction(Undo1);
    edit->addAction(Redo1);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    view->addAction(CreateMenuMode1);
    view->addAction(ViewCode1);
    view->addAction(MenuOptionsMode1);
    view->addSeparator();
    view->addAction(OpenInBrowser1);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(Help2);
    help->addSeparator();
    help->addAction(About1);
}

// The band on top, the pages taking the room, the buttons spread along the
// bottom.
void TForm2::createLayout(HtmlView* previewView)
{
    auto* client = new QWidget(this);
    setCentralWidget(client);

    Panel1 = named(new QLabel(kSettingsStatus, client), "Panel1");
    Panel1->setMinimumHeight(29);
    Panel1->setAlignment(Qt::AlignCenter);
    // A label does not fill its background by itself; without this the band colour set in the
    // palette below would not show.
    Panel1->setAutoFillBackground(true);
    QPalette bandPalette = Panel1->palette();
    bandPalette.setColor(QPalette::Window, HeaderBandColor(palette()));
    bandPalette.setColor(QPalette::WindowText, HeaderBandTextColor(palette()));
    Panel1->setPalette(bandPalette);
    QFont bandFont = Panel1->font();
    bandFont.setPixelSize(13);
    bandFont.setBold(true);
    Panel1->setFont(bandFont);

    PageControl1 = named(new QTabWidget(client), "PageControl1");
    m_settingsPage = new SettingsPage(
        m_menu, [this] { return colorPicker(); }, previewView, this);
    m_codePage = new CodePage(m_menu, this);
    m_optionsPage = new OptionsPage(m_menu, this);
    TabSheet1 = m_settingsPage;
    TabSheet2 = m_codePage;
    TabSheet3 = m_optionsPage;
    connect(m_settingsPage, &SettingsPage::problemsClicked, this, &TForm2::ProblemsLabel1Click);
    connect(m_codePage, &CodePage::startEditorClicked, this, &TForm2::JvHTButton6Click);
    connect(m_codePage, &CodePage::createPageClicked, this, &TForm2::JvHTButton5Click);
    // A copy says what it put on the clipboard, briefly, without a box.
    connect(m_codePage, &CodePage::copied, this, [this](const QString& what, qsizetype bytes) {
        statusBar()->showMessage(QStringLiteral("Copied the %1 to the clipboard (%2).").arg(what, CopiedSize(bytes)),
                                 5000);
    });
    // The order of the tabs is relied on elsewhere: FormShow() and CreateMenuMode1Click() go to
    // index 0, ViewCode1Click() to index 1.
    PageControl1->addTab(TabSheet1, QStringLiteral("Settings"));
    PageControl1->addTab(TabSheet2, QStringLiteral("View Code"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Options"));
    // Connected only after the tabs are in. The first addTab() already changes the current page,
    // and onPageChanged() would then write to dxButton15, which is made further down.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm2::onPageChanged);

    // The Close and Help buttons run the menu's commands.
    dxButton1 = pictureButton("dxButton1", QStringLiteral("C&lose"), ":/builder/close.svg", client);
    SetLeastSize(dxButton1, {153, 25});
    connect(dxButton1, &QPushButton::clicked, Exit1, &QAction::trigger);
    dxButton6 = pictureButton("dxButton6", QStringLiteral("Hel&p"), ":/builder/help.svg", client);
    SetLeastSize(dxButton6, {153, 25});
    connect(dxButton6, &QPushButton::clicked, Help2, &QAction::trigger);
    dxButton15 = pictureButton("dxButton15", QStringLiteral("Vie&w Code"), ":/builder/toggle.svg", client);
    SetLeastSize(dxButton15, {155, 25});
    connect(dxButton15, &QPushButton::clicked, this, &TForm2::dxButton15Click);

    StatusNotice1 = named(new QLabel(this), "StatusNotice1");
    StatusNotice1->setWordWrap(true);
    StatusNotice1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(StatusNotice1, 1);
    StatusNotice1->hide();

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 6, 7, 4);
    buttons->setSpacing(6);
    buttons->addWidget(dxButton1);
    buttons->addStretch(1);
    buttons->addWidget(dxButton6);
    buttons->addStretch(1);
    buttons->addWidget(dxButton15);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel1);
    column->addWidget(PageControl1, 1);
    column->addLayout(buttons);
}

void TForm2::setEditorFactory(PageEditorFactory factory) { m_editors->setFactory(std::move(factory)); }

void TForm2::updateProblems()
{
    m_problems = core::CheckMenu(m_menu->definition());
    // The loader's notes are not something CheckMenu() can find in the definition, so they are
    // added again at each check, behind its own results. They stay listed while the menu is
    // edited, for as long as the document reports them.
    const std::vector<core::MenuProblem>& notes = m_document->loadNotes();
    m_problems.insert(m_problems.end(), notes.begin(), notes.end());
    m_settingsPage->showProblems(m_problems);
}

void TForm2::ProblemsLabel1Click()
{
    if (m_problems.empty())
        return;
    if (!m_problemsList) {
        // The list is made once and used again. The connection belongs inside this branch: made at
        // every click, it would run showProblem() several times for one choice.
        m_problemsList = new ProblemsList(this);
        connect(m_problemsList, &ProblemsList::chosen, this, &TForm2::showProblem);
    }
    m_problemsList->showFor(m_problems, findChild<QWidget*>(QStringLiteral("ProblemsLabel1")));
}

void TForm2::showProblem(const core::MenuProblem& problem)
{
    // The list has closed; the window takes the keys again.
    activateWindow();
    // The settings page is asked first, so a problem that both pages hold opens there, and one
    // that neither holds changes no page. The tab comes to the front before the focus is set,
    // because a field on a hidden tab cannot take the keyboard.
    if (m_settingsPage->holds(problem)) {
        PageControl1->setCurrentWidget(TabSheet1);
        m_settingsPage->focusProblem(problem);
    } else if (m_optionsPage->holds(problem)) {
        PageControl1->setCurrentWidget(TabSheet3);
        m_optionsPage->focusProblem(problem);
    }
}

void TForm2::ImportFromPage1Click()
{
    // Asked before the file is chosen, so importMenu() at the end can replace the menu without
    // another question.
    if (!mayReplaceMenu())
        return;
    FileDialogOptions options;
    options.caption = QStringLiteral("Import Menu from Page");
    options.filter = QStringLiteral("HTML Files|*.htm;*.html|All Files (*.*)|*.*");
    options.folder = LastFolder(FolderKind::Import);
    const QString fileName = Dialogs::openFileName(this, options);
    if (fileName.isEmpty())
        return;
    RememberFolder(FolderKind::Import, fileName);
    MenuDocument::PageMenus read = MenuDocument::ReadPageMenus(fileName);
    // A page that could not be read and a page without a menu are different outcomes: the first
    // shows the error, the second a plain notice further down. Both leave the current menu alone.
    if (!read.result) {
        showError(read.result.error());
        return;
    }
    std::vector<core::PageMenu>& menus = read.menus;
    if (menus.empty()) {
        Dialogs::information(this, QStringLiteral("The page holds no drop-down menu (select element)."));
        return;
    }
    // A page with a single menu needs no question; index 0 stands.
    std::size_t chosen = 0;
    if (menus.size() > 1) {
        QStringList items;
        for (std::size_t i = 0; i < menus.size(); ++i) {
            const QString name = textFromBytes(menus[i].Menu.MenuName);
            items << QStringLiteral("%1. %2 (%3 options)")
                         .arg(i + 1)
                         .arg(name.isEmpty() ? QStringLiteral("(no name)") : name)
                         .arg(menus[i].OptionCount);
        }
        const std::optional<int> choice = Dialogs::chooseItem(
            this, QStringLiteral("Import Menu from Page"),
            QStringLiteral("The page holds %1 menus. Import which one?").arg(menus.size()), items);
        if (!choice)
            return;
        // The rows are numbered from 1 for the reader, but the answer is used as an index from 0:
        // choosing "2. ..." gives 1 and so menus[1].
        chosen = std::size_t(*choice);
    }
    // The definition is moved out of the local list, so nothing may read this entry afterwards.
    m_document->importMenu(std::move(menus[chosen].Menu));
}

void TForm2::UpdatePages1Click()
{
    FileDialogOptions options;
    options.caption = QStringLiteral("Update Pages in Folder");
    options.folder = LastFolder(FolderKind::Site);
    const QString folder = Dialogs::existingFolder(this, options);
    if (folder.isEmpty())
        return;
    // Given the folder itself, unlike RememberFolder(), which the other commands call with the
    // path of a file.
    RememberChosenFolder(FolderKind::Site, folder);
    // Works with the menu as it stands in the builder, saved or not. The menu is not replaced,
    // which is why mayReplaceMenu() is not asked here.
    UpdatePagesDialog dialog(m_document->definition(), folder, this);
    dialog.exec();
}

const core::MenuDefinition& TForm2::currentDefinition() const { return m_document->definition(); }

QString TForm2::previewFile() const { return m_preview->file(); }

bool TForm2::previewPending() const { return m_preview->pending(); }

void TForm2::setDocumentFolder(const QString& folder) { m_preview->setBaseFolder(folder); }

ColorPicker* TForm2::colorPicker()
{
    // Made when first asked for, not while the window starts.
    if (!m_colorPicker)
        m_colorPicker = named(new ColorPicker(this), "ColorPicker1");
    return m_colorPicker;
}

QByteArray TForm2::previewPage() const
{
    const std::string page = core::BuildPreviewPage(m_menu->definition());
    // Copies the bytes, as the string ends with this function. The live preview and
    // OpenInBrowser1Click() both take their page from here, so they show the same menu in the same
    // way.
    return QByteArray(page.data(), qsizetype(page.size()));
}

// Writes the preview at once, while changes of the model go through queue().
void TForm2::rechangeit() { m_preview->regenerateNow(); }

void TForm2::setNotice(Notice notice, const QString& text)
{
    // Each kind of notice has a place of its own, and an empty text clears that place only. If the
    // preview and the keeping of work both fail, two lines show; when the preview recovers, the
    // other line stays.
    m_notices[int(notice)] = text;
    QStringList shown;
    for (const QString& each : m_notices)
        if (!each.isEmpty())
            shown << each;
    StatusNotice1->setText(shown.join(QLatin1Char('\n')));
    StatusNotice1->setVisible(!shown.isEmpty());
}

void TForm2::keepingWorkFailed(const QString& folder, const QString& reason)
{
    // A repeated failure overwrites the same place, so the status bar holds one line about it
    // however often it happens.
    setNotice(Notice::KeepingWork,
              QStringLiteral("Unsaved work cannot be kept in %1: %2. It is tried again at the next change.")
                  .arg(QDir::toNativeSeparators(folder), reason));
}

void TForm2::keepingWorkRecovered() { setNotice(Notice::KeepingWork, QString()); }

void TForm2::showError(const QString& message)
{
    Dialogs::error(this, ApplicationTitle, Application::ErrorText(message));
}

void TForm2::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Without the check the author would be thrown back to the first tab each time.
    if (!event->spontaneous())
        FormShow();
}

void TForm2::FormShow()
{
    m_preview->start();
    PageControl1->setCurrentIndex(0);
    // Called by hand because setCurrentIndex(0) sends no signal when that page is in front
    // already, and the band and the button would then keep the texts of the layout.
    TabSheet1Enter();
    rechangeit();
    m_settingsPage->focusFirstCell();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    if (!mayReplaceMenu()) {
        // Ignoring the event is what keeps the window open. Geometry and preview are left
        // untouched, since the author goes on working.
        event->ignore();
        return;
    }
    SaveWindowGeometry(QStringLiteral("builder"), this);
    // Only an accepted close gets here and stops the preview; FormShow() starts it again if the
    // window is shown once more.
    FormClose();
    QMainWindow::closeEvent(event);
}

void TForm2::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedProjects(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm2::dropEvent(QDropEvent* event)
{
    // The window holds one menu, so only the first project of a drop is opened. The list is made
    // afresh from the drop's own data and not carried over from the drag.
    const QStringList projects = droppedProjects(event->mimeData());
    if (projects.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended: the question and the load may show boxes.
    const QString path = projects.constFirst();
    // The path is captured by value because the event and its data are gone when the timer fires.
    // Naming this window as the context drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, [this, path] { openProject(path); });
}

void TForm2::FormClose() { m_preview->stop(); }

void TForm2::onPageChanged(int index)
{
    // The options page belongs to the settings, as far as the captions go.
    if (PageControl1->widget(index) == TabSheet2)
        TabSheet2Enter();
    else
        TabSheet1Enter();
}

void TForm2::TabSheet1Enter()
{
    // The button's text names the page it leads to, not the page in front, so it changes with
    // every turn between code and settings.
    dxButton15->setText(QStringLiteral("Vie&w Source"));
    Panel1->setText(kSettingsStatus);
}

void TForm2::TabSheet2Enter()
{
    dxButton15->setText(QStringLiteral("Chan&ge Settings"));
    Panel1->setText(kCodeStatus);
    // Needed at every entry: the code page passes over changes of the menu while it is hidden, so
    // its texts may be out of date.
    m_codePage->showCode();
}

void TForm2::dxButton15Click()
{
    // From the options page the button leads to the code as well, which agrees with the caption
    // TabSheet1Enter() has given it there.
    PageControl1->setCurrentWidget(PageControl1->currentWidget() == TabSheet2 ? TabSheet1 : TabSheet2);
}

void TForm2::CreateMenuMode1Click() { PageControl1->setCurrentIndex(0); }
void TForm2::ViewCode1Click() { PageControl1->setCurrentIndex(1); }
void TForm2::MenuOptionsMode1Click() { PageControl1->setCurrentWidget(TabSheet3); }
// Goes through closeEvent(), where the question about a changed menu is asked; asking here too
// would put it twice.
void TForm2::Exit1Click() { close(); }
void TForm2::Help2Click()
{
    // The page in front decides where the help opens.
    QWidget* page = PageControl1->currentWidget();
    ShowHelp(page == TabSheet2 ? HelpTopic::Code : page == TabSheet3 ? HelpTopic::Options : HelpTopic::Settings);
}

void TForm2::About1Click() { emit aboutRequested(); }

void TForm2::SaveMenuSettings1Click() { saveMenu(); }
void TForm2::SaveMenuProjectAs1Click() { saveMenuAs(); }

// True when the menu was written: to its project file when it has one.
bool TForm2::saveMenu()
{
    // An untitled menu has no path to write to, so a plain save becomes Save As.
    if (m_document->path().isEmpty())
        return saveMenuAs();
    return writeProject(m_document->path());
}

bool TForm2::saveMenuAs()
{
    FileDialogOptions options = projectDialog(QStringLiteral("Save Menu Project"));
    options.folder = LastFolder(FolderKind::Projects);
    options.proposedName = m_document->path();
    const QString fileName = Dialogs::saveFileName(this, options);
    // False means that nothing was written. The result travels through saveMenu() into the
    // question of mayReplaceMenu(), so it must not be true after a cancelled dialog.
    if (fileName.isEmpty())
        return false;
    return writeProject(fileName);
}

bool TForm2::mayWriteOver(const QString& fileName)
{
    // Both Save and Save As pass here by way of writeProject(), so a file that someone else
    // changed meanwhile is not overwritten without a question.
    if (!m_document->changedOnDisk(fileName))
        return true;
    return Dialogs::question(
        this, ApplicationTitle,
        QStringLiteral("%1 changed on disk since it was loaded or saved here.\nSave your version over it?")
            .arg(QDir::toNativeSeparators(m_document->path())));
}

void TForm2::projectChangedOnDisk()
{
    const QString path = m_document->path();
    // The signal is only a reason to look. The file is checked again here, and with no path or no
    // difference on disk nothing happens.
    if (path.isEmpty() || !m_document->changedOnDisk(path))
        return;
    // A menu without changes of its own is reloaded without a question, as nothing of the author's
    // is lost. With changes, anything but a yes to the reload keeps the version in the window.
    if (m_document->isModified()
        && !Dialogs::askToReload(
            this, QStringLiteral("%1 changed on disk. Reload it and lose your changes, or keep your version?")
                      .arg(QDir::toNativeSeparators(path))))
        return;
    // Not openProject(), which would ask about saving the very changes the author has just agreed
    // to lose.
    loadProjectFile(path);
}

bool TForm2::writeProject(const QString& fileName)
{
    if (!mayWriteOver(fileName))
        return false;
    // On success nothing is refreshed here; the title and the recent list are left to the slots
    // connected to the document's signals.
    const MenuDocument::Saved saved = m_document->save(fileName);
    if (saved.becameUtf8)
        Dialogs::information(this, QStringLiteral("This project was read as Windows-1252, but some of its text "
                                                  "has no place in that code page.\nIt is saved as UTF-8."));
    if (!saved.result) {
        showError(saved.result.error());
        return false;
    }
    return true;
}

void TForm2::fileTaken(const QString& path)
{
    // The preview's relative links now lead into the project's own site.
    setDocumentFolder(QFileInfo(path).absolutePath());
    // Comes before updateRecentMenu(), which rebuilds the menu from the stored list and would
    // otherwise miss this path.
    AddRecentProject(path);
    RememberFolder(FolderKind::Projects, path);
    updateRecentMenu();
    updateTitle();
    // The loader's notes belong to the file as it was read.
    updateProblems();
}

QString TForm2::projectFile() const { return m_document->path(); }

void TForm2::updateTitle()
{
    const QString path = m_document->path();
    if (path.isEmpty()) {
        // An untitled menu marks its changes too.
        const bool modified = m_document->isModified();
        setWindowTitle(modified ? QStringLiteral("Ostrel Valtrove[*]") : QStringLiteral("Ostrel Valtrove"));
        setWindowModified(modified);
        return;
    }
    // Qt puts the modified mark in place of "[*]" and leaves it out otherwise, so "shop.vtm" shows
    // as "shop.vtm*" while there are unsaved changes, on platforms that mark the title in this
    // way.
    setWindowTitle(QFileInfo(path).fileName() + QStringLiteral("[*] - Ostrel Valtrove"));
    setWindowModified(m_document->isModified());
}

bool TForm2::mayReplaceMenu()
{
    // The save is handed over as a callback, so its outcome is known before the answer comes back.
    // A caller that gets false has to leave the menu as it is.
    return Dialogs::mayDropChanges(this, m_document->isModified(),
                                   QStringLiteral("The menu has been changed.\nDo you want to save it?"),
                                   [this] { return saveMenu(); });
}

void TForm2::New1Click()
{
    // A changed menu is offered for saving first; Cancel leaves all as it is.
    if (!mayReplaceMenu())
        return;
    m_document->startNew();
    // Relative links in the preview lead nowhere again, as at start-up.
    setDocumentFolder(QString());
    // A new menu has no file name to show, so the title is set here directly and does not wait for
    // a change of the modified state.
    updateTitle();
}

void TForm2::OpenInBrowser1Click()
{
    // The preview as it stands, with its relative links leading into the
    // project's folder.
    QString copy;
    // The page is built anew and not read from the preview file, so an edit whose preview is still
    // queued is already in the copy. `copy` is used only after the write has succeeded.
    if (const FileResult result = m_preview->writeBrowserCopy(previewPage(), &copy); !result) {
        showError(result.error());
        return;
    }
    if (!OpenWithDesktop(QUrl::fromLocalFile(copy)))
        showError(QStringLiteral("No browser could be started for %1.").arg(QDir::toNativeSeparators(copy)));
}

void TForm2::LoadProject1Click()
{
    // A changed menu is offered for saving first; Cancel leaves all as it is.
    if (!mayReplaceMenu())
        return;
    FileDialogOptions options = projectDialog(QStringLiteral("Load Project"));
    options.folder = LastFolder(FolderKind::Projects);
    const QString fileName = Dialogs::openFileName(this, options);
    if (fileName.isEmpty())
        return;
    // The question was already answered above, before the file dialog, so this skips openProject()
    // and its second question.
    loadProjectFile(fileName);
}

bool TForm2::openProject(const QString& path)
{
    // Dropped, recent and command-line style lists of files reach the loader through here, so they
    // all get the question about a changed menu first.
    if (!mayReplaceMenu())
        return false;
    return loadProjectFile(path);
}

bool TForm2::loadProjectFile(const QString& fileName)
{
    // A failure is shown here, so callers need not report it again; they only learn from false
    // that the load did not succeed.
    if (const FileResult result = m_document->load(fileName); !result) {
        showError(result.error());
        return false;
    }
    return true;
}

void TForm2::updateRecentMenu()
{
    // clear() also deletes the actions this menu made, and their connections go with them, so
    // rebuilding it at every opening leaves no doubled entries.
    RecentProjects1->clear();
    const QStringList paths = RecentProjects();
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        // The number becomes the key for the entry, as in "&1 shop.vtm". An ampersand in the file
        // name is doubled so that it shows as one: "A&B.vtm" is passed as "A&&B.vtm", where a
        // single one would underline the B and vanish.
        QAction* action = RecentProjects1->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(
            QFileInfo(path).fileName().replace(QLatin1Char('&'), QStringLiteral("&&"))));
        action->setData(path);
        action->setToolTip(path);
        // The lambda takes its own copy of the path, since `paths` ends with this function and the
        // click comes later.
        connect(action, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    RecentProjects1->setEnabled(!paths.isEmpty());
}

void TForm2::openRecent(const QString& path)
{
    // Checked before openProject(), so the author is not asked to save the current menu for the
    // sake of a file that is gone. A folder of that name does not count as a file either.
    if (!QFileInfo(path).isFile()) {
        RemoveRecentProject(path);
        updateRecentMenu();
        showError(QStringLiteral("The project file ") + path
                  + QStringLiteral(" no longer exists. It has been removed from the recent projects."));
        return;
    }
    openProject(path);
}

void TForm2::openFiles(const QStringList& paths)
{
    // The results are ignored, so a refused or failed project does not hold up the rest. Each
    // project that loads takes the place of the one before, while other files go to the editor.
    for (const QString& path : paths) {
        if (isProjectFile(path))
            openProject(path);
        else
            openPage(path);
    }
}

void TForm2::openPage(const QString& path) { m_editors->openPage(path); }

void TForm2::Button3Click() { m_settingsPage->makeBackgroundTransparent(); }
void TForm2::Button6Click() { m_settingsPage->resetWidth(); }
void TForm2::JvHTButton2Click() { m_settingsPage->removeStyle(); }
// This and the next method copy what the code page's viewers hold at the moment. Until
// TabSheet2Enter() has run once, showCode() has put no code into them.
void TForm2::JvHTButton3Click() { m_codePage->copyHeadCode(); }
void TForm2::JvHTButton4Click() { m_codePage->copyBodyCode(); }
// The flag decides what the editor starts with: false gives an empty document, true in the method
// below a page with the current menu.
void TForm2::JvHTButton6Click() { m_editors->openEditor(false); }
void TForm2::JvHTButton5Click() { m_editors->openEditor(true); }

UnsavedWork TForm2::unsavedWork() const
{
    UnsavedWork work;
    // An unchanged menu leaves hasMenu unset, and restoreWork() then keeps its hands off the menu.
    // An untitled one that was changed is recorded with an empty menuFile. The pages of the
    // editors are collected in either case.
    if (m_document->isModified()) {
        work.hasMenu = true;
        work.menuFile = m_document->path();
        work.projectText = m_document->unsavedProjectText();
    }
    work.pages = m_editors->unsavedPages();
    return work;
}

void TForm2::restoreWork(const UnsavedWork& work)
{
    if (work.hasMenu) {
        // Replaces the menu without asking, unlike the commands, so it is meant to be called
        // before the author has changes in this window. The empty path of an untitled menu is
        // passed on as it is.
        m_document->restore(work.projectText, work.menuFile);
        updateTitle();
    }
    // Stands outside the condition because pages can have been left unsaved while the menu was not
    // changed.
    m_editors->restorePages(work.pages);
}

}  // namespace valtrove::ui
