#!/bin/bash
# Start-up time of the program, from launch to the filled grid (the test variant of the program
# closes its window once start-up is done), over an installation written by gen_installation.
#   bench/startup_time.sh <program (build/release/tests/program/quorbel_test_program)> <folder> [runs (default 5)]
# Prints the best wall time of the runs, in milliseconds. Needs xvfb-run.
set -euo pipefail
program=$1
root=$(realpath "$2")
runs=${3:-5}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config/quorbel" "$home/tmp"
config() {
    printf '[Directories]\nDS=%s\nC3=%s\n[Backup]\nDirectory=%s\n' \
        "$root/Docking Station" "$root/Creatures 3" "$root/Backups" > "$home/config/quorbel/config.ini"
}
best=
for ((i = 0; i < runs; i++)); do
    config # the same settings each time: the scan stores the names it learns
    start=$(date +%s%N)
    XDG_CONFIG_HOME="$home/config" TMPDIR="$home/tmp" HOME="$home" QUORBEL_TEST_MESSAGE_ANSWER=no \
        QUORBEL_TEST_CLOSE_AFTER_START=1 GDK_BACKEND=x11 \
        xvfb-run -a -s '-screen 0 1600x1200x24' "$program" > /dev/null 2> "$home/stderr.txt"
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
done
echo "$best"
