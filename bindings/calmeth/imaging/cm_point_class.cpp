// `Point`: two int fields and a constructor.
#include "bindings/calmeth/cm_structure_fields.h"
#include "bindings/calmeth/imaging/cm_imaging_classes.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_virtual_machine.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMPointClass, "Calmeth::CMPointClass", CMStructuredPointerClass)

namespace point_members {

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return ConstructInt32Fields(ctx, self, arguments, count, L"Point", 2);
}

}  // namespace point_members

void CMPointClass::DeclareMembers(CMContext *ctx) {
  CMStructuredPointerClass::DeclareMembers(ctx);
  DeclareNumberFields(ctx, this, kCachedInt, {L"x", L"y"});
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"int x, int y = 0", &point_members::Construct);
}

}  // namespace Calmeth
