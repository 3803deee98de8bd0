// The sub-composition instance item ("subcomp_instance"): while its "create" flag is on it keeps
// one dynamic instance of a sub-composition item of its composition alive, at its own place and
// colour, recreating it when it ends up to a limit. The instance stays the target item's.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DSubCompositionSerializer;

class S3DSubCompInstanceSerializer : public S3DSceneComposer::ItemBasicSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DSubCompInstanceSerializer)

 public:
  using Composition = S3DSceneComposer::Composition;

  enum Index : int64_t { indexSubComp = 19, indexCreate, indexForceRelease, indexTrackPosition, indexRecreateLimit, indexEnd };

  static const S3DSceneComposer::ParameterDescriptorTable kSubCompInstanceTable;

  S3DSubCompInstanceSerializer();
  ~S3DSubCompInstanceSerializer() override;
  S3DSubCompInstanceSerializer(const S3DSubCompInstanceSerializer &) = delete;
  S3DSubCompInstanceSerializer &operator=(const S3DSubCompInstanceSerializer &) = delete;

  // The referenced item when it is a sub-composition item, else null.
  S3DSubCompositionSerializer *GetTargetItem();
  // The instance while the target still lists it, else null (a stale pointer is only compared).
  Composition *GetInstance();
  uint64_t GetCreatedCount() const { return createdCount_; }

  void UpdateInScene(S3DScene *scene, double elapsed) override;
  void ProgressFrame(int32_t mode, double position) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;
  void ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) override;

  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

 private:
  void ResolveTarget();
  void ReleaseHeldInstance();
  void PlaceInstance(Composition *instance);

  SSystem::SString targetPath_;
  SSystem::SSyncReference target_;
  Composition *instance_ = nullptr;  // the target's; never followed unless it lists it
  bool create_ = true;
  bool forceRelease_ = false;
  bool trackPosition_ = true;
  int32_t recreateLimit_ = 0;
  uint64_t createdCount_ = 0;
};

}  // namespace MovenaGL
