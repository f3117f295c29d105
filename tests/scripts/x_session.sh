# Steps shared by the scripts that run the program in an X server of their
# own; sourced, not run. The script sets $work (its temporary folder) and
# the array pids (processes to end) before calling them.

# Fails the script with a message, and the end of the program's log.
fail() {
  echo "FAIL: $*"
  [ -f "$work/app.log" ] && tail -20 "$work/app.log" | sed 's/^/  app: /'
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1; shift
  local until=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < until)) || return 1
    sleep 0.2
  done
}

# Starts Xvfb with a screen of $1 (WIDTHxHEIGHT) and exports its DISPLAY.
# The server takes a free display itself and tells its number: two scripts
# probing for a free one at the same time could pick the same.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  wait_for 60 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}
