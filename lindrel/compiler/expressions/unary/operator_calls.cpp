// Operator member functions of script classes called on an operand: the one-operand operators,
// conversion operators and "operator []".
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/calls/call_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/references/bvs_reference.h"

using namespace BVSExpressions;

// Compiles a call to an operator function of a script class. Both callers take the result type
// from the function and, in naked mode, load through nested references first, so the call gets the
// object's own storage. Outside naked mode the work ends once EmitMemberFunctionCall has emitted
// the call. In naked mode FinishNakedOperatorCall must follow it: it gives up the operands'
// temporary registers and leaves a non-void value in a single one. The shared state is the count
// of live temporary registers.
const char* BVSCompiler::CallOperatorFunction(BVSTypeInfo& result, BVSClassInfo* info, const BVSTypeInfo& operand,
                                              BVSClassInfo::MemberFunction* function,
                                              EObjArray<BVSTypeInfo>& arguments, std::uint32_t access) {
  result = function->ResultType;
  BVSTypeInfo object(operand);
  std::int32_t count = 0;
  if (NakedMode) {
    while (IsTypedReference(object.TypeObject) &&
           IsTypedReference(static_cast<BVSReference*>(object.TypeObject)->GetTarget())) {
      LoadReference(object, -1);
    }
    EObjArray<BVSTypeInfo> fitted;
    fitted.Add(new BVSTypeInfo(object));
    if (const char* m = FitNakedCallArguments(function, fitted, &count)) return m;
    object = *fitted.GetAt(0);
  }
  const char* m = EmitMemberFunctionCall(info, object, function, arguments, count, access, false);
  if (!NakedMode) return m;
  FinishNakedOperatorCall(result, function, {&operand});
  return m;
}

// The caller has already chosen `function`. In naked mode both operands move to fresh registers,
// `self` before `key`; otherwise they keep their places and only the index is converted.
const char* BVSCompiler::CallIndexOperator(BVSTypeInfo& dest, BVSClassInfo* info, const BVSTypeInfo& container,
                                           const BVSTypeInfo& index, BVSClassInfo::MemberFunction* function) {
  dest = function->ResultType;
  BVSTypeInfo object(container);
  if (NakedMode) {
    // Stops at the last typed reference: a reference to a reference to T takes one load, a plain
    // reference to T none.
    while (IsTypedReference(object.TypeObject) &&
           IsTypedReference(static_cast<BVSReference*>(object.TypeObject)->GetTarget())) {
      LoadReference(object, -1);
    }
  }
  BVSTypeInfo self(object), key(index);
  if (NakedMode) {
    const std::int32_t selfRegister = AllocTempRegister();
    LoadIntoRegister(selfRegister, object);
    self.ResetLocation();
    OperandLocation::SetInRegister(self, selfRegister);
    const std::int32_t keyRegister = AllocTempRegister();
    LoadIntoRegister(keyRegister, index);
    key.ResetLocation();
    OperandLocation::SetInRegister(key, keyRegister);
  }
  EObjArray<BVSTypeInfo> arguments;
  if (NakedMode) {
    arguments.Add(new BVSTypeInfo(key));
  } else {
    // A naked operator takes its index from object code as a call's argument.
    BVSTypeInfo passed;
    if (const char* m = BVSCalls::ConvertForNakedParameter(*this, *function, 0, key, passed)) return m;
    arguments.Add(new BVSTypeInfo(static_cast<BVSTypeInfo&&>(passed)));
  }
  const char* m = EmitMemberFunctionCall(info, self, function, arguments, 1, 0, false);
  if (!NakedMode) return m;
  // The key goes first because its register was allocated last.
  FinishNakedOperatorCall(dest, function, {&key, &self});
  return m;
}

void BVSCompiler::FinishNakedOperatorCall(BVSTypeInfo& result, const BVSPrototypeInfo* function,
                                          std::initializer_list<const BVSTypeInfo*> operands) {
  // The value comes back in the top register; the operands' registers go below it.
  const std::int32_t live = TempRegisterCount;
  // Must be read before the release below, which changes what counts as the top register.
  const std::int32_t returned = live > 0 ? GetTempRegister(0) : -1;
  for (const BVSTypeInfo* operand : operands) ReleaseOperandRegisters(*operand);
  if (function->ResultType.TypeObject == nullptr) return;
  // With two operand registers live and the value in the upper one, both are released, one is
  // allocated again and the value moves down into it. If the count did not change, the operands
  // held no temporary registers and the value stays where it is.
  if (TempRegisterCount != live) {
    const std::int32_t top = AllocTempRegister();
    if (returned >= 0 && returned != top) {
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(returned)));
    }
  }
  SetCallResult(result, function);
}
