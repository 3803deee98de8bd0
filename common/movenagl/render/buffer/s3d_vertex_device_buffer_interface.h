// The base of device-side copies of a render buffer (GL vertex buffers): a chain hangs on each
// render buffer and hears of every change to its geometry. The base forwards each notification
// to the next copy of the chain; derived copies note what must be uploaded again. Deleting a
// copy deletes the rest of the chain.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace MovenaGL {

class S3DVertexBufferInterface;

class S3DVertexDeviceBufferInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DVertexDeviceBufferInterface)

 public:
  explicit S3DVertexDeviceBufferInterface(int32_t id = 0) : id_(id) {}
  ~S3DVertexDeviceBufferInterface() override;
  S3DVertexDeviceBufferInterface(const S3DVertexDeviceBufferInterface &) = delete;
  S3DVertexDeviceBufferInterface &operator=(const S3DVertexDeviceBufferInterface &) = delete;

  virtual void OnFlushBuffer(S3DVertexBufferInterface *buffer);
  virtual void OnUpdatePrimitiveList(S3DVertexBufferInterface *buffer, int64_t mesh, uint32_t flags,
                                     uint64_t indexCount, uint64_t vertexCount, const float *positions,
                                     const float *normals, const float *texCoords,
                                     const uint32_t *colours, const uint32_t *indices);
  virtual void OnUpdateSubIndexList(S3DVertexBufferInterface *buffer, int64_t mesh, uint32_t list,
                                    uint32_t flags, uint64_t triangleCount, const uint32_t *indices);
  virtual void OnSetExtendVertexAttribute(S3DVertexBufferInterface *buffer, int64_t mesh,
                                          uint64_t width, uint64_t vertexCount, const float *data);
  virtual void OnSetBoneWeightMap(S3DVertexBufferInterface *buffer, int64_t mesh, uint64_t count,
                                  const float *const *maps);
  virtual void OnAllocateMorphing(S3DVertexBufferInterface *buffer, int64_t mesh, uint64_t targets);
  virtual void OnSetMorphingTargetMesh(S3DVertexBufferInterface *buffer, int64_t mesh, uint64_t target,
                                       uint64_t count, const float *positions, const float *normals,
                                       const float *texCoords, const uint32_t *colours);
  virtual void OnClearBuffer(S3DVertexBufferInterface *buffer);

  int32_t GetId() const { return id_; }
  S3DVertexDeviceBufferInterface *GetNext() const { return next_; }
  // Links the chain after this copy (taken over); the old rest is returned, not deleted.
  S3DVertexDeviceBufferInterface *SetNext(S3DVertexDeviceBufferInterface *next) {
    S3DVertexDeviceBufferInterface *old = next_;
    next_ = next;
    return old;
  }

 private:
  S3DVertexDeviceBufferInterface *next_ = nullptr;
  int32_t id_;
};

}  // namespace MovenaGL
