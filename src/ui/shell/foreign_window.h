#pragma once
#include <QtGlobal>

namespace valtrove {

// Asks the window manager to raise and activate the top-level window of
// another program, found by the process id it carries (_NET_WM_PID), as a
// task bar does. Works on X11 with a window manager that follows the
// freedesktop window-manager hints; elsewhere, or when no window of the
// process is listed, returns false and nothing happens.
bool BringProcessWindowForward(qint64 pid);

}  // namespace valtrove
