#include <new>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSPointer, "BVSPointer", BVSPointerReference)

BVSPointer::BVSPointer() : BVSPointerReference(BVSKind::kPointer) {}
BVSPointer::~BVSPointer() = default;

const wchar_t *BVSPointer::GetTypeName() const { return L"Pointer"; }

BVSPointer *BVSPointer::Copy(BVSContextServices *context) {
  void *pooled = TakePooled(context, BVSKind::kPointer, BSL_RUNTIME_CLASS(BVSPointer));
  auto *copy = pooled != nullptr ? static_cast<BVSPointer *>(pooled) : new (std::nothrow) BVSPointer();
  if (copy == nullptr) return nullptr;
  copy->SetReference(GetTarget(), context, GetMemberOffset(), GetMemberCount(), GetFunctionOffset());
  copy->byteOffset_ = byteOffset_;
  copy->elementType_ = elementType_;
  copy->flag_ = flag_;
  return copy;
}

BVSObject *BVSPointer::Duplicate() { return Copy(nullptr); }

const char *BVSPointer::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *object = FollowReferences(source);
  if (object == nullptr) {
    SetReference(nullptr, context);
    byteOffset_ = 0;
  } else if (object->GetKind() == BVSKind::kPointer) {
    auto *from = static_cast<BVSPointer *>(object);
    if (from != this) {
      SetReference(from->GetTarget(), context, from->GetMemberOffset(), from->GetMemberCount(),
                   from->GetFunctionOffset());
      byteOffset_ = from->byteOffset_;
      elementType_ = from->elementType_;
    }
  } else {
    int64_t address = 0;
    if (object->ToInteger(&address) != nullptr) return "不正なポインタの代入です";
    const auto bits = static_cast<uint64_t>(address);
    const auto selectorKind = static_cast<int32_t>(bits >> 56);
    const auto index = static_cast<uint32_t>((bits >> 32) & 0xFFFFFF);
    // Only the object heaps hold script values; their entries may be machine objects that are
    // none, which give no target.
    BVSMovena2::Object *entry = nullptr;
    if (context != nullptr && (selectorKind == 7 || selectorKind == 8)) {
      entry = context->GetHeapEntry(selectorKind, index);
    }
    auto *value = entry != nullptr
                      ? static_cast<BVSObject *>(entry->DynamicCast(BSL_RUNTIME_CLASS(BVSObject)))
                      : nullptr;
    SetReference(value, context);
    byteOffset_ = static_cast<int32_t>(static_cast<uint32_t>(bits));
  }
  if (context != nullptr && source != nullptr && source != this) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSPointer::UnaryOperation(BVSContextServices *context, uint32_t code) {
  switch (code) {
    case BVSOp::kLogicalNot:
      SetResult(BVSInteger::Create(context, GetTarget() == nullptr ? -1 : 0, BVSInteger::kFull));
      return nullptr;
    case BVSOp::kPreIncrement: byteOffset_ = static_cast<int32_t>(static_cast<uint32_t>(byteOffset_) + 1); return nullptr;
    case BVSOp::kPreDecrement: byteOffset_ = static_cast<int32_t>(static_cast<uint32_t>(byteOffset_) - 1); return nullptr;
    case BVSOp::kPostIncrement:
    case BVSOp::kPostDecrement:
      SetResult(Copy(context));
      byteOffset_ = static_cast<int32_t>(static_cast<uint32_t>(byteOffset_) +
                                         (code == BVSOp::kPostIncrement ? 1u : 0xFFFFFFFFu));
      return nullptr;
    default:
      return "定義されていないポインタへの単項演算子です";
  }
}

const char *BVSPointer::BinaryOperation(BVSContextServices *context, uint32_t code,
                                        BVSObject *operand) {
  if (operand == nullptr) return BVSMessage::kNoSource;
  switch (code) {
    case BVSOp::kAdd:
    case BVSOp::kSubtract: {
      int64_t y = 0;
      if (const char *message = operand->ToInteger(&y)) return message;
      const auto step = static_cast<uint32_t>(static_cast<uint64_t>(y));
      const auto offset = static_cast<uint32_t>(byteOffset_);
      byteOffset_ = static_cast<int32_t>(code == BVSOp::kAdd ? offset + step : offset - step);
      break;
    }
    case BVSOp::kLogicalAnd:
    case BVSOp::kLogicalOr: {
      int32_t other = 0;
      if (const char *message = operand->ToBoolean(&other)) return message;
      const bool mine = GetTarget() != nullptr;
      const bool truth = code == BVSOp::kLogicalAnd ? (other != 0 && mine) : (other != 0 || mine);
      SetResult(BVSInteger::Create(context, truth ? -1 : 0, BVSInteger::kFull));
      break;
    }
    default:
      return "定義されていないポインタへの演算子です";
  }
  if (context != nullptr && operand != this) context->ReleaseTemporary(operand);
  return nullptr;
}

const char *BVSPointer::Compare(BVSContextServices *, int32_t *truth, uint32_t code,
                                BVSObject *operand) {
  if (code != BVSOp::kEqual && code != BVSOp::kNotEqual) {
    return "ポインタの定義されていない比較演算子です";
  }
  BVSObject *object = FollowReferences(operand);
  bool equal = false;
  if (object != nullptr && object->GetKind() == BVSKind::kPointer) {
    auto *other = static_cast<BVSPointer *>(object);
    equal = (GetTarget() == nullptr && other->GetTarget() == nullptr) ||
            (GetTarget() == other->GetTarget() && byteOffset_ == other->byteOffset_);
  } else {
    equal = object == nullptr && GetTarget() == nullptr;
  }
  *truth = (code == BVSOp::kEqual) == equal ? -1 : 0;
  return nullptr;
}

const char *BVSPointer::ToBoolean(int32_t *truth) {
  *truth = GetTarget() != nullptr ? -1 : 0;
  return nullptr;
}

const char *BVSPointer::SizeOf(int64_t *size) {
  *size = 8;
  return nullptr;
}
