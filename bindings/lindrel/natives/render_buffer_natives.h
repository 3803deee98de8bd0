// What the RenderContext and VertexBuffer natives share: both classes record through the render
// buffer they are, so their primitives and transformations read their arguments one way. Vertex
// arrays are handed to the engine in place, each checked for the bytes the engine reads.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_call.h"

namespace BVSMovena2 {

inline void SetBufferResult(ProcessorContext *context, int32_t result) {
  ResultRegister(context) = static_cast<uint64_t>(static_cast<int64_t>(result));
}

// A real argument: the slot holds the double's bits.
inline double BufferReal(uint64_t slot) {
  double value = 0;
  std::memcpy(&value, &slot, sizeof value);
  return value;
}

// A record copied out of machine memory; false when it is not all there.
template <class T>
bool BufferRecordIn(ProcessorContext *context, uint64_t address, T &record) {
  const uint8_t *bytes = CheckPointer(context, address, sizeof record);
  if (bytes == nullptr) return false;
  std::memcpy(&record, bytes, sizeof record);
  return true;
}

// An array of count elements of `size` bytes, or null when it is not all in one region.
template <class T = uint8_t>
T *BufferArray(ProcessorContext *context, uint64_t address, uint64_t size, uint64_t count) {
  if (address == 0 || count == 0 || count > UINT32_MAX / size) return nullptr;
  return reinterpret_cast<T *>(CheckPointer(context, address, size * count));
}

// The material argument: null for address 0, else it must be a material.
inline bool BufferMaterial(ProcessorContext *context, uint64_t address, MovenaGL::S3DMaterial *&material) {
  material = address != 0 ? LookUpObject<MovenaGL::S3DMaterial>(context, address) : nullptr;
  return address == 0 || material != nullptr;
}

// The four vertex arrays of `count` vertices at consecutive slots.
struct BufferVertexArrays {
  const float *positions, *normals, *texCoords;
  const uint32_t *colours;
};
inline BufferVertexArrays BufferArraysAt(ProcessorContext *c, const NativeArguments &args, uint32_t slot,
                                         uint64_t count) {
  return {BufferArray<const float>(c, args[slot], 16, count), BufferArray<const float>(c, args[slot + 1], 16, count),
          BufferArray<const float>(c, args[slot + 2], 8, count),
          BufferArray<const uint32_t>(c, args[slot + 3], 8, count)};
}

// A slot as a method's parameter: a real arrives as its bits, a flag as non-zero.
template <class P>
P BufferSlotAs(uint64_t slot) {
  if constexpr (std::is_same_v<P, bool>) {
    return slot != 0;
  } else if constexpr (std::is_floating_point_v<P>) {
    return static_cast<P>(BufferReal(slot));
  } else {
    return static_cast<P>(slot);
  }
}

// A method's answer in the result register: a code sign-extended, a count as it is, a real as
// its bits, a flag as all ones or zero.
inline void SetBufferAnswer(ProcessorContext *c, int32_t answer) { SetBufferResult(c, answer); }
inline void SetBufferAnswer(ProcessorContext *c, uint64_t answer) { ResultRegister(c) = answer; }
inline void SetBufferAnswer(ProcessorContext *c, double answer) { std::memcpy(&ResultRegister(c), &answer, 8); }
inline void SetBufferAnswer(ProcessorContext *c, bool answer) { ResultRegister(c) = answer ? ~uint64_t{0} : 0; }

// Whether a plain native puts its method's answer into the result register.
enum class PlainAnswer { kKeep, kDrop };

template <PlainAnswer Answer, class Object, class R, class C, class... P>
void CallPlain(ProcessorContext *c, Object *object, R (C::*method)(P...), const NativeArguments &args) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    if constexpr (Answer == PlainAnswer::kDrop || std::is_void_v<R>) {
      (object->*method)(BufferSlotAs<P>(args[I + 1])...);
    } else {
      SetBufferAnswer(c, (object->*method)(BufferSlotAs<P>(args[I + 1])...));
    }
  }(std::index_sequence_for<P...>{});
}

// A native that checks only its this pointer (looked up as This) and hands slots 1 on, as
// values, to one method.
template <class This, auto Method, PlainAnswer Answer = PlainAnswer::kKeep>
const wchar_t *BufferPlain(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage) {
  NativeArguments args(c, a);
  This *object = LookUpObject<This>(c, args[0]);
  if (object == nullptr) return thisMessage;
  CallPlain<Answer>(c, object, Method, args);
  return nullptr;
}

// How a transformation native takes a colour or transparency pointer that is set but cannot be
// read: a render context refuses the call, a vertex buffer goes on as if it were null.
enum class UnreadableOptional { kRefuse, kIgnore };

// The natives themselves, for This = the render context or the vertex buffer interface: `this`
// is looked up as This, and each message is the calling class's own.
template <class This>
const wchar_t *BufferAddIndexedTriangleList(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage,
                                            const wchar_t *objectMessage) {
  NativeArguments args(c, a);
  MovenaGL::S3DRenderBufferInterface *buffer = LookUpObject<This>(c, args[0]);
  if (buffer == nullptr) return thisMessage;
  MovenaGL::S3DMaterial *material = nullptr;
  if (!BufferMaterial(c, args[1], material)) return objectMessage;
  const uint64_t triangles = args[3], vertices = args[4];
  const BufferVertexArrays v = BufferArraysAt(c, args, 5, vertices);
  const auto *indices = BufferArray<const uint32_t>(c, args[9], 12, triangles);
  SetBufferResult(c, buffer->AddIndexedTriangleList(material, static_cast<uint32_t>(args[2]),
                                                    static_cast<uint32_t>(triangles), static_cast<uint32_t>(vertices),
                                                    v.positions, v.normals, v.texCoords, v.colours, indices));
  return nullptr;
}

template <class This>
const wchar_t *BufferAddTriangleStrip(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage,
                                      const wchar_t *objectMessage) {
  NativeArguments args(c, a);
  MovenaGL::S3DRenderBufferInterface *buffer = LookUpObject<This>(c, args[0]);
  if (buffer == nullptr) return thisMessage;
  MovenaGL::S3DMaterial *material = nullptr;
  if (!BufferMaterial(c, args[1], material)) return objectMessage;
  const uint64_t triangles = args[3];
  const BufferVertexArrays v = BufferArraysAt(c, args, 4, triangles > UINT32_MAX ? triangles : triangles + 2);
  SetBufferResult(c, buffer->AddTriangleStrip(material, static_cast<uint32_t>(args[2]), static_cast<uint32_t>(triangles),
                                              v.positions, v.normals, v.texCoords, v.colours));
  return nullptr;
}

template <class This>
const wchar_t *BufferAddIndexedPrimitiveList(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage,
                                             const wchar_t *objectMessage) {
  NativeArguments args(c, a);
  MovenaGL::S3DRenderBufferInterface *buffer = LookUpObject<This>(c, args[0]);
  if (buffer == nullptr) return thisMessage;
  MovenaGL::S3DMaterial *material = nullptr;
  if (!BufferMaterial(c, args[1], material)) return objectMessage;
  const uint64_t indexCount = args[4], vertices = args[5];
  const BufferVertexArrays v = BufferArraysAt(c, args, 6, vertices);
  const auto *indices = BufferArray<const uint32_t>(c, args[10], 4, indexCount);
  SetBufferResult(c, buffer->AddIndexedPrimitiveList(material, static_cast<uint32_t>(args[2]),
                                                     static_cast<int32_t>(args[3]), indexCount, vertices, v.positions,
                                                     v.normals, v.texCoords, v.colours, indices));
  return nullptr;
}

// Append- or SetMatrixTransformation: matrix and vector are needed, the colour may be null.
template <class This, bool Append>
const wchar_t *BufferMatrixIn(ProcessorContext *c, uint64_t *a, UnreadableOptional unreadable,
                              const wchar_t *thisMessage, const wchar_t *pointerMessage) {
  NativeArguments args(c, a);
  MovenaGL::S3DRenderBufferInterface *buffer = LookUpObject<This>(c, args[0]);
  if (buffer == nullptr) return thisMessage;
  double matrix[9], vector[3];
  if (!BufferRecordIn(c, args[1], matrix) || !BufferRecordIn(c, args[2], vector)) return pointerMessage;
  MovenaGL::Color3D colour{};
  const bool hasColour = BufferRecordIn(c, args[3], colour);
  if (unreadable == UnreadableOptional::kRefuse && args[3] != 0 && !hasColour) return pointerMessage;
  const auto transparency = static_cast<uint32_t>(args[4]);
  SetBufferResult(c, Append ? buffer->AppendMatrixTransformation(matrix, vector, hasColour ? &colour : nullptr, transparency)
                            : buffer->SetMatrixTransformation(matrix, vector, hasColour ? &colour : nullptr, transparency));
  return nullptr;
}

template <class This>
const wchar_t *BufferGetMatrixTransformation(ProcessorContext *c, uint64_t *a, UnreadableOptional unreadable,
                                             const wchar_t *thisMessage, const wchar_t *pointerMessage) {
  NativeArguments args(c, a);
  MovenaGL::S3DRenderBufferInterface *buffer = LookUpObject<This>(c, args[0]);
  if (buffer == nullptr) return thisMessage;
  uint8_t *matrixBytes = CheckPointer(c, args[1], 72);
  uint8_t *vectorBytes = CheckPointer(c, args[2], 24);
  uint8_t *colourBytes = CheckPointer(c, args[3], 8);
  uint8_t *transparencyBytes = CheckPointer(c, args[4], 4);
  const bool refused = unreadable == UnreadableOptional::kRefuse &&
                       ((args[3] != 0 && colourBytes == nullptr) || (args[4] != 0 && transparencyBytes == nullptr));
  if (matrixBytes == nullptr || vectorBytes == nullptr || refused) return pointerMessage;
  double matrix[9] = {}, vector[3] = {};
  MovenaGL::Color3D colour{};
  uint32_t transparency = 0;
  const int32_t result = buffer->GetMatrixTransformation(matrix, vector, &colour, &transparency);
  std::memcpy(matrixBytes, matrix, sizeof matrix);
  std::memcpy(vectorBytes, vector, sizeof vector);
  if (colourBytes != nullptr) std::memcpy(colourBytes, &colour, 8);
  if (transparencyBytes != nullptr) std::memcpy(transparencyBytes, &transparency, 4);
  SetBufferResult(c, result);
  return nullptr;
}

}  // namespace BVSMovena2
