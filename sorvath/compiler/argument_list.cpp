/*
 * Reads a declared argument list into a prototype: each round takes one type, then an optional
 * name, an optional constant default and a trailing comment, all kept under the same index. A
 * terminator ends the loop and is left unread for the caller. An error also ends it, and the
 * arguments stored before it stay in the prototype.
 */
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

namespace {

constexpr uint32_t kBadName = 57;
constexpr uint32_t kNotSeparated = 79;
constexpr uint32_t kNotConstant = 88;

// With a null list nothing matches, so the argument list then runs to the end of the text.
bool IsTerminator(const char32_t *terminators, char32_t c) {
  if (terminators == nullptr || c == 0) return false;
  for (const char32_t *t = terminators; *t != 0; ++t) {
    if (*t == c) return true;
  }
  return false;
}

}  // namespace

bool LCompiler::IsUserDefinedName(const LString &token) const {
  if (token.GetLength() == 0) return false;
  const char32_t first = token.c_str()[0];
  // Only the first character is tested here: "x1" passes and "1x" does not.
  if (first <= 32 || first == 0xA0 || first == 0xFEFF || (first >= U'0' && first <= U'9') ||
      LStringParser::IsDelimiter(first)) {
    return false;
  }
  return FindReservedWordIndex(token.c_str()) < 0 && FindOperatorIndex(token.c_str()) < 0;
}

void LCompiler::ParseArgumentList(LStringParser &source, LPrototype &prototype,
                                  const std::vector<LNamespace *> *extra, const char32_t *terminators) {
  LNamespace *scope = nullptr;
  if (m_spContext && m_spContext->m_spNest) {
    scope = dynamic_cast<LNamespace *>(m_spContext->m_spNest->m_pNamespace.Get());
  }
  auto *file = dynamic_cast<LSourceFile *>(&source);
  // A comment read before the list would otherwise go to the first argument.
  if (file != nullptr) file->m_strComment = LString();
  // Argument types may name what the declaring scopes declare.
  std::vector<LObjPtr> scopes;
  if (extra != nullptr) {
    for (LNamespace *ns : *extra) scopes.emplace_back(ns);
  }
  auto &types = prototype.m_argList.m_vecArgTypes;
  while (source.SkipSpace()) {
    if (IsTerminator(terminators, source.CurrentChar())) return;
    // The comma is asked for only once an argument is stored, so a type skipped below needs none
    // after it.
    if (!types.empty()) {
      if (source.CurrentChar() != U',') {
        OnError(kNotSeparated, nullptr, nullptr);
        return;
      }
      source.SkipIndex(1);
    }
    LType type;
    if (!source.ParseTypeExpr(type, true, m_pVM, &scopes, 0, true, true)) return;
    if (type.m_type == LType::typeObject && type.m_pClass == nullptr) continue;
    const size_t i = types.size();
    prototype.m_argList.SetArgTypeAt(i, ArgumentTypeOf(type, false));
    if (!type.IsPrimitive() && type.IsStructure()) prototype.m_argList.SetStructureAt(i);
    // An argument may go without a name only where the list ends.
    if (!source.SkipSpace() || IsTerminator(terminators, source.CurrentChar())) {
      prototype.m_vecDefaults.resize(i + 1);
      return;
    }
    LString name;
    const uint64_t before = source.m_index;
    source.NextToken(name);
    if (!IsUserDefinedName(name)) {
      // The refused token is put back, so the caller goes on from it.
      source.m_index = before;
      OnError(kBadName, name.c_str(), nullptr);
      return;
    }
    prototype.m_argList.SetArgNameAt(i, name.c_str());
    prototype.m_vecDefaults.resize(i + 1);
    if (source.HasNextChars(U"=") != 0) {
      // With ")" as terminator the default ends at any of ",)".
      std::u32string stops = U",";
      if (terminators != nullptr) stops += terminators;
      auto value = ParseExpression(source, extra, stops.c_str(), 2);
      // The default is converted first, so the constant kept has the argument's own type.
      value = CastExprTo(std::move(value), types[i], false);
      if (m_nPendingError != 0 || !value) return;
      if (!value->IsConstExpr()) {
        OnError(kNotConstant, nullptr, nullptr);
        return;
      }
      prototype.m_vecDefaults[i] = static_cast<const LValue &>(*value);
    }
    if (scope != nullptr && file != nullptr) {
      source.PassSpaceInLine();
      if (file->m_strComment.GetLength() != 0) {
        types[i].m_pComment = scope->MakeComment(file->m_strComment.c_str());
        // Cleared so that the next argument does not inherit it.
        file->m_strComment = LString();
      }
    }
  }
}

}  // namespace Sorvath
