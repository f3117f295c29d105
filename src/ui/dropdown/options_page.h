#pragma once
// The builder's options page ("TabSheet3"): the menu's label for screen
// readers, a Go button, where a chosen page opens, showing the prompt
// again, where the menu's script goes, links for visitors without script,
// and each page's own entry shown as chosen. Each control asks the MenuModel for its own change, and the page
// shows the options as the model holds them.

#include <QWidget>

#include "core/menu_check.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace valtrove::ui {

class LineEditSession;
class MenuModel;

class OptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPage(MenuModel* menu, QWidget* parent = nullptr);

    // Whether the problem's field is on this page.
    bool holds(const core::MenuProblem& problem) const;
    // Puts the focus in the field the problem names; false for a field not
    // on this page.
    bool focusProblem(const core::MenuProblem& problem);

private:
    // Controls, named as their objectName.
    QLineEdit* MenuLabel1 = nullptr;
    QLineEdit* GoButtonText1 = nullptr;
    QComboBox* OpenIn1 = nullptr;
    QCheckBox* ShowPromptAgain1 = nullptr;
    QComboBox* ScriptStyle1 = nullptr;
    QCheckBox* NoScriptLinks1 = nullptr;
    QCheckBox* MarkCurrent1 = nullptr;

    void connectModel();
    // The options as the model holds them; a field already showing its
    // value is left alone.
    void showOptions();

    MenuModel* m_menu;
    LineEditSession* m_labelSession = nullptr;
    LineEditSession* m_goButtonSession = nullptr;
};

}  // namespace valtrove::ui
