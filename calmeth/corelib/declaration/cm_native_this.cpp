#include "calmeth/corelib/declaration/cm_native_this.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/values/native/cm_native_object.h"

namespace Calmeth {

CMObject *RaiseThisMessage(CMContext *ctx, CMThisForm form, const wchar_t *className, const wchar_t *method) {
  if (form == CMThisForm::kFunction) return RaiseWrongThis(ctx, className, method);
  SSystem::SString message(L"");
  if (form == CMThisForm::kMethod) {
    message += className;
    message += L".";
  }
  if (form != CMThisForm::kPlain) {
    message += method;
    message += L" の ";
  }
  message += L"this が ";
  message += className;
  message += L" ではありません";
  return RaiseOnce(ctx, message.GetWideCharArray());
}

SSystem::SObject *ResolveEngineObject(CMObject *thisValue) {
  auto *wrapper = BSLCast<CMNativeObject>(thisValue);
  return wrapper != nullptr ? wrapper->GetNativeObject() : nullptr;
}

}  // namespace Calmeth
