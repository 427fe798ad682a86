#!/usr/bin/env bash
# Files per second of `vorufi upgrade -r -j JOBS` over FILES old spectra
# (version 0.45) in directories of 100, against one thread upgrading the
# same files through the library in a loop (tools/upgrade_loop.cpp),
# against the bare I/O of an upgrade (tools/upgrade_floor.cpp, on JOBS
# threads): each file made durable on its own (per-file sync: the course
# before group commit) and all in one group commit (one filesystem sync,
# one sync per directory), and against `cp -r` of the same tree. Each run
# gets a fresh copy of the old tree, made before its clock starts. The
# median of RUNS runs is reported.
#
#   tools/bench_upgrade.sh [WORK_DIR]     (default: build/bench-upgrade)
#   FILES=10000 JOBS=8 RUNS=5 CPUS=0-7    the defaults
#   BASELINE=path/to/vorufi               also time an earlier build's command
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
files=${FILES:-10000}
jobs=${JOBS:-8}
runs=${RUNS:-5}
cpus=${CPUS:-0-7}
work=$(realpath -m "${1:-build/bench-upgrade}")

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORUFI_TESTS=OFF >/dev/null
cmake --build build/release -j 4 --target vorufi vorufi32 upgrade_loop upgrade_floor >/dev/null
vorufi=$root/build/release/vorufi
loop=$root/build/release/upgrade_loop
floor=$root/build/release/upgrade_floor

rm -rf "$work"
mkdir -p "$work"
# One 0.45 spectrum (0.45f is 0x3EE66666), copied into 100 directories.
"$vorufi" new spc "$work/one.spc" >/dev/null
printf '\x66\x66\xe6\x3e' | dd of="$work/one.spc" conv=notrunc status=none
mkdir "$work/pristine"
for ((i = 0; i < files; ++i)); do
    d=$work/pristine/$((i / 100))
    [ -d "$d" ] || mkdir "$d"
    cp "$work/one.spc" "$d/$i.spc"
done
"$vorufi" info "$work/pristine/0/0.spc"

now() { date +%s.%N; }
# median of the arguments
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

declare -A seconds
measure() { # name, command... (the tree to work on is $work/tree)
    local name=$1
    shift
    rm -rf "$work/tree" "$work/copy"
    cp -r "$work/pristine" "$work/tree"
    sync
    local start end
    start=$(now)
    taskset -c "$cpus" "$@" >"$work/$name.out"
    end=$(now)
    seconds[$name]+="$(echo "$end - $start" | bc -l) "
}

for ((r = 0; r < runs; ++r)); do
    measure parallel "$vorufi" upgrade -r -j "$jobs" "$work/tree"
    grep -q "upgraded: $files" "$work/parallel.out" || { cat "$work/parallel.out"; exit 1; }
    if [ -n "${BASELINE:-}" ]; then
        measure baseline "$BASELINE" upgrade -r -j "$jobs" "$work/tree"
        grep -q "upgraded: $files" "$work/baseline.out" || { cat "$work/baseline.out"; exit 1; }
    fi
    measure single_job "$vorufi" upgrade -r -j 1 "$work/tree"
    measure loop "$loop" "$work/tree"
    grep -q "upgraded: $files" "$work/loop.out" || { cat "$work/loop.out"; exit 1; }
    measure per_file_floor "$floor" per-file -j "$jobs" "$work/tree"
    measure group_floor "$floor" group -j "$jobs" "$work/tree"
    grep -q "upgraded: $files" "$work/group_floor.out" || { cat "$work/group_floor.out"; exit 1; }
    measure copy cp -r "$work/tree" "$work/copy"
done

printf '%s old spectra, %s runs each, CPUs %s, in %s\n' "$files" "$runs" "$cpus" "$work"
printf '%-34s %10s %12s\n' "" "median s" "files/s"
report() { # name, label
    local m
    m=$(median ${seconds[$1]})
    printf '%-34s %10.3f %12.0f\n' "$2" "$m" "$(echo "$files / $m" | bc -l)"
}
report parallel "vorufi upgrade -r -j $jobs"
[ -n "${BASELINE:-}" ] && report baseline "baseline upgrade -r -j $jobs"
report single_job "vorufi upgrade -r -j 1"
report loop "library loop, one thread"
report per_file_floor "floor, a sync per file, -j $jobs"
report group_floor "floor, group commit, -j $jobs"
report copy "cp -r"
p=$(median ${seconds[parallel]})
l=$(median ${seconds[loop]})
f=$(median ${seconds[per_file_floor]})
g=$(median ${seconds[group_floor]})
printf 'speed-up of -j %s over the loop: %.2fx\n' "$jobs" "$(echo "$l / $p" | bc -l)"
if [ -n "${BASELINE:-}" ]; then
    b=$(median ${seconds[baseline]})
    printf 'speed-up of -j %s over the baseline: %.2fx\n' "$jobs" "$(echo "$b / $p" | bc -l)"
fi
printf 'speed-up of -j %s over the per-file floor: %.2fx\n' "$jobs" "$(echo "$f / $p" | bc -l)"
printf -- '-j %s against the group-commit floor: %.2fx its time\n' "$jobs" "$(echo "$p / $g" | bc -l)"
rm -rf "$work/tree" "$work/copy"
