// What the core asks of a compiled piece of code: its block, the source position of a code
// position and a text naming it. The compiler's code contexts derive from it.
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_custom_object.h"

namespace RXS {

class tRXSScriptBlock;

class tRXSCodeContextBase : public tRXSCustomObject {
 public:
  explicit tRXSCodeContextBase(int hashBits) : tRXSCustomObject(hashBits) {}
  virtual tRXSScriptBlock *GetBlock() const = 0;
  virtual int32_t SourcePositionOf(int32_t codePosition) = 0;
  // Null when the position has no text.
  virtual tRXSString GetPositionText(int32_t codePosition) = 0;
};

}  // namespace RXS
