#include "calmeth/interpreter/loading/cm_script_code.h"

#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "system/string/s_parser_error_tracer.h"
#include "system/thread/s_critical_section.h"

namespace Calmeth {

CMScriptCode::CMScriptCode() : stream_(nullptr) {}

CMScriptCode::~CMScriptCode() = default;

int32_t CMScriptCode::Compile(CMVirtualMachine *machine, const wchar_t *text) {
  CMSourceParser source(text != nullptr ? text : L"");
  script_ = std::make_unique<CMScript>();
  valid_ = 1;
  SSystem::SParserErrorTracer tracer;
  int32_t result;
  {
    SSystem::SCriticalSection::ScopedLock lock(&machine->GetCompileLock());
    result = script_->ParseSource(machine->GetCompileContext(), source, &tracer);
  }
  if (result != 0) {
    script_.reset();
    valid_ = 0;
    // The old stream would point into the script just deleted.
    stream_ = CMCodeStream(nullptr);
    return result;
  }
  stream_ = CMCodeStream(script_.get());
  return 0;
}

}  // namespace Calmeth
