/*
 * Builds two strips from the skin, a frame and a bar, and shows as much of the bar as the position
 * calls for. A new skin, a new length and a copy all end in RebuildImages, which composes both
 * strips, attaches the frame as the sprite's image and keeps the bar aside. DrawSpriteImage paints
 * the attached image first and then a cut of the bar over it. Changes of position or range compose
 * nothing, because they matter only when the bar is cut at draw time. Both strips belong to this
 * object and must be detached from the sprite before they are deleted.
 */
#include "common/movenaglx/sprite/widget/mglx_sprite_progress_bar.h"

#include <algorithm>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/paint/mgl_paint_context.h"
#include "common/movenaglx/sprite/widget/mglx_widget_support.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

BSLObject *CreateProgressBarSprite() { return new MGLSpriteProgressBar(); }

const MGLClassRegistration kProgressBarRegistration(MGLSpriteProgressBar::kClassRecord);

// A negative size counts as 0, so such a piece adds nothing to a strip's length.
int64_t ProgressSlotWidth(const MGLSkinImageSlot &slot) { return std::max(slot.Width(), 0); }
int64_t ProgressSlotHeight(const MGLSkinImageSlot &slot) { return std::max(slot.Height(), 0); }

// A slot without an image is skipped, and its place in the strip stays cleared.
void ProgressDrawSlot(MGLPaintContextInterface *context, const MGLSkinImageSlot &slot, int64_t x, int64_t y) {
  if (slot.image.Get() == nullptr) return;
  WidgetDrawImagePiece(context, slot.image.Get(), slot.clip, static_cast<double>(x), static_cast<double>(y), 1, 1);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteProgressBar, "MovenaGL::MGLSpriteProgressBar", CreateProgressBarSprite,
                              MGLSprite)

MGLSpriteProgressBar::MGLSpriteProgressBar(const MGLSpriteProgressBar &source)
    : MGLSprite(source),
      skin_(source.skin_),
      horizontalLength_(source.horizontalLength_),
      verticalLength_(source.verticalLength_),
      range_(source.range_),
      position_(source.position_) {
  // The strips are not taken from the source: each bar deletes its own, so a shared pointer would
  // be freed twice.
  RebuildImages();
}

MGLSpriteProgressBar::~MGLSpriteProgressBar() {
  DetachWidgetFromParent(this);
  // The sprite lets go of the frame before the frame is deleted below.
  AttachImage(nullptr, nullptr);
  for (MGLSkinImageSlot *slot : {&skin_.frameLeft, &skin_.frameWay, &skin_.frameRight, &skin_.barLeft, &skin_.barWay,
                                 &skin_.barRight}) {
    slot->Reset();
  }
  delete barImage_;
  barImage_ = nullptr;
  delete frameImage_;
  frameImage_ = nullptr;
}

MGLObject *MGLSpriteProgressBar::Duplicate() { return new MGLSpriteProgressBar(*this); }

void MGLSpriteProgressBar::ApplySkin(const Skin &skin) {
  // The scope lasts until the method returns, so the new skin and the strips made from it change
  // under one hold.
  WidgetLockScope hold(this, kLockSource, __LINE__);
  skin_ = skin;
  RebuildImages();
}

void MGLSpriteProgressBar::SetBarLength(int32_t length) {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  // Both directions get the same length, so a later skin with the other arrangement still finds
  // its length set.
  horizontalLength_ = length;
  verticalLength_ = length;
  RebuildImages();
}

// Works along one axis, chosen by the arrangement, and swaps width and height at the end. The caps
// used for counting tiles may differ from the caps drawn. With length 100, counting caps of 10 and
// 10 and a tile of 16, there are 80 / 16 = 5 tiles; drawn caps of 6 and 6 then give a strip of 6 +
// 6 + 80 = 92. At length 105 there are still 5 tiles, as only whole ones are placed. The caller
// owns the result.
MGLImage *MGLSpriteProgressBar::ComposeStrip(const MGLSkinImageSlot &first, const MGLSkinImageSlot &way,
                                             const MGLSkinImageSlot &last, int64_t countCapFirst,
                                             int64_t countCapLast) const {
  const bool vertical = skin_.arrange == arrangeVertical;
  const int64_t length = vertical ? verticalLength_ : horizontalLength_;
  // This also keeps the tile count below from going negative.
  if (length < countCapFirst + countCapLast) return nullptr;
  const int64_t capFirst = vertical ? ProgressSlotHeight(first) : ProgressSlotWidth(first);
  const int64_t capLast = vertical ? ProgressSlotHeight(last) : ProgressSlotWidth(last);
  const int64_t wayLen = vertical ? ProgressSlotHeight(way) : ProgressSlotWidth(way);
  const int64_t wayAcross = vertical ? ProgressSlotWidth(way) : ProgressSlotHeight(way);
  // A tile piece without length gives no tiles instead of a division by zero.
  const int64_t tiles = wayLen != 0 ? (length - countCapFirst - countCapLast) / wayLen : 0;
  const int64_t along = capFirst + capLast + tiles * wayLen;
  const int64_t width = vertical ? wayAcross : along, height = vertical ? along : wayAcross;
  // Checked on the 64-bit values, before the casts to 32 bits could cut them.
  if (!WidgetImageSizeFits(width, height)) return nullptr;
  auto *image = new MGLImage();
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  if (image->CreateBuffer(&info, 0, 1, 0) != 0) {
    delete image;
    return nullptr;
  }
  MGLPaintContext context;
  context.AttachTargetImage(image, nullptr, nullptr);
  // Clearing first keeps places that no piece covers free of leftover pixels.
  context.FillClearTarget(0, 0);
  auto place = [&](const MGLSkinImageSlot &slot, int64_t offset) {
    ProgressDrawSlot(&context, slot, vertical ? 0 : offset, vertical ? offset : 0);
  };
  place(first, 0);
  for (int64_t i = 0; i < tiles; ++i) place(way, capFirst + i * wayLen);
  // The last cap follows the last whole tile, not the requested length, so no gap opens before it.
  place(last, capFirst + tiles * wayLen);
  context.Flush();
  context.Finish();
  context.DetachTargetImage();
  return image;
}

void MGLSpriteProgressBar::RebuildImages() {
  // Detached first, because the old frame is deleted further down while the sprite would still
  // refer to it.
  AttachImage(nullptr, nullptr);
  const bool vertical = skin_.arrange == arrangeVertical;
  const int64_t frameCapFirst = vertical ? ProgressSlotHeight(skin_.frameLeft) : ProgressSlotWidth(skin_.frameLeft);
  const int64_t frameCapLast = vertical ? ProgressSlotHeight(skin_.frameRight) : ProgressSlotWidth(skin_.frameRight);
  MGLImage *frame = ComposeStrip(skin_.frameLeft, skin_.frameWay, skin_.frameRight, frameCapFirst, frameCapLast);
  delete frameImage_;
  frameImage_ = frame;
  frameImageSet_ = frame != nullptr ? 1 : 0;
  if (frame != nullptr) AttachImage(frame, nullptr);
  // The bar's tiles are counted against the frame's caps, so the two line up.
  MGLImage *bar = ComposeStrip(skin_.barLeft, skin_.barWay, skin_.barRight, frameCapFirst, frameCapLast);
  delete barImage_;
  barImage_ = bar;
  barImageSet_ = bar != nullptr ? 1 : 0;
}

// The direction argument is ignored here and in the setters: the bar has a single position and
// range.
int32_t MGLSpriteProgressBar::GetScrollPos(int32_t) { return position_; }
int32_t MGLSpriteProgressBar::GetScrollRange(int32_t) { return range_; }

void MGLSpriteProgressBar::SetScrollPos(int32_t position, int32_t) {
  WidgetSetBarPosition(this, kLockSource, __LINE__, &position_, &range_, position);
}

void MGLSpriteProgressBar::SetScrollRange(int32_t range, int32_t) {
  WidgetSetBarValue(this, kLockSource, __LINE__, &range_, range);
}

int32_t MGLSpriteProgressBar::LoadXMLAttributes(const SSystem::SXMLDocument *element, SSystem::SXMLDocument *reply) {
  // The base class reads the element only when the helper reports that it did not.
  if (!WidgetReadBarElement(this, kLockSource, __LINE__, element, &position_, &range_)) {
    return MGLSprite::LoadXMLAttributes(element, reply);
  }
  return 0;
}

void MGLSpriteProgressBar::DrawSpriteImage(MGLPaintContextInterface *context, const MGLPaintParam &param,
                                           MGLImageObject *image) {
  if (context == nullptr) return;
  if (image != nullptr) context->DrawImage(&param, image, nullptr);
  // At position 0 not even the first cap shows; from position 1 on the cap is there in full.
  if (barImage_ == nullptr || position_ <= 0) return;
  int64_t px, py;
  WidgetDrawPosition(param, &px, &py);
  context->PushTransformation();
  double x = static_cast<double>(skin_.barX), y = static_cast<double>(skin_.barY);
  // With a matrix, the paint position goes into its translation and the bar's offset stays in
  // local units, so the offset is transformed along with the sprite. Without one, the position is
  // simply added to the offset.
  if (param.pAffine != nullptr) {
    MGLAffine moved = *param.pAffine;
    moved.a13 += static_cast<float>(px);
    moved.a23 += static_cast<float>(py);
    context->AppendTransformation(moved, static_cast<uint32_t>(param.nTransparency));
  } else {
    x += static_cast<double>(px);
    y += static_cast<double>(py);
  }
  int64_t barW, barH;
  WidgetImageSize(barImage_, &barW, &barH);
  // Covers a full bar and also a range of 0 or less, which must not reach the divisions below.
  if (range_ < 1 || range_ <= position_) {
    WidgetDrawImagePiece(context, barImage_, nullptr, x, y, 1, 1);
  } else if (skin_.arrange != arrangeVertical) {
    const int64_t capL = ProgressSlotWidth(skin_.barLeft), capR = ProgressSlotWidth(skin_.barRight);
    // The first cap is shown whole and the part between the caps grows. For a bar of 100 with caps
    // of 10, position 128 of 256 shows 10 + 80 * 128 / 256 = 50 pixels. The last cap appears only
    // in the full case above.
    const int64_t visible = std::clamp<int64_t>(capL + (barW - capL - capR) * position_ / range_, 0, barW);
    const MGLRect source{0, 0, static_cast<int32_t>(visible), static_cast<int32_t>(barH)};
    WidgetDrawImagePiece(context, barImage_, &source, x, y, 1, 1);
  } else {
    const int64_t capT = ProgressSlotHeight(skin_.barLeft), capB = ProgressSlotHeight(skin_.barRight);
    // A vertical bar grows from the bottom, so the bottom cap comes first and the cut is taken
    // from the lower end. With height 100, caps of 10 and position 64 of 256, 30 rows show, taken
    // from row 70 and drawn 70 lower.
    const int64_t visible = std::clamp<int64_t>(capB + (barH - capT - capB) * position_ / range_, 0, barH);
    const MGLRect source{0, static_cast<int32_t>(barH - visible), static_cast<int32_t>(barW),
                         static_cast<int32_t>(visible)};
    WidgetDrawImagePiece(context, barImage_, &source, x, y + static_cast<double>(barH - visible), 1, 1);
  }
  context->PopTransformation();
}

// Joins the base rectangle with that of the whole bar strip, not its visible part, so the result
// does not change with the position. If the bar cannot be measured or converted, the base answer
// stands alone.
bool MGLSpriteProgressBar::GetRectangle(MGLSpriteRect *rect) {
  MGLSpriteRect base{0, 0, -1, -1};
  const bool hasBase = MGLSprite::GetRectangle(&base);
  MGLImageBufferInfo info{};
  if (barImage_ == nullptr || barImage_->GetImageInfo(&info) != 0) {
    if (hasBase) *rect = base;
    return hasBase;
  }
  // Right and bottom are inclusive: a bar at 5 with width 20 ends at 24. The sum is made in 64
  // bits and then clamped.
  MGLSpriteRect bar{skin_.barX, skin_.barY, WidgetClamp32(int64_t{skin_.barX} + info.width - 1),
                    WidgetClamp32(int64_t{skin_.barY} + info.height - 1)};
  if (!LocalToGlobalRect(&bar)) {
    if (hasBase) *rect = base;
    return hasBase;
  }
  if (hasBase) {
    bar.left = std::min(bar.left, base.left);
    bar.top = std::min(bar.top, base.top);
    bar.right = std::max(bar.right, base.right);
    bar.bottom = std::max(bar.bottom, base.bottom);
  }
  *rect = bar;
  return true;
}

}  // namespace MovenaGL
