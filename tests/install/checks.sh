# Shared steps of the install checks; sourced, not run.

# Skips the check (status 77) unless every named tool is on the PATH.
require_tools() {
  local missing=() tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if ((${#missing[@]})); then
    echo "SKIP: not installed: ${missing[*]} (scripts/setup.sh installs them)"
    exit 77
  fi
}

# A temporary folder in $work, removed when the check ends.
make_work_folder() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# Installs the build under /usr into $work, or fails the check.
install_into_work() {
  if ! DESTDIR=$work cmake --install "$1" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
  fi
}
