#include "ui/dropdown/color_row.h"

#include <QCheckBox>
#include <QCursor>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/menu_definition.h"
#include "ui/color_picker.h"
#include "ui/swatch_button.h"

namespace valtrove::ui {

// The row is 204 x 47 pixels: the text field and the tick on the first
// line, picker, swatch and "clear" below the text field.
ColorRow::ColorRow(const QString& caption, const QString& pickerTip, const PartNames& names, ColorPicker* picker,
                   QWidget* parent)
    : QWidget(parent)
    , m_picker(picker)
{
    m_tick = new QCheckBox(caption, this);
    m_tick->setObjectName(QLatin1String(names.tick));
    m_tick->setGeometry(0, 1, 88, 20);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QLatin1String(names.text));
    m_text->setGeometry(90, 0, 114, 21);
    m_pickerButton = new QToolButton(this);
    m_pickerButton->setObjectName(QLatin1String(names.picker));
    m_pickerButton->setAutoRaise(true);
    m_pickerButton->setIcon(QIcon(QStringLiteral(":/builder/picker.svg")));
    m_pickerButton->setIconSize(QSize(18, 18));
    m_pickerButton->setToolTip(pickerTip);
    m_pickerButton->setCursor(Qt::PointingHandCursor);
    m_pickerButton->setGeometry(90, 24, 24, 23);
    m_swatch = new SwatchButton(this);
    m_swatch->setObjectName(QLatin1String(names.swatch));
    m_swatch->setGeometry(116, 24, 38, 23);
    m_clear = new QPushButton(QStringLiteral("clear"), this);
    m_clear->setObjectName(QLatin1String(names.clear));
    m_clear->setGeometry(156, 24, 48, 23);

    connect(m_text, &QLineEdit::textChanged, this, &ColorRow::textEdited);
    connect(m_tick, &QCheckBox::toggled, this, &ColorRow::changed);
    connect(m_swatch, &SwatchButton::colorChanged, this, &ColorRow::swatchPicked);
    connect(m_pickerButton, &QToolButton::clicked, this, &ColorRow::pickerClicked);
    connect(m_clear, &QPushButton::clicked, this, &ColorRow::clear);
}

bool ColorRow::isTicked() const { return m_tick->isChecked(); }
QString ColorRow::text() const { return m_text->text(); }

void ColorRow::setText(const QString& text) { m_text->setText(text); }

void ColorRow::setState(bool ticked, const QString& text)
{
    m_text->setText(text);
    m_tick->setChecked(ticked);
}

void ColorRow::clear() { setState(false, QString()); }

// Typing ticks the row exactly when the text is not blank.
void ColorRow::textEdited(const QString& text)
{
    m_tick->setChecked(!text.trimmed().isEmpty());
    emit changed();
}

// A palette pick becomes the row's colour; the shared picker opens on it
// next time.
void ColorRow::swatchPicked(const QColor& color)
{
    m_picker->setColor(color);
    showColor(color);
}

// The picker opens on the swatch's colour; OK makes the choice the row's
// colour, swatch included.
void ColorRow::pickerClicked()
{
    m_picker->setColor(m_swatch->color());
    if (!m_picker->execAt(QCursor::pos() - QPoint(150, 220)))
        return;
    const QColor chosen = m_picker->color();
    m_swatch->setColor(chosen);  // a new colour arrives through swatchPicked too
    showColor(chosen);
}

void ColorRow::showColor(const QColor& color)
{
    setState(true, QString::fromStdString(core::ToHtmlColor(color.red(), color.green(), color.blue())));
}

}  // namespace valtrove::ui
