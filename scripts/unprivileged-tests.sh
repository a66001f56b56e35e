#!/usr/bin/env bash
# Runs the tests of permission errors (an unsearchable folder, a read-only record folder) as the
# unprivileged user nobody: root passes every permission check, so under root these tests only
# skip. Each listed test must run and pass; a skip counts as a failure here. Not root: nothing to
# do, the suites ran as this user already.
# Usage: scripts/unprivileged-tests.sh <build folder>
set -euo pipefail
build=${1:?build folder}
if [[ $(id -u) -ne 0 ]]; then
  exit 0
fi
# binary (below the build folder) and GoogleTest filter
tests=(
  "tests/game/test_game ReadMachineCfg.UnsearchableFolderIsAnErrorNotAThrow"
  "tests/records/test_records RecordFolderProbe.ReadOnlyFolderCannotBeWrittenTo"
)
# The checkout may lie below a folder nobody cannot enter (/root): the binaries are run from a
# folder of their own, and their temporary files go to one that nobody owns.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/tmp"
chown nobody:nogroup "$work/tmp"
failed=0
for entry in "${tests[@]}"; do
  read -r binary filter <<<"$entry"
  cp "$build/$binary" "$work/"
  name=$(basename "$binary")
  chmod 755 "$work/$name"
  echo "As nobody: $name --gtest_filter=$filter"
  if ! output=$(cd "$work" && env -u LSAN_OPTIONS TMPDIR="$work/tmp" HOME="$work/tmp" \
      setpriv --reuid=nobody --regid=nogroup --clear-groups -- "./$name" --gtest_filter="$filter" 2>&1); then
    echo "$output"
    failed=1
  elif grep -q '^\[  SKIPPED \]' <<<"$output" || ! grep -q '^\[  PASSED  \] 1 test' <<<"$output"; then
    echo "$output"
    echo "did not run as nobody: $filter"
    failed=1
  fi
done
exit "$failed"
