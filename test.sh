#!/usr/bin/env bash
# Installs what is missing, builds the Release and the ASan+UBSan configurations,
# and runs every test of both with ctest. Exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")"
scripts/install-deps || exit 1

jobs=$(nproc)
status=0
for cfg in Release:build Sanitize:build-sanitize; do
  type=${cfg%%:*}; dir=${cfg##*:}
  echo "== $type build ($dir)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null || exit 1
  cmake --build "$dir" -j "$jobs" || exit 1
done

# Tests are headless: a private X server for the dialog and window tests, lavapipe for
# the GPU, the dummy audio driver.
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for dir in build build-sanitize; do
  echo "== tests ($dir)"
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
done
# Short libFuzzer runs (clang-14, ASan + UBSan) of the archive, scene, image and SPIR-V
# readers over their seed corpora and past findings.
echo "== fuzz (build-fuzz)"
fuzz/run.sh smoke || status=1

if [ $status -eq 0 ]; then echo "test.sh: all tests passed"; else echo "test.sh: FAILURES"; fi
exit $status
