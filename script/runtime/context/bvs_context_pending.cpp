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

// ---- naked-memory structures ----
BVSObject *BVSContext::CreateNakedStructure(BVSClassInfo *) { return nullptr; }
BVSStructureInterface *BVSContext::CreateStructure(BVSClassInfo *) { return nullptr; }
BVSStructureInterface *BVSContext::CreateStructureByName(const wchar_t *) { return nullptr; }

// ---- script threads ----
void BVSContext::DetachScriptThreads() {}

// ---- storage roots (globals and heaps come with the working globals) ----
BVSObject *BVSContext::GetStorageRoot(int32_t storageClass) {
  if (storageClass == 1) return &objectStack;
  if (storageClass == 6) return &arguments;
  return nullptr;
}
BVSMovena2::Object *BVSContext::GetHeapEntry(int32_t, uint32_t) { return nullptr; }
