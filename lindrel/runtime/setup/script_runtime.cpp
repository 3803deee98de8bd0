/*
 * Sets up and tears down the script runtime for several users by counting them: the first set-up
 * builds the mutexes, member tables and file factory on top of the virtual machine, and the last
 * end removes them once the script threads have stopped. It also keeps the main context pointer
 * and a registry of factories through which scripts create platform objects. Error texts and the
 * exception log are handled at the end. Shared state is held in atomics.
 */
#include "lindrel/runtime/setup/script_runtime.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "vm/core/runtime.h"
#include "system/platform/port_log.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/script_thread_census.h"

namespace BVSRuntime {

namespace {

std::atomic<int32_t> g_setUpCount{0};
std::atomic<SSystem::SCriticalSection *> g_threadListMutex{nullptr};
std::atomic<BVSContextServices *> g_mainContext{nullptr};
std::atomic<RecentOperationsDescriber> g_describer{nullptr};

// The factory is atomic because it is filled in at run time and may be read while another thread
// installs one.
struct PlatformClass {
  const wchar_t *name;
  std::atomic<PlatformObjectFactory> factory;
};

// The closed set of class names: InstallPlatformObjectFactory fills entries but adds none, so a
// new class needs a line here first.
PlatformClass g_platformClasses[] = {
    {L"InputFilter", nullptr},     {L"Window", nullptr},
    {L"Setup", nullptr},           {L"MessageSprite", nullptr},
    {L"MimicSprite", nullptr},     {L"SuperSprite", nullptr},
    {L"ParticleSprite", nullptr},  {L"ToneFilter", nullptr},
    {L"AudioPlayer", nullptr},     {L"MovieSprite", nullptr},
    {L"SpeachVoiceGenerator", nullptr}, {L"SpeachVoicePlayer", nullptr},
    {L"MimicDevice", nullptr},     {L"ResourceManager", nullptr},
    {L"EffectSprite", nullptr},    {L"TransitionSprite", nullptr},
    {L"SyncVoiceSprite", nullptr}, {L"EyeAnimeSprite", nullptr},
    {L"ScrollSprite", nullptr},
};

}  // namespace

// A heap is refused before the count is raised, so the throw leaves the set-up state untouched.
// Later calls just add to the count.
void InitializeScriptRuntime(void *, void *heap) {
  if (heap != nullptr) {
    throw std::invalid_argument("Imported Windows heaps are unsupported on Android");
  }
  if (g_setUpCount.fetch_add(1) != 0) return;
  // The virtual machine comes up first and FinalizeScriptRuntime shuts it down last, so everything
  // created in between can rely on it.
  BVSMovena2::InitializeRuntime();
  g_threadListMutex.store(new SSystem::SCriticalSection());
  CreateObjectLinkMutex();
  BuildMemberTables();
  InstallFileObjectFactory();
}

// Ends one set-up. With a count of 2 the exchange stores 1 while the local count stays 2, so the
// function returns below; with 1 the loop breaks without changing the counter, which keeps the
// runtime marked as set up during the wait.
void FinalizeScriptRuntime() {
  int32_t count = g_setUpCount.load();
  do {
    if (count <= 0) return;  // an end without a set-up changes nothing
    if (count == 1) break;   // the last end: counted down once the threads are gone
  } while (!g_setUpCount.compare_exchange_weak(count, count - 1));
  if (count != 1) return;
  // No script thread of any language may outlive what it runs on: one nothing holds, one a
  // machine could not stop, one whose owner went without ending it all still run here.
  if (!SSystem::StopAndAwaitScriptThreads(kScriptThreadEndLimitMs)) {
    kestrin::platform::sdl::LogMessage(
        3, "LegacyLindrel", "%u script threads did not stop within %u ms; the script runtime is kept",
        SSystem::LiveScriptThreadCount(), static_cast<unsigned>(kScriptThreadEndLimitMs));
    // The count is still 1 here, so a later set-up reuses what exists and a later end tries the
    // wait again.
    return;
  }
  // If a set-up arrived during the wait, the count goes from 2 to 1 and the runtime stays for that
  // user.
  if (g_setUpCount.fetch_sub(1) != 1) return;  // set up again meanwhile
  DeleteMemberTables();
  g_mainContext.store(nullptr);
  DestroyObjectLinkMutex();
  // The exchange makes ThreadListMutex return null before the mutex is deleted.
  delete g_threadListMutex.exchange(nullptr);
  BVSMovena2::FinalizeRuntime();
}

int32_t ScriptRuntimeSetUpCount() { return g_setUpCount.load(); }

SSystem::SCriticalSection *ThreadListMutex() { return g_threadListMutex.load(); }

BVSContextServices *MainContext() { return g_mainContext.load(); }
// The context is not owned: tear-down clears the pointer without deleting the object.
void SetMainContext(BVSContextServices *context) { g_mainContext.store(context); }

// Returns null for a null or unknown name and for a known class with no factory installed; these
// cases share the log line at the end.
BVSObject *CreatePlatformObject(BVSContextServices *context, const wchar_t *className) {
  if (className != nullptr) {
    for (PlatformClass &platformClass : g_platformClasses) {
      if (std::wcscmp(platformClass.name, className) != 0) continue;
      const PlatformObjectFactory factory = platformClass.factory.load();
      if (factory == nullptr) break;
      // For this class a standard exception from the factory becomes a log line and a null result.
      // Exceptions from the other factories pass on to the caller.
      if (std::wcscmp(className, L"MimicDevice") == 0) {
        try {
          return factory(context);
        } catch (const std::exception &e) {
          kestrin::platform::sdl::LogMessage(4, "LegacyLindrel", "MimicDevice owner creation: %s",
                                             e.what());
          return nullptr;
        }
      }
      return factory(context);
    }
  }
  kestrin::platform::sdl::LogMessage(4, "LegacyLindrel", "Unimplemented platform object: %ls",
                                     className != nullptr ? className : L"");
  return nullptr;
}

// Replaces an earlier factory, and a null one uninstalls it. False means the name is not in the
// registry.
bool InstallPlatformObjectFactory(const wchar_t *className, PlatformObjectFactory factory) {
  if (className == nullptr) return false;
  for (PlatformClass &platformClass : g_platformClasses) {
    if (std::wcscmp(platformClass.name, className) == 0) {
      platformClass.factory.store(factory);
      return true;
    }
  }
  return false;
}

// A text carried by the result takes precedence over its code. Codes without a case, 1 among them,
// get the general text.
const char *GetLegacyErrorMessage(LegacyResult result) {
  if (result.text != nullptr) return result.text;
  switch (result.code) {
    case -1: return "unsupported operation";
    case 0: return "success";
    case 2: return "aborted";
    case 3: return "invalid parameter";
    case 4: return "timeout";
    case 5: return "pending";
    case 6: return "continue";
    default: return "legacy runtime error";
  }
}

// Passing null switches the description off again.
void InstallRecentOperationsDescriber(RecentOperationsDescriber describer) {
  g_describer.store(describer);
}

void ReportExceptionBeforeCatch(const char *message, uint32_t instructionPointer, int32_t status,
                                const char *detail) {
  // Zero-filled so that without a describer, or with one that writes nothing, the text is empty
  // and left out of the log.
  char operations[512] = {};
  if (const RecentOperationsDescriber describer = g_describer.load(); describer != nullptr) {
    describer(operations, sizeof operations);
    // Ends the text within the buffer even if the describer filled all 512 bytes.
    operations[sizeof operations - 1] = '\0';
  }
  const char *text = message != nullptr ? message : "unknown";
  const char *error = detail != nullptr ? detail : "";
  const bool hasError = error[0] != '\0', hasOperations = operations[0] != '\0';
  using kestrin::platform::sdl::LogMessage;
  // Four formats, so that an absent error or operation list leaves no empty field in the log line.
  if (hasError && hasOperations) {
    LogMessage(4, "KestrinVantle",
               "Lindrel script exception before catch: %s (ip=0x%08x status=%d err=%s ops=[%s])",
               text, instructionPointer, status, error, operations);
  } else if (hasError) {
    LogMessage(4, "KestrinVantle",
               "Lindrel script exception before catch: %s (ip=0x%08x status=%d err=%s)", text,
               instructionPointer, status, error);
  } else if (hasOperations) {
    LogMessage(4, "KestrinVantle",
               "Lindrel script exception before catch: %s (ip=0x%08x status=%d ops=[%s])", text,
               instructionPointer, status, operations);
  } else {
    LogMessage(4, "KestrinVantle", "Lindrel script exception before catch: %s (ip=0x%08x status=%d)",
               text, instructionPointer, status);
  }
}

}  // namespace BVSRuntime
