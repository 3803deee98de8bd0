#include "calmeth/corelib/cm_string_class.h"

#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMStringClass, "Calmeth::CMStringClass", CMClass)

CMObject *CMStringClass::NewInstance(CMContext *ctx, CMObject *arguments) {
  CMObject *text = ctx->NewString(L"");
  if (arguments == nullptr || arguments->GetElementCount() == 0) return text;
  CMObject *argument = arguments->GetElement(ctx, 0);
  SSystem::SString value;
  if (argument != nullptr && argument->ToText(value)) text->SetText(value.GetWideCharArray());
  ctx->ReleaseObject(argument);
  return text;
}

}  // namespace Calmeth
