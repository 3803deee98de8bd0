/*
 * Composes nine panes into one owned image and attaches it to the sprite. SetFrameImages and
 * SetFrameSize store their input and call ComposeFrame under one hold of the widget lock, so the
 * image matches the stored panes and size. The base sprite only borrows the image, so it is
 * detached before being deleted, both on recomposition and in the destructor.
 */
#include "common/movenaglx/sprite/widget/mglx_sprite_frame.h"

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/paint/mgl_paint_context.h"
#include "common/movenaglx/sprite/widget/mglx_widget_support.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

BSLObject *CreateFrameSprite() { return new MGLSpriteFrame(); }

const MGLClassRegistration kFrameSpriteRegistration(MGLSpriteFrame::kClassRecord);

constexpr const char *kFrameLockSource = "common/movenaglx/sprite/mglx_sprite_frame";

// A slot's size, negative sizes counting as 0.
int64_t FramePaneWidth(const MGLSkinImageSlot &slot) {
  const int32_t w = slot.Width();
  return w > 0 ? w : 0;
}
int64_t FramePaneHeight(const MGLSkinImageSlot &slot) {
  const int32_t h = slot.Height();
  return h > 0 ? h : 0;
}

// An empty pane draws nothing, but the layout around it stays in place.
void FrameDrawPane(MGLPaintContextInterface *context, const MGLSkinImageSlot &slot, int64_t x, int64_t y) {
  MGLImageObject *image = slot.image.Get();
  if (image == nullptr) return;
  MGLPaintParam param{};
  param.ptPaintX = static_cast<int32_t>(x);
  param.ptPaintY = static_cast<int32_t>(y);
  context->DrawImage(&param, image, slot.clip);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFrame, "MovenaGL::MGLSpriteFrame", CreateFrameSprite, MGLSprite)

const wchar_t *const MGLSpriteFrame::kPaneNames[paneCount] = {
    L"upper_left", L"upper", L"upper_right", L"left", L"pane", L"right", L"under_left", L"under", L"under_right"};

// The composed image is not copied: composed_ starts as null and ComposeFrame paints a new one, so
// the two frames never delete the same image. Panes and size must be in place before that call.
MGLSpriteFrame::MGLSpriteFrame(const MGLSpriteFrame &source)
    : MGLSprite(source), requestedWidth_(source.requestedWidth_), requestedHeight_(source.requestedHeight_) {
  for (uint32_t i = 0; i < paneCount; ++i) panes_[i] = source.panes_[i];
  WidgetLockScope hold(this, kFrameLockSource, __LINE__);
  ComposeFrame();
}

MGLSpriteFrame::~MGLSpriteFrame() {
  DetachWidgetFromParent(this);
  for (uint32_t i = paneCount; i-- > 0;) panes_[i].Reset();
  // The base destructor runs after this body, so the sprite must let go of the image before it is
  // deleted.
  AttachImage(nullptr, nullptr);
  delete composed_;
  composed_ = nullptr;
  composedSet_ = 0;
}

MGLObject *MGLSpriteFrame::Duplicate() { return new MGLSpriteFrame(*this); }

void MGLSpriteFrame::ReadFrameImages(const ImageSourceResolver &resolve, FrameSource *source,
                                     const SSystem::SXMLDocument *element) {
  if (source == nullptr || element == nullptr) return;
  const SSystem::SXMLDocument *image = element->FindElement(SSystem::SXMLDocument::xmlTag, L"image");
  if (image == nullptr) return;
  for (uint32_t i = 0; i < paneCount; ++i) {
    // A new slot for each pane, so nothing carries over from the previous pane or from the
    // source's old content.
    MGLSkinImageSlot slot;
    SSystem::SString text = image->GetAttrString(kPaneNames[i], L"");
    if (resolve) resolve(&slot, text.GetWideCharArray());
    source->panes[i] = slot;
  }
}

void MGLSpriteFrame::SetFrameImages(const FrameSource &source) {
  WidgetLockScope hold(this, kFrameLockSource, __LINE__);
  for (uint32_t i = 0; i < paneCount; ++i) panes_[i] = source.panes[i];
  ComposeFrame();
}

void MGLSpriteFrame::SetFrameSize(int32_t width, int32_t height) {
  WidgetLockScope hold(this, kFrameLockSource, __LINE__);
  requestedWidth_ = width;
  requestedHeight_ = height;
  ComposeFrame();
}

void MGLSpriteFrame::ComposeFrame() {
  // Detached first, since each path below deletes the old image.
  AttachImage(nullptr, nullptr);
  // The edge panes alone set the border thickness and the centre pane sets the tile step; corner
  // sizes are not consulted, so corners should match the edges they join.
  const int64_t L = FramePaneWidth(panes_[paneLeft]), R = FramePaneWidth(panes_[paneRight]);
  const int64_t U = FramePaneHeight(panes_[paneUpper]), B = FramePaneHeight(panes_[paneUnder]);
  const int64_t CW = FramePaneWidth(panes_[paneCentre]), CH = FramePaneHeight(panes_[paneCentre]);
  const int64_t W = requestedWidth_, H = requestedHeight_;
  auto dropComposed = [this]() {
    delete composed_;
    composed_ = nullptr;
    composedSet_ = 0;
  };
  // A size too small for the borders shows no frame at all and empties the inner rectangle.
  if (W < L + R || H < U + B) {
    inner_[0] = inner_[1] = inner_[2] = inner_[3] = 0;
    dropComposed();
    return;
  }
  // Only whole tiles are used, so the frame can come out smaller than requested: with width 100,
  // side panes of 10 and a centre of 30, 80 / 30 gives 2 columns, an inner width of 60 and an
  // image width of 80. Without a centre pane the count is 0, which also avoids dividing by zero.
  const int64_t columns = CW > 0 ? (W - L - R) / CW : 0;
  const int64_t rows = CH > 0 ? (H - U - B) / CH : 0;
  inner_[0] = WidgetClamp32(L);
  inner_[1] = WidgetClamp32(U);
  inner_[2] = WidgetClamp32(CW * columns);
  inner_[3] = WidgetClamp32(CH * rows);
  const int64_t width = L + R + CW * columns, height = U + B + CH * rows;

  auto *image = new MGLImage();
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  const bool sized = WidgetImageSizeFits(width, height);
  // The size test comes first so that CreateBuffer never sees a width or height that was cut down
  // to 32 bits.
  if (!sized || image->CreateBuffer(&info, 0, 1, 0) != 0) {
    delete image;
    dropComposed();
    return;
  }
  {
    MGLPaintContext context;
    context.AttachTargetImage(image, nullptr, nullptr);
    // Places no pane covers keep this cleared content.
    context.FillClearTarget(0, 0);
    // The right column follows the last whole tile, not the requested width: 10 + 2 * 30 = 70 in
    // the example above.
    const int64_t rightX = L + columns * CW;
    FrameDrawPane(&context, panes_[paneUpperLeft], 0, 0);
    // The upper and under edges step by the centre's width, and the side edges by its height, so
    // edge panes should be as long as the centre pane.
    for (int64_t k = 0; k < columns; ++k) FrameDrawPane(&context, panes_[paneUpper], L + k * CW, 0);
    FrameDrawPane(&context, panes_[paneUpperRight], rightX, 0);
    for (int64_t r = 0; r < rows; ++r) {
      const int64_t y = U + r * CH;
      FrameDrawPane(&context, panes_[paneLeft], 0, y);
      for (int64_t k = 0; k < columns; ++k) FrameDrawPane(&context, panes_[paneCentre], L + k * CW, y);
      FrameDrawPane(&context, panes_[paneRight], rightX, y);
    }
    const int64_t bottomY = U + rows * CH;
    FrameDrawPane(&context, panes_[paneUnderLeft], 0, bottomY);
    for (int64_t k = 0; k < columns; ++k) FrameDrawPane(&context, panes_[paneUnder], L + k * CW, bottomY);
    FrameDrawPane(&context, panes_[paneUnderRight], rightX, bottomY);
    context.Flush();
    context.Finish();
    // Drawing is finished and the target released before the sprite gets the image.
    context.DetachTargetImage();
  }
  // Deletes the previous image; it has to come before composed_ takes the new one.
  dropComposed();
  composed_ = image;
  composedSet_ = 1;
  AttachImage(image, nullptr);
}

}  // namespace MovenaGL
