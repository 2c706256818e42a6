#!/usr/bin/env bash
# Gathering many names: a folder of small files named by the shell's "*.txt"
# (one argument per file, as a shell user types it) against trelka's own
# pattern "*.txt", for several file counts. Each is the trial command, so
# only gathering and planning are timed; best wall-clock time of the runs.
# The time of the named form should grow with the count as the pattern's
# does, not with its square.
#
#   bench/many_names.sh [-n runs] [counts...]     (default: 1000 4000 16000)
#
# trelka comes from $TRELKA, else ./run builds the Release one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=3
while getopts "n:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 4000 16000)

trelka=${TRELKA:-}
if [ -z "$trelka" ]; then
  "$root/run" > /dev/null   # installs and builds the Release trelka when needed
  trelka="$root/build/release/trelka"
fi
trelka=$(cd "$(dirname "$trelka")" && pwd)/$(basename "$trelka")   # the runs cd away

work=$(mktemp -d "${TMPDIR:-/tmp}/trelka-names.XXXXXX")
trap 'rm -rf "$work"' EXIT

# best <command...>: the fastest of $runs runs, in seconds.
best() {
  local run lo="" e
  for (( run = 0; run < runs; run++ )); do
    /usr/bin/time -f "%e" -o "$work/time" "$@" > "$work/last.out" 2>&1 ||
      { echo "failed: ${*:1:4} ..." >&2; tail -3 "$work/last.out" >&2; exit 1; }
    e=$(tail -1 "$work/time")
    if [ -z "$lo" ] || awk -v a="$e" -v b="$lo" 'BEGIN { exit !(a < b) }'; then lo=$e; fi
  done
  echo "$lo"
}

printf '%8s %12s %12s %8s\n' files named pattern ratio
for count in "${counts[@]}"; do
  data="$work/$count"
  mkdir "$data"
  (cd "$data" && seq -f "file%06g.txt" 1 "$count" |
    while read -r name; do echo "$name" > "$name"; done)
  cd "$data"
  named=$(best "$trelka" t -rr10 set.pa3 *.txt)
  pattern=$(best "$trelka" t -rr10 set.pa3 "*.txt")
  cd "$work"
  printf '%8d %12.2f %12.2f %8s\n' "$count" "$named" "$pattern" \
    "$(awk -v a="$named" -v b="$pattern" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }')"
  rm -rf "$data"
done
