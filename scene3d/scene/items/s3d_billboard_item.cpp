/*
 * Draws an item's quads by bringing the camera's axes into the item's frame and handing the entry
 * arrays to the mesh shaper, and saves and loads those arrays. The position array alone decides
 * how many entries there are; the others run parallel to it. The image is held by pointer but
 * stored by name, so saving and loading both need a current MGLObjectSavingMapper. SaveObject and
 * LoadObject must go through the fields in the same order, since nothing in the stream marks them.
 */
#include "scene3d/scene/items/s3d_billboard_item.h"

#include <cstring>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_stream.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/file/s_file_interface.h"

namespace MovenaGL {

namespace {

BSLObject *CreateBillboardItem() { return static_cast<MGLObject *>(new S3DScene::BillboardItem); }

// The stored count is in entries, not values: eight floats at four per entry are written as 2,
// followed by 32 bytes in their in-memory form.
template <class T>
bool WriteArray(SSystem::SFileInterface *stream, const std::vector<T> &values, size_t perEntry) {
  const uint64_t count = values.size() / perEntry;
  if (count > UINT32_MAX || !SceneWriteU32(stream, static_cast<uint32_t>(count))) return false;
  const uint64_t bytes = values.size() * sizeof(T);
  return bytes == 0 || stream->Write(values.data(), bytes) == bytes;
}

// A count whose elements are not all in the stream refuses the object.
template <class T>
bool ReadArray(SSystem::SFileInterface *stream, std::vector<T> &values, size_t perEntry) {
  uint32_t count = 0;
  // The check comes before the array grows, so a damaged count fails here instead of forcing a
  // huge allocation; three positions need 3 * 16 = 48 bytes left.
  if (!SceneReadU32(stream, &count) || !SceneFits(stream, count, sizeof(T) * perEntry)) return false;
  values.assign(static_cast<size_t>(count) * perEntry, T{});
  const uint64_t bytes = values.size() * sizeof(T);
  return bytes == 0 || stream->Read(values.data(), bytes) == bytes;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::BillboardItem, "MovenaGL::S3DScene::BillboardItem", CreateBillboardItem,
                              S3DScene::Item)

void S3DScene::BillboardItem::AppendOrientations(const float *entries, uint32_t count) {
  // Widening count first keeps the product from wrapping at 32 bits; two entries append eight
  // floats.
  if (entries != nullptr) orientations_.insert(orientations_.end(), entries, entries + 4 * static_cast<size_t>(count));
}

void S3DScene::BillboardItem::CollectRenderResources(S3DRenderDevice *device, uint64_t) {
  if (device != nullptr && billboard_.image != nullptr) device->CommitImage(billboard_.image, 0);
}

void S3DScene::BillboardItem::Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  const uint64_t count = GetCount();
  // A bit set in both renderFlags_ and drawFlags keeps the item out of this draw, so the caller's
  // flags exclude items rather than select them.
  if ((renderFlags_ & drawFlags) != 0 || count == 0 || scene == nullptr || context == nullptr) return;
  double M[9], p[3], inverse[9], B[9];
  GetGlobalTransformation(M, p);
  SceneInverse(inverse, M);
  // Combining the inverse of the item's global matrix with the scene's inverse view matrix cancels
  // the item's own turn, so the quads face the camera however the item is rotated.
  SceneMultiply(B, inverse, scene->inverseViewMatrix_);
  // Only the 3x3 part is filled below; the fourth column stays zero, so the basis carries axes and
  // no offset.
  MGLMatrix3x4 basis{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) basis.m[r][c] = static_cast<float>(B[3 * r + c]);
  const float eye[3] = {static_cast<float>(scene->worldEye_[0]), static_cast<float>(scene->worldEye_[1]),
                        static_cast<float>(scene->worldEye_[2])};
  const S3DMeshShaper::BillboardParams params{billboard_.image, billboard_.centre[0], billboard_.centre[1],
                                              billboard_.zoom[0],  billboard_.zoom[1],   billboard_.angle,
                                              billboard_.zBias};
  // The shaper gets one count for all arrays, so an array that cannot cover it is passed as null.
  // With five positions, four scales are dropped, while 20 orientation floats make 20 / 4 = 5
  // entries and are kept.
  auto whole = [count](const auto &values, size_t perEntry) {
    return values.size() / perEntry >= count ? values.data() : nullptr;
  };
  const uint64_t *frames = whole(frames_, 1);
  const uint64_t *colours = whole(colours_, 1);
  shaper_.AddBillboards(context, basis, eye, renderFlags_, params, count, positions_.data(), frames,
                        reinterpret_cast<const uint32_t *>(colours), whole(scales_, 1), whole(orientations_, 4),
                        whole(stretches_, 1));
}

int32_t S3DScene::BillboardItem::SaveObject(SSystem::SFileInterface *stream) {
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper == nullptr) return 1;
  if (Item::SaveObject(stream) != 0) return 1;
  MGLObject *image = billboard_.image != nullptr ? BSLCast<MGLObject>(static_cast<BSLObject *>(billboard_.image))
                                                 : nullptr;
  // An item without an image stores an empty name, which LoadObject turns back into a null image.
  if (!SceneWriteName(stream, image != nullptr ? mapper->GetObjectName(image) : nullptr)) return 1;
  Billboard record = billboard_;
  // The record is written as raw bytes, and an address would mean nothing to whoever loads it, so
  // the copy's pointer is cleared while the item keeps its own.
  record.image = nullptr;
  if (stream->Write(&record, sizeof record) != sizeof record) return 1;
  if (stream->Write(&renderFlags_, 8) != 8) return 1;
  const bool written = WriteArray(stream, positions_, 4) && WriteArray(stream, frames_, 1) &&
                       WriteArray(stream, colours_, 1) && WriteArray(stream, scales_, 1) &&
                       WriteArray(stream, orientations_, 4) && WriteArray(stream, stretches_, 1);
  return written ? 0 : 1;
}

int32_t S3DScene::BillboardItem::LoadObject(SSystem::SFileInterface *stream) {
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper == nullptr) return 1;
  if (Item::LoadObject(stream) != 0) return 1;
  std::vector<wchar_t> name;
  Billboard record;
  uint64_t flags = 0;
  // These go into locals first, so a short read here leaves billboard_ and renderFlags_ as they
  // were.
  if (!SceneReadName(stream, &name) || stream->Read(&record, sizeof record) != sizeof record ||
      stream->Read(&flags, 8) != 8)
    return 1;
  SSystem::SObject *found = name[0] != 0 ? mapper->FindObjectByName(name.data()) : nullptr;
  // The pointer that came with the record is always replaced, by the object found under the name
  // or by null, before the record reaches billboard_.
  record.image = found != nullptr ? BSLCast<MGLImageObject>(static_cast<BSLObject *>(found)) : nullptr;
  billboard_ = record;
  renderFlags_ = flags;
  positions_.clear();
  frames_.clear();
  colours_.clear();
  scales_.clear();
  orientations_.clear();
  stretches_.clear();
  const bool read = ReadArray(stream, positions_, 4) && ReadArray(stream, frames_, 1) &&
                    ReadArray(stream, colours_, 1) && ReadArray(stream, scales_, 1) &&
                    ReadArray(stream, orientations_, 4) && ReadArray(stream, stretches_, 1);
  // On failure the newly read billboard_ and renderFlags_ stay, but with positions_ emptied
  // GetCount is 0 and Draw returns early.
  if (read) return 0;
  // Nothing partly read is kept.
  positions_.clear();
  frames_.clear();
  colours_.clear();
  scales_.clear();
  orientations_.clear();
  stretches_.clear();
  return 1;
}

}  // namespace MovenaGL
