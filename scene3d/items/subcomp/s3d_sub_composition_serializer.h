// The sub-composition item ("sub_composition"): plays live copies (instances) of another
// composition of the scene file inside this one. One main instance follows the item's time map;
// dynamic instances are handed out to scripts, bullets and instance items; instancing instances
// draw the entries that emitters and instancing controllers queue each frame. Stopped instances
// are pooled; released ones are deleted later through the scene's procedure queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "scene3d/composer/composition/s3d_composition_holder.h"
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_procedure.h"

namespace MovenaGL {

class MGLSecondaryViewProducer;

class S3DSubCompositionSerializer : public S3DSceneComposer::ItemBasicSerializer,
                                    public S3DParticleSerializer::RenderTarget,
                                    public S3DInstancingItemInterface,
                                    public S3DSceneComposer::CompositionHolder {
  BSL_DECLARE_RUNTIME_CLASS(S3DSubCompositionSerializer)

 public:
  using Composition = S3DSceneComposer::Composition;
  using CompositionInfo = S3DSceneComposer::CompositionInfo;
  class DelayRemoveInstanceProc;

  enum Index : int64_t {
    indexRefComposition = 19,
    indexCompVisible,
    indexPoolInstance,
    indexTimemapMethod,
    indexAutoStop,
    indexAutoRelease,
    indexTimemapLoop,
    indexTimemapOffset,
    indexTimemapFrame,
    indexEnd
  };
  enum TimemapMethod : int32_t { methodFrame = 0, methodTimer = 1, methodTimemap = 2 };
  // One advance follows at most this many jumps that the instance's own commands ask for.
  static constexpr int kMaxJumpsPerAdvance = 64;
  // A frame's queue holds at most this many entries (each is a whole composition drawn).
  static constexpr uint64_t kMaxQueuedInstances = 4096;
  // Instances made by all sub-composition items together, nested ones included.
  static constexpr uint64_t kMaxLiveInstances = 16384;
  // Instances built inside the building of another, on one thread.
  static constexpr uint32_t kMaxBuildDepth = 32;
  static uint64_t GetLiveInstanceCount() { return liveInstances_.load(std::memory_order_relaxed); }

  static const S3DSceneComposer::ParameterDescriptorTable kSubCompositionTable;

  S3DSubCompositionSerializer();
  ~S3DSubCompositionSerializer() override;
  S3DSubCompositionSerializer(const S3DSubCompositionSerializer &) = delete;
  S3DSubCompositionSerializer &operator=(const S3DSubCompositionSerializer &) = delete;

  // The referenced composition and its instances.
  void SetReferenceComposition(CompositionInfo *descriptor, const wchar_t *text);
  CompositionInfo *GetReferenceInfo() const { return referenceInfo_; }
  void SetCompositionVisible(bool visible);
  Composition *GetMainInstance() const { return mainInstance_; }
  // A new dynamic instance at frame 0, playing when the item is started; null without a
  // referenced composition or when the composer refuses (a composition inside itself).
  Composition *NewInstance();
  // Instances the item does not list as dynamic are ignored.
  void ReleaseInstance(Composition *instance);
  void DelayReleaseInstance(Composition *instance);
  bool IsDynamicInstance(const Composition *instance);
  uint64_t GetDynamicInstanceCount();
  uint64_t GetInstancingInstanceCount();
  // The instance drawing queue entry i of the last collection, or null.
  Composition *GetInstancingInstance(uint64_t index);
  uint64_t GetPooledInstanceCount();
  uint64_t GetPendingDeletionCount();
  uint64_t GetQueuedCount();
  // Moves the instance to the frame by the item's time map; true when the end was reached.
  bool AdvanceInstance(Composition *instance, double &frame, int32_t mode);
  double GetTimemapFrame() const { return timemapFrame_; }
  bool IsInitialized() const { return initialized_; }
  bool IsStarted() const { return started_; }

  // Instancing queue.
  void PushInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count);

  // Scene side.
  void UpdateInScene(S3DScene *scene, double elapsed) override;
  void PrepareInScene(S3DScene *scene) override;
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;
  void OnAttachRenderDevice(S3DRenderDevice *device) override;
  void OnCollectRenderResources(S3DRenderDevice *device, uint64_t flags) override;
  void OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) override;
  void OnDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;

  // Composer side.
  void ApplySequencers(int32_t mode, double position) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;
  void ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) override;
  // Heard by the controllers and every instance, pooled ones too, and recorded (one record per
  // producer, a later attach replacing the earlier) for the instances made afterwards.
  void AttachSecondaryView(S3DScene *scene, uint64_t key, MGLSecondaryViewProducer *producer) override;
  void DetachSecondaryView(S3DScene *scene, MGLSecondaryViewProducer *producer) override;
  struct SecondaryViewEntry {
    uint64_t key;
    MGLSecondaryViewProducer *producer;
    S3DScene *scene;  // null once the scene is gone
  };
  // The recorded views in attach order, copied under the lock.
  std::vector<SecondaryViewEntry> GetSecondaryViews();

  // Parameters.
  double GetRealValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneSubComposition"; }

  // Render target.
  bool GetAnimationDuration(double *seconds) override;
  int32_t GetAnimationFrameCount() override;
  void GetInverseTransformation(double matrix[9], double translation[3]) override;
  void AddParticleSprites(uint64_t count, const float *positions, const int64_t *frames, const uint32_t *colours,
                          const float *sizes, const float *orientations, const float *aspects) override;
  bool IsInstanceTarget() override { return true; }
  void AddParticleInstances(uint64_t count, const float *positions, const S3DParticleSerializer::ParticleInstance *instances,
                            const int64_t *frames, const uint32_t *colours, const float *matrices) override;

  // Instancing item: temporary instances join the queue at the time-map frame.
  void AddTemporaryInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count,
                             S3DSceneComposer::ItemSerializer *source) override;
  S3DItemInstancingSerializer *GetInstancingRecord() override { return nullptr; }

  Composition *GetHeldComposition() override { return mainInstance_; }

  using ItemBasicSerializer::GetGlobalTransformation;
  using ItemBasicSerializer::GetViewTransformation;
  using ItemBasicSerializer::GetGlobalColorEffect;

 private:
  struct QueueEntry {
    S3DInstanceMatrix matrix;
    Color3D colour;
    uint64_t frame;
  };

  // The producer is no system object, so no reference to it can empty itself when it dies: the
  // record keeps the pointer as the identity it was attached with, never calls it, and whoever
  // attached a producer detaches it before destroying it. The scene is held by a reference.
  struct SecondaryView {
    uint64_t key = 0;
    MGLSecondaryViewProducer *producer = nullptr;
    SSystem::SSmartReference<S3DScene> scene;
  };

  Composition *AcquireInstance();
  void ShowMainInstance(Composition *instance);
  void StopAndFinishInstance(Composition *instance);
  // Stops it without events of the item's state: playing and held cleared, StopItem sent.
  static void StopForPool(Composition *instance);
  void ProcessReleaseRequests(S3DScene *scene);
  // The instance at the index of a list under the lock, or null past its end.
  Composition *InstanceAt(std::vector<Composition *> &list, size_t index);
  // Every live instance (main, dynamic, instancing), copied under the lock.
  std::vector<Composition *> LiveInstances(bool withPool);
  bool QueueEntries(uint64_t count);
  void DeleteAllInstances();
  double FrameDelta(double elapsedMs) const;
  static void ApplyInstanceFrame(Composition *instance, int32_t mode, double frame);
  static void DeleteInstance(Composition *instance);

  static std::atomic<uint64_t> liveInstances_;

  // Settings.
  SSystem::SString referenceText_;
  CompositionInfo *referenceInfo_ = nullptr;
  double timemapFrame_ = 0;
  double timemapOffset_ = 0;
  double lastParentFrame_ = 0;
  int32_t timemapMethod_ = methodFrame;
  bool compVisible_ = true;
  bool poolInstance_ = true;
  bool autoStop_ = true;
  bool autoRelease_ = false;
  bool timemapLoop_ = false;
  bool initialized_ = false;
  bool started_ = false;

  // Instances, all owned.
  Composition *mainInstance_ = nullptr;
  std::vector<Composition *> dynamicInstances_;
  std::vector<Composition *> releaseRequests_;  // listed in dynamicInstances_ too
  std::vector<Composition *> pendingDeletion_;
  std::vector<Composition *> instancingInstances_;  // slots may be null
  std::vector<Composition *> pool_;
  std::vector<QueueEntry> queue_;
  double basePosition_[3] = {0, 0, 0};
  std::vector<std::unique_ptr<SecondaryView>> secondaryViews_;
  SSystem::SCriticalSection instanceLock_;
};

// Deletes, on whichever thread runs it, the instances a sub-composition released.
class S3DSubCompositionSerializer::DelayRemoveInstanceProc : public BSLObject, public SSystem::SProcedure {
  BSL_DECLARE_RUNTIME_CLASS(DelayRemoveInstanceProc)

 public:
  explicit DelayRemoveInstanceProc(std::vector<Composition *> instances) : instances_(std::move(instances)) {}
  ~DelayRemoveInstanceProc() override;
  DelayRemoveInstanceProc(const DelayRemoveInstanceProc &) = delete;
  DelayRemoveInstanceProc &operator=(const DelayRemoveInstanceProc &) = delete;

  void Execute() override;
  size_t GetCount() const { return instances_.size(); }

 private:
  std::vector<Composition *> instances_;
};

}  // namespace MovenaGL
