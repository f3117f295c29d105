#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), the
# outside checkers the tests judge generated pages with (tests/judges, from
# its lockfile), then configures and builds into ./build. Safe to run again:
# it does nothing that is already done. With --app, only what building and
# running the program needs (run.sh): no checkers, no Java or Node.js.
set -euo pipefail
cd "$(dirname "$0")/.."
app_only=false
[ "${1:-}" = --app ] && app_only=true

packages=(
  cmake make g++ pkg-config
  qt6-base-dev libxcb1-dev qt6-webengine-dev qt6-svg-dev libqt6svg6 libqscintilla2-qt6-dev
  libgumbo-dev
  libgtest-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation xvfb xauth openbox xdotool
  dbus-x11 qt6-wayland weston
  at-spi2-core python3-pyatspi adwaita-qt6
  dpkg-dev file desktop-file-utils appstream lintian
  fp-utils-3.2.2 libchm-bin xchm xdg-utils shared-mime-info libglib2.0-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The checkers' runtimes count as present whatever package brought them (a
# Node.js that ships its own npm, another Java).
$app_only || for pair in java:default-jre-headless node:nodejs npm:npm python3:python3; do
  command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair#*:}")
done
# Headless Chromium judges the menus over loopback HTTP (tests/judges).
$app_only || dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q 'install ok installed' ||
  missing+=(chromium)

if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The Nu Html Checker and axe-core, as pinned in the lockfile; installed
# again only when the lockfile changed. No package script runs.
judges=tests/judges
if ! $app_only && ! cmp -s "$judges/package-lock.json" "$judges/node_modules/.installed-lock.json"; then
  echo "setup: installing the page checkers into $judges/node_modules"
  (cd "$judges" && npm ci --ignore-scripts --no-audit --no-fund </dev/null)
  cp "$judges/package-lock.json" "$judges/node_modules/.installed-lock.json"
fi

if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build -j"$(nproc)"
