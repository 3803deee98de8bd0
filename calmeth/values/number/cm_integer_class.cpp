/*
 * Makes and converts values for one integer kind per class object. Construction, default values
 * and casts all end in Make, which asks the context for the object and marks it with this class.
 * NewInstance takes an argument that can be read as an integer, while CastObject without an
 * explicit cast refuses a value that narrowing would change.
 */
#include "calmeth/values/number/cm_integer_class.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_number_arithmetic.h"
#include "calmeth/values/number/cm_number_class.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMIntegerClass, "Calmeth::CMIntegerClass", CMClass)

CMObject *CMIntegerClass::Make(CMContext *ctx, int64_t value) {
  CMObject *result = ctx->NewInteger(value, integerKind_);
  // The context may hand back an object of another kind; only a real Integer takes this class as
  // its own.
  if (result->GetKind() == kKindInteger) result->SetClassField(this);
  return result;
}

CMObject *CMIntegerClass::NewInstance(CMContext *ctx, CMObject *arguments) {
  CMObject *argument = nullptr;
  if (!ScalarArgument(ctx, this, arguments, argument)) return nullptr;
  if (arguments == nullptr || arguments->GetElementCount() == 0) return Make(ctx, 0);
  int64_t reading = 0;
  const bool read = argument != nullptr && argument->GetInteger(reading);
  ctx->ReleaseObject(argument);
  if (!read) {
    RaiseWithClassName(ctx, this, L" の初期値が不正です");
    return nullptr;
  }
  return Make(ctx, reading);
}

CMObject *CMIntegerClass::NewDefaultValue(CMContext *ctx) { return Make(ctx, 0); }

bool CMIntegerClass::AcceptsValue(CMObject *value, bool explicitCast) {
  if (value == nullptr) return false;
  // The size is not looked at here; CastObject makes the range test.
  if (value->IsInteger()) return true;
  double reading = 0;
  return explicitCast && value->GetNumber(reading);
}

CMObject *CMIntegerClass::CastObject(CMContext *ctx, CMObject *value, bool explicitCast) {
  if (value == nullptr) return nullptr;
  int64_t reading = 0;
  if (value->IsInteger() && value->GetInteger(reading)) {
    CMObject *result = Make(ctx, reading);
    if (explicitCast) return result;
    // Kind 2 keeps eight bits, so 300 would be stored as 44; the mismatch with the reading turns
    // the implicit cast down.
    int64_t narrowed = 0;
    if (result->GetInteger(narrowed) && narrowed == reading) return result;
    ctx->ReleaseObject(result);
    return nullptr;
  }
  if (!explicitCast) return nullptr;
  double number = 0;
  if (!value->GetNumber(number)) return nullptr;
  return Make(ctx, RoundToInt64(number, nullptr));
}

}  // namespace Calmeth
