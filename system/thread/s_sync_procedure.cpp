/*
 * Runs a wrapped procedure on one thread while others wait on an event that OnEnd raises. The
 * waiter count and the flags deleteWhenDone_ and finished_ change under lock_, and together they
 * decide whether OnEnd, the last waiter or the poster's release deletes the object. Each of them
 * unlocks first, because lock_ is a member and goes with the object.
 */
#include "system/thread/s_sync_procedure.h"

namespace SSystem {

const BSLClassRecord SProcedure::kClassRecord{"SSystem::SProcedure", nullptr, nullptr};

const BSLClassRecord SSyncProcedure::kClassRecord{"SSyncProcedure", &BSLObject::kClassRecord,
                                                  nullptr};
const BSLClassRecord *SSyncProcedure::GetRuntimeClass() const { return &kClassRecord; }
const char *SSyncProcedure::GetClassName() const { return kClassRecord.name; }

bool SSyncProcedure::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  // The class record's parent link names BSLObject alone, so the SProcedure base has to be
  // compared by hand.
  return cls == &kClassRecord || cls == &SProcedure::kClassRecord || BSLObject::IsKindOf(cls);
}

void *SSyncProcedure::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  if (void *self = BSLObject::DynamicCast(cls)) return self;
  // SProcedure is the second base, so the cast adjusts the address before it becomes a void
  // pointer.
  if (cls == &SProcedure::kClassRecord) return static_cast<SProcedure *>(this);
  return nullptr;
}

void SSyncProcedure::Execute() {
  if (wrapped_ != nullptr) wrapped_->Execute();
}

void SSyncProcedure::OnBegin() {
  if (wrapped_ != nullptr) wrapped_->OnBegin();
}

void SSyncProcedure::OnEnd() {
  if (wrapped_ != nullptr) {
    wrapped_->OnEnd();
    if (ownsWrapped_) {
      delete wrapped_;
      wrapped_ = nullptr;
    }
  }
  lock_.Lock();
  // A waiter woken here must still take lock_, so it cannot test finished_ before this method has
  // set it.
  completion_.SetSignal();
  if (deleteWhenDone_ && waiting_ == 0) {
    lock_.Unlock();
    delete this;
    return;
  }
  finished_ = true;
  lock_.Unlock();
}

int32_t SSyncProcedure::WaitForCompletion(int64_t timeout_ms) {
  lock_.Lock();
  ++waiting_;
  lock_.Unlock();
  int32_t result = completion_.Wait(timeout_ms);
  lock_.Lock();
  --waiting_;
  // Of two waiters, the first to leave sees waiting_ at 1 and just returns; the second brings it
  // to 0 and may delete.
  if (finished_ && waiting_ == 0 && deleteWhenDone_) {
    lock_.Unlock();
    delete this;
    return result;
  }
  lock_.Unlock();
  return result;
}

void SSyncProcedure::ReleaseByPoster() {
  lock_.Lock();
  deleteWhenDone_ = true;
  bool finished = finished_ && waiting_ == 0;
  lock_.Unlock();
  if (finished) delete this;
}

void SSyncProcedure::SetDeleteWhenDone(bool value) {
  lock_.Lock();
  deleteWhenDone_ = value;
  lock_.Unlock();
}

bool SSyncProcedure::IsFinished() {
  lock_.Lock();
  bool finished = finished_;
  lock_.Unlock();
  return finished;
}

}  // namespace SSystem

namespace SSystem {

int32_t SSyncProcedure::GetWaitingCount() {
  lock_.Lock();
  int32_t waiting = waiting_;
  lock_.Unlock();
  return waiting;
}

}  // namespace SSystem
