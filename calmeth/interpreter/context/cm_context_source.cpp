// Source text evaluated as one expression: tokenised where the machine binds names, run here.
#include <memory>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth/values/objects/cm_script_instance.h"
#include "system/string/s_parser_error_tracer.h"
#include "system/thread/s_critical_section.h"

namespace Calmeth {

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
