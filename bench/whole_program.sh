#!/usr/bin/env bash
# Whole-program timing against md5sum and par2cmdline-turbo on the same data,
# made at run time in a temporary folder: four files of a quarter of the size
# each. Every job runs each program several times; the table shows the best
# wall-clock time, the spread (worst minus best) and the ratios.
#
#   bench/whole_program.sh [-s MiB] [-n runs] [-j job,...]
#     -s  data size in MiB (default 1024: four files of 256 MiB)
#     -n  runs of every timing (default 3)
#     -j  only these jobs: create, create30, verify, verify1, damaged,
#         repair, lost, cache, many (default all)
#
# The job many has data of its own: 20,000 files of 1 to 100 bytes, verified
# intact and with 500 of them deleted, and repaired.
#
# Jobs whose trelka command is not built yet are listed as skipped. The
# machine should be idle: check `uptime` first. trelka comes from $TRELKA,
# else ./run builds the Release one; the peer from $PAR2_TURBO, else the
# shared/peers folder beside the main repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mib=1024 runs=3 only=""
while getopts "s:n:j:" opt; do
  case $opt in
    s) mib=$OPTARG ;;
    n) runs=$OPTARG ;;
    j) only=",$OPTARG," ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done

trelka=${TRELKA:-}
if [ -z "$trelka" ]; then
  "$root/run" > /dev/null   # installs and builds the Release trelka when needed
  trelka="$root/build/release/trelka"
fi
peer=${PAR2_TURBO:-}
if [ -z "$peer" ]; then
  common=$(cd "$root" && cd "$(git rev-parse --git-common-dir)" && pwd)
  peer="$common/../../shared/peers/par2-turbo"
fi
[ -x "$peer" ] || { echo "par2-turbo not found at $peer (set PAR2_TURBO)" >&2; exit 1; }
"$peer" --version > /dev/null 2>&1 || true   # the first call builds it

work=$(mktemp -d "${TMPDIR:-/tmp}/trelka-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/data" "$work/keep" "$work/cache"
quarter=$(( mib * 1048576 / 4 ))
for i in 0 1 2 3; do
  head -c "$quarter" /dev/urandom > "$work/data/file$i.bin"
done
cd "$work/data"
files=(file0.bin file1.bin file2.bin file3.bin)
sync   # no write-back of the new data during the timings
warm() { cat "$@" > /dev/null; }   # every run reads from the page cache

wanted() { [ -z "$only" ] || [[ $only == *",$1,"* ]]; }

# measure <name> <accepted exit codes> <command...>: runs the command $runs
# times and keeps, in best[name], spread[name], sys[name], cpu[name] (user
# and system) and peak[name] (KiB), the figures of the fastest run; the output of its last run stays in
# $work/last.out. A run that exits with another code ends the benchmark.
declare -A best spread sys cpu peak
before=""   # shell code run before each run of the next measure
load=$(cut -d' ' -f1-3 /proc/loadavg)
measure() {
  local name=$1 codes=$2 run code e u s m lo="" hi=""
  shift 2
  for (( run = 0; run < runs; run++ )); do
    [ -z "$before" ] || eval "$before"
    code=0
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" > "$work/last.out" 2>&1 || code=$?
    if [[ " $codes " != *" $code "* ]]; then
      echo "failed ($code): $*" >&2
      tail -5 "$work/last.out" >&2
      exit 1
    fi
    read -r e u s m < <(tail -1 "$work/time")
    if [ -z "$lo" ] || awk -v a="$e" -v b="$lo" 'BEGIN { exit !(a < b) }'; then
      lo=$e sys[$name]=$s peak[$name]=$m
      cpu[$name]=$(awk -v a="$u" -v b="$s" 'BEGIN { print a + b }')
    fi
    if [ -z "$hi" ] || awk -v a="$e" -v b="$hi" 'BEGIN { exit !(a > b) }'; then hi=$e; fi
  done
  best[$name]=$lo
  spread[$name]=$(awk -v a="$hi" -v b="$lo" 'BEGIN { printf "%.2f", a - b }')
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }'; }
row() {  # row <job> <program> <name> [ratio text]
  printf '%-30s %-11s %8.2f %7s  %s\n' "$1" "$2" "${best[$3]}" "±${spread[$3]}" "${4:-}"
}
skip() { printf '%-30s %-11s %8s %7s  %s\n' "$1" trelka - - "skipped: $2"; }

# Whether `trelka <command>` does its job yet: the stand-in of a command not
# built says so.
built() {
  "$trelka" "$1" set.pa3 > "$work/probe.out" 2>&1 || true
  ! grep -q "not implemented" "$work/probe.out"
}

# Overwrites 150 spots of 1 KiB at fixed places spread over the files, after
# keeping their bytes; undamage puts them back.
spots() {
  local i
  for (( i = 0; i < 150; i++ )); do
    echo "file$(( i % 4 )).bin $(( (i * 7919 + 13) % (quarter / 1024 - 1) ))"
  done
}
damage() {
  local f at
  while read -r f at; do
    dd if="$f" of="$work/keep/$f.$at" bs=1024 skip="$at" count=1 status=none
    head -c 1024 /dev/urandom | dd of="$f" bs=1024 seek="$at" count=1 conv=notrunc status=none
  done < <(spots)
}
undamage() {
  local f at
  while read -r f at; do
    dd if="$work/keep/$f.$at" of="$f" bs=1024 seek="$at" count=1 conv=notrunc status=none
  done < <(spots)
}
# The repairs leave backups and replaced files; only the data files stay.
tidy() { rm -f file*.bin.* file*.bin_par.tmp; }

printf '%-30s %-11s %8s %7s  %s\n' job program seconds spread ratio
warm "${files[@]}"
measure md5 "0" md5sum "${files[@]}"
row "md5sum of the data" md5sum md5

# create_both <name> <blocks> <percent>: par2-turbo and trelka make a set
# of the data, turbo<name>.par2 and set<name>.pa3.
create_both() {
  before="rm -f turbo$1*.par2"
  measure "c$1_turbo" "0" "$peer" create -q -q -b"$2" -r"$3" -n1 "turbo$1.par2" "${files[@]}"
  before="rm -f set$1*.pa3"
  measure "c$1_trelka" "0" "$trelka" c -sn"$2" -rr"$3" "set$1.pa3" "${files[@]}"
  before=""
}

if wanted create; then
  create_both "" 2000 10
  row "create 2000 blocks 10%" md5sum md5
  row "" par2-turbo c_turbo
  row "" trelka c_trelka "$(ratio "${best[c_trelka]}" "${best[c_turbo]}") turbo, $(ratio "${best[c_trelka]}" "${best[md5]}") md5sum"
fi

if wanted create30; then
  create_both 30 10000 30
  budget=$(sed -n 's/^Memory usage  : .*(\([0-9]*\)MB)/\1/p' "$work/last.out")
  row "create 10000 blocks 30%" par2-turbo c30_turbo
  row "" trelka c30_trelka "$(ratio "${best[c30_trelka]}" "${best[c30_turbo]}") turbo, system $(ratio "${sys[c30_trelka]}" "${cpu[c30_trelka]}") of the processor time ($(ratio "${sys[c30_trelka]}" "${best[c30_trelka]}") of the wall time), peak $(( peak[c30_trelka] / 1024 )) MiB of a $budget MiB budget"
  rm -f turbo30*.par2 set30*.pa3
fi

# The sets the verify and repair jobs work on.
sets_made=""
make_sets() {
  [ -z "$sets_made" ] || return 0
  [ -f turbo.par2 ] || "$peer" create -q -q -b2000 -r10 -n1 turbo.par2 "${files[@]}" > /dev/null
  [ -f set.pa3 ] || "$trelka" c -sn2000 -rr10 set.pa3 "${files[@]}" > /dev/null
  sets_made=1
}

# against_turbo <title> <name> <turbo codes> <trelka codes> <command> <turbo set> <trelka set>:
# par2-turbo's verify or repair against trelka's, or a note while trelka's
# command is not built.
against_turbo() {
  local title=$1 name=$2 turbo_codes=$3 trelka_codes=$4 command=$5
  measure "${name}_turbo" "$turbo_codes" "$peer" "$command" -q -q "$6"
  tidy
  row "$title" par2-turbo "${name}_turbo"
  if built "${command:0:1}"; then
    measure "${name}_trelka" "$trelka_codes" "$trelka" "${command:0:1}" "$7"
    tidy
    row "" trelka "${name}_trelka" "$(ratio "${best[${name}_trelka]}" "${best[${name}_turbo]}") turbo"
  else
    skip "" "trelka ${command:0:1} is not built yet"
  fi
}

if wanted verify; then
  make_sets
  against_turbo "verify, intact, 4 files" v "0" "0" verify turbo.par2 set.pa3
fi

if wanted verify1; then
  cat "${files[@]}" > one.bin
  rm -f one.pa3
  "$trelka" c -sn2000 -rr10 one.pa3 one.bin > /dev/null
  warm one.bin
  measure md5_one "0" md5sum one.bin
  row "verify, intact, 1 file" md5sum md5_one
  if built v; then
    measure v1_trelka "0" "$trelka" v one.pa3
    row "" trelka v1_trelka "$(ratio "${best[v1_trelka]}" "${best[md5_one]}") md5sum"
  else
    skip "" "trelka v is not built yet"
  fi
  rm -f one.bin one*.pa3
fi

if wanted damaged; then
  make_sets
  damage
  against_turbo "verify, 150 damaged spots" vd "1" "4" verify turbo.par2 set.pa3
  undamage
fi

if wanted repair; then
  make_sets
  before="damage; warm ${files[*]}"
  against_turbo "repair, 150 damaged spots" r "0" "16" repair turbo.par2 set.pa3
  before=""
fi

if wanted lost; then
  "$peer" create -q -q -b2000 -r30 -n1 lost.par2 "${files[@]}" > /dev/null
  "$trelka" c -sn2000 -rr30 lost.pa3 "${files[@]}" > /dev/null
  mv file0.bin "$work/keep/file0.bin"
  before="rm -f file0.bin; warm ${files[*]:1}"
  against_turbo "repair, 1 of 4 files lost, 30%" l "0" "16" repair lost.par2 lost.pa3
  before=""
  mv -f "$work/keep/file0.bin" file0.bin
  rm -f lost*.par2 lost*.pa3
fi

if wanted cache; then
  make_sets
  if built v; then
    before="rm -rf $work/cache/*"
    measure v_first "0" "$trelka" v -vs7 -vd"$work/cache/" set.pa3
    before=""
    measure v_again "0" "$trelka" v -vs7 -vd"$work/cache/" set.pa3
    row "verify -vs7, first" trelka v_first
    row "verify -vs7, again" trelka v_again "$(ratio "${best[v_again]}" "${best[v_first]}") the first"
  else
    skip "verify -vs7 again" "trelka v is not built yet"
  fi
fi

if wanted many; then
  # Every missing file is looked for elsewhere in the base directory.
  mkdir "$work/many" "$work/many-gone"
  cd "$work/many"
  python3 - "$work/many-gone.txt" <<'MAKE'
import os, random, sys
random.seed(1)
for i in range(20000):
    with open(f"f{i:05d}.dat", "wb") as f:
        f.write(os.urandom(random.randint(1, 100)))
with open(sys.argv[1], "w") as gone:
    gone.writelines(f"f{i:05d}.dat\n" for i in sorted(random.sample(range(20000), 500)))
MAKE
  "$peer" create -q -q -r5 -n1 many.par2 ./*.dat > /dev/null
  "$trelka" c -rr100 many.pa3 '*.dat' > /dev/null
  against_turbo "verify, 20000 small files" mv "0" "0" verify many.par2 many.pa3
  xargs -a "$work/many-gone.txt" mv -t "$work/many-gone"
  against_turbo "verify, 500 of them missing" mm "1" "4" verify many.par2 many.pa3
  before="xargs -a $work/many-gone.txt rm -f"
  against_turbo "repair, 500 of them missing" mr "0" "16" repair many.par2 many.pa3
  before=""
  cd "$work/data"
fi

printf 'data: %d MiB in 4 files; best of %d runs; load average at the start: %s\n' "$mib" "$runs" "$load"
