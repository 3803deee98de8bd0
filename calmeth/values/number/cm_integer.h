// Integer: a 64-bit value narrowed to one of eight integer kinds on every store.
#pragma once

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMInteger : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMInteger)

 public:
  explicit CMInteger(CMClass *cls) : CMObject(kKindInteger, cls) {}

  // v narrowed to the kind: the value bits stay, the sign bit is replicated upwards. A kind
  // outside 0..7 is taken as 7.
  static int64_t Narrow(int64_t value, int32_t integerKind);
  static int32_t CheckedKind(int32_t integerKind) {
    return integerKind >= 0 && integerKind <= 7 ? integerKind : 7;
  }

  int64_t GetValue() const { return value_; }
  int32_t GetIntegerKind() const { return integerKind_; }
  void Store(int64_t value, int32_t integerKind) {
    integerKind_ = CheckedKind(integerKind);
    value_ = Narrow(value, integerKind_);
  }

  const wchar_t *GetScriptClassName() override;
  bool IsInteger() override;
  bool IsNumber() override;
  bool IsObject() override;
  bool GetInteger(int64_t &out) override;
  bool GetNumber(double &out) override;
  bool GetBoolean() override;
  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  int64_t value_ = 0;
  int32_t integerKind_ = 7;
};

}  // namespace Calmeth
