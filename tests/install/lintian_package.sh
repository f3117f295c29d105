#!/usr/bin/env bash
# Builds the Debian package of the build with cpack into a temporary folder
# and runs lintian on it: any error or warning fails, and so does a missing
# run-time dependency. Skipped (exit 77) where lintian or dpkg-deb is not
# installed.
#   lintian_package.sh BUILD_DIR
set -uo pipefail
build=$1

. "$(dirname "$0")/checks.sh"
require_tools lintian dpkg-deb cpack
make_work_folder
# The package is made from the build's own CPack settings, written to the
# temporary folder so the build tree keeps no package from the test. A plain
# cpack first builds the project's preinstall target, which would relink any
# program out of date while other tests run it; so the build is installed
# (stripped, as CPACK_STRIP_FILES asks), which never builds, and cpack packs
# that tree: the package holds the same files with the same fields.
if ! DESTDIR=$work/stage cmake --install "$build" --prefix /usr --strip >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
if ! (cd "$build" && cpack -G DEB -B "$work/package" -D CPACK_INSTALL_CMAKE_PROJECTS= \
        -D "CPACK_INSTALLED_DIRECTORIES=$work/stage;.") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
deb=$(find "$work/package" -maxdepth 1 -name '*.deb' | head -n1)
if [ -z "$deb" ]; then
  cat "$work/cpack.log"
  echo "FAIL: cpack wrote no .deb"
  exit 1
fi
echo "package: $(basename "$deb")"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
# Each package is named once, whether listed by hand or found by shlibdeps.
twice=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | sort | uniq -d)
if [ -n "$twice" ]; then
  echo "FAIL: Depends names more than once: $twice"
  exit 1
fi
# No library names Qt's Wayland platform, yet without it the program cannot
# start in a Wayland session.
if ! tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | grep -qx qt6-wayland; then
  echo "FAIL: Depends does not name qt6-wayland"
  exit 1
fi

# Running as root, lintian asks to be run otherwise; --allow-root is for that.
lintian_args=(--fail-on error,warning --display-info --tag-display-limit 0)
[ "$(id -u)" = 0 ] && lintian_args+=(--allow-root)
out=$(lintian "${lintian_args[@]}" "$deb" 2>&1); rc=$?
echo "lintian: rc=$rc"
[ -n "$out" ] && echo "$out"
if [ $rc -ne 0 ] || grep -qE '^(E|W): ' <<<"$out"; then
  echo "FAIL: lintian"
  exit 1
fi
