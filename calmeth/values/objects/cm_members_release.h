// Letting go of the members an object gave up when it was reset: the others first in their
// order, then the classes in theirs, since the instances among the others still name theirs.
#pragma once

#include <cstdint>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

// values holds one reference of each; with deep, each is emptied as well (a deliberate reset
// that breaks cycles). The array is reordered. No block is made for the ordering: each value
// is still held here, so its kind can be read after the ones before it went.
inline void ReleaseMembersClassesLast(CMContext *ctx, CMObject **values, uint32_t count, bool deep) {
  uint32_t classes = 0;
  for (uint32_t i = 0; i < count; ++i) {
    CMObject *value = values[i];
    if (value->GetKind() == kKindClass) {
      values[classes++] = value;
      continue;
    }
    if (deep) value->ResetForReuse(ctx);
    ctx->ReleaseObject(value);
  }
  for (uint32_t i = 0; i < classes; ++i) {
    if (deep) values[i]->ResetForReuse(ctx);
    ctx->ReleaseObject(values[i]);
  }
}

}  // namespace Calmeth
