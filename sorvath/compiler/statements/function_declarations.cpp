// Functions declared in a namespace: registered when the declaration is read, their bodies
// recorded and compiled when the enclosing body closes, so calls may name later functions.
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/statements/statement_support.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace statements;

namespace {

constexpr uint32_t kNoImplementation = 105;
constexpr uint32_t kImplementationGiven = 106;
constexpr uint32_t kNoFunctionHere = 138;

}  // namespace

// The recorded body of one function: where its text lies and the names it may use.
class LCompiler::DelayImplement : public Object {
 public:
  LStringParser *m_pSource = nullptr;
  uint64_t m_iBegin = 0;
  uint64_t m_iEnd = 0;
  LObjPtr m_pFunction;
  std::vector<LNamespace *> m_vecUsing;
};

void LCompiler::ParseFunctionDeclaration(LStringParser &source, uint32_t modifiers,
                                         const LType &returnType, const char32_t *name,
                                         const std::vector<LNamespace *> &names) {
  LNamespace *scope = nullptr;
  if (m_spContext && m_spContext->m_spNest) {
    scope = dynamic_cast<LNamespace *>(m_spContext->m_spNest->m_pNamespace.Get());
  }
  // Methods come with class bodies; here only functions of a namespace are declared.
  if (scope == nullptr || scope->AsClass() != nullptr || m_pVM == nullptr) {
    OnError(kNoFunctionHere, name, nullptr);
    source.PassStatement();
    return;
  }
  if ((modifiers & LType::modAccessMask) == 0) modifiers |= LType::modPublic;
  modifiers |= LType::modStatic;
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_accMod = modifiers;
  ParseArgumentList(source, *prototype, &names, U")");
  if (m_nPendingError == 0 && !TakeChar(source, U')')) OnError(kParenNotClosed, nullptr, nullptr);
  if (m_nPendingError != 0) source.PassToChars(U")", U":{}");
  prototype->m_typeReturn = ReferenceTypeOf(returnType, false);
  if (source.HasNextToken(U"const")) prototype->m_accMod |= LType::modConst;
  auto code = std::make_shared<LCodeBuffer>();
  prototype->m_spCode = code;
  LClass *cls = m_pVM->GetFunctionClassAs(prototype, nullptr);
  LObjPtr function = LObjPtr::Adopt(new LFunctionObj(cls != nullptr ? cls : m_pVM->m_pFunctionClass, prototype));
  scope->AddFunctionAs(name, static_cast<LFunctionObj *>(function.Get()));
  ParseFunctionImplementation(source, function, names);
}

void LCompiler::ParseFunctionImplementation(LStringParser &source, const LObjPtr &function,
                                            const std::vector<LNamespace *> &names) {
  auto *fn = static_cast<LFunctionObj *>(function.Get());
  const uint32_t modifiers = fn->m_spPrototype ? fn->m_spPrototype->m_accMod : 0;
  if (TakeChar(source, U';')) {
    if ((modifiers & (LType::modAbstract | LType::modNative)) == 0) {
      OnError(kNoImplementation, fn->m_name.c_str(), nullptr);
    }
    return;
  }
  if ((modifiers & LType::modAbstract) != 0) OnError(kImplementationGiven, fn->m_name.c_str(), U"abstract");
  if ((modifiers & LType::modNative) != 0) OnError(kImplementationGiven, fn->m_name.c_str(), U"native");
  if (!HasCodeContext(*this)) {
    source.PassStatement();
    return;
  }
  source.PassSpace();
  auto body = std::make_shared<DelayImplement>();
  body->m_pSource = &source;
  body->m_iBegin = source.m_index;
  source.PassStatement();
  body->m_iEnd = source.m_index;
  body->m_pFunction = function;
  CollectUsingNamespaces(body->m_vecUsing, &names);
  CodeNest *root = m_spContext->m_spNest.get();
  while (root->m_spParent) root = root->m_spParent.get();
  root->m_vecDelayImplements.push_back(std::move(body));
}

void LCompiler::CompileDelayImplements(CodeNest &nest) {
  // Taken first: a body may record bodies of its own in its own root nest.
  std::vector<std::shared_ptr<DelayImplement>> bodies = std::move(nest.m_vecDelayImplements);
  nest.m_vecDelayImplements.clear();
  for (const auto &body : bodies) {
    auto *fn = static_cast<LFunctionObj *>(body->m_pFunction.Get());
    if (fn == nullptr || !fn->m_spPrototype || body->m_pSource == nullptr) continue;
    LStringParser &source = *body->m_pSource;
    const uint64_t savedIndex = source.m_index;
    const uint64_t savedStatement = m_iStatementSource;
    const uint32_t savedPending = m_nPendingError;
    const uint32_t savedDepth = m_nStatementDepth;
    m_nStatementDepth = 0;
    source.m_index = body->m_iBegin;
    const std::shared_ptr<LPrototype> prototype = fn->m_spPrototype;
    std::shared_ptr<LCodeBuffer> code = prototype->m_spCode ? prototype->m_spCode : std::make_shared<LCodeBuffer>();
    prototype->m_spCode = code;
    fn->m_spCode = code;
    fn->m_iEntry = 0;
    auto context = CreateFunctionContext(prototype, code, fn->m_name.c_str(), nestFunction);
    if (context->m_spNest && fn->m_pNamespace != nullptr) context->m_spNest->m_pNamespace = LObjPtr(fn->m_pNamespace);
    m_nPendingError = 0;
    ParseStatement(source, &body->m_vecUsing);
    if (source.m_index != body->m_iEnd) {
      OnError(kBraceNotClosed, nullptr, nullptr);
    }
    FinishFunctionContext(context);
    source.m_index = savedIndex;
    m_iStatementSource = savedStatement;
    m_nPendingError = savedPending;
    m_nStatementDepth = savedDepth;
  }
}

}  // namespace Sorvath
