// A seed of the scene file fuzz target, written by our own writer: a composition with a bone
// tree, a bone physics material it names and markers of each shape, which must build again
// from what was written. RUXAL_WRITE_COMPOSER_FUZZ_SEEDS=1 writes it into
// tests/fuzz/corpus/scene_file/ (gen_skeleton_scene.xml); tools/make_fuzz_corpora.sh runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/mesh_editor/items/s3d_marker_item_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "tests/support/system_locks_hold.h"
#include "tests/scene3d/composer/scene_seed_support.h"

namespace {

using MovenaGL::S3DSceneComposer;

using scene_seed::WrittenScene;

// The text is taken by value because the file needs a mutable pointer to it, and the copy lives
// until the composition is built. A failed load is only reported, so callers must still check the
// result for null. The caller owns the composition.
std::unique_ptr<S3DSceneComposer::Composition> Built(S3DSceneComposer &composer, std::string text) {
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  EXPECT_EQ(composer.LoadStream(&file, nullptr), 0u);
  return std::unique_ptr<S3DSceneComposer::Composition>(
      composer.CreateComposition(composer.FindCompositionInfo(L"main", true), nullptr, 0));
}

TEST(SceneFileFuzzSeeds, ASkeletonWithMaterialAndMarkersBuildsAgainFromItsWrite) {
  // Declared first, so it is destroyed last, after the composers and compositions below.
  RuxalTest::SystemLocksHold locks;
  // The bone "skirt" names the material "cloth", which comes later in the text, while "tail" names
  // a preset that no element here defines. The markers cover a cube, a tube, a position marker and
  // one with no shape given.
  const std::string scene =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><scene><compositions><composition id=\"main\" frames_per_sec=\"30\" frame_scale=\"1\"><space id=\"\">"
      "<children><bone_space id=\"hip\"><bone_handle value=\"0 1 0\"/><children>"
      "<bone_space id=\"skirt\"><enable_physics value=\"true\"/><pose_weight value=\"0.2\"/>"
      "<phys_material_ref value=\"cloth\"/><limited_angle value=\"150\"/><phys_ex_flags1 value=\"3\"/></bone_space>"
      "<bone_space id=\"tail\"><phys_material_ref value=\"[@preset:フィルム]\"/></bone_space>"
      "</children></bone_space>"
      "<bone_phys_material id=\"cloth\"><attenuation value=\"0.99\"/></bone_phys_material>"
      "<marker id=\"ball\"><collider_class value=\"2\"/></marker>"
      "<marker id=\"box\"><shape_type value=\"cube\"/><zoom value=\"2 1 1\"/></marker>"
      "<marker id=\"rod\"><shape_type value=\"tube\"/><direction value=\"1 0 0\"/><marker_length value=\"2\"/></marker>"
      "<marker id=\"spot\"><marker_type value=\"position\"/></marker>"
      "</children></space></composition></compositions></scene>";
  MovenaGL::S3DCompositionManager manager;
  S3DSceneComposer composer(&manager);
  auto composition = Built(composer, scene);
  ASSERT_NE(composition, nullptr);
  const std::string written = WrittenScene(composer);
  for (const char *tag : {"<bone_space", "<bone_phys_material", "<marker"})
    EXPECT_NE(written.find(tag), std::string::npos) << tag;

  // A second composer loads the written text, so nothing found below can be left over from the
  // first load. Both share the manager, which is declared before them and so outlives them.
  S3DSceneComposer again(&manager);
  auto rebuilt = Built(again, written);
  ASSERT_NE(rebuilt, nullptr);
  auto *skirt = BSLCast<MovenaGL::S3DBoneSerializer>(rebuilt->FindItemByPath(L"skirt"));
  ASSERT_NE(skirt, nullptr);
  EXPECT_TRUE(skirt->IsPhysicsEnabled());
  EXPECT_DOUBLE_EQ(skirt->GetPhysMaterial().limited_angle, 150);
  // The scene gives 3; the value read back also has bit 16 set, 0x10000 + 3.
  EXPECT_EQ(skirt->GetPhysMaterial().ex_flags1, 0x10003u);
  // The reference to "cloth" has to resolve to an item again, not just survive as a name.
  EXPECT_NE(skirt->GetMaterialItem(), nullptr);
  auto *rod = BSLCast<MovenaGL::S3DMarkerItemSerializer>(rebuilt->FindItemByPath(L"rod"));
  ASSERT_NE(rod, nullptr);
  EXPECT_EQ(rod->GetLength(), 2);
  // Writing the rebuilt scene must give the same bytes, so a value that is lost or changed on each
  // pass fails here even if no check above names it.
  EXPECT_EQ(WrittenScene(again), written);

  // An ordinary run ends here and leaves the source tree untouched. The null test comes first
  // because strcmp must not be given a null pointer.
  const char *flag = std::getenv("RUXAL_WRITE_COMPOSER_FUZZ_SEEDS");
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/scene_file/gen_skeleton_scene.xml";
  // Binary mode keeps the bytes equal to the text just checked on every platform; an existing seed
  // is replaced.
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(written.data(), 1, written.size(), file), written.size());
  std::fclose(file);
}

}  // namespace
