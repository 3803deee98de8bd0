#!/usr/bin/env bash
# Measures what CI pays for one submission: a fresh clone of this repository (HEAD, or the
# revision given) built and tested by `.ci/run`, pinned to two cores, without ccache, as CI
# runs it. Prints the configure, build and test phases, the whole run's wall time and the
# CPU seconds it used (user + system; on two free cores the wall time is about half of it).
#   tools/ci_time.sh [REV] [--cores LIST] [--keep]
# --cores takes a taskset list (default 0,1); --keep leaves the clone for inspection.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
rev=HEAD cores=0,1 keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) rev=$1; shift ;;
  esac
done
work=$(mktemp -d /tmp/ruxal-ci-time.XXXXXX)
[ $keep -eq 1 ] || trap 'rm -rf "$work"' EXIT
git clone -q --no-local "$ROOT" "$work/repo"
git -C "$work/repo" checkout -q "$rev"
# CI has the steering folder's shared/ beside the clone.
[ -d "$ROOT/../shared" ] && ln -s "$ROOT/../shared" "$work/shared"
log="$work/ci.log"
start=$(date +%s.%N)
status=0
( cd "$work/repo" && CI=true CCACHE_DISABLE=1 /usr/bin/time -f "cpu: %U user %S system" \
    taskset -c "$cores" bash .ci/run ) >"$log" 2>&1 || status=$?
end=$(date +%s.%N)
grep -E '^phase |^cpu: |tests passed|tests failed' "$log" || true
awk -v s="$start" -v e="$end" 'BEGIN { printf "wall: %.0f s (%.1f min)\n", e - s, (e - s) / 60 }'
awk '/^cpu: / { printf "cpu total: %.0f s (%.1f min on 2 cores)\n", $2 + $4, ($2 + $4) / 120 }' "$log"
[ $status -eq 0 ] || { echo "CI run failed (status $status); log: $log"; tail -40 "$log"; trap - EXIT; }
exit $status
