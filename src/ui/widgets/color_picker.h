#pragma once
#include <optional>
// The "Select Color" dialog: a hue/saturation wheel with a lightness
// slider, red/green/blue and hue/saturation/lightness fields and the colour
// in hexadecimal and HTML form, all kept in step. Made once and reused, so
// it keeps its state between uses.

#include <QColor>
#include <QDialog>

class QLineEdit;
class QSlider;
class QSpinBox;
class QLabel;

namespace valtrove::ui {

class ColorWheel;

class ColorPicker : public QDialog {
    Q_OBJECT
public:
    explicit ColorPicker(QWidget* parent = nullptr);

    QColor color() const;
    void setColor(const QColor& c);

    // Opens modally with its top-left corner at `topLeft`, pulled fully onto
    // the screen. True when the user pressed OK; on Cancel the colour stays
    // as it was. A colour queued with Dialogs::setNextColor is
    // taken instead, without showing the dialog.
    bool execAt(const QPoint& topLeft);

    // Where a window of `size` wanted at `topLeft` goes to lie within `available`.
    static QPoint placement(const QPoint& topLeft, const QSize& size, const QRect& available);
    // The colour of a code typed into the Hex or HTML box: six (or three)
    // hexadecimal digits, with or without "#"; no value for anything else.
    static std::optional<QColor> parseCode(const QString& text);

private:
    QSpinBox* addField(const QString& name, int maximum);
    void rgbEdited();
    void hslEdited();
    void takeHsl(const QColor& color);
    void showColor(QLineEdit* typing = nullptr);
    void codeEdited(QLineEdit* field, const QString& text);

    QColor m_color{Qt::black};
    // Hue in degrees, saturation and lightness 0..1; kept apart from the
    // colour because a grey has no hue and the fields round.
    double m_hue = 0;
    double m_saturation = 0;
    double m_lightness = 0;

    ColorWheel* m_wheel;
    QSlider* m_lightnessSlider;
    QLabel* m_sample;
    QSpinBox* m_red;
    QSpinBox* m_green;
    QSpinBox* m_blue;
    QSpinBox* m_hueField;
    QSpinBox* m_saturationField;
    QSpinBox* m_lightnessField;
    QLineEdit* m_hex;
    QLineEdit* m_html;
};

}  // namespace valtrove::ui
