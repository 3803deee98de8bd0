// The natives and operators of "String". Texts built past the text limit raise
// OutOfMemoryException and give no result.
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_heap.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "sorvath/vm/exact_class.h"

namespace Sorvath {

namespace {

// The text a method or operator reads: a String's in place (a long text is not copied for each
// call), a string buffer's copied under its lock (it may be the other operand too), the empty
// text for anything else. The caller holds the object.
class HeldText {
 public:
  explicit HeldText(LObject *object) {
    // A String (most operands) read without asking the object twice where its text lies.
    if (object != nullptr && IsExactly<LStringObj>(object)) {
      m_pFixed = &static_cast<const LStringObj *>(object)->GetString();
      return;
    }
    LStringObj *text = object != nullptr ? object->AsTextObject() : nullptr;
    if (text != nullptr) m_pFixed = text->FixedText();
    if (m_pFixed != nullptr) return;
    if (text != nullptr) {
      m_copy.emplace(text->CopyText());
    } else {
      m_copy.emplace();
    }
  }
  const LString &operator*() const { return m_pFixed != nullptr ? *m_pFixed : *m_copy; }
  const LString *operator->() const { return &**this; }

 private:
  const LString *m_pFixed = nullptr;
  // Made only where the text is copied (a buffer's) or absent: a String's operand reads its own.
  std::optional<LString> m_copy;
};

// Reads the text where it lies: a String's as it is, a string buffer's under its lock (`read`
// must not call out), so a piece of a long buffer costs the piece, not the buffer.
template <typename Read>
void ReadInPlace(LStringObj *self, Read read) {
  if (const LString *fixed = self->FixedText()) {
    read(*fixed);
    return;
  }
  self->ReadText(read);
}

template <typename Take>
LString PieceOf(LStringObj *self, Take take) {
  LString piece;
  ReadInPlace(self, [&](const LString &text) { piece = take(text); });
  return piece;
}

LStringObj *Self(LContext &context, LArgumentReader &args, LObjPtr &held) {
  held = args.NextObject();
  LStringObj *self = held ? held->AsTextObject() : nullptr;
  if (self == nullptr) context.ThrowException(kNullPointerMessage, kNullPointerException);
  return self;
}

// The String of a native that reads only integers besides it and runs no script code: borrowed
// from the caller's slot, which holds it for the call, so the call takes no count of it.
LStringObj *BorrowedSelf(LContext &context, LArgumentReader &args) {
  LObject *object = args.NextBorrowedObject();
  LStringObj *self = object != nullptr ? object->AsTextObject() : nullptr;
  if (self == nullptr) context.ThrowException(kNullPointerMessage, kNullPointerException);
  return self;
}

// Argument `index` where it is a String: its text never changes and reading it runs no code, so
// it is read where it lies, borrowed from the caller's slot. Null for anything else (null, a
// string buffer, any other object), which the general reader copies.
const LString *StringArgumentInPlace(const LArgumentReader &args, uint64_t index) {
  auto *object = reinterpret_cast<LObject *>(static_cast<uintptr_t>(args.WordAt(index)));
  if (object == nullptr || typeid(*object) != typeid(LStringObj)) return nullptr;
  return &static_cast<const LStringObj *>(object)->GetString();
}

LClass *StringClassOf(LContext &context) {
  return context.m_pVM != nullptr ? context.m_pVM->m_pStringClass : nullptr;
}

void ResultText(LContext &context, LString text) {
  LObject *made = new LStringObj(StringClassOf(context), std::move(text));
  context.SetResultObject(made);
  LObject::ReleaseRef(&made);
}

// Runs a text-building step; past the limit it raises instead of giving a result.
template <typename Build>
void Guarded(LContext &context, Build build) {
  try {
    build();
  } catch (const std::length_error &) {
    context.ThrowException(kOutOfMemoryMessage, kOutOfMemoryException);
  } catch (const std::bad_alloc &) {
    context.ThrowException(kOutOfMemoryMessage, kOutOfMemoryException);
  }
}

int Compare(LObject *left, LObject *right) {
  const HeldText held[2] = {HeldText(left), HeldText(right)};
  const std::u32string &a = held[0]->Text();
  const std::u32string &b = held[1]->Text();
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<int32_t>(a[i]);
    const auto y = static_cast<int32_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// What "==" and "!=" ask: two Strings (most operands) by their lengths, then their units at
// once; the same object at once; anything else through the ordering, as the other comparisons.
bool SameText(LObject *left, LObject *right) {
  if (left == right) return true;
  if (left != nullptr && right != nullptr && IsExactly<LStringObj>(left) && IsExactly<LStringObj>(right)) {
    const std::u32string &a = static_cast<const LStringObj *>(left)->GetString().Text();
    const std::u32string &b = static_cast<const LStringObj *>(right)->GetString().Text();
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char32_t)) == 0;
  }
  return Compare(left, right) == 0;
}

LClass *CurrentStringClass() {
  LContext *context = LContext::t_pCurrent;
  return context != nullptr && context->m_pVM != nullptr ? context->m_pVM->m_pStringClass : nullptr;
}

LObject *NewText(std::u32string &&text) {
  if (LContext::t_pCurrent == nullptr) return nullptr;
  if (!SorvathHeapHasRoom(sizeof(LStringObj) + text.size() * sizeof(char32_t))) return nullptr;
  return new LStringObj(CurrentStringClass(), std::move(text));
}

// Appends `count` units at `tail` to the left text within the limit; null after raising past it.
LObject *JoinedUnits(LObject *left, const char32_t *tail, size_t count) {
  if (LContext::t_pCurrent == nullptr) return nullptr;
  const HeldText held(left);
  const std::u32string &head = held->Text();
  if (head.size() + count > MaxSorvathTextUnits()) {
    ThrowExceptionInCurrent(kOutOfMemoryMessage, kOutOfMemoryException);
    return nullptr;
  }
  // A long copy looks for a posted stop between its chunks; the abort then ends the run. A
  // shorter one is copied once, into the new String's own text.
  constexpr size_t kChunkUnits = size_t{1} << 20;
  const size_t units = head.size() + count;
  if (units <= kChunkUnits) {
    if (!SorvathHeapHasRoom(sizeof(LStringObj) + units * sizeof(char32_t))) return nullptr;
    return new LStringObj(CurrentStringClass(), head, std::u32string_view(tail, count));
  }
  std::u32string joined;
  joined.reserve(units);
  const std::u32string_view parts[] = {head, std::u32string_view(tail, count)};
  for (const std::u32string_view part : parts) {
    if (part.size() <= kChunkUnits) {
      joined.append(part.data(), part.size());
      continue;
    }
    for (size_t at = 0; at < part.size(); at += kChunkUnits) {
      if (at != 0 && LContext::t_pCurrent->AbortPosted()) return nullptr;
      joined.append(part.data() + at, std::min(kChunkUnits, part.size() - at));
    }
  }
  return NewText(std::move(joined));
}

LObject *Joined(LObject *left, const std::u32string &tail) { return JoinedUnits(left, tail.data(), tail.size()); }

// The text read from a pointer argument: count units, or up to the first 0 for a negative n.
template <typename Unit>
bool ReadUnits(LArgumentReader &args, std::vector<Unit> &units) {
  LObjPtr object = args.NextObject();
  auto *p = dynamic_cast<LPointerObj *>(object.Get());
  const int64_t n = args.NextInteger();
  if (p == nullptr) return false;
  const LPointerWindow &window = p->Window();
  const uint64_t upper = window.m_iUpper;
  uint8_t *const data = window.m_pData;
  if (data == nullptr || window.m_iPos < window.m_iLower) return false;
  const uint64_t bytes = window.m_iPos < upper ? upper - window.m_iPos : 0;
  const uint64_t available = bytes / sizeof(Unit);
  uint64_t count = 0;
  const uint8_t *at = data + window.m_iPos;
  if (n >= 0) {
    count = std::min<uint64_t>(static_cast<uint64_t>(n), available);
  } else {
    Unit unit{};
    while (count < available) {
      std::memcpy(&unit, at + count * sizeof(Unit), sizeof(Unit));
      if (unit == 0) break;
      ++count;
    }
  }
  if (count == 0) return false;
  units.resize(static_cast<size_t>(count));
  std::memcpy(units.data(), at, static_cast<size_t>(count * sizeof(Unit)));
  return true;
}

void ResultPointerOver(LContext &context, const void *bytes, size_t size) {
  auto storage = LArrayBufStorage::Make(size);
  if (size != 0) std::memcpy(storage->data(), bytes, size);
  LClass *pointerClass = context.m_pVM != nullptr ? context.m_pVM->m_pPointerClass : nullptr;
  LObject *pointer = new LPointerObj(pointerClass);
  static_cast<LPointerObj *>(pointer)->SetPointer(storage, 0, size);
  context.SetResultObject(pointer);
  LObject::ReleaseRef(&pointer);
}

// Writes the found flag through a boolean pointer argument, when it covers a byte.
void StoreFlag(LArgumentReader &args, bool found) {
  if (auto *flag = static_cast<uint8_t *>(args.NextPointer(1))) *flag = found ? 1 : 0;
}

}  // namespace

void LStringObj::method_init0(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (LStringObj *self = Self(context, args, held)) self->m_string = args.NextString();
}

void LStringObj::method_init1(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  LStringObj *self = Self(context, args, held);
  std::vector<uint8_t> units;
  if (self != nullptr && ReadUnits(args, units)) self->m_string.FromUtf8(units);
}

void LStringObj::method_init2(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  LStringObj *self = Self(context, args, held);
  std::vector<uint16_t> units;
  if (self != nullptr && ReadUnits(args, units)) self->m_string.FromUtf16(units);
}

void LStringObj::method_init3(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  LStringObj *self = Self(context, args, held);
  std::vector<char32_t> units;
  if (self != nullptr && ReadUnits(args, units)) {
    self->m_string = LString(std::u32string(units.begin(), units.end()));
  }
}

void LStringObj::method_length(LContext &context) {
  LArgumentReader args(context);
  if (LStringObj *self = BorrowedSelf(context, args)) {
    uint64_t length = 0;
    ReadInPlace(self, [&](const LString &text) { length = text.GetLength(); });
    context.SetResultInteger(static_cast<int64_t>(length));
  }
}

void LStringObj::method_left(LContext &context) {
  LArgumentReader args(context);
  if (LStringObj *self = BorrowedSelf(context, args)) {
    const auto wanted = static_cast<uint64_t>(args.NextInteger());
    ResultText(context, PieceOf(self, [&](const LString &text) {
                 return text.Middle(0, static_cast<size_t>(std::min<uint64_t>(wanted, text.GetLength())));
               }));
  }
}

void LStringObj::method_right(LContext &context) {
  LArgumentReader args(context);
  if (LStringObj *self = BorrowedSelf(context, args)) {
    const auto count = static_cast<size_t>(args.NextInteger());
    ResultText(context, PieceOf(self, [&](const LString &text) { return text.Right(count); }));
  }
}

void LStringObj::method_middle(LContext &context) {
  LArgumentReader args(context);
  if (LStringObj *self = BorrowedSelf(context, args)) {
    const auto first = static_cast<uint64_t>(args.NextInteger());
    const int64_t wanted = args.NextInteger();
    ResultText(context, PieceOf(self, [&](const LString &text) {
                 const int64_t count = wanted < 0 ? static_cast<int64_t>(text.GetLength()) : wanted;
                 return text.Middle(static_cast<size_t>(first), static_cast<size_t>(count));
               }));
  }
}

void LStringObj::method_find(LContext &context) {
  LArgumentReader args(context);
  if (const LString *what = StringArgumentInPlace(args, 1)) {
    // Nothing read runs code: the receiver is borrowed as the argument is, and neither copied.
    if (LStringObj *self = BorrowedSelf(context, args)) {
      args.NextBorrowedObject();
      const auto first = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(args.NextInteger())));
      int64_t at = -1;
      ReadInPlace(self, [&](const LString &text) { at = text.Find(what->c_str(), static_cast<size_t>(first)); });
      context.SetResultInteger(at);
    }
    return;
  }
  LObjPtr held;
  if (LStringObj *self = Self(context, args, held)) {
    const LString what = args.NextString();
    const auto first = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(args.NextInteger())));
    int64_t at = -1;
    ReadInPlace(self, [&](const LString &text) { at = text.Find(what.c_str(), static_cast<size_t>(first)); });
    context.SetResultInteger(at);
  }
}

void LStringObj::method_upper(LContext &context) {
  LArgumentReader args(context);
  if (LStringObj *self = BorrowedSelf(context, args)) ResultText(context, HeldText(self)->ToUpper());
}

void LStringObj::method_lower(LContext &context) {
  LArgumentReader args(context);
  if (LStringObj *self = BorrowedSelf(context, args)) ResultText(context, HeldText(self)->ToLower());
}

void LStringObj::method_trim(LContext &context) {
  LArgumentReader args(context);
  if (LStringObj *self = BorrowedSelf(context, args)) ResultText(context, HeldText(self)->Trim());
}

void LStringObj::method_chop(LContext &context) {
  LArgumentReader args(context);
  if (LStringObj *self = BorrowedSelf(context, args)) {
    const auto count = static_cast<uint64_t>(args.NextInteger());
    ResultText(context, PieceOf(self, [&](const LString &text) {
                 const uint64_t length = text.GetLength();
                 return count <= length ? text.Middle(0, static_cast<size_t>(length - count)) : LString();
               }));
  }
}

void LStringObj::method_charAt(LContext &context) {
  LArgumentReader args(context);
  if (LStringObj *self = BorrowedSelf(context, args)) {
    const auto index = static_cast<uint64_t>(args.NextInteger());
    int32_t code = 0;
    ReadInPlace(self, [&](const LString &text) {
      if (index < text.GetLength()) code = static_cast<int32_t>(text[index]);
    });
    context.SetResultInteger(code);
  }
}

void LStringObj::method_backAt(LContext &context) {
  LArgumentReader args(context);
  if (LStringObj *self = BorrowedSelf(context, args)) {
    const auto index = static_cast<uint64_t>(args.NextInteger());
    int32_t code = 0;
    ReadInPlace(self, [&](const LString &text) {
      if (index < text.GetLength()) code = static_cast<int32_t>(text[text.GetLength() - 1 - index]);
    });
    context.SetResultInteger(code);
  }
}

void LStringObj::method_replace(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  LStringObj *self = Self(context, args, held);
  if (self == nullptr) return;
  LObjPtr object = args.NextObject();
  auto *map = dynamic_cast<LMapObj *>(object.Get());
  const LString text = self->CopyText();
  if (map == nullptr) {
    ResultText(context, text);
    return;
  }
  auto matcher = [map](LStringParser &cursor) {
    for (uint64_t i = 0; i < map->GetElementCount(); ++i) {
      LString key;
      if (map->GetElementNameAt(key, i) == nullptr) continue;
      const std::u32string name(key.c_str());  // up to its first NUL
      if (name.empty()) continue;             // matches nothing, so the scan always moves
      const uint64_t at = cursor.m_index;
      bool agreed = true;
      for (char32_t c : name) {
        if (cursor.m_index >= cursor.m_end || cursor[cursor.m_index] != c) {
          agreed = false;
          break;
        }
        ++cursor.m_index;
      }
      if (agreed) return true;
      cursor.m_index = at;
    }
    return false;
  };
  auto replacer = [map](const LString &matched) {
    LObjPtr element = LObjPtr::Adopt(map->GetElementAs(matched.c_str()));
    LString text;
    if (element && !element->ToString(text)) text = LString();
    return text;
  };
  Guarded(context, [&] { ResultText(context, text.ReplaceMatched(matcher, replacer)); });
}

void LStringObj::method_utf8(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (LStringObj *self = Self(context, args, held)) {
    std::vector<uint8_t> bytes;
    HeldText(self)->ToUtf8(bytes);
    ResultPointerOver(context, bytes.data(), bytes.size());
  }
}

void LStringObj::method_utf16(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (LStringObj *self = Self(context, args, held)) {
    std::vector<uint16_t> units;
    HeldText(self)->ToUtf16(units);
    ResultPointerOver(context, units.data(), units.size() * 2);
  }
}

void LStringObj::method_utf32(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (LStringObj *self = Self(context, args, held)) {
    const std::u32string text = HeldText(self)->Text();
    if (text.empty()) {
      context.SetResultObject(nullptr);
      return;
    }
    ResultPointerOver(context, text.data(), text.size() * 4);
  }
}

void LStringObj::method_asInteger(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (LStringObj *self = Self(context, args, held)) {
    // The flag pointer comes first, the radix after it (outside 2-36, an absent one too, is 10).
    const auto radix = static_cast<int32_t>(args.WordAt(2));
    bool found = false;
    const int64_t value = HeldText(self)->AsInteger(&found, radix);
    StoreFlag(args, found);
    context.SetResultInteger(value);
  }
}

void LStringObj::method_asNumber(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (LStringObj *self = Self(context, args, held)) {
    bool found = false;
    const double value = HeldText(self)->AsNumber(&found);
    StoreFlag(args, found);
    context.SetResultDouble(value);
  }
}

void LStringObj::method_integerOf(LContext &context) {
  LArgumentReader args(context);
  const int64_t value = args.NextInteger();
  const auto prec = static_cast<int32_t>(args.NextInteger());
  const auto radix = static_cast<int32_t>(args.NextInteger());
  ResultText(context, LString::IntegerOf(value, prec, radix));
}

void LStringObj::method_numberOf(LContext &context) {
  LArgumentReader args(context);
  const double value = args.NextDouble();
  const auto prec = static_cast<int32_t>(args.NextInteger());
  const bool exp = args.NextBoolean();
  ResultText(context, LString::NumberOf(prec, exp, value));
}

bool LStringObj::operator_eq(LObject *left, LObject *right) { return SameText(left, right); }
bool LStringObj::operator_ne(LObject *left, LObject *right) { return !SameText(left, right); }
bool LStringObj::operator_lt(LObject *left, LObject *right) { return Compare(left, right) < 0; }
bool LStringObj::operator_le(LObject *left, LObject *right) { return Compare(left, right) <= 0; }
bool LStringObj::operator_gt(LObject *left, LObject *right) { return Compare(left, right) > 0; }
bool LStringObj::operator_ge(LObject *left, LObject *right) { return Compare(left, right) >= 0; }

LObject *LStringObj::operator_add(LObject *left, LObject *right) {
  if (LContext::t_pCurrent == nullptr) return nullptr;
  LStringObj *l = left != nullptr ? left->AsTextObject() : nullptr;
  LStringObj *r = right != nullptr ? right->AsTextObject() : nullptr;
  if (l != nullptr && r == nullptr) {
    l->AddRef();
    return l;
  }
  return Joined(l, HeldText(r)->Text());
}

char32_t *LStringObj::IntegerDigits(int64_t value, char32_t *end) {
  // The digits as LString::IntegerOf writes them in base 10, without a text of their own.
  char32_t *at = end;
  const bool negative = value < 0;
  // Negated unsigned, so the smallest value has its digits too.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--at = static_cast<char32_t>(U'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--at = U'-';
  return at;
}

LObject *LStringObj::operator_addInteger(LObject *left, int64_t right) {
  char32_t digits[kIntegerDigitsRoom];
  const char32_t *from = IntegerDigits(right, std::end(digits));
  return JoinedUnits(left, from, static_cast<size_t>(std::end(digits) - from));
}

bool LStringObj::AppendInPlace(const char32_t *units, size_t count) {
  const uint64_t total = m_string.GetLength() + count;
  // Past the chunked copy's length, or the limit, the general join decides (and raises).
  if (total > MaxSorvathTextUnits() || total > (size_t{1} << 20)) return false;
  // The room the new String would ask, asked without raising: a refusal is the general join's.
  const SorvathHeap *heap = CurrentSorvathHeap();
  const uint64_t bytes = TextCharge(total);
  if (heap != nullptr && (bytes > heap->Limit() || heap->Used() > heap->Limit() - bytes)) return false;
  m_string.AppendUnits(units, count);
  // What the new String's charge would add to the old one's, which goes with it.
  ChargeHeap(count * sizeof(char32_t));
  return true;
}

LObject *LStringObj::operator_addDouble(LObject *left, double right) {
  return Joined(left, LString::NumberOf(0, false, right).Text());
}

LObject *LStringObj::operator_addObject(LObject *left, LObject *right) {
  // A String's text joined from where it lies, without the copy its text form would make.
  if (right != nullptr && typeid(*right) == typeid(LStringObj)) {
    return Joined(left, static_cast<const LStringObj *>(right)->GetString().Text());
  }
  LString tail;
  if (right != nullptr && !right->ToString(tail)) tail = LString();
  return Joined(left, tail.Text());
}

LObject *LStringObj::operator_mul(LObject *left, int64_t right) {
  if (LContext::t_pCurrent == nullptr) return nullptr;
  const auto n = static_cast<int64_t>(static_cast<int32_t>(right));
  try {
    return NewText(std::u32string(HeldText(left)->Repeat(n).Text()));
  } catch (const std::length_error &) {
    ThrowExceptionInCurrent(kOutOfMemoryMessage, kOutOfMemoryException);
    return nullptr;
  }
}

LObject *LStringObj::operator_div(LObject *left, LObject *right) {
  LContext *context = LContext::t_pCurrent;
  if (context == nullptr || context->m_pVM == nullptr || left == nullptr ||
      left->AsTextObject() == nullptr) {
    return nullptr;
  }
  // A String delimiter is read where it lies; anything else through its text form, as before.
  LString delimiterCopy;
  const LString *delimiter = &delimiterCopy;
  if (right != nullptr && typeid(*right) == typeid(LStringObj)) {
    delimiter = &static_cast<const LStringObj *>(right)->GetString();
  } else if (right != nullptr && !right->ToString(delimiterCopy)) {
    delimiterCopy = LString();
  }
  LVirtualMachine *vm = context->m_pVM;
  auto *array = new LArrayObj(vm->GetArrayClassAs(vm->m_pStringClass));
  LElementList &elements = array->m_vecElements;
  const HeldText held(left);
  const std::u32string &text = held->Text();
  // The pieces between the delimiters, left to right: an empty delimiter gives the whole text,
  // a delimiter at the end no empty piece after it. Each is made as its element at once.
  const std::u32string_view cut(delimiter->c_str());
  // The pieces are charged once all are made: a one-unit split's together (one step of the heap
  // account for the split), the others' piece by piece.
  uint64_t units = 0;
  const auto add = [&](size_t from, size_t count) {
    elements.push_back(
        new LStringObj(vm->m_pStringClass, std::u32string(text, from, count), LStringObj::Uncharged{}));
    units += count;
  };
  // A short text's pieces counted first, so that the elements take their room once rather
  // than growing by one, two and four; a long one's growth costs less than a second pass.
  constexpr size_t kCountedUnits = 1024;
  if (cut.empty()) {
    add(0, text.size());
  } else if (cut.size() == 1) {
    // One unit (a space, a comma), the usual delimiter: compared unit by unit, no search.
    const char32_t unit = cut[0];
    if (text.size() <= kCountedUnits && !text.empty()) {
      const auto found = static_cast<size_t>(std::count(text.begin(), text.end(), unit));
      elements.reserve(found + (text.back() != unit ? 1 : 0));
    }
    size_t from = 0;
    for (size_t at = 0; at < text.size(); ++at) {
      if (text[at] != unit) continue;
      add(from, at - from);
      from = at + 1;
    }
    if (from < text.size()) add(from, text.size() - from);
  } else {
    if (text.size() <= kCountedUnits) {
      size_t pieces = 0, end = 0;
      for (size_t at = text.find(cut, 0); at != std::u32string::npos; at = text.find(cut, end)) {
        ++pieces;
        end = at + cut.size();
      }
      elements.reserve(pieces + (end < text.size() ? 1 : 0));
    }
    size_t from = 0;
    for (size_t at = text.find(cut, 0); at != std::u32string::npos; at = text.find(cut, from)) {
      add(from, at - from);
      from = at + cut.size();
    }
    if (from < text.size()) add(from, text.size() - from);
  }
  // A split the total refuses raises where it stands and gives nothing, as a refused join does.
  if (!LStringObj::ChargeTexts(elements.data(), elements.size(), units, cut.size() == 1) ||
      !array->ChargeFresh(0)) {
    LObject *made = array;
    LObject::ReleaseRef(&made);
    return nullptr;
  }
  return array;
}

}  // namespace Sorvath
