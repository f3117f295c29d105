#pragma once
// Every command of a window is one QAction, made here: named (its
// objectName, by which tests find it), with its text, picture and keys, and
// connected to its handler. Menus, tool bars and buttons share the action.

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QWidget>
#include <initializer_list>

namespace valtrove::ui {

// The command's own keys first, then the platform's standard keys for it
// that are not among them already.
QList<QKeySequence> CommandKeys(std::initializer_list<QKeySequence> own,
                                QKeySequence::StandardKey standard = QKeySequence::UnknownKey);
inline QList<QKeySequence> CommandKeys(QKeySequence::StandardKey standard) { return CommandKeys({}, standard); }

// A new action owned by `owner`, whose triggered() runs `handler` on it.
// An empty picture name leaves the action without one.
template <typename Owner, typename Handler>
QAction* MakeAction(Owner* owner, const char* name, const QString& text, const QString& picture,
                    const QList<QKeySequence>& keys, Handler handler)
{
    auto* action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    if (!picture.isEmpty())
        action->setIcon(QIcon(picture));
    action->setShortcuts(keys);
    QObject::connect(action, &QAction::triggered, owner, handler);
    return action;
}

// Return and Enter click a focused push or tool button of `window`, as Space
// does, outside dialogs too (where Qt leaves them to the default button).
// Buttons made later are covered as they are added to the window.
void ClickFocusedButtonsOnReturn(QWidget* window);

}  // namespace valtrove::ui
