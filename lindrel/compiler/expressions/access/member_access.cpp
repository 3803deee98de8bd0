// Members reached with "." and "->": a member of a script class by number, of a native class
// or a dynamic object by name, of a naked class by byte offset; Hash keys written as members;
// the pseudo-member "parent"; and the access check that members, elements and calls share.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

constexpr char kNakedNoClass[] = "naked メモリ上のメンバ参照でクラス情報が見つかりません";
constexpr char kAbstractMember[] = "抽象 Reference のメンバ変数を参照しようとしています";
constexpr char kNakedObjectMember[] = "naked モードで object クラスのメンバ変数の参照は出来ません";
constexpr char kPrivateMember[] = "private なメンバ変数へアクセスできません。";
constexpr char kProtectedMember[] = "protected なメンバ変数へアクセスできません。";
constexpr char kNakedMemoryMember[] = "naked メモリへの不正なメンバ参照です";
constexpr char kNakedNoMember[] = "naked メモリ上のメンバ参照でメンバ変数情報が見つかりません";
constexpr char kMemberOf[] = " のメンバに ";
constexpr char kMemberMissing[] = " 変数が見つかりません。";
constexpr char kNoParent[] = " の親クラスはありません。";
constexpr char kSeveralParents[] = " は複数の親クラスがあります。";
constexpr char kParentMissing[] = " の親クラスが見つかりません。";
constexpr char kParentCastMissing[] = " の親クラスキャストが見つかりません。";
constexpr char kArrowNoClass[] = "'->' ポインタ参照でクラス情報が見つかりません";
constexpr char kNakedArrowObject[] = "naked モードで naked でないクラスのメンバを参照しています";

// In a member's flags these bits are the level required: 0 for open, 0x100 for protected, 0x200
// for private. In an operand's flags they are the rights already held. The levels are ordered, so
// the two can be compared as numbers.
constexpr std::uint32_t kAccessBits = 0x300;

bool IsKind(BVSObject* type, std::int32_t kind) { return type != nullptr && type->GetKind() == kind; }

// The member's flags as the result carries them: no access bits, no constant value.
std::uint32_t MemberFlags(const BVSTypeInfo& member) {
  // A constant value belongs to the declaration, not to the member of a particular object, so a
  // result that kept the flag could be folded as if it were known.
  return member.Flags & ~(kAccessBits | BVSTypeInfo::kConstant);
}

}  // namespace

// Compares the level a member requires with the rights of the operand first, then with those of
// the class being compiled. The class itself may reach everything, a friend gets 0x200 and a
// derived class 0x100. So a protected member (0x100) is open to a derived class, while a private
// one (0x200) is refused there and still open to a friend.
bool BVSCompiler::IsMemberAccessible(BVSClassInfo* info, std::uint32_t level, std::uint32_t access) {
  if ((access & kAccessBits) >= level) return true;
  BVSClassInfo* scope = GetScopeClass();
  // Code outside a class has no rights of its own. Open members never get this far, since level 0
  // passes the first test.
  if (scope == nullptr || info == nullptr) return false;
  if (scope->FullName == info->FullName) return true;
  std::uint32_t granted = 0;
  // Friendship is tested before inheritance because it grants more: a derived class that is also a
  // friend must get 0x200, not 0x100.
  if (info->IsFriendClass(scope->FullName.GetText())) {
    granted = 0x200;
  } else if (scope->FindCastInfo(info->FullName.GetText()) != nullptr) {
    granted = 0x100;
  }
  return level <= granted;
}

namespace {

// The member of that name, or -1.
std::int32_t FindMember(BVSClassInfo* info, const wchar_t* name) {
  // The number found by name is also checked against the type table, and a missing or null entry
  // counts as not found. Callers can therefore dereference MemberTypes at a non-negative result
  // without testing again.
  const int number = info->MemberNames.FindTag(name);
  if (number < 0 || static_cast<std::uint32_t>(number) >= info->MemberTypes.GetLength() ||
      info->MemberTypes.GetAt(static_cast<std::uint32_t>(number)) == nullptr) {
    return -1;
  }
  return number;
}

// A number past the end of the offset table gives 0, the start of the object.
std::int32_t MemberOffset(BVSClassInfo* info, std::int32_t number) {
  return static_cast<std::uint32_t>(number) < info->MemberOffsets.GetLength()
             ? info->MemberOffsets.GetAt(static_cast<std::uint32_t>(number))
             : 0;
}

// The form byte must go out before the symbol: it tells the instruction that a name follows, where
// kSelectIndex is followed by a 32-bit number.
void WriteElementByName(BVSCompiler& c, const wchar_t* name) {
  const std::uint8_t form = BVSLegacy::kSelectName;
  c.EmitOpcodeAndByte(BVSLegacy::kOpElementReference, form);
  c.ReportEncoderResult(c.Output->WriteSymbolReference(name));
}

const char* ClassMessage(BVSCompiler& c, BVSClassInfo* info, const char* tail) {
  return c.Compose("", info->FullName.GetText(), tail);
}

// The class name is converted to UTF-8 and joined with the fixed text first, because Compose takes
// narrow text at both ends and one wide name in the middle.
const char* MemberMissing(BVSCompiler& c, BVSClassInfo* info, const wchar_t* name) {
  const std::string head = NameToUTF8(info->FullName.GetText()) + kMemberOf;
  return c.Compose(head.c_str(), name, kMemberMissing);
}

// "parent": the part of the object that belongs to its single parent class.
const char* CompileParentMember(BVSCompiler& c, BVSTypeInfo& dest, const BVSTypeInfo& object, BVSClassInfo* info) {
  // The pseudo-member names no class, so it has a meaning only with exactly one parent. None and
  // several are reported separately.
  if (info->ParentClasses.GetLength() == 0) return ClassMessage(c, info, kNoParent);
  if (info->ParentClasses.GetLength() > 1) return ClassMessage(c, info, kSeveralParents);
  const BVSClassInfo::ParentClass* parent = info->ParentClasses.GetAt(0);
  if (parent == nullptr || parent->Class == nullptr) return ClassMessage(c, info, kParentMissing);
  const BVSClassInfo::CastInfo* entry = info->FindCastInfo(parent->Class->FullName.GetText());
  if (entry == nullptr) return ClassMessage(c, info, kParentCastMissing);
  BVSTypeInfo cast;
  // The cast is granted the access bits the object carries. It may also write code that adjusts
  // the object, so the result must take its location from cast, not from object.
  if (const char* m = c.CastToParentClass(cast, *entry, info, object, object.Flags & kAccessBits)) return m;
  BVSTypeInfo part(object.Flags & BVSTypeInfo::kConst, new BVSStructure(parent->Class));
  dest.SetReference(part);
  CopyStoragePart(dest, cast);
  return nullptr;
}

}  // namespace

// Names are resolved in a fixed order: a declared member, then a Hash key, then "parent". A
// declared member therefore hides a key or the pseudo-member of the same name, and on a Hash
// "parent" is a key. For a member found, the class decides the form: native by name, script by
// number, naked by byte offset.
const char* BVSCompiler::CompileMemberReference(BVSTypeInfo& dest, const BVSTypeInfo& object, const wchar_t* name) {
  const std::uint32_t constBit = object.Flags & BVSTypeInfo::kConst;
  BVSObject* type = SkipTypeReferences(object.TypeObject);
  BVSClassInfo* info = GetObjectTypeInfo(type);
  const bool nakedOperand = (object.Flags & BVSTypeInfo::kNaked) != 0;

  if (info == nullptr) {
    if (NakedMode || nakedOperand) return kNakedNoClass;
    // Without a class the member can still be looked up by name at run time, so strict typing
    // merely warns. A non-null result from Warn ends the compilation of this expression.
    if ((Options & kStrictType) != 0 && WarningLevel > 1) {
      if (const char* stop = Warn(kAbstractMember, FileName.GetText(), LineNumber)) return stop;
    }
    WriteElementByName(*this, name);
    dest.SetTypeObject(MakeTypeReference(nullptr));
    dest.Flags = 0;
    dest.ResetLocation();
    return nullptr;
  }
  if (NakedMode && !info->IsNaked()) return kNakedObjectMember;

  const std::int32_t number = FindMember(info, name);
  if (number >= 0) {
    const BVSTypeInfo& member = *info->MemberTypes.GetAt(static_cast<std::uint32_t>(number));
    const std::uint32_t level = member.Flags & kAccessBits;
    if (!IsMemberAccessible(info, level, object.Flags)) return level == 0x200 ? kPrivateMember : kProtectedMember;
    if (!info->IsNaked()) {
      if (nakedOperand) return kNakedMemoryMember;
      if (info->IsNativeClass()) {
        WriteElementByName(*this, name);
      } else {
        // Five operand bytes: the form, then the member number in 32 bits, low byte first. Member
        // 3 is written as the form byte followed by 3, 0, 0, 0.
        std::uint8_t bytes[5] = {BVSLegacy::kSelectIndex};
        Little32(bytes + 1, static_cast<std::uint32_t>(number));
        EmitOpcodeAndBytes(BVSLegacy::kOpElementReference, bytes, sizeof bytes);
      }
      dest.SetReference(member);
      // Constness comes from either side: a const object makes its members const, and a const
      // member stays const in a mutable object.
      dest.Flags = MemberFlags(member) | constBit;
      return nullptr;
    }
    const std::int32_t offset = MemberOffset(info, number);
    // A naked class used from object mode: the address of the member is written as code, and
    // TakeNakedView gives that address the member's type.
    if (!NakedMode) {
      EmitAddressOf(offset);
      TakeNakedView(dest, member);
      dest.Flags = (dest.Flags & ~(kAccessBits | BVSTypeInfo::kConstant)) | constBit;
      return nullptr;
    }
    BVSTypeInfo base(object);
    // A reference to a reference is a slot that holds the object's address. It is loaded first, as
    // the offset counts from the object and not from the slot.
    if (IsTypedReference(base.TypeObject) &&
        IsTypedReference(static_cast<BVSReference*>(base.TypeObject)->GetTarget())) {
      LoadReference(base, -1);
    }
    dest.SetReference(member);
    dest.Flags = (member.Flags & ~(kAccessBits | BVSTypeInfo::kNaked | BVSTypeInfo::kConstant)) | BVSTypeInfo::kNaked |
                 constBit;
    // An operand in memory needs no instruction, since the offset joins the displacement: 32 plus
    // a member at 8 gives 40, and a chain of members just keeps adding. The storage must be copied
    // first, or the copy would overwrite the sum.
    if (OperandLocation::IsMemory(base)) {
      CopyStoragePart(dest, base);
      dest.Displacement[1] += offset;
      return nullptr;
    }
    const std::int32_t address =
        OperandLocation::InRegister(base) ? OperandLocation::ValueRegister(base) : GetTempRegister(0);
    // The sum replaces the address in the same register, so after this the register points at the
    // member and no longer at the object.
    ReportEncoderResult(Output->EmitAddImmediate(static_cast<std::uint32_t>(address),
                                                 static_cast<std::uint32_t>(address), offset));
    OperandLocation::SetInRegister(dest, address);
    return nullptr;
  }

  if (NakedMode || info->IsNaked() || nakedOperand) return kNakedNoMember;
  // Only the Hash class itself takes unknown names as keys. A class derived from it goes on to
  // "parent" or the error.
  if (IsKind(type, BVSKind::kHash) && info->FullName == L"Hash") {
    WriteElementByName(*this, name);
    BVSObject* element = static_cast<BVSHash*>(type)->GetTemplate();
    dest.SetTypeObject(MakeTypeReference(DuplicateTypeObject(element)));
    dest.Flags = element != nullptr ? constBit : 0;
    dest.ResetLocation();
    return nullptr;
  }
  if (EWideString(name) == L"parent") return CompileParentMember(*this, dest, object, info);
  return MemberMissing(*this, info, name);
}

// Reduces "->" to "." where it can: the pointer becomes a reference to its pointee and
// CompileMemberReference does the rest. The exception is a naked class in object mode, where the
// member's address is computed here from the pointer value.
const char* BVSCompiler::CompileArrowMemberReference(BVSTypeInfo& dest, const BVSTypeInfo& pointer,
                                                     const wchar_t* name) {
  BVSObject* type = SkipTypeReferences(pointer.TypeObject);
  // An operand that is not a pointer is taken as the object itself.
  BVSObject* pointee = IsKind(type, BVSKind::kPointer) ? static_cast<BVSReference*>(type)->GetTarget() : type;
  BVSClassInfo* info = GetObjectTypeInfo(pointee);
  if (info == nullptr) return kArrowNoClass;
  if (!info->IsNaked()) {
    if (NakedMode) return kNakedArrowObject;
    BVSTypeInfo object;
    if (const char* m = CompileDereference(object, pointer)) return m;
    ResolveNakedPointerOperand(object);
    return CompileMemberReference(dest, object, name);
  }
  if (!NakedMode) {
    const std::int32_t number = FindMember(info, name);
    if (number < 0) return MemberMissing(*this, info, name);
    const BVSTypeInfo& member = *info->MemberTypes.GetAt(static_cast<std::uint32_t>(number));
    const std::uint32_t level = member.Flags & kAccessBits;
    if (!IsMemberAccessible(info, level, pointer.Flags)) return level == 0x200 ? kPrivateMember : kProtectedMember;
    // The pointer (or a naked object standing for its address) plus the member's offset.
    EmitIntegerConstant(MemberOffset(info, number));
    EmitOperate(0);
    TakeNakedView(dest, member);
    dest.Flags = (dest.Flags & ~(kAccessBits | BVSTypeInfo::kConstant)) | (pointer.Flags & BVSTypeInfo::kConst);
    return nullptr;
  }
  BVSTypeInfo loaded(pointer);
  while (IsTypedReference(loaded.TypeObject)) LoadReference(loaded, -1);
  BVSObject* final = SkipTypeReferences(loaded.TypeObject);
  BVSTypeInfo object;
  if (IsKind(final, BVSKind::kPointer)) {
    auto* p = static_cast<BVSPointer*>(final);
    object.SetTypeObject(MakeTypeReference(DuplicateTypeObject(p->GetTarget())));
    // The object is const when the pointer's type says that its pointee is, not when the pointer
    // variable is: a const pointer to a mutable object still gives mutable members.
    object.Flags = (loaded.Flags & ~BVSTypeInfo::kConst) | (p->GetFlag() != 0 ? BVSTypeInfo::kConst : 0);
  } else {
    object.SetTypeObject(MakeTypeReference(DuplicateTypeObject(final)));
    object.Flags = loaded.Flags;
  }
  // The loaded pointer value is the object's address, so the reference to the object simply takes
  // over its location.
  CopyStoragePart(object, loaded);
  return CompileMemberReference(dest, object, name);
}
