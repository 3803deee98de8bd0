// The format-argument supplier over a C variable-argument list: Capture walks the format
// once and takes one argument per conversion with the C type the conversion implies; the
// formatting engine then asks for them converted as it needs.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "system/object/s_array.h"
#include "system/string/s_string.h"
#include "system/string/s_string_format_supplier.h"

namespace SSystem {

class SStringFormatArgList : public SStringFormatSupplier {
 public:
  enum ArgumentType : int32_t { argInteger = 0, argReal = 1, argText = 2 };

  struct Argument {
    int32_t type = argInteger;
    int64_t integer = 0;
    double real = 0;
    SString text;  // null for a null text argument
  };

  SStringFormatArgList() = default;
  SStringFormatArgList(const SStringFormatArgList &) = delete;
  SStringFormatArgList &operator=(const SStringFormatArgList &) = delete;

  // e f g E G: a double; d i o x X: a 64-bit integer with the length letter l or L, else an
  // int; c C: an int; s S: a wide text pointer. The format and the arguments must agree.
  void Capture(const wchar_t *format, va_list args);

  int64_t NextInteger() override;
  double NextReal() override;
  uint32_t NextCharacter() override;
  const wchar_t *NextString(SString &string) override;

  uint32_t GetArgumentCount() const { return arguments_.GetLength(); }

 private:
  // The next argument (advancing past the end too), or null.
  const Argument *Next();

  SObjectArray<Argument> arguments_;
  uint64_t next_ = 0;
};

}  // namespace SSystem
