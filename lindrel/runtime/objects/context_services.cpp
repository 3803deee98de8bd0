#include "lindrel/runtime/objects/context_services.h"

#include <atomic>

BVSContextServices::~BVSContextServices() = default;

namespace {
std::atomic<ContextServicesLookup> g_lookup{nullptr};
}

BVSContextServices *ContextServicesOf(BVSMovena2::ProcessorContext *processor) {
  const ContextServicesLookup lookup = g_lookup.load(std::memory_order_acquire);
  return processor != nullptr && lookup != nullptr ? lookup(processor) : nullptr;
}

void InstallContextServicesLookup(ContextServicesLookup lookup) {
  g_lookup.store(lookup, std::memory_order_release);
}

BVSContextServices::ThreadHooks::~ThreadHooks() = default;
