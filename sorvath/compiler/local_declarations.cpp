#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/reserved_words.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kNamesCollide = 27;
constexpr uint32_t kBadName = 57;
constexpr uint32_t kFetchAddrType = 113;
constexpr uint32_t kNoSemicolon = 127;
constexpr uint32_t kNotFound = 129;
constexpr uint32_t kNoProcedureHere = 139;
constexpr uint32_t kShadowed = 170;
constexpr uint32_t kLocalModifier = 171;
constexpr uint32_t kLocalStorage = 172;
constexpr int kFirstModifierWord = 33;
constexpr int kLastModifierWord = 43;

// A word and then an assignment or a step ("x = 1", "n += 2", "i++"), the most of a body's
// statements, starts no declaration whatever the word names: a type read from it would end
// before such an operator, and an operator is no declarator. No type lookup is needed.
bool IsWordThenAssignment(LStringParser &source) {
  static constexpr std::u32string_view kOperators[] = {U"=",  U"+=", U"-=", U"/=", U"%=",
                                                       U"&=", U"|=", U"^=", U"++", U"--"};
  const uint64_t start = source.m_index;
  std::u32string_view token;
  bool result = false;
  if (source.NextTokenView(token) == LStringParser::tokenWord &&
      source.NextTokenView(token) == LStringParser::tokenPunct) {
    for (const std::u32string_view op : kOperators) result = result || token == op;
  }
  source.m_index = start;
  return result;
}

bool HasCode(const LCompiler &compiler) {
  return compiler.m_spContext && compiler.m_spContext->m_spCode && compiler.m_spContext->m_spNest;
}

}  // namespace

void LCompiler::ExpectSemicolon(LStringParser &source) {
  if (source.SkipSpace() && source.CurrentChar() == U';') {
    source.SkipIndex(1);
    return;
  }
  OnError(kNoSemicolon, nullptr, nullptr);
  source.PassToChars(U";", U"}");
}

uint32_t LCompiler::ParseModifiers(LStringParser &source, uint32_t flags, uint32_t excluded) {
  while (source.SkipSpace()) {
    const uint64_t before = source.m_index;
    LString token;
    source.NextToken(token);
    const int32_t word = FindReservedWordIndex(token.c_str());
    const uint32_t bits = word >= kFirstModifierWord && word <= kLastModifierWord
                              ? static_cast<uint32_t>(s_ReservedWords[word].value) & ~excluded
                              : 0;
    if (bits == 0) {
      source.m_index = before;
      break;
    }
    flags |= bits;
  }
  return flags;
}

void LCompiler::CheckLocalVarModifiers(const char32_t *name, const LType &type) {
  if ((type.m_accMod & LType::modDeclarationMask) != 0) {
    OnWarning(kLocalModifier, 3, name, type.GetTypeName().c_str());
  }
  if (type.m_type > LType::typeDouble && type.m_type != LType::typePointer &&
      (type.m_accMod & LType::modFetchAddr) != 0 && !type.IsPointer()) {
    OnError(kFetchAddrType, name, type.GetTypeName().c_str());
  }
}

bool LCompiler::CheckLocalVarName(const char32_t *name, const LType &type) {
  if (!HasCode(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    return false;
  }
  const CodeNest &nest = *m_spContext->m_spNest;
  if (nest.m_spLocals && nest.m_spLocals->m_mapNames.count(name) != 0) {
    OnError(kNamesCollide, name, nullptr);
    return false;
  }
  for (const CodeNest *outer = nest.m_spParent.get(); outer != nullptr; outer = outer->m_spParent.get()) {
    if (outer->m_spLocals && outer->m_spLocals->m_mapNames.count(name) != 0) {
      OnWarning(kShadowed, 3, name, nullptr);
      break;
    }
  }
  CheckLocalVarModifiers(name, type);
  return true;
}

std::shared_ptr<LLocalVar> LCompiler::DeclareLocalVar(const char32_t *name, const LType &type) {
  FlushFreeStack();
  if (!m_spContext || !m_spContext->m_spNest) return nullptr;
  CodeNest &nest = *m_spContext->m_spNest;
  const uint64_t before = nest.m_spLocals ? nest.m_spLocals->m_nSlots : 0;
  std::shared_ptr<LLocalVar> var;
  if (CheckLocalVarName(name, type)) {
    auto locals = nest.GetLocalVarArray();
    var = locals->AllocVar(type);
    locals->AddVarName(name, *var);
  }
  if (!HasCode(*this)) {
    OnError(kNoProcedureHere, nullptr, nullptr);
    return var;
  }
  const uint64_t after = nest.m_spLocals ? nest.m_spLocals->m_nSlots : 0;
  if (after > before) AddCode(opAllocLocals, 0, 0, 0, static_cast<int32_t>(after - before));
  if (var && (var->m_storage == LLocalVar::storageObject || var->m_storage == LLocalVar::storagePointer)) {
    const int64_t link = var->m_iSlot + 1;
    AddCode(opLinkLocalObject, 0, 0, 0, 0, &link);
  }
  if (var && (type.IsDataArray() || type.IsStructure())) {
    OnWarning(kLocalStorage, 4, name, type.GetTypeName().c_str());
  }
  return var;
}

void LCompiler::ParseDeclarationOrExpression(LStringParser &source,
                                             const std::vector<LNamespace *> &names) {
  if (!source.SkipSpace()) return;
  if (source.CurrentChar() == U';') {
    source.SkipIndex(1);
    return;
  }
  const uint64_t start = source.m_index;
  // No constructor starts so either.
  if (IsWordThenAssignment(source)) {
    ParseExpressionStatement(source, names);
    return;
  }
  if (ParseConstructorDeclaration(source, 0, names)) return;
  ReusedLists<LObjPtr>::Lease scopesLease(m_scopeLists);
  std::vector<LObjPtr> &scopes = scopesLease.List();
  for (LNamespace *ns : names) scopes.emplace_back(ns);
  LType type;
  if (source.ParseTypeExpr(type, false, m_pVM, &scopes, 0, true, true)) {
    const uint64_t afterType = source.m_index;
    std::u32string_view token;
    source.NextTokenView(token);
    // "T operator + (...)" declares an operator function, though "operator" is a reserved word.
    const bool declarator = !token.empty() && FindOperatorIndex(token) < 0 && FindReservedWordIndex(token) < 0;
    if (declarator || token == U"operator") {
      source.m_index = afterType;
      ParseDeclarators(source, 0, type, names);
      return;
    }
  }
  source.m_index = start;
  ParseExpressionStatement(source, names);
}

void LCompiler::ParseExpressionStatement(LStringParser &source, const std::vector<LNamespace *> &names) {
  auto value = ParseExpression(source, &names, U";", 1);
  value.reset();
  FlushFreeStack();
  if (m_nPendingError != 0 && !(source.SkipSpace() && source.CurrentChar() == U';')) {
    source.PassToChars(U";", U"}");
    if (source.CurrentChar() == U';') source.SkipIndex(1);
    return;
  }
  ExpectSemicolon(source);
}

}  // namespace Sorvath
