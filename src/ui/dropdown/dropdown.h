#pragma once
// The builder window: the entry grid and style controls, the live preview,
// the code page and the File/View/Help commands.

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QColor>
#include <QString>

#include "core/menu_definition.h"
#include "ui/shell/preview_location.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace valtrove::ui {
class TForm1;
class CodeView;
class ColorPicker;
class EntryGrid;
class HtmlView;
class SlidingLabel;
class SpinField;
class SwatchButton;

// Holds the last generated preview page for the hand-over to the editor.
class TextHolder : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    const QByteArray& text() const { return m_text; }
    void setText(const QByteArray& text) { m_text = text; }

private:
    QByteArray m_text;
};

class TForm2 : public QMainWindow {
    Q_OBJECT
public:
    // The preview file "tempfile.tmp" goes into location.fileFolder, and the
    // preview takes location.baseFolder as its base address; every editor
    // opened from here gets the same location.
    explicit TForm2(QWidget* parent = nullptr,
                    const PreviewLocation& location = PreviewLocation::ProgramDirectory());
    ~TForm2() override;

    // The About box shown by Help > About; created by the shell.
    void setAboutBox(TForm1* about);

    // The definition as the controls hold it now.
    valtrove::core::MenuDefinition currentDefinition() const;
    QString previewFile() const { return PreviewFile; }
    const PreviewLocation& previewLocation() const { return m_location; }
    bool loadingFlag() const { return LoadingFlag; }

public slots:
    void rechangeit();
    void TabSheet1Enter();
    void TabSheet2Enter();

    void LoadProject1Click();
    void SaveMenuSettings1Click();
    void Exit1Click();
    void JvHTButton1Click();
    void dxButton6Click();
    void Help2Click();
    void About1Click();
    void dxButton15Click();
    void CreateMenuMode1Click();
    void ViewCode1Click();

    void SpeedButton1Click();
    void SpeedButton4Click();
    void Button1Click();
    void Button4Click();
    void Button3Click();
    void Button6Click();
    void JvHTButton2Click();
    void JvHTButton3Click();
    void JvHTButton4Click();
    void JvHTButton5Click();
    void JvHTButton6Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void Edit1Change();
    void Edit2Change();
    void dfsColorButton1ColorChange(const QColor& color);
    void dfsColorButton2ColorChange(const QColor& color);
    void onPageChanged(int index);

private:
    void FormShow();
    void FormClose();
    void createActions();
    void createMenus();
    QWidget* createSettingsPage();
    QWidget* createCodePage();
    void pickColor(SwatchButton* swatch, QCheckBox* check, QLineEdit* edit);
    void swatchChanged(const QColor& color, QCheckBox* check, QLineEdit* edit);
    void setFontWeightText(const QString& text);
    void openEditor(bool withPage);

public:
    // Controls, named as their objectName.
    QLabel* Panel1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QPushButton* dxButton1 = nullptr;
    QPushButton* dxButton6 = nullptr;
    QPushButton* dxButton15 = nullptr;

    EntryGrid* ValueListEditor1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    HtmlView* WebBrowser1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    SwatchButton* dfsColorButton1 = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    SwatchButton* dfsColorButton2 = nullptr;
    QPushButton* Button4 = nullptr;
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
    TextHolder* Memo1 = nullptr;

    QGroupBox* GroupBox6 = nullptr;
    CodeView* SynMemo1 = nullptr;
    QPushButton* dxButton5 = nullptr;
    SlidingLabel* JvAppearingLabel4 = nullptr;
    QGroupBox* GroupBox7 = nullptr;
    CodeView* SynMemo2 = nullptr;
    QPushButton* dxButton4 = nullptr;
    SlidingLabel* JvAppearingLabel1 = nullptr;
    QPushButton* dxButton2 = nullptr;
    QPushButton* dxButton3 = nullptr;

    QAction* LoadProject1 = nullptr;
    QAction* SaveMenuSettings1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* CreateMenuMode1 = nullptr;
    QAction* ViewCode1 = nullptr;
    QAction* Help2 = nullptr;
    QAction* About1 = nullptr;

private:
    PreviewLocation m_location;
    QString PreviewFile;
    bool LoadingFlag = false;
    bool m_assigningFontWeight = false;
    ColorPicker* m_colorPicker = nullptr;
    QPointer<TForm1> m_about;
};

}  // namespace valtrove::ui
