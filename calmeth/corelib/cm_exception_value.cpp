#include "calmeth/corelib/cm_exception_value.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMExceptionValue, "Calmeth::CMExceptionValue", CMObject)

bool CMExceptionValue::ToText(SSystem::SString &out) {
  out = message_;
  return true;
}

CMObject *CMExceptionValue::CloneDeep(CMContext *) {
  return new CMExceptionValue(GetClassField(), message_.GetWideCharArray());
}

}  // namespace Calmeth
