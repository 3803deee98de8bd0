// A naked function returning a String: the caller makes a String of its own for the result in
// a frame slot and passes the slot's address; the callee's Return copies its value's text into
// that String. The String lasts to the end of the caller's statement, like any temporary.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/objects/object_support.h"
#include "lindrel/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

namespace {

constexpr char kNoReturnSlot[] = "内部エラー：返り値オブジェクトポインタを取得出来ませんでした";

}  // namespace

void BVSCompiler::PrepareTextReturn(const BVSTypeInfo& declared) {
  // A temporary object: a branch of a conditional operator refuses it as any other.
  ++TemporaryObjectCount;
  if (TrialMode != 0) {
    AllocTempRegister();  // the trial counts the hidden argument's register
    return;
  }
  // The slot is a plain word to the scope (its end destroys nothing there); the statement's
  // end gives the String back.
  const BVSTypeInfo word(0, new BVSInteger(0, BVSInteger::kFull));
  const BVSTypeInfo* slot = AllocateFrameTemporary(ControlNests.GetAt(ControlNests.GetLength() - 1), word, L"<temp>");
  BVSTypeInfo text(declared);
  text.Flags &= ~BVSTypeInfo::kConst;
  if (slot != nullptr) CopyStoragePart(text, *slot);
  if (const char* m = ResultText(DefaultInitializeNakedVariable(text))) RaiseError(m, FileName.GetText(), LineNumber);
  NakedTemporaries.Add(new BVSTypeInfo(text));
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
  BVSObjects::Load64(*this, address, address, 0);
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
