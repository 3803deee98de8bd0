// A camera item: the eye is the item's position; it looks at a target with a top vector (both
// in its link frame) and carries the field of view, its stereo view records, per-view records
// of view producers and the listening parameters of sound items.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/graph/s3d_scene_pointer_list.h"

namespace MovenaGL {

// One eye's view; saved as raw bytes.
struct S3DScene::ParallaxParam {
  double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double eyeOffset[3] = {0, 0, 0};
  float screenShift[2] = {0, 0};
  float focalDeltas[2] = {0, 0};  // added to the focal distance and to the horizontal aspect
};
static_assert(sizeof(S3DScene::ParallaxParam) == 112);
static_assert(offsetof(S3DScene::ParallaxParam, screenShift) == 96);

// The right eye (view 0), then the left (view 1).
struct S3DSceneViewRecord {
  S3DScene::ParallaxParam views[2];
};
static_assert(sizeof(S3DSceneViewRecord) == 224);

struct S3DSceneViewEntry {
  const void *key;
  S3DSceneViewRecord *record;  // owned
};

// A per-view table: entries sorted by key address, records owned.
struct S3DSceneViewTable {
  S3DSceneViewEntry *entries = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};

// Frees every entry's record, empties the table and frees its storage.
void ReleaseViewRecords(S3DSceneViewTable *table);

class S3DScene::Camera : public S3DScene::Item {
  BSL_DECLARE_RUNTIME_CLASS(Camera)

 public:
  static constexpr uint32_t kBodyBytes = 476;

  Camera() { renderClass_ = 0; }
  ~Camera() override { ReleaseViewRecords(&viewTable_); }
  Camera(const Camera &) = delete;
  Camera &operator=(const Camera &) = delete;

  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  virtual const double *GetCameraPosition() { return info_.position; }
  virtual void SetCameraPosition(const double position[3]);
  virtual const double *GetCameraTarget() { return target_; }
  virtual void SetCameraTarget(const double target[3]);
  virtual const double *GetCameraTop() { return top_; }
  virtual void SetCameraTop(const double top[3]);

  // The view rotation from the eye toward the target and the eye vector, all in world terms.
  void GetViewMatrix(double matrix[9], double eye[3]);
  // Stores a copy of the record for the key.
  void SetViewRecord(const void *key, const S3DSceneViewRecord &record);
  const S3DSceneViewTable &GetViewTable() const { return viewTable_; }

  uint32_t cameraFlags_ = 0;
  double target_[3] = {0, 0, 1};
  double top_[3] = {0, -1, 0};
  double horizontalFov_ = 90.0;
  S3DSceneViewRecord viewRecords_;
  double leftEar_[3] = {-1, 0, 1};
  double rightEar_[3] = {1, 0, 1};
  double earAngleCosine_ = -1.0;
  double backVolume_ = 0.0;

 private:
  S3DSceneViewTable viewTable_;
};

}  // namespace MovenaGL
