// Something that can be read: the one stream type every decoder and reader takes.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace SSystem {

class SString;

class SInputStream : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SInputStream)

 public:
  // Reads up to `count` bytes; returns the bytes actually read, never more than asked and 0
  // at the end of the data or on any error. A short count is the only error signal.
  virtual uint64_t Read(void *buffer, uint64_t count) = 0;

  // Reads a length-prefixed string: a little-endian 32-bit count n of UTF-16 units
  // (0xFFFFFFFF: a null string, nothing follows), then the n units. 0 on success; 1 when the
  // count is missing (the string untouched) or the units are cut short (the string empty).
  static int32_t ReadString(SInputStream *stream, SString &string);
};

}  // namespace SSystem
