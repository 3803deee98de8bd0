#include "calmeth/interpreter/cm_function_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMFunctionObject, "Calmeth::CMFunctionObject", CMObject)

CMObject *CMFunctionObject::CloneDeep(CMContext *) {
  return new CMFunctionObject(GetClassField(), callback_, callbackValue_);
}

}  // namespace Calmeth
