#!/bin/sh
# smoke.sh <fuzz target> <work folder> <seed corpus> <seconds>: runs the target for the
# given time over the seed corpus plus what it finds (kept in the work folder, emptied
# first). Fails when the target finds a crash, a leak, a timeout or a failed check; the
# input is then saved in the work folder as crash-*, leak-*, timeout-* or oom-*.
set -eu
target=$1 work=$2 corpus=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/found"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/found" "$corpus"
