#!/usr/bin/env bash
# The fuzz targets' own clang build (libFuzzer + ASan + UBSan, every library instrumented).
#   fuzz/run.sh [smoke]        configure and build build-fuzz, then a short run of each
#                              target over its seed corpus and the inputs of fixed
#                              findings (ctest label "fuzz"); what ./test.sh runs
#   fuzz/run.sh long RUNS [T]  run targets T (default all) for RUNS executions each from
#                              the same inputs, reporting executions, time and new inputs
#   fuzz/run.sh seeds          rewrite the seed corpora in fuzz/corpus/ (fuzz/regressions/
#                              holds the inputs of fixed findings and is kept by hand)
# The build folder is $VORTEX_FUZZ_BUILD (default build-fuzz beside this script's folder).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${VORTEX_FUZZ_BUILD:-build-fuzz}
mode=${1:-smoke}
targets=(archive c4e image spirv)

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null

case $mode in
  smoke)
    cmake --build "$dir" --target fuzz_all
    ctest --test-dir "$dir" -L fuzz --output-on-failure -j "$(nproc)"
    ;;
  seeds)
    cmake --build "$dir" --target fuzz_seeds
    ;;
  long)
    runs=${2:?long needs a number of executions}
    shift 2
    [ $# -gt 0 ] && targets=("$@")
    cmake --build "$dir" --target fuzz_all
    for t in "${targets[@]}"; do
      work="$dir/fuzz-long/$t"
      rm -rf "$work"
      mkdir -p "$work/found"
      echo "== fuzz_$t: $runs executions"
      start=$(date +%s)
      inputs=("fuzz/corpus/$t")
      [ -d "fuzz/regressions/$t" ] && inputs+=("fuzz/regressions/$t")
      ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_malloc_fill_size=1048576:malloc_fill_byte=255" \
        "$dir/fuzz/fuzz_$t" -runs="$runs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/found" "${inputs[@]}" 2>"$work/log" || { tail -40 "$work/log"; exit 1; }
      echo "fuzz_$t: $(grep -E 'stat::number_of_executed_units' "$work/log" | awk '{print $2}') executions" \
           "in $(( $(date +%s) - start )) s, corpus $(ls "$work/found" | wc -l) new inputs"
    done
    ;;
  *)
    echo "usage: fuzz/run.sh [smoke | long RUNS [targets...] | seeds]" >&2
    exit 2
    ;;
esac
