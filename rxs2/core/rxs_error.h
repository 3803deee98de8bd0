// The engine's failures: one small family of exceptions carrying their message as a string.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "rxs2/core/rxs_string.h"

namespace RXS {

class eRXS {
 public:
  virtual ~eRXS() = default;
};

class eRXSError : public eRXS, public std::exception {
 public:
  explicit eRXSError(tRXSString message) : message_(std::move(message)) {}
  ~eRXSError() override = default;
  virtual const tRXSString &GetMessageText() const { return message_; }
  virtual const char *GetMessageUtf8() const;
  const char *what() const noexcept override;

 private:
  tRXSString message_;
  mutable std::string utf8_;
};

// Value conversions, arithmetic on values and string memory.
class eRXSVariantError : public eRXSError {
 public:
  using eRXSError::eRXSError;
};

[[noreturn]] void ThrowError(const char16_t *text);
[[noreturn]] void ThrowErrorString(const tRXSString &message);
[[noreturn]] void ThrowVariantError(const char16_t *text);
[[noreturn]] void ThrowVariantErrorString(const tRXSString &message);
// Nothing for a code of 0 or more; else the error of the code's message.
void ThrowFromErrorCode(int32_t code, const char16_t *memberName = nullptr);

// A position table of compiled code: {code position, source position} pairs.
struct tRXSSourcePositionPair {
  int32_t CodePosition;
  int32_t SourcePosition;
};
// The source position of the pair with the greatest code position not above `codePosition`
// (the first pair when it lies below all); 0 for no pairs. Sorts the table on first use.
int32_t FindSourcePosition(tRXSSourcePositionPair *pairs, int32_t count, bool &sorted, int32_t codePosition);

}  // namespace RXS
