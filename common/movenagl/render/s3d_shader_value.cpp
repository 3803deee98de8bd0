/*
 * Stores typed element data, choosing between the inline buffer and a heap block by size. The kind
 * gives the element size, and data, count and onHeap must change together because freeing and
 * GetByteSize rely on them.
 */
#include "common/movenagl/render/s3d_shader_value.h"

#include <cstdlib>
#include <cstring>

namespace MovenaGL {

namespace {
constexpr uint32_t kElementSizes[kShaderValueKindCount] = {4, 4, 8, 12, 16, 16, 36, 64, 8, 8, 8, 8};
// Larger values are refused: no uniform comes near it, and it keeps every size product exact.
constexpr uint64_t kMaxValueBytes = uint64_t{1} << 32;
}  // namespace

uint32_t ShaderValueElementSize(uint32_t kind) {
  return kind < kShaderValueKindCount ? kElementSizes[kind] : 0;
}

uint64_t S3DShaderValue::GetByteSize() const {
  return data == nullptr ? 0 : count * ShaderValueElementSize(kind);
}

void S3DShaderValue::FreeStorage() {
  if (onHeap) std::free(data);
  data = nullptr;
  onHeap = false;
  count = 0;
}

int32_t S3DShaderValue::SetValue(uint32_t newKind, const void *source, uint64_t newCount) {
  const uint32_t element = ShaderValueElementSize(newKind);
  // Dividing the limit instead of multiplying the count keeps the test free of overflow; the
  // division also needs element to be non-zero, which is tested first.
  if (element == 0 || newCount > kMaxValueBytes / element) return 0;
  const uint64_t size = newCount * element;
  if (newKind != kind || newCount != count || data == nullptr) {
    if (size <= kInlineBytes) {
      if (onHeap) std::free(data);
      data = inlineStorage;
      onHeap = false;
    } else {
      // This is the size in use, not the size once allocated: a block shrunk from 200 to 100 bytes
      // counts as 100, so growing to 150 allocates again.
      const uint64_t held = onHeap ? count * ShaderValueElementSize(kind) : 0;
      if (held < size) {
        void *block = std::malloc(static_cast<size_t>(size));
        // The old block is freed only after the new one exists, so a failed allocation leaves the
        // value as it was.
        if (block == nullptr) return 0;
        if (onHeap) std::free(data);
        data = static_cast<uint8_t *>(block);
        onHeap = true;
      }
    }
    kind = newKind;
    count = newCount;
    std::memset(data, 0, static_cast<size_t>(size));
    changed = true;
  }
  // After a remake the bytes compared are zeros, so an all-zero source returns 0 although changed
  // is already set.
  if (size == 0 || source == nullptr || std::memcmp(data, source, static_cast<size_t>(size)) == 0) {
    return 0;
  }
  std::memcpy(data, source, static_cast<size_t>(size));
  changed = true;
  return 1;
}

}  // namespace MovenaGL
