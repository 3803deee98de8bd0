// Seeds of the scene file fuzz target, one for every class a scene-file tag names, so that the
// fuzzer starts inside each: a composition holding an item of the tag, a model holding a
// controller of the tag, or an image asset that a procedure of the tag makes. Each scene is
// read, built and written by our own writer, and the written file must name the tag again.
// RUXAL_WRITE_COMPOSER_FUZZ_SEEDS=1 writes them into tests/fuzz/corpus/scene_file/
// (gen_class_<tag>.xml); tools/make_fuzz_corpora.sh runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/support/system_locks_hold.h"
#include "tests/scene3d/composer/scene_seed_support.h"

namespace {

using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DSceneComposer;

// Every tag of the built-in class tables, by registry.
const char *const kItemTags[] = {
    "particle_emitter", "particle_shooter", "space", "light", "camera", "model", "vr_controller_model",
    "billboard", "string_billboard", "lens_flare", "bullet", "battery", "dynamic_camera", "rel_camera_space",
    "canvas", "envmap_target", "delay_light", "ssgi_effect", "glow_effector", "dof_effector", "shading_effector",
    "multi_instance", "mesh_buffer", "mesh_indirect", "dynamic_model", "multi_model", "sound_item",
    "sub_composition", "subcomp_instance", "marker", "mesh_editor", "bone_space", "bone_phys_material"};
// The manager looks tags up as text, so each must be spelled exactly as it is registered; a tag it
// does not know fails the test at the null check.
const char *const kControllerTags[] = {
    "collider_controller", "standard_shader", "user_shader", "depth_func", "wave8_shader", "camera_hmd_position",
    "bullet_drawer", "beam_renderer", "bullet_particle", "bullet_sound", "bullet_subcomp", "rel_camera_controller",
    "camera_wiggle", "camera_offset", "camera_passive_relation", "space_referencer", "canvas_image", "canvas_form",
    "canvas_text", "canvas_blur_effector", "audio_track", "movie_track", "comp_track", "canvas_billboard",
    "instance_entry", "physics_instance", "instance_rotator", "timeline_controller", "quick_vis_flag",
    "simple_mesh_builder", "cascade_plane_mesh", "polyhedron", "treee_mesh_builder", "path_mesh", "thunder_mesh",
    "ref_model_mesh", "cyclic_instance", "cyclic_matrix", "pose_track", "bone_ik", "inertial_poser",
    "partial_renderer", "lod_instance_renderer", "lod_user_shader", "script_obj_instance", "calmeth_instance",
    "morph_mesh", "mesh_normal", "mesh_displacement", "mesh_mirror", "mesh_array", "boolean_mesh",
    "simple_mesh_reductor", "baked_mesh"};
// These are not elements of their own but values of "proc_id" in the options of an image asset.
const char *const kProcedureTags[] = {"atlas_texture", "texture3d_builder", "image_rep", "perlin_image",
                                      "image_inverser", "bump_normal", "comp_baker"};

// Wraps the fragments in one composition "main" with a root space. Assets go in front of the
// compositions and children inside the space; either may be empty, as for a procedure seed, which
// has assets but no children.
std::string SceneOf(const std::string &assets, const std::string &children) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><scene>" + assets +
         "<compositions><composition id=\"main\" frames_per_sec=\"30\" frame_scale=\"1\"><space id=\"\"><children>" +
         children + "</children></space></composition></compositions></scene>";
}

// Reads the scene, builds and plays its composition, and answers what the composer writes.
std::string ReadBuildWrite(S3DCompositionManager &manager, std::string text) {
  // The manager is shared by all seeds, but each gets a new composer, so nothing of one scene gets
  // into the next written file.
  S3DSceneComposer composer(&manager);
  SSystem::SMemoryReferenceFile in(text.data(), text.size());
  // Expectations are used here because googletest's fatal assertions return without a value and do
  // not fit a function that returns a string.
  EXPECT_EQ(composer.LoadStream(&in, nullptr), 0u);
  std::unique_ptr<S3DSceneComposer::Composition> composition(
      composer.CreateComposition(composer.FindCompositionInfo(L"main", true), nullptr, 0));
  EXPECT_NE(composition, nullptr);
  if (composition != nullptr) {
    composition->Play();
    // At 30 frames per second a frame lasts 33 ms, so 16 ms is one short step: enough to run the
    // update code once after Play.
    composition->Update(nullptr, 16);
  }
  // The text is made while the composition still exists; afterwards the composition is destroyed
  // before its composer, in reverse order of declaration.
  return scene_seed::WrittenScene(composer);
}

// Does nothing unless the variable is exactly "1", so normal test runs leave the source tree
// alone. A file that cannot be opened ends only this function, and the caller goes on with the
// next tag.
void KeepSeed(const std::string &tag, const std::string &bytes) {
  const char *flag = std::getenv("RUXAL_WRITE_COMPOSER_FUZZ_SEEDS");
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/scene_file/gen_class_" + tag + ".xml";
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

// Widens byte by byte, which is right for the plain ASCII tags used here but would not decode
// UTF-8.
std::wstring Wide(const char *text) { return std::wstring(text, text + std::strlen(text)); }

TEST(SceneFileFuzzSeeds, EveryRegisteredTagMakesItsClassAndWritesItAgain) {
  RuxalTest::SystemLocksHold locks;
  S3DCompositionManager manager;
  for (const char *tag : kItemTags) {
    // Adds the tag to failure messages, including those raised inside ReadBuildWrite, which does
    // not know it.
    SCOPED_TRACE(tag);
    // The class is first made straight from the manager, so an unregistered tag shows up here and
    // not as an element absent from the written scene. The fatal check below ends the whole test,
    // leaving the remaining tags untried.
    std::unique_ptr<S3DSceneComposer::ItemSerializer> made(manager.CreateItem(Wide(tag).c_str()));
    ASSERT_NE(made, nullptr);
    const std::string written = ReadBuildWrite(manager, SceneOf("", "<" + std::string(tag) + " id=\"x\"/>"));
    // The search text ends with the tag name, since attributes may follow it.
    EXPECT_NE(written.find("<" + std::string(tag)), std::string::npos);
    KeepSeed(tag, written);
  }
  for (const char *tag : kControllerTags) {
    SCOPED_TRACE(tag);
    std::unique_ptr<S3DSceneComposer::Controller> made(manager.CreateController(Wide(tag).c_str()));
    ASSERT_NE(made, nullptr);
    // A controller has to sit in an item, so a model carries it.
    const std::string written = ReadBuildWrite(
        manager, SceneOf("", "<model id=\"m\"><controllers><" + std::string(tag) + " id=\"c\"/></controllers></model>"));
    EXPECT_NE(written.find("<" + std::string(tag)), std::string::npos);
    KeepSeed(tag, written);
  }
  for (const char *tag : kProcedureTags) {
    SCOPED_TRACE(tag);
    std::unique_ptr<S3DSceneComposer::ResourceProcedure> made(manager.CreateProcedure(Wide(tag).c_str()));
    ASSERT_NE(made, nullptr);
    const std::string written = ReadBuildWrite(
        manager, SceneOf("<assets><image id=\"made\"><options proc_id=\"" + std::string(tag) + "\"/></image></assets>", ""));
    // The element is "image" for every procedure, so the name in "proc_id" is what has to be found
    // again.
    EXPECT_NE(written.find("proc_id=\"" + std::string(tag) + "\""), std::string::npos);
    KeepSeed(tag, written);
  }
}

}  // namespace
