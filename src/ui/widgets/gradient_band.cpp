/*
 * Paints a stepped elliptical gradient with a line of text over it, and gives that text to
 * assistive technology as the widget's name. The painting runs from the outside in, each smaller
 * ellipse covering the middle of the one before, and the text comes last. Changing the text both
 * repaints the band and announces the new name.
 */
#include "ui/widgets/gradient_band.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace valtrove::ui {

namespace {

// Goes step/lastStep of the way in each channel, in whole numbers; adding half of lastStep rounds
// a rising channel to the nearest. From 200 to 255, step 1 of 13 gives 200 + (55 + 6) / 13 = 204,
// and step 13 gives 255. `lastStep` must not be zero.
QColor blend(const QColor& from, const QColor& to, int step, int lastStep)
{
    auto mix = [&](int a, int b) { return a + ((b - a) * step + lastStep / 2) / lastStep; };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

// The band to assistive technology: a line of text, which it says.
class GradientBandAccessible : public QAccessibleWidget {
public:
    explicit GradientBandAccessible(GradientBand* band) : QAccessibleWidget(band, QAccessible::StaticText) { }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget takes precedence over the painted text.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const GradientBand*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* bandAccessible(const QString& className, QObject* object)
{
    // The class name check is what makes the cast below valid; null leaves other objects to other
    // factories.
    if (className == QLatin1String(GradientBand::staticMetaObject.className()) && object->isWidgetType())
        return new GradientBandAccessible(static_cast<GradientBand*>(object));
    return nullptr;
}

}  // namespace

GradientBand::GradientBand(QWidget* parent) : QWidget(parent)
{
    // A static local runs its initializer once, so the first band installs the factory and later
    // ones do not repeat it.
    static const bool described = (QAccessible::installFactory(bandAccessible), true);
    Q_UNUSED(described);
    // Qt no longer clears the background, so paintEvent() must cover the whole rectangle; its
    // first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientBand::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    update();
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void GradientBand::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

QSize GradientBand::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Leaves 8 pixels at either side of the centred text and 6 above and below.
    return QSize(metrics.horizontalAdvance(m_text) + 16, metrics.height() + 12);
}

void GradientBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // No antialiasing: the steps must stay plain bands of one colour each.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);

    const QColor rim = palette().color(QPalette::Window);
    const QColor centre(Qt::white);
    const QRectF area = rect();
    painter.fillRect(rect(), rim);
    // Each step is an ellipse a fourteenth smaller than the one around it.
    for (int step = 1; step < Steps; ++step) {
        const qreal scale = qreal(Steps - step) / Steps;
        QRectF ellipse(0, 0, area.width() * scale, area.height() * scale);
        ellipse.moveCenter(area.center());
        // Counting to Steps - 1 makes the innermost ellipse, step 13 at 1/14 of the size, pure
        // white.
        painter.setBrush(blend(rim, centre, step, Steps - 1));
        painter.drawEllipse(ellipse);
    }

    // The ellipses were drawn without a pen, but text needs one.
    painter.setPen(m_textColor);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

}  // namespace valtrove::ui
