// Arguments with default values and the extends clauses of classes. How a finished child is
// tied to its parent is part of the finishing pass.
#include "rxs2/compiler/rxs_expression_node.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs2/vm/rxs_code_format.h"

namespace RXS {

void tRXSInterCodeContext::DeclareArgument(const char16_t *name, tRXSExpressionNode *defaultValue) {
  Scopes.Declare(name);
  if (defaultValue) {
    // An argument that is void when the call starts (not passed, or passed as void) takes
    // the default; any other value, 0 among them, stays.
    const int32_t x = -(ReservedRegisterCount + 1 + ArgumentCount);
    const int32_t position = defaultValue->Position;
    EmitWord(VM_CDEQ, position);
    EmitWord(RegisterWord(x), -1);
    EmitWord(RegisterWord(kResultRegister), -1);
    int32_t skip = EmitJump(VM_JNF, position);
    int32_t counter = FirstTempRegister;
    int32_t v = GenerateExpression(counter, defaultValue, 1);
    EmitWord(VM_CP, position);
    EmitWord(RegisterWord(x), -1);
    EmitWord(RegisterWord(v), -1);
    RaiseMaxTempRegister(counter - 1);
    PatchJumpToHere(skip);
  }
  ++ArgumentCount;
}

void tRXSInterCodeContext::AddSuperClass(tRXSExpressionNode *expression, bool isOnly) {
  const int32_t position = expression ? expression->Position : -1;
  int32_t counter = FirstTempRegister;
  int32_t g = GenerateExpression(counter, expression, 1);
  RaiseMaxTempRegister(counter - 1);
  // The super class runs as a function on the instance being built.
  EmitWord(VM_CHGTHIS, position);
  EmitWord(RegisterWord(g), -1);
  EmitWord(RegisterWord(kThisRegister), -1);
  EmitWord(VM_CALL, position);
  EmitWord(RegisterWord(kResultRegister), -1);
  EmitWord(RegisterWord(g), -1);
  EmitWord(0, -1);
  // With several extends clauses super names none of them.
  if (isOnly) SuperClassNode = expression;
  RegistrationPoint = CodeLength();

  if (!SuperClassProxy)
    SuperClassProxy = new tRXSInterCodeContext(this, HasContextName ? ContextName.c_str() : nullptr, OwnerBlock,
                                               kContextSuperClassGetter);
  tRXSInterCodeContext &proxy = *SuperClassProxy;
  proxy.SuperClassRoutines.push_back(proxy.CodeLength());
  int32_t proxyCounter = proxy.FirstTempRegister;
  int32_t o = proxy.GenerateExpression(proxyCounter, expression, 1);
  proxy.EmitWord(VM_SRV, position);
  proxy.EmitWord(RegisterWord(o), -1);
  proxy.EmitWord(VM_RET, -1);
  proxy.RaiseMaxTempRegister(proxyCounter - 1);
}

}  // namespace RXS
