/*
 * Paints a disc of hues and saturations and turns mouse positions on it into a hue and a
 * saturation. A press or drag with the left button goes through pickAt, which converts the point,
 * stores the pair and then emits the signal. setHueSaturation called from outside stores and
 * repaints without emitting, so an owner can push values in without hearing them back. The disc is
 * kept as an image that a resize drops and the next paint rebuilds; the marker is drawn over it on
 * every paint.
 */
#include "ui/widgets/color_wheel.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace valtrove::ui {

namespace {

// The outer marker circle has radius 5 and a pen 2 wide, so it reaches 6 pixels out; a smaller
// border would let the widget's edge cut it at full saturation.
constexpr int Border = 6;  // room for the marker at the rim

}  // namespace

ColorWheel::ColorWheel(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize ColorWheel::sizeHint() const { return QSize(200, 200); }

QSize ColorWheel::minimumSizeHint() const { return QSize(120, 120); }

void ColorWheel::setHueSaturation(int hue, int saturation)
{
    // The remainder of a negative number is negative in C++, hence the second step: -30 becomes
    // 330, and 720 becomes 0.
    hue = ((hue % 360) + 360) % 360;
    saturation = std::clamp(saturation, 0, 255);
    if (hue == m_hue && saturation == m_saturation)
        return;
    m_hue = hue;
    m_saturation = saturation;
    update();
}

QPointF ColorWheel::centre() const { return QPointF(width() / 2.0, height() / 2.0); }

// Never below 1, because hueSaturationAt and the painting divide by it. A 200 by 200 widget gives
// 94.
double ColorWheel::radius() const { return std::max(1.0, std::min(width(), height()) / 2.0 - Border); }

QPoint ColorWheel::pointFor(int hue, int saturation) const
{
    const double angle = hue * std::numbers::pi / 180.0;
    const double distance = radius() * saturation / 255.0;
    const QPointF c = centre();
    // Screen y grows downwards, so the sine is subtracted: hue 90 lies straight above the centre.
    return QPointF(c.x() + distance * std::cos(angle), c.y() - distance * std::sin(angle)).toPoint();
}

std::pair<int, int> ColorWheel::hueSaturationAt(const QPoint& pos) const
{
    const QPointF c = centre();
    const double dx = pos.x() - c.x();
    const double dy = c.y() - pos.y();
    double degrees = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    if (degrees < 0)
        degrees += 360.0;
    // Rounding can reach 360, as 359.7 does, and that must wrap to 0.
    const int hue = int(std::lround(degrees)) % 360;
    // A point beyond the rim counts as full saturation, so a drag may leave the disc and still
    // pick a hue.
    const int saturation = int(std::lround(std::min(1.0, std::hypot(dx, dy) / radius()) * 255.0));
    return {hue, saturation};
}

void ColorWheel::resizeEvent(QResizeEvent* event)
{
    m_disc = QImage();
    QWidget::resizeEvent(event);
}

void ColorWheel::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    if (m_disc.isNull()) {
        m_disc = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_disc.setDevicePixelRatio(ratio);
        m_disc.fill(Qt::transparent);
        const QPointF c = centre() * ratio;
        const double r = radius() * ratio;
        for (int y = 0; y < m_disc.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_disc.scanLine(y));
            for (int x = 0; x < m_disc.width(); ++x) {
                // Measured from the middle of the pixel, in device pixels like c and r.
                const double dx = x + 0.5 - c.x();
                const double dy = c.y() - (y + 0.5);
                const double distance = std::hypot(dx, dy);
                if (distance > r)
                    continue;
                double degrees = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
                if (degrees < 0)
                    degrees += 360.0;
                line[x] = QColor::fromHsl(int(degrees) % 360, int(distance / r * 255.0), 128).rgb();
            }
        }
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(0, 0, m_disc);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre(), radius(), radius());

    const QPoint marker = pointFor(m_hue, m_saturation);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(marker, 5, 5);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawEllipse(marker, 4, 4);
}

void ColorWheel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pickAt(event->position().toPoint());
}

void ColorWheel::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        pickAt(event->position().toPoint());
}

void ColorWheel::pickAt(const QPoint& pos)
{
    const auto [hue, saturation] = hueSaturationAt(pos);
    setHueSaturation(hue, saturation);
    emit hueSaturationPicked(m_hue, m_saturation);
}

}  // namespace valtrove::ui
