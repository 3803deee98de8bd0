/*
 * Drives a mesh editor through its edits and checks that patches, weight maps, degenerate sets and
 * seams still agree afterwards. Many tests build small grids with AddGrid and keep the returned
 * pointer to read and write vertices directly while the editor holds the patch. Points joined
 * inside one patch live in that patch's degenerate set, whereas points joined across patches live
 * in the editor's seams, which name their patches by pointer. EditorInvariantsHold is the shared
 * check on this bookkeeping, and the tables of rows pin the numeric results. The last test mixes
 * the edits at random to reach orders the others do not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_vertex_sample.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshEditor;
using mesh_editor_test::EditorInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;
using Point = S3DMeshEditor::PatchPoint;

// A flat grid at x = column, y = line, z = `depth`, inserted at the end of the editor.
Patch *AddGrid(S3DMeshEditor &editor, uint64_t columns, uint64_t lines, float depth = 0.0f) {
  // The caller gets a borrowed pointer: the editor holds the patch after the insert, so it must
  // not be deleted by the test, and it dangles once the patch is removed. The grid gets as many
  // faces as vertices. Weight maps are not set here, because the insert brings the patch to the
  // editor's map count.
  auto *patch = new Patch();
  patch->columns = columns;
  patch->lines = lines;
  EXPECT_TRUE(patch->InsertVertices(0, columns * lines));
  EXPECT_TRUE(patch->InsertFaces(0, columns * lines));
  for (uint32_t v = 0; v < columns * lines; ++v) {
    patch->positions[v] = {static_cast<float>(v % columns), static_cast<float>(v / columns), depth};
  }
  // The insert answers the index the patch received, or -1 when it is refused, hence the check for
  // 0 or more.
  EXPECT_GE(editor.InsertPatchAt(editor.GetPatchCount(), patch), 0);
  return patch;
}

// Weights are stored one whole map after another, so the value of map m at vertex v sits at m *
// vertex count + v. For 3 vertices, map 1 is items 3 to 5. The map must exist, since nothing is
// checked here.
std::vector<float> Map(const Patch &patch, uint64_t map) {
  const uint32_t v = patch.GetVertexCount();
  return std::vector<float>(patch.weightMaps.items + map * v, patch.weightMaps.items + (map + 1) * v);
}

// The string is built from pointer and count, so the comparison does not depend on a terminator.
std::u16string Name(const S3DMeshEditor &editor, uint32_t map) {
  const SSystem::SString &name = *editor.weightMapNames.items[map];
  return std::u16string(name.items, name.count);
}

SSystem::SArraySet<Point> Points(std::initializer_list<Point> points) {
  SSystem::SArraySet<Point> set;
  for (const Point &p : points) set.Add(p);
  return set;
}

}  // namespace

TEST(MeshEditor, IsABslObjectAndCopiesDeeplyWithItsSeamsOnTheNewPatches) {
  S3DMeshEditor editor;
  EXPECT_STREQ(static_cast<BSLObject &>(editor).GetClassName(), "MovenaGL::S3DMeshEditor");
  EXPECT_TRUE(editor.IsKindOf(&BSLObject::kClassRecord));
  ASSERT_TRUE(editor.InsertWeightMap(0, U"骨 bone"));
  editor.weightMapInfos.items[0]->flags = 1;
  Patch *a = AddGrid(editor, 2, 2);
  Patch *b = AddGrid(editor, 2, 2, 1.0f);
  // The two points lie in different patches, so this makes the one seam whose patch pointers the
  // copy has to translate.
  editor.ShrinkPoints(Points({{a, 1}, {b, 0}}), 0);
  // With one map and four vertices, item 3 is vertex 3 of map 0. It is written only now so that
  // the copy has a value other than zero to carry.
  a->weightMaps[3] = 0.5f;
  ASSERT_TRUE(EditorInvariantsHold(editor));

  S3DMeshEditor copy;
  ASSERT_TRUE(copy.CopyFrom(editor));
  ASSERT_TRUE(EditorInvariantsHold(copy));
  // A copy starts out marked, so its next UpdateMesh does its work.
  EXPECT_EQ(copy.updateMark, 1);
  ASSERT_EQ(copy.GetPatchCount(), 2u);
  EXPECT_NE(copy.GetPatch(0), a);
  EXPECT_EQ(copy.GetPatch(0)->weightMaps[3], 0.5f);
  EXPECT_EQ(Name(copy, 0), u"骨 bone");
  EXPECT_EQ(copy.weightMapInfos.items[0]->flags, 1u);
  ASSERT_EQ(copy.seams.GetLength(), 1u);
  const auto &points = copy.seams.GetSeam(0)->points;
  ASSERT_EQ(points.GetCount(), 2u);
  // The order of points in a seam is left open, so either patch will do here. Together with the
  // next check this shows that each of the copy's patches is named once and that no pointer leads
  // back to the source editor.
  EXPECT_TRUE(points[0].patch == copy.GetPatch(0) || points[0].patch == copy.GetPatch(1));
  EXPECT_NE(points[0].patch, points[1].patch);

  copy.Clear();
  EXPECT_EQ(copy.GetPatchCount() + copy.seams.GetLength() + copy.GetWeightMapCount(), 0u);
  EXPECT_EQ(copy.updateMark, 0);
}

// Each patch arrives with its own number of maps and must leave with the editor's two. Values are
// compared as one flat array, so a map that was shifted rather than added or cut would show.
TEST(MeshEditor, InsertedPatchesTakeTheEditorsMapCount) {
  struct Row {
    const char *name;
    uint64_t patchMaps;
    std::vector<float> expected;  // the patch's values afterwards, two vertices a map
  };
  const Row rows[] = {
      {"missing maps come as zeros behind", 1, {1, 2, 0, 0}},
      {"surplus maps go from the end", 3, {1, 2, 3, 4}},
      {"the same count keeps every value", 2, {1, 2, 3, 4}},
  };
  for (const Row &row : rows) {
    S3DMeshEditor editor;
    ASSERT_TRUE(editor.InsertWeightMap(0, U"a"));
    ASSERT_TRUE(editor.InsertWeightMap(1, U"b"));
    auto *patch = new Patch();
    // The map count has to be set before the vertices go in, because inserting them sizes the
    // weights. With 3 maps and 2 vertices there are 6 values, 1 to 6, and cutting to 2 maps leaves
    // 1 to 4.
    patch->weightMapCount = row.patchMaps;
    ASSERT_TRUE(patch->InsertVertices(0, 2));
    for (uint32_t i = 0; i < patch->weightMaps.count; ++i) patch->weightMaps[i] = static_cast<float>(i + 1);
    // Position 99 lies past the end of an empty editor, so the patch is appended and gets index 0.
    EXPECT_EQ(editor.InsertPatchAt(99, patch), 0) << row.name;
    EXPECT_EQ(std::vector<float>(patch->weightMaps.items, patch->weightMaps.items + patch->weightMaps.count), row.expected) << row.name;
    EXPECT_TRUE(EditorInvariantsHold(editor)) << row.name;
    // Holding one patch twice would give it two places under one pointer, so the second insert is
    // refused and the count stays at 1.
    EXPECT_EQ(editor.InsertPatchAt(0, patch), -1) << row.name << ": a patch already held";
    EXPECT_EQ(editor.GetPatchCount(), 1u) << row.name;
  }
}

TEST(MeshEditor, RemovingAPatchTakesEveryEntryNamingItAndKeepsItsSeams) {
  S3DMeshEditor editor;
  Patch *a = AddGrid(editor, 2, 2);
  Patch *b = AddGrid(editor, 2, 2);
  // The seams are put together by hand so that they can hold what ShrinkPoints would leave out,
  // such as a vertex past the end or a seam with a single point.
  auto seam = std::make_unique<MovenaGL::S3DMeshSeam>();
  seam->points.Append({a, 1});
  seam->points.Append({b, 2});
  seam->points.Append({a, 100});  // past a's vertices, as a stored block may hold
  editor.seams.Append(std::move(seam));
  editor.seams.Append(std::make_unique<MovenaGL::S3DMeshSeam>());
  editor.seams.GetSeam(1)->points.Append({a, 0});

  // Entries are dropped by patch pointer, whatever their vertex number, so both of a's entries go,
  // including vertex 100. The second seam loses its only point but stays in the list, which keeps
  // the indices of the other seams.
  editor.RemovePatchAt(0);
  ASSERT_EQ(editor.GetPatchCount(), 1u);
  ASSERT_EQ(editor.seams.GetLength(), 2u);
  ASSERT_EQ(editor.seams.GetSeam(0)->points.GetCount(), 1u);
  EXPECT_EQ(editor.seams.GetSeam(0)->points[0].patch, b);
  EXPECT_EQ(editor.seams.GetSeam(1)->points.GetCount(), 0u);
  EXPECT_TRUE(EditorInvariantsHold(editor));

  // Nothing is removed for an index past the end, yet both marks are set again, which the sum of 2
  // shows.
  editor.updateMark = editor.unsavedMark = 0;
  editor.RemovePatchAt(5);
  EXPECT_EQ(editor.GetPatchCount(), 1u);
  EXPECT_EQ(editor.updateMark + editor.unsavedMark, 2);
}

TEST(MeshEditor, WeightMapsAreInsertedRemovedAndSwappedInEveryPatch) {
  S3DMeshEditor editor;
  Patch *a = AddGrid(editor, 2, 1);
  Patch *b = AddGrid(editor, 3, 1);
  ASSERT_TRUE(editor.InsertWeightMap(0, U"x"));
  // The list now reads x, z, although position 7 was asked for. The next insert at 1 pushes z to
  // index 2.
  ASSERT_TRUE(editor.InsertWeightMap(7, U"z"));  // past the count: appended
  ASSERT_TRUE(editor.InsertWeightMap(1, U"y\U0001F600"));
  ASSERT_TRUE(EditorInvariantsHold(editor));
  EXPECT_EQ(Name(editor, 2), u"z");
  EXPECT_EQ(Name(editor, 1), u"y\U0001F600");
  // Each value tells its origin: the tens digit is the map and the units digit the vertex, so 21
  // belongs to map 2, vertex 1.
  for (uint32_t m = 0; m < 3; ++m) {
    for (uint32_t v = 0; v < 3; ++v) b->weightMaps[m * 3 + v] = static_cast<float>(10 * m + v);
  }

  editor.unsavedMark = 0;
  // A swap moves name and weights together. Map 0 of b then reads 20, 21, 22 and map 2 reads 0, 1,
  // 2.
  editor.SwapWeightMaps(0, 2);
  EXPECT_EQ(editor.unsavedMark, 1);
  EXPECT_EQ(Name(editor, 0), u"z");
  EXPECT_EQ(Map(*b, 0), (std::vector<float>{20, 21, 22}));
  EXPECT_EQ(Map(*b, 2), (std::vector<float>{0, 1, 2}));
  editor.unsavedMark = 0;
  // Index 3 is one past the last of three maps, so the call changes nothing and must not set the
  // unsaved mark either.
  editor.SwapWeightMaps(0, 3);
  EXPECT_EQ(editor.unsavedMark, 0);
  EXPECT_EQ(Map(*b, 0), (std::vector<float>{20, 21, 22}));

  editor.RemoveWeightMaps(1, 100);  // clipped to the two behind
  ASSERT_TRUE(EditorInvariantsHold(editor));
  EXPECT_EQ(editor.GetWeightMapCount(), 1u);
  EXPECT_EQ(Map(*b, 0), (std::vector<float>{20, 21, 22}));
  EXPECT_EQ(Map(*a, 0), (std::vector<float>{0, 0}));
  // A start past the last map leaves nothing to remove, so the one remaining map survives.
  editor.RemoveWeightMaps(5, 1);
  EXPECT_EQ(editor.GetWeightMapCount(), 1u);
  // A map inserted in front takes the same place in every patch.
  ASSERT_TRUE(editor.InsertWeightMap(0, U"w"));
  EXPECT_EQ(Map(*b, 0), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(Map(*b, 1), (std::vector<float>{20, 21, 22}));
}

TEST(MeshEditor, NormalisingTouchesOnlyTheBoneMaps) {
  struct Row {
    const char *name;
    bool strongest;
    std::vector<float> before;  // maps 0 to 4 are bone maps, map 5 is not
    std::vector<float> after;
  };
  // The four strongest weights of the first row, 0.5, 0.4, 0.3 and 0.2, add up to 1.4. The fifth,
  // 0.1, is set to 0 and does not count in the sum.
  const float k = 1.0f / 1.4f;
  const Row rows[] = {
      {"the four strongest over their sum, the rest 0", true, {0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 7.0f},
       {0.5f * k, 0.4f * k, 0.3f * k, 0.2f * k, 0.0f, 7.0f}},
      {"strongest found in any order", true, {0.1f, 0.2f, 0.5f, 0.0f, 0.2f, 7.0f},
       {0.1f, 0.2f, 0.5f, 0.0f, 0.2f, 7.0f}},  // four or fewer: scaled by their sum of 1
      {"all zero stays", true, {0, 0, 0, 0, 0, 3.0f}, {0, 0, 0, 0, 0, 3.0f}},
      {"every bone weight over the sum", false, {1, 1, 0, 1, 1, 9.0f}, {0.25f, 0.25f, 0, 0.25f, 0.25f, 9.0f}},
      {"all zero stays unscaled", false, {0, 0, 0, 0, 0, 3.0f}, {0, 0, 0, 0, 0, 3.0f}},
  };
  for (const Row &row : rows) {
    S3DMeshEditor editor;
    for (int m = 0; m < 6; ++m) ASSERT_TRUE(editor.InsertWeightMap(m, U"w"));
    // The flag alone makes a map a bone map. Map 5 stays without it and must keep its value in
    // every row, even though it is the largest in each.
    for (int m = 0; m < 5; ++m) editor.weightMapInfos.items[m]->flags = S3DMeshEditor::kBoneWeightMap;
    // The grid is added after the maps, so it takes all six, and with a single vertex the weight
    // at index m is simply map m.
    Patch *patch = AddGrid(editor, 1, 1);
    for (uint32_t m = 0; m < 6; ++m) patch->weightMaps[m] = row.before[m];
    if (row.strongest) {
      editor.NormalizeStrongestWeights();
    } else {
      editor.NormalizeWeights();
    }
    for (uint32_t m = 0; m < 6; ++m) EXPECT_FLOAT_EQ(patch->weightMaps[m], row.after[m]) << row.name << ", map " << m;
  }
}

TEST(MeshEditor, ShrinkingJoinsPointsIntoSetsAndSeamsAndReleasingUndoesThem) {
  S3DMeshEditor editor;
  Patch *a = AddGrid(editor, 3, 1);
  Patch *b = AddGrid(editor, 3, 1);

  // Joining within one patch is recorded in the patch's own degenerate set, as the editor's seams
  // are for joins between patches.
  editor.ShrinkPoints(Points({{a, 0}, {a, 2}}), 0);  // one patch: a set, no seam
  ASSERT_TRUE(EditorInvariantsHold(editor));
  EXPECT_EQ(editor.seams.GetLength(), 0u);
  EXPECT_EQ(a->degenerateSet.GetListCount(), 1u);

  // Vertex 2 already belongs to a's set, so the set joins as a whole. The seam names a only once
  // and reaches the other member through the set, which is why it holds two points and not three.
  editor.ShrinkPoints(Points({{a, 2}, {b, 1}}), 4);  // a's set and b's point: one seam
  ASSERT_TRUE(EditorInvariantsHold(editor));
  ASSERT_EQ(editor.seams.GetLength(), 1u);
  const MovenaGL::S3DMeshSeam &seam = *editor.seams.GetSeam(0);
  ASSERT_EQ(seam.points.GetCount(), 2u);
  EXPECT_EQ(seam.pointFlag, 4u);
  EXPECT_NE(seam.points[0].patch, seam.points[1].patch);
  EXPECT_EQ(a->degenerateMap[0], a->degenerateMap[2]) << "the set is made again over what it joined";
  EXPECT_NE(a->degenerateMap[0], 0u);

  SSystem::SArray<Point> joined;
  // Starting from b's point, the search crosses the seam to a and then widens to a's set, giving
  // a's vertices 0 and 2 and b's vertex 1.
  EXPECT_TRUE(editor.CollectJoinedPoints(joined, b, 1));
  EXPECT_EQ(joined.count, 3u);  // a's two set members and b's point

  const Point flagged[] = {{b, 1}, {a, 0}};
  // One point is found in the seam and the other in a's set, so a single call has to reach both
  // kinds of join.
  editor.ChangeDegeneratedPointFlag(flagged, 2, 9);
  EXPECT_EQ(editor.seams.GetSeam(0)->pointFlag, 9u);
  EXPECT_EQ(a->degenerateSet.GetList(0).pointFlag, 9u);

  editor.UntiShrinkPoints({b, 1});  // releasing a point deletes its whole seam
  ASSERT_TRUE(EditorInvariantsHold(editor));
  EXPECT_EQ(editor.seams.GetLength(), 0u);
  EXPECT_EQ(a->degenerateSet.GetListCount(), 1u);
  // The set belongs to the patch and outlived the seam, so it takes a release of its own.
  editor.UntiShrinkPoints({a, 2});
  EXPECT_EQ(a->degenerateSet.GetListCount(), 0u);

  // Points of another editor, or past their vertices, are left out.
  S3DMeshEditor other;
  Patch *stranger = AddGrid(other, 2, 1);
  // Only a's vertex 0 is left once the stranger and vertex 99 of a three-vertex patch are dropped,
  // and one point makes no seam.
  editor.ShrinkPoints(Points({{a, 0}, {stranger, 0}, {b, 99}}), 0);
  EXPECT_EQ(editor.seams.GetLength(), 0u);
  EXPECT_TRUE(EditorInvariantsHold(editor));
}

TEST(MeshEditor, WeldingAveragesSeamsAndTakesTheNormalsWithinHalfTheAngle) {
  // Three single-vertex patches at x 0, 3, 6 whose normals lie 0, 20 and 50 degrees from +z
  // about the y axis; their mean lies at 23.2 degrees, 23.2, 3.2 and 26.8 from each.
  struct Row {
    const char *name;
    uint32_t flags;
    float angle;
    uint32_t seamFlag;
    std::vector<bool> takesTheMean;
  };
  const Row rows[] = {
      {"without bit 2 every point takes it", 0, 60.0f, 0, {true, true, true}},
      {"angle 60: within 30 degrees", S3DMeshEditor::kEdgeByAngle, 60.0f, 0, {true, true, true}},
      {"angle 50: within 25 degrees", S3DMeshEditor::kEdgeByAngle, 50.0f, 0, {true, true, false}},
      {"angle 30: within 15 degrees", S3DMeshEditor::kEdgeByAngle, 30.0f, 0, {false, true, false}},
      {"a seam with bit 0 is left alone", 0, 60.0f, 1, {false, false, false}},
  };
  const double pi = 3.14159265358979323846;
  for (const Row &row : rows) {
    S3DMeshEditor editor;
    auto seam = std::make_unique<MovenaGL::S3DMeshSeam>();
    seam->pointFlag = row.seamFlag;
    std::vector<Patch *> patches;
    for (int i = 0; i < 3; ++i) {
      auto *patch = new Patch();
      ASSERT_TRUE(patch->InsertVertices(0, 1));
      patch->positions[0] = {3.0f * i, 0.0f, 0.0f};
      // The angles are 0, 20 and 50 degrees; the last is written out because the step of 20 would
      // give 40.
      const double a = (i == 2 ? 50.0 : 20.0 * i) * pi / 180.0;
      patch->normals[0] = {static_cast<float>(std::sin(a)), 0.0f, static_cast<float>(std::cos(a))};
      editor.InsertPatchAt(i, patch);
      // Points and flag are set directly, so each row welds exactly this seam and no degenerate
      // set takes part.
      seam->points.Append({patch, 0});
      patches.push_back(patch);
    }
    editor.seams.Append(std::move(seam));
    editor.WeldSeams(row.flags, row.angle);
    const double sx = std::sin(20.0 * pi / 180.0) + std::sin(50.0 * pi / 180.0);
    const double sz = 1.0 + std::cos(20.0 * pi / 180.0) + std::cos(50.0 * pi / 180.0);
    // The mean is the normalised sum of the three unit normals: x is about 1.108 and z about 2.583
    // before scaling, which gives 0.394.
    const float meanX = static_cast<float>(sx / std::hypot(sx, sz));
    for (int i = 0; i < 3; ++i) {
      const Patch &patch = *patches[i];
      // Positions are averaged whatever the angle: 0, 3 and 6 meet at 3 even where a point keeps
      // its own normal. Only the seam with bit 0 leaves them in place.
      EXPECT_FLOAT_EQ(patch.positions[0].x, row.seamFlag != 0 ? 3.0f * i : 3.0f) << row.name << ", point " << i;
      // The starting normals have x 0, 0.342 and 0.766, all far from 0.394, so this tolerance
      // cannot mistake an untouched normal for a welded one.
      const bool took = std::fabs(patch.normals[0].x - meanX) < 1e-5f;
      EXPECT_EQ(took, row.takesTheMean[i]) << row.name << ", point " << i;
    }
  }
}

// A point that belongs mostly to reversed faces counts with its normal turned over and takes
// the mean turned over.
TEST(MeshEditor, WeldingTurnsTheNormalsOfReversedPoints) {
  S3DMeshEditor editor;
  auto seam = std::make_unique<MovenaGL::S3DMeshSeam>();
  std::vector<Patch *> patches;
  for (int i = 0; i < 2; ++i) {
    auto *patch = new Patch();
    ASSERT_TRUE(patch->InsertVertices(0, 1));
    patch->normals[0] = {0.6f, 0.0f, i == 0 ? 0.8f : -0.8f};
    // The first patch leaves both arrays empty and so also covers a point without shared-vertex
    // data, which counts as not reversed.
    if (i == 1) {  // its one shared vertex is reversed
      ASSERT_TRUE(patch->usedVertexIndex.SetLength(1));
      ASSERT_TRUE(patch->usedVertexFaceSum.SetLength(1));
      patch->usedVertexIndex[0] = 0;
      patch->usedVertexFaceSum[0] = 0xFF;
    }
    editor.InsertPatchAt(i, patch);
    seam->points.Append({patch, 0});
    patches.push_back(patch);
  }
  editor.seams.Append(std::move(seam));
  // Without the edge-by-angle flag the angle of 0 has no effect, and both points take the mean.
  editor.WeldSeams(0, 0.0f);
  // The sum is (0.6, 0, 0.8) + (-0.6, 0, 0.8): the mean is +z.
  EXPECT_NEAR(patches[0]->normals[0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(patches[0]->normals[0].z, 1.0f, 1e-6f);
  EXPECT_NEAR(patches[1]->normals[0].z, -1.0f, 1e-6f);
}

TEST(MeshEditor, UpdateWorksOnlyWhenMarkedAndWeldsSetMembersAsOne) {
  S3DMeshEditor editor;
  Patch *a = AddGrid(editor, 2, 2);
  Patch *b = AddGrid(editor, 2, 2, 2.0f);
  const uint32_t pole[] = {0, 1};
  // Vertices 0 and 1 form a set inside a before the seam is made, so the weld has to carry its
  // result on to a vertex that the seam may not name.
  a->ShrinkPoints(1, pole, 2);
  editor.ShrinkPoints(Points({{a, 0}, {b, 3}}), 0);
  // The setup edits may have set the mark; clearing it makes the first UpdateMesh a call without
  // work.
  editor.updateMark = 0;
  S3DMeshEditor::BuildOptions options;
  editor.UpdateMesh(options);
  EXPECT_EQ(a->geometryChanged, 1) << "nothing while unmarked";
  EXPECT_EQ(a->positions[1].z, 0.0f);

  editor.updateMark = 1;
  editor.UpdateMesh(options);
  EXPECT_EQ(editor.updateMark, 0);
  EXPECT_EQ(a->faceMapsChanged, 0);
  // The seam's mean of (0, 0, 0) and (1, 1, 2) lands on both members of a's set.
  for (uint32_t v : {0u, 1u}) {
    EXPECT_FLOAT_EQ(a->positions[v].x, 0.5f) << v;
    EXPECT_FLOAT_EQ(a->positions[v].z, 1.0f) << v;
  }
  EXPECT_FLOAT_EQ(b->positions[3].z, 1.0f);
  EXPECT_TRUE(EditorInvariantsHold(editor));
}

TEST(MeshEditor, CurvedInterpolationBendsAlongTheTangentPlanes) {
  struct Row {
    const char *name;
    float from[3], to[3], n0[3], n1[3];
    float t;
    float expected[3];
  };
  const Row rows[] = {
      {"normals across the chord: the straight line", {0, 0, 0}, {3, 0, 0}, {0, 0, 1}, {0, 0, 1}, 0.5f, {1.5f, 0, 0}},
      {"one place: the linear result", {1, 1, 1}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}, 0.5f, {1, 1, 1}},
      // Tilted 45 degrees towards each other: the ends leave upwards, the middle bulges by 3/8
      // of each control point's height L/3 x sin 45.
      {"tilted normals bulge", {0, 0, 0}, {3, 0, 0}, {-0.70710678f, 0, 0.70710678f}, {0.70710678f, 0, 0.70710678f}, 0.5f,
       {1.5f, 0, 0.75f * 0.70710678f}},
      {"t past 1 is the far end", {0, 0, 0}, {3, 0, 0}, {-0.70710678f, 0, 0.70710678f}, {0.70710678f, 0, 0.70710678f}, 4.0f,
       {3, 0, 0}},
  };
  for (const Row &row : rows) {
    // The first sample has texture coordinate 0 and the second 2, so the result shows directly
    // which t was used.
    S3DMeshEditor::VertexSample a{{row.from[0], row.from[1], row.from[2]}, {row.n0[0], row.n0[1], row.n0[2]}, {0, 0}, {0, 0}, 0, nullptr};
    S3DMeshEditor::VertexSample b{{row.to[0], row.to[1], row.to[2]}, {row.n1[0], row.n1[1], row.n1[2]}, {2, 2}, {0, 0}, 0, nullptr};
    // The result overwrites the first sample, so both samples are built anew for each row.
    a.InterpolateAlongNormals(b, row.t);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.position[i], row.expected[i], 1e-5f) << row.name << ", axis " << i;
    // Texture coordinates stay linear while the position bends, and t is clamped for both: t 0.5
    // gives 1, and t 4 gives 2 as t 1 would.
    EXPECT_FLOAT_EQ(a.texCoord[0], std::min(row.t, 1.0f) * 2.0f) << row.name;
  }
}

TEST(MeshEditor, BoundedRandomEditsKeepEveryInvariant) {
  // The fixed seed repeats the same edits on each run of a build, so a step number from a failure
  // can be replayed.
  std::mt19937 random(107);
  // A range of 0 yields 0 without a draw, which avoids a remainder by zero.
  auto below = [&](uint64_t n) { return n == 0 ? 0 : random() % n; };
  S3DMeshEditor editor;
  ASSERT_TRUE(editor.InsertWeightMap(0, U"bone"));
  editor.weightMapInfos.items[0]->flags = 1;
  AddGrid(editor, 3, 3);
  AddGrid(editor, 2, 2, 1.0f);
  auto anyPoint = [&]() -> Point {
    Patch *patch = editor.GetPatch(below(editor.GetPatchCount()));
    if (patch == nullptr) return {nullptr, 0};
    // The extra value is a vertex that does not exist; the edits must leave it out without harming
    // their other points.
    return {patch, below(patch->GetVertexCount() + 1)};  // sometimes one past the end
  };
  S3DMeshEditor::BuildOptions options;
  options.flags = S3DMeshEditor::kEdgeByAngle;
  options.edgeAngle = 60.0f;
  for (int step = 0; step < 400; ++step) {
    // The patch is fetched anew in each step because an earlier step may have removed the one used
    // before.
    Patch *patch = editor.GetPatch(below(editor.GetPatchCount()));
    switch (random() % 12) {
      case 0: if (editor.GetPatchCount() < 5) AddGrid(editor, 2 + below(3), 2 + below(3)); break;
      // At least one patch remains, and the index may equal the count, which is the removal that
      // takes nothing.
      case 1: if (editor.GetPatchCount() > 1) editor.RemovePatchAt(below(editor.GetPatchCount() + 1)); break;
      case 2: editor.ShrinkPoints(Points({anyPoint(), anyPoint(), anyPoint()}), static_cast<uint32_t>(below(2))); break;
      case 3: editor.UntiShrinkPoints(anyPoint()); break;
      case 4: if (editor.GetWeightMapCount() < 4) editor.InsertWeightMap(below(4), U"m"); break;
      case 5: editor.RemoveWeightMaps(below(3), below(2)); break;
      case 6: editor.SwapWeightMaps(below(3), below(3)); break;
      case 7: if (patch != nullptr) patch->InsertLine(below(patch->lines + 1), 0.5f); break;
      // The guard keeps two columns or more, so the grid never shrinks away over the 400 steps.
      case 8: if (patch != nullptr && patch->columns > 2) patch->RemoveColumn(below(patch->columns)); break;
      case 9: if (patch != nullptr) patch->SwapLine(below(patch->lines), below(patch->lines)); break;
      case 10: {
        const Point points[] = {anyPoint(), anyPoint()};
        editor.ChangeDegeneratedPointFlag(points, 2, static_cast<uint32_t>(below(2)));
        break;
      }
      default:
        // UpdateMesh does nothing while unmarked, so the mark comes first. This branch is reached
        // for the value 11 alone.
        editor.MarkEdited();
        editor.UpdateMesh(options);
        editor.NormalizeStrongestWeights();
        break;
    }
    ASSERT_TRUE(EditorInvariantsHold(editor)) << "after step " << step;
  }
}
