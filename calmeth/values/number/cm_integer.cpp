#include "calmeth/values/number/cm_integer.h"

#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMInteger, "Calmeth::CMInteger", CMObject)

namespace {
struct KindRow {
  uint64_t mask;
  uint64_t signBit;
};
constexpr KindRow kKinds[8] = {
    {0, 1},           {0x7F, 0x80},     {0xFF, 0},        {0x7FFF, 0x8000},
    {0xFFFF, 0},      {0x7FFFFFFF, 0x80000000}, {0xFFFFFFFF, 0}, {~uint64_t{0}, 0},
};
}  // namespace

int64_t CMInteger::Narrow(int64_t value, int32_t integerKind) {
  const KindRow &row = kKinds[CheckedKind(integerKind)];
  const uint64_t bits = static_cast<uint64_t>(value);
  return static_cast<int64_t>((bits & row.mask) | (uint64_t{0} - (bits & row.signBit)));
}

const wchar_t *CMInteger::GetScriptClassName() { return L"Integer"; }
bool CMInteger::IsInteger() { return true; }
bool CMInteger::IsNumber() { return true; }
bool CMInteger::IsObject() { return false; }

bool CMInteger::GetInteger(int64_t &out) {
  out = value_;
  return true;
}

bool CMInteger::GetNumber(double &out) {
  out = static_cast<double>(value_);
  return true;
}

bool CMInteger::GetBoolean() { return value_ != 0; }

CMObject *CMInteger::CloneDeep(CMContext *ctx) {
  CMObject *copy = ctx->NewInteger(value_, integerKind_);
  if (copy->GetKind() == kKindInteger) copy->SetClassField(GetClassField());
  return copy;
}

}  // namespace Calmeth
