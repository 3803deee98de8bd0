// The vertex-buffer object that models, meshes and scripts hold: a handle that owns a recording
// storage (an S3DRenderVertexBuffer) and forwards every vertex-buffer operation to it. It keeps
// its own list of temporary objects, deleted when the buffer is cleared or destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"

namespace MovenaGL {

// The handle adds no locking of its own, neither for its members nor for the forwards. A storage
// is present from the public constructor on; it can be null only through the protected constructor
// or ReplaceStorage, and the methods allow for that. Subclasses give a handle private state by
// overriding single operations, as S3DRenderVariantBuffer does; whatever they leave alone still
// reaches the shared storage.
class S3DVertexBuffer : public S3DVertexBufferInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DVertexBuffer)

 public:
  // A handle with a new storage of its own.
  S3DVertexBuffer();
  // Virtual through the base class, so deleting a handle through an S3DVertexBufferInterface
  // pointer also frees an owned storage and the temporary objects.
  ~S3DVertexBuffer() override;
  // A copy would hold the same storage pointer, ownership flag and temporary objects, and both
  // destructors would delete them. Assignment is barred for the same reason.
  S3DVertexBuffer(const S3DVertexBuffer &) = delete;
  S3DVertexBuffer &operator=(const S3DVertexBuffer &) = delete;

  // The vertex buffer given is replaced by its recording storage.
  int32_t AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer,
                          int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                          const float *instanceMatrices, const Color3D *instanceColours) override;
  // Kept by the handle, not by the storage.
  int32_t AddTemporaryObject(BSLObject *object) override;
  // Clears the storage even if it is only borrowed: on a variant buffer, which does not override
  // this, it empties the source that others draw from.
  int32_t ClearBuffer() override;
  // Returns a bare pointer that stays valid only as long as the storage does; ReplaceStorage or
  // the handle's end may delete it. S3DRenderVariantBuffer returns itself instead, so that adding
  // it to another buffer keeps its pose.
  S3DVertexBufferInterface *GetRenderBuffer() override { return storage_; }

  // From here to IsBufferEmpty the operations are plain forwards. A new operation of the interface
  // needs its forward here too, with a fallback result for a missing storage.
  int32_t SetShadingFlag(uint64_t flags) override;
  uint64_t GetShadingFlag() override;
  int32_t AttachCustomShader(S3DCustomShader *shader) override;
  S3DCustomShader *GetCustomShader() override;
  // Transformations are kept in the storage and not in the handle, so a change made through one
  // handle holds for later calls through any other handle over that storage.
  int32_t AppendMatrixTransformation(const double *matrix, const double *position, const Color3D *colour, uint32_t transparency) override;
  int32_t SetMatrixTransformation(const double *matrix, const double *position, const Color3D *colour, uint32_t transparency) override;
  int32_t GetMatrixTransformation(double *matrix, double *position, Color3D *colour, uint32_t *transparency) override;
  int32_t PushTransformation() override;
  int32_t PopTransformation() override;
  int32_t ResetTransformation() override;
  int32_t SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data, uint64_t count) override;
  int32_t ResetCustomShaderUniform() override;
  int32_t SetOffsetBorderColor(uint32_t colour) override;
  int32_t SetOffsetBorderCoefficient(float a, float b) override;
  int32_t SetOptionalFeature(int32_t feature, int32_t param1, const void *data, uint64_t size) override;
  int32_t GetOptionalFeature(int32_t feature, int32_t param1, void *out, uint64_t size) override;
  int32_t AddIndexedTriangleList(S3DMaterial *material, uint32_t flags, uint32_t triangleCount, uint32_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t AddTriangleStrip(S3DMaterial *material, uint32_t flags, uint32_t triangleCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours) override;
  int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t Flush() override;
  // This group has the same signatures as the S3DVertexVariantBuffer overrides in
  // S3DRenderBufferVariant, so a pose can be set on a buffer directly or on a separate variant.
  int32_t SetBoneMatrix(int64_t mesh, uint64_t count, const float *matrices, const float *translations) override;
  uint64_t GetBoneMatrix(int64_t mesh, uint64_t capacity, float *matrices, float *translations) override;
  int32_t SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights, uint64_t count) override;
  int32_t GetMorphingApplication(int64_t mesh, int64_t *target, float *weight, uint64_t entry) override;
  int32_t EnableToRenderMesh(int64_t first, int64_t end, bool enable) override;
  bool IsEnabledToRenderMesh(int64_t mesh) override;
  int32_t SetMaterialToRenderMesh(int64_t mesh, S3DMaterial *material) override;
  S3DMaterial *GetMaterialToRenderMesh(int64_t mesh) override;
  uint32_t GetBufferControlFlags() override;
  void SetBufferControlFlags(uint32_t flags) override;
  S3DMaterial *GetDefaultMaterial() override;
  void AttachDefaultMaterial(S3DMaterial *material) override;
  // The allocated block is filled by the caller and then given to AddPrimitiveBuffer, or returned
  // with FreePrimitiveBuffer; the handle does not track it between these calls.
  int32_t AllocatePrimitiveBuffer(PrimitiveBuffer *out, int32_t type, uint64_t indexCount, uint64_t vertexCount) override;
  int32_t AddPrimitiveBuffer(S3DMaterial *material, uint32_t flags, int32_t type, const PrimitiveBuffer *storage, uint64_t indexCount, uint64_t vertexCount) override;
  int32_t FreePrimitiveBuffer(const PrimitiveBuffer *storage) override;
  uint64_t GetMeshCount() override;
  int32_t GetMeshInfoAt(MeshInfo *info, int64_t mesh, uint64_t count, uint64_t first, uint32_t flags) override;
  int32_t UpdateIndexedTriangleList(int64_t mesh, uint32_t flags, uint64_t triangleCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t UpdateTriangleStrip(int64_t mesh, uint32_t flags, uint64_t triangleCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours) override;
  int32_t UpdateIndexedPrimitiveList(int64_t mesh, uint32_t flags, uint64_t indexCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t UpdateSubIndexedTriangleList(int64_t mesh, uint32_t list, uint32_t flags, uint64_t triangleCount, const uint32_t *indices) override;
  int32_t SetExtendVertexAttribute(int64_t mesh, uint64_t width, uint64_t vertexCount, const float *data) override;
  int32_t SetSubMeshDensity(int64_t mesh, int64_t value, float factor) override;
  int32_t SetBoneWeightMap(int64_t mesh, uint64_t count, const float *const *maps) override;
  int32_t SetBoneJointMap(int64_t mesh, uint64_t boneCount, uint64_t count, const uint32_t *const *joints) override;
  int32_t AllocateMorphing(int64_t mesh, uint64_t targets) override;
  int32_t SetMorphingTargetMesh(int64_t mesh, uint64_t target, uint64_t count, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours) override;
  int32_t SetMorphingTargetWeight(int64_t mesh, uint64_t target, uint64_t count, const float *weights) override;
  S3DVertexVariantBuffer *CreateVariantBuffer() override;
  // Carries a separately edited variant back into the storage's own state, where every handle over
  // that storage sees it.
  int32_t UpdateVertexVariant(S3DVertexVariantBuffer *variant, int64_t first, int64_t end) override;
  S3DVertexBufferInterface *NewReferenceVariantBuffer() override;
  // The one drawing entry among the forwards; the class of the storage decides how its records are
  // sent to the target.
  int32_t RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask, int64_t firstMesh, int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices, const Color3D *instanceColours) override;
  void ReleaseAllDeviceResources() override;
  uint64_t SetBufferUnitSize(uint64_t size) override;
  double GetCircumscribedSphere(float *centre) override;
  bool GetCircumscribedParallelepiped(float *minimum, float *maximum) override;
  int32_t EnableMultiInstancingMode(bool enable) override;
  bool IsMultiInstancingMode() override;
  uint64_t GetInstancingCount() override;
  uint64_t GetInstancingEntries(S3DVertexVariantBuffer **variants, float *matrices, Color3D *colours, uint64_t first, uint64_t count) override;
  int32_t ClearAllInstance() override;
  int32_t AddInstanceVariant(S3DVertexVariantBuffer *variant, const float *matrix, const Color3D *colour) override;
  S3DVertexDeviceBufferInterface *FindDeviceBuffer(int32_t id) override;
  S3DVertexDeviceBufferInterface *FindDeviceBufferOf(const BSLClassRecord *cls) override;
  void AttachDeviceBuffer(S3DVertexDeviceBufferInterface *device) override;
  bool IsBufferEmpty() override;

 protected:
  // A handle over another buffer's storage (variant buffers); owns it when told so.
  S3DVertexBuffer(S3DVertexBufferInterface *storage, bool ownsStorage) : storage_(storage), ownsStorage_(ownsStorage) {}
  // Gives subclasses the storage itself, which may be null. Its static type is only the interface,
  // so S3DRenderVariantBuffer casts it before using render-buffer methods.
  S3DVertexBufferInterface *GetStorage() const { return storage_; }
  // Tells whether this handle will delete the storage; false for variant buffers, which borrow
  // their source.
  bool OwnsStorage() const { return ownsStorage_; }
  // Puts another storage in place (deleting an owned previous one): models that draw through
  // another model's storage.
  void ReplaceStorage(S3DVertexBufferInterface *storage, bool owns);
  // Deletes the temporary objects without touching the storage.
  void DeleteTemporaryObjects();

 private:
  // The target of all forwards. It is deleted by this handle only while ownsStorage_ is true;
  // otherwise its real owner has to keep it alive longer than the handle.
  S3DVertexBufferInterface *storage_;
  // Has to change together with storage_, as ReplaceStorage does: a stale true would delete a
  // borrowed storage, a stale false would leak an owned one.
  bool ownsStorage_;
  // Owned by the handle even when the storage is borrowed, so clearing or destroying one handle
  // leaves the temporary objects of the others alone.
  std::vector<BSLObject *> temporaryObjects_;
};

}  // namespace MovenaGL
