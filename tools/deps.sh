#!/usr/bin/env bash
# Installs, as root with apt-get, whatever of the build's Debian packages
# is missing: the native toolchain, GoogleTest and Google Benchmark, the
# MinGW-w64 cross compiler, wine for 32-bit programs, and clang with its
# fuzzer runtime, LLVM and zip for the Windows developer kit, and CLI11,
# nlohmann-json, fmt and pkg-config for the vorufi command, and numpy,
# HyperSpy, matplotlib, pytest, dask, distributed and zarr (HyperSpy's .zspy) for the
# Python package, with venv, pip, setuptools and wheel for its offline
# install check, emscripten with node for the WebAssembly module and its
# tests, and npm (a package of its own in Debian's build of node) and
# Chromium for the page and its browser tests. Does nothing when all are
# there.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev binutils
          g++-mingw-w64-i686 clang libclang-rt-14-dev wine wine32:i386
          llvm zip libcli11-dev nlohmann-json3-dev libfmt-dev pkgconf
          python3-numpy python3-hyperspy python3-matplotlib python3-pytest
          python3-venv python3-pip python3-setuptools python3-wheel
          python3-dask python3-distributed python3-zarr emscripten nodejs chromium)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages: ${missing[*]} (run this as root to install them)" >&2
    exit 1
fi
echo "installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q "${missing[@]}"
