// fuzz-libs: ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Byte-driven call sequences on the buffered render context, as a script drives a render
// context: fills of any point count, points and lines, images, meshes and image lists,
// gradations, transformations, views, clears and camera changes; then the frame is replayed
// into a recording target and discarded. Each byte picks a call; the bytes after it are its
// counts (0xFF and four bytes: a large one) and values.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/s3d_render_buffered_context.h"
#include "tests/movenagl/render/recording_context.h"

namespace {

// Supplies values from the input and plays them as drawing calls on one context. Reads past the
// end give zero instead of failing, so the main loop tests for emptiness only between steps and a
// step cut short still finishes. Point arrays are capped in size, and each call that takes one has
// its count lowered to fit or is skipped. The arrays live only for their own step, while both
// images are declared before the context and so outlast it and the replay that follows the loop.
class ContextFuzzInput {
 public:
  ContextFuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return position_ >= size_; }
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  // Signed multiples of four, from -512 to 508; byte 0xFF gives -4.
  float Float() { return static_cast<float>(static_cast<int8_t>(Byte())) * 4.0f; }
  // Small counts run from 0 to 23, so byte 30 gives 6. The long form can reach 0xFFFFFFFF, which
  // is why callers widen to 64 bits before adding one.
  uint32_t Count() {
    const uint8_t b = Byte();
    if (b == 0xFF) {
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
      return v;
    }
    return b % 24;
  }
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return v;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t position_ = 0;
};

// Points for a call: as many as the count says, up to what a caller could have in memory.
std::vector<float> ContextFuzzPoints(ContextFuzzInput &in, uint64_t count) {
  // One point more than asked for, so the data pointer is valid even for a count of 0. A count of
  // 5000 gives 4098 floats, which is 2049 points.
  std::vector<float> points(2 * (count > 2048 ? 2048 : count) + 2);
  for (float &f : points) f = in.Float();
  return points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ContextFuzzInput in(data, size);
  MovenaGL::MGLImage image;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 8;
  info.height = 8;
  image.CreateBuffer(&info, 0, 1, 0);
  MovenaGL::MGLImage empty;
  // The remainder keeps the sign, so the argument runs from -2 to 2.
  MovenaGL::S3DRenderBufferedContext context(static_cast<int8_t>(in.Byte()) % 3);
  // The step limit bounds the work of a long input.
  for (int steps = 0; !in.Empty() && steps < 256; ++steps) {
    const uint8_t op = in.Byte() % 20;
    // Both words are read before the switch, whether or not the call uses them, so operands start
    // nine bytes into a step.
    const uint32_t argb = in.Word();
    const uint32_t flags = in.Word();
    switch (op) {
      case 0: {
        uint32_t count = in.Count();
        std::vector<float> p = ContextFuzzPoints(in, count);
        // Only large counts change here: 5 stays 5, as six points exist, while 5000 becomes 2049.
        if (count > p.size() / 2) count = static_cast<uint32_t>(p.size() / 2);
        context.FillPolygon(p.data(), count, argb, flags, in.Float());
        break;
      }
      case 1:
        context.FillRectangle(static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()), in.Count(), in.Count(),
                              argb, flags, in.Float());
        break;
      case 2: {
        uint32_t count = in.Count();
        std::vector<float> p = ContextFuzzPoints(in, count);
        if (count > p.size() / 2) count = static_cast<uint32_t>(p.size() / 2);
        context.DrawPoints(p.data(), count, argb, flags, 0);
        break;
      }
      case 3: {
        uint32_t segments = in.Count();
        std::vector<float> p = ContextFuzzPoints(in, uint64_t{segments} + 1);
        // A run of n segments reads n + 1 points, so 5000 segments with 2049 points drop to 2048.
        if (uint64_t{segments} + 1 > p.size() / 2) segments = static_cast<uint32_t>(p.size() / 2 - 1);
        context.DrawThinLines(p.data(), segments, argb, flags, 0);
        break;
      }
      case 4: {
        // Zero to four entries, all of one colour; an empty table is passed too.
        std::vector<uint32_t> table(in.Byte() % 5, argb);
        context.SetLinearGradation(table.data(), static_cast<uint32_t>(table.size()), in.Float(), in.Float(),
                                   in.Float(), in.Float());
        break;
      }
      case 5: {
        std::vector<uint32_t> table(in.Byte() % 5, argb);
        context.SetRingedGradation(table.data(), static_cast<uint32_t>(table.size()), in.Float(), in.Float(),
                                   in.Float() * 100);
        break;
      }
      case 6:
        context.FreeGradation();
        break;
      case 7:
      case 8: {
        MovenaGL::MGLPaintParam param{};
        param.nFlags = flags;
        param.ptPaintX = static_cast<int8_t>(in.Byte());
        param.ptPaintY = static_cast<int8_t>(in.Byte());
        // Ranges from -100 to 665, beyond what one byte holds on both sides.
        param.nTransparency = static_cast<int16_t>(in.Byte() * 3 - 100);
        param.rgbColorParam = argb;
        MovenaGL::MGLAffine affine{in.Float(), in.Float(), in.Float(), in.Float(), in.Float(), in.Float()};
        // The six values are consumed either way, so this bit does not shift the bytes after it;
        // without it the pointer stays null.
        if (in.Byte() & 1) param.pAffine = &affine;
        uint32_t count = in.Count();
        std::vector<float> p = ContextFuzzPoints(in, count);
        param.pVertices = p.data();
        param.countVertex = count > p.size() / 2 ? static_cast<uint32_t>(p.size() / 2) : count;
        const MovenaGL::MGLRect clip{static_cast<int8_t>(in.Byte()), 0, 4, 4};
        // Case 8 passes the image that never had a buffer created.
        context.DrawImage(&param, op == 7 ? &image : &empty, (in.Byte() & 1) ? &clip : nullptr);
        break;
      }
      case 9: {
        const uint32_t columns = in.Count(), rows = in.Count();
        // Corner points of the grid: 3 columns and 2 rows need 12. A 100 by 100 mesh needs 10201,
        // more than the array holds, and is skipped.
        const uint64_t points = (uint64_t{columns} + 1) * (uint64_t{rows} + 1);
        std::vector<float> p = ContextFuzzPoints(in, points);
        MovenaGL::MGLPaintParam param{};
        param.nFlags = flags;
        // A mesh larger than its arrays is the caller's fault; sides past the 16-bit bound are refused
        // before anything is read.
        if (columns >= 65536 || rows >= 65536 || points <= p.size() / 2) {
          context.DrawMesh(p.data(), nullptr, columns, rows, &param, &image, nullptr);
        }
        break;
      }
      case 10: {
        const uint32_t count = in.Byte() % 6;
        std::vector<MovenaGL::MGLPaintParam> params(count);
        // Every entry points to the same image, and a count of 0 passes empty lists.
        std::vector<MovenaGL::MGLImageObject *> images(count, &image);
        for (auto &param : params) {
          param.nFlags = in.Word();
          param.nTransparency = in.Byte();
        }
        context.DrawImageList(count, params.data(), images.data(), nullptr);
        break;
      }
      case 11:
        context.SetTransformation(MovenaGL::MGLAffine{in.Float(), 0, 0, in.Float(), in.Float(), in.Float()}, argb);
        break;
      case 12:
        context.PushTransformation();
        break;
      // Nothing pairs pops with pushes, so a pop may come first and pushes may be left over at the
      // end.
      case 13:
        context.PopTransformation();
        break;
      case 14:
        context.SelectParallaxView(static_cast<int8_t>(in.Byte()) % 3);
        break;
      case 15:
        context.FillClearTarget(argb, flags & 3);
        break;
      case 16: {
        const double m[9] = {in.Float(), 0, 0, 0, 1, 0, 0, 0, in.Float()}, p[3] = {in.Float(), 0, in.Float()};
        context.SetCamera(m, p);
        break;
      }
      case 17:
        context.SetParallax(in.Float(), in.Float() / 16, in.Float());
        break;
      case 18:
        context.Flush();
        break;
      // Takes both 18 and 19; the matrix is the identity, so only the position and the low nine
      // bits of the colour word vary.
      default: {
        const double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, p[3] = {in.Float(), in.Float(), in.Float()};
        context.AppendMatrixTransformation(m, p, nullptr, argb & 0x1FF);
        break;
      }
    }
  }
  render_test::RecordingContext target;
  // Replay comes before the discard, while the buffers still hold what was recorded since they
  // were last emptied.
  context.RenderBuffersTo(&target, 0);
  context.DiscardBuffers();
  return 0;
}
