// String objects: an immutable text, so copies are the object itself and any number of holders
// and threads may share one.
#pragma once

#include <functional>

#include "sorvath/objects/l_object.h"
#include "sorvath/text/l_string.h"

namespace Sorvath {

class LContext;

class LStringObj : public LObject {
 public:
  // A null text is the empty text.
  LStringObj(LClass *cls, const char32_t *text) : LObject(cls), m_string(text) { ChargeText(); }
  LStringObj(LClass *cls, LString text) : LObject(cls), m_string(std::move(text)) { ChargeText(); }
  // A text made for the object where it stays: no LString passed through on the way.
  LStringObj(LClass *cls, std::u32string &&text) : LObject(cls), m_string(std::move(text)) { ChargeText(); }
  // Made uncharged, for a maker that charges many at once (ChargeTexts).
  struct Uncharged {};
  LStringObj(LClass *cls, std::u32string &&text, Uncharged) : LObject(cls), m_string(std::move(text)) {}
  LStringObj(LClass *cls, std::u32string_view head, std::u32string_view tail)
      : LObject(cls), m_string(head, tail) {
    ChargeText();
  }

  uint64_t GetElementCount() override;
  // A character's code as an Integer object of the machine's Integer class.
  LObject *GetElementAt(uint64_t index) override;
  LType GetElementTypeAt(uint64_t index) override;
  bool AsInteger(int64_t &value) override;
  bool AsDouble(double &value) override;
  bool ToString(LString &text) override;
  // The text as a quoted, escaped literal; the flags change nothing.
  bool ToExpression(LString &text, uint64_t flags) override;
  LObject *Clone() override;
  LObject *Duplicate() override;
  LStringObj *AsTextObject() final { return this; }

  const LString &GetString() const { return m_string; }
  // The object and its text, against the running machine's heap total.
  // False after raising the heap's refusal.
  bool ChargeText() { return ChargeHeap(TextCharge(m_string.GetLength())); }
  static constexpr uint64_t TextCharge(uint64_t units) {
    return sizeof(LStringObj) + units * sizeof(char32_t);
  }
  // Charges Strings made Uncharged, `units` their texts' summed length, each as ChargeText
  // would: together where `together` asks it and the total has room for all, else one by one
  // up to the first refusal (raised; the answer is then false and the rest stay uncharged).
  static bool ChargeTexts(LObject *const *texts, size_t count, uint64_t units, bool together);
  // A copy of the text, read under whatever lock guards it (a string buffer's).
  virtual LString CopyText() { return m_string; }
  // The text itself where it never changes once the object is made (a String's); null where it
  // may (a string buffer's), for CopyText.
  virtual const LString *FixedText() { return &m_string; }
  // Reads the text where it lies, under whatever lock guards it: `read` must not call out.
  virtual void ReadText(const std::function<void(const LString &)> &read) { read(m_string); }

  // The natives of "String"; argument 0 is the String (none for the static two).
  static void method_init0(LContext &context);  // String str
  static void method_init1(LContext &context);  // uint8* utf8, long length = -1
  static void method_init2(LContext &context);  // uint16* utf16, long length = -1
  static void method_init3(LContext &context);  // uint32* utf32, long length = -1
  static void method_length(LContext &context);
  static void method_left(LContext &context);
  static void method_right(LContext &context);
  static void method_middle(LContext &context);
  static void method_find(LContext &context);
  static void method_upper(LContext &context);
  static void method_lower(LContext &context);
  static void method_trim(LContext &context);
  static void method_chop(LContext &context);
  static void method_charAt(LContext &context);
  static void method_backAt(LContext &context);
  static void method_replace(LContext &context);
  static void method_utf8(LContext &context);
  static void method_utf16(LContext &context);
  static void method_utf32(LContext &context);
  static void method_asInteger(LContext &context);
  static void method_asNumber(LContext &context);
  static void method_integerOf(LContext &context);
  static void method_numberOf(LContext &context);

  // The operators: a null or foreign operand counts as the empty text. "+", "*" and "/" find
  // the machine through the thread's context and give null without one.
  static bool operator_eq(LObject *left, LObject *right);
  static bool operator_ne(LObject *left, LObject *right);
  static bool operator_lt(LObject *left, LObject *right);
  static bool operator_le(LObject *left, LObject *right);
  static bool operator_gt(LObject *left, LObject *right);
  static bool operator_ge(LObject *left, LObject *right);
  // The joins' tail where the left String is a temporary nobody else holds: its text grows in
  // place, charged as the new String would be. False, with nothing changed or raised, where the
  // general join is to run (a long text, a heap without the room the new String would ask).
  bool AppendInPlace(const char32_t *units, size_t count);
  // A number's digits as `+` writes them (base 10), ending at `end`; gives where they start.
  static char32_t *IntegerDigits(int64_t value, char32_t *end);
  static constexpr size_t kIntegerDigitsRoom = 24;

  static LObject *operator_add(LObject *left, LObject *right);
  static LObject *operator_addInteger(LObject *left, int64_t right);
  static LObject *operator_addDouble(LObject *left, double right);
  static LObject *operator_addObject(LObject *left, LObject *right);
  static LObject *operator_mul(LObject *left, int64_t right);
  static LObject *operator_div(LObject *left, LObject *right);

 protected:
  LString m_string;
};

}  // namespace Sorvath
