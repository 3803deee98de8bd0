/*
 * Finds its base by name only at Initialize, if none is set yet, and hands it to SetBaseClass
 * before CMClass::Initialize runs; the name pointer is kept, not copied, so its text must stay
 * valid until then.
 */
#include "bindings/calmeth/system/stream/cm_derived_stream_class.h"

#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMDerivedStreamClass, "Calmeth::CMDerivedStreamClass", CMClass)

CMDerivedStreamClass::CMDerivedStreamClass(CMClass *metaClass, const wchar_t *name, const wchar_t *baseName,
                                           int32_t flags)
    : CMClass(metaClass, name, nullptr, flags), baseName_(baseName) {}

void CMDerivedStreamClass::Initialize(CMContext *ctx) {
  if (GetBaseClass() == nullptr && ctx != nullptr) {
    if (CMClass *base = ctx->FindClass(baseName_)) SetBaseClass(ctx, base);
  }
  CMClass::Initialize(ctx);
}

}  // namespace Calmeth
