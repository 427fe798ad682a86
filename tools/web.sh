#!/usr/bin/env bash
# The archive viewer page, as one directory that any static server can
# serve (build/web): the WebAssembly module built with emscripten
# (build/wasm), the page's npm packages installed with `npm ci`, and the
# X-ray line table written from HyperSpy's element database.
#
#   tools/web.sh                  build build/web
#   tools/web.sh test [NATIVE]    build it, then run the browser tests against
#                                 the native release build NATIVE (default
#                                 build/release; it is built when missing)
#   tools/web.sh bench [NATIVE]   build it, then bench/bench_page.mjs
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-build}
native=${2:-build/release}
jobs=${JOBS:-6}

# Debian's emscripten finds its acorn among Debian's node modules.
[ -d /usr/share/nodejs ] && export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

emcmake cmake -S . -B build/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/wasm -j "$jobs" --target vorufi_wasm vorufi_web_interface

# npm ci again only when the lock has changed since the last install.
if ! cmp -s web/package-lock.json web/node_modules/.package-lock.json.installed; then
    (cd web && npm ci --no-audit --no-fund)
    cp web/package-lock.json web/node_modules/.package-lock.json.installed
fi

mkdir -p build/web-generated
/usr/bin/python3 web/tools/xray_lines.py build/web-generated/xray-lines.json
node web/tools/assemble.mjs build/web build/wasm/web build/web-generated/xray-lines.json

[ "$mode" = build ] && exit 0

if [ ! -x "$native/vorufi" ] || [ ! -d "$native/python/vorufi" ]; then
    cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORUFI_TESTS=OFF >/dev/null
fi
cmake --build "$native" -j "$jobs"
case $mode in
test)
    VORUFI_NATIVE=$native node --test web/test/page.test.mjs ;;
bench)
    node bench/bench_page.mjs "$native" ;;
*)
    echo "usage: tools/web.sh [build | test [NATIVE] | bench [NATIVE]]" >&2
    exit 2 ;;
esac
