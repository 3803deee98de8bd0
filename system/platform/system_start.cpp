#include "system/platform/system_start.h"

#include <SDL3/SDL_timer.h>

#include <atomic>

#include "system/file/standard_streams.h"
#include "system/file/url_roots.h"
#include "system/platform/local_time.h"
#include "system/platform/memory_status.h"
#include "system/platform/system_info.h"
#include "system/platform/system_lock_word.h"
#include "system/platform/system_paths.h"
#include "system/platform/trace.h"
#include "system/object/s_dependent_notification.h"
#include "system/thread/s_thread.h"
#include "system/thread/system_locks.h"

namespace SSystem {

// The URL roots are this library's own steps. They are named here rather than installed by
// their file during static initialisation: a program that names nothing else of that file
// would be linked without it, and without its roots no game file opens.
namespace {
constexpr SystemStartHooks OwnStartHooks() {
  SystemStartHooks hooks{};
  hooks.register_url_roots = &RegisterURLRoots;
  hooks.forget_environment = &ForgetEnvironment;
  hooks.release_url_roots = &ReleaseURLRoots;
  return hooks;
}
}  // namespace

// Constant-initialised, so that no hook another file installs at load is overwritten.
constinit SystemStartHooks StartHooks = OwnStartHooks();

namespace {

// Both changed only under the system lock word.
int32_t g_system_starts = 0;
int32_t g_engine_starts = 0;
bool g_runtime_started = false;
CleanupRecord *g_cleanups = nullptr;

std::atomic<uint64_t> g_start_ticks_ns{0};

void ReleaseGlobalDependents() { GlobalDependentServer().ReleaseDependents(); }

// The library's own steps, unless a test installed a hook in their place. The thread layer
// keeps its per-thread values in the language's thread-local storage, so it needs no keys.
void RunOwn(void (*hook)(), void (*own)()) {
  if (hook) {
    hook();
  } else {
    own();
  }
}

void Run(void (*hook)()) {
  if (hook) hook();
}

void FreeLargeBlocks() {
  if (StartHooks.free_large_blocks) {
    SCriticalSection::ScopedLock scoped(ReferenceLock);
    StartHooks.free_large_blocks();
  }
}

void TraceStartupReport() {
  Trace("SSystem::Initialize\n");

  wchar_t zone[32] = {};
  const int32_t bias = DifferenceInLocalTime(zone, 32);
  DateTime now{};
  CurrentLocalDate(&now);
  char zone_utf8[32 * 4 + 1] = {};
  for (int i = 0, o = 0; i < 32 && zone[i] != 0; ++i) {
    zone_utf8[o++] = static_cast<char>(zone[i] < 0x80 ? zone[i] : '?');
  }
  const int32_t offset = -bias;
  const int32_t hours = offset / 3600;
  const int32_t minutes = offset / 60 - 60 * hours;
  Trace("current time: %04d/%02d/%02d %02d:%02d:%02d %s %+03d:%02d\n", now.year, now.month,
        now.day, now.hour, now.minute, now.second, zone_utf8, hours, minutes);

  FillSystemInformation();
  Trace("CPU family: %d\n", 3);
  Trace("CPU features: 0x%08x\n", static_cast<unsigned>(SystemInfo.cpuFeatures));
  Trace("logical processors: %d\n", SystemInfo.processorCount);

  MemoryStatus memory{};
  GetMemoryStatus(&memory);
  Trace("system memory info;\n");
  Trace("  total physical: %d [MB]\n", static_cast<int>(memory.totalPhysical / 1048576));
  Trace("  avail physical: %d [MB]\n", static_cast<int>(memory.availPhysical / 1048576));
  Trace("  total virtual: %d [MB]\n", static_cast<int>(memory.totalVirtual / 1048576));
  Trace("  avail virtual: %d [MB]\n", static_cast<int>(memory.availVirtual / 1048576));
}

}  // namespace

void Initialize() {
  LockSystemPaths();  // throws before anything is counted
  int32_t previous;
  {
    SystemLockWordHold hold;
    previous = g_system_starts++;
  }
  if (previous != 0) {
    return;
  }
  TraceStartupReport();
  Run(StartHooks.install_heap);
  CreateSystemLocks();
  Run(StartHooks.create_thread_keys);
  g_start_ticks_ns.store(SDL_GetTicksNS(), std::memory_order_release);
  Run(StartHooks.register_url_roots);
}

void Finalize() {
  int32_t previous;
  {
    SystemLockWordHold hold;
    previous = g_system_starts--;
  }
  if (previous != 1) {
    return;
  }
  Trace("SSystem::Finalize\n");
  RunOwn(StartHooks.release_dependents, &ReleaseGlobalDependents);
  RunOwn(StartHooks.stop_stock_threads, &SThread::StopStockThreads);
  FreeLargeBlocks();
  Run(StartHooks.forget_environment);
  Run(StartHooks.release_url_roots);
  FreeLargeBlocks();
  DestroySystemLocks();
  RunOwn(StartHooks.release_thread_local_storage, &SThread::ReleaseThreadLocalStorage);
  Run(StartHooks.delete_thread_keys);
  Run(StartHooks.remove_heap);
  UnlockSystemPaths();
}

int32_t InitializeEngine() {
  Initialize();
  int32_t count;
  {
    SystemLockWordHold hold;
    count = ++g_engine_starts;
  }
  if (count != 1) {
    return 0;
  }
  g_runtime_started = StartHooks.initialize_runtime != nullptr;
  Run(StartHooks.initialize_runtime);
  Run(StartHooks.setup_codec_tables);
  Run(StartHooks.register_image_codecs);
  Run(StartHooks.create_audio_decoders);
  RunOwn(StartHooks.open_standard_streams, &OpenStandardStreams);
  Run(StartHooks.create_audio_lock);
  return 0;
}

void FinalizeEngine() {
  int32_t count;
  {
    SystemLockWordHold hold;
    count = --g_engine_starts;
  }
  if (count == 0) {
    Run(StartHooks.release_fonts);
    Run(StartHooks.destroy_codecs);
    RunOwn(StartHooks.close_standard_streams, &CloseStandardStreams);
    Run(StartHooks.destroy_audio_lock);
    Run(StartHooks.finalize_runtime);
    // Pairs with the start inside the run time's own initialisation.
    if (g_runtime_started) {
      g_runtime_started = false;
      Finalize();
    }
    CleanupRecord *record;
    {
      SystemLockWordHold hold;
      record = g_cleanups;
      g_cleanups = nullptr;
    }
    while (record) {
      CleanupRecord *next = record->next;
      record->callback(record);
      record = next;
    }
  }
  Finalize();
}

int32_t GetSystemStartCount() {
  SystemLockWordHold hold;
  return g_system_starts;
}

int32_t GetEngineStartCount() {
  SystemLockWordHold hold;
  return g_engine_starts;
}

uint64_t GetSystemTickCount() {
  return SDL_GetTicks() - g_start_ticks_ns.load(std::memory_order_acquire) / 1000000;
}

void RegisterCleanup(CleanupRecord *record) {
  if (!record) {
    return;
  }
  SystemLockWordHold hold;
  record->next = g_cleanups;
  g_cleanups = record;
}

}  // namespace SSystem
