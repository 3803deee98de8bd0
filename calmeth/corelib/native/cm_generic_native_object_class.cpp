/*
 * Gives a binding class the cached NativeObject class as its script base when it has none yet,
 * before the general class initialization runs.
 */
#include "calmeth/corelib/native/cm_generic_native_object_class.h"

#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMGenericNativeObjectClass, "Calmeth::CMGenericNativeObjectClass", CMNativeObjectClass)

void CMGenericNativeObjectClass::Initialize(CMContext *ctx) {
  if (GetBaseClass() == nullptr && ctx != nullptr) {
    if (CMClass *native = ctx->GetCachedClass(kCachedNativeObject)) SetBaseClass(ctx, native);
  }
  CMClass::Initialize(ctx);
}

}  // namespace Calmeth
