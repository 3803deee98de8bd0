/*
 * Drawing, measuring and state helpers that widget sprites call with pointers to their own fields.
 * The bar functions write through those pointers while a WidgetLockScope holds the sprite, and
 * post the redraw before that scope ends. The drawing helper chooses between a plain integer
 * offset and a full transform.
 */
#include "common/movenaglx/sprite/widget/mglx_widget_support.h"

#include <algorithm>
#include <cmath>

#include "system/xml/s_xml_document.h"

namespace MovenaGL {

void WidgetDrawImagePiece(MGLPaintContextInterface *context, MGLImageObject *image, const MGLRect *source,
                          double dx, double dy, double sx, double sy) {
  if (context == nullptr || image == nullptr) return;
  if (source != nullptr && (source->width <= 0 || source->height <= 0)) return;
  if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(dx) || !std::isfinite(dy)) return;
  MGLPaintParam param{};
  MGLAffine affine{static_cast<float>(sx), 0, 0, static_cast<float>(sy), static_cast<float>(dx),
                   static_cast<float>(dy)};
  // Whole-pixel, unscaled draws take the integer offset: dx = 10.0 at scale 1 paints at 10. With
  // dx = 10.5 truncation would lose the half pixel, so the matrix carries the position and
  // ptPaintX stays 0.
  const bool scaled = sx != 1.0 || sy != 1.0 || dx != std::floor(dx) || dy != std::floor(dy);
  if (scaled) {
    // param keeps only the address, so affine has to live until DrawImage returns.
    param.pAffine = &affine;
  } else {
    param.ptPaintX = WidgetSaturatedTrunc(dx);
    param.ptPaintY = WidgetSaturatedTrunc(dy);
  }
  context->DrawImage(&param, image, source);
}

void WidgetImageSize(MGLImageObject *image, int64_t *width, int64_t *height) {
  MGLImageBufferInfo info{};
  if (image == nullptr || image->GetImageInfo(&info) != 0) {
    *width = *height = 0;
    return;
  }
  *width = info.width;
  *height = info.height;
}

void WidgetSetBarPosition(MGLSprite *bar, const char *source, int32_t line, int32_t *position, const int32_t *range,
                          int32_t value) {
  WidgetLockScope hold(bar, source, line);
  // The range is read under the lock. With a range of 100, 130 becomes 100 and -5 becomes 0.
  const int32_t clamped = value < 0 ? 0 : std::min(value, *range);
  if (clamped == *position) return;
  *position = clamped;
  if (bar->IsVisible()) bar->PostUpdateToParent();
}

void WidgetSetBarValue(MGLSprite *bar, const char *source, int32_t line, int32_t *field, int32_t value) {
  WidgetLockScope hold(bar, source, line);
  *field = value;
  if (bar->IsVisible()) bar->PostUpdateToParent();
}

bool WidgetReadBarElement(MGLSprite *bar, const char *source, int32_t line, const SSystem::SXMLDocument *element,
                          int32_t *position, int32_t *range) {
  if (element == nullptr || element->tag.Compare(L"bar") != 0) return false;
  WidgetLockScope hold(bar, source, line);
  *position = WidgetClamp32(element->GetAttrIntegerLiteral(L"pos", *position));
  *range = WidgetClamp32(element->GetAttrIntegerLiteral(L"range", *range));
  if (bar->IsVisible()) bar->PostUpdateToParent();
  return true;
}

void WidgetDrawPosition(const MGLPaintParam &param, int64_t *x, int64_t *y) {
  *x = param.ptPaintX;
  *y = param.ptPaintY;
  // 98304 (1.5 in 16.16) gives 1, and -32768 gives -1, since the shift rounds down.
  if ((param.nFlags & paintFixedPosition) != 0) {
    *x >>= 16;
    *y >>= 16;
  }
}

}  // namespace MovenaGL
