/*
 * Runs the mirror modifier on small grids and checks the reflected patches it appends behind the
 * originals. Vertices close enough to the mirror plane are welded to their reflections, and weight
 * maps named for one side are exchanged with those of the other. Settings choose the plane, the
 * welding and the naming rule, while an optional placement decides whether weight maps are paired
 * at all. One test calls the name rule directly; the others go through Apply and read the changed
 * mesh.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene3d/mesh_modifiers/mirror/s3d_mesh_mirror_modifier.h"
#include "system/object/s_array_set.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"
#include "tests/scene3d/mesh_modifiers/modifier_meshes.h"

using MovenaGL::S3DMeshMirrorModifier;
using namespace mesh_modifiers_test;

namespace {

using Settings = S3DMeshMirrorModifier::Settings;

// Identity rotation and no movement. Passing this is not the same as passing null: with a
// placement, even one that does nothing, weight maps are paired, and with null they are not.
const S3DMeshMirrorModifier::Placement kNoMove{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};

SSystem::SString S(const char16_t *text) {
  SSystem::SString s;
  s.AssignUTF16(text);
  return s;
}

// Weights are stored map after map, so vertex v of map m sits at m * vertex count + v; with 2
// vertices, map 1 fills entries 2 and 3. Only the first patch is written, and the map must have
// been inserted before.
void SetMap(S3DMeshEditor &editor, uint64_t map, std::initializer_list<float> weights) {
  Patch &p = *editor.GetPatch(0);
  uint32_t v = 0;
  for (float w : weights) p.weightMaps[static_cast<uint32_t>(map * p.GetVertexCount() + v++)] = w;
}

// Copies one map's run of weights out of the patch, using the same map-after-map layout.
std::vector<float> MapOf(const Patch &p, uint64_t map) {
  const uint32_t v = p.GetVertexCount();
  return std::vector<float>(p.weightMaps.items + map * v, p.weightMaps.items + (map + 1) * v);
}

}  // namespace

TEST(MirrorModifier, DefaultsReflectAcrossXZeroWeldingThePlaneAndTurningTheFaces) {
  S3DMeshEditor mesh;
  Patch *a = AddFlatGrid(mesh, 2, 2, 0, 0, "a");
  // A unit normal leaning along x. On the plane it loses its x part and is brought back to length
  // 1, giving {0, 0, 1} rather than {0, 0, 0.8}; off the plane only the sign of x changes.
  for (uint32_t v = 0; v < 4; ++v) a->normals[v] = {0.6f, 0, 0.8f};
  a->faceShifter[1] = 2;
  Patch *unnamed = AddFlatGrid(mesh, 2, 1, 2);
  // Cleared after the mesh is built, so the marks checked at the end can only come from Apply.
  mesh.updateMark = mesh.unsavedMark = 0;

  // With no settings changed the plane is x = 0. The copies follow all the originals in the same
  // order, so patch 2 reflects patch 0 and patch 3 reflects the unnamed patch 1.
  ASSERT_EQ(S3DMeshMirrorModifier::Apply(mesh, Settings(), nullptr), &mesh);
  EXPECT_EQ(PatchNames(mesh), (std::vector<std::u16string>{u"a", u"", u"a_mirror", u"_mirror"}));
  const Patch &copy = *mesh.GetPatch(2);
  // Column 0 lies on the plane: welded, its normals lose x on both halves.
  for (uint32_t v : {0u, 2u}) {
    EXPECT_TRUE(Near(a->positions[v], {0, static_cast<float>(v / 2), 0}));
    EXPECT_TRUE(Near(a->normals[v], {0, 0, 1}));
    EXPECT_TRUE(Near(copy.normals[v], {0, 0, 1}));
    EXPECT_TRUE(Joined(mesh, a, v, &copy, v)) << v;
  }
  for (uint32_t v : {1u, 3u}) {
    EXPECT_TRUE(Near(copy.positions[v], {-1, static_cast<float>(v / 2), 0}));
    EXPECT_TRUE(Near(copy.normals[v], {-0.6f, 0, 0.8f}));
    EXPECT_TRUE(Near(a->normals[v], {0.6f, 0, 0.8f}));
    EXPECT_FALSE(Joined(mesh, a, v, &copy, v)) << v;
  }
  EXPECT_TRUE(Near(mesh.GetPatch(3)->positions[1], {-3, 0, 0}));
  // Reflection reverses the winding: face maps negated, bit 0 of the shift flipped.
  for (uint32_t f = 0; f < 4; ++f) EXPECT_EQ(copy.faceMaps[f], 255) << f;
  // Only the lowest bit changes: 0 becomes 1 and 2 becomes 3.
  EXPECT_EQ(copy.faceShifter[0], 1);
  EXPECT_EQ(copy.faceShifter[1], 3);
  EXPECT_EQ(copy.faceMapsChanged, 1);
  EXPECT_EQ(mesh.updateMark, 1);
  EXPECT_EQ(mesh.unsavedMark, 1);
  EXPECT_EQ(unnamed->positions[1].x, 3.0f);
  for (uint32_t i = 0; i < mesh.GetPatchCount(); ++i) {
    EXPECT_TRUE(mesh_editor_test::PatchInvariantsHold(*mesh.GetPatch(i))) << i;
  }
}

// A vertex at distance d and its reflection lie 2d apart, and it is that span which is compared
// with the gap, the limit included. For d = 0.25 a gap of 0.5 welds and 0.49 does not. With the
// seam flag off, even a vertex lying on the plane is not joined.
TEST(MirrorModifier, WeldsAVertexWhenTwiceItsDistanceFromThePlaneIsWithinTheGap) {
  struct Row {
    const char *name;
    int32_t axis;
    double base;
    float offset;  // the vertex's distance from the plane, along the axis
    double gap;
    bool seamFlag;
    bool welded;
  } rows[] = {
      {"2d equals the gap", 0, 0.0, 0.25f, 0.5, true, true},
      {"2d above the gap", 0, 0.0, 0.25f, 0.49, true, false},
      {"about y = 1", 1, 1.0, 0.125f, 0.25, true, true},
      {"about z = -2, far", 2, -2.0, 0.5f, 0.5, true, false},
      {"no seams asked", 0, 0.0, 0.0f, 0.5, false, false},
  };
  for (const Row &row : rows) {
    S3DMeshEditor mesh;
    Vec p{0, 0, 0};
    (&p.x)[row.axis] = static_cast<float>(row.base) + row.offset;
    // A grid of a single vertex, so each row tests one distance with no neighbour involved.
    Patch *a = AddGrid(mesh, 1, 1, [p](uint32_t, uint32_t) { return p; });
    Settings s;
    s.axis = row.axis;
    s.basePosition[row.axis] = row.base;
    s.seamGap = row.gap;
    s.seamFlag = row.seamFlag;
    S3DMeshMirrorModifier::Apply(mesh, s, nullptr);
    const Patch &copy = *mesh.GetPatch(1);
    EXPECT_EQ(Joined(mesh, a, 0, &copy, 0), row.welded) << row.name;
    // Used first for the original and then for the copy. A weld puts both on the plane; otherwise
    // the original stays and the copy lands as far on the other side. For the plane z = -2 and
    // offset 0.5, that is -1.5 and -2.5.
    Vec expected = p;
    if (row.welded) (&expected.x)[row.axis] = static_cast<float>(row.base);
    EXPECT_TRUE(Near(a->positions[0], row.welded ? expected : p)) << row.name;
    (&expected.x)[row.axis] = static_cast<float>(row.base) - (row.welded ? 0.0f : row.offset);
    EXPECT_TRUE(Near(copy.positions[0], expected)) << row.name;
  }
}

// Four cases, each with its own mesh: both sides present, one side missing, the same with a
// placement that moves the item, and no placement at all.
TEST(MirrorModifier, GivesTheReflectedHalfTheOtherSidesWeightMaps) {
  // Both sides present: the copy's weights are swapped and no map is added.
  {
    S3DMeshEditor mesh;
    AddFlatGrid(mesh, 2, 1, 1);
    ASSERT_TRUE(mesh.InsertWeightMap(0, U"腕右"));
    ASSERT_TRUE(mesh.InsertWeightMap(1, U"腕左"));
    ASSERT_TRUE(mesh.InsertWeightMap(2, U"胴"));
    SetMap(mesh, 0, {1, 0.5f});
    SetMap(mesh, 1, {0, 0.25f});
    SetMap(mesh, 2, {0.75f, 0.75f});
    S3DMeshMirrorModifier::Apply(mesh, Settings(), &kNoMove);
    EXPECT_EQ(MapNames(mesh), (std::vector<std::u16string>{u"腕右", u"腕左", u"胴"}));
    const Patch &copy = *mesh.GetPatch(1);
    EXPECT_EQ(MapOf(copy, 0), (std::vector<float>{0, 0.25f}));
    EXPECT_EQ(MapOf(copy, 1), (std::vector<float>{1, 0.5f}));
    // A name without a side has no partner, so the copy keeps these weights unchanged.
    EXPECT_EQ(MapOf(copy, 2), (std::vector<float>{0.75f, 0.75f}));
    EXPECT_EQ(MapOf(*mesh.GetPatch(0), 0), (std::vector<float>{1, 0.5f}));
  }
  // Only the right side: the left map is made, zero on the first half, the right weights on
  // the reflected half; its record takes the head and the mirrored bind matrix.
  {
    S3DMeshEditor mesh;
    AddFlatGrid(mesh, 2, 1, 2);
    ASSERT_TRUE(mesh.InsertWeightMap(0, U"腕右"));
    mesh.weightMapInfos.items[0]->flags = 1;
    // The matrix is stored row by row with the translation in the fourth column, so entry 7 is the
    // y translation.
    mesh.weightMapInfos.items[0]->matrix[7] = 5;  // bound at y = 5
    SetMap(mesh, 0, {1, 0.5f});
    Settings s;
    s.basePosition[0] = 1;
    S3DMeshMirrorModifier::Apply(mesh, s, &kNoMove);
    ASSERT_EQ(MapNames(mesh), (std::vector<std::u16string>{u"腕右", u"腕左"}));
    // The two halves must not share influence: the made map is zero on the original, and the right
    // map is zero on the reflected half.
    EXPECT_EQ(MapOf(*mesh.GetPatch(0), 1), (std::vector<float>{0, 0}));
    EXPECT_EQ(MapOf(*mesh.GetPatch(1), 0), (std::vector<float>{0, 0}));
    EXPECT_EQ(MapOf(*mesh.GetPatch(1), 1), (std::vector<float>{1, 0.5f}));
    const S3DMeshEditor::WeightMapInfo &made = *mesh.weightMapInfos.items[1];
    EXPECT_EQ(made.flags, 1u);
    // Reflect x about 1 after the bind translation (0, 5, 0): the bone moves to x = 2.
    const float expected[16] = {1, 0, 0, 2, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(made.matrix[i], expected[i]) << i;
  }
  // The owner's placement frames the mirror: with the item moved by 3 along x the made map's
  // bind matrix is the mirror taken into the item's frame and back (G^-1 M G F D).
  {
    S3DMeshEditor mesh;
    AddFlatGrid(mesh, 2, 1, 2);
    ASSERT_TRUE(mesh.InsertWeightMap(0, U"腕右"));
    mesh.weightMapInfos.items[0]->matrix[7] = 5;
    Settings s;
    s.basePosition[0] = 1;
    // Same mesh and plane as in the case before, with only the item's position changed, so the
    // difference in the matrix comes from the placement alone.
    const S3DMeshMirrorModifier::Placement moved{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {3, 0, 0}};
    S3DMeshMirrorModifier::Apply(mesh, s, &moved);
    ASSERT_EQ(mesh.GetWeightMapCount(), 2u);
    // Entry 3 traced for a bone at x = 0: F flips it to 0, G adds 3, M reflects about 1 to 2 - 3 =
    // -1, and G^-1 takes 3 off again, giving -4. The two reflections cancel in the first entry,
    // which stays 1.
    const float expected[16] = {1, 0, 0, -4, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(mesh.weightMapInfos.items[1]->matrix[i], expected[i]) << i;
  }
  // Without an owner's placement no maps pair: each copy keeps its own weights.
  {
    S3DMeshEditor mesh;
    AddFlatGrid(mesh, 2, 1, 1);
    ASSERT_TRUE(mesh.InsertWeightMap(0, U"腕右"));
    SetMap(mesh, 0, {1, 0.5f});
    S3DMeshMirrorModifier::Apply(mesh, Settings(), nullptr);
    EXPECT_EQ(MapNames(mesh), (std::vector<std::u16string>{u"腕右"}));
    EXPECT_EQ(MapOf(*mesh.GetPatch(1), 0), (std::vector<float>{1, 0.5f}));
  }
}

// The lead and end rules replace a side's text only at that end of the name, and the inclusive
// rule replaces its first occurrence anywhere. An empty right text adds the left text instead, at
// the end for the end rule and in front for the others. An empty name, a name without a side and
// an unknown rule such as 7 all give the name back unchanged.
TEST(MirrorModifier, MirroredNamesFollowTheRule) {
  using M = S3DMeshMirrorModifier;
  struct Row {
    const char16_t *name;
    int32_t rule;
    const char16_t *right, *left;
    const char16_t *expected;
  } rows[] = {
      {u"腕右", M::ruleMatchEnd, u"右", u"左", u"腕左"},
      {u"腕左", M::ruleMatchEnd, u"右", u"左", u"腕右"},
      {u"右腕", M::ruleMatchEnd, u"右", u"左", u"右腕"},
      {u"右腕", M::ruleMatchLead, u"右", u"左", u"左腕"},
      {u"左腕", M::ruleMatchLead, u"右", u"左", u"右腕"},
      {u"右腕", M::ruleInclusive, u"右", u"左", u"左腕"},
      {u"腕右右", M::ruleInclusive, u"右", u"左", u"腕左右"},
      {u"腕左右", M::ruleInclusive, u"右", u"左", u"腕左左"},  // the right side is tried first
      {u"胴", M::ruleInclusive, u"右", u"左", u"胴"},
      {u"arm", M::ruleInclusive, u"", u"L_", u"L_arm"},
      {u"arm", M::ruleMatchLead, u"", u"L_", u"L_arm"},
      {u"arm", M::ruleMatchEnd, u"", u"_L", u"arm_L"},
      {u"", M::ruleInclusive, u"", u"L", u""},
      {u"arm", 7, u"a", u"b", u"arm"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Text(M::MirroredName(S(row.name), row.rule, S(row.right), S(row.left))), std::u16string(row.expected))
        << "rule " << row.rule << " row " << (&row - rows);
  }
}

// The patches start at x = 1, 3 and 5, well away from the plane, so any join found afterwards
// comes from the seams made here and not from welding.
TEST(MirrorModifier, AnExemptPatchIsNotCopiedAndItsSeamsAreNotDuplicated) {
  S3DMeshEditor mesh;
  Patch *a = AddFlatGrid(mesh, 2, 1, 1, 0, "a");
  Patch *b = AddFlatGrid(mesh, 2, 1, 3, 0, "b");
  Patch *c = AddFlatGrid(mesh, 2, 1, 5, 0, "c");
  // This flag bit keeps patch b from being mirrored.
  b->flags |= 0x10;
  SSystem::SArraySet<S3DMeshEditor::PatchPoint> ab, ac;
  // Patch a is seamed on both sides: its vertex 1 to the exempt patch b, and its vertex 0 to patch
  // c, which is copied.
  ab.Add({a, 1});
  ab.Add({b, 0});
  ac.Add({a, 0});
  ac.Add({c, 1});
  mesh.ShrinkPoints(ab, 0);
  mesh.ShrinkPoints(ac, 0);

  S3DMeshMirrorModifier::Apply(mesh, Settings(), nullptr);
  ASSERT_EQ(PatchNames(mesh), (std::vector<std::u16string>{u"a", u"b", u"c", u"a_mirror", u"c_mirror"}));
  // The copies are packed without a slot for b, so the copy of patch 2 is at index 4 and not at 2
  // + 3 = 5.
  const Patch *am = mesh.GetPatch(3), *cm = mesh.GetPatch(4);
  EXPECT_TRUE(Joined(mesh, a, 1, b, 0));
  EXPECT_TRUE(Joined(mesh, a, 0, c, 1));
  // The mirrored half gets the seam between two copied patches, and none toward the exempt one.
  EXPECT_TRUE(Joined(mesh, am, 0, cm, 1));
  EXPECT_FALSE(Joined(mesh, am, 1, b, 0));
  // Vertex 0 of a lies at x = 1, which is 2 away from its reflection and beyond the default gap.
  EXPECT_FALSE(Joined(mesh, am, 0, a, 0));
  // Patch b keeps its place although it is seamed to a vertex at x = 2.
  EXPECT_EQ(b->positions[0].x, 3.0f);
}
