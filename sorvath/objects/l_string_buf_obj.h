// String buffers: a String whose text can change, guarded by a lock that is held only for the
// read or change of the text, never while other code runs.
#pragma once

#include "sorvath/objects/l_spin_lock.h"
#include "sorvath/objects/l_string_obj.h"

namespace Sorvath {

class LStringBufObj : public LStringObj {
 public:
  LStringBufObj(LClass *cls, const char32_t *text) : LStringObj(cls, text) {}
  LStringBufObj(LClass *cls, LString text) : LStringObj(cls, std::move(text)) {}

  LString CopyText() override;
  const LString *FixedText() override { return nullptr; }
  void ReadText(const std::function<void(const LString &)> &read) override;
  LObject *GetElementAt(uint64_t index) override;
  // Sets the character at the index from the value's integer; gives the value back.
  LObject *SetElementAt(uint64_t index, LObject *object) override;
  bool AsInteger(int64_t &value) override;
  bool AsDouble(double &value) override;
  bool ToString(LString &text) override;
  bool ToExpression(LString &text, uint64_t flags) override;
  LObject *Clone() override;
  LObject *Duplicate() override;

  void SetText(LString text);
  // The text's length, and its unit at the index (counted from the end where asked; 0 past the
  // end), read under the lock without a reader: what the String natives' in-place twins give.
  uint64_t TextLength();
  int32_t UnitAt(uint64_t index, bool fromBack);

  static void method_init(LContext &context);
  static void method_set(LContext &context);
  static void method_setIntegerOf(LContext &context);
  static void method_setNumberOf(LContext &context);
  static void method_setAt(LContext &context);
  // Lengths past the text limit raise IndexOutOfBoundsException and change nothing.
  static void method_resize(LContext &context);
  static LObject *operator_assign(LObject *left, LObject *right);
  static LObject *operator_append(LObject *left, LObject *right);

 private:
  LSpinLock m_lockString;
};

// The object as a string buffer (the one text whose text may change), or null.
inline LStringBufObj *AsStringBuf(LObject *object) {
  LStringObj *text = object != nullptr ? object->AsTextObject() : nullptr;
  return text != nullptr && text->FixedText() == nullptr ? static_cast<LStringBufObj *>(text) : nullptr;
}

}  // namespace Sorvath
