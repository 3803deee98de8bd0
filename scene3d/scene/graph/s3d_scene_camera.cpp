/*
 * Places a camera in the world, keeps view records by key, and saves and loads the camera's
 * fields. The eye lives in the base item's position, while target and top are the camera's own,
 * and GetViewMatrix carries all three through the item's link frame before building the view.
 * Saving and loading run the base item's part first and then go through the camera's fields in one
 * shared order. The table of keyed records is not part of that stream.
 */
#include "scene3d/scene/graph/s3d_scene_camera.h"

#include <cstdlib>
#include <cstring>

#include "common/movenagl/render/context/s3d_camera.h"
#include "system/file/s_file_interface.h"

namespace MovenaGL {

namespace {

BSLObject *CreateCamera() { return static_cast<MGLObject *>(new S3DScene::Camera); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::Camera, "MovenaGL::S3DScene::Camera", CreateCamera, S3DScene::Item)

void ReleaseViewRecords(S3DSceneViewTable *table) {
  for (uint32_t i = 0; i < table->count; ++i) delete table->entries[i].record;
  std::free(table->entries);
  table->entries = nullptr;
  table->count = table->capacity = 0;
}

void S3DScene::Camera::SetCameraPosition(const double position[3]) {
  std::memcpy(info_.position, position, sizeof info_.position);
}

void S3DScene::Camera::SetCameraTarget(const double target[3]) { std::memcpy(target_, target, sizeof target_); }

void S3DScene::Camera::SetCameraTop(const double top[3]) { std::memcpy(top_, top, sizeof top_); }

void S3DScene::Camera::GetViewMatrix(double matrix[9], double eye[3]) {
  double l[9], o[3];
  GetLinkTransformation(l, o);
  double target[3], position[3], top[3];
  SceneApply(target, l, GetCameraTarget());
  SceneApply(position, l, GetCameraPosition());
  SceneApply(top, l, GetCameraTop());
  // Only the two points take the link offset; top is a direction, so it is rotated but not moved.
  for (int i = 0; i < 3; ++i) {
    target[i] += o[i];
    position[i] += o[i];
  }
  mglMakeCameraAngleVector(eye, matrix, target, position, top);
}

void S3DScene::Camera::SetViewRecord(const void *key, const S3DSceneViewRecord &record) {
  uint32_t lo = 0, hi = viewTable_.count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    // Compared as integers because ordering unrelated pointers with < is unspecified.
    if (reinterpret_cast<uintptr_t>(viewTable_.entries[mid].key) < reinterpret_cast<uintptr_t>(key))
      lo = mid + 1;
    else
      hi = mid;
  }
  // lo is now the first entry whose key is not below the wanted one: the match if there is one,
  // otherwise the place to insert.
  S3DSceneViewEntry *entry = lo < viewTable_.count && viewTable_.entries[lo].key == key ? &viewTable_.entries[lo] : nullptr;
  if (entry == nullptr) {
    if (viewTable_.count == viewTable_.capacity) {
      // Grows by half, rounded to a multiple of 8: 8 becomes 16, then 24, then 40. From 0 this
      // yields 0, and the next line raises it to 8.
      uint64_t grown = (uint64_t{viewTable_.capacity} + viewTable_.capacity / 2 + 7) & ~uint64_t{7};
      if (grown < uint64_t{viewTable_.count} + 1) grown = (uint64_t{viewTable_.count} + 8) & ~uint64_t{7};
      if (grown > UINT32_MAX) return;
      void *bigger = std::realloc(viewTable_.entries, grown * sizeof(S3DSceneViewEntry));
      // realloc leaves the old block alone on failure, so the table stays intact and the new
      // record is dropped.
      if (bigger == nullptr) return;
      viewTable_.entries = static_cast<S3DSceneViewEntry *>(bigger);
      viewTable_.capacity = static_cast<uint32_t>(grown);
    }
    std::memmove(viewTable_.entries + lo + 1, viewTable_.entries + lo,
                 (viewTable_.count - lo) * sizeof(S3DSceneViewEntry));
    viewTable_.entries[lo] = S3DSceneViewEntry{key, nullptr};
    ++viewTable_.count;
    entry = &viewTable_.entries[lo];
  }
  // A known key keeps its record's address and only the contents are overwritten.
  if (entry->record == nullptr) entry->record = new S3DSceneViewRecord;
  *entry->record = record;
}

int32_t S3DScene::Camera::SaveObject(SSystem::SFileInterface *stream) {
  if (Item::SaveObject(stream) != 0) return 1;
  auto put = [stream](const void *data, uint64_t size) { return stream->Write(data, size) == size; };
  // Raw bytes in a fixed order, 348 in all after the item's part; LoadObject must match it piece
  // for piece.
  if (!put(target_, 24) || !put(top_, 24) || !put(&cameraFlags_, 4) || !put(&horizontalFov_, 8) ||
      !put(&viewRecords_, sizeof viewRecords_) || !put(leftEar_, 24) || !put(rightEar_, 24) ||
      !put(&earAngleCosine_, 8) || !put(&backVolume_, 8))
    return 1;
  return 0;
}

int32_t S3DScene::Camera::LoadObject(SSystem::SFileInterface *stream) {
  if (Item::LoadObject(stream) != 0) return 1;
  // Each piece arrives whole or leaves its field as it was.
  auto get = [stream](void *field, uint64_t size) {
    // Sized for the largest piece, the 224-byte pair of views; a bigger field would need a bigger
    // buffer.
    uint8_t piece[sizeof(S3DSceneViewRecord)];
    if (stream->Read(piece, size) != size) return false;
    std::memcpy(field, piece, size);
    return true;
  };
  if (!get(target_, 24) || !get(top_, 24) || !get(&cameraFlags_, 4) || !get(&horizontalFov_, 8) ||
      !get(&viewRecords_, sizeof viewRecords_) || !get(leftEar_, 24) || !get(rightEar_, 24) ||
      !get(&earAngleCosine_, 8) || !get(&backVolume_, 8))
    return 1;
  return 0;
}

}  // namespace MovenaGL
