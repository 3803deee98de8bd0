// One piece of shader source handed to a compile: plain zero-terminated UTF-8 text, or (when
// the compressed pointer is set) OLBINN-coded text of the given size.
#pragma once

#include <cstdint>

namespace MovenaGL {

struct ShaderSourcePiece {
  const char *text;
  const uint8_t *compressed;
  uint64_t compressedSize;
};
static_assert(sizeof(ShaderSourcePiece) == 24);

}  // namespace MovenaGL
