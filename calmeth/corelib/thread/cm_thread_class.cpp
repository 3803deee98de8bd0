/*
 * Declares the script class "Thread" and bridges its calls to CMThread. DeclareMembers sets an
 * ownerless, targetless CMThread as the instance template and binds the native functions; the
 * constructor then stores the target in the instance. "start" leads to CMThread::Start, whose new
 * thread calls "run" on the object itself, and the native "run" passes that on to the target. The
 * static functions work on the calling context and ignore the receiver.
 */
#include "calmeth/corelib/thread/cm_thread_class.h"

#include <string>
#include <vector>

#include "calmeth/corelib/thread/cm_thread.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/interpreter/cm_context.h"
#include "system/file/s_memory_reference_file.h"
#include "system/platform/trace.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMThreadClass, "Calmeth::CMThreadClass", CMClass)

namespace {

constexpr const wchar_t *kClass = L"Thread";
// The stack text "dumpStack" writes; deeper stacks are cut.
constexpr size_t kStackTextBytes = 64 * 1024;

CMThread *AsThread(CMObject *self) { return self != nullptr ? BSLCast<CMThread>(self->Dereference()) : nullptr; }

// Unwraps the receiver and raises the script error for a wrong one, so a caller that gets null
// just returns.
CMThread *This(CMContext *ctx, CMObject *self, const wchar_t *method) {
  CMThread *thread = AsThread(self);
  if (thread == nullptr) RaiseThisMessage(ctx, CMThisForm::kMethod, kClass, method);
  return thread;
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMThread *thread = This(ctx, self, L"<init>");
  if (thread == nullptr) return nullptr;
  CMObject *target = CMNativeArguments(arguments, count).GetRaw(0);
  thread->SetTarget(target != nullptr ? target->Dereference() : nullptr);
  return nullptr;
}

CMObject *Start(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  if (CMThread *thread = This(ctx, self, L"start")) thread->Start();
  return nullptr;
}

// Runs the target in the caller's context, so a script that calls "run" directly stays on its own
// thread. With no target, or a receiver that is no thread, it ends quietly instead of raising.
CMObject *Run(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMThread *thread = AsThread(self);
  if (thread == nullptr || thread->GetTarget() == nullptr) return nullptr;
  ctx->ReleaseObject(ctx->CallMethodOnValue(thread->GetTarget(), L"run", nullptr, 0));
  return nullptr;
}

CMObject *Join(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMThread *thread = This(ctx, self, L"join");
  if (thread == nullptr) return nullptr;
  int64_t ms = -1;
  int64_t given = 0;
  // Zero and negative times wait without limit, as no time does.
  if (CMNativeArguments(arguments, count).TryGetInteger(0, given) && given >= 1) ms = given;
  // The wait result is dropped: the script cannot tell from "join" whether the thread ended or the
  // time ran out.
  thread->Join(ctx, ms);
  return nullptr;
}

CMObject *CurrentThread(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  CMObject *owner = ctx->GetOwner();
  // The caller receives a reference of its own; a context without owner yields null.
  CMObject::AddRef(owner);
  return owner;
}

CMObject *Sleep(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const int64_t ms = CMNativeArguments(arguments, count).GetInteger(0, 0);
  if (ms > 0) ctx->Sleep(static_cast<uint64_t>(ms));
  return nullptr;
}

CMObject *DumpStack(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
  std::vector<uint8_t> bytes(kStackTextBytes);
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  ctx->DumpCallStack(&file, nullptr);
  // Only the bytes up to the file position were written; the rest of the buffer is still zero.
  const std::string text(reinterpret_cast<const char *>(bytes.data()), file.GetPosition());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The end includes the newline, so the next search starts behind it; a last line without one
    // runs to the end of the text.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    // Each line with a plain line end.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    line += '\n';
    SSystem::Trace("%s", line.c_str());
    start = end;
  }
  SSystem::Trace("%s", "\n");
  return nullptr;
}

}  // namespace

void CMThreadClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMThread(ctx->GetMachine(), nullptr, this));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"Runnable target", &Construct);
  declare.Method(L"start", nullptr, L"", &Start);
  declare.Method(L"run", nullptr, L"", &Run);
  // Both forms of "join" share one function: without an argument the time stays -1, which waits
  // without limit.
  declare.Method(L"join", nullptr, L"", &Join);
  declare.Method(L"join", nullptr, L"long millis", &Join);
  declare.Function(L"currentThread", L"Thread", L"", &CurrentThread);
  declare.Function(L"sleep", nullptr, L"long millis", &Sleep);
  declare.Function(L"dumpStack", nullptr, L"", &DumpStack);
}

}  // namespace Calmeth
