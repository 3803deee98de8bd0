// Connects a window's key, character, composition and command callbacks to a sprite tree; what
// the tree does not handle goes to the key listener. Application commands that ask the game to
// leave or go to the background ("ID_APP_EXIT", "ID_APP_BACK", "ID_APP_SUSPEND") reach the tree
// with the high command priority.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/window/window_callbacks.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLSprite;
class MGLSpriteKeyListener;

class MGLSpriteWindowKeyInterface : public BSLObject,
                                    public MGLKeyInterface,
                                    public MGLCharInputInterface,
                                    public MGLCommandInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteWindowKeyInterface)

 public:
  // The command priority of the application commands above.
  static constexpr int32_t kApplicationCommandKind = 5;

  MGLSpriteWindowKeyInterface() = default;
  explicit MGLSpriteWindowKeyInterface(MGLSprite *sprite) : sprite_(sprite) {}
  ~MGLSpriteWindowKeyInterface() override;
  MGLSpriteWindowKeyInterface(const MGLSpriteWindowKeyInterface &) = delete;
  MGLSpriteWindowKeyInterface &operator=(const MGLSpriteWindowKeyInterface &) = delete;

  bool OnKeyDown(MGLAbstractWindow *window, uint32_t key, uint32_t flags) override;
  bool OnKeyUp(MGLAbstractWindow *window, uint32_t key, uint32_t flags) override;
  void OnSetFocus(MGLAbstractWindow *window) override;
  void OnKillFocus(MGLAbstractWindow *window) override;
  bool OnChar(MGLAbstractWindow *window, uint32_t character) override;
  bool OnStartComposition(MGLAbstractWindow *window, void *value) override;
  bool OnEndComposition(MGLAbstractWindow *window) override;
  bool OnCompositionString(MGLAbstractWindow *window, const wchar_t *text) override;
  bool OnCommand(MGLAbstractWindow *window, const char16_t *command, uint64_t parameter,
                 uint64_t notification) override;

  // The priority a window command reaches the tree with: 5 for the application commands
  // above, else 0.
  static int32_t CommandKindOf(const wchar_t *command);

  MGLSprite *GetSprite() const { return sprite_; }
  void SetSprite(MGLSprite *sprite) { sprite_ = sprite; }
  // The key listener (used when it is an MGLSpriteKeyListener); null clears it.
  void SetListener(MGLObject *listener);
  MGLObject *GetListenerObject() const { return listener_.Get(); }
  MGLSpriteKeyListener *GetListener() const;

 private:
  MGLSprite *sprite_ = nullptr;  // not owned
  SSystem::SSmartReference<MGLObject> listener_;
};

}  // namespace MovenaGL
