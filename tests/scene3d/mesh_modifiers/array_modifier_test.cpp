#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "scene3d/mesh_modifiers/array/s3d_array_seam_search.h"
#include "scene3d/mesh_modifiers/array/s3d_mesh_array_modifier.h"
#include "system/object/s_array_set.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"
#include "tests/scene3d/mesh_modifiers/modifier_meshes.h"

using MovenaGL::S3DArrayCopyTransform;
using MovenaGL::S3DArraySeamSearch;
using MovenaGL::S3DMeshArrayModifier;
using namespace mesh_modifiers_test;

namespace {

using Settings = S3DMeshArrayModifier::Settings;

void Join(S3DMeshEditor &mesh, const Patch *a, uint64_t va, const Patch *b, uint64_t vb) {
  SSystem::SArraySet<S3DMeshEditor::PatchPoint> points;
  points.Add({a, va});
  points.Add({b, vb});
  mesh.ShrinkPoints(points, 0);
}

Patch *AddPoint(S3DMeshEditor &mesh, Vec p, const char *name) {
  return AddGrid(mesh, 1, 1, [p](uint32_t, uint32_t) { return p; }, name);
}

}  // namespace

TEST(ArrayModifier, OneCopyWithDefaultsFollowsThePatchesUnderTheNumberedName) {
  S3DMeshEditor mesh, source;
  Patch *a = AddFlatGrid(mesh, 2, 2, 0, 0, "a");
  AddFlatGrid(mesh, 2, 1, 4);
  Settings s;
  s.count = 1;
  ASSERT_EQ(S3DMeshArrayModifier::Apply(mesh, source, s), &mesh);
  ASSERT_EQ(PatchNames(mesh), (std::vector<std::u16string>{u"a", u"", u"a.1", u".1"}));
  const Patch &copy = *mesh.GetPatch(2);
  for (uint32_t v = 0; v < 4; ++v) EXPECT_TRUE(Near(copy.positions[v], a->positions[v])) << v;
  EXPECT_EQ(copy.faceMaps[0], 1);
  EXPECT_EQ(mesh.updateMark, 1);

  // Count 0, the default, changes nothing.
  S3DMeshEditor untouched;
  AddFlatGrid(untouched, 2, 2);
  untouched.updateMark = 0;
  S3DMeshArrayModifier::Apply(untouched, source, Settings());
  EXPECT_EQ(untouched.GetPatchCount(), 1u);
  EXPECT_EQ(untouched.updateMark, 0);
}

TEST(ArrayModifier, WithoutTheOriginalTheResultIsTheCopiesAloneWithoutTheirOldSeams) {
  S3DMeshEditor mesh, source;
  Patch *a = AddFlatGrid(mesh, 2, 1, 0, 0, "a");
  Patch *b = AddFlatGrid(mesh, 2, 1, 1, 1, "b");
  Join(mesh, a, 1, b, 0);
  Settings s;
  s.count = 2;
  s.keepOriginal = false;
  s.moveDelta[0] = 10;
  S3DMeshArrayModifier::Apply(mesh, source, s);
  ASSERT_EQ(PatchNames(mesh), (std::vector<std::u16string>{u"a.1", u"b.1", u"a.2", u"b.2"}));
  EXPECT_FALSE(Joined(mesh, mesh.GetPatch(0), 1, mesh.GetPatch(1), 0));
  EXPECT_TRUE(Near(mesh.GetPatch(3)->positions[1], {12, 0, 1}));

  // Kept originals carry their seams onto every copy.
  S3DMeshEditor kept;
  Patch *c = AddFlatGrid(kept, 2, 1, 0, 0, "c");
  Patch *d = AddFlatGrid(kept, 2, 1, 1, 1, "d");
  Join(kept, c, 1, d, 0);
  s.keepOriginal = true;
  S3DMeshArrayModifier::Apply(kept, source, s);
  ASSERT_EQ(kept.GetPatchCount(), 6u);
  EXPECT_TRUE(Joined(kept, c, 1, d, 0));
  EXPECT_TRUE(Joined(kept, kept.GetPatch(2), 1, kept.GetPatch(3), 0));
  EXPECT_TRUE(Joined(kept, kept.GetPatch(4), 1, kept.GetPatch(5), 0));
  EXPECT_FALSE(Joined(kept, c, 1, kept.GetPatch(3), 0));
}

TEST(ArrayModifier, AFullTurnOfCopiesWeldsNeighboursAndTheLastBackOntoTheFirst) {
  // One wedge of a ring: column 0 on the x axis, column 1 a quarter turn on about y.
  S3DMeshEditor mesh, source;
  AddGrid(
      mesh, 2, 2, [](uint32_t c, uint32_t l) { return c == 0 ? Vec{1, float(l), 0} : Vec{0, float(l), -1}; }, "w");
  Settings s;
  s.count = 4;
  s.keepOriginal = false;
  s.rotationAngle = 90;
  s.seamGap = 0.5;
  S3DMeshArrayModifier::Apply(mesh, source, s);
  ASSERT_EQ(PatchNames(mesh), (std::vector<std::u16string>{u"w.1", u"w.2", u"w.3", u"w.4"}));
  for (uint32_t k = 0; k < 4; ++k) {
    const Patch *here = mesh.GetPatch(k);
    const Patch *next = mesh.GetPatch((k + 1) % 4);
    for (uint32_t line = 0; line < 2; ++line) {
      const uint32_t end = 2 * line + 1, start = 2 * line;
      EXPECT_TRUE(Joined(mesh, here, end, next, start)) << "copy " << k << " line " << line;
      EXPECT_EQ(here->positions[end].x, next->positions[start].x) << k;
      EXPECT_EQ(here->positions[end].z, next->positions[start].z) << k;
    }
    EXPECT_FALSE(Joined(mesh, here, 0, here, 1)) << k;
  }
  // Copy 2 is turned half way round.
  EXPECT_TRUE(Near(mesh.GetPatch(2)->positions[2], {-1, 1, 0}));
  for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(mesh_editor_test::PatchInvariantsHold(*mesh.GetPatch(i))) << i;

  // Three quarters of the turn: the neighbours still meet, but the last copy lies far from the
  // first, so the closing weld leaves copy 0 where it is.
  S3DMeshEditor open;
  AddGrid(
      open, 2, 2, [](uint32_t c, uint32_t l) { return c == 0 ? Vec{1, float(l), 0} : Vec{0, float(l), -1}; }, "w");
  s.count = 3;
  S3DMeshArrayModifier::Apply(open, source, s);
  ASSERT_EQ(open.GetPatchCount(), 3u);
  EXPECT_TRUE(Joined(open, open.GetPatch(1), 1, open.GetPatch(2), 0));
  EXPECT_FALSE(Joined(open, open.GetPatch(2), 1, open.GetPatch(0), 0));
  EXPECT_TRUE(Near(open.GetPatch(0)->positions[0], {1, 0, 0}));
  EXPECT_TRUE(Near(open.GetPatch(0)->positions[2], {1, 1, 0}));
}

TEST(ArrayModifier, ASmallStepTurnsEachAxisItsOwnWay) {
  struct Row {
    int32_t axis;
    Vec start;
    int component;  // of the second copy's position that grows from 0
    float sign;
  } rows[] = {{0, {0, 1, 0}, 2, -1}, {1, {0, 0, 1}, 0, 1}, {2, {1, 0, 0}, 1, 1}};
  for (const Row &row : rows) {
    S3DMeshEditor mesh, source;
    AddPoint(mesh, row.start, "p");
    Settings s;
    s.count = 2;
    s.rotationAxis = row.axis;
    s.rotationAngle = 5;
    s.seamFlag = false;
    S3DMeshArrayModifier::Apply(mesh, source, s);
    const Vec turned = mesh.GetPatch(2)->positions[0];
    EXPECT_GT((&turned.x)[row.component] * row.sign, 0.05f) << "axis " << row.axis;
    EXPECT_NEAR(std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z), 1.0f, 1e-5f);
  }
}

TEST(ArrayModifier, ComposesPlacementZoomAndCentreStepByStep) {
  S3DMeshEditor mesh, source;
  AddPoint(mesh, {1, 0, 0}, "p");
  Settings s;
  s.count = 3;
  s.seamFlag = false;
  s.position[1] = 1;                   // copy 0 raised by 1
  s.zoom[0] = 2;                       // and stretched along its own x
  s.rotationAxis = 2;
  s.rotationAngle = 90;                // each further copy turned a quarter about z
  s.rotationCenter[0] = 1;             // through the point (1, 0, 0)
  s.zoomDelta[0] = 0.5;                // and its own x halved
  S3DMeshArrayModifier::Apply(mesh, source, s);
  // Copy 0: (1, 0, 0) stretched to 2 and raised: (2, 1, 0). Each further copy halves its own
  // x first, then turns a quarter about (1, 0, 0): copy 1 at (0, 0, 0), copy 2 at (1.5, -1, 0).
  EXPECT_TRUE(Near(mesh.GetPatch(1)->positions[0], {2, 1, 0}));
  EXPECT_TRUE(Near(mesh.GetPatch(2)->positions[0], {0, 0, 0}));
  EXPECT_TRUE(Near(mesh.GetPatch(3)->positions[0], {1.5f, -1, 0}));
}

TEST(ArrayModifier, AnExemptPatchLeavesAnEmptyNamedPatchInEveryCopy) {
  S3DMeshEditor mesh, source;
  AddFlatGrid(mesh, 2, 1, 0, 0, "a");
  Patch *e = AddFlatGrid(mesh, 2, 1, 1, 0, "e");
  e->flags |= 0x10;
  Join(mesh, mesh.GetPatch(0), 1, e, 0);
  Settings s;
  s.count = 2;
  s.seamGap = 1.0;
  S3DMeshArrayModifier::Apply(mesh, source, s);
  ASSERT_EQ(PatchNames(mesh), (std::vector<std::u16string>{u"a", u"e", u"a.1", u"e.1", u"a.2", u"e.2"}));
  EXPECT_EQ(mesh.GetPatch(3)->GetVertexCount(), 0u);
  EXPECT_EQ(mesh.GetPatch(5)->GetVertexCount(), 0u);
  EXPECT_EQ(mesh.GetPatch(2)->GetVertexCount(), 2u);
  // The exempt vertices at x = 1 and 2 take no part in the welding of the copies, and the
  // carried seam toward the exempt patch names no vertex of its empty copies.
  EXPECT_FALSE(Joined(mesh, mesh.GetPatch(2), 1, e, 0));
  EXPECT_TRUE(Joined(mesh, mesh.GetPatch(0), 1, e, 0));
  EXPECT_TRUE(SeamsNameVertices(mesh));
}

TEST(ArrayModifier, CopiesOfTheItemsMeshGetZeroWeightsForMapsAddedSince) {
  S3DMeshEditor source;
  AddFlatGrid(source, 2, 1, 0, 0, "a");
  ASSERT_TRUE(source.InsertWeightMap(0, U"w"));
  source.GetPatch(0)->weightMaps[1] = 0.5f;
  S3DMeshEditor work;
  ASSERT_TRUE(work.CopyFrom(source));
  ASSERT_TRUE(work.InsertWeightMap(1, U"w2"));
  work.GetPatch(0)->positions[0].x = 7;  // the running mesh moved on
  work.GetPatch(0)->weightMaps[2] = 1;
  Settings s;
  s.count = 1;
  s.copyOriginal = true;
  S3DMeshArrayModifier::Apply(work, source, s);
  ASSERT_EQ(PatchNames(work), (std::vector<std::u16string>{u"a", u"a.1"}));
  const Patch &copy = *work.GetPatch(1);
  EXPECT_EQ(copy.positions[0].x, 0.0f);
  ASSERT_EQ(copy.weightMaps.count, 4u);
  EXPECT_EQ(copy.weightMaps[1], 0.5f);
  EXPECT_EQ(copy.weightMaps[2], 0.0f);
  EXPECT_EQ(copy.weightMaps[3], 0.0f);
}

TEST(ArrayModifier, CopiesOfTheItemsMeshAloneCarryItsSeamsAndDropTheRunningPatches) {
  S3DMeshEditor source;
  Patch *a = AddFlatGrid(source, 2, 1, 0, 0, "a");
  Patch *b = AddFlatGrid(source, 2, 1, 1, 1, "b");
  Join(source, a, 1, b, 0);
  S3DMeshEditor work;
  AddFlatGrid(work, 2, 2, 5, 5, "running");
  Settings s;
  s.count = 2;
  s.keepOriginal = false;
  s.copyOriginal = true;
  s.moveDelta[0] = 10;
  S3DMeshArrayModifier::Apply(work, source, s);
  ASSERT_EQ(PatchNames(work), (std::vector<std::u16string>{u"a.1", u"b.1", u"a.2", u"b.2"}));
  EXPECT_TRUE(Joined(work, work.GetPatch(0), 1, work.GetPatch(1), 0));
  EXPECT_TRUE(Joined(work, work.GetPatch(2), 1, work.GetPatch(3), 0));
  EXPECT_FALSE(Joined(work, work.GetPatch(1), 0, work.GetPatch(3), 0));
  EXPECT_TRUE(Near(work.GetPatch(3)->positions[1], {12, 0, 1}));
  EXPECT_TRUE(SeamsNameVertices(work));
  // The item's own mesh is left as it was.
  EXPECT_EQ(source.GetPatchCount(), 2u);
  EXPECT_TRUE(Joined(source, a, 1, b, 0));
}

TEST(ArrayModifier, AHugeCountIsBoundedAndAResultPastTheVertexBoundIsNotBuilt) {
  S3DMeshEditor small, source;
  AddPoint(small, {0, 0, 0}, "p");
  Settings s;
  s.count = 1000000;
  s.moveDelta[0] = 1;
  S3DMeshArrayModifier::Apply(small, source, s);
  ASSERT_EQ(small.GetPatchCount(), 1u + 1024u);
  EXPECT_EQ(Text(small.GetPatch(1024)->name), u"p.1024");
  EXPECT_EQ(small.GetPatch(1024)->positions[0].x, 1023.0f);

  S3DMeshEditor large;
  AddFlatGrid(large, 100, 50);
  large.updateMark = 0;
  S3DMeshArrayModifier::Apply(large, source, s);
  EXPECT_EQ(large.GetPatchCount(), 1u);
  EXPECT_EQ(large.updateMark, 0);
}

// The search's answer against the rule read literally: every pair compared, the running best
// starting at gap² + 1 and replaced only by a strictly smaller distance.
TEST(ArraySeamSearch, FindsWhatComparingEveryPairFinds) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> lattice(0, 5);
  std::uniform_int_distribution<int> jitter(0, 3);
  S3DMeshEditor mesh;
  for (int p = 0; p < 3; ++p) {
    AddGrid(mesh, 8, 6, [&](uint32_t, uint32_t) {
      // Lattice points with small steps give exact ties and near ties.
      return Vec{lattice(random) + 0.125f * jitter(random), float(lattice(random)), 0.25f * jitter(random)};
    });
  }
  mesh.GetPatch(1)->flags |= 0x10;
  std::vector<const Patch *> base;
  for (uint32_t i = 0; i < mesh.GetPatchCount(); ++i) base.push_back(mesh.GetPatch(i));
  S3DArrayCopyTransform first, second;
  second.c[0] = 0.25f;
  second.c[1] = 5.0f;
  second.b[4] = -1.0f;
  for (double gap : {0.0, 0.2, 0.6, 2.5}) {
    const float limit = static_cast<float>(gap) * static_cast<float>(gap);
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>>> expected, found;
    for (uint32_t i = 0; i < base.size(); ++i) {
      if (base[i]->flags & 0x10) continue;
      for (uint32_t v = 0; v < base[i]->GetVertexCount(); ++v) {
        const Vec p = second.MapPoint(base[i]->positions[v]);
        float best = limit + 1;
        int64_t bj = -1, bu = -1;
        for (uint32_t j = 0; j < base.size(); ++j) {
          if (base[j]->flags & 0x10) continue;
          for (uint32_t u = 0; u < base[j]->GetVertexCount(); ++u) {
            const Vec q = first.MapPoint(base[j]->positions[u]);
            const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            const float d = dx * dx + dy * dy + dz * dz;
            if (d < best) best = d, bj = j, bu = u;
          }
        }
        if (bj >= 0 && best <= limit) expected.push_back({{uint32_t(bj), uint32_t(bu)}, {i, v}});
      }
    }
    std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &record : S3DArraySeamSearch::Find(base, first, second, gap)) {
      for (const auto &item : record.items) {
        found.push_back({{record.anchor.patch, record.anchor.vertex}, {item.patch, item.vertex}});
      }
    }
    EXPECT_EQ(found, expected) << "gap " << gap;
    EXPECT_FALSE(expected.empty()) << "gap " << gap;
  }
}

TEST(ArraySeamSearch, OfEquallyNearVerticesTheFirstInOrderWins) {
  // Vertex 2 placed as copy 1 lands at the origin, as near to vertex 0 at x = 1 as to vertex 1
  // at x = -1, which lies in a grid cell searched before.
  S3DMeshEditor mesh;
  const Vec at[3] = {{1, 0, 0}, {-1, 0, 0}, {10, 0, 0}};
  AddGrid(mesh, 3, 1, [&at](uint32_t c, uint32_t) { return at[c]; });
  S3DArrayCopyTransform first, second;
  second.c[0] = -10;
  const auto records = S3DArraySeamSearch::Find({mesh.GetPatch(0)}, first, second, 1.5);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].anchor.vertex, 0u);
  ASSERT_EQ(records[0].items.size(), 1u);
  EXPECT_EQ(records[0].items[0].vertex, 2u);
}

TEST(ArraySeamSearch, StaysWithinItsBudgetOnCrowdedAndNonFiniteInput) {
  S3DMeshEditor mesh;
  // Every vertex at one place, and a few at infinity or NaN.
  AddGrid(mesh, 200, 100, [](uint32_t c, uint32_t) {
    return c == 0 ? Vec{INFINITY, 0, 0} : c == 1 ? Vec{NAN, 0, 0} : Vec{0, 0, 0};
  });
  std::vector<const Patch *> base{mesh.GetPatch(0)};
  S3DArrayCopyTransform same;
  const auto records = S3DArraySeamSearch::Find(base, same, same, 1e30, 1u << 20);
  // Coincident points collapse to the first of them; the non-finite ones meet nothing.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].anchor.vertex, 2u);
  EXPECT_EQ(records[0].items.size(), 200u * 100u - 200u);
}
