#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what .clang-format asks
# for; prints the places. Run scripts/check-format.sh --fix to reformat them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src server tools tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run --Werror "${files[@]}"
fi
