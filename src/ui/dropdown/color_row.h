#pragma once
// One colour line of the builder's style group: a tick with its caption, the
// colour's text, a button that opens the colour picker, a swatch that drops
// down a palette, and "clear".

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace valtrove::ui {

class ColorPicker;
class SwatchButton;

class ColorRow : public QWidget {
    Q_OBJECT
public:
    // objectNames of the parts, in the order tick, text, picker button,
    // swatch, clear.
    struct PartNames {
        const char* tick;
        const char* text;
        const char* picker;
        const char* swatch;
        const char* clear;
    };

    // `picker` is the colour picker the window shares between its rows.
    ColorRow(const QString& caption, const QString& pickerTip, const PartNames& names, ColorPicker* picker,
             QWidget* parent);

    bool isTicked() const;
    QString text() const;

    // Shows `text`, ticked when it is not blank (as typing does).
    void setText(const QString& text);
    // Shows `text` with the tick as given.
    void setState(bool ticked, const QString& text);
    // Empties the text and clears the tick (the "clear" button).
    void clear();

signals:
    // The tick or the text changed, by the user or the program.
    void changed();

private:
    void textEdited(const QString& text);
    void swatchPicked(const QColor& color);
    void pickerClicked();
    void showColor(const QColor& color);

    QCheckBox* m_tick;
    QLineEdit* m_text;
    QToolButton* m_pickerButton;
    SwatchButton* m_swatch;
    QPushButton* m_clear;
    ColorPicker* m_picker;
};

}  // namespace valtrove::ui
