#!/usr/bin/env bash
# Rewrites the fuzz targets' seed corpora (tests/fuzz/corpus/<target>/) with the engine's own
# writers and the launcher's checked-in executables (ruxal_fuzz_seeds), and the script targets'
# from saved values, machine files and programs compiled by our compiler (ruxal_script_fuzz_seeds,
# which leaves files not named "gen_*" in place), the widget, effect and key-assign targets' from
# the sprite tests' seed cases (WidgetFuzzSeeds), the script tone filter's and the saved contexts
# holding script objects from the script objects' tests (ScriptObject*Seeds), with the context of
# the save the sample's first screens write in their first run (sample.sav, which the second run
# reads); the codec targets' corpora come from tools/make_codec_fuzz_corpora.sh. Run when a format or a target's input layout changes, and
# check the results in.
#   tools/make_fuzz_corpora.sh [BUILD_DIR]    (default: build; it gets ruxal_fuzz_seeds)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${1:-$ROOT/build}
[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target ruxal_fuzz_seeds ruxal_script_fuzz_seeds >/dev/null
"$BUILD/tools/ruxal_fuzz_seeds" "$ROOT" "$ROOT/tests/fuzz/corpus"
"$BUILD/tools/ruxal_script_fuzz_seeds" "$ROOT" "$ROOT/tests/fuzz/corpus"
cmake --build "$BUILD" --target movenaglx_sprite_tests >/dev/null
RUXAL_WRITE_WIDGET_FUZZ_SEEDS=1 "$BUILD/tests/movenaglx_sprite/movenaglx_sprite_tests" --gtest_filter='WidgetFuzzSeeds.*' >/dev/null
cmake --build "$BUILD" --target scene3d_tests >/dev/null
RUXAL_WRITE_SCENE_FUZZ_SEEDS=1 "$BUILD/tests/scene3d/scene3d_tests" --gtest_filter='SceneFuzzSeeds.*' >/dev/null
RUXAL_WRITE_SCENE_FUZZ_SEEDS=1 "$BUILD/tests/scene3d/scene3d_tests" --gtest_filter='MeshEditorFuzzSeeds.*' >/dev/null
RUXAL_WRITE_MODEL_FUZZ_SEEDS=1 "$BUILD/tests/scene3d/scene3d_tests" --gtest_filter='ModelFuzzSeeds.*' >/dev/null
RUXAL_WRITE_MODEL_FUZZ_SEEDS=1 "$BUILD/tests/scene3d/scene3d_tests" --gtest_filter='ModelFileFuzzSeeds.*:LegacyModelFuzzSeeds.*:XMLModelFuzzSeeds.*' >/dev/null
RUXAL_WRITE_COMPOSER_FUZZ_SEEDS=1 "$BUILD/tests/scene3d/scene3d_tests" --gtest_filter='ComposerFuzzSeeds.*:SceneFileFuzzSeeds.*' >/dev/null
RUXAL_WRITE_MESH_MODIFIER_FUZZ_SEEDS=1 "$BUILD/tests/scene3d/scene3d_tests" --gtest_filter='MeshModifierFuzzSeeds.*' >/dev/null
RUXAL_WRITE_MESH_ITEM_FUZZ_SEEDS=1 "$BUILD/tests/scene3d/scene3d_tests" --gtest_filter='MeshItemFuzzSeeds.*' >/dev/null
python3 tools/make_model_fuzz_seeds.py "$ROOT/tests/fuzz/corpus"
# The end-to-end scene's file and its arm join the scene-file and glTF seeds.
cp tests/fixtures/scene3d/end_to_end/scene.xml tests/fuzz/corpus/scene_file/gen_end_to_end_scene.xml
cp tests/fixtures/scene3d/end_to_end/arm.glb tests/fuzz/corpus/model_file_gltf/gen_end_to_end_arm.glb
python3 tools/make_instance_block_fuzz_seeds.py
python3 tools/make_mesh_editor_bridge_seeds.py
python3 tools/make_mesh_data_seeds.py
python3 tools/make_replacing_file_seeds.py
cmake --build "$BUILD" --target lindrel_objects_tests ruxaltez ruxal_test_host sample_games >/dev/null
# The sample's first run, as ./build.sh run makes it, for its save.
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
konatu=$(dpkg -L fonts-konatu 2>/dev/null | grep -m1 '\.ttf$' || true)
EGL_PLATFORM=surfaceless "$BUILD/tools/ruxal_test_host" --library "$BUILD/libruxaltez.so" --out "$run/first" \
  --save "$run/save" --time-ms 20000 ${konatu:+--font-dir "${konatu%/*}"} \
  --input "$ROOT/tests/fixtures/games/sample/variants/first.input" "$BUILD/games/sample-screens" >/dev/null
RUXAL_WRITE_SCRIPT_OBJECT_FUZZ_SEEDS=1 RUXAL_SAMPLE_SAVE="$run/save/savedata/sample.sav" \
  "$BUILD/tests/bindings/lindrel/objects/lindrel_objects_tests" --gtest_filter='ScriptObject*Seeds.*' >/dev/null
