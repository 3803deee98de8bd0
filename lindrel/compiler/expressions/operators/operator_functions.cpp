// Binary and comparison operators written in Lindrel: the operator function is called as a
// member function of the left operand with the right operand as its one argument.
#include "lindrel/compiler/expressions/calls/call_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"

using namespace BVSExpressions;

const char* BVSCompiler::CallBinaryOperatorFunction(BVSTypeInfo& result, BVSClassInfo* info, const BVSTypeInfo& left,
                                                    const BVSTypeInfo& right, BVSClassInfo::MemberFunction* function) {
  result = function->ResultType;
  EObjArray<BVSTypeInfo> fitted;
  fitted.Add(new BVSTypeInfo(left));
  fitted.Add(new BVSTypeInfo(right));
  std::int32_t count = 1;
  if (NakedMode) {
    if (const char* m = FitNakedCallArguments(function, fitted, &count)) return m;
  }
  EObjArray<BVSTypeInfo> arguments;
  if (NakedMode) {
    arguments.Add(new BVSTypeInfo(*fitted.GetAt(1)));
  } else {
    // A naked operator takes its operand from object code as a call's argument.
    BVSTypeInfo passed;
    if (const char* m = BVSCalls::ConvertForNakedParameter(*this, *function, 0, right, passed)) return m;
    arguments.Add(new BVSTypeInfo(static_cast<BVSTypeInfo&&>(passed)));
  }
  const char* m = EmitMemberFunctionCall(info, *fitted.GetAt(0), function, arguments, count, 0, false);
  if (NakedMode) FinishNakedOperatorCall(result, function, {&right, &left});
  return m;
}

bool BVSCompiler::TakeInheritedNativeOperand(const char*& failure, BVSClassInfo* info, const BVSTypeInfo& left,
                                             const BVSClassInfo::MemberFunction* function) {
  failure = nullptr;
  // The native operator is no function of its own to call: the operation runs on the part.
  if (NakedMode || info == nullptr || info->IsNativeClass() || function == nullptr ||
      function->DefiningClass.GetLength() == 0 || function->DefiningClass == info->FullName) {
    return false;
  }
  BVSClassInfo* declaring = FindClassInfo(function->DefiningClass.GetText());
  BVSClassInfo::CastInfo* entry =
      declaring != nullptr && declaring->IsNativeClass() ? info->FindCastInfo(declaring->FullName.GetText()) : nullptr;
  if (entry == nullptr) return false;
  EmitSwap(1);
  BVSTypeInfo part;
  failure = CastToParentClass(part, *entry, info, left, 0);
  if (failure == nullptr) EmitSwap(1);
  return true;
}

const char* BVSCompiler::TakeNativePartOfRight(BVSClassInfo* native, const BVSTypeInfo& right) {
  if (NakedMode || native == nullptr || !native->IsNativeClass()) return nullptr;
  BVSClassInfo* source = GetObjectTypeInfo(SkipTypeReferences(right.TypeObject));
  // Enumerations are numbers already; a native value is its own part.
  if (source == nullptr || source == native || source->IsNativeClass() || source->IsIntegerClass() ||
      source->IsRealClass()) {
    return nullptr;
  }
  BVSClassInfo::CastInfo* entry = source->FindCastInfo(native->FullName.GetText());
  if (entry == nullptr) return nullptr;
  BVSTypeInfo part;
  return CastToParentClass(part, *entry, source, right, 0);
}
