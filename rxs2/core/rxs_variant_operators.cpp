// Comparisons and operators on values. Integer arithmetic is done unsigned, so it wraps
// modulo 2^64 without undefined behaviour; the least integer divided by -1 gives itself and
// its remainder 0.
#include <cmath>
#include <cstring>
#include <vector>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_number_reader.h"
#include "rxs2/core/rxs_text_format.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

namespace {

bool RealsEqual(double a, double b) {
  // NaN is unequal to all; infinities equal only themselves; +0.0 equals -0.0.
  return a == b;
}

bool StringRecordsEqual(const tRXSVariantString *a, const tRXSVariantString *b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->Length == b->Length && CompareStrings(a->Text(), b->Text()) == 0;
}

bool OctetsEqual(const tRXSOctetBlock *a, const tRXSOctetBlock *b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->Length == b->Length && std::memcmp(a->Bytes, b->Bytes, a->Length) == 0;
}

bool SameTagEquals(const tRXSVariant &a, const tRXSVariant &b) {
  switch (a.Type()) {
    case tRXSVariant::kVoid: return true;
    case tRXSVariant::kObject: return a.Object() == b.Object();
    case tRXSVariant::kString: return StringRecordsEqual(a.StringRecord(), b.StringRecord());
    case tRXSVariant::kOctet: return OctetsEqual(a.Octet(), b.Octet());
    case tRXSVariant::kInteger: return a.Integer() == b.Integer();
    case tRXSVariant::kReal: return RealsEqual(a.Real(), b.Real());
  }
  return false;
}

bool VoidEquals(const tRXSVariant &other) {
  if (other.Type() == tRXSVariant::kReal) return other.Real() == 0.0;
  if (other.Type() == tRXSVariant::kInteger) return other.Integer() == 0;
  return false;
}

int64_t Wrap(uint64_t v) { return int64_t(v); }

void NumberOperands(const tRXSVariant &self, const tRXSVariant &o, tRXSVariant &a, tRXSVariant &b) {
  self.ToNumberInto(a);
  o.ToNumberInto(b);
}

}  // namespace

tRXSOctetBlock *ConcatOctets(const tRXSOctetBlock *a, const tRXSOctetBlock *b) {
  uint32_t la = a ? a->Length : 0, lb = b ? b->Length : 0;
  if (la == 0 && lb == 0) return nullptr;
  if (uint64_t(la) + lb > 0xFFFFFFFFu) ThrowVariantError(RXSStringAllocError().GetText());
  std::vector<uint8_t> bytes(size_t(la) + lb);
  if (la) std::memcpy(bytes.data(), a->Bytes, la);
  if (lb) std::memcpy(bytes.data() + la, b->Bytes, lb);
  return tRXSOctetBlock::Create(bytes.data(), la + lb);
}

bool tRXSVariant::LooseEquals(const tRXSVariant &a, const tRXSVariant &b) {
  if (a.Type() == b.Type()) return SameTagEquals(a, b);
  try {
    if (a.Type() == kString || b.Type() == kString) {
      tRXSString ta = a.AsStringValue();
      tRXSString tb = b.AsStringValue();
      if (ta.IsEmpty() || tb.IsEmpty()) return ta.IsEmpty() && tb.IsEmpty();
      return ta.Length() == tb.Length() && CompareStrings(ta.c_str(), tb.c_str()) == 0;
    }
  } catch (const eRXSVariantError &) {
    return false;
  }
  if (a.Type() == kVoid) return VoidEquals(b);
  if (b.Type() == kVoid) return VoidEquals(a);
  // The pair left that compares: an int and a real.
  auto numeric = [](Tag t) { return t == kInteger || t == kReal; };
  if (!numeric(a.Type()) || !numeric(b.Type())) return false;
  return RealsEqual(a.AsReal(), b.AsReal());
}

bool tRXSVariant::StrictEquals(const tRXSVariant &a, const tRXSVariant &b) {
  if (a.Type() != b.Type()) return false;
  if (a.Type() == kObject) return a.Object() == b.Object() && a.Context() == b.Context();
  return SameTagEquals(a, b);
}

bool tRXSVariant::BitwiseEquals(const tRXSVariant &a, const tRXSVariant &b) {
  if (a.Type() == kReal && b.Type() == kReal) {
    double x = a.Real(), y = b.Real();
    return std::memcmp(&x, &y, 8) == 0;
  }
  return StrictEquals(a, b);
}

bool tRXSVariant::LessThan(const tRXSVariant &a, const tRXSVariant &b) {
  if (a.Type() == kString && b.Type() == kString) {
    const char16_t *ta = a.StringRecord() ? a.StringRecord()->Text() : u"";
    const char16_t *tb = b.StringRecord() ? b.StringRecord()->Text() : u"";
    return CompareStrings(ta, tb) < 0;
  }
  if (a.Type() == kInteger && b.Type() == kInteger) return a.Integer() < b.Integer();
  double x = a.AsReal();
  double y = b.AsReal();
  return x < y;
}

bool tRXSVariant::GreaterThan(const tRXSVariant &a, const tRXSVariant &b) {
  if (a.Type() == kString && b.Type() == kString) {
    const char16_t *ta = a.StringRecord() ? a.StringRecord()->Text() : u"";
    const char16_t *tb = b.StringRecord() ? b.StringRecord()->Text() : u"";
    return CompareStrings(ta, tb) > 0;
  }
  if (a.Type() == kInteger && b.Type() == kInteger) return a.Integer() > b.Integer();
  double x = a.AsReal();
  double y = b.AsReal();
  return x > y;
}

namespace {

bool IsNaNReal(const tRXSVariant &v) { return v.Type() == tRXSVariant::kReal && std::isnan(v.Real()); }

}  // namespace

bool tRXSVariant::LessOrEqual(const tRXSVariant &a, const tRXSVariant &b) {
  if (LessThan(a, b)) return true;
  return !GreaterThan(a, b) && !IsNaNReal(a) && !IsNaNReal(b);
}

bool tRXSVariant::GreaterOrEqual(const tRXSVariant &a, const tRXSVariant &b) {
  if (GreaterThan(a, b)) return true;
  return !LessThan(a, b) && !IsNaNReal(a) && !IsNaNReal(b);
}

void tRXSVariant::AddAssign(const tRXSVariant &o) {
  if (tag_ == kString && o.tag_ == kString) {
    if (!o.payload_.string) return;
    tRXSVariantString *left = payload_.string, *right = o.payload_.string;
    if (left && left != right && !left->IsShared()) {
      // A record of its own grows in place: `o` holds the other text throughout and nothing
      // here runs script. Where neither side holds a zero unit the join holds none either, so
      // a key built by joins is not scanned again before its look-ups.
      const bool zeroFree = left->ZeroFree.load(std::memory_order_relaxed) != 0 && KnownZeroFree(right);
      left->Append(right->Text(), right->Length);
      if (zeroFree) left->ZeroFree.store(1, std::memory_order_relaxed);
      return;
    }
    if (left && left->IsShared()) {
      // A text held elsewhere too (a variable copied into a register, an Array's element): the
      // join made at once in a record of both lengths, not copied and then grown. The copy takes
      // the units before a zero unit, as copying the shared record does; a text that starts
      // with one takes the path below.
      if (const size_t units = left->UnitsBeforeZero()) {
        payload_.string = JoinTextRecords(left, units, right);
        left->Release();
        return;
      }
    }
    // The other's holder first: it may be this very value.
    o.payload_.string->AddHolder();
    tRXSString other = tRXSString::Adopt(o.payload_.string);
    tRXSString self = tRXSString::Adopt(payload_.string);
    payload_.string = nullptr;
    try {
      self.Append(other);
    } catch (...) {
      payload_.string = self.Detach();
      throw;
    }
    payload_.string = self.Detach();
    return;
  }
  if (tag_ == kString && o.tag_ == kInteger) return AppendWholeNumber(o.payload_.integer);
  if (tag_ == kString || o.tag_ == kString) {
    tRXSString a = AsStringValue();
    tRXSString b = o.AsStringValue();
    SetStringRecord(ConcatStrings(a.Record() ? a.c_str() : nullptr, b.Record() ? b.c_str() : nullptr));
    return;
  }
  if (tag_ == kOctet && o.tag_ == kOctet) {
    SetOctet(ConcatOctets(payload_.octet, o.payload_.octet));
    return;
  }
  if (tag_ == kInteger && o.tag_ == kInteger) {
    payload_.integer = Wrap(uint64_t(payload_.integer) + uint64_t(o.payload_.integer));
    return;
  }
  if (tag_ == kVoid) {
    if (o.tag_ == kReal || o.tag_ == kInteger) {
      Assign(o);
    } else {
      SetReal(0.0 + o.AsReal());
    }
    return;
  }
  if ((tag_ == kInteger || tag_ == kReal) && o.tag_ == kVoid) return;
  double x = AsReal();
  double y = o.AsReal();
  SetReal(x + y);
}

void tRXSVariant::AppendWholeNumber(int64_t number) {
  // A text and a whole number (a line of labels and counts): the digits go into the join
  // itself, with no record made for them. The text is taken up to a zero unit, as the general
  // join takes it, and the join holds none.
  char16_t buffer[21];
  const char16_t *digits = Int64ToString(number, buffer);
  const size_t count = TextLength(digits);
  tRXSVariantString *left = payload_.string;
  if (!left) {
    payload_.string = AllocVariantStringCount(digits, count);
    return;
  }
  if (!left->IsShared() && KnownZeroFree(left)) {
    left->Append(digits, count);
    left->ZeroFree.store(1, std::memory_order_relaxed);
    return;
  }
  payload_.string = JoinTextUnits(left, left->UnitsBeforeZero(), digits, count, true);
  left->Release();
}

void tRXSVariant::SubtractAssign(const tRXSVariant &o) {
  tRXSVariant a, b;
  NumberOperands(*this, o, a, b);
  if (a.tag_ == kInteger && b.tag_ == kInteger)
    SetInteger(Wrap(uint64_t(a.payload_.integer) - uint64_t(b.payload_.integer)));
  else
    SetReal(a.AsReal() - b.AsReal());
}

void tRXSVariant::MultiplyAssign(const tRXSVariant &o) {
  tRXSVariant a, b;
  NumberOperands(*this, o, a, b);
  if (a.tag_ == kInteger && b.tag_ == kInteger)
    SetInteger(Wrap(uint64_t(a.payload_.integer) * uint64_t(b.payload_.integer)));
  else
    SetReal(a.AsReal() * b.AsReal());
}

void tRXSVariant::DivideAssign(const tRXSVariant &o) {
  double x = AsReal();
  double y = o.AsReal();
  SetReal(x / y);
}

void tRXSVariant::IntDivideAssign(const tRXSVariant &o) {
  int64_t d = o.AsInteger();
  int64_t n = AsInteger();
  if (d == 0) ThrowVariantError(RXSDivideByZero().GetText());
  SetInteger(d == -1 ? Wrap(0 - uint64_t(n)) : n / d);
}

void tRXSVariant::ModuloAssign(const tRXSVariant &o) {
  int64_t d = o.AsInteger();
  if (d == 0) ThrowVariantError(RXSDivideByZero().GetText());
  int64_t n = AsInteger();
  SetInteger(d == -1 ? 0 : n % d);
}

void tRXSVariant::BitAndAssign(const tRXSVariant &o) {
  int64_t a = AsInteger();
  SetInteger(a & o.AsInteger());
}

void tRXSVariant::BitOrAssign(const tRXSVariant &o) {
  int64_t a = AsInteger();
  SetInteger(a | o.AsInteger());
}

void tRXSVariant::BitXorAssign(const tRXSVariant &o) {
  int64_t a = AsInteger();
  SetInteger(a ^ o.AsInteger());
}

void tRXSVariant::ShiftLeftAssign(const tRXSVariant &o) {
  int64_t a = AsInteger();
  SetInteger(Wrap(uint64_t(a) << (o.AsInteger() & 63)));
}

void tRXSVariant::ShiftRightAssign(const tRXSVariant &o) {
  int64_t a = AsInteger();
  SetInteger(a >> (o.AsInteger() & 63));
}

void tRXSVariant::ShiftRightUnsignedAssign(const tRXSVariant &o) {
  int64_t a = AsInteger();
  SetInteger(Wrap(uint64_t(a) >> (o.AsInteger() & 63)));
}

void tRXSVariant::LogicalOrAssign(const tRXSVariant &o) {
  SetInteger(AsBoolean() || o.AsBoolean() ? 1 : 0);
}

void tRXSVariant::LogicalAndAssign(const tRXSVariant &o) {
  SetInteger(AsBoolean() && o.AsBoolean() ? 1 : 0);
}

void tRXSVariant::Increment() {
  if (tag_ == kObject || tag_ == kOctet) ThrowVariantOperandError(*this, kInteger, kReal);
  if (tag_ == kVoid || tag_ == kString) ToNumber();
  if (tag_ == kInteger)
    payload_.integer = Wrap(uint64_t(payload_.integer) + 1);
  else
    payload_.real += 1.0;
}

void tRXSVariant::Decrement() {
  if (tag_ == kObject || tag_ == kOctet) ThrowVariantOperandError(*this, kInteger, kReal);
  if (tag_ == kVoid || tag_ == kString) ToNumber();
  if (tag_ == kInteger)
    payload_.integer = Wrap(uint64_t(payload_.integer) - 1);
  else
    payload_.real -= 1.0;
}

}  // namespace RXS
