#!/usr/bin/env bash
# Runs every test: natively under AddressSanitizer and UndefinedBehavior-
# Sanitizer, the same test sources built for Windows against vorufi32.dll
# under wine, the Python package on a release build of the library (a
# sanitized one cannot be loaded into a plain interpreter), the WebAssembly
# module under node against that release build, the page in headless
# Chromium against it too, and a short run of the fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh

jobs=$(nproc)
failed=0
run() { # name, build dir, configure arguments...
    local name=$1 dir=$2
    shift 2
    echo "== $name =="
    ${configure:-} cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs") || failed=1
}

run "native, ASan and UBSan" build/asan -DCMAKE_BUILD_TYPE=Debug -DVORUFI_SANITIZE=ON
run "Windows DLL under wine" build/win32 -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
# The Windows side also builds with CMake's default generator (Makefiles).
echo "== Windows DLL and kit, default generator =="
cmake -S . -B build/win32-make -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DVORUFI_TESTS=OFF
cmake --build build/win32-make -j "$jobs" || failed=1
run "Python package, release library" build/python -DCMAKE_BUILD_TYPE=Release \
    -DVORUFI_TESTS=OFF -DVORUFI_PYTHON_TESTS=ON
# Emscripten's optimizer finds its node modules through NODE_PATH.
NODE_PATH=/usr/share/nodejs configure=emcmake run "WebAssembly module under node" build/wasm \
    -DCMAKE_BUILD_TYPE=Release -DVORUFI_NATIVE_BUILD="$PWD/build/python"
echo "== the page in headless Chromium =="
tools/web.sh test build/python || failed=1
CC=clang CXX=clang++ run "fuzz target, short run" build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORUFI_FUZZ=ON -DVORUFI_TESTS=OFF

if [ "$failed" -ne 0 ]; then
    echo "some tests failed"
    exit 1
fi
echo "all test suites passed"
