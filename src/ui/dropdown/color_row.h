#pragma once
// One colour line of the builder's style group: a tick with its caption, the
// colour's text, a button that opens the colour picker, a swatch that drops
// down a palette, and "clear".
//
// The row shows what it is given (show()) and reports what the author does
// (edited()); it keeps nothing of its own. The swatch, and so the picker,
// follow every text a browser reads as a colour.

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace valtrove::ui {

class ColorPicker;
class LineEditSession;
class SwatchButton;

// The colour a browser reads in `text` (a name, #RGB, #RGBA, #RRGGBB,
// #RRGGBBAA, rgb(), rgba(), hsl(), hsla()), or none.
std::optional<QColor> CssColor(const QString& text);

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

    // The least width of the caption column; the style group lines its own
    // captions up with it.
    static constexpr int CaptionWidth = 88;

    // The width the tick and its caption ask for; the caption column of
    // every row of a group is made as wide as the widest (setCaptionWidth).
    int captionHint() const;
    void setCaptionWidth(int width);

    // The colour picker the window shares between its rows, made when it
    // is first asked for.
    using PickerSource = std::function<ColorPicker*()>;

    // `picker` gives the shared colour picker; `newSession` numbers the
    // editing sessions of the text field.
    ColorRow(const QString& caption, const QString& pickerTip, const PartNames& names, PickerSource picker,
             std::function<int()> newSession, QWidget* parent);

    bool isTicked() const;
    QString text() const;
    QLineEdit* textField() const { return m_text; }

    // Shows the tick and the text; the swatch takes the text's colour when
    // it is one. Reports nothing.
    void showColor(bool ticked, const QString& text);

signals:
    // The author changed the row: typing (with the typing's session
    // number), the tick, a swatch or picker colour, "clear".
    void edited(bool ticked, const QString& text, int session);

private:
    void textEdited(const QString& text);
    void swatchPicked(const QColor& color);
    void pickerClicked();
    void choose(const QColor& color);

    QCheckBox* m_tick;
    QGridLayout* m_grid;
    QLineEdit* m_text;
    QToolButton* m_pickerButton;
    SwatchButton* m_swatch;
    QPushButton* m_clear;
    PickerSource m_picker;
    LineEditSession* m_session;
};

}  // namespace valtrove::ui
