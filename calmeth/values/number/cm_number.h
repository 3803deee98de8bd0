// Number: a 32-bit integer or a double, switching form as operations demand. Boolean is a
// Number kept in integer form with 0 or 1.
#pragma once

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMNumber : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMNumber)

 public:
  explicit CMNumber(CMClass *cls, int32_t kind = kKindNumber) : CMObject(kind, cls) {}

  bool IsIntegerForm() const { return integerForm_; }
  int32_t GetIntegerValue() const { return integerValue_; }
  double GetDoubleValue() const { return doubleValue_; }
  void StoreInt32(int32_t value) {
    integerForm_ = true;
    integerValue_ = value;
  }
  void StoreDouble(double value) {
    integerForm_ = false;
    doubleValue_ = value;
  }
  double AsDouble() const { return integerForm_ ? integerValue_ : doubleValue_; }

  const wchar_t *GetScriptClassName() override;
  bool IsInteger() override;
  bool IsNumber() override;
  bool IsObject() override;
  bool GetInteger(int64_t &out) override;
  bool GetNumber(double &out) override;
  bool GetBoolean() override;
  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  bool integerForm_ = true;
  int32_t integerValue_ = 0;
  double doubleValue_ = 0;
};

class CMBoolean : public CMNumber {
  BSL_DECLARE_RUNTIME_CLASS(CMBoolean)

 public:
  explicit CMBoolean(CMClass *cls) : CMNumber(cls, kKindBoolean) {}

  const wchar_t *GetScriptClassName() override;
  CMObject *CloneDeep(CMContext *ctx) override;
};

}  // namespace Calmeth
