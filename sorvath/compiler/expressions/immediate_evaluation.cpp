/*
 * Compiles one expression with a compiler and a context that live for a single call, and returns
 * its type together with its value if it is constant.
 */
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

namespace {

// Makes a context the thread's current one for a scope; the previous one returns on every path.
class CurrentContext {
 public:
  explicit CurrentContext(LContext *context) : m_pSaved(LContext::t_pCurrent) {
    LContext::t_pCurrent = context;
  }
  ~CurrentContext() { LContext::t_pCurrent = m_pSaved; }
  CurrentContext(const CurrentContext &) = delete;
  CurrentContext &operator=(const CurrentContext &) = delete;

 private:
  LContext *m_pSaved;
};

}  // namespace

LValue LCompiler::EvaluateExpression(LStringParser &source, LVirtualMachine *vm,
                                     const std::vector<LNamespace *> *extra,
                                     const char32_t *terminators, int priority) {
  LValue result;
  LCompiler compiler(vm, &source);
  LCurrentCompiler current(&compiler);
  LContext context(vm, 256);
  // Declared after the context, so it is destroyed first: the thread's previous context is current
  // again before the temporary one goes away.
  CurrentContext running(&context);
  std::shared_ptr<LExprValue> value = compiler.ParseExpression(source, extra, terminators, priority);
  if (value) value = compiler.LoadReferenceValue(std::move(value));
  // A failed expression gives a default-constructed LValue; the error itself is not part of the
  // result.
  if (!value || compiler.m_nPendingError != 0) return result;
  result.m_type = value->m_type;
  // For 2 + 3 folded to a constant, the value 5 is copied along with its type. An expression known
  // only at run time leaves just the type filled in.
  if (value->IsConstExpr()) {
    result.m_value = value->m_value;
    result.m_pObject = value->m_pObject;
  }
  return result;
}

int64_t LCompiler::EvaluateExpressionAsInteger(LStringParser &source, LVirtualMachine *vm,
                                               const std::vector<LNamespace *> *extra,
                                               const char32_t *terminators, int priority) {
  const LValue value = EvaluateExpression(source, vm, extra, terminators, priority);
  return value.AsInteger(0);
}

}  // namespace Sorvath
