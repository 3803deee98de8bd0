// A fault found while a word executes (an operand outside the stack, a stack or buffer limit):
// thrown out of the handler before it changes anything and raised as a script exception by the
// run loop, so handlers need no error paths of their own.
#pragma once

namespace Sorvath {

struct LRunFault {
  const char32_t *className;
  const char32_t *message;
};

[[noreturn]] inline void RaiseRunFault(const char32_t *className, const char32_t *message) {
  throw LRunFault{className, message};
}

}  // namespace Sorvath
