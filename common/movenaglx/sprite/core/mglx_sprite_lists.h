// Helpers of the sprite's reference lists: entries that refer to their object directly or
// through an owning holder, a forward walk that survives insertions and removals made by
// callbacks, the call a walk makes into one child, and the scope of a sprite lock.
#pragma once

#include <cstdint>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "system/object/s_smart_object.h"

namespace MovenaGL {
namespace SpriteLists {

// True when the entry holds its object through an owning holder.
inline bool IsOwnedEntry(const SSystem::SSyncReference *entry) {
  if (entry == nullptr) return false;
  SSystem::SObject *target = entry->GetTarget();
  return target != nullptr && target->GetRuntimeClass() == &SSystem::SSmartObject::kClassRecord;
}

template <class T>
T *EntryObject(const SSystem::SSmartReference<T> *entry) {
  return entry != nullptr ? entry->Get() : nullptr;
}

// A new entry referring to object directly (null gives an empty entry).
template <class T>
SSystem::SSmartReference<T> *MakeDirectEntry(T *object) {
  return new SSystem::SSmartReference<T>(object);
}

// A new entry holding object through an owning holder.
template <class T>
SSystem::SSmartReference<T> *MakeOwnedEntry(T *object) {
  auto *entry = new SSystem::SSmartReference<T>();
  if (object != nullptr) entry->Attach(new SSystem::SSmartObject(object));
  return entry;
}

// Takes the object out of an owning holder (the holder keeps nothing): the caller owns it.
inline BSLObject *TakeOutOfHolder(SSystem::SSyncReference *entry) {
  if (!IsOwnedEntry(entry)) return nullptr;
  return static_cast<SSystem::SSmartObject *>(entry->GetTarget())->TakeWrappedObject();
}

// Walks a cursor array from the element at `first` to the last; elements inserted or removed
// meanwhile move the walk with them.
template <class T>
class ForwardWalk {
 public:
  explicit ForwardWalk(SSystem::SCursorObjectArray<T> &array, uint64_t first = 0) {
    cursor_.end = first;
    array.LinkCursor(&cursor_);
  }
  ForwardWalk(const ForwardWalk &) = delete;
  ForwardWalk &operator=(const ForwardWalk &) = delete;
  ~ForwardWalk() {
    if (cursor_.array != nullptr) cursor_.array->UnlinkCursor(&cursor_);
  }
  // The next element (may be null); false at the end or when the array went away.
  bool Next(T **element) {
    if (cursor_.array == nullptr || cursor_.end >= cursor_.array->count) return false;
    const uint64_t index = cursor_.end++;
    cursor_.currentIndex = static_cast<int64_t>(index);
    cursor_.current = cursor_.array->items[index];
    *element = cursor_.current;
    return true;
  }
  bool Ended() const { return cursor_.array == nullptr; }
  // Where the element Next gave last is now; -1 once it was removed.
  int64_t CurrentIndex() const { return cursor_.currentIndex; }
  // The index Next gives next.
  uint64_t NextIndex() const { return cursor_.end; }

 private:
  typename SSystem::SCursorObjectArray<T>::Cursor cursor_;
};

// The end of a cursor array as it was when the mark was made (or the place `at`), moved by
// removals and insertions before it: a pass over the elements there were at its start, whatever
// its calls change.
template <class T>
class EndMark {
 public:
  explicit EndMark(SSystem::SCursorObjectArray<T> &array) : EndMark(array, array.count) {}
  EndMark(SSystem::SCursorObjectArray<T> &array, uint64_t at) {
    cursor_.end = at < array.count ? at : array.count;
    array.LinkCursor(&cursor_);
  }
  EndMark(const EndMark &) = delete;
  EndMark &operator=(const EndMark &) = delete;
  ~EndMark() {
    if (cursor_.array != nullptr) cursor_.array->UnlinkCursor(&cursor_);
  }
  // 0 once the array was emptied.
  uint64_t Index() const { return cursor_.array != nullptr ? cursor_.end : 0; }

 private:
  typename SSystem::SCursorObjectArray<T>::Cursor cursor_;
};

// A walk over a sprite's children calls into each child through this. The call may run script
// (a renderable sprite's onRender or onPrepareFrame, a timer, a scripted hit test or rectangle)
// that lets go of the child, or of a sprite above it, while the walk still uses the child after
// the call (its UpdateContent, its parent test, its rectangle). The walk holds the child for the
// whole call, as the dispatch sites hold the sprite they run on: it ends only once the walk is
// done with it. Each level of a walk holds its own child, so the chain down to the running
// script stays whole; the tree's owner holds the root.
template <class Call>
decltype(auto) CallChild(MGLSprite *child, Call &&call) {
  MGLObjectHold hold(child);
  return call(child);
}

// The sprite's lock for a scope, taken without time-out.
class LockScope {
 public:
  LockScope(MGLSprite *sprite, int32_t line) : sprite_(sprite) { sprite_->LockAt(MGLSprite::kLockSource, line, -1); }
  ~LockScope() { sprite_->Unlock(); }
  LockScope(const LockScope &) = delete;
  LockScope &operator=(const LockScope &) = delete;

 private:
  MGLSprite *sprite_;
};

}  // namespace SpriteLists
}  // namespace MovenaGL
