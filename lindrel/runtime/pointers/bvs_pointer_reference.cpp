#include "lindrel/runtime/pointers/bvs_pointer_reference.h"

#include <cstdint>
#include <new>
#include <string>

#include "base/bsl_file_object.h"
#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/pointers/element_types.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSPointerReference, "BVSPointerReference", BVSReference)

const char BVSPointerReference::kLoadInteger[] = "ロード先の整数ポインタが無効です";
const char BVSPointerReference::kLoadReal[] = "ロード先の実数ポインタが無効です";
const char BVSPointerReference::kStoreInteger[] = "ストア先の整数ポインタが無効です";
const char BVSPointerReference::kStoreReal[] = "ストア先の実数ポインタが無効です";
const char BVSPointerReference::kBadType[] = "無効なポインタ型です";

namespace {
using BVSElementType::Kind;
uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }
int64_t S(uint64_t v) { return static_cast<int64_t>(v); }
}  // namespace

BVSPointerReference::BVSPointerReference() : BVSReference(BVSKind::kPointerReference) {}
BVSPointerReference::BVSPointerReference(int32_t kind) : BVSReference(kind) {}
BVSPointerReference::~BVSPointerReference() = default;

template <class T, class Load>
bool BVSPointerReference::LoadValue(T *value, Load load) {
  *value = 0;
  BVSObject *target = GetTarget();
  if (target == nullptr) return false;
  const auto size = static_cast<int32_t>(BVSElementType::SizeOf(elementType_));
  if (size == 0) return true;  // an invalid type loads as zero
  auto *bytes = static_cast<uint8_t *>(target->LockMemory(byteOffset_, size, false));
  if (bytes == nullptr) return false;
  *value = load(elementType_, bytes);
  target->UnlockMemory(byteOffset_, size, bytes, false);
  return true;
}

bool BVSPointerReference::LoadInteger(int64_t *value) {
  return LoadValue(value, BVSElementType::LoadInteger);
}

bool BVSPointerReference::LoadReal(double *value) { return LoadValue(value, BVSElementType::LoadReal); }

template <class T, class Store>
const char *BVSPointerReference::StoreValue(T value, Store store, const char *failure) {
  BVSObject *target = GetTarget();
  const auto size = static_cast<int32_t>(BVSElementType::SizeOf(elementType_));
  if (target == nullptr || size == 0) return failure;
  auto *bytes = static_cast<uint8_t *>(target->LockMemory(byteOffset_, size, true));
  if (bytes == nullptr) return failure;
  const bool stored = store(elementType_, bytes, value);
  target->UnlockMemory(byteOffset_, size, bytes, true);
  return stored ? nullptr : failure;
}

const char *BVSPointerReference::StoreInteger(int64_t value) {
  return StoreValue(value, BVSElementType::StoreInteger, kStoreInteger);
}

const char *BVSPointerReference::StoreReal(double value) {
  return StoreValue(value, BVSElementType::StoreReal, kStoreReal);
}

BVSMovena2::SegmentDescriptor *BVSPointerReference::GetMemoryBlock(
    BVSMovena2::SegmentDescriptor &descriptor) {
  BVSObject *target = GetTarget();
  if (target == nullptr || target->GetMemoryBlock(descriptor) == nullptr) return nullptr;
  // Address 0 is the byte at byteOffset in the target; the window is the target's whole block
  // seen from there, so the bytes in front of the pointed-to byte stay reachable (a member
  // function entered through a second parent's part moves `this` back to the whole object),
  // and nothing outside the block is (a negative offset no longer moves the host pointer out).
  const int64_t base = int64_t{descriptor.base} - byteOffset_;
  if (base < INT32_MIN || base > INT32_MAX) {
    descriptor.length = 0;
    descriptor.host = nullptr;
    return &descriptor;
  }
  descriptor.base = static_cast<int32_t>(base);
  return &descriptor;
}

const wchar_t *BVSPointerReference::GetTypeName() const { return L"PointerReference"; }

BVSObject *BVSPointerReference::Duplicate() {
  switch (BVSElementType::KindOf(elementType_)) {
    case Kind::kInteger: {
      int64_t v = 0;
      return LoadInteger(&v) ? new (std::nothrow) BVSInteger(v, BVSInteger::kFull) : nullptr;
    }
    case Kind::kReal: {
      double v = 0;
      return LoadReal(&v) ? new (std::nothrow) BVSReal(v, BVSReal::kPlain) : nullptr;
    }
    default:
      return nullptr;
  }
}

const char *BVSPointerReference::Assign(BVSContextServices *context, BVSObject *source) {
  if (source == nullptr) return BVSMessage::kNoSource;
  const char *message = nullptr;
  const Kind kind = BVSElementType::KindOf(elementType_);
  // A real value is stored as a real whatever the element type, so that a type that takes
  // no real (a boolean) refuses it rather than taking a rounded integer.
  const bool realSource = kind != Kind::kInvalid && IsRealOperand(FollowReferences(source));
  switch (realSource ? Kind::kReal : kind) {
    case Kind::kInteger: {
      int64_t v = 0;
      if ((message = source->ToInteger(&v)) != nullptr) return message;
      message = StoreInteger(v);
      break;
    }
    case Kind::kReal: {
      double v = 0;
      if ((message = source->ToReal(&v)) != nullptr) return message;
      message = StoreReal(v);
      break;
    }
    default:
      return kBadType;
  }
  if (message == nullptr && context != nullptr && source != this) context->ReleaseTemporary(source);
  return message;
}

const char *BVSPointerReference::UnaryOperation(BVSContextServices *context, uint32_t code) {
  switch (BVSElementType::KindOf(elementType_)) {
    case Kind::kInteger: {
      int64_t v = 0;
      if (!LoadInteger(&v)) return kLoadInteger;
      int64_t r = v;
      switch (code) {
        case BVSOp::kPlus: break;
        case BVSOp::kNegate: r = S(0 - U(v)); break;
        case BVSOp::kBitNot: r = ~v; break;
        case BVSOp::kLogicalNot: r = v == 0 ? -1 : 0; break;
        case BVSOp::kPreIncrement: r = S(U(v) + 1); break;
        case BVSOp::kPreDecrement: r = S(U(v) - 1); break;
        case BVSOp::kPostIncrement:
        case BVSOp::kPostDecrement:
          SetResult(BVSInteger::Create(context, v, BVSInteger::kFull));
          r = code == BVSOp::kPostIncrement ? S(U(v) + 1) : S(U(v) - 1);
          break;
        default: return "整数型に未定義の単項演算子です。";
      }
      return StoreInteger(r);
    }
    case Kind::kReal: {
      double v = 0;
      if (!LoadReal(&v)) return kLoadReal;
      if (code == BVSOp::kPlus) return StoreReal(v);
      if (code == BVSOp::kNegate) return StoreReal(-v);
      return "整数型に未定義の単項演算子です。";
    }
    default:
      return kBadType;
  }
}

const char *BVSPointerReference::BinaryOperation(BVSContextServices *context, uint32_t code,
                                                 BVSObject *operand) {
  if (operand == nullptr) return BVSMessage::kNoSource;
  const char *message = nullptr;
  switch (BVSElementType::KindOf(elementType_)) {
    case Kind::kInteger: {
      int64_t y = 0;
      if ((message = operand->ToInteger(&y)) != nullptr) return message;
      int64_t v = 0;
      if (!LoadInteger(&v)) return kLoadInteger;
      int64_t r = 0;
      switch (code) {
        case BVSOp::kAdd: r = S(U(v) + U(y)); break;
        case BVSOp::kSubtract: r = S(U(v) - U(y)); break;
        case BVSOp::kMultiply: r = S(U(v) * U(y)); break;
        case BVSOp::kDivide:
        case BVSOp::kRemainder:
          if (y == 0) return "零除算エラー";
          if (v == INT64_MIN && y == -1) {
            r = code == BVSOp::kDivide ? INT64_MIN : 0;
          } else {
            r = code == BVSOp::kDivide ? v / y : v % y;
          }
          break;
        case BVSOp::kAnd: r = v & y; break;
        case BVSOp::kOr: r = v | y; break;
        case BVSOp::kXor: r = v ^ y; break;
        case BVSOp::kLogicalAnd: r = v != 0 && y != 0 ? -1 : 0; break;
        case BVSOp::kLogicalOr: r = v != 0 || y != 0 ? -1 : 0; break;
        case BVSOp::kShiftRight: r = v >> (U(y) & 63); break;
        case BVSOp::kShiftLeft: r = S(U(v) << (U(y) & 63)); break;
        default: return "整数型に未定義の演算子です。";
      }
      message = StoreInteger(r);
      break;
    }
    case Kind::kReal: {
      double y = 0;
      if ((message = operand->ToReal(&y)) != nullptr) return message;
      double v = 0;
      if (!LoadReal(&v)) return kLoadReal;
      switch (code) {
        case BVSOp::kAdd: v += y; break;
        case BVSOp::kSubtract: v -= y; break;
        case BVSOp::kMultiply: v *= y; break;
        case BVSOp::kDivide:
          if (y == 0) return "実数零除算エラー";
          v /= y;
          break;
        default: return "実数型に未定義の演算子です。";
      }
      message = StoreReal(v);
      break;
    }
    default:
      return kBadType;
  }
  if (message == nullptr && context != nullptr && operand != this) {
    context->ReleaseTemporary(operand);
  }
  return message;
}

const char *BVSPointerReference::Compare(BVSContextServices *, int32_t *truth, uint32_t code,
                                         BVSObject *operand) {
  if (operand == nullptr) return BVSMessage::kNoSource;
  if (BVSElementType::KindOf(elementType_) == Kind::kInteger && !IsRealOperand(FollowReferences(operand))) {
    int64_t y = 0;
    if (const char *message = operand->ToInteger(&y)) return message;
    int64_t v = 0;
    if (!LoadInteger(&v)) return kLoadInteger;
    if (code <= BVSOp::kGreaterEqual) *truth = CompareTruth(code, v < y ? -1 : v > y ? 1 : 0) ? -1 : 0;
    return nullptr;
  }
  double y = 0;
  if (const char *message = operand->ToReal(&y)) return message;
  double v = 0;
  if (!LoadReal(&v)) return kLoadReal;
  if (code <= BVSOp::kGreaterEqual) {
    bool t = false;
    switch (code) {
      case BVSOp::kNotEqual: t = v != y; break;
      case BVSOp::kEqual: t = v == y; break;
      case BVSOp::kLess: t = v < y; break;
      case BVSOp::kLessEqual: t = v <= y; break;
      case BVSOp::kGreater: t = v > y; break;
      default: t = v >= y; break;
    }
    *truth = t ? -1 : 0;
  }
  return nullptr;
}

const char *BVSPointerReference::ResolveElementIndex(int32_t *, int32_t) {
  return "定義されていない要素参照です。";
}
const char *BVSPointerReference::ResolveElementName(int32_t *, const wchar_t *) {
  return "定義されていない要素参照です。";
}
BVSObject *BVSPointerReference::GetElementAt(int32_t) { return nullptr; }
// Stores nothing; like every container that refuses an element, it leaves the value to the
// caller (a reference assigning through it gives the value back to its source).
BVSObject *BVSPointerReference::SetElementAt(int32_t, BVSObject *) { return nullptr; }

const char *BVSPointerReference::ToBoolean(int32_t *truth) {
  int64_t v = 0;
  if (!LoadInteger(&v)) return kLoadInteger;
  *truth = v != 0 ? -1 : 0;
  return nullptr;
}

const char *BVSPointerReference::SizeOf(int64_t *size) {
  if (GetTarget() == nullptr) return "定義されていない sizeof 演算子です。";
  const uint32_t bytes = BVSElementType::SizeOf(elementType_);
  if (bytes == 0) return BVSReference::SizeOf(size);
  *size = bytes;
  return nullptr;
}

const char *BVSPointerReference::ToInteger(int64_t *value) {
  // A Real's bytes become an Integer as a Real object does: rounded, not cut.
  if (BVSElementType::KindOf(elementType_) == Kind::kReal) {
    double real = 0;
    if (!LoadReal(&real)) return kLoadReal;
    *value = BVSReal::RoundToInteger(real);
    return nullptr;
  }
  return LoadInteger(value) ? nullptr : kLoadInteger;
}

const char *BVSPointerReference::ToReal(double *value) {
  return LoadReal(value) ? nullptr : kLoadReal;
}

const char *BVSPointerReference::ToString(EWideString *text) {
  switch (BVSElementType::KindOf(elementType_)) {
    case Kind::kReal: {
      double v = 0;
      if (!LoadReal(&v)) return kLoadReal;
      *text = EWideString(v, 0);
      return nullptr;
    }
    case Kind::kInteger: {
      int64_t v = 0;
      if (!LoadInteger(&v)) return kLoadInteger;
      *text = EWideString(std::to_wstring(v).c_str());
      return nullptr;
    }
    default:
      if (GetTarget() == nullptr) return "参照先の無い文字列への変換です";
      return GetTarget()->ToString(text);
  }
}

void *BVSPointerReference::LockMemory(int32_t byteOffset, int32_t byteLength, bool forWrite) {
  BVSObject *target = GetTarget();
  const int64_t offset = int64_t{byteOffset} + byteOffset_;
  if (target == nullptr || offset < INT32_MIN || offset > INT32_MAX) return nullptr;
  return target->LockMemory(static_cast<int32_t>(offset), byteLength, forWrite);
}

void BVSPointerReference::UnlockMemory(int32_t byteOffset, int32_t byteLength, void *address,
                                       bool forWrite) {
  BVSObject *target = GetTarget();
  const int64_t offset = int64_t{byteOffset} + byteOffset_;
  if (target == nullptr || offset < INT32_MIN || offset > INT32_MAX) return;
  target->UnlockMemory(static_cast<int32_t>(offset), byteLength, address, forWrite);
}

const char *BVSPointerReference::Serialize(BSLFileObject *file, BVSContextServices *context) {
  if (const char *message = BVSReference::Serialize(file, context)) return message;
  file->Write(&byteOffset_, 4);
  file->Write(&elementType_, 4);
  file->Write(&flag_, 1);
  return nullptr;
}

const char *BVSPointerReference::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  if (const char *message = BVSReference::Deserialize(file, context)) return message;
  file->Read(&byteOffset_, 4);
  file->Read(&elementType_, 4);
  file->Read(&flag_, 1);
  return nullptr;
}

const char *BVSPointerReference::DumpObject(EStreamBuffer *out, uint32_t level,
                                            BVSContextServices *context) {
  BVSObject *held = GetHeld();
  if (held == nullptr || held != GetTarget()) {
    BVSReference::DumpObject(out, level, context);
  } else {
    EString name(held->GetTypeName(), -1);
    out->Write("Type = ", 7);
    out->Write(name.GetText(), name.GetLength());
  }
  std::string suffix = " : buffer[" + std::to_string(byteOffset_) + "] ";
  if (const char *type = BVSElementType::DumpName(elementType_)) {
    suffix += type;
    suffix += ' ';
  }
  out->Write(suffix.data(), static_cast<uint32_t>(suffix.size()));
  return held != nullptr ? held->DumpObject(out, level, context) : nullptr;
}

void BVSPointerReference::Recycle(BVSContextServices *context) {
  BVSReference::Recycle(context);
  elementType_ = 0;
  flag_ = 0;
}
