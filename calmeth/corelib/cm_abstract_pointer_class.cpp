#include "calmeth/corelib/cm_abstract_pointer_class.h"

#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMAbstractPointerClass, "Calmeth::CMAbstractPointerClass", CMClass)

CMObject *CMAbstractPointerClass::NewInstance(CMContext *ctx, CMObject *) { return ctx->NewPointer(nullptr, nullptr); }

CMObject *CMAbstractPointerClass::NewDefaultValue(CMContext *ctx) { return ctx->NewPointer(nullptr, nullptr); }

bool CMAbstractPointerClass::AcceptsValue(CMObject *, bool) { return true; }

CMObject *CMAbstractPointerClass::CastObject(CMContext *, CMObject *value, bool) {
  CMObject::AddRef(value);
  return value;
}

}  // namespace Calmeth
