// The sprite item: hosts a full sprite (text, message, rich-text view) in a form. It draws the
// sprite into the host's draw list, ticks it, forwards pointer events to it and relays its
// commands and capture requests to the form chain through a stub parent sprite.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"

namespace MovenaGL {

class MGLBasicForm::Sprite : public MGLBasicForm::Item {
  BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::Sprite)

 public:
  // The hosted sprite's parent: its requests reach the form chain.
  class StubSprite : public MGLSprite {
    BSL_DECLARE_RUNTIME_CLASS(MGLBasicForm::Sprite::StubSprite)

   public:
    explicit StubSprite(Sprite *owner) : owner_(owner) {}
    ~StubSprite() override = default;

    void PostUpdate(const MGLSpriteRect *rect) override;
    bool PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                     bool overwritable) override;
    int32_t SetMouseCapture() override;
    int32_t ReleaseMouseCapture() override;

    // Where a walk up a hosted sprite's tree goes on from its stub: the formed sprite that shows
    // the outermost form holding the item (the point, when given, mapped through each item's
    // transformation into that sprite's coordinates); null for any other sprite, or when an
    // item or form of the chain is missing.
    static MGLSprite *FindShowingSprite(MGLSprite *sprite, double *point);

   private:
    Sprite *owner_;
  };

  Sprite() = default;
  ~Sprite() override;

  void Draw(MGLDrawImageParamList *list) override;
  bool Update(uint32_t elapsed) override;
  bool IsHitAt(const float point[2]) override;
  void OnMouseMove(const float point[2]) override;
  void OnMouseLeave() override;
  bool OnMouseWheel(const float point[2], float delta) override;
  bool OnButtonDown(const float point[2], uint32_t button) override;
  bool OnButtonUp(const float point[2], uint32_t button) override;

  // Hosts a sprite (owned); a previous one is detached and deleted.
  void SetSprite(MGLSprite *sprite);
  MGLSprite *GetSprite() const { return sprite_; }
  StubSprite *GetStubSprite() const { return stub_; }

 private:
  StubSprite *stub_ = nullptr;
  MGLSprite *sprite_ = nullptr;
};

}  // namespace MovenaGL
