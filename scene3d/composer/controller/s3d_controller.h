// The base of the behaviours attached to one scene item: its own described parameters, the
// controller element of scene files, and the frame and render hooks the item drives.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/composer/parameter/s3d_parameter_descriptor_array.h"
#include "scene3d/composer/parameter/s3d_parameter_property.h"

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

class MGLSecondaryViewProducer;
class S3DRenderBufferInterface;
class S3DRenderContextInterface;
class S3DRenderDevice;
class S3DScene;

class S3DSceneComposer::Controller : public S3DSceneComposer::ParameterProperty {
  BSL_DECLARE_RUNTIME_CLASS(Controller)

 public:
  enum Flag : uint64_t {
    flagRenderEvent = 0x1,
    flagRenderCollision = 0x2,
    flagRenderModel = 0x4,
    flagAroundRenderModel = 0x8,
    flagProgressWhileIgnored = 0x10,
    flagDisabled = 0x100,
  };
  // The extra render classes live in the upper half of the flags.
  static constexpr uint32_t kRenderClassShift = 32;

  // `tagName` is static text the controller never frees.
  explicit Controller(const wchar_t *tagName);
  ~Controller() override;

  ItemSerializer *GetOwner() const { return owner_; }
  void SetOwner(ItemSerializer *owner) { owner_ = owner; }
  // Scripts change the flags on their own threads while the item reads them every frame.
  uint64_t GetFlags() const { return flags_.load(std::memory_order_relaxed); }
  void SetFlags(uint64_t flags) { flags_.store(flags, std::memory_order_relaxed); }
  // set | (flags & ~clear) as one step, so two threads changing different bits lose neither;
  // the new flags.
  uint64_t ModifyFlags(uint64_t set, uint64_t clear) {
    uint64_t old = flags_.load(std::memory_order_relaxed);
    while (!flags_.compare_exchange_weak(old, set | (old & ~clear), std::memory_order_relaxed)) {
    }
    return set | (old & ~clear);
  }
  bool IsDisabled() const { return (GetFlags() & flagDisabled) != 0; }

  uint64_t GetParameterCount() const override { return descriptors_.GetCount(); }
  const ParameterDescriptor *GetParameterDescriptor(int64_t index) const override {
    return descriptors_.At(index);
  }
  int64_t FindParameter(const wchar_t *key) const override { return descriptors_.Find(key); }
  // Cuts the table back to the descriptors 0..index, for classes that add run-time ones.
  void ExtendParameterTable(int64_t index) { ExtendOwnedParameterTable(descriptors_, index); }
  // Appends one run-time descriptor behind the table; its texts must outlive it.
  void AppendRuntimeParameter(const ParameterDescriptor &descriptor) { descriptors_.Append(descriptor); }

  // The reader and writer arguments are handed on by the item for classes that use them.
  virtual uint32_t ReadXML(S3DSceneComposer *composer, void *reader, const SSystem::SXMLDocument &element);
  virtual uint32_t WriteXML(void *writer, SSystem::SXMLDocument &element, bool withSequence);
  // Modes 0 and 1 (continuous playback) apply only tracks with keyframes; 2 and up all.
  virtual void ApplySequencers(int32_t mode, double position);
  virtual const wchar_t *GetTagName() const { return tagName_; }
  virtual uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request);

  virtual int32_t OnInitialize(void * /*argument*/, ItemSerializer * /*item*/, void * /*a*/, void * /*b*/) {
    return 0;
  }
  virtual void OnFinish(void * /*argument*/, ItemSerializer * /*item*/, void * /*a*/) {}
  virtual void OnExtendNotify(const wchar_t * /*notification*/, void * /*a*/, void * /*b*/, void * /*c*/) {}
  virtual void PrepareFrame(S3DScene * /*scene*/, ItemSerializer * /*item*/, double /*elapsedMs*/) {}
  virtual void ProgressFrame(ItemSerializer * /*item*/, int32_t /*mode*/, double /*position*/) {}
  virtual void OnAttachRenderDevice(S3DRenderDevice * /*device*/) {}
  virtual void OnPrepareToRender(void * /*x*/, void * /*y*/) {}
  virtual void OnRenderEvent(void * /*x*/, void * /*y*/, ItemSerializer * /*item*/) {}
  virtual void OnRenderCollision(void * /*x*/, ItemSerializer * /*item*/, S3DRenderBufferInterface * /*collision*/) {}
  virtual void OnRenderModel(S3DRenderContextInterface * /*context*/, int32_t /*phase*/, ItemSerializer * /*item*/,
                             void * /*x*/, void * /*y*/) {}
  virtual void OnBeforeRenderModel(S3DRenderContextInterface * /*context*/, int32_t /*phase*/,
                                   ItemSerializer * /*item*/, void * /*x*/, void * /*y*/) {}
  virtual void OnAfterRenderModel(S3DRenderContextInterface * /*context*/, int32_t /*phase*/,
                                  ItemSerializer * /*item*/, void * /*x*/, void * /*y*/) {}
  virtual void OnAttached(ItemSerializer * /*item*/, void * /*argument*/) {}
  virtual void OnDetached(ItemSerializer * /*item*/, void * /*argument*/) {}
  // A further view of the scene (a second eye, a capture) now draws the item, or no longer
  // does. The producer is an identity only; null stands for a view without one.
  virtual void OnAttachSecondaryView(S3DScene * /*scene*/, ItemSerializer * /*item*/, uint64_t /*key*/,
                                     MGLSecondaryViewProducer * /*producer*/) {}
  virtual void OnDetachSecondaryView(S3DScene * /*scene*/, ItemSerializer * /*item*/,
                                     MGLSecondaryViewProducer * /*producer*/) {}

  // Values live in the tracks' defaults; without a track the Parameter defaults answer and
  // setters change nothing.
  Matrix3 GetMatrixValue(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  PoseValue GetPoseValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  void SetPoseValue(int64_t index, const PoseValue &value) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  const wchar_t *GetScriptClassName() const override;
  S3DModelPoseLibrary *GetPoseLibrary() override;

  uint64_t GetKeptElementCount() const { return kept_.size(); }

 protected:
  void AppendParameter(const ParameterDescriptor &descriptor) { descriptors_.Append(descriptor); }
  S3DModelPose *GetOwnerPoseAs(const wchar_t *name) override;
  const wchar_t *GetOwnerPoseIdentityOf(const S3DModelPose *pose) override;

  std::atomic<uint64_t> flags_{0};

 private:
  const wchar_t *tagName_;
  ItemSerializer *owner_ = nullptr;
  ParameterDescriptorArray descriptors_;
  std::vector<std::unique_ptr<SSystem::SXMLDocument>> kept_;
  SSystem::SString poseName_;  // the owner's answer to a pose identity lookup
};

}  // namespace MovenaGL
