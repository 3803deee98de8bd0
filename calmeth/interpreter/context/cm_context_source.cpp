// Source text evaluated as one expression: tokenised where the machine binds names, run here.
#include <memory>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth/values/objects/cm_script_instance.h"
#include "system/string/s_parser_error_tracer.h"
#include "system/thread/s_critical_section.h"

namespace Calmeth {

namespace {

// The reserved words "class" and "struct" (kReservedWords).
constexpr uint32_t kWordClassDefinition = 1;
constexpr uint32_t kWordStructDefinition = 2;

// Whether the text defines functions or classes: what is made of them runs the text's code
// after the evaluation, wherever the value the text gave puts them.
bool DefinesCode(const CMParenthesis &group) {
  for (uint32_t i = 0; i < group.GetChildCount(); ++i) {
    const CMCode *node = group.GetChildAt(i);
    if (node == nullptr) continue;
    if (node->GetKind() == CMCode::kindControl) {
      const uint32_t word = static_cast<const CMCodeControl *>(node)->GetCode();
      if (word == kWordFunction || word == kWordClassDefinition || word == kWordStructDefinition) return true;
    } else if (node->GetKind() == CMCode::kindParenthesis &&
               DefinesCode(*static_cast<const CMParenthesis *>(node))) {
      return true;
    }
  }
  return false;
}

}  // namespace

CMObject *CMContext::EvaluateSourceExpression(CMSourceParser &source, SSystem::SParserErrorInterface *tracer) {
  auto script = std::make_unique<CMScript>();
  SSystem::SParserErrorTracer plain;
  {
    SSystem::SCriticalSection::ScopedLock lock(&machine_->GetCompileLock());
    script->ParseSource(machine_->GetCompileContext(), source, tracer != nullptr ? tracer : &plain);
  }
  CMParenthesis *const savedGroup = currentGroup_;
  const uint64_t savedIndex = currentIndex_;
  CMCodeStream stream(script.get());
  CMObject *value = EvaluateExpression(stream, 0);
  if (tracer != nullptr && pendingException_ != nullptr) ReportPendingException(tracer);
  currentGroup_ = savedGroup;
  currentIndex_ = savedIndex;
  if (keptScripts_ != nullptr) {
    // Threads the text started may still run its code: the host frees it after them.
    keptScripts_->push_back(std::move(script));
  } else if (auto *owner = value != nullptr ? BSLCast<CMScriptOwner>(value) : nullptr) {
    // Functions the text made keep their code through the value that holds them.
    owner->SetOwnedObject(script.release());
  } else if (auto *instance = value != nullptr ? BSLCast<CMScriptInstance>(value) : nullptr) {
    instance->Table(this).SetOwnedObject(script.release());
  } else if (DefinesCode(*script)) {
    // A function the text made may sit in an array, a member or a global: the machine keeps
    // the code for it.
    machine_->KeepScript(std::move(script));
  } else if (pendingException_ != nullptr) {
    // The place of an error left pending must not outlive the text.
    for (CMParenthesis *group = exceptionGroup_; group != nullptr; group = group->GetParent()) {
      if (group == script.get()) {
        exceptionGroup_ = nullptr;
        exceptionIndex_ = 0;
        break;
      }
    }
  }
  return value;
}

}  // namespace Calmeth
