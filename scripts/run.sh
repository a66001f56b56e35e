#!/usr/bin/env bash
# Builds the program (release preset; the program alone, not the test suites) and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quorbel
exe=build/release/src/app/quorbel
if [[ -x "$exe" ]]; then
  exec "$exe" "$@"
else
  echo "Everything is built; the program itself is not there yet."
fi
