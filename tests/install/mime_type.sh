#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, builds the MIME and desktop
# databases there and asks xdg-mime (through gio, as a GNOME desktop does)
# what a project file is and which program opens it. Skipped (exit 77) where
# the tools are not installed.
#   mime_type.sh BUILD_DIR APP_ID
set -uo pipefail
build=$1 app_id=$2

. "$(dirname "$0")/checks.sh"
require_tools update-mime-database update-desktop-database xdg-mime gio
make_work_folder
install_into_work "$build"
share=$work/usr/share
update-mime-database "$share/mime" || { echo "FAIL: update-mime-database"; exit 1; }
update-desktop-database "$share/applications" || { echo "FAIL: update-desktop-database"; exit 1; }

export XDG_DATA_DIRS=$share:/usr/share XDG_DATA_HOME=$work/home-data XDG_CONFIG_HOME=$work/home-config
export XDG_CURRENT_DESKTOP=GNOME
failures=0
expect() {  # expect WHAT GOT WANTED
  if [ "$2" = "$3" ]; then echo "ok: $1: $2"; else echo "FAIL: $1: got '$2', want '$3'"; failures=$((failures + 1)); fi
}

printf 'Valtrove Project File. Do Not Edit!\r\n\r\n\r\n0\r\n\r\nDropMenu1\r\n\r\n' >"$work/menu.vtm"
cp "$work/menu.vtm" "$work/menu-without-extension"
echo 'not a project' >"$work/typed.vtm"
expect "by name and header" "$(xdg-mime query filetype "$work/menu.vtm")" application/x-valtrove-project
expect "by header alone" "$(xdg-mime query filetype "$work/menu-without-extension")" application/x-valtrove-project
expect "by name alone" "$(xdg-mime query filetype "$work/typed.vtm")" application/x-valtrove-project
expect "program" "$(xdg-mime query default application/x-valtrove-project)" "$app_id.desktop"
exit $((failures != 0))
