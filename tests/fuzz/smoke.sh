#!/bin/sh
# smoke.sh <fuzz target> <work folder> <seconds> <input folder>...: runs the target for the
# given time over the input folders (seed corpus, inputs of fixed findings) plus what it
# finds, kept in the work folder (emptied first). Fails when the target finds a crash, a
# leak, a timeout or a failed check; the input is then saved in the work folder as
# crash-*, leak-*, timeout-* or oom-*. Fresh heap memory is filled with 0xFF so that a
# read of uninitialised memory shows up the same way in every run.
set -eu
target=$1 work=$2 seconds=$3
shift 3
rm -rf "$work"
mkdir -p "$work/found"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_malloc_fill_size=1048576:malloc_fill_byte=255"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/found" "$@"
