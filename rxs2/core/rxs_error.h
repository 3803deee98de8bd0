// The engine's failures: one small family of exceptions carrying their message as a string.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "rxs2/core/rxs_string.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

class eRXS {
 public:
  virtual ~eRXS() = default;
};

// A run stopped from outside: passes every script try block and every handler unchanged.
class eRXSSilent {};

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

class tRXSScriptBlock;
class tRXSCodeContextBase;
class tRXS;

// An error inside compiled script: its block (one reference held) and source position, and
// the trace of the script frames it passed.
class eRXSScriptError : public eRXSError {
 public:
  eRXSScriptError(tRXSString message, tRXSScriptBlock *block, int32_t position);
  eRXSScriptError(const eRXSScriptError &o);
  eRXSScriptError &operator=(const eRXSScriptError &) = delete;
  ~eRXSScriptError() override;
  tRXSScriptBlock *GetBlock() const { return block_; }
  int32_t GetPosition() const { return position_; }
  const tRXSString &GetTrace() const { return trace_; }
  // False when the trace is already full.
  bool AppendTrace(tRXSCodeContextBase *context, int32_t codePosition);

 private:
  tRXSScriptBlock *block_;
  int32_t position_;
  tRXSString trace_;
};

// A value thrown by script.
class eRXSScriptException : public eRXSScriptError {
 public:
  eRXSScriptException(tRXSString message, tRXSScriptBlock *block, int32_t position, const tRXSVariant &value)
      : eRXSScriptError(std::move(message), block, position), value_(value) {}
  const tRXSVariant &GetValue() const { return value_; }

 private:
  tRXSVariant value_;
};

class eRXSCompileError : public eRXSScriptError {
 public:
  using eRXSScriptError::eRXSScriptError;
};

[[noreturn]] void ThrowScriptError(const tRXSString &message, tRXSScriptBlock *block, int32_t position);
[[noreturn]] void ThrowScriptErrorText(const char16_t *text, tRXSScriptBlock *block, int32_t position);
[[noreturn]] void ThrowScriptErrorAtCode(const tRXSString &message, tRXSCodeContextBase *context, int32_t codePosition);
[[noreturn]] void ThrowScriptExceptionAtCode(const tRXSString &message, tRXSCodeContextBase *context,
                                             int32_t codePosition, const tRXSVariant &value);
[[noreturn]] void ThrowCompileError(const char16_t *text, tRXSScriptBlock *block, int32_t position);

// The script object standing for an error: a new "Exception" of the engine's global object
// made with the message, its "trace" set when one is given.
void CreateExceptionObject(tRXS *engine, tRXSVariant *result, const tRXSVariant &message, const tRXSVariant *trace);

[[noreturn]] void ThrowError(const char16_t *text);
[[noreturn]] void ThrowErrorString(const tRXSString &message);
[[noreturn]] void ThrowVariantError(const char16_t *text);
[[noreturn]] void ThrowVariantErrorString(const tRXSString &message);
// Nothing for a code of 0 or more; else the error of the code's message.
void ThrowFromErrorCode(int32_t code, const char16_t *memberName = nullptr);

// For an error raised where no one can receive it (a value let go of in a destructor): the
// error being handled is logged on "rxs2" and let go of. Call only inside a catch block.
void DropHandledError() noexcept;
// Lets go of one reference on `o` (null: nothing); a finalizer's error is kept in `error`, the
// first one only, for the caller to pass on once everything it holds is let go of.
void ReleaseKeepingError(iRXSDispatch2 *o, std::exception_ptr &error) noexcept;

// A position table of compiled code: {code position, source position} pairs.
struct tRXSSourcePositionPair {
  int32_t CodePosition;
  int32_t SourcePosition;
};
// The source position of the pair with the greatest code position not above `codePosition`
// (the first pair when it lies below all); 0 for no pairs. Sorts the table on first use.
int32_t FindSourcePosition(tRXSSourcePositionPair *pairs, int32_t count, bool &sorted, int32_t codePosition);

}  // namespace RXS
