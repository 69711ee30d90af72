#!/usr/bin/env bash
# Compiles every source of fareprobe, fareprobe-server and fareprobe-send,
# and of the libraries they link, with Debian's MinGW-w64 cross compiler in
# syntax-only mode against the Qt headers: proves the sources still compile
# for Windows, not that they link or run there (docs/guide.md, "Building on
# Windows"). Needs a configured build folder (default build) and the package
# g++-mingw-w64-x86-64-posix.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
compiler=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
command -v "$compiler" >/dev/null || { echo "$compiler not found (Debian package g++-mingw-w64-x86-64-posix)"; exit 1; }
for file in compile_commands.json windows-check-sources.txt; do
    [ -f "$build/$file" ] || { echo "$build/$file is missing: configure the build first"; exit 1; }
done
cmake -DBUILD_DIR="$build" -DCOMPILER="$compiler" -P cmake/checkwindows.cmake
