#pragma once
// A hue/saturation disc: the angle is the hue, the distance from the centre
// the saturation. A click or a drag picks both.

#include <QImage>
#include <QWidget>

namespace valtrove::ui {

class ColorWheel : public QWidget {
    Q_OBJECT
public:
    explicit ColorWheel(QWidget* parent = nullptr);

    int hue() const { return m_hue; }                // 0..359
    int saturation() const { return m_saturation; }  // 0..255
    void setHueSaturation(int hue, int saturation);

    // The point that shows a hue and saturation, and the reverse.
    QPoint pointFor(int hue, int saturation) const;
    std::pair<int, int> hueSaturationAt(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void hueSaturationPicked(int hue, int saturation);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPointF centre() const;
    double radius() const;
    void pickAt(const QPoint& pos);

    int m_hue = 0;
    int m_saturation = 0;
    QImage m_disc;  // drawn again only when the size changes
};

}  // namespace valtrove::ui
