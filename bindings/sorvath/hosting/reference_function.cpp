#include "bindings/sorvath/hosting/reference_function.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

// A variable held by value or an element through a pointer: memory that outlives the run, which
// a pointer keeps. (The function has no locals; a frame slot would end with the run.)
bool DesignatesMemory(const LExprValue &value) {
  return !value.m_bLocalVar &&
         (value.m_exprForm == LExprValue::exprVariable || value.m_exprForm == LExprValue::exprPointerElement);
}

}  // namespace

LFunctionObj *CompileReferenceAsFunc(LVirtualMachine &vm, const char32_t *text, LString *output) {
  LSourceFile source(text != nullptr ? text : U"");
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_typeReturn = LType(LType::typeObject);
  auto code = std::make_shared<LCodeBuffer>();
  LCompilerToReceiveOutput compiler(&vm, &source, [output](const LString &line) {
    if (output != nullptr) output->Append(line);
  });
  LCurrentCompiler current(&compiler);
  auto context = compiler.CreateFunctionContext(prototype, code, nullptr, LCompiler::nestFunction);
  auto value = compiler.ParseExpression(source, nullptr, nullptr, 1);
  if (value && DesignatesMemory(*value)) value = compiler.MakePointerValue(std::move(value));
  if (value) prototype->m_typeReturn = value->m_type;
  if (value) value = compiler.EvaluateToStack(std::move(value));
  if (compiler.m_nErrorCount != 0 || !value) return nullptr;
  const int64_t depth = compiler.GetStackOffset(value.get());
  // As for a return statement: the result register takes its own reference, so none is added.
  const int32_t kind = value->m_type.m_type;
  value.reset();
  const uint64_t freed = compiler.CountFreeAtTop();
  PopEntries(context->m_vecStack, freed);
  compiler.AddCode(opLoadResult, static_cast<int>(depth), 0, kind,
                   static_cast<int32_t>(std::min<uint64_t>(freed, INT32_MAX)));
  compiler.AddCode(opLeaveFunction);
  compiler.AddCode(opReturn);
  if (context->m_spNest) context->m_spNest->m_bFlowEnded = true;
  compiler.FinishFunctionContext(context);
  if (compiler.m_nErrorCount != 0) return nullptr;
  prototype->m_spCode = code;
  LClass *cls = vm.GetFunctionClassAs(prototype, nullptr);
  return new LFunctionObj(cls != nullptr ? cls : vm.m_pFunctionClass, prototype);
}

}  // namespace Sorvath
