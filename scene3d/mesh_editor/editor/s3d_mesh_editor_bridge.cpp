// The bridge: each edit on its own editor, then the same edit by patch index on every other
// enabled bridge of the owner item.
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_bridge.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

// Carries out mesh edits on one editor and repeats them on the editors of linked bridges. A
// sending operation runs the edit locally, wraps its arguments in a small Function object and
// hands that to CallLinkedBridges, which replays it on each target through the matching On...
// operation. Patch pointers mean nothing to another editor, so most edits travel as positions in
// the patch list, and the editors must keep their patches in the same order for an index to name
// the same patch. Adding and inserting pass the source patch itself, which each target copies. The
// Function objects run synchronously and may hold references to the sender's locals.
BSL_IMPLEMENT_RUNTIME_CLASS(S3DMeshEditorBridge, "MovenaGL::S3DMeshEditorBridge", S3DMeshEditorInterface)

namespace {

using Bridge = S3DMeshEditorBridge;
using Patch = S3DMeshEditor::Patch;
using IndexedPoint = Bridge::IndexedPoint;
using IndexedFace = Bridge::IndexedFace;

// A set from sorted, unique entries: each goes on at the end.
template <class T>
void FillSortedSet(SSystem::SArraySet<T> &set, std::vector<T> &entries) {
  // Sorting comes first because std::unique drops only neighbours. Two entries count as equal when
  // neither is less than the other, so for IndexedPoint the weight plays no part: {2, 5, 0.3} and
  // {2, 5, 1.0} collapse into one, and which weight survives is unspecified.
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end(), [](const T &a, const T &b) { return !(a < b) && !(b < a); }),
                entries.end());
  for (const T &entry : entries) {
    // A negative result ends the fill, leaving the set with the smaller entries added so far.
    if (set.Add(entry) < 0) break;
  }
}

// The editor's patch of a sent index, null for -1 or one past the list.
Patch *PatchOfIndex(const S3DMeshEditor *editor, int64_t index) {
  // The sign is tested before the cast, since -1 as uint64_t would become the largest index
  // instead of a missing patch.
  return editor != nullptr && index >= 0 ? editor->GetPatch(static_cast<uint64_t>(index)) : nullptr;
}

// An editor that is an edit object keeps its selection through its own operations.
S3DMeshEditorObject *EditObjectOf(S3DMeshEditor *editor) {
  return editor != nullptr ? BSLCast<S3DMeshEditorObject>(static_cast<BSLObject *>(editor)) : nullptr;
}

// Shared by the sending and the receiving side, so an edit object goes through its own removal on
// both. With no editor the call does nothing.
void RemovePatchOf(S3DMeshEditor *editor, uint64_t index) {
  if (editor == nullptr) return;
  if (S3DMeshEditorObject *object = EditObjectOf(editor)) {
    object->RemovePatchAt(index);
  } else {
    editor->RemovePatchAt(index);
  }
}

void SwapPatchesOf(S3DMeshEditor *editor, uint64_t first, uint64_t second) {
  if (editor == nullptr) return;
  if (S3DMeshEditorObject *object = EditObjectOf(editor)) {
    object->SwapPatchOrder(first, second);
  } else if (first < editor->patches.count && second < editor->patches.count) {
    // Only the pointers trade places, so patch addresses stay valid while their indices change.
    // Both positions are checked above; with 3 patches, swapping 0 and 3 changes nothing and sets
    // no mark.
    std::swap(editor->patches.items[first], editor->patches.items[second]);
    editor->unsavedMark = 1;
  }
}

// Keeps the sender's pointer without owning it. The patch is already in the sender's list when
// this is built, and each target makes its own copy from it.
class FunctionAddPatch final : public Bridge::Function {
 public:
  explicit FunctionAddPatch(const Patch *patch) : patch_(patch) {}
  void Replay(Bridge &target) override { target.OnAddPatch(patch_); }

 private:
  const Patch *patch_;
};

class FunctionInsertPatch final : public Bridge::Function {
 public:
  FunctionInsertPatch(uint64_t index, const Patch *patch) : index_(index), patch_(patch) {}
  void Replay(Bridge &target) override { target.OnInsertPatch(index_, patch_); }

 private:
  uint64_t index_;
  const Patch *patch_;
};

// The index is the position before removal. With lists A, B, C on both sides, index 1 takes out B
// here and the target's own B there; by the time of the replay the sender's patch is already gone,
// so a pointer could not be sent.
class FunctionRemovePatch final : public Bridge::Function {
 public:
  explicit FunctionRemovePatch(uint64_t index) : index_(index) {}
  void Replay(Bridge &target) override { target.OnRemovePatch(index_); }

 private:
  uint64_t index_;
};

class FunctionSwapPatchOrder final : public Bridge::Function {
 public:
  FunctionSwapPatchOrder(uint64_t first, uint64_t second) : first_(first), second_(second) {}
  void Replay(Bridge &target) override { target.OnSwapPatchOrder(first_, second_); }

 private:
  uint64_t first_, second_;
};

// The grid edits: patch index, line or column, and what else the edit takes.
enum class GridEdit { kInsertLine, kInsertColumn, kRemoveLine, kRemoveColumn, kSwapLine };

// One class serves the five grid edits. Arguments an edit has no use for are passed as 0 and
// ignored in the switch: other_ matters only to kSwapLine, t_ only to the two insertions.
class FunctionGridEdit final : public Bridge::Function {
 public:
  FunctionGridEdit(GridEdit edit, int64_t patch, uint64_t index, uint64_t other, float t)
      : edit_(edit), patch_(patch), index_(index), other_(other), t_(t) {}
  void Replay(Bridge &target) override {
    switch (edit_) {
      case GridEdit::kInsertLine: target.OnInsertLine(patch_, index_, t_); break;
      case GridEdit::kInsertColumn: target.OnInsertColumn(patch_, index_, t_); break;
      case GridEdit::kRemoveLine: target.OnRemoveLine(patch_, index_); break;
      case GridEdit::kRemoveColumn: target.OnRemoveColumn(patch_, index_); break;
      case GridEdit::kSwapLine: target.OnSwapLine(patch_, index_, other_); break;
    }
  }

 private:
  GridEdit edit_;
  int64_t patch_;
  uint64_t index_, other_;
  float t_;
};

// The two point-set edits: the points turn into the target's patches (those whose index names
// none there are left out) and go to its receiving operation.
class FunctionPointSet final : public Bridge::Function {
 public:
  FunctionPointSet(bool shrink, const SSystem::SArraySet<IndexedPoint> &points, uint32_t flag)
      : shrink_(shrink), points_(points), flag_(flag) {}
  void Replay(Bridge &target) override {
    const S3DMeshEditor *editor = target.GetMeshEditor();
    std::vector<S3DMeshEditor::SelectPoint> list;
    list.reserve(points_.GetLength());
    for (uint32_t i = 0; i < points_.GetLength(); ++i) {
      // The lookup runs once per target, because the same index gives a different pointer in each
      // editor. A sent index of -1 also comes back as null and drops out here.
      const Patch *patch = PatchOfIndex(editor, points_[i].patch);
      if (patch != nullptr) list.push_back({patch, points_[i].vertex, points_[i].weight});
    }
    SSystem::SArraySet<S3DMeshEditor::SelectPoint> set;
    // The entries now carry the target's pointers, so the order they had by patch index may no
    // longer hold and the set is sorted afresh.
    FillSortedSet(set, list);
    if (shrink_) {
      target.OnShrinkPoints(set, flag_);
    } else {
      target.OnChangeDegeneratedPointFlag(set, flag_);
    }
  }

 private:
  bool shrink_;
  // A reference to a set local to the sending operation; it must outlive CallLinkedBridges, so
  // this object must not be stored for a later replay.
  const SSystem::SArraySet<IndexedPoint> &points_;
  uint32_t flag_;
};

class FunctionUntiShrinkPoints final : public Bridge::Function {
 public:
  FunctionUntiShrinkPoints(int64_t patch, uint64_t vertex) : patch_(patch), vertex_(vertex) {}
  void Replay(Bridge &target) override { target.OnUntiShrinkPoints(patch_, vertex_); }

 private:
  int64_t patch_;
  uint64_t vertex_;
};

// Passes the indexed points on unresolved, together with the sending editor, so that a target can
// look up the same index in both editors: the sender's patch to read from and its own to write to.
class FunctionNotifyUpdateVertex final : public Bridge::Function {
 public:
  FunctionNotifyUpdateVertex(const SSystem::SArraySet<IndexedPoint> &points, const S3DMeshEditor *sender)
      : points_(points), sender_(sender) {}
  void Replay(Bridge &target) override { target.OnNotifyUpdateVertex(points_, sender_); }

 private:
  const SSystem::SArraySet<IndexedPoint> &points_;
  const S3DMeshEditor *sender_;
};

class FunctionNotifyUpdateFace final : public Bridge::Function {
 public:
  FunctionNotifyUpdateFace(const SSystem::SArraySet<IndexedFace> &faces, const S3DMeshEditor *sender)
      : faces_(faces), sender_(sender) {}
  void Replay(Bridge &target) override { target.OnNotifyUpdateFace(faces_, sender_); }

 private:
  const SSystem::SArraySet<IndexedFace> &faces_;
  const S3DMeshEditor *sender_;
};

// Number of faces in a patch: the grid's, then one for every three entries in triangles. A grid
// size of 12 with 20 entries gives 12 + 6 = 18, the two left over counting for nothing. The sum
// stops at UINT64_MAX instead of wrapping to a small number, which would make valid face indices
// look out of range.
uint64_t FaceCountOf(const Patch &patch) {
  const uint64_t grid = patch.GetGridSize();
  const uint64_t triangles = patch.triangles.count / 3;
  return grid > UINT64_MAX - triangles ? UINT64_MAX : grid + triangles;
}

}  // namespace

int64_t S3DMeshEditorBridge::IndexOfOwnPatch(const S3DMeshPatchBase *patch) const {
  const S3DMeshEditor *editor = GetMeshEditor();
  if (editor == nullptr || patch == nullptr) return -1;
  for (uint32_t i = 0; i < editor->patches.count; ++i) {
    // The patch is converted to the base pointer before the comparison, so a point that holds only
    // a base pointer can be matched without a downcast. The scan is linear and runs once for every
    // point or face sent.
    if (static_cast<const S3DMeshPatchBase *>(editor->patches.items[i]) == patch) return i;
  }
  return -1;
}

// Runs the function at once on each linked bridge, first the owner item and then its controllers
// in order. Both ends must be enabled: this bridge is tested before the walk, each target inside
// apply. The function is reused for all targets, so Replay must leave its arguments as they were.
void S3DMeshEditorBridge::CallLinkedBridges(Function &function) {
  S3DSceneComposer::ItemSerializer *owner = GetLinkOwner();
  if (owner == nullptr || !IsLinkEnabled()) return;
  const S3DMeshEditor *own = GetMeshEditor();
  // A bridge over this very editor would take every edit twice.
  auto apply = [&](void *found) {
    auto *bridge = static_cast<S3DMeshEditorBridge *>(found);
    if (bridge == nullptr || bridge == this || !bridge->IsLinkEnabled()) return;
    // Comparing bridges is not enough, since two different bridges can answer the same editor; a
    // line inserted here would then go in a second time. Without an own editor there is nothing to
    // compare, and the replay goes ahead.
    if (own != nullptr && bridge->GetMeshEditor() == own) return;
    function.Replay(*bridge);
  };
  // The runtime cast is asked for the bridge class because the owner and the controllers are known
  // here by other types; a null result is skipped in apply.
  apply(owner->DynamicCast(BSL_RUNTIME_CLASS(S3DMeshEditorBridge)));
  for (uint64_t i = 0; i < owner->GetControllerCount(); ++i) {
    S3DSceneComposer::Controller *controller = owner->GetControllerAt(static_cast<int64_t>(i));
    if (controller != nullptr) apply(controller->DynamicCast(BSL_RUNTIME_CLASS(S3DMeshEditorBridge)));
  }
}

// Sending side.

int64_t S3DMeshEditorBridge::AddPatch(Patch *patch) {
  // The qualified call runs the plain edit on the own editor. It comes before the replay because
  // its result decides whether the patch pointer may still be read.
  const int64_t at = S3DMeshEditorInterface::AddPatch(patch);
  // A refused patch is deleted or was in the list already: nothing to repeat.
  if (at >= 0) {
    FunctionAddPatch function(patch);
    CallLinkedBridges(function);
  }
  return at;
}

int64_t S3DMeshEditorBridge::InsertPatchAt(uint64_t index, Patch *patch) {
  const int64_t at = S3DMeshEditorInterface::InsertPatchAt(index, patch);
  if (at >= 0) {
    // The requested index is sent, not the position returned in `at`, so each target editor
    // applies its own handling of that index to its own list.
    FunctionInsertPatch function(index, patch);
    CallLinkedBridges(function);
  }
  return at;
}

void S3DMeshEditorBridge::RemovePatchAt(uint64_t index) {
  // Uses the helper rather than the base operation, so an edit object removes the patch through
  // its own method. There is no result to test, and the replay goes out whatever happened here;
  // each target deals with the index by itself.
  RemovePatchOf(GetMeshEditor(), index);
  FunctionRemovePatch function(index);
  CallLinkedBridges(function);
}

void S3DMeshEditorBridge::SwapPatchOrder(uint64_t first, uint64_t second) {
  SwapPatchesOf(GetMeshEditor(), first, second);
  FunctionSwapPatchOrder function(first, second);
  CallLinkedBridges(function);
}

void S3DMeshEditorBridge::InsertLine(Patch *patch, uint64_t line, float t) {
  S3DMeshEditorInterface::InsertLine(patch, line, t);
  // A patch outside the own list is still edited through its pointer above, but is sent as -1,
  // which names no patch on any target, so the replay changes nothing there. The other grid edits
  // work the same way.
  FunctionGridEdit function(GridEdit::kInsertLine, IndexOfOwnPatch(patch), line, 0, t);
  CallLinkedBridges(function);
}

void S3DMeshEditorBridge::InsertColumn(Patch *patch, uint64_t column, float t) {
  S3DMeshEditorInterface::InsertColumn(patch, column, t);
  FunctionGridEdit function(GridEdit::kInsertColumn, IndexOfOwnPatch(patch), column, 0, t);
  CallLinkedBridges(function);
}

void S3DMeshEditorBridge::RemoveLine(Patch *patch, uint64_t line) {
  S3DMeshEditorInterface::RemoveLine(patch, line);
  FunctionGridEdit function(GridEdit::kRemoveLine, IndexOfOwnPatch(patch), line, 0, 0.0f);
  CallLinkedBridges(function);
}

void S3DMeshEditorBridge::RemoveColumn(Patch *patch, uint64_t column) {
  S3DMeshEditorInterface::RemoveColumn(patch, column);
  FunctionGridEdit function(GridEdit::kRemoveColumn, IndexOfOwnPatch(patch), column, 0, 0.0f);
  CallLinkedBridges(function);
}

void S3DMeshEditorBridge::SwapLine(Patch *patch, uint64_t first, uint64_t second) {
  S3DMeshEditorInterface::SwapLine(patch, first, second);
  // The second line travels in the function's `other` argument, and the parameter t is unused.
  FunctionGridEdit function(GridEdit::kSwapLine, IndexOfOwnPatch(patch), first, second, 0.0f);
  CallLinkedBridges(function);
}

namespace {

// The points by the sender's patch indices, weight 1, sorted and unique.
template <class IndexOf>
void IndexPoints(SSystem::SArraySet<IndexedPoint> &out, const SSystem::SArraySet<S3DMeshEditor::PatchPoint> &points,
                 IndexOf &&indexOf) {
  std::vector<IndexedPoint> list;
  list.reserve(points.GetLength());
  // Weight 1 carries the points past the weight test on the receiving side. Vertex 5 of the
  // sender's patch 2 travels as {2, 5, 1.0}, becomes {target's patch 2, 5, 1.0} in
  // FunctionPointSet, and reaches the target editor as the plain point {target's patch 2, 5}.
  // Points whose patch is not in the list all get -1 and are left out at the target.
  for (uint32_t i = 0; i < points.GetLength(); ++i) list.push_back({indexOf(points[i].patch), points[i].vertex, 1.0f});
  FillSortedSet(out, list);
}

}  // namespace

void S3DMeshEditorBridge::ChangeDegeneratedPointFlag(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag) {
  S3DMeshEditorInterface::ChangeDegeneratedPointFlag(points, flag);
  // CallLinkedBridges tests this too; leaving early saves searching the patch list for every point
  // when nothing will be sent.
  if (!IsLinkEnabled()) return;
  SSystem::SArraySet<IndexedPoint> indexed;
  // The indices are taken from this bridge's list, as the pointers in the points belong to its
  // editor.
  IndexPoints(indexed, points, [this](const S3DMeshPatchBase *patch) { return IndexOfOwnPatch(patch); });
  FunctionPointSet function(false, indexed, flag);
  CallLinkedBridges(function);
}

void S3DMeshEditorBridge::ShrinkPoints(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag) {
  S3DMeshEditorInterface::ShrinkPoints(points, flag);
  if (!IsLinkEnabled()) return;
  SSystem::SArraySet<IndexedPoint> indexed;
  IndexPoints(indexed, points, [this](const S3DMeshPatchBase *patch) { return IndexOfOwnPatch(patch); });
  // The first argument selects the receiving operation: true for OnShrinkPoints, false for
  // OnChangeDegeneratedPointFlag.
  FunctionPointSet function(true, indexed, flag);
  CallLinkedBridges(function);
}

void S3DMeshEditorBridge::UntiShrinkPoints(const PatchPoint &point) {
  S3DMeshEditorInterface::UntiShrinkPoints(point);
  if (!IsLinkEnabled()) return;
  FunctionUntiShrinkPoints function(IndexOfOwnPatch(point.patch), point.vertex);
  CallLinkedBridges(function);
}

void S3DMeshEditorBridge::NotifyUpdateVertex(const SSystem::SArraySet<SelectPoint> &points) {
  S3DMeshEditorInterface::NotifyUpdateVertex(points);
  if (!IsLinkEnabled()) return;
  std::vector<IndexedPoint> list;
  list.reserve(points.GetLength());
  for (uint32_t i = 0; i < points.GetLength(); ++i) {
    // The weights given by the caller are kept here, unlike in the two point-set edits, where
    // every point is sent with weight 1.
    list.push_back({IndexOfOwnPatch(points[i].patch), points[i].vertex, points[i].weight});
  }
  SSystem::SArraySet<IndexedPoint> indexed;
  FillSortedSet(indexed, list);
  FunctionNotifyUpdateVertex function(indexed, GetMeshEditor());
  CallLinkedBridges(function);
}

void S3DMeshEditorBridge::NotifyUpdateFace(const SSystem::SArraySet<PatchFace> &faces) {
  S3DMeshEditorInterface::NotifyUpdateFace(faces);
  if (!IsLinkEnabled()) return;
  std::vector<IndexedFace> list;
  list.reserve(faces.GetLength());
  for (uint32_t i = 0; i < faces.GetLength(); ++i) list.push_back({IndexOfOwnPatch(faces[i].patch), faces[i].face});
  SSystem::SArraySet<IndexedFace> indexed;
  FillSortedSet(indexed, list);
  // The indexed faces say only where something changed. The values stay in the sending editor, so
  // it goes along for the targets to read from.
  FunctionNotifyUpdateFace function(indexed, GetMeshEditor());
  CallLinkedBridges(function);
}

// Receiving side: own editor only, never replayed further.

void S3DMeshEditorBridge::OnAddPatch(const Patch *source) {
  S3DMeshEditor *editor = GetMeshEditor();
  if (editor == nullptr || source == nullptr) return;
  // CreatePatch ties the new patch to this editor's seam list, so the copy does not start out
  // attached to the sender's.
  Patch *patch = CreatePatch();
  if (patch == nullptr) return;
  if (!patch->CopyFrom(*source)) {
    // Until it is handed to the editor the copy belongs to this method, so a failed copy must be
    // deleted here.
    delete patch;
    return;
  }
  // Its maps come back as zeros, one per map of this editor.
  patch->weightMaps.Free();
  // The count is cleared along with the maps, so it does not go on describing maps that were just
  // freed.
  patch->weightMapCount = 0;
  // Calls the editor directly. The bridge's own InsertPatchAt would replay the edit to the linked
  // bridges again, the original sender among them.
  editor->InsertPatchAt(editor->patches.count, patch);
}

void S3DMeshEditorBridge::OnInsertPatch(uint64_t index, const Patch *source) {
  S3DMeshEditor *editor = GetMeshEditor();
  if (editor == nullptr || source == nullptr) return;
  Patch *patch = CreatePatch();
  if (patch == nullptr) return;
  if (!patch->CopyFrom(*source)) {
    delete patch;
    return;
  }
  // The weight maps are left in the copy, which is the difference from OnAddPatch; the editor
  // takes over the patch from here.
  editor->InsertPatchAt(index, patch);
}

void S3DMeshEditorBridge::OnRemovePatch(uint64_t index) { RemovePatchOf(GetMeshEditor(), index); }

void S3DMeshEditorBridge::OnSwapPatchOrder(uint64_t first, uint64_t second) {
  SwapPatchesOf(GetMeshEditor(), first, second);
}

void S3DMeshEditorBridge::OnInsertLine(int64_t patch, uint64_t line, float t) {
  S3DMeshEditor *editor = GetMeshEditor();
  Patch *target = PatchOfIndex(editor, patch);
  if (target == nullptr || line > target->lines) return;
  // A patch was found, so the editor cannot be null here: PatchOfIndex gives null for a null
  // editor.
  editor->MarkEdited();
  target->InsertLine(line, t);
}

void S3DMeshEditorBridge::OnInsertColumn(int64_t patch, uint64_t column, float t) {
  S3DMeshEditor *editor = GetMeshEditor();
  Patch *target = PatchOfIndex(editor, patch);
  if (target == nullptr || column > target->columns) return;
  editor->MarkEdited();
  target->InsertColumn(column, t);
}

void S3DMeshEditorBridge::OnRemoveLine(int64_t patch, uint64_t line) {
  S3DMeshEditor *editor = GetMeshEditor();
  Patch *target = PatchOfIndex(editor, patch);
  if (target == nullptr || line > target->lines) return;
  editor->MarkEdited();
  target->RemoveLine(line);
}

void S3DMeshEditorBridge::OnRemoveColumn(int64_t patch, uint64_t column) {
  S3DMeshEditor *editor = GetMeshEditor();
  Patch *target = PatchOfIndex(editor, patch);
  if (target == nullptr || column > target->columns) return;
  editor->MarkEdited();
  target->RemoveColumn(column);
}

void S3DMeshEditorBridge::OnSwapLine(int64_t patch, uint64_t first, uint64_t second) {
  S3DMeshEditor *editor = GetMeshEditor();
  Patch *target = PatchOfIndex(editor, patch);
  // Both lines must be in range before either is touched, so a swap is done whole or not at all.
  if (target == nullptr || first > target->lines || second > target->lines) return;
  editor->MarkEdited();
  target->SwapLine(first, second);
}

namespace {

// The points of weight above 0 as a point set.
void WeightedPoints(SSystem::SArraySet<S3DMeshEditor::PatchPoint> &out,
                    const SSystem::SArraySet<S3DMeshEditor::SelectPoint> &points) {
  std::vector<S3DMeshEditor::PatchPoint> list;
  list.reserve(points.GetLength());
  for (uint32_t i = 0; i < points.GetLength(); ++i) {
    // Weights 1.0, 0 and 0.25 keep the first and third points. A NaN weight fails the comparison
    // too and is left out.
    if (points[i].weight > 0.0f) list.push_back({points[i].patch, points[i].vertex});
  }
  FillSortedSet(out, list);
}

}  // namespace

void S3DMeshEditorBridge::OnChangeDegeneratedPointFlag(const SSystem::SArraySet<SelectPoint> &points, uint32_t flag) {
  S3DMeshEditor *editor = GetMeshEditor();
  if (editor == nullptr) return;
  SSystem::SArraySet<PatchPoint> set;
  WeightedPoints(set, points);
  // The set goes over as data and length, the form this editor operation takes. It may be empty
  // when no weight was above 0.
  editor->ChangeDegeneratedPointFlag(set.GetData(), set.GetLength(), flag);
}

void S3DMeshEditorBridge::OnShrinkPoints(const SSystem::SArraySet<SelectPoint> &points, uint32_t flag) {
  S3DMeshEditor *editor = GetMeshEditor();
  if (editor == nullptr) return;
  SSystem::SArraySet<PatchPoint> set;
  WeightedPoints(set, points);
  editor->ShrinkPoints(set, flag);
}

void S3DMeshEditorBridge::OnUntiShrinkPoints(int64_t patch, uint64_t vertex) {
  S3DMeshEditor *editor = GetMeshEditor();
  const Patch *target = PatchOfIndex(editor, patch);
  // The editor is dereferenced only after a patch was found in it, which rules out null.
  if (target != nullptr) editor->UntiShrinkPoints(PatchPoint{target, vertex});
}

// The editor is not even marked as edited here, unlike in OnNotifyUpdateFace; an override that
// copies vertices has to do that itself.
void S3DMeshEditorBridge::OnNotifyUpdateVertex(const SSystem::SArraySet<IndexedPoint> &, const S3DMeshEditor *) {}

void S3DMeshEditorBridge::OnNotifyUpdateFace(const SSystem::SArraySet<IndexedFace> &faces, const S3DMeshEditor *sender) {
  S3DMeshEditor *editor = GetMeshEditor();
  if (editor == nullptr) return;
  // A null sender skips the loop altogether, yet the editor is still marked at the end.
  for (uint32_t i = 0; sender != nullptr && i < faces.GetLength(); ++i) {
    Patch *own = PatchOfIndex(editor, faces[i].patch);
    const Patch *from = PatchOfIndex(sender, faces[i].patch);
    const uint64_t face = faces[i].face;
    // The same face index is used on both patches, so it has to exist in each. A face that fails
    // is skipped alone and the rest are still copied.
    if (own == nullptr || from == nullptr || face >= FaceCountOf(*own) || face >= FaceCountOf(*from)) continue;
    // The sender's bytes are read only where it holds them.
    if (face >= from->faceMaps.count || face >= from->faceShifter.count) continue;
    // The face is below from->faceMaps.count at this point, so the index stays within the range of
    // an array the sender really holds.
    const uint32_t at = static_cast<uint32_t>(face);
    // The target's arrays may be shorter than its face count, so they grow just far enough: with 4
    // entries and face 6, the length becomes 7. If either array cannot grow, the face is skipped
    // before any byte is written.
    if (own->faceMaps.count <= at && !own->faceMaps.SetLength(at + 1)) continue;
    if (own->faceShifter.count <= at && !own->faceShifter.SetLength(at + 1)) continue;
    own->faceMaps[at] = from->faceMaps[at];
    own->faceShifter[at] = from->faceShifter[at];
    // Set on the patch only once a face was really copied, so patches whose faces were all skipped
    // keep their flags.
    own->geometryChanged = own->faceMapsChanged = own->changed = 1;
  }
  // Runs even if every face was skipped or the list was empty.
  editor->MarkEdited();
}

}  // namespace MovenaGL
