// How native callbacks read their arguments and make their results: the one set of rules every
// built-in and binding class follows, so a script sees the same fallbacks everywhere.
#pragma once

#include <cstdint>

#include "system/string/s_string.h"

namespace Calmeth {

class CMContext;
class CMObject;
class CMString;

// The argument list of one callback, read by index; indices past the count read as absent.
class CMNativeArguments {
 public:
  CMNativeArguments(CMObject **arguments, uint32_t count) : arguments_(arguments), count_(count) {}

  uint32_t GetCount() const { return count_; }
  // Present: inside the count and not null.
  bool IsPresent(uint32_t i) const { return i < count_ && arguments_ != nullptr && arguments_[i] != nullptr; }
  // The argument as passed (a reference or pointer value stays one), null when absent.
  CMObject *GetRaw(uint32_t i) const { return IsPresent(i) ? arguments_[i] : nullptr; }
  // The value the argument designates; null when absent or designating nothing. Borrowed.
  CMObject *GetObject(uint32_t i) const;
  // The integer form, or the fallback when absent or not convertible.
  int64_t GetInteger(uint32_t i, int64_t fallback = 0) const;
  // True with the integer form; false when absent or not convertible.
  bool TryGetInteger(uint32_t i, int64_t &out) const;
  double GetNumber(uint32_t i, double fallback = 0.0) const;
  bool GetBoolean(uint32_t i, bool fallback = false) const;
  // True with the text when the argument designates a value that has a text form.
  bool GetText(uint32_t i, SSystem::SString &out) const;
  // The text, or the empty text when there is none.
  SSystem::SString GetTextOrEmpty(uint32_t i) const;
  // The String the argument designates, to be read in place instead of copied while values
  // stay with one thread (no script code may run while it is read); null otherwise.
  CMString *GetStringInPlace(uint32_t i) const;

 private:
  CMObject **arguments_;
  uint32_t count_;
};

// Raises through the context only when nothing is pending (the first error wins); a null class
// name means the default exception class. Always answers null, so a callback can return it.
CMObject *RaiseOnce(CMContext *ctx, const wchar_t *message, const wchar_t *className = nullptr);

// The wrong-`this` message "<Class>.<method> 関数の this が <Class> ではありません", raised once.
CMObject *RaiseWrongThis(CMContext *ctx, const wchar_t *className, const wchar_t *methodName);

// Stores value (consumed) at index of a result array; what the store hands back is released and
// an exception it left pending is dropped, so filling goes on.
void StoreResultElement(CMContext *ctx, CMObject *array, int32_t index, CMObject *value);

// A new String of the text (the empty text when null).
CMObject *NewStringResult(CMContext *ctx, const SSystem::SString &text);
// The same for n units (a part of a text), copied once.
CMObject *NewStringResultOfUnits(CMContext *ctx, const char16_t *units, uint32_t n);

}  // namespace Calmeth
