// Integer: a 64-bit value narrowed to one of eight integer kinds on every store.
#pragma once

#include "calmeth/values/object/cm_object.h"
#include "calmeth/values/object/cm_value_word.h"

namespace Calmeth {

class CMInteger : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMInteger)

 public:
  explicit CMInteger(CMClass *cls) : CMObject(kKindInteger, cls) {}

  // The value bits and the sign bit of the kinds below long (0 a boolean's: its low bit only).
  static constexpr uint64_t kNarrowMasks[7] = {0, 0x7F, 0xFF, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
  static constexpr uint64_t kNarrowSigns[7] = {1, 0x80, 0, 0x8000, 0, 0x80000000, 0};

  // v narrowed to the kind: the value bits stay, the sign bit is replicated upwards. A kind
  // outside 0..7 is taken as 7.
  // In line: nearly every compiled store of a whole number narrows, most often to a long.
  static int64_t Narrow(int64_t value, int32_t integerKind) {
    const auto kind = static_cast<uint32_t>(integerKind);
    if (kind >= 7) return value;
    const uint64_t bits = static_cast<uint64_t>(value);
    return static_cast<int64_t>((bits & kNarrowMasks[kind]) | (uint64_t{0} - (bits & kNarrowSigns[kind])));
  }
  static int32_t CheckedKind(int32_t integerKind) {
    return integerKind >= 0 && integerKind <= 7 ? integerKind : 7;
  }

  int64_t GetValue() const { return LoadValueWord(value_); }
  int32_t GetIntegerKind() const { return integerKind_; }
  void Store(int64_t value, int32_t integerKind) {
    integerKind_ = CheckedKind(integerKind);
    StoreValueWord(value_, Narrow(value, integerKind_));
  }
  // A value that fits the own kind already (narrowed by the caller), stored as it is.
  void StoreNarrowed(int64_t value) { StoreValueWord(value_, value); }
  // The value's own word, for a compiled loop that reads and stores it in place (as a value
  // word: LoadValueWord, StoreValueWord).
  int64_t *ValueWord() { return &value_; }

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
  // The kind first: it fits in the padding at the end of the value head.
  int32_t integerKind_ = 7;
  int64_t value_ = 0;
};

}  // namespace Calmeth
