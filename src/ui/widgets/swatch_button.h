#pragma once
// A small button showing a colour; a click drops down a SwatchPalette to
// pick another one.

#include <QColor>
#include <QToolButton>

namespace valtrove::ui {

class SwatchPalette;

class SwatchButton : public QToolButton {
    Q_OBJECT
public:
    explicit SwatchButton(QWidget* parent = nullptr);

    QColor color() const;  // black at first
    // colorChanged only when the colour really changes.
    void setColor(const QColor& c);
    // Shows `c` without reporting it: the colour of a text the window shows.
    void showColor(const QColor& c);
    // The palette drops down from here; made when first asked for.
    SwatchPalette* swatchPalette();

    QSize sizeHint() const override;

signals:
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color{Qt::black};
    SwatchPalette* m_palette = nullptr;
};

}  // namespace valtrove::ui
