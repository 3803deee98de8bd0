/*
 * Keeps the code as given and converts the wide message through AssignWide.
 */
#include "system/thread/s_exception.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SException, "SSystem::SException", BSLObject)

SException::SException(int64_t code, const wchar_t *message) : code_(code) {
  message_.AssignWide(message);
}

}  // namespace SSystem
