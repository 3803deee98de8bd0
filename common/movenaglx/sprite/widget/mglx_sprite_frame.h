// A window frame of any size built from nine pane images (four corners, four edges and a
// centre). The frame is composed once into an image of its own, edges and centre tiled in
// whole tiles, and shown as the sprite's image; it is recomposed only when the panes or the
// requested size change.
#pragma once

#include <cstdint>
#include <functional>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/widget/mglx_skin_image_slot.h"

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

class MGLImage;

class MGLSpriteFrame : public MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteFrame)

 public:
  // Pane order, also the order of the "image" element's attributes.
  enum FramePane : uint32_t {
    paneUpperLeft = 0,
    paneUpper,
    paneUpperRight,
    paneLeft,
    paneCentre,
    paneRight,
    paneUnderLeft,
    paneUnder,
    paneUnderRight,
    paneCount,
  };
  static const wchar_t *const kPaneNames[paneCount];

  // The nine panes a frame is built from.
  struct FrameSource {
    MGLSkinImageSlot panes[paneCount];
  };

  // Turns an image-source text of a skin into a slot (the skin manager's ResolveImageSource).
  using ImageSourceResolver = std::function<void(MGLSkinImageSlot *slot, const wchar_t *source)>;

  MGLSpriteFrame() = default;
  MGLSpriteFrame(const MGLSpriteFrame &source);
  MGLSpriteFrame &operator=(const MGLSpriteFrame &) = delete;
  ~MGLSpriteFrame() override;

  MGLObject *Duplicate() override;

  // Fills every pane of the source from the first "image" child of the element (an absent
  // attribute gives an empty pane); without such a child the source stays as it was.
  static void ReadFrameImages(const ImageSourceResolver &resolve, FrameSource *source,
                              const SSystem::SXMLDocument *element);
  // Takes copies of the panes and composes.
  void SetFrameImages(const FrameSource &source);
  // Stores the requested size and composes.
  void SetFrameSize(int32_t width, int32_t height);
  // Paints the frame at the requested size and shows it; the caller holds the sprite's lock.
  void ComposeFrame();

  MGLImage *GetComposedImage() const { return composed_; }
  const MGLSkinImageSlot &GetPane(uint32_t pane) const { return panes_[pane < paneCount ? pane : 0]; }
  int32_t GetRequestedWidth() const { return requestedWidth_; }
  int32_t GetRequestedHeight() const { return requestedHeight_; }
  // x, y, width, height of the area inside the frame after the last composition.
  const int32_t *GetInnerRect() const { return inner_; }

 private:
  MGLImage *composed_ = nullptr;
  uint32_t composedSet_ = 0;
  MGLSkinImageSlot panes_[paneCount];
  int32_t requestedWidth_ = 0;
  int32_t requestedHeight_ = 0;
  int32_t inner_[4] = {0, 0, 0, 0};
};

}  // namespace MovenaGL
