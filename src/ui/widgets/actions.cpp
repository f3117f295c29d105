/*
 * Merges shortcut lists and makes Return and Enter press a focused button. The second part is an
 * event filter: one call puts it on a window and the buttons already below it, and it then extends
 * itself to child widgets whose arrival it sees. Keys it does not act on pass through unchanged.
 */
#include "ui/widgets/actions.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace valtrove::ui {

QList<QKeySequence> CommandKeys(std::initializer_list<QKeySequence> own, QKeySequence::StandardKey standard)
{
    QList<QKeySequence> keys(own);
    // Platform keys go behind the command's own, so the first entry, which menus display, stays
    // the command's.
    if (standard != QKeySequence::UnknownKey)
        for (const QKeySequence& key : QKeySequence::keyBindings(standard))
            if (!keys.contains(key))
                keys.append(key);
    return keys;
}

namespace {

class ReturnClicks : public QObject {
public:
    using QObject::QObject;

    // Watches every button below `widget`, and the widget itself for
    // children added later.
    void watch(QWidget* widget)
    {
        widget->installEventFilter(this);
        for (QAbstractButton* button : widget->findChildren<QAbstractButton*>())
            button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watch(child);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Enter on the number pad carries KeypadModifier, so that one is ignored; Ctrl+Return and
        // the like are left alone.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // The type is tested at the key press because a widget reported by ChildAdded may still be
        // under construction.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        const bool clickable = qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button);
        if (!clickable || !button->hasFocus() || !button->isEnabled())
            return false;
        // A push button that is a dialog's default or auto-default handles
        // the key itself.
        if (auto* push = qobject_cast<QPushButton*>(button); push && (push->autoDefault() || push->isDefault()))
            return false;
        button->animateClick();
        return true;
    }
};

}  // namespace

void ClickFocusedButtonsOnReturn(QWidget* window)
{
    // The window owns the filter, so both go together.
    auto* clicks = new ReturnClicks(window);
    clicks->watch(window);
}

}  // namespace valtrove::ui
