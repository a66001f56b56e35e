#!/usr/bin/env bash
# Runs clang-tidy (checks from .clang-tidy) over the sources in src/.
# Usage: scripts/tidy.sh [build-folder] [extra run-clang-tidy arguments...]
# The build folder must hold compile_commands.json (any preset writes one); default build/debug.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build/debug}"
shift || true
case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [[ ! -f "$build/compile_commands.json" ]]; then
    echo "tidy.sh: no compile_commands.json in $build (configure with a preset first)" >&2
    exit 2
fi
cd "$root"
exec run-clang-tidy -p "$build" -j "${TIDY_JOBS:-$(nproc)}" -quiet "$@" "^$root/src/.*"
