// Stand-ins for operations whose real bodies live with their own concerns. Each block goes when its
// concern defines the operations; nothing else belongs here.
#include "script/runtime/context/bvs_context.h"

// ---- naked stack ----
const char *BVSContext::PrepareNakedStack() { return nullptr; }
void BVSContext::ReleaseNakedStack() {
  nakedStackAddress = 0;
  nakedStackBuffer = nullptr;
}
bool BVSContext::ReadNakedStringZ(EWideString &, BVSObject *, uint32_t) { return false; }
bool BVSContext::ReadNakedString(EWideString &, BVSObject *, uint32_t, uint32_t) { return false; }

// ---- native lookups ----
const char *BVSContext::CallNativeByName(const wchar_t *, BVSObject *, uint32_t) {
  return ResultCode(-1);
}
void *BVSContext::FindPluginFunction(const wchar_t *) { return nullptr; }
void *BVSContext::FindProgramFunction(const wchar_t *) { return nullptr; }

// ---- plug-in callbacks ----
void **BVSContext::PluginCallbackFunctions() { return nullptr; }
void BVSContext::FreePluginCallbacks() {}

// ---- naked-memory structures ----
BVSObject *BVSContext::CreateNakedStructure(BVSClassInfo *) { return nullptr; }
BVSStructureInterface *BVSContext::CreateStructure(BVSClassInfo *) { return nullptr; }
BVSStructureInterface *BVSContext::CreateStructureByName(const wchar_t *) { return nullptr; }

// ---- script threads ----
void BVSContext::DetachScriptThreads() {}
