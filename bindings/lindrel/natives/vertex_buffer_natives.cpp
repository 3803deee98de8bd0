// The VertexBuffer class natives: primitives and transformations recorded into the buffer,
// meshes read back, bones, morphing and replay into a render context. Vertex arrays are
// handed to the engine in place, each checked for the bytes the engine reads or writes.
#include <cstring>
#include <vector>

#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/render_buffer_natives.h"
#include "bindings/lindrel/natives/vertex_buffer_object.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_tables.h"

// Two bases are registered: the machine's Object and the engine's S3DVertexBuffer. The second is
// what lets the natives below find the S3DVertexBufferInterface of such an object by its address.
BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::VertexBufferObject, "BVSMovena2::VertexBufferObject", BVSMovena2::Object,
                            MovenaGL::S3DVertexBuffer)

namespace BVSMovena2 {

VertexBufferObject::~VertexBufferObject() = default;
const wchar_t *VertexBufferObject::GetTypeName() const { return L"MovenaGL::VertexBuffer"; }

namespace {

using MovenaGL::Color3D;
using MovenaGL::S3DMaterial;
using MovenaGL::S3DVertexBufferInterface;

// Null means that the address names no object with this interface. The natives turn that into a
// returned message; otherwise they return nullptr and leave the engine's own result in the result
// register. So a message reports a bad call, while a non-zero result reports a failed operation.
S3DVertexBufferInterface *VertexThis(ProcessorContext *context, uint64_t address) {
  return LookUpObject<S3DVertexBufferInterface>(context, address);
}

// The argument checks and the engine call are in the shared buffer template; this wrapper supplies
// the interface to look up and the messages, which name the class for the caller.
const wchar_t *VertexNative_AddIndexedTriangleList(ProcessorContext *c, uint64_t *a) {
  return BufferAddIndexedTriangleList<S3DVertexBufferInterface>(
      c, a, L"invalid this pointer at VertexBuffer::AddIndexedTriangleList",
      L"invalid object pointer at VertexBuffer::AddIndexedTriangleList");
}
const wchar_t *VertexNative_AddTriangleStrip(ProcessorContext *c, uint64_t *a) {
  return BufferAddTriangleStrip<S3DVertexBufferInterface>(c, a, L"invalid this pointer at VertexBuffer::AddTriangleStrip",
                                                          L"invalid object pointer at VertexBuffer::AddTriangleStrip");
}
const wchar_t *VertexNative_AddIndexedPrimitiveList(ProcessorContext *c, uint64_t *a) {
  return BufferAddIndexedPrimitiveList<S3DVertexBufferInterface>(
      c, a, L"invalid this pointer at VertexBuffer::AddIndexedPrimitiveList",
      L"invalid object pointer at VertexBuffer::AddIndexedPrimitiveList");
}

// Takes the buffer, material, a 32-bit value, the other buffer and two signed 64-bit values. The
// engine's last three parameters are not offered to machine code and are passed as 0 and null.
const wchar_t *VertexNative_AddVertexBuffer(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::AddVertexBuffer";
  S3DMaterial *material = nullptr;
  S3DVertexBufferInterface *other = VertexThis(c, args[3]);
  // Both pointers are judged together, so a bad material and a bad source buffer give the same
  // message.
  if (!BufferMaterial(c, args[1], material) || other == nullptr) {
    return L"invalid object pointer at VertexBuffer::AddVertexBuffer";
  }
  SetBufferResult(c, buffer->AddVertexBuffer(material, static_cast<uint32_t>(args[2]), other,
                                             static_cast<int64_t>(args[4]), static_cast<int64_t>(args[5]), 0, nullptr,
                                             nullptr));
  return nullptr;
}

// A colour pointer that cannot be read is taken as none.
const wchar_t *VertexNative_AddMatrixTransformation(ProcessorContext *c, uint64_t *a) {
  return BufferMatrixIn<S3DVertexBufferInterface, true>(
      c, a, UnreadableOptional::kIgnore, L"invalid this pointer at VertexBuffer::AppendMatrixTransformation",
      L"invalid pointer for VertexBuffer::AppendMatrixTransformation");
}
// Differs from the Add native above in the template's bool, which is true there and false here,
// and in its messages.
const wchar_t *VertexNative_SetMatrixTransformation(ProcessorContext *c, uint64_t *a) {
  return BufferMatrixIn<S3DVertexBufferInterface, false>(
      c, a, UnreadableOptional::kIgnore, L"invalid this pointer at VertexBuffer::SetMatrixTransformation",
      L"invalid pointer for VertexBuffer::SetMatrixTransformation");
}
const wchar_t *VertexNative_GetMatrixTransformation(ProcessorContext *c, uint64_t *a) {
  return BufferGetMatrixTransformation<S3DVertexBufferInterface>(
      c, a, UnreadableOptional::kIgnore, L"invalid this pointer at VertexBuffer::GetMatrixTransformation",
      L"invalid pointer for VertexBuffer::GetMatrixTransformation");
}

// Fixes the interface for natives that need no pointer checks beyond the this pointer. Method may
// belong to the base S3DRenderBufferInterface, as in the four natives below, or to the vertex
// buffer interface itself. Answer is handed on to BufferPlain; ClearBuffer and SetBufferUnitSize
// pass kDrop in place of the default.
template <auto Method, PlainAnswer Answer = PlainAnswer::kKeep>
const wchar_t *VertexPlain(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage) {
  return BufferPlain<S3DVertexBufferInterface, Method, Answer>(c, a, thisMessage);
}
const wchar_t *VertexNative_PushTransformation(ProcessorContext *c, uint64_t *a) {
  return VertexPlain<&MovenaGL::S3DRenderBufferInterface::PushTransformation>(
      c, a, L"invalid this pointer at VertexBuffer::PushTransformation");
}
const wchar_t *VertexNative_PopTransformation(ProcessorContext *c, uint64_t *a) {
  return VertexPlain<&MovenaGL::S3DRenderBufferInterface::PopTransformation>(
      c, a, L"invalid this pointer at VertexBuffer::PopTransformation");
}
const wchar_t *VertexNative_ResetTransformation(ProcessorContext *c, uint64_t *a) {
  return VertexPlain<&MovenaGL::S3DRenderBufferInterface::ResetTransformation>(
      c, a, L"invalid this pointer at VertexBuffer::ResetTransformation");
}
const wchar_t *VertexNative_Flush(ProcessorContext *c, uint64_t *a) {
  return VertexPlain<&MovenaGL::S3DRenderBufferInterface::Flush>(c, a, L"invalid this pointer at VertexBuffer::Flush");
}

// Factory for the class row installed at the end of the file. It neither registers the object nor
// touches the result register, unlike NewBuffer below.
Object *NewVertexBufferObject(ProcessorContext *, uint32_t) { return new VertexBufferObject; }

// Registers the new object with the machine and returns what RegisterNewObject gives for it, so
// the caller receives a value it can use and not a host pointer.
const wchar_t *VertexNative_NewBuffer(ProcessorContext *c, uint64_t *) {
  ResultRegister(c) = RegisterNewObject(c, new VertexBufferObject, 0);
  return nullptr;
}

const wchar_t *VertexNative_GetMeshCount(ProcessorContext *c, uint64_t *a) {
  return VertexPlain<&S3DVertexBufferInterface::GetMeshCount>(
      c, a, L"invalid this pointer at VertexBuffer::GetMeshCount");
}

// The mesh is asked for its counts first; each buffer of the record is handed over only when
// its region holds all the engine writes into it, otherwise null (written back as 0).
const wchar_t *VertexNative_GetMeshInfoAt(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::GetMeshInfoAt";
  uint8_t *recordBytes = CheckPointer(c, args[1], sizeof(VMMeshInfo));
  if (recordBytes == nullptr) return L"invalid pointer for VertexBuffer::GetMeshInfoAt";
  const auto mesh = static_cast<int64_t>(args[2]);
  const uint64_t copyCount = args[3], first = args[4];
  const auto flags = static_cast<uint32_t>(args[5]);
  // First pass: a copy count of 0 and a record of null buffers make the engine fill in only the
  // counts, the extend width and the mesh type, which size the checks below.
  MovenaGL::MeshInfo probe{};
  int32_t result = buffer->GetMeshInfoAt(&probe, mesh, 0, first, flags);
  // A start at or past the last vertex is refused with 3 when a copy is wanted: with 8 vertices,
  // first = 8 fails and first = 7 passes. This also keeps the subtraction below from wrapping.
  // Without a copy the start is not tested here.
  if (result == 0 && copyCount > 0 && first >= probe.countVertex) result = 3;
  // On failure the caller's record is left untouched and only the result tells of it.
  if (result != 0) {
    SetBufferResult(c, result);
    return nullptr;
  }
  VMMeshInfo record;
  // Copied to a local because the record is input as well as output: its pointer fields say where
  // the caller wants the arrays. The copy also needs no alignment of the machine address.
  std::memcpy(&record, recordBytes, sizeof record);
  // The request is cut to what the mesh has left: of 100 vertices, from 90 on, a request for 32
  // gives min(32, 10) = 10.
  const uint64_t copied = copyCount > 0 ? std::min<uint64_t>(copyCount, probe.countVertex - first) : 0;
  // With no vertices to copy the engine writes nothing through the vertex buffers: a buffer
  // that points into memory is handed over as it is, so the caller's pointer stays.
  const auto vertexArray = [&](uint64_t address, uint64_t size) {
    // With a copy the region must hold size bytes for each copied vertex, so 10 positions of 16
    // bytes need 160. Without one the check asks for 0 bytes.
    return copied > 0 ? BufferArray<uint8_t>(c, address, size, copied) : CheckPointer(c, address, 0);
  };
  MovenaGL::MeshInfo info{};
  // Bytes per vertex: 16 for a position or normal (four f32), 8 for a texture coordinate (two f32)
  // and 8 for a colour (two 32-bit values). They must match what the engine writes, or the region
  // check covers the wrong length.
  info.pvVertex = reinterpret_cast<float *>(vertexArray(record.pvVertex, 16));
  info.pvNormal = reinterpret_cast<float *>(vertexArray(record.pvNormal, 16));
  info.pvUVMap = reinterpret_cast<float *>(vertexArray(record.pvUVMap, 8));
  info.pColor = reinterpret_cast<uint32_t *>(vertexArray(record.pColor, 8));
  // The limit keeps the stride of 4 bytes per value within 32 bits; a width of 3 gives 12 bytes
  // per vertex. A mesh with no extend data leaves the pointer null when vertices are copied, and
  // so 0 goes back to the caller. With nothing copied the width does not matter.
  if (copied == 0 || (probe.extendWidth > 0 && probe.extendWidth <= UINT32_MAX / 4)) {
    info.pExtendData = reinterpret_cast<float *>(vertexArray(record.pExtendData, 4 * uint64_t{probe.extendWidth}));
  }
  // Triangle lists hand back all their indices; sub-index lists give no count beforehand and
  // are not copied out.
  if (probe.typeMesh == MovenaGL::primitiveTriangle) {
    // Three u32 per triangle make 12 bytes, so 50 triangles need 600. The size follows the whole
    // mesh and not the copied range, so this list is checked in full even when no vertices are
    // asked for.
    info.pIndexedList = BufferArray<uint32_t>(c, record.pIndexedList, 12, probe.countPrimitive);
  }
  // Second pass with the checked buffers. It gets the reduced count and not copyCount, since the
  // regions were checked for just that many vertices.
  result = buffer->GetMeshInfoAt(&info, mesh, copied, first, flags);
  if (result == 0) {
    // Decides what goes back in a pointer field: the caller's own machine address if the engine's
    // record still has a buffer there, otherwise 0. Host addresses must not reach the machine's
    // record.
    const auto keep = [](uint64_t given, const void *host) { return host != nullptr ? given : 0; };
    // The material is not handed out through this record; whatever the caller had in the field is
    // cleared.
    record.pMaterial = 0;
    record.typeMesh = static_cast<uint32_t>(info.typeMesh);
    record.countPrimitive = info.countPrimitive;
    record.countVertex = info.countVertex;
    std::memcpy(record.vCenter, info.vCenter, sizeof record.vCenter);
    record.fpRadius = info.fpRadius;
    record.pvVertex = keep(record.pvVertex, info.pvVertex);
    record.pvNormal = keep(record.pvNormal, info.pvNormal);
    record.pvUVMap = keep(record.pvUVMap, info.pvUVMap);
    record.pColor = keep(record.pColor, info.pColor);
    record.pIndexedList = keep(record.pIndexedList, info.pIndexedList);
    for (uint64_t &list : record.pSubIndexedList) list = 0;
    for (uint32_t &value : record.subIndexValues) value = 0;
    record.densityFactor = info.densityFactor;
    record.extendWidth = static_cast<uint32_t>(info.extendWidth);
    record.pExtendData = keep(record.pExtendData, info.pExtendData);
    // The address is checked again because the engine ran in between, and nothing is written if it
    // no longer passes. Writing the record last means that it wins where one of the arrays
    // overlaps it.
    if (uint8_t *target = CheckPointer(c, args[1], sizeof record)) std::memcpy(target, &record, sizeof record);
  }
  SetBufferResult(c, result);
  return nullptr;
}

// Arguments 5 to 8 are the position, normal, texture and colour arrays, each checked for the
// vertex count; argument 9 holds three u32 per triangle. For 20 triangles the index region must
// have 240 bytes.
const wchar_t *VertexNative_UpdateIndexedTriangleList(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::UpdateIndexedTriangleList";
  const uint64_t triangles = args[3], vertices = args[4];
  const BufferVertexArrays v = BufferArraysAt(c, args, 5, vertices);
  const auto *indices = BufferArray<const uint32_t>(c, args[9], 12, triangles);
  // Arrays that came back null are passed on as null, so it is the engine that decides whether a
  // missing one is an error.
  SetBufferResult(c, buffer->UpdateIndexedTriangleList(static_cast<int64_t>(args[1]), static_cast<uint32_t>(args[2]),
                                                       triangles, vertices, v.positions, v.normals, v.texCoords,
                                                       v.colours, indices));
  return nullptr;
}

const wchar_t *VertexNative_UpdateTriangleStrip(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::UpdateTriangleStrip";
  const uint64_t triangles = args[3];
  // A strip of n triangles has n + 2 vertices, so 10 triangles are checked for 12. A count above
  // UINT32_MAX is used as it is, because adding 2 could wrap: 2^64 - 1 would become 1 and a single
  // vertex would pass the check.
  const BufferVertexArrays v = BufferArraysAt(c, args, 4, triangles > UINT32_MAX ? triangles : triangles + 2);
  SetBufferResult(c, buffer->UpdateTriangleStrip(static_cast<int64_t>(args[1]), static_cast<uint32_t>(args[2]),
                                                 triangles, v.positions, v.normals, v.texCoords, v.colours));
  return nullptr;
}

const wchar_t *VertexNative_UpdateIndexedPrimitiveList(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::UpdateIndexedPrimitiveList";
  // This count is of single indices and not of triangles, hence 4 bytes each below: 30 indices
  // need 120 bytes, where the triangle list native counts 10 triangles of 12 bytes.
  const uint64_t indexCount = args[3], vertices = args[4];
  const BufferVertexArrays v = BufferArraysAt(c, args, 5, vertices);
  const auto *indices = BufferArray<const uint32_t>(c, args[9], 4, indexCount);
  SetBufferResult(c, buffer->UpdateIndexedPrimitiveList(static_cast<int64_t>(args[1]), static_cast<uint32_t>(args[2]),
                                                        indexCount, vertices, v.positions, v.normals, v.texCoords,
                                                        v.colours, indices));
  return nullptr;
}

// Replaces indices only. Arguments 5 to 8 are not read, yet the index list stays at argument 9,
// the same place as in UpdateIndexedTriangleList.
const wchar_t *VertexNative_UpdateSubIndexedTriangleList(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::UpdateSubIndexedTriangleList";
  const uint64_t triangles = args[4];
  const auto *indices = BufferArray<const uint32_t>(c, args[9], 12, triangles);
  SetBufferResult(c, buffer->UpdateSubIndexedTriangleList(static_cast<int64_t>(args[1]), static_cast<uint32_t>(args[2]),
                                                          static_cast<uint32_t>(args[3]), triangles, indices));
  return nullptr;
}

const wchar_t *VertexNative_SetSubMeshDensity(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::SetSubMeshDensity";
  // The order changes on the way: machine code passes the real number as argument 2 and the
  // integer as argument 3, while the engine takes the integer first. The real is narrowed to f32.
  SetBufferResult(c, buffer->SetSubMeshDensity(static_cast<int64_t>(args[1]), static_cast<int64_t>(args[3]),
                                               static_cast<float>(BufferReal(args[2]))));
  return nullptr;
}

const wchar_t *VertexNative_SetExtendVertexAttribute(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::SetExtendVertexAttribute";
  const uint64_t width = args[2], vertices = args[3];
  // The width is tested before it is multiplied, so 4 * width stays within 32 bits. A width of 3
  // for 100 vertices asks for 1200 readable bytes.
  const float *data = width > 0 && width <= UINT32_MAX / 4 ? BufferArray<const float>(c, args[4], 4 * width, vertices) : nullptr;
  // A width out of range and an unreadable array both end here with result 1, and the engine is
  // not called. The update natives differ: they pass null arrays on.
  if (data == nullptr) {
    SetBufferResult(c, 1);
    return nullptr;
  }
  SetBufferResult(c, buffer->SetExtendVertexAttribute(static_cast<int64_t>(args[1]), width, vertices, data));
  return nullptr;
}

// Each bone's weights hold one f32 per vertex of the mesh, which is asked for first.
const wchar_t *VertexNative_SetBoneWeightMap(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::SetBoneWeightMap";
  const auto mesh = static_cast<int64_t>(args[1]);
  const uint64_t bones = args[2];
  // Argument 3 is an array of 8-byte machine addresses, one per bone. It is read as bytes because
  // the entries are not host pointers and need not be aligned.
  const auto *pointers = BufferArray<const uint8_t>(c, args[3], 8, bones);
  MovenaGL::MeshInfo probe{};
  // No bones at all is allowed without an array. The probe supplies the vertex count for the
  // weight checks, and its failure, such as for a mesh the engine refuses, also gives 1. The
  // vector below is sized after this test, so a bone count with no readable array behind it does
  // not reach the allocation.
  if ((bones != 0 && pointers == nullptr) || buffer->GetMeshInfoAt(&probe, mesh, 0, 0, 0) != 0) {
    SetBufferResult(c, 1);
    return nullptr;
  }
  std::vector<const float *> maps(bones);
  for (uint64_t i = 0; i < bones; ++i) {
    uint64_t address = 0;
    std::memcpy(&address, pointers + 8 * i, 8);
    // A map too short for the mesh becomes a null entry and does not stop the loop. For a mesh of
    // 500 vertices each map needs 2000 bytes.
    maps[i] = BufferArray<const float>(c, address, 4, probe.countVertex);
  }
  // With no bones the engine gets an explicit null, as data() of an empty vector need not be null.
  SetBufferResult(c, buffer->SetBoneWeightMap(mesh, bones, maps.empty() ? nullptr : maps.data()));
  return nullptr;
}

const wchar_t *VertexNative_SetBoneMatrix(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::SetBoneMatrix";
  const uint64_t bones = args[2];
  // Each bone has 48 bytes (twelve f32) in the first array and 12 bytes (three f32) in the second,
  // so 20 bones need 960 and 240 bytes. An array that fails its check goes to the engine as null.
  SetBufferResult(c, buffer->SetBoneMatrix(static_cast<int64_t>(args[1]), bones,
                                           BufferArray<const float>(c, args[3], 48, bones),
                                           BufferArray<const float>(c, args[4], 12, bones)));
  return nullptr;
}

const wchar_t *VertexNative_AllocateMorphing(ProcessorContext *c, uint64_t *a) {
  return VertexPlain<&S3DVertexBufferInterface::AllocateMorphing>(
      c, a, L"invalid this pointer at VertexBuffer::AllocateMorphing");
}

// The four vertex arrays start at argument 4 and are checked for the vertex count the caller
// states; that count is not compared with the mesh here.
const wchar_t *VertexNative_SetMorphingTargetMesh(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::SetMorphingTargetMesh";
  const uint64_t vertices = args[3];
  const BufferVertexArrays v = BufferArraysAt(c, args, 4, vertices);
  SetBufferResult(c, buffer->SetMorphingTargetMesh(static_cast<int64_t>(args[1]), args[2], vertices, v.positions,
                                                   v.normals, v.texCoords, v.colours));
  return nullptr;
}

const wchar_t *VertexNative_SetMorphingTargetWeight(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::SetMorphingTargetWeight";
  const uint64_t vertices = args[3];
  // One f32 weight per vertex, so 500 vertices need 2000 readable bytes.
  SetBufferResult(c, buffer->SetMorphingTargetWeight(static_cast<int64_t>(args[1]), args[2], vertices,
                                                     BufferArray<const float>(c, args[4], 4, vertices)));
  return nullptr;
}

const wchar_t *VertexNative_SetMorphingApplication(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::SetMorphingApplication";
  // The count comes last but governs both arrays: i32 targets at argument 2 and f32 weights at
  // argument 3.
  const uint64_t count = args[4];
  const auto *targets = BufferArray<const uint8_t>(c, args[2], 4, count);
  // Tested before the vector is sized and the loop reads through targets. A count of 0 needs no
  // array and goes on to the engine with a null list.
  if (count != 0 && targets == nullptr) {
    SetBufferResult(c, 1);
    return nullptr;
  }
  // Machine code stores targets as 32-bit integers while the engine takes 64-bit ones, so they are
  // widened into a temporary list. The sign is kept: 0xFFFFFFFF becomes -1.
  std::vector<int64_t> wide(count);
  for (uint64_t i = 0; i < count; ++i) {
    int32_t target = 0;
    std::memcpy(&target, targets + 4 * i, 4);
    wide[i] = target;
  }
  SetBufferResult(c, buffer->SetMorphingApplication(static_cast<int64_t>(args[1]), count != 0 ? wide.data() : nullptr,
                                                    BufferArray<const float>(c, args[3], 4, count), count));
  return nullptr;
}

const wchar_t *VertexNative_GetMorphingApplication(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::GetMorphingApplication";
  int64_t target = 0;
  float weight = 0;
  // Fetches a single target and weight, chosen by argument 4, into locals; the caller's memory is
  // touched only after the engine reports success.
  const int32_t result = buffer->GetMorphingApplication(static_cast<int64_t>(args[1]), &target, &weight, args[4]);
  if (result == 0) {
    // The reverse of the widening in SetMorphingApplication: the low 32 bits go back, so -1 is
    // stored as 0xFFFFFFFF.
    const auto low = static_cast<uint32_t>(target);
    // The two outputs are checked apart. If one address fails, that value is skipped, the other is
    // still written and the result stays 0.
    if (uint8_t *out = CheckPointer(c, args[2], 4)) std::memcpy(out, &low, 4);
    if (uint8_t *out = CheckPointer(c, args[3], 4)) std::memcpy(out, &weight, 4);
  }
  SetBufferResult(c, result);
  return nullptr;
}

const wchar_t *VertexNative_EnableToRenderMesh(ProcessorContext *c, uint64_t *a) {
  return VertexPlain<&S3DVertexBufferInterface::EnableToRenderMesh>(
      c, a, L"invalid this pointer at VertexBuffer::EnableToRenderMesh");
}

const wchar_t *VertexNative_IsEnabledToRenderMesh(ProcessorContext *c, uint64_t *a) {
  return VertexPlain<&S3DVertexBufferInterface::IsEnabledToRenderMesh>(
      c, a, L"invalid this pointer at VertexBuffer::IsEnabledToRenderMesh");
}

const wchar_t *VertexNative_RenderBufferTo(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::RenderBufferTo";
  // The target is looked up as a render context but the engine takes its render buffer base, hence
  // the upcast at the call. A wrong target is reported by message, not by a result.
  auto *target = LookUpObject<MovenaGL::S3DRenderContextInterface>(c, args[1]);
  if (target == nullptr) return L"invalid object pointer at VertexBuffer::RenderBufferTo";
  const uint64_t instances = args[5];
  const float *matrices = nullptr;
  const Color3D *colours = nullptr;
  // The matrices are optional: a zero address or no instances leaves them null. A non-zero address
  // that fails its check is an error and is not taken as absent. Each instance needs 64 bytes
  // (sixteen f32), so 10 instances need 640.
  if (args[6] != 0 && instances != 0) {
    matrices = BufferArray<const float>(c, args[6], 64, instances);
    if (matrices == nullptr) return L"invalid pointer for VertexBuffer::RenderBufferTo";
  }
  // Same rule for the colours, at 8 bytes per instance: 80 bytes for 10.
  if (args[7] != 0 && instances != 0) {
    colours = BufferArray<const Color3D>(c, args[7], 8, instances);
    if (colours == nullptr) return L"invalid pointer for VertexBuffer::RenderBufferTo";
  }
  const auto first = static_cast<int64_t>(args[3]);
  auto end = static_cast<int64_t>(args[4]);
  // A reversed range is normalised to an end of -1: first = 5 with end = 3 is passed as 5 and -1.
  // An end equal to first is passed unchanged.
  if (end < first) end = -1;
  SetBufferResult(c, buffer->RenderBufferTo(static_cast<MovenaGL::S3DRenderBufferInterface *>(target), args[2], first,
                                            end, instances, matrices, colours));
  return nullptr;
}

const wchar_t *VertexNative_ClearBuffer(ProcessorContext *c, uint64_t *a) {
  return VertexPlain<&S3DVertexBufferInterface::ClearBuffer, PlainAnswer::kDrop>(
      c, a, L"invalid this pointer at VertexBuffer::ClearBuffer");
}

const wchar_t *VertexNative_SetBufferUnitSize(ProcessorContext *c, uint64_t *a) {
  return VertexPlain<&S3DVertexBufferInterface::SetBufferUnitSize, PlainAnswer::kDrop>(
      c, a, L"invalid this pointer at VertexBuffer::SetBufferUnitSize");
}

// Has two outputs: the centre goes to the caller's memory and the radius to the result register.
// The address is checked before the engine is asked, so a bad one gives a message and leaves the
// register alone.
const wchar_t *VertexNative_GetCircumscribedSphere(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  S3DVertexBufferInterface *buffer = VertexThis(c, args[0]);
  if (buffer == nullptr) return L"invalid this pointer at VertexBuffer::GetCircumscribedSphere";
  uint8_t *centreBytes = CheckPointer(c, args[1], 12);
  if (centreBytes == nullptr) return L"invalid pointer for VertexBuffer::GetCircumscribedSphere";
  // The engine writes into this local, and the 12 bytes are then copied out, so the machine
  // address needs no float alignment.
  float centre[3] = {};
  const double radius = buffer->GetCircumscribedSphere(centre);
  std::memcpy(centreBytes, centre, sizeof centre);
  // The register gets the bits of the double, not a converted integer: a radius of 1.0 is returned
  // as 0x3FF0000000000000.
  std::memcpy(&ResultRegister(c), &radius, 8);
  return nullptr;
}

}  // namespace

// Makes the natives reachable: the class row ties the class name to its factory, and each system
// call row ties a name to its function. A native added above has no effect until it has a row
// here. The names are the lookup keys, so changing one breaks callers that use it. The rows are in
// name order, which makes a missing or doubled one easy to spot.
void InstallVertexBufferNatives() {
  InstallClassNativeRow(L"MovenaGL_VertexBuffer", NewVertexBufferObject);
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_VertexBuffer_AddIndexedPrimitiveList", VertexNative_AddIndexedPrimitiveList},
      {L"MovenaGL_VertexBuffer_AddIndexedTriangleList", VertexNative_AddIndexedTriangleList},
      {L"MovenaGL_VertexBuffer_AddMatrixTransformation", VertexNative_AddMatrixTransformation},
      {L"MovenaGL_VertexBuffer_AddTriangleStrip", VertexNative_AddTriangleStrip},
      {L"MovenaGL_VertexBuffer_AddVertexBuffer", VertexNative_AddVertexBuffer},
      {L"MovenaGL_VertexBuffer_AllocateMorphing", VertexNative_AllocateMorphing},
      {L"MovenaGL_VertexBuffer_ClearBuffer", VertexNative_ClearBuffer},
      {L"MovenaGL_VertexBuffer_EnableToRenderMesh", VertexNative_EnableToRenderMesh},
      {L"MovenaGL_VertexBuffer_Flush", VertexNative_Flush},
      {L"MovenaGL_VertexBuffer_GetCircumscribedSphere", VertexNative_GetCircumscribedSphere},
      {L"MovenaGL_VertexBuffer_GetMatrixTransformation", VertexNative_GetMatrixTransformation},
      {L"MovenaGL_VertexBuffer_GetMeshCount", VertexNative_GetMeshCount},
      {L"MovenaGL_VertexBuffer_GetMeshInfoAt", VertexNative_GetMeshInfoAt},
      {L"MovenaGL_VertexBuffer_GetMorphingApplication", VertexNative_GetMorphingApplication},
      {L"MovenaGL_VertexBuffer_IsEnabledToRenderMesh", VertexNative_IsEnabledToRenderMesh},
      {L"MovenaGL_VertexBuffer_NewBuffer", VertexNative_NewBuffer},
      {L"MovenaGL_VertexBuffer_PopTransformation", VertexNative_PopTransformation},
      {L"MovenaGL_VertexBuffer_PushTransformation", VertexNative_PushTransformation},
      {L"MovenaGL_VertexBuffer_RenderBufferTo", VertexNative_RenderBufferTo},
      {L"MovenaGL_VertexBuffer_ResetTransformation", VertexNative_ResetTransformation},
      {L"MovenaGL_VertexBuffer_SetBoneMatrix", VertexNative_SetBoneMatrix},
      {L"MovenaGL_VertexBuffer_SetBoneWeightMap", VertexNative_SetBoneWeightMap},
      {L"MovenaGL_VertexBuffer_SetBufferUnitSize", VertexNative_SetBufferUnitSize},
      {L"MovenaGL_VertexBuffer_SetExtendVertexAttribute", VertexNative_SetExtendVertexAttribute},
      {L"MovenaGL_VertexBuffer_SetMatrixTransformation", VertexNative_SetMatrixTransformation},
      {L"MovenaGL_VertexBuffer_SetMorphingApplication", VertexNative_SetMorphingApplication},
      {L"MovenaGL_VertexBuffer_SetMorphingTargetMesh", VertexNative_SetMorphingTargetMesh},
      {L"MovenaGL_VertexBuffer_SetMorphingTargetWeight", VertexNative_SetMorphingTargetWeight},
      {L"MovenaGL_VertexBuffer_SetSubMeshDensity", VertexNative_SetSubMeshDensity},
      {L"MovenaGL_VertexBuffer_UpdateIndexedPrimitiveList", VertexNative_UpdateIndexedPrimitiveList},
      {L"MovenaGL_VertexBuffer_UpdateIndexedTriangleList", VertexNative_UpdateIndexedTriangleList},
      {L"MovenaGL_VertexBuffer_UpdateSubIndexedTriangleList", VertexNative_UpdateSubIndexedTriangleList},
      {L"MovenaGL_VertexBuffer_UpdateTriangleStrip", VertexNative_UpdateTriangleStrip},
  };
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2
