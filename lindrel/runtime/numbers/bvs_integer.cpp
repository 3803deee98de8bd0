/*
 * Implements the script's integer: a 64-bit value and a mask that states its range. Operations
 * take the operand as an integer or a real, compute in 64 bits and pass the result through
 * Normalize to fit the mask. Most results replace the value in place, while postfix steps and real
 * arithmetic hand over a separate object through SetResult. A null return means success and a text
 * is the error; temporary operands are released to the context on success only.
 */
#include "lindrel/runtime/numbers/bvs_integer.h"

#include <cstring>
#include <new>

#include "base/bsl_file_object.h"
#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/pointers/element_types.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/member_names.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSInteger, "BVSInteger", BVSObject)

namespace {

// Arithmetic is done on the unsigned form, where overflow wraps, because signed overflow is
// undefined in C++.
uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }
int64_t S(uint64_t v) { return static_cast<int64_t>(v); }

// `self` is the address of the function table that QueryInterface returns, and the owner pointer
// is read from the slot just before it. The owner must therefore stay directly in front of the
// functions in interface_.
int64_t InterfaceGet(void *self) {
  return (*reinterpret_cast<BVSInteger **>(static_cast<char *>(self) - sizeof(void *)))->GetValue();
}
void InterfaceSet(void *self, int64_t value) {
  (*reinterpret_cast<BVSInteger **>(static_cast<char *>(self) - sizeof(void *)))->SetValue(value);
}

}  // namespace

BVSInteger::BVSInteger(int64_t value, int64_t mask)
    : BVSObject(BVSKind::kInteger), value_(value), mask_(mask) {}
BVSInteger::~BVSInteger() = default;

BVSInteger *BVSInteger::Create(BVSContextServices *context, int64_t value, int64_t mask) {
  // Only Integers have their kind, so the pooled object needs no class check.
  BVSObject *pooled = context != nullptr ? context->TakeTemporary(BVSKind::kInteger) : nullptr;
  if (pooled == nullptr) return new BVSInteger(value, mask);
  auto *integer = static_cast<BVSInteger *>(pooled);
  // A pooled object still has its former value and mask, so both are replaced.
  integer->Set(value, mask);
  return integer;
}

// Exact masks are matched first; others are classed by their highest group of bits, so 0x3FF
// counts as 14. A mask reaching above 32 bits gives 4 whether signed or not, where
// ImageObjects::IntegerKind would separate the unsigned case as 7.
int32_t BVSInteger::GetTypeCode() const {
  switch (mask_) {
    case kInt8: return 11;
    case kUInt8: return 12;
    case kInt16: return 13;
    case kUInt16: return 14;
    case kInt32: return 15;
    case kUInt32: return 16;
    case kBoolean: return 10;
    default: break;
  }
  const uint64_t m = U(mask_);
  const bool signedKind = (m >> 63) != 0;
  if ((m & 0x7FFFFFFF00000000ULL) != 0) return 4;
  if ((m & 0xFFFF0000ULL) != 0) return signedKind ? 15 : 16;
  if ((m & 0xFF00ULL) != 0) return signedKind ? 13 : 14;
  if ((m & 0xFFULL) != 0) return signedKind ? 11 : 12;
  return 10;
}

// The width in bits follows the type code; code 10 is left with a single bit.
int32_t BVSInteger::RotationWidth() const {
  switch (GetTypeCode()) {
    case 4: return 64;
    case 15: case 16: return 32;
    case 13: case 14: return 16;
    case 11: case 12: return 8;
    default: return 1;
  }
}

BVSMovena2::SegmentDescriptor *BVSInteger::GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) {
  return ValueMemoryBlock(descriptor, &value_);
}

const wchar_t *BVSInteger::GetTypeName() const { return L"Integer"; }

// Gives null when memory runs out instead of throwing, so callers have to test the result.
BVSObject *BVSInteger::Duplicate() { return new (std::nothrow) BVSInteger(value_, mask_); }

bool IsRealOperand(BVSObject *object) {
  if (object == nullptr) return false;
  if (object->GetKind() == BVSKind::kReal) return true;
  // A pointer reference is a real by the type of the element it designates, whatever object
  // holds that element's bytes (a real field of a buffer, an integer's bytes).
  if (object->GetKind() == BVSKind::kPointerReference) {
    const int32_t type = static_cast<BVSPointerReference *>(object)->GetElementType();
    return BVSElementType::KindOf(type) == BVSElementType::Kind::kReal;
  }
  return false;
}

// Takes over the source's value but keeps this object's own mask. The source is converted before
// anything changes, so a failed conversion leaves the old value.
const char *BVSInteger::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *object = FollowReferences(source);
  if (object == nullptr) return BVSMessage::kNoSource;
  int64_t y = 0;
  if (const char *message = object->ToInteger(&y)) return message;
  value_ = Normalize(y, mask_);
  // Releases the source as passed, not the object its references led to, and skips it when it is
  // this very object.
  if (context != nullptr && source != this) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSInteger::UnaryOperation(BVSContextServices *context, uint32_t code) {
  const uint64_t v = U(value_);
  switch (code) {
    case BVSOp::kPlus: return nullptr;
    // Subtracting from an unsigned zero also covers INT64_MIN, which has no positive counterpart
    // and wraps to itself.
    case BVSOp::kNegate: value_ = Normalize(S(0 - v), mask_); return nullptr;
    case BVSOp::kBitNot: value_ = Normalize(S(~v), mask_); return nullptr;
    case BVSOp::kPreIncrement: value_ = Normalize(S(v + 1), mask_); return nullptr;
    case BVSOp::kPreDecrement: value_ = Normalize(S(v - 1), mask_); return nullptr;
    case BVSOp::kPostIncrement:
    case BVSOp::kPostDecrement:
      // The old value has to be copied out before the step below changes it; the copy gets the
      // full mask, not this object's.
      SetResult(Create(context, value_, kFull));
      value_ = Normalize(S(code == BVSOp::kPostIncrement ? v + 1 : v - 1), mask_);
      return nullptr;
    case BVSOp::kLogicalNot:
      // Zero turns into the mask run through Normalize, anything else into 0. The mask may become
      // kBoolean only afterwards, since the line above it still needs the old range.
      value_ = Normalize(value_ == 0 ? mask_ : 0, mask_);
      mask_ = kBoolean;
      return nullptr;
    default:
      return "Integer 型に未定義の単項演算子です。";
  }
}

const char *BVSInteger::BinaryOperation(BVSContextServices *context, uint32_t code,
                                        BVSObject *operand) {
  BVSObject *object = FollowReferences(operand);
  if (object == nullptr) return BVSMessage::kNoSource;
  if (IsRealOperand(object)) {
    // With a real operand the result is a new Real and this integer keeps its value. Integers
    // beyond 2^53 may be rounded by the conversion: 2^53 + 1 becomes 2^53.
    BVSReal *real = BVSReal::Create(context, static_cast<double>(value_));
    // Handed over before the operand is converted, so the early returns below do not lose track of
    // it.
    SetResult(real);
    double y = 0;
    if (const char *message = object->ToReal(&y)) return message;
    double r = real->GetValue();
    // Only the four basic operations exist for reals; remainder, bit, logical and shift codes end
    // in the message.
    switch (code) {
      case BVSOp::kAdd: r += y; break;
      case BVSOp::kSubtract: r -= y; break;
      case BVSOp::kMultiply: r *= y; break;
      case BVSOp::kDivide: r /= y; break;
      default: return "定義されていない Real 型の演算です。";
    }
    real->SetValue(r);
    if (context != nullptr && operand != this) context->ReleaseTemporary(operand);
    return nullptr;
  }
  int64_t y = 0;
  if (const char *message = object->ToInteger(&y)) return message;
  const uint64_t v = U(value_), w = U(y);
  int64_t r = 0;
  switch (code) {
    case BVSOp::kAdd: r = S(v + w); break;
    case BVSOp::kSubtract: r = S(v - w); break;
    case BVSOp::kMultiply: r = S(v * w); break;
    case BVSOp::kDivide:
    case BVSOp::kRemainder:
      // Must come before the division, as dividing an integer by zero is undefined.
      if (y == 0) return "零除算エラー。\n";
      // INT64_MIN / -1 would be 2^63, one more than the type holds, so the quotient is set to wrap
      // and the remainder to 0 without dividing.
      if (value_ == INT64_MIN && y == -1) {
        r = code == BVSOp::kDivide ? INT64_MIN : 0;  // the only quotient that overflows
      } else {
        r = code == BVSOp::kDivide ? value_ / y : value_ % y;
      }
      break;
    case BVSOp::kAnd: r = S(v & w); break;
    case BVSOp::kOr: r = S(v | w); break;
    case BVSOp::kXor: r = S(v ^ w); break;
    case BVSOp::kLogicalAnd:
    case BVSOp::kLogicalOr: {
      bool other = w != 0;
      // The number was still converted above, so a String that cannot be converted fails before
      // its text is considered.
      if (object->GetKind() == BVSKind::kString) {
        int64_t length = 0;  // a String counts by its text, not by its number
        object->SizeOf(&length);
        other = length != 0;
      }
      const bool truth = code == BVSOp::kLogicalAnd ? (v != 0 && other) : (v != 0 || other);
      // As with logical not, the truth value is built from the old mask before kBoolean replaces
      // it.
      value_ = Normalize(truth ? mask_ : 0, mask_);
      mask_ = kBoolean;
      if (context != nullptr && operand != this) context->ReleaseTemporary(operand);
      return nullptr;
    }
    // The count is cut to 0 to 63 because larger shifts are undefined: 64 shifts by 0 and -1 by
    // 63. The right shift works on the signed value and so keeps the sign.
    case BVSOp::kShiftRight: r = value_ >> (w & 63); break;
    case BVSOp::kShiftLeft: r = S(v << (w & 63)); break;
    default: return "未定義の二項演算子です。";
  }
  // The left side's mask decides the range of the result; the operand's mask plays no part.
  value_ = Normalize(r, mask_);
  if (context != nullptr && operand != this) context->ReleaseTemporary(operand);
  return nullptr;
}

// Gives -1 for true and 0 for false. The operand is not released here, in contrast to
// BinaryOperation.
const char *BVSInteger::Compare(BVSContextServices *, int32_t *truth, uint32_t code,
                                BVSObject *operand) {
  if (operand == nullptr) return BVSMessage::kNoSource;
  // An unknown code is not an error: null is returned and *truth keeps what the caller had in it.
  if (code > BVSOp::kGreaterEqual) return nullptr;
  if (IsRealOperand(FollowReferences(operand))) {
    double y = 0;
    if (const char *message = operand->ToReal(&y)) return message;
    *truth = CompareReals(code, static_cast<double>(value_), y) ? -1 : 0;
    return nullptr;
  }
  // The two values are compared directly below, since the sign of a difference would be wrong once
  // the subtraction overflows.
  int64_t y = 0;
  if (const char *message = operand->ToInteger(&y)) return message;
  *truth = CompareTruth(code, value_ < y ? -1 : value_ > y ? 1 : 0) ? -1 : 0;
  return nullptr;
}

const char *BVSInteger::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                             const wchar_t *name) {
  return BVSRuntime::ResolveMember(BVSRuntime::MemberTable::kInteger, name, functionIndex);
}

const char *BVSInteger::ToBoolean(int32_t *truth) {
  *truth = value_ != 0 ? -1 : 0;
  return nullptr;
}

// The size of the declared type, not of the storage: code 10 reports 0, although value_ takes 8
// bytes.
const char *BVSInteger::SizeOf(int64_t *size) {
  switch (GetTypeCode()) {
    case 4: *size = 8; break;
    case 15: case 16: *size = 4; break;
    case 13: case 14: *size = 2; break;
    case 11: case 12: *size = 1; break;
    default: *size = 0; break;
  }
  return nullptr;
}

// Needs an exact mask, unlike GetTypeCode; a mask that is not listed is called "Integer" whatever
// its width.
const wchar_t *BVSInteger::GetValueTypeName() {
  switch (mask_) {
    case kInt8: return L"int8";
    case kUInt8: return L"uint8";
    case kInt16: return L"int16";
    case kUInt16: return L"uint16";
    case kInt32: return L"int32";
    case kUInt32: return L"uint32";
    case kUInt64: return L"uint64";
    case kBoolean: return L"boolean";
    default: return L"Integer";
  }
}

const char *BVSInteger::ToInteger(int64_t *value) {
  *value = value_;
  return nullptr;
}
const char *BVSInteger::ToReal(double *value) {
  *value = static_cast<double>(value_);
  return nullptr;
}
const char *BVSInteger::ToString(EWideString *text) {
  *text = FormatValue(value_, 0, false, 0);
  return nullptr;
}

void *BVSInteger::LockMemory(int32_t byteOffset, int32_t byteLength, bool) {
  return LockValueBytes(&value_, byteOffset, byteLength);
}

// Stores 16 bytes, value then mask, in the machine's own byte order.
const char *BVSInteger::Serialize(BSLFileObject *file, BVSContextServices *) {
  if (file->Write(&value_, 8) != 8 || file->Write(&mask_, 8) != 8) {
    return "整数値の保存に失敗しました。";
  }
  return nullptr;
}

const char *BVSInteger::Deserialize(BSLFileObject *file, BVSContextServices *) {
  // Both fields are read before either is stored, so a short file leaves the object as it was.
  int64_t fields[2];
  if (file->Read(&fields[0], 8) != 8 || file->Read(&fields[1], 8) != 8) {
    return "整数値の読み込みに失敗しました。";
  }
  value_ = fields[0];
  mask_ = fields[1];
  return nullptr;
}

const char *BVSInteger::DumpObject(EStreamBuffer *out, uint32_t, BVSContextServices *) {
  EString text;
  // Both limits are included: 65536 prints in decimal and 65537 in hexadecimal, with a 0 in front
  // and an H behind.
  if (value_ >= -65536 && value_ <= 65536) {
    EString digits(FormatValue(value_, 0, false, 0).GetText(), -1);
    text = digits;
  } else {
    EString hex(FormatValue(value_, 16, true, 0).GetText(), -1);
    text = EString::ConcatSuffix(EString::ConcatPrefix("0", hex), "H");
  }
  out->Write(text.GetText(), text.GetLength());
  return nullptr;
}

void *BVSInteger::QueryInterface(const wchar_t *id) {
  if (InterfaceIdEquals(id, "BVS_INTEGER_INTERFACE")) {
    // The table lies inside this object, so the returned pointer is good only while the object
    // lives. Slots 2 and 3 repeat the getter and setter of slots 0 and 1.
    interface_.owner = this;
    interface_.functions[0] = reinterpret_cast<void *>(&InterfaceGet);
    interface_.functions[1] = reinterpret_cast<void *>(&InterfaceSet);
    interface_.functions[2] = reinterpret_cast<void *>(&InterfaceGet);
    interface_.functions[3] = reinterpret_cast<void *>(&InterfaceSet);
    return &interface_.functions[0];
  }
  return BVSObject::QueryInterface(id);
}
