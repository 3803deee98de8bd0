// The ZPH decoder's sub-block loops: each vector form against the scalar one on the same
// inputs, bit for bit, at lengths around the vector width and with the values at the ends of
// the sample range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/movenagl/codec/zph_sample_kernels.h"

namespace {

// Random values between the ends of the sample range and the edge cases of rounding.
std::vector<float> Values(std::mt19937 &random, uint32_t count) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const float edges[] = {32767.5f, -32768.5f, 32767.498f, -32768.498f, 32768.0f, -32769.0f, 2.5f, -2.5f, 0.5f, -0.5f,
                         0.49999997f, -0.49999997f, 0.0f, -0.0f, 1e-30f, -1e-30f, 1e10f, -1e10f, kInfinity, -kInfinity,
                         std::numeric_limits<float>::quiet_NaN()};
  std::uniform_real_distribution<float> wide(-40000.0f, 40000.0f);
  std::vector<float> v(count);
  for (uint32_t i = 0; i < count; ++i) v[i] = (random() % 3 == 0) ? edges[random() % std::size(edges)] : wide(random);
  return v;
}

TEST(ZPHSampleKernels, RoundedSamplesMatchTheScalarForm) {
  std::mt19937 random(21);
  for (uint32_t count : {0u, 1u, 3u, 4u, 7u, 8u, 9u, 17u, 1024u}) {
    for (int trial = 0; trial < 20; ++trial) {
      const std::vector<float> left = Values(random, count), right = Values(random, count);
      for (size_t step : {size_t{1}, size_t{2}, size_t{3}}) {
        std::vector<int16_t> vector(count * step + 1, 0x5A5A), scalar(count * step + 1, 0x5A5A);
        OLBIN::RoundToSamples(left.data(), count, vector.data(), step);
        OLBIN::RoundToSamplesScalar(left.data(), count, scalar.data(), step);
        ASSERT_EQ(vector, scalar) << "count " << count << " step " << step << " trial " << trial;
      }
      std::vector<int16_t> pairs(2 * count + 1, 0x5A5A), scalar(2 * count + 1, 0x5A5A);
      OLBIN::RoundToSamplePairs(left.data(), right.data(), count, pairs.data());
      OLBIN::RoundToSamplesScalar(left.data(), count, scalar.data(), 2);
      OLBIN::RoundToSamplesScalar(right.data(), count, scalar.data() + 1, 2);
      ASSERT_EQ(pairs, scalar) << "pairs, count " << count << " trial " << trial;
    }
  }
  // The rule itself at its ends: halves away from zero, saturation, NaN to 0.
  const float in[] = {2.5f, -2.5f, 32767.5f, -32768.5f, 1e10f, std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.49999997f};
  const int16_t expected[] = {3, -3, 32767, -32768, 32767, 0, 0, 0};
  int16_t out[8];
  OLBIN::RoundToSamples(in, 8, out, 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], expected[i]) << "value " << in[i];
}

// Values and weights at the ends of their ranges, scales from a weight code's extremes: both
// forms, all positions, bit for bit.
TEST(ZPHSampleKernels, DequantisedValuesMatchTheScalarForm) {
  std::mt19937 random(23);
  for (uint32_t count : {0u, 1u, 3u, 4u, 5u, 8u, 13u, 512u}) {
    for (int trial = 0; trial < 12; ++trial) {
      std::vector<int16_t> in(count + 1);
      std::vector<float> w(2 * count + 2);
      for (int16_t &v : in) v = (random() % 4 == 0) ? static_cast<int16_t>((random() & 1) ? 32767 : -32768) : static_cast<int16_t>(random());
      for (float &v : w) v = (random() % 8 == 0) ? std::numeric_limits<float>::infinity() : 1.0f / (0.01f + static_cast<float>(random() % 100000) / 997.0f);
      const double scale = std::sqrt(2.0 / 1024) * static_cast<double>(random() % 65536);
      std::vector<float> vector(2 * count + 1, 7.0f), scalar(2 * count + 1, 7.0f);
      OLBIN::ScaleZPHValues(in.data(), w.data(), scale, count, vector.data());
      OLBIN::ScaleZPHValuesScalar(in.data(), w.data(), scale, count, scalar.data());
      ASSERT_EQ(0, std::memcmp(vector.data(), scalar.data(), vector.size() * sizeof(float))) << "all, count " << count << " trial " << trial;
      std::fill(vector.begin(), vector.end(), 7.0f);
      std::fill(scalar.begin(), scalar.end(), 7.0f);
      OLBIN::ScaleZPHOddValues(in.data(), w.data(), scale, count, vector.data());
      OLBIN::ScaleZPHOddValuesScalar(in.data(), w.data(), scale, count, scalar.data());
      ASSERT_EQ(0, std::memcmp(vector.data(), scalar.data(), vector.size() * sizeof(float))) << "odd, count " << count << " trial " << trial;
    }
  }
}

TEST(ZPHSampleKernels, RotatedPairsMatchTheScalarForm) {
  std::mt19937 random(22);
  for (uint32_t count : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 13u, 512u}) {
    for (int32_t even = -4; even <= 4; ++even) {
      for (int32_t odd = -4; odd <= 4; ++odd) {
        std::vector<float> x = Values(random, count), y = Values(random, count);
        // Zeros of both signs show whether a lane left alone kept its value exactly.
        for (uint32_t i = 0; i < count; i += 5) y[i] = (i & 2) ? -0.0f : 0.0f;
        if (count == 0) x = y = {0.0f};  // one value left alone, so that the buffers exist
        std::vector<float> vx = x, vy = y;
        OLBIN::RotateZPHPairs(vx.data(), vy.data(), count, even, odd);
        OLBIN::RotateZPHPairsScalar(x.data(), y.data(), count, even, odd);
        ASSERT_EQ(0, std::memcmp(vx.data(), x.data(), count * sizeof(float))) << "x, count " << count << " angles " << even << ", " << odd;
        ASSERT_EQ(0, std::memcmp(vy.data(), y.data(), count * sizeof(float))) << "y, count " << count << " angles " << even << ", " << odd;
      }
    }
  }
}

}  // namespace
