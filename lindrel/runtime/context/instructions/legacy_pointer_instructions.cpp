// Opcodes 22 to 27: buffers, pointers made from values and from linear addresses, and the
// references that pointers lead to.
#include <new>

#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/context/instructions/legacy_handlers.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"

namespace BVSLegacy {

namespace {

const char kBufferFailed[] = "naked バッファの生成に失敗しました";
const char kNoBufferSize[] = "生成するバッファサイズが指定されていません";
const char kBadBufferSize[] = "生成するバッファサイズを取得できません";
const char kNoLinearAddress[] = "リニアアドレスが取得できません";

// The buffer stays on the stack even when it cannot be sized. A script asks for no more than
// a buffer can keep across a save.
const char *PushNewBuffer(BVSContext &c, uint32_t size) {
  auto *buffer = new (std::nothrow) BVSBuffer();
  if (const char *failed = Push(c, buffer)) return failed;
  if (size > static_cast<uint32_t>(BVSBuffer::kMaxSavedLength)) return kBufferFailed;
  return buffer->Resize(size, 0) != 0 ? kBufferFailed : nullptr;
}

// The operand taken off and converted to an integer (and released); `missing` without an
// operand, `unconvertible` when it has no integer value.
const char *PopInteger(BVSContext &c, int64_t *value, const char *missing, const char *unconvertible) {
  BVSObject *operand = c.PopAboveFrame();
  if (operand == nullptr) return missing;
  const char *failed = operand->ToInteger(value);
  c.ReleaseTemporary(operand);
  return failed != nullptr ? unconvertible : nullptr;
}

// The operand of a pointer's dereference when it leads to a pointer (true). Otherwise what
// stands for it is pushed (an empty reference for nothing, the operand itself for any other
// object), *result tells how that went, and false is returned.
bool TakePointer(BVSContext &c, BVSObject **operand, BVSPointer **pointer, const char **result) {
  *operand = c.PopAboveFrame();
  BVSObject *target = FollowReferences(*operand);
  if (target == nullptr) {
    c.ReleaseTemporary(*operand);
    *result = PushReference(c, nullptr);
    return false;
  }
  if (target->GetKind() != BVSKind::kPointer) {
    *result = Push(c, *operand);
    return false;
  }
  *pointer = static_cast<BVSPointer *>(target);
  return true;
}

}  // namespace

const char *OpNewBuffer(BVSContext &c) {
  CodeReader in = Operands(c);
  uint32_t size = 0;
  if (!in.UInt32(size)) return OutsideCode();
  return PushNewBuffer(c, size);
}

const char *OpNewBufferOfSize(BVSContext &c) {
  int64_t size = 0;
  if (const char *failed = PopInteger(c, &size, kNoBufferSize, kBadBufferSize)) return failed;
  return PushNewBuffer(c, static_cast<uint32_t>(size));
}

const char *OpPointerFrom(BVSContext &c) {
  CodeReader in = Operands(c);
  int32_t offset = 0;
  if (!in.Int32(offset)) return OutsideCode();
  BVSPointer *pointer = NewPointer(c);
  if (pointer == nullptr) return kOutOfMemory;
  BVSObject *operand = c.PopAboveFrame();
  if (operand == nullptr) return Push(c, pointer);
  int32_t kind = operand->GetKind();
  if (kind == BVSKind::kPointerReference || kind == BVSKind::kReference) {
    auto *from = static_cast<BVSReference *>(operand);
    // A reference to a view of naked bytes (the this object of a naked class reached through
    // a pointer, a naked member handed over by address) stands for those bytes: the pointer
    // starts where the view does.
    if (kind == BVSKind::kReference && from->GetTarget() != nullptr &&
        from->GetTarget()->GetKind() == BVSKind::kPointerReference) {
      from = static_cast<BVSReference *>(from->GetTarget());
      kind = BVSKind::kPointerReference;
    }
    pointer->SetReference(from->GetTarget(), &c, from->GetMemberOffset(), from->GetMemberCount(),
                          from->GetFunctionOffset());
    const int32_t base =
        kind == BVSKind::kPointerReference ? static_cast<BVSPointerReference *>(from)->GetByteOffset() : 0;
    pointer->SetByteOffset(static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(offset)));
    c.ReleaseTemporary(operand);
  } else {
    pointer->SetOwnedTarget(operand, &c, 0, -1, 0);
    pointer->SetByteOffset(offset);
  }
  return Push(c, pointer);
}

const char *OpPointerFromAddress(BVSContext &c) {
  // A pointer is its own address: the address of a naked object taken in object code (a
  // Pointer made by AddressOf) comes here as it is when it is used as a naked pointer.
  if (BVSObject *top = c.TopAboveFrame(); top != nullptr && top->GetKind() == BVSKind::kPointer) return nullptr;
  int64_t value = 0;
  if (const char *failed = PopInteger(c, &value, kNoLinearAddress, kNoLinearAddress)) return failed;
  const auto address = static_cast<uint64_t>(value);
  BVSObject *object = c.FindObjectAtAddress(address);
  BVSPointer *pointer = NewPointer(c);
  if (pointer == nullptr) return kOutOfMemory;
  if (object != nullptr) pointer->SetReference(object, &c);
  pointer->SetByteOffset(static_cast<int32_t>(static_cast<uint32_t>(address)));
  return Push(c, pointer);
}

const char *OpDereferencePointer(BVSContext &c) {
  CodeReader in = Operands(c);
  uint8_t elementKind = 0;
  if (!in.Byte(elementKind)) return OutsideCode();
  BVSObject *operand = nullptr;
  BVSPointer *pointer = nullptr;
  const char *result = nullptr;
  if (!TakePointer(c, &operand, &pointer, &result)) return result;
  BVSObject *designation = nullptr;
  if (elementKind != 0 || pointer->GetByteOffset() != 0) {
    BVSPointerReference *element = NewPointerReference(c);
    if (element != nullptr) {
      element->SetReference(pointer->GetTarget(), &c);
      element->SetByteOffset(pointer->GetByteOffset());
      element->SetElementType(elementKind);
    }
    designation = element;
  } else {
    designation = NewReference(c, pointer->GetTarget());
  }
  c.ReleaseTemporary(operand);
  return Push(c, designation);
}

const char *OpReferencePointee(BVSContext &c) {
  BVSObject *operand = nullptr;
  BVSPointer *pointer = nullptr;
  const char *result = nullptr;
  if (!TakePointer(c, &operand, &pointer, &result)) return result;
  BVSReference *reference = NewReference(c, nullptr);
  if (reference != nullptr) {
    reference->SetReference(pointer->GetTarget(), &c, pointer->GetMemberOffset(), pointer->GetMemberCount(),
                            pointer->GetFunctionOffset());
  }
  c.ReleaseTemporary(operand);
  return Push(c, reference);
}

}  // namespace BVSLegacy
