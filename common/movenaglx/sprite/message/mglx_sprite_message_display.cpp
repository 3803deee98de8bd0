// Message display: the display clock the timer advances, the fade-in of each item with its
// motion, zoom and rotation, drawing in batches, the update rectangle and links under the
// mouse.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message_lock.h"
#include "system/platform/open_url.h"

namespace MovenaGL {

namespace {

// Sums are formed in 64 bits and clamped here, so a coordinate past the 32-bit range sticks at the
// limit: 2147483647 + 1 stays 2147483647 instead of wrapping to a negative position.
int32_t DisplaySaturate32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

constexpr uint32_t kMessageEntryFlags = 0x100;
constexpr double kMessagePi = 3.14159265358979323846;

}  // namespace

void MGLSpriteMessage::OnTimer(uint32_t elapsed) {
  MGLSprite::OnTimer(elapsed);
  // The layout raises this count while glyphs go into an atlas. The clock then stands still, and
  // the timer returns before it takes the message lock.
  if (busyCount_.load(std::memory_order_relaxed) > 0) return;
  MessageLockGuard hold(this, __LINE__);
  // Once the clock has reached the end no further update is posted from here, so a finished
  // message stops asking its parent for redraws.
  if (timeShown_ >= timeEnd_) return;
  // The ratio is fixed point with 256 as normal speed: 16 ms at 512 advance the clock by 16 * 512
  // / 256 = 32. A ratio above 0xFFFF shows the whole message at once.
  if (speedRatio_ > 0xFFFF) {
    timeShown_ = timeEnd_;
  } else {
    const uint64_t step = (uint64_t{elapsed} * speedRatio_) >> 8;
    timeShown_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{timeShown_} + step, timeEnd_));
  }
  PostUpdateToParent();
}

// Both render paths get their entries here. The lock is held for the whole walk, so the list
// cannot change under it, and the output keeps the order of the items.
void MGLSpriteMessage::BuildDrawList(MGLDrawImageParamList *list) {
  if (list == nullptr) return;
  MessageLockGuard hold(this, __LINE__);
  const ViewActionStyle &action = style_.viewAction;
  for (const auto &item : items_) {
    // Items whose time has not come are skipped, which also keeps the unsigned subtraction for the
    // elapsed time below from wrapping.
    if (item == nullptr || timeShown_ < item->timeStart) continue;
    MGLImageObject *image = item->image.get();
    int64_t ox = item->offset[0], oy = item->offset[1];
    MGLImageBufferInfo info{};
    const bool haveInfo = image != nullptr && image->GetImageInfo(&info) == 0;
    // A link shows the picture of its present state. LayoutLink stores in each picture the item's
    // offset minus that picture's own, so subtracting the stored origin gives the right place for
    // the state.
    if (item->link != nullptr) {
      image = item->link->StateImage();
      if (image == nullptr) continue;
      if (image->GetImageInfo(&info) == 0) {
        ox -= info.ptOriginX;
        oy -= info.ptOriginY;
      } else {
        info = MGLImageBufferInfo{};
      }
    } else if (image == nullptr) {
      continue;
    } else if (!haveInfo) {
      info = MGLImageBufferInfo{};
    }
    const int64_t x = int64_t{item->position[0]} + ox, y = int64_t{item->position[1]} + oy;
    const uint32_t e = timeShown_ - item->timeStart;
    MGLPaintParam param{};
    param.nFlags = kMessageEntryFlags;
    // With no fade, or after it has run out, the item takes the plain path: a whole-pixel
    // position, no affine and no transparency.
    if (action.msecFade <= 0 || e >= static_cast<uint32_t>(action.msecFade)) {
      param.ptPaintX = DisplaySaturate32(x);
      param.ptPaintY = DisplaySaturate32(y);
      list->AddImage(param, image, nullptr);
      continue;
    }
    const int64_t fade = action.msecFade;
    // Transparency falls from 256 towards 0: with a fade of 200 and 50 elapsed it is 256 - 64 =
    // 192. At 256 nothing would be visible yet, so the entry is left out.
    const int64_t a = 256 - (int64_t{e} * 256) / fade;
    if (a > 255) continue;
    const double t = 1.0 - static_cast<double>(e) / static_cast<double>(fade);
    // The remaining share is squared, so motion, rotation and zoom slow down towards the end.
    // Halfway through the fade q is 0.25: a move of 40 has 10 pixels left, and a zoom of 3 stands
    // at 1.5.
    const double q = t * t;
    const double hx = info.width / 2.0, hy = info.height / 2.0;
    const double cx = static_cast<double>(x) + hx + action.vMove[0] * q;
    const double cy = static_cast<double>(y) + hy + action.vMove[1] * q;
    const double angle = action.zRotation * q * kMessagePi / 180.0;
    const double zx = (action.vZoom[0] - 1.0) * q + 1.0, zy = (action.vZoom[1] - 1.0) * q + 1.0;
    const double axisX[2] = {std::cos(angle) * zx, std::sin(angle) * zx};
    const double axisY[2] = {std::cos(angle + kMessagePi / 2) * zy, std::sin(angle + kMessagePi / 2) * zy};
    // The translation is worked back from the centre: the affine must carry the image's middle
    // (hx, hy) to (cx, cy), so that rotation and zoom turn about the middle and not the top left
    // corner.
    const double tx = cx - hx * axisX[0] - hy * axisY[0];
    const double ty = cy - hx * axisX[1] - hy * axisY[1];
    const MGLAffine affine{static_cast<float>(axisX[0]), static_cast<float>(axisX[1]),
                           static_cast<float>(axisY[0]), static_cast<float>(axisY[1]),
                           static_cast<float>(tx),       static_cast<float>(ty)};
    param.pAffine = &affine;
    param.nTransparency = static_cast<int32_t>(a);
    list->AddImage(param, image, nullptr);
  }
}

// The base sprite draws first and the message lies above it. Neighbouring entries are joined into
// one call as long as their images refer to the same source.
void MGLSpriteMessage::Render(MGLPaintContextInterface *context, int32_t view) {
  MGLSprite::Render(context, view);
  if (context == nullptr) return;
  MGLDrawImageParamList list;
  BuildDrawList(&list);
  const uint32_t count = list.GetCount();
  MGLImageObject *const *images = list.GetImages();
  uint32_t first = 0;
  while (first < count) {
    MGLRect rect{};
    // A run ends at the first image with another source, so sources A A B A give batches of 2, 1
    // and 1 and the drawing order is kept. An image without a source is drawn alone.
    MGLImageObject *source = images[first]->GetReferenceSource(&rect, 0);
    uint32_t end = first + 1;
    while (end < count) {
      MGLRect next{};
      if (source == nullptr || images[end]->GetReferenceSource(&next, 0) != source) break;
      ++end;
    }
    // Entries, images and source rectangles are parallel arrays, so all three have to start at the
    // same index.
    context->DrawImageList(end - first, list.GetEntries() + first, images + first, list.GetSourceRects() + first);
    first = end;
  }
}

void MGLSpriteMessage::RenderToImageList(MGLDrawImageParamList *list, int32_t view) {
  MGLSprite::RenderToImageList(list, view);
  BuildDrawList(list);
}

// The text rectangle is widened by what the fade-in can reach, converted to global coordinates and
// joined with the base sprite's. The lock is let go before the conversion and the base call.
bool MGLSpriteMessage::GetRectangle(MGLSpriteRect *rect) {
  MGLSpriteRect local{};
  {
    MessageLockGuard hold(this, __LINE__);
    const ViewActionStyle &action = style_.viewAction;
    if (rectValid_ != 0) {
      // The margin follows from font size and horizontal zoom: size 20 with zoom 3 gives 40 pixels
      // on each side. Rotation adds one more font size. The clamp keeps the rounding in range.
      const double size = static_cast<double>(style_.font.nSize);
      int64_t m = std::max<int64_t>(0, std::llround(std::clamp(size * (action.vZoom[0] - 1.0), -1.0e9, 1.0e9)));
      if (std::fabs(action.zRotation) > 0.00001) m += style_.font.nSize;
      int64_t l = rectText_.left - m, t = rectText_.top - m;
      int64_t r = int64_t{rectText_.right} + m + 1, b = int64_t{rectText_.bottom} + m + 1;
      const int64_t mx = std::llround(std::clamp<double>(action.vMove[0], -1.0e9, 1.0e9));
      const int64_t my = std::llround(std::clamp<double>(action.vMove[1], -1.0e9, 1.0e9));
      // Motion widens just the side the items come from: a move of -30 in x shifts the left edge
      // by 30 and leaves the right one.
      if (mx < 0) l += mx;
      if (mx > 0) r += mx;
      if (my < 0) t += my;
      if (my > 0) b += my;
      local = {DisplaySaturate32(l), DisplaySaturate32(t), DisplaySaturate32(r), DisplaySaturate32(b)};
    } else {
      // Without text the rectangle is an empty one, right and bottom one less than left and top,
      // at the corner of the writable area.
      const MGLLetteringRect &w = style_.context.rectWritable;
      local = {w.left, w.top, DisplaySaturate32(int64_t{w.left} - 1), DisplaySaturate32(int64_t{w.top} - 1)};
    }
  }
  if (!LocalToGlobalRect(&local)) return MGLSprite::GetRectangle(rect);
  MGLSpriteRect base{0, 0, -1, -1};
  if (MGLSprite::GetRectangle(&base)) {
    local.left = std::min(local.left, base.left);
    local.top = std::min(local.top, base.top);
    local.right = std::max(local.right, base.right);
    local.bottom = std::max(local.bottom, base.bottom);
  }
  if (rect != nullptr) *rect = local;
  return true;
}

// The caller must hold the message lock and may use the result no longer than the item lives,
// since the item owns the link. Where links overlap, the earlier item wins.
MGLSpriteMessage::MessageLink *MGLSpriteMessage::FindLinkAt(int64_t x, int64_t y) {
  for (const auto &item : items_) {
    if (item != nullptr && item->link != nullptr && item->link->Contains(x, y)) return item->link.get();
  }
  return nullptr;
}

// A link counts as a hit even where the base sprite would refuse the point. Infinite and NaN
// coordinates skip the link test, because they cannot be rounded.
bool MGLSpriteMessage::IsHitSprite(double x, double y) {
  {
    MessageLockGuard hold(this, __LINE__);
    if (std::isfinite(x) && std::isfinite(y) && FindLinkAt(std::llround(x), std::llround(y)) != nullptr) return true;
  }
  return MGLSprite::IsHitSprite(x, y);
}

namespace {

// The pointer position rounded to whole pixels; false for a point that is no number.
bool MessagePointerAt(double x, double y, int64_t *ix, int64_t *iy) {
  // On false the outputs stay as the caller set them. The clamp below keeps the rounding within 64
  // bits, whose limit is about 9.2e18.
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  *ix = std::llround(std::clamp(x, -4.0e18, 4.0e18));
  *iy = std::llround(std::clamp(y, -4.0e18, 4.0e18));
  return true;
}

}  // namespace

// Link states are 0 for normal, 1 for under the mouse and 2 for pressed. Moves within the same
// link change nothing, so a pressed link stays pressed until the pointer leaves it.
bool MGLSpriteMessage::OnMouseMove(double x, double y, uint64_t flags) {
  {
    MessageLockGuard hold(this, __LINE__);
    int64_t ix = 0, iy = 0;
    MessageLink *link = MessagePointerAt(x, y, &ix, &iy) ? FindLinkAt(ix, iy) : nullptr;
    if (link != hoverLink_) {
      if (hoverLink_ != nullptr) hoverLink_->state = 0;
      if (link != nullptr) link->state = 1;
      hoverLink_ = link;
      PostUpdate(nullptr);
    }
  }
  return MGLSprite::OnMouseMove(x, y, flags);
}

void MGLSpriteMessage::OnMouseLeave(uint64_t flags) {
  {
    MessageLockGuard hold(this, __LINE__);
    if (hoverLink_ != nullptr) {
      hoverLink_->state = 0;
      hoverLink_ = nullptr;
      PostUpdate(nullptr);
    }
  }
  MGLSprite::OnMouseLeave(flags);
}

// A press needs a link that an earlier move has made the hover link, in state 1. Any other press
// may take the key focus and is reported as not handled.
bool MGLSpriteMessage::OnLButtonDown(double x, double y, uint64_t) {
  MessageLockGuard hold(this, __LINE__);
  int64_t ix = 0, iy = 0;
  MessageLink *link = MessagePointerAt(x, y, &ix, &iy) ? FindLinkAt(ix, iy) : nullptr;
  if (link != nullptr && link == hoverLink_ && link->state == 1) {
    link->state = 2;
    PostUpdate(nullptr);
    return true;
  }
  if ((uiFlags_ & uiFocusable) != 0) SetKeyFocus();
  return false;
}

bool MGLSpriteMessage::OnLButtonUp(double x, double y, uint64_t) {
  MGLObjectHold alive(this);  // the click's handler may let go of the last owner
  MessageLockGuard hold(this, __LINE__);
  int64_t ix = 0, iy = 0;
  MessageLink *link = MessagePointerAt(x, y, &ix, &iy) ? FindLinkAt(ix, iy) : nullptr;
  // A click needs the release on the link that was pressed. Dragging off it resets its state to 0
  // and coming back gives 1, so such a release does nothing.
  if (link == nullptr || link != hoverLink_ || link->state != 2) return false;
  OnLinkClicked(link);
  // The handler may have cleared or rewritten the message, which frees the link; every path
  // that frees a link lets go of it as the hover link first.
  if (hoverLink_ == link) link->state = 1;
  PostUpdate(nullptr);
  return true;
}

int32_t MGLSpriteMessage::OnLinkClicked(MessageLink *link) {
  if (link == nullptr || link->href.GetLength() == 0) return 0;
  // Surrogate pairs joined, so that the host gets valid UTF-8. Only through the host's open-URL
  // path, which admits http, https and mailto alone.
  std::wstring url;
  const char16_t *units = link->href.GetText();
  const uint32_t n = link->href.GetLength();
  for (uint32_t i = 0; i < n; ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // For the pair 0xD83D 0xDE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600. One wide
      // character takes the whole value, so wchar_t has to be wider than 16 bits here.
      url.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
      ++i;
    } else {
      url.push_back(static_cast<wchar_t>(unit));
    }
  }
  return SSystem::OpenURL(url.c_str(), 0, nullptr, nullptr, 0, nullptr);
}

}  // namespace MovenaGL
