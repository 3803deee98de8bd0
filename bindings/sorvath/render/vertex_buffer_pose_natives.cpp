// RuxalTez4.VertexBuffer: bone weight and joint maps, morph targets, variant buffers,
// reference vertex buffers and their instance lists.
//
// The engine reads a full per-vertex map from every address it is given: only addresses of
// script memory that holds the mesh's vertex count of values pass, other entries are refused.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bindings/sorvath/render/array_argument.h"
#include "bindings/sorvath/render/kept_objects.h"
#include "bindings/sorvath/render/mesh_memory.h"
#include "bindings/sorvath/render/vertex_buffer_natives.h"
#include "common/movenagl/render/buffer/s3d_vertex_variant_buffer.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using namespace vertex_buffer;
using MovenaGL::S3DVertexBufferInterface;
using MovenaGL::S3DVertexVariantBuffer;

constexpr char32_t kVertexBufferClass[] = U"RuxalTez4.VertexBuffer";
constexpr char32_t kVariantClass[] = U"RuxalTez4.VertexVariantBuffer";
constexpr uint64_t kMaxElements = uint64_t{1} << 22;
constexpr uint64_t kMaxTargetBytes = uint64_t{1} << 28;

// The mesh's vertex count, or -1 for a mesh the buffer does not describe.
int64_t VertexCountOf(S3DVertexBufferInterface &buffer, int64_t mesh) {
  MovenaGL::MeshInfo info{};
  if (buffer.GetMeshInfoAt(&info, mesh, 0, 0, 0) != 0) return -1;
  return info.countVertex;
}

// The addresses of the array's first count pointer elements, each covering a map of the mesh's
// vertices; false (after raising for a missing array) when the maps cannot be handed over.
// bytes: what the maps take in the engine (four bytes a vertex each).
bool ReadMaps(LNativeArgs &args, S3DVertexBufferInterface &buffer, int64_t mesh, int64_t count,
              std::vector<const void *> &maps, bool &raised, uint64_t &bytes) {
  raised = false;
  bytes = 0;
  LObjPtr object = args.Reader().NextObject();
  auto *array = AsArrayArgument(object.Get());
  if (array == nullptr) {
    ThrowNullPointer(args.Context());
    raised = true;
    return false;
  }
  if (count < 0 || static_cast<uint64_t>(count) > kMaxElements) return false;
  if (count == 0) return true;
  const int64_t vertices = VertexCountOf(buffer, mesh);
  if (vertices < 0) return false;
  maps.resize(static_cast<size_t>(count), nullptr);
  for (int64_t i = 0; i < count; ++i) {
    // An element missing, of another kind or too short would have the engine read past it.
    maps[static_cast<size_t>(i)] = array->GetPointerAt(static_cast<uint64_t>(i), static_cast<uint64_t>(vertices) * 4);
    if (maps[static_cast<size_t>(i)] == nullptr) return false;
  }
  // Each map lies in script memory, within the machine's limits: no overflow.
  bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(vertices) * 4;
  return true;
}

S3DVertexVariantBuffer *NeedVariant(LNativeArgs &args) { return args.NeedEngineObject<S3DVertexVariantBuffer>(); }

// made: a variant or reference buffer taken from the buffer whose wrapper's reference is self.
// It points at that buffer's materials by address: its wrapper keeps them too, and for a
// reference buffer (source) the buffer whose meshes it draws.
void ReturnOwned(LContext &context, const char32_t *classPath, BSLObject *made, const std::shared_ptr<Object> &self,
                 bool source) {
  if (made == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  std::shared_ptr<LOwningReference> reference = MakeOwningReference(made);
  AddEachKeptFor(reference, kKeptMaterials, KeptFor(self, kKeptMaterials));
  if (source) reference->Keep(kKeptSource, self);
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, classPath, std::move(reference));
  ReturnObject(context, wrapper.Get());
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_VertexBuffer_setBoneWeightMap) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  const int64_t mesh = args.NextInt64();
  const int64_t count = args.NextInt64();
  std::vector<const void *> maps;
  bool raised = false;
  uint64_t bytes = 0;
  if (!ReadMaps(args, *buffer, mesh, count, maps, raised, bytes)) {
    if (!raised) context.SetResultBoolean(false);
    return;
  }
  ResultStatus(context, ChargedOnce(self, LMeshMemory::kWeightMaps, mesh, bytes, [&] {
                 return buffer->SetBoneWeightMap(mesh, static_cast<uint64_t>(count),
                                                 reinterpret_cast<const float *const *>(maps.data()));
               }));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_setBoneJointMap) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  const int64_t mesh = args.NextInt64();
  const int64_t bones = args.NextInt64();
  const int64_t count = args.NextInt64();
  std::vector<const void *> maps;
  bool raised = false;
  uint64_t bytes = 0;
  if (!ReadMaps(args, *buffer, mesh, count, maps, raised, bytes) || bones < 0) {
    if (!raised) context.SetResultBoolean(false);
    return;
  }
  ResultStatus(context, ChargedOnce(self, LMeshMemory::kJointMaps, mesh, bytes, [&] {
                 return buffer->SetBoneJointMap(mesh, static_cast<uint64_t>(bones), static_cast<uint64_t>(count),
                                                reinterpret_cast<const uint32_t *const *>(maps.data()));
               }));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_allocateMorphing) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  const int64_t mesh = args.NextInt64();
  const int64_t targets = args.NextInt64();
  // Each target is a set of per-vertex arrays of the mesh (positions, normals, texture
  // coordinates, colours, two tangents and a weight: 84 bytes a vertex at most) and a few
  // words: all of them within what a script may allocate at once.
  const int64_t vertices = VertexCountOf(*buffer, mesh);
  if (targets < 0 || vertices < 0 || static_cast<uint64_t>(vertices) > kMaxTargetBytes) {
    context.SetResultBoolean(false);
    return;
  }
  const uint64_t perTarget = static_cast<uint64_t>(vertices) * 84 + 16;
  if (static_cast<uint64_t>(targets) > kMaxTargetBytes / perTarget) {
    context.SetResultBoolean(false);
    return;
  }
  const uint64_t bytes = static_cast<uint64_t>(targets) * perTarget;
  ResultStatus(context, ChargedOnce(self, LMeshMemory::kMorphTargets, mesh, bytes, [&] {
                 return buffer->AllocateMorphing(mesh, static_cast<uint64_t>(targets));
               }));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_setMorphingTargetMesh) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  const int64_t mesh = args.NextInt64();
  const int64_t target = args.NextInt64();
  const int64_t countVertex = args.NextInt64();
  const auto *positions = static_cast<const float *>(args.NeedPointer(countVertex, 16));
  if (positions == nullptr) return;
  const auto *normals = static_cast<const float *>(args.NextPointer(countVertex, 16));
  const auto *uv = static_cast<const float *>(args.NextPointer(countVertex, 8));
  const auto *colours = static_cast<const uint32_t *>(args.NextPointer(countVertex, 8));
  if (target < 0) {
    context.SetResultBoolean(false);
    return;
  }
  ResultStatus(context, buffer->SetMorphingTargetMesh(mesh, static_cast<uint64_t>(target), static_cast<uint64_t>(countVertex),
                                                      positions, normals, uv, colours));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_setMorphingTargetWeight) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  const int64_t mesh = args.NextInt64();
  const int64_t target = args.NextInt64();
  const int64_t countVertex = args.NextInt64();
  const auto *weights = static_cast<const float *>(args.NeedPointer(countVertex, 4));
  if (weights == nullptr) return;
  if (target < 0) {
    context.SetResultBoolean(false);
    return;
  }
  ResultStatus(context, buffer->SetMorphingTargetWeight(mesh, static_cast<uint64_t>(target),
                                                        static_cast<uint64_t>(countVertex), weights));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_createVariantBuffer) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  ReturnOwned(context, kVariantClass, buffer->CreateVariantBuffer(), args.LastHeld(), false);
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_updateVertexVariant) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  S3DVertexVariantBuffer *variant = NeedVariant(args);
  if (variant == nullptr) return;
  std::shared_ptr<Object> variantHeld = args.LastHeld();
  const int64_t first = args.NextInt64();
  const int32_t status = buffer->UpdateVertexVariant(variant, first, args.NextInt64());
  // The meshes now point at the variant's materials: the buffer's wrapper keeps them as well.
  if (status == 0) AddEachKeptFor(self, kKeptMaterials, KeptFor(variantHeld, kKeptMaterials));
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_newReferenceVariantBuffer) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  S3DVertexBufferInterface *made = buffer->NewReferenceVariantBuffer();
  // The new buffer draws its source's meshes without keeping it: its wrapper does.
  ReturnOwned(context, kVertexBufferClass, made != nullptr ? static_cast<MovenaGL::S3DRenderBufferInterface *>(made) : nullptr,
              self, true);
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_enableMultiInstancingMode) {
  LNativeArgs args(context);
  if (S3DVertexBufferInterface *buffer = This(args)) ResultStatus(context, buffer->EnableMultiInstancingMode(args.NextBoolean()));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_isMultiInstancingMode) {
  LNativeArgs args(context);
  if (S3DVertexBufferInterface *buffer = This(args)) context.SetResultBoolean(buffer->IsMultiInstancingMode());
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_getInstancingCount) {
  LNativeArgs args(context);
  if (S3DVertexBufferInterface *buffer = This(args)) context.SetResultInteger(static_cast<int64_t>(buffer->GetInstancingCount()));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_getInstancingEntries) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  LObjPtr object = args.Reader().NextObject();
  auto *array = AsArrayArgument(object.Get());
  if (array == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  const int64_t peeked = args.PeekInt64(5);
  auto *matrices = static_cast<float *>(args.NeedPointer(peeked, 64));
  if (matrices == nullptr) return;
  auto *colours = static_cast<MovenaGL::Color3D *>(args.NeedPointer(peeked, 8));
  if (colours == nullptr) return;
  const int64_t first = args.NextInt64();
  const int64_t count = args.NextInt64();
  if (first < 0 || count <= 0 || static_cast<uint64_t>(count) > kMaxElements) {
    context.SetResultInteger(0);
    return;
  }
  std::vector<S3DVertexVariantBuffer *> variants(static_cast<size_t>(count), nullptr);
  const uint64_t delivered = buffer->GetInstancingEntries(variants.data(), matrices, colours, static_cast<uint64_t>(first),
                                                          static_cast<uint64_t>(count));
  for (uint64_t i = 0; i < delivered && i < variants.size(); ++i) {
    LObjPtr wrapper;
    if (variants[i] != nullptr) wrapper = NewNativeObject(*context.m_pVM, kVariantClass, MakeReference(variants[i]));
    LObjPtr previous = LObjPtr::Adopt(array->SetElementAt(i, wrapper.Detach()));
    if (context.m_bRaised) return;  // the array refused the element
  }
  context.SetResultInteger(static_cast<int64_t>(delivered));
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_clearAllInstance) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  const int32_t status = buffer->ClearAllInstance();
  if (status == 0) KeepFor(args.LastHeld(), kKeptInstances, nullptr);
  ResultStatus(context, status);
}

SORVATH_NATIVE(RuxalTez4_VertexBuffer_addInstanceVariant) {
  LNativeArgs args(context);
  S3DVertexBufferInterface *buffer = This(args);
  if (buffer == nullptr) return;
  std::shared_ptr<Object> self = args.LastHeld();
  S3DVertexVariantBuffer *variant = NeedVariant(args);
  if (variant == nullptr) return;
  std::shared_ptr<Object> variantHeld = args.LastHeld();
  const auto *matrix = static_cast<const float *>(args.NeedPointer(uint64_t{64}));
  if (matrix == nullptr) return;
  const auto *colour = static_cast<const MovenaGL::Color3D *>(args.NeedPointer(uint64_t{8}));
  if (colour == nullptr) return;
  const int32_t status = buffer->AddInstanceVariant(variant, matrix, colour);
  // The list holds the variant without a reference: the wrapper keeps it until the list clears.
  if (status == 0) KeepIn(self, kKeptInstances, std::move(variantHeld));
  ResultStatus(context, status);
}

}  // namespace Sorvath
