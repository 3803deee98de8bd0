// Difference-frame analysis of the image encoder: block matching against one or two
// reference pictures, the choice of each macroblock's prediction and the rewriting of the
// picture into halved differences.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/movenagl/codec/mgl_image_encoder.h"

namespace OLBIN {

using Picture = MGLImageEncoder::Picture;

namespace {

// Larger than any sum a macroblock can give: 16 * 16 pixels of 4 planes at 255 each make 261,120.
constexpr uint32_t kNoMatch = 0x7FFFFFFF;

inline uint32_t BytesPerPixel(const Picture &p) { return p.info.depth == 32 ? 4 : 3; }
inline bool Comparable(const Picture &a, const Picture &b) {
  return a.info.width == b.info.width && a.info.height == b.info.height && a.info.depth == b.info.depth &&
         (a.info.depth == 24 || a.info.depth == 32);
}
inline const uint8_t *At(const Picture &p, int64_t x, int64_t y) {
  return p.pixels + y * p.info.pitchLine + x * static_cast<int64_t>(p.info.pitchPixel);
}
inline uint8_t *At(Picture &p, int64_t x, int64_t y) {
  return p.pixels + y * p.info.pitchLine + x * static_cast<int64_t>(p.info.pitchPixel);
}
// The w x h area of p at (x, y) as a picture of its own.
Picture View(const Picture &p, int64_t x, int64_t y, uint32_t w, uint32_t h) {
  // Shares pixels and pitches with p and checks no bounds, so the caller keeps the area inside p.
  // The const_cast lets one type serve for sources too; a view of a const picture is only to be
  // read.
  Picture v = p;
  v.pixels = const_cast<uint8_t *>(At(p, x, y));
  v.info.width = w;
  v.info.height = h;
  return v;
}
inline bool CountsAlpha(const Picture &p) { return p.info.depth == 32 && (p.info.format & MovenaGL::formatFlagAlpha) != 0; }

// Sum of absolute differences of a macroblock against the reference block at (rx, ry).
uint32_t BlockSad(const Picture &block, const Picture &reference, int64_t rx, int64_t ry, uint32_t planes) {
  const uint32_t step = BytesPerPixel(block);
  uint32_t sum = 0;
  for (uint32_t y = 0; y < block.info.height; ++y) {
    const uint8_t *a = At(block, 0, y);
    const uint8_t *b = At(reference, rx, ry + y);
    for (uint32_t x = 0; x < block.info.width; ++x, a += step, b += step) {
      for (uint32_t k = 0; k < planes; ++k) sum += static_cast<uint32_t>(std::abs(int(a[k]) - int(b[k])));
    }
  }
  return sum;
}

// Over planes 0-2: the sum of squared deviations of (a - b) from its mean over the block
// (integer division), or of a alone when b is null.
uint64_t Deviations(const Picture &a, const Picture *b) {
  const uint64_t n = uint64_t{a.info.width} * a.info.height;
  if (n == 0) return 0;
  auto value = [&](uint32_t x, uint32_t y, uint32_t k) {
    const int64_t v = At(a, x, y)[k];
    return b != nullptr ? v - At(*b, x, y)[k] : v;
  };
  uint64_t total = 0;
  for (uint32_t k = 0; k < 3; ++k) {
    int64_t sum = 0;
    for (uint32_t y = 0; y < a.info.height; ++y) {
      for (uint32_t x = 0; x < a.info.width; ++x) sum += value(x, y, k);
    }
    // With the mean removed, a uniform change of brightness costs nothing: where a is 10 above b
    // throughout, mean is 10 and each d is 0.
    const int64_t mean = sum / static_cast<int64_t>(n);
    for (uint32_t y = 0; y < a.info.height; ++y) {
      for (uint32_t x = 0; x < a.info.width; ++x) {
        const int64_t d = value(x, y, k) - mean;
        total += static_cast<uint64_t>(d * d);
      }
    }
  }
  return total;
}

// A 16 x 16 block of a picture's depth, owned.
struct BlockBuffer {
  uint8_t bytes[16 * 16 * 4];
  // Lines lie 16 pixels apart even for a smaller w, so SearchMotionVector can shrink the size
  // later without touching the pitch. The returned picture points into this object and must not
  // outlive it.
  Picture Describe(const Picture &like, uint32_t w, uint32_t h) {
    Picture p;
    p.info = like.info;
    p.info.width = w;
    p.info.height = h;
    p.info.pitchPixel = static_cast<int32_t>(BytesPerPixel(like));
    p.info.pitchLine = static_cast<int32_t>(16 * BytesPerPixel(like));
    p.pixels = bytes;
    return p;
  }
};

}  // namespace

// Replaces picture by its halved difference from prediction and returns the largest jump of the
// unhalved difference between successive pixels of a plane. Differences lie in -255..255, so a
// jump is at most 510 and 512 can stand for pictures that do not match.
uint32_t MGLImageEncoder::MakeDifferencePicture(Picture &picture, const Picture &prediction) {
  if (!Comparable(picture, prediction)) return 512;
  if (picture.info.height == 0 || picture.info.width == 0) return 0;
  const uint32_t step = BytesPerPixel(picture);
  const uint32_t planes = CountsAlpha(picture) ? 4 : 3;
  int32_t previous[4] = {};
  bool first = true;
  uint32_t largest = 0;
  for (uint32_t y = 0; y < picture.info.height; ++y) {
    uint8_t *a = At(picture, 0, y);
    const uint8_t *b = At(prediction, 0, y);
    for (uint32_t x = 0; x < picture.info.width; ++x, a += step, b += step) {
      for (uint32_t k = 0; k < planes; ++k) {
        const int32_t difference = int32_t(a[k]) - int32_t(b[k]);
        // previous is carried over line ends: the first pixel of a line is compared with the last
        // one of the line before. Only the very first pixel has no predecessor.
        if (!first) largest = std::max(largest, static_cast<uint32_t>(std::abs(difference - previous[k])));
        previous[k] = difference;
      }
      first = false;
      // Division rounds toward zero and brings the difference into -127..127, which fits a signed
      // byte: 5 becomes 2, -5 becomes -2. The fourth byte is rewritten even where it is not
      // measured. The loop above needs the original a, so it runs first.
      for (uint32_t k = 0; k < step; ++k) a[k] = static_cast<uint8_t>(static_cast<int8_t>((int32_t(a[k]) - int32_t(b[k])) / 2));
    }
  }
  return largest;
}

// Rounds down: 3 and 4 give 3. At 24 bits the result is a copy of the first picture, so there the
// order of the arguments decides. Pictures that do not match leave out unchanged.
void MGLImageEncoder::AveragePictures(Picture &out, const Picture &a, const Picture &b) {
  if (!Comparable(out, a) || !Comparable(a, b)) return;
  const uint32_t step = BytesPerPixel(out);
  for (uint32_t y = 0; y < out.info.height; ++y) {
    uint8_t *o = At(out, 0, y);
    const uint8_t *pa = At(a, 0, y);
    const uint8_t *pb = At(b, 0, y);
    if (out.info.depth == 24) {
      std::memmove(o, pa, size_t{out.info.width} * step);
      continue;
    }
    for (uint32_t i = 0; i < out.info.width * 4; ++i) o[i] = static_cast<uint8_t>((pa[i] + pb[i]) >> 1);
  }
}

uint32_t MGLImageEncoder::MeasureBlockDifference(const Picture &a, const Picture &b) {
  if (!Comparable(a, b)) return kNoMatch;
  return BlockSad(a, b, 0, 0, CountsAlpha(a) && b.info.depth == 32 ? 4 : 3);
}

// Unlike the sum of differences, this ignores a constant offset between the blocks. Blocks of
// unequal size or depth give 0, so sizes have to agree before a small value can mean a good match.
uint64_t MGLImageEncoder::MeasureBlockVariance(const Picture &a, const Picture &b) {
  return Comparable(a, b) ? Deviations(a, &b) : 0;
}

// Fills matched with the prediction for the macroblock at (x, y) and gives its displacement in
// half pixels. matched needs room for 16 x 16 pixels; its size is set to the visible part so that
// it can be compared with the block. The search goes from zero displacement over odd steps up to
// 17 pixels to a final half pixel.
void MGLImageEncoder::SearchMotionVector(Picture &matched, const Picture &reference, const Picture &picture, int32_t x,
                                         int32_t y, int8_t vector[2]) const {
  const int64_t w = picture.info.width, h = picture.info.height;
  const uint32_t planes = CountsAlpha(picture) ? 4 : 3;
  vector[0] = vector[1] = 0;
  const uint32_t mw = static_cast<uint32_t>(std::min<int64_t>(16, w - x));
  const uint32_t mh = static_cast<uint32_t>(std::min<int64_t>(16, h - y));
  // The graphics library's copy refuses views whose lines run upwards, which pictures stored
  // bottom line first are here: the block is copied line by line.
  auto copyFrom = [&](int64_t rx, int64_t ry, Picture &out) {
    const size_t bytes = size_t{out.info.width} * BytesPerPixel(out);
    for (uint32_t r = 0; r < out.info.height; ++r) std::memcpy(At(out, 0, r), At(reference, rx, ry + r), bytes);
  };
  matched.info.width = mw;
  matched.info.height = mh;
  // A macroblock cut by the picture's edge is not searched; it is predicted from the same place
  // with a zero vector.
  if (x + 16 > w || y + 16 > h) {
    copyFrom(x, y, matched);
    return;
  }
  const Picture block = View(picture, x, y, 16, 16);
  const Picture same = View(reference, x, y, 16, 16);
  const uint32_t zeroSad = MeasureBlockDifference(block, same);
  const uint64_t zeroVariance = MeasureBlockVariance(block, same);
  const int64_t rw = reference.info.width, rh = reference.info.height;
  auto inside = [&](int64_t dx, int64_t dy) { return x + dx >= 0 && y + dy >= 0 && x + dx + 16 <= rw && y + dy + 16 <= rh; };
  int32_t bx = 0, by = 0;
  uint32_t best = zeroSad;
  // The 18 x 18 offsets are all odd, so zero is not among them and zeroSad has to seed the search.
  // The strict comparison keeps zero, or the earlier candidate, on a tie.
  for (int32_t dy = -17; dy <= 17; dy += 2) {
    for (int32_t dx = -17; dx <= 17; dx += 2) {
      if (!inside(dx, dy)) continue;
      const uint32_t sad = BlockSad(block, reference, x + dx, y + dy, planes);
      if (sad < best) best = sad, bx = dx, by = dy;
    }
  }
  // The sum of differences chose the candidate, but it is dropped if its deviations exceed those
  // at zero displacement.
  if ((bx != 0 || by != 0) && MeasureBlockVariance(block, View(reference, x + bx, y + by, 16, 16)) > zeroVariance) {
    bx = by = 0;
    best = zeroSad;
  }
  // Stays at UINT32_MAX when no neighbour fits into the reference. The limit it is compared with
  // lies below that, so no half step is taken then.
  uint32_t bestNeighbour = UINT32_MAX;
  int32_t ex = 0, ey = 0;
  static constexpr int32_t kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (const auto &n : kNeighbours) {
    if (!inside(bx + n[0], by + n[1])) continue;
    const uint32_t sad = BlockSad(block, reference, x + bx + n[0], y + by + n[1], planes);
    if (sad < bestNeighbour) bestNeighbour = sad, ex = n[0], ey = n[1];
  }
  int32_t hx = 2 * bx, hy = 2 * by;
  // bx and by count whole pixels, hx and hy half pixels. The neighbour may be almost a quarter
  // worse: with best = 400, a neighbour of 499 still draws the vector half a pixel its way. An
  // exact match (best = 0) stays where it is.
  if (bestNeighbour < (uint64_t{best} * 5) / 4) hx += ex, hy += ey;
  hx = std::clamp(hx, -127, 127);
  hy = std::clamp(hy, -127, 127);
  vector[0] = static_cast<int8_t>(hx);
  vector[1] = static_cast<int8_t>(hy);
  // The shift rounds down for negative values too: bx = -3 and ex = 1 give hx = -5, so ix is x - 3
  // and the blocks at x - 3 and x - 2 are averaged. These are the best block and its neighbour,
  // both already found to lie inside the reference.
  const int64_t ix = x + (hx >> 1), iy = y + (hy >> 1);
  const bool halfX = (hx & 1) != 0, halfY = (hy & 1) != 0;
  if (!halfX && !halfY) {
    copyFrom(ix, iy, matched);
    return;
  }
  const Picture a = View(reference, ix, iy, 16, 16);
  if (halfX && halfY) {
    BlockBuffer across, down;
    Picture pa = across.Describe(picture, 16, 16), pd = down.Describe(picture, 16, 16);
    AveragePictures(pa, a, View(reference, ix + 1, iy, 16, 16));
    AveragePictures(pd, View(reference, ix, iy + 1, 16, 16), View(reference, ix + 1, iy + 1, 16, 16));
    AveragePictures(matched, pa, pd);
  } else {
    AveragePictures(matched, a, View(reference, ix + (halfX ? 1 : 0), iy + (halfY ? 1 : 0), 16, 16));
  }
}

// Rewrites picture in place, macroblock by macroblock. That works because a search reads only its
// own block of the picture, which is rewritten afterwards; the references must therefore be
// separate pictures. Returns 1 with picture untouched when the sizes do not fit info_.
int32_t MGLImageEncoder::AnalyzeMotion(Picture &picture, const Picture &first, uint32_t *measure, const Picture *second,
                                       float *meanError) {
  if (!Comparable(picture, first) || picture.info.width != static_cast<uint32_t>(info_.width) ||
      picture.info.height != OLBLineCount(info_.height)) {
    return 1;
  }
  // Two references only for 32-bit pictures: the averaged prediction needs whole pixels.
  if (second != nullptr && (!Comparable(picture, *second) || picture.info.depth != 32)) second = nullptr;
  Picture current = picture, one = first, two = second != nullptr ? *second : Picture{};
  if (info_.height < 0) {
    for (Picture *p : {&current, &one, &two}) {
      if (p->pixels == nullptr) continue;
      p->pixels += static_cast<int64_t>(p->info.pitchLine) * (static_cast<int64_t>(p->info.height) - 1);
      p->info.pitchLine = -p->info.pitchLine;
    }
  }
  // Rounded up: a width of 100 gives 7 columns, the last one 4 pixels wide.
  const uint32_t across = (current.info.width + 15) / 16, down = (current.info.height + 15) / 16;
  referenceCount_ = second != nullptr ? 2 : 1;
  uint32_t result = 0;
  intraCount_ = 0;
  largestError_ = 0.0f;
  double errorSum = 0.0;
  modes_.assign(size_t{across} * down, 0);
  // Four bytes for each macroblock: x and y for the first reference, then x and y for the second.
  motion_.assign(4 * size_t{across} * down, 0);
  for (uint32_t my = 0; my < down; ++my) {
    for (uint32_t mx = 0; mx < across; ++mx) {
      const int32_t x = int32_t(16 * mx), y = int32_t(16 * my);
      const uint32_t w = std::min<uint32_t>(16, current.info.width - x), h = std::min<uint32_t>(16, current.info.height - y);
      Picture block = View(current, x, y, w, h);
      const double n = double(w) * h;
      BlockBuffer b1, b2, ba;
      Picture p1 = b1.Describe(current, 16, 16);
      int8_t v1[2], v2[2] = {0, 0};
      SearchMotionVector(p1, one, current, x, y, v1);
      const uint64_t spread = Deviations(block, nullptr);
      const uint64_t e1 = MeasureBlockVariance(block, p1);
      const uint32_t sad1 = MeasureBlockDifference(block, p1);
      double error = std::sqrt(double(e1) / n);
      uint8_t mode;
      Picture prediction = p1;
      if (second == nullptr) {
        // Mode 0 does without prediction, mode 1 uses the first reference. Prediction is given up
        // above 0x180000, a mean square of 2048 over the 768 samples of a full block, or already
        // above 0xC0000 when it does no better than the block's own mean. The limits are totals,
        // so smaller edge blocks reach them less easily.
        mode = (e1 > 0x180000 || (e1 >= spread && e1 > 0xC0000)) ? 0 : 1;
      } else {
        Picture p2 = b2.Describe(current, 16, 16);
        SearchMotionVector(p2, two, current, x, y, v2);
        const uint64_t e2 = MeasureBlockVariance(block, p2);
        const uint32_t sad2 = MeasureBlockDifference(block, p2);
        error = (error + std::sqrt(double(e2) / n)) / 2.0;
        bool averaged = false;
        // A macroblock cut by the picture's edge is matched and averaged over its visible part.
        Picture pa = ba.Describe(current, w, h);
        if (p1.info.width == w && p1.info.height == h && p2.info.width == w && p2.info.height == h) {
          AveragePictures(pa, p1, p2);
          const uint64_t ea = MeasureBlockVariance(block, pa);
          const uint32_t sada = MeasureBlockDifference(block, pa);
          // The average must be no worse than either reference, and the second more than three
          // times as close as the first: sad1 = 3100, sad2 = 1000 and sada = 900 can pass, while
          // sad1 = 3000 falls to mode 0xFF, the second reference alone. Mode 0 does not occur with
          // two references.
          averaged = ea <= 0x180000 && sada <= sad1 && sada <= sad2 && !(ea >= spread && ea > 0xC0000) &&
                     uint64_t{3} * sad2 < sad1;
        }
        if (averaged) {
          mode = 2;
          prediction = pa;
        } else if (sad1 > sad2) {
          mode = 0xFF;
          prediction = p2;
        } else {
          mode = 1;
        }
      }
      if (mode == 0) {
        for (uint32_t r = 0; r < h; ++r) {
          uint8_t *p = At(block, 0, r);
          for (uint32_t c = 0; c < w; ++c, p += block.info.pitchPixel) {
            // Halving brings the samples to 0..127, within the range of the halved differences.
            for (uint32_t k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] >> 1);
          }
        }
        ++intraCount_;
      } else {
        if (mode == 1) v2[0] = v2[1] = 0;
        if (mode == 0xFF) v1[0] = v1[1] = 0;
        result = std::max(result, MakeDifferencePicture(block, prediction));
      }
      const size_t i = size_t{my} * across + mx;
      modes_[i] = mode;
      motion_[4 * i] = v1[0];
      motion_[4 * i + 1] = v1[1];
      motion_[4 * i + 2] = v2[0];
      motion_[4 * i + 3] = v2[1];
      largestError_ = std::max(largestError_, static_cast<float>(error));
      errorSum += error;
    }
  }
  // Differences to the left neighbour, then to the row above, from the far end back.
  int8_t *v = motion_.data();
  // Going from the right leaves each left neighbour unchanged until it has been used: 6, 10, 10
  // becomes 6, 4, 0, where going from the left would give 6, 4, 6. The guard also keeps across - 1
  // from wrapping when there are no columns.
  if (across >= 2) {
    for (uint32_t my = 0; my < down; ++my) {
      for (uint32_t mx = across - 1; mx >= 1; --mx) {
        for (uint32_t k = 0; k < 4; ++k) {
          int8_t &b = v[4 * (size_t{my} * across + mx) + k];
          b = static_cast<int8_t>(static_cast<uint8_t>(b - v[4 * (size_t{my} * across + mx - 1) + k]));
        }
      }
    }
  }
  if (down >= 2) {
    for (uint32_t my = down - 1; my >= 1; --my) {
      for (size_t i = 4 * size_t{my} * across; i < 4 * size_t{my + 1} * across; ++i) {
        // Wraps modulo 256, which an addition modulo 256 undoes: 70 - (-70) = 140 is stored as
        // -116, and -116 + (-70) = -186 is 70 again.
        v[i] = static_cast<int8_t>(static_cast<uint8_t>(v[i] - v[i - 4 * size_t{across}]));
      }
    }
  }
  motionCount_ = across * down;
  // The added 1 keeps the divisor above zero when no macroblock is predicted: 10 macroblocks, 4 of
  // them in mode 0, divide by 7.
  meanError_ = static_cast<float>(errorSum / (double(motionCount_) - intraCount_ + 1.0));
  // With nothing predicted, the measure is set above any that MakeDifferencePicture returns; the
  // writer compares it with its key frame threshold.
  if (intraCount_ == motionCount_) result = kNoMatch;
  if (measure != nullptr) *measure = result;
  if (meanError != nullptr) *meanError = meanError_;
  return 0;
}

}  // namespace OLBIN
