#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time.
#   fuzz/run.sh [seconds per target, default 60] [target names...]
# New inputs go to build/fuzz/corpus/<target> (the committed seeds stay as
# they are); crashes, leaks, timeouts and broken properties are written to
# build/fuzz/artifacts/ and fail the run.
set -euo pipefail

seconds=${1:-60}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")

cd "$root"
# The exports' target draws with Qt, whose font cache lives as long as the process.
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
# Every target of fuzz/FuzzTargets.cmake unless named.
[ ${#targets[@]} -gt 0 ] || mapfile -t targets <build/fuzz/fuzz-targets.txt

bin=build/fuzz/bin
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
failed=()
for target in "${targets[@]}"; do
  scratch=build/fuzz/corpus/$target
  mkdir -p "$scratch"
  echo "== $target: ${seconds} s"
  if ! "$bin/${target}Fuzzer" "$scratch" "fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" 2>"build/fuzz/$target.log"; then
    failed+=("$target")
    tail -n 40 "build/fuzz/$target.log"
  fi
  grep -E '^stat::number_of_executed_units|^stat::new_units_added|DONE' "build/fuzz/$target.log" || true
  echo "corpus: $(ls "$scratch" | wc -l) new + $(ls "fuzz/corpus/$target" | wc -l) seeds"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found failures in: ${failed[*]} (inputs in $artifacts)" >&2
  exit 1
fi
echo "all fuzz targets ran clean"
