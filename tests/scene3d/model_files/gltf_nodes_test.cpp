#include <gtest/gtest.h>

#include <string>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/s3d_model_format_table.h"
#include "tests/scene3d/model/byte_file.h"
#include "tests/scene3d/model_files/gltf_import_support.h"

namespace {

using gltf_import::GLTFImportTest;
using MovenaGL::S3DModelBoneSpace;

std::string Narrow(const wchar_t *text) {
  std::string out;
  for (; *text != 0; ++text) out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
  return out;
}

class GLTFNodeTest : public GLTFImportTest {};

TEST_F(GLTFNodeTest, EveryNodeOfTheSceneBecomesANamedBoneAtItsOffsetInEngineAxes) {
  ASSERT_EQ(Import("nodes.glb"), 0);
  struct Row {
    const wchar_t *bone;
    const wchar_t *parent;  // null: below the model's root
    double offset[3];
  } rows[] = {
      {L"Arm", nullptr, {1, -2, -3}},
      {L"bone", L"Arm", {0, -3, 0}},
      // 15 matrix numbers are no matrix; the parser reads no translation beside one either.
      {L"bone1", L"Arm", {0, 0, 0}},
      {L"bone2", L"Arm", {0, 0, 0}},
      // The skin's name comes before the node's.
      {L"Skin", nullptr, {0, 0, 0}},
      {L"Up", L"Hub", {0, 2, 0}},
      {L"Tip", L"Upper", {0, 1, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(Narrow(row.bone));
    S3DModelBoneSpace *bone = Bone(row.bone);
    ASSERT_NE(bone, nullptr);
    S3DModelBoneSpace *parent = bone->GetParentBone();
    ASSERT_NE(parent, nullptr);
    if (row.parent == nullptr) {
      EXPECT_EQ(parent, &model->skeletonRoot);
    } else {
      EXPECT_EQ(parent, Bone(row.parent));
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(bone->SpaceInfo::position[i], row.offset[i], 1e-12) << i;
    EXPECT_NE(bone->boneFlags & 0x200u, 0u);
  }
  // Scene 1 is not imported, and no other bones are made.
  EXPECT_EQ(Bone(L"Other"), nullptr);
  EXPECT_EQ(Bone(L"Body"), nullptr);
  EXPECT_EQ(model->boneIndex.GetCount(), 9u);
  // The original matrix is the node's global one, the translation in the last column.
  const float *original = Bone(L"bone")->originalMatrix;
  EXPECT_FLOAT_EQ(original[3], 1.0f);
  EXPECT_FLOAT_EQ(original[7], 5.0f);
  EXPECT_FLOAT_EQ(original[11], 3.0f);
  // A rotation of length 2 scales by 4.
  const auto *entry = importer->Entry(3);
  ASSERT_NE(entry, nullptr);
  for (int i : {0, 5, 10}) EXPECT_DOUBLE_EQ(entry->localMatrix[i], 4.0) << i;
}

// An imported skeleton is the model's rest: written to the standard model file and read back,
// every bone stands where it stood.
TEST_F(GLTFNodeTest, ImportedBonePlacesAreTheRestAModelFileKeeps) {
  MovenaGL::S3DInstallModelFileHooks();
  ASSERT_EQ(Import("nodes.glb"), 0);
  std::vector<uint8_t> written;
  model_test::ByteFile out(written);
  ASSERT_EQ(model->WriteModel(&out, L"application/x-mdfx", nullptr), 0);
  MovenaGL::S3DModelBuffer back;
  model_test::ByteFile in(written);
  ASSERT_EQ(back.ReadModel(&in, L"application/x-mdfx"), 0);
  const wchar_t *names[] = {L"Arm", L"bone", L"Up", L"Tip"};
  for (const wchar_t *name : names) {
    SCOPED_TRACE(Narrow(name));
    S3DModelBoneSpace *imported = Bone(name);
    S3DModelBoneSpace *read = back.FindBone(name);
    ASSERT_NE(imported, nullptr);
    ASSERT_NE(read, nullptr);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(read->SpaceInfo::position[i] + read->boneOffset[i],
                  imported->SpaceInfo::position[i] + imported->boneOffset[i], 1e-6)
          << i;
      // The rest is the bone's own place; the offset is what a pose adds to it.
      EXPECT_EQ(imported->boneOffset[i], 0.0) << i;
    }
  }
}

// The scene the file names is the one imported, not the first.
TEST_F(GLTFNodeTest, TheFilesDefaultSceneIsTheOneImported) {
  ASSERT_EQ(Import("node_default_scene.glb"), 0);
  EXPECT_NE(Bone(L"Second"), nullptr);
  EXPECT_EQ(Bone(L"First"), nullptr);
}

TEST_F(GLTFNodeTest, HandlesPointAtTheMeanOfTheChildrenOrHalfThePartsHandle) {
  ASSERT_EQ(Import("nodes.glb"), 0);
  struct Row {
    const wchar_t *bone;
    double handle[3];
  } rows[] = {
      {L"Hub", {0, 3, 0}},      // children at (0, 2, 0) and (0, 4, 0)
      {L"Upper", {0, 1, 0}},    // one child at (0, 1, 0)
      {L"Tip", {0, 0.5, 0}},    // a leaf: half of its parent's
      {L"Up", {0, 1.5, 0}},
  };
  for (const Row &row : rows) {
    S3DModelBoneSpace *bone = Bone(row.bone);
    ASSERT_NE(bone, nullptr) << Narrow(row.bone);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(bone->boneHandle[i], row.handle[i], 1e-12) << Narrow(row.bone) << i;
  }
}

TEST_F(GLTFNodeTest, MalformedTreesAreWalkedOnceAndWithinTheDepthLimit) {
  struct Row {
    const char *file;
    uint32_t bones;
  } rows[] = {
      // A loop back to an ancestor, a node its own child and a child index past the list.
      {"node_cycle.glb", 2},
      // 30 levels of two nodes that both parent the next two: each node once, not 2^30 times.
      {"node_diamond_30.glb", 60},
      {"node_chain_300.glb", 256},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.file);
        ASSERT_EQ(Import(row.file), 0);
    EXPECT_EQ(model->boneIndex.GetCount(), row.bones);
  }
  ASSERT_EQ(Import("node_cycle.glb"), 0);
  EXPECT_EQ(Bone(L"B")->GetParentBone(), Bone(L"A"));
}

}  // namespace
