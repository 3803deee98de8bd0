/*
 * Implements a handle that passes vertex-buffer calls on to storage_, which is either a recording
 * buffer it owns or another buffer's storage it borrows. Most methods are single forwards: without
 * a storage, those returning a status give 1 (ClearBuffer gives 0), and those returning a value
 * give 0, false or nullptr. The exceptions are AddVertexBuffer, which first resolves the buffer it
 * is given, the temporary objects, which live in the handle, and ReplaceStorage, which swaps the
 * target of all forwards. State set through a forward belongs to the storage, so handles over one
 * storage share it.
 */
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"

#include "common/movenagl/render/buffer/s3d_render_vertex_buffer.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DVertexBuffer, "MovenaGL::S3DVertexBuffer", S3DVertexBufferInterface)

S3DVertexBuffer::S3DVertexBuffer() : storage_(new S3DRenderVertexBuffer), ownsStorage_(true) {}

// The storage goes before the temporary objects, so anything its records still refer to among them
// exists while the storage is torn down. A borrowed storage is left alone.
S3DVertexBuffer::~S3DVertexBuffer() {
  if (ownsStorage_) delete storage_;
  // Cleared before the temporary objects die: a destructor that calls back into this handle then
  // gets the fallback results instead of reaching a deleted storage.
  storage_ = nullptr;
  std::vector<BSLObject *> objects;
  objects.swap(temporaryObjects_);
  for (BSLObject *object : objects) delete object;
}

// Records a draw of another buffer inside this one; the material, flags, mesh range and instance
// data pass through unchanged.
int32_t S3DVertexBuffer::AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer,
                                         int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                         const float *instanceMatrices, const Color3D *instanceColours) {
  if (storage_ == nullptr) return 1;
  // A plain handle resolves to its storage, so the record does not depend on the handle object. A
  // variant buffer resolves to itself, which keeps its pose in the recorded draw. A null buffer is
  // passed on as null for the storage to judge.
  S3DVertexBufferInterface *source = buffer != nullptr ? buffer->GetRenderBuffer() : nullptr;
  return storage_->AddVertexBuffer(material, flags, source, firstMesh, endMesh, instanceCount, instanceMatrices,
                                   instanceColours);
}

// Takes ownership: the object is deleted by the next ClearBuffer or by the destructor. Adding the
// same object twice would delete it twice, since duplicates are not looked for.
int32_t S3DVertexBuffer::AddTemporaryObject(BSLObject *object) {
  if (object == nullptr) return 1;
  temporaryObjects_.push_back(object);
  return 0;
}

// The storage is cleared first, while the temporary objects its records may use still exist. The
// objects are deleted whatever the storage returned, and its result is handed back.
int32_t S3DVertexBuffer::ClearBuffer() {
  const int32_t result = storage_ != nullptr ? storage_->ClearBuffer() : 0;
  DeleteTemporaryObjects();
  return result;
}

void S3DVertexBuffer::DeleteTemporaryObjects() {
  // Objects added while the deletion runs stay for the next clear.
  std::vector<BSLObject *> objects;
  // Swapping leaves the member empty before the first delete, so a destructor that calls
  // AddTemporaryObject cannot grow the vector being walked.
  objects.swap(temporaryObjects_);
  for (BSLObject *object : objects) delete object;
}

// Points the handle at another storage, or at none if null is given. Temporary objects stay with
// the handle.
void S3DVertexBuffer::ReplaceStorage(S3DVertexBufferInterface *storage, bool owns) {
  S3DVertexBufferInterface *old = storage_;
  const bool ownedOld = ownsStorage_;
  // Both members are set before the old storage is deleted, so a call arriving during that
  // deletion already reaches the new one.
  storage_ = storage;
  ownsStorage_ = owns;
  // The comparison lets the same storage be installed again just to change ownership: passing the
  // current pointer with owns false gives up the duty to delete it and keeps it alive.
  if (ownedOld && old != storage) delete old;
}

int32_t S3DVertexBuffer::SetShadingFlag(uint64_t flags) {
  return storage_ != nullptr ? storage_->SetShadingFlag(flags) : 1;
}

// A result of 0 can mean either no flags or no storage; SetShadingFlag's status tells the two
// apart.
uint64_t S3DVertexBuffer::GetShadingFlag() {
  return storage_ != nullptr ? storage_->GetShadingFlag() : 0;
}

// The pointer goes straight to the storage; the handle takes no reference of its own.
int32_t S3DVertexBuffer::AttachCustomShader(S3DCustomShader *shader) {
  return storage_ != nullptr ? storage_->AttachCustomShader(shader) : 1;
}

S3DCustomShader *S3DVertexBuffer::GetCustomShader() {
  return storage_ != nullptr ? storage_->GetCustomShader() : nullptr;
}

int32_t S3DVertexBuffer::AppendMatrixTransformation(const double *matrix, const double *position, const Color3D *colour, uint32_t transparency) {
  return storage_ != nullptr ? storage_->AppendMatrixTransformation(matrix, position, colour, transparency) : 1;
}

int32_t S3DVertexBuffer::SetMatrixTransformation(const double *matrix, const double *position, const Color3D *colour, uint32_t transparency) {
  return storage_ != nullptr ? storage_->SetMatrixTransformation(matrix, position, colour, transparency) : 1;
}

int32_t S3DVertexBuffer::GetMatrixTransformation(double *matrix, double *position, Color3D *colour, uint32_t *transparency) {
  return storage_ != nullptr ? storage_->GetMatrixTransformation(matrix, position, colour, transparency) : 1;
}

// The handle keeps no transformation stack. A push and its pop must reach the same storage, so
// ReplaceStorage must not come between them.
int32_t S3DVertexBuffer::PushTransformation() {
  return storage_ != nullptr ? storage_->PushTransformation() : 1;
}

int32_t S3DVertexBuffer::PopTransformation() {
  return storage_ != nullptr ? storage_->PopTransformation() : 1;
}

int32_t S3DVertexBuffer::ResetTransformation() {
  return storage_ != nullptr ? storage_->ResetTransformation() : 1;
}

int32_t S3DVertexBuffer::SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data, uint64_t count) {
  return storage_ != nullptr ? storage_->SetCustomShaderUniform(name, kind, data, count) : 1;
}

int32_t S3DVertexBuffer::ResetCustomShaderUniform() {
  return storage_ != nullptr ? storage_->ResetCustomShaderUniform() : 1;
}

int32_t S3DVertexBuffer::SetOffsetBorderColor(uint32_t colour) {
  return storage_ != nullptr ? storage_->SetOffsetBorderColor(colour) : 1;
}

int32_t S3DVertexBuffer::SetOffsetBorderCoefficient(float a, float b) {
  return storage_ != nullptr ? storage_->SetOffsetBorderCoefficient(a, b) : 1;
}

// The feature is a plain integer here, normally an S3DOptionalFeature value, and neither it nor
// the data size is checked before it is passed on.
int32_t S3DVertexBuffer::SetOptionalFeature(int32_t feature, int32_t param1, const void *data, uint64_t size) {
  return storage_ != nullptr ? storage_->SetOptionalFeature(feature, param1, data, size) : 1;
}

int32_t S3DVertexBuffer::GetOptionalFeature(int32_t feature, int32_t param1, void *out, uint64_t size) {
  return storage_ != nullptr ? storage_->GetOptionalFeature(feature, param1, out, size) : 1;
}

// The counts are 32 bits wide when a list is added, but 64 bits in UpdateIndexedTriangleList, so a
// larger count would be cut down at this call.
int32_t S3DVertexBuffer::AddIndexedTriangleList(S3DMaterial *material, uint32_t flags, uint32_t triangleCount, uint32_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) {
  return storage_ != nullptr ? storage_->AddIndexedTriangleList(material, flags, triangleCount, vertexCount, positions, normals, texCoords, colours, indices) : 1;
}

// No vertex count is passed, so the storage can only derive it from triangleCount; the arrays have
// to be long enough for that.
int32_t S3DVertexBuffer::AddTriangleStrip(S3DMaterial *material, uint32_t flags, uint32_t triangleCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours) {
  return storage_ != nullptr ? storage_->AddTriangleStrip(material, flags, triangleCount, positions, normals, texCoords, colours) : 1;
}

// Counts indices rather than triangles: two separate triangles are an indexCount of 6 here, but a
// triangleCount of 2 in AddIndexedTriangleList.
int32_t S3DVertexBuffer::AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) {
  return storage_ != nullptr ? storage_->AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount, positions, normals, texCoords, colours, indices) : 1;
}

int32_t S3DVertexBuffer::Flush() {
  return storage_ != nullptr ? storage_->Flush() : 1;
}

// From here to GetMaterialToRenderMesh the calls act on the storage's own per-mesh state, which
// all handles over it share. S3DRenderVariantBuffer overrides the whole group to keep that state
// apart.
int32_t S3DVertexBuffer::SetBoneMatrix(int64_t mesh, uint64_t count, const float *matrices, const float *translations) {
  return storage_ != nullptr ? storage_->SetBoneMatrix(mesh, count, matrices, translations) : 1;
}

uint64_t S3DVertexBuffer::GetBoneMatrix(int64_t mesh, uint64_t capacity, float *matrices, float *translations) {
  return storage_ != nullptr ? storage_->GetBoneMatrix(mesh, capacity, matrices, translations) : 0;
}

int32_t S3DVertexBuffer::SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights, uint64_t count) {
  return storage_ != nullptr ? storage_->SetMorphingApplication(mesh, targets, weights, count) : 1;
}

int32_t S3DVertexBuffer::GetMorphingApplication(int64_t mesh, int64_t *target, float *weight, uint64_t entry) {
  return storage_ != nullptr ? storage_->GetMorphingApplication(mesh, target, weight, entry) : 1;
}

int32_t S3DVertexBuffer::EnableToRenderMesh(int64_t first, int64_t end, bool enable) {
  return storage_ != nullptr ? storage_->EnableToRenderMesh(first, end, enable) : 1;
}

bool S3DVertexBuffer::IsEnabledToRenderMesh(int64_t mesh) {
  return storage_ != nullptr ? storage_->IsEnabledToRenderMesh(mesh) : false;
}

int32_t S3DVertexBuffer::SetMaterialToRenderMesh(int64_t mesh, S3DMaterial *material) {
  return storage_ != nullptr ? storage_->SetMaterialToRenderMesh(mesh, material) : 1;
}

S3DMaterial *S3DVertexBuffer::GetMaterialToRenderMesh(int64_t mesh) {
  return storage_ != nullptr ? storage_->GetMaterialToRenderMesh(mesh) : nullptr;
}

uint32_t S3DVertexBuffer::GetBufferControlFlags() {
  return storage_ != nullptr ? storage_->GetBufferControlFlags() : 0;
}

// Returns nothing, so without a storage the flags are dropped and the caller is not told;
// GetBufferControlFlags would then read 0.
void S3DVertexBuffer::SetBufferControlFlags(uint32_t flags) {
  if (storage_ != nullptr) storage_->SetBufferControlFlags(flags);
}

S3DMaterial *S3DVertexBuffer::GetDefaultMaterial() {
  return storage_ != nullptr ? storage_->GetDefaultMaterial() : nullptr;
}

void S3DVertexBuffer::AttachDefaultMaterial(S3DMaterial *material) {
  if (storage_ != nullptr) storage_->AttachDefaultMaterial(material);
}

// The memory described by out comes from the current storage, so the matching AddPrimitiveBuffer
// or FreePrimitiveBuffer must be made while that storage is still in place.
int32_t S3DVertexBuffer::AllocatePrimitiveBuffer(PrimitiveBuffer *out, int32_t type, uint64_t indexCount, uint64_t vertexCount) {
  return storage_ != nullptr ? storage_->AllocatePrimitiveBuffer(out, type, indexCount, vertexCount) : 1;
}

// The parameter called storage is the caller's primitive buffer, not the member storage_ that
// receives the call.
int32_t S3DVertexBuffer::AddPrimitiveBuffer(S3DMaterial *material, uint32_t flags, int32_t type, const PrimitiveBuffer *storage, uint64_t indexCount, uint64_t vertexCount) {
  return storage_ != nullptr ? storage_->AddPrimitiveBuffer(material, flags, type, storage, indexCount, vertexCount) : 1;
}

int32_t S3DVertexBuffer::FreePrimitiveBuffer(const PrimitiveBuffer *storage) {
  return storage_ != nullptr ? storage_->FreePrimitiveBuffer(storage) : 1;
}

uint64_t S3DVertexBuffer::GetMeshCount() {
  return storage_ != nullptr ? storage_->GetMeshCount() : 0;
}

// Here count comes before first, the reverse of GetInstancingEntries. Both are uint64_t, so
// swapped arguments compile without complaint.
int32_t S3DVertexBuffer::GetMeshInfoAt(MeshInfo *info, int64_t mesh, uint64_t count, uint64_t first, uint32_t flags) {
  return storage_ != nullptr ? storage_->GetMeshInfoAt(info, mesh, count, first, flags) : 1;
}

// The update calls take no material; a mesh's material is changed through SetMaterialToRenderMesh.
int32_t S3DVertexBuffer::UpdateIndexedTriangleList(int64_t mesh, uint32_t flags, uint64_t triangleCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) {
  return storage_ != nullptr ? storage_->UpdateIndexedTriangleList(mesh, flags, triangleCount, vertexCount, positions, normals, texCoords, colours, indices) : 1;
}

int32_t S3DVertexBuffer::UpdateTriangleStrip(int64_t mesh, uint32_t flags, uint64_t triangleCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours) {
  return storage_ != nullptr ? storage_->UpdateTriangleStrip(mesh, flags, triangleCount, positions, normals, texCoords, colours) : 1;
}

int32_t S3DVertexBuffer::UpdateIndexedPrimitiveList(int64_t mesh, uint32_t flags, uint64_t indexCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) {
  return storage_ != nullptr ? storage_->UpdateIndexedPrimitiveList(mesh, flags, indexCount, vertexCount, positions, normals, texCoords, colours, indices) : 1;
}

int32_t S3DVertexBuffer::UpdateSubIndexedTriangleList(int64_t mesh, uint32_t list, uint32_t flags, uint64_t triangleCount, const uint32_t *indices) {
  return storage_ != nullptr ? storage_->UpdateSubIndexedTriangleList(mesh, list, flags, triangleCount, indices) : 1;
}

int32_t S3DVertexBuffer::SetExtendVertexAttribute(int64_t mesh, uint64_t width, uint64_t vertexCount, const float *data) {
  return storage_ != nullptr ? storage_->SetExtendVertexAttribute(mesh, width, vertexCount, data) : 1;
}

int32_t S3DVertexBuffer::SetSubMeshDensity(int64_t mesh, int64_t value, float factor) {
  return storage_ != nullptr ? storage_->SetSubMeshDensity(mesh, value, factor) : 1;
}

int32_t S3DVertexBuffer::SetBoneWeightMap(int64_t mesh, uint64_t count, const float *const *maps) {
  return storage_ != nullptr ? storage_->SetBoneWeightMap(mesh, count, maps) : 1;
}

int32_t S3DVertexBuffer::SetBoneJointMap(int64_t mesh, uint64_t boneCount, uint64_t count, const uint32_t *const *joints) {
  return storage_ != nullptr ? storage_->SetBoneJointMap(mesh, boneCount, count, joints) : 1;
}

int32_t S3DVertexBuffer::AllocateMorphing(int64_t mesh, uint64_t targets) {
  return storage_ != nullptr ? storage_->AllocateMorphing(mesh, targets) : 1;
}

int32_t S3DVertexBuffer::SetMorphingTargetMesh(int64_t mesh, uint64_t target, uint64_t count, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours) {
  return storage_ != nullptr ? storage_->SetMorphingTargetMesh(mesh, target, count, positions, normals, texCoords, colours) : 1;
}

int32_t S3DVertexBuffer::SetMorphingTargetWeight(int64_t mesh, uint64_t target, uint64_t count, const float *weights) {
  return storage_ != nullptr ? storage_->SetMorphingTargetWeight(mesh, target, count, weights) : 1;
}

// The caller receives a bare pointer, or null without a storage. S3DRenderVariantBuffer deletes
// the one it is given.
S3DVertexVariantBuffer *S3DVertexBuffer::CreateVariantBuffer() {
  return storage_ != nullptr ? storage_->CreateVariantBuffer() : nullptr;
}

int32_t S3DVertexBuffer::UpdateVertexVariant(S3DVertexVariantBuffer *variant, int64_t first, int64_t end) {
  return storage_ != nullptr ? storage_->UpdateVertexVariant(variant, first, end) : 1;
}

// The result is built over the storage, not over this handle, so it must be gone before the
// storage is deleted. Called on a variant buffer, it gives a second one over the same source with
// a fresh variant, not a copy of the first pose.
S3DVertexBufferInterface *S3DVertexBuffer::NewReferenceVariantBuffer() {
  return storage_ != nullptr ? storage_->NewReferenceVariantBuffer() : nullptr;
}

// The handle takes no lock itself. With its default storage the call lands in
// S3DRenderVertexBuffer::RenderBufferTo, which locks around the walk over the records.
int32_t S3DVertexBuffer::RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask, int64_t firstMesh, int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices, const Color3D *instanceColours) {
  return storage_ != nullptr ? storage_->RenderBufferTo(target, excludeMask, firstMesh, endMesh, instanceCount, instanceMatrices, instanceColours) : 1;
}

void S3DVertexBuffer::ReleaseAllDeviceResources() {
  if (storage_ != nullptr) storage_->ReleaseAllDeviceResources();
}

uint64_t S3DVertexBuffer::SetBufferUnitSize(uint64_t size) {
  return storage_ != nullptr ? storage_->SetBufferUnitSize(size) : 0;
}

// Without a storage, centre is left unwritten and 0 is returned, so callers should not read centre
// on that result alone.
double S3DVertexBuffer::GetCircumscribedSphere(float *centre) {
  return storage_ != nullptr ? storage_->GetCircumscribedSphere(centre) : 0;
}

// False without a storage means that neither corner was written.
bool S3DVertexBuffer::GetCircumscribedParallelepiped(float *minimum, float *maximum) {
  return storage_ != nullptr ? storage_->GetCircumscribedParallelepiped(minimum, maximum) : false;
}

// This and the other instancing calls use the storage's mode and list. S3DRenderVariantBuffer
// overrides them with its own.
int32_t S3DVertexBuffer::EnableMultiInstancingMode(bool enable) {
  return storage_ != nullptr ? storage_->EnableMultiInstancingMode(enable) : 1;
}

bool S3DVertexBuffer::IsMultiInstancingMode() {
  return storage_ != nullptr ? storage_->IsMultiInstancingMode() : false;
}

uint64_t S3DVertexBuffer::GetInstancingCount() {
  return storage_ != nullptr ? storage_->GetInstancingCount() : 0;
}

uint64_t S3DVertexBuffer::GetInstancingEntries(S3DVertexVariantBuffer **variants, float *matrices, Color3D *colours, uint64_t first, uint64_t count) {
  return storage_ != nullptr ? storage_->GetInstancingEntries(variants, matrices, colours, first, count) : 0;
}

int32_t S3DVertexBuffer::ClearAllInstance() {
  return storage_ != nullptr ? storage_->ClearAllInstance() : 1;
}

int32_t S3DVertexBuffer::AddInstanceVariant(S3DVertexVariantBuffer *variant, const float *matrix, const Color3D *colour) {
  return storage_ != nullptr ? storage_->AddInstanceVariant(variant, matrix, colour) : 1;
}

// Device buffers hang on the storage, so handles that share it also find the same ones.
S3DVertexDeviceBufferInterface *S3DVertexBuffer::FindDeviceBuffer(int32_t id) {
  return storage_ != nullptr ? storage_->FindDeviceBuffer(id) : nullptr;
}

S3DVertexDeviceBufferInterface *S3DVertexBuffer::FindDeviceBufferOf(const BSLClassRecord *cls) {
  return storage_ != nullptr ? storage_->FindDeviceBufferOf(cls) : nullptr;
}

void S3DVertexBuffer::AttachDeviceBuffer(S3DVertexDeviceBufferInterface *device) {
  if (storage_ != nullptr) storage_->AttachDeviceBuffer(device);
}

// Asks the storage alone; temporary objects waiting in the handle do not count as content.
bool S3DVertexBuffer::IsBufferEmpty() {
  return storage_ != nullptr ? storage_->IsBufferEmpty() : false;
}

}  // namespace MovenaGL
