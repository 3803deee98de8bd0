#!/usr/bin/env bash
# Builds the Lindrel compiler library of BUILD_DIR with a profile of its own work: configures
# the tree to record, compiles a generated training program, and configures it to use what was
# recorded. Build the targets you want afterwards (ninja -C BUILD_DIR ...).
#   tools/profile_compiler.sh BUILD_DIR [CMAKE_ARGS...]
# NINJA_FLAGS (say "-j3") and RUN (say "taskset -c 0-7") pass to the steps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: profile_compiler.sh BUILD_DIR [CMAKE_ARGS...]}
shift
build=$(mkdir -p "$build" && cd "$build" && pwd)
profile="$build/compiler-profile"
rm -rf "$profile"
cmake -S "$root" -B "$build" -G Ninja "$@" -DRUXAL_COMPILER_PROFILE=generate "-DRUXAL_COMPILER_PROFILE_DIR=$profile"
# shellcheck disable=SC2086
${RUN:-} ninja -C "$build" ${NINJA_FLAGS:-} ruxal_lindrelc ruxal_script_program_gen
train=$(mktemp -d)
trap 'rm -rf "$train"' EXIT
# Another seed than the benchmark's, so that the profile describes the kind of program rather
# than one program.
"$build/tools/ruxal_script_program_gen" 30000 "$train/train.lin" "$train/train.lua" 7
${RUN:-} "$build/tools/ruxal_lindrelc" -I "$root/lindrel/compiler/prelude" -o "$train/train.vkx" "$train/train.lin"
ls "$profile"/*.gcda >/dev/null
cmake -S "$root" -B "$build" -DRUXAL_COMPILER_PROFILE=use
