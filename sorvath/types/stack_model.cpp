/*
 * Works on the compile-time stack from its top, the vector's last element; freed entries stay as
 * empty slots until PopEntries drops them.
 */
#include "sorvath/types/stack_model.h"

namespace Sorvath {

int64_t FindFromTop(const LStackModel &stack, const std::shared_ptr<LExprValue> &value) {
  // The scan starts at the bottom, so of several equal entries the deepest wins.
  for (size_t i = 0; i < stack.size(); ++i) {
    if (stack[i] == value) return static_cast<int64_t>(stack.size() - 1 - i);
  }
  return -1;
}

uint64_t CountFreeAtTop(LStackModel &stack) {
  for (bool freed = true; freed;) {
    freed = false;
    for (std::shared_ptr<LExprValue> &entry : stack) {
      if (entry && entry.use_count() == 1) {
        entry.reset();
        freed = true;
      }
    }
  }
  uint64_t count = 0;
  // An empty slot below a held entry is not counted: {held, empty, held} gives 0, {held, empty,
  // empty} gives 2.
  for (auto it = stack.rbegin(); it != stack.rend() && !*it; ++it) ++count;
  return count;
}

void PopEntries(LStackModel &stack, uint64_t n) {
  if (n >= stack.size()) {
    stack.clear();
    return;
  }
  stack.resize(stack.size() - static_cast<size_t>(n));
}

}  // namespace Sorvath
