#include "ui/dropdown/dropdown.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QCursor>
#include <QStringList>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QFile>
#include <QGroupBox>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <stdexcept>
#include <utility>

#include "core/code_generator.h"
#include "core/files.h"
#include "core/page_import.h"
#include "core/project_file.h"
#include "ui/widgets/code_view.h"
#include "ui/widgets/color_picker.h"
#include "ui/widgets/dialogs.h"
#include "ui/dropdown/builder_parts.h"
#include "ui/dropdown/code_page.h"
#include "ui/dropdown/menu_model.h"
#include "ui/dropdown/options_page.h"
#include "ui/dropdown/settings_page.h"
#include "ui/widgets/entry_grid.h"
#include "ui/widgets/html_view.h"
#include "ui/widgets/sliding_label.h"
#include "ui/widgets/spin_field.h"
#include "ui/shell/app_settings.h"
#include "ui/shell/application.h"
#include "ui/shell/help_launcher.h"
#include "ui/shell/preview_files.h"
#include "ui/widgets/text_codec.h"
#include "ui/widgets/theme.h"

static void initBuilderResources() { Q_INIT_RESOURCE(builder); }

namespace valtrove::ui {

namespace {

const QString kProjectFilter = QStringLiteral("DropDown Menu File|*.vtm|All Files (*.*)|*.*");
const QString kSettingsStatus = QStringLiteral("Define settings and click <View Code> when ready");
const QString kCodeStatus = QStringLiteral("Copy to clipboard or use integrated editor to insert menu in your page");
// The longest the preview file waits for the view to show its page.
constexpr int kPreviewWriteDelayMs = 50;

// What assistive technology calls the controls whose caption does not say
// what they are: picture buttons, fields beside a caption of another
// control, the views.
void nameForAssistiveTechnology(QWidget* window)
{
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
        {"PageControl1", "Pages"},
    };
    for (const auto& [object, name] : names)
        if (auto* widget = window->findChild<QWidget*>(QLatin1String(object)))
            widget->setAccessibleName(QString::fromUtf8(name));
    if (auto* combo = window->findChild<QComboBox*>(QStringLiteral("ComboBox1")); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(QStringLiteral("Font weight"));
}

FileDialogOptions projectDialog(const QString& caption)
{
    FileDialogOptions options;
    options.caption = caption;
    options.filter = kProjectFilter;
    options.defaultSuffix = QStringLiteral("vtm");
    return options;
}

std::filesystem::path toPath(const QString& fileName)
{
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
}

bool isProjectFile(const QString& path)
{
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

TForm2::TForm2(QWidget* parent, const PreviewLocation& location)
    : QMainWindow(parent), m_location(location),
      m_previewBase(location.baseUrl(QStringLiteral("tempfile.tmp")))
{
    initBuilderResources();
    m_colorPicker = named(new ColorPicker(this), "ColorPicker1");
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Ostrel Valtrove"));
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);

    m_menu = new MenuModel(this);
    createActions();
    createMenus();

    auto* client = new QWidget(this);
    setCentralWidget(client);

    Panel1 = named(new QLabel(kSettingsStatus, client), "Panel1");
    Panel1->setMinimumHeight(29);
    Panel1->setAlignment(Qt::AlignCenter);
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
    m_settingsPage = new SettingsPage(m_menu, m_colorPicker, this);
    m_codePage = new CodePage(m_menu, this);
    m_optionsPage = new OptionsPage(m_menu, this);
    TabSheet1 = m_settingsPage;
    TabSheet2 = m_codePage;
    TabSheet3 = m_optionsPage;
    connect(m_settingsPage->ProblemsLabel1, &QPushButton::clicked, this, &TForm2::ProblemsLabel1Click);
    connect(m_codePage, &CodePage::startEditorClicked, this, &TForm2::JvHTButton6Click);
    connect(m_codePage, &CodePage::createPageClicked, this, &TForm2::JvHTButton5Click);
    PageControl1->addTab(TabSheet1, QStringLiteral("Settings"));
    PageControl1->addTab(TabSheet2, QStringLiteral("View Code"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Options"));
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm2::onPageChanged);

    // The Close and Help buttons run the menu's commands.
    dxButton1 = pictureButton("dxButton1", QStringLiteral("Close"), ":/builder/close.svg", client);
    dxButton1->setMinimumSize(153, 25);
    connect(dxButton1, &QPushButton::clicked, Exit1, &QAction::trigger);
    dxButton6 = pictureButton("dxButton6", QStringLiteral("Help"), ":/builder/help.svg", client);
    dxButton6->setMinimumSize(153, 25);
    connect(dxButton6, &QPushButton::clicked, Help2, &QAction::trigger);
    dxButton15 = pictureButton("dxButton15", QStringLiteral("View Code"), ":/builder/toggle.svg", client);
    dxButton15->setMinimumSize(155, 25);
    connect(dxButton15, &QPushButton::clicked, this, &TForm2::dxButton15Click);

    // The band on top, the pages taking the room, the buttons spread along
    // the bottom.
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

    // The preview file is written once the view has shown its page, from
    // the event loop rather than inside the browser's report, or after a
    // while should the view take longer.
    m_previewWriteTimer = new QTimer(this);
    m_previewWriteTimer->setSingleShot(true);
    m_previewWriteTimer->setInterval(kPreviewWriteDelayMs);
    connect(m_previewWriteTimer, &QTimer::timeout, this, &TForm2::writePreview);
    connect(m_settingsPage->WebBrowser1, &HtmlView::menuPageShown, this, &TForm2::writePreview,
            Qt::QueuedConnection);
    connectModel();
    nameForAssistiveTechnology(this);

    // The classic client area of 568 x 430 below the menu bar, at the
    // classic place unless a place is remembered, larger where the style
    // or the font needs more room for the controls; always on the screen.
    // The style settings keep the width they ask for, so the window's
    // minimum holds them and the preview beside them.
    m_settingsPage->GroupBox2->setMinimumWidth(m_settingsPage->GroupBox2->sizeHint().width());
    resize(QSize(568, 430 + menuBar()->sizeHint().height()).expandedTo(minimumSizeHint()));
    move(188, 67);
    RestoreWindowGeometry(QStringLiteral("builder"), this);
    KeepOnScreen(this);
    setAcceptDrops(true);
    // A step's change comes while the step is being pushed, before the
    // history knows it left its saved state: the mark follows the history.
    connect(m_menu, &MenuModel::modifiedChanged, this, &TForm2::updateTitle);
    connect(m_menu, &MenuModel::changed, this, [this] {
        updateTitle();
        if (m_recovery)
            m_recovery->noteChange();
    });
    updateRecentMenu();
}

TForm2::~TForm2() = default;

void TForm2::createActions()
{
    auto action = [this](const char* name, const QString& text, const char* icon, auto slot,
                         QKeySequence::StandardKey key = QKeySequence::UnknownKey) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (icon)
            a->setIcon(QIcon(QLatin1String(icon)));
        a->setShortcuts(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    LoadProject1 = action("LoadProject1", QStringLiteral("Load Project"), ":/builder/load.svg",
                          &TForm2::LoadProject1Click, QKeySequence::Open);
    ImportFromPage1 = action("ImportFromPage1", QStringLiteral("Import Menu from Page..."), nullptr,
                             &TForm2::ImportFromPage1Click);
    SaveMenuSettings1 = action("SaveMenuSettings1", QStringLiteral("Save Menu Project"), ":/builder/save.svg",
                               &TForm2::SaveMenuSettings1Click, QKeySequence::Save);
    SaveMenuProjectAs1 = action("SaveMenuProjectAs1", QStringLiteral("Save Menu Project As..."), nullptr,
                                &TForm2::SaveMenuProjectAs1Click);
    SaveMenuProjectAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    Exit1 = action("Exit1", QStringLiteral("E&xit"), ":/builder/exit.svg", &TForm2::Exit1Click, QKeySequence::Quit);
    // Some platforms bind no key to Quit; Ctrl+Q is the common one.
    if (Exit1->shortcuts().isEmpty())
        Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    CreateMenuMode1 = action("CreateMenuMode1", QStringLiteral("Settings (Create Menu)"), nullptr,
                             &TForm2::CreateMenuMode1Click);
    ViewCode1 = action("ViewCode1", QStringLiteral("View Code"), nullptr, &TForm2::ViewCode1Click);
    MenuOptionsMode1 = action("MenuOptionsMode1", QStringLiteral("Menu Options"), nullptr,
                              &TForm2::MenuOptionsMode1Click);
    Help2 = action("Help2", QStringLiteral("Help"), ":/builder/help.svg", &TForm2::Help2Click,
                   QKeySequence::HelpContents);
    About1 = action("About1", QStringLiteral("About"), ":/builder/about.svg", &TForm2::About1Click);

    // Enabled while there is a step to undo or redo; the text names it.
    Undo1 = m_menu->undoStack()->createUndoAction(this, QStringLiteral("&Undo"));
    Undo1->setObjectName(QStringLiteral("Undo1"));
    Undo1->setShortcuts(QKeySequence::Undo);
    Redo1 = m_menu->undoStack()->createRedoAction(this, QStringLiteral("&Redo"));
    Redo1->setObjectName(QStringLiteral("Redo1"));
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo))
        if (!redoKeys.contains(key))
            redoKeys << key;
    Redo1->setShortcuts(redoKeys);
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
    file->addAction(LoadProject1);
    RecentProjects1 = file->addMenu(QStringLiteral("Recent Projects"));
    RecentProjects1->setObjectName(QStringLiteral("RecentProjects1"));
    // Another copy may have added to the list since.
    connect(RecentProjects1, &QMenu::aboutToShow, this, &TForm2::updateRecentMenu);
    file->addAction(ImportFromPage1);
    file->addAction(SaveMenuSettings1);
    file->addAction(SaveMenuProjectAs1);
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
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(Help2);
    help->addSeparator();
    help->addAction(About1);
}

void TForm2::setEditorFactory(PageEditorFactory factory)
{
    m_editorFactory = std::move(factory);
}

// The model's reports queue the preview and run the checks; the pages
// show the menu in their controls themselves.
void TForm2::connectModel()
{
    connect(m_menu, &MenuModel::changed, this, &TForm2::queuePreview);
    connect(m_menu, &MenuModel::changed, this, &TForm2::updateProblems);
    updateProblems();
}

void TForm2::updateProblems()
{
    m_problems = core::CheckMenu(m_menu->definition());
    m_settingsPage->showProblems(m_problems);
}

QWidget* TForm2::fieldWidget(const std::string& field) const
{
    if (QWidget* widget = m_settingsPage->fieldWidget(field))
        return widget;
    return m_optionsPage->fieldWidget(field);
}

void TForm2::ProblemsLabel1Click()
{
    if (m_problems.empty())
        return;
    // The first error or warning, else the first note.
    const auto grave = std::find_if(m_problems.begin(), m_problems.end(), [](const core::MenuProblem& problem) {
        return problem.Level != core::ProblemLevel::Note;
    });
    const core::MenuProblem& first = grave != m_problems.end() ? *grave : m_problems.front();
    if (first.Entry >= 0) {
        const int column = first.Field == "URL" ? 1 : 0;
        EntryGrid* grid = m_settingsPage->ValueListEditor1;
        grid->setCurrentIndex(grid->model()->index(first.Entry, column));
        grid->setFocus();
        return;
    }
    if (QWidget* field = fieldWidget(first.Field))
        field->setFocus();
}

void TForm2::ImportFromPage1Click()
{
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
    std::vector<core::PageMenu> menus;
    try {
        menus = core::MenusFromPage(core::ReadWholeFile(toPath(fileName)));
    } catch (const core::FileError& error) {
        showFileError(error);
        return;
    }
    if (menus.empty()) {
        Dialogs::information(this, QStringLiteral("The page holds no drop-down menu (select element)."));
        return;
    }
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
        chosen = std::size_t(*choice);
    }
    core::MenuDefinition menu = menus[chosen].Menu;
    m_windows1252Project = false;
    if (menu.Entries.empty())
        menu.Entries.push_back({});
    m_menu->replaceDefinition(asShown(std::move(menu)), QStringLiteral("Import"));
}

const core::MenuDefinition& TForm2::currentDefinition() const { return m_menu->definition(); }

void TForm2::setDocumentFolder(const QString& folder)
{
    if (folder == m_documentFolder)
        return;
    m_documentFolder = folder;
    m_previewBase = m_location.withBaseFolder(m_documentFolder).baseUrl(QStringLiteral("tempfile.tmp"));
    queuePreview();
}

void TForm2::queuePreview()
{
    if (m_previewQueued || PreviewFile.isEmpty())
        return;
    m_previewQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_previewQueued)
                finishPreview();
        },
        Qt::QueuedConnection);
}

QByteArray TForm2::previewPage() const
{
    const std::string page = core::BuildPreviewPage(m_menu->definition());
    return QByteArray(page.data(), qsizetype(page.size()));
}

void TForm2::showPreview(const QByteArray& page)
{
    // The view patches the page it shows where it can, and loads it where
    // not: among others when the page's head, with its script, changed.
    m_settingsPage->WebBrowser1->showMenuPage(page, m_previewBase, page.left(page.indexOf("</head>")));
}

void TForm2::rechangeit()
{
    finishPreview();
    writePreview();
}

// The page of the user's action goes to the view, and the file follows
// once the view has shown the page: work on the window's thread while the
// browser patches slows the patch by about twice its own time on two
// cores.
void TForm2::finishPreview()
{
    m_previewQueued = false;
    if (PreviewFile.isEmpty())
        return;
    m_unwrittenPreview = previewPage();
    showPreview(*m_unwrittenPreview);
    // Should the view take long (a large page loads for seconds), the file
    // does not wait for it: at most the delay after the first change not
    // yet written, however fast the keystrokes come.
    if (!m_previewWriteTimer->isActive())
        m_previewWriteTimer->start();
}

bool TForm2::previewPending() const
{
    return m_previewQueued || m_unwrittenPreview.has_value();
}

void TForm2::writePreview()
{
    m_previewWriteTimer->stop();
    if (!m_unwrittenPreview)
        return;
    const QByteArray bytes = std::move(*m_unwrittenPreview);
    m_unwrittenPreview.reset();
    // In the program folder, or in the user's own folder where the program
    // folder cannot take it; the base address stays the same.
    try {
        PreviewFile = WritePreviewFile(m_location, QStringLiteral("tempfile.tmp"), bytes);
    } catch (const std::runtime_error& error) {
        // The preview goes back to the last page it could write, the one
        // the code page and the editor read.
        if (!m_writtenPreview.isEmpty())
            showPreview(m_writtenPreview);
        showError(QString::fromLocal8Bit(error.what()));
        return;
    }
    m_writtenPreview = bytes;
    emit previewWritten();
}

void TForm2::showError(const QString& message)
{
    Dialogs::error(this, QStringLiteral("Valtrove"), Application::ErrorText(message));
}

void TForm2::showFileError(const core::FileError& error)
{
    showError(QString::fromLocal8Bit(error.WithReason()));
}

void TForm2::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm2::FormShow()
{
    PreviewFile = m_location.file(QStringLiteral("tempfile.tmp"));
    PageControl1->setCurrentIndex(0);
    TabSheet1Enter();
    rechangeit();
    // The author starts with the entries: typing goes into the first cell.
    EntryGrid* grid = m_settingsPage->ValueListEditor1;
    if (!grid->currentIndex().isValid())
        grid->setCurrentIndex(grid->model()->index(0, 0));
    grid->setFocus(Qt::OtherFocusReason);
}

void TForm2::closeEvent(QCloseEvent* event)
{
    if (!mayReplaceMenu()) {
        event->ignore();
        return;
    }
    SaveWindowGeometry(QStringLiteral("builder"), this);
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
    const QStringList projects = droppedProjects(event->mimeData());
    if (projects.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended: the question and the load may show boxes.
    const QString path = projects.constFirst();
    QTimer::singleShot(0, this, [this, path] { openProject(path); });
}

void TForm2::FormClose()
{
    // Nothing is written after the file is gone.
    m_previewQueued = false;
    m_unwrittenPreview.reset();
    m_previewWriteTimer->stop();
    RemovePreviewFile(PreviewFile);
}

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
    dxButton15->setText(QStringLiteral("View Source"));
    Panel1->setText(kSettingsStatus);
}

void TForm2::TabSheet2Enter()
{
    dxButton15->setText(QStringLiteral("Change Settings"));
    Panel1->setText(kCodeStatus);
    m_codePage->showCode();
}

void TForm2::dxButton15Click()
{
    PageControl1->setCurrentWidget(PageControl1->currentWidget() == TabSheet2 ? TabSheet1 : TabSheet2);
}

void TForm2::CreateMenuMode1Click() { PageControl1->setCurrentIndex(0); }
void TForm2::ViewCode1Click() { PageControl1->setCurrentIndex(1); }
void TForm2::MenuOptionsMode1Click() { PageControl1->setCurrentWidget(TabSheet3); }
void TForm2::Exit1Click() { close(); }
void TForm2::Help2Click()
{
    // The page in front decides where the help opens.
    QWidget* page = PageControl1->currentWidget();
    ShowHelp(page == TabSheet2 ? HelpTopic::Code : page == TabSheet3 ? HelpTopic::Options : HelpTopic::Settings);
}

void TForm2::About1Click()
{
    emit aboutRequested();
}

void TForm2::SaveMenuSettings1Click() { saveMenu(); }
void TForm2::SaveMenuProjectAs1Click() { saveMenuAs(); }

// True when the menu was written: to its project file when it has one.
bool TForm2::saveMenu()
{
    if (m_projectFile.isEmpty())
        return saveMenuAs();
    return writeProject(m_projectFile);
}

bool TForm2::saveMenuAs()
{
    FileDialogOptions options = projectDialog(QStringLiteral("Save Menu Project"));
    options.folder = LastFolder(FolderKind::Projects);
    options.proposedName = m_projectFile;
    const QString fileName = Dialogs::saveFileName(this, options);
    if (fileName.isEmpty())
        return false;
    return writeProject(fileName);
}

bool TForm2::writeProject(const QString& fileName)
{
    std::optional<core::MenuDefinition> inWindows1252;
    if (m_windows1252Project) {
        inWindows1252 = menuInWindows1252(m_menu->definition());
        if (!inWindows1252) {
            m_windows1252Project = false;
            Dialogs::information(this, QStringLiteral("This project was read as Windows-1252, but some of its text "
                                                      "has no place in that code page.\nIt is saved as UTF-8."));
        }
    }
    try {
        core::SaveProject(inWindows1252 ? *inWindows1252 : m_menu->definition(), toPath(fileName));
    } catch (const core::FileError& error) {
        showFileError(error);
        return false;
    }
    m_menu->markUnmodified();
    projectFileTaken(fileName);
    return true;
}

// The menu now belongs to `fileName`: title, recent list, last folder.
void TForm2::projectFileTaken(const QString& fileName)
{
    m_projectFile = QFileInfo(fileName).absoluteFilePath();
    // The preview's relative links now lead into the project's own site.
    setDocumentFolder(QFileInfo(m_projectFile).absolutePath());
    AddRecentProject(m_projectFile);
    RememberFolder(FolderKind::Projects, m_projectFile);
    updateRecentMenu();
    updateTitle();
    if (m_recovery)
        m_recovery->noteChange();
}

void TForm2::updateTitle()
{
    if (m_projectFile.isEmpty()) {
        setWindowTitle(QStringLiteral("Ostrel Valtrove"));
        return;
    }
    setWindowTitle(QFileInfo(m_projectFile).fileName() + QStringLiteral("[*] - Ostrel Valtrove"));
    setWindowModified(m_menu->isModified());
}

bool TForm2::mayReplaceMenu()
{
    if (!m_menu->isModified())
        return true;
    switch (Dialogs::askToSave(this, QStringLiteral("Valtrove"),
                               QStringLiteral("The menu has been changed.\nDo you want to save it?"))) {
    case Dialogs::SaveChoice::Save:
        return saveMenu();
    case Dialogs::SaveChoice::Discard:
        return true;
    case Dialogs::SaveChoice::Cancel:
        break;
    }
    return false;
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
    loadProjectFile(fileName);
}

bool TForm2::openProject(const QString& path)
{
    if (!mayReplaceMenu())
        return false;
    return loadProjectFile(path);
}

bool TForm2::loadProjectFile(const QString& fileName)
{
    // Read completely first: a file that cannot be read changes nothing.
    core::ProjectData data;
    try {
        data = core::LoadProject(toPath(fileName));
    } catch (const core::FileError& error) {
        showFileError(error);
        return false;
    }
    // A project that is not UTF-8 was written in Windows-1252: shown in
    // those characters and saved back in that code page. One change of the
    // model; the history starts here, saved.
    core::MenuDefinition menu = core::DefinitionFromProject(std::move(data));
    m_windows1252Project = !isUtf8Menu(menu);
    m_menu->setDefinition(asShown(m_windows1252Project ? menuFromWindows1252(std::move(menu)) : std::move(menu)));
    projectFileTaken(fileName);
    return true;
}

void TForm2::updateRecentMenu()
{
    RecentProjects1->clear();
    const QStringList paths = RecentProjects();
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        QAction* action = RecentProjects1->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName().replace(QLatin1Char('&'),
                                                                                         QStringLiteral("&&"))));
        action->setData(path);
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    RecentProjects1->setEnabled(!paths.isEmpty());
}

void TForm2::openRecent(const QString& path)
{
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
    for (const QString& path : paths) {
        if (isProjectFile(path))
            openProject(path);
        else
            openPage(path);
    }
}

// `menu` as the controls hold it: texts as their fields keep them (one line,
// valid UTF-8); a width the width field takes (an integer or nothing,
// written plainly), else the width stays as it is.
core::MenuDefinition TForm2::asShown(core::MenuDefinition menu) const
{
    const core::MenuDefinition& current = m_menu->definition();
    const auto fieldText = [](const std::string& bytes) {
        QString text = textFromBytes(bytes);
        for (QChar& c : text)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                c = QLatin1Char(' ');
        return bytesFromText(text);
    };
    menu.MenuName = fieldText(menu.MenuName);
    core::MenuStyle& style = menu.Style;
    style.Color = fieldText(style.Color);
    style.Background = fieldText(style.Background);
    const QString width = textFromBytes(style.Width);
    if (const std::optional<qint64> number = SpinField::parse(width))
        style.Width = width.isEmpty() ? std::string() : std::to_string(*number);
    else
        style.Width = current.Style.Width;
    style.FontWeight = fieldText(style.FontWeight);
    menu.Options.Label = fieldText(menu.Options.Label);
    menu.Options.GoButtonText = fieldText(menu.Options.GoButtonText);
    // Entry by entry, not as "Item=URL" lines: a caption read from a page
    // may hold "=".
    for (core::MenuEntry& entry : menu.Entries) {
        entry.Item = bytesFromText(textFromBytes(entry.Item));
        entry.URL = bytesFromText(textFromBytes(entry.URL));
    }
    return menu;
}

void TForm2::Button3Click() { m_settingsPage->makeBackgroundTransparent(); }
void TForm2::Button6Click() { m_settingsPage->resetWidth(); }
void TForm2::JvHTButton2Click() { m_settingsPage->removeStyle(); }
void TForm2::JvHTButton3Click() { m_codePage->copyHeadCode(); }
void TForm2::JvHTButton4Click() { m_codePage->copyBodyCode(); }

PageEditor* TForm2::createEditor(bool withPage)
{
    if (!m_editorFactory)
        return nullptr;
    PageEditor* editor = m_editorFactory(this, m_location);
    editor->SetSidePanelVisible(true);
    // What the code page shows, whether or not it has been shown yet.
    editor->SetHeadCode(QByteArray::fromStdString(core::BuildHeadCode(m_menu->definition())));
    editor->SetBodyCode(QByteArray::fromStdString(core::BuildBodyCode(m_menu->definition())));
    if (withPage) {
        const std::string page = core::BuildHtml5Page(m_menu->definition());
        editor->SetDocumentText(QByteArray(page.data(), qsizetype(page.size())));
    }
    return editor;
}

void TForm2::showEditor(PageEditor* editor)
{
    m_editor = editor;
    m_editorWindow = editor->widget();
    editor->onDocumentChanged(this, [this] {
        if (m_recovery)
            m_recovery->noteChange();
    });
    if (m_recovery && editor->isDocumentModified())
        m_recovery->noteChange();
    editor->ShowModal();
    editor->widget()->close();
    m_editor = nullptr;
    m_editorWindow = nullptr;
    delete editor;
    // The page's unsaved changes went with the editor.
    if (m_recovery)
        m_recovery->noteChange();
}

void TForm2::openEditor(bool withPage)
{
    if (PageEditor* editor = createEditor(withPage))
        showEditor(editor);
}

void TForm2::openPage(const QString& path)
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

void TForm2::setRecovery(RecoveryFile* recovery) { m_recovery = recovery; }

UnsavedWork TForm2::unsavedWork() const
{
    UnsavedWork work;
    if (m_menu->isModified()) {
        work.hasMenu = true;
        work.menuFile = m_projectFile;
        work.projectText = QByteArray::fromStdString(core::ProjectText(m_menu->definition()));
    }
    if (PageEditor* editor = openedEditor(); editor && editor->isDocumentModified())
        work.pages.append(editor->unsavedPage());
    return work;
}

void TForm2::restoreWork(const UnsavedWork& work)
{
    if (work.hasMenu) {
        // Restored work is unsaved work: the history starts here, not clean.
        m_menu->setDefinition(asShown(core::DefinitionFromProject(core::ParseProject(work.projectText.toStdString()))));
        m_menu->undoStack()->resetClean();
        m_projectFile = work.menuFile;
        updateTitle();
    }
    for (const UnsavedWork::Page& page : work.pages) {
        QTimer::singleShot(0, this, [this, page] {
            PageEditor* editor = createEditor(false);
            if (!editor)
                return;
            editor->restorePage(page);
            showEditor(editor);
        });
    }
}

void TForm2::JvHTButton6Click() { openEditor(false); }
void TForm2::JvHTButton5Click() { openEditor(true); }

}  // namespace valtrove::ui
