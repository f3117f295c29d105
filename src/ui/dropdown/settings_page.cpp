/*
 * Builds the page that edits a menu's entries, name and CSS style beside a preview, and keeps it
 * in step with a MenuModel. Edits of the name and style go to the model through setMenuName and
 * updateStyle; when the model reports headChanged, showHead writes its values into those controls.
 * The entries go through an EntryTableModel that the grid shows. Problems come in separately
 * through showProblems, which spreads them over the grid's cells, marks inside the fields and a
 * summary button below the preview. The controls and their sessions must exist before the model is
 * connected, and the marks are added last.
 */
#include "ui/dropdown/settings_page.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/code_generator.h"
#include "ui/dropdown/builder_parts.h"
#include "ui/dropdown/color_row.h"
#include "ui/dropdown/entry_table_model.h"
#include "ui/dropdown/menu_model.h"
#include "ui/dropdown/problems_list.h"
#include "ui/widgets/entry_grid.h"
#include "ui/widgets/html_view.h"
#include "ui/widgets/line_edit_session.h"
#include "ui/widgets/one_line.h"
#include "ui/widgets/spin_field.h"
#include "ui/widgets/text_codec.h"
#include "ui/widgets/theme.h"

namespace valtrove::ui {

// The order matters: connectModel attaches handlers to the controls and fills them, so
// createControls has to have made them all.
SettingsPage::SettingsPage(MenuModel* menu, std::function<ColorPicker*()> picker, HtmlView* preview, QWidget* parent)
    : QWidget(parent)
    , m_menu(menu)
{
    setObjectName(QStringLiteral("TabSheet1"));
    createControls(picker, preview);
    connectModel();
}

// Creates the widgets, then arranges them, then makes the edit sessions. Texts set here reach no
// model handler, since connectModel has not run yet; showHead replaces them with the model's
// values afterwards.
void SettingsPage::createControls(const std::function<ColorPicker*()>& picker, HtmlView* preview)
{
    // A view of the menu's entries: every change goes through the model.
    ValueListEditor1 = named(new EntryGrid(new EntryTableModel(m_menu, this), this), "ValueListEditor1");

    SpeedButton2 = flatPictureButton("SpeedButton2", ":/builder/add.svg", QStringLiteral("Add an entry"), this);
    SpeedButton2->setMinimumSize(28, 27);
    connect(SpeedButton2, &QToolButton::clicked, ValueListEditor1, &EntryGrid::addEntry);
    SpeedButton3 = flatPictureButton("SpeedButton3", ":/builder/delete.svg", QStringLiteral("Delete the current entry"),
                                     this);
    SpeedButton3->setMinimumSize(28, 27);
    connect(SpeedButton3, &QToolButton::clicked, ValueListEditor1, &EntryGrid::deleteEntry);
    MoveUpButton1 = flatPictureButton("MoveUpButton1", ":/builder/up.svg",
                                      QStringLiteral("Move the current entry up (Ctrl+Up)"), this);
    MoveUpButton1->setMinimumSize(28, 27);
    MoveUpButton1->setAccessibleName(QStringLiteral("Move entry up"));
    connect(MoveUpButton1, &QToolButton::clicked, ValueListEditor1, &EntryGrid::moveEntryUp);
    MoveDownButton1 = flatPictureButton("MoveDownButton1", ":/builder/down.svg",
                                        QStringLiteral("Move the current entry down (Ctrl+Down)"), this);
    MoveDownButton1->setMinimumSize(28, 27);
    MoveDownButton1->setAccessibleName(QStringLiteral("Move entry down"));
    connect(MoveDownButton1, &QToolButton::clicked, ValueListEditor1, &EntryGrid::moveEntryDown);

    GroupBox1 = named(new QGroupBox(QStringLiteral("Preview"), this), "GroupBox1");
    WebBrowser1 = named(preview, "WebBrowser1");
    // The preview is made by the caller, but from here the group box is its parent and deletes it
    // along with its other children. The caller's pointer is good only as long as this page lives.
    WebBrowser1->setParent(GroupBox1);
    // Room for a menu of 180 pixels with its Go button on one line, below
    // which the window does not shrink the preview, whatever the style
    // makes of the controls beside it.
    WebBrowser1->setMinimumSize(250, 48);
    auto* previewLayout = new QVBoxLayout(GroupBox1);
    previewLayout->setContentsMargins(4, 2, 4, 4);
    previewLayout->addWidget(WebBrowser1);
    // A flat button made to look like a line of text, so that it can be clicked and reached by
    // keyboard. It stays hidden until showProblems has something to report.
    ProblemsLabel1 = named(new QPushButton(GroupBox1), "ProblemsLabel1");
    ProblemsLabel1->setFlat(true);
    ProblemsLabel1->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    ProblemsLabel1->setStyleSheet(QStringLiteral("text-align: left; padding: 0px;"));
    ProblemsLabel1->setCursor(Qt::PointingHandCursor);
    ProblemsLabel1->hide();
    previewLayout->addWidget(ProblemsLabel1);
    connect(ProblemsLabel1, &QPushButton::clicked, this, &SettingsPage::problemsClicked);

    GroupBox2 = named(new QGroupBox(QStringLiteral(" CSS Class Settings: "), this), "GroupBox2");

    // The colour and the background rows: tick and text, picker, swatch, clear.
    const auto newSession = [menu = m_menu] { return menu->newSession(); };
    // The names in braces are the object names of the row's parts. The lookups of Button1 and
    // Button4 below depend on them and use the result without a null check, so a name changed here
    // must be changed there too.
    colorRow = new ColorRow(QStringLiteral("Colo&r:"), QStringLiteral("Pick the text colour"),
                            {"CheckBox1", "Edit1", "SpeedButton1", "dfsColorButton1", "Button1"}, picker, newSession,
                            GroupBox2);
    backgroundRow = new ColorRow(QStringLiteral("&Background:"), QStringLiteral("Pick the background"),
                                 {"CheckBox2", "Edit2", "SpeedButton4", "dfsColorButton2", "Button4"}, picker,
                                 newSession, GroupBox2);
    // The two clear buttons answer to different letters.
    colorRow->findChild<QPushButton*>(QStringLiteral("Button1"))->setText(QStringLiteral("&clear"));
    backgroundRow->findChild<QPushButton*>(QStringLiteral("Button4"))->setText(QStringLiteral("cle&ar"));
    // The Alt letters of the captions set in this method are all different: r, b, c, a, t, i, d,
    // g, m and n. A new caption needs a letter outside that set, or Alt with that letter only
    // moves between the two.
    Button3 = named(new QPushButton(QStringLiteral("&transparent"), GroupBox2), "Button3");
    SetLeastSize(Button3, {0, 23});

    Label1 = named(new QLabel(QStringLiteral("W&idth:"), GroupBox2), "Label1");
    JvSpinEdit1 = named(new SpinField(GroupBox2), "JvSpinEdit1");
    SetLeastSize(JvSpinEdit1, {64, 22});
    JvSpinEdit1->setText(QStringLiteral("0"));
    Label1->setBuddy(JvSpinEdit1);
    Button6 = named(new QPushButton(QStringLiteral("&default"), GroupBox2), "Button6");
    SetLeastSize(Button6, {48, 23});

    Label3 = named(new QLabel(QStringLiteral(" font-wei&ght: "), GroupBox2), "Label3");
    ComboBox1 = named(new QComboBox(GroupBox2), "ComboBox1");
    ComboBox1->setEditable(true);
    SetLeastSize(ComboBox1, {0, 22});
    // Without this, pressing Enter would add whatever was typed to the list of suggestions.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& weight : core::FontWeightSuggestions())
        ComboBox1->addItem(QString::fromStdString(weight));
    // Adding the first item to an empty combo box selects it, which would show a font weight the
    // menu does not have. Clearing the index and then the edit text leaves the field blank.
    ComboBox1->setCurrentIndex(-1);
    Label3->setBuddy(ComboBox1);
    ComboBox1->setEditText(QString());
    // The completer comes with the editable line edit, so setEditable(true) has to run before
    // these calls.
    ComboBox1->completer()->setCompletionMode(QCompleter::InlineCompletion);
    ComboBox1->completer()->setCaseSensitivity(Qt::CaseInsensitive);

    Button2 = named(new QPushButton(QStringLiteral("Re&move CSS Settings"), GroupBox2), "Button2");
    SetLeastSize(Button2, {0, 21});

    // Captions on the left, lined up with the colour rows' ticks; fields
    // on the right.
    auto* styleGrid = new QGridLayout(GroupBox2);
    styleGrid->setContentsMargins(8, 4, 8, 4);
    styleGrid->setHorizontalSpacing(2);
    styleGrid->setVerticalSpacing(4);
    // The widest caption decides for all four rows. With hints of 60, 80, 40 and 75 every caption
    // gets 80. The colour rows need to be told, because each draws its caption inside itself and
    // spans both grid columns; the other rows get the width from column 0.
    const int captionWidth = std::max({colorRow->captionHint(), backgroundRow->captionHint(),
                                       Label1->sizeHint().width(), Label3->sizeHint().width()});
    for (ColorRow* row : {colorRow, backgroundRow})
        row->setCaptionWidth(captionWidth);
    styleGrid->setColumnMinimumWidth(0, captionWidth);
    styleGrid->setColumnStretch(1, 1);
    styleGrid->addWidget(colorRow, 0, 0, 1, 2);
    styleGrid->addWidget(backgroundRow, 1, 0, 1, 2);
    styleGrid->addWidget(Button3, 2, 1);
    styleGrid->addWidget(Label1, 3, 0);
    auto* widthRow = new QHBoxLayout;
    widthRow->setSpacing(2);
    widthRow->addWidget(JvSpinEdit1, 1);
    widthRow->addWidget(Button6);
    styleGrid->addLayout(widthRow, 3, 1);
    styleGrid->addWidget(Label3, 4, 0);
    styleGrid->addWidget(ComboBox1, 4, 1);
    styleGrid->addWidget(Button2, 5, 0, 1, 2);
    // The style settings keep the width they ask for, so the window's
    // minimum holds them and the preview beside them.
    GroupBox2->setMinimumWidth(GroupBox2->sizeHint().width());

    LabeledEdit1Label = named(new QLabel(QStringLiteral("Menu &Name:"), this), "LabeledEdit1Label");
    LabeledEdit1Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabeledEdit1 = named(new QLineEdit(QStringLiteral("DropMenu1"), this), "LabeledEdit1");
    SetLeastSize(LabeledEdit1, {130, 21});
    LabeledEdit1Label->setBuddy(LabeledEdit1);

    XPGroupBox3 = named(new QGroupBox(this), "XPGroupBox3");
    XPGroupBox3->setMinimumWidth(154);
    auto* notice = named(
        new QLabel(QStringLiteral("Ostrel Valtrove \nVersion 2.0\n\u00A9 2026 Ostrel Software"), XPGroupBox3),
        "Label2");
    notice->setAlignment(Qt::AlignCenter);
    // Greyed as placeholders are, in whatever palette.
    notice->setForegroundRole(QPalette::PlaceholderText);
    auto* noticeLayout = new QVBoxLayout(XPGroupBox3);
    noticeLayout->setContentsMargins(4, 4, 4, 4);
    noticeLayout->addWidget(notice);

    // On the left the grid with its add and delete buttons, the preview
    // below: both take the room. On the right the style group, the menu's
    // name and the notice.
    auto* gridButtons = new QVBoxLayout;
    gridButtons->setSpacing(2);
    gridButtons->addWidget(SpeedButton2);
    gridButtons->addWidget(SpeedButton3);
    gridButtons->addWidget(MoveUpButton1);
    gridButtons->addWidget(MoveDownButton1);
    gridButtons->addStretch(1);
    auto* gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(1, 0, 0, 0);
    gridRow->setSpacing(2);
    gridRow->addWidget(ValueListEditor1, 1);
    gridRow->addLayout(gridButtons);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    // The numbers are stretch factors, not pixels: of 333 pixels to share, the grid row gets 245
    // and the preview 88, as long as the minimum sizes allow it.
    left->addLayout(gridRow, 245);  // the classic 245 : 88 share
    left->addWidget(GroupBox1, 88);
    auto* name = new QHBoxLayout;
    name->setSpacing(3);
    name->addWidget(LabeledEdit1Label);
    name->addWidget(LabeledEdit1, 1);
    auto* notices = new QHBoxLayout;
    notices->addStretch(1);
    notices->addWidget(XPGroupBox3);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(GroupBox2);
    right->addLayout(name);
    right->addLayout(notices);
    right->addStretch(1);
    auto* pageLayout = new QHBoxLayout(this);
    pageLayout->setContentsMargins(0, 2, 2, 2);
    pageLayout->setSpacing(6);
    // Only the left side has a stretch factor, so extra window width goes to the grid and the
    // preview while the style settings keep theirs.
    pageLayout->addLayout(left, 1);
    pageLayout->addLayout(right);

    connect(Button3, &QPushButton::clicked, this, &SettingsPage::makeBackgroundTransparent);
    connect(Button6, &QPushButton::clicked, this, &SettingsPage::resetWidth);
    connect(Button2, &QPushButton::clicked, this, &SettingsPage::removeStyle);
    // The width field takes digits and signs only, so no break gets in there.
    for (QLineEdit* field : {LabeledEdit1, colorRow->textField(), backgroundRow->textField(), ComboBox1->lineEdit()})
        keepOnOneLine(field);
    // Typing into a field from the moment it takes the focus to the moment
    // it loses it is one step.
    m_nameSession = new LineEditSession(LabeledEdit1, newSession);
    // The session watches the combo box's inner line edit, since that is the widget the user types
    // in.
    m_fontWeightSession = new LineEditSession(ComboBox1->lineEdit(), newSession);
    // The spin field's editor is looked up as a child and may not be found. No width session is
    // made then, and connectModel passes 0 in place of its id.
    if (auto* widthField = JvSpinEdit1->findChild<QLineEdit*>())
        m_widthSession = new LineEditSession(widthField, newSession, JvSpinEdit1);
}

// Each control asks the model for its own change; the model's reports show
// the name and the style in the controls.
void SettingsPage::connectModel()
{
    connect(m_menu, &MenuModel::headChanged, this, &SettingsPage::showHead);
    // textEdited leaves out changes made with setText, so showHead can write the name without
    // sending it back to the model.
    connect(LabeledEdit1, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_menu->setMenuName(bytesFromText(text), m_nameSession->id()); });
    // The tick and the text arrive together and are stored in one update, so the model does not
    // pass through a state where only one of them has changed. The inner function captures by
    // reference and must run before updateStyle returns.
    connect(colorRow, &ColorRow::edited, this, [this](bool ticked, const QString& text, int session) {
        m_menu->updateStyle(
            [&](core::MenuStyle& style) {
                style.ColorEnabled = ticked;
                style.Color = bytesFromText(text);
            },
            QStringLiteral("Color"), core::MenuField::Color, session);
    });
    connect(backgroundRow, &ColorRow::edited, this, [this](bool ticked, const QString& text, int session) {
        m_menu->updateStyle(
            [&](core::MenuStyle& style) {
                style.BackgroundEnabled = ticked;
                style.Background = bytesFromText(text);
            },
            QStringLiteral("Background"), core::MenuField::Background, session);
    });
    // Every text the field shows counts, an empty one too. Shown from the
    // model, the text is the model's already, which changes nothing.
    connect(JvSpinEdit1, &SpinField::textChanged, this, [this](const QString& text) {
        m_menu->updateStyle([&text](core::MenuStyle& style) { style.Width = bytesFromText(text); },
                            QStringLiteral("Width"), core::MenuField::Width, m_widthSession ? m_widthSession->id() : 0);
    });
    // Unlike textEdited, this signal is also raised by setEditText and by picking a suggestion
    // from the list. Picking needs no handler of its own for that reason, and a text set by
    // showHead passes through here as well.
    connect(ComboBox1, &QComboBox::editTextChanged, this, [this](const QString& text) {
        m_menu->updateStyle([&text](core::MenuStyle& style) { style.FontWeight = bytesFromText(text); },
                            QStringLiteral("Font Weight"), core::MenuField::FontWeight, m_fontWeightSession->id());
    });
    // Fills the controls once by hand, since no report has come yet. The marks follow and start
    // out hidden.
    showHead();
    addFieldMarks();
}

// A warning mark inside each menu field, shown while it has a problem.
void SettingsPage::addFieldMarks()
{
    using core::MenuField;
    const std::pair<MenuField, QLineEdit*> fields[] = {
        {MenuField::MenuName, LabeledEdit1},
        {MenuField::Color, colorRow->textField()},
        {MenuField::Background, backgroundRow->textField()},
        {MenuField::Width, JvSpinEdit1->findChild<QLineEdit*>()},
        {MenuField::FontWeight, ComboBox1->lineEdit()},
    };
    for (const auto& [field, edit] : fields) {
        // The width editor comes from findChild and can be null; that field then simply has no
        // mark.
        if (!edit)
            continue;
        // The line edit owns the action it creates here, so the pointer kept in m_fieldMarks stays
        // valid as long as the field exists.
        QAction* mark = edit->addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                        QLineEdit::TrailingPosition);
        const std::string_view name = core::FieldName(field);
        // A string_view need not end in a null character, so its length is passed along with the
        // data.
        mark->setObjectName(QStringLiteral("ProblemMark") + QLatin1String(name.data(), qsizetype(name.size())));
        mark->setVisible(false);
        // The mark starts with an empty text, which matches its hidden state, and with -1 for no
        // level shown yet, so the first showProblems gives it an icon.
        m_fieldMarks.push_back({field, mark, {}, -1});
    }
}

// Copies the name and style from the model into the controls. The texts are compared first because
// setting one moves the cursor to the end, which would disturb someone typing in the middle of it.
// For the width and font weight the comparison also avoids a needless change signal.
void SettingsPage::showHead()
{
    const core::MenuDefinition& menu = m_menu->definition();
    const QString name = textFromBytes(menu.MenuName);
    if (LabeledEdit1->text() != name)
        LabeledEdit1->setText(name);
    colorRow->showColor(menu.Style.ColorEnabled, textFromBytes(menu.Style.Color));
    backgroundRow->showColor(menu.Style.BackgroundEnabled, textFromBytes(menu.Style.Background));
    const QString width = textFromBytes(menu.Style.Width);
    if (JvSpinEdit1->text() != width)
        JvSpinEdit1->setText(width);
    const QString fontWeight = textFromBytes(menu.Style.FontWeight);
    if (ComboBox1->currentText() != fontWeight)
        ComboBox1->setEditText(fontWeight);
}

// Replaces everything shown about problems with the given list; an empty list clears the cells,
// hides the marks and hides the summary. One pass sorts the problems into those of entries, sent
// to the grid, and those of menu fields, matched to the marks below.
void SettingsPage::showProblems(const std::vector<core::MenuProblem>& problems)
{
    std::vector<EntryGrid::CellProblem> cells;
    // These point into the caller's vector, which is not changed during the call, so they stay
    // valid until the end of it.
    std::vector<const core::MenuProblem*> fields;
    std::size_t notes = 0;
    const core::MenuProblem* first = nullptr;  // the first error or warning, else the first note
    for (const core::MenuProblem& problem : problems) {
        const QString text = QString::fromStdString(problem.Message);
        // An entry's problem goes to column 1 when it is about the URL and to column 0 for every
        // other field. focusProblem uses the same rule, so the focus lands on the cell that was
        // marked.
        if (problem.Entry >= 0)
            cells.push_back({problem.Entry, problem.Field == core::MenuField::URL ? 1 : 0, text, problem.Level});
        else
            fields.push_back(&problem);
        const bool note = problem.Level == core::ProblemLevel::Note;
        notes += note ? 1 : 0;
        if (!first || (!note && first->Level == core::ProblemLevel::Note))
            first = &problem;
    }
    ValueListEditor1->setProblems(cells);
    for (FieldMark& mark : m_fieldMarks) {
        QString text;
        // Starting from Note, std::min keeps the gravest level, because Error sorts before Warning
        // and Warning before Note. A field with a note and an error gets both messages on separate
        // lines and the error's icon. A problem of a field without a mark here appears in the
        // summary alone.
        auto level = core::ProblemLevel::Note;
        for (const core::MenuProblem* problem : fields) {
            if (problem->Field != mark.field)
                continue;
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(problem->Message);
            level = std::min(level, problem->Level);
        }
        // Only what changed is set: each change repaints the field, and
        // this runs on every keystroke.
        if (mark.text != text) {
            mark.action->setToolTip(text);
            mark.text = text;
        }
        if (mark.level != int(level)) {
            mark.action->setIcon(EntryGrid::problemIcon(level));
            mark.level = int(level);
        }
        mark.action->setVisible(!text.isEmpty());
    }
    // Errors and warnings are counted as problems, notes apart.
    const auto count = problems.size() - notes;
    // Three warnings and one note give "3 problems, 1 note"; a single note gives just "1 note", as
    // a count of zero adds no part. Notes are among the counted problems, so the subtraction above
    // cannot go below zero.
    QStringList parts;
    if (count != 0)
        parts << (count == 1 ? QStringLiteral("1 problem") : QStringLiteral("%1 problems").arg(count));
    if (notes != 0)
        parts << (notes == 1 ? QStringLiteral("1 note") : QStringLiteral("%1 notes").arg(notes));
    // first is null exactly when the list is empty. The button then keeps its old text while
    // hidden, and gets a new one before it matters again.
    ProblemsLabel1->setVisible(first != nullptr);
    if (first) {
        ProblemsLabel1->setText(parts.join(QStringLiteral(", ")));
        // Every problem, gravest first; the icon of the gravest level.
        QStringList lines;
        // GravestFirst sorts a copy, so the caller's order is untouched. Using it together with
        // Describe makes the tooltip read the same as the rows of the popup list.
        for (const core::MenuProblem& problem : ProblemsList::GravestFirst(problems))
            lines << ProblemsList::Describe(problem);
        const QString tip = lines.join(QLatin1Char('\n'));
        if (ProblemsLabel1->toolTip() != tip)
            ProblemsLabel1->setToolTip(tip);
        if (m_problemsLevel != int(first->Level)) {
            ProblemsLabel1->setIcon(EntryGrid::problemIcon(first->Level));
            m_problemsLevel = int(first->Level);
        }
    }
}

// The one place that ties a menu field to its control. Null means that this page has no control
// for the field, as with Label and GoButtonText, and both holds and focusProblem depend on that
// answer. A new field on this page needs a case here and, to show a mark, a row in addFieldMarks.
QWidget* SettingsPage::fieldWidget(core::MenuField field) const
{
    switch (field) {
    case core::MenuField::MenuName:
        return LabeledEdit1;
    case core::MenuField::Color:
        return colorRow->textField();
    case core::MenuField::Background:
        return backgroundRow->textField();
    case core::MenuField::Width:
        return JvSpinEdit1;
    case core::MenuField::FontWeight:
        return ComboBox1;
    default:
        return nullptr;
    }
}

// Entry problems belong here whatever their field, because the grid is on this page. The rest are
// decided by fieldWidget.
bool SettingsPage::holds(const core::MenuProblem& problem) const
{
    return problem.Entry >= 0 || fieldWidget(problem.Field) != nullptr;
}

bool SettingsPage::focusProblem(const core::MenuProblem& problem)
{
    if (problem.Entry >= 0) {
        const int column = problem.Field == core::MenuField::URL ? 1 : 0;
        // The cell is made current before the grid takes the focus, so the keyboard starts at the
        // problem: Entry 2 with the URL field goes to row 2, column 1, both counted from zero.
        ValueListEditor1->setCurrentIndex(ValueListEditor1->model()->index(problem.Entry, column));
        ValueListEditor1->setFocus();
        return true;
    }
    // Reached only for problems of the menu itself. If the field has no control here, the focus
    // stays where it was and the caller learns it from the false.
    QWidget* field = fieldWidget(problem.Field);
    if (!field)
        return false;
    field->setFocus();
    return true;
}

// Goes to the first cell only if the grid has no current one; otherwise the user returns to the
// cell they left.
void SettingsPage::focusFirstCell()
{
    if (!ValueListEditor1->currentIndex().isValid())
        ValueListEditor1->setCurrentIndex(ValueListEditor1->model()->index(0, 0));
    ValueListEditor1->setFocus(Qt::OtherFocusReason);
}

// Sets the tick along with the text, so the background is switched on even if it was off. The
// controls are not touched here: they follow when the model reports the change to showHead.
void SettingsPage::makeBackgroundTransparent()
{
    m_menu->updateStyle(
        [](core::MenuStyle& style) {
            style.BackgroundEnabled = true;
            style.Background = "transparent";
        },
        QStringLiteral("Transparent Background"));
}

// The default width is the text "0", not an empty one, and is the same text the field is created
// with.
void SettingsPage::resetWidth()
{
    m_menu->updateStyle([](core::MenuStyle& style) { style.Width.assign(1, '0'); }, QStringLiteral("Default Width"));
}

// Resets all style values in a single updateStyle call, so the model gets one change under one
// name instead of one for each field. The width goes back to "0", as in resetWidth, while the
// other texts become empty. The menu's name and entries are left alone.
void SettingsPage::removeStyle()
{
    m_menu->updateStyle(
        [](core::MenuStyle& style) {
            style.ColorEnabled = false;
            style.Color.clear();
            style.BackgroundEnabled = false;
            style.Background.clear();
            style.Width.assign(1, '0');
            style.FontWeight.clear();
        },
        QStringLiteral("Remove CSS Settings"));
}

}  // namespace valtrove::ui
