#!/bin/sh
# Remakes the glTF fixtures Assimp writes (Debian's assimp-utils): Blender's bar and white model
# (tools/make_blender_gltf_fixtures.py) exported again by `assimp export`, which lays a file out
# its own way (its own buffer views and accessors, extensions it lists as used, an extra default
# material), into tests/fixtures/gltf/outside/bar_assimp.glb and white_assimp.glb.
#     apt-get install assimp-utils && sh tools/make_assimp_gltf_fixtures.sh
# The fixtures are checked in; the build does not run this.
set -eu
command -v assimp >/dev/null || { echo "Assimp's tool is missing: apt-get install assimp-utils" >&2; exit 1; }
outside=$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/gltf/outside
# Written beside the fixtures and moved over them only once both were made, so a failing run
# leaves the checked-in files whole.
stage=$(mktemp -d "$outside/../.assimp.staging.XXXXXX")
trap 'rm -rf "$stage"' EXIT
for model in bar white; do
  assimp export "$outside/${model}_blender.glb" "$stage/${model}_assimp.glb" -fglb2 >"$stage/log" 2>&1 ||
    { cat "$stage/log" >&2; exit 1; }
  [ -s "$stage/${model}_assimp.glb" ] || { cat "$stage/log" >&2; echo "assimp wrote no ${model}_assimp.glb" >&2; exit 1; }
done
rm -f "$stage/log"
mv -f "$stage"/* "$outside/"
