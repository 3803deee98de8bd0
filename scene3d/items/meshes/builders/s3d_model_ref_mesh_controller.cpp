/*
 * Copies the meshes listed under one name of a loaded model into a chosen vertex buffer, turned,
 * scaled and moved. The setters store the parameters; a changed model or mesh name leads to
 * Resolve, which caches pointers to the model and its name entry, and CollectSequenceFlags renews
 * them on request. BuildMesh works from those cached pointers and does no lookup itself, so names
 * that did not resolve give no geometry. It walks the run of meshes and hands each to CopyMesh,
 * which checks the source ranges, allocates a primitive buffer, fills it and adds it.
 */
#include "scene3d/items/meshes/builders/s3d_model_ref_mesh_controller.h"

#include <algorithm>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateModelRefMeshController() { return new S3DModelRefMeshController; }

// The rows stand in the order of the Index enum that the getters and setters compare against, so a
// row inserted here needs its enumerator at the same place.
const C::ParameterDescriptor kModelRefEntries[] = {
    {L"ref_model", C::typeCommand, C::attrConstant | C::attrStringEnumeration | C::attrDynamicValidation, L"参照モデル", nullptr, 0, 1},
    {L"ref_mesh", C::typeCommand, C::attrConstant | C::attrStringEnumeration, L"参照メッシュ", nullptr, 0, 1},
    {L"out_buffer", C::typeInteger, C::attrConstant, L"出力バッファ番号", nullptr, 0, 1},
    {L"rotate", C::typeRotation, C::attrConstant, L"回転", nullptr, 0, 1},
    {L"zoom", C::typeZoom, C::attrConstant, L"拡大率", nullptr, 0, 1},
    {L"position", C::typePosition, C::attrConstant, L"頂点オフセット", nullptr, 0, 1},
};

// The model whose name index a model uses: a shared copy looks its tables up in its source.
const S3DModelBuffer &RefNameTablesOf(const S3DModelBuffer &model) {
  return model.sharedSource != nullptr ? *model.sharedSource : model;
}

// Whether a text equals a name, null and empty alike.
bool RefSameName(const SSystem::SString &name, const wchar_t *text) {
  if (text == nullptr || text[0] == 0) return name.IsEmpty();
  return !name.IsEmpty() && name.Compare(text) == 0;
}

// A mesh's first element in a shared pool of four floats a vertex, or null when its n
// vertices do not all lie in the pool.
const float *RefPoolRange(const std::vector<float> &pool, int64_t first, uint64_t n) {
  // The pool is counted in whole vertices, and n is compared with what remains after first,
  // because first + n could wrap round. A pool of 40 floats holds 10 vertices: first 8 with n 2
  // fits, with n 3 it gives null.
  const uint64_t size = pool.size() / 4;
  if (first < 0 || static_cast<uint64_t>(first) > size || n > size - static_cast<uint64_t>(first)) return nullptr;
  return pool.data() + 4 * static_cast<uint64_t>(first);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DModelRefMeshController, "MovenaGL::S3DModelRefMeshController",
                              CreateModelRefMeshController, S3DSceneComposer::Controller)

S3DModelRefMeshController::S3DModelRefMeshController() : MeshController(L"ref_model_mesh") {
  for (const C::ParameterDescriptor &d : kModelRefEntries) AppendParameter(d);
}

S3DModelRefMeshController::~S3DModelRefMeshController() = default;

S3DSceneComposer::Matrix3 S3DModelRefMeshController::GetMatrixValue(int64_t index) {
  Matrix3 m;
  if (index != indexRotate) return m;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.m[3 * r + c] = rotation_.m[r][c];
  }
  return m;
}

// Narrows the matrix to floats, then rebuilds vertexTransform_, which is derived from it. Without
// that last call the normals would follow the new rotation while the positions kept the old one.
void S3DModelRefMeshController::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (index != indexRotate) return;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) rotation_.m[r][c] = static_cast<float>(value.m[3 * r + c]);
    rotation_.m[r][3] = 0;
  }
  UpdateVertexTransform();
}

S3DSceneComposer::Vector3 S3DModelRefMeshController::GetVectorValue(int64_t index) {
  Vector3 v;
  const float *from = index == indexZoom ? zoom_ : index == indexPosition ? vertexOffset_ : nullptr;
  if (from != nullptr) {
    for (int c = 0; c < 3; ++c) v.v[c] = from[c];
  }
  return v;
}

void S3DModelRefMeshController::SetVectorValue(int64_t index, const Vector3 &value) {
  float *to = index == indexZoom ? zoom_ : index == indexPosition ? vertexOffset_ : nullptr;
  if (to == nullptr) return;
  for (int c = 0; c < 3; ++c) to[c] = static_cast<float>(value.v[c]);
  // Only the zoom is folded into vertexTransform_; the offset is handed over separately at each
  // copy, so a new position needs no rebuild.
  if (index == indexZoom) UpdateVertexTransform();
}

int32_t S3DModelRefMeshController::GetIntegerValue(int64_t index) { return index == indexOutBuffer ? outBuffer_ : 0; }

void S3DModelRefMeshController::SetIntegerValue(int64_t index, int32_t value) {
  // The number is stored unchecked, negative or not; BuildMesh compares it with the buffer count.
  if (index == indexOutBuffer) outBuffer_ = value;
}

const wchar_t *S3DModelRefMeshController::GetStringValue(int64_t index) {
  if (index == indexRefModel) return refModelName_.GetWideCharArray();
  if (index == indexRefMesh) return refMeshName_.GetWideCharArray();
  return nullptr;
}

void S3DModelRefMeshController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexRefModel && index != indexRefMesh) return;
  SSystem::SString &name = index == indexRefModel ? refModelName_ : refMeshName_;
  // An unchanged name returns before the lookup, so setting the same text again does not refresh
  // the cached pointers.
  if (RefSameName(name, text)) return;
  if (text == nullptr) {
    name.SetNull();
  } else {
    name.AssignWide(text);
  }
  Resolve();
}

bool S3DModelRefMeshController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexRefModel) {
    S3DSceneComposer::ItemSerializer *owner = GetOwner();
    S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
    if (composer != nullptr) S3DSceneComposer::ListResourceIDsOfKind(composer->GetResourceAssets(), choices, 4, true);
    return true;
  }
  if (index == indexRefMesh) {
    // The choices come from the model resolved last, so the list stays empty until the model name
    // has been found. The result is still true, because the parameter does have a list.
    if (refModel_ != nullptr) {
      const auto &names = RefNameTablesOf(*refModel_).groupTable;
      for (uint32_t i = 0; i < names.GetCount(); ++i) choices.AddCopy(names.GetAt(i)->name);
    }
    return true;
  }
  return false;
}

uint32_t S3DModelRefMeshController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  uint32_t flags = MeshController::CollectSequenceFlags(frame, item, request);
  // Bit 0 of the request forces a fresh lookup even though neither name changed, and the same bit
  // is set in the answer whatever the base class returned.
  if ((request & 1) != 0) {
    Resolve();
    flags |= 1;
  }
  return flags;
}

void S3DModelRefMeshController::Resolve() {
  // Both pointers are cleared first, so every early return below leaves a state that BuildMesh
  // recognises as having nothing to copy.
  refModel_ = nullptr;
  refMeshEntry_ = nullptr;
  S3DSceneComposer::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  if (composer == nullptr || refModelName_.IsEmpty()) return;
  refModel_ = composer->GetResourceAssets().GetModel(refModelName_.GetWideCharArray());
  if (refModel_ == nullptr) return;
  const wchar_t *name = refMeshName_.GetWideCharArray();
  // The entry comes from the source model's table when the model is a shared copy, yet BuildMesh
  // applies its mesh numbers to refModel_ itself. An unknown mesh name leaves the model set and
  // the entry null.
  refMeshEntry_ = RefNameTablesOf(*refModel_).groupTable.FindEntry(name != nullptr ? name : L"");
}

void S3DModelRefMeshController::UpdateVertexTransform() {
  for (int r = 0; r < 3; ++r) {
    // Each column is scaled by its own zoom, so the scaling happens along the mesh's own axes
    // before the rotation. A zoom of (2, 1, 1) doubles column 0 and stretches the mesh along its x
    // axis, whichever way it is then turned.
    for (int c = 0; c < 3; ++c) vertexTransform_.m[r][c] = rotation_.m[r][c] * zoom_[c];
    vertexTransform_.m[r][3] = 0;
  }
}

bool S3DModelRefMeshController::CopyMesh(const S3DModelMeshRecord &mesh, S3DVertexBufferInterface *buffer) const {
  const uint64_t n = mesh.vertexCount, indexCount = mesh.indices.size();
  // Vertices or normals past the model's shared arrays, or a triangle list whose index list is
  // shorter than its triangles, leave nothing sound to copy.
  const float *positions = RefPoolRange(refModel_->positionPool, mesh.positionIndex, n);
  const float *normals = mesh.normalIndex < 0 ? nullptr : RefPoolRange(refModel_->normalPool, mesh.normalIndex, n);
  // A negative normalIndex means the mesh has no normals and is accepted; a non-negative one that
  // misses the pool refuses the mesh. The vertex count must fit 32 bits because the transform call
  // takes it as a uint32_t.
  if (positions == nullptr || (mesh.normalIndex >= 0 && normals == nullptr) || n > UINT32_MAX) return false;
  if (mesh.primitiveType == primitiveTriangle && indexCount < 3 * mesh.primitiveCount) return false;
  const int32_t type = static_cast<int32_t>(mesh.primitiveType);
  PrimitiveBuffer p{};
  if (buffer->AllocatePrimitiveBuffer(&p, type, indexCount, n) != 0) return false;
  // A successful allocation may still lack an array that is about to be written, so the buffer is
  // given back before leaving.
  if (n != 0 && (p.pvVertex == nullptr || p.pvNormal == nullptr || p.pvUVMap == nullptr || p.pColor == nullptr)) {
    buffer->FreePrimitiveBuffer(&p);
    return false;
  }
  if (indexCount != 0 && p.pIndexedList == nullptr) {
    buffer->FreePrimitiveBuffer(&p);
    return false;
  }
  if (n != 0) {
    auto *out = reinterpret_cast<MGLVector4 *>(p.pvVertex);
    // Positions are copied as four floats, 16 bytes a vertex, and then transformed in place, which
    // leaves the model's shared pool untouched for its other users.
    std::memcpy(out, positions, n * 16);
    mglTransformVertexArray(vertexTransform_, out, out, static_cast<uint32_t>(n), vertexOffset_);
    auto *outNormals = reinterpret_cast<MGLVector4 *>(p.pvNormal);
    if (normals != nullptr) {
      const float none[3] = {0, 0, 0};
      std::memcpy(outNormals, normals, n * 16);
      // Normals take the rotation alone with a zero offset, since they are directions and must not
      // move with the mesh.
      mglTransformVertexArray(rotation_, outNormals, outNormals, static_cast<uint32_t>(n), none);
    } else {
      std::memset(outNormals, 0, n * 16);
    }
    // Texture coordinates are taken for the whole mesh or not at all: a list too short for n
    // vertices is replaced by zeros rather than read past its end. Colours follow the same rule
    // with a fixed pair.
    if (mesh.texCoords.size() / 2 >= n) {
      std::memcpy(p.pvUVMap, mesh.texCoords.data(), n * 8);
    } else {
      std::memset(p.pvUVMap, 0, n * 8);
    }
    if (mesh.colours.size() / 2 >= n) {
      std::memcpy(p.pColor, mesh.colours.data(), n * 8);
    } else {
      for (uint64_t i = 0; i < n; ++i) p.pColor[2 * i] = 0xFFFFFFFF, p.pColor[2 * i + 1] = 0;
    }
  }
  // The indices go over unchanged, so they have to count from the mesh's own first vertex, which
  // is vertex 0 of the new buffer.
  if (indexCount != 0) std::memcpy(p.pIndexedList, mesh.indices.data(), indexCount * 4);
  return buffer->AddPrimitiveBuffer(nullptr, 0, type, &p, indexCount, n) == 0;
}

void S3DModelRefMeshController::BuildMesh(S3DScene *, S3DSceneComposer::ItemCommonSerializer *,
                                          S3DVertexBufferInterface *const *buffers, uint32_t count) {
  if (outBuffer_ < 0 || static_cast<uint32_t>(outBuffer_) >= count || buffers == nullptr) return;
  S3DVertexBufferInterface *buffer = buffers[outBuffer_];
  if (buffer == nullptr || refModel_ == nullptr || refMeshEntry_ == nullptr) return;
  uint64_t vertices = 0;
  // Only the part of the run that lies among the model's meshes is walked, however far the
  // run claims to reach on either side.
  const int64_t first = refMeshEntry_->object.firstMesh;
  // A negative start skips the entries before mesh 0. With firstMesh -3 and meshCount 5 the walk
  // begins at k = 3 and visits meshes 0 and 1. The 64-bit type lets the lowest 32-bit value be
  // negated.
  for (int64_t k = first < 0 ? -first : 0; k < refMeshEntry_->object.meshCount; ++k) {
    const int64_t m = static_cast<int64_t>(refMeshEntry_->object.firstMesh) + k;
    if (m < 0) continue;
    if (static_cast<uint64_t>(m) >= refModel_->GetMeshRecordCount()) break;
    const S3DModelMeshRecord *mesh = refModel_->GetMeshRecord(static_cast<uint64_t>(m));
    if (mesh == nullptr) continue;
    // A run of meshes copies no more in one build than one model mesh may hold.
    if (vertices + mesh->vertexCount > S3DModelBuffer::kMaxMeshVertices) return;
    // A refused mesh adds nothing to the total and the walk goes on, whereas one that would pass
    // the limit ends the build and keeps the copies already made.
    if (CopyMesh(*mesh, buffer)) vertices += mesh->vertexCount;
  }
}

}  // namespace MovenaGL
