// The separable Gaussian blur: an integer kernel in 1/256 units, a horizontal pass handed out
// one column per work item and a vertical pass one row per item, over all processors.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "system/platform/processor_count.h"
#include "system/thread/s_parallel_procedure.h"

namespace MovenaGL {

namespace {

// Sizes the stack arrays in mglGaussianBlur: 127 one-sided weights and 2 * 126 + 1 = 253 mirrored
// ones. The radius is clamped to it before either is filled.
constexpr int32_t kMaxRadius = 126;

// All pointers are borrowed. The kernel points into mglGaussianBlur's stack frame, so a Pass must
// not outlive that call.
struct Pass {
  const uint8_t *src;
  uint8_t *dst;
  int64_t srcPitch, dstPitch;
  uint32_t width, height;
  const uint32_t *kernel;  // 2r + 1 weights
  int32_t radius;
};

// One output pixel from 2r + 1 taps at step `stride` along a line of `length` pixels.
inline uint32_t Convolve(const uint8_t *line, int64_t stride, int64_t at, int64_t length,
                         const uint32_t *kernel, int32_t radius) {
  uint32_t sum[4] = {0, 0, 0, 0};
  for (int32_t k = 0; k <= 2 * radius; ++k) {
    // Taps beyond either end repeat the edge pixel: with radius 2 at position 0 they read pixels
    // 0, 0, 0, 1, 2.
    const int64_t i = std::clamp<int64_t>(at + k - radius, 0, length - 1);
    const uint8_t *p = line + i * stride;
    const uint32_t w = kernel[k];
    // Each product drops its fraction before it is added. The cap holds a channel within its byte,
    // so the packing below cannot spill into the next one.
    for (int c = 0; c < 4; ++c) sum[c] = std::min<uint32_t>(sum[c] + ((w * p[c]) >> 8), 255);
  }
  return sum[0] | (sum[1] << 8) | (sum[2] << 16) | (sum[3] << 24);
}

void HorizontalColumn(const Pass &pass, uint32_t x) {
  for (uint32_t y = 0; y < pass.height; ++y) {
    const uint32_t v = Convolve(pass.src + y * pass.srcPitch, 4, x, pass.width, pass.kernel, pass.radius);
    std::memcpy(pass.dst + y * pass.dstPitch + 4 * int64_t{x}, &v, 4);
  }
}

void VerticalRow(const Pass &pass, uint32_t y) {
  for (uint32_t x = 0; x < pass.width; ++x) {
    const uint32_t v = Convolve(pass.src + 4 * int64_t{x}, pass.srcPitch, y, pass.height, pass.kernel, pass.radius);
    std::memcpy(pass.dst + y * pass.dstPitch + 4 * int64_t{x}, &v, 4);
  }
}

struct WorkItem {
  uint32_t index;
};

// FetchWork stores an index in the slot and DoWork reads it back from there. next_ is a plain
// counter, so FetchWork calls must not overlap; DoWork calls may, since each index writes its own
// column or row.
class BlurPassProc : public SSystem::SParallelProcedure {
 public:
  BlurPassProc(const Pass &pass, bool horizontal)
      : pass_(pass), horizontal_(horizontal), count_(horizontal ? pass.width : pass.height) {}
  bool FetchWork(void *part) override {
    if (next_ >= count_) return false;
    static_cast<WorkItem *>(part)->index = next_++;
    return true;
  }
  void DoWork(void *part) override {
    const uint32_t index = static_cast<WorkItem *>(part)->index;
    if (horizontal_) {
      HorizontalColumn(pass_, index);
    } else {
      VerticalRow(pass_, index);
    }
  }

 private:
  Pass pass_;
  bool horizontal_;
  uint32_t count_;
  uint32_t next_ = 0;
};

void RunPass(const Pass &pass, bool horizontal) {
  const int32_t processors = SSystem::GetLogicalProcessorCount();
  if (processors > 1) {
    BlurPassProc procedure(pass, horizontal);
    WorkItem items[16];
    void *parts[16];
    // The cap matches the fixed arrays of 16 slots above.
    const uint32_t count = static_cast<uint32_t>(std::min(processors, 16));
    for (uint32_t i = 0; i < count; ++i) parts[i] = &items[i];
    procedure.ExecuteParallel(parts, count);
    return;
  }
  const uint32_t count = horizontal ? pass.width : pass.height;
  for (uint32_t i = 0; i < count; ++i) {
    if (horizontal) {
      HorizontalColumn(pass, i);
    } else {
      VerticalRow(pass, i);
    }
  }
}

}  // namespace

// work holds the horizontal result that the vertical pass reads, so it must be distinct from src
// and dst: a pass writing over its own input would blur pixels already blurred.
int32_t mglGaussianBlur(MGLImageMemory *dst, const MGLImageMemory *src, MGLImageMemory *work,
                        int32_t radius, float deviation) {
  if (dst == nullptr || src == nullptr || work == nullptr) return 3;
  if (dst->info.pitchPixel != 4 || src->info.pitchPixel != 4 || work->info.pitchPixel != 4) return -1;
  const uint32_t w = src->info.width, h = src->info.height;
  if (dst->info.width != w || dst->info.height != h || work->info.width != w ||
      work->info.height != h) {
    return 3;
  }
  if (dst->pixels == nullptr || src->pixels == nullptr || work->pixels == nullptr ||
      !mglIsBufferLayoutValid(*dst) || !mglIsBufferLayoutValid(*src) || !mglIsBufferLayoutValid(*work)) {
    return 3;
  }
  if (w == 0 || h == 0) return 0;
  // Radius 0 leaves one tap of weight 256, and (256 * c) >> 8 returns the pixel unchanged.
  const int32_t n = std::clamp(radius, 0, kMaxRadius);
  uint32_t weights[kMaxRadius + 1];
  uint64_t total = 0;
  for (int32_t i = 0; i <= n; ++i) {
    const double odd = 2.0 * i + 1.0;
    // The curve is sampled at 1, 3, 5 and so on, and deviation divides the square directly. With
    // deviation 4 and radius 2 the weights are 226, 83, 11 and the total is 226 + 2 * 83 + 2 * 11
    // = 414, which scales them to 139, 51, 6.
    float value = static_cast<float>(std::exp(-0.5 * odd * odd / static_cast<double>(deviation)) * 256.0);
    // A negative or not-a-number deviation gives no usable weight: keep it finite and small.
    if (!(value >= 0.0f)) value = 0.0f;
    if (value > 16777216.0f) value = 16777216.0f;
    long rounded = std::lroundf(value);
    // A weight of at least 1 keeps total above zero for the division below.
    if (rounded < 2) rounded = 1;
    weights[i] = static_cast<uint32_t>(rounded);
    total += (i == 0 ? 1u : 2u) * weights[i];
  }
  int32_t effective = n;
  for (int32_t i = 0; i <= n; ++i) {
    const uint64_t product = uint64_t{weights[i]} * 256;
    weights[i] = static_cast<uint32_t>(product / total);
    // A weight that scales to 0 ends the kernel at the previous distance.
    if (product < total) {
      effective = i == 0 ? 0 : i - 1;
      break;
    }
  }
  uint32_t kernel[2 * kMaxRadius + 1];
  // Mirrors the one-sided weights: effective radius 2 reads indices 2, 1, 0, 1, 2.
  for (int32_t k = 0; k <= 2 * effective; ++k) kernel[k] = weights[std::abs(k - effective)];
  const Pass horizontal{src->pixels, work->pixels, src->info.pitchLine, work->info.pitchLine, w, h, kernel, effective};
  RunPass(horizontal, true);
  const Pass vertical{work->pixels, dst->pixels, work->info.pitchLine, dst->info.pitchLine, w, h, kernel, effective};
  RunPass(vertical, false);
  return 0;
}

}  // namespace MovenaGL
