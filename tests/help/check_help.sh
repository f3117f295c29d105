#!/usr/bin/env bash
# Checks the compiled help file after a build:
#   check_help.sh HELP.chm HELP_SOURCE_DIR [EXTRACT_TOOL]
# - it is a compiled HTML help file (ITSF header) holding every file the
#   project lists, and the project lists every page of the source folder;
# - with extract_chmLib (Debian package libchm-bin): every stored file equals
#   its source byte for byte, the default topic is stored, and every link of
#   the pages, the contents and the index leads to a stored page and, where
#   it names one, to an anchor of that page.
set -u
chm=$1
src=$2
extract=${3:-}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -f "$chm" ] || { echo "FAIL: no help file at $chm"; exit 1; }
[ "$(head -c 4 "$chm")" = "ITSF" ] || { echo "FAIL: $chm is not a compiled HTML help file"; exit 1; }

hhp=$src/dropdownhelp.hhp
# The files of the project: the [FILES] section plus the contents and index.
listed=$(sed -n '/^\[FILES\]/,/^\[/{/^\[/d;/^[[:space:]]*$/d;p}' "$hhp" | tr -d '\r')
contents=$(sed -n 's/^Contents file=//p' "$hhp" | tr -d '\r')
index=$(sed -n 's/^Index file=//p' "$hhp" | tr -d '\r')
topic=$(sed -n 's/^Default topic=//p' "$hhp" | tr -d '\r')
[ -n "$listed" ] && [ -n "$contents" ] && [ -n "$index" ] && [ -n "$topic" ] ||
  { echo "FAIL: $hhp lacks files, contents, index or default topic"; exit 1; }
stored="$listed"$'\n'"$contents"$'\n'"$index"

# A page added to the folder but not to the project would be missing from
# the help.
for page in "$src"/*.html; do
  grep -qxF "$(basename "$page")" <<<"$listed" || fail "$(basename "$page") is not listed in dropdownhelp.hhp"
done
grep -qxF "$topic" <<<"$listed" || fail "default topic $topic is not listed"

# Names are stored uncompressed in the file's directory.
while read -r name; do
  LC_ALL=C grep -qaF "/$name" "$chm" || fail "$name is not stored in the help file"
done <<<"$stored"

if [ -z "$extract" ]; then
  echo "note: extract_chmLib not found (Debian package libchm-bin); checked names only"
  [ $failures = 0 ] && echo "help file holds $(wc -l <<<"$stored") files"
  exit $((failures > 0))
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$extract" "$chm" "$out" >/dev/null || { echo "FAIL: $extract cannot read $chm"; exit 1; }

while read -r name; do
  if [ ! -f "$out/$name" ]; then fail "$name cannot be extracted"
  elif ! cmp -s "$out/$name" "$src/$name"; then fail "$name differs from its source"
  fi
done <<<"$stored"

# Every local link must reach a stored page, and its anchor must exist there.
# One grep per kind keeps this quick on a busy machine.
declare -A anchors
while IFS= read -r hit; do          # out/page.html:<a name="x"
  file=${hit%%:*}; name=${hit#*name=\"}
  anchors["${file##*/}#${name%\"}"]=1
done < <(cd "$out" && grep -H -o -i '<a name="[^"]*"' -- *.html)
links=0
while IFS= read -r hit; do          # page.html:href="target" or map:"Local" value="target"
  from=${hit%%:*}; target=${hit#*\"}; target=${target#*value=\"}; target=${target%\"}
  case $target in *://*|mailto:*) continue ;; esac
  file=${target%%#*}; [ -z "$file" ] && file=$from
  links=$((links + 1))
  if [ ! -f "$out/$file" ]; then
    fail "$from links to $target, which is not in the help file"
  elif [[ $target == *#* ]] && [ -z "${anchors["$file#${target#*#}"]:-}" ]; then
    fail "$from links to $target, but $file has no anchor ${target#*#}"
  fi
done < <(cd "$out" && grep -H -o 'href="[^"]*"' -- $(grep -x '.*\.html' <<<"$listed") &&
         grep -H -o '"Local" value="[^"]*"' -- "$contents" "$index")
[ "$links" -gt 0 ] || fail "no links found: the link check saw nothing"

[ $failures = 0 ] || exit 1
echo "help file holds $(wc -l <<<"$stored") files, all equal to their sources; $links links resolve"
