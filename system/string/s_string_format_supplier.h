// The source of the arguments of a printf-like format: one argument per conversion, asked
// for as the conversion needs it. Script runtimes implement it over their own values.
#pragma once

#include <cstdint>

namespace SSystem {

class SString;

class SStringFormatSupplier {
 public:
  virtual ~SStringFormatSupplier() = default;

  virtual int64_t NextInteger() = 0;
  virtual double NextReal() = 0;
  virtual uint32_t NextCharacter() = 0;
  // A zero-terminated wide text valid while `string` lives, or null.
  virtual const wchar_t *NextString(SString &string) = 0;
  // Whether a zero-filled integer is cut to exactly its width (the higher digits dropped), as
  // the script languages' formatting does; the system's own writes keep every digit.
  virtual bool CutsToWidth() const { return false; }
};

}  // namespace SSystem
