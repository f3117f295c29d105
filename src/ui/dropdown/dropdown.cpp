#include "ui/dropdown/dropdown.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QFile>
#include <QGroupBox>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/code_generator.h"
#include "core/files.h"
#include "core/page_import.h"
#include "core/project_file.h"
#include "ui/about/about.h"
#include "ui/code_view.h"
#include "ui/color_picker.h"
#include "ui/dialogs.h"
#include "ui/dropdown/color_row.h"
#include "ui/dropdown/menu_model.h"
#include "ui/edit/edit.h"
#include "ui/entry_grid.h"
#include "ui/one_line.h"
#include "ui/snippet_box.h"
#include "ui/html_view.h"
#include "ui/sliding_label.h"
#include "ui/spin_field.h"
#include "ui/shell/application.h"
#include "ui/shell/help_launcher.h"
#include "ui/shell/preview_files.h"
#include "ui/text_codec.h"

static void initBuilderResources() { Q_INIT_RESOURCE(builder); }

namespace valtrove::ui {

namespace {

const QString kProjectFilter = QStringLiteral("DropDown Menu File|*.vtm|All Files (*.*)|*.*");
const QString kSettingsStatus = QStringLiteral("Define settings and click <View Code> when ready");
const QString kCodeStatus = QStringLiteral("Copy to clipboard or use integrated editor to insert menu in your page");

template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton* pictureButton(const char* name, const QString& text, const char* icon, QWidget* parent)
{
    auto* button = named(new QPushButton(text, parent), name);
    button->setIcon(QIcon(QLatin1String(icon)));
    return button;
}

QToolButton* flatPictureButton(const char* name, const char* icon, const QString& tip, QWidget* parent)
{
    auto* button = named(new QToolButton(parent), name);
    button->setAutoRaise(true);
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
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

}  // namespace

TForm2::TForm2(QWidget* parent, const PreviewLocation& location) : QMainWindow(parent), m_location(location)
{
    initBuilderResources();
    m_colorPicker = named(new ColorPicker(this), "ColorPicker1");
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Ostrel Valtrove"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);

    m_menu = new MenuModel(this);
    createActions();
    createMenus();

    auto* client = new QWidget(this);
    client->setFixedSize(568, 430);
    setCentralWidget(client);

    Panel1 = named(new QLabel(kSettingsStatus, client), "Panel1");
    Panel1->setGeometry(0, 0, 568, 29);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setAutoFillBackground(true);
    QPalette bandPalette = Panel1->palette();
    bandPalette.setColor(QPalette::Window, QColor(214, 223, 247));
    bandPalette.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(bandPalette);
    QFont bandFont = Panel1->font();
    bandFont.setPixelSize(13);
    bandFont.setBold(true);
    Panel1->setFont(bandFont);

    PageControl1 = named(new QTabWidget(client), "PageControl1");
    PageControl1->setGeometry(0, 29, 568, 366);
    TabSheet1 = createSettingsPage();
    TabSheet2 = createCodePage();
    PageControl1->addTab(TabSheet1, QStringLiteral("Settings"));
    PageControl1->addTab(TabSheet2, QStringLiteral("View Code"));
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm2::onPageChanged);

    // The Close and Help buttons run the menu's commands.
    dxButton1 = pictureButton("dxButton1", QStringLiteral("Close"), ":/builder/close.svg", client);
    dxButton1->setGeometry(4, 401, 153, 25);
    connect(dxButton1, &QPushButton::clicked, Exit1, &QAction::trigger);
    dxButton6 = pictureButton("dxButton6", QStringLiteral("Help"), ":/builder/help.svg", client);
    dxButton6->setGeometry(212, 401, 153, 25);
    connect(dxButton6, &QPushButton::clicked, Help2, &QAction::trigger);
    dxButton15 = pictureButton("dxButton15", QStringLiteral("View Code"), ":/builder/toggle.svg", client);
    dxButton15->setGeometry(406, 402, 155, 25);
    connect(dxButton15, &QPushButton::clicked, this, &TForm2::dxButton15Click);

    connectModel();

    // A fixed-size tool window: the client area plus the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(188, 67);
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
    Exit1 = action("Exit1", QStringLiteral("E&xit"), ":/builder/exit.svg", &TForm2::Exit1Click, QKeySequence::Quit);
    // Some platforms bind no key to Quit; Ctrl+Q is the common one.
    if (Exit1->shortcuts().isEmpty())
        Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    CreateMenuMode1 = action("CreateMenuMode1", QStringLiteral("Settings (Create Menu)"), nullptr,
                             &TForm2::CreateMenuMode1Click);
    ViewCode1 = action("ViewCode1", QStringLiteral("View Code"), nullptr, &TForm2::ViewCode1Click);
    Help2 = action("Help2", QStringLiteral("Help"), ":/builder/help.svg", &TForm2::Help2Click,
                   QKeySequence::HelpContents);
    About1 = action("About1", QStringLiteral("About"), ":/builder/about.svg", &TForm2::About1Click);
}

void TForm2::createMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->addAction(LoadProject1);
    file->addAction(ImportFromPage1);
    file->addAction(SaveMenuSettings1);
    file->addSeparator();
    file->addAction(Exit1);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    view->addAction(CreateMenuMode1);
    view->addAction(ViewCode1);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(Help2);
    help->addSeparator();
    help->addAction(About1);
}

QWidget* TForm2::createSettingsPage()
{
    auto* page = named(new QWidget, "TabSheet1");

    ValueListEditor1 = named(new EntryGrid(page), "ValueListEditor1");
    ValueListEditor1->setGeometry(1, 4, 309, 245);
    {
        std::vector<std::string> defaults;
        for (const core::MenuEntry& entry : core::MenuDefinition{}.Entries)
            defaults.push_back(core::EntryToLine(entry));
        ValueListEditor1->setEntryLines(defaults);
    }

    SpeedButton2 = flatPictureButton("SpeedButton2", ":/builder/add.svg", QStringLiteral("Add an entry"), page);
    SpeedButton2->setGeometry(311, 4, 28, 27);
    connect(SpeedButton2, &QToolButton::clicked, ValueListEditor1, &EntryGrid::addEntry);
    SpeedButton3 = flatPictureButton("SpeedButton3", ":/builder/delete.svg", QStringLiteral("Delete the current entry"),
                                     page);
    SpeedButton3->setGeometry(311, 33, 28, 27);
    connect(SpeedButton3, &QToolButton::clicked, ValueListEditor1, &EntryGrid::deleteEntry);

    GroupBox1 = named(new QGroupBox(QStringLiteral("Preview"), page), "GroupBox1");
    GroupBox1->setGeometry(0, 249, 332, 88);
    WebBrowser1 = named(new HtmlView(GroupBox1), "WebBrowser1");
    auto* previewLayout = new QVBoxLayout(GroupBox1);
    previewLayout->setContentsMargins(4, 2, 4, 4);
    previewLayout->addWidget(WebBrowser1);
    ProblemsLabel1 = named(new QPushButton(GroupBox1), "ProblemsLabel1");
    ProblemsLabel1->setFlat(true);
    ProblemsLabel1->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    ProblemsLabel1->setStyleSheet(QStringLiteral("text-align: left; padding: 0px;"));
    ProblemsLabel1->setCursor(Qt::PointingHandCursor);
    ProblemsLabel1->hide();
    connect(ProblemsLabel1, &QPushButton::clicked, this, &TForm2::ProblemsLabel1Click);
    previewLayout->addWidget(ProblemsLabel1);

    GroupBox2 = named(new QGroupBox(QStringLiteral(" CSS Class Settings: "), page), "GroupBox2");
    GroupBox2->setGeometry(340, 2, 220, 228);

    // The colour and the background rows: tick and text, picker, swatch, clear.
    m_colorRow = new ColorRow(QStringLiteral("Color:"), QStringLiteral("Pick the text colour"),
                              {"CheckBox1", "Edit1", "SpeedButton1", "dfsColorButton1", "Button1"}, m_colorPicker,
                              GroupBox2);
    m_colorRow->setGeometry(8, 19, 204, 47);
    m_backgroundRow = new ColorRow(QStringLiteral("Background:"), QStringLiteral("Pick the background"),
                                   {"CheckBox2", "Edit2", "SpeedButton4", "dfsColorButton2", "Button4"},
                                   m_colorPicker, GroupBox2);
    m_backgroundRow->setGeometry(8, 71, 204, 47);
    Button3 = named(new QPushButton(QStringLiteral("transparent"), GroupBox2), "Button3");
    Button3->setGeometry(98, 121, 114, 23);

    Label1 = named(new QLabel(QStringLiteral("Width:"), GroupBox2), "Label1");
    Label1->setGeometry(8, 152, 80, 20);
    JvSpinEdit1 = named(new SpinField(GroupBox2), "JvSpinEdit1");
    JvSpinEdit1->setGeometry(98, 151, 64, 22);
    JvSpinEdit1->setText(QStringLiteral("0"));
    Button6 = named(new QPushButton(QStringLiteral("default"), GroupBox2), "Button6");
    Button6->setGeometry(164, 151, 48, 23);

    Label3 = named(new QLabel(QStringLiteral(" font-weight: "), GroupBox2), "Label3");
    Label3->setGeometry(8, 178, 88, 20);
    ComboBox1 = named(new QComboBox(GroupBox2), "ComboBox1");
    ComboBox1->setGeometry(98, 177, 114, 22);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& weight : core::FontWeightSuggestions())
        ComboBox1->addItem(QString::fromStdString(weight));
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    ComboBox1->completer()->setCompletionMode(QCompleter::InlineCompletion);
    ComboBox1->completer()->setCaseSensitivity(Qt::CaseInsensitive);

    Button2 = named(new QPushButton(QStringLiteral("Remove CSS Settings"), GroupBox2), "Button2");
    Button2->setGeometry(8, 203, 204, 21);

    LabeledEdit1Label = named(new QLabel(QStringLiteral("Menu Name:"), page), "LabeledEdit1Label");
    LabeledEdit1Label->setGeometry(318, 232, 86, 21);
    LabeledEdit1Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabeledEdit1 = named(new QLineEdit(QStringLiteral("DropMenu1"), page), "LabeledEdit1");
    LabeledEdit1->setGeometry(407, 232, 154, 21);
    LabeledEdit1Label->setBuddy(LabeledEdit1);

    auto* box = new QGroupBox(page);
    box->setObjectName(QStringLiteral("XPGroupBox3"));
    XPGroupBox3 = box;
    XPGroupBox3->setGeometry(407, 262, 154, 72);
    auto* notice = named(new QLabel(QStringLiteral("Ostrel Valtrove \nVersion 2.0\n\u00A9 2026 Ostrel Software"),
                                    XPGroupBox3),
                         "Label2");
    notice->setAlignment(Qt::AlignCenter);
    QPalette grey = notice->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    notice->setPalette(grey);
    auto* noticeLayout = new QVBoxLayout(XPGroupBox3);
    noticeLayout->setContentsMargins(4, 4, 4, 4);
    noticeLayout->addWidget(notice);

    connect(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
    connect(Button6, &QPushButton::clicked, this, &TForm2::Button6Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::JvHTButton2Click);
    // The width field takes digits and signs only, so no break gets in there.
    for (QLineEdit* field : {LabeledEdit1, page->findChild<QLineEdit*>(QStringLiteral("Edit1")),
                             page->findChild<QLineEdit*>(QStringLiteral("Edit2")), ComboBox1->lineEdit()})
        keepOnOneLine(field);
    return page;
}

QWidget* TForm2::createCodePage()
{
    auto* page = named(new QWidget, "TabSheet2");
    QFont codeFont(QStringLiteral("Courier New"));
    codeFont.setStyleHint(QFont::TypeWriter);
    codeFont.setPixelSize(13);
    QFont captionFont = font();
    captionFont.setPixelSize(13);

    auto snippet = [&](const char* box, const QString& title, const char* label, const QString& caption,
                       const char* viewer, CodeView::Language language, const char* button) {
        auto* frame = new SnippetBox(SnippetBox::Arrangement::Beside, title, caption, language,
                                     QStringLiteral("Copy to clipboard"), QIcon(QStringLiteral(":/builder/save.svg")),
                                     page);
        frame->setNames(QLatin1String(box), QLatin1String(label), QLatin1String(viewer), QLatin1String(button));
        frame->caption()->setFont(captionFont);
        return frame;
    };
    auto* headBox = snippet("GroupBox6", QStringLiteral(" JavaScript Code to be placed inside <HEAD> ... </HEAD> part of HTML file: "),
                            "JvAppearingLabel4",
                            QStringLiteral("Copy and paste this code \nbetween <head> and \n</head> tags of target\nHTML page"),
                            "SynMemo1", CodeView::Language::JavaScript, "dxButton5");
    headBox->setGeometry(2, 2, 556, 132);
    headBox->setCaptionPlace(46, 80);
    auto* bodyBox = snippet("GroupBox7",
                            QStringLiteral(" HTML Code for DropDown menu - to be placed in the <BODY> part of HTML Document:"),
                            "JvAppearingLabel1",
                            QStringLiteral("Copy and paste this code \nbetween <body> and \n</body> tags of target\n"
                                           "HTML page (where you\nwant to be the DropDown \nmenu)\n"),
                            "SynMemo2", CodeView::Language::Html, "dxButton4");
    bodyBox->setGeometry(2, 136, 556, 164);
    bodyBox->setCaptionPlace(44, 116);
    GroupBox6 = headBox;
    SynMemo1 = headBox->viewer();
    dxButton5 = headBox->button();
    JvAppearingLabel4 = headBox->caption();
    GroupBox7 = bodyBox;
    SynMemo2 = bodyBox->viewer();
    dxButton4 = bodyBox->button();
    JvAppearingLabel1 = bodyBox->caption();

    dxButton2 = pictureButton("dxButton2", QStringLiteral("Start Internal Editor"), ":/builder/load.svg", page);
    dxButton2->setGeometry(60, 306, 200, 25);
    dxButton3 = pictureButton("dxButton3", QStringLiteral("Create HTML Page  with this menu"), ":/builder/save.svg",
                              page);
    dxButton3->setGeometry(300, 306, 220, 25);

    connect(dxButton5, &QPushButton::clicked, this, &TForm2::JvHTButton3Click);
    connect(dxButton4, &QPushButton::clicked, this, &TForm2::JvHTButton4Click);
    connect(dxButton2, &QPushButton::clicked, this, &TForm2::JvHTButton6Click);
    connect(dxButton3, &QPushButton::clicked, this, &TForm2::JvHTButton5Click);

    JvAppearingLabel4->startSliding();
    JvAppearingLabel1->startSliding();
    return page;
}

void TForm2::setAboutBox(TForm1* about)
{
    m_about = about;
}

// Each control writes its own part of the menu; the model's change queues
// the preview.
void TForm2::connectModel()
{
    connect(m_menu, &MenuModel::changed, this, &TForm2::queuePreview);
    connect(m_menu, &MenuModel::changed, this, &TForm2::updateProblems);
    connect(ValueListEditor1, &EntryGrid::changed, this, [this] {
        ValueListEditor1->syncRowCount();
        m_menu->setEntries(ValueListEditor1->entries());
    });
    connect(LabeledEdit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_menu->setMenuName(bytesFromText(text)); });
    connect(m_colorRow, &ColorRow::changed, this, [this] {
        m_menu->updateStyle([this](core::MenuStyle& style) {
            style.ColorEnabled = m_colorRow->isTicked();
            style.Color = bytesFromText(m_colorRow->text());
        });
    });
    connect(m_backgroundRow, &ColorRow::changed, this, [this] {
        m_menu->updateStyle([this](core::MenuStyle& style) {
            style.BackgroundEnabled = m_backgroundRow->isTicked();
            style.Background = bytesFromText(m_backgroundRow->text());
        });
    });
    // Every text the field shows counts, an empty one too.
    connect(JvSpinEdit1, &SpinField::textChanged, this, [this](const QString& text) {
        m_menu->updateStyle([&text](core::MenuStyle& style) { style.Width = bytesFromText(text); });
    });
    connect(ComboBox1, &QComboBox::editTextChanged, this, [this](const QString& text) {
        m_menu->updateStyle([&text](core::MenuStyle& style) { style.FontWeight = bytesFromText(text); });
    });

    // The controls' first texts.
    m_menu->setEntries(ValueListEditor1->entries());
    m_menu->setMenuName(bytesFromText(LabeledEdit1->text()));
    m_menu->updateStyle([this](core::MenuStyle& style) { style.Width = bytesFromText(JvSpinEdit1->text()); });
    m_menu->markUnmodified();

    // A warning mark inside each menu field, shown while it has a problem.
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"MenuName", LabeledEdit1},
        {"Color", findChild<QLineEdit*>(QStringLiteral("Edit1"))},
        {"Background", findChild<QLineEdit*>(QStringLiteral("Edit2"))},
        {"Width", JvSpinEdit1->findChild<QLineEdit*>()},
        {"FontWeight", ComboBox1->lineEdit()},
    };
    for (const auto& [field, edit] : fields) {
        if (!edit)
            continue;
        QAction* mark = edit->addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                        QLineEdit::TrailingPosition);
        mark->setObjectName(QStringLiteral("ProblemMark") + QLatin1String(field));
        mark->setVisible(false);
        m_fieldMarks.emplace_back(field, mark);
    }
    updateProblems();
}

void TForm2::updateProblems()
{
    m_problems = core::CheckMenu(m_menu->definition());
    std::vector<EntryGrid::CellProblem> cells;
    std::vector<std::pair<std::string, QString>> fields;
    for (const core::MenuProblem& problem : m_problems) {
        const QString text = QString::fromStdString(problem.Message);
        if (problem.Entry >= 0)
            cells.push_back({problem.Entry, problem.Field == "URL" ? 1 : 0, text});
        else
            fields.emplace_back(problem.Field, text);
    }
    ValueListEditor1->setProblems(cells);
    for (const auto& [field, mark] : m_fieldMarks) {
        QString text;
        for (const auto& [name, message] : fields)
            if (name == field)
                text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + message;
        mark->setToolTip(text);
        mark->setVisible(!text.isEmpty());
    }
    const auto count = m_problems.size();
    ProblemsLabel1->setVisible(count != 0);
    if (count != 0) {
        ProblemsLabel1->setText(count == 1 ? QStringLiteral("1 problem") : QStringLiteral("%1 problems").arg(count));
        ProblemsLabel1->setToolTip(QString::fromStdString(m_problems.front().Message));
    }
}

QWidget* TForm2::fieldWidget(const std::string& field) const
{
    if (field == "MenuName")
        return LabeledEdit1;
    if (field == "Color")
        return findChild<QLineEdit*>(QStringLiteral("Edit1"));
    if (field == "Background")
        return findChild<QLineEdit*>(QStringLiteral("Edit2"));
    if (field == "Width")
        return JvSpinEdit1;
    if (field == "FontWeight")
        return ComboBox1;
    return nullptr;
}

void TForm2::ProblemsLabel1Click()
{
    if (m_problems.empty())
        return;
    const core::MenuProblem& first = m_problems.front();
    if (first.Entry >= 0) {
        const int column = first.Field == "URL" ? 1 : 0;
        ValueListEditor1->setCurrentIndex(ValueListEditor1->model()->index(first.Entry, column));
        ValueListEditor1->setFocus();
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
    options.filter = QStringLiteral("HTML Files (*.htm *.html)|*.htm;*.html|All Files (*.*)|*.*");
    const QString fileName = Dialogs::openFileName(this, options);
    if (fileName.isEmpty())
        return;
    std::vector<core::PageMenu> menus;
    try {
        menus = core::MenusFromPage(core::ReadWholeFile(toPath(fileName)));
    } catch (const core::FileError& error) {
        showError(QString::fromLocal8Bit(error.what()));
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
    if (menu.Entries.empty())
        menu.Entries.push_back({});
    showMenu(menu);
}

const core::MenuDefinition& TForm2::currentDefinition() const { return m_menu->definition(); }

void TForm2::queuePreview()
{
    if (m_previewQueued || PreviewFile.isEmpty())
        return;
    m_previewQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_previewQueued)
                rechangeit();
        },
        Qt::QueuedConnection);
}

void TForm2::rechangeit()
{
    m_previewQueued = false;
    if (PreviewFile.isEmpty())
        return;
    const std::string page = core::BuildPreviewPage(m_menu->definition());
    const QByteArray bytes(page.data(), qsizetype(page.size()));

    // In the program folder, or in the user's own folder where the program
    // folder cannot take it; the base address stays the same.
    try {
        PreviewFile = WritePreviewFile(m_location, QStringLiteral("tempfile.tmp"), bytes);
    } catch (const std::runtime_error& error) {
        // The preview keeps the last page it could show.
        showError(QString::fromLocal8Bit(error.what()));
        return;
    }
    emit previewWritten();
    // The view patches the page it shows where it can, and loads it where
    // not: among others when the page's head, with its script, changed.
    WebBrowser1->showMenuPage(bytes, m_location.baseUrl(QStringLiteral("tempfile.tmp")),
                              bytes.left(bytes.indexOf("</head>")));
}

void TForm2::showError(const QString& message)
{
    Dialogs::error(this, QStringLiteral("Valtrove"), Application::ErrorText(message));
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
}

void TForm2::closeEvent(QCloseEvent* event)
{
    if (!mayReplaceMenu()) {
        event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
}

void TForm2::FormClose()
{
    RemovePreviewFile(PreviewFile);
}

void TForm2::onPageChanged(int index)
{
    if (index == 0)
        TabSheet1Enter();
    else
        TabSheet2Enter();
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
    // The captions slide in while the page is hidden; shown early, they stand still.
    JvAppearingLabel4->finishSliding();
    JvAppearingLabel1->finishSliding();
    const core::MenuDefinition& menu = m_menu->definition();
    const std::string head = core::BuildHeadCode();
    const std::string body = core::BuildBodyCode(menu);
    SynMemo1->setTextBytes(QByteArray(head.data(), qsizetype(head.size())));
    SynMemo2->setTextBytes(QByteArray(body.data(), qsizetype(body.size())));
}

void TForm2::dxButton15Click()
{
    PageControl1->setCurrentIndex(PageControl1->currentIndex() == 1 ? 0 : 1);
}

void TForm2::CreateMenuMode1Click() { PageControl1->setCurrentIndex(0); }
void TForm2::ViewCode1Click() { PageControl1->setCurrentIndex(1); }
void TForm2::Exit1Click() { close(); }
void TForm2::Help2Click() { ShowHelp(); }

void TForm2::About1Click()
{
    if (!m_about)
        m_about = new TForm1(this);
    m_about->exec();
}

void TForm2::SaveMenuSettings1Click() { saveMenu(); }

// True when the menu was written.
bool TForm2::saveMenu()
{
    const QString fileName = Dialogs::saveFileName(this, projectDialog(QStringLiteral("Save Menu Project")));
    if (fileName.isEmpty())
        return false;
    try {
        core::SaveProject(m_menu->definition(), toPath(fileName));
    } catch (const core::FileError& error) {
        showError(QString::fromLocal8Bit(error.what()));
        return false;
    }
    m_menu->markUnmodified();
    return true;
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
    const QString fileName = Dialogs::openFileName(this, projectDialog(QStringLiteral("Load Project")));
    if (fileName.isEmpty())
        return;
    // Read completely first: a file that cannot be read changes nothing.
    core::ProjectData data;
    try {
        data = core::LoadProject(toPath(fileName));
    } catch (const core::FileError& error) {
        showError(QString::fromLocal8Bit(error.what()));
        return;
    }
    showMenu(core::DefinitionFromProject(data));
    m_menu->markUnmodified();
}

// Puts `menu` into the controls; they pass it on to the model, so the model
// holds what they show.
void TForm2::showMenu(const core::MenuDefinition& menu)
{
    m_colorRow->setState(menu.Style.ColorEnabled, textFromBytes(menu.Style.Color));
    m_backgroundRow->setState(menu.Style.BackgroundEnabled, textFromBytes(menu.Style.Background));
    JvSpinEdit1->setText(textFromBytes(menu.Style.Width));
    ComboBox1->setEditText(textFromBytes(menu.Style.FontWeight));
    LabeledEdit1->setText(textFromBytes(menu.MenuName));
    // Entry by entry, not as "Item=URL" lines: a caption read from a page
    // may hold "=".
    std::vector<core::MenuEntry> entries;
    entries.reserve(menu.Entries.size());
    for (const core::MenuEntry& entry : menu.Entries)
        entries.push_back({bytesFromText(textFromBytes(entry.Item)), bytesFromText(textFromBytes(entry.URL))});
    ValueListEditor1->setEntries(std::move(entries));
}

void TForm2::Button3Click() { m_backgroundRow->setText(QStringLiteral("transparent")); }

void TForm2::Button6Click() { JvSpinEdit1->setText(QStringLiteral("0")); }

void TForm2::JvHTButton2Click()
{
    m_colorRow->clear();
    m_backgroundRow->clear();
    JvSpinEdit1->setText(QStringLiteral("0"));
    ComboBox1->setEditText(QString());
}

void TForm2::JvHTButton3Click()
{
    SynMemo1->selectAll();
    QGuiApplication::clipboard()->setText(SynMemo1->wholeText());
}

void TForm2::JvHTButton4Click()
{
    SynMemo2->selectAll();
    QGuiApplication::clipboard()->setText(SynMemo2->wholeText());
}

void TForm2::openEditor(bool withPage)
{
    auto* editor = new TForm4(this, m_location);
    editor->SetSidePanelVisible(true);
    editor->SetHeadCode(SynMemo1->textBytes());
    editor->SetBodyCode(SynMemo2->textBytes());
    if (withPage) {
        const std::string page = core::BuildPreviewPage(m_menu->definition());
        editor->SetDocumentText(QByteArray(page.data(), qsizetype(page.size())));
    }
    editor->ShowModal();
    editor->close();
    delete editor;
}

void TForm2::JvHTButton6Click() { openEditor(false); }
void TForm2::JvHTButton5Click() { openEditor(true); }

}  // namespace valtrove::ui
