#!/usr/bin/env bash
# Trains the Lindrel compiler's profile; the build runs it (cmake/compiler_profile.cmake) after
# linking the instrumented trainer:
#   profile_compiler.sh gnu|clang TRAINER GENERATOR MERGE_TOOL|- OUT_DIR PRELUDE_DIR [GAME.lin...]
# compiles a generated program and each game script with TRAINER, and leaves in OUT_DIR the
# profile and use-flags.rsp, the flags that build the library with it. Whatever goes wrong,
# use-flags.rsp is left empty (the library builds as without a profile), one line says why,
# and the exit status is 0: a failed training never fails the build.
set -uo pipefail
if [ $# -lt 6 ]; then
  echo "usage: profile_compiler.sh gnu|clang TRAINER GENERATOR MERGE_TOOL|- OUT_DIR PRELUDE_DIR [GAME.lin...]" >&2
  exit 2
fi
kind=$1 trainer=$2 generator=$3 merge_tool=$4 out=$5 prelude=$6
shift 6
flags="$out/use-flags.rsp"
raw="$out/raw"
work="$out/work"

# Writes FILE only when its text changes, so that an unchanged profile rebuilds nothing.
write_if_changed() {
  if [ ! -f "$1" ] || [ "$(cat "$1")" != "$2" ]; then
    printf '%s' "$2" > "$1.new" && mv "$1.new" "$1"
  fi
}
# The flags, and the header every unit of the library includes, which names the profile: the
# build's dependency lists see it change with the profile.
set_flags() {
  write_if_changed "$flags" "$1"
  write_if_changed "$out/profile_id.h" "// $2"
}
give_up() {
  echo "Lindrel compiler profile: $1; the compiler is built without a profile"
  set_flags "" "none"
  exit 0
}

mkdir -p "$out"
rm -rf "$raw" "$work"
mkdir -p "$raw" "$work"
# Another seed than the benchmark's, so that the profile describes the kind of program rather
# than one program.
"$generator" 30000 "$work/train.lin" "$work/train.lua" 7 >/dev/null 2>&1 ||
  give_up "the training program could not be generated"
for src in "$work/train.lin" "$@"; do
  # A program with errors still trains (exit status 1); a crash or a signal does not.
  LLVM_PROFILE_FILE="$raw/%p.profraw" "$trainer" -I "$prelude" -o "$work/out.vkx" "$src" >/dev/null 2>&1
  status=$?
  [ $status -le 1 ] || give_up "the trainer failed on ${src##*/} (exit status $status)"
done

case $kind in
  gnu)
    new="$out/gcda.new"
    rm -rf "$new"
    mkdir -p "$new"
    found=0
    for f in "$raw"/*.gcda; do
      [ -f "$f" ] || continue
      name=${f##*/}
      cp "$f" "$new/$name" || give_up "the profile could not be copied"
      found=1
    done
    [ $found -eq 1 ] || give_up "the trainer recorded nothing"
    id=$(cd "$new" && cat -- * | sha1sum | cut -c1-40)
    if [ ! -d "$out/gcda" ] || [ "$(cat "$out/gcda.id" 2>/dev/null)" != "$id" ]; then
      rm -rf "$out/gcda" && mv "$new" "$out/gcda" && echo "$id" > "$out/gcda.id" ||
        give_up "the profile could not be stored"
    fi
    rm -rf "$new"
    # Code the training did not reach keeps its usual optimisation.
    use="-fprofile-use \"-fprofile-dir=$out/gcda\" -fprofile-partial-training -Wno-missing-profile -Wno-error=coverage-mismatch"
    ;;
  clang)
    ls "$raw"/*.profraw >/dev/null 2>&1 || give_up "the trainer recorded nothing"
    "$merge_tool" merge -o "$work/compiler.profdata" "$raw"/*.profraw >/dev/null 2>&1 ||
      give_up "llvm-profdata could not merge the training's profile"
    if ! cmp -s "$work/compiler.profdata" "$out/compiler.profdata"; then
      mv "$work/compiler.profdata" "$out/compiler.profdata" || give_up "the profile could not be stored"
    fi
    id=$(sha1sum < "$out/compiler.profdata" | cut -c1-40)
    use="\"-fprofile-instr-use=$out/compiler.profdata\" -Wno-profile-instr-unprofiled -Wno-profile-instr-out-of-date"
    ;;
  *)
    give_up "no profile for a compiler of kind $kind"
    ;;
esac
set_flags "$use" "$id"
rm -rf "$raw" "$work"
