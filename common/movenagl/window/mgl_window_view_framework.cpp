/*
 * Produces one frame of a window under the window's lock and decorates the area around the view.
 * ProduceFrame prepares the two paint listeners, runs the enabled secondary views, then the
 * primary view, then the overlay surface, and finishes the listeners before unlocking. The GL
 * replay of the primary view may leave the lock for a while through ReplayOutsideLock, so state
 * read before it can be stale after it. DrawExteriorFrame fills and tiles up to four bars from the
 * flags, colour and images kept by SetExteriorBackgroundFrame.
 */
#include "common/movenagl/window/mgl_window_view_framework.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <atomic>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_replay_guard.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "system/thread/s_thread.h"

namespace MovenaGL {

namespace {

// Thread-local slot holding the secondary producer whose view is being painted; it is null while
// the primary view is painted, so code below OnPaint can tell the two apart.
constexpr const wchar_t *kCurrentSecondaryName = L"MGLSecondaryViewProducer::Current";
// The tag the window lock is taken with while a frame is produced.
constexpr const char *kViewFrameworkLockTag = "common/movenagl/window/mgl_window_producer";
constexpr int32_t kViewFrameworkLockLine = 244;
// Tiles continue while the next one starts more than this far inside its bar.
constexpr double kExteriorTileSlack = 0.1;

// Shared by all frameworks of the process. Relaxed order publishes the pointer alone, so a
// selector can't count on other data written before it was stored.
std::atomic<MGLWindowViewFramework::ParallaxViewSelector> parallaxViewSelector{nullptr};

void SelectFrameworkView(void *context, int32_t view) {
  // Loaded once into a local, so the null test and the call use the same pointer even if another
  // thread replaces it in between.
  if (auto selector = parallaxViewSelector.load(std::memory_order_relaxed)) selector(context, view);
}

// The cast from void needs the producer to have handed out a pointer to exactly this interface; a
// pointer to another base of the same object would be misread.
void ResetFrameworkTransformation(void *context) {
  static_cast<MGLPaintContextInterface *>(context)->ResetTransformation();
}

// Paints each view of the context (0 and 1 for a stereo view, -1 for a mono one) with paint.
template <class Paint>
void PaintFrameworkViews(void *context, bool stereo, Paint paint) {
  const int32_t views[2] = {0, 1};
  const int32_t count = stereo ? 2 : 1;
  for (int32_t i = 0; i < count; ++i) {
    SelectFrameworkView(context, stereo ? views[i] : -1);
    // Reset for each view, because the first view's painting can leave a transformation that the
    // second would otherwise inherit.
    ResetFrameworkTransformation(context);
    paint();
  }
}

// A null image means there is nothing to tile; the callers test only that field before looping.
struct ExteriorTileImage {
  MGLImageObject *image = nullptr;
  double width = 0;   // of one tile as drawn
  double height = 0;
  double scale = 1;
};

// The bar's image (else the tile image) and its scale: fitted when the flag asks for it,
// from the image's height for side bars and its width for the upper and under bars.
ExteriorTileImage PickExteriorTile(SSystem::SObject *own, SSystem::SObject *tile, bool scaled, double extent,
                                   bool byHeight) {
  ExteriorTileImage picked;
  // The bar's own object is chosen before the cast, so one that isn't an image leaves the bar
  // untiled rather than falling back to the tile image.
  auto *image = BSLCast<MGLImageObject>(own != nullptr ? own : tile);
  if (image == nullptr) return picked;
  MGLImageBufferInfo info{};
  // Sizes of 0 are refused because the tile loops advance by the tile's size and would never end.
  if (image->GetImageInfo(&info) != 0 || info.width == 0 || info.height == 0) return picked;
  picked.image = image;
  // For a side bar 720 high and an image 100 by 360, the scale is 720 / 360 = 2 and one tile
  // covers 200 by 720, a single row.
  if (scaled) picked.scale = extent / (byHeight ? info.height : info.width);
  // Written as a negated comparison so that NaN is refused along with zero and negative scales.
  if (!(picked.scale > 0)) return ExteriorTileImage{};
  picked.width = info.width * picked.scale;
  picked.height = info.height * picked.scale;
  return picked;
}

void DrawExteriorTile(MGLPaintContextInterface *context, const ExteriorTileImage &tile, double x, double y) {
  MGLPaintParam param{};
  MGLAffine affine{};
  MGLPaintParam::SetAffineTransform(&param, &affine, x, y, 0, 0, tile.scale, tile.scale, 0, 90);
  context->DrawImage(&param, tile.image, nullptr);
}

}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(MGLWindowViewFramework, "MovenaGL::MGLWindowViewFramework", BSLObject)

void MGLWindowViewFramework::SetParallaxViewSelector(ParallaxViewSelector selector) {
  parallaxViewSelector.store(selector, std::memory_order_relaxed);
}

MGLWindowViewFramework::MGLWindowViewFramework(MGLAbstractWindow *window, MGLWindowViewProducer *producer)
    : window_(window), producer_(producer) {}

// Only the primary producer is deleted; the secondary producers are borrowed and remain their
// owners' to destroy.
MGLWindowViewFramework::~MGLWindowViewFramework() {
  for (SSystem::SSyncReference &image : exteriorImages_) image.Detach();
  delete producer_;
}

void MGLWindowViewFramework::AddSecondaryProducer(MGLSecondaryViewProducer *producer) {
  if (producer != nullptr) secondary_.push_back(producer);
}

// Also clears the exclusive and current roles, which are plain pointers and would otherwise
// outlive the registration. Every duplicate entry of the producer goes at once.
void MGLWindowViewFramework::RemoveSecondaryProducer(MGLSecondaryViewProducer *producer) {
  secondary_.erase(std::remove(secondary_.begin(), secondary_.end(), producer), secondary_.end());
  if (exclusive_ == producer) exclusive_ = nullptr;
  if (current_ == producer) current_ = nullptr;
}

void MGLWindowViewFramework::SetExteriorBackgroundFrame(uint32_t flags, uint32_t colour,
                                                        SSystem::SObject *const *images) {
  exteriorFlags_ = flags;
  exteriorColour_ = colour;
  // A non-null array must hold five entries. Entry 0 is the fallback tile, and 1 to 4 are the
  // left, right, upper and under bars. An image already held is not attached again.
  for (int i = 0; i < 5; ++i) {
    SSystem::SObject *image = images != nullptr ? images[i] : nullptr;
    if (exteriorImages_[i].GetTarget() != image) exteriorImages_[i].Attach(image);
  }
}

void MGLWindowViewFramework::ProduceFrame(MGLAbstractWindow *window, bool onScreen, const WindowRect *viewport) {
  (void)viewport;
  if (window == nullptr) window = window_;
  // Leaves before the lock is taken, so this early return needs no Unlock.
  if (window == nullptr) return;
  window->LockAt(kViewFrameworkLockTag, kViewFrameworkLockLine, -1);
  frameWord_ = 1;
  MGLPaintInterface *paint = window->GetPaintInterface();
  MGLPaintInterface *overlay = window->GetOverlayPaintInterface();
  if (paint != nullptr) paint->OnPrepareFrame(window);
  if (overlay != nullptr) overlay->OnPrepareFrame(window);

  bool skip = false;
  // Decided before any secondary view paints. A disabled exclusive view can't suppress the primary
  // one, and the exclusive view itself is painted only if it is also in the secondary list.
  if (exclusive_ != nullptr && exclusive_->IsViewEnabled()) skip = exclusive_->TakesOverView();

  for (MGLSecondaryViewProducer *secondary : secondary_) {
    if (secondary == nullptr || !secondary->IsViewEnabled()) continue;
    SSystem::SThread::SetLocalStorage(kCurrentSecondaryName, secondary);
    if (void *context = secondary->GetViewRenderContext(window)) {
      if (paint != nullptr) {
        PaintFrameworkViews(context, secondary->IsStereoView(), [&] { paint->OnPaint(window, context); });
      }
      secondary->PresentView(window, context);
    }
    SSystem::SThread::SetLocalStorage(kCurrentSecondaryName, nullptr);
  }

  if (!skip && producer_ != nullptr) {
    SSystem::SThread::SetLocalStorage(kCurrentSecondaryName, nullptr);
    // Read once and used for both the view and the overlay, so the two agree on the number of
    // passes even if the mode changes while the lock is released.
    const bool stereo = producer_->IsStereoView();
    if (void *view = producer_->GetRenderContext(window, onScreen)) {
      if (paint != nullptr) PaintFrameworkViews(view, stereo, [&] { paint->OnPaint(window, view); });
      // Must come before ReleaseRenderContext, which ends the use of this context.
      if (onScreen) ReplayOutsideLock(window, view);
      producer_->ReleaseRenderContext(window, view, onScreen);
      // The script may have changed them while the lock was released.
      paint = window->GetPaintInterface();
      overlay = window->GetOverlayPaintInterface();
    }
    // Asked for even when the primary view gave no context. In stereo the exterior frame is drawn
    // once per eye, beneath the overlay's own painting.
    if (void *surface = producer_->GetOverlayRenderContext(window, onScreen)) {
      PaintFrameworkViews(surface, stereo, [&] {
        DrawExteriorFrame(window, static_cast<MGLPaintContextInterface *>(surface));
        if (overlay != nullptr) overlay->OnPaint(window, surface);
      });
      producer_->ReleaseOverlayRenderContext(window, surface, onScreen);
    }
  }

  // Goes to the listeners fetched last, which may differ from those that received OnPrepareFrame
  // if they were swapped during the replay.
  if (paint != nullptr) paint->OnFinishFrame(window);
  if (overlay != nullptr) overlay->OnFinishFrame(window);
  window->Unlock();
}

// Called from ProduceFrame with the lock held and producer_ known to be non-null. On either early
// return the lock has not been released at all.
void MGLWindowViewFramework::ReplayOutsideLock(MGLAbstractWindow *window, void *view) {
  if (!producer_->CanReplayWithoutLock(view)) return;
  // Opened under the lock: the images the frame draws are guarded before anyone else runs.
  MGLUnlockedReplayScope replay;
  if (!replay.IsOpen()) return;
  const uint64_t released = SDL_GetTicksNS();
  // Drops every nested level, since releasing just one would still shut other threads out if the
  // caller had locked too. The count is handed back to RestoreLocks so the caller's own unlocks
  // still balance.
  const int32_t held = window->ReleaseAllLocks();
  producer_->ReplayWithoutLock(window, view);
  // Closed first: a thread waiting for the replay may hold the lock taken back here.
  replay.Close();
  window->RestoreLocks(held);
  // Measured after RestoreLocks, so the total includes the time spent waiting to get the lock back
  // as well as the replay.
  unlockedNs_ += SDL_GetTicksNS() - released;
}

void MGLWindowViewFramework::DrawExteriorFrame(MGLAbstractWindow *window, MGLPaintContextInterface *context) {
  if (window == nullptr || context == nullptr) return;
  WindowRect render{};
  WindowRect view{};
  if (window->GetInternalDisplayPosition(&render, &view) != 0) return;
  const double W = render.width;
  const double H = render.height;
  const double x = view.x;
  const double y = view.y;
  const double w = view.width;
  const double h = view.height;
  const bool fill = (exteriorFlags_ & kExteriorFill) != 0;
  const bool scaled = (exteriorFlags_ & kExteriorScale) != 0;
  SSystem::SObject *tile = exteriorImages_[0].GetTarget();

  // Side bars take the full window height, while the upper and under bars span only the view's
  // width, so the corners belong to the side bars.
  if (x > 0) {  // left bar, tiles ending at the view's left edge
    if (fill) context->FillRectangle(0, 0, view.x, render.height, exteriorColour_, 0, 0.0);
    const ExteriorTileImage image = PickExteriorTile(exteriorImages_[1].GetTarget(), tile, scaled, H, true);
    if (image.image != nullptr) {
      // Steps outward from the view. With x = 100 and tiles 60 wide, columns start at 40 and -20;
      // the next, at -80, would end at -20 and stops the loop.
      for (double px = x - image.width; px + image.width > kExteriorTileSlack; px -= image.width) {
        for (double py = 0; py < H - kExteriorTileSlack; py += image.height) DrawExteriorTile(context, image, px, py);
      }
    }
  }
  if (W - x - w > 0) {  // right bar
    if (fill) {
      context->FillRectangle(view.x + view.width, 0, render.width - view.x - view.width, render.height,
                             exteriorColour_, 0, 0.0);
    }
    const ExteriorTileImage image = PickExteriorTile(exteriorImages_[2].GetTarget(), tile, scaled, H, true);
    if (image.image != nullptr) {
      for (double px = x + w; px < W - kExteriorTileSlack; px += image.width) {
        // The slack absorbs rounding in scaled sizes: in a bar 720 high, a tile 719.95 high gives
        // no second row, as 719.95 is not below 719.9.
        for (double py = 0; py < H - kExteriorTileSlack; py += image.height) DrawExteriorTile(context, image, px, py);
      }
    }
  }
  if (y > 0) {  // upper bar over the view's width, tiles ending at the view's top
    if (fill) context->FillRectangle(view.x, 0, view.width, view.y, exteriorColour_, 0, 0.0);
    const ExteriorTileImage image = PickExteriorTile(exteriorImages_[3].GetTarget(), tile, scaled, w, false);
    if (image.image != nullptr) {
      // Same outward stepping as the left bar, upwards: the first row touches the view, and the
      // farthest one may begin above the window.
      for (double py = y - image.height; py + image.height > kExteriorTileSlack; py -= image.height) {
        for (double px = x; px < x + w - kExteriorTileSlack; px += image.width) DrawExteriorTile(context, image, px, py);
      }
    }
  }
  if (H - y - h > 0) {  // under bar
    if (fill) {
      context->FillRectangle(view.x, view.y + view.height, view.width, render.height - view.y - view.height,
                             exteriorColour_, 0, 0.0);
    }
    const ExteriorTileImage image = PickExteriorTile(exteriorImages_[4].GetTarget(), tile, scaled, w, false);
    if (image.image != nullptr) {
      // Rows start at the view's lower edge and go down, so a partial tile falls at the window's
      // edge, not beside the view.
      for (double py = y + h; py < H - kExteriorTileSlack; py += image.height) {
        for (double px = x; px < x + w - kExteriorTileSlack; px += image.width) DrawExteriorTile(context, image, px, py);
      }
    }
  }
}

}  // namespace MovenaGL
