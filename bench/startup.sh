#!/usr/bin/env bash
# Process start to first preview, and memory after it, for the program
# (started as main() starts it) beside a bare browser view loading the same
# page. Runs the two alternately so machine noise hits both alike; prints
# medians and ratios.
#   bench/startup.sh [RUNS]   (default 7; needs a built tree in build/)
# Two times for each: from the start to the process's end less the second it
# idles after loading (the "time ratio", which counts the end as well), and
# from the start to the first preview alone by the wall clock (the
# "first-preview ratio"). Also prints the median time from main to each
# start-up step (application, window made, window shown, first preview).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
probe=build/bench/startup_probe
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The program's settings, recovery file and single-instance channel live in
# folders of this run's own: a running copy, or work an earlier crash left,
# changes nothing here.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config XDG_STATE_HOME=$scratch/state
declare -A times firsts peaks kids steps
for kind in app bare; do times[$kind]=""; firsts[$kind]=""; peaks[$kind]=""; kids[$kind]=""; done
for ((i = 0; i < runs; i++)); do
  for kind in app bare; do
    start=$(date +%s%N)
    out=$("$probe" "$kind" 2>/dev/null)
    end=$(date +%s%N)
    # The probe idles a second after loading; that second is not start-up.
    ms=$(( (end - start) / 1000000 - 1000 ))
    times[$kind]+="$ms "
    # From the start to the first preview alone, without the end.
    at=$(awk '/^preview_at_ns/ {print $2}' <<<"$out")
    firsts[$kind]+="$(( (at - start) / 1000000 )) "
    peaks[$kind]+="$(awk '/^peak_kb/ {print $2}' <<<"$out") "
    kids[$kind]+="$(awk '/^children_rss_kb/ {print $2}' <<<"$out") "
    # The probe's own clock, from main to each step of the start.
    while read -r _ name at; do steps[$kind:$name]+="$at "; done < <(grep '^step ' <<<"$out")
  done
done
median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for kind in app bare; do
  echo "$kind: start to exit less the idle second, ms $(median <<<"${times[$kind]}") (runs: ${times[$kind]})" \
       "peak_kb $(median <<<"${peaks[$kind]}") children_rss_kb $(median <<<"${kids[$kind]}")"
done
for kind in app bare; do
  echo "$kind: process start to first preview ms $(median <<<"${firsts[$kind]}") (runs: ${firsts[$kind]})"
done
for kind in app bare; do
  line="$kind steps, median ms from main:"
  for name in application window shown preview; do
    [ -n "${steps[$kind:$name]:-}" ] && line+=" $name $(median <<<"${steps[$kind:$name]}")"
  done
  echo "$line"
done
ta=$(median <<<"${times[app]}"); tb=$(median <<<"${times[bare]}")
fa=$(median <<<"${firsts[app]}"); fb=$(median <<<"${firsts[bare]}")
pa=$(median <<<"${peaks[app]}"); pb=$(median <<<"${peaks[bare]}")
ka=$(median <<<"${kids[app]}"); kb=$(median <<<"${kids[bare]}")
awk -v ta="$ta" -v tb="$tb" -v fa="$fa" -v fb="$fb" -v pa="$pa" -v pb="$pb" -v ka="$ka" -v kb="$kb" 'BEGIN {
  printf "time ratio app/bare %.2f\nfirst-preview ratio app/bare %.2f\n", ta / tb, fa / fb
  printf "main-process peak memory ratio %.2f\nwhole (main peak + helpers) ratio %.2f\n", pa / pb, (pa + ka) / (pb + kb) }'
