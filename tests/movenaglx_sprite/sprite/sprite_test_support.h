// Test doubles and helpers of the sprite tests: a paint context that records what it is
// asked to draw, filters, drawers, timers and listeners that log their calls, memory images,
// and a growable memory stream for saved state.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "system/file/s_byte_buffer.h"
#include "system/thread/system_locks.h"
#include "tests/support/test_images.h"

namespace sprite_test {

// Every sprite test runs with the system locks in place.
class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first test to find the lock pointer null creates the locks. Later tests in the same
    // process find it set and reuse them, so SetUp can run before every test.
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  }
};

// A 32-bit image with alpha (premultiplied BGRA) of one colour, or null on failure.
inline MovenaGL::MGLImage *MakeSolidImage(uint32_t width, uint32_t height, uint32_t argb) {
  // The caller owns the returned image; the tests hold it in a unique_ptr. If the buffer cannot be
  // locked, the image is deleted here, so a null result leaves nothing to free.
  MovenaGL::MGLImage *image = test_images::MakeBufferImage(MovenaGL::formatARGB, 32, width, height);
  if (image == nullptr) return nullptr;
  MovenaGL::MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockWrite, nullptr));
  if (pixels == nullptr) {
    delete image;
    return nullptr;
  }
  const uint32_t a = argb >> 24;
  // Colour is scaled by alpha with the division truncating. For 0x80FF0000 alpha is 128 and red
  // 255 * 128 / 255 = 128, so the bytes are 0, 0, 128, 128.
  const uint8_t bgra[4] = {static_cast<uint8_t>((argb & 0xFF) * a / 255),
                           static_cast<uint8_t>(((argb >> 8) & 0xFF) * a / 255),
                           static_cast<uint8_t>(((argb >> 16) & 0xFF) * a / 255), static_cast<uint8_t>(a)};
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are found through the pitch, since a line may be longer than width * 4 bytes. The
    // 64-bit product keeps large images from overflowing the offset.
    uint8_t *row = pixels + static_cast<int64_t>(locked.pitchLine) * y;
    for (uint32_t x = 0; x < width; ++x) std::memcpy(row + 4 * x, bgra, 4);
  }
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image;
}

// The top-left width x height pixels of a 32-bit image as straight RGBA rows; empty when the
// image cannot be read.
inline std::vector<uint8_t> ReadImageRGBA(MovenaGL::MGLImage *image, uint32_t width, uint32_t height) {
  MovenaGL::MGLImageBufferInfo info{};
  auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&info, MovenaGL::lockRead, nullptr));
  // Nothing was locked on this path, so it returns without an unlock.
  if (pixels == nullptr) return {};
  std::vector<uint8_t> rgba(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t *row = pixels + static_cast<int64_t>(info.pitchLine) * y;
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t *out = &rgba[(size_t{y} * width + x) * 4];
      // Memory holds blue, green, red, alpha, so bytes 0 and 2 trade places while green and alpha
      // keep theirs.
      out[0] = row[4 * x + 2];
      out[1] = row[4 * x + 1];
      out[2] = row[4 * x + 0];
      out[3] = row[4 * x + 3];
    }
  }
  image->UnlockBuffer(MovenaGL::lockRead);
  return rgba;
}

// Writes one pixel's alpha byte (the colour bytes follow it, premultiplied white).
inline void SetPixelAlpha(MovenaGL::MGLImageObject *image, int32_t x, int32_t y, uint8_t alpha) {
  // The lock names a one-pixel rectangle and the returned pointer is used as that pixel's address,
  // so no pitch arithmetic is needed.
  const MovenaGL::MGLRect one{x, y, 1, 1};
  MovenaGL::MGLImageBufferInfo locked{};
  auto *pixel = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockReadWrite, &one));
  // A fatal assertion in a helper returns from the helper alone; the calling test goes on unless
  // it checks for the failure itself.
  ASSERT_NE(pixel, nullptr);
  pixel[0] = pixel[1] = pixel[2] = pixel[3] = alpha;
  image->UnlockBuffer(MovenaGL::lockReadWrite);
}

// What a recording context was asked to draw.
struct DrawCall {
  // This is a shallow copy: pointers inside it still lead to the caller's data, which may be gone
  // when a test looks. That is why the affine is also kept by value in the next field.
  MovenaGL::MGLPaintParam param;
  MovenaGL::MGLAffine affine;  // the parameter's own affine (identity when none)
  MovenaGL::MGLAffine context;  // the context's transformation at the call
  int32_t contextTransparency;
  MovenaGL::MGLImageObject *image;
};

// Keeps a working transformation state so that each recorded image draw carries the state it was
// made under. Images drawn through DrawImage are logged in order; fills, meshes and image lists
// report success and leave no trace in draws.
class RecordingPaintContext : public MovenaGL::MGLPaintContextInterface {
 public:
  std::vector<DrawCall> draws;
  std::vector<std::pair<MovenaGL::MGLAffine, int32_t>> stack;
  MovenaGL::MGLAffine current = MovenaGL::kMGLIdentityAffine;
  // Runs from 0, opaque, to 256, fully transparent.
  int32_t transparency = 0;

  MovenaGL::MGLImageObject *GetTargetImage() override { return nullptr; }
  MovenaGL::MGLImageObject *GetTargetZBuffer() override { return nullptr; }
  // Answers with a non-zero result, as PopTransformation does on failure, and leaves the rectangle
  // untouched.
  int32_t GetViewPort(MovenaGL::MGLRect *) override { return 1; }
  int32_t AttachTargetImage(MovenaGL::MGLImageObject *, MovenaGL::MGLImageObject *, const MovenaGL::MGLRect *) override {
    return 0;
  }
  int32_t DetachTargetImage() override { return 0; }
  int32_t AppendTransformation(const MovenaGL::MGLAffine &affine, uint32_t t) override {
    // The current transformation is the left operand. Matrix products do not commute, so swapping
    // the two would change nested placements.
    current = MovenaGL::mglMultiplyAffine(current, affine);
    // Opacities multiply rather than transparencies adding. With 128 outside and 128 of its own,
    // the result is 256 - 128 * 128 / 256 = 192. Capping own at 256 keeps its opacity from going
    // negative.
    const int64_t outer = transparency, own = t > 256 ? 256 : t;
    transparency = static_cast<int32_t>(256 - (256 - outer) * (256 - own) / 256);
    return 0;
  }
  int32_t SetTransformation(const MovenaGL::MGLAffine &affine, uint32_t t) override {
    // Replaces the state outright: nothing is combined with the old values, and t is not capped as
    // it is when appending. Saved entries on the stack stay.
    current = affine;
    transparency = static_cast<int32_t>(t);
    return 0;
  }
  int32_t CurrentAffine(MovenaGL::MGLAffine *affine) override {
    *affine = current;
    return 0;
  }
  int32_t CurrentTransparency() override { return transparency; }
  int32_t PushTransformation() override {
    // Saves a copy and leaves the current state in force, so later appends build on it until the
    // matching pop.
    stack.emplace_back(current, transparency);
    return 0;
  }
  int32_t PopTransformation() override {
    // An unmatched pop fails with 1 and leaves the current state as it was.
    if (stack.empty()) return 1;
    current = stack.back().first;
    transparency = stack.back().second;
    stack.pop_back();
    return 0;
  }
  int32_t ResetTransformation() override {
    current = MovenaGL::kMGLIdentityAffine;
    transparency = 0;
    return 0;
  }
  void SetPaintFlags(uint64_t) override {}
  uint64_t GetPaintFlags() override { return 0; }
  int32_t FillClearTarget(uint32_t, uint32_t) override { return 0; }
  int32_t FillRectangle(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, double) override { return 0; }
  int32_t FillPolygon(const float *, uint32_t, uint32_t, uint32_t, double) override { return 0; }
  int32_t DrawImage(const MovenaGL::MGLPaintParam *param, MovenaGL::MGLImageObject *image,
                    const MovenaGL::MGLRect *) override {
    // The parameter is dereferenced at once, so it must not be null; a missing affine is recorded
    // as the identity. The image is stored as a borrowed pointer and never read here.
    DrawCall call{*param, param->pAffine != nullptr ? *param->pAffine : MovenaGL::kMGLIdentityAffine, current,
                  transparency, image};
    draws.push_back(call);
    return 0;
  }
  int32_t DrawMesh(const float *, const float *, uint32_t, uint32_t, const MovenaGL::MGLPaintParam *,
                   MovenaGL::MGLImageObject *, const MovenaGL::MGLRect *) override {
    return 0;
  }
  int32_t DrawImageList(uint32_t, const MovenaGL::MGLPaintParam *, MovenaGL::MGLImageObject *const *,
                        const MovenaGL::MGLRect *) override {
    return 0;
  }
  int32_t Flush() override { return 0; }
  int32_t Finish() override { return 0; }
};

// Logs calls into a shared text log.
class LoggingFilter : public MovenaGL::MGLSpriteFilter {
 public:
  // The log is borrowed and must outlive the filter. Several filters may share one, which makes
  // the order of calls between them visible.
  LoggingFilter(std::string name, std::vector<std::string> *log, bool drawing)
      : name_(std::move(name)), log_(log), drawing_(drawing) {}
  bool IsDrawingFilter() override { return drawing_; }
  void ApplyFilter(MovenaGL::S3DRenderContextInterface *, MovenaGL::MGLImageObject *) override {
    log_->push_back(name_ + ".apply");
  }
  void DrawImage(MovenaGL::MGLPaintContextInterface *context, const MovenaGL::MGLPaintParam &param,
                 MovenaGL::MGLImageObject *image) override {
    // The entry is written before the base class draws, so when draws nest, the outer filter's
    // name comes first.
    log_->push_back(name_ + ".draw");
    MovenaGL::MGLSpriteFilter::DrawImage(context, param, image);
  }
  void OnTimer(MovenaGL::MGLSprite *, uint32_t elapsed) override {
    // The elapsed time becomes part of the text: a filter named "a" ticked with 16 logs
    // "a.tick16".
    log_->push_back(name_ + ".tick" + std::to_string(elapsed));
  }

 private:
  std::string name_;
  std::vector<std::string> *log_;
  bool drawing_;
};

// Asks to be dropped after a set number of calls. The count and the destruction flag live in the
// test, so they can still be read once the timer has been deleted.
class CountingTimer : public MovenaGL::MGLSpriteTimer {
 public:
  CountingTimer(int *calls, int finishAfter, bool *destroyed = nullptr)
      : calls_(calls), finishAfter_(finishAfter), destroyed_(destroyed) {}
  ~CountingTimer() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  // Counts before comparing: with finishAfter 1 the first call returns true, with 2 the first
  // returns false and the second true.
  bool OnTimer(MovenaGL::MGLSprite *, uint32_t) override { return ++*calls_ >= finishAfter_; }

 private:
  int *calls_;
  int finishAfter_;
  bool *destroyed_;
};

// Counts the calls a sprite receives that the tests watch.
class WatchedSprite : public MovenaGL::MGLSprite {
 public:
  int leaves = 0;
  int killFocus = 0;
  int setFocus = 0;
  int moves = 0;
  int captureReleased = 0;
  int buttonDowns = 0;
  int rightDowns = 0;
  int prepared = 0;
  int ticks = 0;
  bool *destroyed = nullptr;
  ~WatchedSprite() override {
    if (destroyed != nullptr) *destroyed = true;
  }
  void OnMouseLeave(uint64_t flags) override {
    ++leaves;
    MGLSprite::OnMouseLeave(flags);
  }
  void OnKillFocus() override {
    ++killFocus;
    MGLSprite::OnKillFocus();
  }
  // Counts without passing the call to the base class, as OnCaptureReleased and OnRButtonDown also
  // do; the other handlers here count first and then forward.
  void OnSetFocus() override { ++setFocus; }
  bool OnMouseMove(double x, double y, uint64_t flags) override {
    ++moves;
    lastX = x;
    lastY = y;
    return MGLSprite::OnMouseMove(x, y, flags);
  }
  void OnCaptureReleased() override { ++captureReleased; }
  bool OnButtonDown(double x, double y, uint64_t flags) override {
    ++buttonDowns;
    return MGLSprite::OnButtonDown(x, y, flags);
  }
  bool OnRButtonDown(double, double, uint64_t) override {
    ++rightDowns;
    return false;
  }
  void PrepareFrame() override {
    ++prepared;
    MGLSprite::PrepareFrame();
  }
  void OnTimer(uint32_t elapsed) override {
    ++ticks;
    MGLSprite::OnTimer(elapsed);
  }
  double lastX = 0, lastY = 0;
};

// A growable stream in memory.
class MemoryStream {
 public:
  explicit MemoryStream(uint32_t capacity = 1u << 20) { file.SetLength(capacity); }
  // The bytes written so far.
  std::vector<uint8_t> Written() {
    // The end is taken from the position, not the length, because the length is set to the full
    // capacity beforehand. Seeking back before this call would shorten the result.
    const uint64_t end = file.GetPosition();
    return std::vector<uint8_t>(file.items, file.items + end);
  }
  SSystem::SByteBuffer file;
};

// A stream that takes only `limit` bytes in all, as a full disc would: for short-write tests.
class LimitedWriteBuffer : public SSystem::SByteBuffer {
 public:
  // The buffer is given 1 MiB whatever the limit, so for limits below that the limit is what cuts
  // writes short.
  explicit LimitedWriteBuffer(uint64_t limit) : limit_(limit) { SetLength(1u << 20); }
  uint64_t Write(const void *buffer, uint64_t count) override {
    // The inner min keeps the unsigned subtraction from wrapping. With a limit of 10 and 8 bytes
    // written, a write of 5 takes 2, and the next takes 0 without reaching the base class.
    const uint64_t take = std::min(count, limit_ - std::min(limit_, written_));
    written_ += take;
    return take == 0 ? 0 : SSystem::SByteBuffer::Write(buffer, take);
  }

 private:
  uint64_t limit_;
  uint64_t written_ = 0;
};

// A read-only stream over bytes.
inline void LoadStream(SSystem::SByteBuffer *file, const std::vector<uint8_t> &bytes) {
  file->SetLength(static_cast<uint32_t>(bytes.size()));
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(file->items, bytes.data(), bytes.size());
  file->Seek(0, SSystem::SeekBegin);
}

}  // namespace sprite_test
