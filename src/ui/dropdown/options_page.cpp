/*
 * Shows a menu's general options in line edits, combo boxes and check boxes, and writes the user's
 * changes to a MenuModel. A control's signal calls updateOptions with a small function that
 * changes one option, and whenever the model reports headChanged, showOptions copies the whole set
 * back into the controls. The signals used here come from user actions and not from setting a
 * control in code, so showing the options does not start another change. The page also tells
 * whether a reported problem belongs to one of its two text fields, and can put the focus there.
 */
#include "ui/dropdown/options_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include "ui/dropdown/builder_parts.h"
#include "ui/dropdown/menu_model.h"
#include "ui/widgets/line_edit_session.h"
#include "ui/widgets/one_line.h"
#include "ui/widgets/text_codec.h"

namespace valtrove::ui {

OptionsPage::OptionsPage(MenuModel* menu, QWidget* parent) : QWidget(parent), m_menu(menu)
{
    setObjectName(QStringLiteral("TabSheet3"));
    auto* form = new QFormLayout(this);
    MenuLabel1 = named(new QLineEdit(this), "MenuLabel1");
    form->addRow(QStringLiteral("Label for screen rea&ders:"), MenuLabel1);
    GoButtonText1 = named(new QLineEdit(this), "GoButtonText1");
    GoButtonText1->setPlaceholderText(QStringLiteral("no button"));
    form->addRow(QStringLiteral("Go b&utton:"), GoButtonText1);
    OpenIn1 = named(new QComboBox(this), "OpenIn1");
    // In the order of core::OpenIn.
    OpenIn1->addItems({QStringLiteral("the parent frame"), QStringLiteral("the whole window"),
                       QStringLiteral("this frame"), QStringLiteral("a new window or tab")});
    form->addRow(QStringLiteral("Open &in:"), OpenIn1);
    ShowPromptAgain1 = named(new QCheckBox(QStringLiteral("Show the prompt &again after a choice"), this),
                             "ShowPromptAgain1");
    form->addRow(QString(), ShowPromptAgain1);
    ScriptStyle1 = named(new QComboBox(this), "ScriptStyle1");
    // In the order of core::ScriptStyle.
    ScriptStyle1->addItems({QStringLiteral("In the page"),
                            QStringLiteral("In a separate file (for pages with a Content-Security-Policy)")});
    form->addRow(QStringLiteral("&Script:"), ScriptStyle1);
    NoScriptLinks1 = named(new QCheckBox(QStringLiteral("Lin&ks for visitors without script"), this), "NoScriptLinks1");
    form->addRow(QString(), NoScriptLinks1);
    MarkCurrent1 = named(new QCheckBox(tr("Show each page's own entry as &chosen"), this), "MarkCurrent1");
    MarkCurrent1->setToolTip(tr("In each page, the entry that leads to that page is the one the menu shows, and "
                                "its link is marked as the current page."));
    form->addRow(QString(), MarkCurrent1);
    for (QLineEdit* field : {MenuLabel1, GoButtonText1})
        keepOnOneLine(field);
    // Typing into a field from the moment it takes the focus to the moment
    // it loses it is one step.
    const auto newSession = [menu = m_menu] { return menu->newSession(); };
    // Each text field has a session of its own, whose id goes along with every edit of that field.
    // Both must exist before connectModel runs, because its handlers dereference them.
    m_labelSession = new LineEditSession(MenuLabel1, newSession);
    m_goButtonSession = new LineEditSession(GoButtonText1, newSession);
    connectModel();
}

// Each control asks the model for its own change; the model's reports show
// the options in the controls.
void OptionsPage::connectModel()
{
    connect(m_menu, &MenuModel::headChanged, this, &OptionsPage::showOptions);
    // textEdited is raised by typing but not by setText, so showOptions can fill the field without
    // coming back here. The inner function holds the text by reference and must therefore run
    // before updateOptions returns.
    connect(MenuLabel1, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_menu->updateOptions([&text](core::MenuOptions& options) { options.Label = bytesFromText(text); },
                              QStringLiteral("Label"), core::MenuField::Label, m_labelSession->id());
    });
    connect(GoButtonText1, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_menu->updateOptions([&text](core::MenuOptions& options) { options.GoButtonText = bytesFromText(text); },
                              QStringLiteral("Go Button"), core::MenuField::GoButtonText, m_goButtonSession->id());
    });
    // activated reports a choice made by the user, not one made with setCurrentIndex. The item's
    // position becomes the enum value: choosing "this frame" gives index 2 and stores OpenIn(2),
    // so adding or moving an item has to go with the enum.
    connect(OpenIn1, &QComboBox::activated, this, [this](int index) {
        m_menu->updateOptions([index](core::MenuOptions& options) { options.Target = core::OpenIn(index); },
                              QStringLiteral("Open In"));
    });
    // clicked, unlike toggled, stays quiet when showOptions calls setChecked. A check box or combo
    // box change is complete in one action, so no field or session id is passed with it.
    connect(ShowPromptAgain1, &QCheckBox::clicked, this, [this](bool on) {
        m_menu->updateOptions([on](core::MenuOptions& options) { options.ShowPromptAgain = on; },
                              QStringLiteral("Show Prompt Again"));
    });
    connect(ScriptStyle1, &QComboBox::activated, this, [this](int index) {
        m_menu->updateOptions([index](core::MenuOptions& options) { options.Script = core::ScriptStyle(index); },
                              QStringLiteral("Script"));
    });
    connect(NoScriptLinks1, &QCheckBox::clicked, this, [this](bool on) {
        m_menu->updateOptions([on](core::MenuOptions& options) { options.NoScriptLinks = on; },
                              QStringLiteral("Links Without Script"));
    });
    connect(MarkCurrent1, &QCheckBox::clicked, this, [this](bool on) {
        m_menu->updateOptions([on](core::MenuOptions& options) { options.MarkCurrent = on; }, tr("Own Entry Chosen"));
    });
    // Nothing has been reported yet at this point, so the first filling of the controls is asked
    // for directly.
    showOptions();
}

void OptionsPage::showOptions()
{
    const core::MenuOptions& options = m_menu->definition().Options;
    const QString label = textFromBytes(options.Label);
    // setText moves the cursor to the end and drops the selection and the field's undo history.
    // Comparing first lets someone typing in the middle of the text keep their place when a report
    // arrives.
    if (MenuLabel1->text() != label)
        MenuLabel1->setText(label);
    const QString goButton = textFromBytes(options.GoButtonText);
    if (GoButtonText1->text() != goButton)
        GoButtonText1->setText(goButton);
    OpenIn1->setCurrentIndex(int(options.Target));
    ShowPromptAgain1->setChecked(options.ShowPromptAgain);
    ScriptStyle1->setCurrentIndex(int(options.Script));
    NoScriptLinks1->setChecked(options.NoScriptLinks);
    MarkCurrent1->setChecked(options.MarkCurrent);
}

// A negative Entry marks a problem of the menu itself rather than of one of its entries. The combo
// boxes and check boxes are not matched, so a problem naming any other field gives false.
bool OptionsPage::holds(const core::MenuProblem& problem) const
{
    return problem.Entry < 0
           && (problem.Field == core::MenuField::Label || problem.Field == core::MenuField::GoButtonText);
}

// Accepts exactly the problems that holds accepts: an entry's problem is refused even if its Field
// is Label or GoButtonText. On false the focus has not moved, so the caller can try elsewhere.
bool OptionsPage::focusProblem(const core::MenuProblem& problem)
{
    QWidget* field = problem.Field == core::MenuField::Label          ? MenuLabel1
                     : problem.Field == core::MenuField::GoButtonText ? GoButtonText1
                                                                      : nullptr;
    if (!field || problem.Entry >= 0)
        return false;
    field->setFocus();
    return true;
}

}  // namespace valtrove::ui
