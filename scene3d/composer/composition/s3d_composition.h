// One live composition: the root space of the tree a composer builds from a descriptor. It owns
// the objects of its tree that have an id, plays its frames, can be linked into an item of
// another composition, and hands its descriptor's screen settings to the scene it is shown in.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "scene3d/composer/composition/s3d_composition_clock.h"
#include "scene3d/composer/composition/s3d_object_id_index.h"
#include "scene3d/composer/composition/s3d_script_instance_ref.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/s_critical_section.h"

namespace SSystem {
class SStringArray;
}

namespace MovenaGL {

class S3DRenderDevice;
class S3DSceneDebugOutput;

class S3DSceneComposer::Composition : public S3DSceneComposer::SpaceSerializer,
                                      private S3DSceneComposer::CompositionClock::Frames {
  BSL_DECLARE_RUNTIME_CLASS(Composition)

 public:
  // Compositions nest at most this deep (a composition playing one that plays one ...).
  static constexpr uint32_t kMaxNesting = 256;

  // `parent` is the composition this one is built inside, or null; neither is owned.
  Composition(S3DSceneComposer *composer, Composition *parent, CompositionInfo *descriptor,
              int32_t skipReservedIDs);
  ~Composition() override;

  S3DSceneComposer *GetComposer() const { return composer_; }
  Composition *GetParentComposition() const { return parent_; }
  CompositionInfo *GetDescriptor() const;
  // How many compositions enclose this one.
  uint32_t GetNesting() const { return nesting_; }

  // The tree. An object with an id is owned by the index, one without by its parent's list.
  void AddChildObject(SpaceSerializer *parent, ItemSerializer *object, const wchar_t *id) override;
  void MakeUniqueID(SSystem::SString &id) const { index_.MakeUniqueID(id); }
  // 0 when the object was found and destroyed, 1 when neither the index nor the parent held it
  // (it is then left alone). Asked for while one of the composition's passes calls out to its
  // items (see PassScope), where the object or its parent may be the one called, the removal is
  // queued instead (QueueChildRemoval) and 0 answered for what the tree holds.
  uint32_t RemoveChildObject(SpaceSerializer *parent, ItemSerializer *object);
  // Whether one of the composition's passes is in progress.
  bool IsDispatching() const { return dispatching_.load(std::memory_order_acquire) != 0; }
  // Removal at the start of the next pass (once per parent and object).
  void QueueChildRemoval(SpaceSerializer *parent, ItemSerializer *object);
  // Leaves objects that this tree does not hold (any more) alone.
  void ApplyChildRemoval(SpaceSerializer *parent, ItemSerializer *object);
  uint64_t GetPendingRemovalCount();
  const ObjectIDIndex &GetIndex() const { return index_; }

  // Paths: ids joined by backslashes; a leading backslash looks in the enclosing composition
  // first. Null for anything missing.
  BSLObject *FindItemByPath(const wchar_t *path);
  // A space of the index, or the bone of a model item ("id@bone").
  S3DScene::Space *FindItemInIndex(const wchar_t *path);
  // Appends the paths of the indexed objects of the class, nested compositions included.
  void ListItemIDs(SSystem::SStringArray &list, const BSLClassRecord *cls, const wchar_t *prefix);
  void CollectObjectsOfClass(std::vector<BSLObject *> &objects, const BSLClassRecord *cls);

  // The scene and the frame.
  S3DScene *GetScene() override;
  void ApplyLinkTransformation(double matrix[9], double position[3]) override;
  double *GetGlobalPosition(double position[3]) override;
  void GetViewTransformation(double matrix[9], double position[3], S3DScene::Space *target) override;
  void Update(S3DScene *scene, uint32_t elapsed) override;
  void CommitChanges() override;
  bool IsCompositionRoot() const override { return true; }
  void GetItemLinkTransformation(Matrix3 &m, Vector3 &v) override;
  void GetGlobalTransformation(Matrix3 &m, Vector3 &v) override;
  uint32_t GetGlobalColorEffect(S3DSceneColorPair &pair) override;
  bool SkipsReservedChildIDs() const override { return parent_ != nullptr || skipReservedIDs_ != 0; }
  void ApplySpaceSequencers(int32_t mode, double position) override;
  void ProgressFrame(int32_t mode, double position) override;
  // Externally driven, while the timeline is paused: the tree's own update over the
  // milliseconds at the frame the clock stands at, as the clock's tick updates it then, with no
  // track applied anew.
  void UpdateHeldFrame(uint32_t elapsedMs);
  void ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) override;
  void AttachSecondaryView(S3DScene *scene, uint64_t key, MGLSecondaryViewProducer *producer) override;
  void DetachSecondaryView(S3DScene *scene, MGLSecondaryViewProducer *producer) override;
  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneComposition"; }
  virtual S3DSceneDebugOutput *GetDebugOutput() { return debugOutput_; }
  void ApplyInitialState() override;

  using SpaceSerializer::GetGlobalColorEffect;
  using SpaceSerializer::GetViewTransformation;

  // The descriptor's projection scaled to the target, its scene settings and default camera.
  void ApplyToScene(S3DScene *scene, uint32_t width, uint32_t height);
  void PrepareToRender(S3DRenderDevice *device, S3DScene *scene, uint64_t flags);

  // Playback.
  void InitializeItems(S3DScene *scene);
  void Play();
  void Stop();
  void Finish();
  void Pause() { clock_.Pause(); }
  void Restart() { clock_.Restart(); }
  void PostTimelineFrame(double frame) { clock_.PostTimelineFrame(frame); }
  bool IsPlaying() const { return clock_.IsPlaying(); }
  bool IsPaused() const { return clock_.IsPaused(); }
  bool IsFinished() const { return clock_.IsFinished(); }
  double GetCurrentFrame() const { return clock_.GetCurrentFrame(); }
  CompositionClock &GetClock() { return clock_; }

  // What the items and bindings that play compositions set.
  void SetDebugOutput(S3DSceneDebugOutput *output) { debugOutput_ = output; }
  // Set, timeline commands of the scene file are dropped instead of run.
  bool IsCommandSuppressed() const { return commandSuppressed_.load(std::memory_order_relaxed); }
  void SetCommandSuppressed(bool on) { commandSuppressed_.store(on, std::memory_order_relaxed); }
  // Set by whoever shows the composition; a nested composition takes it from the one it is
  // made in. Items skip their start-up warnings in a passive composition.
  bool IsPassive() const { return passive_ != 0; }
  void SetPassive(bool on) { passive_ = on ? 1 : 0; }
  void SetLinkItem(S3DScene::Item *item);
  S3DScene::Item *GetLinkItem() const { return linkItem_.Get(); }
  // The editing application's host (not owned), else the enclosing composition's; none at run time.
  void SetEditHost(EditHost *host) { editHost_ = host; }
  EditHost *GetEditHost() const { return editHost_ != nullptr || parent_ == nullptr ? editHost_ : parent_->GetEditHost(); }
  S3DScene *GetAttachedScene() const { return scene_; }

  // The one script object kept with the composition (released with it). The holder takes the
  // value, made by its language; the value held before is released after the new one is in,
  // outside the lock, since releasing may run script code.
  void SetScriptInstance(Sorvath::LValue *value);
  // Runs read(const ScriptInstanceRef &) while no other thread can change the holder.
  template <class Read>
  void ReadScriptInstance(Read read) {
    SSystem::SCriticalSection::ScopedLock hold(&userObjectLock_);
    read(static_cast<const ScriptInstanceRef &>(userObject_));
  }

 private:
  struct PendingRemoval {
    SpaceSerializer *parent;
    ItemSerializer *object;
    S3DScene::Space *space;
  };

  // Frames of the clock (its progress is the composition's ProgressFrame).
  void ApplyFrame(int32_t mode, double frame) override { ApplySpaceSequencers(mode, frame); }
  void FrameChanged() override;
  void UpdateSpace(uint32_t elapsedMs) override;
  // The tree's update over the milliseconds on the scene the composition is in, if any.
  void UpdateOnScene(uint32_t elapsedMs);

  // Bounds the climbs and descents of one path lookup.
  static constexpr uint32_t kMaxPathSteps = 4096;
  BSLObject *FindPath(const wchar_t *path, uint32_t &steps);
  struct NestedWalk;
  void ListItemIDsIn(SSystem::SStringArray &list, const BSLClassRecord *cls, const wchar_t *prefix, NestedWalk &walk);
  void CollectObjectsIn(std::vector<BSLObject *> &objects, const BSLClassRecord *cls, NestedWalk &walk);
  CompositionClock::Timing Timing() const;
  void ApplyPendingRemovals();
  // The removals naming the object, or a parent or object of the subtree destroyed with it.
  void ForgetPendingRemovalsWithin(ItemSerializer *object);
  // Unlinks the object from the parent's space (as child space or as item), and from the
  // space really holding it when this tree holds it.
  static void Detach(SpaceSerializer *parent, ItemSerializer *object, bool held);
  // Every space of this tree, each once, this first: reachable from the root, indexed (a
  // script may have taken one out of its parent), owned or waiting for deletion by one of those.
  std::vector<S3DScene::Space *> HeldSpaces();
  // Takes the objects out of every list of every space this tree holds, wherever a script
  // put them (several spaces, or one space twice): none may keep a pointer to what goes.
  void DetachEverywhere(const std::vector<ItemSerializer *> &objects);
  // Whether the index or the parent's list of owned children holds the object.
  bool HoldsChild(SpaceSerializer *parent, ItemSerializer *object) const;
  // The sub-composition item this composition is linked into, or null.
  S3DScene::Item *HolderItem() const;
  // Whether the link frame starts from the link item.
  bool LinkFrameFromItem(double matrix[9], double position[3]);

  S3DSceneComposer *composer_;
  Composition *parent_;
  SSystem::SSmartReference<CompositionInfo> descriptor_;
  SSystem::SSmartReference<S3DScene::Item> linkItem_;
  EditHost *editHost_ = nullptr;
  S3DScene *scene_ = nullptr;
  S3DScene *updateScene_ = nullptr;  // the scene of the update running
  S3DSceneDebugOutput *debugOutput_ = nullptr;
  std::atomic<bool> commandSuppressed_{false};
  uint8_t passive_ = 0;
  int32_t skipReservedIDs_;
  uint32_t nesting_ = 0;
  ObjectIDIndex index_;
  CompositionClock clock_;
  SSystem::SCriticalSection removalLock_;
  std::vector<PendingRemoval> pendingSpaces_;
  std::vector<PendingRemoval> pendingItems_;
  // Objects taken over by a removal at an update: detached, alive until the composition goes.
  std::vector<MGLObject *> takenOver_;
  SSystem::SCriticalSection userObjectLock_;
  ScriptInstanceRef userObject_;
  // The composition's passes in progress (any thread).
  std::atomic<uint32_t> dispatching_{0};
  class PassScope;
  void NotifyControllers(const wchar_t *text);
};

}  // namespace MovenaGL
