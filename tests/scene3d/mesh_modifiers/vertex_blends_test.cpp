/*
 * Checks three functions that change a working mesh in place, reading weights or rest shapes from
 * a second mesh: a blend toward a morph shape, a pull of normals toward a direction, and a
 * displacement along normals. The morph takes its weights from the target, the other two from the
 * source. Weight maps are added after the chain has made its working copy, so tests that put a map
 * in the source copy it again before the call. Besides values, the tests read the marks that tell
 * later steps what has changed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene3d/mesh_modifiers/vertex/s3d_mesh_vertex_blends.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"
#include "tests/scene3d/mesh_modifiers/modifier_meshes.h"

using MovenaGL::S3DBlendMorphTarget;
using MovenaGL::S3DBlendNormalsToward;
using MovenaGL::S3DDisplaceAlongNormals;
using namespace mesh_modifiers_test;

namespace {

// Each patch is a 2 x 2 grid with vertices 0 to 3 at (0, 0), (1, 0), (0, 1) and (1, 1), so y at
// rest is 0, 0, 1, 1. Patch i is shifted by 3 * i in x to keep the patches apart.
struct Chain {
  S3DMeshEditor source;  // the item's own mesh
  S3DMeshEditor work;    // its private copy
  S3DMeshEditor target;  // the morph shape: the source moved up by 2, u by 1

  explicit Chain(uint32_t patches = 1) {
    for (uint32_t i = 0; i < patches; ++i) {
      AddFlatGrid(source, 2, 2, static_cast<float>(3 * i));
      Patch *t = AddFlatGrid(target, 2, 2, static_cast<float>(3 * i));
      for (uint32_t v = 0; v < 4; ++v) {
        t->positions[v].y += 2;
        t->texCoords[v].u += 1;
      }
    }
    Reset();
  }
  void Reset() {
    EXPECT_TRUE(work.CopyFrom(source));
    // The marks are cleared after the copy, here and on each patch, so that one found set later
    // comes from the call under test.
    work.updateMark = work.unsavedMark = 0;
    for (uint32_t i = 0; i < work.GetPatchCount(); ++i) {
      Patch &p = *work.GetPatch(i);
      p.geometryChanged = p.faceMapsChanged = p.changed = 0;
    }
  }
};

// Appends a map to the whole mesh but fills it for patch 0 alone, so it suits chains of one patch.
void AddMap(S3DMeshEditor &editor, const char32_t *name, std::initializer_list<float> weights) {
  ASSERT_TRUE(editor.InsertWeightMap(editor.GetWeightMapCount(), name));
  const uint64_t m = editor.GetWeightMapCount() - 1;
  Patch &p = *editor.GetPatch(0);
  uint32_t v = 0;
  // Weights lie map after map: in the second map of a four-vertex patch, vertex 2 is at 1 * 4 + 2
  // = 6.
  for (float w : weights) p.weightMaps[static_cast<uint32_t>(m * p.GetVertexCount() + v++)] = w;
}

}  // namespace

TEST(MorphBlend, AZeroBlendChangesAndMarksNothing) {
  Chain chain;
  // A blend of 9e-6 would lift vertex 1 by 1.8e-5, which the exact comparison would notice, so
  // tiny blends of either sign must count as none.
  for (double blend : {0.0, 9e-6, -9e-6}) {
    EXPECT_EQ(S3DBlendMorphTarget(chain.work, chain.source, chain.target, blend), &chain.work);
    EXPECT_EQ(chain.work.GetPatch(0)->positions[1].y, 0.0f) << blend;
    EXPECT_EQ(chain.work.updateMark, 0) << blend;
    EXPECT_EQ(chain.work.GetPatch(0)->changed, 0) << blend;
  }
}

TEST(MorphBlend, MovesPositionsAndCoordinatesByTheFactorAndTheTargetsFirstMap) {
  struct Row {
    const char *name;
    double blend;
    bool weighted;  // the target has a first map of (0, 0.5, 1, 1)
    float y[4];
    // The move is blend * weight * (target - source), with weight 1 where there is no map. In the
    // weighted row vertex 1 rises by 1 * 0.5 * 2 = 1 and its u goes from 1 to 1.5; vertex 2 goes
    // from 1 to 3.
    float u1;
  } rows[] = {
      {"unweighted", 0.5, false, {1, 1, 2, 2}, 1.5f},
      {"negative moves away", -0.5, false, {-1, -1, 0, 0}, 0.5f},
      {"weighted", 1.0, true, {0, 1, 3, 3}, 1.5f},
  };
  for (const Row &row : rows) {
    Chain chain;
    if (row.weighted) AddMap(chain.target, U"w", {0, 0.5f, 1, 1});
    S3DBlendMorphTarget(chain.work, chain.source, chain.target, row.blend);
    const Patch &w = *chain.work.GetPatch(0);
    for (uint32_t v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(w.positions[v].y, row.y[v]) << row.name << " vertex " << v;
    EXPECT_FLOAT_EQ(w.texCoords[1].u, row.u1) << row.name;
    // Normals are left to the later recomputation that the mark asks for.
    EXPECT_TRUE(Near(w.normals[1], {0, 0, 1})) << row.name;
    EXPECT_EQ(w.geometryChanged, 1) << row.name;
    EXPECT_EQ(chain.work.updateMark, 1) << row.name;
  }
  // Vertices of weight 0 are left alone: a patch of such vertices only is not marked moved.
  Chain still;
  AddMap(still.target, U"w", {0, 0, 0, 0});
  S3DBlendMorphTarget(still.work, still.source, still.target, 1.0);
  EXPECT_EQ(still.work.GetPatch(0)->geometryChanged, 0);
  // The mesh is marked all the same, since its patch was taken into the blend.
  EXPECT_EQ(still.work.updateMark, 1);
}

TEST(MorphBlend, SkipsMismatchedAndExemptPatchesAndStopsAtTheFewestPatches) {
  Chain chain(3);
  // Patch 0: the source exempts it. Patch 1: the target has another vertex count. Patch 2:
  // the target has no such patch.
  chain.source.GetPatch(0)->flags |= 0x10;
  // The working copy was made before the source was flagged, so the flag has to be set here as
  // well.
  chain.work.GetPatch(0)->flags |= 0x10;
  chain.target.RemovePatchAt(2);
  ASSERT_TRUE(chain.target.GetPatch(1)->InsertVertices(4, 1));
  S3DBlendMorphTarget(chain.work, chain.source, chain.target, 1.0);
  // Vertex 3 rests at y = 1 and would be at 3 had its patch been blended.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(chain.work.GetPatch(i)->positions[3].y, 1.0f) << "patch " << i;
  EXPECT_EQ(chain.work.updateMark, 0);

  // With a source of fewer patches only the first are touched.
  Chain two(2);
  two.source.RemovePatchAt(1);
  S3DBlendMorphTarget(two.work, two.source, two.target, 1.0);
  EXPECT_EQ(two.work.GetPatch(0)->positions[3].y, 3.0f);
  EXPECT_EQ(two.work.GetPatch(1)->positions[3].y, 1.0f);
}

TEST(NormalBlend, PullsNormalsTowardTheDirectionByClampedWeights) {
  const double side[3] = {1, 0, 0};
  struct Row {
    const char *name;
    double coverage;
    float weights[4];
    // The share is coverage * weight, held between 0 and 1 after the product: 4 * 0.125 gives 0.5,
    // and 4 * 0.5 = 2 becomes 1. Clamping the coverage first would give 0.125 and 0.5 instead.
    float share[4];  // how far each normal moves toward (1, 0, 0)
  } rows[] = {
      {"coverage 1 weight 1 gives the direction", 1.0, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {"half way, clamped above 1 and below 0", 1.0, {0.5f, 2.0f, -1.0f, 0.0f}, {0.5f, 1, 0, 0}},
      {"coverage above 1 clamps", 4.0, {0.5f, 0.125f, 0, 0}, {1, 0.5f, 0, 0}},
  };
  for (const Row &row : rows) {
    Chain chain;
    AddMap(chain.source, U"w", {row.weights[0], row.weights[1], row.weights[2], row.weights[3]});
    ASSERT_TRUE(chain.work.CopyFrom(chain.source));
    S3DBlendNormalsToward(chain.work, chain.source, SSystem::SString(), side, row.coverage);
    // The flat grid's normals are recomputed first, along +z or -z: the copy tells which.
    S3DMeshEditor fresh;
    ASSERT_TRUE(fresh.CopyFrom(chain.source));
    fresh.GetPatch(0)->ComputeNormals();
    const float before = fresh.GetPatch(0)->normals[0].z;
    ASSERT_EQ(std::fabs(before), 1.0f);
    const Patch &w = *chain.work.GetPatch(0);
    for (uint32_t v = 0; v < 4; ++v) {
      // Not renormalised: the mix of the two directions as it stands.
      EXPECT_FLOAT_EQ(w.normals[v].z, before * (1 - row.share[v])) << row.name << " vertex " << v;
      // At a share of 0.5 the normal is (0.5, 0, +-0.5), about 0.71 long.
      EXPECT_FLOAT_EQ(w.normals[v].x, row.share[v]) << row.name << " vertex " << v;
    }
    // The blended normals stay: the running mesh's patch keeps them, the item's own does not.
    EXPECT_NE(w.flags & 0x10000u, 0u) << row.name;
    EXPECT_EQ(chain.source.GetPatch(0)->flags & 0x10000u, 0u) << row.name;
    EXPECT_EQ(chain.work.updateMark, 1) << row.name;
  }
}

TEST(NormalBlend, FindsTheMapByExactNameElseTheFirstAndNeedsMaps) {
  const double side[3] = {1, 0, 0};
  struct Row {
    const char16_t *name;
    float expectX;
  } rows[] = {{u"腕右", 1.0f}, {u"腕", 0.0f}, {u"", 0.0f}, {u"腕右x", 0.0f}};
  for (const Row &row : rows) {
    Chain chain;
    // The first map is all 0 and the second all 1, so x tells which was used. A name that is only
    // the start of a map's name, or longer than it, falls back to the first.
    AddMap(chain.source, U"first", {0, 0, 0, 0});
    AddMap(chain.source, U"腕右", {1, 1, 1, 1});
    ASSERT_TRUE(chain.work.CopyFrom(chain.source));
    SSystem::SString name;
    name.AssignUTF16(row.name);
    S3DBlendNormalsToward(chain.work, chain.source, name, side, 1.0);
    // The name cannot go into a narrow message, so a failure shows one question mark for each of
    // its units.
    EXPECT_FLOAT_EQ(chain.work.GetPatch(0)->normals[0].x, row.expectX) << std::string(name.GetLength(), '?');
  }
  Chain bare;
  S3DBlendNormalsToward(bare.work, bare.source, SSystem::SString(), side, 1.0);
  EXPECT_EQ(bare.work.updateMark, 0);
  EXPECT_EQ(bare.work.GetPatch(0)->flags & 0x10000u, 0u);
}

TEST(Displacement, MovesAlongTheNormalsByWeightAboveTheBase) {
  struct Row {
    const char *name;
    double scale, base;
    // The move is scale * (weight - base), and negative weights are not clamped here: with scale 2
    // and base 0.5, vertex 2 moves 2 * (-1 - 0.5) = -3 and vertex 3 stays.
    float d[4];  // the move along each normal
  } rows[] = {
      {"scale 0 keeps positions", 0.0, 0.0, {0, 0, 0, 0}},
      {"scale 2", 2.0, 0.0, {0, -1, -2, 1}},
      {"below the base moves back", 2.0, 0.5, {-1, -2, -3, 0}},
  };
  for (const Row &row : rows) {
    Chain chain;
    AddMap(chain.source, U"w", {0, -0.5f, -1, 0.5f});
    ASSERT_TRUE(chain.work.CopyFrom(chain.source));
    S3DDisplaceAlongNormals(chain.work, chain.source, SSystem::SString(), row.scale, row.base);
    const Patch &w = *chain.work.GetPatch(0);
    for (uint32_t v = 0; v < 4; ++v) {
      ASSERT_EQ(std::fabs(w.normals[v].z), 1.0f);
      // The grid starts at z = 0 and its recomputed normals may point either way along z, so the
      // move is measured along the normal.
      EXPECT_FLOAT_EQ(w.positions[v].z, w.normals[v].z * row.d[v]) << row.name << " vertex " << v;
      EXPECT_FLOAT_EQ(w.positions[v].x, static_cast<float>(v % 2)) << row.name;
    }
    // The marks are set even at scale 0, where nothing moves.
    EXPECT_EQ(w.geometryChanged, 1) << row.name;
    EXPECT_EQ(w.changed, 1) << row.name;
    EXPECT_EQ(chain.work.updateMark, 1) << row.name;
    EXPECT_EQ(w.flags & 0x10000u, 0u) << row.name;
    EXPECT_TRUE(mesh_editor_test::PatchInvariantsHold(w)) << row.name;
  }
  // Normals left stale by an earlier edit are brought up to date before the vertices move.
  Chain stale;
  AddMap(stale.source, U"w", {1, 1, 1, 1});
  ASSERT_TRUE(stale.work.CopyFrom(stale.source));
  Patch &w = *stale.work.GetPatch(0);
  // Moving along these zero normals would leave z at 0. With geometryChanged set they are
  // recomputed first, and each vertex moves by 2 * (1 - 0) = 2.
  for (uint32_t v = 0; v < 4; ++v) w.normals[v] = {0, 0, 0};
  w.geometryChanged = 1;
  S3DDisplaceAlongNormals(stale.work, stale.source, SSystem::SString(), 2.0, 0.0);
  for (uint32_t v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(std::fabs(w.positions[v].z), 2.0f) << "vertex " << v;
}
