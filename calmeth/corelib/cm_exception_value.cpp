/*
 * Gives exception values their script-visible name, their text form (the message alone) and their
 * copying, where shallow and deep cloning are the same operation.
 */
#include "calmeth/corelib/cm_exception_value.h"

#include "system/string/s_string.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMExceptionValue, "Calmeth::CMException", CMGenericObject)

const wchar_t *CMExceptionValue::GetScriptClassName() { return L"Exception"; }

// "Exception" matches whatever the class field says; a null or other name goes to the base class.
CMObject *CMExceptionValue::IsInstanceOfName(const wchar_t *className) {
  if (className != nullptr && SSystem::CompareWideText(className, L"Exception") == 0) return this;
  return CMGenericObject::IsInstanceOfName(className);
}

bool CMExceptionValue::ToText(SSystem::SString &out) {
  out = message_;
  return true;
}

CMObject *CMExceptionValue::CloneDeep(CMContext *ctx) {
  auto *copy = new CMExceptionValue(GetClassField(), message_.GetWideCharArray());
  // Without a context the member table is not copied, just class and message.
  if (ctx != nullptr && GetMemberCount() > 0) copy->DuplicateMembersFrom(ctx, *this);
  return copy;
}

}  // namespace Calmeth

namespace Calmeth {

CMObject *CMExceptionValue::Clone(CMContext *ctx) { return CloneDeep(ctx); }

}  // namespace Calmeth
