#!/usr/bin/env bash
# Runs the tests of permission errors (an unsearchable folder, a read-only or unreadable record) as the
# unprivileged user nobody: root passes every permission check, so under root these tests only
# skip. Each listed test must run and pass; a skip counts as a failure here. Not root: nothing to
# do, the suites ran as this user already.
# Usage: scripts/unprivileged-tests.sh <build folder>
set -euo pipefail
build=${1:?build folder}
if [[ $(id -u) -ne 0 ]]; then
  exit 0
fi
# The tests, by GoogleTest name; the binary that holds each is found below the build folder.
tests=(
  ReadMachineCfg.UnsearchableFolderIsAnErrorNotAThrow
  RecordFolderProbe.ReadOnlyFolderCannotBeWrittenTo
  FolderInspection.AnUnreadableSubFolderMakesThePackageIncomplete
  FolderFixture.AnUnreadableSubFolderInstallsNothing
  UnreadableRecord.ARecordWithoutReadPermissionStopsADelete
  UnreadableRecord.ARecordWithoutReadPermissionStopsAReslot
)
# Every test binary's tests as "binary Suite.Name" lines.
listing=$(find "$build/tests" -type f -name 'test_*' -perm -u+x | sort | while read -r bin; do
  { env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --gtest_list_tests 2>/dev/null || true; } |
    awk -v bin="$bin" '/^[^ ]/ { suite = $1 } /^  / { print bin, suite $1 }'
done)
# The checkout may lie below a folder nobody cannot enter (/root): the binaries are run from a
# folder of their own, and their temporary files go to one that nobody owns.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/tmp"
chown nobody:nogroup "$work/tmp"
failed=0
for test in "${tests[@]}"; do
  binary=$(awk -v t="$test" '$2 == t { print $1; exit }' <<<"$listing")
  if [[ -z "$binary" ]]; then
    echo "no test binary holds $test"
    failed=1
    continue
  fi
  name=$(basename "$binary")
  cp "$binary" "$work/$name"
  chmod 755 "$work/$name"
  echo "As nobody: $name --gtest_filter=$test"
  if ! output=$(cd "$work" && env -u LSAN_OPTIONS TMPDIR="$work/tmp" HOME="$work/tmp" \
      setpriv --reuid=nobody --regid=nogroup --clear-groups -- "./$name" --gtest_filter="$test" 2>&1); then
    echo "$output"
    failed=1
  elif grep -q '^\[  SKIPPED \]' <<<"$output" || ! grep -q '^\[  PASSED  \] 1 test' <<<"$output"; then
    echo "$output"
    echo "did not run as nobody: $test"
    failed=1
  fi
done
exit "$failed"
