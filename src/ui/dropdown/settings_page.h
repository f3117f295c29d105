#pragma once
// The builder's settings page ("TabSheet1"): the menu's entries with the
// preview below them, the style group and the menu's name. Each control asks
// the MenuModel for its own change, and the page shows the name and the
// style as the model holds them.

#include <QWidget>
#include <functional>
#include <vector>

#include "core/menu_check.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace valtrove::ui {

class ColorPicker;
class ColorRow;
class EntryGrid;
class HtmlView;
class LineEditSession;
class MenuModel;
class SpinField;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // The colour rows pick their colours with the picker `picker` gives;
    // the page shows the menu in `preview`, which it takes as its own.
    SettingsPage(MenuModel* menu, std::function<ColorPicker*()> picker, HtmlView* preview, QWidget* parent = nullptr);

    // The live preview under the entries.
    HtmlView* preview() const { return WebBrowser1; }
    // Marks the grid cells and the fields the problems name, and counts
    // them on the problems line under the preview.
    void showProblems(const std::vector<core::MenuProblem>& problems);
    // Whether the problem's cell or field is on this page.
    bool holds(const core::MenuProblem& problem) const;
    // Selects the grid cell or puts the focus in the field the problem
    // names; false for a field not on this page.
    bool focusProblem(const core::MenuProblem& problem);
    // The author starts with the entries: the grid's first cell becomes
    // current and takes the focus.
    void focusFirstCell();

    // "transparent": the background becomes transparent.
    void makeBackgroundTransparent();
    // "default": the width goes back to 0.
    void resetWidth();
    // "Remove CSS Settings": colours, width and font weight back to their
    // defaults in one step; the name and the entries stay.
    void removeStyle();

signals:
    // The problems line under the preview was clicked.
    void problemsClicked();

private:
    // Controls, named as their objectName.
    EntryGrid* ValueListEditor1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* MoveUpButton1 = nullptr;    // the current entry one up
    QToolButton* MoveDownButton1 = nullptr;  // and one down
    QGroupBox* GroupBox1 = nullptr;
    HtmlView* WebBrowser1 = nullptr;
    QPushButton* ProblemsLabel1 = nullptr;  // "N problems" under the preview
    QGroupBox* GroupBox2 = nullptr;
    ColorRow* colorRow = nullptr;       // CheckBox1, Edit1, SpeedButton1, dfsColorButton1, Button1
    ColorRow* backgroundRow = nullptr;  // CheckBox2, Edit2, SpeedButton4, dfsColorButton2, Button4
    QPushButton* Button3 = nullptr;
    QLabel* Label1 = nullptr;
    SpinField* JvSpinEdit1 = nullptr;
    QPushButton* Button6 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* LabeledEdit1Label = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;
    QWidget* XPGroupBox3 = nullptr;

    void createControls(const std::function<ColorPicker*()>& picker, HtmlView* preview);
    void connectModel();
    void addFieldMarks();
    // The name and the style as the model holds them. A control already
    // showing its value is left alone, so the caret of a field being typed
    // in stays where it is.
    void showHead();

    MenuModel* m_menu;
    LineEditSession* m_nameSession = nullptr;
    LineEditSession* m_fontWeightSession = nullptr;
    LineEditSession* m_widthSession = nullptr;
    // The control of the menu field `field`; null for a field not on this
    // page.
    QWidget* fieldWidget(core::MenuField field) const;

    // The warning mark inside each menu field's text box, by field, with
    // the tooltip and level it shows (-1 before it showed any).
    struct FieldMark {
        core::MenuField field;
        QAction* action = nullptr;
        QString text;
        int level = -1;
    };
    std::vector<FieldMark> m_fieldMarks;
    int m_problemsLevel = -1;  // the level the problems line's icon shows
};

}  // namespace valtrove::ui
