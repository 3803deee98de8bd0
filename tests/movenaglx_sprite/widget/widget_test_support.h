// A skin double for the widget tests: named solid images and an image-source resolver that
// reads "name" or "name:RECT(x,y,w,h)" the way a skin does.
#pragma once

#include <cstdint>
#include <cwchar>
#include <map>
#include <memory>
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/widget/mglx_skin_image_slot.h"
#include "sprite/sprite_test_support.h"

namespace widget_test {

class SkinImagesDouble {
 public:
  MovenaGL::MGLImage *Add(const std::wstring &name, uint32_t width, uint32_t height, uint32_t argb) {
    images_[name].reset(sprite_test::MakeSolidImage(width, height, argb));
    return images_[name].get();
  }
  void Put(const std::wstring &name, MovenaGL::MGLImage *image) { images_[name].reset(image); }
  MovenaGL::MGLImage *Get(const std::wstring &name) { return images_.count(name) ? images_[name].get() : nullptr; }

  // What the skin manager's ResolveImageSource does with a source text.
  void Resolve(MovenaGL::MGLSkinImageSlot *slot, const wchar_t *source) {
    slot->Reset();
    if (source == nullptr) return;
    std::wstring text(source);
    std::wstring name = text.substr(0, text.find(L':'));
    MovenaGL::MGLImage *image = Get(name);
    if (image == nullptr) return;
    slot->image = image;
    MovenaGL::MGLImageBufferInfo info{};
    image->GetImageInfo(&info);
    slot->rect = MovenaGL::MGLRect{0, 0, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)};
    int x = 0, y = 0, w = 0, h = 0;
    const size_t colon = text.find(L':');
    if (colon != std::wstring::npos &&
        std::swscanf(text.c_str() + colon + 1, L"RECT(%d,%d,%d,%d)", &x, &y, &w, &h) == 4 && w > 0 && h > 0) {
      slot->rect = MovenaGL::MGLRect{x, y, w, h};
      slot->clip = &slot->rect;
    }
  }

  MovenaGL::MGLSkinImageSlot Slot(const wchar_t *source) {
    MovenaGL::MGLSkinImageSlot slot;
    Resolve(&slot, source);
    return slot;
  }

 private:
  std::map<std::wstring, std::unique_ptr<MovenaGL::MGLImage>> images_;
};

}  // namespace widget_test

#include <vector>

#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_listener.h"

namespace widget_test {

// A parent that records the commands its children send.
class CommandParent : public MovenaGL::MGLSprite {
 public:
  struct Command {
    std::wstring id;
    int64_t param, code;
    int32_t priority;
    bool flag;
  };
  std::vector<Command> commands;
  bool OnCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority, bool flag) override {
    commands.push_back({command != nullptr ? command : L"", param, code, priority, flag});
    return true;
  }
};

// Draws a sprite tree through the paint buffer onto a target of one colour.
inline std::unique_ptr<MovenaGL::MGLImage> PaintSprite(MovenaGL::MGLSprite *sprite, uint32_t width, uint32_t height,
                                                       uint32_t background) {
  std::unique_ptr<MovenaGL::MGLImage> target(sprite_test::MakeSolidImage(width, height, background));
  MovenaGL::MGLPaintBuffer painter;
  if (painter.AttachTargetImage(target.get(), nullptr, nullptr) != 0) return nullptr;
  sprite->Draw(&painter, nullptr, 0);
  painter.Finish();
  painter.DetachTargetImage();
  return target;
}

}  // namespace widget_test
