// Number: a 32-bit integer or a double, switching form as operations demand. Boolean is a
// Number kept in integer form with 0 or 1.
#pragma once

#include "calmeth/values/object/cm_object.h"
#include "calmeth/values/object/cm_value_word.h"

namespace Calmeth {

// integerForm_ decides which of the two value fields counts. A store sets the form and its own
// field and leaves the other field with its old content, so a reader must check the form first or
// use AsDouble, GetInteger or GetNumber, which do so.
class CMNumber : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMNumber)

 public:
  // The kind is a parameter so that CMBoolean can pass its own.
  explicit CMNumber(CMClass *cls, int32_t kind = kKindNumber) : CMObject(kind, cls) {}

  bool IsIntegerForm() const { return LoadValueWord(integerForm_); }
  // The raw field, with no conversion: it is the current value only in integer form.
  int32_t GetIntegerValue() const { return LoadValueWord(integerValue_); }
  double GetDoubleValue() const { return LoadValueWord(doubleValue_); }
  // Takes the full 32-bit range, -2147483648 included, which StoreInteger would put into double
  // form.
  void StoreInt32(int32_t value) {
    StoreValueWord(integerForm_, true);
    StoreValueWord(integerValue_, value);
  }
  void StoreDouble(double value) {
    StoreValueWord(integerForm_, false);
    StoreValueWord(doubleValue_, value);
  }
  // The whole value: integer form within -2,147,483,647 to 2,147,483,647, double form outside.
  void StoreInteger(int64_t value) {
    if (value >= -2147483647 && value <= 2147483647) {
      StoreInt32(static_cast<int32_t>(value));
    } else {
      // A double holds whole numbers exactly up to 2 to the power 53; beyond that the value is
      // rounded, so 9007199254740993 is stored as 9007199254740992.
      StoreDouble(static_cast<double>(value));
    }
  }
  // The double form's word, for a compiled loop that reads it in place (its stores still go
  // through StoreDouble, which sets the form).
  const double *DoubleWord() const { return &doubleValue_; }
  // Not virtual, unlike GetNumber: for a Boolean holding true this gives the stored 1.0, while
  // GetNumber gives -1.0. The left side of Arithmetic, Comparison and Divide is read this way.
  double AsDouble() const {
    return LoadValueWord(integerForm_) ? LoadValueWord(integerValue_) : LoadValueWord(doubleValue_);
  }

  const wchar_t *GetScriptClassName() override;
  CMObject *IsInstanceOfName(const wchar_t *className) override;
  bool IsInteger() override;
  bool IsNumber() override;
  bool IsObject() override;
  bool GetInteger(int64_t &out) override;
  bool GetNumber(double &out) override;
  bool GetBoolean() override;
  CMObject *CloneDeep(CMContext *ctx) override;
  bool ToText(SSystem::SString &out) override;
  bool Equals(CMObject *other) override;
  int32_t SetInteger(int64_t value) override;
  int32_t SetNumber(double value) override;
  int32_t SetText(const wchar_t *text) override;
  CMObject *Copy(CMContext *ctx) override;
  CMObject *UnaryPlus(CMContext *ctx) override;
  CMObject *Negate(CMContext *ctx) override;
  CMObject *BitNot(CMContext *ctx) override;
  CMObject *Increment(CMContext *ctx) override;
  CMObject *Decrement(CMContext *ctx) override;
  CMObject *Multiply(CMContext *ctx, CMObject *other) override;
  CMObject *Divide(CMContext *ctx, CMObject *other) override;
  CMObject *Modulo(CMContext *ctx, CMObject *other) override;
  CMObject *Add(CMContext *ctx, CMObject *other) override;
  CMObject *Subtract(CMContext *ctx, CMObject *other) override;
  CMObject *ShiftLeft(CMContext *ctx, CMObject *other) override;
  CMObject *ShiftRight(CMContext *ctx, CMObject *other) override;
  CMObject *ShiftRightUnsigned(CMContext *ctx, CMObject *other) override;
  CMObject *BitAnd(CMContext *ctx, CMObject *other) override;
  CMObject *BitOr(CMContext *ctx, CMObject *other) override;
  CMObject *BitXor(CMContext *ctx, CMObject *other) override;
  CMObject *Equal(CMContext *ctx, CMObject *other) override;
  CMObject *NotEqual(CMContext *ctx, CMObject *other) override;
  CMObject *GreaterOrEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Greater(CMContext *ctx, CMObject *other) override;
  CMObject *LessOrEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Less(CMContext *ctx, CMObject *other) override;
  CMObject *Assign(CMContext *ctx, CMObject *other) override;
  int32_t AssignMembers(CMContext *ctx, CMObject *source) override;
  int32_t WriteBinary(CMContext *ctx, SSystem::SFileInterface *file) override;
  int32_t ReadBinary(CMContext *ctx, SSystem::SFileInterface *file) override;
  int32_t WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) override;
  int32_t ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) override;

 private:
  // A new Number is the integer 0.
  bool integerForm_ = true;
  int32_t integerValue_ = 0;
  // Out of date while integerForm_ is true.
  double doubleValue_ = 0;
};

// Replaces the readings, names, text, assignment and XML form of a Number but inherits its
// operators. GetBoolean is inherited too and tests the stored word, so the overrides here can be
// built on it without meeting the -1 they hand out.
class CMBoolean : public CMNumber {
  BSL_DECLARE_RUNTIME_CLASS(CMBoolean)

 public:
  explicit CMBoolean(CMClass *cls) : CMNumber(cls, kKindBoolean) {}

  const wchar_t *GetScriptClassName() override;
  CMObject *IsInstanceOfName(const wchar_t *className) override;
  // Gives -1 for true, so a Boolean as the right operand of a mask keeps every bit: 6 & true gives
  // 6.
  bool GetInteger(int64_t &out) override;
  bool GetNumber(double &out) override;
  bool ToText(SSystem::SString &out) override;
  bool Equals(CMObject *other) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  // Reduces the other value to 0 or 1, where the Number's Assign would take its number.
  CMObject *Assign(CMContext *ctx, CMObject *other) override;
  int32_t WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) override;
  int32_t ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) override;
};

}  // namespace Calmeth
