// Objects that object functions make for naked code: a String, an object or a reference that
// comes back from an object call is moved into the heap for its naked caller, which holds only
// its address. The statement that called gives it back at its end, unless a variable or a
// Return takes the address; a branch of a conditional operator gives back what it made itself,
// since the other path never made it. A reference is not bound to what such a statement holds.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/objects/object_support.h"
#include "lindrel/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

void BVSCompiler::HoldMadeResult(BVSTypeInfo& result) {
  // A trial's code is thrown away; only a function's own code has its frame to keep the
  // address in (not a global's initialiser).
  if (NakedMode == 0 || TrialMode != 0) return;
  const std::int32_t function = FindFunctionNestIndex();
  if (function < 0 || ControlNests.GetAt(static_cast<std::uint32_t>(function))->FrameImage != Output) return;
  EControlNest* scope = ControlNests.GetAt(ControlNests.GetLength() - 1);
  // A plain word: the slot is nothing the scope's end destroys.
  const BVSTypeInfo word(0, new BVSInteger(0, BVSInteger::kFull));
  const BVSTypeInfo* slot = AllocateFrameTemporary(scope, word, L"<temp>");
  if (slot == nullptr || !OperandLocation::IsMemory(*slot)) return;
  const std::int32_t reg = OperandLocation::ValueRegister(result);
  EmitStore(reg, *slot, 0, false);
  MadeResults.push_back({BVSTypeInfo(*slot), reg});
  result.Flags |= kMadeResult;
}

void BVSCompiler::TakeMadeResult(const BVSTypeInfo& value) {
  if ((value.Flags & kMadeResult) == 0 || !OperandLocation::InRegister(value)) return;
  const std::int32_t reg = OperandLocation::ValueRegister(value);
  for (std::size_t i = MadeResults.size(); i-- > 0;) {
    if (MadeResults[i].reg != reg) continue;
    MadeResults.erase(MadeResults.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void BVSCompiler::ReleaseMadeResults(std::size_t from, std::int32_t preserve) {
  if (NakedMode == 0 || from >= MadeResults.size()) return;
  const BVSObjects::PreservedRegister kept(*this, preserve);
  for (std::size_t i = MadeResults.size(); i-- > from;) {
    // The slot is read as the variable it is: the register cache may still hold its value.
    const std::int32_t reg = AllocTempRegister();
    std::int32_t loaded = reg;
    EmitLoadOperand(loaded, MadeResults[i].slot);
    ReportEncoderResult(Output->EmitPush(static_cast<std::uint32_t>(loaded)));
    ReleaseTempRegister();
    ReportEncoderResult(Output->EmitSyscall(L"object_delete"));
    ReportEncoderResult(Output->EmitAddSP(8));
  }
  MadeResults.resize(from);
}

bool BVSCompiler::BindsStatementObject(std::size_t from) const {
  // What the value lies in cannot be told once a call handed it back (a naked function may
  // return a reference to its argument): any object made from `from` on may hold it.
  return NakedMode != 0 && MadeResults.size() > from;
}
