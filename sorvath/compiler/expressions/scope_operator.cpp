/*
 * Compiles what follows a scope operator: the left operand is turned into a namespace or class, a
 * name or operator function name is read from the source, and that name is looked up there. For a
 * class its own function map is tried first, then its local virtual functions, and last the symbol
 * search that plain namespaces use too. A leading global scope takes the same path, with the
 * global namespace wrapped as the left operand. A scope or name that is not found is reported
 * through OnError and answered with a void expression.
 */
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr uint32_t kNotAScope = 33;
constexpr uint32_t kNotAnOperator = 48;
constexpr uint32_t kNotOverloadable = 50;
constexpr uint32_t kNotAMember = 51;
constexpr uint32_t kNoClosing = 66;

// The value borrows the list: m_pFuncList points at the vector inside the given variation, so that
// variation must stay in place as long as the value is used.
std::shared_ptr<LExprValue> FunctionReference(LFunctionVariation &functions) {
  auto value = MakePooled<LExprValue>();
  value->m_type = LType(LType::typeFunction);
  value->m_exprForm = LExprValue::exprFunction;
  value->m_pFuncList = &functions.m_vecFunctions;
  value->m_bConstExpr = true;
  return value;
}

}  // namespace

// A null namespace is accepted here: it gives an object type without a class and a value word of
// 0.
std::shared_ptr<LExprValue> LCompiler::MakeNamespaceValue(LNamespace *ns) {
  auto value = MakePooled<LExprValue>();
  value->m_type = LType(LType::typeObject, 0, ns != nullptr ? ns->GetClass() : nullptr);
  value->m_exprForm = LExprValue::exprNamespace;
  value->m_pNamespace = LObjPtr(ns);
  value->m_pObject = LObjPtr(ns);
  value->m_value = reinterpret_cast<uintptr_t>(ns);
  value->m_bConstExpr = true;
  return value;
}

// Reads the token after the word operator and builds the name the function is looked up by: an
// overloadable + gives "operator +". tokenFirst only chooses which of the two message arguments
// carries the token when it is no operator.
LString LCompiler::ReadOperatorFunctionName(LStringParser &source, bool &ok, bool tokenFirst) {
  ok = false;
  LString name(U"operator");
  const uint64_t remembered = source.m_index;
  LString token;
  source.NextToken(token);
  const int32_t op = FindOperatorIndex(token.c_str());
  if (op < 0) {
    if (tokenFirst) {
      OnError(kNotAnOperator, token.c_str(), nullptr);
    } else {
      OnError(kNotAnOperator, nullptr, token.c_str());
    }
    // The token is unread, so the caller goes on from where the operator symbol was expected.
    source.m_index = remembered;
    return name;
  }
  const OperatorDesc &row = s_OperatorTable[op];
  if ((row.flags & OperatorDesc::flagOverloadable) == 0) {
    OnError(kNotOverloadable, token.c_str(), nullptr);
    source.m_index = remembered;
    return name;
  }
  name.Append(LString(U" "));
  name.Append(LString(row.symbol));
  if (row.closing != nullptr) {
    if (!source.HasNextToken(row.closing)) {
      OnError(kNoClosing, row.symbol, row.closing);
      source.m_index = remembered;
    }
    name.Append(LString(row.closing));
  }
  ok = true;
  return name;
}

std::shared_ptr<LExprValue> LCompiler::CompileScopeOperator(LStringParser &source,
                                                            std::shared_ptr<LExprValue> left) {
  LNamespace *scope = nullptr;
  if (left && left->m_exprForm == LExprValue::exprNamespace) {
    scope = dynamic_cast<LNamespace *>(left->m_pNamespace.Get());
  } else if (left && left->IsConstExpr() && left->m_exprForm <= LExprValue::exprNamespace &&
             dynamic_cast<LClass *>(left->m_pObject.Get()) != nullptr) {
    scope = static_cast<LClass *>(left->m_pObject.Get());
  } else if (left && left->m_type.m_type >= LType::typeObject) {
    // An ordinary value is scoped by its static type; an object type that names no class falls
    // back to the machine's m_pObjectClass.
    scope = left->m_type.GetClass();
    if (scope == nullptr && m_pVM != nullptr) scope = m_pVM->m_pObjectClass;
  }
  if (scope == nullptr) {
    OnError(kNotAScope, nullptr, nullptr);
    return LExprValue::MakeVoid();
  }
  LString name;
  if (source.NextToken(name) != LStringParser::tokenWord) {
    OnError(kNotAMember, name.c_str(), nullptr);
    return LExprValue::MakeVoid();
  }
  if (name.Text() == U"operator") {
    bool ok = false;
    name = ReadOperatorFunctionName(source, ok);
  }
  if (scope->AsClass() != nullptr) {
    // A class's own functions of the name, all of them.
    auto found = scope->m_mapFunctions.find(name.Text());
    if (found != scope->m_mapFunctions.end() && !found->second.m_vecFunctions.empty()) {
      return FunctionReference(found->second);
    }
    // Methods and operator functions are the class's virtual functions.
    const LClass *cls = scope->AsClass();
    if (const auto *slots = cls->m_vtable.GetLocalFunctionsAs(name.c_str()); slots != nullptr && !slots->empty()) {
      if (auto variation = cls->m_vtable.GetFunctionVariationAs(slots); variation && !variation->m_vecFunctions.empty()) {
        auto value = MakePooled<LExprValue>();
        value->m_type = LType(LType::typeFunction);
        value->m_exprForm = LExprValue::exprFunction;
        // The variation pointer ends with this block, so the value owns a copy of the list, where
        // FunctionReference points into the scope's map.
        value->m_spFuncList = std::make_shared<std::vector<LObjPtr>>(variation->m_vecFunctions);
        value->m_bConstExpr = true;
        return value;
      }
    }
  }
  // Then the scope's own names and those of the namespaces in view.
  std::vector<LNamespace *> list{scope};
  CollectUsingNamespaces(list, nullptr);
  if (auto found = GetSymbolInNamespace(name.c_str(), &source, scope, list)) return found;
  OnError(kNotAMember, name.c_str(), nullptr);
  return LExprValue::MakeVoid();
}

// Without a machine there is no global namespace to search, so the name after the operator is not
// even read.
std::shared_ptr<LExprValue> LCompiler::ParseGlobalScope(LStringParser &source) {
  LNamespace *global = m_pVM != nullptr ? m_pVM->GetGlobal() : nullptr;
  if (global == nullptr) {
    OnError(kNotAScope, nullptr, nullptr);
    return LExprValue::MakeVoid();
  }
  return CompileScopeOperator(source, MakeNamespaceValue(global));
}

}  // namespace Sorvath
