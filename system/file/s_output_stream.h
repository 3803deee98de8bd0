// Something that can be written.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace SSystem {

class SString;

class SOutputStream : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SOutputStream)

 public:
  // Writes up to `count` bytes; returns the bytes accepted, 0 on any error.
  virtual uint64_t Write(const void *buffer, uint64_t count) = 0;

  // Writes the string's characters in the text encoding `encoding` (codes of the text
  // encodings), without count or terminator, in one Write (also when there are no bytes);
  // returns what that Write returned. Not the inverse of SInputStream::ReadString.
  static uint64_t WriteString(SOutputStream *stream, const SString &string, int32_t encoding);
};

}  // namespace SSystem
