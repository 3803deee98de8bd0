/*
 * Hands the name tables' comparison to the shared SSystem one, which thereby sets their order.
 */
#include "common/movenagl/resource/mgl_resource_name_table.h"

#include "system/string/wide_name_order.h"

namespace MovenaGL {

int32_t mglCompareResourceName(const char16_t *units, uint32_t length, const wchar_t *name) {
  return SSystem::CompareStoredName(units, length, name);
}

}  // namespace MovenaGL
