#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and runs desktop-file-validate
# and appstreamcli on the installed desktop entry and metainfo; any error or
# warning fails. Skipped (exit 77) where a validator is not installed.
#   validate_desktop_files.sh BUILD_DIR APP_ID
set -uo pipefail
build=$1 app_id=$2

missing=()
command -v desktop-file-validate >/dev/null || missing+=(desktop-file-validate)
command -v appstreamcli >/dev/null || missing+=(appstreamcli)
if ((${#missing[@]})); then
  echo "SKIP: not installed: ${missing[*]} (scripts/setup.sh installs them)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! DESTDIR=$work cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
desktop=$work/usr/share/applications/$app_id.desktop
metainfo=$work/usr/share/metainfo/$app_id.metainfo.xml
failures=0

out=$(desktop-file-validate "$desktop" 2>&1); rc=$?
echo "desktop-file-validate: rc=$rc"; [ -n "$out" ] && echo "$out"
if [ $rc -ne 0 ] || grep -qiE '(error|warning):' <<<"$out"; then
  echo "FAIL: desktop entry"; failures=$((failures + 1))
fi

out=$(appstreamcli validate --no-net "$metainfo" 2>&1); rc=$?
echo "appstreamcli validate: rc=$rc"; echo "$out"
if [ $rc -ne 0 ] || grep -qE '^(E|W): ' <<<"$out"; then
  echo "FAIL: metainfo"; failures=$((failures + 1))
fi
exit $((failures != 0))
