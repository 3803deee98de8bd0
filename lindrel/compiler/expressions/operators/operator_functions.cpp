// Binary and comparison operators written in Lindrel: the operator function is called as a
// member function of the left operand with the right operand as its one argument.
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
  arguments.Add(new BVSTypeInfo(*fitted.GetAt(1)));
  const char* m = EmitMemberFunctionCall(info, *fitted.GetAt(0), function, arguments, count, 0, false);
  if (NakedMode) FinishNakedOperatorCall(result, function, {&right, &left});
  return m;
}
