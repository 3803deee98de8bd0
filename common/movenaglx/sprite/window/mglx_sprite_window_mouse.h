// Connects a window's mouse and touch callbacks to a sprite tree. Every pointer id is mapped
// to a small slot number (0 the mouse, touches from 1) before the flags reach the tree, since
// sprites keep per-pointer state in tables indexed by it; a pointer keeps its slot until the
// leave notification after its last contact.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/window/window_callbacks.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLSprite;
class MGLSpriteMouseListener;

class MGLSpriteWindowMouseInterface : public BSLObject, public MGLMouseInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteWindowMouseInterface)

 public:
  // A new pointer id while this many slots are in use empties the table.
  static constexpr uint32_t kMaxPointerSlots = 256;

  MGLSpriteWindowMouseInterface() = default;
  explicit MGLSpriteWindowMouseInterface(MGLSprite *sprite) : sprite_(sprite) {}
  ~MGLSpriteWindowMouseInterface() override;
  MGLSpriteWindowMouseInterface(const MGLSpriteWindowMouseInterface &) = delete;
  MGLSpriteWindowMouseInterface &operator=(const MGLSpriteWindowMouseInterface &) = delete;

  bool OnMouseMove(MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;
  bool OnMouseLeave(MGLAbstractWindow *window, uint32_t flags) override;
  bool OnMouseWheel(MGLAbstractWindow *window, int32_t delta, int32_t x, int32_t y, uint32_t flags) override;
  bool OnButtonDown(MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;
  bool OnButtonUp(MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;
  bool OnButtonDblClk(MGLAbstractWindow *window, int32_t x, int32_t y, uint32_t flags) override;

  // The slot of a pointer id, taking a free one for a new id.
  uint32_t AcquirePointerSlot(uint32_t id);
  // Frees the slot a pointer id holds (nothing when it holds none).
  void ReleasePointerSlot(uint32_t id);
  // The flags with the pointer id (bits 0-15) replaced by its slot.
  uint64_t MapPointerFlags(uint32_t flags);
  const std::vector<int32_t> &GetPointerSlots() const { return slots_; }

  MGLSprite *GetSprite() const { return sprite_; }
  void SetSprite(MGLSprite *sprite) { sprite_ = sprite; }
  // The mouse listener (used when it is an MGLSpriteMouseListener); null clears it.
  void SetListener(MGLObject *listener);
  MGLObject *GetListenerObject() const { return listener_.Get(); }
  MGLSpriteMouseListener *GetListener() const;

 private:
  MGLSprite *sprite_ = nullptr;  // not owned
  std::vector<int32_t> slots_;   // index = slot; 0 marks a free slot (slot 0 is the mouse's)
  SSystem::SSmartReference<MGLObject> listener_;
};

}  // namespace MovenaGL
