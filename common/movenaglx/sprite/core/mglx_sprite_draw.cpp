// Drawing: the sprite's transformation (with its parent's virtual camera and stereo
// parallax), drawing the image and the children, rendering a buffered subtree into its own
// image with the filter passes, dirty areas, measurement, coordinates and the buffer
// operations.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/render/context/mgl_drawing_cut.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_draw_list_base.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "system/platform/system_lock_word.h"

namespace MovenaGL {

namespace {

// Pi / 180, because zAngle and xyCross are given in degrees.
constexpr double kSpriteDegreeToRadian = 0.017453292519943295;

// Draws the children from the last entry to the first; runs of children with flagZScale and
// one priority are drawn farther first. drawOne draws one child, which the walk holds meanwhile.
template <class DrawChild>
void RenderSpriteChildren(MGLSprite::ChildList &children, MGLSprite *self, DrawChild drawOne) {
  MGLSprite::ChildList::Walker walk(children);
  // The sprite that ended a run of flagZScale children. The walker has already moved past it, so
  // it is carried into the next turn of the loop, where it would otherwise be skipped.
  MGLSprite::SpriteRef pending;
  bool havePending = false;
  for (;;) {
    if (mglIsDrawingCut()) break;
    MGLSprite *child = nullptr;
    if (havePending) {
      havePending = false;
      child = pending.Get();
      pending.Detach();
    } else {
      if (!walk.Next()) break;
      child = SpriteLists::EntryObject(walk.Current());
    }
    if (child == nullptr) continue;
    // A child without flagZScale is drawn at once in list order and is never sorted by depth.
    if ((child->GetParameter().nSpriteFlags & MGLSprite::flagZScale) == 0) {
      if (child->IsVisible()) SpriteLists::CallChild(child, drawOne);
      continue;
    }
    // The run is collected before anything in it is drawn. It keeps references rather than plain
    // pointers, because drawing one member may let go of another, and each use below tests for
    // null.
    std::vector<MGLSprite::SpriteRef> run;
    run.emplace_back(child);
    const int32_t priority = child->GetPriority();
    while (walk.Next()) {
      MGLSprite *next = SpriteLists::EntryObject(walk.Current());
      if (next != nullptr && next->GetPriority() == priority &&
          (next->GetParameter().nSpriteFlags & MGLSprite::flagZScale) != 0) {
        run.emplace_back(next);
        continue;
      }
      // A different priority or a missing flagZScale ends the run. A null entry ends it too, but
      // there is nothing to carry over.
      pending = next;
      havePending = next != nullptr;
      break;
    }
    // Farther first; the earlier collected stays first on equal depth.
    for (size_t i = 0; i + 1 < run.size(); ++i) {
      size_t best = i;
      for (size_t j = i + 1; j < run.size(); ++j) {
        MGLSprite *a = run[j].Get();
        MGLSprite *b = run[best].Get();
        // The strict comparison keeps the earlier of two equals. The depth compared is the
        // sprite's own z position, not its distance from the camera.
        if (a != nullptr && (b == nullptr || a->GetParameter().vDst[2] > b->GetParameter().vDst[2])) best = j;
      }
      if (best != i) {
        MGLSprite *moved = run[best].Get();
        // The entries between are shifted by one instead of swapped, which keeps their order.
        // Depths 5, 9a, 9b, 7 become 9a, 5, 9b, 7, then 9a, 9b, 5, 7, then 9a, 9b, 7, 5.
        for (size_t k = best; k > i; --k) run[k] = run[k - 1];
        run[i] = moved;
      }
    }
    for (MGLSprite::SpriteRef &entry : run) {
      if (mglIsDrawingCut()) break;
      MGLSprite *member = entry.Get();
      // Visibility is tested now and not during collection, since an earlier member's drawing may
      // have changed it.
      if (member != nullptr && member->IsVisible()) SpriteLists::CallChild(member, drawOne);
    }
    (void)self;
  }
}

// Edges are inclusive and an empty rectangle gets no special treatment: joining {0, 0, -1, -1}
// with {10, 10, 19, 19} gives {0, 0, 19, 19}. GetChildrenRectangle and GrowChildBounds therefore
// keep a separate flag for "nothing yet".
MGLSpriteRect UnionSpriteRect(const MGLSpriteRect &a, const MGLSpriteRect &b) {
  return MGLSpriteRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                       std::max(a.bottom, b.bottom)};
}

// Nesting of UpdateAreaScope on this thread (the sprites are changed under the system lock, so
// one thread measures at a time).
thread_local int32_t t_updateAreaDepth = 0;

// Counts every PostUpdate call, including those passed on to parents, so one change deep in the
// tree adds several.
std::atomic<uint64_t> g_postedUpdates{0};

}  // namespace

// While a scope is open on this thread, GetChildrenRectangle may answer from the kept bounds,
// which can be larger than the children. That is good enough for a dirty area and spares walking
// the subtree. The depth counter lets scopes nest.
MGLSprite::UpdateAreaScope::UpdateAreaScope() { ++t_updateAreaDepth; }
MGLSprite::UpdateAreaScope::~UpdateAreaScope() { --t_updateAreaDepth; }
bool MGLSprite::UpdateAreaScope::IsActive() { return t_updateAreaDepth > 0; }

// Fills param and affine for drawing this sprite in its parent. A null v means no camera. View 0
// and view 1 are shifted in opposite directions for stereo, and other values get no shift. False
// means the sprite lies too near to or behind the camera and must not be drawn.
bool MGLSprite::ComputeTransform(MGLPaintParam *param, MGLAffine *affine, const Virtual3DParam *v, int32_t view) {
  double X = param_.vDst[0], Y = param_.vDst[1], Z = param_.vDst[2];
  double s = 1.0;
  if (v != nullptr) {
    if ((param_.nSpriteFlags & flagZScale) != 0 && v->vScreen[2] != 0) {
      // The camera looks along (dx, dy, dz). h is the length of that direction in the x-z plane
      // and L its full length. They serve as divisors when the point is turned into the camera's
      // axes.
      const double dx = v->vTarget[0] - v->vCamera[0];
      const double dy = v->vTarget[1] - v->vCamera[1];
      const double dz = v->vTarget[2] - v->vCamera[2];
      const double h = std::sqrt(dx * dx + dz * dz);
      const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
      const double px = X - v->vCamera[0], py = Y - v->vCamera[1], pz = Z - v->vCamera[2];
      double x1, y1, depth;
      // Camera and target coincide, so there is no direction to turn to and the plain offset is
      // used.
      if (L <= 1e-10) {
        x1 = px;
        y1 = py;
        depth = pz;
      } else if (h <= 1e-10) {
        x1 = px;
        y1 = (h * py - dy * pz) / L;
        depth = (h * pz + dy * py) / L;
      } else {
        // The point is first turned about the vertical axis, then tilted by the camera's pitch.
        // Depth is the distance along the viewing direction.
        x1 = (dz * px - dx * pz) / h;
        y1 = (h * py - dy * (dx * px + dz * pz) / h) / L;
        depth = (dx * px + dy * py + dz * pz) / L;
      }
      // Written as a negation so that NaN is refused too. It also keeps the divisions by depth
      // below from blowing up.
      if (!(depth >= 1.0)) return false;
      const double par = view == 1 ? -v->xParallax : view == 0 ? v->xParallax : 0.0;
      // A positive perspectiveScale_ replaces the scale taken from the camera.
      const double S = perspectiveScale_ > 0 ? perspectiveScale_ : static_cast<double>(v->vScreen[2]) * v->zScale;
      s = S / depth;
      // With the camera at the origin looking along z, vScreen (320, 240, 1000), zScale 1 and no
      // parallax, a sprite at (400, 300, 2000) gets s = 0.5 and lands on (360, 270). The parallax
      // term is 0 at the screen's depth and changes sign in front of it.
      X = (x1 - v->vScreen[0]) * s + v->vScreen[0] + v->zScale * (depth - v->vScreen[2]) * par / depth;
      Y = (y1 - v->vScreen[1]) * s + v->vScreen[1];
      Z = depth;
    } else if (Z >= 1.0) {
      // Without perspective a sprite keeps its size and place and gets only the stereo shift. With
      // zScale 1, xParallax 10, screen depth 1000 and Z 2000 the shift is 5, added in view 0 and
      // subtracted in view 1.
      const double shift = v->zScale * v->xParallax * (Z - v->vScreen[2]) / Z;
      if (view == 1) X -= shift;
      if (view == 0) X += shift;
    }
  }
  const double a = param_.zAngle * kSpriteDegreeToRadian;
  const double b = param_.xyCross * kSpriteDegreeToRadian;
  const double sx = s * param_.vZoom[0];
  const double sy = s * param_.vZoom[1];
  const double cx = param_.vCenter[0] + imageOrigin_[0];
  const double cy = param_.vCenter[1] + imageOrigin_[1];
  affine->a11 = static_cast<float>(std::cos(a) * sx);
  affine->a21 = static_cast<float>(std::sin(a) * sx);
  // xyCross is the angle from the sprite's x axis to its y axis, so 90 gives a plain rotation and
  // any other value a skew.
  affine->a12 = static_cast<float>(std::cos(a + b) * sy);
  affine->a22 = static_cast<float>(std::sin(a + b) * sy);
  // The translation is chosen so that the centre point lands exactly on (X, Y). With no rotation,
  // zoom 2, cx 10 and X 100, a13 is 80, and image x 10 maps back to 100.
  affine->a13 = static_cast<float>(X - static_cast<double>(affine->a11) * cx - static_cast<double>(affine->a12) * cy);
  affine->a23 = static_cast<float>(Y - static_cast<double>(affine->a21) * cx - static_cast<double>(affine->a22) * cy);
  param->nFlags = param_.nFlags | 0x100;
  param->nTransparency = param_.nTransparency;
  param->zOrder = static_cast<float>(Z);
  param->rgbColorParam = param_.rgbColorParam;
  param->pVertices = param_.pVertices;
  param->countVertex = static_cast<uint32_t>(param_.countVertex);
  // Only the pointer is stored, so the caller's affine must live as long as param is used.
  param->pAffine = affine;
  return true;
}

// Draws the sprite's own image first and then, without a buffer, its children over it.
void MGLSprite::Draw(MGLPaintContextInterface *context, const Virtual3DParam *camera, int32_t view) {
  if (!visible_ || context == nullptr) return;
  MGLPaintParam param{};
  MGLAffine affine = kMGLIdentityAffine;
  if (!ComputeTransform(&param, &affine, camera, view)) return;
  // A sprite with no left image shows the same image in both views.
  MGLImageObject *image = view == 1 && leftImage_.Get() != nullptr ? leftImage_.Get() : image_.Get();
  MGLSpriteFilter *last = filters_.count != 0 ? GetFilterAt(filters_.count - 1) : nullptr;
  // The drawer takes precedence over a drawing filter. Only the last filter is asked here, because
  // RenderBuffer has already run the earlier ones into the image.
  if (drawer_ != nullptr) {
    drawer_->DrawImage(context, param, image);
  } else if (last != nullptr && last->IsDrawingFilter()) {
    last->DrawImage(context, param, image);
  } else {
    DrawSpriteImage(context, param, image);
  }
  // With a buffer the children are already part of the image, and drawing them again would show
  // them twice. Without one they are drawn under this sprite's transformation and transparency.
  if (buffer_ == nullptr) {
    context->PushTransformation();
    context->AppendTransformation(affine, static_cast<uint32_t>(param_.nTransparency));
    Render(context, view);
    context->PopTransformation();
  }
}

void MGLSprite::UpdateContent(int32_t view) { (void)view; }

void MGLSprite::DrawSpriteImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image) {
  if (image != nullptr) context->DrawImage(&param, image, nullptr);
}

void MGLSprite::Render(MGLPaintContextInterface *context, int32_t view) {
  RenderSpriteChildren(children_, this, [&](MGLSprite *child) {
    child->Draw(context, camera_, view);
    // Drawing may have moved the child to another parent, in which case this sprite no longer
    // updates its content.
    if (child->parent_.Get() == this) child->UpdateContent(view);
  });
}

void MGLSprite::RenderToImageList(MGLDrawImageParamList *list, int32_t view) {
  RenderSpriteChildren(children_, this, [&](MGLSprite *child) {
    child->DrawToImageList(list, camera_, view);
    if (child->parent_.Get() == this) child->UpdateContent(view);
  });
}

// The counterpart of Draw that records into a list instead of painting. It uses the same
// transformation and the same choice of image, and likewise leaves out the children of a buffered
// sprite.
void MGLSprite::DrawToImageList(MGLDrawImageParamList *list, const Virtual3DParam *camera, int32_t view) {
  if (!visible_ || list == nullptr) return;
  MGLPaintParam param{};
  MGLAffine affine = kMGLIdentityAffine;
  if (!ComputeTransform(&param, &affine, camera, view)) return;
  MGLImageObject *image = view == 1 && leftImage_.Get() != nullptr ? leftImage_.Get() : image_.Get();
  list->AddImage(param, image, nullptr);
  if (buffer_ != nullptr) return;
  // A transparency past 255, or below 0, hides what the sprite draws inside itself.
  const uint32_t own = static_cast<uint32_t>(param_.nTransparency);
  // A negative transparency turns into a huge unsigned value, so -1 and 300 both end up as 256.
  // The scope must stay open while the children are added.
  MGLDrawListBaseScope base(list, affine, std::min(own, 256u));
  RenderToImageList(list, view);
}

// Brings the buffers of this subtree up to date before drawing. A buffered sprite renders itself,
// which updates its children first, and an unbuffered one only passes the call down.
void MGLSprite::UpdateBufferImage(int32_t view) {
  if (!visible_) return;
  if (buffer_ != nullptr) {
    RenderBuffer(view);
  } else {
    UpdateChildBuffers(view);
  }
  MGLImageObject *image = view == 1 ? leftImage_.Get() : image_.Get();
  if (image != nullptr) image->FlushImageObject();
  // View 0 leaves the state alone, so that a following view 1 pass of a stereo buffer still finds
  // work to do.
  if (view != 0) bufferUpdate_ = 0;
}

void MGLSprite::UpdateChildBuffers(int32_t view) {
  ChildList::Walker walk(children_);
  while (walk.Next()) {
    MGLSprite *child = SpriteLists::EntryObject(walk.Current());
    if (child == nullptr) {
      const int64_t index = walk.CurrentIndex();
      // Entries whose sprite is gone are removed from the list during this walk.
      if (index >= 0) children_.RemoveBetween(static_cast<uint32_t>(index), 1);
      continue;
    }
    if (child->visible_) SpriteLists::CallChild(child, [view](MGLSprite *held) { held->UpdateBufferImage(view); });
  }
}

MGLImageObject *MGLSprite::AdjustRenderParam(S3DRenderContextInterface *context, MGLImageObject *current,
                                             MGLImageObject *bufferImage) {
  (void)context;
  (void)current;
  return bufferImage;
}

// Renders the children into the buffer, runs the filters over the result and leaves the final
// picture in the image that AdjustRenderParam names. Does nothing when no update is pending.
void MGLSprite::RenderBuffer(int32_t view) {
  if (buffer_ == nullptr || bufferUpdate_ == 0) return;
  {
    SSystem::SystemLockWordHold hold;
    // The counter serves both as a guard against re-entry and as the freeze count of
    // AdjustBufferFreeze. With one freeze in force it goes from 1 to 2, is put back to 1 and
    // nothing is rendered. The system lock covers only the counter, not the rendering.
    if (++bufferNesting_ >= 2) {
      --bufferNesting_;
      return;
    }
  }
  // The children's own buffers come first, because Render below draws their images into this one.
  UpdateChildBuffers(view);
  // Read again after the children were updated, since that may have released or replaced the
  // buffer.
  Buffer *buffer = buffer_;
  if (buffer != nullptr && buffer->Context() != nullptr) {
    S3DRenderContext *context = buffer->Context();
    const bool left = view == 1 && buffer->stereo;
    // View 1 of a stereo buffer goes to the second image. With an intermediate buffer the
    // rendering goes to the intermediate image, and the depth image is chosen to match.
    MGLImage *target = buffer->intermediate ? (left ? &buffer->intermediateSecondImage : &buffer->intermediateImage)
                                            : (left ? &buffer->secondImage : &buffer->image);
    MGLImage *zBuffer = buffer->depth ? (buffer->intermediate ? &buffer->intermediateDepthImage : &buffer->depthImage)
                                      : nullptr;
    MGLRect clip{0, 0, 0, 0};
    const bool useClip = bufferUpdate_ == 1 && (buffer->imageFlags & 0x100) == 0;
    if (useClip) {
      // The dirty rectangle has inclusive edges while the clip takes a width and height: 10 to 19
      // becomes a start of 10 and a width of 10.
      clip = MGLRect{dirty_.left, dirty_.top, dirty_.right - dirty_.left + 1, dirty_.bottom - dirty_.top + 1};
    }
    context->AttachTargetImage(target, zBuffer, useClip ? &clip : nullptr);
    context->ResetTransformation();
    if (camera_ != nullptr) {
      context->SetProjectionScreen(camera_->vScreen, camera_->zScale, camera_->pixelAspect);
      context->SetParallax(camera_->xParallax, camera_->zFocusRate, camera_->xScreenDelta);
    } else {
      MGLImageBufferInfo info{};
      float width = 0, height = 0;
      if (target->GetImageInfo(&info) == 0) {
        width = static_cast<float>(info.width);
        height = static_cast<float>(info.height);
      }
      // Without a camera the vanishing point is the middle of the image and the screen depth
      // equals its width: 640 x 480 gives (320, 240, 640). If the image can't be queried, all
      // three are 0.
      const float screen[3] = {width / 2, height / 2, width};
      context->SetProjectionScreen(screen, 1.0, 1.0);
      context->SetParallax(0, 1.0, 0);
    }
    // Without fill the target is not cleared here before the children are drawn.
    if (buffer->fill) context->FillClearTarget(buffer->fillColor, 0);
    Render(context, view);
    MGLImage *result = buffer->FinishRender(view);
    // In stereo the state survives the view 0 pass, or view 1 would return early and never be
    // rendered.
    if (view == 1 || !buffer->stereo) bufferUpdate_ = 0;
    // Filter passes over the rendered image.
    MGLImageObject *current = result;
    // Drawing filters can't read and write the same image, so passes alternate: the first goes
    // from the result into that filter's work image, the second back into the result, and a third
    // asks its own filter for a work image.
    MGLImageObject *spare = result;
    for (uint32_t i = 0; i < filters_.count; ++i) {
      MGLSpriteFilter *filter = GetFilterAt(i);
      if (filter == nullptr) continue;
      filter->MapFilterParameters(static_cast<int32_t>(param_.paramFilter), static_cast<int32_t>(param_.paramFilter2));
      filter->ApplyFilter(context, current);
      // Other filters finish their work in ApplyFilter and need no drawing pass.
      if (!filter->IsDrawingFilter()) continue;
      // With a drawer set, Draw does not use the last filter, so its pass must be done here as
      // well.
      if (i + 1 == filters_.count && drawer_ == nullptr) continue;  // drawn when the buffer is shown
      if (current == result) {
        MGLImageBufferInfo info{};
        if (current->GetImageInfo(&info) != 0) continue;
        spare = filter->PrepareWorkImage(info);
        // A filter that can't supply a work image is skipped, and the next one starts again from
        // the unchanged result.
        if (spare == nullptr) continue;
      }
      context->AttachTargetImage(spare, nullptr, nullptr);
      context->FillClearTarget(0, 0);
      MGLPaintParam zero{};
      filter->DrawImage(context, zero, current);
      context->Finish();
      context->DetachTargetImage();
      current = spare;
      spare = result;
    }
    MGLImageObject *holder = AdjustRenderParam(context, current, result);
    // After an odd number of drawing passes the picture sits in a filter's work image and must be
    // brought back to where the sprite is shown from. After an even number it is already there and
    // nothing is copied.
    if (holder != nullptr && holder != current) {
      if ((buffer->imageFlags & 0x100) != 0) {
        context->AttachTargetImage(holder, nullptr, nullptr);
        MGLPaintParam zero{};
        context->DrawImage(&zero, current, nullptr);
        context->Finish();
        context->DetachTargetImage();
      } else {
        MGLImage::CopyImage(holder, current, 0, 0, nullptr);
      }
    }
  }
  SSystem::SystemLockWordHold hold;
  --bufferNesting_;
}

// A positive count keeps RenderBuffer from rendering. Each freeze is to be matched by an equal
// negative delta.
int32_t MGLSprite::AdjustBufferFreeze(int32_t delta) {
  SSystem::SystemLockWordHold hold;
  const int64_t next = int64_t{bufferNesting_} + delta;
  // The sum is formed in 64 bits and the limits stay one short of the extremes, so that
  // RenderBuffer's own increment and decrement can't overflow.
  bufferNesting_ = static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN + 1, INT32_MAX - 1));
  return bufferNesting_;
}

int32_t MGLSprite::GetBufferFreezeCount() const {
  SSystem::SystemLockWordHold hold;
  return bufferNesting_;
}

uint64_t MGLSprite::GetPostedUpdateCount() { return g_postedUpdates.load(std::memory_order_relaxed); }

// Marks an area in this sprite's coordinates as changed and passes it up to the root.
// bufferUpdate_ is 0 when nothing is pending, 1 when only dirty_ is, and 2 when the whole buffer
// is. A null rect means everything.
void MGLSprite::PostUpdate(const MGLSpriteRect *rect) {
  g_postedUpdates.fetch_add(1, std::memory_order_relaxed);
  // A child posts where it was and where it is: the kept union stays a superset of the children.
  GrowChildBounds(rect);
  // A buffer already marked as a whole has nothing to add, and its parents were told when it was
  // marked.
  if (bufferUpdate_ == 2 && buffer_ != nullptr) return;
  SpriteLists::LockScope hold(this, __LINE__);
  MGLSprite *parent = parent_.Get();
  // A filter can spread a change beyond the given rectangle, so any filter makes the update a full
  // one.
  if (rect == nullptr || filters_.count != 0) {
    bufferUpdate_ = 2;
    if (parent != nullptr) {
      MGLSpriteRect own{0, 0, -1, -1};
      bool measured = false;
      {
        // The scope makes GetRectangle use the kept child bounds, so a change does not measure the
        // whole subtree again at each level.
        UpdateAreaScope measuring;
        measured = GetRectangle(&own);
      }
      parent->PostUpdate(measured ? &own : nullptr);
    }
    return;
  }
  if (bufferUpdate_ == 1) {
    dirty_ = UnionSpriteRect(dirty_, *rect);
  } else if (bufferUpdate_ == 0) {
    dirty_ = *rect;
    bufferUpdate_ = 1;
  }
  if (buffer_ != nullptr && bufferUpdate_ == 1) {
    MGLImageBufferInfo info{};
    // Once the dirty area covers the whole image, the clip is of no use and the update becomes a
    // full one. For 640 x 480 this happens when dirty_ reaches from 0, 0 or less to 639, 479 or
    // more.
    if (buffer_->image.GetImageInfo(&info) == 0 && dirty_.left < 1 && dirty_.top < 1 &&
        static_cast<int64_t>(info.width) <= int64_t{dirty_.right} + 1 &&
        static_cast<int64_t>(info.height) <= int64_t{dirty_.bottom} + 1) {
      bufferUpdate_ = 2;
    }
  }
  if (parent != nullptr) {
    MGLSpriteRect global = dirty_;
    // If the area has no usable rectangle in the parent's coordinates, the parent is updated as a
    // whole.
    parent->PostUpdate(LocalToGlobalRect(&global) ? &global : nullptr);
  }
}

// Posts this sprite's own area to the parent without marking its own buffer. Used when the sprite
// looks different in its parent.
void MGLSprite::PostUpdateToParent() {
  SpriteLists::LockScope hold(this, __LINE__);
  MGLSprite *parent = parent_.Get();
  if (parent == nullptr) return;
  MGLSpriteRect rect{0, 0, -1, -1};
  bool measured = false;
  {
    UpdateAreaScope measuring;
    measured = GetRectangle(&rect);
  }
  parent->PostUpdate(measured ? &rect : nullptr);
}

// A null rectangle normally makes GrowChildBounds drop the kept bounds. The flag suppresses that
// for this sprite, and its earlier value is restored so that calls can nest.
void MGLSprite::PostUpdateKeepingChildBounds() {
  const bool keep = keepChildBounds_;
  keepChildBounds_ = true;
  PostUpdate(nullptr);
  keepChildBounds_ = keep;
}

// The kept bounds only grow here, so they may be larger than the children but still cover what was
// posted. They get smaller again when GetChildrenRectangle measures afresh.
void MGLSprite::GrowChildBounds(const MGLSpriteRect *rect) {
  if (!childBoundsValid_) return;
  if (rect == nullptr) {
    if (!keepChildBounds_) childBoundsValid_ = false;
    return;
  }
  // An empty rectangle must not be joined, as its corners would pull the bounds towards them.
  if (rect->right < rect->left || rect->bottom < rect->top) return;
  childBounds_ = childBoundsAny_ ? UnionSpriteRect(childBounds_, *rect) : *rect;
  childBoundsAny_ = true;
}

// Answers the sprite's area in its parent's coordinates, taken from the drawer, else the image,
// else the children. rect is written only on success.
bool MGLSprite::GetRectangle(MGLSpriteRect *rect) {
  MGLImageObject *image = image_.Get();
  MGLSpriteRect local{0, 0, -1, -1};
  if (drawer_ != nullptr) {
    int32_t x = 0, y = 0, width = 0, height = 0;
    if (!drawer_->GetDrawSize(&x, &y, &width, &height, image)) return false;
    local = MGLSpriteRect{x, y, x + width - 1, y + height - 1};
  } else if (image != nullptr) {
    MGLImageBufferInfo info{};
    if (image->GetImageInfo(&info) != 0) return false;
    // Edges are inclusive, so an image 100 wide spans 0 to 99.
    local = MGLSpriteRect{0, 0, static_cast<int32_t>(info.width) - 1, static_cast<int32_t>(info.height) - 1};
  } else if (!GetChildrenRectangle(&local)) {
    return false;
  }
  if (!LocalToGlobalRect(&local)) return false;
  *rect = local;
  return true;
}

bool MGLSprite::GetChildrenRectangle(MGLSpriteRect *rect) {
  // Outside an UpdateAreaScope the children are measured each time, because callers there need the
  // real extent and not a possibly larger one.
  if (childBoundsValid_ && UpdateAreaScope::IsActive()) {
    if (childBoundsAny_) *rect = childBounds_;
    return childBoundsAny_;
  }
  bool any = false;
  MGLSpriteRect total{0, 0, -1, -1};
  ChildList::Walker walk(children_);
  while (walk.Next()) {
    MGLSprite *child = SpriteLists::EntryObject(walk.Current());
    if (child == nullptr || !child->visible_) continue;
    MGLSpriteRect one{0, 0, -1, -1};
    if (!SpriteLists::CallChild(child, [&one](MGLSprite *held) { return held->GetRectangle(&one); })) continue;
    total = any ? UnionSpriteRect(total, one) : one;
    any = true;
  }
  // The fresh result replaces the kept bounds, including the answer that no visible child has an
  // area.
  childBounds_ = total;
  childBoundsAny_ = any;
  childBoundsValid_ = true;
  if (any) *rect = total;
  return any;
}

bool MGLSprite::ComputeLocalAffine(MGLAffine *affine) {
  MGLSprite *parent = parent_.Get();
  // Only a flagZScale sprite is placed through the parent's camera here. View -1 leaves out the
  // parallax, so measurements are the same for both eyes.
  const Virtual3DParam *camera =
      (param_.nSpriteFlags & flagZScale) != 0 && parent != nullptr ? parent->camera_ : nullptr;
  MGLPaintParam param{};
  *affine = kMGLIdentityAffine;
  return ComputeTransform(&param, affine, camera, -1);
}

// Maps a point into the parent's coordinates, one level up. When there is no transformation the
// point stays as it was and the answer is still true, unlike LocalToGlobalRect.
bool MGLSprite::LocalToGlobal(double point[2]) {
  MGLAffine m;
  if (!ComputeLocalAffine(&m)) return true;
  const double x = point[0], y = point[1];
  point[0] = x * m.a11 + y * m.a12 + m.a13;
  point[1] = x * m.a21 + y * m.a22 + m.a23;
  return true;
}

bool MGLSprite::LocalToGlobalRect(MGLSpriteRect *rect) {
  MGLAffine m;
  if (!ComputeLocalAffine(&m)) return false;
  // A transform past the float range has no rectangle: its corners would be NaN.
  for (float coefficient : {m.a11, m.a12, m.a13, m.a21, m.a22, m.a23}) {
    if (!std::isfinite(coefficient)) return false;
  }
  // The rotation terms pass through sines and cosines, so an unrotated sprite may be off by a tiny
  // fraction. Within the tolerance the rectangle is only moved and keeps clear of the corner
  // arithmetic below.
  if (std::fabs(m.a11 - 1.0f) <= 1e-5f && std::fabs(m.a21) <= 1e-5f && std::fabs(m.a12) <= 1e-5f &&
      std::fabs(m.a22 - 1.0f) <= 1e-5f) {
    const double fx = std::floor(static_cast<double>(m.a13)), fy = std::floor(static_cast<double>(m.a23));
    const double tx = std::trunc(static_cast<double>(m.a13)), ty = std::trunc(static_cast<double>(m.a23));
    // Clamping comes before the cast, because converting a double outside the int32_t range is
    // undefined.
    rect->left = static_cast<int32_t>(std::clamp(rect->left + fx, -2147483648.0, 2147483647.0));
    rect->top = static_cast<int32_t>(std::clamp(rect->top + fy, -2147483648.0, 2147483647.0));
    rect->right = static_cast<int32_t>(std::clamp(rect->right + tx, -2147483648.0, 2147483647.0));
    rect->bottom = static_cast<int32_t>(std::clamp(rect->bottom + ty, -2147483648.0, 2147483647.0));
    return true;
  }
  // The inclusive right and bottom are moved out by one to get the true outer edges: pixels 0 to 9
  // reach from 0 to 10.
  const float xs[4] = {static_cast<float>(rect->left), static_cast<float>(rect->right) + 1.0f,
                       static_cast<float>(rect->right) + 1.0f, static_cast<float>(rect->left)};
  const float ys[4] = {static_cast<float>(rect->top), static_cast<float>(rect->top),
                       static_cast<float>(rect->bottom) + 1.0f, static_cast<float>(rect->bottom) + 1.0f};
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const float x = xs[i] * m.a11 + ys[i] * m.a12 + m.a13;
    const float y = xs[i] * m.a21 + ys[i] * m.a22 + m.a23;
    if (std::isnan(x) || std::isnan(y)) return false;  // opposite infinite terms
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y > maxY) maxY = y;
  }
  auto toInt = [](double v) { return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)); };
  // Answers the upright box around the four corners, rounded outward with some margin. Pixels 0 to
  // 9 at zoom 2 have corners at 0 and 20 and give 0 to 21.
  rect->left = toInt(std::floor(static_cast<double>(minX)));
  rect->top = toInt(std::floor(static_cast<double>(minY)));
  rect->right = toInt(std::trunc(static_cast<double>(maxX) + 1.0));
  rect->bottom = toInt(std::trunc(static_cast<double>(maxY) + 1.0));
  return true;
}

bool MGLSprite::GlobalToLocal(double point[2]) {
  MGLAffine m;
  if (!ComputeLocalAffine(&m)) return true;
  const double det = static_cast<double>(m.a11) * m.a22 - static_cast<double>(m.a12) * m.a21;
  // A determinant near 0, as with a zoom of 0, can't be inverted, so the point is left alone. The
  // negated test catches NaN as well.
  if (!(std::fabs(det) > 1e-8)) return true;
  const double f = 1.0 / det;
  const double x = point[0], y = point[1];
  // The inverse of LocalToGlobal. With zoom 2, no rotation and a13 = 80, x = 100 gives (200 - 160)
  // / 4 = 10.
  point[0] = ((x * m.a22 - y * m.a12) - (static_cast<double>(m.a13) * m.a22 - static_cast<double>(m.a23) * m.a12)) * f;
  point[1] = ((-x * m.a21 + y * m.a11) - (-static_cast<double>(m.a13) * m.a21 + static_cast<double>(m.a23) * m.a11)) * f;
  return true;
}

// Buffer operations.

int32_t MGLSprite::CreateBuffer(uint32_t width, uint32_t height, uint32_t format, uint32_t depth, uint64_t imageFlags,
                                bool zBuffer, bool stereo, uint32_t bufferOption) {
  SpriteLists::LockScope hold(this, __LINE__);
  // An existing buffer is reused and only its images are created anew. bufferOption therefore
  // counts only on the first call or after a release.
  if (buffer_ == nullptr) {
    buffer_ = new Buffer(bufferOption);
    bufferSet_ = 1;
  }
  // On failure image_ and leftImage_ are not touched, and the buffer object stays for a later
  // attempt.
  if (buffer_->Create(width, height, format, depth, imageFlags, zBuffer, stereo) != 0) return 1;
  image_ = &buffer_->image;
  // Cleared first, so that going from a stereo to a mono buffer does not leave the old second
  // image showing in view 1.
  leftImage_ = static_cast<MGLImageObject *>(nullptr);
  ClearImageCache();
  if (buffer_->stereo) leftImage_ = &buffer_->secondImage;
  return 0;
}

void MGLSprite::ReleaseBuffer() {
  SpriteLists::LockScope hold(this, __LINE__);
  DiscardBuffer();
  ClearImageCache();
}

// Takes no lock itself; ReleaseBuffer does that. buffer_ is cleared before the delete, so anything
// reached during destruction finds no buffer.
void MGLSprite::DiscardBuffer() {
  Buffer *buffer = buffer_;
  buffer_ = nullptr;
  bufferSet_ = 0;
  delete buffer;
}

bool MGLSprite::IsBuffered() { return GetBuffer() != nullptr; }

MGLSprite::Buffer *MGLSprite::GetBuffer() { return buffer_; }

void MGLSprite::SetRenderDevice(S3DRenderDevice *device) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (buffer_ != nullptr) buffer_->Context()->AttachRenderDevice(device);
}

S3DRenderContext *MGLSprite::GetBufferRenderContext() {
  SpriteLists::LockScope hold(this, __LINE__);
  return buffer_ != nullptr ? buffer_->Context() : nullptr;
}

// Null both when there is no buffer and when its context has no device.
S3DRenderDevice *MGLSprite::GetBufferRenderDevice() {
  S3DRenderContext *context = GetBufferRenderContext();
  return context != nullptr ? context->GetRenderDeviceObject() : nullptr;
}

void MGLSprite::SetBufferRenderContext(S3DRenderContextInterface *context, bool owned) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (buffer_ == nullptr) {
    // Ownership passes with the call even if there is no buffer to take the context, so an owned
    // one is deleted here. A context that is not owned stays with the caller.
    if (owned) delete context;
    return;
  }
  buffer_->ReplaceContext(context, owned);
}

// The return value tells whether filling is on. The colour is written even when it is off, and
// argb may be null.
bool MGLSprite::GetFillBackColor(uint32_t *argb) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (buffer_ == nullptr) return false;
  if (argb != nullptr) *argb = buffer_->fillColor;
  return buffer_->fill;
}

int32_t MGLSprite::SetFillBackColor(uint32_t argb, bool fill) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (buffer_ == nullptr) return 1;
  if (fill) {
    buffer_->fillColor = argb;
    buffer_->fill = true;
  } else {
    // The colour is kept when filling is turned off, so GetFillBackColor still answers it.
    buffer_->fill = false;
  }
  if (visible_) PostUpdateToParent();
  return 0;
}

}  // namespace MovenaGL
