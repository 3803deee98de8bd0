// The exception object that the system library throws (by value).
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "system/string/s_string.h"

namespace SSystem {

class SException : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SException)

 public:
  // The message may be null (a null string); characters above U+FFFF become surrogate pairs.
  SException(int64_t code, const wchar_t *message);
  SException(const SException &) = default;
  SException &operator=(const SException &) = default;
  ~SException() override = default;

  int64_t GetCode() const { return code_; }
  const SString &GetMessage() const { return message_; }

 private:
  int64_t code_;  // -1 when an operation is not supported
  SString message_;
};

}  // namespace SSystem
