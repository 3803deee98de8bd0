#include "sorvath/objects/runtime_exceptions.h"

namespace Sorvath {

std::atomic<ThrowInCurrentFn> g_pfnThrowExceptionInCurrent{nullptr};

void ThrowExceptionInCurrent(const char32_t *message, const char32_t *className) {
  ThrowInCurrentFn raise = g_pfnThrowExceptionInCurrent.load(std::memory_order_acquire);
  if (raise != nullptr) raise(message, className);
}

}  // namespace Sorvath
