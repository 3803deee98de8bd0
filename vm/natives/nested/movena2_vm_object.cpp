#include "vm/natives/nested/movena2_vm_object.h"

#include <SDL3/SDL_timer.h>

#include <mutex>

#include "media/mgl_archive_file.h"
#include "vm/natives/family_support.h"
#include "vm/natives/files/file_object.h"
#include "vm/objects/stream_io.h"
#include "vm/processor/context_shell.h"
#include "vm/threads/thread_object.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_standard_file_opener.h"
#include "system/memory/script_limits.h"
#include "system/platform/trace.h"
#include "system/thread/s_thread.h"
#include "system/thread/script_system_lock.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::Movena2VMObject, "BVSMovena2::Movena2VMObject",
                            BVSMovena2::EnvironmentVM)

namespace BVSMovena2 {
namespace {

constexpr uint64_t kNestedReadFlags = 18;
constexpr int64_t kCallerWatchSliceMs = 10;

// The caller of a static initialiser, watched from a pooled thread: once it stops running,
// the nested main thread is stopped too, asked again every slice (a call that starts later
// sets it running again). Both sides hold the record; the last one to let go deletes it.
struct CallerWatch {
  std::mutex lock;
  bool over = false;
  bool stopped = false;
  ProcessorContext *caller = nullptr;
  ThreadObject *main = nullptr;
  SSystem::SSignalEvent wake;
  std::atomic<int32_t> holders{2};

  void Release() {
    if (holders.fetch_sub(1) == 1) delete this;
  }
};

// The caller whose stop ends the static initialisers that a heap load runs on this thread:
// the outermost running context given to a load, since machines read back inside it are
// handed none of their own (or their own call thread, which never runs).
thread_local ProcessorContext *t_loadCaller = nullptr;

class LoadCallerScope {
 public:
  explicit LoadCallerScope(ProcessorContext *context) : previous_(t_loadCaller) {
    if (t_loadCaller == nullptr && IsContextRunning(context)) t_loadCaller = context;
  }
  ~LoadCallerScope() { t_loadCaller = previous_; }
  LoadCallerScope(const LoadCallerScope &) = delete;
  LoadCallerScope &operator=(const LoadCallerScope &) = delete;
  ProcessorContext *Caller() const { return t_loadCaller; }

 private:
  ProcessorContext *previous_;
};

void WatchCaller(void *data) {
  auto *watch = static_cast<CallerWatch *>(data);
  while (watch->wake.Wait(kCallerWatchSliceMs) != 0) {
    std::lock_guard<std::mutex> hold(watch->lock);
    if (watch->over) break;
    if (!IsContextRunning(watch->caller)) {
      watch->stopped = true;
      watch->main->runState.store(BVSMovena2Processor::kFinished);
      watch->main->SetStatusBits(BVSMovena2Processor::Status::kInterrupt);
    }
  }
  watch->Release();
}

// The directory part of a path, up to and including its last '/' or '\'.
std::u16string NestedDirectoryOf(const std::u16string &path) {
  const size_t at = path.find_last_of(u"/\\");
  return at == std::u16string::npos ? std::u16string() : path.substr(0, at + 1);
}

}  // namespace

Movena2VMObject::Movena2VMObject() = default;

void Movena2VMObject::SetParentMachine(VirtualMachine *parent) {
  const auto *nested = BSLCast<Movena2VMObject>(static_cast<BSLObject *>(parent));
  depth_ = nested != nullptr ? nested->depth_ + 1 : 1;
}

bool Movena2VMObject::RunWhileCallerRuns(ProcessorContext *caller, int32_t &result,
                                         int32_t (*run)(Movena2VMObject &)) {
  ThreadObject *main = GetMainThread();
  // A caller that does not run (a host's load) has no stop to pass on.
  if (main == nullptr || !IsContextRunning(caller)) {
    result = run(*this);
    return false;
  }
  auto *watch = new CallerWatch;
  watch->caller = caller;
  watch->main = main;
  if (SSystem::SThread::RunOnStockThread(&WatchCaller, watch) == nullptr) {
    // No thread to watch with: the initialiser runs unwatched rather than not at all.
    watch->holders.store(1);
  }
  result = run(*this);
  bool stopped;
  {
    std::lock_guard<std::mutex> hold(watch->lock);
    watch->over = true;
    stopped = watch->stopped || !IsContextRunning(caller);
  }
  watch->wake.SetSignal();
  watch->Release();
  return stopped;
}

Movena2VMObject::~Movena2VMObject() {
  StopMainRun();
  // The machine's own teardown releases the rest; the run that used it is over.
}

void Movena2VMObject::StopMainRun() {
  if (!running_.load(std::memory_order_acquire)) return;
  stopping_.store(true);
  while (running_.load(std::memory_order_acquire)) {
    // Asked again each time: a call that starts after the first request sets the run state
    // back to running.
    if (ThreadObject *main = mainThread_) {
      main->runState.store(BVSMovena2Processor::kFinished);
      main->SetStatusBits(BVSMovena2Processor::Status::kInterrupt);
    }
    SDL_Delay(1);
  }
  stopping_.store(false);
}

void Movena2VMObject::ReleaseProgram() {
  StopMainRun();
  EnvironmentVM::ReleaseAllObjects();
  loadMode_ = kNoProgram;
  programPath_.clear();
  completion_.ResetSignal();
}

void Movena2VMObject::ReleaseResources(VirtualMachine *, ProcessorContext *) { ReleaseProgram(); }

int32_t Movena2VMObject::LoadProgram(const std::u16string &path, int32_t mode, ProcessorContext *caller) {
  ReleaseProgram();
  if (mode != kDocumentMode && mode != kArchiveMode) return 1;
  if (depth_ > SSystem::MaxNestedMachines()) {
    SSystem::Trace("nested machine limit reached (%u)\n", SSystem::MaxNestedMachines());
    return 1;
  }
  const std::wstring widePath = WideOfUnits(path);
  // The process's open chain: the current environment, the URL roots, then only paths inside
  // the host's folders.
  SSystem::SFileInterface *file = widePath.empty() ? nullptr : SSystem::OpenFile(widePath.c_str(), kNestedReadFlags);
  if (file == nullptr) return 1;
  SSystem::SFileInterface *document = file;
  std::u16string current;
  if (mode == kArchiveMode) {
    auto *archive = new OLBIN::MGLArchiveFile;
    if (archive->Open(file, true, kNestedReadFlags, nullptr) != 0) {
      delete archive;
      return 1;
    }
    AddOpener(archive, widePath.c_str(), nullptr);
    document = archive->OpenFile(L"lindrel.xml", kNestedReadFlags);
    if (document == nullptr) return 1;
  } else {
    current = NestedDirectoryOf(path);
    const std::wstring base = WideOfUnits(current);
    AddOpener(new SSystem::SOffsetFileOpener(base.c_str(), L'\\', new SSystem::SStandardFileOpener, true),
              widePath.c_str(), nullptr);
  }
  int32_t result = LoadEnvironment(document, nullptr);
  delete document;
  if (result != 0) return result;
  SetEnvironmentString(L"CURRENT", WideOfUnits(current).c_str());
  if ((result = LoadMainModule(nullptr)) != 0) return result;
  if (RunWhileCallerRuns(caller, result, [](Movena2VMObject &self) { return self.StaticInitialize(); })) {
    // Cut short by the caller's stop: the program never finished initialising.
    SetState(kModuleLoaded);
    return kLoadStopped;
  }
  if (result != 0) return result;
  loadMode_ = mode;
  programPath_ = path;
  return 0;
}

int32_t Movena2VMObject::Start(const std::u16string &path, const std::u16string &argument, int32_t mode,
                               ProcessorContext *caller) {
  if (const int32_t result = LoadProgram(path, mode, caller)) return result;
  mainArgument_ = argument;
  return StartMainRun(false) ? 0 : 1;
}

bool Movena2VMObject::StartMainRun(bool resume) {
  StopMainRun();
  resumeRun_ = resume;
  completion_.ResetSignal();
  running_.store(true, std::memory_order_release);
  if (SSystem::SThread::RunOnStockThread(&Movena2VMObject::MainRunThunk, this) == nullptr) {
    running_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void Movena2VMObject::MainRunThunk(void *self) { static_cast<Movena2VMObject *>(self)->MainRun(); }

void Movena2VMObject::MainRun() {
  exitCode_.store(-1);
  if (ThreadObject *main = GetMainThread()) {
    // A system lock the main's script still holds goes back here, on this pooled thread,
    // before the run reads as complete: a level left to the thread would stay with it for
    // every later run it takes.
    SSystem::ScriptSystemLockScope locks;
    bool ended = false;
    if (resumeRun_) {
      main->runState.store(BVSMovena2Processor::kRunning);
      ended = main->BVSMovena2Processor::ContextShell::Run() == nullptr;
    } else {
      const std::wstring argument = WideOfUnits(mainArgument_);
      ended = CallMain(argument.c_str()) == 0;
    }
    if (ended && !stopping_.load()) exitCode_.store(static_cast<int64_t>(main->registers[0]));
    if (!stopping_.load()) UnloadMainModule();
    if (!resumeRun_) SetState(kMainEnded);
  }
  completion_.SetSignal();
  // The last touch of this object: a release waiting for the run may go on from here.
  running_.store(false, std::memory_order_release);
}

int32_t Movena2VMObject::SaveRecord(SSystem::SFileInterface *stream, ProcessorContext *context,
                                    bool secondPass) {
  const auto length = static_cast<uint32_t>(programPath_.size());
  if (!WriteU32(stream, static_cast<uint32_t>(loadMode_)) || !WriteU32(stream, length) ||
      !WriteExact(stream, programPath_.data(), 2 * uint64_t{length})) {
    return 1;
  }
  ThreadObject *call = LockCallThread();
  int32_t failed = WriteMachineState(stream, call);
  if (failed == 0) {
    // The pass of the heap that holds this machine: its load reads the nested heap back the
    // same way.
    ObjectHeap &heap = GetHeap(kNormalObjectKind);
    failed = secondPass ? heap.WriteHeapSecondPass(stream, this, call) : heap.WriteHeap(stream, this, call);
  }
  UnlockCallThread(call);
  (void)context;
  return failed != 0 ? 1 : 0;
}

int32_t Movena2VMObject::SaveObject(SSystem::SFileInterface *stream, VirtualMachine *, ProcessorContext *context) {
  return SaveRecord(stream, context, false);
}

int32_t Movena2VMObject::SaveObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *,
                                           ProcessorContext *context) {
  return SaveRecord(stream, context, true);
}

int32_t Movena2VMObject::LoadRecord(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                    ProcessorContext *context, bool secondPass) {
  // Each saved machine's heap is read inside the one before: the depth bounds the recursion.
  SetParentMachine(machine);
  if (depth_ > SSystem::MaxNestedMachines()) return 1;
  const LoadCallerScope caller(context);
  uint32_t mode = 0, length = 0;
  std::u16string path;
  if (!ReadU32(stream, mode) || !ReadU32(stream, length)) return 1;
  if (length == 0xFFFFFFFF) length = 0;
  if (!ReadSavedUnits(stream, length, path)) return 1;
  const auto loadMode = static_cast<int32_t>(mode);
  if (loadMode != kNoProgram) {
    if (const int32_t result = LoadProgram(path, loadMode, caller.Caller())) return result;
  } else {
    ReleaseProgram();
  }
  return secondPass ? StandardVM::LoadObjectDefault(stream, this, nullptr)
                    : StandardVM::LoadObject(stream, this, nullptr);
}

int32_t Movena2VMObject::LoadObject(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                    ProcessorContext *context) {
  return LoadRecord(stream, machine, context, false);
}

int32_t Movena2VMObject::LoadObjectDefault(SSystem::SFileInterface *stream, VirtualMachine *machine,
                                           ProcessorContext *context) {
  return LoadRecord(stream, machine, context, true);
}

int32_t Movena2VMObject::FixUpPointers(VirtualMachine *, ProcessorContext *context) {
  const LoadCallerScope caller(context);
  ThreadObject *call = LockCallThread();
  const int32_t any = StandardVM::FixUpPointers(this, call);
  UnlockCallThread(call);
  if (any != 0) return 1;
  switch (GetState()) {
    case kInitializing: {
      ThreadObject *main = mainThread_;
      if (main == nullptr) break;
      main->runState.store(BVSMovena2Processor::kRunning);
      int32_t failed = 0;
      const bool stopped = RunWhileCallerRuns(caller.Caller(), failed, [](Movena2VMObject &self) {
        ThreadObject *thread = self.GetMainThread();
        return thread->BVSMovena2Processor::ContextShell::Run() != nullptr || thread->registers[0] != 0 ? 1 : 0;
      });
      if (stopped || failed != 0) {
        SetState(kModuleLoaded);
        break;
      }
      if (main->runState.load() == BVSMovena2Processor::kFinished) {
        // The interrupted call ended with its return word still counted: step the stack past it.
        uint64_t &sp = main->registers[BVSMovena2Processor::Register::kSp];
        sp = (sp & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(static_cast<uint32_t>(sp) + 8);
      }
      SetState(kInitialized);
      mainArgument_.clear();
      StartMainRun(false);
      break;
    }
    case kInitialized:
      mainArgument_.clear();
      StartMainRun(false);
      break;
    case kMainRunning:
      StartMainRun(true);
      break;
    case kMainEnded:
      completion_.SetSignal();
      break;
    default:
      break;
  }
  return 0;
}

Object *NewMovena2VMObject(ProcessorContext *context, uint32_t) {
  auto *nested = new Movena2VMObject;
  nested->SetParentMachine(MachineOf(context));
  return nested;
}

}  // namespace BVSMovena2
