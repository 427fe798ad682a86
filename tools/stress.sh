#!/usr/bin/env bash
# The full concurrency run: 2 processes x 8 threads x CALLS mixed calls
# (default 10000) on shared files, natively (under ASan, then under
# ThreadSanitizer) and as a Windows program against the DLL under wine.
# The test command runs a short one.
#   tools/stress.sh [CALLS]
set -euo pipefail
cd "$(dirname "$0")/.."
calls=${1:-10000}
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORUFI_SANITIZE=ON >/dev/null
cmake --build build/asan -j 4 --target vorufi_stress
tsan="-fsanitize=thread"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$tsan" \
    -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS="$tsan" -DCMAKE_SHARED_LINKER_FLAGS="$tsan" >/dev/null
cmake --build build/tsan -j 4 --target vorufi_stress
cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win32 -j 4 --target vorufi_stress
echo "== native =="
build/asan/tests/vorufi_stress --calls "$calls"
echo "== native, ThreadSanitizer =="
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/vorufi_stress --calls "$calls"
echo "== Windows DLL under wine =="
export WINEDEBUG=-all WINEPREFIX="$PWD/build/win32/wineprefix" WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || { wineboot --init && wineserver -w; }
wine build/win32/bin/vorufi_stress.exe --calls "$calls"
