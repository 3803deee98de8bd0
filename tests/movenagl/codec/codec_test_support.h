// Helpers of the codec tests: coding one frame into bytes and reading it back, and signals
// and pictures to code.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <vector>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "tests/media/media_test_support.h"

namespace codec_test {

using media_test::Bytes;

// Runs `write` on a fresh encoding bit stream and returns what reached the output.
inline Bytes Encode(const std::function<int32_t(OLBIN::MGLEncodeBitStream &)> &write, int32_t *result = nullptr) {
  media_test::CollectingStream out;
  OLBIN::MGLEncodeBitStream bits(65536);
  bits.AttachOutputStream(&out);
  const int32_t r = write(bits);
  if (result != nullptr) *result = r;
  return out.bytes;
}

// A decoding bit stream over bytes (kept alive by the returned holder).
struct Decoding {
  explicit Decoding(Bytes data, uint64_t piece = UINT64_MAX) : source(std::move(data), piece), bits(&source, 16384) {}
  media_test::PieceStream source;
  OLBIN::MGLDecodeBitStream bits;
};

inline double SignalToNoise(const std::vector<int16_t> &reference, const std::vector<int16_t> &decoded) {
  double signal = 0.0, noise = 0.0;
  for (size_t i = 0; i < reference.size(); ++i) {
    signal += double(reference[i]) * reference[i];
    const double d = double(reference[i]) - decoded[i];
    noise += d * d;
  }
  return noise == 0.0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

}  // namespace codec_test

#include <random>

#include "common/movenagl/image/mgl_image_types.h"

namespace codec_test {

// A picture in memory with its description; lines are `pitch` bytes apart.
struct TestPicture {
  MovenaGL::MGLImageBufferInfo info{};
  std::vector<uint8_t> bytes;
  uint8_t *data() { return bytes.data(); }
  uint8_t *Pixel(uint32_t x, uint32_t y) { return bytes.data() + size_t(info.pitchLine) * y + size_t(info.pitchPixel) * x; }
};

inline TestPicture MakePicture(uint32_t format, uint32_t depth, uint32_t width, uint32_t height, uint32_t padding = 0) {
  TestPicture p;
  const uint32_t bytes = (depth + 7) / 8;
  p.info.format = format;
  p.info.depth = depth;
  p.info.width = width;
  p.info.height = height;
  p.info.pitchPixel = static_cast<int32_t>(bytes);
  p.info.pitchLine = static_cast<int32_t>(width * bytes + padding);
  p.bytes.assign(size_t(p.info.pitchLine) * height, 0);
  return p;
}

// Shading, flat areas, an edged shape and some noise, in every byte of every pixel (within
// the depth's meaningful bits).
inline void FillPhotoLike(TestPicture &p, uint32_t seed, double noiseSigma = 4.0) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, noiseSigma);
  const uint32_t w = p.info.width, h = p.info.height;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      double base[4];
      for (int k = 0; k < 4; ++k) base[k] = 40.0 + 160.0 * (k == 0 ? x : k == 1 ? y : (x + y) / 2.0) / std::max(1u, std::max(w, h));
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      if (dx * dx + dy * dy < (w * h) / 16.0) base[0] = 150, base[1] = 170, base[2] = 205;
      if (x > w * 3 / 4 && y < h / 3) base[0] = base[1] = base[2] = 20;
      base[3] = x < w / 2 ? 255 : 128 + (y % 64);
      uint8_t v[4];
      for (int k = 0; k < 4; ++k) v[k] = static_cast<uint8_t>(std::clamp(std::lround(base[k] + (k < 3 ? noise(rng) : 0.0)), 0L, 255L));
      uint8_t *d = p.Pixel(x, y);
      switch (p.info.depth) {
        case 8: d[0] = v[1]; break;
        case 16: {
          const uint16_t word = static_cast<uint16_t>((v[0] >> 3) | (v[1] >> 3) << 5 | (v[2] >> 3) << 10);
          std::memcpy(d, &word, 2);
          break;
        }
        case 24: std::memcpy(d, v, 3); break;
        default:
          std::memcpy(d, v, 4);
          if ((p.info.format & MovenaGL::formatFlagAlpha) == 0) d[3] = 255;
      }
    }
  }
}

// The visible pixels of two pictures of one size and depth are equal.
inline bool SamePixels(TestPicture &a, TestPicture &b) {
  const size_t bytes = (a.info.depth + 7) / 8 * size_t(a.info.width);
  for (uint32_t y = 0; y < a.info.height; ++y) {
    if (std::memcmp(a.Pixel(0, y), b.Pixel(0, y), bytes) != 0) return false;
  }
  return true;
}

// PSNR over bytes 0-2 of 24- or 32-bit pictures.
inline double PeakSignalToNoise(TestPicture &a, TestPicture &b) {
  double sum = 0.0;
  size_t count = 0;
  for (uint32_t y = 0; y < a.info.height; ++y) {
    for (uint32_t x = 0; x < a.info.width; ++x) {
      for (int k = 0; k < 3; ++k) {
        const double d = double(a.Pixel(x, y)[k]) - b.Pixel(x, y)[k];
        sum += d * d;
        ++count;
      }
    }
  }
  return sum == 0.0 ? 200.0 : 10.0 * std::log10(255.0 * 255.0 * count / sum);
}

}  // namespace codec_test
