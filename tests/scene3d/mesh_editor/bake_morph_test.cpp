// Morph targets of a baked mesh-editor item: each target patch of the base's vertex count
// becomes a morph mesh of the model with the target's positions, named after the controller
// and listed on its base mesh; the modifiers after the morph shape the target too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene3d/mesh_editor/baker/s3d_composition_baker.h"
#include "scene3d/mesh_modifiers/mirror/s3d_mirror_mesh_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_morph_mesh_controller.h"
#include "tests/scene3d/mesh_editor/mesh_editor_item_support.h"

namespace {

using namespace mesh_item_test;
using namespace MovenaGL;

std::string Name(const SSystem::SString &text) { return composer_test::Utf8(text); }

// Follows the order of the morph table, so the expected lists below fix the order of the morph
// meshes too.
std::vector<std::string> MorphNames(const S3DModelBuffer &model) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < model.morphMeshTable.GetCount(); ++i)
    names.push_back(Name(model.morphMeshTable.GetAt(i)->name));
  return names;
}

class BakeMorph : public MeshItemTest {
 protected:
  // The item "m" with the given patches, a morph "smile" whose target is the item's mesh
  // lifted by 1 in z (plus `extraTarget` columns on its first patch), and maybe a mirror.
  enum class Mirror { none, before, after };
  // Returns null when the composition fails. It uses EXPECT with an explicit return because
  // gtest's ASSERT macros need a function returning void; callers assert on the result instead.
  S3DMorphMeshController *MakeItem(const std::vector<const wchar_t *> &patches, uint64_t extraTarget,
                                   Mirror mirror = Mirror::none) {
    item = Compose();
    EXPECT_NE(item, nullptr);
    if (item == nullptr) return nullptr;
    for (const wchar_t *name : patches) AddGrid(*item->GetMeshEditor(), 2, 2, name);
    // The order of the AddController calls is the order of the modifiers, so a mirror added here
    // works on the base before the morph, and one added at the end works after it.
    if (mirror == Mirror::before) item->AddController(new S3DMirrorMeshController);
    auto *morph = new S3DMorphMeshController;
    item->AddController(morph);
    morph->SetID(L"smile");
    S3DMeshEditor shape;
    // Only the first patch is widened. With `extraTarget` 1 it asks for 3 by 2 against the base's
    // 2 by 2, so its vertex count differs while the other patches still match.
    for (size_t p = 0; p < patches.size(); ++p) AddGrid(shape, 2 + (p == 0 ? extraTarget : 0), 2, patches[p]);
    for (uint32_t p = 0; p < shape.GetPatchCount(); ++p) {
      Patch &patch = *shape.GetPatch(p);
      for (uint64_t v = 0; v < patch.GetVertexCount(); ++v) patch.positions[static_cast<uint32_t>(v)].z = 1;
    }
    S3DMeshEditor &target = *morph->GetMeshEditor();
    // `shape` is a local, so its contents are copied into the editor the controller keeps. The
    // copy is marked as edited afterwards, once it holds the final positions.
    EXPECT_TRUE(target.CopyFrom(shape));
    target.MarkEdited();
    if (mirror == Mirror::after) item->AddController(new S3DMirrorMeshController);
    return morph;
  }
  int32_t Bake() { return BakeCompositionToModel(model, *composition, *composition, params); }

  Item *item = nullptr;
  S3DModelBuffer model;
  // With an identity transform, a z of 1 in the target stays 1 in the model and can be compared as
  // it is.
  CompositionBakeParams params{BakeFlag::kWithoutBone, L"comp", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
};

// Checks layout as well as content: four floats a vertex for positions and normals, two for
// texture coordinates, and a blend that stays out of the base mesh.
TEST_F(BakeMorph, ATargetOfTheSameCountBecomesAMorphMeshListedOnItsBase) {
  ASSERT_NE(MakeItem({L"a"}, 0), nullptr);
  ASSERT_EQ(Bake(), 0);
  ASSERT_EQ(model.GetMeshRecordCount(), 1u);
  EXPECT_EQ(MorphNames(model), (std::vector<std::string>{"smile"}));
  const S3DModelBuffer::MorphMesh *morph = model.FindMorphMesh(L"smile");
  ASSERT_NE(morph, nullptr);
  const S3DModelMeshRecord *base = model.GetMeshRecord(0);
  ASSERT_EQ(morph->vertexCount, base->vertexCount);
  ASSERT_EQ(morph->positions.size(), 4 * morph->vertexCount);
  ASSERT_EQ(morph->normals.size(), 4 * morph->vertexCount);
  ASSERT_EQ(morph->texCoords.size(), 2 * morph->vertexCount);
  for (uint64_t v = 0; v < morph->vertexCount; ++v) {
    // A morph mesh has arrays of its own that start at vertex 0, whereas the base's vertices lie
    // in the pool shared by the model and start at its positionIndex.
    const float *p = &morph->positions[static_cast<size_t>(v * 4)];
    const float *b = &model.positionPool[static_cast<size_t>((base->positionIndex + v) * 4)];
    EXPECT_FLOAT_EQ(p[0], b[0]) << v;
    EXPECT_FLOAT_EQ(p[1], b[1]) << v;
    EXPECT_FLOAT_EQ(b[2], 0.0f) << "the base is not blended";
    EXPECT_FLOAT_EQ(p[2], 1.0f) << v;
  }
  ASSERT_EQ(base->morphTargetNames.size(), 1u);
  EXPECT_EQ(Name(base->morphTargetNames[0]), "smile");
}

// Matching is decided patch by patch: "a" is left out for its count and "b" still becomes a morph.
// The name keeps the ".b" because the target has two patches, even though one of them produced
// nothing.
TEST_F(BakeMorph, ATargetOfAnotherCountAddsNothingWhileItsOtherPatchesStillDo) {
  ASSERT_NE(MakeItem({L"a", L"b"}, 1), nullptr);
  ASSERT_EQ(Bake(), 0);
  ASSERT_EQ(model.GetMeshRecordCount(), 2u);
  EXPECT_EQ(MorphNames(model), (std::vector<std::string>{"smile.b"}));
  EXPECT_TRUE(model.GetMeshRecord(0)->morphTargetNames.empty());
  ASSERT_EQ(model.GetMeshRecord(1)->morphTargetNames.size(), 1u);
  EXPECT_EQ(Name(model.GetMeshRecord(1)->morphTargetNames[0]), "smile.b");
}

// The mirror doubles the base to two meshes, but the morph's target comes in after it and stays a
// single patch, so the second mesh has nothing to pair with.
TEST_F(BakeMorph, AModifierBeforeTheMorphLeavesTheTargetAlone) {
  ASSERT_NE(MakeItem({L"a"}, 0, Mirror::before), nullptr);
  ASSERT_EQ(Bake(), 0);
  ASSERT_EQ(model.GetMeshRecordCount(), 2u);
  // The unmirrored target has one patch: it is named without it and matches the first only.
  EXPECT_EQ(MorphNames(model), (std::vector<std::string>{"smile"}));
  EXPECT_EQ(model.GetMeshRecord(0)->morphTargetNames.size(), 1u);
  EXPECT_TRUE(model.GetMeshRecord(1)->morphTargetNames.empty());
}

// Here the mirror runs on both the base and the target, so each gets two patches and they pair up
// one to one. With two target patches the morph names carry the patch name, including the mirrored
// one.
TEST_F(BakeMorph, ModifiersAfterTheMorphShapeTheTarget) {
  ASSERT_NE(MakeItem({L"a"}, 0, Mirror::after), nullptr);
  ASSERT_EQ(Bake(), 0);
  ASSERT_EQ(model.GetMeshRecordCount(), 2u) << "the patch and its mirrored copy";
  EXPECT_EQ(MorphNames(model), (std::vector<std::string>{"smile.a", "smile.a_mirror"}));
  const S3DModelBuffer::MorphMesh *mirrored = model.FindMorphMesh(L"smile.a_mirror");
  ASSERT_NE(mirrored, nullptr);
  // Record 1 is the mirrored copy, as record 0 is the original patch.
  const S3DModelMeshRecord *base = model.GetMeshRecord(1);
  ASSERT_EQ(mirrored->vertexCount, base->vertexCount);
  for (uint64_t v = 0; v < mirrored->vertexCount; ++v) {
    // Equal x values prove that the target was mirrored too, while z = 1 below shows that this did
    // not lose its lift.
    EXPECT_FLOAT_EQ(mirrored->positions[static_cast<size_t>(v * 4)],
                    model.positionPool[static_cast<size_t>((base->positionIndex + v) * 4)])
        << "the target is mirrored like the base";
    EXPECT_FLOAT_EQ(mirrored->positions[static_cast<size_t>(v * 4 + 2)], 1.0f);
  }
}

}  // namespace
