#!/usr/bin/env bash
# How much of the library the fuzz corpus reaches: replays the seeds and
# the campaign's corpus once through a source-coverage build of the fuzz
# target and prints llvm-cov's report for src/.
#   tools/fuzz_coverage.sh
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/fuzz-cov
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORUFI_FUZZ=ON -DVORUFI_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$dir" -j 4 --target vorufi_fuzz_readers
target=$dir/fuzz/vorufi_fuzz_readers
seeds=$dir/seeds
rm -rf "$seeds" "$dir"/*.profraw
LLVM_PROFILE_FILE="$dir/seeds.profraw" "$target" --make-corpus "$seeds" >/dev/null
corpora=("$seeds")
[ -d build/fuzz/fuzz-corpus ] && corpora+=(build/fuzz/fuzz-corpus)
LLVM_PROFILE_FILE="$dir/replay.profraw" "$target" -runs=0 "${corpora[@]}" >/dev/null 2>&1
llvm-profdata merge -sparse "$dir/replay.profraw" -o "$dir/replay.profdata"
llvm-cov report "$target" -instr-profile="$dir/replay.profdata" "$PWD/src"
