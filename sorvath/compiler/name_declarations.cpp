// Statements that declare names from values and types: "auto" variables, enumerations, type
// aliases and the namespaces a nest searches.
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_enumerative_class.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr uint32_t kTypeTwice = 30;
constexpr uint32_t kSyntaxError = 31;
constexpr uint32_t kReservedWordSyntax = 32;
constexpr uint32_t kBadInitialValue = 39;
constexpr uint32_t kEnumeratorNoValue = 41;
constexpr uint32_t kEnumeratorNotConstant = 42;
constexpr uint32_t kAutoWithoutValue = 43;
constexpr uint32_t kNotConstantValue = 45;
constexpr uint32_t kNoScopeHere = 46;
constexpr uint32_t kBadUserName = 57;
constexpr uint32_t kBraceUnclosed = 62;
constexpr uint32_t kAngleUnclosed = 63;
constexpr uint32_t kSemicolonMissing = 127;
constexpr uint32_t kTextMissing = 129;
constexpr uint32_t kNoProcedureHere = 139;
constexpr uint32_t kEnumeratorModifiers = LType::modPublic | LType::modStatic | LType::modConst;

LNamespace *NestScope(const LCompiler &compiler) {
  if (!compiler.m_spContext || !compiler.m_spContext->m_spNest) return nullptr;
  return dynamic_cast<LNamespace *>(compiler.m_spContext->m_spNest->m_pNamespace.Get());
}

void SkipStatementText(LStringParser &source) { source.PassToChars(U";", U"}"); }

// After a refused name: ";" ends at once, "{" skips its group, anything else to ";".
void SkipAfterBadName(LStringParser &source, const LString &token) {
  if (token.Text() == U";") return;
  if (token.Text() == U"{") {
    source.PassToChars(U"};", nullptr);
  } else {
    source.PassToChars(U";", nullptr);
  }
}

}  // namespace

void LCompiler::ParseAutoDeclaration(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  LString name;
  source.NextToken(name);
  if (!IsUserDefinedName(name)) {
    OnError(kBadUserName, name.c_str(), nullptr);
    if (name.Text() != U";") SkipStatementText(source);
    return;
  }
  if (source.HasNextChars(U"=") == 0) {
    OnError(kAutoWithoutValue, name.c_str(), nullptr);
    SkipStatementText(source);
    return;
  }
  auto value = EvaluateOperand(ParseExpression(source, &names, U";", 1));
  if (source.HasNextChars(U";") == 0) {
    OnError(kSemicolonMissing, nullptr, nullptr);
    SkipStatementText(source);
  }
  if (m_nPendingError != 0 || !value) return;
  if (LNamespace *scope = NestScope(*this)) {
    if (!value->IsConstExpr()) {
      OnError(kNotConstantValue, name.c_str(), nullptr);
      return;
    }
    LType type = value->m_type;
    type.m_accMod = ApplyDefaultModifiers(type.m_accMod & ~static_cast<uint32_t>(LType::modAccessMask));
    if (m_strComment.GetLength() != 0) {
      type.m_pComment = scope->MakeComment(m_strComment.c_str());
      m_strComment = LString();
      SpendSourceComment();
    }
    DeclareVariableWithValue(scope, type, name.c_str(), value);
    return;
  }
  if (m_spContext && m_spContext->m_spCode && m_spContext->m_spNest) {
    DeclareLocalVarOfValue(name, value);
    return;
  }
  OnError(kNoProcedureHere, nullptr, nullptr);
}

void LCompiler::ParseEnumDeclaration(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  LNamespace *scope = NestScope(*this);
  if (scope == nullptr || m_pVM == nullptr) {
    OnError(kNoScopeHere, nullptr, nullptr);
    source.PassStatement();
    return;
  }
  const bool unqualified = source.HasNextToken(U"using");
  LString name;
  source.NextToken(name);
  if (name.GetLength() == 0) {
    OnError(kSyntaxError, nullptr, nullptr);
    return;
  }
  if (!IsUserDefinedName(name)) {
    OnError(kBadUserName, name.c_str(), nullptr);
    SkipAfterBadName(source, name);
    return;
  }
  LType underlying(LType::typeInt32);
  if (source.HasNextChars(U"<") != 0) {
    std::vector<LObjPtr> scopes(names.begin(), names.end());
    if (!source.ParseTypeExpr(underlying, true, m_pVM, &scopes, 0, true, true)) {
      source.PassStatement();
      return;
    }
    if (source.HasNextChars(U">") == 0) {
      OnError(kAngleUnclosed, nullptr, nullptr);
      source.PassStatement();
      return;
    }
  }
  LObjPtr made = LObjPtr::Adopt(new LEnumerativeClass(m_pVM, LObjPtr(scope), m_pVM->m_pClassClass, name.c_str()));
  auto *enumeration = static_cast<LEnumerativeClass *>(made.Get());
  enumeration->m_typeElement = underlying;
  enumeration->m_bUnqualified = unqualified ? 1 : 0;
  enumeration->m_pPackage = scope->m_pPackage;
  if (m_strComment.GetLength() != 0) {
    enumeration->SetComment(m_strComment.c_str());
    m_strComment = LString();
    SpendSourceComment();
  }
  scope->AddClassAs(name.c_str(), made);
  // The type name is the underlying type with the enumeration as its alias target, so that a
  // value converted to it is checked against the enumerators.
  auto aliasRecord = std::make_shared<LType::Alias>();
  aliasRecord->m_name = enumeration->GetFullName();
  aliasRecord->m_pClass = enumeration;
  LType alias = underlying;
  alias.SetAlias(aliasRecord);
  scope->AddTypeDefAs(name.c_str(), alias, false, nullptr);
  enumeration->CompleteClass();
  if (source.HasNextChars(U"{") == 0) {
    OnError(kTextMissing, U"{", nullptr);
    source.PassStatement();
    return;
  }
  LType type = underlying;
  type.m_accMod |= kEnumeratorModifiers;
  type.SetAlias(aliasRecord);
  const bool integral = underlying.IsIntegerKind();
  // Counted as unsigned: a text may count past the largest value.
  uint64_t counter = 0;
  uint64_t mask = 0;
  auto *file = dynamic_cast<LSourceFile *>(&source);
  // A list that ends in an error keeps the enumerators declared so far, but no mask: the
  // values a broken list would allow are not known.
  const auto broken = [enumeration] { enumeration->m_nIntegerMask = 0; };
  for (;;) {
    if (!source.SkipSpace()) {
      OnError(kBraceUnclosed, nullptr, nullptr);
      broken();
      return;
    }
    if (source.HasNextChars(U"}") != 0) break;
    LType memberType = type;
    if (file != nullptr && file->m_strComment.GetLength() != 0) {
      memberType.m_pComment = scope->MakeComment(file->m_strComment.c_str());
      file->m_strComment = LString();
    }
    LString member;
    source.NextToken(member);
    if (member.GetLength() == 0 || !IsUserDefinedName(member)) {
      OnError(member.GetLength() == 0 ? kSyntaxError : kBadUserName, member.c_str(), nullptr);
      source.PassToChars(U"}", nullptr);
      broken();
      return;
    }
    std::shared_ptr<LExprValue> value;
    if (source.HasNextChars(U"=") != 0) {
      auto given = ParseExpression(source, &names, U",}", 1);
      if (m_nPendingError == 0) given = EvaluateOperand(CastExprTo(std::move(given), underlying, false));
      if (!given || m_nPendingError != 0) {
        if (m_nPendingError == 0) OnError(kBadInitialValue, member.c_str(), nullptr);
        source.PassToChars(U"}", nullptr);
        broken();
        return;
      }
      if (!given->IsConstExpr()) {
        OnError(kEnumeratorNotConstant, member.c_str(), nullptr);
      } else {
        value = given;
        if (integral) {
          const auto v = static_cast<uint64_t>(given->GetInt());
          mask |= v;
          counter = v + 1;
        }
      }
    } else if (!integral) {
      OnError(kEnumeratorNoValue, member.c_str(), nullptr);
    } else {
      value = LExprValue::MakePrimitive(underlying.m_type, counter, true);
      mask |= counter;
      ++counter;
    }
    const std::shared_ptr<LExprValue> none;
    // The enumerator is one of the enumeration's values as it is stored: converted once, to the
    // underlying type, and of the enumeration from here on.
    enumeration->m_nIntegerMask = mask;
    if (value) {
      enumeration->AddEnumerator(*value);
      value = MakePooled<LExprValue>(*value);
      value->m_type.SetAlias(aliasRecord);
    }
    if (memberType.IsDataType()) {
      DefineStaticVariable(enumeration->m_arrangeStatic, memberType, member.c_str(), value ? value : none);
      if (unqualified) DefineStaticVariable(scope->m_arrangeStatic, memberType, member.c_str(), value);
    } else {
      DeclareNamespaceObjectVariable(enumeration, memberType, member.c_str(), value);
      if (unqualified) DeclareNamespaceObjectVariable(scope, memberType, member.c_str(), value);
    }
    const char32_t next = source.HasNextChars(U",}");
    if (next == U',') continue;
    if (next == U'}') break;
    OnError(kTextMissing, U",", nullptr);
    source.PassToChars(U"}", nullptr);
    broken();
    return;
  }
  enumeration->m_nIntegerMask = mask;
}

void LCompiler::ParseTypedef(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  LNamespace *scope = NestScope(*this);
  if (scope == nullptr) {
    OnError(kNoScopeHere, nullptr, nullptr);
    SkipStatementText(source);
    return;
  }
  LString name;
  source.NextToken(name);
  if (!IsUserDefinedName(name)) {
    OnError(kBadUserName, name.c_str(), nullptr);
    SkipStatementText(source);
    return;
  }
  if (source.HasNextChars(U"=") == 0) {
    OnError(kTextMissing, U"=", nullptr);
    SkipStatementText(source);
    return;
  }
  std::vector<LObjPtr> scopes(names.begin(), names.end());
  LType type(LType::typeObject);
  if (!source.ParseTypeExpr(type, true, m_pVM, &scopes, 0, true, true)) type = LType(LType::typeObject);
  if (source.HasNextChars(U";") == 0) {
    OnError(kSemicolonMissing, nullptr, nullptr);
    SkipStatementText(source);
  }
  if (scope->GetTypeDefAs(name.c_str()) != nullptr) {
    OnError(kTypeTwice, name.c_str(), nullptr);
    return;
  }
  scope->AddTypeDefAs(name.c_str(), type, true, nullptr);
}

void LCompiler::ParseUsingNamespace(LStringParser &source, int, const std::vector<LNamespace *> &names) {
  if (!source.HasNextToken(U"namespace")) {
    OnError(kTextMissing, U"namespace", nullptr);
    SkipStatementText(source);
    return;
  }
  auto value = ParseExpression(source, &names, U";", 1);
  if (m_nPendingError != 0) {
    SkipStatementText(source);
    return;
  }
  if (source.HasNextChars(U";") == 0) {
    OnError(kSemicolonMissing, nullptr, nullptr);
    SkipStatementText(source);
  }
  LNamespace *used = nullptr;
  if (value && value->m_exprForm == LExprValue::exprNamespace) {
    used = dynamic_cast<LNamespace *>(value->m_pNamespace.Get());
    if (used == nullptr) used = dynamic_cast<LNamespace *>(value->m_pObject.Get());
  } else if (value && value->IsConstExpr() && value->m_exprForm <= LExprValue::exprNamespace &&
             value->m_type.m_type >= LType::typeObject) {
    auto *ns = dynamic_cast<LNamespace *>(value->m_pObject.Get());
    if (ns != nullptr && ns->AsClass() != nullptr) used = ns;
  }
  if (used == nullptr) {
    OnError(kReservedWordSyntax, U"using", nullptr);
    return;
  }
  if (!m_spContext || !m_spContext->m_spNest) return;
  std::vector<LNamespace *> &list = m_spContext->m_spNest->m_vecUsing;
  for (LNamespace *present : list) {
    if (present == used) return;
  }
  list.push_back(used);
}

}  // namespace Sorvath
