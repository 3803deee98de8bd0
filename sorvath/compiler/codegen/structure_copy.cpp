#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

void LCompiler::CopyStructure(std::shared_ptr<LExprValue> target, std::shared_ptr<LExprValue> value) {
  (void)target;
  (void)value;
  OnError(107, nullptr, nullptr);
}

}  // namespace Sorvath
