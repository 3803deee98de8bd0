// Return: the value converted to the declared result, then the return instruction of the
// code form (legacy 9 or 18, or the naked epilogue).
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/statements/flow/flow_codes.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace {

constexpr char kNoFunction[] = "Return 文に対応する Function 文が見つかりません。";
constexpr char kLeaveInNaked[] = "naked モードで return leave が指定されています";
constexpr char kValueMissing[] = "返り値が記述されていません。";
constexpr char kVoidReturned[] = "void が Return されています。";
constexpr char kPureReferenceInNaked[] = "naked モードで関数の返り値が純粋 Reference 型です";
constexpr char kLooseReturnInNaked[] = "naked モードでルーズなリターン文です";
constexpr char kReturnRegister[] = "内部エラー：リターン文でレジスタの割り当てが異常です";
constexpr char kReferenceToStatementObject[] = "naked モードで参照型へ変換出来ません";

constexpr std::uint8_t kLeaveReturn = 2;
constexpr std::uint8_t kToValueConversion = 6;

// A Reference with no target, or one whose target is such a Reference.
bool IsPureReference(BVSObject* type) {
  if (type == nullptr || type->GetKind() != BVSKind::kReference) return false;
  BVSObject* target = static_cast<BVSReference*>(type)->GetTarget();
  if (target == nullptr) return true;
  return target->GetKind() == BVSKind::kReference && static_cast<BVSReference*>(target)->GetTarget() == nullptr;
}

// A Reference with a target: the operand names storage (a variable, a parameter, a member).
bool IsNamedStorage(BVSObject* type) {
  return type != nullptr && type->GetKind() == BVSKind::kReference &&
         static_cast<BVSReference*>(type)->GetTarget() != nullptr;
}

// The first object along a Reference chain that is no Reference.
BVSObject* PastReferences(BVSObject* type) {
  for (int guard = 0; type != nullptr && type->GetKind() == BVSKind::kReference && guard < 64; ++guard) {
    type = static_cast<BVSReference*>(type)->GetTarget();
  }
  return type != nullptr && type->GetKind() == BVSKind::kReference ? nullptr : type;
}

}  // namespace

void BVSCompiler::CheckReturnRegister(const BVSTypeInfo& value) {
  if (OperandLocation::ValueRegister(value) != GetTempRegister(0)) {
    ReportError(kReturnRegister, FileName.GetText(), LineNumber);
  }
}

const char* BVSCompiler::ConstructReturnedObject(BVSTypeInfo& value, BVSObject* declared) {
  // The value's address goes into a register; without the class or the hidden "<return>"
  // argument nothing more is written for it.
  AllocOperandRegister(value);
  CheckReturnRegister(value);
  BVSClassInfo* info = GetObjectTypeInfo(declared);
  BVSTypeInfo slot;
  if (info == nullptr || FindLocalVariable(L"<return>", &slot) < 0 || !OperandLocation::IsMemory(slot)) return nullptr;

  // The caller's memory, whose address "<return>" holds, is built from the value by the
  // class's constructor for it (a plain naked class: a copy of its bytes), below the value.
  const std::int32_t level = TempRegisterCount - 1;
  const std::int32_t object = OperandLocation::ValueRegister(value);
  const std::int32_t argument = AllocTempRegister();
  ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(argument), static_cast<std::uint32_t>(object)));
  LoadReturnAddress(slot, object);
  EObjArray<BVSTypeInfo> arguments;
  auto* passed = new BVSTypeInfo(value);
  OperandLocation::SetInRegister(*passed, argument);
  arguments.Add(passed);
  if (const char* m = ConstructObject(info, arguments)) return m;
  FreeTempRegisters(level);
  LoadReturnAddress(slot, AllocTempRegister());
  return nullptr;
}

void BVSCompiler::LoadReturnAddress(const BVSTypeInfo& slot, std::int32_t reg) {
  // The slot holds the address itself (a 64-bit load); the register cache may answer with
  // the register that already holds it.
  std::int32_t loaded = reg;
  const std::int32_t displacement = OperandLocation::Displacement(slot);
  ReportEncoderResult(Output->EncodeMemoryOperand(false, displacement != 0 ? 1 : 0, 0, loaded,
                                                  OperandLocation::BaseRegister(slot), displacement, -1, 0, false));
  if (loaded != reg) {
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(reg), static_cast<std::uint32_t>(loaded)));
  }
}

const char* BVSCompiler::StatementReturn(BVSSourceStream& statement) {
  if (RecordFlowStatement(statement, 36)) return nullptr;
  if (Output == nullptr) return flow::kNoModule;
  const std::int32_t functionIndex = FindFunctionNestIndex();
  if (functionIndex < 0) return kNoFunction;
  const char* refused = CompileReturn(statement, *ControlNests.GetAt(static_cast<std::uint32_t>(functionIndex)));
  if (refused != nullptr) {
    // A refused Return still ends its branch: the author hears of the refusal once, not again
    // as a function without its Return.
    TempRegisterCount = 0;
    MadeResults.clear();
    if (EControlNest* top = InnermostNest()) top->BranchReturned = 1;
  }
  return refused;
}

const char* BVSCompiler::CompileReturn(BVSSourceStream& statement, EControlNest& function) {
  BVSPrototypeInfo* prototype = function.Prototype;
  BVSObject* declared = prototype != nullptr ? prototype->ResultType.TypeObject : nullptr;

  const std::uint32_t start = statement.GetPosition();
  bool leave = false;
  const EWideString word = statement.GetToken();
  if (word.GetLength() == 5 && CompareReservedWord(L"Leave", word.GetText()) == 0) {
    if (NakedMode != 0) return kLeaveInNaked;
    leave = true;
  } else {
    statement.SetPosition(start);
  }

  const bool pureReference = IsPureReference(declared) && (Options & kStrictType) == 0;
  bool valueInRegister = false;
  if (statement.PassSpace()) {
    if (prototype == nullptr) {
      EmitIntegerConstant(0);
      valueInRegister = true;
    } else if (declared == nullptr) {
      // a function without value
    } else if (pureReference && NakedMode == 0) {
      EmitIntegerConstant(0);
    } else {
      return kValueMissing;
    }
  } else {
    BVSTypeInfo value;
    const char* parsed = ParseExpression(value, statement, 0, nullptr);
    if (parsed != nullptr) {
      EndFlowExpression();
      return parsed;
    }
    if (const char* m = TrailingCheck(statement)) return m;
    if (prototype == nullptr) {
      if (value.TypeObject == nullptr) return kVoidReturned;
      AllocOperandRegister(value);
      valueInRegister = true;
    } else if (pureReference) {
      BVSObject* type = value.TypeObject;
      if (type != nullptr && type->GetKind() == BVSKind::kReference &&
          static_cast<BVSReference*>(type)->GetTarget() != nullptr) {
        if (NakedMode != 0) return kPureReferenceInNaked;
        BVSObject* inner = PastReferences(type);
        if (inner != nullptr && (inner->GetKind() == BVSKind::kInteger || inner->GetKind() == BVSKind::kReal ||
                                 inner->GetKind() == BVSKind::kString)) {
          WriteLegacy(BVSLegacy::kOpSpecialOperate, {kToValueConversion});
        }
      }
    } else if (declared != nullptr) {
      if (value.TypeObject == nullptr) return kVoidReturned;
      if (NakedMode == 0 || BVSTypeInfo::IsPrimitiveObject(declared)) {
        // The value leaves as the declared type: Return 5 from a Real function gives 5.0,
        // an Int8 function cuts 300 to 44. A named local or parameter leaves as a copy of
        // its own, made before the frame that owns it goes.
        // An object made for this statement leaves with the address: the caller owns it.
        TakeMadeResult(value);
        // A reference into what the statement still gives back would outlive it.
        if (declared->GetKind() == BVSKind::kReference && BindsStatementObject(0)) return kReferenceToStatementObject;
        BVSTypeInfo result;
        if (const char* m = CompileCast(result, prototype->ResultType, value, 0, 0)) return m;
        // Object code: a pointer named by a local or parameter leaves as a pointer of its own.
        // The frame's end takes the local, and a reference to it would then lead to what it
        // pointed at (a naked object read as the pointer).
        if (NakedMode == 0 && declared->GetKind() == BVSKind::kPointer && IsNamedStorage(value.TypeObject)) {
          WriteLegacy(BVSLegacy::kOpSpecialOperate, {kToValueConversion});
        }
        // Object code: a number of another shape is made a value of the declared type, as
        // a local of that type returned would be.
        if (NakedMode == 0) EmitNumberConversion(declared, value, false);
        if (NakedMode != 0) {
          const bool narrow = MayExceedItsType(result);
          AllocOperandRegister(result);
          if (narrow) NarrowStoredValue(OperandLocation::ValueRegister(result), prototype->ResultType);
          CheckReturnRegister(result);
          valueInRegister = true;
        }
      } else if (declared->GetKind() == BVSKind::kString) {
        if (const char* m = ReturnNakedText(value, prototype->ResultType)) return m;
        valueInRegister = true;
      } else {
        if (const char* m = ConstructReturnedObject(value, declared)) return m;
        valueInRegister = true;
      }
    } else {
      // A function without value: what the expression left is dropped.
      DiscardOperand(value);
    }
  }

  // A local returned as it is goes straight from its slot into the result: the frame's
  // registers end here.
  if (NakedMode != 0 && valueInRegister && TempRegisterCount > 0) {
    ReportEncoderResult(Output->LoadCopyDirectly(static_cast<std::uint32_t>(GetTempRegister(0))));
  }
  EndFlowExpression(NakedMode != 0 && valueInRegister && TempRegisterCount > 0 ? GetTempRegister(0) : -1);
  if (leave || prototype == nullptr) {
    if (NakedMode != 0) return kLooseReturnInNaked;
    WriteLegacy(BVSLegacy::kOpReturn, {leave ? kLeaveReturn : std::uint8_t{0}});
  } else if (NakedMode != 0) {
    const BVSTypeInfo descriptor(prototype->ResultType);
    if (const char* m = EmitFunctionReturn(&descriptor)) return m;
  } else {
    WriteLegacy(BVSLegacy::kOpReturnPlain, {static_cast<std::uint8_t>(declared != nullptr ? 1 : 0)});
  }
  TempRegisterCount = 0;
  Output->SettleRegisterCache();
  FlushFlow();
  if (EControlNest* top = InnermostNest()) top->BranchReturned = 1;
  return nullptr;
}
