// `Size`: width and height, and whether both are zero.
#include "bindings/calmeth/cm_structure_fields.h"
#include "bindings/calmeth/imaging/cm_imaging_classes.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSizeClass, "Calmeth::CMSizeClass", CMStructuredPointerClass)

namespace size_members {

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ConstructInt32Fields(ctx, self, arguments, count, L"Size", 2);
}

}  // namespace size_members

// Read by name, so that any object with members w and h answers; only both zero is empty.
CMObject *SizeIsEmptyByName(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (ReadMemberInteger(ctx, self, L"w") != 0) return ctx->NewBoolean(false);
  return ctx->NewBoolean(ReadMemberInteger(ctx, self, L"h") == 0);
}

void CMSizeClass::DeclareMembers(CMContext *ctx) {
  CMStructuredPointerClass::DeclareMembers(ctx);
  DeclareNumberFields(ctx, this, kCachedInt, {L"w", L"h"});
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"int x, int y = 0", &size_members::Construct);
  declare.Method(L"isEmpty", L"boolean", L"", &SizeIsEmptyByName, kNativeConst);
}

}  // namespace Calmeth
