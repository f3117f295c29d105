/*
 * Gathers typed pointers to the widgets and actions of one builder window, so that a test can
 * drive them as plain fields instead of repeating a lookup by string. The work happens in the
 * constructor, which takes a finished form and runs one lookup for each field. After that the
 * struct is passive: it keeps no pointer to the form and never searches again.
 */
#pragma once
// The builder window's controls and commands, found by objectName once the
// window exists (before any editor opens inside it).

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "ui/widgets/code_view.h"
#include "ui/dropdown/dropdown.h"
#include "ui/widgets/entry_grid.h"
#include "ui/widgets/html_view.h"
#include "ui/widgets/sliding_label.h"
#include "ui/widgets/spin_field.h"
#include "ui/widgets/swatch_button.h"
#include "test_support.h"

namespace valtrove::test {

// Holds plain pointers and has no destructor, so it deletes nothing and a copy refers to the same
// controls. The pointers are good only while those controls exist: build a new instance for each
// new form, and don't use an old one after its form is destroyed.
struct BuilderControls {
    // The form is only read here, yet the fields are pointers to non-const, so a test can change
    // controls through them. Each initializer pairs a field with a lookup type and a name string.
    // The compiler checks the type against the field but not the string, so a renamed control
    // still compiles and shows up only at run time.
    explicit BuilderControls(const ui::TForm2* form)
        : Panel1(child<QLabel>(form, "Panel1"))
        , PageControl1(child<QTabWidget>(form, "PageControl1"))
        , dxButton1(child<QPushButton>(form, "dxButton1"))
        , dxButton6(child<QPushButton>(form, "dxButton6"))
        , dxButton15(child<QPushButton>(form, "dxButton15"))
        , ValueListEditor1(child<ui::EntryGrid>(form, "ValueListEditor1"))
        , SpeedButton2(child<QToolButton>(form, "SpeedButton2"))
        , SpeedButton3(child<QToolButton>(form, "SpeedButton3"))
        , WebBrowser1(child<ui::HtmlView>(form, "WebBrowser1"))
        , CheckBox1(child<QCheckBox>(form, "CheckBox1"))
        , Edit1(child<QLineEdit>(form, "Edit1"))
        , SpeedButton1(child<QToolButton>(form, "SpeedButton1"))
        , dfsColorButton1(child<ui::SwatchButton>(form, "dfsColorButton1"))
        , Button1(child<QPushButton>(form, "Button1"))
        , CheckBox2(child<QCheckBox>(form, "CheckBox2"))
        , Edit2(child<QLineEdit>(form, "Edit2"))
        , SpeedButton4(child<QToolButton>(form, "SpeedButton4"))
        , dfsColorButton2(child<ui::SwatchButton>(form, "dfsColorButton2"))
        , Button4(child<QPushButton>(form, "Button4"))
        , Button3(child<QPushButton>(form, "Button3"))
        , JvSpinEdit1(child<ui::SpinField>(form, "JvSpinEdit1"))
        , Button6(child<QPushButton>(form, "Button6"))
        , ComboBox1(child<QComboBox>(form, "ComboBox1"))
        , Button2(child<QPushButton>(form, "Button2"))
        , LabeledEdit1(child<QLineEdit>(form, "LabeledEdit1"))
        , SynMemo1(child<ui::CodeView>(form, "SynMemo1"))
        , dxButton5(child<QPushButton>(form, "dxButton5"))
        , JvAppearingLabel4(child<ui::SlidingLabel>(form, "JvAppearingLabel4"))
        , SynMemo2(child<ui::CodeView>(form, "SynMemo2"))
        , dxButton4(child<QPushButton>(form, "dxButton4"))
        , JvAppearingLabel1(child<ui::SlidingLabel>(form, "JvAppearingLabel1"))
        , dxButton2(child<QPushButton>(form, "dxButton2"))
        , dxButton3(child<QPushButton>(form, "dxButton3"))
        , LoadProject1(child<QAction>(form, "LoadProject1"))
        , SaveMenuSettings1(child<QAction>(form, "SaveMenuSettings1"))
        , Exit1(child<QAction>(form, "Exit1"))
        , CreateMenuMode1(child<QAction>(form, "CreateMenuMode1"))
        , ViewCode1(child<QAction>(form, "ViewCode1"))
        , Help2(child<QAction>(form, "Help2"))
        , About1(child<QAction>(form, "About1"))
    {
    }

    // Members are initialized in the order declared here, whatever the order of the constructor's
    // list. Keep the two in step when adding one, or compilers may warn about reordering.
    QLabel* Panel1;
    QTabWidget* PageControl1;
    QPushButton* dxButton1;
    QPushButton* dxButton6;
    QPushButton* dxButton15;
    ui::EntryGrid* ValueListEditor1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    ui::HtmlView* WebBrowser1;
    QCheckBox* CheckBox1;
    QLineEdit* Edit1;
    QToolButton* SpeedButton1;
    ui::SwatchButton* dfsColorButton1;
    QPushButton* Button1;
    QCheckBox* CheckBox2;
    QLineEdit* Edit2;
    QToolButton* SpeedButton4;
    ui::SwatchButton* dfsColorButton2;
    QPushButton* Button4;
    QPushButton* Button3;
    ui::SpinField* JvSpinEdit1;
    QPushButton* Button6;
    QComboBox* ComboBox1;
    QPushButton* Button2;
    QLineEdit* LabeledEdit1;
    ui::CodeView* SynMemo1;
    QPushButton* dxButton5;
    ui::SlidingLabel* JvAppearingLabel4;
    ui::CodeView* SynMemo2;
    QPushButton* dxButton4;
    ui::SlidingLabel* JvAppearingLabel1;
    QPushButton* dxButton2;
    QPushButton* dxButton3;
    // From here on the fields are actions, not widgets: a test triggers them, as there is nothing
    // to click or type into.
    QAction* LoadProject1;
    QAction* SaveMenuSettings1;
    QAction* Exit1;
    QAction* CreateMenuMode1;
    QAction* ViewCode1;
    QAction* Help2;
    QAction* About1;
};

}  // namespace valtrove::test
