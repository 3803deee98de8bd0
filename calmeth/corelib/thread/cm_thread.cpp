#include "calmeth/corelib/thread/cm_thread.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "system/string/s_parser_error_tracer.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/script_thread_census.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMThread, "Calmeth::CMThread", CMObject)

namespace {
struct ListLock {
  ListLock() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Lock();
  }
  ~ListLock() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Unlock();
  }
};
}  // namespace

CMThread::CMThread(CMVirtualMachine *machine, CMObject *target, CMClass *cls)
    : CMObject(kKindOther, cls), machine_(machine), target_(target) {
  CMObject::AddRef(machine_);
  CMObject::AddRef(target_);
  context_ = new CMContext(machine_, nullptr);
}

CMThread::~CMThread() {
  // A started thread is joined first: its steps use the fields below.
  thread_.EndThread();
  delete context_;
  context_ = nullptr;
  CMObject::ReleaseDirect(target_);
  target_ = nullptr;
  CMObject::ReleaseDirect(machine_);
}

void CMThread::SetTarget(CMObject *target) {
  CMObject::AddRef(target);
  CMObject *old = target_;
  target_ = target;
  if (context_ != nullptr) {
    context_->ReleaseObject(old);
  } else {
    CMObject::ReleaseDirect(old);
  }
}

bool CMThread::Start() {
  if (WasStarted() || context_ == nullptr) return false;
  // Threads that ended since the last start are joined now, so they never pile up.
  machine_->ReapRetiredThreads(false);
  // The context's reference keeps the object while it runs; taken here, before the thread
  // exists, so that the caller may drop its own at once.
  context_->SetOwner(this);
  // Listed before the native thread exists: a stop of the machine that comes before the
  // thread's first step still finds it, and waits for it, before it releases the classes and
  // values the thread is about to use.
  machine_->LinkThread(this);
  // From now on two threads may reach the same values.
  CMValueLock::StartSharing();
  // Counted until the native thread's very end, which the runtime's end waits for.
  const uint64_t place = SSystem::EnterScriptThread(&StopCounted, this);
  thread_.SetScriptThreadPlace(place);
  if (thread_.BeginThread(this) == 0) return true;
  SSystem::LeaveScriptThread(place);
  machine_->UnlinkThread(this);
  context_->SetOwner(nullptr);
  return false;
}

int32_t CMThread::Join(CMContext *waiter, int64_t ms) { return waiter->WaitFor(&thread_, ms); }

CMObject *CMThread::CloneDeep(CMContext *) { return new CMThread(machine_, target_, GetClassField()); }

void CMThread::OnBegin() {}

void CMThread::Execute() {
  if (context_ == nullptr) return;
  // A window lock the script still holds at its end goes back here, on its own thread.
  SSystem::ScriptSystemLockScope locks;
  CMObject *result = context_->CallMethodOnValue(this, L"run", nullptr, 0);
  context_->ReleaseObject(result);
  if (context_->GetPendingException() != nullptr) {
    SSystem::SParserErrorTracer tracer;
    context_->ReportPendingException(&tracer);
  }
}

void CMThread::StopCounted(void *thread) { static_cast<CMThread *>(thread)->machine_->RequestStop(); }

void CMThread::OnEnd() {
  if (context_ == nullptr) return;
  machine_->UnlinkThread(this);
  CMObject *target = target_;
  target_ = nullptr;
  context_->ReleaseObject(target);
  CMContext *context;
  {
    ListLock lock;
    context = context_;
    context_ = nullptr;
  }
  // The context's reference may be the last, and this thread cannot end the object it still
  // runs in: the machine takes it over and releases it after joining this thread.
  AddRef();
  delete context;
  machine_->RetireThread(this);
}

}  // namespace Calmeth
