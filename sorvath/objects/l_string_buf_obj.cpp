/*
 * Each method here reads or changes the buffer's text under its own lock, either directly or
 * through a method that takes it. The reading overrides lock and then run the base String's
 * version. The natives and operators read their operands first, since an operand may be the same
 * buffer, and lock only for the change itself. Whole replacements go through SetText, while
 * single-unit edits and resizing rebuild the text under the lock.
 */
#include "sorvath/objects/l_string_buf_obj.h"

#include <optional>
#include <stdexcept>

#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

// Raises and gives null for a missing object and for a plain String too, so callers must stop on
// null. The object is left in the caller's holder, which must outlive the use of the returned
// pointer.
LStringBufObj *Self(LContext &context, LArgumentReader &args, LObjPtr &held) {
  held = args.NextObject();
  LStringBufObj *self = AsStringBuf(held.Get());
  if (self == nullptr) context.ThrowException(kNullPointerMessage, kNullPointerException);
  return self;
}

// The value register holds the buffer itself, so calls chain.
void ResultSelf(LContext &context, LStringBufObj *self) { context.SetResultObject(self); }

// An operand's text, read before any lock of the buffer is taken (it may be the buffer).
bool TextOfOperand(LObject *object, LString &text) {
  return object != nullptr && object->ToString(text);
}

}  // namespace

// The returned copy is made before the locker is destroyed, so no other thread can change the text
// halfway through it.
LString LStringBufObj::CopyText() {
  LSpinLocker lock(m_lockString);
  return m_string;
}

// The callback runs with the lock held: it must stay short, and must not keep the reference,
// because a later change replaces the text behind it.
void LStringBufObj::ReadText(const std::function<void(const LString &)> &read) {
  LSpinLocker lock(m_lockString);
  read(m_string);
}

uint64_t LStringBufObj::TextLength() {
  LSpinLocker lock(m_lockString);
  return m_string.GetLength();
}

int32_t LStringBufObj::UnitAt(uint64_t index, bool fromBack) {
  LSpinLocker lock(m_lockString);
  const uint64_t length = m_string.GetLength();
  // Checked before the subtraction below, which would otherwise wrap. With 5 units, index 1 from
  // the back reads unit 5 - 1 - 1 = 3.
  if (index >= length) return 0;
  return static_cast<int32_t>(m_string[fromBack ? length - 1 - index : index]);
}

// Taken by value, so any copying is done before the lock and only a swap happens under it.
void LStringBufObj::SetText(LString text) {
  {
    LSpinLocker lock(m_lockString);
    std::swap(m_string, text);  // the old text is freed after the lock
  }
  m_string.OnModified();
}

LObject *LStringBufObj::GetElementAt(uint64_t index) {
  LSpinLocker lock(m_lockString);
  return LStringObj::GetElementAt(index);
}

LObject *LStringBufObj::SetElementAt(uint64_t index, LObject *object) {
  int64_t code = 0;
  // The value is asked before locking, as it may be this buffer, whose AsInteger takes the same
  // lock.
  if (object != nullptr && object->AsInteger(code)) {
    LSpinLocker lock(m_lockString);
    if (index < m_string.GetLength()) {
      std::u32string text = m_string.Text();
      // Only the low 32 bits are kept: 0x100000041 stores 0x41.
      text[index] = static_cast<char32_t>(static_cast<uint32_t>(code));
      m_string = LString(std::move(text));
    }
  }
  return object;
}

bool LStringBufObj::AsInteger(int64_t &value) {
  LSpinLocker lock(m_lockString);
  return LStringObj::AsInteger(value);
}

bool LStringBufObj::AsDouble(double &value) {
  LSpinLocker lock(m_lockString);
  return LStringObj::AsDouble(value);
}

bool LStringBufObj::ToString(LString &text) {
  LSpinLocker lock(m_lockString);
  return LStringObj::ToString(text);
}

bool LStringBufObj::ToExpression(LString &text, uint64_t flags) {
  LSpinLocker lock(m_lockString);
  return LStringObj::ToExpression(text, flags);
}

// The clone gets its own text and lock, so later changes to either buffer do not show in the
// other.
LObject *LStringBufObj::Clone() { return new LStringBufObj(m_pClass, CopyText()); }
LObject *LStringBufObj::Duplicate() { return Clone(); }

void LStringBufObj::method_init(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (LStringBufObj *self = Self(context, args, held)) {
    self->SetText(args.NextString());
    ResultSelf(context, self);
  }
}

void LStringBufObj::method_set(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (LStringBufObj *self = Self(context, args, held)) {
    self->SetText(args.NextString());
    ResultSelf(context, self);
  }
}

void LStringBufObj::method_setIntegerOf(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (LStringBufObj *self = Self(context, args, held)) {
    // Read one by one into locals: the reader moves on with each read, and C++ fixes no order for
    // reads placed inside one call's arguments.
    const int64_t value = args.NextInteger();
    const auto prec = static_cast<int32_t>(args.NextInteger());
    const auto radix = static_cast<int32_t>(args.NextInteger());
    self->SetText(LString::IntegerOf(value, prec, radix));
    ResultSelf(context, self);
  }
}

void LStringBufObj::method_setNumberOf(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (LStringBufObj *self = Self(context, args, held)) {
    const double value = args.NextDouble();
    const auto prec = static_cast<int32_t>(args.NextInteger());
    // The declared default is true; a call always passes it, an absent one reads as false.
    const bool exp = args.NextBoolean();
    self->SetText(LString::NumberOf(prec, exp, value));
    ResultSelf(context, self);
  }
}

void LStringBufObj::method_setAt(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (LStringBufObj *self = Self(context, args, held)) {
    // A negative index becomes a huge unsigned one, so the bounds check below ignores it: -1 turns
    // into 2^64 - 1.
    const auto index = static_cast<uint64_t>(args.NextInteger());
    const auto code = static_cast<char32_t>(static_cast<uint32_t>(args.NextInteger()));
    LSpinLocker lock(self->m_lockString);
    if (index < self->m_string.GetLength()) {
      std::u32string text = self->m_string.Text();
      text[index] = code;
      self->m_string = LString(std::move(text));
    }
  }
}

void LStringBufObj::method_resize(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  LStringBufObj *self = Self(context, args, held);
  if (self == nullptr) return;
  const auto length = static_cast<uint64_t>(args.NextInteger());
  // Checked before locking and allocating, so a refused length leaves the text untouched.
  if (length > MaxSorvathTextUnits()) {
    context.ThrowException(kIndexOutOfBoundsMessage, kIndexOutOfBoundsException);
    return;
  }
  LSpinLocker lock(self->m_lockString);
  std::u32string text = self->m_string.Text();
  // "abc" resized to 5 gains two zero units; resized to 2 it becomes "ab".
  text.resize(static_cast<size_t>(length), U'\0');
  self->m_string = LString(std::move(text));
}

LObject *LStringBufObj::operator_assign(LObject *left, LObject *right) {
  LStringBufObj *self = AsStringBuf(left);
  if (self == nullptr) {
    ThrowExceptionInCurrent(kNullPointerMessage, kNullPointerException);
    return nullptr;
  }
  LString text;
  // A null operand, or one without a text form, empties the buffer; a failed read may have left
  // part of a text, so it is reset.
  if (!TextOfOperand(right, text)) text = LString();
  self->SetText(std::move(text));
  // The result carries a count of its own, besides the one the left operand has.
  self->AddRef();
  return self;
}

LObject *LStringBufObj::operator_append(LObject *left, LObject *right) {
  LStringBufObj *self = AsStringBuf(left);
  if (self == nullptr) {
    ThrowExceptionInCurrent(kNullPointerMessage, kNullPointerException);
    return nullptr;
  }
  // A String's text is appended from where it lies; anything else (a buffer, this one too, or
  // a value) is read into a copy before this buffer's lock is taken.
  LStringObj *text = right != nullptr ? right->AsTextObject() : nullptr;
  const LString *tail = text != nullptr ? text->FixedText() : nullptr;
  std::optional<LString> copy;
  // With a null or textless operand the tail stays null, and the buffer is returned unchanged.
  if (tail == nullptr && TextOfOperand(right, copy.emplace())) tail = &*copy;
  if (tail != nullptr) {
    bool fits = false;
    {
      LSpinLocker lock(self->m_lockString);
      // The length is tested under the same lock as the append, so another thread cannot lengthen
      // the text between the two.
      fits = self->m_string.GetLength() + tail->GetLength() <= MaxSorvathTextUnits();
      if (fits) self->m_string.Append(*tail);
    }
    // Raised only once the lock is released, with nothing appended.
    if (!fits) {
      ThrowExceptionInCurrent(U"メモリが不足しています", U"OutOfMemoryException");
      return nullptr;
    }
  }
  self->AddRef();
  return self;
}

}  // namespace Sorvath
