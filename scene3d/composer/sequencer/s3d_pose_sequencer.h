// The track of a pose parameter: each keyframe names a pose (text) and holds the pose value
// resolved from it. Poses come from the owner's shared pose library or from the track's own
// stock, which keeps private poses such as baked blends and is saved with the track.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/composer/parameter/s3d_held_pose_value.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DSceneComposer::PoseSequencer : public S3DSceneComposer::Sequencer {
  BSL_DECLARE_RUNTIME_CLASS(PoseSequencer)

 public:
  // How an owner reports its shared pose library; installed by the layer that defines owners.
  using OwnerPoseLibraryLookup = S3DModelPoseLibrary *(*)(BSLObject *owner);
  static void SetOwnerPoseLibraryLookup(OwnerPoseLibraryLookup lookup);

  PoseSequencer();
  ~PoseSequencer() override;

  const wchar_t *GetStringValue(int64_t index) override;
  PoseValue GetPoseValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  void SetPoseValue(int64_t index, const PoseValue &value) override;
  void InsertKeyFrame(int64_t index, const KeyFrame &keyframe) override;
  void RemoveKeyFrame(int64_t index) override;
  void SwapKeyFrame(int64_t a, int64_t b) override;
  uint32_t ReadXML(const SSystem::SXMLDocument &element, int32_t type) override;
  uint32_t WriteXML(SSystem::SXMLDocument &element, int32_t type, bool withFrameTable) override;
  PoseValue GetFramePose(double frame) override;
  Sequencer *Duplicate() const override;
  void BindOwnerResources(BSLObject *owner) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *owner, uint32_t request) override;
  // "A[,a[,B[,b[,w]]]]" against the stock and the libraries it reaches.
  virtual PoseValue ParsePoseValue(const wchar_t *text);

  S3DModelPoseLibrary &GetPoseStock() { return stock_; }

 private:
  PoseSequencer(const PoseSequencer &other);
  PoseValue ParseText(const wchar_t *text, bool full) const;
  SSystem::SString *TextOf(int64_t index);
  bool IsStockPose(const S3DModelPose *pose) const;
  // Removes the stock pose named by the text up to its first comma.
  void RemoveStockPoseNamedBy(const SSystem::SString &text);
  // The stock pose named by the text up to its first comma, or null.
  S3DModelPose *StockPoseNamedBy(const SSystem::SString &text) const;
  bool IsNamedElsewhere(const SSystem::SString &text, int64_t except) const;
  SSystem::SString NewStockId();
  // Drops stock poses that no keyframe refers to or names.
  void PruneStock();

  std::vector<std::unique_ptr<SSystem::SString>> texts_;
  std::vector<S3DHeldPoseValue> poses_;
  S3DHeldPoseValue own_;
  S3DModelPoseLibrary stock_;
  uint32_t idState_ = 0;
};

}  // namespace MovenaGL
