/*
 * Modal colour dialog whose wheel, slider, number fields and code fields all show one colour. It
 * is held twice, as 8-bit RGB in m_color and as finer hue, saturation and lightness values,
 * because rounding to RGB loses detail. An edit updates one form, derives the other from it and
 * ends in showColor(), which refreshes the controls without setting off further edits. execAt()
 * places the dialog, runs it and puts the earlier colour back on cancel.
 */
#include "ui/widgets/color_picker.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/widgets/color_wheel.h"
#include "ui/widgets/dialogs.h"

namespace valtrove::ui {

ColorPicker::ColorPicker(QWidget* parent)
    : QDialog(parent)
    , m_wheel(new ColorWheel(this))
    , m_lightnessSlider(new QSlider(Qt::Vertical, this))
    , m_sample(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Select Color"));
    setModal(true);

    m_wheel->setObjectName(QStringLiteral("wheel"));
    m_wheel->setMinimumSize(190, 190);
    m_lightnessSlider->setObjectName(QStringLiteral("lightnessSlider"));
    m_lightnessSlider->setRange(0, 255);
    m_lightnessSlider->setToolTip(QStringLiteral("Lightness"));
    m_wheel->setAccessibleName(QStringLiteral("Hue and saturation"));
    m_lightnessSlider->setAccessibleName(QStringLiteral("Lightness"));
    m_sample->setAccessibleName(QStringLiteral("Chosen colour"));
    m_sample->setObjectName(QStringLiteral("sample"));
    m_sample->setMinimumSize(60, 40);
    m_sample->setFrameShape(QFrame::Box);
    // Needed for the Window colour that showColor() sets in the palette to be painted.
    m_sample->setAutoFillBackground(true);

    auto* fields = new QGridLayout;
    auto addRow = [&](int row, int column, const QString& label, QWidget* field) {
        auto* caption = new QLabel(label, this);
        caption->setBuddy(field);
        fields->addWidget(caption, row, column);
        fields->addWidget(field, row, column + 1);
    };
    // Creation order is also the Tab order, so the RGB fields come before the HSL ones although
    // the grid sets them side by side.
    m_red = addField(QStringLiteral("redField"), 255);
    m_green = addField(QStringLiteral("greenField"), 255);
    m_blue = addField(QStringLiteral("blueField"), 255);
    // Hue is an angle: 360 would be 0 again, so the field stops at 359.
    m_hueField = addField(QStringLiteral("hueField"), 359);
    m_saturationField = addField(QStringLiteral("saturationField"), 255);
    m_lightnessField = addField(QStringLiteral("lightnessField"), 255);
    addRow(0, 0, QStringLiteral("&Red:"), m_red);
    addRow(1, 0, QStringLiteral("&Green:"), m_green);
    addRow(2, 0, QStringLiteral("&Blue:"), m_blue);
    addRow(0, 2, QStringLiteral("&Hue:"), m_hueField);
    addRow(1, 2, QStringLiteral("&Sat:"), m_saturationField);
    addRow(2, 2, QStringLiteral("&Lum:"), m_lightnessField);
    fields->setColumnMinimumWidth(2, 8);

    m_hex = new QLineEdit(this);
    m_hex->setObjectName(QStringLiteral("hexField"));
    m_html = new QLineEdit(this);
    m_html->setObjectName(QStringLiteral("htmlField"));
    // Typed or pasted codes take effect as soon as they are whole.
    for (QLineEdit* code : {m_hex, m_html}) {
        // The number fields must exist by now; their fixed width applies at once, before any
        // layout has run.
        code->setFixedWidth(m_red->width());
        code->setMaxLength(16);
        // textEdited reports only the user's changes, not setText(), so showColor() can fill these
        // two fields without blocking them.
        connect(code, &QLineEdit::textEdited, this, [this, code](const QString& text) { codeEdited(code, text); });
    }
    addRow(3, 0, QStringLiteral("He&x:"), m_hex);
    addRow(3, 2, QStringLiteral("HT&ML:"), m_html);

    auto* right = new QVBoxLayout;
    right->addWidget(m_sample);
    right->addLayout(fields);
    right->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(m_wheel, 1);
    top->addWidget(m_lightnessSlider);
    top->addLayout(right);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("okButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);

    for (QSpinBox* field : {m_red, m_green, m_blue})
        connect(field, &QSpinBox::valueChanged, this, &ColorPicker::rgbEdited);
    for (QSpinBox* field : {m_hueField, m_saturationField, m_lightnessField})
        connect(field, &QSpinBox::valueChanged, this, &ColorPicker::hslEdited);
    connect(m_lightnessSlider, &QSlider::valueChanged, this, [this](int value) {
        const QSignalBlocker blocker(m_lightnessField);
        m_lightnessField->setValue(value);
        hslEdited();
    });
    connect(m_wheel, &ColorWheel::hueSaturationPicked, this, [this](int hue, int saturation) {
        // Both fields change before the single hslEdited() call; unblocked, the new hue would
        // first be applied with the old saturation.
        const QSignalBlocker hueBlocker(m_hueField);
        const QSignalBlocker saturationBlocker(m_saturationField);
        m_hueField->setValue(hue);
        m_saturationField->setValue(saturation);
        hslEdited();
    });

    showColor();
    adjustSize();
}

QSpinBox* ColorPicker::addField(const QString& name, int maximum)
{
    auto* field = new QSpinBox(this);
    field->setObjectName(name);
    field->setRange(0, maximum);
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 40);
    return field;
}

QColor ColorPicker::color() const { return m_color; }

void ColorPicker::setColor(const QColor& c)
{
    // Going through rgb() drops any alpha and leaves an opaque 8-bit RGB colour, whatever form the
    // caller's had.
    m_color = QColor::fromRgb(c.rgb());
    takeHsl(m_color);
    showColor();
}

QPoint ColorPicker::placement(const QPoint& topLeft, const QSize& size, const QRect& available)
{
    // right() is the last pixel inside, hence the + 1: on a screen 1920 wide, a 400-wide dialog
    // asked for at 1700 moves to 1520. The outer max wins when the dialog is larger than the area,
    // keeping its top left corner in view.
    const int x = std::max(available.left(), std::min(topLeft.x(), available.right() + 1 - size.width()));
    const int y = std::max(available.top(), std::min(topLeft.y(), available.bottom() + 1 - size.height()));
    return QPoint(x, y);
}

bool ColorPicker::execAt(const QPoint& topLeft)
{
    const QSize outer = frameGeometry().size();
    // No screen contains a point outside the desktop, so the parent's screen, or else the primary
    // one, stands in.
    QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    move(placement(topLeft, outer, screen->availableGeometry()));

    // The outer optional tells whether an answer is queued, the inner one whether it is a colour.
    // A queued answer replaces the dialog; one without a colour counts as a cancel and changes
    // nothing.
    if (const std::optional<std::optional<QColor>> queued = Dialogs::takeNextColor()) {
        if (*queued)
            setColor(**queued);
        return queued->has_value();
    }

    // m_color follows every edit while the dialog is open, so a cancel has to restore it.
    const QColor before = m_color;
    const bool ok = exec() == QDialog::Accepted;
    if (!ok)
        setColor(before);
    return ok;
}

void ColorPicker::rgbEdited()
{
    m_color = QColor(m_red->value(), m_green->value(), m_blue->value());
    takeHsl(m_color);
    showColor();
}

std::optional<QColor> ColorPicker::parseCode(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    // "F80" becomes "FF8800".
    if (digits.size() == 3)  // #RGB as browsers read it
        digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    if (digits.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint rgb = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}

void ColorPicker::codeEdited(QLineEdit* field, const QString& text)
{
    // An incomplete code changes nothing. Typing "FF8800" passes through "FF8", which is already
    // whole and shows FFFF88 until the sixth digit arrives.
    const std::optional<QColor> color = parseCode(text);
    if (!color)
        return;
    m_color = *color;
    takeHsl(m_color);
    showColor(field);
}

// Relies on the fields showing the rounded members between edits, so a field that differs from its
// rounded member is the one just changed. A saturation of 0.5 shows as 128; while the field still
// says 128, 0.5 stays instead of becoming 128 / 255, about 0.502.
void ColorPicker::hslEdited()
{
    // Only the component the user changed moves; the others keep their
    // exact values, so stepping one field does not drift the colour.
    if (m_hueField->value() != qRound(m_hue) % 360)
        m_hue = m_hueField->value();
    if (m_saturationField->value() != qRound(m_saturation * 255.0))
        m_saturation = m_saturationField->value() / 255.0;
    if (m_lightnessField->value() != qRound(m_lightness * 255.0))
        m_lightness = m_lightnessField->value() / 255.0;
    // takeHsl() is left out on purpose: reading the values back from the rounded colour would lose
    // them at the extremes. With lightness at 0 the colour is black, yet hue and saturation
    // survive for when it is raised again.
    m_color = QColor::fromRgb(QColor::fromHslF(float(m_hue / 360.0), float(m_saturation), float(m_lightness)).rgb());
    showColor();
}

void ColorPicker::takeHsl(const QColor& color)
{
    float hue = 0, saturation = 0, lightness = 0;
    // Qt reports a hue of -1 for greys. Saturation has no such case and does drop to 0.
    color.getHslF(&hue, &saturation, &lightness);
    // A grey has no hue: keep the one the wheel shows.
    if (hue >= 0)
        m_hue = hue * 360.0;
    m_saturation = saturation;
    m_lightness = lightness;
}

void ColorPicker::showColor(QLineEdit* typing)
{
    // Held until the function returns. Without them, going from black to 10, 20, 30 would run
    // rgbEdited() right after red was set, making m_color 10, 0, 0 before green and blue were read
    // from it.
    const QSignalBlocker blockers[] = {QSignalBlocker(m_red),
                                       QSignalBlocker(m_green),
                                       QSignalBlocker(m_blue),
                                       QSignalBlocker(m_hueField),
                                       QSignalBlocker(m_saturationField),
                                       QSignalBlocker(m_lightnessField),
                                       QSignalBlocker(m_lightnessSlider)};
    m_red->setValue(m_color.red());
    m_green->setValue(m_color.green());
    m_blue->setValue(m_color.blue());
    // A hue of 359.7 rounds to 360, which the remainder turns into 0 to fit the field; hslEdited()
    // must round the same way to recognise an unchanged field.
    const int hue = qRound(m_hue) % 360;
    const int saturation = qRound(m_saturation * 255.0);
    const int lightness = qRound(m_lightness * 255.0);
    m_hueField->setValue(hue);
    m_saturationField->setValue(saturation);
    m_lightnessField->setValue(lightness);
    m_lightnessSlider->setValue(lightness);
    m_wheel->setHueSaturation(hue, saturation);

    const QString hex = QString::asprintf("%02X%02X%02X", m_color.red(), m_color.green(), m_color.blue());
    // The field being typed in keeps the author's text and caret.
    if (typing != m_hex)
        m_hex->setText(hex);
    if (typing != m_html)
        m_html->setText(QLatin1Char('#') + hex);
    QPalette sample = m_sample->palette();
    sample.setColor(QPalette::Window, m_color);
    m_sample->setPalette(sample);
}

}  // namespace valtrove::ui
