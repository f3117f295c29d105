/*
 * Keeps a 64-bit number in step with the text of a line edit: typed text, text set by code and
 * steps go through parse(), and updateValue() signals when the number differs from the last one.
 * Text that is no number yet may stand while the user types, with the value left as it was;
 * finishEditing() then puts back the text remembered in m_lastGood.
 */
#include "ui/widgets/spin_field.h"

#include <QLineEdit>
#include <limits>

namespace valtrove::ui {

namespace {

bool onlySignsAndDigits(const QString& text)
{
    // isDigit() also takes the digits of other scripts, hence the limit to ASCII.
    for (const QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('-'))
            return false;
    return true;
}

QString plain(std::optional<qint64> number) { return number ? QString::number(*number) : QString(); }

}  // namespace

SpinField::SpinField(QWidget* parent) : QAbstractSpinBox(parent)
{
    // textEdited comes from user edits alone, so text written by showText() does not run through
    // onTextEdited().
    connect(lineEdit(), &QLineEdit::textEdited, this, &SpinField::onTextEdited);
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinField::textChanged);
    connect(this, &QAbstractSpinBox::editingFinished, this, &SpinField::finishEditing);
}

std::optional<qint64> SpinField::parse(const QString& text)
{
    if (text.isEmpty())
        return qint64(0);
    if (!onlySignsAndDigits(text))
        return std::nullopt;
    bool ok = false;
    // Fails on a lone or misplaced sign, as in "1+", and on a number too large for 64 bits.
    const qint64 number = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

QString SpinField::text() const { return lineEdit()->text(); }

qint64 SpinField::value() const { return m_value; }

void SpinField::setText(const QString& t)
{
    const auto number = parse(t);
    if (!number)
        return;
    showText(t.isEmpty() ? QString() : plain(number));
    updateValue(*number);
}

QValidator::State SpinField::validate(QString& input, int&) const
{
    if (!onlySignsAndDigits(input))
        return QValidator::Invalid;
    // "-" or "1+" may still become a number while typing.
    return parse(input) ? QValidator::Acceptable : QValidator::Intermediate;
}

void SpinField::fixup(QString&) const
{
    // Left to finishEditing, which knows the previous value.
}

void SpinField::stepBy(int steps)
{
    const auto current = parse(text());
    const qint64 base = current ? *current : m_value;
    // The ends are compared before adding, since signed overflow is undefined: with base at top -
    // 2 and 5 steps, base > top - 5 holds and the result is top.
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    // Stop at the ends of the range instead of wrapping round.
    const qint64 next = steps > 0 ? (base > top - steps ? top : base + steps)
                                  : (base < bottom - steps ? bottom : base + steps);
    showText(QString::number(next));
    lineEdit()->selectAll();
    updateValue(next);
}

QAbstractSpinBox::StepEnabled SpinField::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

void SpinField::onTextEdited(const QString& text)
{
    if (const auto number = parse(text)) {
        // The field keeps what was typed while the plain form is remembered: "+007" stays on show
        // and "7" is stored.
        m_lastGood = text.isEmpty() ? QString() : plain(number);
        updateValue(*number);
    }
}

void SpinField::finishEditing()
{
    const QString current = text();
    const auto number = parse(current);
    if (current.isEmpty())
        m_lastGood.clear();  // an empty field stays empty
    else
        showText(number ? plain(number) : m_lastGood);
    // Read back from the field, which may now show m_lastGood: "12" edited to "12-" becomes "12"
    // again and gives 12.
    updateValue(parse(text()).value_or(0));
}

void SpinField::showText(const QString& text)
{
    m_lastGood = text;
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void SpinField::updateValue(qint64 value)
{
    if (value == m_value)
        return;
    // Stored before the signal, so a slot that asks value() gets the new number.
    m_value = value;
    emit valueChanged(value);
}

}  // namespace valtrove::ui
