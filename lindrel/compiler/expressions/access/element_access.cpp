// container "[" index "]": an Array element, a Hash value, the pointee of a pointer plus an
// offset, an entry of the global data table, a member of a structure class by number, or the
// class's "operator []".
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

constexpr char kBadElement[] = "不正な要素参照です。";
constexpr char kArrayIndex[] = "Array への指標が Integer ではありません。";
constexpr char kHashIndex[] = "Hash への指標が Integer/String いずれでもありません。";
constexpr char kPointerIndex[] = "ポインタへの指標が Integer ではありません。";
constexpr char kDataIndex[] = "Data テーブルへの指標が Integer/String いずれでもありません。";
constexpr char kOutOfRange[] = "配列の指標が範囲外です。";
constexpr char kNakedArray[] = "naked モードで Array 要素を参照できません";
constexpr char kVoidArray[] = "void 配列を参照しています";
constexpr char kNakedHash[] = "naked モードで Hash 要素を参照できません";
constexpr char kVoidPointer[] = "void ポインタを参照しています";
constexpr char kNakedGlobal[] = "naked モードで object 要素参照です";
constexpr char kSeveralIndexOperators[] = "複数の適合する [] 演算子オーバーロードが存在します。";
constexpr char kStructureOutOfRange[] = "構造体への指標が範囲外です。";
constexpr char kNakedNativeElement[] = "naked モードで native オブジェクトの要素を参照しています";

// Mask of the access level inside a type's flags. A structure member reached by constant number
// has these bits cleared, because in an operand's flags IsMemberAccessible reads them as rights
// already held, not as the member's own level.
constexpr std::uint32_t kAccessBits = 0x300;
// Bit added to the mode of the "operator []" search in naked mode. The container's const bit is
// the other part of that mode.
constexpr std::uint32_t kNakedCallFlag = 0x20;

bool IsKind(BVSObject* type, std::int32_t kind) { return type != nullptr && type->GetKind() == kind; }

bool IsUntypedReference(BVSObject* type) {
  return IsKind(type, BVSKind::kReference) && static_cast<BVSReference*>(type)->GetTarget() == nullptr;
}

// Index kinds a container takes: an untyped reference stands for any of them.
bool IsIntegerIndex(BVSObject* i) { return IsKind(i, BVSKind::kInteger) || IsUntypedReference(i); }
bool IsKeyIndex(BVSObject* i) { return IsIntegerIndex(i) || IsKind(i, BVSKind::kString); }

// A class named here is not searched for "operator []". An access that gets as far as this test
// with one of them becomes a run-time lookup or fails with kBadElement. The match is on the full
// class name, so a class derived from one of them does not count.
bool IsBuiltinClass(const BVSClassInfo* info) {
  static const wchar_t* const kBuiltins[] = {L"Integer", L"Real", L"String", L"Reference", L"Array", L"Hash", L"Pointer"};
  for (const wchar_t* name : kBuiltins) {
    if (info->FullName == name) return true;
  }
  return false;
}

// A String or a Hash in naked memory: an 8-byte handle to the script object.
bool IsObjectHandle(BVSObject* type, std::int32_t size, std::int32_t slots) {
  return size == 8 && slots == 1 && IsObjectHandleType(type);
}

}  // namespace

// Returns null once dest is filled, or the error text. The order of the cases matters: Array,
// Hash, Pointer and typed Global are settled by the type itself, and what is left goes to the
// class, first as a run-time lookup for built-in or unknown classes, then through "operator []".
// Object mode leaves element lookup to an instruction, apart from pointers and script operators;
// naked mode works out an address from the operand's location.
const char* BVSCompiler::CompileElementReference(BVSTypeInfo& dest, const BVSTypeInfo& container,
                                                 const BVSTypeInfo& index) {
  if (container.TypeObject == nullptr || index.TypeObject == nullptr) return kBadElement;
  // A copy, because naked mode loads the index through its references and strips an enumeration
  // type, and the caller's operand must stay as it was.
  BVSTypeInfo key(index);
  if (NakedMode) {
    while (IsTypedReference(key.TypeObject)) LoadReference(key, -1);
    StripEnumerationType(true, key);
  }
  BVSObject* c = SkipTypeReferences(container.TypeObject);
  BVSObject* i = SkipTypeReferences(key.TypeObject);
  // Both the flag and the Integer kind are needed before the cast on the next line. keyValue is 0
  // for other keys, so it means nothing unless constantKey is set.
  const bool constantKey = (key.Flags & BVSTypeInfo::kConstant) != 0 && IsKind(i, BVSKind::kInteger);
  const std::int64_t keyValue = constantKey ? static_cast<BVSInteger*>(i)->GetValue() : 0;

  // Object-mode Array and Hash elements, and typed global tables: a reference to the element.
  const auto elementOf = [&](BVSObject* elementType) -> const char* {
    dest.SetTypeObject(MakeTypeReference(DuplicateTypeObject(elementType)));
    // The element inherits the container's flags, so an element of a const container is const too
    // and the access rights held so far carry on.
    dest.Flags = container.Flags;
    dest.ResetLocation();
    ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpIndirectElementReference));
    return nullptr;
  };

  if (IsKind(c, BVSKind::kArray)) {
    auto* array = static_cast<BVSArray*>(c);
    if (!IsIntegerIndex(i)) return kArrayIndex;
    // The bounds are checked here only when container and index are both constants. With a
    // declared size of 4, indexes 0 to 3 pass while -1 and 4 are refused; with kUnbounded only a
    // negative index is.
    if ((container.Flags & BVSTypeInfo::kConstant) != 0 && constantKey) {
      // A negative index is outside the array as much as one past its end.
      const std::uint32_t size = array->GetDeclaredSize();
      // The comparison is made in 64 bits: narrowing the index first would turn 4294967296 into 0
      // and let it through.
      if (keyValue < 0 || (size != BVSArray::kUnbounded && keyValue >= static_cast<std::int64_t>(size))) {
        return kOutOfRange;
      }
    }
    if (!NakedMode) return elementOf(array->GetTemplate());
    if ((container.Flags & BVSTypeInfo::kNaked) == 0) return kNakedArray;
    if (array->GetTemplate() == nullptr) Warn(kVoidArray, FileName.GetText(), LineNumber);
    // The array is treated as a pointer to its first element that shares the array's storage, so
    // from here on array and pointer indexing use the same offset and dereference steps.
    BVSTypeInfo element(container.Flags, DuplicateTypeObject(array->GetTemplate()));
    BVSTypeInfo pointer;
    pointer.SetPointer(element);
    CopyStoragePart(pointer, container);
    std::int32_t size = 0, slots = 0;
    // A message from GetNakedLayout is not final here. An element type it refuses is still
    // accepted when the size and slot count it filled in are those of an object handle, 8 bytes in
    // one slot.
    if (const char* m = BVSTypeInfo::GetNakedLayout(array->GetTemplate(), &size, &slots)) {
      if (!IsObjectHandle(array->GetTemplate(), size, slots)) return m;
      // A naked array of Strings or Hashes holds one handle per element: the address of the
      // object. The element is read as a naked variable of reference type is: the slot once
      // for the address, and the object through that.
      BVSTypeInfo moved;
      EmitNakedPointerOffset(moved, pointer, key, size);
      BVSTypeInfo handle((moved.Flags & ~BVSTypeInfo::kConst) | BVSTypeInfo::kNaked,
                         MakeTypeReferenceToReference(MakeTypeReference(DuplicateTypeObject(array->GetTemplate()))));
      CopyStoragePart(handle, moved);
      dest = static_cast<BVSTypeInfo&&>(handle);
      return nullptr;
    }
    BVSTypeInfo moved;
    EmitNakedPointerOffset(moved, pointer, key, size);
    return CompileDereference(dest, moved);
  }
  if (IsKind(c, BVSKind::kHash)) {
    if (!IsKeyIndex(i)) return kHashIndex;
    if (NakedMode) return kNakedHash;
    return elementOf(static_cast<BVSHash*>(c)->GetTemplate());
  }
  if (IsKind(c, BVSKind::kPointer)) {
    if (!IsIntegerIndex(i)) return kPointerIndex;
    BVSObject* pointee = static_cast<BVSReference*>(c)->GetTarget();
    if (pointee == nullptr) return kVoidPointer;
    std::int32_t size = 0, slots = 0;
    // The element size is needed in both modes to step the pointer, so a pointee without a naked
    // layout cannot be indexed in object mode either.
    if (const char* m = BVSTypeInfo::GetNakedLayout(pointee, &size, &slots)) return m;
    if (NakedMode) {
      BVSTypeInfo moved;
      EmitNakedPointerOffset(moved, container, key, size);
      return CompileDereference(dest, moved);
    }
    // The index is turned into a byte offset before it is added to the pointer: index 3 into
    // 8-byte elements becomes 24. With one-byte elements the index already is the offset and the
    // multiplication is left out.
    if (size != 1) {
      EmitIntegerConstant(size);
      EmitOperate(2);
    }
    EmitOperate(0);
    return CompileDereference(dest, container);
  }

  // The data table is recognized by its type name, since two different classes can stand for it;
  // the casts below find which one holds the element type. A table without an element type falls
  // through to the class handling.
  if (c != nullptr && EWideString(c->GetTypeName()) == L"Global") {
    if (NakedMode) return kNakedGlobal;
    BVSObject* elementType = nullptr;
    if (auto* table = dynamic_cast<BVSGlobal*>(c)) {
      elementType = table->GetTemplate();
    } else if (auto* structure = dynamic_cast<BVSStructure*>(c)) {
      elementType = structure->GetTemplate();
    }
    if (elementType != nullptr) {
      if (!IsKeyIndex(i)) return kDataIndex;
      return elementOf(elementType);
    }
  }

  BVSClassInfo* info = GetObjectTypeInfo(c);
  if (info == nullptr || IsBuiltinClass(info)) {
    // With no class to consult, the lookup is left to run time and gives an untyped reference.
    // Strict typing forbids this unless the container itself is an untyped reference.
    if (!NakedMode && ((Options & kStrictType) == 0 || IsUntypedReference(container.TypeObject))) {
      ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpIndirectElementReference));
      dest.SetTypeObject(MakeTypeReference(nullptr));
      dest.Flags = container.Flags;
      dest.ResetLocation();
      return nullptr;
    }
    return kBadElement;
  }

  EObjArray<BVSTypeInfo> arguments;
  arguments.Add(new BVSTypeInfo(key));
  EPtrObjArray<BVSClassInfo::MemberFunction> candidates;
  const std::uint32_t constBit = container.Flags & BVSTypeInfo::kConst;
  const std::uint32_t mode = (NakedMode ? kNakedCallFlag : 0) | constBit;
  const std::int32_t found = info->FindMemberFunctions(candidates, L"operator []", arguments, mode, false, 0,
                                                       NakedMode != 0);
  if (candidates.GetLength() == 0) {
    // A structure class without a matching operator is indexed by member number. With three
    // members, the constants 0 to 2 give the member's declared type, and 3 or -1 is an error. A
    // variable index, or a number whose entry is null, gives an untyped reference.
    if (!NakedMode && (info->Flags & BVSClassInfo::kStructure) != 0) {
      ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpIndirectElementReference));
      if (constantKey) {
        if (keyValue < 0 || keyValue >= static_cast<std::int64_t>(info->MemberTypes.GetLength())) {
          return kStructureOutOfRange;
        }
        if (const BVSTypeInfo* member = info->MemberTypes.GetAt(static_cast<std::uint32_t>(keyValue))) {
          dest.SetReference(*member);
          dest.Flags = member->Flags & ~kAccessBits;
          return nullptr;
        }
      }
      dest.SetTypeObject(MakeTypeReference(nullptr));
      dest.Flags = container.Flags;
      dest.ResetLocation();
      return nullptr;
    }
    return kDataIndex;
  }
  // Several candidates are an error only when the search returned 0; otherwise the first in the
  // list is taken.
  if (found == 0 && candidates.GetLength() > 1) return kSeveralIndexOperators;
  BVSClassInfo::MemberFunction* chosen = candidates.GetAt(0);
  // For a native class the element instruction is written instead of a call, and the chosen
  // operator supplies just the result type.
  if (info->IsNativeClass()) {
    if (NakedMode) return kNakedNativeElement;
    dest = chosen->ResultType;
    ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpIndirectElementReference));
    return nullptr;
  }
  return CallIndexOperator(dest, info, container, key, chosen);
}
