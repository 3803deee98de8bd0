// The native sprite of a script sprite: hit tests, timer ticks, mouse and key events are first
// offered to the script callbacks, and a sprite whose owner is in dynamic mode is drawn with a
// whole-pixel, translation-only matrix and measured by its children. Everything else is the
// base's behaviour. The template adds no data. Each event that may reach a script holds the
// native for the whole event: a handler that lets go of its Sprite ends the native only after
// the base's part has run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_callback.h"

namespace BVSSpriteObjects {

// Whether the native sprite's script owner is in dynamic mode (under the system lock).
bool IsOwnerInDynamicMode(const MovenaGL::MGLSprite *native);
// The union of the children's rectangles moved by the affine's whole-pixel translation;
// false and {0, 0, -1, -1} when no child has one.
bool GetChildrenBounds(MovenaGL::MGLSprite *sprite, const MovenaGL::MGLAffine &affine,
                       MovenaGL::MGLSpriteRect *out);
// The whole-pixel draw matrix of a dynamic-mode sprite, or false when the base draws it.
bool ComputeLegacyDrawRect(MovenaGL::MGLSprite *sprite, MovenaGL::MGLAffine *out,
                           const MovenaGL::MGLSprite::Virtual3DParam *view, int32_t eye);
// The button number a mouse event's flags carry.
inline uint32_t LegacyMouseButton(uint64_t flags) { return static_cast<uint32_t>((flags >> 16) & 0xFF); }

template <class Base>
class LegacyCallbackSprite : public Base {
 public:
  using Base::Base;

  void OnTimer(uint32_t elapsed) override {
    MovenaGL::MGLObjectHold hold(this);
    LegacySpriteCallback::Invoke(this, kCallbackTimer, 0, nullptr, elapsed, 0, 0);
    Base::OnTimer(elapsed);
  }

  void Draw(MovenaGL::MGLPaintContextInterface *context,
            const MovenaGL::MGLSprite::Virtual3DParam *camera, int32_t view) override {
    MovenaGL::MGLAffine affine;
    if (!ComputeLegacyDrawRect(this, &affine, camera, view)) {
      Base::Draw(context, camera, view);
      return;
    }
    if (!this->IsVisible() || context == nullptr) return;
    context->PushTransformation();
    context->AppendTransformation(affine, 0);
    this->Render(context, view);
    context->PopTransformation();
  }

  void DrawToImageList(MovenaGL::MGLDrawImageParamList *list,
                       const MovenaGL::MGLSprite::Virtual3DParam *camera, int32_t view) override {
    MovenaGL::MGLAffine affine;
    if (!ComputeLegacyDrawRect(this, &affine, camera, view)) {
      Base::DrawToImageList(list, camera, view);
      return;
    }
    if (!this->IsVisible() || list == nullptr) return;
    const MovenaGL::MGLAffine saved = list->baseAffine;
    const int32_t savedTransparency = list->baseTransparency;
    // Points pass through the sprite's translation first, then through the list's matrix.
    MovenaGL::MGLAffine composed = saved;
    composed.a13 = saved.a11 * affine.a13 + saved.a12 * affine.a23 + saved.a13;
    composed.a23 = saved.a21 * affine.a13 + saved.a22 * affine.a23 + saved.a23;
    list->baseAffine = composed;
    this->RenderToImageList(list, view);
    list->baseAffine = saved;
    list->baseTransparency = savedTransparency > 256 ? 256 : savedTransparency;
  }

  void PostUpdate(const MovenaGL::MGLSpriteRect *rect) override {
    MovenaGL::MGLAffine affine;
    if (!ComputeLegacyDrawRect(this, &affine, nullptr, -1)) {
      Base::PostUpdate(rect);
      return;
    }
    Base::PostUpdate(nullptr);
    if (MovenaGL::MGLSprite *parent = this->GetParent()) parent->PostUpdate(nullptr);
  }

  bool GetRectangle(MovenaGL::MGLSpriteRect *rect) override {
    MovenaGL::MGLAffine affine;
    if (ComputeLegacyDrawRect(this, &affine, nullptr, -1)) {
      return GetChildrenBounds(this, affine, rect);
    }
    if constexpr (std::is_base_of_v<MovenaGL::MGLSpriteFormed, Base>) {
      // A form without a buffer: its items may reach beyond the form, so its area is widened
      // by 4096 pixels on every side.
      MovenaGL::MGLBasicForm *form = this->GetForm();
      if (form == nullptr || this->GetBuffer() != nullptr) return this->MovenaGL::MGLSprite::GetRectangle(rect);
      auto clamp32 = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
      };
      MovenaGL::MGLSpriteRect wide{clamp32(int64_t{form->x} - 4096), clamp32(int64_t{form->y} - 4096),
                                   clamp32(int64_t{form->x} + form->width + 4095),
                                   clamp32(int64_t{form->y} + form->height + 4095)};
      if (!this->LocalToGlobalRect(&wide)) return false;
      if (rect != nullptr) *rect = wide;
      return true;
    } else {
      return Base::GetRectangle(rect);
    }
  }

  bool IsHitSprite(double x, double y) override {
    MovenaGL::MGLObjectHold hold(this);
    bool handled = false;
    const bool hit = LegacySpriteCallback::Invoke(this, kCallbackHitTest, 0, &handled, x, y, 0);
    return handled ? hit : Base::IsHitSprite(x, y);
  }

  bool OnMouseMove(double x, double y, uint64_t flags) override {
    MovenaGL::MGLObjectHold hold(this);
    if (LegacySpriteCallback::Invoke(this, kCallbackMouse, 0, nullptr, x, y, 0)) return true;
    return Base::OnMouseMove(x, y, flags);
  }

  void OnMouseLeave(uint64_t flags) override {
    MovenaGL::MGLObjectHold hold(this);
    LegacySpriteCallback::Invoke(this, kCallbackMouse, 1, nullptr, 0, 0, 0);
    Base::OnMouseLeave(flags);
  }

  bool OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) override {
    MovenaGL::MGLObjectHold hold(this);
    if (Base::OnMouseWheel(x, y, delta, flags)) return true;
    return LegacySpriteCallback::Invoke(this, kCallbackMouse, 2, nullptr, delta, x, y);
  }

  bool OnButtonDown(double x, double y, uint64_t flags) override {
    MovenaGL::MGLObjectHold hold(this);
    if (Base::OnButtonDown(x, y, flags)) return true;
    const uint32_t button = LegacyMouseButton(flags);
    if (button > 1) return false;
    return LegacySpriteCallback::Invoke(this, kCallbackMouse, button == 0 ? 3 : 6, nullptr, x, y, 0);
  }

  bool OnButtonUp(double x, double y, uint64_t flags) override {
    MovenaGL::MGLObjectHold hold(this);
    const uint32_t button = LegacyMouseButton(flags);
    if (button <= 1 &&
        LegacySpriteCallback::Invoke(this, kCallbackMouse, button == 0 ? 4 : 7, nullptr, x, y, 0)) {
      return true;
    }
    return Base::OnButtonUp(x, y, flags);
  }

  bool OnButtonDblClk(double x, double y, uint64_t flags) override {
    MovenaGL::MGLObjectHold hold(this);
    if (Base::OnButtonDblClk(x, y, flags)) return true;
    const uint32_t button = LegacyMouseButton(flags);
    if (button > 1) return false;
    return LegacySpriteCallback::Invoke(this, kCallbackMouse, button == 0 ? 5 : 8, nullptr, x, y, 0);
  }

  bool OnKeyDown(uint32_t key, uint64_t flags) override {
    MovenaGL::MGLObjectHold hold(this);
    if (Base::OnKeyDown(key, flags)) return true;
    return LegacySpriteCallback::Invoke(this, kCallbackKey, 0, nullptr, key, 0, 0);
  }

  bool OnKeyUp(uint32_t key, uint64_t flags) override {
    MovenaGL::MGLObjectHold hold(this);
    // A kept copy: a handler that detaches or replaces the listener does not end it mid-call.
    if (const auto listener = this->KeepKeyListener()) {
      if (listener->OnKeyUp(this, key, flags)) return true;
    }
    // Held for the call, as the base holds it: a child a binding owns may be let go of by a
    // script its key-up reaches.
    if (MovenaGL::MGLSprite *focus = this->GetKeyFocus()) {
      const auto keyUp = [&](MovenaGL::MGLSprite *held) { return held->OnKeyUp(key, flags); };
      if (MovenaGL::SpriteLists::CallChild(focus, keyUp)) return true;
    }
    return LegacySpriteCallback::Invoke(this, kCallbackKey, 1, nullptr, key, 0, 0);
  }
};

}  // namespace BVSSpriteObjects
