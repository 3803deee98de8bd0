/*
 * Shows a solid rectangle through a drawer that holds its own copy of size and colour. The
 * sprite's fields are the master values; the setters, loading and copying change them and then
 * call EnsureRectDrawer, which carries them over to the drawer. Drawing and hit-testing read only
 * the drawer, so a change to the fields without that call would not be seen.
 */
#include "common/movenaglx/sprite/widget/mglx_sprite_rectangle.h"

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/widget/mglx_widget_support.h"

namespace MovenaGL {

namespace {

BSLObject *CreateRectangleSprite() { return new MGLSpriteRectangle(); }
BSLObject *CreateRectangleDrawer() { return new MGLSpriteRectangle::MGLRectDrawer(); }

const MGLClassRegistration kRectangleSpriteRegistration(MGLSpriteRectangle::kClassRecord);
const MGLClassRegistration kRectangleDrawerRegistration(MGLSpriteRectangle::MGLRectDrawer::kClassRecord);

// Each byte of the colour times (256 - t) / 256.
uint32_t RectangleFadedColour(uint32_t c, int32_t t) {
  // Two bytes are scaled per multiplication, with 8 free bits above each, so no product runs into
  // its neighbour. For t = 128, k is 128 and 0xFF804020 becomes 0x7F402010. The caller passes 1 to
  // 255 only.
  const uint32_t k = 256u - static_cast<uint32_t>(t);
  return (((c & 0x00FF00FFu) * k >> 8) & 0x00FF00FFu) | ((((c >> 8) & 0x00FF00FFu) * k) & 0xFF00FF00u);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteRectangle, "MovenaGL::MGLSpriteRectangle", CreateRectangleSprite, MGLSprite)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteRectangle::MGLRectDrawer, "MovenaGL::MGLSpriteRectangle::MGLRectDrawer",
                              CreateRectangleDrawer, MGLSpriteDrawer)

void MGLSpriteRectangle::MGLRectDrawer::DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param,
                                                  MGLImageObject *image) {
  if (context == nullptr) return;
  if (image != nullptr) context->DrawImage(&param, image, nullptr);
  int32_t x = param.ptPaintX, y = param.ptPaintY;
  // The flag means that the coordinates carry 16 fraction bits, which are dropped: 0x28000 (2.5)
  // becomes 2.
  if ((param.nFlags & paintFixedPosition) != 0) {
    x >>= 16;
    y >>= 16;
  }
  uint32_t fill = colour;
  const bool transformed = param.pAffine != nullptr;
  // Here the context receives the transparency with the matrix, so the colour is not faded as
  // well; doing both would apply it twice.
  if (transformed) {
    context->PushTransformation();
    context->AppendTransformation(*param.pAffine, static_cast<uint32_t>(param.nTransparency));
  } else if (param.nTransparency > 255) {
    // Nothing has been pushed on this path, so returning early leaves no transformation behind.
    return;
  } else if (param.nTransparency > 0) {
    fill = RectangleFadedColour(colour, param.nTransparency);
  }
  // A fill of 0 draws nothing, but the pop below must still run to match the push.
  if (fill != 0) context->FillRectangle(x, y, width, height, fill, param.nFlags, 0);
  if (transformed) context->PopTransformation();
}

bool MGLSpriteRectangle::MGLRectDrawer::GetDrawSize(int32_t *x, int32_t *y, int32_t *w, int32_t *h,
                                                    MGLImageObject *image) {
  (void)image;
  *x = 0;
  *y = 0;
  *w = width;
  *h = height;
  return true;
}

bool MGLSpriteRectangle::MGLRectDrawer::IsHitAt(double x, double y, MGLImageObject *image) {
  (void)image;
  // The top byte is the opacity, and 0x80 is the lowest value that is hit. Transparency given at
  // draw time does not count here.
  if ((colour >> 24) < 0x80) return false;
  // Truncated toward zero, so -0.5 counts as column 0.
  if (!(x > -1.0 && y > -1.0 && x < 2147483648.0 && y < 2147483648.0)) return false;
  // The test above keeps both values within what the casts can hold and also turns away NaN. A
  // width or height of 0 or less is never hit.
  const auto xi = static_cast<int64_t>(x), yi = static_cast<int64_t>(y);
  return xi < width && yi < height;
}

MGLSpriteRectangle::MGLSpriteRectangle(const MGLSpriteRectangle &source)
    : MGLSprite(source), width_(source.width_), height_(source.height_), colour_(source.colour_) {
  // Gives the copy a rectangle drawer with its own values, whatever drawer the base constructor
  // left in place.
  EnsureRectDrawer();
}

MGLSpriteRectangle::~MGLSpriteRectangle() { DetachWidgetFromParent(this); }

MGLObject *MGLSpriteRectangle::Duplicate() { return new MGLSpriteRectangle(*this); }

const wchar_t *MGLSpriteRectangle::GetSerialClassName() { return L"RuxalTez4.RectangleSprite"; }

// A drawer made in place of another kind takes every current value, not only the one being
// set: what is drawn and hit stays what the getters report and a save stores (a loaded save
// draws them all), rather than 0 x 0 or colour 0 until the other setter runs again.
MGLSpriteRectangle::MGLRectDrawer *MGLSpriteRectangle::EnsureRectDrawer() {
  // Null means that there is no rectangle drawer to update, so one is made and installed.
  auto *drawer = BSLCast<MGLRectDrawer>(GetDrawer());
  if (drawer == nullptr) {
    drawer = new MGLRectDrawer(colour_, width_, height_);
    SetDrawer(drawer);
  }
  drawer->colour = colour_;
  drawer->width = width_;
  drawer->height = height_;
  return drawer;
}

void MGLSpriteRectangle::SetRectangleSize(int32_t width, int32_t height) {
  // Fields and drawer change under one lock; the update is posted only after the lock is released.
  Lock(-1);
  width_ = width;
  height_ = height;
  EnsureRectDrawer();
  Unlock();
  PostUpdate(nullptr);
}

void MGLSpriteRectangle::SetRectangleColor(uint32_t colour) {
  Lock(-1);
  colour_ = colour;
  EnsureRectDrawer();
  Unlock();
  PostUpdate(nullptr);
}

int32_t MGLSpriteRectangle::SaveObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::SaveObject(stream)) return result;
  bool whole = SpriteStream::WriteValue(stream, width_);
  // The write stands before "&& whole", so each value is still written after an earlier failure,
  // and that failure is kept for the result.
  whole = SpriteStream::WriteValue(stream, height_) && whole;
  whole = SpriteStream::WriteValue(stream, colour_) && whole;
  return whole ? 0 : 1;
}

int32_t MGLSpriteRectangle::LoadObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::LoadObject(stream)) return result;
  // The values are read into a local array in the order SaveObject writes them, so a short read
  // leaves the members as they were.
  int32_t values[3] = {width_, height_, static_cast<int32_t>(colour_)};
  if (!SpriteStream::ReadBytes(stream, values, sizeof(values))) {
    // The base state has already been loaded at this point, so the drawer is matched to the
    // unchanged members even on failure.
    EnsureRectDrawer();
    return 1;
  }
  width_ = values[0];
  height_ = values[1];
  colour_ = static_cast<uint32_t>(values[2]);
  EnsureRectDrawer();
  return 0;
}

}  // namespace MovenaGL
