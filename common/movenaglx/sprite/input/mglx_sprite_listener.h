// The listener bases a sprite offers its pointer and key events to first. Every operation
// consumes nothing; the mouse listener routes its generic button operations to the button
// concerned, and the mouse-state listener remembers each pointer's position and buttons.
#pragma once

#include <cstdint>

#include "common/movenagl/object/mgl_object.h"

namespace MovenaGL {

class MGLSprite;
struct MGLSpriteCompositionInfo;
struct MGLSpriteCompositionString;

class MGLSpriteMouseListener : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteMouseListener)

 public:
  MGLSpriteMouseListener() = default;
  virtual bool OnMouseMove(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual void OnMouseLeave(MGLSprite *sprite, uint64_t flags);
  virtual bool OnMouseWheel(MGLSprite *sprite, int32_t delta, uint64_t flags, double x, double y);
  virtual bool OnButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool OnButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool OnButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool OnLButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool OnLButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool OnLButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool OnRButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool OnRButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool OnRButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool OnMButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool OnMButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool OnMButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterLButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterLButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterLButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterRButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterRButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterRButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterMButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterMButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y);
  virtual bool AfterMButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y);
};

class MGLSpriteMouseStateListener : public MGLSpriteMouseListener {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteMouseStateListener)

 public:
  struct PointerState {
    double x;
    double y;
    uint32_t id;
    uint8_t left;
    uint8_t right;
    uint8_t middle;
  };

  MGLSpriteMouseStateListener() = default;
  MGLSpriteMouseStateListener(const MGLSpriteMouseStateListener &) = delete;
  MGLSpriteMouseStateListener &operator=(const MGLSpriteMouseStateListener &) = delete;
  ~MGLSpriteMouseStateListener() override;

  bool OnMouseMove(MGLSprite *sprite, uint64_t flags, double x, double y) override;
  void OnMouseLeave(MGLSprite *sprite, uint64_t flags) override;
  bool OnButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) override;

  // The record of the pointer (bits 0-15 of flags), appended when missing, with the position
  // stored; null only when the list cannot grow.
  PointerState *GetPointerState(uint64_t flags, double x, double y);
  uint32_t GetStateCount() const { return count_; }
  const PointerState *GetStateAt(uint32_t index) const { return index < count_ ? states_[index] : nullptr; }
  // Index of the record of a pointer id, or -1.
  int64_t FindStateIndex(uint32_t id) const;

 private:
  PointerState **states_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

class MGLSpriteKeyListener : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteKeyListener)

 public:
  MGLSpriteKeyListener() = default;
  virtual bool OnKeyDown(MGLSprite *sprite, uint32_t key, uint64_t flags);
  virtual bool OnKeyUp(MGLSprite *sprite, uint32_t key, uint64_t flags);
  virtual bool OnChar(MGLSprite *sprite, uint16_t character);
  virtual bool OnStartComposition(MGLSprite *sprite, MGLSpriteCompositionInfo *info);
  virtual bool OnEndComposition(MGLSprite *sprite);
  virtual bool OnCompositionString(MGLSprite *sprite, const MGLSpriteCompositionString *composition);
  virtual bool OnCommand(MGLSprite *sprite, const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                         bool overwritable);
};

}  // namespace MovenaGL
