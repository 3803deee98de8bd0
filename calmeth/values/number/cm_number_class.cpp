/*
 * Makes, defaults and converts the script's numbers on behalf of a class object. Construction
 * starts from a double of 0.0, lets that number's own Assign read the argument, and then stamps
 * the class on it. Bad arguments raise an exception that begins with the class's name and give
 * null, while a failed cast gives null without raising.
 */
#include "calmeth/values/number/cm_number_class.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/number/cm_number.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMNumberClass, "Calmeth::CMNumberClass", CMClass)

void RaiseWithClassName(CMContext *ctx, CMClass *cls, const wchar_t *suffix) {
  SSystem::SString message(cls->GetName());
  message += suffix;
  ctx->ThrowException(message.GetWideCharArray(), nullptr);
}

bool ScalarArgument(CMContext *ctx, CMClass *cls, CMObject *arguments, CMObject *&argument) {
  argument = nullptr;
  const uint32_t count = arguments != nullptr ? arguments->GetElementCount() : 0;
  if (count >= 2) {
    RaiseWithClassName(ctx, cls, L" の構築引数が多すぎます");
    return false;
  }
  if (count == 1) argument = arguments->GetElement(ctx, 0);
  return true;
}

CMObject *CMNumberClass::NewInstance(CMContext *ctx, CMObject *arguments) {
  CMObject *argument = nullptr;
  if (!ScalarArgument(ctx, this, arguments, argument)) return nullptr;
  // A null argument alone can't tell "none given" from "given but null": the first yields 0.0, the
  // second raises.
  const bool given = arguments != nullptr && arguments->GetElementCount() == 1;
  if (given && (argument == nullptr || argument->Dereference() == nullptr)) {
    ctx->ReleaseObject(argument);
    RaiseWithClassName(ctx, this, L" の初期値が不正です");
    return nullptr;
  }
  CMObject *number = ctx->NewNumber(0.0);
  if (argument != nullptr) ctx->ReleaseObject(number->Assign(ctx, argument));
  ctx->ReleaseObject(argument);
  number->SetClassField(this);
  return number;
}

CMObject *CMNumberClass::NewDefaultValue(CMContext *ctx) {
  CMObject *number = ctx->NewNumber(0.0);
  number->SetClassField(this);
  return number;
}

bool CMNumberClass::AcceptsValue(CMObject *value, bool) {
  if (value == nullptr) return false;
  if (value->IsInteger()) return true;
  double reading = 0;
  return value->GetNumber(reading);
}

CMObject *CMNumberClass::CastObject(CMContext *ctx, CMObject *value, bool explicitCast) {
  if (value == nullptr) return nullptr;
  int64_t integer = 0;
  // An explicit cast keeps the low 32 bits, so 3000000000 becomes -1294967296. An implicit one
  // outside the range goes on to the double below and stays 3000000000.0; -2147483648 is outside
  // it too.
  if (value->IsInteger() && value->GetInteger(integer) &&
      (explicitCast || (integer >= -2147483647 && integer <= 2147483647))) {
    return ctx->NewInt32Number(static_cast<int32_t>(static_cast<uint32_t>(integer)));
  }
  double reading = 0;
  if (!value->GetNumber(reading)) return nullptr;
  return ctx->NewNumber(reading);
}

}  // namespace Calmeth
