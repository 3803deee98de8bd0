// The typed value of one shader uniform or shader parameter: the bytes of `count` elements of
// one kind, inline up to 64 bytes and on the heap beyond, with a flag telling the consumer
// that the bytes changed since it last used them.
#pragma once

#include <cstdint>

namespace MovenaGL {

// Kinds 0-11: int, float, vec2, vec3, vec4, mat2, mat3, mat4, sampler (texture), read-only,
// write-only and read-write image. The last four hold one object pointer per element.
enum S3DShaderValueKind : uint32_t {
  uniformInt = 0,
  uniformFloat = 1,
  uniformVector2D = 2,
  uniformVector3D = 3,
  uniformVector4D = 4,
  uniformMatrix2x2 = 5,
  uniformMatrix3x3 = 6,
  uniformMatrix4x4 = 7,
  uniformTexture = 8,
  uniformImageRead = 9,
  uniformImageWrite = 10,
  uniformImageReadWrite = 11,
};
constexpr uint32_t kShaderValueKindCount = 12;

// Bytes of one element of the kind; 0 for a kind above 11.
uint32_t ShaderValueElementSize(uint32_t kind);

struct S3DShaderValue {
  static constexpr uint32_t kInlineBytes = 64;

  uint32_t kind = 0;
  uint64_t count = 0;
  uint8_t *data = nullptr;
  alignas(16) uint8_t inlineStorage[kInlineBytes] = {};
  bool onHeap = false;
  bool changed = false;

  S3DShaderValue() = default;
  S3DShaderValue(const S3DShaderValue &) = delete;
  S3DShaderValue &operator=(const S3DShaderValue &) = delete;
  ~S3DShaderValue() { FreeStorage(); }

  // Stores count elements of the kind. A new kind or count remakes the storage (zeroed, changed
  // set). Answers 1 when the stored bytes differ afterwards from before the copy, else 0.
  // A kind above 11, or a size that does not fit in memory, is refused: 0, nothing changes.
  int32_t SetValue(uint32_t newKind, const void *source, uint64_t newCount);

  // count x element size; the size of the stored data.
  uint64_t GetByteSize() const;
  // Frees heap storage; the value becomes empty (count 0).
  void FreeStorage();
};

}  // namespace MovenaGL
