/*
 * Gives one sprite several buffers: its own for the main view and one for each secondary view
 * producer, kept in a list sorted by the producer's address. SetViewSource switches between them,
 * storing the pending update state in the buffer being left and lending the new one to the base
 * class through buffer_, with the own buffer set aside meanwhile. Drawing picks the view from a
 * thread-local slot, and ComputeTransform adds that view's placement and transparency. PostUpdate
 * passes changes on to the views that are not current, so they repaint when their turn comes.
 */
#include "common/movenaglx/sprite/multiview/mglx_sprite_multi_view.h"

#include <algorithm>

#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/window/mgl_window_view_framework.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "system/thread/s_thread.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainMultiViewSprite() { return new MGLSpriteMultiView(); }
BSLObject *CreatePlainSecondaryBuffer() { return new MGLSpriteMultiView::SecondaryBuffer(1); }

const MGLClassRegistration kMultiViewRegistration(MGLSpriteMultiView::kClassRecord);
const MGLClassRegistration kSecondaryBufferRegistration(MGLSpriteMultiView::SecondaryBuffer::kClassRecord);

// UpdateBufferImage and ThreadViewBuffer both read the current producer from the slot of this
// name. Code that sets the slot must use the same name, and an empty slot means the main view.
constexpr const wchar_t *kMultiViewCurrentName = L"MGLSecondaryViewProducer::Current";
// Second targets read from a saved game are no larger than this on a side.
constexpr int32_t kMultiViewSideLimit = 16384;

// Views are told apart by address alone; the producer is not dereferenced here.
uintptr_t MultiViewKey(const MGLSecondaryViewProducer *source) { return reinterpret_cast<uintptr_t>(source); }

int32_t MultiViewCreateImage(MGLImage *image, uint32_t width, uint32_t height, uint32_t format, uint32_t depth,
                             uint64_t flags) {
  MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = width;
  info.height = height;
  return image->CreateBuffer(&info, flags, 1, 0);
}

MGLSpriteMultiView::ViewSize MultiViewImageSize(MGLImage &image) {
  MGLImageBufferInfo info{};
  // Without a readable image the size is 0 by 0, so callers can compare or save it without a
  // separate test.
  if (image.GetImageObject() == nullptr || image.GetImageInfo(&info) != 0) return {0, 0};
  return {info.width, info.height};
}

bool WriteMultiViewAffine(SSystem::SFileInterface *stream, const MGLSpriteMultiView::SecondaryBuffer::ViewAffine &m) {
  // The order a, b, c, d, x, y is the stream format and must match ReadMultiViewAffine.
  const float values[6] = {m.a, m.b, m.c, m.d, m.x, m.y};
  for (float value : values) {
    if (!SpriteStream::WriteValue(stream, value)) return false;
  }
  return true;
}

bool ReadMultiViewAffine(SSystem::SFileInterface *stream, MGLSpriteMultiView::SecondaryBuffer::ViewAffine *m) {
  // Read into a local array first, so a short stream leaves the target unchanged.
  float values[6];
  for (float &value : values) {
    if (!SpriteStream::ReadValue(stream, &value)) return false;
  }
  *m = {values[0], values[1], values[2], values[3], values[4], values[5]};
  return true;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteMultiView, "MovenaGL::MGLSpriteMultiView", CreatePlainMultiViewSprite, MGLSprite)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteMultiView::SecondaryBuffer, "MovenaGL::MGLSpriteMultiView::SecondaryBuffer",
                              CreatePlainSecondaryBuffer, MGLSprite::Buffer)

// --- Secondary buffer ---

MGLSpriteMultiView::SecondaryBuffer::~SecondaryBuffer() {
  // The buffer owns its extension. ReleaseBuffer reports it to OnSecondaryBufferReleased before
  // this runs.
  delete extension;
  extension = nullptr;
}

// Copies the settings and makes new images of the same size and format, without copying pixels.
// The extension and the pending update state are not carried over.
MGLObject *MGLSpriteMultiView::SecondaryBuffer::Duplicate() {
  auto *copy = new SecondaryBuffer(1);
  copy->stereo = stereo;
  copy->depth = depth;
  copy->intermediate = intermediate;
  copy->fill = fill;
  copy->fillColor = fillColor;
  copy->imageFlags = imageFlags;
  copy->hasImages = hasImages;
  copy->viewEnabled = viewEnabled;
  copy->viewTransparency = viewTransparency;
  copy->firstAffine = firstAffine;
  copy->secondAffine = secondAffine;
  MGLImageBufferInfo info{};
  if (hasImages && image.GetImageObject() != nullptr && image.GetImageInfo(&info) == 0) {
    // The flag follows the result of Create, so a copy whose images could not be made does not
    // claim to have them.
    copy->hasImages = copy->Create(info.width, info.height, info.format, info.depth, imageFlags, depth, stereo) == 0;
  }
  return copy;
}

int32_t MGLSpriteMultiView::SecondaryBuffer::SaveObject(SSystem::SFileInterface *stream) {
  if (int32_t result = Buffer::SaveObject(stream)) return result;
  // The second target may differ in size from the first, so its size is stored separately, as 0 by
  // 0 when there is none. An enabled view with images writes the flags 0x1 + 0x2 = 3.
  const ViewSize second = stereo ? MultiViewImageSize(secondImage) : ViewSize{0, 0};
  const uint32_t flags = (viewEnabled ? 0x1u : 0u) | (hasImages ? 0x2u : 0u);
  const bool ok = SpriteStream::WriteValue(stream, flags) &&
                  SpriteStream::WriteValue(stream, static_cast<int32_t>(second.width)) &&
                  SpriteStream::WriteValue(stream, static_cast<int32_t>(second.height)) &&
                  WriteMultiViewAffine(stream, firstAffine) && WriteMultiViewAffine(stream, secondAffine);
  return ok ? 0 : 1;
}

int32_t MGLSpriteMultiView::SecondaryBuffer::LoadObject(SSystem::SFileInterface *stream) {
  // A base failure does not stop the reading: the view's switch and placements are still taken
  // from the stream, hasImages is forced to false, and the base result is returned at the end.
  const int32_t base = Buffer::LoadObject(stream);
  uint32_t flags = 0;
  int32_t width = 0, height = 0;
  // Locals keep the members untouched when the stream ends early.
  ViewAffine first, second;
  if (!SpriteStream::ReadValue(stream, &flags) || !SpriteStream::ReadValue(stream, &width) ||
      !SpriteStream::ReadValue(stream, &height) || !ReadMultiViewAffine(stream, &first) ||
      !ReadMultiViewAffine(stream, &second)) {
    return 1;
  }
  viewEnabled = (flags & 0x1) != 0;
  hasImages = base == 0 && (flags & 0x2) != 0;
  firstAffine = first;
  secondAffine = second;
  if (hasImages && stereo) {
    const ViewSize own = MultiViewImageSize(image);
    // A second target of the same size as the first needs no work. With a first image of 1920 by
    // 1080 and a saved second size of 960 by 1080, the second is made anew with the first one's
    // format.
    if (static_cast<int64_t>(own.width) != width || static_cast<int64_t>(own.height) != height) {
      MGLImageBufferInfo info{};
      // Sizes come from the stream, so they must lie between 1 and the side limit before they are
      // turned into unsigned values. When they do not, or creation fails, the buffer goes on with
      // one target and the load still returns the base result.
      const bool sane = width > 0 && height > 0 && width <= kMultiViewSideLimit && height <= kMultiViewSideLimit &&
                        image.GetImageInfo(&info) == 0;
      secondImage.ReleaseBuffer();
      stereo = sane && MultiViewCreateImage(&secondImage, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                            info.format, info.depth, imageFlags) == 0;
    }
  }
  return base;
}

// --- Sprite ---

MGLSpriteMultiView::MGLSpriteMultiView(const MGLSpriteMultiView &source) : MGLSprite(source) {}

MGLSpriteMultiView::~MGLSpriteMultiView() {
  if (MGLSprite *parent = parent_.Get()) {
    if (Lock(100) == 0) {
      parent->DetachChild(this);
      Unlock();
    }
  }
  // buffer_ may point at a view's buffer that is deleted below, so the own buffer is put back
  // first. The two images are detached for the same reason, as they can refer to targets inside
  // those buffers.
  RestoreOwnBuffer();
  image_.Detach();
  leftImage_.Detach();
  for (ViewEntry &entry : views_) delete entry.buffer;
  views_.clear();
}

// The copy constructor passes on the base part alone, so the copy starts without the view list.
MGLObject *MGLSpriteMultiView::Duplicate() { return new MGLSpriteMultiView(*this); }

// Finds the first entry whose key is not smaller: with keys 16 and 48, asking for 32 gives the
// entry of 48, which is also where 32 has to be inserted. Callers must therefore compare the key
// before using the entry.
std::vector<MGLSpriteMultiView::ViewEntry>::iterator MGLSpriteMultiView::LowerBound(uintptr_t key) {
  return std::lower_bound(views_.begin(), views_.end(), key,
                          [](const ViewEntry &entry, uintptr_t k) { return entry.key < k; });
}

std::vector<MGLSpriteMultiView::ViewEntry>::const_iterator MGLSpriteMultiView::LowerBound(uintptr_t key) const {
  return std::lower_bound(views_.begin(), views_.end(), key,
                          [](const ViewEntry &entry, uintptr_t k) { return entry.key < k; });
}

MGLSpriteMultiView::SecondaryBuffer *MGLSpriteMultiView::FindViewBuffer(const MGLSecondaryViewProducer *source) const {
  const uintptr_t key = MultiViewKey(source);
  auto it = LowerBound(key);
  return it != views_.end() && it->key == key ? it->buffer : nullptr;
}

MGLSpriteMultiView::SecondaryBuffer *MGLSpriteMultiView::GetCurrentViewBuffer() const {
  // With a producer selected but no buffer made for it, the result is null and not the own buffer.
  // The own buffer is returned only if it is a SecondaryBuffer.
  return source_ != nullptr ? FindViewBuffer(source_) : BSLCast<SecondaryBuffer>(GetOwnBuffer());
}

void MGLSpriteMultiView::DiscardBuffer() {
  // buffer_ may be a view's buffer lent for drawing: that one stays with its view.
  RestoreOwnBuffer();
  MGLSprite::DiscardBuffer();
}

void MGLSpriteMultiView::RestoreOwnBuffer() {
  // The flag is needed besides savedOwn_, because the own buffer set aside may itself be null.
  // Calling this without a swap does nothing, so callers need not check.
  if (!swapped_) return;
  buffer_ = savedOwn_;
  savedOwn_ = nullptr;
  swapped_ = false;
}

void MGLSpriteMultiView::ShowBufferTargets(Buffer *buffer, bool isViewBuffer) {
  // Undone before a new swap, or going straight from one view to another would save the first
  // view's buffer as the sprite's own.
  RestoreOwnBuffer();
  image_ = &buffer->image;
  leftImage_ = static_cast<MGLImageObject *>(nullptr);
  if (buffer->stereo) leftImage_ = &buffer->secondImage;
  ClearImageCache();
  // The main view's buffer is shown without a swap. For a view, buffer_ is only borrowed; views_
  // keeps the ownership.
  if (isViewBuffer && buffer != buffer_) {
    savedOwn_ = buffer_;
    buffer_ = buffer;
    swapped_ = true;
  }
}

void MGLSpriteMultiView::SetViewSource(MGLSecondaryViewProducer *source) {
  SpriteLists::LockScope hold(this, __LINE__);
  // Must come before source_ changes, since GetCurrentViewBuffer depends on it. bufferUpdate_ and
  // dirty_ are the working copies for the current view; skipping this step would lose the updates
  // still pending for the view being left.
  if (SecondaryBuffer *leaving = GetCurrentViewBuffer()) {
    leaving->updateState = bufferUpdate_;
    leaving->updateRegion = dirty_;
  }
  RestoreOwnBuffer();
  source_ = source;
  if (SecondaryBuffer *current = GetCurrentViewBuffer()) {
    bufferUpdate_ = current->updateState;
    dirty_ = current->updateRegion;
    ShowBufferTargets(current, source != nullptr);
  } else if (buffer_ != nullptr) {
    // The selected view has no buffer yet, so the images show the sprite's own targets until one
    // is created.
    ShowBufferTargets(buffer_, false);
  } else {
    image_.Detach();
    leftImage_.Detach();
    ClearImageCache();
  }
}

// Returns the current view's buffer or makes one; renderMode matters only in the second case. Both
// callers hold the sprite lock, which the change to views_ needs.
MGLSpriteMultiView::SecondaryBuffer *MGLSpriteMultiView::GetCurrentBuffer(uint32_t renderMode) {
  if (SecondaryBuffer *current = GetCurrentViewBuffer()) return current;
  auto *made = new SecondaryBuffer(renderMode);
  if (source_ != nullptr) {
    const uintptr_t key = MultiViewKey(source_);
    auto it = LowerBound(key);
    if (it != views_.end() && it->key == key) {
      delete it->buffer;
      it->buffer = made;
    } else {
      // The position found by LowerBound keeps the list sorted, which later searches depend on.
      views_.insert(it, ViewEntry{key, made});
    }
  } else {
    // Frees an own buffer of another kind before the pointer is overwritten, and undoes a swap if
    // there is one.
    DiscardBuffer();
    buffer_ = made;
    bufferSet_ = 1;
  }
  return made;
}

int32_t MGLSpriteMultiView::CreateBuffer(uint32_t width, uint32_t height, uint32_t format, uint32_t depth,
                                         uint64_t imageFlags, bool zBuffer, bool stereo, uint32_t bufferOption) {
  SpriteLists::LockScope hold(this, __LINE__);
  SecondaryBuffer *buffer = GetCurrentBuffer(bufferOption);
  buffer->hasImages = buffer->Create(width, height, format, depth, imageFlags, zBuffer, stereo) == 0;
  // The buffer object stays after a failure but is marked as having no images, so GetBuffer
  // returns null for it.
  if (!buffer->hasImages) return 1;
  ShowBufferTargets(buffer, source_ != nullptr);
  OnSecondaryBufferCreated(buffer, {width, height}, {width, height}, format, depth, imageFlags, zBuffer, stereo);
  return 0;
}

// Returns true on failure and false on success, the reverse of what a reader may expect from the
// name. Unlike CreateBuffer, it lets the two targets have different sizes.
bool MGLSpriteMultiView::CreateMultiTargetBuffer(ViewSize first, ViewSize second, uint32_t format, uint32_t depth,
                                                 uint64_t flags, bool withDepth, uint32_t renderMode) {
  SpriteLists::LockScope hold(this, __LINE__);
  SecondaryBuffer *buffer = GetCurrentBuffer(renderMode);
  // Everything is released and marked empty first, so an early return below leaves a buffer that
  // claims no images.
  buffer->image.ReleaseBuffer();
  buffer->secondImage.ReleaseBuffer();
  buffer->depthImage.ReleaseBuffer();
  buffer->stereo = false;
  buffer->depth = false;
  buffer->hasImages = false;
  buffer->intermediate = (flags & 0x600) != 0;
  buffer->imageFlags = flags | 0x8;
  // The intermediate bits are kept in the buffer's record but withheld from the images. Flags of
  // 0x201 are recorded as 0x209, set intermediate, and create the images with 0x9.
  const uint64_t creation = (flags & ~uint64_t{0x608}) | 0x8;
  if (MultiViewCreateImage(&buffer->image, first.width, first.height, format, depth, creation) != 0) return true;
  // Failing to make the second target is not an error: the buffer is then left with the first one
  // alone.
  buffer->stereo = MultiViewCreateImage(&buffer->secondImage, second.width, second.height, format, depth, creation) == 0;
  if (withDepth) {
    // One depth image serves both targets, so it takes the larger value on each side: 800 by 600
    // and 640 by 720 need 800 by 720.
    buffer->depth = MultiViewCreateImage(&buffer->depthImage, std::max(first.width, second.width),
                                         std::max(first.height, second.height), formatDepth, 32, creation) == 0;
  }
  if (buffer->intermediate) buffer->PrepareIntermediateTarget();
  buffer->hasImages = true;
  ShowBufferTargets(buffer, source_ != nullptr);
  OnSecondaryBufferCreated(buffer, first, second, format, depth, flags, withDepth, true);
  return false;
}

// Empty here. CreateBuffer and CreateMultiTargetBuffer call it with the lock held and the new
// targets already shown; LoadObject calls it for a loaded own buffer.
void MGLSpriteMultiView::OnSecondaryBufferCreated(SecondaryBuffer *, ViewSize, ViewSize, uint32_t, uint32_t, uint64_t,
                                                  bool, bool) {}

void MGLSpriteMultiView::OnSecondaryBufferReleased(BSLObject *) {}

void MGLSpriteMultiView::ReleaseBuffer() {
  SpriteLists::LockScope hold(this, __LINE__);
  SecondaryBuffer *current = GetCurrentViewBuffer();
  // Called while the extension still exists; the deletion below takes it along with its buffer.
  if (current != nullptr && current->extension != nullptr) OnSecondaryBufferReleased(current->extension);
  // Puts the own buffer back before the view's buffer is deleted, so buffer_ does not keep
  // pointing at it. The producer stays selected, and GetBuffer returns null for it until a new
  // buffer is made.
  RestoreOwnBuffer();
  if (source_ != nullptr) {
    const uintptr_t key = MultiViewKey(source_);
    auto it = LowerBound(key);
    if (it != views_.end() && it->key == key) {
      delete it->buffer;
      views_.erase(it);
    }
  } else {
    DiscardBuffer();
  }
  ClearImageCache();
}

MGLSprite::Buffer *MGLSpriteMultiView::GetBuffer() {
  SecondaryBuffer *current = GetCurrentViewBuffer();
  // A selected view without images yields null rather than falling back on the main view's buffer,
  // so a caller cannot draw into the wrong one. An own buffer that is not a SecondaryBuffer is
  // returned without the test.
  if (current != nullptr || source_ != nullptr) return current != nullptr && current->hasImages ? current : nullptr;
  return GetOwnBuffer();
}

void MGLSpriteMultiView::SetRenderDevice(S3DRenderDevice *device) {
  SpriteLists::LockScope hold(this, __LINE__);
  Buffer *own = GetOwnBuffer();
  if (own != nullptr) own->Context()->AttachRenderDevice(device);
  for (ViewEntry &entry : views_) {
    SecondaryBuffer *buffer = entry.buffer;
    if (buffer == nullptr || buffer == own) continue;
    // Zero means the context has moved to the device. A null device offers no replacement
    // renderer, so a context that refuses it is left as it is.
    if (buffer->Context()->AttachRenderDevice(device) == 0) continue;
    // The context cannot move: a new renderer of the device replaces it.
    if (device != nullptr) buffer->ReplaceContext(device->NewRenderer(), true);
  }
}

int32_t MGLSpriteMultiView::LoadObject(SSystem::SFileInterface *stream) {
  if (int32_t result = MGLSprite::LoadObject(stream)) return result;
  if (auto *own = BSLCast<SecondaryBuffer>(GetOwnBuffer())) {
    MGLImageBufferInfo info{};
    // Cleared after a failed query, so the hook receives zeros and not partly filled values.
    if (own->image.GetImageObject() == nullptr || own->image.GetImageInfo(&info) != 0) info = MGLImageBufferInfo{};
    const ViewSize second = own->stereo ? MultiViewImageSize(own->secondImage) : ViewSize{0, 0};
    OnSecondaryBufferCreated(own, {info.width, info.height}, second, info.format, info.depth, own->imageFlags,
                             own->depth, own->stereo);
  }
  return 0;
}

// --- Drawing ---

MGLSpriteMultiView::SecondaryBuffer *MGLSpriteMultiView::ThreadViewBuffer() const {
  // Goes by the calling thread's producer and not by source_, so ComputeTransform uses the
  // placement of the view being drawn even if another source was selected last.
  auto *producer = static_cast<MGLSecondaryViewProducer *>(SSystem::SThread::GetLocalStorage(kMultiViewCurrentName));
  if (producer != nullptr) return FindViewBuffer(producer);
  return BSLCast<SecondaryBuffer>(GetOwnBuffer());
}

void MGLSpriteMultiView::UpdateBufferImage(int32_t view) {
  // Selected before the base method runs, so that it finds this view's buffer, update state and
  // region in the members it shares.
  SetViewSource(static_cast<MGLSecondaryViewProducer *>(SSystem::SThread::GetLocalStorage(kMultiViewCurrentName)));
  MGLSprite::UpdateBufferImage(view);
}

void MGLSpriteMultiView::UpdateContent(int32_t view) {
  // Content is updated with the main view selected, and the sprite stays on it afterwards.
  SetViewSource(nullptr);
  MGLSprite::UpdateContent(view);
}

bool MGLSpriteMultiView::ComputeTransform(MGLPaintParam *param, MGLAffine *affine, const Virtual3DParam *camera,
                                          int32_t view) {
  if (!MGLSprite::ComputeTransform(param, affine, camera, view)) return false;
  const SecondaryBuffer *buffer = ThreadViewBuffer();
  if (buffer == nullptr) return true;
  // Returning false keeps the sprite out of a view that is switched off, just as when the base
  // class finds no transform.
  if (!buffer->viewEnabled) return false;
  if (buffer->viewTransparency != 0) {
    const int64_t t = std::clamp<int64_t>(buffer->viewTransparency, 0, 256);
    const int64_t a = std::clamp<int64_t>(param->nTransparency, 0, 256);
    // Multiplies what the two let through, on a scale where 0 changes nothing and 256 hides
    // completely: 128 with 128 gives 256 - 128 * 128 / 256 = 192. Clamping both first keeps the
    // result within 0 to 256.
    param->nTransparency = static_cast<int32_t>(256 - (256 - t) * (256 - a) / 256);
  }
  const SecondaryBuffer::ViewAffine &v = view == 1 ? buffer->secondAffine : buffer->firstAffine;
  MGLAffine *m = affine;  // the parameter points at it
  // The old columns are saved because the new values are mixed from them while the matrix is
  // overwritten. The view's placement acts first and the sprite's transform after it: under a
  // sprite scale of 2, a view shift of x = 10 moves the result by 20.
  const float l[2] = {m->a11, m->a21};
  const float n[2] = {m->a12, m->a22};
  const float h[2] = {m->a13, m->a23};
  m->a11 = v.a * l[0] + v.b * n[0];
  m->a21 = v.a * l[1] + v.b * n[1];
  m->a12 = v.c * l[0] + v.d * n[0];
  m->a22 = v.c * l[1] + v.d * n[1];
  m->a13 = v.x * l[0] + v.y * n[0] + h[0];
  m->a23 = v.x * l[1] + v.y * n[1] + h[1];
  param->pAffine = m;
  return true;
}

void MGLSpriteMultiView::PostUpdate(const MGLSpriteRect *rect) {
  bool widened = false;
  bool ownChanged = false;
  {
    SpriteLists::LockScope hold(this, __LINE__);
    const int32_t beforeState = bufferUpdate_;
    const MGLSpriteRect beforeRegion = dirty_;
    MGLSprite::PostUpdate(rect);
    // Tells whether the base class recorded anything new for the current view; the parent is
    // handled by this result at the end.
    ownChanged = bufferUpdate_ != beforeState || dirty_.left != beforeRegion.left || dirty_.top != beforeRegion.top ||
                 dirty_.right != beforeRegion.right || dirty_.bottom != beforeRegion.bottom;
    SecondaryBuffer *current = GetCurrentViewBuffer();
    if (current != nullptr) {
      current->updateState = bufferUpdate_;
      current->updateRegion = dirty_;
    }
    // The other views (and the main view while another is current) repaint what changed when
    // they are drawn next.
    auto widen = [&](SecondaryBuffer *other) {
      // State 0 means nothing is pending, 1 that updateRegion is, and 2 that the whole view is. A
      // view at 2 cannot need more and is left out.
      if (other == nullptr || other == current || other->updateState == 2) return;
      if (rect == nullptr) {
        other->updateState = 2;
      } else {
        MGLSpriteRect &r = other->updateRegion;
        if (other->updateState == 0) {
          r = *rect;
        } else {
          // Grows the region to the box around both: 0, 0, 9, 9 and 20, 5, 29, 14 become 0, 0, 29,
          // 14.
          r = MGLSpriteRect{std::min(r.left, rect->left), std::min(r.top, rect->top), std::max(r.right, rect->right),
                            std::max(r.bottom, rect->bottom)};
        }
        other->updateState = 1;
        const ViewSize size = MultiViewImageSize(other->image);
        // A region covering the whole image is raised to a full update: for 100 by 50 pixels, 0,
        // 0, 99, 49 is enough. hasImages is required because a missing image measures 0 by 0,
        // which such a region would cover at once. The sums use 64 bits so that an edge of
        // INT32_MAX does not overflow.
        if (other->hasImages && r.left <= 0 && r.top <= 0 && int64_t{r.right} + 1 >= int64_t{size.width} &&
            int64_t{r.bottom} + 1 >= int64_t{size.height}) {
          other->updateState = 2;
        }
      }
      widened = true;
    };
    for (ViewEntry &entry : views_) widen(entry.buffer);
    // The own buffer is not in views_, so it is widened separately while a producer is selected.
    if (source_ != nullptr) widen(BSLCast<SecondaryBuffer>(GetOwnBuffer()));
  }
  // Another view has something to repaint although the current view's state did not change, so the
  // parent is told here. Without a rectangle of its own, the sprite passes null, which stands for
  // a full update.
  if (widened && !ownChanged) {
    SpriteLists::LockScope hold(this, __LINE__);
    if (MGLSprite *parent = parent_.Get()) {
      MGLSpriteRect own{0, 0, -1, -1};
      parent->PostUpdate(GetRectangle(&own) ? &own : nullptr);
    }
  }
}

}  // namespace MovenaGL
