// The value record of RXS2: void, object (with its context), string, octet, int or real.
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_octet_block.h"
#include "rxs2/core/rxs_string.h"

namespace RXS {

// The one real-to-integer conversion of the engine: truncation toward zero, NaN gives 0 and
// values beyond the 64-bit range the nearest end.
int64_t RealToInt64(double x);

class tRXSVariant {
 public:
  enum Tag : uint32_t { kVoid = 0, kObject = 1, kString = 2, kOctet = 3, kInteger = 4, kReal = 5 };

  tRXSVariant() { payload_.object = {nullptr, nullptr}; }
  tRXSVariant(const tRXSVariant &o) : tag_(o.tag_) {
    if (HoldsReference()) {
      payload_ = o.payload_;
      AddReferences();
    } else {
      CopyScalar(o);
    }
  }
  tRXSVariant &operator=(const tRXSVariant &o) {
    Assign(o);
    return *this;
  }
  // A destructor cannot pass a finalizer's error on: it is logged and dropped rather than
  // ending the process.
  ~tRXSVariant() {
    if (HoldsReference()) ReleaseInDestructor();
  }

  static tRXSVariant FromInteger(int64_t v) {
    tRXSVariant r;
    r.SetInteger(v);
    return r;
  }
  static tRXSVariant FromReal(double v) {
    tRXSVariant r;
    r.SetReal(v);
    return r;
  }
  static tRXSVariant FromText(const char16_t *text) {
    tRXSVariant r;
    r.SetString(text);
    return r;
  }
  static tRXSVariant Null() {
    tRXSVariant r;
    r.SetObject(nullptr, nullptr);
    return r;
  }

  Tag Type() const { return tag_; }
  int64_t Integer() const { return payload_.integer; }
  double Real() const { return payload_.real; }
  tRXSVariantString *StringRecord() const { return payload_.string; }
  tRXSOctetBlock *Octet() const { return payload_.octet; }
  iRXSDispatch2 *Object() const { return payload_.object.object; }
  iRXSDispatch2 *Context() const { return payload_.object.context; }

  // Void, integers and reals hold nothing, so the register instructions copy and clear them
  // without leaving the header.
  void ReleasePayload() {
    if (HoldsReference()) ReleaseReferences();
  }
  void Clear() {
    if (HoldsReference()) {
      ClearReferences();
      return;
    }
    tag_ = kVoid;
    payload_.object = {nullptr, nullptr};
  }
  void Assign(const tRXSVariant &o) {
    if (!HoldsReference() && !o.HoldsReference()) {
      CopyScalar(o);
      tag_ = o.tag_;
      return;
    }
    AssignReferences(o);
  }
  // Assign with its scalar case always inline, for the machine's loop, where the compiler
  // otherwise calls Assign out of line for every register copy.
#if defined(__GNUC__)
  __attribute__((always_inline))
#endif
  void AssignInline(const tRXSVariant &o) {
    // Registers mostly hold numbers: their copy stays in line with the instruction's code.
    if (!HoldsReference() && !o.HoldsReference()) [[likely]] {
      CopyScalar(o);
      tag_ = o.tag_;
      return;
    }
    AssignReferences(o);
  }
  // Inline, so that a caller that knows the object's class calls its AddRef directly.
  void SetObject(iRXSDispatch2 *object, iRXSDispatch2 *context) {
    if (object) object->AddRef();
    if (context) context->AddRef();
    ReleasePayload();
    tag_ = kObject;
    payload_.object = {object, context};
  }
  // Takes over one reference on each of `object` and `context` that is not null, taken by the
  // caller (one that knows the objects' class counts them inline).
  void AdoptObject(iRXSDispatch2 *object, iRXSDispatch2 *context) {
    ReleasePayload();
    tag_ = kObject;
    payload_.object = {object, context};
  }
  // Exchanges the two values, counts and all.
  void SwapWith(tRXSVariant &o) noexcept {
    const auto payload = payload_;
    const Tag tag = tag_;
    payload_ = o.payload_;
    tag_ = o.tag_;
    o.payload_ = payload;
    o.tag_ = tag;
  }
  // Becomes void without letting go of anything: for an object value whose counts the caller
  // has already taken back.
  void ForgetObject() {
    tag_ = kVoid;
    payload_.object = {nullptr, nullptr};
  }
  // An object value hands its references to the caller and becomes void; any other value is
  // cleared and hands over nothing.
  ObjectClosure DetachObject() {
    if (tag_ != kObject) {
      Clear();
      return {nullptr, nullptr};
    }
    const ObjectClosure closure{payload_.object.object, payload_.object.context};
    tag_ = kVoid;
    payload_.object = {nullptr, nullptr};
    return closure;
  }
  void SetString(const char16_t *text);
  // Takes over one holder of the record.
  void SetStringRecord(tRXSVariantString *record);
  // Takes over one holder of the block.
  void SetOctet(tRXSOctetBlock *block);
  void SetInteger(int64_t v) {
    ReleasePayload();
    tag_ = kInteger;
    payload_.integer = v;
  }
  void SetReal(double v) {
    ReleasePayload();
    tag_ = kReal;
    payload_.real = v;
  }

  // The caller holds one reference on the result; null is the empty string.
  tRXSVariantString *AsString() const;
  tRXSString AsStringValue() const { return tRXSString::Adopt(AsString()); }
  int64_t AsInteger() const;
  double AsReal() const;
  tRXSOctetBlock *AsOctet() const;
  // An object value's pointers; any other value raises the conversion error to Object.
  void AsObject(iRXSDispatch2 *&object, iRXSDispatch2 *&context) const;
  bool AsBoolean() const;

  // Unary minus: an int wraps, a real flips its sign bit (so NaN keeps it), anything else is
  // taken as a number first.
  void Negate();

  // Comparisons (operators.cpp).
  static bool LooseEquals(const tRXSVariant &a, const tRXSVariant &b);
  static bool StrictEquals(const tRXSVariant &a, const tRXSVariant &b);
  // Strict equality that tells reals apart by their bits.
  static bool BitwiseEquals(const tRXSVariant &a, const tRXSVariant &b);
  static bool LessThan(const tRXSVariant &a, const tRXSVariant &b);
  static bool GreaterThan(const tRXSVariant &a, const tRXSVariant &b);
  // The strict test, or equality; a NaN real is neither less, equal nor greater, so either
  // test with one is false.
  static bool LessOrEqual(const tRXSVariant &a, const tRXSVariant &b);
  static bool GreaterOrEqual(const tRXSVariant &a, const tRXSVariant &b);

  // this op= other. Integer results wrap modulo 2^64.
  void AddAssign(const tRXSVariant &o);
  void SubtractAssign(const tRXSVariant &o);
  void MultiplyAssign(const tRXSVariant &o);
  void DivideAssign(const tRXSVariant &o);
  void IntDivideAssign(const tRXSVariant &o);
  void ModuloAssign(const tRXSVariant &o);
  void BitAndAssign(const tRXSVariant &o);
  void BitOrAssign(const tRXSVariant &o);
  void BitXorAssign(const tRXSVariant &o);
  void ShiftLeftAssign(const tRXSVariant &o);
  void ShiftRightAssign(const tRXSVariant &o);
  void ShiftRightUnsignedAssign(const tRXSVariant &o);
  void LogicalOrAssign(const tRXSVariant &o);
  void LogicalAndAssign(const tRXSVariant &o);
  void Increment();
  void Decrement();

  void ToString();
  void ToNumber();
  void ToNumberInto(tRXSVariant &out) const;

  // Text forms (value text and formatting).
  tRXSString ObjectAsString() const;
  tRXSString AsReadableText(size_t maximum) const;
  tRXSString AsExpressionText() const;

 private:
  // Objects, strings and octets: the tags 1 to 3.
  bool HoldsReference() const { return uint32_t(tag_) - 1u < 3u; }
  // A scalar is its first word (void's is null). One 8-byte load: a 16-byte load of a value
  // just written as an integer or real cannot take the data from the store and stalls.
  void CopyScalar(const tRXSVariant &o) {
    payload_.integer = o.payload_.integer;
    payload_.object.context = nullptr;
  }
  void AddReferences();
  void ReleaseReferences();
  void ReleaseInDestructor() noexcept;
  void ClearReferences();
  void AssignReferences(const tRXSVariant &o);
  // AssignReferences' general case: the value copied (counted) before this one is let go of.
  void AssignCopying(const tRXSVariant &o);
  // AddAssign of a text (this) and a whole number.
  void AppendWholeNumber(int64_t number);

  union {
    struct {
      iRXSDispatch2 *object;
      iRXSDispatch2 *context;
    } object;
    tRXSVariantString *string;
    tRXSOctetBlock *octet;
    int64_t integer;
    double real;
  } payload_;
  Tag tag_ = kVoid;
};

static_assert(sizeof(tRXSVariant) == 24, "payload of two pointers, then the tag");

// A new block of a's bytes then b's; null when both are empty.
tRXSOctetBlock *ConcatOctets(const tRXSOctetBlock *a, const tRXSOctetBlock *b);

// Type names of the conversion messages, by tag.
const char16_t *VariantTargetName(uint32_t tag);
const char16_t *VariantOperandName(uint32_t tag);

[[noreturn]] void ThrowVariantConvertError(const tRXSVariant &value, uint32_t targetTag);
[[noreturn]] void ThrowVariantOperandError(const tRXSVariant &value, uint32_t tag1, uint32_t tag2);

}  // namespace RXS
