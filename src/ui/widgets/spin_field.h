#pragma once
// An integer field without limits. Unlike QSpinBox it may be left empty
// (its value is then 0) and it has no range.

#include <QAbstractSpinBox>
#include <optional>

namespace valtrove::ui {

class SpinField : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit SpinField(QWidget* parent = nullptr);

    QString text() const;  // "" allowed
    qint64 value() const;  // 0 for an empty text
    // Taken only when the text is an integer or empty; a number is shown
    // as a plain integer ("+007" becomes "7").
    void setText(const QString& t);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;

    // The number a text stands for: empty means 0; no value when the text
    // is not an integer that fits.
    static std::optional<qint64> parse(const QString& text);

signals:
    void valueChanged(qint64 value);
    // Every change of the shown text, typed or set, an empty text too.
    void textChanged(const QString& text);

protected:
    StepEnabled stepEnabled() const override;

private:
    void onTextEdited(const QString& text);
    void finishEditing();
    void showText(const QString& text);
    void updateValue(qint64 value);

    qint64 m_value = 0;
    QString m_lastGood;  // last number typed or set, put back over a non-number
};

}  // namespace valtrove::ui
