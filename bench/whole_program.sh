#!/usr/bin/env bash
# Whole-program timing of creation, in one run on the same data:
#   md5sum over the data, par2 create (Debian's par2cmdline) and trelka c,
# at the same block count and redundancy, each reported as a ratio to md5sum.
#
#   bench/whole_program.sh [MiB=1024] [blocks=2000] [percent=10]
#
# Options use the "-" prefix, as absolute Linux paths begin with "/".
# Builds trelka through ./run; needs par2 (tools/deps test installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mib=${1:-1024}
blocks=${2:-2000}
percent=${3:-10}
"$root/run" > /dev/null   # installs and builds the Release trelka when needed
trelka="$root/build/release/trelka"
command -v par2 >/dev/null || { echo "par2 is missing (tools/deps test)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trelka-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
# A few files of unequal size, so tails are packed too.
parts=(40 30 20 10)
for i in "${!parts[@]}"; do
  size=$(( mib * 1048576 * parts[i] / 100 + i * 4099 ))
  head -c "$size" /dev/urandom > "$work/data/file$i.bin"
done
cd "$work/data"
files=(file*.bin)
sync                            # no write-back of the new data during the timings
cat "${files[@]}" > /dev/null   # warm the page cache: every run reads from memory

seconds() {  # seconds of wall-clock time that "$@" takes; output discarded
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }' 
}

t_md5=$(seconds md5sum "${files[@]}")
t_par2=$(seconds par2 create -q -q -b"$blocks" -r"$percent" -n1 p2.par2 "${files[@]}")
t_trelka=$(seconds "$trelka" c -sn"$blocks" -rr"$percent" set.pa3 "${files[@]}")

printf '%-10s %9s %9s\n' "program" "seconds" "x md5sum"
for row in "md5sum $t_md5" "par2 $t_par2" "trelka $t_trelka"; do
  set -- $row
  printf '%-10s %9.2f %9.2f\n' "$1" "$2" "$(awk -v a="$2" -v b="$t_md5" 'BEGIN { printf "%.3f", a / b }')"
done
printf 'data: %d MiB in %d files, %d blocks, %d%% redundancy\n' "$mib" "${#files[@]}" "$blocks" "$percent"
