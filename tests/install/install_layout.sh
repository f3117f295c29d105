#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the installed tree:
# the program folder, the relative command link, the desktop files, help and
# manual pages where the build has them, and that the installed program
# starts with its browser helper process.
#   install_layout.sh BUILD_DIR SOURCE_DIR BUILD_PROGRAM_DIR PROGRAM_DIR APP_ID
set -uo pipefail
build=$1 source=$2 build_program_dir=$3 program_dir=$4 app_id=$5
prefix=/usr

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

dest=$work/root
if ! DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
root=$dest$prefix

# Where a link inside the installed tree leads, the tree taken as the root.
resolve() {
  local path=$1 hops=0 target
  while [ -L "$path" ] && [ $hops -lt 10 ]; do
    target=$(readlink "$path")
    case $target in
      /*) path=$dest$target ;;
      *) path=$(dirname "$path")/$target ;;
    esac
    hops=$((hops + 1))
  done
  echo "$path"
}

exe=$root/$program_dir/valtrove
link=$root/bin/valtrove
if [ -f "$exe" ] && [ ! -L "$exe" ] && [ -x "$exe" ]; then pass "program in $program_dir"
else fail "no executable at $prefix/$program_dir/valtrove"; fi

if [ -L "$link" ]; then
  target=$(readlink "$link")
  case $target in
    /*) fail "bin/valtrove points to an absolute path: $target" ;;
    *) pass "bin/valtrove -> $target" ;;
  esac
  if [ "$(readlink -f "$link")" = "$(readlink -f "$exe")" ]; then pass "bin/valtrove resolves to the program"
  else fail "bin/valtrove resolves to $(readlink -f "$link"), not the program"; fi
else
  fail "bin/valtrove is not a symbolic link"
fi

desktop=$root/share/applications/$app_id.desktop
icon=$root/share/icons/hicolor/scalable/apps/$app_id.svg
metainfo=$root/share/metainfo/$app_id.metainfo.xml
for f in "$desktop" "$icon" "$metainfo"; do
  if [ -s "$f" ]; then pass "${f#$dest}"; else fail "missing ${f#$dest}"; fi
done
if [ -s "$desktop" ]; then
  grep -qx "Exec=valtrove %F" "$desktop" || fail "desktop entry does not run valtrove"
  grep -qx "Icon=$app_id" "$desktop" || fail "desktop entry does not name the icon $app_id"
fi
if [ -s "$metainfo" ]; then
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
    || fail "metainfo does not launch $app_id.desktop"
fi
if [ -s "$icon" ]; then
  head -c 400 "$icon" | grep -q "<svg" || fail "icon is not an SVG drawing"
fi

# Help: where the build made it, the installed program finds it in its folder.
if [ -f "$build_program_dir/dropdownhelp.chm" ]; then
  help=$(resolve "$root/$program_dir/dropdownhelp.chm")
  if [ -f "$help" ] && cmp -s "$help" "$build_program_dir/dropdownhelp.chm"; then
    pass "help in the program folder"
  else
    fail "help missing or different in $prefix/$program_dir"
  fi
else
  echo "note: the build has no help file; not checked"
fi

# Manual pages the sources carry are installed.
while IFS= read -r page; do
  name=$(basename "$page")
  section=${name##*.}
  found=$(find "$root/share/man/man$section" -name "$name*" 2>/dev/null | head -n1)
  if [ -n "$found" ] && [ -s "$(resolve "$found")" ]; then pass "manual page $name"
  else fail "manual page $name not installed"; fi
done < <(find "$source" -path "$source/build" -prune -o -path "$source/.git" -prune \
           -o -type f -name '*.[1-8]' -print)

# Every link in the tree stays inside it.
while IFS= read -r l; do
  [ -e "$(resolve "$l")" ] || fail "dangling link ${l#$dest}"
done < <(find "$dest" -type l)

# The installed program starts through the link and runs its browser helper
# process. A private temporary folder keeps its single-instance channel
# apart from any other copy.
if [ -x "$exe" ] && [ -L "$link" ]; then
  mkdir -p "$work/tmp" "$work/runtime" && chmod 700 "$work/runtime"
  TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen \
    "$link" >"$work/run.log" 2>&1 &
  pid=$!
  helper=
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    for stat in /proc/[0-9]*/stat; do
      { line=$(<"$stat"); } 2>/dev/null || continue
      # The parent is the second field after the name in parentheses.
      read -r _ parent _ <<<"${line##*) }"
      [ "$parent" = "$pid" ] || continue
      case $(readlink "${stat%/stat}/exe" 2>/dev/null) in
        *QtWebEngineProcess*) helper=${stat//[^0-9]/} ;;
      esac
    done
    [ -n "$helper" ] && break
    sleep 0.1
  done
  if [ -n "$helper" ] && kill -0 "$pid" 2>/dev/null; then
    pass "installed program runs with its browser helper"
  else
    fail "installed program did not start its browser helper"
    cat "$work/run.log"
  fi
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
fi

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
