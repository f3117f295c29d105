#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace valtrove::ui {

class GradientBand;
class HotLabel;

// The About box. Created hidden once at start-up and shown modally from the
// builder's Help menu; between showings it is only hidden, so it keeps the
// place and size the user gave it.
class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

public slots:
    void dxButton15Click();

private:
    QLabel* Image2;
    QLabel* Image1;
    HotLabel* JvAppearingLabel1;
    QLabel* Image3;
    QLabel* Label5;
    QLabel* LicenceLabel;  // the licence the program is distributed under
    QLabel* Label3;
    GradientBand* JvGradientCaption3;
    QPushButton* dxButton15;
};

}  // namespace valtrove::ui
