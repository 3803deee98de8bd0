// Generic class templates: the declaration keeps its parameter names and the text after them;
// each argument list makes one class, whose heritage and body are compiled from that text with
// the parameters standing for the argument types.
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_generic_type_def.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_type.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr int kKindClass = 5;
constexpr uint32_t kClassTwice = 25;
constexpr uint32_t kNotUserName = 57;
constexpr uint32_t kNotGeneric = 73;
constexpr uint32_t kNoComma = 79;
constexpr uint32_t kNoSemicolon = 127;
constexpr uint32_t kMissingText = 129;

}  // namespace

void LCompiler::ParseGenericClassTemplate(LStringParser &source, LNamespace *scope, const char32_t *name,
                                          int kind) {
  if (scope->GetGenericTypeAs(name) != nullptr) {
    OnError(kClassTwice, name, nullptr);
    source.PassStatement();
    return;
  }
  LGenericTypeDef def;
  def.m_pNamespace = LObjPtr(scope);
  def.m_name = LString(name);
  def.m_flags = static_cast<uint32_t>(kind);
  // The file keeps the text alive for instances made after this compile has returned.
  if (m_pVM != nullptr) def.m_spSource = m_pVM->m_sources.GetSourceFileOf(&source, true);
  if (source.HasNextChars(U"<") == 0) {
    OnError(kMissingText, U"<", nullptr);
  } else {
    for (;;) {
      LString token;
      source.NextToken(token);
      if (!IsUserDefinedName(token)) {
        OnError(kNotUserName, token.c_str(), nullptr);
        source.PassStatement();
        return;
      }
      def.m_vecParamNames.push_back(token);
      const char32_t next = source.HasNextChars(U",>");
      if (next == U',') continue;
      if (next != U'>') {
        OnError(kNoComma, nullptr, nullptr);
        source.PassStatement();
      }
      break;
    }
  }
  def.m_iStart = source.m_index;
  source.PassStatement();
  def.m_iEnd = source.m_index;
  scope->AddGenericTypeAs(name, def);
}

void LCompiler::ParseGenericInstantiation(LStringParser &source, const char32_t *name,
                                          const std::vector<LNamespace *> &names) {
  std::vector<LObjPtr> scopes(names.begin(), names.end());
  LType type;
  if (!source.ParseTypeName(type, true, name, m_pVM, &scopes, 0, true) && m_nPendingError == 0) {
    OnError(kNotGeneric, name, nullptr);
  }
  // A list that made no instance is passed over whole.
  if (source.CheckNextChars(U"<") != 0) source.PassToChars(U">", U";{}");
  if (source.HasNextChars(U";") == 0) {
    OnError(kNoSemicolon, nullptr, nullptr);
    source.PassToChars(U";", U"{}");
  }
}

void LCompiler::CompileGenericInstance(LNamespace *instance, const LGenericTypeDef &def, LStringParser &source,
                                       const std::vector<LNamespace *> &names) {
  if (instance == nullptr) return;
  if (LClass *cls = instance->AsClass(); cls != nullptr && def.m_flags == kKindClass &&
                                         dynamic_cast<LGenericObj *>(cls->m_pPrototype.Get()) == nullptr) {
    cls->SetPrototypeObject(LObjPtr::Adopt(new LGenericObj(cls)).Get());
  }
  // Inside its body the template's own name means the instance, so constructors are declared
  // as "Name(...)".
  if (LClass *cls = instance->AsClass(); cls != nullptr && instance->GetTypeDefAs(def.m_name.c_str()) == nullptr) {
    instance->AddTypeDefAs(def.m_name.c_str(), LType(LType::typeObject, 0, cls), false, nullptr);
  }
  // The instance is made in the middle of another statement: its body is a text of its own,
  // with its own errors and its own top-level code.
  LStringParser *savedSource = m_pSource;
  const uint32_t savedPending = m_nPendingError;
  const uint64_t savedStatement = m_iStatementSource;
  m_pSource = &source;
  m_nPendingError = 0;
  auto *declaring = static_cast<LNamespace *>(def.m_pNamespace.Get());
  std::shared_ptr<Context> top = BeginTopLevelCode(declaring, nestNamespace);
  ParseClassBody(source, instance, static_cast<int>(def.m_flags), names);
  FinishTopLevelCode(top);
  m_pSource = savedSource;
  m_nPendingError = savedPending;
  m_iStatementSource = savedStatement;
}

}  // namespace Sorvath
