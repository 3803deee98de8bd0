/*
 * Keeps each script limit in its own atomic, so a running script checks one with a single relaxed
 * load while another thread may set new ones. SetScriptLimits replaces them all and passes the
 * image budget on through the installed hook. When a caller such as ChargeScriptHeap finds a limit
 * passed, NoteScriptLimitReached records and logs it. The stop flag stands apart from the limits:
 * raising it also tells the registered listeners.
 */
#include "system/memory/script_limits.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "system/memory/script_call_depth.h"
#include "system/memory/script_stop_listener.h"
#include "system/platform/port_log.h"

namespace SSystem {

namespace limits_detail {
// Outside the unnamed namespace, since MaxScriptCallDepthInLine reads it from other translation
// units. constinit puts the default of 20000 in place before any dynamic initialiser runs, so an
// early reader never sees 0.
constinit std::atomic<uint32_t> g_limitCallDepth{ScriptLimits{}.maxCallDepth};
}  // namespace limits_detail

using limits_detail::g_limitCallDepth;

namespace {

// Must stay above the atomics below: globals of one translation unit are initialised in order of
// declaration, and these copy their defaults from it.
const ScriptLimits kScriptLimitDefaults;

std::atomic<uint32_t> g_limitThreads{kScriptLimitDefaults.maxThreads};
std::atomic<uint32_t> g_limitElements{kScriptLimitDefaults.maxElements};
std::atomic<uint32_t> g_limitStringUnits{kScriptLimitDefaults.maxStringUnits};
std::atomic<uint32_t> g_limitNativeNesting{kScriptLimitDefaults.maxNativeNesting};
std::atomic<uint64_t> g_limitHeapBytes{kScriptLimitDefaults.maxHeapBytes};
std::atomic<uint64_t> g_limitImageBytes{kScriptLimitDefaults.maxImageBytes};
std::atomic<uint32_t> g_limitNestedMachines{kScriptLimitDefaults.maxNestedMachines};
std::atomic<void (*)(uint64_t)> g_imageBudgetHook{nullptr};
std::atomic<uint32_t> g_limitNotes{0};
std::atomic<bool> g_scriptStop{false};
std::mutex g_limitNoteMutex;
std::string g_limitLastNote;

}  // namespace

ScriptLimits GetScriptLimits() {
  ScriptLimits limits;
  limits.maxThreads = MaxScriptThreads();
  limits.maxElements = MaxScriptElements();
  limits.maxStringUnits = MaxScriptStringUnits();
  limits.maxCallDepth = MaxScriptCallDepth();
  limits.maxNativeNesting = MaxScriptNativeNesting();
  limits.maxNestedMachines = MaxNestedMachines();
  limits.maxHeapBytes = MaxScriptHeapBytes();
  limits.maxImageBytes = MaxScriptImageBytes();
  return limits;
}

// Values are stored as given, with no range check. Bytes already charged stay counted when the
// heap limit drops below them; ChargeScriptHeap then refuses until enough is refunded.
void SetScriptLimits(const ScriptLimits &limits) {
  g_limitThreads.store(limits.maxThreads, std::memory_order_relaxed);
  g_limitElements.store(limits.maxElements, std::memory_order_relaxed);
  g_limitStringUnits.store(limits.maxStringUnits, std::memory_order_relaxed);
  g_limitCallDepth.store(limits.maxCallDepth, std::memory_order_relaxed);
  g_limitNativeNesting.store(limits.maxNativeNesting, std::memory_order_relaxed);
  g_limitNestedMachines.store(limits.maxNestedMachines, std::memory_order_relaxed);
  g_limitHeapBytes.store(limits.maxHeapBytes, std::memory_order_relaxed);
  g_limitImageBytes.store(limits.maxImageBytes, std::memory_order_relaxed);
  // Comes after the store above, so a hook that calls MaxScriptImageBytes reads the new value.
  if (auto *apply = g_imageBudgetHook.load(std::memory_order_acquire)) apply(limits.maxImageBytes);
}

void InstallImageBudgetHook(void (*apply)(uint64_t bytes)) {
  g_imageBudgetHook.store(apply, std::memory_order_release);
  if (apply != nullptr) apply(MaxScriptImageBytes());
}

uint32_t MaxScriptThreads() { return g_limitThreads.load(std::memory_order_relaxed); }
uint32_t MaxScriptElements() { return g_limitElements.load(std::memory_order_relaxed); }
uint32_t MaxScriptStringUnits() { return g_limitStringUnits.load(std::memory_order_relaxed); }
uint32_t MaxScriptCallDepth() { return g_limitCallDepth.load(std::memory_order_relaxed); }
uint32_t MaxScriptNativeNesting() { return g_limitNativeNesting.load(std::memory_order_relaxed); }
uint64_t MaxScriptHeapBytes() { return g_limitHeapBytes.load(std::memory_order_relaxed); }
uint64_t MaxScriptImageBytes() { return g_limitImageBytes.load(std::memory_order_relaxed); }
uint32_t MaxNestedMachines() { return g_limitNestedMachines.load(std::memory_order_relaxed); }

namespace {

const char *LanguageTag(ScriptLanguage language) {
  return language == ScriptLanguage::kCalmeth ? "Calmeth" : "LegacyLindrel";
}

}  // namespace

void NoteScriptLimitReached(ScriptLimit which, ScriptLanguage language) {
  constexpr uint32_t kLimitKinds = 8;
  // Eight bits per language, so a ninth kind of limit would run into the next language's bits.
  // Calmeth's kHeapBytes is 1 * 8 + 5, bit 13.
  const uint32_t bit = 1u << (static_cast<uint32_t>(language) * kLimitKinds + static_cast<uint32_t>(which));
  // fetch_or returns the bits from before, so of several threads reaching the same limit at once,
  // one goes on and the rest leave here.
  if ((g_limitNotes.fetch_or(bit, std::memory_order_relaxed) & bit) != 0) return;
  const char *what = "script";
  uint64_t value = 0;
  switch (which) {
    case ScriptLimit::kThreads: what = "Script thread"; value = MaxScriptThreads(); break;
    case ScriptLimit::kElements: what = "Script element count"; value = MaxScriptElements(); break;
    case ScriptLimit::kStringUnits: what = "Script string length"; value = MaxScriptStringUnits(); break;
    case ScriptLimit::kCallDepth: what = "Script call depth"; value = MaxScriptCallDepth(); break;
    case ScriptLimit::kNativeNesting: what = "Script native call nesting"; value = MaxScriptNativeNesting(); break;
    case ScriptLimit::kHeapBytes: what = "Script heap"; value = MaxScriptHeapBytes(); break;
  }
  char text[96];
  std::snprintf(text, sizeof text, "%s limit reached (%llu)", what, static_cast<unsigned long long>(value));
  {
    // Released before LogMessage, so writing the log does not hold up a reader of the note.
    std::lock_guard<std::mutex> lock(g_limitNoteMutex);
    g_limitLastNote = text;
  }
  kestrin::platform::sdl::LogMessage(3, LanguageTag(language), "%s", text);
}

void ResetScriptLimitNotes() {
  std::lock_guard<std::mutex> lock(g_limitNoteMutex);
  g_limitNotes.store(0, std::memory_order_relaxed);
  g_limitLastNote.clear();
}

std::string LastScriptLimitNote() {
  std::lock_guard<std::mutex> lock(g_limitNoteMutex);
  return g_limitLastNote;
}

void RequestScriptStop() {
  // Raised before the listeners are told: one being made meanwhile is either in the registry
  // already or finds the flag set. In the other order, one made between the two steps would be
  // missed.
  g_scriptStop.store(true, std::memory_order_release);
  NotifyScriptStopListeners();
}
void ClearScriptStop() { g_scriptStop.store(false, std::memory_order_release); }
bool IsScriptStopRequested() { return g_scriptStop.load(std::memory_order_acquire); }

}  // namespace SSystem
