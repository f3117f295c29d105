#pragma once
// An editing session of a line edit: from the first change typed into it
// until it loses the focus. The window's history takes the session's typing
// as one step (see id()).
//
// While its session runs, the field keeps Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y for
// its own undo and redo, as far as it has something to undo or redo; the
// rest of the time those keys reach the window's Undo and Redo commands.
// When the session ends the field forgets its own undo history, so a later
// Ctrl+Z in it undoes the window's steps.

#include <QObject>
#include <functional>

class QLineEdit;
class QWidget;

namespace valtrove::ui {

class LineEditSession : public QObject {
    Q_OBJECT
public:
    // Becomes a child of `field`; `newId` hands out session numbers.
    // `owner` is the widget that takes the focus and the keys for the field
    // when that is not the field itself (a spin box).
    LineEditSession(QLineEdit* field, std::function<int()> newId, QWidget* owner = nullptr);

    // The running session's number; the first call after the field took the
    // focus starts a new session.
    int id();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_field;
    QWidget* m_owner;
    std::function<int()> m_newId;
    int m_id = 0;
};

}  // namespace valtrove::ui
