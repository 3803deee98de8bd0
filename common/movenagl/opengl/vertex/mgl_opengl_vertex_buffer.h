// The OpenGL copy of a render buffer: where each mesh's arrays lie in one GL array buffer and
// one element buffer, an RGBA float vertex-data image per mesh whose morph and bone data the
// vertex shader reads from a texture, and one GL resource per context with its buffer names
// and the range of meshes to send again. It hangs in the render buffer's chain of device
// buffers and hears of every change to the recorded geometry.
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>
#include <vector>

#include "common/movenagl/image/mgl_image_list.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_vertex_device_buffer_interface.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class MGLOpenGLContext;

// Where the morph, bone and extended data of a mesh of v vertices lie in its vertex-data image.
struct VertexTextureLayout {
  uint32_t width = 0, height = 0;
  uint64_t rowsPerArray = 0;  // B
  uint64_t morphPositionRow = 0, morphNormalRow = 0, rowsPerTarget = 0;
  uint64_t boneWeightRow = 0, boneIndexRow = 0;
  uint64_t extendRow = 0, extendTexels = 0;
  uint64_t instanceMorphRow = 0, boneMatrixRow = 0, instanceCapacity = 0;
};
// v vertices, M morph targets, extended attribute of `extendWidth` floats, b bones. Sizes are
// computed in 64 bits; the height may exceed what a device allows (the caller checks).
VertexTextureLayout mglLayoutVertexTexture(uint64_t vertices, uint64_t targets, uint64_t extendWidth, uint64_t bones);

class MGLOpenGLVertexBuffer : public S3DVertexDeviceBufferInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLVertexBuffer)

 public:
  using Primitive = S3DRenderBuffer::Primitive;

  struct MeshEntry {
    const Primitive *record = nullptr;
    uint8_t cpuProcessing = 0;
    uint8_t vertexTexture = 0;
    uint64_t baseOffset = 0;
    uint64_t indexOffset = 0;
    uint64_t subIndexOffsets[4] = {0, 0, 0, 0};
    uint64_t morphOffset = 0;
    uint64_t boneOffset = 0;
    VertexTextureLayout layout;
  };

  // Dirty-word bits.
  enum DirtyBits : uint32_t {
    dirtyPositions = 0x1, dirtyNormals = 0x2, dirtyTexCoords = 0x4, dirtyColours = 0x8,
    dirtyMorphPositions = 0x10, dirtyMorphNormals = 0x20, dirtyMorphTexCoords = 0x40, dirtyMorphColours = 0x80,
    dirtyIndices = 0x100, dirtySubIndices = 0x1E00, dirtyBoneWeights = 0x2000, dirtyExtended = 0x4000,
    dirtyAll = 0xFFFF
  };

  class GLResource : public S3DRenderDevice::Notify {
   public:
    // One mesh's vertex-array object for one program.
    struct VaoRecord {
      GLuint name = 0;
      bool dirty = true;
      int64_t source = -1, target = -1;
      uint64_t bones = 0;
    };
    // The vertex-array objects of one program, one per mesh.
    struct VaoCacheEntry {
      const void *program = nullptr;
      std::vector<VaoRecord> records;
    };
    static constexpr size_t kVaoCachePrograms = 4;
    // The program's entry at the front of the cache (the least recently used one is taken over,
    // all its records dirty, when four programs are there already).
    VaoCacheEntry &TouchVaoEntry(const void *program);
    void MarkVaoRecordsDirty();
    void MarkVaoRecordDirty(uint64_t mesh);

    GLResource(MGLOpenGLVertexBuffer *owner, MGLOpenGLContext *context);
    // Hands the GL names to a destroyer on the context's thread and deletes the rest of the list.
    ~GLResource() override;
    void OnReleaseDevice(S3DRenderDevice *device) override;

    void BindBuffers();
    void UnbindBuffers();
    // Base arrays of v vertices at offset: packed (40 bytes a vertex) or one block after another.
    void SendBaseArrays(uint64_t offset, const MGLVector4 *positions, const MGLVector4 *normals,
                        const float *texCoords, const uint32_t *colours, uint64_t vertices);
    void SendIndices(uint64_t offset, const uint32_t *indices, uint64_t count);
    // The instance buffer bound to GL_ARRAY_BUFFER with room for n 56-byte records.
    void ReserveInstances(uint64_t n);
    // Rows 0-2 of each 4 x 4 matrix (divided by element 15) and the colour pair per instance.
    void SendInstances(const float *matrices, const Color3D *colours, uint64_t n);

    MGLOpenGLVertexBuffer *owner;
    GLResource *next = nullptr;
    SSystem::SSmartReference<MGLOpenGLContext> context;
    bool packed = false;
    bool cpuArrays = false;  // the array buffer holds CPU-processed arrays
    uint32_t dirty = dirtyAll;
    uint64_t firstDirty = 0, endDirty = 0;
    GLuint arrayBuffer = 0, elementBuffer = 0, instanceBuffer = 0;
    GLenum indexType = GL_UNSIGNED_INT;
    uint64_t arraySize = 0, elementSize = 0, instanceSize = 0;
    std::vector<float> packing;
    std::vector<float> values;
    std::vector<uint16_t> shortIndices;
    std::vector<uint8_t> instances;
    std::vector<VaoCacheEntry> vaoCache;  // most recently used first
  };

  explicit MGLOpenGLVertexBuffer(S3DRenderBuffer *owner);
  ~MGLOpenGLVertexBuffer() override;

  void OnFlushBuffer(S3DVertexBufferInterface *buffer) override;
  void OnUpdatePrimitiveList(S3DVertexBufferInterface *buffer, int64_t mesh, uint32_t flags, uint64_t indexCount,
                             uint64_t vertexCount, const float *positions, const float *normals,
                             const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  void OnUpdateSubIndexList(S3DVertexBufferInterface *buffer, int64_t mesh, uint32_t list, uint32_t flags,
                            uint64_t triangleCount, const uint32_t *indices) override;
  void OnSetExtendVertexAttribute(S3DVertexBufferInterface *buffer, int64_t mesh, uint64_t width,
                                  uint64_t vertexCount, const float *data) override;
  void OnSetBoneWeightMap(S3DVertexBufferInterface *buffer, int64_t mesh, uint64_t count,
                          const float *const *maps) override;
  void OnAllocateMorphing(S3DVertexBufferInterface *buffer, int64_t mesh, uint64_t targets) override;
  void OnSetMorphingTargetMesh(S3DVertexBufferInterface *buffer, int64_t mesh, uint64_t target, uint64_t count,
                               const float *positions, const float *normals, const float *texCoords,
                               const uint32_t *colours) override;
  void OnClearBuffer(S3DVertexBufferInterface *buffer) override;

  // Brings this context's GL buffers up to date; null without a context or owner.
  GLResource *CommitBuffer(MGLOpenGLContext *context);

  S3DRenderBuffer *GetOwner() const { return owner_; }
  // A copy of the entry (read under the lock); false past the end.
  bool GetEntry(uint64_t mesh, MeshEntry *entry);
  uint64_t GetEntryCount();
  uint64_t GetVertexBytes();
  uint64_t GetIndexBytes();
  MGLImageObject *GetVertexImage(uint64_t mesh);
  SSystem::SCriticalSection &GetLock() { return lock_; }

 private:
  friend class GLResource;
  void Mark(int64_t mesh, uint32_t bits);
  void Unlink(GLResource *resource);
  void DestroyResources();
  void WriteVertexImage(uint64_t mesh, const MeshEntry &entry, uint32_t dirty);

  SSystem::SCriticalSection lock_;
  GLResource *resources_ = nullptr;
  S3DRenderBuffer *owner_;
  std::vector<MeshEntry> entries_;
  MGLImageList vertexImages_;
  uint64_t vertexBytes_ = 0;
  uint64_t indexBytes_ = 0;
};

}  // namespace MovenaGL
