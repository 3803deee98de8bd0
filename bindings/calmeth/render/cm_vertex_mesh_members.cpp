// `VertexBuffer`'s mesh descriptions and skinning maps, sized from the engine's own counts.
#include <vector>

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/render/cm_render_buffer_members.h"
#include "bindings/calmeth/render/cm_vertex_buffer_members.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/material/s3d_material.h"

namespace Calmeth {

namespace vertex_buffer_members {

namespace {

using MovenaGL::MeshInfo;
using MovenaGL::S3DVertexBufferInterface;

constexpr uint64_t kVerticesPerPrimitive[6] = {1, 1, 2, 2, 3, 3};

// The mesh's description alone (no copy), or false.
bool DescribeMesh(S3DVertexBufferInterface *buffer, int64_t mesh, MeshInfo &info) {
  info = MeshInfo{};
  return buffer->GetMeshInfoAt(&info, mesh, 0, 0, 0) == 0;
}

// Consecutive maps of one element per vertex of the mesh: their addresses in argument i's
// bytes, which must hold maps x elementsPerVertex x 4 bytes for each vertex. False when the
// mesh or the bytes are missing.
template <class T>
bool VertexMaps(S3DVertexBufferInterface *buffer, const CMNativeArguments &args, uint32_t i, int64_t maps,
                int64_t elementsPerVertex, std::vector<const T *> &addresses) {
  MeshInfo info;
  if (maps < 0 || elementsPerVertex < 0 || !DescribeMesh(buffer, Signed32Argument(args, 0), info)) return false;
  const uint64_t v = info.countVertex;
  // Both counts are below 2^31, so their product fits; the vertex count goes in the element size.
  const uint8_t *data = ArrayArgument(args, i, maps * elementsPerVertex, 4 * v);
  if (data == nullptr) return false;
  for (int64_t k = 0; k < maps; ++k) addresses.push_back(reinterpret_cast<const T *>(data + k * v * 4));
  return true;
}

void SetValue(CMContext *ctx, CMObject *object, const wchar_t *name, CMObject *value) {
  ctx->ReleaseObject(object->SetMember(ctx, name, value));  // takes the value
  ctx->ClearPendingException();
}

}  // namespace

// The destinations come from script members, the counts from the mesh itself: the engine copies
// the mesh's real indices, so the index destination must hold all of them.
CMObject *GetMeshInfoAt(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMObject *object = args.GetObject(0);
  if (object == nullptr) return ctx->NewBoolean(false);
  const int64_t copy = Signed32Argument(args, 2);
  const int64_t mesh = Signed32Argument(args, 1);
  MeshInfo real;
  if (copy < 0 || !DescribeMesh(buffer, mesh, real)) return ctx->NewBoolean(false);
  MeshInfo info{};
  CMObject *material = object->GetMember(ctx, L"pMaterial");
  ctx->ClearPendingException();
  if (material != nullptr) {
    CMObject *list[1] = {material};
    info.pMaterial = EngineArgumentAs<MovenaGL::S3DMaterial>(CMNativeArguments(list, 1), 0);
    ctx->ReleaseObject(material);
  }
  info.typeMesh = static_cast<int32_t>(ReadMemberInteger(ctx, object, L"typeMesh"));
  info.countPrimitive = static_cast<uint32_t>(ReadMemberInteger(ctx, object, L"countPrimitive"));
  info.countVertex = static_cast<uint32_t>(ReadMemberInteger(ctx, object, L"countVertex"));
  // The engine copies no more vertices than the mesh has.
  const int64_t vertices = std::min<int64_t>(copy, real.countVertex);
  info.pvVertex = reinterpret_cast<float *>(MemberArray(ctx, object, L"pvVertex", vertices, 16));
  info.pvNormal = reinterpret_cast<float *>(MemberArray(ctx, object, L"pvNormal", vertices, 16));
  info.pvUVMap = reinterpret_cast<float *>(MemberArray(ctx, object, L"pvUVMap", vertices, 8));
  info.pColor = reinterpret_cast<uint32_t *>(MemberArray(ctx, object, L"pColor", vertices, 8));
  const bool knownType = real.typeMesh >= 0 && real.typeMesh < 6;
  const int64_t indices =
      knownType ? static_cast<int64_t>(real.countPrimitive * kVerticesPerPrimitive[real.typeMesh]) : -1;
  // Refused when short: a mesh of unknown shape copies no indices.
  info.pIndexedList = indices >= 0 ? reinterpret_cast<uint32_t *>(MemberArray(ctx, object, L"pIndexedList", indices, 4))
                                   : nullptr;
  if (buffer->GetMeshInfoAt(&info, mesh, static_cast<uint64_t>(copy), 0, 0) != 0) return ctx->NewBoolean(false);
  CMObject *materialValue = NewWrappedResult(ctx, L"Material", info.pMaterial, false);
  if (materialValue == nullptr) materialValue = ctx->NewObjectByTypeName(L"Material");
  ctx->ClearPendingException();
  if (materialValue != nullptr) SetValue(ctx, object, L"pMaterial", materialValue);
  SetValue(ctx, object, L"typeMesh", ctx->NewInteger(info.typeMesh, 7));
  SetValue(ctx, object, L"countPrimitive", ctx->NewInteger(info.countPrimitive, 7));
  SetValue(ctx, object, L"countVertex", ctx->NewInteger(info.countVertex, 7));
  CMObject *centre = object->GetMember(ctx, L"vCenter");
  ctx->ClearPendingException();
  if (centre != nullptr) {
    if (CMObject *target = centre->Dereference()) {
      WriteMemberNumber(ctx, target, L"x", info.vCenter[0]);
      WriteMemberNumber(ctx, target, L"y", info.vCenter[1]);
      WriteMemberNumber(ctx, target, L"z", info.vCenter[2]);
    }
    ctx->ReleaseObject(centre);
  }
  SetValue(ctx, object, L"fpRadius", ctx->NewNumber(info.fpRadius));
  return ctx->NewBoolean(true);
}

CMObject *SetBoneWeightMap(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t maps = Signed32Argument(args, 1);
  std::vector<const float *> addresses;
  if (!VertexMaps(buffer, args, 2, maps, 1, addresses)) return ctx->NewBoolean(false);
  return ctx->NewBoolean(buffer->SetBoneWeightMap(Signed32Argument(args, 0), static_cast<uint64_t>(maps),
                                                  maps > 0 ? addresses.data() : nullptr) == 0);
}

// The engine copies a vertex count of joint indices from each of the joint maps; the bytes
// must hold bone count x joint count of them for each vertex.
CMObject *SetBoneJointMap(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DVertexBufferInterface *buffer = VertexThis(ctx, self);
  if (buffer == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  const int64_t bones = Signed32Argument(args, 1);
  const int64_t joints = Signed32Argument(args, 2);
  std::vector<const uint32_t *> addresses;
  if (!VertexMaps(buffer, args, 3, joints, bones, addresses)) return ctx->NewBoolean(false);
  return ctx->NewBoolean(buffer->SetBoneJointMap(Signed32Argument(args, 0), static_cast<uint64_t>(bones),
                                                 static_cast<uint64_t>(joints), joints > 0 ? addresses.data() : nullptr) == 0);
}

}  // namespace vertex_buffer_members

}  // namespace Calmeth
