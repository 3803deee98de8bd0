/*
 * Declares getName, the one member that class objects add here for scripts. Its callback casts
 * this to a class, raises the wrong-this message when the cast fails, and otherwise answers the
 * class's name as a String.
 */
#include "calmeth/corelib/object/cm_class_class.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMClassClass, "Calmeth::CMClassClass", CMClass)

namespace {

CMObject *ClassGetName(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  auto *cls = BSLCast<CMClass>(thisValue);
  if (cls == nullptr) return RaiseWrongThis(ctx, L"Class", L"getName");
  return NewStringResult(ctx, cls->GetName());
}

}  // namespace

void CMClassClass::DeclareMembers(CMContext *ctx) {
  CMNativeDeclarer d(ctx, this);
  d.Method(L"getName", L"String", L"", &ClassGetName);
}

}  // namespace Calmeth
