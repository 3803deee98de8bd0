#include "calmeth/corelib/declaration/cm_native_arguments.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/string/cm_string.h"
#include "calmeth/values/object/cm_object.h"
#include "calmeth/values/object/cm_value_lock.h"

namespace Calmeth {

CMObject *CMNativeArguments::GetObject(uint32_t i) const {
  CMObject *raw = GetRaw(i);
  return raw != nullptr ? raw->Dereference() : nullptr;
}

bool CMNativeArguments::TryGetInteger(uint32_t i, int64_t &out) const {
  CMObject *raw = GetRaw(i);
  int64_t value = 0;
  if (raw == nullptr || !raw->GetInteger(value)) return false;
  out = value;
  return true;
}

int64_t CMNativeArguments::GetInteger(uint32_t i, int64_t fallback) const {
  int64_t value = fallback;
  return TryGetInteger(i, value) ? value : fallback;
}

double CMNativeArguments::GetNumber(uint32_t i, double fallback) const {
  CMObject *raw = GetRaw(i);
  double value = 0.0;
  if (raw == nullptr || !raw->GetNumber(value)) return fallback;
  return value;
}

bool CMNativeArguments::GetBoolean(uint32_t i, bool fallback) const {
  CMObject *value = GetObject(i);
  return value != nullptr ? value->GetBoolean() : fallback;
}

bool CMNativeArguments::GetText(uint32_t i, SSystem::SString &out) const {
  // Only a value that designates something has text: an empty reference has none.
  if (GetObject(i) == nullptr) return false;
  SSystem::SString text;
  if (!arguments_[i]->ToText(text)) return false;
  out = std::move(text);
  return true;
}

SSystem::SString CMNativeArguments::GetTextOrEmpty(uint32_t i) const {
  SSystem::SString text;
  if (!GetText(i, text)) text = SSystem::SString(L"");
  return text;
}

CMString *CMNativeArguments::GetStringInPlace(uint32_t i) const {
  CMObject *target = GetObject(i);
  return target != nullptr && !CMValueLock::Sharing() ? BSLCast<CMString>(target) : nullptr;
}

CMObject *RaiseOnce(CMContext *ctx, const wchar_t *message, const wchar_t *className) {
  if (ctx != nullptr && ctx->GetPendingException() == nullptr) ctx->ThrowException(message, className);
  return nullptr;
}

CMObject *RaiseWrongThis(CMContext *ctx, const wchar_t *className, const wchar_t *methodName) {
  SSystem::SString message(className);
  message += L".";
  message += methodName;
  message += L" 関数の this が ";
  message += className;
  message += L" ではありません";
  return RaiseOnce(ctx, message.GetWideCharArray());
}

void StoreResultElement(CMContext *ctx, CMObject *array, int32_t index, CMObject *value) {
  ctx->ReleaseObject(array->SetElement(ctx, index, value));
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

CMObject *NewStringResult(CMContext *ctx, const SSystem::SString &text) {
  return NewStringResultOfUnits(ctx, text.GetText(), text.GetLength());
}

CMObject *NewStringResultOfUnits(CMContext *ctx, const char16_t *units, uint32_t n) {
  // A String is made from wide text read to its terminator: the units up to a 0 unit.
  uint32_t kept = 0;
  if (units != nullptr) {
    while (kept < n && units[kept] != 0) ++kept;
  }
  auto *result = static_cast<CMString *>(ctx->NewString(nullptr));
  if (kept != 0) {
    result->ReuseText().AppendUTF16(units, kept);
  } else {
    result->ReuseText();
  }
  return result;
}

}  // namespace Calmeth
