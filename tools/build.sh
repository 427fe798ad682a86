#!/usr/bin/env bash
# Builds libvorufi32.so, the vorufi command and vorufi32.dll (with the
# example client and the benchmark) and the WebAssembly module for pages
# (build/wasm/web), then walks the spectrum road with the
# example client: once natively, with the vorufi command looking at the
# spectrum it made, and once as a Windows program against the DLL under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORUFI_TESTS=OFF -DVORUFI_BENCH=ON
cmake --build build/release -j "$jobs"
cmake -S . -B build/win32-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORUFI_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake --build build/win32-release -j "$jobs"
# Emscripten's optimizer finds its node modules through NODE_PATH.
NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DVORUFI_NATIVE_BUILD="$PWD/build/release"
NODE_PATH=/usr/share/nodejs cmake --build build/wasm -j "$jobs"

JOBS=$jobs tools/web.sh

echo "built: build/release/libvorufi32.so build/release/vorufi build/win32-release/bin/vorufi32.dll" \
     "build/wasm/web/vorufi.mjs build/web"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== example client, native =="
build/release/spectrum_road "$work"
echo "== the vorufi command on that spectrum =="
build/release/vorufi info "$work/road.spc"
build/release/vorufi show "$work/road.spc" --section data --section parameters2
echo "== example client, Windows build under wine =="
mkdir -p "$work/win"
WINEDEBUG=-all WINEPREFIX="$PWD/build/wineprefix" WINEDLLOVERRIDES="mscoree,mshtml=" \
    wine build/win32-release/bin/spectrum_road.exe "$work/win"
