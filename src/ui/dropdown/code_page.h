#pragma once
// The builder's code page ("TabSheet2"): the head and the body code of the
// menu, each with its copy button, the script file's text for a menu that
// keeps its script in a file, and the buttons that open the internal
// editor.

#include <QWidget>

class QGroupBox;
class QPushButton;

namespace valtrove::ui {

class CodeView;
class MenuModel;
class SlidingLabel;

class CodePage : public QWidget {
    Q_OBJECT
public:
    explicit CodePage(MenuModel* menu, QWidget* parent = nullptr);

    // The page shows: the captions stand still, the views show the head and
    // the body code of the menu as it is now.
    void showCode();
    // Copy the head code, the body code, the script file's text to the
    // clipboard.
    void copyHeadCode();
    void copyBodyCode();
    void copyScriptFile();

signals:
    // "Start Internal Editor": the editor with an empty document.
    void startEditorClicked();
    // "Create HTML Page with this menu": the editor with a page of the menu.
    void createPageClicked();
    // A copy button put `what` ("head code", "menu element", "script
    // file") on the clipboard, `bytes` long.
    void copied(const QString& what, qsizetype bytes);

private:
    // Controls, named as their objectName.
    QGroupBox* GroupBox6 = nullptr;
    CodeView* SynMemo1 = nullptr;
    QPushButton* dxButton5 = nullptr;
    SlidingLabel* JvAppearingLabel4 = nullptr;
    QGroupBox* GroupBox7 = nullptr;
    CodeView* SynMemo2 = nullptr;
    QPushButton* dxButton4 = nullptr;
    SlidingLabel* JvAppearingLabel1 = nullptr;
    QGroupBox* GroupBox8 = nullptr;  // the script file, for a menu that uses one
    CodeView* SynMemo3 = nullptr;
    QPushButton* dxButton7 = nullptr;
    SlidingLabel* JvAppearingLabel2 = nullptr;
    QPushButton* dxButton2 = nullptr;
    QPushButton* dxButton3 = nullptr;

    MenuModel* m_menu;
};

}  // namespace valtrove::ui
