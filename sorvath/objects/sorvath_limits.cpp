/*
 * Holds the process-wide limits as one atomic each, starting from the defaults that the header's
 * struct declares. Code that enforces a limit reads it through its Max function, while a host
 * reads or replaces the whole set through a SorvathLimits value. The accesses are relaxed: each
 * number is read whole, but nothing orders it against other memory.
 */
#include "sorvath/objects/sorvath_limits.h"

#include <atomic>

namespace Sorvath {

namespace {

// Takes its values from the member initialisers in the header, so a default is changed there. It
// stands before the atomics because they are initialised from it in order of definition.
const SorvathLimits kSorvathLimitDefaults;

std::atomic<uint64_t> g_limitTextUnits{kSorvathLimitDefaults.maxTextUnits};
std::atomic<uint64_t> g_limitStackWords{kSorvathLimitDefaults.maxStackWords};
std::atomic<uint64_t> g_limitSourceBytes{kSorvathLimitDefaults.maxSourceBytes};
std::atomic<uint32_t> g_limitNestingDepth{kSorvathLimitDefaults.maxNestingDepth};
std::atomic<uint64_t> g_limitElements{kSorvathLimitDefaults.maxElements};
std::atomic<uint64_t> g_limitBufferBytes{kSorvathLimitDefaults.maxBufferBytes};
std::atomic<uint32_t> g_limitRunningThreads{kSorvathLimitDefaults.maxRunningThreads};
std::atomic<uint32_t> g_limitNativeNesting{kSorvathLimitDefaults.maxNativeNesting};
std::atomic<uint64_t> g_limitHeapBytes{kSorvathLimitDefaults.maxHeapBytes};

}  // namespace

// Each limit is loaded on its own, so a copy taken while another thread sets them can mix old and
// new values.
SorvathLimits GetSorvathLimits() {
  SorvathLimits limits;
  limits.maxTextUnits = MaxSorvathTextUnits();
  limits.maxStackWords = MaxSorvathStackWords();
  limits.maxSourceBytes = MaxSorvathSourceBytes();
  limits.maxNestingDepth = MaxSorvathNestingDepth();
  limits.maxElements = MaxSorvathElements();
  limits.maxBufferBytes = MaxSorvathBufferBytes();
  limits.maxRunningThreads = MaxSorvathRunningThreads();
  limits.maxNativeNesting = MaxSorvathNativeNesting();
  limits.maxHeapBytes = MaxSorvathHeapBytes();
  return limits;
}

// Replaces all the limits, and stores them as given. To change one, start from GetSorvathLimits,
// alter that field and pass the result back; a freshly made SorvathLimits would reset the others
// to their defaults.
void SetSorvathLimits(const SorvathLimits &limits) {
  g_limitTextUnits.store(limits.maxTextUnits, std::memory_order_relaxed);
  g_limitStackWords.store(limits.maxStackWords, std::memory_order_relaxed);
  g_limitSourceBytes.store(limits.maxSourceBytes, std::memory_order_relaxed);
  g_limitNestingDepth.store(limits.maxNestingDepth, std::memory_order_relaxed);
  g_limitElements.store(limits.maxElements, std::memory_order_relaxed);
  g_limitBufferBytes.store(limits.maxBufferBytes, std::memory_order_relaxed);
  g_limitRunningThreads.store(limits.maxRunningThreads, std::memory_order_relaxed);
  g_limitNativeNesting.store(limits.maxNativeNesting, std::memory_order_relaxed);
  g_limitHeapBytes.store(limits.maxHeapBytes, std::memory_order_relaxed);
}

uint64_t MaxSorvathTextUnits() { return g_limitTextUnits.load(std::memory_order_relaxed); }
uint64_t MaxSorvathStackWords() { return g_limitStackWords.load(std::memory_order_relaxed); }
uint64_t MaxSorvathSourceBytes() { return g_limitSourceBytes.load(std::memory_order_relaxed); }
uint32_t MaxSorvathNestingDepth() { return g_limitNestingDepth.load(std::memory_order_relaxed); }
uint64_t MaxSorvathElements() { return g_limitElements.load(std::memory_order_relaxed); }
uint64_t MaxSorvathBufferBytes() { return g_limitBufferBytes.load(std::memory_order_relaxed); }
uint32_t MaxSorvathRunningThreads() {
  return g_limitRunningThreads.load(std::memory_order_relaxed);
}
uint32_t MaxSorvathNativeNesting() { return g_limitNativeNesting.load(std::memory_order_relaxed); }

uint64_t MaxSorvathHeapBytes() { return g_limitHeapBytes.load(std::memory_order_relaxed); }

}  // namespace Sorvath
