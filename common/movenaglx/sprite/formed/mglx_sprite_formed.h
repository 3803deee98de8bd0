// The formed sprite: the host of a skin page or of a basic form. It keeps the skin that built
// it (saved by name through the thread's object-saving mapper), draws a draw list filled every
// frame on top of its children, and resolves skin image names for its children's images. With its
// id pass-through flag set, FindSprite on an ancestor searches through it with the whole path.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLBasicForm;
class MGLBasicFormParser;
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

  // Advances the form; a changed form redraws the whole sprite.
  void OnTimer(uint32_t elapsed) override;
  // With a form the whole sprite is always dirty.
  void PostUpdate(const MGLSpriteRect *rect) override;
  bool GetRectangle(MGLSpriteRect *rect) override;
  bool IsHitSprite(double x, double y) override;
  // Form items take the pointer before the listener and the children.
  bool OnMouseMove(double x, double y, uint64_t flags) override;
  void OnMouseLeave(uint64_t flags) override;
  bool OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) override;
  bool OnButtonDown(double x, double y, uint64_t flags) override;
  bool OnButtonUp(double x, double y, uint64_t flags) override;

  // Ids name a form item first (a sub-form item's id, a backslash and the inner id), then a
  // child sprite.
  bool IsSpriteVisible(const wchar_t *path) override;
  void SetSpriteVisible(const wchar_t *path, bool visible) override;
  int32_t GetSpriteTransparency(const wchar_t *path) override;
  void SetSpriteTransparency(const wchar_t *path, int32_t transparency) override;
  bool GetSpriteRectangle(const wchar_t *path, MGLSpriteRect *rect) override;
  SSystem::SString GetSpriteText(const wchar_t *path) override;
  void SetSpriteText(const wchar_t *path, const SSystem::SString &text) override;
  void SetSpriteTextFont(const wchar_t *path, const wchar_t *fontName, int32_t size) override;
  bool IsSpriteEnabled(const wchar_t *path) override;
  void SetSpriteEnable(const wchar_t *path, bool enable) override;
  int32_t GetSpriteScrollPos(const wchar_t *path, int32_t direction) override;
  void SetSpriteScrollPos(const wchar_t *path, int32_t position, int32_t direction) override;
  int32_t GetSpriteScrollRange(const wchar_t *path, int32_t direction) override;
  void SetSpriteScrollRange(const wchar_t *path, int32_t range, int32_t direction) override;
  bool IsSpriteButtonChecked(const wchar_t *path) override;
  void CheckSpriteButton(const wchar_t *path, bool check) override;

  // Empties the draw list and fills it again while the sprite shows.
  void PrepareFrame() override;
  // The children, then the draw list in runs that share a source image.
  void Render(MGLPaintContextInterface *context, int32_t view) override;
  void RenderToImageList(MGLDrawImageParamList *list, int32_t view) override;
  // An image name of the skin onto the child of the path.
  void SetSpriteImage(const wchar_t *path, const wchar_t *imageName) override;

  // Fills the list with the form items' images, from the last item to the first.
  virtual void BuildFormDrawList(MGLDrawImageParamList *list);

  // Takes the form over (null removes it); the form's host becomes this sprite. The form it
  // replaces stops reaching this sprite at once (its pointer capture goes) and ends at once, or
  // after the outermost form event when one is running: an item's listener or command may reach
  // a script that replaces the form the event is still running in.
  void SetForm(MGLBasicForm *form);
  MGLBasicForm *GetForm() const { return form_; }
  void SetFormParser(MGLBasicFormParser *parser);
  MGLBasicFormParser *GetFormParser() const;
  void SetSkinManager(MGLSkinManager *skin);
  MGLSkinManager *GetSkinManager() const;
  MGLDrawImageParamList &GetDrawList() { return drawList_; }

  // FindSprite of an ancestor also searches this sprite's children with the whole path.
  bool idPassThrough = false;
  bool PassesIdsThrough() const override { return idPassThrough; }

  static constexpr const char *kLockSource = "common/movenaglx/sprite/mglx_sprite_formed";

 protected:
  SSystem::SSmartReference<MGLSkinManager> skinManager_;
  SSystem::SSmartReference<MGLBasicFormParser> formParser_;
  MGLBasicForm *form_ = nullptr;
  uint32_t formSet_ = 0;
  MGLDrawImageParamList drawList_;

 private:
  // Counts a pass into the form's items (an event, the tick, a hit test, the draw list) and
  // holds the sprite for it; the forms replaced while one runs end with the outermost.
  class FormPass;
  void RetireForm(MGLBasicForm *form);
  void EndRetiredForms();

  uint32_t formPasses_ = 0;
  std::vector<MGLBasicForm *> retiredForms_;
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
