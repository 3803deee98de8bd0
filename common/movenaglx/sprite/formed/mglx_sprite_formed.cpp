#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"

#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/string/s_string.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainFormedSprite() { return new MGLSpriteFormed(); }
BSLObject *CreateFormFramedSprite() { return new MGLSpriteFormFramed(); }

const MGLClassRegistration kFormedSpriteRegistration(MGLSpriteFormed::kClassRecord);
const MGLClassRegistration kFormFramedSpriteRegistration(MGLSpriteFormFramed::kClassRecord);

// The source image an entry draws from (an atlas shared by its references).
MGLImageObject *FormedReferenceSource(MGLImageObject *image) {
  if (image == nullptr) return nullptr;
  MGLRect rect{};
  return image->GetReferenceSource(&rect, -1);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFormed, "MovenaGL::MGLSpriteFormed", CreatePlainFormedSprite, MGLSprite)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFormFramed, "MovenaGL::MGLSpriteFormFramed", CreateFormFramedSprite,
                              MGLSpriteFormed)

MGLSpriteFormed::MGLSpriteFormed(const MGLSpriteFormed &source) : MGLSprite(source) {
  skinManager_ = source.skinManager_.Get();
}

MGLSpriteFormed::~MGLSpriteFormed() {
  if (MGLSprite *parent = GetParent()) {
    if (Lock(100) == 0) {
      parent->DetachChild(this);
      Unlock();
    }
  }
  drawList_.Reset();
  skinManager_ = nullptr;
}

MGLObject *MGLSpriteFormed::Duplicate() { return new MGLSpriteFormed(*this); }

void MGLSpriteFormed::SetSkinManager(MGLSkinManager *skin) {
  if (skinManager_.Get() != skin) skinManager_ = skin;
}

MGLSkinManager *MGLSpriteFormed::GetSkinManager() const { return skinManager_.Get(); }

void MGLSpriteFormed::BuildFormDrawList(MGLDrawImageParamList *list) { (void)list; }

void MGLSpriteFormed::PrepareFrame() {
  MGLSprite::PrepareFrame();
  drawList_.Reset();
  if (IsVisible() && GetParameter().nTransparency <= 255) BuildFormDrawList(&drawList_);
}

void MGLSpriteFormed::Render(MGLPaintContextInterface *context, int32_t view) {
  MGLSprite::Render(context, view);
  const uint32_t count = drawList_.GetCount();
  if (context == nullptr || count == 0) return;
  MGLImageObject *const *images = drawList_.GetImages();
  uint32_t start = 0;
  while (start < count) {
    MGLImageObject *source = FormedReferenceSource(images[start]);
    uint32_t end = start + 1;
    while (end < count && FormedReferenceSource(images[end]) == source) ++end;
    context->DrawImageList(end - start, drawList_.GetEntries() + start, images + start, drawList_.GetSourceRects() + start);
    start = end;
  }
}

void MGLSpriteFormed::RenderToImageList(MGLDrawImageParamList *list, int32_t view) {
  MGLSprite::RenderToImageList(list, view);
  if (list == nullptr) return;
  for (uint32_t i = 0; i < drawList_.GetCount(); ++i) {
    list->AddImage(drawList_.GetEntries()[i], drawList_.GetImages()[i], &drawList_.GetSourceRects()[i]);
  }
}

void MGLSpriteFormed::SetSpriteImage(const wchar_t *path, const wchar_t *imageName) {
  LockAt(kLockSource, __LINE__, -1);
  MGLSkinManager *skin = GetSkinManager();
  MGLSprite *child = skin != nullptr ? FindSprite(path) : nullptr;
  if (child != nullptr) {
    MGLSkinImageSlot slot;
    skin->ResolveImageSource(&slot, imageName);
    child->LockAt(kLockSource, __LINE__, -1);
    auto *animator = new MGLSpriteAnimator();
    animator->AttachImage(slot.image.Get(), slot.clip);
    child->AttachImage(animator->GetImage(), animator->GetLeftImage());
    child->SetImager(animator);
    child->Unlock();
  }
  Unlock();
}

// The name comes from the mapper the object stream placed for this thread.
int32_t MGLSpriteFormed::SaveObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::SaveObject(stream)) return result;
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  MGLSkinManager *skin = GetSkinManager();
  const wchar_t *name = mapper != nullptr && skin != nullptr ? mapper->GetObjectName(skin) : nullptr;
  SSystem::SString text;
  if (name != nullptr) text = SSystem::SString(name);
  const uint32_t units = text.GetLength();
  if (!SpriteStream::WriteValue(stream, units)) return 1;
  return SpriteStream::WriteBytes(stream, text.GetText(), uint64_t{units} * 2) ? 0 : 1;
}

int32_t MGLSpriteFormed::LoadObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::LoadObject(stream)) return result;
  uint32_t units = 0;
  if (!SpriteStream::ReadValue(stream, &units) || units == 0xFFFFFFFFu || units == 0) return 0;
  if (!SpriteStream::CountFits(stream, units, 2)) return 0;
  std::vector<char16_t> text(units);
  if (!SpriteStream::ReadBytes(stream, text.data(), uint64_t{units} * 2)) return 0;
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper == nullptr) return 0;
  SSystem::SString name;
  name.AssignUTF16(text.data(), units);
  SSystem::SObject *found = mapper->FindObjectByName(name.GetWideCharArray());
  auto *skin = found != nullptr ? BSLCast<MGLSkinManager>(found) : nullptr;
  if (skin != nullptr) SetSkinManager(skin);
  return 0;
}

MGLSpriteFormFramed::~MGLSpriteFormFramed() {
  if (MGLSprite *parent = GetParent()) {
    if (Lock(100) == 0) {
      parent->DetachChild(this);
      Unlock();
    }
  }
  Lock(-1);
  delete overlay_;
  overlay_ = nullptr;
  overlaySet_ = 0;
  Unlock();
}

void MGLSpriteFormFramed::SetOverlayImage(MGLImage *image, int32_t x, int32_t y) {
  Lock(-1);
  if (overlay_ != image) delete overlay_;
  overlay_ = image;
  overlaySet_ = image != nullptr ? 1 : 0;
  overlayPosition_[0] = x;
  overlayPosition_[1] = y;
  Unlock();
}

void MGLSpriteFormFramed::PrepareFrame() {
  MGLSpriteFormed::PrepareFrame();
  if (overlay_ == nullptr) return;
  MGLPaintParam param{};
  param.ptPaintX = overlayPosition_[0];
  param.ptPaintY = overlayPosition_[1];
  drawList_.AddImage(param, overlay_, nullptr);
}

}  // namespace MovenaGL
