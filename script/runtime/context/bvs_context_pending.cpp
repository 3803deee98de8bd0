// Stand-ins for operations whose real bodies live with their own concerns. Each block goes when its
// concern defines the operations; nothing else belongs here.
#include "script/runtime/context/bvs_context.h"

// ---- saved context ----
const char *BVSContext::WriteObject(BSLFileObject *, BVSObject *) { return ResultCode(-1); }
const char *BVSContext::ReadObject(BSLFileObject *, BVSObject **place) {
  *place = nullptr;
  return ResultCode(-1);
}
const char *BVSContext::Save(BSLFileObject *) { return ResultCode(-1); }
const char *BVSContext::Load(BSLFileObject *) { return ResultCode(-1); }
const char *BVSContext::SaveExtension(BSLFileObject *) { return nullptr; }
const char *BVSContext::LoadExtension(BSLFileObject *) { return nullptr; }

// ---- naked stack ----
bool BVSContext::ReadNakedStringZ(EWideString &, BVSObject *, uint32_t) { return false; }
bool BVSContext::ReadNakedString(EWideString &, BVSObject *, uint32_t, uint32_t) { return false; }

// ---- native lookups ----
const char *BVSContext::CallNativeByName(const wchar_t *, BVSObject *, uint32_t) {
  return ResultCode(-1);
}
void *BVSContext::FindPluginFunction(const wchar_t *) { return nullptr; }
