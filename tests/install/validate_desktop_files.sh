#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and runs desktop-file-validate
# and appstreamcli on the installed desktop entry and metainfo; any error or
# warning fails. Skipped (exit 77) where a validator is not installed.
#   validate_desktop_files.sh BUILD_DIR APP_ID
set -uo pipefail
build=$1 app_id=$2

. "$(dirname "$0")/checks.sh"
require_tools desktop-file-validate appstreamcli
make_work_folder
install_into_work "$build"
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
