/*
 * Makes one number inside a buffer behave like an ordinary script value. The object stores no
 * number itself: Address works out where the element lies on each use, and reading, arithmetic and
 * comparison give up when it returns null. The binary operators are thin wrappers made by a macro
 * around three helpers, which settle between integer and double handling. Arithmetic results are
 * fresh values cut off from the buffer, while Assign and Step write into its bytes. One reference
 * to the buffer is held from attachment until reset, re-attachment or destruction.
 */
#include "calmeth/values/memory/cm_reference_number.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_element_type.h"
#include "calmeth/values/number/cm_number_arithmetic.h"
#include "calmeth/values/number/cm_number_text.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMReferenceNumber, "Calmeth::CMReferenceNumber", CMObject)

CMReferenceNumber::CMReferenceNumber(CMClass *cls, CMArrayBuffer *buffer, uint64_t offset, uint32_t type)
    : CMObject(kKindReferenceNumber, cls), buffer_(buffer), offset_(offset), type_(type) {}

CMReferenceNumber::~CMReferenceNumber() { CMObject::ReleaseDirect(buffer_); }

// No reference is added for the new buffer. The old one is released last, so attaching the same
// buffer again is covered by the reference the caller hands in.
void CMReferenceNumber::Attach(CMArrayBuffer *buffer, uint64_t offset, uint32_t type) {
  CMArrayBuffer *old = buffer_;
  buffer_ = buffer;
  offset_ = offset;
  type_ = type;
  CMObject::ReleaseDirect(old);
}

uint8_t *CMReferenceNumber::Address() const {
  if (buffer_ == nullptr || buffer_->GetViewAddress() == nullptr || type_ >= kElementStructure) return nullptr;
  const uint64_t length = buffer_->GetViewLength();
  // The offset is tested first so that the subtraction cannot wrap. In a view of 10 bytes a
  // four-byte element at offset 6 passes (4 > 4 is false), while one at offset 8 gives null (4 >
  // 2).
  if (offset_ > length || ElementSize(type_) > length - offset_) return nullptr;
  return buffer_->GetViewAddress() + offset_;
}

bool CMReferenceNumber::IsFloating() const { return IsFloatingElement(type_); }

const wchar_t *CMReferenceNumber::GetScriptClassName() { return L"ReferenceNumber"; }

CMObject *CMReferenceNumber::IsInstanceOfName(const wchar_t *className) {
  if (className != nullptr && SSystem::CompareWideText(className, L"ReferenceNumber") == 0) return this;
  return CMObject::IsInstanceOfName(className);
}

// This test and the next compare positions in the element type list, so the integer types must
// stay below kElementFloat32 there. Both answer for a detached reference too.
bool CMReferenceNumber::IsInteger() { return type_ < kElementFloat32; }
bool CMReferenceNumber::IsNumber() { return type_ > kElementInt64; }
bool CMReferenceNumber::IsString() { return false; }
bool CMReferenceNumber::IsObject() { return false; }

bool CMReferenceNumber::GetInteger(int64_t &out) {
  const uint8_t *at = Address();
  if (at == nullptr) return false;
  out = ReadElementInteger(at, type_);
  return true;
}

bool CMReferenceNumber::GetNumber(double &out) {
  const uint8_t *at = Address();
  if (at == nullptr) return false;
  out = ReadElementNumber(at, type_);
  return true;
}

bool CMReferenceNumber::GetBoolean() {
  const uint8_t *at = Address();
  if (at == nullptr) return false;
  return IsFloating() ? ReadElementNumber(at, type_) != 0 : ReadElementInteger(at, type_) != 0;
}

bool CMReferenceNumber::ToText(SSystem::SString &out) {
  const uint8_t *at = Address();
  if (at == nullptr) return false;
  if (IsFloating()) {
    FormatNumberText(ReadElementNumber(at, type_), out);
  } else {
    out = SSystem::SString(ReadElementInteger(at, type_), 0, 10);
  }
  return true;
}

bool CMReferenceNumber::Equals(CMObject *other) {
  // Null equals a detached reference only; one that has a buffer but lies outside its view is not
  // equal to null.
  if (other == nullptr) return buffer_ == nullptr;
  // Two integers are compared as int64_t, since doubles would merge large neighbours such as
  // 9007199254740992 and 9007199254740993. An integer against a floating element falls through to
  // false, even for 3 and 3.0; Equal goes through Comparison instead, which reads such a pair as
  // doubles.
  if (other->IsInteger() && !IsFloating()) {
    int64_t a = 0;
    int64_t b = 0;
    return GetInteger(a) && other->GetInteger(b) && a == b;
  }
  if (!other->IsInteger() && IsFloating()) {
    double a = 0;
    double b = 0;
    return GetNumber(a) && other->GetNumber(b) && a == b;
  }
  return false;
}

void CMReferenceNumber::ResetForReuse(CMContext *ctx) {
  CMArrayBuffer *old = buffer_;
  // The field is cleared before the release, so the destructor or a later Attach finds nothing to
  // release twice. type_ keeps its value.
  buffer_ = nullptr;
  offset_ = 0;
  ctx->ReleaseObject(old);
  CMObject::ResetForReuse(ctx);
}

// The copy refers to the same bytes, so a write through either is seen by both. The reference
// added here passes to the copy.
CMObject *CMReferenceNumber::Clone(CMContext *ctx) {
  CMObject::AddRef(buffer_);
  CMObject *copy = ctx->NewReferenceNumber(buffer_, offset_, type_);
  copy->SetClassField(GetClassField());
  return copy;
}

CMObject *CMReferenceNumber::CloneDeep(CMContext *ctx) {
  const uint8_t *at = Address();
  if (at == nullptr) return nullptr;
  if (IsFloating()) return ctx->NewNumber(ReadElementNumber(at, type_));
  return ctx->NewInteger(ReadElementInteger(at, type_), 7);
}

CMObject *CMReferenceNumber::UnaryPlus(CMContext *ctx) { return CloneDeep(ctx); }

CMObject *CMReferenceNumber::Negate(CMContext *ctx) {
  const uint8_t *at = Address();
  if (at == nullptr) return nullptr;
  if (IsFloating()) return ctx->NewNumber(-ReadElementNumber(at, type_));
  // Negating in unsigned arithmetic keeps the smallest int64_t defined: it wraps to itself, where
  // signed negation would overflow. Step adds its delta in the same way.
  return ctx->NewInteger(static_cast<int64_t>(0 - static_cast<uint64_t>(ReadElementInteger(at, type_))), 7);
}

CMObject *CMReferenceNumber::BitNot(CMContext *ctx) {
  const uint8_t *at = Address();
  if (at == nullptr) return nullptr;
  return ctx->NewInteger(~ReadElementInteger(at, type_), 7);
}

CMObject *CMReferenceNumber::Step(CMContext *ctx, int64_t delta) {
  uint8_t *at = Address();
  if (at == nullptr) return nullptr;
  const int64_t w = static_cast<int64_t>(static_cast<uint64_t>(ReadElementInteger(at, type_)) +
                                         static_cast<uint64_t>(delta));
  WriteElementInteger(at, type_, w);
  return ctx->NewInteger(w, 7);
}

CMObject *CMReferenceNumber::Increment(CMContext *ctx) { return Step(ctx, 1); }
CMObject *CMReferenceNumber::Decrement(CMContext *ctx) { return Step(ctx, -1); }

CMObject *CMReferenceNumber::Arithmetic(CMContext *ctx, CMObject *other, int32_t op) {
  const uint8_t *at = Address();
  if (at == nullptr || other == nullptr) return nullptr;
  const auto operation = static_cast<CMArithmetic>(op);
  if (!IsFloating() && other->IsInteger()) {
    int64_t b = 0;
    if (!other->GetInteger(b)) return nullptr;
    // Tested before ApplyInteger because integer division by zero is undefined in C++. Modulo
    // needs no test here, as the operator table sends it to IntegerOperation.
    if (operation == CMArithmetic::kDivide && b == 0) {
      Raise(ctx, L"零除算エラー");
      return nullptr;
    }
    return ctx->NewInteger(ApplyInteger(operation, ReadElementInteger(at, type_), b), 7);
  }
  double b = 0;
  if (!other->GetNumber(b)) return nullptr;
  return ctx->NewNumber(ApplyDouble(operation, ReadElementNumber(at, type_), b));
}

CMObject *CMReferenceNumber::IntegerOperation(CMContext *ctx, CMObject *other, int32_t op) {
  const uint8_t *at = Address();
  if (at == nullptr || other == nullptr) return nullptr;
  int64_t b = 0;
  if (!other->GetInteger(b)) return nullptr;
  const auto operation = static_cast<CMArithmetic>(op);
  if (operation == CMArithmetic::kModulo && b == 0) {
    Raise(ctx, L"零除算エラー");
    return nullptr;
  }
  return ctx->NewInteger(ApplyInteger(operation, ReadElementInteger(at, type_), b), 7);
}

// An unreadable side gives null, not a false boolean: NotEqual on a detached reference yields null
// as well, so callers must tell null from an answer.
CMObject *CMReferenceNumber::Comparison(CMContext *ctx, CMObject *other, int32_t op) {
  const uint8_t *at = Address();
  if (at == nullptr || other == nullptr) return nullptr;
  const auto comparison = static_cast<CMComparison>(op);
  if (!IsFloating() && other->IsInteger()) {
    int64_t b = 0;
    if (!other->GetInteger(b)) return nullptr;
    return ctx->NewBoolean(Compare(comparison, ReadElementInteger(at, type_), b));
  }
  double b = 0;
  if (!other->GetNumber(b)) return nullptr;
  return ctx->NewBoolean(Compare(comparison, ReadElementNumber(at, type_), b));
}

#define CM_ARITHMETIC(Name, Kind, Op) \
  CMObject *CMReferenceNumber::Name(CMContext *ctx, CMObject *other) { \
    return Kind(ctx, other, static_cast<int32_t>(Op));                   \
  }
// The helper named in each row fixes the type rule. Divide may yield a double, whereas Modulo, the
// shifts and the bit operators yield integers even for a floating element.
CM_ARITHMETIC(Multiply, Arithmetic, CMArithmetic::kMultiply)
CM_ARITHMETIC(Divide, Arithmetic, CMArithmetic::kDivide)
CM_ARITHMETIC(Add, Arithmetic, CMArithmetic::kAdd)
CM_ARITHMETIC(Subtract, Arithmetic, CMArithmetic::kSubtract)
CM_ARITHMETIC(Modulo, IntegerOperation, CMArithmetic::kModulo)
CM_ARITHMETIC(ShiftLeft, IntegerOperation, CMArithmetic::kShiftLeft)
CM_ARITHMETIC(ShiftRight, IntegerOperation, CMArithmetic::kShiftRight)
CM_ARITHMETIC(ShiftRightUnsigned, IntegerOperation, CMArithmetic::kShiftRightUnsigned)
CM_ARITHMETIC(BitAnd, IntegerOperation, CMArithmetic::kAnd)
CM_ARITHMETIC(BitOr, IntegerOperation, CMArithmetic::kOr)
CM_ARITHMETIC(BitXor, IntegerOperation, CMArithmetic::kXor)
CM_ARITHMETIC(Equal, Comparison, CMComparison::kEqual)
CM_ARITHMETIC(NotEqual, Comparison, CMComparison::kNotEqual)
CM_ARITHMETIC(GreaterOrEqual, Comparison, CMComparison::kGreaterOrEqual)
CM_ARITHMETIC(Greater, Comparison, CMComparison::kGreater)
CM_ARITHMETIC(LessOrEqual, Comparison, CMComparison::kLessOrEqual)
CM_ARITHMETIC(Less, Comparison, CMComparison::kLess)
#undef CM_ARITHMETIC

CMObject *CMReferenceNumber::Assign(CMContext *ctx, CMObject *value) {
  // Unlike the reading operators, which return null quietly, a store to an unusable address
  // throws.
  uint8_t *at = Address();
  if (at == nullptr) {
    ctx->ThrowException(L"ヌルポインタへの代入です", L"NullPointerException");
    return nullptr;
  }
  bool converted = false;
  if (value != nullptr) {
    if (IsFloating()) {
      double number = 0;
      converted = value->GetNumber(number);
      if (converted) WriteElementNumber(at, type_, number);
    } else {
      int64_t integer = 0;
      converted = value->GetInteger(integer);
      if (converted) WriteElementInteger(at, type_, integer);
    }
  }
  if (!converted) {
    Raise(ctx, L"バッファへ書き込めないオブジェクトです");
    return nullptr;
  }
  // The result counts as a reference of its own, which the caller has to release, as
  // CMStructuredPointer::SetMember does.
  AddRef();
  return this;
}

}  // namespace Calmeth
