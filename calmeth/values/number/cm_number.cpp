#include "calmeth/values/number/cm_number.h"

#include <cmath>

#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMNumber, "Calmeth::CMNumber", CMObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMBoolean, "Calmeth::CMBoolean", CMNumber)

const wchar_t *CMNumber::GetScriptClassName() { return L"Number"; }
bool CMNumber::IsInteger() { return integerForm_; }
bool CMNumber::IsNumber() { return true; }
bool CMNumber::IsObject() { return false; }

bool CMNumber::GetInteger(int64_t &out) {
  if (integerForm_) {
    out = integerValue_;
    return true;
  }
  // Out-of-range and NaN doubles have no integer; keep the conversion defined.
  if (!(doubleValue_ >= -9223372036854775808.0 && doubleValue_ < 9223372036854775808.0)) {
    out = std::isnan(doubleValue_) ? 0 : (doubleValue_ < 0 ? INT64_MIN : INT64_MAX);
    return true;
  }
  out = static_cast<int64_t>(doubleValue_);
  return true;
}

bool CMNumber::GetNumber(double &out) {
  out = AsDouble();
  return true;
}

bool CMNumber::GetBoolean() { return integerForm_ ? integerValue_ != 0 : doubleValue_ != 0; }

CMObject *CMNumber::CloneDeep(CMContext *ctx) {
  CMNumber *copy = integerForm_ ? static_cast<CMNumber *>(ctx->NewInt32Number(integerValue_))
                                : static_cast<CMNumber *>(ctx->NewNumber(doubleValue_));
  copy->SetClassField(GetClassField());
  return copy;
}

const wchar_t *CMBoolean::GetScriptClassName() { return L"boolean"; }

CMObject *CMBoolean::CloneDeep(CMContext *ctx) { return ctx->NewBoolean(GetBoolean()); }

}  // namespace Calmeth
