/*
 * Turns pointer, wheel and key input into a scroll position and shows it as a track, a progress
 * fill and a thumb. RebuildImages derives the thumb size, the track rectangle and one set of
 * images per state from skin and length, and the geometry methods, drawing and hit-testing all
 * build on that result. The track is shown through the sprite's imager, while DrawSpriteImage
 * paints progress and thumb over it. Input handlers first set the position and then call
 * NotifyScroll, which reports to the listener or, failing that, to the parent. UpdateVisualState
 * picks the state to request and RefreshStateImage shows the nearest one the skin has.
 */
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"

#include <algorithm>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenagl/paint/mgl_paint_context.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "common/movenaglx/sprite/widget/mglx_widget_support.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

BSLObject *CreateScrollBarSprite() { return new MGLSpriteScrollBar(); }

const MGLClassRegistration kScrollBarRegistration(MGLSpriteScrollBar::kClassRecord);

// With this bit set in the flags, move, leave and wheel events bypass the bar's own mouse listener
// but still reach its children.
constexpr uint64_t kScrollBarSkipListener = 0x10000000;

// Only events whose low 16 flag bits are 0 may drag the bar or change its hover look.
bool ScrollBarPointerZero(uint64_t flags) { return (flags & 0xFFFF) == 0; }

int32_t ScrollBarPositiveSize(int32_t size) { return size > 0 ? size : 0; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteScrollBar, "MovenaGL::MGLSpriteScrollBar", CreateScrollBarSprite, MGLSprite)

MGLSpriteScrollBar::MGLSpriteScrollBar() { ModifyUIFlags(uiFocusable, 0); }

MGLSpriteScrollBar::MGLSpriteScrollBar(const MGLSpriteScrollBar &source)
    : MGLSprite(source),
      skin_(source.skin_),
      length_(source.length_),
      position_(source.position_),
      range_(source.range_),
      pageSize_(source.pageSize_) {
  std::copy(source.track_, source.track_ + 4, track_);
  // The copy makes its own images, since each bar deletes the ones it holds. The listener, a
  // running drag and the visual state are not taken over.
  RebuildImages();
}

MGLSpriteScrollBar::~MGLSpriteScrollBar() {
  DetachWidgetFromParent(this);
  // The imager and the sprite may still refer to the composed images, so both are cleared before
  // ReleaseComposed deletes them.
  SetImager(nullptr);
  AttachImage(nullptr, nullptr);
  ReleaseComposed();
  for (auto &slot : skin_.images) slot.Reset();
  listener_ = nullptr;
}

MGLObject *MGLSpriteScrollBar::Duplicate() { return new MGLSpriteScrollBar(*this); }

// Callers must have removed the imager beforehand. The pointers are reset to null, so a state that
// gets no new image stays empty and a second call does no harm.
void MGLSpriteScrollBar::ReleaseComposed() {
  for (uint32_t s = 0; s < stateCount; ++s) {
    delete composedTrack_[s];
    composedTrack_[s] = nullptr;
    composedTrackSet_[s] = 0;
    delete composedProgress_[s];
    composedProgress_[s] = nullptr;
    composedProgressSet_[s] = 0;
  }
}

void MGLSpriteScrollBar::ApplySkin(const Skin &skin) {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  skin_ = skin;
  RebuildImages();
}

void MGLSpriteScrollBar::SetBarLength(int32_t length) {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  length_ = length;
  RebuildImages();
}

void MGLSpriteScrollBar::SetScrollListener(MGLSpriteScrollListener *listener) { listener_ = listener; }

// Looks for a state whose slot has an image for this part: tracking falls back to state 1 and then
// to 0, the others straight to 0. State 0 is returned even without an image, so callers must still
// check for null.
uint32_t MGLSpriteScrollBar::FallbackState(uint32_t state, uint32_t part) const {
  if (state >= stateCount) state = 0;
  while (state != 0 && skin_.Image(part, state).image.Get() == nullptr) state = state == stateTracking ? 1 : 0;
  return state;
}

// The edges are inclusive, hence the + 1: a track from 4 to 103 is 100 long. An empty track gives
// 0 or less.
int64_t MGLSpriteScrollBar::TrackLength() const {
  return IsVertical() ? int64_t{track_[3]} - track_[1] + 1 : int64_t{track_[2]} - track_[0] + 1;
}

void MGLSpriteScrollBar::RebuildImages() {
  // Imager and image go first, because the composed images they show are deleted further down.
  SetImager(nullptr);
  AttachImage(nullptr, nullptr);
  int32_t thumbMaxW = 0, thumbMaxH = 0, trackImgW = 0, trackImgH = 0;
  for (uint32_t s = 0; s < stateCount; ++s) {
    const MGLSkinImageSlot &thumb = skin_.Image(partThumb, s);
    const MGLSkinImageSlot &trackSlot = skin_.Image(partTrack, s);
    if (thumb.image.Get() != nullptr) {
      // The largest size over the states is used, so the thumb keeps its size when the state
      // changes.
      thumbMaxW = std::max(thumbMaxW, ScrollBarPositiveSize(thumb.Width()));
      thumbMaxH = std::max(thumbMaxH, ScrollBarPositiveSize(thumb.Height()));
    }
    if (trackSlot.image.Get() != nullptr) {
      trackImgW = std::max(trackImgW, ScrollBarPositiveSize(trackSlot.Width()));
      trackImgH = std::max(trackImgH, ScrollBarPositiveSize(trackSlot.Height()));
    }
  }
  ReleaseComposed();
  thumbWidth_ = thumbMaxW;
  thumbHeight_ = thumbMaxH;

  const int32_t *m = skin_.trackMargins;
  // The track is the image less its margins, with inclusive edges. An image 100 wide with margins
  // of 4 gives 4 to 95, which is 92 pixels.
  int64_t left = m[0], top = m[1], right = int64_t{trackImgW} - 1 - m[2], bottom = int64_t{trackImgH} - 1 - m[3];
  // Margins that leave nothing are ignored and the whole image is used. Without a track image the
  // rectangle is still empty after this.
  if (right < left || bottom < top) {
    left = 0;
    top = 0;
    right = int64_t{trackImgW} - 1;
    bottom = int64_t{trackImgH} - 1;
  }
  const int32_t *st = skin_.trackStretch;
  // The skin gives the stretch area as x, y, width and height; it becomes inclusive edges here. An
  // area without size means the whole image.
  int64_t sx1 = st[0], sy1 = st[1], sx2 = int64_t{st[0]} + st[2] - 1, sy2 = int64_t{st[1]} + st[3] - 1;
  if (st[2] <= 0 || st[3] <= 0) {
    sx1 = 0;
    sy1 = 0;
    sx2 = int64_t{trackImgW} - 1;
    sy2 = int64_t{trackImgH} - 1;
  }
  const bool vertical = IsVertical();
  // Length 0 keeps the image's own size; otherwise only the axis along the bar is recalculated.
  if (length_ != 0) {
    const bool valid = right >= left && bottom >= top;
    if (vertical) {
      if (valid) {
        // The margins are part of the requested length. With length 200 and margins of 4, the
        // track runs from 4 to 4 + 200 - 4 - 4 - 1 = 195.
        bottom = top + length_ - m[1] - int64_t{m[3]} - 1;
      } else {
        // Without a track image, the track takes the requested length and is as wide as the thumb,
        // so a skin with only a thumb still works.
        left = 0;
        top = 0;
        right = int64_t{thumbWidth_} - 1;
        bottom = int64_t{length_} - 1;
      }
    } else {
      if (valid) {
        right = left + length_ - m[0] - int64_t{m[2]} - 1;
      } else {
        left = 0;
        top = 0;
        right = int64_t{length_} - 1;
        bottom = int64_t{thumbHeight_} - 1;
      }
    }
    if (sx2 < sx1 || sy2 < sy1) {
      sx1 = left;
      sy1 = top;
      sx2 = right;
      sy2 = bottom;
    }
  }
  track_[0] = WidgetClamp32(left);
  track_[1] = WidgetClamp32(top);
  track_[2] = WidgetClamp32(right);
  track_[3] = WidgetClamp32(bottom);
  // An empty track gets no images and no imager. Its rectangle is already stored, and with an edge
  // pair reversed no point can hit it.
  if (right < left || bottom < top) return;

  const bool stretchValid = sx2 >= sx1 && sy2 >= sy1;
  const int64_t s0 = vertical ? sy1 : sx1, s1 = vertical ? sy2 : sx2;
  for (uint32_t s = 0; s < stateCount; ++s) {
    const MGLSkinImageSlot &trackSlot = skin_.Image(partTrack, s);
    if (MGLImageObject *source = trackSlot.image.Get()) {
      // The new reference belongs to this method until it is stored in composedTrack_; on the
      // other paths it is deleted here.
      MGLImageObject *r = source->NewReference(trackSlot.clip, -1, 0);
      MGLImageBufferInfo info{};
      if (r != nullptr && r->GetImageInfo(&info) == 0) {
        const int64_t axisSize = vertical ? info.height : info.width;
        const int64_t across = vertical ? info.width : info.height;
        // An image that already has the requested length, or a bar without one, uses the reference
        // as it is.
        if (length_ != 0 && length_ != axisSize) {
          auto *composed = new MGLImage();
          MGLImageBufferInfo wanted = info;
          // The copied pitches describe the source's rows and do not fit the new size.
          wanted.pitchLine = 0;
          wanted.pitchPixel = 0;
          (vertical ? wanted.height : wanted.width) = static_cast<uint32_t>(length_ > 0 ? length_ : 0);
          if (WidgetImageSizeFits(wanted.width, wanted.height) && composed->CreateBuffer(&wanted, 0, 1, 0) == 0) {
            MGLPaintContext context;
            context.AttachTargetImage(composed, nullptr, nullptr);
            context.FillClearTarget(0, 0);
            const int64_t t = axisSize - s1 - 1;  // tail length
            auto piece = [&](int64_t from, int64_t count) {
              return vertical ? MGLRect{0, WidgetClamp32(from), WidgetClamp32(across), WidgetClamp32(count)}
                              : MGLRect{WidgetClamp32(from), 0, WidgetClamp32(count), WidgetClamp32(across)};
            };
            auto place = [&](const MGLRect &rect, int64_t at, double scale) {
              WidgetDrawImagePiece(&context, r, &rect, vertical ? 0 : static_cast<double>(at),
                                   vertical ? static_cast<double>(at) : 0, vertical ? 1.0 : scale,
                                   vertical ? scale : 1.0);
            };
            // Both ends keep their size and only the middle is scaled. For a source of 100 with
            // stretch area 20 to 79 and length 200, head and tail are 20 each, so the 60 pixels
            // between them fill 160. If the length leaves no room between the ends, the middle is
            // omitted.
            if (s0 > 0) place(piece(0, s0), 0, 1.0);
            if (t > 0) place(piece(s1 + 1, t), length_ - t, 1.0);
            const int64_t middle = length_ - t - s0;
            if (stretchValid && middle > 0 && s1 >= s0) {
              place(piece(s0, s1 - s0 + 1), s0, static_cast<double>(middle) / static_cast<double>(s1 - s0 + 1));
            }
            context.Flush();
            context.Finish();
            context.DetachTargetImage();
          }
          composedTrack_[s] = composed;
          composedTrackSet_[s] = 1;
          delete r;
        } else {
          composedTrack_[s] = r;
          composedTrackSet_[s] = 1;
        }
      } else {
        delete r;
      }
    }
    const MGLSkinImageSlot &progress = skin_.Image(partProgress, s);
    if (MGLImageObject *source = progress.image.Get()) {
      // The progress image is not fitted to the length here, because its length depends on the
      // position and is worked out at each draw.
      composedProgress_[s] = source->NewReference(progress.clip, -1, 0);
      composedProgressSet_[s] = composedProgress_[s] != nullptr ? 1 : 0;
    }
  }
  // ApplySkin and SetBarLength already hold this scope, and RefreshStateImage takes it again, so
  // the lock has to allow nesting.
  WidgetLockScope hold(this, kLockSource, __LINE__);
  RefreshStateImage();
}

void MGLSpriteScrollBar::RefreshStateImage() {
  WidgetLockScope hold(this, kLockSource, __LINE__);
  // requestedState_ keeps what was asked for and shownState_ what the track can show. Progress and
  // thumb start from the shown state and fall back on their own.
  shownState_ = FallbackState(requestedState_, partTrack);
  auto *animator = new MGLSpriteAnimator();
  animator->AttachImage(composedTrack_[shownState_], nullptr);
  SetImager(animator);
}

// Disabled comes before everything, then a running drag, then the hover value, which is 0 when the
// pointer is not over the bar.
void MGLSpriteScrollBar::UpdateVisualState(uint32_t hover) {
  uint32_t state;
  if (!IsEnabled()) {
    state = stateDisabled;
  } else {
    uint32_t h = hover;
    // A bar with key focus looks the same as one under the pointer.
    if (h == 0 && focus_ != 0 && (GetUIFlags() & uiKeyFocused) != 0) h = 1;
    state = tracking_ != 0 ? stateTracking : h;
  }
  // Without this check each mouse move would build a new animator.
  if (state == requestedState_) return;
  requestedState_ = state;
  RefreshStateImage();
}

// The position must be set before this call, since the parent's command carries position_. A
// listener that returns true ends the matter; otherwise the parent is told, provided that the bar
// has an id.
void MGLSpriteScrollBar::NotifyScroll(int32_t code, bool commandFlag) {
  MGLSpriteScrollListener *listener = listener_.Get();
  if (listener != nullptr && listener->OnScroll(this, code)) return;
  SSystem::SString id = GetId();
  MGLSprite *parent = GetParent();
  if (id.GetLength() == 0 || parent == nullptr) return;
  parent->OnCommand(id.GetWideCharArray(), position_, code, 0, commandFlag);
}

// Gives the thumb in the bar's local coordinates. With a track of 200, range 1000, page 250 and a
// proportional thumb, it is 200 * 250 / 1000 = 50 long; at position 375 it has moved 150 * 375 /
// 750 = 75 from the track's start.
void MGLSpriteScrollBar::GetThumbRect(int64_t *x, int64_t *y, int64_t *width, int64_t *height) {
  const bool vertical = IsVertical();
  const int64_t trackLen = TrackLength();
  int64_t w = thumbWidth_, h = thumbHeight_;
  int64_t &axis = vertical ? h : w;
  if (pageSize_ != 0 && skin_.proportionalThumb != 0) {
    // When everything fits on one page, the thumb fills the track.
    if (range_ == 0 || range_ <= pageSize_) {
      axis = trackLen;
    } else {
      // The thumb never gets shorter than its skin image, however large the range is.
      axis = std::max<int64_t>(axis, trackLen * pageSize_ / range_);
    }
  }
  int64_t ox = track_[0], oy = track_[1];
  // The test keeps the divisor positive; otherwise the thumb rests at the start of the track.
  if (range_ > pageSize_) {
    (vertical ? oy : ox) += (trackLen - axis) * position_ / (int64_t{range_} - pageSize_);
  }
  *x = ox;
  *y = oy;
  *width = w;
  *height = h;
}

// Reverses GetThumbRect: the point is where the thumb's leading edge should be, not where the
// pointer is. Callers subtract the grip offset or half the thumb first.
int32_t MGLSpriteScrollBar::PositionFromPoint(double x, double y) {
  if (range_ <= pageSize_) return 0;
  const bool vertical = IsVertical();
  int64_t tx, ty, tw, th;
  GetThumbRect(&tx, &ty, &tw, &th);
  const int64_t free = TrackLength() - (vertical ? th : tw);
  const double p = vertical ? y : x;
  const double span = static_cast<double>(int64_t{range_} - pageSize_);
  MGLImageObject *progress = composedProgress_[FallbackState(shownState_, partProgress)];
  if (progress == nullptr || skin_.stretchableProgress == 0) {
    // A thumb that fills the track has no room to move, and the division below needs a positive
    // value.
    if (free <= 0) return 0;
    const double start = vertical ? track_[1] : track_[0];
    // Adding half the divisor rounds to the nearest position. With 150 pixels free, a span of 750
    // and a point 75 past the start, (75 + 750 * 75) / 150 gives 375.
    const int64_t steps = WidgetSaturatedTrunc(static_cast<double>(free) / 2 + span * (p - start));
    return WidgetClamp32(steps / free);
  }
  const int64_t s0 = vertical ? skin_.progressStretch[1] : skin_.progressStretch[0];
  const int64_t sLen = vertical ? skin_.progressStretch[3] : skin_.progressStretch[2];
  int64_t imgW, imgH;
  WidgetImageSize(progress, &imgW, &imgH);
  // The fixed ends of the progress image take no part in the travel. With 150 free and an image of
  // 40 that stretches over 20, 130 pixels remain. Points before the stretch area give 0 and points
  // past the travel give the end position.
  const int64_t freeStretch = free - ((vertical ? imgH : imgW) - sLen);
  if (p < static_cast<double>(s0)) return 0;
  if (p <= static_cast<double>(s0 + freeStretch)) {
    if (freeStretch <= 0) return 0;
    const int64_t steps =
        WidgetSaturatedTrunc(static_cast<double>(freeStretch) / 2 + span * (p - static_cast<double>(s0)));
    return WidgetClamp32(steps / freeStretch);
  }
  return WidgetClamp32(int64_t{range_} - pageSize_);
}

int32_t MGLSpriteScrollBar::GetScrollPos(int32_t) { return position_; }
int32_t MGLSpriteScrollBar::GetScrollRange(int32_t) { return range_; }
int32_t MGLSpriteScrollBar::GetScrollPageSize(int32_t) { return pageSize_; }

void MGLSpriteScrollBar::SetScrollPos(int32_t position, int32_t) {
  WidgetSetBarPosition(this, kLockSource, __LINE__, &position_, &range_, position);
}

void MGLSpriteScrollBar::SetScrollRange(int32_t range, int32_t) {
  WidgetSetBarValue(this, kLockSource, __LINE__, &range_, range);
}

void MGLSpriteScrollBar::SetScrollPageSize(int32_t size, int32_t) {
  WidgetSetBarValue(this, kLockSource, __LINE__, &pageSize_, size);
}

void MGLSpriteScrollBar::SetEnable(bool enable) {
  MGLSprite::SetEnable(enable);
  RefreshStateImage();
}

int32_t MGLSpriteScrollBar::LoadXMLAttributes(const SSystem::SXMLDocument *element, SSystem::SXMLDocument *reply) {
  if (!WidgetReadBarElement(this, kLockSource, __LINE__, element, &position_, &range_)) {
    return MGLSprite::LoadXMLAttributes(element, reply);
  }
  return 0;
}

// The order sets the layers: the given track image, then the progress, then the thumb on top.
void MGLSpriteScrollBar::DrawSpriteImage(MGLPaintContextInterface *context, const MGLPaintParam &param,
                                         MGLImageObject *image) {
  if (context == nullptr) return;
  if (image != nullptr) context->DrawImage(&param, image, nullptr);
  context->PushTransformation();
  if (param.pAffine != nullptr) context->AppendTransformation(*param.pAffine, static_cast<uint32_t>(param.nTransparency));
  const bool vertical = IsVertical();
  int64_t px, py;
  WidgetDrawPosition(param, &px, &py);
  const int64_t trackLen = TrackLength();
  const int64_t trackH = int64_t{track_[3]} - track_[1] + 1, trackW = int64_t{track_[2]} - track_[0] + 1;

  if (MGLImageObject *progress = composedProgress_[FallbackState(shownState_, partProgress)]) {
    int64_t destLen = trackLen;
    // Uses the same proportion as the thumb, so the fill covers the whole track at the last
    // position. A range no larger than the page also counts as full.
    if (range_ > pageSize_) destLen = trackLen * position_ / (int64_t{range_} - pageSize_);
    int64_t imgW, imgH;
    WidgetImageSize(progress, &imgW, &imgH);
    const double ox = static_cast<double>(px + skin_.trackMargins[0]);
    const double oy = static_cast<double>(py + skin_.trackMargins[1]);
    const int64_t imgLen = vertical ? imgH : imgW, across = vertical ? imgW : imgH;
    auto rectOf = [&](int64_t from, int64_t count) {
      return vertical ? MGLRect{0, WidgetClamp32(from), WidgetClamp32(across), WidgetClamp32(count)}
                      : MGLRect{WidgetClamp32(from), 0, WidgetClamp32(count), WidgetClamp32(across)};
    };
    auto at = [&](int64_t offset, double *x, double *y) {
      *x = vertical ? ox : ox + static_cast<double>(offset);
      *y = vertical ? oy + static_cast<double>(offset) : oy;
    };
    double x, y;
    // Without a positive range there is no proportion to show, and the divisions below would fail.
    if (range_ < 1) {
      WidgetDrawImagePiece(context, progress, nullptr, ox, oy, 1, 1);
    } else if (skin_.stretchableProgress == 0) {
      // The image is cut by position over range and the cut is scaled to the fill length. An image
      // of 100 at position 100 of 400 with no page gives 25 source pixels; on a track of 200 they
      // are scaled by 2 to cover 50.
      const int64_t srcLen = int64_t{position_} * imgLen / range_;
      if (srcLen > 0) {
        const MGLRect source = rectOf(0, srcLen);
        const double scale = destLen != srcLen ? static_cast<double>(destLen) / static_cast<double>(srcLen) : 1.0;
        WidgetDrawImagePiece(context, progress, &source, ox, oy, vertical ? 1.0 : scale, vertical ? scale : 1.0);
      }
    } else {
      const int32_t *ps = skin_.progressStretch;
      const int64_t s0 = vertical ? ps[1] : ps[0], sLen = vertical ? ps[3] : ps[2];
      // Only the middle grows with the position. On a track of 200, an image of 40 that stretches
      // over 20 leaves 180 for it, so half the range gives 90. Head and tail are drawn at their
      // own size even at position 0, where they meet.
      const int64_t mid = ((vertical ? trackH : trackW) - (imgLen - sLen)) * position_ / range_;
      if (s0 > 0) {
        const MGLRect head = rectOf(0, s0);
        WidgetDrawImagePiece(context, progress, &head, ox, oy, 1, 1);
      }
      if (sLen > 0 && mid > 0) {
        const MGLRect middle{ps[0], ps[1], ps[2], ps[3]};
        at(s0, &x, &y);
        const double scale = static_cast<double>(mid) / static_cast<double>(sLen);
        WidgetDrawImagePiece(context, progress, &middle, x, y, vertical ? 1.0 : scale, vertical ? scale : 1.0);
      }
      if (imgLen - s0 - sLen > 0) {
        const MGLRect tail = rectOf(s0 + sLen, imgLen - s0 - sLen);
        at(s0 + mid, &x, &y);
        WidgetDrawImagePiece(context, progress, &tail, x, y, 1, 1);
      }
    }
  }

  // The thumb falls back separately from the track, as a skin may have a state's image for one
  // part and not for the other.
  const MGLSkinImageSlot &thumb = skin_.Image(partThumb, FallbackState(shownState_, partThumb));
  if (MGLImageObject *thumbImage = thumb.image.Get()) {
    int64_t tx, ty, w, h;
    GetThumbRect(&tx, &ty, &w, &h);
    int64_t iw = thumb.rect.width, ih = thumb.rect.height;
    if (thumb.clip == nullptr) WidgetImageSize(thumbImage, &iw, &ih);
    // Guards the two divisions that scale the image to the rectangle from GetThumbRect, the same
    // one a press is tested against.
    if (iw > 0 && ih > 0) {
      WidgetDrawImagePiece(context, thumbImage, thumb.clip, static_cast<double>(px + tx), static_cast<double>(py + ty),
                           static_cast<double>(w) / static_cast<double>(iw),
                           static_cast<double>(h) / static_cast<double>(ih));
    }
  }
  context->PopTransformation();
}

// Joins the base rectangle with the track's, so a bar without a track image still reports its
// area. If the track cannot be converted, the base answer is used alone.
bool MGLSpriteScrollBar::GetRectangle(MGLSpriteRect *rect) {
  MGLSpriteRect base{0, 0, -1, -1};
  const bool hasBase = MGLSprite::GetRectangle(&base);
  MGLSpriteRect track{track_[0], track_[1], track_[2], track_[3]};
  if (!LocalToGlobalRect(&track)) {
    if (hasBase) *rect = base;
    return hasBase;
  }
  if (hasBase) {
    track.left = std::min(track.left, base.left);
    track.top = std::min(track.top, base.top);
    track.right = std::max(track.right, base.right);
    track.bottom = std::max(track.bottom, base.bottom);
  }
  *rect = track;
  return true;
}

// All four edges belong to the track, but the skin's margins around it do not, so a point there
// misses the bar.
bool MGLSpriteScrollBar::IsHitSprite(double x, double y) {
  return track_[0] <= x && x <= track_[2] && track_[1] <= y && y <= track_[3];
}

bool MGLSpriteScrollBar::HitTestChildAt(double x, double y) { return IsHitSprite(x, y); }

// The pointer events go on after the listener and the child under the pointer, either of which
// may reach a script that lets go of what the event runs on: this bar and that child are held
// for the event, as every sprite holds them.
bool MGLSpriteScrollBar::OnMouseMove(double x, double y, uint64_t flags) {
  MGLObjectHold hold(this);
  const bool pointerZero = ScrollBarPointerZero(flags);
  // During a drag the event ends here, and neither the listener nor a child sees the move.
  if (pointerZero && tracking_ != 0) {
    // Taking off the grip offset keeps the grabbed point of the thumb under the pointer; otherwise
    // the thumb would jump to start there.
    SetScrollPos(PositionFromPoint(x - dragOffset_[0], y - dragOffset_[1]), 0);
    NotifyScroll(MGLSpriteScrollListener::scrollDrag, true);
    return true;
  }
  // A disabled bar shows its disabled look on the move as well.
  if (pointerZero) UpdateVisualState(1);
  bool handled = false;
  if ((flags & kScrollBarSkipListener) == 0) {
    if (const KeptMouseListener listener = KeepMouseListener()) handled = listener->OnMouseMove(this, flags, x, y);
  }
  double local[2];
  MGLSprite *target = FindMouseTarget(x, y, local, flags);
  if (target != nullptr && target != this) {
    const bool answer =
        SpriteLists::CallChild(target, [&](MGLSprite *held) { return held->OnMouseMove(local[0], local[1], flags); });
    // The child is called even if the listener has handled the move, and either answer is enough.
    handled = answer || handled;
  }
  return handled;
}

void MGLSpriteScrollBar::OnMouseLeave(uint64_t flags) {
  MGLObjectHold hold(this);
  if (ScrollBarPointerZero(flags)) {
    // Cleared before UpdateVisualState, which would otherwise keep the focus or drag look after
    // the pointer has gone.
    focus_ = 0;
    tracking_ = 0;
    UpdateVisualState(0);
  }
  if ((flags & kScrollBarSkipListener) == 0) {
    if (const KeptMouseListener listener = KeepMouseListener()) listener->OnMouseLeave(this, flags);
  }
  MGLSprite *hover = GetHoverChild(static_cast<uint32_t>(flags & 0xFF));
  if (hover != nullptr && hover != this) {
    SpriteLists::CallChild(hover, [&](MGLSprite *held) { held->OnMouseLeave(flags); });
  }
}

// Roughly the range that one track pixel stands for, and at least 1. Range 1000 on a track of 200
// gives 5; range 100 on the same track would give 0 and is raised to 1. An empty track also gives
// 1.
int32_t MGLSpriteScrollBar::WheelStep() const {
  const int64_t trackLen = TrackLength();
  const int64_t step = trackLen >= 1 ? range_ / trackLen : 1;
  return WidgetClamp32(std::max<int64_t>(step, 1));
}

bool MGLSpriteScrollBar::OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) {
  MGLObjectHold hold(this);
  bool taken = false;
  if ((flags & kScrollBarSkipListener) == 0) {
    const KeptMouseListener listener = KeepMouseListener();
    taken = listener != nullptr && listener->OnMouseWheel(this, delta, flags, x, y);
  }
  bool result = taken;
  // A child gets the wheel only if the listener left it. Whatever they answer, an enabled bar goes
  // on to scroll below.
  if (!taken) {
    double local[2];
    MGLSprite *target = FindMouseTarget(x, y, local, flags);
    if (target != nullptr && target != this && (target->GetUIFlags() & uiNoWheelInput) == 0) {
      result = SpriteLists::CallChild(
          target, [&](MGLSprite *held) { return held->OnMouseWheel(local[0], local[1], delta, flags); });
    }
  }
  if (!IsEnabled()) return result;
  // A delta of 256 is one step. With a step of 5, a delta of -512 moves back by 10 and one of 128
  // forward by 2, since the fraction is dropped.
  const int64_t moved = int64_t{WheelStep()} * delta / 256;
  SetScrollPos(WidgetClamp32(int64_t{position_} + moved), 0);
  NotifyScroll(delta < 0 ? MGLSpriteScrollListener::scrollLineBack : MGLSpriteScrollListener::scrollLineForward,
               false);
  return true;
}

// The offset is the distance from the thumb's corner to the pointer and stays fixed for the whole
// drag. tracking_ is set before UpdateVisualState because that method reads it.
void MGLSpriteScrollBar::StartDrag(double offsetX, double offsetY) {
  dragOffset_[0] = offsetX;
  dragOffset_[1] = offsetY;
  tracking_ = 1;
  SetMouseCapture();
  UpdateVisualState(stateTracking);
  NotifyScroll(MGLSpriteScrollListener::scrollTrackStart, false);
}

bool MGLSpriteScrollBar::OnLButtonDown(double x, double y, uint64_t flags) {
  if ((GetUIFlags() & uiFocusable) != 0) SetKeyFocus();
  if (!ScrollBarPointerZero(flags) || !IsEnabled()) return false;
  int64_t tx, ty, w, h;
  GetThumbRect(&tx, &ty, &w, &h);
  const double fx = static_cast<double>(tx), fy = static_cast<double>(ty);
  // The far edges do not count: a thumb at 10 with width 20 is hit from 10 up to, but not
  // including, 30.
  if (x >= fx && x < fx + static_cast<double>(w) && y >= fy && y < fy + static_cast<double>(h)) {
    StartDrag(x - fx, y - fy);
    return true;
  }
  // A press beside the thumb brings the thumb's middle to the pointer and is reported as a jump,
  // without starting a drag.
  SetScrollPos(PositionFromPoint(x - static_cast<double>(w / 2), y - static_cast<double>(h / 2)), 0);
  if (w != 0 && h != 0) {
    NotifyScroll(MGLSpriteScrollListener::scrollJump, false);
    return true;
  }
  // A thumb without size cannot be grabbed, so the press itself starts the drag and the position
  // follows the pointer directly.
  StartDrag(0, 0);
  return true;
}

bool MGLSpriteScrollBar::OnLButtonUp(double, double, uint64_t flags) {
  if (ScrollBarPointerZero(flags) && tracking_ != 0) {
    // Cleared first, so that UpdateVisualState(1) finds no drag and goes back to the hover look.
    tracking_ = 0;
    ReleaseMouseCapture();
    UpdateVisualState(1);
    NotifyScroll(MGLSpriteScrollListener::scrollTrackEnd, false);
  }
  return true;
}

// Losing the capture ends the drag, so later moves no longer change the position.
void MGLSpriteScrollBar::OnCaptureReleased() {
  tracking_ = 0;
  RefreshStateImage();
}

void MGLSpriteScrollBar::OnSetFocus() {
  MGLSprite::OnSetFocus();
  focus_ = 1;
  RefreshStateImage();
}

void MGLSpriteScrollBar::OnKillFocus() {
  MGLSprite::OnKillFocus();
  focus_ = 0;
  RefreshStateImage();
}

bool MGLSpriteScrollBar::OnKeyDown(uint32_t key, uint64_t flags) {
  const uint32_t code = key & 0xFFFF;
  const uint32_t forwardKey = IsVertical() ? 0x28 : 0x27, backKey = IsVertical() ? 0x26 : 0x25;
  // The key pair depends on the bar's direction; keys meant for the other direction go to the base
  // class.
  if (code != forwardKey && code != backKey) return MGLSprite::OnKeyDown(key, flags);
  focus_ = 1;
  RefreshStateImage();
  const int64_t step = code == forwardKey ? WheelStep() : -int64_t{WheelStep()};
  // The sum is made in 64 bits and clamped, so a position near the 32-bit limit cannot wrap round.
  SetScrollPos(WidgetClamp32(int64_t{position_} + step), 0);
  NotifyScroll(code == forwardKey ? MGLSpriteScrollListener::scrollLineForward : MGLSpriteScrollListener::scrollLineBack,
               false);
  return true;
}

}  // namespace MovenaGL
