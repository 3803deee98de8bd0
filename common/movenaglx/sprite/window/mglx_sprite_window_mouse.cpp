/*
 * Passes window pointer events to a root sprite, then to a listener if the tree returns false.
 * Each event first has the pointer id in its flags swapped for a slot from slots_, and positions
 * are converted to the sprite's local space for the tree. The slot table is shared by all the
 * handlers: any event may claim a slot, and the leave event gives it back. Leave also differs in
 * reaching both the tree and the listener.
 */
#include "common/movenaglx/sprite/window/mglx_sprite_window_mouse.h"

#include <algorithm>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "system/platform/trace.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainWindowMouseInterface() { return new MGLSpriteWindowMouseInterface(); }

const MGLClassRegistration kWindowMouseInterfaceRegistration(MGLSpriteWindowMouseInterface::kClassRecord);

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteWindowMouseInterface, "MovenaGL::MGLSpriteWindowMouseInterface",
                              CreatePlainWindowMouseInterface, BSLObject)

MGLSpriteWindowMouseInterface::~MGLSpriteWindowMouseInterface() { listener_.Detach(); }

void MGLSpriteWindowMouseInterface::SetListener(MGLObject *listener) {
  if (listener != nullptr) {
    listener_ = listener;
  } else {
    listener_.Detach();
  }
}

MGLSpriteMouseListener *MGLSpriteWindowMouseInterface::GetListener() const {
  return BSLCast<MGLSpriteMouseListener>(listener_.Get());
}

uint32_t MGLSpriteWindowMouseInterface::AcquirePointerSlot(uint32_t id) {
  // Ids taken from the flags are at most 0xFFFF, so they stay positive as int32_t and cannot be
  // confused with the 0 that marks a free slot.
  const auto pointer = static_cast<int32_t>(id);
  if (pointer != 0) {
    for (size_t i = 1; i < slots_.size(); ++i) {
      if (slots_[i] == pointer) return static_cast<uint32_t>(i);
    }
  } else if (!slots_.empty()) {
    return 0;
  }
  // The length counts slot 0 and any gaps too. Clearing forgets every pointer, so touches still
  // down are numbered afresh at their next event.
  if (slots_.size() >= kMaxPointerSlots) {
    SSystem::Trace("%s", "too much mouse IDs.\n");
    slots_.clear();
  }
  // Slot 0 is reserved even when a touch comes first, so that touch gets 1 and never the mouse's
  // number.
  if (slots_.empty()) slots_.push_back(0);
  if (pointer == 0) return 0;
  // Gaps are filled before the table grows: with {0, 7, 0, 9}, new id 12 takes slot 2.
  for (size_t i = 1; i < slots_.size(); ++i) {
    if (slots_[i] == 0) {
      slots_[i] = pointer;
      return static_cast<uint32_t>(i);
    }
  }
  slots_.push_back(pointer);
  return static_cast<uint32_t>(slots_.size() - 1);
}

void MGLSpriteWindowMouseInterface::ReleasePointerSlot(uint32_t id) {
  const auto pointer = static_cast<int32_t>(id);
  size_t slot = 0;
  if (pointer != 0) {
    // The search skips slot 0, whose entry is 0 by design; the empty check keeps the start from
    // passing the end.
    auto found = std::find(slots_.begin() + (slots_.empty() ? 0 : 1), slots_.end(), pointer);
    if (found == slots_.end()) return;
    slot = static_cast<size_t>(found - slots_.begin());
  } else if (slots_.empty()) {
    return;
  }
  // Live pointers must not change slot, so the table shrinks only when nothing after this slot is
  // in use. From {0, 7, 9}, releasing 7 leaves {0, 0, 9} and 9 keeps slot 2; releasing 9 then
  // leaves {0, 0}. Releasing the mouse with no touches empties the table.
  const bool laterInUse = std::any_of(slots_.begin() + static_cast<std::ptrdiff_t>(slot) + 1, slots_.end(),
                                      [](int32_t entry) { return entry != 0; });
  if (laterInUse) {
    slots_[slot] = 0;
  } else {
    slots_.resize(slot);
  }
}

uint64_t MGLSpriteWindowMouseInterface::MapPointerFlags(uint32_t flags) {
  // The upper 16 bits pass through: with 7 in slot 1, 0x00050007 becomes 0x00050001.
  return (flags & ~uint32_t{0xFFFF}) | AcquirePointerSlot(flags & 0xFFFF);
}

bool MGLSpriteWindowMouseInterface::OnMouseMove(MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) {
  if (sprite_ == nullptr) return false;
  const uint64_t mapped = MapPointerFlags(flags);
  double local[2] = {static_cast<double>(x), static_cast<double>(y)};
  // Converts in place. x and y stay untouched because the listener below is given window
  // coordinates, not local ones.
  sprite_->GlobalToLocal(local);
  if (sprite_->OnMouseMove(local[0], local[1], mapped)) return true;
  MGLSpriteMouseListener *listener = GetListener();
  return listener != nullptr && listener->OnMouseMove(sprite_, mapped, x, y);
}

bool MGLSpriteWindowMouseInterface::OnMouseLeave(MGLAbstractWindow *, uint32_t flags) {
  if (sprite_ != nullptr) {
    const uint64_t mapped = MapPointerFlags(flags);
    sprite_->OnMouseLeave(mapped);
    // Called whatever the tree did, since a leave is a notification and not something to be
    // consumed.
    if (MGLSpriteMouseListener *listener = GetListener()) listener->OnMouseLeave(sprite_, mapped);
  }
  // Must come last: the tree and the listener need the slot number the pointer had during its
  // contact. It also runs without a sprite, so a slot taken earlier is still freed, and it drops
  // one that the mapping above has just created for an unknown id.
  ReleasePointerSlot(flags & 0xFFFF);
  return false;
}

bool MGLSpriteWindowMouseInterface::OnMouseWheel(MGLAbstractWindow *, int32_t delta, int32_t x, int32_t y,
                                                 uint32_t flags) {
  if (sprite_ == nullptr) return false;
  const uint64_t mapped = MapPointerFlags(flags);
  double local[2] = {static_cast<double>(x), static_cast<double>(y)};
  sprite_->GlobalToLocal(local);
  // The wheel distance is passed on unscaled; only the position is converted.
  if (sprite_->OnMouseWheel(local[0], local[1], delta, mapped)) return true;
  MGLSpriteMouseListener *listener = GetListener();
  return listener != nullptr && listener->OnMouseWheel(sprite_, delta, mapped, x, y);
}

bool MGLSpriteWindowMouseInterface::OnButtonDown(MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) {
  if (sprite_ == nullptr) return false;
  const uint64_t mapped = MapPointerFlags(flags);
  double local[2] = {static_cast<double>(x), static_cast<double>(y)};
  sprite_->GlobalToLocal(local);
  if (sprite_->OnButtonDown(local[0], local[1], mapped)) return true;
  MGLSpriteMouseListener *listener = GetListener();
  return listener != nullptr && listener->OnButtonDown(sprite_, mapped, x, y);
}

bool MGLSpriteWindowMouseInterface::OnButtonUp(MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) {
  if (sprite_ == nullptr) return false;
  const uint64_t mapped = MapPointerFlags(flags);
  double local[2] = {static_cast<double>(x), static_cast<double>(y)};
  sprite_->GlobalToLocal(local);
  if (sprite_->OnButtonUp(local[0], local[1], mapped)) return true;
  MGLSpriteMouseListener *listener = GetListener();
  return listener != nullptr && listener->OnButtonUp(sprite_, mapped, x, y);
}

bool MGLSpriteWindowMouseInterface::OnButtonDblClk(MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) {
  if (sprite_ == nullptr) return false;
  const uint64_t mapped = MapPointerFlags(flags);
  double local[2] = {static_cast<double>(x), static_cast<double>(y)};
  sprite_->GlobalToLocal(local);
  if (sprite_->OnButtonDblClk(local[0], local[1], mapped)) return true;
  MGLSpriteMouseListener *listener = GetListener();
  return listener != nullptr && listener->OnButtonDblClk(sprite_, mapped, x, y);
}

}  // namespace MovenaGL
