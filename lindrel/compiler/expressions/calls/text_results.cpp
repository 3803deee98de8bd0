// A naked function returning a String: the caller makes a String of its own for the result in
// a frame slot and passes the slot's address; the callee's Return copies its value's text into
// that String. The String lasts to the end of the caller's statement (or of the branch that
// made it), as an object an object function made does.
// A text given for a naked function's String parameter is made a String of the statement too:
// the callee takes a String's address, not the characters'.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/objects/object_support.h"
#include "lindrel/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

namespace {

constexpr char kNoReturnSlot[] = "内部エラー：返り値オブジェクトポインタを取得出来ませんでした";
constexpr char kOutsideFunction[] = "naked 関数内部でなければ、一時オブジェクトを生成することは出来ません";

}  // namespace

void BVSCompiler::PrepareTextReturn(const BVSTypeInfo& declared) {
  if (TrialMode != 0) {
    AllocTempRegister();  // the trial counts the hidden argument's register
    return;
  }
  // The slot is a plain word to the scope (its end destroys nothing there). The String is
  // held as a String argument's is: given back at the statement's end, or at the end of the
  // branch of && || ? : that made it.
  const BVSTypeInfo word(0, new BVSInteger(0, BVSInteger::kFull));
  const BVSTypeInfo* slot = AllocateFrameTemporary(ControlNests.GetAt(ControlNests.GetLength() - 1), word, L"<temp>");
  BVSTypeInfo text(declared);
  text.Flags &= ~BVSTypeInfo::kConst;
  if (slot != nullptr) CopyStoragePart(text, *slot);
  if (const char* m = ResultText(DefaultInitializeNakedVariable(text))) RaiseError(m, FileName.GetText(), LineNumber);
  if (slot != nullptr && OperandLocation::IsMemory(*slot)) MadeResults.push_back({BVSTypeInfo(*slot), -1});
  // The callee reads the handle from memory.
  ReportEncoderResult(Output->WriteBackRegisters());
  BVSObjects::EmitMemoryAddress(*this, static_cast<std::uint32_t>(AllocTempRegister()), text);
}

const char* BVSCompiler::ReturnNakedText(BVSTypeInfo& value, const BVSTypeInfo& declared) {
  BVSTypeInfo slot;
  if (FindLocalVariable(L"<return>", &slot) < 0 || !OperandLocation::IsMemory(slot)) return kNoReturnSlot;
  AllocOperandRegister(value);
  CheckReturnRegister(value);
  const std::int32_t level = TempRegisterCount - 1;
  // The caller's String, at the address "<return>" holds; the value's register is copied above
  // it, so that the copy's registers are given back in their order.
  const std::int32_t address = AllocTempRegister();
  LoadReturnAddress(slot, address);
  // The caller's String as a String variable is used: a reference whose register holds the
  // String's own address (the handle in the slot).
  EmitLoadIndirect(address, 0, address, 0, -1);
  BVSTypeInfo string(declared);
  string.Flags &= ~BVSTypeInfo::kConst;
  BVSTypeInfo target;
  target.SetReference(string);
  target.Flags = (string.Flags & ~BVSTypeInfo::kConstant) | BVSTypeInfo::kNaked;
  OperandLocation::SetInRegister(target, address);
  BVSTypeInfo moved(value);
  const std::int32_t copy = AllocTempRegister();
  ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(copy),
                                       static_cast<std::uint32_t>(OperandLocation::ValueRegister(value))));
  moved.ResetLocation();
  OperandLocation::SetInRegister(moved, copy);
  BVSTypeInfo stored;
  if (const char* m = StoreNakedString(stored, target, moved, -1)) return m;
  FreeTempRegisters(level);
  LoadReturnAddress(slot, AllocTempRegister());
  return nullptr;
}

const char* BVSCompiler::MakeTextArgument(BVSTypeInfo& converted, const BVSTypeInfo& target, const BVSTypeInfo& text) {
  // A trial's code is thrown away: the text stands in for the String.
  if (TrialMode != 0) {
    converted = text;
    return nullptr;
  }
  const std::int32_t function = FindFunctionNestIndex();
  if (function < 0 || ControlNests.GetAt(static_cast<std::uint32_t>(function))->FrameImage != Output) {
    return kOutsideFunction;
  }
  // The String is held as an object function's result is (made_results.cpp): given back at the
  // statement's end, or at the end of the branch of && || ? : that made it.
  const BVSTypeInfo word(0, new BVSInteger(0, BVSInteger::kFull));
  const BVSTypeInfo* slot = AllocateFrameTemporary(ControlNests.GetAt(ControlNests.GetLength() - 1), word, L"<temp>");
  if (slot == nullptr || !OperandLocation::IsMemory(*slot)) return kOutsideFunction;
  BVSTypeInfo made(0, DuplicateTypeObject(SkipTypeReferences(target.TypeObject)));
  CopyStoragePart(made, *slot);
  if (const char* m = ResultText(DefaultInitializeNakedVariable(made))) return m;
  MadeResults.push_back({BVSTypeInfo(*slot), -1});
  // The text is copied in; the text's register lies below the copy's and is given back last.
  BVSTypeInfo characters(text);
  while (IsTypedReference(characters.TypeObject)) LoadReference(characters, -1);
  AllocOperandRegister(characters);
  std::int32_t string = AllocTempRegister();
  const std::int32_t wanted = string;
  EmitLoadOperand(string, *slot);
  if (string != wanted) {
    ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(wanted), static_cast<std::uint32_t>(string)));
  }
  const auto source = static_cast<std::uint32_t>(AllocTempRegister());
  const auto length = static_cast<std::uint32_t>(AllocTempRegister());
  ReportEncoderResult(Output->EmitMove(source, static_cast<std::uint32_t>(OperandLocation::ValueRegister(characters))));
  ReportEncoderResult(Output->EmitMoveImmediate(length, -1));
  EmitNativeCall(L"String_SetString", 3);
  ReleaseOperandRegisters(characters);
  // Passed as a String variable is: its slot holds the String's address.
  BVSTypeInfo variable(BVSTypeInfo::kNaked,
                       MakeTypeReferenceToReference(MakeTypeReference(DuplicateTypeObject(made.TypeObject))));
  CopyStoragePart(variable, made);
  return CompileCast(converted, target, variable, ConvertObjectPointerArgument, 0);
}
