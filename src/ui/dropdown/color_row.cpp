/*
 * Turns CSS colour text into a QColor and runs a row of controls that edits one such colour.
 * CssColor() first asks core::IsCssColor() and then tries hash digits, functions and names in that
 * order. In the row, what the author does ends in the edited() signal, while showColor() writes to
 * the controls without emitting it. A pick or "clear" does not touch the text field itself, so the
 * owner has to take the edit and call showColor() to bring tick, text and swatch in line.
 */
#include "ui/dropdown/color_row.h"

#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/menu_check.h"
#include "core/menu_definition.h"
#include "ui/widgets/color_picker.h"
#include "ui/widgets/line_edit_session.h"
#include "ui/widgets/swatch_button.h"
#include "ui/widgets/theme.h"

namespace valtrove::ui {

namespace {

// One argument of rgb() or hsl(): a number, a percentage of `whole`, or an
// angle in degrees (a plain number or "deg").
std::optional<double> argument(QString text, double whole)
{
    double scale = 1.0;
    if (text.endsWith(QLatin1Char('%'))) {
        text.chop(1);
        // `whole` matters for percentages alone: "50%" with a whole of 255 gives 50 * 2.55 =
        // 127.5, while "120deg" stays 120. Ranges are left to the caller.
        scale = whole / 100.0;
    } else if (text.endsWith(QLatin1String("deg"), Qt::CaseInsensitive)) {
        text.chop(3);
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Any other unit, such as "turn", is still part of the text here, fails the conversion and
    // makes the whole colour unreadable.
    if (!ok)
        return std::nullopt;
    return value * scale;
}

std::optional<QColor> colorFunction(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(rgba?|hsla?)\\s*\\((.*)\\)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Spaces, commas and slashes count alike, so "rgb(255, 0, 0)" gives three parts and "rgb(255 0
    // 0 / 50%)" four. Three parts leave the alpha at its preset 1.
    static const QRegularExpression separators(QStringLiteral("[\\s,/]+"));
    const QStringList parts = match.captured(2).trimmed().split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 3 && parts.size() != 4)
        return std::nullopt;
    const bool rgb = match.captured(1).startsWith(QLatin1Char('r'), Qt::CaseInsensitive);
    double values[4] = {0, 0, 0, 1};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // What 100% stands for: 1 for alpha, 255 for an rgb channel, 360 for the hue, 1 for
        // saturation and lightness. "hsl(120, 100%, 50%)" thus becomes 120, 1.0 and 0.5.
        const double whole = i == 3 ? 1.0 : rgb ? 255.0 : i == 0 ? 360.0 : 1.0;
        const std::optional<double> value = argument(parts[i], whole);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    const double alpha = std::clamp(values[3], 0.0, 1.0);
    // Values out of range are clamped, not refused: 300 is 300 / 255 = 1.18 and ends as 1.0.
    if (rgb)
        return QColor::fromRgbF(float(std::clamp(values[0] / 255.0, 0.0, 1.0)),
                                float(std::clamp(values[1] / 255.0, 0.0, 1.0)),
                                float(std::clamp(values[2] / 255.0, 0.0, 1.0)), float(alpha));
    // fmod() keeps the sign, so the hue needs the second step: 480 becomes 120, and -120 stays
    // -120 until 360 is added and makes it 240. fromHslF() wants the result as a fraction from 0
    // to 1.
    double hue = std::fmod(values[0], 360.0);
    if (hue < 0)
        hue += 360.0;
    return QColor::fromHslF(float(hue / 360.0), float(std::clamp(values[1], 0.0, 1.0)),
                            float(std::clamp(values[2], 0.0, 1.0)), float(alpha));
}

}  // namespace

std::optional<QColor> CssColor(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The core's rule comes first, so text it refuses gives no colour even where the code below
    // could read it.
    if (!core::IsCssColor(trimmed.toStdString()))
        return std::nullopt;
    if (trimmed.startsWith(QLatin1Char('#'))) {
        QString digits = trimmed.mid(1);
        if (digits.size() <= 4) {  // #RGB and #RGBA: each digit twice
            QString doubled;
            for (QChar c : digits)
                doubled += QString(2, c);
            digits = doubled;
        }
        // For "#F808" the digits are "FF880088" by now: the first six give 0xFF8800, and the last
        // two give 0x88 = 136 as the alpha. QColor built from a QRgb is always opaque, which is
        // why the alpha is set on its own.
        const uint rgb = digits.left(6).toUInt(nullptr, 16);
        QColor color(QRgb(0xFF000000u | rgb));
        if (digits.size() == 8)
            color.setAlpha(digits.mid(6, 2).toInt(nullptr, 16));
        return color;
    }
    if (std::optional<QColor> color = colorFunction(trimmed))
        return color;
    const QColor named = QColor::fromString(trimmed.toLower());
    if (named.isValid())
        return named;
    return std::nullopt;
}

// The row: the tick and the text field on the first line; the picker, the
// swatch and "clear" below the text field, as wide together as the field.
ColorRow::ColorRow(const QString& caption, const QString& pickerTip, const PartNames& names, PickerSource picker,
                   std::function<int()> newSession, QWidget* parent)
    : QWidget(parent)
    , m_picker(std::move(picker))
{
    m_tick = new QCheckBox(caption, this);
    m_tick->setObjectName(QLatin1String(names.tick));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QLatin1String(names.text));
    m_text->setMinimumWidth(114);
    m_session = new LineEditSession(m_text, std::move(newSession));
    m_pickerButton = new QToolButton(this);
    m_pickerButton->setObjectName(QLatin1String(names.picker));
    m_pickerButton->setAutoRaise(true);
    m_pickerButton->setIcon(QIcon(QStringLiteral(":/builder/picker.svg")));
    m_pickerButton->setIconSize(QSize(18, 18));
    m_pickerButton->setToolTip(pickerTip);
    m_pickerButton->setCursor(Qt::PointingHandCursor);
    m_pickerButton->setMinimumWidth(24);
    m_swatch = new SwatchButton(this);
    m_swatch->setObjectName(QLatin1String(names.swatch));
    SetLeastSize(m_swatch, {38, 23});
    m_clear = new QPushButton(QStringLiteral("clear"), this);
    m_clear->setObjectName(QLatin1String(names.clear));
    SetLeastSize(m_clear, {48, 23});

    auto* grid = m_grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(3);
    grid->setColumnMinimumWidth(0, CaptionWidth);
    grid->addWidget(m_tick, 0, 0);
    auto* tools = new QHBoxLayout;
    tools->setSpacing(2);
    tools->addWidget(m_pickerButton);
    tools->addWidget(m_swatch, 1);
    tools->addWidget(m_clear);
    grid->addWidget(m_text, 0, 1);
    grid->addLayout(tools, 1, 1);
    grid->setColumnStretch(1, 1);

    // The author's actions only; what the program shows reports nothing.
    connect(m_text, &QLineEdit::textEdited, this, &ColorRow::textEdited);
    // clicked and textEdited fire for the user only; toggled and textChanged would also fire when
    // showColor() sets the controls and send its values back out as edits. The 0 says that the
    // edit belongs to no typing session; textEdited() alone passes a session number.
    connect(m_tick, &QCheckBox::clicked, this, [this](bool ticked) { emit edited(ticked, m_text->text(), 0); });
    connect(m_swatch, &SwatchButton::colorChanged, this, &ColorRow::swatchPicked);
    connect(m_pickerButton, &QToolButton::clicked, this, &ColorRow::pickerClicked);
    connect(m_clear, &QPushButton::clicked, this, [this] { emit edited(false, QString(), 0); });
}

int ColorRow::captionHint() const { return std::max(CaptionWidth, m_tick->sizeHint().width()); }

void ColorRow::setCaptionWidth(int width) { m_grid->setColumnMinimumWidth(0, width); }

bool ColorRow::isTicked() const { return m_tick->isChecked(); }
QString ColorRow::text() const { return m_text->text(); }

void ColorRow::showColor(bool ticked, const QString& text)
{
    m_tick->setChecked(ticked);
    // The same text again would move the caret of a field being typed in.
    if (m_text->text() != text)
        m_text->setText(text);
    // Text that is no colour, an empty field for one, leaves the swatch on its last colour, and
    // the picker will open on that.
    if (const std::optional<QColor> color = CssColor(text))
        m_swatch->showColor(*color);
}

// Typing ticks the row exactly when the text is not blank.
void ColorRow::textEdited(const QString& text) { emit edited(!text.trimmed().isEmpty(), text, m_session->id()); }

// A palette pick becomes the row's colour; the picker opens on it next
// time, as it opens on the swatch's colour.
void ColorRow::swatchPicked(const QColor& color) { choose(color); }

// The picker opens on the swatch's colour; OK makes the choice the row's
// colour, swatch included.
void ColorRow::pickerClicked()
{
    ColorPicker* picker = m_picker();
    // Rows can share one picker, so it may still hold another row's colour and must be set before
    // every use.
    picker->setColor(m_swatch->color());
    if (!picker->execAt(QCursor::pos() - QPoint(150, 220)))
        return;
    const QColor chosen = picker->color();
    m_swatch->showColor(chosen);
    choose(chosen);
}

void ColorRow::choose(const QColor& color)
{
    // Only red, green and blue go into the text, so a picked colour replaces a half-transparent
    // one with an opaque one.
    emit edited(true, QString::fromStdString(core::ToHtmlColor(color.red(), color.green(), color.blue())), 0);
}

}  // namespace valtrove::ui
