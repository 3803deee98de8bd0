/*
 * Builds test content by formula plus seeded noise, so that equal arguments give equal content on
 * every run of a build. MakePicture computes each pixel from its position alone and then adds
 * noise; MakeMusic does the same for each moment in time. Neither keeps state between calls.
 */
#include "bench_content.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace codec_bench {

// noiseSigma must be above zero, as std::normal_distribution requires.
Picture MakePicture(uint32_t width, uint32_t height, bool alpha, double noiseSigma) {
  Picture p{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0.0, noiseSigma);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      double c[3] = {30.0 + 180.0 * x / width, 40.0 + 160.0 * y / height, 60.0 + 120.0 * (x + y) / (width + height)};
      const double dx = x - width * 0.4, dy = y - height * 0.5;
      if (dx * dx + dy * dy < height * height / 9.0) c[0] = 150, c[1] = 170, c[2] = 205;  // an edged shape
      if (x > width * 3 / 4 && y < height / 3) c[0] = c[1] = c[2] = 235;                  // a flat area
      // Only the left half is noisy. The flat area lies in the right half, so its pixels stay
      // exactly 235.
      const bool noisy = x < width / 2;
      uint8_t *d = p.pixels.data() + (size_t{y} * width + x) * 4;
      for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::clamp(std::lround(c[k] + (noisy ? noise(rng) : 0.0)), 0L, 255L));
      // At 1080 rows, the right two thirds of row 540 get alpha 127.
      d[3] = alpha ? uint8_t(x < width / 3 ? 255 : (y * 255) / height) : 255;
    }
  }
  return p;
}

std::vector<int16_t> MakeMusic(uint32_t seconds, uint32_t rate) {
  const uint32_t count = seconds * rate;
  std::vector<int16_t> pcm(2 * size_t{count});
  std::mt19937 rng(9);
  std::normal_distribution<double> noise(0.0, 120.0);
  const double chords[4][3] = {{261.63, 329.63, 392.0}, {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {196.0, 246.94, 293.66}};
  for (uint32_t i = 0; i < count; ++i) {
    const double t = double(i) / rate;
    // Each chord lasts two seconds, so the four repeat every eight.
    const auto &chord = chords[(i / (rate * 2)) % 4];
    const double beat = std::fmod(t, 0.5);
    // Falls from 1.0 at each half-second beat to about 0.335 just before the next.
    const double envelope = 0.3 + 0.7 * std::exp(-beat * 6.0);
    double left = 0.0, right = 0.0;
    for (int n = 0; n < 3; ++n) {
      for (int h = 1; h <= 4; ++h) {
        const double v = std::sin(2.0 * std::numbers::pi * chord[n] * h * t) / h;
        left += v * (n == 0 ? 1.0 : 0.6);
        right += v * (n == 2 ? 1.0 : 0.6);
      }
    }
    pcm[2 * size_t{i}] = int16_t(std::clamp(left * 2600.0 * envelope + noise(rng), -32768.0, 32767.0));
    pcm[2 * size_t{i} + 1] = int16_t(std::clamp(right * 2600.0 * envelope + noise(rng), -32768.0, 32767.0));
  }
  return pcm;
}

}  // namespace codec_bench
