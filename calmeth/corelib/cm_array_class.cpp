#include "calmeth/corelib/cm_array_class.h"

#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMArrayClass, "Calmeth::CMArrayClass", CMClass)

CMObject *CMArrayClass::NewInstance(CMContext *ctx, CMObject *) {
  return ctx->NewArray(0x7FFFFFFF, elementClass_);
}

}  // namespace Calmeth
