#!/usr/bin/env bash
# Makes the fuzz target's seed corpus with the library itself: a file of
# every kind of src/families.list as its creator lays it down (and the few
# the target makes by hand), in binary and text mode, stamped with every
# gate edge of the kinds' rows. Generated, never checked in.
#   tools/make_corpus.sh [DIR]    (default build/fuzz/fuzz-seeds)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/fuzz/fuzz-seeds}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORUFI_FUZZ=ON -DVORUFI_TESTS=OFF >/dev/null
cmake --build build/fuzz -j 4 --target vorufi_fuzz_readers
rm -rf "$dir"
build/fuzz/fuzz/vorufi_fuzz_readers --make-corpus "$dir"
