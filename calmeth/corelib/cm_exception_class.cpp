#include "calmeth/corelib/cm_exception_class.h"

#include "calmeth/corelib/cm_exception_value.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMExceptionClass, "Calmeth::CMExceptionClass", CMClass)

namespace {

CMObject *ExceptionConstruct(CMContext *, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  auto *exception = BSLCast<CMExceptionValue>(thisValue);
  if (exception == nullptr) return nullptr;
  SSystem::SString text;
  if (CMNativeArguments(arguments, count).GetText(0, text)) {
    exception->GetMessage() = text;
  } else {
    exception->GetMessage().SetNull();
  }
  return nullptr;
}

CMObject *ExceptionRaiseNamed(CMContext *ctx, CMClass *cls, const wchar_t *suffix) {
  SSystem::SString message(cls->GetName());
  message += suffix;
  return RaiseOnce(ctx, message.GetWideCharArray());
}

}  // namespace

void CMExceptionClass::DeclareMembers(CMContext *ctx) {
  // Script classes derived from an exception class make their instances from this template,
  // so that the constructor finds a message to set in them too.
  SetInstanceTemplate(ctx, new CMExceptionValue(this, nullptr));
  CMNativeDeclarer(ctx, this).Constructor(L"String err", &ExceptionConstruct);
}

CMObject *CMExceptionClass::NewInstance(CMContext *ctx, CMObject *arguments) {
  // The instance carries the class it was made of, so a catch by class sees it.
  const uint32_t count = arguments != nullptr ? arguments->GetElementCount() : 0;
  if (count == 0) return ctx->NewExceptionOfClass(nullptr, this);
  if (count >= 2) return ExceptionRaiseNamed(ctx, this, L" の構築引数が多すぎます");
  CMObject *value = arguments->GetElement(ctx, 0);
  SSystem::SString text;
  const bool hasText = value != nullptr && value->Dereference() != nullptr && value->ToText(text);
  ctx->ReleaseObject(value);
  if (!hasText) return ExceptionRaiseNamed(ctx, this, L" の初期値が不正です");
  return ctx->NewExceptionOfClass(text.GetWideCharArray(), this);
}

}  // namespace Calmeth
