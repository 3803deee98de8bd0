// Sleeps that a stop request ends, and the scope records written out for "dumpStack".
#include <cinttypes>
#include <cstdio>

#include <SDL3/SDL_timer.h>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/values/class/cm_class.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_output_stream.h"

namespace Calmeth {

namespace {

constexpr int32_t kUtf8 = 1;
constexpr uint64_t kSliceMs = 10;

void Write(SSystem::SFileInterface *file, const SSystem::SString &text) {
  SSystem::SOutputStream::WriteString(file, text, kUtf8);
}

}  // namespace

int32_t CMContext::Sleep(uint64_t ms) {
  const uint64_t start = SDL_GetTicks();
  if (GetCompletionCode() != 0) return 2;
  for (;;) {
    const uint64_t elapsed = SDL_GetTicks() - start;
    if (elapsed >= ms) return GetCompletionCode() != 0 ? 2 : 0;
    const uint64_t left = ms - elapsed;
    SDL_Delay(static_cast<Uint32>(left < kSliceMs ? left : kSliceMs));
    if (GetCompletionCode() != 0) return 2;
  }
}

void CMContext::DumpCallStack(SSystem::SFileInterface *file, const wchar_t *indentText) {
  if (file == nullptr) return;
  SSystem::SString indent(indentText != nullptr ? indentText : L"");
  indent += L"\t";
  for (uint32_t i = 0; i < scopeCount_; ++i) {
    const SScope &record = scopes_[i];
    if (record.boundary != 0) {
      SSystem::SString line(L"function ");
      if (record.prototype != nullptr) {
        if (CMFunctionObject *function = record.prototype->function) {
          if (CMClass *owner = function->GetOwnerClass()) {
            line += owner->GetFullName();
            line += L".";
          }
          line += function->GetName();
        }
        line += L"(";
        line += record.prototype->ToText();
        line += L")";
      }
      line += L"\r\n";
      Write(file, line);
    }
    if (record.thisObject != nullptr) {
      char address[40];
      std::snprintf(address, sizeof address, "this #%016" PRIX64 ": ",
                    static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record.thisObject)));
      SSystem::SString head;
      head.AssignUTF8(address);
      Write(file, head);
      record.thisObject->DumpText(file, 3, indent.GetWideCharArray());
      Write(file, SSystem::SString(L"\r\n"));
    }
    if (record.scope != nullptr) {
      Write(file, SSystem::SString(L"with "));
      record.scope->DumpText(file, 10, indent.GetWideCharArray());
      Write(file, SSystem::SString(L"\r\n"));
    }
  }
}

}  // namespace Calmeth
