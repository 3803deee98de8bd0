// Bridges: every edit on the sending editor and, by patch index, once on each other enabled
// bridge of the item (the item itself and its controllers).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor_bridge.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "tests/scene3d/mesh_editor/linked_bridges.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshEditor;
using MovenaGL::S3DMeshEditorBridge;
using mesh_editor_test::BridgeController;
using mesh_editor_test::BridgeItem;
using mesh_editor_test::EditorInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;
using Point = S3DMeshEditor::PatchPoint;

Patch *Grid(S3DMeshEditorBridge &bridge, uint64_t columns, uint64_t lines) {
  Patch *patch = bridge.CreatePatch();
  patch->columns = columns;
  patch->lines = lines;
  EXPECT_TRUE(patch->InsertVertices(0, columns * lines));
  EXPECT_TRUE(patch->InsertFaces(0, columns * lines));
  for (uint32_t v = 0; v < columns * lines; ++v) {
    patch->positions[v] = {static_cast<float>(v % columns), static_cast<float>(v / columns), 0.0f};
  }
  return patch;
}

// An item with two bridge controllers; bridges()[0] is the item.
struct Linked {
  Linked() {
    first = new BridgeController;
    second = new BridgeController;
    item.AddController(first);
    item.AddController(second);
  }
  // The item comes first, then the controllers as they were added. editors() keeps the same order,
  // so index i names the same participant in both.
  std::vector<S3DMeshEditorBridge *> bridges() { return {&item, first, second}; }
  std::vector<S3DMeshEditor *> editors() { return {item.editor, first->editor, second->editor}; }

  BridgeItem item;
  BridgeController *first;   // owned by the item
  BridgeController *second;
};

// Writes an editor as text such as 4x3+0/0 seams 0: columns by lines, vertices beyond the grid,
// degenerate lists, then the seam count. Editors that print alike agree in these only; positions,
// weights and face bytes need checks of their own.
std::string GridsOf(const S3DMeshEditor &editor) {
  std::string text;
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    const Patch &p = *editor.GetPatch(i);
    text += std::to_string(p.columns) + "x" + std::to_string(p.lines) + "+" +
            std::to_string(p.GetVertexCount() - p.GetGridSize()) + "/" + std::to_string(p.degenerateSet.GetListCount()) +
            " ";
  }
  return text + "seams " + std::to_string(editor.seams.GetLength());
}

SSystem::SArraySet<Point> Points(std::initializer_list<Point> points) {
  SSystem::SArraySet<Point> set;
  for (const Point &p : points) set.Add(p);
  return set;
}

}  // namespace

TEST(MeshEditorBridge, GridEditsReplayOnceOnEveryEnabledLinkedBridge) {
  struct Row {
    const char *name;
    int sender;    // 0 the item, 1 and 2 its controllers
    int disabled;  // the bridge whose link is off, or -1
    bool line;     // RemoveLine rather than RemoveColumn
    std::vector<uint64_t> expected;  // columns (or lines) of the three afterwards
  };
  // The sender applies its own edit even with its link off; the link decides whether it sends and
  // whether a bridge receives. Removing one of 4 columns gives 3, and a bridge left out keeps 4.
  const Row rows[] = {
      {"from the item", 0, -1, false, {3, 3, 3}},
      {"from a controller", 1, -1, false, {3, 3, 3}},
      {"lines as well", 2, -1, true, {2, 2, 2}},
      {"a disabled receiver takes nothing", 0, 2, false, {3, 3, 4}},
      {"a disabled item takes nothing", 1, 0, false, {4, 3, 3}},
      {"a disabled sender edits only itself", 1, 1, false, {4, 3, 4}},
  };
  for (const Row &row : rows) {
    Linked linked;
    // The patch is added while all links are on, so that the three editors start alike; a link
    // switched off earlier would leave that editor without patch 0.
    ASSERT_EQ(linked.item.AddPatch(Grid(linked.item, 4, 3)), 0);
    for (S3DMeshEditor *editor : linked.editors()) ASSERT_EQ(GridsOf(*editor), "4x3+0/0 seams 0") << row.name;
    if (row.disabled == 0) linked.item.linkEnabled = false;
    if (row.disabled == 1) linked.first->linkEnabled = false;
    if (row.disabled == 2) linked.second->linkEnabled = false;
    S3DMeshEditorBridge *sender = linked.bridges()[row.sender];
    Patch *patch = sender->GetPatchAt(0);
    if (row.line) {
      sender->RemoveLine(patch, 1);
    } else {
      sender->RemoveColumn(patch, 1);
    }
    const std::vector<S3DMeshEditor *> editors = linked.editors();
    for (size_t i = 0; i < editors.size(); ++i) {
      const Patch &p = *editors[i]->GetPatch(0);
      EXPECT_EQ(row.line ? p.lines : p.columns, row.expected[i]) << row.name << ", bridge " << i;
      EXPECT_EQ(row.line ? p.columns : p.lines, row.line ? 4u : 3u) << row.name << ", bridge " << i;
      EXPECT_TRUE(EditorInvariantsHold(*editors[i])) << row.name;
    }
  }
}

TEST(MeshEditorBridge, NoBridgeTakesAnEditTwiceOrFromItself) {
  {
    // The controller is also what the item answers as its bridge.
    Linked linked;
    ASSERT_EQ(linked.item.AddPatch(Grid(linked.item, 4, 3)), 0);
    // The item's answer is now the sender itself. A replay on it would remove a second column and
    // leave 2, while the item's own editor is no longer reached and keeps 4.
    linked.item.bridgeAnswer = linked.first;
    linked.first->RemoveColumn(linked.first->GetPatchAt(0), 0);
    EXPECT_EQ(linked.first->GetPatchAt(0)->columns, 3u);
    EXPECT_EQ(linked.second->GetPatchAt(0)->columns, 3u);
    EXPECT_EQ(linked.item.GetPatchAt(0)->columns, 4u) << "the item answered with another bridge";
  }
  {
    // A controller over the item's own editor.
    Linked linked;
    ASSERT_EQ(linked.item.AddPatch(Grid(linked.item, 4, 3)), 0);
    // Two bridges share one editor, so the rule has to hold per editor and not just per bridge:
    // replaying on second would cut the item's grid from 4 columns to 2.
    linked.second->editor = linked.item.editor;
    linked.item.RemoveColumn(linked.item.GetPatchAt(0), 0);
    EXPECT_EQ(linked.item.GetPatchAt(0)->columns, 3u);
    EXPECT_EQ(linked.first->GetPatchAt(0)->columns, 3u);
    // The same from the other side: 3 columns plus one is 4, where an echo to the item would give
    // 5.
    linked.second->InsertColumn(linked.second->GetPatchAt(0), 0, 0.5f);
    EXPECT_EQ(linked.item.GetPatchAt(0)->columns, 4u);
    EXPECT_EQ(linked.first->GetPatchAt(0)->columns, 4u);
  }
  {
    // Without an owner nothing is replayed.
    BridgeController alone;
    ASSERT_EQ(alone.AddPatch(Grid(alone, 2, 2)), 0);
    alone.RemoveColumn(alone.GetPatchAt(0), 0);
    EXPECT_EQ(alone.GetPatchAt(0)->columns, 1u);
  }
}

TEST(MeshEditorBridge, AnEditOfAPatchOutsideTheListReachesNoOtherPatch) {
  Linked linked;
  ASSERT_EQ(linked.item.AddPatch(Grid(linked.item, 2, 2)), 0);
  std::unique_ptr<Patch> outside(Grid(linked.item, 2, 2));
  linked.item.InsertLine(outside.get(), 1, 0.5f);
  linked.item.RemoveColumn(outside.get(), 0);
  // 3 lines and 1 column packed into one number: 3 * 10 + 1 = 31.
  EXPECT_EQ(outside->lines * 10 + outside->columns, 31u) << "the sender edits the patch it was given";
  for (S3DMeshEditor *editor : linked.editors()) {
    EXPECT_EQ(GridsOf(*editor), "2x2+0/0 seams 0");
    EXPECT_TRUE(EditorInvariantsHold(*editor));
  }
}

TEST(MeshEditorBridge, ReceivedGridEditsStayWithinTheReceiversGrid) {
  // Received edits come as numbers and are checked against the receiver's own grid of 3 columns
  // and 2 lines. An insert may name the count itself, which appends; a removal or swap must name
  // existing lines or columns. The other rows, patch index -1 included, change nothing.
  struct Row {
    const char *name;
    void (*edit)(S3DMeshEditorBridge &);
    uint64_t columns, lines;
  };
  const Row rows[] = {
      {"a line at the line count goes at the end", [](S3DMeshEditorBridge &b) { b.OnInsertLine(0, 2, 0.5f); }, 3, 3},
      {"a line past it does nothing", [](S3DMeshEditorBridge &b) { b.OnInsertLine(0, 3, 0.5f); }, 3, 2},
      {"a column at the column count", [](S3DMeshEditorBridge &b) { b.OnInsertColumn(0, 3, 0.5f); }, 4, 2},
      {"a column past it", [](S3DMeshEditorBridge &b) { b.OnInsertColumn(0, 4, 0.5f); }, 3, 2},
      {"a removed column", [](S3DMeshEditorBridge &b) { b.OnRemoveColumn(0, 2); }, 2, 2},
      {"a removed line at the count", [](S3DMeshEditorBridge &b) { b.OnRemoveLine(0, 2); }, 3, 2},
      {"a patch index past the list", [](S3DMeshEditorBridge &b) { b.OnInsertLine(1, 0, 0.5f); }, 3, 2},
      {"patch index -1", [](S3DMeshEditorBridge &b) { b.OnRemoveColumn(-1, 0); }, 3, 2},
      {"swapped lines past the count", [](S3DMeshEditorBridge &b) { b.OnSwapLine(0, 0, 3); }, 3, 2},
  };
  for (const Row &row : rows) {
    BridgeController bridge;
    ASSERT_EQ(bridge.AddPatch(Grid(bridge, 3, 2)), 0);
    row.edit(bridge);
    const Patch &p = *bridge.GetPatchAt(0);
    EXPECT_EQ(p.columns, row.columns) << row.name;
    EXPECT_EQ(p.lines, row.lines) << row.name;
    EXPECT_TRUE(EditorInvariantsHold(*bridge.editor)) << row.name;
  }
  // The line at the end lies between the last line and line 0.
  BridgeController bridge;
  ASSERT_EQ(bridge.AddPatch(Grid(bridge, 3, 2)), 0);
  bridge.OnInsertLine(0, 2, 0.5f);
  EXPECT_FLOAT_EQ(bridge.GetPatchAt(0)->positions[6].y, 0.5f);
}

TEST(MeshEditorBridge, AddedPatchesArriveWithZeroWeightsInsertedOnesKeepTheirs) {
  Linked linked;
  // second lacks map b, so a 2 by 1 patch has 4 weights on the item and first but only 2 on
  // second.
  for (S3DMeshEditor *editor : linked.editors()) {
    ASSERT_TRUE(editor->InsertWeightMap(0, U"a"));
    if (editor != linked.second->editor) {
      ASSERT_TRUE(editor->InsertWeightMap(1, U"b"));
    }
  }
  // The patch is made through the item's bridge, so it has room for both maps and counts up from
  // base: 1 to 4, then 10 to 13.
  auto weighted = [&](float base) {
    Patch *patch = Grid(linked.item, 2, 1);
    for (uint32_t i = 0; i < patch->weightMaps.count; ++i) patch->weightMaps[i] = base + static_cast<float>(i);
    return patch;
  };
  Patch *added = weighted(1.0f);
  ASSERT_EQ(linked.item.AddPatch(added), 0);
  Patch *inserted = weighted(10.0f);
  ASSERT_EQ(linked.item.InsertPatchAt(0, inserted), 0);

  auto values = [](const Patch &p) { return std::vector<float>(p.weightMaps.items, p.weightMaps.items + p.weightMaps.count); };
  EXPECT_EQ(values(*linked.first->GetPatchAt(1)), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(values(*linked.second->GetPatchAt(1)), (std::vector<float>{0, 0}));
  EXPECT_EQ(values(*linked.first->GetPatchAt(0)), (std::vector<float>{10, 11, 12, 13}));
  // Weights lie map by map, so 10 and 11 belong to map a, the one map second has.
  EXPECT_EQ(values(*linked.second->GetPatchAt(0)), (std::vector<float>{10, 11})) << "its first map";
  EXPECT_EQ(values(*linked.item.GetPatchAt(1)), (std::vector<float>{1, 2, 3, 4})) << "the sender keeps its own";
  for (S3DMeshEditor *editor : linked.editors()) {
    EXPECT_EQ(GridsOf(*editor), "2x1+0/0 2x1+0/0 seams 0");
    EXPECT_TRUE(EditorInvariantsHold(*editor));
  }
  EXPECT_NE(linked.first->GetPatchAt(0), inserted) << "each bridge holds a copy";

  // A patch the sender refuses is not sent: it already holds it.
  EXPECT_EQ(linked.item.AddPatch(added), -1);
  EXPECT_EQ(linked.first->GetPatchCount(), 2u);
}

TEST(MeshEditorBridge, PatchListEditsKeepTheListsInStepAndSelectionsWithThem) {
  Linked linked;
  // Widths of 1, 2 and 3 tell the patches apart. Each call returns the new patch's index, and an
  // insert position past the end, 9 here, is brought back to the end: index 2.
  ASSERT_EQ(linked.item.AddPatch(Grid(linked.item, 1, 1)), 0);
  ASSERT_EQ(linked.first->AddPatch(Grid(*linked.first, 2, 1)), 1);
  ASSERT_EQ(linked.second->InsertPatchAt(9, Grid(*linked.second, 3, 1)), 2);
  // A selection belongs to one editor and is not replayed, but it follows its patch when a
  // replayed edit moves it: index 2 becomes 0 in the swap.
  linked.first->object.selectedPatch = 2;
  linked.second->object.selectedPatch = 1;
  linked.item.SwapPatchOrder(0, 2);
  linked.item.SwapPatchOrder(0, 3);  // out of range: nothing anywhere
  for (S3DMeshEditor *editor : linked.editors()) EXPECT_EQ(GridsOf(*editor), "3x1+0/0 2x1+0/0 1x1+0/0 seams 0");
  EXPECT_EQ(linked.first->object.selectedPatch, 0);
  linked.second->RemovePatchAt(1);
  for (S3DMeshEditor *editor : linked.editors()) {
    EXPECT_EQ(GridsOf(*editor), "3x1+0/0 1x1+0/0 seams 0");
    EXPECT_TRUE(EditorInvariantsHold(*editor));
  }
  // second had selected the patch that was removed, so nothing is selected there, while first's
  // selection lies before the gap and stays.
  EXPECT_EQ(linked.second->object.selectedPatch, -1);
  EXPECT_EQ(linked.first->object.selectedPatch, 0);
}

TEST(MeshEditorBridge, PointEditsReplayByPatchIndexLeavingOutForeignPatches) {
  Linked linked;
  ASSERT_EQ(linked.item.AddPatch(Grid(linked.item, 2, 2)), 0);
  ASSERT_EQ(linked.item.AddPatch(Grid(linked.item, 2, 2)), 1);
  std::unique_ptr<Patch> outside(Grid(linked.item, 2, 2));
  Patch *a = linked.first->GetPatchAt(0);
  Patch *b = linked.first->GetPatchAt(1);
  // Points of two listed patches make a seam between them. The point of outside is left out, so
  // the seam has 2 points, not 3.
  linked.first->ShrinkPoints(Points({{a, 1}, {b, 0}, {outside.get(), 0}}), 3);
  // Both points lie in one patch, so they become a degenerate list of that patch and no seam.
  linked.first->ShrinkPoints(Points({{a, 0}, {a, 2}}), 0);
  for (S3DMeshEditor *editor : linked.editors()) {
    ASSERT_EQ(GridsOf(*editor), "2x2+0/1 2x2+0/0 seams 1");
    const MovenaGL::S3DMeshSeam &seam = *editor->seams.GetSeam(0);
    ASSERT_EQ(seam.points.GetCount(), 2u);
    EXPECT_EQ(seam.pointFlag, 3u);
    // A seam has to name patches of the editor that holds it, not those of the sender.
    EXPECT_EQ(editor->FindPatch(seam.points[0].patch), editor->GetPatch(seam.points[0].patch == editor->GetPatch(0) ? 0 : 1));
    EXPECT_TRUE(EditorInvariantsHold(*editor));
  }
  linked.second->ChangeDegeneratedPointFlag(Points({{linked.second->GetPatchAt(1), 0}}), 9);
  for (S3DMeshEditor *editor : linked.editors()) EXPECT_EQ(editor->seams.GetSeam(0)->pointFlag, 9u);
  // Taking vertex 1 out leaves the seam a single point, which joins nothing, so the seam goes as
  // well; the degenerate list in patch 0 stays.
  linked.item.UntiShrinkPoints({linked.item.GetPatchAt(0), 1});
  linked.item.UntiShrinkPoints({outside.get(), 0});
  for (S3DMeshEditor *editor : linked.editors()) {
    EXPECT_EQ(GridsOf(*editor), "2x2+0/1 2x2+0/0 seams 0");
    EXPECT_TRUE(EditorInvariantsHold(*editor));
  }
  // A received point of weight 0 is no point.
  SSystem::SArraySet<S3DMeshEditor::SelectPoint> weighted;
  // Dropping the weightless point leaves one, too few to join. Had it counted, patch 1 would show
  // a list of its own.
  weighted.Add({linked.first->GetPatchAt(1), 0, 0.0f});
  weighted.Add({linked.first->GetPatchAt(1), 3, 1.0f});
  linked.first->OnShrinkPoints(weighted, 0);
  EXPECT_EQ(GridsOf(*linked.first->editor), "2x2+0/1 2x2+0/0 seams 0");
}

TEST(MeshEditorBridge, NoticesCarryFaceBytesAndVerticesByPatchIndex) {
  Linked linked;
  ASSERT_EQ(linked.item.AddPatch(Grid(linked.item, 2, 2)), 0);
  ASSERT_EQ(linked.item.AddPatch(Grid(linked.item, 3, 1)), 1);
  std::unique_ptr<Patch> outside(Grid(linked.item, 2, 2));
  Patch *sent = linked.item.GetPatchAt(1);
  // The bytes are written straight into the patch, so the other bridges learn of them only from
  // the notice.
  sent->faceMaps[2] = 255;
  sent->faceShifter[2] = 2;
  linked.first->GetPatchAt(1)->faceMaps[1] = 0;
  for (S3DMeshEditor *editor : linked.editors()) editor->GetPatch(1)->faceMapsChanged = 0;
  SSystem::SArraySet<S3DMeshEditor::PatchFace> faces;
  // Of the three faces only the first can be delivered: 99 is past the patch's 3 faces, and
  // outside has no index in the list.
  faces.Add({sent, 2});
  faces.Add({sent, 99});
  faces.Add({outside.get(), 0});
  linked.item.NotifyUpdateFace(faces);
  for (BridgeController *receiver : {linked.first, linked.second}) {
    const Patch &p = *receiver->GetPatchAt(1);
    EXPECT_EQ(p.faceMaps[2], 255);
    EXPECT_EQ(p.faceShifter[2], 2);
    EXPECT_EQ(p.faceMapsChanged, 1);
    EXPECT_EQ(receiver->editor->updateMark, 1);
    EXPECT_TRUE(EditorInvariantsHold(*receiver->editor));
  }
  EXPECT_EQ(linked.first->GetPatchAt(1)->faceMaps[1], 0) << "only the listed face";

  SSystem::SArraySet<S3DMeshEditor::SelectPoint> moved;
  moved.Add({linked.item.GetPatchAt(1), 2, 0.5f});
  moved.Add({linked.item.GetPatchAt(0), 3, 1.0f});
  moved.Add({outside.get(), 1, 1.0f});
  linked.item.NotifyUpdateVertex(moved);
  // Unlike faces, a vertex of a foreign patch is passed on, with patch index -1. The points arrive
  // ordered by patch index, not as they were added. The checks pack them as patch * 10 + vertex,
  // so 12 is vertex 2 of patch 1.
  ASSERT_EQ(linked.first->noticedPoints.size(), 3u);
  const std::vector<S3DMeshEditorBridge::IndexedPoint> &got = linked.first->noticedPoints;
  EXPECT_EQ(got[0].patch, -1);
  EXPECT_EQ(got[1].patch * 10 + static_cast<int64_t>(got[1].vertex), 3);
  EXPECT_EQ(got[2].patch * 10 + static_cast<int64_t>(got[2].vertex), 12);
  EXPECT_EQ(got[2].weight, 0.5f);
  EXPECT_EQ(linked.first->noticeSender, linked.item.editor);

  linked.second->noticedPoints.clear();
  linked.item.linkEnabled = false;
  linked.item.NotifyUpdateVertex(moved);
  EXPECT_TRUE(linked.second->noticedPoints.empty());
}

// Random edits through every bridge in turn: each editor keeps its own rules after every step
// and the linked editors keep the same patches, grids, sets and seams.
TEST(MeshEditorBridge, RandomEditSequencesKeepLinkedEditorsAlikeAndWhole) {
  // Each seed starts its own generator, so a failure can be repeated in the same build from the
  // seed, step and op in its message.
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](uint64_t n) { return static_cast<uint64_t>(random() % n); };
    Linked linked;
    for (S3DMeshEditor *editor : linked.editors()) ASSERT_TRUE(editor->InsertWeightMap(0, U"w"));
    // The selection starts at 0 on an empty list, which is why the check at the end of a step lets
    // it equal the patch count.
    linked.first->object.selectedPatch = 0;
    for (int step = 0; step < 250; ++step) {
      S3DMeshEditorBridge &sender = *linked.bridges()[pick(3)];
      const uint64_t count = sender.GetPatchCount();
      // The index may lie one past the list and give no patch. The grid edits below then receive
      // null, and 1 is used for its sizes.
      Patch *patch = sender.GetPatchAt(static_cast<int64_t>(pick(count + 1)));
      const uint64_t lines = patch != nullptr ? patch->lines : 1;
      const uint64_t columns = patch != nullptr ? patch->columns : 1;
      const uint64_t op = pick(13);
      switch (op) {
        case 0: sender.AddPatch(Grid(sender, 1 + pick(4), 1 + pick(4))); break;
        case 1: sender.InsertPatchAt(pick(count + 2), Grid(sender, 1 + pick(3), 1 + pick(3))); break;
        // Only about one in three of these steps removes a patch, so lists grow on the whole and
        // later steps have patches to work on.
        case 2: if (pick(3) == 0) sender.RemovePatchAt(pick(count + 1)); break;
        case 3: sender.SwapPatchOrder(pick(count + 1), pick(count + 1)); break;
        // Positions run up to lines + 1: lines itself is still a legal insert at the end, and one
        // further must be ignored.
        case 4: sender.InsertLine(patch, pick(lines + 2), 0.25f); break;
        case 5: sender.InsertColumn(patch, pick(columns + 2), 0.75f); break;
        case 6: sender.RemoveLine(patch, pick(lines + 1)); break;
        case 7: sender.RemoveColumn(patch, pick(columns + 1)); break;
        case 8: sender.SwapLine(patch, pick(lines + 1), pick(lines + 1)); break;
        case 9:
        case 10: {
          SSystem::SArraySet<Point> points;
          for (uint64_t k = pick(4) + 1; k > 0; --k) {
            Patch *p = sender.GetPatchAt(static_cast<int64_t>(pick(count + 1)));
            if (p != nullptr) points.Add({p, pick(p->GetVertexCount() + 1)});
          }
          if (op == 9) {
            sender.ShrinkPoints(points, static_cast<uint32_t>(pick(4)));
          } else {
            sender.ChangeDegeneratedPointFlag(points, static_cast<uint32_t>(pick(4)));
          }
          break;
        }
        case 11:
          if (patch != nullptr) sender.UntiShrinkPoints({patch, pick(patch->GetVertexCount() + 1)});
          break;
        case 12: {
          SSystem::SArraySet<S3DMeshEditor::PatchFace> faces;
          if (patch != nullptr) faces.Add({patch, pick(patch->GetFaceCount() + 1)});
          sender.NotifyUpdateFace(faces);
          break;
        }
      }
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " op " + std::to_string(op);
      const std::vector<S3DMeshEditor *> editors = linked.editors();
      // Each editor is checked on its own before the comparison, because three editors broken in
      // the same way would still print alike.
      for (S3DMeshEditor *editor : editors) ASSERT_TRUE(EditorInvariantsHold(*editor)) << where;
      ASSERT_EQ(GridsOf(*editors[1]), GridsOf(*editors[0])) << where;
      ASSERT_EQ(GridsOf(*editors[2]), GridsOf(*editors[0])) << where;
      ASSERT_LT(linked.first->object.selectedPatch, static_cast<int64_t>(linked.first->GetPatchCount()) + 1) << where;
    }
  }
}
