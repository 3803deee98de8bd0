// The value a local variable starts with, compiled into the body at its declaration.
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

namespace {

constexpr uint32_t kInitialListSyntax = 39;

bool IsListType(const LType &type) {
  return type.m_type == LType::typeDataArray || type.m_type == LType::typeStructure ||
         (type.m_type == LType::typeObject && (type.IsDataArray() || type.IsStructure()));
}

}  // namespace

void LCompiler::ParseInitialValue(LStringParser &source, const std::shared_ptr<LExprValue> &target,
                                  const std::vector<LNamespace *> &names, const char32_t *terminators) {
  if (!target) return;
  if (IsListType(target->m_type)) {
    // Element and member lists are written through pointers into the local's storage, which
    // the code generator does not make yet.
    OnError(kInitialListSyntax, nullptr, nullptr);
    source.PassToChars(nullptr, terminators);
    return;
  }
  auto value = ParseExpression(source, &names, terminators, 1);
  if (m_nPendingError == 0) value = CastExprTo(std::move(value), target->m_type, false);
  if (m_nPendingError != 0 || !value) {
    source.PassToChars(nullptr, terminators);
    return;
  }
  const bool folds = (target->m_type.m_accMod & LType::modConst) != 0 && value->IsConstExpr() &&
                     target->m_type.IsPrimitive();
  const LValue constant = *value;
  StoreValue(target, std::move(value), true);
  FlushFreeStack();
  if (folds && m_nPendingError == 0) {
    // Later uses fold to the constant; the slot still holds it for code that reads it.
    const uint32_t flags = target->m_type.m_accMod;
    target->m_type = constant.m_type;
    target->m_type.m_accMod |= flags & LType::modConst;
    target->m_value = constant.m_value;
    target->m_pObject = constant.m_pObject;
    target->m_bConstExpr = true;
  }
}

}  // namespace Sorvath
