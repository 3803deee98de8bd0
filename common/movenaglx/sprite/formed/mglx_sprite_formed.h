// The formed sprite: the host of a skin page or of a basic form. It keeps the skin that built
// it (saved by name through the thread's object-saving mapper), draws a draw list filled every
// frame on top of its children, and resolves skin image names for its children's images. The
// sprite core knows its id pass-through flag: FindSprite on an ancestor searches through it
// with the whole path.
#pragma once

#include <cstdint>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLImage;
class MGLSkinManager;

class MGLSpriteFormed : public MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteFormed)

 public:
  MGLSpriteFormed() = default;
  // A copy shares the skin manager; it has no form, an empty draw list and no pass-through.
  MGLSpriteFormed(const MGLSpriteFormed &source);
  MGLSpriteFormed &operator=(const MGLSpriteFormed &) = delete;
  ~MGLSpriteFormed() override;

  MGLObject *Duplicate() override;
  // The base state, then the skin manager's name from the saving mapper (length 0 without
  // one); 1 on a short write.
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  // The base state, then the name; a mapper that knows a skin manager of that name re-points
  // the reference.
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  // Empties the draw list and fills it again while the sprite shows.
  void PrepareFrame() override;
  // The children, then the draw list in runs that share a source image.
  void Render(MGLPaintContextInterface *context, int32_t view) override;
  void RenderToImageList(MGLDrawImageParamList *list, int32_t view) override;
  // An image name of the skin onto the child of the path.
  void SetSpriteImage(const wchar_t *path, const wchar_t *imageName) override;

  // Fills the list with the content's images; the plain formed sprite has none.
  virtual void BuildFormDrawList(MGLDrawImageParamList *list);

  void SetSkinManager(MGLSkinManager *skin);
  MGLSkinManager *GetSkinManager() const;
  MGLDrawImageParamList &GetDrawList() { return drawList_; }

  // FindSprite of an ancestor also searches this sprite's children with the whole path.
  bool idPassThrough = false;

  static constexpr const char *kLockSource = "common/movenaglx/sprite/mglx_sprite_formed";

 protected:
  SSystem::SSmartReference<MGLSkinManager> skinManager_;
  MGLDrawImageParamList drawList_;
};

// A formed sprite with an overlay image drawn after everything else.
class MGLSpriteFormFramed : public MGLSpriteFormed {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteFormFramed)

 public:
  MGLSpriteFormFramed() = default;
  MGLSpriteFormFramed(const MGLSpriteFormFramed &) = delete;
  MGLSpriteFormFramed &operator=(const MGLSpriteFormFramed &) = delete;
  ~MGLSpriteFormFramed() override;

  void PrepareFrame() override;
  // Takes over the image (null removes the overlay) and places it.
  void SetOverlayImage(MGLImage *image, int32_t x, int32_t y);
  MGLImage *GetOverlayImage() const { return overlay_; }

 private:
  MGLImage *overlay_ = nullptr;
  uint32_t overlaySet_ = 0;
  int32_t overlayPosition_[2] = {0, 0};
};

}  // namespace MovenaGL
