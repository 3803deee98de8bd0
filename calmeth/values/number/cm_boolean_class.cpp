/*
 * Makes booleans for scripts by construction, default and cast. Construction raises on an argument
 * that stands for nothing, while a cast turns the same into false.
 */
#include "calmeth/values/number/cm_boolean_class.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/number/cm_number_class.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMBooleanClass, "Calmeth::CMBooleanClass", CMClass)

CMObject *CMBooleanClass::NewInstance(CMContext *ctx, CMObject *arguments) {
  CMObject *argument = nullptr;
  // Runs before the empty-list test, so a refused argument list ends here and does not become
  // false.
  if (!ScalarArgument(ctx, this, arguments, argument)) return nullptr;
  if (arguments == nullptr || arguments->GetElementCount() == 0) return ctx->NewBoolean(false);
  if (argument == nullptr || argument->Dereference() == nullptr) {
    // The argument is released on this path as well as after its value is read.
    ctx->ReleaseObject(argument);
    RaiseWithClassName(ctx, this, L" の初期値が不正です");
    return nullptr;
  }
  const bool value = argument->GetBoolean();
  ctx->ReleaseObject(argument);
  return ctx->NewBoolean(value);
}

CMObject *CMBooleanClass::NewDefaultValue(CMContext *ctx) { return ctx->NewBoolean(false); }

bool CMBooleanClass::AcceptsValue(CMObject *, bool) { return true; }

CMObject *CMBooleanClass::CastObject(CMContext *ctx, CMObject *value, bool explicitCast) {
  CMObject *designated = value != nullptr ? value->Dereference() : nullptr;
  if (designated == nullptr) return ctx->NewBoolean(false);
  if (explicitCast || designated->GetClassField() == this) return ctx->NewBoolean(value->GetBoolean());
  int64_t reading = 0;
  // An implicit cast takes integers alone: 5 gives true, 0 gives false, and other foreign values
  // answer null.
  if (designated->IsInteger() && designated->GetInteger(reading)) return ctx->NewBoolean(reading != 0);
  return nullptr;
}

}  // namespace Calmeth
