#!/usr/bin/env bash
# The installed program in a real X session with a window manager, run as an
# ordinary account and driven by the keyboard, as a user would: a project
# file opened as a file manager opens it on a double-click (gio open) shows
# in the window; a change left unsaved comes back after `kill -9` on the
# next start (Restore); Ctrl+S then writes it into its file, and a normal
# end leaves no recovery file behind. Skipped (exit 77) where the tools are
# not installed.
#   desktop_session.sh BUILD_DIR
set -uo pipefail
build=${1:?usage: desktop_session.sh BUILD_DIR}

. "$(dirname "$0")/checks.sh"
require_tools Xvfb openbox xdotool setpriv gio update-mime-database update-desktop-database
make_work_folder
install_into_work "$build"
share=$work/usr/share
update-mime-database "$share/mime" || { echo "FAIL: update-mime-database"; exit 1; }
update-desktop-database "$share/applications" || { echo "FAIL: update-desktop-database"; exit 1; }
chmod 755 "$work"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  pkill -9 -f "$work/usr/" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/../scripts/x_session.sh"
start_xvfb 1280x1024
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wait_for 60 xdotool get_num_desktops || fail "openbox did not start"

home=$work/home
mkdir -p "$home"
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown nobody "$home"
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
fi
# In a folder of the user's own: a save makes its new file beside the old.
printf 'Valtrove Project File. Do Not Edit!\r\n\r\n\r\n0\r\n\r\nSiteMenu\r\n[Select Item]=\r\nHome=index.html\r\n\r\n' \
  > "$home/menu.vtm"
[ "$(id -u)" = 0 ] && chown nobody "$home/menu.vtm"

# As the user of the session: the installed programs first on the PATH, the
# installed MIME and desktop databases in the data folders.
as_session() {
  "${as_user[@]}" env -i PATH="$work/usr/bin:$PATH" DISPLAY="$DISPLAY" HOME="$home" \
    XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" \
    XDG_DATA_HOME="$home/data" XDG_DATA_DIRS="$share:/usr/share" XDG_CURRENT_DESKTOP=GNOME \
    QTWEBENGINE_DISABLE_SANDBOX=1 "$@"
}
start() {
  as_session valtrove "$@" >>"$work/app.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
}
# Only windows on the screen: the program also has an unmapped window of
# its name (the toolkit's client leader), which would match "Valtrove"
# before the question is there.
window() { xdotool search --onlyvisible --name "$1"; }
recovery_files() { compgen -G "$home/state/valtrove/recovery-*.vtr"; }

# The double-click: the desktop finds the program by the file's type.
as_session gio open "$home/menu.vtm" >>"$work/app.log" 2>&1 || fail "gio open failed"
wait_for 90 window '^menu\.vtm - Ostrel Valtrove$' || fail "the window never showed the file"
builder=$(window '^menu\.vtm - Ostrel Valtrove$' | head -1)
app_pid=$(xdotool getwindowpid "$builder") || fail "the window names no process"
xdotool windowactivate --sync "$builder"
# Typing goes into the first cell of the grid.
xdotool type --delay 30 Zed
xdotool key Return
wait_for 20 window '^menu\.vtm\* - Ostrel Valtrove$' || fail "the title never showed the change"
wait_for 20 recovery_files || fail "no recovery file was written"
file=$(recovery_files | head -1)
[ "$(stat -c %a "$file")" = 600 ] || fail "the recovery file is readable by others: $(stat -c %a "$file")"
[ "$(id -u)" != 0 ] || [ "$(stat -c %U "$file")" = nobody ] || fail "the recovery file is not the user's own"

kill -9 "$app_pid"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done

start
wait_for 90 window '^Valtrove$' || fail "the next start did not offer the work"
question=$(window '^Valtrove$' | head -1)
xdotool windowactivate --sync "$question"
xdotool key Return
wait_for 20 window '^menu\.vtm\* - Ostrel Valtrove$' || fail "the restored work is not the file's unsaved changes"
builder=$(window '^menu\.vtm\* - Ostrel Valtrove$' | head -1)
xdotool windowactivate --sync "$builder"
xdotool key ctrl+s
wait_for 20 window '^menu\.vtm - Ostrel Valtrove$' || fail "Ctrl+S did not save"
grep -q $'^Zed=\r$' "$home/menu.vtm" || fail "the file does not hold the restored entry: $(tr '\r' '|' <"$home/menu.vtm")"

xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$app_pid" 2>/dev/null && fail "Exit did not end the program"
wait "$app_pid"
status=$?
[ "$status" = 0 ] || fail "the program ended with status $status"
recovery_files >/dev/null && fail "a normal end left a recovery file: $(recovery_files)"
echo "PASS"
