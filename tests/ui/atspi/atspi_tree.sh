#!/usr/bin/env bash
# The program's windows as a screen reader reads them: the builder and the
# editor, started on a private session bus with its own accessibility bus,
# in an X server, and read through the bus with pyatspi. No focusable node
# is unnamed, no two controls of a window share a name, every focusable node
# is a control whose role offers what the role promises, the previews are
# named and show their content, and no window stands off the screen.
# Skipped (exit 77) where the tools are not installed.
#   atspi_tree.sh PROGRAM [--dump]
set -uo pipefail
program=${1:?usage: atspi_tree.sh PROGRAM [--dump]}
shift
here=${0%/*}
launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3

missing=()
for tool in Xvfb dbus-daemon; do command -v "$tool" >/dev/null || missing+=("$tool"); done
[ -x "$launcher" ] || missing+=(at-spi2-core)
"$python" -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
if ((${#missing[@]})); then
  echo "SKIP: not installed: ${missing[*]} (scripts/setup.sh installs them)"
  exit 77
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$here/../../scripts/x_session.sh"
start_xvfb 1600x1000

# A session bus of the test's own, and the accessibility bus beside it.
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/config
export XDG_STATE_HOME=$work/home/state XDG_DATA_HOME=$work/home/data
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
wait_for 30 test -s "$work/bus" || fail "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)

# The program runs from a copy in the test's folder: its preview file goes
# beside it, where no other test's program writes.
mkdir -p "$work/program"
cp "$program" "$work/program/valtrove" || fail "could not copy $program"
program=$work/program/valtrove

printf '<!DOCTYPE html>\n<html lang="en"><head><title>Welcome</title></head><body><p>Text</p></body></html>\n' \
  >"$work/page.html"
# Qt speaks to the bus without waiting for a screen reader to ask.
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0 \
  QTWEBENGINE_DISABLE_SANDBOX=1 "$program" "$work/page.html" >"$work/app.log" 2>&1 &
pids+=($!)

"$python" "$here/read_tree.py" Valtrove "Valtrove" "page.html" "$@" || fail "the tree read above"
echo "PASS"
