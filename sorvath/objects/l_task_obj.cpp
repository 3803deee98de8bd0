/*
 * Runs script functions on contexts of their own, in slices on the caller's thread or on an OS
 * thread started for them. BeginTask opens the call and RunSlice advances it; when Run reports the
 * end, the outcome goes into m_record before OnFinished publishes it and wakes the waiters.
 * Natives that wait hand their context a poll that takes a time slice. Thread-local pointers track
 * the current task, the current context and the contexts around a slice, and scope objects restore
 * them. Threads also use a running list and two counters on the machine, guarded by its
 * m_mtxThreads.
 */
#include "sorvath/objects/l_task_obj.h"

#include <chrono>
#include <system_error>

#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_monitor.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/thread/script_thread_census.h"

namespace Sorvath {

thread_local LTaskObj *LTaskObj::t_pCurrent = nullptr;

namespace {

LVirtualMachine *MachineOfClass(LClass *cls) {
  if (cls != nullptr && cls->m_pVM != nullptr) return cls->m_pVM;
  return LVirtualMachine::GetCurrent();
}

// Restores the former task on every way out, so slices can nest: when a native of task A proceeds
// task B, the pointer goes A, B, then A again.
class CurrentTaskScope {
 public:
  explicit CurrentTaskScope(LTaskObj *task) : m_pSaved(LTaskObj::t_pCurrent) {
    LTaskObj::t_pCurrent = task;
  }
  ~CurrentTaskScope() { LTaskObj::t_pCurrent = m_pSaved; }
  CurrentTaskScope(const CurrentTaskScope &) = delete;
  CurrentTaskScope &operator=(const CurrentTaskScope &) = delete;

 private:
  LTaskObj *m_pSaved;
};

class CurrentContextScope {
 public:
  explicit CurrentContextScope(LContext *context) : m_pSaved(LContext::t_pCurrent) {
    LContext::t_pCurrent = context;
  }
  ~CurrentContextScope() { LContext::t_pCurrent = m_pSaved; }
  CurrentContextScope(const CurrentContextScope &) = delete;
  CurrentContextScope &operator=(const CurrentContextScope &) = delete;

 private:
  LContext *m_pSaved;
};

// The contexts whose natives run a task's slice on this OS thread, innermost first: a wait
// inside the slice that would block for good looks at them, since their stops cannot reach
// it until the slice returns.
struct OuterRun {
  LContext *context;
  // Entries live on the stack of the RunSlice that pushed them, so the chain holds only while
  // those calls are active.
  const OuterRun *next;
};
thread_local const OuterRun *t_pOuterRuns = nullptr;

// The poll of an unbounded wait: it blocks in slices of this length and looks for a stop
// between them.
constexpr int64_t kUnboundedWaitSliceMsec = 10;

bool AbortPosted(LContext &context) {
  std::lock_guard<std::mutex> state(context.m_mtxState);
  return context.m_nRequest == 3;
}

bool OuterStopPostedOnThread(const LContext &running) {
  for (const OuterRun *run = t_pOuterRuns; run != nullptr; run = run->next) {
    LContext &outer = *run->context;
    // Nested slices can put the running context itself in the chain. Its own abort is not an outer
    // stop; StopPostedAround checks that separately.
    if (&outer == &running) continue;
    if (AbortPosted(outer)) return true;
    if (outer.m_fnStop && outer.m_fnStop()) {
      // The posted abort stays with the outer context, which can act on it once the slice has
      // returned.
      outer.PostRequest(3);
      return true;
    }
  }
  return false;
}

// True when the waiting context or a context that runs it on this thread is to stop.
bool StopPostedAround(LContext &waiting) {
  return AbortPosted(waiting) || OuterStopPostedOnThread(waiting);
}

}  // namespace

bool OuterStopPosted(const LContext &running) {
  return t_pOuterRuns != nullptr && OuterStopPostedOnThread(running);
}

namespace {

// Takes the next argument as the receiver. The caller must keep `held` for as long as it uses the
// raw pointer. Null means the exception is already raised and the native has only to return.
template <typename T>
T *Receiver(LContext &context, LArgumentReader &args, LObjPtr &held) {
  held = args.NextObject();
  auto *self = dynamic_cast<T *>(held.Get());
  if (self == nullptr) context.ThrowException(kNullPointerMessage, kNullPointerException);
  return self;
}

// Drops the maker's reference once the result has the object; otherwise a freshly made box would
// never be freed.
void ResultOwned(LContext &context, LObject *object) {
  context.SetResultObject(object);
  LObject::ReleaseRef(&object);
}

// The call's result, boxed when the class declares an object result.
void GiveReturned(LContext &context, const LValue &value, const LType *declared) {
  const bool isVoid = declared != nullptr && declared->m_type == LType::typeObject &&
                      declared->m_pClass == nullptr;
  if (declared != nullptr && declared->m_type > 10 && !isVoid) {
    // Only plain numbers need a box: a 7 of kind 0 to 8 becomes an LIntegerObj, a float or double
    // an LDoubleObj. Other values, objects among them, pass through as they are.
    const int kind = value.m_type.m_type;
    if (kind == LType::typeFloat || kind == LType::typeDouble) {
      ResultOwned(context, new LDoubleObj(context.m_pVM->m_pDoubleClass, value.GetDouble()));
      return;
    }
    if (kind >= 0 && kind <= 8) {
      ResultOwned(context, new LIntegerObj(context.m_pVM->m_pIntegerClass, value.GetInt()));
      return;
    }
  }
  context.m_valResult = value;
}

// The call's result once it has finished, nothing before: the thread that runs the call writes
// the record at its end, and another thread may ask meanwhile.
LValue FinishedResult(const LTaskObj &task) { return task.IsFinished() ? task.m_record.m_valResult : LValue(); }

}  // namespace

LTaskObj::LTaskObj(LClass *cls) : LGenericObj(cls), m_context(MachineOfClass(cls), 256) {}

LTaskObj::LTaskObj(const LTaskObj &source)
    : LGenericObj(source), m_context(MachineOfClass(source.m_pClass), 256) {}

LTaskObj::~LTaskObj() = default;

LObject *LTaskObj::Clone() { return new LTaskObj(*this); }
LObject *LTaskObj::Duplicate() { return Clone(); }

bool LTaskObj::BeginTask(LFunctionObj *function) {
  // Set before the call begins, because a call that ends inside BeginCall reaches OnFinished at
  // once, and a thread object not yet on the running list must not be unlinked.
  // LThreadObj::method_begin clears it afterwards.
  m_bStepped.store(1, std::memory_order_release);
  m_bFinished.store(0, std::memory_order_release);
  m_pFunction = LObjPtr(function);
  CurrentTaskScope task(this);
  if (m_context.BeginCall(m_record, function, nullptr, 0)) OnFinished();
  return IsFinished();
}

void LTaskObj::RunSlice(int64_t msec) {
  CurrentTaskScope task(this);
  // The caller's context, when a native of it runs this slice.
  const OuterRun outer{LContext::t_pCurrent, t_pOuterRuns};
  // Pushes the caller's context only if there is one and it is not the task's own. `outer` had to
  // be filled before CurrentContextScope replaces LContext::t_pCurrent below.
  struct OuterScope {
    const OuterRun *saved;
    OuterScope(const OuterRun *run, const LContext &owner) : saved(t_pOuterRuns) {
      if (run->context != nullptr && run->context != &owner) t_pOuterRuns = run;
    }
    ~OuterScope() { t_pOuterRuns = saved; }
  } outerScope(&outer, m_context);
  bool ended = false;
  {
    // One thread at a time runs the context. The mutex is recursive, so a native that proceeds its
    // own task does not deadlock here.
    std::lock_guard<std::recursive_mutex> run(m_context.m_mtxRun);
    CurrentContextScope current(&m_context);
    if (m_context.Run(msec) <= 0) {
      // The record must be complete before OnFinished, since other threads read it as soon as
      // IsFinished turns true.
      m_context.EndCall(m_record);
      ended = true;
    }
  }
  if (ended) {
    // What the script still holds goes back here, on the thread that ran its end, before a
    // joiner goes on: the context itself may end on any thread that lets go of it last.
    m_context.GiveBackHolds();
    OnFinished();
  }
}

bool LTaskObj::Proceed(int64_t msec) {
  if (!IsFinished()) RunSlice(msec);
  return IsFinished();
}

// Only waits and never runs the task, so a stepped task needs another thread to proceed it. The
// predicate covers spurious wakeups and a task that ended before the wait.
bool LTaskObj::WaitFinished(int64_t msec) {
  std::unique_lock<std::mutex> lock(m_mtxFinished);
  const auto finished = [this] { return IsFinished(); };
  if (msec < 0) {
    m_cvFinished.wait(lock, finished);
  } else if (msec > 0) {
    m_cvFinished.wait_for(lock, std::chrono::milliseconds(msec), finished);
  }
  return IsFinished();
}

void LTaskObj::Finish() {
  if (IsFinished()) return;
  // Posting alone ends nothing. A stepped task has no thread that would notice the request, so a
  // zero-length slice runs here to take it; ThreadMain's loop does that for a threaded one.
  m_context.PostRequest(3);
  if (m_bStepped.load(std::memory_order_acquire) != 0 && !IsFinished()) RunSlice(0);
}

void LTaskObj::OnFinished() {
  {
    // Setting the flag under the mutex closes the gap between a waiter's check and its sleep,
    // where the notify would be lost. The release store pairs with the acquire in IsFinished, so
    // whoever sees the flag also sees the finished record.
    std::lock_guard<std::mutex> lock(m_mtxFinished);
    m_bFinished.store(1, std::memory_order_release);
  }
  m_cvFinished.notify_all();
}

LContext::CallResult LTaskObj::SyncCallMemberFunction(LTaskObj *task, LObject *object,
                                                      const char32_t *name, const LValue *args,
                                                      uint64_t argc) {
  // `values` starts with the receiver and `types` leaves it out: a member call with two arguments
  // passes three values but is matched on two types.
  std::vector<LValue> values;
  std::vector<LType> types;
  if (object != nullptr) {
    values.emplace_back(LType(LType::typeObject, 0, object->GetClass()), object);
  }
  for (uint64_t i = 0; i < argc; ++i) {
    values.push_back(args[i]);
    types.push_back(args[i].m_type);
  }
  LObjPtr function;
  if (object != nullptr) {
    if (LClass *cls = object->GetClass()) {
      const LVirtualFunctionTable &table = cls->m_vtable;
      const int64_t index =
          table.FindFunctionOverload(table.GetLocalFunctionsAs(name), types, cls, 1);
      if (index >= 0 && static_cast<uint64_t>(index) < table.m_vecFunctions.size()) {
        function = table.m_vecFunctions[static_cast<size_t>(index)];
      }
    }
  } else if (LNamespace *global = task->m_context.m_pVM->GetGlobal()) {
    if (LFunctionVariation *list = global->GetFunctionListAs(name)) {
      for (const LObjPtr &candidate : list->m_vecFunctions) {
        auto *f = static_cast<LFunctionObj *>(candidate.Get());
        // The first candidate that accepts the types wins, so the list's order decides when
        // several fit.
        if (f != nullptr && f->m_spPrototype != nullptr && f->m_spPrototype->IsCallableWith(types)) {
          function = candidate;
          break;
        }
      }
    }
  }
  if (!function) {
    // A missing function is reported as an exception object in the result, so the caller has to
    // look there.
    LContext::CallResult missing;
    LClass *cls = task->m_context.m_pVM->GetExceptionClassAs(kNullPointerException);
    missing.m_pException = LObjPtr::Adopt(new LExceptionObj(cls, kNoImplementationMessage));
    return missing;
  }
  CurrentTaskScope current(task);
  return task->m_context.SyncCallFunction(static_cast<LFunctionObj *>(function.Get()),
                                          values.data(), values.size());
}

void LTaskObj::method_begin(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LTaskObj>(context, args, held);
  if (self == nullptr) return;
  LObjPtr function = args.NextObject();
  auto *f = dynamic_cast<LFunctionObj *>(function.Get());
  if (f == nullptr) {
    context.ThrowException(kNullPointerMessage, kNullPointerException);
    return;
  }
  context.SetResultBoolean(self->BeginTask(f));
}

void LTaskObj::method_proceed(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LTaskObj>(context, args, held);
  if (self == nullptr) return;
  int64_t msec = args.NextInteger();
  // Bounds how long one native call keeps its caller: proceed(5000) asks for a 100 ms slice and
  // answers whether the task has finished. Smaller values, negative ones included, are not
  // changed.
  if (msec > 100) msec = 100;
  context.SetResultBoolean(self->Proceed(msec));
}

void LTaskObj::method_isFinished(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (auto *self = Receiver<LTaskObj>(context, args, held)) {
    context.SetResultBoolean(self->IsFinished());
  }
}

namespace {

void WaitForTask(LContext &context, bool timed) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LTaskObj>(context, args, held);
  if (self == nullptr) return;
  const int64_t timeout = timed ? args.NextInteger() : -1;
  if (self->IsFinished()) {
    context.SetResultBoolean(true);
    return;
  }
  auto remaining = std::make_shared<LTimeoutRemaining>(timeout);
  // The answer for a timeout, set in advance; the poll replaces it when the task finishes.
  context.SetResultBoolean(false);
  LContext *waiting = &context;
  // The poll returns true to end the wait. It captures `held` to keep the task alive after this
  // native returns, and shares `remaining` so that copies of the poll work on one deadline.
  context.BeginWaiting([waiting, task = held, remaining, timed](int64_t msec) {
    if (remaining->m_bCompleted) return true;
    int64_t a = msec;
    if (remaining->m_nTimeout >= 0) {
      const int64_t left = remaining->Remaining();
      // Cuts the slice to the time left: offered 100 with 30 remaining, it waits 30. A negative
      // slice has no bound and becomes the remaining time.
      if (a < 0 || a > left) a = left;
    }
    auto *awaited = static_cast<LTaskObj *>(task.Get());
    bool finished = false;
    if (a < 0) {
      // Unbounded: in slices, so that an abort or a stop around the wait ends it.
      while (!(finished = awaited->WaitFinished(kUnboundedWaitSliceMsec))) {
        // The wait is not completed by this; control goes back so that the stop can be acted on
        // outside the poll.
        if (StopPostedAround(*waiting)) return false;
      }
    } else {
      finished = awaited->WaitFinished(a);
    }
    if (finished) {
      remaining->m_bCompleted = 1;
      remaining->m_nTimeout = 0;
      waiting->SetResultBoolean(true);
      return true;
    }
    // An untimed wait, or one given a negative timeout, does not end by this test.
    return timed && remaining->m_nTimeout >= 0 && remaining->Elapsed() >= remaining->m_nTimeout;
  });
}

}  // namespace

void LTaskObj::method_waitFor0(LContext &context) { WaitForTask(context, false); }
void LTaskObj::method_waitFor1(LContext &context) { WaitForTask(context, true); }

void LTaskObj::method_getReturned(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LTaskObj>(context, args, held);
  if (self == nullptr) return;
  auto *cls = dynamic_cast<LTaskClass *>(self->GetClass());
  GiveReturned(context, FinishedResult(*self), cls != nullptr ? &cls->m_typeResult : nullptr);
}

void LTaskObj::method_getUnhandledException(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (auto *self = Receiver<LTaskObj>(context, args, held)) {
    // The record is left alone until the task has finished, as another thread may be writing it.
    context.SetResultObject(self->IsFinished() ? self->m_record.m_pException.Get() : nullptr);
  }
}

void LTaskObj::method_finish(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  if (auto *self = Receiver<LTaskObj>(context, args, held)) self->Finish();
}

void LTaskObj::method_throw(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LTaskObj>(context, args, held);
  if (self == nullptr) return;
  self->m_context.RaiseException(args.NextObject());
}

void LTaskObj::method_getCurrent(LContext &context) { context.SetResultObject(t_pCurrent); }

void LTaskObj::method_rest(LContext &context) { context.PostRequest(1); }

LThreadObj::LThreadObj(LClass *cls) : LTaskObj(cls) {}
LThreadObj::LThreadObj(const LThreadObj &source) : LTaskObj(source) {}

// Destroying a std::thread that is still joinable terminates the process, so it is joined or
// detached first.
LThreadObj::~LThreadObj() { JoinThread(); }

LObject *LThreadObj::Clone() { return new LThreadObj(*this); }
LObject *LThreadObj::Duplicate() { return Clone(); }

bool LThreadObj::IsOwnThread() const {
  return m_pThread != nullptr && m_pThread->get_id() == std::this_thread::get_id();
}

void LThreadObj::JoinThread() {
  if (m_pThread == nullptr) return;
  if (m_pThread->joinable()) {
    // The last reference may go on the thread itself, which cannot wait for its own end.
    if (IsOwnThread()) {
      m_pThread->detach();
    } else {
      m_pThread->join();
    }
  }
  m_pThread.reset();
}

// A call that ended inside BeginTask still has m_bStepped at 1 and was never listed, so the
// unlinking and the count are skipped. The list's reference is not dropped here; ThreadMain or the
// failure path of method_begin does that afterwards.
void LThreadObj::OnFinished() {
  if (m_bStepped.load(std::memory_order_acquire) == 0) {
    LVirtualMachine *vm = m_context.m_pVM;
    std::lock_guard<std::mutex> lock(vm->m_mtxThreads);
    if (m_pPrevRunning != nullptr) {
      m_pPrevRunning->m_pNextRunning = m_pNextRunning;
    } else if (vm->m_pRunningThreads == this) {
      vm->m_pRunningThreads = m_pNextRunning;
    }
    if (m_pNextRunning != nullptr) m_pNextRunning->m_pPrevRunning = m_pPrevRunning;
    m_pPrevRunning = nullptr;
    m_pNextRunning = nullptr;
    if (vm->m_nRunning > 0) --vm->m_nRunning;
  }
  // Waiters are woken last, so they find the thread off the list and m_nRunning already lowered.
  LTaskObj::OnFinished();
}

namespace {
// The machine whose script thread this OS thread is, for ReleaseAll called from one.
thread_local LVirtualMachine *t_pThreadMachine = nullptr;
}  // namespace

void LThreadObj::StopCounted(void *thread) {
  static_cast<LThreadObj *>(thread)->m_context.PostRequest(3);
}

void LThreadObj::ThreadMain() {
  // The machine and the place are copied out because both are needed after the release below,
  // which may destroy this object.
  LVirtualMachine *vm = m_context.m_pVM;
  const uint64_t place = m_nCensusPlace;
  t_pThreadMachine = vm;
  while (!IsFinished()) RunSlice(10);
  if (s_pfnLeavingForTests != nullptr) s_pfnLeavingForTests();
  // No stop reaches the object past here; the thread counts until it leaves the machine.
  SSystem::DisarmScriptThread(place);
  // The running list's reference goes last: the object may die here.
  LObject *self = this;
  LObject::ReleaseRef(&self);
  {
    std::lock_guard<std::mutex> lock(vm->m_mtxThreads);
    // Lowered after the release, so a thread no longer counted has already dropped the list's
    // reference. Notifying under the lock keeps a waiter from going on before the notify is done.
    --vm->m_nThreadsAlive;
    vm->m_cvThreadsAlive.notify_all();
  }
  SSystem::LeaveScriptThread(place);
}

bool LThreadObj::IsScriptThreadOf(const LVirtualMachine *vm) { return t_pThreadMachine == vm; }

void LThreadObj::method_begin(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LThreadObj>(context, args, held);
  if (self == nullptr) return;
  LObjPtr function = args.NextObject();
  auto *f = dynamic_cast<LFunctionObj *>(function.Get());
  if (f == nullptr) {
    context.ThrowException(kNullPointerMessage, kNullPointerException);
    return;
  }
  LVirtualMachine *vm = self->m_context.m_pVM;
  {
    std::lock_guard<std::mutex> lock(vm->m_mtxThreads);
    // Calls still running are what the limit counts: m_nRunning falls in OnFinished, while
    // m_nThreadsAlive falls later, as the OS thread leaves.
    if (vm->m_nRunning >= MaxSorvathRunningThreads()) {
      context.ThrowException(kThreadLimitMessage, kThreadLimitException);
      return;
    }
  }
  // An earlier OS thread of this object has ended its call: it is waited for first.
  self->JoinThread();
  if (self->BeginTask(f)) {
    context.SetResultBoolean(true);
    return;
  }
  // From here Finish leaves the running to the OS thread, and OnFinished takes the object off the
  // list. A call that ended at once returned above and needs no thread.
  self->m_bStepped.store(0, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(vm->m_mtxThreads);
    self->AddRef();  // the running list's reference
    self->m_pPrevRunning = nullptr;
    self->m_pNextRunning = vm->m_pRunningThreads;
    if (vm->m_pRunningThreads != nullptr) vm->m_pRunningThreads->m_pPrevRunning = self;
    vm->m_pRunningThreads = self;
    // Both counters rise before the thread exists, because it lowers them itself and may do so
    // right away.
    ++vm->m_nRunning;
    ++vm->m_nThreadsAlive;
  }
  // Objects are counted with locked steps from now on: the new thread may reach any of them.
  LObjectSharing::StartSharing();
  // The place is stored before the thread starts, as ThreadMain copies it on entry.
  self->m_nCensusPlace = SSystem::EnterScriptThread(&StopCounted, self);
  try {
    self->m_pThread = std::make_unique<std::thread>([self] { self->ThreadMain(); });
  } catch (const std::system_error &) {
    // ThreadMain will not run, so its duties fall to this path: leave the census, lower the alive
    // count, end the call and drop the list's reference. `held` keeps the object alive throughout.
    SSystem::LeaveScriptThread(self->m_nCensusPlace);
    self->m_nCensusPlace = 0;
    {
      std::lock_guard<std::mutex> lock(vm->m_mtxThreads);
      --vm->m_nThreadsAlive;
    }
    // No thread: off the list again, finished, so that nobody waits for it.
    self->m_context.PostRequest(3);
    {
      std::lock_guard<std::recursive_mutex> run(self->m_context.m_mtxRun);
      self->m_context.Run(0);
      self->m_context.EndCall(self->m_record);
    }
    self->OnFinished();
    LObject *listed = self;
    LObject::ReleaseRef(&listed);
    context.ThrowException(U"thread constructor failed", nullptr);
    return;
  }
  context.SetResultBoolean(false);
}

void LThreadObj::method_getReturned(LContext &context) {
  LArgumentReader args(context);
  LObjPtr held;
  auto *self = Receiver<LThreadObj>(context, args, held);
  if (self == nullptr) return;
  auto *cls = dynamic_cast<LThreadClass *>(self->GetClass());
  GiveReturned(context, FinishedResult(*self), cls != nullptr ? &cls->m_typeResult : nullptr);
}

void LThreadObj::method_getCurrent(LContext &context) {
  // Gives null for a plain task too, even when a script thread is the one proceeding it.
  context.SetResultObject(dynamic_cast<LThreadObj *>(t_pCurrent));
}

void LThreadObj::method_sleep(LContext &context) {
  LArgumentReader args(context);
  const int64_t timeout = args.NextInteger();
  auto remaining = std::make_shared<LTimeoutRemaining>(timeout);
  context.BeginWaiting([remaining](int64_t msec) {
    int64_t a = msec;
    if (remaining->m_nTimeout >= 0) {
      // A sleep of 25 polled with slices of 10 rests 10, 10 and then about 5.
      const int64_t left = remaining->Remaining();
      if (a < 0 || a > left) a = left;
    }
    if (a > 0) {
      // Nothing signals it: the poll rests its slice, bounded by the time it was given.
      std::mutex idle;
      std::condition_variable never;
      std::unique_lock<std::mutex> lock(idle);
      never.wait_for(lock, std::chrono::milliseconds(a));
    }
    // Elapsed time decides, not the number of rests, so an early wakeup only leads to another
    // poll. A negative timeout never completes.
    return remaining->m_nTimeout >= 0 && remaining->Elapsed() >= remaining->m_nTimeout;
  });
}

}  // namespace Sorvath
