/*
 * Passes changes of a render buffer down a singly linked chain of device copies, each link handing
 * the call on with unchanged arguments until a null link ends it. An override has to call the base
 * version, or the copies after it miss the change. Links own what follows them, so a copy that is
 * to be deleted alone must first be parted from the rest with SetNext(nullptr), which returns that
 * rest.
 */
#include "common/movenagl/render/buffer/s3d_vertex_device_buffer_interface.h"

BSL_IMPLEMENT_RUNTIME_CLASS(MovenaGL::S3DVertexDeviceBufferInterface,
                            "MovenaGL::S3DVertexDeviceBufferInterface", BSLObject)

namespace MovenaGL {

S3DVertexDeviceBufferInterface::~S3DVertexDeviceBufferInterface() {
  // Iteratively, so that a long chain cannot exhaust the stack.
  S3DVertexDeviceBufferInterface *rest = next_;
  // From here the loop alone owns the remaining links.
  next_ = nullptr;
  while (rest != nullptr) {
    // Read before the delete, because the link dies with its object.
    S3DVertexDeviceBufferInterface *following = rest->next_;
    // Cutting the link first means the destructor run by the delete finds no next copy and returns
    // at once. For A, B, C, deleting A deletes B and then C from this loop, never C from inside B.
    rest->next_ = nullptr;
    delete rest;
    rest = following;
  }
}

void S3DVertexDeviceBufferInterface::OnFlushBuffer(S3DVertexBufferInterface *buffer) {
  if (next_) next_->OnFlushBuffer(buffer);
}
void S3DVertexDeviceBufferInterface::OnUpdatePrimitiveList(
    S3DVertexBufferInterface *buffer, int64_t mesh, uint32_t flags, uint64_t indexCount,
    uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords,
    const uint32_t *colours, const uint32_t *indices) {
  // The arrays go on exactly as they came, null ones included; an override that reads them has to
  // check for itself.
  if (next_) {
    next_->OnUpdatePrimitiveList(buffer, mesh, flags, indexCount, vertexCount, positions, normals,
                                 texCoords, colours, indices);
  }
}
void S3DVertexDeviceBufferInterface::OnUpdateSubIndexList(S3DVertexBufferInterface *buffer, int64_t mesh,
                                                          uint32_t list, uint32_t flags,
                                                          uint64_t triangleCount, const uint32_t *indices) {
  if (next_) next_->OnUpdateSubIndexList(buffer, mesh, list, flags, triangleCount, indices);
}
void S3DVertexDeviceBufferInterface::OnSetExtendVertexAttribute(S3DVertexBufferInterface *buffer,
                                                                int64_t mesh, uint64_t width,
                                                                uint64_t vertexCount, const float *data) {
  if (next_) next_->OnSetExtendVertexAttribute(buffer, mesh, width, vertexCount, data);
}
void S3DVertexDeviceBufferInterface::OnSetBoneWeightMap(S3DVertexBufferInterface *buffer, int64_t mesh,
                                                        uint64_t count, const float *const *maps) {
  if (next_) next_->OnSetBoneWeightMap(buffer, mesh, count, maps);
}
void S3DVertexDeviceBufferInterface::OnAllocateMorphing(S3DVertexBufferInterface *buffer, int64_t mesh,
                                                        uint64_t targets) {
  if (next_) next_->OnAllocateMorphing(buffer, mesh, targets);
}
void S3DVertexDeviceBufferInterface::OnSetMorphingTargetMesh(S3DVertexBufferInterface *buffer, int64_t mesh,
                                                             uint64_t target, uint64_t count,
                                                             const float *positions, const float *normals,
                                                             const float *texCoords, const uint32_t *colours) {
  if (next_) next_->OnSetMorphingTargetMesh(buffer, mesh, target, count, positions, normals, texCoords, colours);
}
// Only the notification travels: the base keeps the links, so the same copies hear of the geometry
// that is added afterwards.
void S3DVertexDeviceBufferInterface::OnClearBuffer(S3DVertexBufferInterface *buffer) {
  if (next_) next_->OnClearBuffer(buffer);
}

}  // namespace MovenaGL
