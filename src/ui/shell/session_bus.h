#pragma once

namespace valtrove {

// Keeps the D-Bus libraries in this process and in the processes it starts
// (Qt's accessibility bridge, GIO, the browser engine) from launching a
// session bus of their own when there is none. Such a bus (dbus-launch and
// its dbus-daemon) outlives the program for as long as the X display lives.
// A bus that is announced, or this user's at $XDG_RUNTIME_DIR/bus, is used
// as before. Call before the application object exists.
void KeepSessionBusFromLaunching();

}  // namespace valtrove
