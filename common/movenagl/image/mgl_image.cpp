/*
 * Passes image calls on to one inner object, which holds the frames, buffers and listeners; the
 * handle itself stores just the pointer and whether it owns it. Without an inner object a call has
 * no effect beyond a fixed answer: mostly 0 for counts, 1 for operations, and null or false for
 * lookups. CreateBuffer is the exception, since it makes and attaches an owned multi-frame image
 * first. Attach swaps the inner object, so later calls reach the new one and nothing set on the
 * old one is carried over.
 */
#include "common/movenagl/image/mgl_image.h"

#include "common/movenagl/image/mgl_multi_image.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLImage, "MovenaGL::MGLImage", MGLImageObject)

MGLImage::~MGLImage() {
  // Runs before the inner object is deleted, so calls made through this handle meanwhile still
  // reach it.
  NotifyDestruction();
  // A borrowed inner object is left alone; whoever attached it keeps the duty to delete it.
  if (ownsInner_) delete inner_;
  inner_ = nullptr;
  ownsInner_ = false;
}

void MGLImage::Attach(MGLImageObject *inner, bool owning) {
  // Attaching the object already held must not delete it; such a call just changes the ownership
  // flag, for example to give up ownership without losing the image.
  if (ownsInner_ && inner_ != inner) delete inner_;
  inner_ = inner;
  ownsInner_ = owning;
}

uint32_t MGLImage::GetFrameCount() { return inner_ ? inner_->GetFrameCount() : 0; }
uint32_t MGLImage::GetSequenceLength() { return inner_ ? inner_->GetSequenceLength() : 0; }
uint32_t MGLImage::GetSequenceTable(int32_t *table, uint32_t capacity) {
  return inner_ ? inner_->GetSequenceTable(table, capacity) : 0;
}
uint64_t MGLImage::GetTotalTime() { return inner_ ? inner_->GetTotalTime() : 0; }
int64_t MGLImage::FrameFromMilliSec(int64_t ms) { return inner_ ? inner_->FrameFromMilliSec(ms) : 0; }
int32_t MGLImage::SelectFrame(int64_t frame, int32_t side) {
  return inner_ ? inner_->SelectFrame(frame, side) : 1;
}
// With nothing attached both the frame and the side read -1, so a caller never sees an unset side.
int64_t MGLImage::GetSelectedFrame(int32_t *side) {
  if (inner_) return inner_->GetSelectedFrame(side);
  if (side != nullptr) *side = -1;
  return -1;
}
int32_t MGLImage::GetImageInfo(MGLImageBufferInfo *info) { return inner_ ? inner_->GetImageInfo(info) : 1; }
uint32_t MGLImage::GetPaletteTable(uint32_t *palette, uint32_t count) {
  return inner_ ? inner_->GetPaletteTable(palette, count) : 0;
}
// Lock, flush and unlock each go to whatever is attached at that moment, so the inner object must
// not be swapped between a lock and its unlock.
void *MGLImage::LockBuffer(MGLImageBufferInfo *info, uint32_t lockFlags, const MGLRect *rect) {
  return inner_ ? inner_->LockBuffer(info, lockFlags, rect) : nullptr;
}
int32_t MGLImage::FlushBuffer(uint32_t lockFlags) { return inner_ ? inner_->FlushBuffer(lockFlags) : 1; }
int32_t MGLImage::UnlockBuffer(uint32_t lockFlags) { return inner_ ? inner_->UnlockBuffer(lockFlags) : 1; }
void *MGLImage::RetainLockedPixels() { return inner_ ? inner_->RetainLockedPixels() : nullptr; }
int32_t MGLImage::ReadFrameBuffer(const MGLImageBufferInfo *info, void *pixels, int64_t frame,
                                  int32_t side) {
  return inner_ ? inner_->ReadFrameBuffer(info, pixels, frame, side) : 1;
}
// The inner object makes the reference and is not told of this handle.
MGLImageObject *MGLImage::NewReference(const MGLRect *rect, int64_t frame, int32_t side) {
  return inner_ ? inner_->NewReference(rect, frame, side) : nullptr;
}
int32_t MGLImage::NormalizeToTexture(uint64_t flags) { return inner_ ? inner_->NormalizeToTexture(flags) : 1; }
int32_t MGLImage::NormalizeToMipmapTexture(uint64_t flags) {
  return inner_ ? inner_->NormalizeToMipmapTexture(flags) : 1;
}
int32_t MGLImage::NormalizeToRenderTarget(uint64_t flags) {
  return inner_ ? inner_->NormalizeToRenderTarget(flags) : 1;
}
int32_t MGLImage::DenormalizeForTexture(uint64_t flags) {
  return inner_ ? inner_->DenormalizeForTexture(flags) : 1;
}
int32_t MGLImage::CreateBuffer(const MGLImageBufferInfo *info, uint64_t flags, uint32_t frames,
                               uint64_t durationMs) {
  // Made just once: a later call reuses the attached object, owned or borrowed, and creates the
  // buffer in that one.
  if (inner_ == nullptr) Attach(new MGLMultiImage(), true);
  return inner_->CreateBuffer(info, flags, frames, durationMs);
}
// Releases the inner object's buffer but keeps the object attached, so the next CreateBuffer goes
// to the same one.
void MGLImage::ReleaseBuffer() {
  if (inner_) inner_->ReleaseBuffer();
}
uint64_t MGLImage::GetBufferFlags() { return inner_ ? inner_->GetBufferFlags() : 0; }
uint32_t MGLImage::SetPaletteTable(const uint32_t *palette, uint32_t count) {
  return inner_ ? inner_->SetPaletteTable(palette, count) : 0;
}
void MGLImage::SetSequenceTable(const int32_t *table, uint32_t count) {
  if (inner_) inner_->SetSequenceTable(table, count);
}
// Like the other setters here, this is dropped and not remembered when nothing is attached, so
// CreateBuffer has to come first.
void MGLImage::SetImageOrigin(int32_t x, int32_t y) {
  if (inner_) inner_->SetImageOrigin(x, y);
}
void MGLImage::SetAnimationDuration(uint64_t ms) {
  if (inner_) inner_->SetAnimationDuration(ms);
}
int32_t MGLImage::NormalizeFormat(uint32_t format, uint32_t depth, uint32_t flags, uint32_t width,
                                  uint32_t height) {
  return inner_ ? inner_->NormalizeFormat(format, depth, flags, width, height) : 1;
}
MGLImageObject *MGLImage::NewAnimationReference(MGLRect *rects, uint32_t count) {
  return inner_ ? inner_->NewAnimationReference(rects, count) : nullptr;
}
int32_t MGLImage::GetReferenceRectOfAtlas(MGLRect *rect, int64_t frame) {
  if (inner_) return inner_->GetReferenceRectOfAtlas(rect, frame);
  // A missing rectangle is told apart from a missing image: 3 for the former, 1 for the latter.
  if (rect == nullptr) return 3;
  *rect = MGLRect{};  // no frame to place, as for a frame past the last
  return 1;
}
MGLImageObject *MGLImage::GetReferenceSource(MGLRect *rect, int64_t frame) {
  if (inner_) return inner_->GetReferenceSource(rect, frame);
  // Width and height alone are cleared, which makes the rectangle empty; its position keeps the
  // caller's values.
  if (rect != nullptr) rect->width = rect->height = 0;
  return nullptr;
}
int32_t MGLImage::ReferImageMemory(int64_t frame, MGLImageObject *other, const MGLRect *rect) {
  return inner_ ? inner_->ReferImageMemory(frame, other, rect) : 1;
}
MGLImageBufferInterface *MGLImage::FindDeviceBuffer(uint32_t kind, MGLRect *rect, bool thisBlockOnly) {
  return inner_ ? inner_->FindDeviceBuffer(kind, rect, thisBlockOnly) : nullptr;
}
// False with nothing attached means that no object took the listener.
bool MGLImage::AttachBufferListener(MGLImageBufferInterface *listener, bool onRoot) {
  return inner_ ? inner_->AttachBufferListener(listener, onRoot) : false;
}
bool MGLImage::DetachBufferListener(MGLImageBufferInterface *listener) {
  return inner_ ? inner_->DetachBufferListener(listener) : false;
}
int32_t MGLImage::NotifyBufferUpdate(const MGLRect *rect) { return inner_ ? inner_->NotifyBufferUpdate(rect) : 1; }
// Answers 0 with nothing attached, unlike the neighbouring calls, which answer 1.
int32_t MGLImage::FlushImageObject() { return inner_ ? inner_->FlushImageObject() : 0; }
int32_t MGLImage::PrepareDeviceBuffer(uint32_t kind) { return inner_ ? inner_->PrepareDeviceBuffer(kind) : 1; }
int32_t MGLImage::DetachDeviceBuffer(uint32_t kind) { return inner_ ? inner_->DetachDeviceBuffer(kind) : 1; }
int32_t MGLImage::DetachAllDeviceBuffers() { return inner_ ? inner_->DetachAllDeviceBuffers() : 1; }
int32_t MGLImage::NotifyBufferEvent(const int32_t *event) {
  if (inner_ == nullptr) return 1;
  // The inner object gets a local copy, so changes it makes to the event do not reach the caller,
  // and a null event arrives as 0.
  int32_t copy = event != nullptr ? *event : 0;
  return inner_->NotifyBufferEvent(&copy);
}
MGLImageMemory *MGLImage::GetImageMemory() { return inner_ ? inner_->GetImageMemory() : nullptr; }

}  // namespace MovenaGL
