// Parameter setters (posting the covered area before and after a change), centre
// regulation, images and imagers, filters, timers, the drawer and the virtual camera.
#include <cstring>

#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"

namespace MovenaGL {

namespace {

// An ordered comparison: NaN on either side is never equal.
bool ParamSame(double a, double b) { return !(a < b) && !(a > b) && a == b; }

}  // namespace

// Runs change between the two posts of the old and the new area, under the lock.
#define MGLX_SPRITE_CHANGE(change)            \
  do {                                        \
    SpriteLists::LockScope hold(this, __LINE__); \
    if (visible_) PostUpdateToParent();       \
    change;                                   \
    if (visible_) PostUpdateToParent();       \
  } while (0)

// Replaces the whole parameter record. The vertices are copied into the sprite's own storage, so
// the caller's array is not needed after the call.
void MGLSprite::SetParameter(const Parameter &param) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (visible_) PostUpdateToParent();
  Parameter stored = param;
  // A record with a count but no array skips the copy and is stored as given; SaveObject then
  // treats the null pointer as zero points.
  if (param.countVertex != 0 && param.pVertices != nullptr) {
    if (ReserveVertices(param.countVertex)) {
      // A vertex takes 8 bytes. memmove allows the source to overlap the sprite's own storage.
      std::memmove(vertices_, param.pVertices, static_cast<size_t>(param.countVertex) * 8);
      // The stored count only grows here: with 10 vertices held and 4 set, vertexCount_ stays 10
      // while param_.countVertex is 4.
      if (param.countVertex > vertexCount_) vertexCount_ = static_cast<uint32_t>(param.countVertex);
      stored.pVertices = vertices_;
    } else {
      // Without storage the other parameters are still taken, but the record must not keep the
      // caller's pointer.
      stored.pVertices = nullptr;
      stored.countVertex = 0;
    }
  }
  param_ = stored;
  if (visible_) PostUpdateToParent();
}

void MGLSprite::ModifyDrawFlags(uint32_t set, uint32_t clear) {
  // Clearing comes after setting, so a bit in both masks ends up clear: flags 1, set 6, clear 4
  // gives 7 and then 3.
  const uint32_t next = (param_.nFlags | set) & ~clear;
  if (next == param_.nFlags) return;
  MGLX_SPRITE_CHANGE(param_.nFlags = next);
}

void MGLSprite::ModifySpriteFlags(uint32_t set, uint32_t clear) {
  const uint32_t next = (param_.nSpriteFlags | set) & ~clear;
  // When nothing changes, neither the lock is taken nor an area posted.
  if (next == param_.nSpriteFlags) return;
  MGLX_SPRITE_CHANGE(param_.nSpriteFlags = next);
}

void MGLSprite::SetPosition(double x, double y) {
  // The depth in vDst[2] is left alone. A NaN coordinate never compares equal, so setting it again
  // posts again.
  if (ParamSame(param_.vDst[0], x) && ParamSame(param_.vDst[1], y)) return;
  MGLX_SPRITE_CHANGE(param_.vDst[0] = x; param_.vDst[1] = y);
}

void MGLSprite::SetPosition3D(double x, double y, double z) {
  if (ParamSame(param_.vDst[0], x) && ParamSame(param_.vDst[1], y) && ParamSame(param_.vDst[2], z)) return;
  MGLX_SPRITE_CHANGE(param_.vDst[0] = x; param_.vDst[1] = y; param_.vDst[2] = z);
}

void MGLSprite::SetPosition3D(const double position[3]) { SetPosition3D(position[0], position[1], position[2]); }

void MGLSprite::SetCenterPosition(double x, double y) {
  if (ParamSame(param_.vCenter[0], x) && ParamSame(param_.vCenter[1], y)) return;
  MGLX_SPRITE_CHANGE(param_.vCenter[0] = x; param_.vCenter[1] = y);
}

void MGLSprite::SetZoom(double x, double y) {
  if (ParamSame(param_.vZoom[0], x) && ParamSame(param_.vZoom[1], y)) return;
  MGLX_SPRITE_CHANGE(param_.vZoom[0] = x; param_.vZoom[1] = y);
}

void MGLSprite::SetRotation(double degrees) {
  // The angle is compared as given, without wrapping: 0 and 360 count as different and cause a
  // post.
  if (ParamSame(param_.zAngle, degrees)) return;
  MGLX_SPRITE_CHANGE(param_.zAngle = degrees);
}

#undef MGLX_SPRITE_CHANGE

void MGLSprite::SetTransparency(int32_t transparency) {
  if (param_.nTransparency == transparency) return;
  SpriteLists::LockScope hold(this, __LINE__);
  param_.nTransparency = transparency;
  // The covered area stays the same, so a single post after the change is enough, unlike in the
  // setters that move the sprite.
  if (visible_) PostUpdateToParent();
}

void MGLSprite::SetFilterParameter(uint32_t value) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (param_.paramFilter == value) return;
  param_.paramFilter = value;
  // Here the update goes through the sprite's own PostUpdate, without a test of visible_, and only
  // if the value really changed.
  PostUpdate(nullptr);
}

void MGLSprite::SetFilter2Parameter(uint32_t value) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (param_.paramFilter2 == value) return;
  param_.paramFilter2 = value;
  PostUpdate(nullptr);
}

void MGLSprite::SetVisible(bool visible) {
  if (visible_ == visible) return;
  SpriteLists::LockScope hold(this, __LINE__);
  // A sprite being hidden has to post its area while it still counts as visible, one being shown
  // only after the flag is set. Since the two values differ, one of the two posts runs, not both.
  if (visible_) PostUpdateToParent();
  visible_ = visible;
  if (visible_) PostUpdateToParent();
}

MGLSprite::ImageSize MGLSprite::GetImageSize() {
  MGLImageObject *image = image_.Get();
  MGLImageBufferInfo info{};
  // A missing image and an unreadable description both give 0 by 0, so callers need no separate
  // error path.
  if (image == nullptr || image->GetImageInfo(&info) != 0) return ImageSize{0, 0};
  return ImageSize{static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)};
}

// Moves the centre to an edge or the middle of the image and corrects the position so that the
// picture stays where it is. Right wins over left and bottom over top when both flags are set;
// with neither, the middle is used. Returns false, changing nothing, when there is no local
// matrix.
bool MGLSprite::RegulateCenter(uint32_t flags, double xOffset, double yOffset) {
  MGLAffine m;
  if (!ComputeLocalAffine(&m)) return false;
  const ImageSize size = GetImageSize();
  double cx, cy;
  if ((flags & regRight) != 0) {
    // The right edge is the last pixel, not the width: a 100 pixel wide image with offset 0 gives
    // 99, while the middle below gives 50.
    cx = xOffset + (size.width - 1);
  } else if ((flags & regLeft) != 0) {
    cx = xOffset;
  } else {
    cx = xOffset + size.width * 0.5;
  }
  if ((flags & regBottom) != 0) {
    cy = yOffset + (size.height - 1);
  } else if ((flags & regTop) != 0) {
    cy = yOffset;
  } else {
    cy = yOffset + size.height * 0.5;
  }
  // The result so far counts from the image's corner; vCenter counts from the image origin.
  cx -= imageOrigin_[0];
  cy -= imageOrigin_[1];
  SpriteLists::LockScope hold(this, __LINE__);
  const double dx = cx - param_.vCenter[0];
  const double dy = cy - param_.vCenter[1];
  // The matrix turns the centre's shift into a shift of the position. With an identity matrix,
  // moving the centre from 0 to 50 adds 50 to vDst[0]. The differences must be taken before
  // vCenter is overwritten below.
  param_.vDst[0] += dx * m.a11 + dy * m.a12;
  param_.vDst[1] += dx * m.a21 + dy * m.a22;
  param_.vCenter[0] = cx;
  param_.vCenter[1] = cy;
  return true;
}

void MGLSprite::AttachImage(MGLImageObject *image, MGLImageObject *leftImage) {
  SpriteLists::LockScope hold(this, __LINE__);
  // The old area must be posted while the old image and its origin still determine it.
  if (image_.Get() != nullptr && visible_) PostUpdateToParent();
  if (image_.Get() != image) image_ = image;
  if (leftImage_.Get() != leftImage) leftImage_ = leftImage;
  // The references to the buffer's own images go with it.
  DiscardBuffer();
  ClearImageCache();
  // Reset first, so that a null image or one without a description ends up with origin 0, 0.
  imageOrigin_[0] = imageOrigin_[1] = 0;
  if (image != nullptr) {
    MGLImageBufferInfo info{};
    if (image->GetImageInfo(&info) == 0) {
      imageOrigin_[0] = info.ptOriginX;
      imageOrigin_[1] = info.ptOriginY;
    }
    // Must follow the reading of the description, which would otherwise set the origin again.
    if (ignoreImageOrigin_) imageOrigin_[0] = imageOrigin_[1] = 0;
    if (visible_) PostUpdateToParent();
  }
}

// Loads the file into a new animator before touching the sprite, so a failed load returns 1 and
// leaves the current image and imager in place. On success the sprite owns the animator.
int32_t MGLSprite::LoadImage(const wchar_t *path) {
  auto *animator = new MGLSpriteAnimator();
  if (animator->LoadImageFile(path) != 0) {
    delete animator;
    return 1;
  }
  SpriteLists::LockScope hold(this, __LINE__);
  // The image references move to the new animator's images while the old imager still exists.
  // AttachImage takes the lock again on the same thread, so the lock has to be re-entrant.
  AttachImage(animator->GetImage(), animator->GetLeftImage());
  delete imager_;
  imager_ = animator;
  imagerSet_ = 1;
  return 0;
}

void MGLSprite::SetImager(Imager *imager) {
  SpriteLists::LockScope hold(this, __LINE__);
  // The sprite owns its imager and deletes the previous one. Setting the same one again must not
  // delete it, but does attach it again.
  if (imager_ != imager) delete imager_;
  imager_ = imager;
  imagerSet_ = imager != nullptr ? 1 : 0;
  if (imager != nullptr) imager->AttachToSprite(this);
}

void MGLSprite::SetDrawer(MGLSpriteDrawer *drawer) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (drawer_ == drawer) return;
  // A drawer that is one of the filters leaves the filter list with it.
  const int32_t index = DrawerFilterIndex();
  // The entry refers to the drawer without owning it, so it has to go before DeleteDrawer.
  if (index >= 0) filters_.RemoveBetween(static_cast<uint32_t>(index), 1);
  DeleteDrawer();
  // A new drawer that is one of the filters is referred to by its entry directly: the
  // drawer field owns it.
  for (uint32_t i = 0; drawer != nullptr && i < filters_.count; ++i) {
    if (static_cast<MGLSpriteDrawer *>(GetFilterAt(i)) != drawer) continue;
    if (SpriteLists::IsOwnedEntry(filters_.items[i])) {
      // Taken out of the holder first, so that removing the entry does not delete the drawer about
      // to be installed. The direct entry goes in at the same index, which keeps the filter order.
      SpriteLists::TakeOutOfHolder(filters_.items[i]);
      filters_.RemoveBetween(i, 1);
      filters_.InsertAt(i, SpriteLists::MakeDirectEntry(static_cast<MGLSpriteFilter *>(drawer)));
    }
    break;
  }
  drawer_ = drawer;
  drawerSet_ = drawer != nullptr ? 1 : 0;
  // Bound only once the field is set, so the drawer is already in place when BindSprite runs.
  if (drawer != nullptr) drawer->BindSprite(this);
  PostUpdate(nullptr);
}

void MGLSprite::AddFilter(MGLSpriteFilter *filter) {
  SpriteLists::LockScope hold(this, __LINE__);
  // The entry does not own the filter, so its lifetime stays with the caller. Duplicates are not
  // looked for: adding a filter twice gives two entries.
  filters_.Add(SpriteLists::MakeDirectEntry(filter));
  PostUpdate(nullptr);
}

void MGLSprite::AddFilterObject(MGLSpriteFilter *filter) {
  SpriteLists::LockScope hold(this, __LINE__);
  // The holder makes the sprite's list the owner, so the caller must not delete the filter
  // afterwards.
  filters_.Add(SpriteLists::MakeOwnedEntry(filter));
  PostUpdate(nullptr);
}

// Removes the first matching entry only; later entries of the same filter stay. If the filter is
// also the drawer, the drawer goes with it.
void MGLSprite::RemoveFilter(MGLSpriteFilter *filter) {
  SpriteLists::LockScope hold(this, __LINE__);
  int64_t found = -1;
  for (uint32_t i = 0; i < filters_.count; ++i) {
    if (GetFilterAt(i) == filter) {
      found = i;
      break;
    }
  }
  if (found < 0) return;
  // The null test matters: without it, removing an empty entry would match a null drawer_.
  if (filter != nullptr && static_cast<MGLSpriteDrawer *>(filter) == drawer_) {
    // The entry refers to the drawer directly: removing it first leaves no dangling entry.
    filters_.RemoveBetween(static_cast<uint32_t>(found), 1);
    DeleteDrawer();
  } else {
    filters_.RemoveBetween(static_cast<uint32_t>(found), 1);
  }
  PostUpdate(nullptr);
}

void MGLSprite::RemoveAllFilters() {
  SpriteLists::LockScope hold(this, __LINE__);
  // Must be asked before the list is emptied, as the drawer could not be found in it afterwards.
  const bool drawerIsFilter = DrawerFilterIndex() >= 0;
  filters_.RemoveAll();
  if (drawerIsFilter) DeleteDrawer();
  PostUpdate(nullptr);
}

void MGLSprite::AddTimer(MGLSpriteTimer *timer) {
  Lock(-1);
  bool present = false;
  // A timer is listed once at most, whichever of the two add methods brought it in.
  for (uint32_t i = 0; i < timers_.count && !present; ++i) present = GetTimerAt(i) == timer;
  if (!present) timers_.Add(SpriteLists::MakeDirectEntry(timer));
  Unlock();
}

void MGLSprite::AddTimerObject(MGLSpriteTimer *timer) {
  Lock(-1);
  bool present = false;
  for (uint32_t i = 0; i < timers_.count && !present; ++i) present = GetTimerAt(i) == timer;
  // If the timer is already listed, no holder is made and ownership does not pass to the sprite.
  if (!present) timers_.Add(SpriteLists::MakeOwnedEntry(timer));
  Unlock();
}

bool MGLSprite::RemoveTimer(MGLSpriteTimer *timer) {
  // Null is refused because it would match an empty entry, such as LoadObject leaves for a record
  // of another kind.
  if (timer == nullptr) return false;
  SpriteLists::LockScope hold(this, __LINE__);
  for (uint32_t i = 0; i < timers_.count; ++i) {
    if (GetTimerAt(i) != timer) continue;
    timers_.RemoveBetween(i, 1);
    return true;
  }
  return false;
}

void MGLSprite::RemoveAllTimers() {
  SpriteLists::LockScope hold(this, __LINE__);
  timers_.RemoveAll();
}

void MGLSprite::SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (camera_ == nullptr) {
    // The camera record is made by whichever camera setter runs first; fields that setter does not
    // cover keep their initial values.
    camera_ = new Virtual3DParam();
    cameraSet_ = 1;
  }
  camera_->vScreen[0] = screen[0];
  camera_->vScreen[1] = screen[1];
  camera_->vScreen[2] = screen[2];
  camera_->zScale = static_cast<float>(zScale);
  camera_->pixelAspect = static_cast<float>(pixelAspect);
}

void MGLSprite::SetParallax(double xParallax, double zFocusRate, double xScreenDelta) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (camera_ == nullptr) {
    camera_ = new Virtual3DParam();
    cameraSet_ = 1;
  }
  camera_->xParallax = static_cast<float>(xParallax);
  camera_->zFocusRate = static_cast<float>(zFocusRate);
  camera_->xScreenDelta = static_cast<float>(xScreenDelta);
}

void MGLSprite::SetVirtualCamera(const double camera[3], const double target[3]) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (camera_ == nullptr) {
    camera_ = new Virtual3DParam();
    cameraSet_ = 1;
  }
  for (int i = 0; i < 3; ++i) {
    // Camera and target keep double precision, unlike the screen and parallax values, which are
    // narrowed to float.
    camera_->vCamera[i] = camera[i];
    camera_->vTarget[i] = target[i];
  }
  PostUpdate(nullptr);
}

}  // namespace MovenaGL
