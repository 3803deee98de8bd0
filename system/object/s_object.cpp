#include "system/object/s_object.h"

#include "system/object/s_reference.h"
#include "system/thread/system_locks.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SObject, "SSystem::SObject", BSLObject)

void SObject::ReleaseReferencesAtEnd() {
  // A synchronised reference may be leaving on another thread while this object dies: the
  // head is read again under the reference lock, which that thread's unlinking holds, so the
  // node cleared here is never one already freed. The head node's own clearing may take the
  // (recursive) lock again.
  SCriticalSection::ScopedLock hold(ReferenceLock);
  if (SReference *head = GetReferenceHead()) {
    // The chain is cleared directly, the lock being held: a node may be entering its own
    // destructor on another thread (waiting for this lock to unlink), so nothing virtual of
    // it is called.
    head->ClearChain();
    // Cleared before the end (ReleaseReferencesNow), the object must not keep pointing at a
    // node that may be freed before it dies.
    SetReferenceHead(nullptr);
  }
}

}  // namespace SSystem
