// The engine sprite behind a RenderableSprite value. Its overrides run the base sprite's work
// and then the script method of the same purpose on the owning script object, which it links
// to without counting: the link is cut before that object lets go of the sprite, and a call
// only reaches an object it could count.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>

#include "bindings/calmeth/ui/cm_renderable_sprite_class.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Calmeth {

class CMObject;
class CMVirtualMachine;

class CMRenderableSpriteClass::Sprite : public MovenaGL::MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(Sprite)

 public:
  static constexpr int32_t kErrorIgnore = 0;
  static constexpr int32_t kErrorStdOut = 1;

  Sprite(CMVirtualMachine *machine, CMObject *script);
  ~Sprite() override;
  Sprite(const Sprite &) = delete;
  Sprite &operator=(const Sprite &) = delete;

  void SetErrorMode(int32_t mode) { errorMode_.store(mode, std::memory_order_relaxed); }
  // The owning script object is going: no further call reaches it.
  void CutScriptLink();
  // Takes the sprite out of its parent, waiting for the sprite lock as long as it takes: a
  // parent never keeps a sprite that is about to be freed.
  void DetachFromParent();

  void OnTimer(uint32_t elapsed) override;
  void Render(MovenaGL::MGLPaintContextInterface *context, int32_t view) override;
  bool GetRectangle(MovenaGL::MGLSpriteRect *rect) override;
  bool IsHitSprite(double x, double y) override;

 private:
  // The script object with one reference taken, or null when the link is cut or the object
  // is already being destroyed.
  CMObject *TakeScript();
  // Whether a script object is linked: once it is cut the machine may be gone, and the
  // overrides make no context.
  bool HasScript();
  struct Call;
  // Calls the method (arguments consumed) and answers its boolean; what it raised is reported
  // by the error mode and dropped.
  bool CallScript(Call &call, const wchar_t *method, std::initializer_list<CMObject *> arguments);

  CMVirtualMachine *machine_;
  std::mutex linkMutex_;
  CMObject *script_;  // uncounted, cut by the owner's release
  std::atomic<int32_t> errorMode_{kErrorIgnore};
  std::mutex rectMutex_;  // the render rect is one value for every thread's call
  CMObject *renderRect_ = nullptr;
  uint8_t *renderRectData_ = nullptr;
};

}  // namespace Calmeth
