// What a sprite holds for a script listener: an engine listener the sprite owns that holds the
// script object counted, so an event never reaches a freed object. When only the sprites'
// links still hold it, the script has let it go: events then go nowhere.
#pragma once

#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"

namespace Calmeth {

class CMSpriteKeyListener;
class CMSpriteMouseListener;

class CMSpriteMouseLink : public MovenaGL::MGLSpriteMouseListener {
  BSL_DECLARE_RUNTIME_CLASS(CMSpriteMouseLink)

 public:
  explicit CMSpriteMouseLink(CMSpriteMouseListener *listener);
  ~CMSpriteMouseLink() override;
  CMSpriteMouseLink(const CMSpriteMouseLink &) = delete;
  CMSpriteMouseLink &operator=(const CMSpriteMouseLink &) = delete;

  CMSpriteMouseListener *GetListener() const { return listener_; }

  bool OnMouseMove(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  void OnMouseLeave(MovenaGL::MGLSprite *sprite, uint64_t flags) override;
  bool OnMouseWheel(MovenaGL::MGLSprite *sprite, int32_t delta, uint64_t flags, double x, double y) override;
  bool OnButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;

 private:
  // The state listener to forward to, or null once the script let the listener go.
  MovenaGL::MGLSpriteMouseStateListener *Live() const;

  CMSpriteMouseListener *listener_;
};

class CMSpriteKeyLink : public MovenaGL::MGLSpriteKeyListener {
  BSL_DECLARE_RUNTIME_CLASS(CMSpriteKeyLink)

 public:
  explicit CMSpriteKeyLink(CMSpriteKeyListener *listener);
  ~CMSpriteKeyLink() override;
  CMSpriteKeyLink(const CMSpriteKeyLink &) = delete;
  CMSpriteKeyLink &operator=(const CMSpriteKeyLink &) = delete;

  CMSpriteKeyListener *GetListener() const { return listener_; }

  bool OnKeyDown(MovenaGL::MGLSprite *sprite, uint32_t key, uint64_t flags) override;
  bool OnKeyUp(MovenaGL::MGLSprite *sprite, uint32_t key, uint64_t flags) override;
  bool OnChar(MovenaGL::MGLSprite *sprite, uint16_t character) override;
  bool OnStartComposition(MovenaGL::MGLSprite *sprite, MovenaGL::MGLSpriteCompositionInfo *info) override;
  bool OnEndComposition(MovenaGL::MGLSprite *sprite) override;
  bool OnCompositionString(MovenaGL::MGLSprite *sprite,
                           const MovenaGL::MGLSpriteCompositionString *composition) override;
  bool OnCommand(MovenaGL::MGLSprite *sprite, const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                 bool overwritable) override;

 private:
  MovenaGL::MGLSpriteKeyListener *Live() const;

  CMSpriteKeyListener *listener_;
};

}  // namespace Calmeth
