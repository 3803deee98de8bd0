/*
 * Shows one form inside another, either by adding its items straight to the outer draw list or,
 * when buffered, through an offscreen image that can scroll and be masked. Draw renders that image
 * again when the inner form is dirty, and RenderMask then combines it with the alpha image. Scroll
 * bar, wheel and dragging all set one offset, clamped to what the buffer can't show. Pointer
 * handlers turn an item point into an inner point by the same margins and offset before they look
 * for inner items.
 */
#include "common/movenaglx/sprite/form/mglx_basic_form_sub_form.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenaglx/sprite/core/mglx_draw_list_base.h"
#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLBasicForm::SubForm, "MovenaGL::MGLBasicForm::SubForm", MGLBasicForm::Item,
                            MGLBasicForm::ScrollListener)

void mglFormRenderDrawList(MGLPaintContextInterface *context, MGLDrawImageParamList *list) {
  if (context == nullptr || list == nullptr) return;
  const uint32_t count = list->GetCount();
  const MGLPaintParam *params = list->GetEntries();
  MGLImageObject *const *images = list->GetImages();
  const MGLRect *rects = list->GetSourceRects();
  uint32_t first = 0;
  while (first < count) {
    MGLRect ignored{};
    // Neighbouring images with the same source go out in one call. Only neighbours are joined, so
    // the drawing order holds: sources A, A, B, A make three calls of 2, 1 and 1 images.
    MGLImageObject *source = images[first]->GetReferenceSource(&ignored, -1);
    uint32_t end = first + 1;
    while (end < count && images[end]->GetReferenceSource(&ignored, -1) == source) ++end;
    context->DrawImageList(end - first, params + first, images + first, rects + first);
    first = end;
  }
}

namespace {

int32_t CreateSubFormImage(MGLImage *image, uint32_t width, uint32_t height) {
  // Sizes come from form documents: a buffer larger than any screen is refused rather than
  // allocated.
  constexpr uint32_t kSubFormMaxSide = 8192;
  constexpr uint64_t kSubFormMaxPixels = uint64_t{4096} * 4096;
  // Both limits matter: 8192 x 2048 is exactly the pixel limit and passes, while 8192 x 2049 is
  // refused although each side is allowed. The product is taken in 64 bits so it can't wrap.
  if (width == 0 || height == 0 || width > kSubFormMaxSide || height > kSubFormMaxSide ||
      uint64_t{width} * height > kSubFormMaxPixels) {
    return 1;
  }
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  // In memory, not on the device only: the paint buffer draws the inner form into it and the
  // mask is applied to its pixels.
  return image->CreateBuffer(&info, 0, 1, 0);
}

}  // namespace

MGLBasicForm::SubForm::SubForm() {
  // The buffer's texels as they are, unlit, scaled by the alpha image's alpha.
  SurfaceAttribute surface = DefaultSurfaceAttribute();
  // Set once for the item's lifetime; RenderMask only changes the two textures, the buffer in slot
  // 0 and the alpha image in slot 1.
  surface.flagsShading = shadingTextureMapping | shadingAlphaTexture | shadingNoZBuffer;
  surface.colorBase = {0xFFFFFF, 0};
  material_.SetSurfaceAttribute(surface);
}

MGLBasicForm::SubForm::~SubForm() {
  masked_.ReleaseBuffer();
  buffer_.ReleaseBuffer();
  // The context and the inner form are owned and deleted here, while the scroll bar is only
  // referenced and let go.
  delete context_;
  scrollBar_ = nullptr;
  delete inner_;
}

void MGLBasicForm::SubForm::SetInnerForm(MGLBasicForm *inner) {
  // Setting the same form again must do nothing, because the delete below would destroy the form
  // about to be kept.
  if (inner == inner_) return;
  delete inner_;
  inner_ = inner;
  // The link back to this item is what lets commands from inner sprites climb to the outer form.
  if (inner_ != nullptr) inner_->SetOwnerItem(this);
}

void MGLBasicForm::SubForm::SetRenderContext(S3DRenderContext *context) {
  // Takes ownership of the new context. After a null, the next buffer rendering makes one of its
  // own.
  delete context_;
  context_ = context;
}

int32_t MGLBasicForm::SubForm::CreateBufferImage(uint32_t w, uint32_t h) { return CreateSubFormImage(&buffer_, w, h); }
int32_t MGLBasicForm::SubForm::CreateMaskedImage(uint32_t w, uint32_t h) { return CreateSubFormImage(&masked_, w, h); }

void MGLBasicForm::SubForm::GetScrollRange(float range[2]) {
  range[0] = range[1] = 0;
  if (inner_ == nullptr) return;
  int32_t size[2];
  mglFormImageSize(&buffer_, size);
  // The range is the inner form plus its margins, less the buffer. An inner width of 300 with
  // margins of 10 and 10 in a buffer of 200 scrolls by up to 120; a width of 150 gives -30, which
  // becomes 0. The sums use 64 bits to avoid overflow.
  const int64_t rx = int64_t{inner_->width} + margins[0] + margins[2] - size[0];
  const int64_t ry = int64_t{inner_->height} + margins[1] + margins[3] - size[1];
  range[0] = static_cast<float>(std::max<int64_t>(rx, 0));
  range[1] = static_cast<float>(std::max<int64_t>(ry, 0));
}

void MGLBasicForm::SubForm::GetInnerPoint(float innerPoint[2], const float local[2]) const {
  const bool scrolled = buffered && scrollable;
  // This reverses the shift RenderBuffer applies. With offset 30 and margin 10, local x 50 is
  // inner x 70, and inner x 70 is drawn at 70 + 10 - 30 = 50.
  innerPoint[0] = local[0] + (scrolled ? scrollOffset[0] : 0) - static_cast<float>(margins[0]);
  innerPoint[1] = local[1] + (scrolled ? scrollOffset[1] : 0) - static_cast<float>(margins[1]);
}

void MGLBasicForm::SubForm::ScrollTo(const float offset[2]) {
  float range[2];
  GetScrollRange(range);
  const int axis = vertical ? 1 : 0;
  // NaN is replaced because std::clamp would let it through into the offset and the bar's value.
  const float wanted = std::isnan(offset[axis]) ? 0.0f : offset[axis];
  // Only one axis scrolls, chosen by the vertical flag; the other is always put back to 0.
  scrollOffset[0] = scrollOffset[1] = 0;
  scrollOffset[axis] = std::clamp(wanted, 0.0f, range[axis]);
  if (TrackBar *bar = scrollBar_.Get(); bar != nullptr) {
    bar->SetRange(static_cast<uint32_t>(range[axis]));
    bar->SetValue(static_cast<uint32_t>(std::lround(scrollOffset[axis])));
  }
  SetDirty();
}

void MGLBasicForm::SubForm::AttachScrollBar(TrackBar *bar) {
  {
    // The lock covers just the exchange of the reference and is released before ScrollTo works
    // with the bar.
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    scrollBar_ = bar;
  }
  scrollable = true;
  // Scrolling to the current offset clamps it again and gives the new bar its range and value.
  if (buffered) ScrollTo(scrollOffset);
}

void MGLBasicForm::SubForm::OnScroll(int32_t value) {
  if (!buffered || !scrollable) return;
  float range[2];
  GetScrollRange(range);
  const int axis = vertical ? 1 : 0;
  scrollOffset[0] = scrollOffset[1] = 0;
  // Clamps as ScrollTo does but leaves the bar alone, so a scroll notification doesn't set the bar
  // a second time.
  scrollOffset[axis] = std::clamp(static_cast<float>(value), 0.0f, range[axis]);
  SetDirty();
}

void MGLBasicForm::SubForm::RenderMask() {
  MGLImageObject *alpha = alpha_.Get();
  int32_t size[2];
  mglFormImageSize(&masked_, size);
  if (alpha == nullptr || size[0] <= 0 || size[1] <= 0) return;
  // RenderBuffer must have made the context and detached it from the plain buffer by now, as that
  // buffer is read here as a texture.
  if (context_->AttachTargetImage(&masked_, nullptr, nullptr) != 0) return;
  context_->FillClearTarget(0, 0);
  material_.SetTexture(&buffer_, 0, textureDiffusion, nullptr, 1.0f, 0.0f);
  material_.SetTexture(alpha, 1, textureAlpha, nullptr, 1.0f, 0.0f);
  // A quad at the focal distance of a screen the image's size covers it pixel for pixel.
  const float w = static_cast<float>(size[0]), h = static_cast<float>(size[1]), f = std::max(w, h);
  // For an image of 200 x 100 the centre is (100, 50) and the distance 200. The quad's x from -100
  // to 100 at depth 200 then lands on pixels 0 to 200.
  const float screen[3] = {w / 2, h / 2, f};
  context_->SetProjectionScreen(screen, 1.0, 1.0);
  // The quad lies at depth f, so clipping from half to twice that distance never cuts it.
  context_->SetZClipRange(f * 0.5, f * 2.0);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
  context_->SetCamera(identity, origin);
  // If the renderer doesn't start, the quad is skipped, but finishing and detaching below still
  // run.
  if (context_->Begin3DRenderer(0) == 0) {
    const float positions[16] = {-w / 2, -h / 2, f, 1, w / 2, -h / 2, f, 1, w / 2, h / 2, f, 1, -w / 2, h / 2, f, 1};
    const float normals[16] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
    // In texels, a quarter back: OpenGL takes the texel a pixel's centre falls in, the software
    // renderer the nearest texel centre, and both then pick the texel under the pixel.
    const float b = -0.25f;
    const float uv[8] = {b, b, w + b, b, w + b, h + b, b, h + b};
    // Two triangles share the diagonal from corner 0 to corner 2.
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    context_->AddIndexedPrimitiveList(&material_, 0, primitiveTriangle, 6, 4, positions, normals, uv, nullptr, indices);
    context_->End3DRenderer(0);
  }
  context_->Finish();
  context_->DetachTargetImage();
}

void MGLBasicForm::SubForm::RenderBuffer() {
  MGLDrawImageParamList list;
  list.baseAffine = kMGLIdentityAffine;
  // The margin moves the inner form right and down, the scroll offset moves it back. The list is
  // private to this method, so the outer transformation and transparency don't enter the buffer.
  list.baseAffine.a13 = static_cast<float>(margins[0]) - (scrollable ? scrollOffset[0] : 0);
  list.baseAffine.a23 = static_cast<float>(margins[1]) - (scrollable ? scrollOffset[1] : 0);
  inner_->DrawItems(&list);
  // The default render mode's context is made with the first buffer to render.
  if (context_ == nullptr) context_ = new S3DRenderContext();
  if (context_ != nullptr && context_->AttachTargetImage(&buffer_, nullptr, nullptr) == 0) {
    context_->FillClearTarget(0, 0);
    mglFormRenderDrawList(context_, &list);
    context_->Finish();
    context_->DetachTargetImage();
    // Runs after the detach, since the buffer just drawn becomes the mask pass's source.
    if (masked) RenderMask();
  }
  inner_->ClearDirty();
}

void MGLBasicForm::SubForm::Draw(MGLDrawImageParamList *list) {
  if (list == nullptr || !visible || transparency > 255 || inner_ == nullptr) return;
  // Done before the outer list's base is changed, as the buffer holds the inner form without this
  // item's transformation.
  if (buffered && inner_->IsDirty()) RenderBuffer();
  MGLDrawListBaseScope scope(list, GetTransform(), static_cast<uint32_t>(std::clamp(transparency, 0, 256)));
  if (buffered) {
    // The empty parameter leaves placement and transparency to the scope, which thus apply to the
    // buffer as one image. Unbuffered, they apply to the inner items one by one.
    MGLPaintParam param{};
    list->AddImage(param, masked ? &masked_ : &buffer_, nullptr);
  } else {
    inner_->DrawItems(list);
  }
}

bool MGLBasicForm::SubForm::Update(uint32_t elapsed) { return inner_ != nullptr && inner_->UpdateItems(elapsed); }

bool MGLBasicForm::SubForm::IsHitAt(const float point[2]) {
  if (!visible || transparency > 255) return false;
  float local[2];
  MapToLocal(local, point);
  // A scrollable buffer is hit anywhere within its image, even between inner items, so that empty
  // areas can be dragged too. Otherwise only the inner items count.
  if (buffered && scrollable) {
    int32_t size[2];
    mglFormImageSize(&buffer_, size);
    return local[0] >= 0 && local[1] >= 0 && local[0] < static_cast<float>(size[0]) && local[1] < static_cast<float>(size[1]);
  }
  if (inner_ == nullptr) return false;
  float innerPoint[2];
  GetInnerPoint(innerPoint, local);
  // Held over the whole loop so that count and index stay valid while the items are asked.
  SSystem::SCriticalSection::ScopedLock hold(inner_->GetLock());
  for (uint64_t i = 0; i < inner_->GetItemCount(); ++i) {
    if (inner_->GetItemAt(i)->IsHitAt(innerPoint)) return true;
  }
  return false;
}

MGLBasicForm::Item *MGLBasicForm::SubForm::HitTest(float localOut[2], const float point[2]) {
  if (!visible || transparency >= 256) return nullptr;
  float local[2];
  MapToLocal(local, point);
  if (inner_ != nullptr) {
    float innerPoint[2];
    GetInnerPoint(innerPoint, local);
    SSystem::SCriticalSection::ScopedLock hold(inner_->GetLock());
    for (uint64_t i = 0; i < inner_->GetItemCount(); ++i) {
      // Inner items come before the scroll area, so a control inside it gets the pointer and only
      // the space around it starts a drag. The first item to answer wins, and localOut is then in
      // that item's coordinates.
      if (Item *hit = inner_->GetItemAt(i)->HitTest(localOut, innerPoint); hit != nullptr) return hit;
    }
  }
  if (buffered && scrollable) {
    int32_t size[2];
    mglFormImageSize(&buffer_, size);
    if (local[0] >= 0 && local[1] >= 0 && local[0] < static_cast<float>(size[0]) && local[1] < static_cast<float>(size[1])) {
      localOut[0] = local[0];
      localOut[1] = local[1];
      return this;
    }
  }
  return nullptr;
}

MGLBasicForm::Item *MGLBasicForm::SubForm::InnerCapture() const {
  return inner_ != nullptr ? inner_->GetCaptureItem() : nullptr;
}

bool MGLBasicForm::SubForm::OnButtonDown(const float point[2], uint32_t button) {
  bool result = false;
  if (buffered && button == 0 && scrollable) {
    dragging = true;
    // The anchor is the spot of the inner form under the pointer: offset 30, point 50 and margin
    // 10 give 70.
    dragAnchor[0] = scrollOffset[0] + point[0] - static_cast<float>(margins[0]);
    dragAnchor[1] = scrollOffset[1] + point[1] - static_cast<float>(margins[1]);
    SetCapture();
    result = true;
  }
  if (listener != nullptr && listener->OnItemButtonDown(this, point, button)) result = true;
  return result;
}

void MGLBasicForm::SubForm::OnMouseMove(const float point[2]) {
  if (dragging) {
    // The current offset cancels out, leaving anchor + margin - point. With anchor 70 and margin
    // 10, moving to 40 gives 70 + 10 - 40 = 40, so the grabbed spot stays under the pointer, and a
    // stop at either end adds no drift.
    const float target[2] = {
        scrollOffset[0] - (point[0] + scrollOffset[0] - static_cast<float>(margins[0]) - dragAnchor[0]),
        scrollOffset[1] - (point[1] + scrollOffset[1] - static_cast<float>(margins[1]) - dragAnchor[1])};
    ScrollTo(target);
  }
  if (inner_ != nullptr) {
    float innerPoint[2], itemPoint[2];
    GetInnerPoint(innerPoint, point);
    if (Item *item = inner_->FindItemAt(itemPoint, innerPoint); item != nullptr) item->OnMouseMove(itemPoint);
  }
  if (listener != nullptr) listener->OnItemMouseMove(this, point);
}

void MGLBasicForm::SubForm::OnMouseLeave() {
  if (dragging) {
    dragging = false;
    ReleaseCapture();
  }
  if (inner_ != nullptr) {
    // The hovered item is told before the hover is cleared, because afterwards it could no longer
    // be found.
    if (Item *hovered = inner_->GetHoverItem(); hovered != nullptr) hovered->OnMouseLeave();
    inner_->ClearHoverItem();
  }
  if (listener != nullptr) listener->OnItemMouseLeave(this);
}

bool MGLBasicForm::SubForm::OnMouseWheel(const float point[2], float delta) {
  bool result = false;
  if (buffered && scrollable) {
    float target[2] = {scrollOffset[0], scrollOffset[1]};
    target[vertical ? 1 : 0] += wheelStep * delta;
    ScrollTo(target);
    result = true;
  }
  if (inner_ != nullptr) {
    float innerPoint[2], itemPoint[2];
    // Worked out after the scrolling above, so the wheel goes to the item under the pointer at the
    // new offset. Both the scroll area and that item may act on one turn.
    GetInnerPoint(innerPoint, point);
    if (Item *item = inner_->FindItemAt(itemPoint, innerPoint); item != nullptr && item->OnMouseWheel(itemPoint, delta)) {
      result = true;
    }
  }
  if (listener != nullptr && listener->OnItemMouseWheel(this, point, delta)) result = true;
  return result;
}

bool MGLBasicForm::SubForm::OnButtonUp(const float point[2], uint32_t button) {
  bool result = false;
  if (dragging) {
    dragging = false;
    ReleaseCapture();
    result = true;
  } else if (Item *captured = InnerCapture(); captured != nullptr) {
    // An inner item holds the pointer (a track bar dragged in here): the release is its own.
    float innerPoint[2], itemPoint[2];
    GetInnerPoint(innerPoint, point);
    // Mapped directly, without a hit test, so the capturing item gets its release even when the
    // pointer has left it.
    captured->MapToLocal(itemPoint, innerPoint);
    if (captured->OnButtonUp(itemPoint, button)) result = true;
  }
  if (listener != nullptr && listener->OnItemButtonUp(this, point, button)) result = true;
  return result;
}

}  // namespace MovenaGL
