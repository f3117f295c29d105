/*
 * Filters the events of a line edit, and of the widget that takes the focus for it if there is
 * one, so that undo and redo keys act on the field while it has history and otherwise pass on to
 * the window. The number from id() is made on first demand and dropped when the focus goes, which
 * ties one number to one stretch of typing.
 */
#include "ui/widgets/line_edit_session.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace valtrove::ui {

namespace {

bool isRedo(const QKeyEvent* key)
{
    // Keypad keys carry an extra modifier flag; it is masked out so the exact comparisons below
    // still hold.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return key->matches(QKeySequence::Redo) || (key->key() == Qt::Key_Y && modifiers == Qt::ControlModifier)
           || (key->key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
}

}  // namespace

LineEditSession::LineEditSession(QLineEdit* field, std::function<int()> newId, QWidget* owner)
    : QObject(field)
    , m_field(field)
    , m_owner(owner)
    , m_newId(std::move(newId))
{
    field->installEventFilter(this);
    if (owner)
        owner->installEventFilter(this);
}

int LineEditSession::id()
{
    // 0 means that no session runs, so m_newId has to hand out other numbers, or the next call
    // would ask it again.
    if (m_id == 0)
        m_id = m_newId();
    return m_id;
}

bool LineEditSession::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field && (!m_owner || watched != m_owner))
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo = !undo && isRedo(key);
        if (!undo && !redo)
            return false;
        const bool own = !m_field->isReadOnly() && (undo ? m_field->isUndoAvailable() : m_field->isRedoAvailable());
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepted, the key stays with the field; ignored, the window's
            // command takes it.
            event->setAccepted(own);
            // Ends the delivery here, so the field's own handling cannot change the accepted flag
            // just set.
            return true;
        }
        if (!own)
            return false;
        if (undo)
            m_field->undo();
        else
            m_field->redo();
        return true;
    }
    case QEvent::FocusOut:
        if (m_field->isUndoAvailable() || m_field->isRedoAvailable()) {
            // setText forgets the field's own history; the text stays.
            const int caret = m_field->cursorPosition();
            m_field->setText(m_field->text());
            m_field->setCursorPosition(caret);
        }
        m_id = 0;
        return false;
    default:
        return false;
    }
}

}  // namespace valtrove::ui
