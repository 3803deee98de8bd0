/*
 * Plays a multi-frame image for a sprite by turning elapsed time into a position and selecting the
 * frame on two images the animator owns. Loading, adopting or attaching an image replaces both,
 * refills the sequence table and resets the play state, so loop and time settings have to be made
 * afterwards. AttachToSprite passes the two image pointers to the sprite, and Animate then moves
 * the frame on those same images and posts an update. A saved state holds the file name and the
 * play fields, not the pixels or the sequence; loading it opens the image again by name.
 */
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"

#include <algorithm>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "system/platform/trace.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainImager() { return new MGLSprite::Imager(); }
BSLObject *CreatePlainAnimator() { return new MGLSpriteAnimator(); }

// Constructing these objects during static initialization is what registers the two classes.
const MGLClassRegistration kImagerRegistration(MGLSprite::Imager::kClassRecord);
const MGLClassRegistration kAnimatorRegistration(MGLSpriteAnimator::kClassRecord);

// Sequence tables longer than this are not taken from an image.
constexpr uint32_t kAnimatorSequenceLimit = 1u << 20;

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSprite::Imager, "MovenaGL::MGLSprite::Imager", CreatePlainImager, MGLObject)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteAnimator, "MovenaGL::MGLSpriteAnimator", CreatePlainAnimator,
                              MGLSprite::Imager)

void MGLSprite::Imager::AttachToSprite(MGLSprite *sprite) { (void)sprite; }

void MGLSprite::Imager::Animate(MGLSprite *sprite, uint32_t elapsed) {
  (void)sprite;
  (void)elapsed;
}

MGLSpriteAnimator::~MGLSpriteAnimator() { ReplaceImages(nullptr, nullptr); }

// Takes ownership of both images. The new pointers are stored before the old images are deleted,
// and an image passed in again in its own place is kept. The left one is deleted first, as it may
// be a reference made from the other.
void MGLSpriteAnimator::ReplaceImages(MGLImageObject *image, MGLImageObject *left) {
  MGLImageObject *oldImage = image_;
  MGLImageObject *oldLeft = leftImage_;
  image_ = image;
  imageSet_ = image != nullptr ? 1 : 0;
  leftImage_ = left;
  leftImageSet_ = left != nullptr ? 1 : 0;
  if (oldLeft != left) delete oldLeft;
  if (oldImage != image) delete oldImage;
}

// A count of -1 loops without end, and a loopEnd of 0 stands for the full number of frames.
void MGLSpriteAnimator::ResetAnimation() {
  loopsRemaining = -1;
  loopStart = 0;
  loopEnd = 0;
  totalTime = 0;
  accumulatedTime = 0;
  position = 0;
}

void MGLSpriteAnimator::FillSequence(MGLImageObject *image) {
  sequence_.clear();
  if (image == nullptr) return;
  const uint32_t length = std::min(image->GetSequenceLength(), kAnimatorSequenceLimit);
  sequence_.assign(length, 0);
  if (length == 0) return;
  // The image may fill fewer entries than it announced; the table shrinks to what was really
  // written.
  const uint32_t got = image->GetSequenceTable(sequence_.data(), length);
  sequence_.resize(std::min(got, length));
}

// On failure the current image, name and play state stay untouched.
int32_t MGLSpriteAnimator::LoadImageFile(const wchar_t *path) {
  if (path == nullptr) return 1;
  auto *loaded = new MGLImage();
  if (MGLImage::LoadImage(loaded, reinterpret_cast<const char32_t *>(path), nullptr, 0) != 0) {
    delete loaded;
    return 1;
  }
  AdoptLoadedImage(loaded, path);
  return 0;
}

// The loaded image must not be null: the left image is made as a reference from it.
void MGLSpriteAnimator::AdoptLoadedImage(MGLImageObject *loaded, const wchar_t *fileName) {
  fileName_ = SSystem::SString(fileName);
  ReplaceImages(loaded, loaded->NewReference(nullptr, -1, 1));
  FillSequence(loaded);
  ResetAnimation();
}

// The caller keeps its image; only references made from it are owned here. The file name is
// cleared, so a state saved afterwards names no image.
void MGLSpriteAnimator::AttachImage(MGLImageObject *image, const MGLRect *clip) {
  fileName_ = SSystem::SString();
  if (image == nullptr) {
    sequence_.clear();
    ReplaceImages(nullptr, nullptr);
    loopsRemaining = 0;
    return;
  }
  // The references and the sequence are taken before ReplaceImages, because the image given may be
  // the one it deletes.
  MGLImageObject *right = image->NewReference(clip, -1, 0);
  MGLImageObject *left = image->NewReference(clip, -1, 1);
  FillSequence(image);
  ReplaceImages(right, left);
  ResetAnimation();
}

void MGLSpriteAnimator::AttachToSprite(MGLSprite *sprite) {
  if (sprite != nullptr) sprite->AttachImage(image_, leftImage_);
}

void MGLSpriteAnimator::SelectPositionFrame() {
  const uint64_t frame = position < sequence_.size() ? static_cast<uint64_t>(static_cast<uint32_t>(sequence_[position]))
                                                     : position;
  if (image_ != nullptr) image_->SelectFrame(static_cast<int64_t>(frame), 0);
  if (leftImage_ != nullptr) leftImage_->SelectFrame(static_cast<int64_t>(frame), 0);
  position = frame;
}

void MGLSpriteAnimator::Animate(MGLSprite *sprite, uint32_t ms) {
  if (image_ == nullptr || loopsRemaining == 0) return;
  // A totalTime of 0 means the image's own duration; if that is 0 too, nothing plays.
  const uint64_t T = totalTime != 0 ? totalTime : image_->GetTotalTime();
  if (T == 0) return;
  // A sequence of two or more entries sets the number of steps; a shorter one leaves it to the
  // frame count.
  const uint64_t N = sequence_.size() >= 2 ? sequence_.size() : image_->GetFrameCount();
  if (N < 2) return;
  accumulatedTime += ms;
  // The products are formed in 128 bits: saved states may hold any values.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(accumulatedTime) * N;
  if (scaled < T) return;
  // Whole frames that have come due. With T = 1000, N = 4 and 600 accumulated, f is 2 and 500 is
  // taken off, so 100 carries over to the next call.
  const uint64_t f = static_cast<uint64_t>(std::min<unsigned __int128>(scaled / T, UINT64_MAX));
  position += f;
  accumulatedTime -= static_cast<uint64_t>(std::min<unsigned __int128>(
      static_cast<unsigned __int128>(T) * f / N, accumulatedTime));
  const uint64_t E = loopEnd != 0 ? loopEnd : N;
  // The first pass over the end costs one loop, and q counts further full ranges skipped by a long
  // step. With S = 0, E = 4, position 9 and 3 loops left, q and r are both 1, so 1 loop is left
  // and position becomes 1. A negative count is never reduced.
  if (position >= E) {
    if (loopsRemaining > 0) --loopsRemaining;
    const uint64_t S = loopStart;
    if (E > S) {
      const uint64_t q = (position - E) / (E - S);
      const uint64_t r = (position - E) % (E - S);
      if (loopsRemaining > 0) {
        loopsRemaining = q >= static_cast<uint64_t>(loopsRemaining) ? 0 : loopsRemaining - static_cast<int64_t>(q);
      }
      position = S + r;
    } else {
      position = S + (position - E);
    }
    // The last loop ends on the final frame of the range. E is at least 1 here, so this cannot
    // wrap below zero.
    if (loopsRemaining == 0) position = E - 1;
  }
  SelectPositionFrame();
  // A hidden sprite still advances its frames but posts no update.
  if (sprite != nullptr && sprite->IsVisible()) {
    SpriteLists::LockScope hold(sprite, __LINE__);
    sprite->PostUpdateToParent();
  }
}

MGLObject *MGLSpriteAnimator::Duplicate() {
  auto *copy = new MGLSpriteAnimator();
  copy->fileName_ = fileName_;
  copy->sequence_ = sequence_;
  // The copy owns new references, both made from image_; without an image it has none.
  if (image_ != nullptr) copy->ReplaceImages(image_->NewReference(nullptr, -1, 0), image_->NewReference(nullptr, -1, 1));
  copy->loopsRemaining = loopsRemaining;
  copy->loopStart = loopStart;
  copy->loopEnd = loopEnd;
  copy->totalTime = totalTime;
  copy->accumulatedTime = accumulatedTime;
  copy->position = position;
  copy->SelectPositionFrame();
  return copy;
}

// The order and widths written here must match LoadObject: a 32-bit length, 16-bit characters,
// then six 64-bit fields.
int32_t MGLSpriteAnimator::SaveObject(SSystem::SFileInterface *stream) {
  const uint32_t n = fileName_.GetLength();
  if (!SpriteStream::WriteValue(stream, n)) return 1;
  for (uint32_t i = 0; i < n; ++i) {
    if (!SpriteStream::WriteValue<uint16_t>(stream, static_cast<uint16_t>(fileName_.GetText()[i]))) return 1;
  }
  const uint64_t fields[6] = {static_cast<uint64_t>(loopsRemaining), loopStart, loopEnd, totalTime,
                              accumulatedTime, position};
  return SpriteStream::WriteBytes(stream, fields, sizeof(fields)) ? 0 : 1;
}

int32_t MGLSpriteAnimator::LoadObject(SSystem::SFileInterface *stream) {
  uint32_t n = 0;
  if (!SpriteStream::ReadValue(stream, &n)) return 1;
  // A length of all one bits is read as an empty name.
  if (n == 0xFFFFFFFFu) n = 0;
  if (!SpriteStream::CountFits(stream, n, 2)) return 1;
  // The extra zero element ends the name for LoadImageFile.
  std::vector<wchar_t> name(static_cast<size_t>(n) + 1, 0);
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t unit = 0;
    if (!SpriteStream::ReadValue(stream, &unit)) return 1;
    name[i] = static_cast<wchar_t>(unit);
  }
  // An image that cannot be opened is only traced, so the rest of the stream is still read in
  // step.
  if (n != 0 && LoadImageFile(name.data()) != 0) {
    SSystem::SString text(name.data());
    SSystem::SByteArray utf8;
    const char *bytes = text.GetUTF8(utf8);
    SSystem::Trace("failed to load image '%s'\n", bytes != nullptr ? bytes : "");
  }
  // Read after the image is loaded, since loading resets these fields.
  uint64_t fields[6];
  if (!SpriteStream::ReadBytes(stream, fields, sizeof(fields))) return 1;
  loopsRemaining = static_cast<int64_t>(fields[0]);
  loopStart = fields[1];
  loopEnd = fields[2];
  totalTime = fields[3];
  accumulatedTime = fields[4];
  position = fields[5];
  return 0;
}

}  // namespace MovenaGL
