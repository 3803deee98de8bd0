// The ZPH decoder's sub-block loops: each vector form against the scalar one on the same
// inputs, bit for bit, at lengths around the vector width and with the values at the ends of
// the sample range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include <SDL3/SDL_cpuinfo.h>

#include "common/movenagl/codec/zph_sample_kernels.h"

namespace {

// The forms of a kernel chosen at run time: the chosen one, SSE2 always, AVX2 where the
// processor has it.
template <class Form>
std::vector<std::pair<const char *, Form>> FormsOf(Form chosen, Form narrow, Form wide) {
  std::vector<std::pair<const char *, Form>> forms = {{"chosen", chosen}, {"SSE2", narrow}};
  if (SDL_HasAVX2()) forms.push_back({"AVX2", wide});
  return forms;
}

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

// The first position where two runs of floats differ bit for bit, or -1. Which of two NaNs a
// sum passes on depends on the compiler's operand order, so any two NaNs count as equal here
// (decoded values are always finite).
long FirstDifference(const std::vector<float> &a, const std::vector<float> &b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
  }
  return -1;
}

TEST(ZPHSampleKernels, RoundedSamplesMatchTheScalarForm) {
  std::mt19937 random(21);
  for (uint32_t count : {0u, 1u, 3u, 4u, 7u, 8u, 9u, 15u, 17u, 1024u}) {
    for (int trial = 0; trial < 20; ++trial) {
      const std::vector<float> left = Values(random, count), right = Values(random, count);
      for (size_t step : {size_t{1}, size_t{2}, size_t{3}}) {
        std::vector<int16_t> vector(count * step + 1, 0x5A5A), scalar(count * step + 1, 0x5A5A);
        OLBIN::RoundToSamples(left.data(), count, vector.data(), step);
        OLBIN::RoundToSamplesScalar(left.data(), count, scalar.data(), step);
        ASSERT_EQ(vector, scalar) << "count " << count << " step " << step << " trial " << trial;
      }
      std::vector<int16_t> scalar(2 * count + 1, 0x5A5A);
      OLBIN::RoundToSamplesScalar(left.data(), count, scalar.data(), 2);
      OLBIN::RoundToSamplesScalar(right.data(), count, scalar.data() + 1, 2);
      for (const auto &[name, form] : FormsOf(&OLBIN::RoundToSamplePairs, &OLBIN::RoundToSamplePairsSSE2, &OLBIN::RoundToSamplePairsAVX2)) {
        std::vector<int16_t> pairs(2 * count + 1, 0x5A5A);
        form(left.data(), right.data(), count, pairs.data());
        ASSERT_EQ(pairs, scalar) << name << " pairs, count " << count << " trial " << trial;
      }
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

// A pair's two channels dequantised with one curve and turned in one pass, against dequantising
// each channel and then turning them: every angle pair, both forms, lengths around the vector
// width, values and weights at their ends.
TEST(ZPHSampleKernels, DequantisedPairsMatchDequantisingThenTurning) {
  std::mt19937 random(26);
  for (uint32_t count : {0u, 1u, 3u, 4u, 5u, 8u, 13u, 512u}) {
    std::vector<int16_t> first(count + 1), second(count + 1);
    std::vector<float> w(2 * count + 2);
    for (auto *in : {&first, &second}) {
      for (int16_t &v : *in) v = (random() % 4 == 0) ? static_cast<int16_t>((random() & 1) ? 32767 : -32768) : static_cast<int16_t>(random() % 601) - 300;
    }
    for (float &v : w) v = (random() % 16 == 0) ? 1e30f : 1.0f / (0.01f + static_cast<float>(random() % 100000) / 997.0f);
    const double scale = std::sqrt(2.0 / 1024) * static_cast<double>(1 + random() % 65535);
    const auto all = FormsOf(&OLBIN::ScaleZPHPairValues, &OLBIN::ScaleZPHPairValuesSSE2, &OLBIN::ScaleZPHPairValuesAVX2);
    const auto odds = FormsOf(&OLBIN::ScaleZPHOddPairValues, &OLBIN::ScaleZPHOddPairValuesSSE2, &OLBIN::ScaleZPHOddPairValuesAVX2);
    for (int32_t even = -4; even <= 4; ++even) {
      for (int32_t odd = -4; odd <= 4; ++odd) {
        std::vector<float> plainX(2 * count + 1, 7.0f), plainY = plainX;
        OLBIN::ScaleZPHValuesScalar(first.data(), w.data(), scale, count, plainX.data());
        OLBIN::ScaleZPHValuesScalar(second.data(), w.data(), scale, count, plainY.data());
        OLBIN::RotateZPHPairsScalar(plainX.data(), plainY.data(), count, even, odd);
        for (const auto &[name, form] : all) {
          std::vector<float> fastX(2 * count + 1, 7.0f), fastY = fastX;
          form(first.data(), second.data(), w.data(), scale, count, even, odd, fastX.data(), fastY.data());
          ASSERT_EQ(FirstDifference(fastX, plainX), -1) << name << " x, count " << count << " angles " << even << ", " << odd;
          ASSERT_EQ(FirstDifference(fastY, plainY), -1) << name << " y, count " << count << " angles " << even << ", " << odd;
        }
      }
      // The odd-only records turn all positions by one angle; their even positions stay +0.
      std::vector<float> plainX(2 * count + 1, 7.0f), plainY = plainX;
      OLBIN::ScaleZPHOddValuesScalar(first.data(), w.data(), scale, count, plainX.data());
      OLBIN::ScaleZPHOddValuesScalar(second.data(), w.data(), scale, count, plainY.data());
      OLBIN::RotateZPHPairsScalar(plainX.data(), plainY.data(), 2 * count, even, even);
      for (const auto &[name, form] : odds) {
        std::vector<float> fastX(2 * count + 1, 7.0f), fastY = fastX;
        form(first.data(), second.data(), w.data(), scale, count, even, fastX.data(), fastY.data());
        ASSERT_EQ(FirstDifference(fastX, plainX), -1) << name << " odd x, count " << count << " angle " << even;
        ASSERT_EQ(FirstDifference(fastY, plainY), -1) << name << " odd y, count " << count << " angle " << even;
      }
    }
  }
}

// The cascade's inverse with its first level four chains at a time against the media form,
// bit for bit: every degree it runs on and the ones it leaves alone, with its own table and
// with tables of fewer rows (which cut the cascade short).
TEST(ZPHSampleKernels, CascadeInverseMatchesTheMediaForm) {
  std::mt19937 random(24);
  for (uint32_t degree = 3; degree <= 13; ++degree) {
    for (uint32_t tableDegree : {std::min(degree, 12u), 7u, 5u, 1u}) {
      const OLBIN::RotationTable &table = *OLBIN::GetRotationTable(tableDegree);
      const std::vector<float> input = Values(random, 1u << degree);
      std::vector<float> fast = input, plain = input;
      OLBIN::RotateZPHCascadeInverse(fast.data(), table, degree);
      OLBIN::RotateInverse(plain.data(), table, degree);
      ASSERT_EQ(FirstDifference(fast, plain), -1) << "degree " << degree << " table " << tableDegree;
    }
  }
}

// The lapped step's pairing, the sums with the overlap and the new overlap, at lengths around
// the vector width.
TEST(ZPHSampleKernels, OverlappedPairsMatchTheScalarForm) {
  std::mt19937 random(25);
  for (uint32_t n : {0u, 2u, 6u, 8u, 10u, 16u, 22u, 24u, 30u, 32u, 1024u}) {
    for (int trial = 0; trial < 10; ++trial) {
      const std::vector<float> block = Values(random, n + 1), overlap = Values(random, n + 1);
      std::vector<float> plainOverlap = overlap, plainT(n + 1, 7.0f);
      OLBIN::OverlapZPHPairsScalar(block.data(), plainOverlap.data(), plainT.data(), n);
      for (const auto &[name, form] : FormsOf(&OLBIN::OverlapZPHPairs, &OLBIN::OverlapZPHPairsSSE2, &OLBIN::OverlapZPHPairsAVX2)) {
        std::vector<float> fastOverlap = overlap, fastT(n + 1, 7.0f);
        form(block.data(), fastOverlap.data(), fastT.data(), n);
        ASSERT_EQ(FirstDifference(fastT, plainT), -1) << name << " t, n " << n << " trial " << trial;
        ASSERT_EQ(FirstDifference(fastOverlap, plainOverlap), -1) << name << " overlap, n " << n << " trial " << trial;
      }
    }
  }
}

// Coded byte halves to values in run order: tiles of eight runs and the runs left over, run
// lengths with and without whole tiles, random bytes in both halves.
TEST(ZPHSampleKernels, UnfoldedRunsMatchTheScalarForm) {
  std::mt19937 random(26);
  for (uint64_t runs : {1u, 3u, 7u, 8u, 9u, 16u, 22u, 44u}) {
    for (uint64_t runLength : {8u, 12u, 16u, 24u, 32u, 2048u}) {
      const uint64_t count = runs * runLength;
      std::vector<uint8_t> bytes(2 * count);
      for (uint8_t &b : bytes) b = static_cast<uint8_t>(random());
      std::vector<int16_t> plain(count + 1, 0x5A5A);
      OLBIN::UnfoldZPHRunsScalar(bytes.data(), bytes.data() + count, runs, runLength, plain.data());
      for (const auto &[name, form] : FormsOf(&OLBIN::UnfoldZPHRuns, &OLBIN::UnfoldZPHRunsSSE2, &OLBIN::UnfoldZPHRunsAVX2)) {
        std::vector<int16_t> fast(count + 1, 0x5A5A);
        form(bytes.data(), bytes.data() + count, runs, runLength, fast.data());
        ASSERT_EQ(fast, plain) << name << " runs " << runs << " length " << runLength;
      }
    }
  }
}

}  // namespace
