// String: UTF-16 text, changed in place only by stores and reads; every operator answers a
// new String.
#pragma once

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMString : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMString)

 public:
  explicit CMString(CMClass *cls) : CMObject(kKindString, cls) {}
  ~CMString() override;

  SSystem::SString &GetText() { return text_; }
  // The text made empty for a new value, in the units buffer this String kept from its last
  // use when it has one: the Strings that expressions make and drop then allocate nothing.
  SSystem::SString &ReuseText();
  // Buffers up to this many units are kept through a reset.
  static constexpr uint32_t kKeptUnits = 64;
  // Whether a text of this many units may be made; raises the out-of-memory text if not.
  static bool FitsLimit(CMContext *ctx, uint64_t units);
  // Counts room for a text of this many units against the script heap (what was counted
  // already stays until the String is reset); false, the out-of-memory text raised, when
  // the heap total refuses it. The texts made by concatenation, repetition and appends are
  // counted this way.
  // With spareUnits, that much more is counted when the heap allows it.
  bool ChargeUnits(CMContext *ctx, uint64_t units, uint64_t spareUnits = 0);
  // Decimal reading: blanks skipped anywhere, one sign before the digits, the first other
  // unit ends it; no digit gives the most negative value.
  static int64_t ParseInteger(const SSystem::SString &text);
  // The same rule with the digits of the radix (0-9, then A-F or a-f), as parseInt reads.
  static int64_t ParseRadix(const SSystem::SString &text, int32_t radix);

  const wchar_t *GetScriptClassName() override;
  CMObject *IsInstanceOfName(const wchar_t *className) override;
  bool IsString() override;
  bool IsObject() override;
  bool GetInteger(int64_t &out) override;
  bool GetNumber(double &out) override;
  bool GetBoolean() override;
  bool ToText(SSystem::SString &out) override;
  bool Equals(CMObject *other) override;
  int32_t SetInteger(int64_t value) override;
  int32_t SetNumber(double value) override;
  int32_t SetText(const wchar_t *text) override;
  void ResetForReuse(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *Copy(CMContext *ctx) override;
  CMObject *UnaryPlus(CMContext *ctx) override;
  CMObject *Negate(CMContext *ctx) override;
  CMObject *Multiply(CMContext *ctx, CMObject *other) override;
  CMObject *Add(CMContext *ctx, CMObject *other) override;
  // Add's text kept in this String instead of a new one; false, nothing changed, when other
  // has no text or the sum passes the length limit (raised). For a String no one else holds.
  bool AppendText(CMContext *ctx, CMObject *other);
  // The same for a text read straight (one no other thread can change meanwhile): counted
  // and grown as AppendText grows; false, nothing changed, past the length limit or the
  // heap (raised).
  bool AppendUnits(CMContext *ctx, const SSystem::SString &tail);
  // A new String of this text followed by tail, counted as Add counts it; null (raised) past
  // the length limit or the heap. For texts no other thread can change meanwhile.
  CMString *JoinedWith(CMContext *ctx, const SSystem::SString &tail);
  // This text followed by two tails ("a + b + c"), counted once for the whole.
  CMString *JoinedWith(CMContext *ctx, const SSystem::SString &tail, const SSystem::SString &last);
  // This String, held by its caller alone and by nothing else, made what JoinedWith would
  // make of the parts (the first the left text), counted the same way: false (raised) past
  // the length limit or the heap. None of the parts may be this String's own text.
  bool TakeJoined(CMContext *ctx, const SSystem::SString *const *parts, uint32_t n);
  CMObject *Equal(CMContext *ctx, CMObject *other) override;
  CMObject *NotEqual(CMContext *ctx, CMObject *other) override;
  CMObject *GreaterOrEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Greater(CMContext *ctx, CMObject *other) override;
  CMObject *LessOrEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Less(CMContext *ctx, CMObject *other) override;
  CMObject *Assign(CMContext *ctx, CMObject *other) override;
  int32_t WriteBinary(CMContext *ctx, SSystem::SFileInterface *file) override;
  int32_t ReadBinary(CMContext *ctx, SSystem::SFileInterface *file) override;
  int32_t WriteXML(CMContext *ctx, SSystem::SXMLDocument *element) override;
  // The text between double quotes, unescaped.
  void DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) override;
  int32_t ReadXML(CMContext *ctx, SSystem::SXMLDocument *element) override;
  int32_t AssignMembers(CMContext *ctx, CMObject *source) override;

 private:
  // Code-unit order, then length; null and empty alike.
  int32_t Order(const SSystem::SString &other) const;
  bool SameText(const SSystem::SString &other) const;
  // The kept buffer with whatever it held, for a writer that sets the whole text itself.
  SSystem::SString &ReusedBuffer();
  // The text the parts one after another, in the kept buffer (this String's own text may be
  // one of them); empty when they cannot be written.
  void SetJoined(const SSystem::SString *const *parts, uint32_t n);
  CMObject *Ordered(CMContext *ctx, CMObject *other, bool (*test)(int32_t));
  // Hands read the other value's text: another String's own, else the one its text form
  // makes; false (read not called) for null or a value without a text.
  template <class Read>
  bool ReadOtherText(CMObject *other, Read read) const;
  // Whether what other designates has this text.
  bool SameTextAs(CMObject *other) const;

  SSystem::SString text_;
  // Without text: the buffer of the text before the last reset, taken up by ReuseText.
  SSystem::SString kept_;
  uint64_t chargedBytes_ = 0;
};

}  // namespace Calmeth
