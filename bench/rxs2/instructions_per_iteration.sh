#!/usr/bin/env bash
# Instructions an iteration of each loop of bench_rxs2 costs, ours and Lua 5.4's, counted by
# callgrind (repeatable on a loaded machine, unlike the times): each side runs at two loop
# counts and the difference is divided by the added iterations.
#   bench/rxs2/instructions_per_iteration.sh [BUILD_DIR] [LOOP_FILTER]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
filter=${2:-.}
small=100000
large=200000
bench="$build/bench/rxs2/bench_rxs2"
total() {  # the instruction count callgrind gives for the command
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
for loop in integer_sum float_multiply_add function_calls array_read_modify_write string_building; do
  echo "$loop" | grep -qE "$filter" || continue
  case $loop in
    integer_sum) name=BM_IntegerSum ;;
    float_multiply_add) name=BM_FloatMultiplyAdd ;;
    function_calls) name=BM_FunctionCalls ;;
    array_read_modify_write) name=BM_ArrayReadModifyWrite ;;
    string_building) name=BM_StringBuilding ;;
  esac
  divisor=1
  [ $loop = string_building ] && divisor=10
  # One round: ours runs twice (the result check and the round); Lua's runs in a child callgrind
  # does not follow.
  a=$(RUXAL_BENCH_ROUNDS=1 RUXAL_BENCH_ITERATIONS=$small total "$bench" --benchmark_filter="^$name/")
  b=$(RUXAL_BENCH_ROUNDS=1 RUXAL_BENCH_ITERATIONS=$large total "$bench" --benchmark_filter="^$name/")
  c=$(total lua5.4 bench/script_vm/loops.lua $loop $((small / divisor)))
  d=$(total lua5.4 bench/script_vm/loops.lua $loop $((large / divisor)))
  added=$(((large - small) / divisor))
  echo "$loop ours $(((b - a) / (2 * added))) lua $(((d - c) / added)) instructions an iteration"
done
