// Seeds of the mesh-editor fuzz targets, written by our own writers, which must read back as
// written: the item's binary forms (settings, mesh, instances) and a scene file holding the
// item with its mesh as text. RUXAL_WRITE_MESH_ITEM_FUZZ_SEEDS=1 writes the first into
// tests/fuzz/corpus/mesh_editor_item/, RUXAL_WRITE_COMPOSER_FUZZ_SEEDS=1 the second into
// tests/fuzz/corpus/scene_file/; tools/make_fuzz_corpora.sh runs both.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "tests/support/system_locks_hold.h"
#include "tests/scene3d/composer/scene_seed_support.h"
#include "tests/scene3d/mesh_editor/mesh_editor_item_support.h"

namespace {

using namespace mesh_item_test;
using Bytes = std::vector<uint8_t>;

// Builds an object, serialises it, reads the result into a second object, compares the two, and
// then saves the bytes if the matching environment variable is exactly "1". Without that variable
// the round trips still run as ordinary tests and no file is touched. The item test goes through
// Form for its mesh and instances and glues the parts into one byte string. The scene test goes
// through Built twice, the second time on the text that the first composer wrote.
bool Requested(const char *name) {
  const char *flag = std::getenv(name);
  return flag != nullptr && std::strcmp(flag, "1") == 0;
}

// Opening with "wb" replaces an existing file and does not create missing folders, so the corpus
// directory must be there already. The ASSERT leaves only this function: the caller runs on, with
// the failure recorded.
void WriteFile(const std::string &path, const void *bytes, size_t size) {
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes, 1, size, file), size);
  std::fclose(file);
}

// The first call, with a null buffer, asks for the size; the second fills a buffer of exactly that
// size and must report the same number.
Bytes Form(Item &item, int64_t index) {
  Bytes out(item.GetValue(nullptr, 0, index));
  EXPECT_EQ(item.GetValue(out.data(), static_cast<uint32_t>(out.size()), index), out.size());
  return out;
}

TEST(MeshItemFuzzSeeds, TheBinaryFormsOfAnItemReadBackAsWritten) {
  RuxalTest::SystemLocksHold locks;
  struct Seed {
    const char *name;
    uint8_t settings[8];
    uint32_t patches;
  };
  // Settings: divisions, collision divisions, flags, angle, alpha, bake (the fuzz target's layout).
  const Seed seeds[] = {
      {"gen_plain", {3, 3, 1, 1, 0x06, 60, 255, 0}, 1},
      {"gen_divided_ahead", {4, 3, 2, 1, 0x0B, 90, 128, 1}, 2},
      {"gen_points_flat", {3, 3, 1, 1, 0xD6, 0, 0, 1}, 2},
  };
  for (const Seed &seed : seeds) {
    Item item;
    for (uint32_t p = 0; p < seed.patches; ++p) {
      // Patch 0 is a flagged 3 x 2 grid on layer 0 at x = 0 to 2; patch 1 is an unflagged 3 x 3
      // grid on layer 1 at x = 4 to 6, so the two do not overlap.
      AddGrid(*item.GetMeshEditor(), 3, 2 + p, L"p", p, p == 0 ? uint32_t{Patch::kBuildFlagged} : 0u, 4.0f * p);
    }
    const Bytes mesh = Form(item, Item::indexMeshEditor);
    const Bytes instances = Form(item, Item::indexInstancing);
    Item copy;
    ASSERT_EQ(copy.SetValue(Item::indexMeshEditor, mesh.data(), static_cast<uint32_t>(mesh.size())), mesh.size());
    ASSERT_EQ(copy.SetValue(Item::indexInstancing, instances.data(), static_cast<uint32_t>(instances.size())),
              instances.size());
    // The size returned for a mesh does not show that it was accepted, because a refused form
    // answers its size too; the patch count and the repeated form do.
    EXPECT_EQ(copy.GetMeshEditor()->GetPatchCount(), seed.patches) << seed.name;
    EXPECT_EQ(Form(copy, Item::indexMeshEditor), mesh) << seed.name;

    // Layout of a seed: 8 settings bytes, the mesh size as 4 bytes in the machine's own byte
    // order, the mesh, then the instances, which have no size in front because they run to the
    // end.
    Bytes bytes(seed.settings, seed.settings + 8);
    const auto n = static_cast<uint32_t>(mesh.size());
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t *>(&n), reinterpret_cast<const uint8_t *>(&n) + 4);
    bytes.insert(bytes.end(), mesh.begin(), mesh.end());
    bytes.insert(bytes.end(), instances.begin(), instances.end());
    if (Requested("RUXAL_WRITE_MESH_ITEM_FUZZ_SEEDS")) {
      WriteFile(std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/mesh_editor_item/" + seed.name, bytes.data(),
                bytes.size());
    }
  }
}

using scene_seed::WrittenScene;

// Takes the text by value because the memory file wants a writable pointer. The caller owns the
// composition and must check it for null.
std::unique_ptr<S3DSceneComposer::Composition> Built(S3DSceneComposer &composer, std::string text) {
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  EXPECT_EQ(composer.LoadStream(&file, nullptr), 0u);
  return std::unique_ptr<S3DSceneComposer::Composition>(
      composer.CreateComposition(composer.FindCompositionInfo(L"main", true), nullptr, 0));
}

TEST(SceneFileFuzzSeeds, AMeshEditorItemWithItsMeshAndInstancesBuildsAgainFromItsWrite) {
  RuxalTest::SystemLocksHold locks;
  Item source;
  AddGrid(*source.GetMeshEditor(), 3, 3, L"body");
  const std::string meshText = composer_test::Utf8(SSystem::SString(source.GetStringValue(Item::indexMeshEditor)));
  // The mesh text goes into the attribute unescaped, which works only while that form holds no
  // quote, ampersand or angle bracket.
  const std::string scene =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><scene><compositions><composition id=\"main\" frames_per_sec=\"30\" "
      "frame_scale=\"1\"><space id=\"\"><children>"
      "<bone_space id=\"root\"><bone_handle value=\"0 1 0\"/></bone_space>"
      "<mesh_editor id=\"skin\"><mesh_editor value=\"" + meshText + "\"/>"
      "<mesh_div_horz value=\"2\"/><mesh_edge_method value=\"partial_edge\"/><enable_collider value=\"true\"/>"
      "<enable_bone value=\"true\"/><bone_ref value=\"root\"/><sort_instance value=\"true\"/></mesh_editor>"
      "</children></space></composition></compositions></scene>";
  // Declared before both composers, which hold a pointer to it, so that it is destroyed after
  // them; each composition likewise goes before its composer.
  MovenaGL::S3DCompositionManager manager;
  S3DSceneComposer composer(&manager);
  auto composition = Built(composer, scene);
  ASSERT_NE(composition, nullptr);
  const std::string written = WrittenScene(composer);
  EXPECT_NE(written.find("<mesh_editor"), std::string::npos);

  S3DSceneComposer again(&manager);
  auto rebuilt = Built(again, written);
  ASSERT_NE(rebuilt, nullptr);
  auto *item = BSLCast<Item>(rebuilt->FindItemByPath(L"skin"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetMeshEditor()->GetPatchCount(), 1u);
  EXPECT_EQ(item->GetIntegerValue(Item::indexDivHorz), 2);
  EXPECT_TRUE(item->GetBooleanValue(Item::indexSortInstance));
  EXPECT_NE(item->GetBoneItem(), nullptr);
  // The first write is compared with the second, not with the hand-made text above, so the writer
  // may order or complete the elements as it likes as long as its own output is stable.
  EXPECT_EQ(WrittenScene(again), written);
  if (Requested("RUXAL_WRITE_COMPOSER_FUZZ_SEEDS")) {
    WriteFile(std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/scene_file/gen_mesh_editor_scene.xml", written.data(),
              written.size());
  }
}

}  // namespace
