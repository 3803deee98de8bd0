/*
 * Implements the out-of-line part of a tagged value: reference counting, assignment, conversions,
 * and texts for messages and expressions. Letting go of an object can run a finalizer that throws
 * or reaches this same value, so the order of counting, clearing and releasing matters in the
 * assignment and clearing paths. Conversions a tag does not allow end in the two Throw functions,
 * which show the value through AsReadableText.
 */
#include "rxs2/core/rxs_variant.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <string>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_hot_code.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_number_reader.h"
#include "rxs2/core/rxs_text_format.h"

namespace RXS {

int64_t RealToInt64(double x) {
  if (std::isnan(x)) return 0;
  // The bound is 2^63 because INT64_MAX has no exact double, and casting a value out of range is
  // undefined. -2^63 is exact and reaches the cast; -2.9 gives -2.
  if (x >= 9223372036854775808.0) return INT64_MAX;
  if (x < -9223372036854775808.0) return INT64_MIN;
  return int64_t(x);
}

// Counts what the payload already points at, so the pointers must be copied first. Null is a legal
// payload for each of these tags.
RXS_HOT_CODE void tRXSVariant::AddReferences() {
  switch (tag_) {
    case kString:
      if (payload_.string) payload_.string->AddHolder();
      break;
    case kOctet:
      if (payload_.octet) payload_.octet->AddHolder();
      break;
    case kObject:
      if (payload_.object.object) payload_.object.object->AddRef();
      if (payload_.object.context) payload_.object.context->AddRef();
      break;
    default: break;
  }
}

// Leaves the pointers null but the tag unchanged; a caller that goes on using the value sets the
// tag. The pointers are cleared before the release calls, so a finalizer reaching this value, or a
// destructor run after a throw, finds nothing to release twice.
RXS_HOT_CODE void tRXSVariant::ReleaseReferences() {
  switch (tag_) {
    case kObject: {
      iRXSDispatch2 *o = payload_.object.object, *c = payload_.object.context;
      payload_.object.object = nullptr;
      payload_.object.context = nullptr;
      if (o) {
        // A finalizer's error goes on, with the context let go of all the same.
        try {
          o->Release();
        } catch (...) {
          if (c) c->Release();
          throw;
        }
      }
      if (c) c->Release();
      break;
    }
    case kString: {
      tRXSVariantString *s = payload_.string;
      payload_.string = nullptr;
      if (s) s->Release();
      break;
    }
    case kOctet: {
      tRXSOctetBlock *b = payload_.octet;
      payload_.octet = nullptr;
      if (b) b->Release();
      break;
    }
    default: break;
  }
}

void tRXSVariant::ReleaseInDestructor() noexcept {
  try {
    ReleaseReferences();
  } catch (...) {
    DropHandledError();
  }
}

RXS_HOT_CODE void tRXSVariant::ClearReferences() {
  // The payload moves to a local and this value turns void before the release, so a finalizer that
  // looks here reads void. The local's pointers are null by the time anything can throw, which
  // leaves its destructor nothing to do.
  tRXSVariant old;
  old.payload_ = payload_;
  old.tag_ = tag_;
  tag_ = kVoid;
  payload_.object = {nullptr, nullptr};
  // Released here, not by `old`'s destructor, so that a finalizer's error reaches the caller
  // instead of ending the process.
  old.ReleaseReferences();
}

RXS_HOT_CODE void tRXSVariant::AssignReferences(const tRXSVariant &o) {
  if (this == &o) return;
  // A text over a text or a number (a register's copy of a variable's text, an element read
  // into the register that held the last one): the record counted first, as it may be the one
  // let go of, and no general copy; letting go of a text runs nothing else.
  if (o.tag_ == kString && tag_ != kObject && tag_ != kOctet) {
    tRXSVariantString *s = o.payload_.string, *old = tag_ == kString ? payload_.string : nullptr;
    if (s) s->AddHolder();
    payload_ = o.payload_;
    tag_ = kString;
    if (old) old->Release();
    return;
  }
  AssignCopying(o);
}

// Out of line, so that the text case above keeps no frame for the copy and its destructor.
__attribute__((noinline)) void tRXSVariant::AssignCopying(const tRXSVariant &o) {
  if (!o.HoldsReference()) {
    // A number or void over a reference (a member read into the register that held its
    // holder): the value is taken first, as `o` may live in the object let go of, and nothing
    // else needs copying or counting.
    const int64_t word = o.payload_.integer;
    const Tag tag = o.tag_;
    ReleaseReferences();
    payload_.integer = word;
    payload_.object.context = nullptr;
    tag_ = tag;
    return;
  }
  // The copy takes its own counts first, because `o` may live inside the object released next. If
  // that release throws, the copy's destructor gives the counts back; otherwise the payload moves
  // over and the void tag keeps the destructor from releasing it.
  tRXSVariant copy(o);
  ReleasePayload();
  payload_ = copy.payload_;
  tag_ = copy.tag_;
  copy.tag_ = kVoid;
}

void tRXSVariant::SetString(const char16_t *text) {
  // Made before the release, as `text` may point into the record held here; a failed allocation
  // also leaves the value as it was.
  tRXSVariantString *r = AllocVariantString(text);
  ReleasePayload();
  tag_ = kString;
  payload_.string = r;
}

// The holder passed in must be a separate one: handing back the record already held here,
// uncounted, would release it before it is stored.
void tRXSVariant::SetStringRecord(tRXSVariantString *record) {
  ReleasePayload();
  tag_ = kString;
  payload_.string = record;
}

void tRXSVariant::SetOctet(tRXSOctetBlock *block) {
  ReleasePayload();
  tag_ = kOctet;
  payload_.octet = block;
}

// A text value returns its own record with one more holder, not a copy, so the caller must not
// change it in place; numbers and objects give a fresh record.
tRXSVariantString *tRXSVariant::AsString() const {
  switch (tag_) {
    case kVoid: return nullptr;
    case kObject: return ObjectAsString().Detach();
    case kString:
      if (payload_.string) payload_.string->AddHolder();
      return payload_.string;
    case kInteger: return Int64ToVariantString(payload_.integer).Detach();
    case kReal: return RealToString(payload_.real).Detach();
    default: ThrowVariantConvertError(*this, kString);
  }
}

int64_t tRXSVariant::AsInteger() const {
  switch (tag_) {
    case kVoid: return 0;
    case kString: return payload_.string ? payload_.string->ToInteger() : 0;
    case kInteger: return payload_.integer;
    case kReal: return RealToInt64(payload_.real);
    default: ThrowVariantConvertError(*this, kInteger);
  }
}

double tRXSVariant::AsReal() const {
  switch (tag_) {
    case kVoid: return 0.0;
    case kString: return payload_.string ? payload_.string->ToReal() : 0.0;
    // Rounds beyond 2^53: 9007199254740993 becomes 9007199254740992.
    case kInteger: return double(payload_.integer);
    case kReal: return payload_.real;
    default: ThrowVariantConvertError(*this, kReal);
  }
}

// Lends the block without adding a holder, unlike AsString, so the caller must not release it.
tRXSOctetBlock *tRXSVariant::AsOctet() const {
  if (tag_ == kVoid) return nullptr;
  if (tag_ == kOctet) return payload_.octet;
  ThrowVariantConvertError(*this, kOctet);
}

void tRXSVariant::AsObject(iRXSDispatch2 *&object, iRXSDispatch2 *&context) const {
  if (tag_ != kObject) ThrowVariantConvertError(*this, kObject);
  object = payload_.object.object;
  context = payload_.object.context;
}

// A text is true when its integer value is not 0, while a real is compared as it is, so 0.5 and
// NaN are true. An octet needs only a block, whatever its bytes.
bool tRXSVariant::AsBoolean() const {
  switch (tag_) {
    case kObject: return payload_.object.object != nullptr;
    case kString: return payload_.string && payload_.string->ToInteger() != 0;
    case kOctet: return payload_.octet != nullptr;
    case kInteger: return payload_.integer != 0;
    case kReal: return payload_.real != 0.0;
    default: return false;
  }
}

void tRXSVariant::ToString() {
  if (tag_ == kString) return;
  if (tag_ == kOctet) ThrowVariantConvertError(*this, kString);
  SetStringRecord(AsString());
}

void tRXSVariant::ToNumberInto(tRXSVariant &out) const {
  switch (tag_) {
    case kInteger:
    case kReal: out.Assign(*this); return;
    case kVoid: out.SetInteger(0); return;
    case kString: {
      // Parsed into a local because `out` may be this value, as in ToNumber, and `p` points into
      // the record that assigning may free. An empty text, or one the reader rejects, gives the
      // integer 0.
      tRXSVariant n;
      const char16_t *p = payload_.string ? payload_.string->Text() : nullptr;
      if (!p || !ReadNumberLiteral(n, p)) n.SetInteger(0);
      out.Assign(n);
      return;
    }
    default: ThrowVariantOperandError(*this, kInteger, kReal);
  }
}

void tRXSVariant::ToNumber() { ToNumberInto(*this); }

void tRXSVariant::Negate() {
  if (tag_ == kInteger) {
    // Unsigned, so INT64_MIN wraps to itself instead of overflowing.
    payload_.integer = int64_t(0 - uint64_t(payload_.integer));
    return;
  }
  if (tag_ != kReal) {
    ToNumber();
    if (tag_ == kInteger) {
      Negate();
      return;
    }
  }
  uint64_t bits;
  std::memcpy(&bits, &payload_.real, 8);
  // Also turns 0.0 into -0.0, which subtracting from 0 would not.
  bits ^= uint64_t(1) << 63;
  std::memcpy(&payload_.real, &bits, 8);
}

tRXSString tRXSVariant::ObjectAsString() const {
  auto pointer = [](const void *p) {
    return p ? fmt::format("{:#x}", reinterpret_cast<uintptr_t>(p)) : std::string("(nil)");
  };
  return tRXSString("(object " + pointer(payload_.object.object) + ":" + pointer(payload_.object.context) + ")");
}

tRXSString tRXSVariant::AsReadableText(size_t maximum) const {
  tRXSString text;
  switch (tag_) {
    case kVoid: text = tRXSString(u"()"); break;
    case kObject: text = ConcatTextAndString(u"(object)", ObjectAsString()); break;
    case kString: {
      text = tRXSString(u"(string)\"");
      // Only the part that can show is escaped: a text near the length limit would pass it
      // once escaped and quoted.
      tRXSString whole = tRXSString::Adopt(AsString());
      // Escaping never shortens a text, so `maximum` units are enough to fill the result.
      if (whole.Length() > maximum) {
        tRXSString part;
        part.Append(whole.c_str(), maximum);
        whole = part;
      }
      text.Append(EscapeString(whole));
      text.Append(u"\"", 1);
      break;
    }
    case kOctet:
      text = tRXSString(u"(octet)<% ");
      text.Append(OctetToHexString(payload_.octet));
      text.Append(u" %>", 3);
      break;
    case kInteger: text = ConcatTextAndString(u"(int)", Int64ToVariantString(payload_.integer)); break;
    case kReal: text = ConcatTextAndString(u"(real)", RealToString(payload_.real)); break;
  }
  if (text.Length() > maximum) {
    // Cutting in place needs a record of its own, and the length stays the old one until FixLength
    // recounts it. With a maximum of 10, (int)12345678 becomes (int)12...; a maximum below 3 has
    // no room for the dots.
    text.Unshare();
    char16_t *t = text.Record()->MutableText();
    t[maximum] = 0;
    if (maximum > 2) t[maximum - 1] = t[maximum - 2] = t[maximum - 3] = u'.';
    text.FixLength();
  }
  return text;
}

tRXSString tRXSVariant::AsExpressionText() const {
  tRXSString text;
  switch (tag_) {
    case kVoid: text = tRXSString(u"void"); break;
    case kObject: break;
    case kString:
      text = tRXSString(u"\"");
      text.Append(EscapeString(tRXSString::Adopt(AsString())));
      text.Append(u"\"", 1);
      break;
    case kOctet:
      text = tRXSString(u"<% ");
      text.Append(OctetToHexString(payload_.octet));
      text.Append(u" %>", 3);
      break;
    case kInteger: text = Int64ToVariantString(payload_.integer); break;
    case kReal:
      text = RealToHexString(payload_.real);
      text.Append(u" /* ", 4);
      text.Append(RealToString(payload_.real));
      text.Append(u" */", 3);
      break;
  }
  return text;
}

// Object reads unknown here, unlike in the operand names, as ThrowVariantConvertError fills in no
// target name for it.
const char16_t *VariantTargetName(uint32_t tag) {
  static const char16_t *const kNames[] = {u"void", u"unknown", u"string", u"octet", u"int", u"real"};
  return tag <= 5 ? kNames[tag] : u"unknown";
}

const char16_t *VariantOperandName(uint32_t tag) {
  static const char16_t *const kNames[] = {u"void", u"object", u"string", u"octet", u"int", u"real"};
  return tag <= 5 ? kNames[tag] : u"unknown";
}

// The value shows at most 512 units, which keeps a huge text from swelling the message.
void ThrowVariantConvertError(const tRXSVariant &value, uint32_t targetTag) {
  bool toObject = targetTag == tRXSVariant::kObject;
  tRXSString message(toObject ? RXSVariantConvertErrorToObject().GetText() : RXSVariantConvertError().GetText());
  ReplaceMessagePlaceholder(message, tRXSString(u"%1"), value.AsReadableText(512), true);
  if (!toObject) ReplaceMessagePlaceholder(message, tRXSString(u"%2"), tRXSString(VariantTargetName(targetTag)), true);
  ThrowVariantErrorString(message);
}

void ThrowVariantOperandError(const tRXSVariant &value, uint32_t tag1, uint32_t tag2) {
  tRXSString message(RXSVariantConvertError().GetText());
  ReplaceMessagePlaceholder(message, tRXSString(u"%1"), value.AsReadableText(512), true);
  tRXSString names(VariantOperandName(tag1));
  names.Append(u"/", 1);
  names.Append(tRXSString(VariantOperandName(tag2)));
  ReplaceMessagePlaceholder(message, tRXSString(u"%2"), names, true);
  ThrowVariantErrorString(message);
}

}  // namespace RXS
