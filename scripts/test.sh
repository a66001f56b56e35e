#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs clang-tidy over src/
# on that build (a finding fails the run) and every test suite through CTest (GUI suites under
# Xvfb); first it runs each fuzz target for a bounded time. Run as root (as in CI), the tests of
# permission errors then run again as an unprivileged user.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/setup.sh
jobs=$(nproc)

# A layout that differs from clang-format's fails the run before anything is built.
bash scripts/check-format.sh

bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
# clang-tidy over src/ with the compile commands of the build just made; a finding fails the run.
bash scripts/tidy.sh build/sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export GDK_BACKEND=x11
xvfb-run -a -s '-screen 0 1600x1200x24' ctest --preset sanitize -j "$jobs"
bash scripts/unprivileged-tests.sh build/sanitize
