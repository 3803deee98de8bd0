// The compiler's model of the machine's value stack: one entry per stack word group, each the
// compile-time value it holds (empty once freed); the last entry is the top.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

using LStackModel = std::vector<std::shared_ptr<LExprValue>>;

// Depth from the top (0 the top) of the entry holding `value`, -1 when none does.
int64_t FindFromTop(const LStackModel &stack, const std::shared_ptr<LExprValue> &value);
// Frees every entry nothing else holds (repeating while that frees more) and counts the empty
// entries at the top, which the caller then releases and pops.
uint64_t CountFreeAtTop(LStackModel &stack);
void PopEntries(LStackModel &stack, uint64_t n);

}  // namespace Sorvath
