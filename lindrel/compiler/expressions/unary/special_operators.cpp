// The word operators "deselect", "deselect []", "boolean", "sizeof", "typeof" and the unary
// "&" and "*": pointers first, then operator functions of classes, then the built-in forms.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

// Compiles the special operators selected by a numeric code, for object code and for naked code.
// CompileSpecialOperator hands pointers to CompilePointerSpecial, tries operator functions of
// script classes next and falls back on built-in forms. Object code mostly becomes one instruction
// with a sub-code, while naked code works on temporary registers that have to be released again.
// Naked deletion tests for null first and patches that jump once the deletion is emitted. Methods
// return null on success and a message on failure, and a failure may come after code has been
// emitted.
constexpr char kVoidOperand[] = "不正な void への単項演算子です。";
constexpr char kTypeofPointer[] = "ポインタへの typeof です";
constexpr char kTemporaryAddress[] = "一時オブジェクトへのポインタは評価できません";
constexpr char kArrayAddress[] = "Array オブジェクトへのポインタは評価できません";
constexpr char kSeveralOverloads[] = "複数の適合する単項演算子オーバーロードが存在します。";
constexpr char kNakedDeselect[] = "naked モードでポインタ以外への deselect 演算子です";
constexpr char kNotReference[] = "参照型でないオブジェクトは Deselect できません。";
constexpr char kNakedTypeof[] = "naked モードで動的な typeof 演算子です";
constexpr char kNotPointerStar[] = "ポインタでない型への '*' アドレス参照です";
constexpr char kBadSpecial[] = "不正な特殊演算子です。";
constexpr char kArrayDeselect[] = "配列ポインタに対して deselect が使用されています";

// Bytes written after kOpSpecialOperate, numbered apart from the `code` argument: deleting a
// pointer is code 0 or 8 but sub-code 7, while code 0 on anything else gives sub-code 0.
enum SubCode : std::uint8_t { kDeleteReference = 0, kToBoolean = 1, kSizeAtRunTime = 2, kTypeName = 3, kDeletePointer = 7 };

// Accepts null because a void operand, an untyped reference's target and a missing pointee are all
// null type objects.
bool IsKind(BVSObject* type, std::int32_t kind) { return type != nullptr && type->GetKind() == kind; }

void WriteSpecial(BVSCompiler& c, std::uint8_t subCode) {
  c.EmitOpcodeAndByte(BVSLegacy::kOpSpecialOperate, subCode);
}

void MakeBoolean(BVSTypeInfo& result) {
  result.SetTypeObject(new BVSInteger(0, BVSInteger::kBoolean));
  result.Flags = 0;
  result.ResetLocation();
}

void MakeVoid(BVSTypeInfo& result) {
  result.SetTypeObject(nullptr);
  result.Flags = 0;
  result.ResetLocation();
}

// The size lives in the type object itself and the location is reset, so a naked caller must
// release the operand's registers beforehand.
void MakeSizeConstant(BVSTypeInfo& result, std::int64_t size) {
  result.SetTypeObject(new BVSInteger(size, BVSInteger::kFull));
  result.Flags = BVSTypeInfo::kConstant;
  result.ResetLocation();
}

// Naked "boolean": the value loaded through its references and made -1 or 0.
const char* LoadNakedBoolean(BVSCompiler& c, BVSTypeInfo& result, const BVSTypeInfo& operand) {
  BVSTypeInfo value(operand);
  while (IsTypedReference(value.TypeObject)) c.LoadReference(value, -1);
  if (const char* m = c.ConvertToNakedBoolean(value)) return m;
  result = value;
  return nullptr;
}

// What the pointer an operand reaches points to, or null. It belongs to the operand's type
// object: a load through the operand's references replaces that object, so it is asked again.
BVSObject* PointeeOf(const BVSTypeInfo& operand) {
  BVSObject* pointer = SkipTypeReferences(operand.TypeObject);
  return IsKind(pointer, BVSKind::kPointer) ? static_cast<BVSReference*>(pointer)->GetTarget() : nullptr;
}

// The innermost element type of an array type (the type itself otherwise).
BVSObject* InnermostElement(BVSObject* type) {
  // Two nested arrays of a class give that class after two steps. An array without an element type
  // is returned as it is, and the step limit ends the walk on a type that contains itself.
  for (int steps = 0; steps < 256 && IsKind(type, BVSKind::kArray); ++steps) {
    BVSObject* element = static_cast<BVSArray*>(type)->GetTemplate();
    if (element == nullptr) break;
    type = element;
  }
  return type;
}

}  // namespace

// Codes here: 0 deselect, 1 boolean, 2 sizeof, 3 typeof, 9 address, 10 dereference. The array
// deselect, code 8, exists for pointers only and ends in the default case.
const char* BVSCompiler::CompileSpecialOperator(BVSTypeInfo& result, const BVSTypeInfo& operand, std::int32_t code) {
  if (operand.TypeObject == nullptr) return kVoidOperand;
  BVSObject* final = SkipTypeReferences(operand.TypeObject);
  if (IsKind(final, BVSKind::kPointer)) return CompilePointerSpecial(result, operand, code);

  BVSClassInfo* info = GetObjectTypeInfo(final);
  // Native classes skip the overload search and go straight to the built-in forms.
  if (info != nullptr && !info->IsNativeClass()) {
    EObjArray<BVSTypeInfo> arguments;
    EPtrObjArray<BVSClassInfo::MemberFunction> candidates;
    const std::int32_t found = info->FindSpecialOperator(candidates, code, arguments, NakedMode != 0);
    if (found != 0 && candidates.GetLength() != 0) {
      return CallOperatorFunction(result, info, operand, candidates.GetAt(0), arguments);
    }
    // Reached with candidates only when the search settled on none of them, so several mean an
    // ambiguity.
    if (candidates.GetLength() > 1) return kSeveralOverloads;
    // With no operator function chosen, boolean on a script class is compiled as a cast, which has
    // its own ways of converting the object.
    if (code == 1) {
      const BVSTypeInfo target(0, new BVSInteger(0, BVSInteger::kBoolean));
      return CompileCast(result, target, operand, 0);
    }
  }

  switch (code) {
    case 0: {
      if (NakedMode) return kNakedDeselect;
      WriteSpecial(*this, kDeleteReference);
      BVSObject* type = operand.TypeObject;
      // A reference qualifies when it is untyped or refers to another reference: it is then a
      // variable that holds an object reference, not the object's own storage.
      bool deletable = IsKind(type, BVSKind::kReference) &&
                       (static_cast<BVSReference*>(type)->GetTarget() == nullptr ||
                        IsKind(static_cast<BVSReference*>(type)->GetTarget(), BVSKind::kReference));
      if (!deletable) {
        // Enumeration values pass too, although their type is no such reference.
        BVSClassInfo* inner = operand.GetInnermostClass();
        deletable = inner != nullptr && (inner->Flags & BVSClassInfo::kEnumeration) != 0;
      }
      if (!deletable) return kNotReference;
      // The result is a plain value of the final type: the flags and references of the operand are
      // dropped.
      BVSTypeInfo value(0, DuplicateTypeObject(final));
      result = value;
      return nullptr;
    }
    case 1: {
      if (NakedMode) return LoadNakedBoolean(*this, result, operand);
      WriteSpecial(*this, kToBoolean);
      BVSTypeInfo checked(operand);
      if (const char* m = CheckBooleanOperand(checked, true)) return m;
      MakeBoolean(result);
      return nullptr;
    }
    case 2: {
      // Naked types have a fixed layout, so their size is known while compiling, even when the
      // operator stands in object code.
      if (NakedMode || (operand.Flags & BVSTypeInfo::kNaked) != 0) {
        std::int32_t size = 0, slots = 0;
        if (const char* m = BVSTypeInfo::GetNakedLayout(final, &size, &slots)) return m;
        if (NakedMode) {
          ReleaseOperandRegisters(operand);
          MakeSizeConstant(result, size);
          result.NarrowConstantRange();
        } else {
          // The operand was already evaluated onto the stack; it is dropped and the size takes its
          // place, so the stack depth stays the same.
          PopValue();
          EmitIntegerConstant(size);
          result.SetTypeObject(new BVSInteger(0, BVSInteger::kFull));
          result.Flags = 0;
          result.ResetLocation();
        }
        return nullptr;
      }
      WriteSpecial(*this, kSizeAtRunTime);
      result.SetTypeObject(new BVSInteger(0, BVSInteger::kFull));
      result.Flags = 0;
      result.ResetLocation();
      return nullptr;
    }
    case 3:
      if (NakedMode) return kNakedTypeof;
      WriteSpecial(*this, kTypeName);
      result.SetTypeObject(new BVSString(L""));
      result.Flags = 0;
      result.ResetLocation();
      return nullptr;
    case 9: {
      BVSTypeInfo x(operand);
      // Leaves one reference at most, so the address taken is that of the final object, not of a
      // variable referring to it.
      while (IsTypedReference(x.TypeObject) && IsTypedReference(static_cast<BVSReference*>(x.TypeObject)->GetTarget())) {
        LoadReference(x, -1);
      }
      // A naked operand in object code skips both tests; elsewhere an operand without a typed
      // reference has no storage to point to.
      if (NakedMode || (x.Flags & BVSTypeInfo::kNaked) == 0) {
        if (!IsTypedReference(x.TypeObject)) return kTemporaryAddress;
        if (IsKind(SkipTypeReferences(x.TypeObject), BVSKind::kArray)) return kArrayAddress;
      }
      if (!NakedMode) EmitAddressOf(0);
      BVSTypeInfo target(x.Flags, DuplicateTypeObject(SkipTypeReferences(x.TypeObject)));
      result.SetPointer(target);
      // In naked mode no instruction is emitted for the address: the operand's location is reused
      // and only its type becomes a pointer.
      CopyStoragePart(result, x);
      return nullptr;
    }
    case 10: return kNotPointerStar;
    default: return kBadSpecial;
  }
}

const char* BVSCompiler::CompilePointerSpecial(BVSTypeInfo& result, const BVSTypeInfo& operand, std::int32_t code) {
  BVSTypeInfo d(operand);
  // Comes before PointeeOf, because resolving may replace the type object that owns the pointee.
  ResolveNakedPointerOperand(d);
  BVSObject* pointee = PointeeOf(d);
  switch (code) {
    case 0: return CompileDeselectPointer(result, d, pointee);
    case 8: return CompileDeselectArrayPointer(result, d, pointee);
    case 1:
      if (NakedMode) return LoadNakedBoolean(*this, result, operand);
      WriteSpecial(*this, kToBoolean);
      MakeBoolean(result);
      return nullptr;
    case 2:
      if (NakedMode) {
        ReleaseOperandRegisters(operand);
      } else {
        PopValue();
        EmitIntegerConstant(8);
      }
      MakeSizeConstant(result, 8);
      return nullptr;
    case 3: return kTypeofPointer;
    case 9: {
      // The address of a reference variable is the address of the pointer it refers to.
      if (NakedMode) {
        while (IsReferenceToReference(d.TypeObject)) LoadReference(d, -1);
      }
      BVSObject* final = SkipTypeReferences(d.TypeObject);
      // A pointer variable has storage, so the result is a pointer to the pointer, no longer
      // marked naked.
      if (IsTypedReference(d.TypeObject)) {
        if (!NakedMode) EmitAddressOf(0);
        result.SetPointer(d);
        result.Flags &= ~BVSTypeInfo::kNaked;
        CopyStoragePart(result, d);
        return nullptr;
      }
      // A function, or a pointer to one, already stands for its address and is returned unchanged.
      if (IsKind(final, kFunctionKind) ||
          (IsKind(final, BVSKind::kPointer) && IsKind(static_cast<BVSReference*>(final)->GetTarget(), kFunctionKind))) {
        result = d;
        return nullptr;
      }
      return kTemporaryAddress;
    }
    case 10: return CompileDereference(result, d);
    default: return kBadSpecial;
  }
}

// Order for naked code: null test, destructor, release of the memory, then the target of the null
// jump. Object code emits the destructor call if needed and leaves the rest to kDeletePointer.
const char* BVSCompiler::CompileDeselectPointer(BVSTypeInfo& result, BVSTypeInfo& d, BVSObject* pointee) {
  std::uint32_t skip = 0;
  bool objectClass = false;
  if (NakedMode) {
    while (IsTypedReference(d.TypeObject)) LoadReference(d, -1);
    // The loads above may have replaced the type object, which makes the pointee passed in stale.
    pointee = PointeeOf(d);
    BVSClassInfo* pointeeClass = pointee != nullptr ? pointee->GetClassInfo() : nullptr;
    if (pointeeClass == nullptr && IsKind(pointee, BVSKind::kByName)) pointeeClass = FindClassInfo(pointee->GetTypeName());
    objectClass = pointeeClass != nullptr && !pointeeClass->IsNaked();
    skip = EmitNakedNullTest(d, false);
  }
  bool freed = false;
  if (IsKind(pointee, BVSKind::kArray)) {
    Warn(kArrayDeselect, FileName.GetText(), LineNumber);
  } else if (BVSClassInfo* destroyed = IsKind(pointee, BVSKind::kByName) ? pointee->GetClassInfo() : nullptr;
             destroyed != nullptr && destroyed->IsNaked() && destroyed->NeedsDestructorCall(true)) {
    if (NakedMode) {
      LoadIntoRegister(AllocTempRegister(), d);
    } else {
      // Works on a copy, since kDeletePointer still needs the pointer on the stack.
      DuplicateValue(0);
      EmitNakedDereference(0);
    }
    // `freed` reports whether the emitted call also released the memory; if so, the call to free
    // below is left out.
    if (const char* m = EmitDeleteCall(destroyed, &freed)) return m;
  }
  if (!NakedMode) {
    WriteSpecial(*this, kDeletePointer);
    result = d;
    return nullptr;
  }
  // Instances of classes that are not naked go to object_delete instead of free. The one argument
  // takes 8 bytes of stack, which EmitAddSP gives back.
  if (objectClass) {
    const std::int32_t reg = AllocTempRegister();
    LoadIntoRegister(reg, d);
    ReportEncoderResult(Output->EmitPush(static_cast<std::uint32_t>(reg)));
    ReportEncoderResult(Output->EmitSyscall(L"object_delete"));
    ReportEncoderResult(Output->EmitAddSP(8));
    ReleaseTempRegister();
  } else if (!freed) {
    LoadIntoRegister(AllocTempRegister(), d);
    EmitNativeCall(L"free", 1);
  }
  // A null pointer lands here, past the destructor and the release.
  PatchBranch(skip);
  ReleaseOperandRegisters(d);
  MakeVoid(result);
  return nullptr;
}

// Naked array blocks start 8 bytes before the first element, with the element count in that space.
// Destruction reads the count, and the release has to start from the block's real beginning.
const char* BVSCompiler::CompileDeselectArrayPointer(BVSTypeInfo& result, BVSTypeInfo& d, BVSObject* pointee) {
  if (NakedMode) {
    while (IsTypedReference(d.TypeObject)) LoadReference(d, -1);
    pointee = PointeeOf(d);
  }
  BVSObject* element = InnermostElement(pointee);
  BVSClassInfo* elementClass = IsKind(element, BVSKind::kByName) ? element->GetClassInfo() : nullptr;
  std::uint32_t skip = 0;
  bool tested = false;
  if (elementClass != nullptr && elementClass->NeedsDestructorCall(true)) {
    if (NakedMode) {
      const std::int32_t address = AllocTempRegister();
      const std::int32_t count = AllocTempRegister();
      LoadIntoRegister(address, d);
      ReportEncoderResult(Output->WriteBackRegisters());
      // The comparison overwrites its register, so it runs in `count`, which is reloaded
      // afterwards, and `address` keeps the pointer.
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(address)));
      ReportEncoderResult(Output->EmitCompareEqual(static_cast<std::uint32_t>(count), BVSExecutionImageCompiler::kZeroRegister));
      ReportEncoderResult(Output->EmitConditionalJump(static_cast<std::uint32_t>(count), 0, &skip));
      tested = true;
      // The element count lies in the 8 bytes before the first element.
      BVSTypeInfo counted(0, new BVSInteger(0, BVSInteger::kFull));
      OperandLocation::SetMemory(counted, address, -1, 0, -8);
      std::int32_t loaded = count;
      EmitLoadOperand(loaded, counted);
      // The load may settle on another register than the one asked for; the count is moved back to
      // where it was reserved.
      if (loaded != count) {
        ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(loaded)));
      }
    } else {
      DuplicateValue(0);
      EmitNakedDereference(0);
      // Index 1 reaches beneath the value just made, to copy the pointer again for finding the
      // count.
      DuplicateValue(1);
      EmitIntegerConstant(8);
      EmitOperate(1);
      EmitNakedDereference(4);
    }
    if (const char* m = EmitArrayDestruction(elementClass)) return m;
  }
  if (!NakedMode) {
    WriteSpecial(*this, kDeletePointer);
    result = d;
    return nullptr;
  }
  // Elements without a destructor have had no null test yet; a second one would overwrite the
  // first jump's patch position in `skip`.
  if (!tested) skip = EmitNakedNullTest(d, true);
  const std::int32_t block = AllocTempRegister();
  LoadIntoRegister(block, d);
  const auto r = static_cast<std::uint32_t>(block);
  // For a first element at address 1008, free receives 1000.
  ReportEncoderResult(Output->EmitAddImmediate(r, r, -8));
  ReportEncoderResult(Output->EmitPush(r));
  ReportEncoderResult(Output->EmitSyscall(L"free"));
  ReportEncoderResult(Output->EmitAddSP(8));
  ReleaseTempRegister();
  ReleaseOperandRegisters(d);
  // The null jump arrives here without having run the deletion, so no register contents cached on
  // the other path may be relied on after this point.
  ReportEncoderResult(Output->WriteBackRegisters());
  Output->SettleRegisterCache();
  PatchBranch(skip);
  MakeVoid(result);
  return nullptr;
}

// Returns the position of the jump, which the caller must hand to PatchBranch. Both temporary
// registers are released before returning, so the caller loads the pointer again.
std::uint32_t BVSCompiler::EmitNakedNullTest(const BVSTypeInfo& pointer, bool keepPointer) {
  // cmp.eq leaves -1 for a null pointer: the jump skips the deletion. With `keepPointer` the
  // test runs on a copy, the way the array form leaves the pointer's register untouched.
  const std::int32_t value = AllocTempRegister();
  const std::int32_t test = keepPointer ? AllocTempRegister() : value;
  LoadIntoRegister(value, pointer);
  // Pending register values are written back before the branch, so memory is current on both
  // paths.
  ReportEncoderResult(Output->WriteBackRegisters());
  if (keepPointer) {
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(test), static_cast<std::uint32_t>(value)));
  }
  ReportEncoderResult(Output->EmitCompareEqual(static_cast<std::uint32_t>(test), BVSExecutionImageCompiler::kZeroRegister));
  std::uint32_t field = 0;
  ReportEncoderResult(Output->EmitConditionalJump(static_cast<std::uint32_t>(test), 0, &field));
  if (keepPointer) ReleaseTempRegister();
  ReleaseTempRegister();
  return field;
}
