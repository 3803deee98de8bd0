#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz/ (made by `./build.sh fuzz`) for a while with its seeds
# and dictionary, a few at a time, and prints one line per target: its executions, coverage and
# what it found. New inputs go to build-fuzz/corpus/<name>/, findings to build-fuzz/findings/.
#   tools/run_fuzz_targets.sh [SECONDS_EACH] [JOBS] [TARGET_NAME...]
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
jobs=${2:-4}
shift $(( $# > 2 ? 2 : $# ))
out="$ROOT/build-fuzz/fuzz-runs"
mkdir -p "$out" "$ROOT/build-fuzz/findings"

run_one() {
  local name=$1 bin="$ROOT/build-fuzz/tests/fuzz/fuzz_$1"
  local args=("$ROOT/build-fuzz/corpus/$name")
  mkdir -p "$ROOT/build-fuzz/corpus/$name" "$ROOT/build-fuzz/findings/$name"
  [ -d "$ROOT/tests/fuzz/corpus/$name" ] && args+=("$ROOT/tests/fuzz/corpus/$name")
  [ -f "$ROOT/tests/fuzz/$name.dict" ] && args+=("-dict=$ROOT/tests/fuzz/$name.dict")
  case $name in
    compiler_module|compiler_program) args+=(-max_len=65536 -len_control=0) ;;
    polygon_triangulation) args+=(-max_len=65536) ;;
    # The runner's test programs are seeds as they stand; the corpus folder keeps only the rest.
    sorvath_programs) args+=("$ROOT/tests/fixtures/sorvath") ;;
  esac
  (cd "$ROOT/build-fuzz/findings/$name" && timeout $((seconds + 120)) "$bin" "${args[@]}" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 >"$out/$name.log" 2>&1)
  local status=$?
  local runs cov found
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$name.log" | grep -o '[0-9]*$')
  cov=$(grep -oE 'cov: [0-9]+' "$out/$name.log" | tail -1)
  found=$(ls "$ROOT/build-fuzz/findings/$name" | grep -cE '^(crash|leak|timeout|oom|slow-unit)-')
  echo "$name: status=$status runs=${runs:-?} ${cov:-cov: ?} findings=$found"
}
export -f run_one
export ROOT seconds out

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for t in "$ROOT"/build-fuzz/tests/fuzz/fuzz_*; do [ -x "$t" ] && targets+=("${t##*/fuzz_}"); done
fi
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} | sort
