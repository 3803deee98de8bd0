/*
 * Builds Integer and String results and hands them to the PushObject of the implementing context,
 * and keeps one process-wide lookup pointer through which a processor state is mapped to its
 * script context.
 */
#include "lindrel/runtime/objects/context_services.h"

#include <atomic>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"

BVSContextServices::~BVSContextServices() = default;

void BVSContextServices::PushNewInteger(int64_t value) {
  PushObject(BVSInteger::Create(this, value, BVSInteger::kFull));
}

void BVSContextServices::PushNewString(const wchar_t *text, uint32_t length) {
  BVSString *result = CreateString(this, nullptr);
  result->Stream().AssignChars(text, length);
  result->Stream().SetPosition(0);
  PushObject(result);
}

namespace {
std::atomic<ContextServicesLookup> g_lookup{nullptr};
}

BVSContextServices *ContextServicesOf(BVSMovena2::ProcessorContext *processor) {
  const ContextServicesLookup lookup = g_lookup.load(std::memory_order_acquire);
  return processor != nullptr && lookup != nullptr ? lookup(processor) : nullptr;
}

void InstallContextServicesLookup(ContextServicesLookup lookup) {
  // Pairs with the acquire load in ContextServicesOf: a thread that sees the new pointer also sees
  // everything written before it was installed.
  g_lookup.store(lookup, std::memory_order_release);
}

BVSContextServices::ThreadHooks::~ThreadHooks() = default;
