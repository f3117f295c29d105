#include "ui/widgets/actions.h"

namespace valtrove::ui {

QList<QKeySequence> CommandKeys(std::initializer_list<QKeySequence> own, QKeySequence::StandardKey standard)
{
    QList<QKeySequence> keys(own);
    if (standard != QKeySequence::UnknownKey)
        for (const QKeySequence& key : QKeySequence::keyBindings(standard))
            if (!keys.contains(key))
                keys.append(key);
    return keys;
}

}  // namespace valtrove::ui
