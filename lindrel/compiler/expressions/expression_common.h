// Small helpers the expression compilers share.
#pragma once

#include <cstdint>

#include "base/e_obj_array.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace BVSExpressions {

// Forms whose compilers are not part of this build yet.
inline constexpr char kFormNotAvailable[] = "この式の形式はこのコンパイラでは使用できません。";
inline constexpr char kNoThisObject[] = "この関数には this オブジェクトは存在しません。";

// Multi-byte operands of object-mode instructions are little-endian.
inline void Little32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Whether `c` is in the zero-terminated list (null: no list).
inline bool IsTerminator(const wchar_t* terminators, wchar_t c) {
  if (terminators == nullptr || c == 0) return false;
  for (const wchar_t* t = terminators; *t != 0; ++t) {
    if (*t == c) return true;
  }
  return false;
}

inline bool IsTypedReference(BVSObject* type) {
  return type != nullptr && type->GetKind() == BVSKind::kReference &&
         static_cast<BVSReference*>(type)->GetTarget() != nullptr;
}

// A reference whose target is itself a typed reference: the use of a naked variable of
// reference type.
inline bool IsReferenceToReference(BVSObject* type) {
  return IsTypedReference(type) && IsTypedReference(static_cast<BVSReference*>(type)->GetTarget());
}

// A String or a Hash: in naked memory such a value is the 8-byte address of its object.
inline bool IsObjectHandleType(BVSObject* type) {
  return type != nullptr && (type->GetKind() == BVSKind::kString || type->GetKind() == BVSKind::kHash);
}

// A type without parts that must match: no pointer, no typed reference, no typed container
// (so also one whose declaration builds an object of its own).
bool IsPlainType(BVSObject* type);

// An operand bit of naked constants that carry the type of a cast: a literal's range is only
// the narrowest that holds it, but a cast constant stands for a value of its type, and an
// operator over it gives what the same operator gives over a variable of that type. Set with
// `TypeConstValue`; the bit means nothing without it.
inline constexpr std::uint32_t kTypedConstant = 0x00800000;

// An operand bit of naked code: the value is the address of an object that an object function
// made for this statement (BVSCompiler::HoldMadeResult).
inline constexpr std::uint32_t kMadeResult = 0x00400000;

inline bool IsTypedConstant(const BVSTypeInfo& operand) {
  constexpr std::uint32_t both = BVSTypeInfo::kConstant | kTypedConstant;
  return (operand.Flags & both) == both;
}

// Copies where an operand's value lies (the fields after the type object), nothing else.
inline void CopyStoragePart(BVSTypeInfo& to, const BVSTypeInfo& from) { to.CopyLocationOf(from); }

// An operand placed in an argument list for an operator lookup without a copy of its type:
// the list gives it back (its slot emptied) before the list itself ends, so the list never
// deletes it. Declare it after the list.
class BorrowedOperandArgument {
 public:
  BorrowedOperandArgument(EObjArray<BVSTypeInfo>& list, const BVSTypeInfo& operand) : list_(list) {
    slot_ = list_.GetLength();
    list_.Add(const_cast<BVSTypeInfo*>(&operand));
  }
  ~BorrowedOperandArgument() { list_.SetAt(slot_, nullptr); }
  BorrowedOperandArgument(const BorrowedOperandArgument&) = delete;
  BorrowedOperandArgument& operator=(const BorrowedOperandArgument&) = delete;

 private:
  EObjArray<BVSTypeInfo>& list_;
  std::uint32_t slot_ = 0;
};

}  // namespace BVSExpressions
