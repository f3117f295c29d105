#include "ui/widgets/one_line.h"

#include <QLineEdit>
#include <QValidator>

namespace valtrove::ui {

namespace {

// A validator may rewrite the text it is shown; the line edit then takes the
// rewritten text, for setText as well as for typing and pasting.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        for (QChar& c : input)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                c = QLatin1Char(' ');
        return Acceptable;
    }
};

}  // namespace

void keepOnOneLine(QLineEdit* field)
{
    field->setValidator(new OneLineValidator(field));
    field->setText(field->text());
}

}  // namespace valtrove::ui
