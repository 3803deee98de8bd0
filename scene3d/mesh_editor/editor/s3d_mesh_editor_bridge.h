// An edit interface that performs every edit on its own editor and then replays it, addressed
// by patch index, on the other bridges linked to the same scene item: the item itself and its
// controllers. Several editors describing one mesh (an item's and its morph target's) so keep
// the same patches, grids and joins. Replay is one level deep: the receiving operations edit
// only their own editor.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor_interface.h"
#include "system/object/s_array_set.h"

namespace MovenaGL {

class S3DMeshEditorBridge : public S3DMeshEditorInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DMeshEditorBridge)

 public:
  // A point of a replayed edit: its patch as the index in the sending editor's list, -1 for a
  // patch not in it.
  struct IndexedPoint {
    int64_t patch;
    uint64_t vertex;
    float weight;
  };
  struct IndexedFace {
    int64_t patch;
    uint64_t face;
  };

  // One replayed edit, carrying its arguments by value; it lives for one replay.
  class Function {
   public:
    virtual ~Function() = default;
    // Calls the receiving operation of the target.
    virtual void Replay(S3DMeshEditorBridge &target) = 0;
  };

  S3DMeshEditorBridge() = default;
  ~S3DMeshEditorBridge() override = default;

  // The item whose bridges are linked (it and its controllers), or null for none.
  virtual S3DSceneComposer::ItemSerializer *GetLinkOwner() = 0;
  // Whether this bridge sends and receives replayed edits.
  virtual bool IsLinkEnabled() = 0;

  // Receiving operations: the edits as a linked bridge sends them. Patch indices name this
  // bridge's own patches; one naming none makes the edit do nothing.
  // A copy of the source without its weights (the editor gives it zero maps).
  virtual void OnAddPatch(const Patch *source);
  // A copy of the source with its weights, padded or trimmed to this editor's map count.
  virtual void OnInsertPatch(uint64_t index, const Patch *source);
  virtual void OnRemovePatch(uint64_t index);
  virtual void OnSwapPatchOrder(uint64_t first, uint64_t second);
  virtual void OnInsertLine(int64_t patch, uint64_t line, float t);
  virtual void OnInsertColumn(int64_t patch, uint64_t column, float t);
  virtual void OnRemoveLine(int64_t patch, uint64_t line);
  virtual void OnRemoveColumn(int64_t patch, uint64_t column);
  virtual void OnSwapLine(int64_t patch, uint64_t first, uint64_t second);
  // Points of this bridge's patches; those of weight 0 or below are left out.
  virtual void OnChangeDegeneratedPointFlag(const SSystem::SArraySet<SelectPoint> &points, uint32_t flag);
  virtual void OnShrinkPoints(const SSystem::SArraySet<SelectPoint> &points, uint32_t flag);
  virtual void OnUntiShrinkPoints(int64_t patch, uint64_t vertex);
  // Vertices the sender changed in place, by its patch indices; nothing here (a morph target
  // copies them from the sender).
  virtual void OnNotifyUpdateVertex(const SSystem::SArraySet<IndexedPoint> &points, const S3DMeshEditor *sender);
  // Copies each listed face's face-map and shifter byte from the sender's patch of that index.
  virtual void OnNotifyUpdateFace(const SSystem::SArraySet<IndexedFace> &faces, const S3DMeshEditor *sender);

  // Sending operations: the edit on this editor, then its replay.
  int64_t AddPatch(Patch *patch) override;
  int64_t InsertPatchAt(uint64_t index, Patch *patch) override;
  void RemovePatchAt(uint64_t index) override;
  void SwapPatchOrder(uint64_t first, uint64_t second) override;
  void InsertLine(Patch *patch, uint64_t line, float t) override;
  void InsertColumn(Patch *patch, uint64_t column, float t) override;
  void RemoveLine(Patch *patch, uint64_t line) override;
  void RemoveColumn(Patch *patch, uint64_t column) override;
  void SwapLine(Patch *patch, uint64_t first, uint64_t second) override;
  void ChangeDegeneratedPointFlag(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag) override;
  void ShrinkPoints(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag) override;
  void UntiShrinkPoints(const PatchPoint &point) override;
  void NotifyUpdateVertex(const SSystem::SArraySet<SelectPoint> &points) override;
  void NotifyUpdateFace(const SSystem::SArraySet<PatchFace> &faces) override;

  // Applies the function to the owner item and each of its controllers that is an enabled
  // bridge other than this one; nothing when this bridge is not linked.
  void CallLinkedBridges(Function &function);

  // The sending editor's index of a patch, -1 when it is not in the list.
  int64_t IndexOfOwnPatch(const S3DMeshPatchBase *patch) const;
};

inline bool operator<(const S3DMeshEditorBridge::IndexedPoint &a, const S3DMeshEditorBridge::IndexedPoint &b) {
  return a.patch != b.patch ? a.patch < b.patch : a.vertex < b.vertex;
}
inline bool operator<(const S3DMeshEditorBridge::IndexedFace &a, const S3DMeshEditorBridge::IndexedFace &b) {
  return a.patch != b.patch ? a.patch < b.patch : a.face < b.face;
}

}  // namespace MovenaGL
