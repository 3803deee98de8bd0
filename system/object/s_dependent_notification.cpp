/*
 * Keeps a server's dependents in a doubly linked list threaded through the dependents themselves,
 * so linking and unlinking allocate nothing. AddDependent, the walks and a dependent's destructor
 * all edit or read that list under ReferenceLock. Each walk gives the lock up around a hook and
 * carries its place across in an SSyncReference, which reads null if that object dies meanwhile.
 * Servers override the hooks to start the same walk over their own list, so one call can descend
 * through a tree of servers.
 */
#include "system/object/s_dependent_notification.h"

#include "system/thread/system_locks.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SDependentNotification, "SSystem::SDependentNotification", SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(SDependentNotificationServer, "SSystem::SDependentNotificationServer",
                            SDependentNotification)

namespace {

// Does nothing while ReferenceLock is null. The walks create SSyncReference objects between this
// call and UnlockReferences, and those take the lock again, so it has to be recursive.
void LockReferences() {
  if (ReferenceLock != nullptr) ReferenceLock->Lock();
}

void UnlockReferences() {
  if (ReferenceLock != nullptr) ReferenceLock->Unlock();
}

// The static_cast from void* is valid only because DynamicCast was asked for this same class
// record.
SDependentNotification *AsDependent(SObject *object) {
  if (object == nullptr) return nullptr;
  return static_cast<SDependentNotification *>(
      object->DynamicCast(&SDependentNotification::kClassRecord));
}

SDependentNotificationServer *AsServer(SObject *object) {
  if (object == nullptr) return nullptr;
  return static_cast<SDependentNotificationServer *>(
      object->DynamicCast(&SDependentNotificationServer::kClassRecord));
}

}  // namespace

SDependentNotification::~SDependentNotification() {
  if (SDependentNotificationServer *server = AsServer(serverReference_.GetTarget())) {
    LockReferences();
    server->Unlink(this);
    UnlockReferences();
  } else {
    // The server is gone: join the neighbours, without the lock.
    if (previous_ != nullptr) previous_->next_ = next_;
    // With A, B, C linked and B dying, A and C end up pointing at each other, so C's later
    // destruction never touches B.
    if (next_ != nullptr) next_->previous_ = previous_;
    previous_ = nullptr;
    next_ = nullptr;
  }
  // The server reference detaches with the member; the object part clears the rest.
}

// Leaves serverReference_ alone. On a dependent that is already unlinked it changes nothing, so
// the destructor may call it again after ReleaseDependents.
void SDependentNotificationServer::Unlink(SDependentNotification *dependent) {
  if (dependents_ == dependent) dependents_ = dependent->next_;
  if (dependent->previous_ != nullptr) dependent->previous_->next_ = dependent->next_;
  if (dependent->next_ != nullptr) dependent->next_->previous_ = dependent->previous_;
  dependent->previous_ = nullptr;
  dependent->next_ = nullptr;
}

void SDependentNotificationServer::AddDependent(SDependentNotification *dependent) {
  // A server in its own list would forward each notification to itself without end.
  if (dependent == nullptr || dependent == this) return;
  LockReferences();
  // Also runs when the old server is this one: with A, B, C listed, adding C again gives C, A, B.
  if (SDependentNotificationServer *old = AsServer(dependent->serverReference_.GetTarget())) {
    old->Unlink(dependent);
  }
  dependent->serverReference_.Attach(this);
  dependent->previous_ = nullptr;
  dependent->next_ = dependents_;
  if (dependents_ != nullptr) dependents_->previous_ = dependent;
  dependents_ = dependent;
  UnlockReferences();
}

// Dependents added by a hook enter at the head, behind the walk, and are not visited by it.
void SDependentNotificationServer::NotifyDependents(uint8_t flag) {
  LockReferences();
  SDependentNotification *dependent = dependents_;
  while (dependent != nullptr) {
    // Held through a synchronised reference, so a callback may destroy it.
    SSyncReference next(dependent->next_);
    UnlockReferences();
    dependent->OnDependentNotify(this, flag);
    LockReferences();
    dependent = AsDependent(next.GetTarget());
  }
  UnlockReferences();
}

void SDependentNotificationServer::UpdateDependents() {
  LockReferences();
  SDependentNotification *dependent = dependents_;
  while (dependent != nullptr) {
    SSyncReference next(dependent->next_);
    UnlockReferences();
    dependent->OnDependentUpdate(this);
    LockReferences();
    dependent = AsDependent(next.GetTarget());
  }
  UnlockReferences();
}

void SDependentNotificationServer::ReleaseDependents() {
  LockReferences();
  SDependentNotification *dependent = dependents_;
  while (dependent != nullptr) {
    // Tells after the hook whether the dependent still exists; it must be tested before the raw
    // pointer is used.
    SSyncReference self(dependent);
    SSyncReference next(dependent->next_);
    UnlockReferences();
    dependent->OnServerRelease(this);
    LockReferences();
    // A dependent that moved to another server in its callback links into that server's
    // list now: the walk goes on with the neighbour it had here.
    if (self.GetTarget() != nullptr && dependent->serverReference_.GetTarget() == this) {
      // Read again because the hook may have changed the neighbour, and before Unlink, which nulls
      // next_.
      next.Attach(dependent->next_);
      Unlink(dependent);
    }
    dependent = AsDependent(next.GetTarget());
  }
  UnlockReferences();
}

// The dependents receive this server as the sender, not the one that notified it.
void SDependentNotificationServer::OnDependentNotify(SDependentNotificationServer *, uint8_t flag) {
  NotifyDependents(flag);
}

void SDependentNotificationServer::OnDependentUpdate(SDependentNotificationServer *) {
  UpdateDependents();
}

void SDependentNotificationServer::OnServerRelease(SDependentNotificationServer *) {
  ReleaseDependents();
}

// Built on the first call; C++ makes that initialisation thread-safe.
SDependentNotificationServer &GlobalDependentServer() {
  static SDependentNotificationServer server;
  return server;
}

}  // namespace SSystem
