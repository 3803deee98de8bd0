/*
 * Checks which vertices of neighbouring patches are joined again after a mesh is subdivided. A
 * test builds flat grids in a source editor, joins chosen vertices into seams, and subdivides into
 * a second editor, whose rules are checked before its seams are compared as sorted lists of patch
 * index and vertex. One test instead drives the seam helper directly and reads its table of joined
 * edges. The last joins random vertices and checks just the editor's rules and the patch count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/subdivision/s3d_mesh_editor_subdivided_seams.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshEditor;
using MovenaGL::S3DMeshEditorSubdividedSeams;
using mesh_editor_test::EditorInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;
using Point = S3DMeshEditor::PatchPoint;
// (patch index, vertex) pairs of one seam, sorted.
using SeamPoints = std::vector<std::pair<uint32_t, uint64_t>>;

// A flat grid whose vertex (l, c) lies at place(l, c), inserted at the end of the editor.
Patch *AddGrid(S3DMeshEditor &editor, uint64_t columns, uint64_t lines, uint32_t flags,
               const std::function<Patch::Vector3(float, float)> &place) {
  // The patch is not deleted here: the editor takes it on insertion, and callers go on using the
  // returned pointer to name its vertices in joins.
  auto *patch = new Patch();
  patch->columns = columns;
  patch->lines = lines;
  patch->flags = flags;
  EXPECT_TRUE(patch->InsertVertices(0, columns * lines));
  EXPECT_TRUE(patch->InsertFaces(0, columns * lines));
  for (uint32_t v = 0; v < columns * lines; ++v) {
    patch->positions[v] = place(static_cast<float>(v / columns), static_cast<float>(v % columns));
  }
  EXPECT_GE(editor.InsertPatchAt(editor.GetPatchCount(), patch), 0);
  return patch;
}

// Column c lies at x0 + c, so a 3-column grid from 0 ends at x 2, exactly where one shifted by 2
// begins.
Patch *AddShifted(S3DMeshEditor &editor, uint64_t columns, uint64_t lines, float x0) {
  return AddGrid(editor, columns, lines, 0, [x0](float l, float c) { return Patch::Vector3{x0 + c, l, 0.0f}; });
}

// Joins one vertex of each patch into a seam; the flag ends up as the seam's flag word.
void Join(S3DMeshEditor &editor, const Patch *a, uint64_t va, const Patch *b, uint64_t vb, uint32_t flag = 0) {
  SSystem::SArraySet<Point> points;
  points.Add(Point{a, va});
  points.Add(Point{b, vb});
  editor.ShrinkPoints(points, flag);
}

// Turns the seams into a form that can be compared: patch pointers become indices, and both the
// points and the seams are sorted, so the order in which seams were made does not matter. Empty
// slots and seams without points are skipped.
std::vector<SeamPoints> Seams(const S3DMeshEditor &editor) {
  std::vector<SeamPoints> seams;
  for (uint32_t s = 0; s < editor.seams.GetLength(); ++s) {
    const MovenaGL::S3DMeshSeam *seam = editor.seams.GetSeam(s);
    if (seam == nullptr || seam->points.GetCount() == 0) continue;
    SeamPoints points;
    for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
      uint32_t index = 0;
      // A seam point holds a base class pointer, hence the cast. A patch that is not in the editor
      // ends the search at the patch count, an index no expected list contains.
      while (index < editor.GetPatchCount() &&
             static_cast<const MovenaGL::S3DMeshPatchBase *>(editor.GetPatch(index)) != seam->points[p].patch) {
        ++index;
      }
      points.push_back({index, seam->points[p].vertex});
    }
    std::sort(points.begin(), points.end());
    seams.push_back(points);
  }
  std::sort(seams.begin(), seams.end());
  return seams;
}

// h splits each step between columns and d each step between lines: an open grid of 3 columns with
// h 2 gets (3 - 1) * 2 + 1 = 5.
S3DMeshEditor::BuildOptions Divisions(uint32_t h, uint32_t d, uint32_t method = 0) {
  S3DMeshEditor::BuildOptions options;
  options.horizontalDivision = h;
  options.verticalDivision = d;
  options.divisionMethod = method;
  return options;
}

}  // namespace

TEST(MeshEditorSubdividedSeams, PatchesJoinedColumnToColumnAreJoinedAgainAlongTheNewColumn) {
  S3DMeshEditor source, editor;
  Patch *a = AddShifted(source, 3, 3, 0.0f);
  Patch *b = AddShifted(source, 3, 3, 2.0f);
  // Vertices 2, 5 and 8 of the first patch meet 0, 3 and 6 of the second, so both edges along the
  // shared column have both their ends joined.
  for (uint64_t l = 0; l < 3; ++l) Join(source, a, 3 * l + 2, b, 3 * l, 8);
  editor.SubdivideFrom(source, Divisions(2, 2));
  ASSERT_TRUE(EditorInvariantsHold(editor));
  // Line i of the first's last column meets line i of the second's first column; line 4 ends
  // the joined chain, where no joined edge starts, and is left unjoined.
  const std::vector<SeamPoints> expected{{{0, 4}, {1, 0}}, {{0, 9}, {1, 5}}, {{0, 14}, {1, 10}}, {{0, 19}, {1, 15}}};
  EXPECT_EQ(Seams(editor), expected);
  for (uint32_t s = 0; s < editor.seams.GetLength(); ++s) EXPECT_EQ(editor.seams.GetSeam(s)->pointFlag, 8u);
  // The points met where they were: welding moved nothing.
  const Patch &first = *editor.GetPatch(0);
  EXPECT_EQ(first.positions[9].x, 2.0f);
  EXPECT_EQ(first.positions[9].y, 0.5f);
}

TEST(MeshEditorSubdividedSeams, OnlyNewVerticesAtOnePlaceOfJoinedEdgesAreJoined) {
  struct Row {
    const char *name;
    std::function<void(S3DMeshEditor &)> build;
    S3DMeshEditor::BuildOptions options;
    std::vector<SeamPoints> seams;
  };
  const Row rows[] = {
      // The second patch's column runs the other way: the middles meet; the ends, which sit at
      // the far end of the partner's edges, are noted on no edge of the partner.
      {"partner edge numbered the other way",
       [](S3DMeshEditor &source) {
         Patch *a = AddShifted(source, 3, 3, 0.0f);
         Patch *b = AddGrid(source, 3, 3, 0, [](float l, float c) { return Patch::Vector3{2.0f + c, 2.0f - l, 0.0f}; });
         for (uint64_t l = 0; l < 3; ++l) Join(source, a, 3 * l + 2, b, 3 * (2 - l));
       },
       Divisions(2, 2),
       {{{0, 9}, {1, 15}}, {{0, 19}, {1, 5}}}},
      {"a single welded corner",
       [](S3DMeshEditor &source) {
         Patch *a = AddShifted(source, 3, 3, 0.0f);
         Patch *b = AddGrid(source, 3, 3, 0, [](float l, float c) { return Patch::Vector3{2.0f + c, 2.0f + l, 0.0f}; });
         // Only one point is shared, so no edge has both ends joined, and even the corner itself
         // gets no new seam.
         Join(source, a, 8, b, 0);
       },
       Divisions(2, 2),
       {}},
      {"a partner copied undivided",
       [](S3DMeshEditor &source) {
         Patch *a = AddShifted(source, 3, 3, 0.0f);
         // A single column is not divided across, and with a line division of 1 the patch stays as
         // it was. Its vertices still coincide with the neighbour's, yet no seam is expected.
         Patch *b = AddShifted(source, 1, 3, 2.0f);
         for (uint64_t l = 0; l < 3; ++l) Join(source, a, 3 * l + 2, b, l);
       },
       Divisions(2, 1),
       {}},
      // Joined along lines and divided one way only: the new vertices of the joined line pair up.
      {"line to line, divided across",
       [](S3DMeshEditor &source) {
         Patch *a = AddShifted(source, 2, 2, 0.0f);
         Patch *b = AddGrid(source, 2, 2, 0, [](float l, float c) { return Patch::Vector3{c, 1.0f + l, 0.0f}; });
         Join(source, a, 2, b, 0);
         Join(source, a, 3, b, 1);
       },
       Divisions(3, 1),
       {{{0, 4}, {1, 0}}, {{0, 5}, {1, 1}}, {{0, 6}, {1, 2}}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DMeshEditor source, editor;
    row.build(source);
    editor.SubdivideFrom(source, row.options);
    ASSERT_TRUE(EditorInvariantsHold(editor));
    EXPECT_EQ(Seams(editor), row.seams);
  }
}

TEST(MeshEditorSubdividedSeams, AnEdgeReachedFromBothEndsKeepsOneRecordWithoutRepeats) {
  // Rings of two columns: each line's edge (0, 1) is the right edge of both its vertices.
  S3DMeshEditor source;
  auto place = [](float l, float c) { return Patch::Vector3{c, l, 0.0f}; };
  Patch *a = AddGrid(source, 2, 1, Patch::kColumnRing, place);
  Patch *b = AddGrid(source, 2, 1, Patch::kColumnRing, place);
  // The joins are crossed: edge 0 to 1 of the first patch runs along 1 to 0 of the second, so that
  // partner must be marked reversed. The flags differ to show which join the record takes its word
  // from.
  Join(source, a, 0, b, 1, 2);
  Join(source, a, 1, b, 0, 4);
  S3DMeshEditorSubdividedSeams seams;
  seams.Begin(source);
  seams.BeginPatch(*a, true);
  const auto &table = seams.CurrentTable();
  // Going right from vertex 0 gives edge (0, 1), and going right from vertex 1 wraps round to the
  // same pair, so the two visits must share one record.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].lower, 0u);
  EXPECT_EQ(table[0].higher, 1u);
  ASSERT_EQ(table[0].partners.size(), 2u);
  // The flag word is gathered over the points joined with the vertex the edge starts from.
  EXPECT_EQ(table[0].flags, 2u);
  for (const auto &partner : table[0].partners) {
    EXPECT_EQ(partner.reversed, partner.patch == static_cast<const MovenaGL::S3DMeshPatchBase *>(b));
  }
}

TEST(MeshEditorSubdividedSeams, RandomJoinsOfRingsAndSetsKeepTheEditorsRules) {
  // The fixed seed gives the same sequence on every run, so a round number in a failure can be
  // reproduced.
  std::mt19937 random(99);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    S3DMeshEditor source;
    const int patches = 1 + static_cast<int>(random() % 3);
    for (int p = 0; p < patches; ++p) {
      const uint64_t columns = 1 + random() % 4, lines = 1 + random() % 4;
      // The grids all start at the same origin, so vertices of different patches often share a
      // place.
      AddGrid(source, columns, lines, random() % 4, [](float l, float c) { return Patch::Vector3{c, l, 0.0f}; });
    }
    for (int j = 0; j < 6; ++j) {
      SSystem::SArraySet<Point> points;
      // Two to four picks, which may repeat a point or fall on one patch, so joins within a patch
      // are covered as well as seams between patches.
      for (int k = 0, n = 2 + static_cast<int>(random() % 3); k < n; ++k) {
        const Patch *patch = source.GetPatch(random() % source.GetPatchCount());
        points.Add(Point{patch, random() % patch->GetVertexCount()});
      }
      source.ShrinkPoints(points, random() % 3);
    }
    // Checked before subdividing, so that a failure further down points at the subdivision and not
    // at the random joins.
    ASSERT_TRUE(EditorInvariantsHold(source));
    for (const auto &options : {Divisions(2, 2), Divisions(3, 1, 1)}) {
      S3DMeshEditor editor;
      editor.SubdivideFrom(source, options);
      ASSERT_TRUE(EditorInvariantsHold(editor));
      // A patch yields one patch whether it is divided or, like a single column with line division
      // 1, copied.
      EXPECT_EQ(editor.GetPatchCount(), source.GetPatchCount());
    }
  }
}
