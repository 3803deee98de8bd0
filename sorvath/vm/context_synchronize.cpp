#include "sorvath/vm/l_context.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/vm/run_fault.h"

namespace Sorvath {

void LContext::instruction_Synchronize(const Word &w) {
  (void)w;
  Push(0);
  Push(0);
}

}  // namespace Sorvath
