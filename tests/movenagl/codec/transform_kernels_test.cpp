// The codecs' transforms: scale of the float DCT, the integer inverses against the float
// forward transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "common/movenagl/codec/transform_kernels.h"

#include <SDL3/SDL_cpuinfo.h>

namespace {

TEST(TransformKernels, ConstantBlockHasOnlyItsDC) {
  for (float v : {1.0f, 100.0f, 255.0f, -128.0f}) {
    float block[64];
    std::fill(std::begin(block), std::end(block), v);
    OLBIN::ForwardDCT8x8(block);
    EXPECT_NEAR(block[0], 16 * v, 1e-3 * std::fabs(v) + 1e-3);
    for (int i = 1; i < 64; ++i) EXPECT_NEAR(block[i], 0.0f, 1e-3 * std::fabs(v) + 1e-3) << i;
    int16_t coefficients[64] = {static_cast<int16_t>(std::lround(4 * v))};
    OLBIN::InverseDCT8x8(coefficients);
    for (int16_t c : coefficients) EXPECT_NEAR(c, v, 1.0);
  }
}

TEST(TransformKernels, ForwardThenInverseGivesHalfTheLengthTimesTheInput) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
  for (uint32_t degree = 2; degree <= 12; ++degree) {
    const size_t n = size_t{1} << degree;
    std::vector<float> input(n), source(n), coefficients(n), scratch(n), output(n);
    for (float &x : input) x = dist(rng);
    source = input;
    OLBIN::ForwardDCT(coefficients.data(), 1, source.data(), scratch.data(), degree);
    // X[0] is half the sum; X[1] the first cosine sum.
    double sum = 0.0, first = 0.0;
    for (size_t i = 0; i < n; ++i) {
      sum += input[i];
      first += input[i] * std::cos(M_PI * (2.0 * i + 1.0) / (2.0 * n));
    }
    EXPECT_NEAR(coefficients[0], sum / 2, 1e-3 * n * 10) << degree;
    EXPECT_NEAR(coefficients[1], first, 1e-3 * n * 10) << degree;
    OLBIN::InverseDCT(output.data(), coefficients.data(), 1, scratch.data(), degree);
    double worst = 0.0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(output[i] - input[i] * n / 2.0) / (n / 2.0));
    EXPECT_LT(worst, 0.05) << "degree " << degree;
  }
}

// Blocks of a picture through the float lapped transform (times 2/8, rounded) and the
// integer inverse: each output rebuilds the block one up and one left. The inverse halves
// every pair with an arithmetic shift, so each coefficient comes back up to a unit low; the
// block's first pixel, where every basis function is positive, collects that bias.
TEST(TransformKernels, IntegerInverseLappedTransformRebuildsThePreviousBlock) {
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> dist(-3, 3);
  const int blocks = 4;
  std::vector<float> picture(64 * blocks * blocks);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = float(60 + (i % 32) * 3 + (i / 32) * 2 + dist(rng));
  std::vector<float> rowCarry(64), columnCarry(64 * blocks);
  std::vector<int16_t> rowState(64), columnState(64 * blocks);
  int worst = 0, worstFirst = 0;
  for (int by = 0; by < blocks; ++by) {
    std::fill(rowCarry.begin(), rowCarry.end(), 0.0f);
    std::fill(rowState.begin(), rowState.end(), 0);
    for (int bx = 0; bx < blocks; ++bx) {
      float block[64];
      for (int i = 0; i < 64; ++i) block[i] = picture[(by * 8 + i / 8) * 8 * blocks + bx * 8 + i % 8];
      OLBIN::ForwardLOT8x8(block, rowCarry.data(), columnCarry.data() + 64 * bx);
      int16_t coefficients[64];
      for (int i = 0; i < 64; ++i) coefficients[i] = static_cast<int16_t>(std::lround(block[i] * 0.25f));
      OLBIN::InverseLOT8x8(coefficients, rowState.data(), columnState.data() + 64 * bx);
      if (bx == 0 || by == 0) continue;
      for (int i = 0; i < 64; ++i) {
        const float expected = picture[((by - 1) * 8 + i / 8) * 8 * blocks + (bx - 1) * 8 + i % 8];
        const int error = std::abs(int(coefficients[i]) - int(expected));
        int &bound = i == 0 ? worstFirst : worst;
        bound = std::max(bound, error);
      }
    }
  }
  EXPECT_LE(worst, 4);
  EXPECT_LE(worstFirst, 16);
}

}  // namespace

namespace {

// The vector inverse DCT against the scalar one on the same blocks: sparse and dense blocks,
// the 16-bit extremes (whose sums wrap in 32 bits) and all-zero rows and columns.
TEST(TransformKernels, VectorIntegerInverseDCTMatchesTheScalarForm) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 4000; ++trial) {
    int16_t block[64] = {};
    const int kind = trial % 5;
    for (int i = 0; i < 64; ++i) {
      switch (kind) {
        case 0: block[i] = i < 6 ? static_cast<int16_t>(random() % 2001) - 1000 : 0; break;  // a few low frequencies
        case 1: block[i] = static_cast<int16_t>(random()); break;                                // anything
        case 2: block[i] = (random() & 1) ? 32767 : -32768; break;                             // extremes
        case 3: block[i] = (i / 8) % 3 == 0 ? static_cast<int16_t>(random() % 512) - 256 : 0; break;  // zero rows
        default: block[i] = i % 8 == 2 ? static_cast<int16_t>(random() % 4096) - 2048 : 0;  // one column
      }
    }
    int16_t scalar[64];
    std::memcpy(scalar, block, sizeof block);
    OLBIN::InverseDCT8x8Scalar(scalar);
    // The chosen form, then each vector form alone (AVX2 where the processor has it).
    struct Form {
      const char *name;
      void (*transform)(int16_t *);
      bool available;
    };
    const Form forms[] = {
        {"chosen", &OLBIN::InverseDCT8x8, true},
#if defined(__SSE2__)
        {"SSE2", &OLBIN::InverseDCT8x8SSE2, true},
        {"AVX2", &OLBIN::InverseDCT8x8AVX2, SDL_HasAVX2()},
#endif
    };
    for (const Form &form : forms) {
      if (!form.available) continue;
      int16_t vector[64];
      std::memcpy(vector, block, sizeof block);
      form.transform(vector);
      ASSERT_EQ(0, std::memcmp(vector, scalar, sizeof block)) << form.name << ", trial " << trial;
    }
  }
}

// The corner form on blocks whose coefficients lie in the top-left 4 x 4: each position of
// the corner alone, sparse and full corners, and the 16-bit extremes, whose sums wrap.
TEST(TransformKernels, CornerInverseDCTMatchesTheScalarForm) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 4016; ++trial) {
    int16_t block[64] = {};
    for (int v = 0; v < 4; ++v) {
      for (int k = 0; k < 4; ++k) {
        int16_t &c = block[8 * v + k];
        if (trial < 16) {
          c = 8 * v + k == trial ? static_cast<int16_t>(-977 + 131 * trial) : 0;  // one position alone
        } else if (trial % 3 == 0) {
          c = (random() & 1) ? 32767 : -32768;
        } else if (trial % 3 == 1) {
          c = static_cast<int16_t>(random());
        } else {
          c = random() % 4 == 0 ? static_cast<int16_t>(random() % 2001) - 1000 : 0;
        }
      }
    }
    int16_t scalar[64];
    std::memcpy(scalar, block, sizeof block);
    OLBIN::InverseDCT8x8Scalar(scalar);
    // The chosen form, then each vector form alone (AVX2 where the processor has it).
    struct Form {
      const char *name;
      void (*transform)(int16_t *);
      bool runs;
    };
    const Form forms[] = {
        {"chosen", &OLBIN::InverseDCT8x8Corner, true},
#if defined(__SSE2__)
        {"SSE2", &OLBIN::InverseDCT8x8CornerSSE2, true},
        {"AVX2", &OLBIN::InverseDCT8x8CornerAVX2, SDL_HasAVX2()},
#endif
    };
    for (const Form &form : forms) {
      if (!form.runs) continue;
      int16_t corner[64];
      std::memcpy(corner, block, sizeof block);
      form.transform(corner);
      ASSERT_EQ(0, std::memcmp(corner, scalar, sizeof block)) << form.name << ", trial " << trial;
    }
  }
}

// The transform written straight to samples against the plain steps (the scalar transform,
// then each value limited to its range): full and corner blocks in both sample ranges, values
// near the ranges' ends, and a pitch wider than the block, whose samples around it must stay.
TEST(TransformKernels, TransformToSamplesMatchesTheTransformThenTheLimit) {
  std::mt19937 random(13);
  constexpr size_t kPitch = 21;
  for (int trial = 0; trial < 3000; ++trial) {
    const bool corner = trial % 2 == 1;
    int16_t block[64] = {};
    for (int i = 0; i < 64; ++i) {
      if (corner && ((i & 7) >= 4 || i >= 32)) continue;
      switch (trial % 6 / 2) {
        case 0: block[i] = static_cast<int16_t>(random() % 1601) - 800; break;  // samples around both ranges
        case 1: block[i] = static_cast<int16_t>(random()); break;
        default: block[i] = random() % 5 == 0 ? static_cast<int16_t>(random() % 201) - 100 : 0;
      }
    }
    int16_t transformed[64];
    std::memcpy(transformed, block, sizeof block);
    OLBIN::InverseDCT8x8Scalar(transformed);
    for (bool unsignedSamples : {true, false}) {
      std::vector<uint8_t> expected(kPitch * 10, 0x5A);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const int32_t v = transformed[8 * y + x];
          expected[(y + 1) * kPitch + x + 3] = unsignedSamples ? static_cast<uint8_t>(std::clamp(v, 0, 255))
                                                               : static_cast<uint8_t>(static_cast<int8_t>(std::clamp(v, -128, 127)));
        }
      }
      auto check = [&](const char *name, auto write) {
        int16_t work[64];
        std::memcpy(work, block, sizeof block);
        std::vector<uint8_t> plane(kPitch * 10, 0x5A);
        write(work, plane.data() + kPitch + 3);
        ASSERT_EQ(plane, expected) << name << ", trial " << trial << " unsigned " << unsignedSamples;
        for (int i = 0; i < 64; ++i) ASSERT_EQ(work[i], 0) << name << " leaves coefficient " << i << ", trial " << trial;
      };
      check("chosen", [&](int16_t *b, uint8_t *p) { OLBIN::InverseDCT8x8ToSamples(b, corner, unsignedSamples, p, kPitch); });
      check("scalar", [&](int16_t *b, uint8_t *p) { OLBIN::InverseDCT8x8ToSamplesScalar(b, unsignedSamples, p, kPitch); });
#if defined(__SSE2__)
      check("SSE2", [&](int16_t *b, uint8_t *p) { OLBIN::InverseDCT8x8ToSamplesSSE2(b, unsignedSamples, p, kPitch); });
      if (SDL_HasAVX2()) check("AVX2", [&](int16_t *b, uint8_t *p) { OLBIN::InverseDCT8x8ToSamplesAVX2(b, unsignedSamples, p, kPitch); });
      if (corner) check("corner", [&](int16_t *b, uint8_t *p) { OLBIN::InverseDCT8x8CornerToSamples(b, unsignedSamples, p, kPitch); });
      if (corner && SDL_HasAVX2()) {
        check("AVX2 corner", [&](int16_t *b, uint8_t *p) { OLBIN::InverseDCT8x8CornerToSamplesAVX2(b, unsignedSamples, p, kPitch); });
      }
#endif
    }
  }
}

// The inverse transform of two inputs side by side (each level's even and odd values copied
// apart) and the contiguous single transform against the strided single transform of the same
// inputs, which takes the plain recursive form throughout: the same floats, bit for bit, at
// every length.
TEST(TransformKernels, PairedInverseDCTMatchesSingleTransforms) {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> coefficient(-4000.0f, 4000.0f);
  for (uint32_t degree = 2; degree <= 12; ++degree) {
    const size_t n = size_t{1} << degree;
    std::vector<float> first(n), second(n), strided(2 * n);
    for (float &v : first) v = coefficient(random);
    for (float &v : second) v = random() % 4 == 0 ? coefficient(random) : 0.0f;  // sparse, as dequantised blocks are
    std::vector<float> scratch(n), expectedFirst(n), expectedSecond(n);
    for (size_t k = 0; k < n; ++k) strided[2 * k] = first[k];
    OLBIN::InverseDCT(expectedFirst.data(), strided.data(), 2, scratch.data(), degree);
    for (size_t k = 0; k < n; ++k) strided[2 * k] = second[k];
    OLBIN::InverseDCT(expectedSecond.data(), strided.data(), 2, scratch.data(), degree);

    std::vector<float> contiguous(n);
    OLBIN::InverseDCT(contiguous.data(), first.data(), 1, scratch.data(), degree);
    ASSERT_EQ(0, std::memcmp(contiguous.data(), expectedFirst.data(), n * sizeof(float))) << "contiguous, degree " << degree;
    // The chosen form, the SSE2 one and, where the processor has it, the AVX2 one.
    using PairForm = decltype(&OLBIN::InverseDCTPair);
    std::vector<std::pair<const char *, PairForm>> forms = {{"chosen", &OLBIN::InverseDCTPair}, {"SSE2", &OLBIN::InverseDCTPairSSE2}};
    if (SDL_HasAVX2()) forms.push_back({"AVX2", &OLBIN::InverseDCTPairAVX2});
    for (const auto &[name, form] : forms) {
      std::vector<float> outFirst(n), outSecond(n), scratchSecond(n);
      form(outFirst.data(), first.data(), scratch.data(), outSecond.data(), second.data(), scratchSecond.data(), degree);
      ASSERT_EQ(0, std::memcmp(outFirst.data(), expectedFirst.data(), n * sizeof(float))) << name << " pair, first, degree " << degree;
      ASSERT_EQ(0, std::memcmp(outSecond.data(), expectedSecond.data(), n * sizeof(float))) << name << " pair, second, degree " << degree;
    }
  }
}

// The forward transform into a contiguous destination (values written in order) against
// the strided form on the same input: the same floats, bit for bit, at every length.
TEST(TransformKernels, ContiguousForwardDCTMatchesTheStridedForm) {
  std::mt19937 random(13);
  std::uniform_real_distribution<float> sample(-32768.0f, 32767.0f);
  for (uint32_t degree = 2; degree <= 12; ++degree) {
    const size_t n = size_t{1} << degree;
    std::vector<float> input(n);
    for (float &v : input) v = sample(random);
    std::vector<float> source = input, scratch(n), contiguous(n), strided(2 * n);
    OLBIN::ForwardDCT(contiguous.data(), 1, source.data(), scratch.data(), degree);
    source = input;
    OLBIN::ForwardDCT(strided.data(), 2, source.data(), scratch.data(), degree);
    for (size_t k = 0; k < n; ++k) {
      ASSERT_EQ(std::memcmp(&contiguous[k], &strided[2 * k], sizeof(float)), 0) << "degree " << degree << " value " << k;
    }
  }
}

TEST(TransformKernels, FlatValueIsWhatTheTransformGivesAFirstCoefficientAlone) {
  for (int32_t first = -32768; first <= 32767; ++first) {
    int16_t block[64] = {static_cast<int16_t>(first)};
    OLBIN::InverseDCT8x8Scalar(block);
    const int16_t flat = OLBIN::InverseDCT8x8FlatValue(static_cast<int16_t>(first));
    for (int16_t v : block) ASSERT_EQ(v, flat) << "first coefficient " << first;
  }
}

}  // namespace

namespace {

// The integer inverse lapped transform, step by step as written down for the decoder: the
// rotation chain undone on 5/7, 3/5, 1/3, then the pairs with the carry, columns before rows.
// Decoded pixels depend on every shift and truncation, so the kernel must match it exactly.
void ReferenceLappedLine(int16_t *f, int step, int16_t *carry, int carryStep) {
  auto at = [&](int i) -> int16_t & { return f[i * step]; };
  const int32_t c1 = 11118, s1 = 12034, c2 = 7552, s2 = 14540, c3 = 3965, s3 = 15897;
  const int32_t f5 = at(5), f7 = at(7);
  at(7) = static_cast<int16_t>((f7 * c3 - f5 * s3) >> 14);
  int32_t t = static_cast<int16_t>((f5 * c3 + f7 * s3) >> 14);
  const int32_t f3 = at(3);
  at(5) = static_cast<int16_t>((t * c2 - f3 * s2) >> 14);
  t = static_cast<int16_t>((f3 * c2 + t * s2) >> 14);
  const int32_t f1 = at(1);
  at(1) = static_cast<int16_t>((f1 * c1 + t * s1) >> 14);
  at(3) = static_cast<int16_t>((t * c1 - f1 * s1) >> 14);
  for (int j = 0; j < 4; ++j) {
    const int32_t e = at(2 * j), o = at(2 * j + 1), z = carry[2 * j * carryStep];
    carry[2 * j * carryStep] = static_cast<int16_t>(e + o);
    carry[(2 * j + 1) * carryStep] = static_cast<int16_t>(e - o);
    at(2 * j) = static_cast<int16_t>((e - o + z) >> 1);
    at(2 * j + 1) = static_cast<int16_t>((o - e + z) >> 1);
  }
}

TEST(TransformKernels, IntegerInverseLappedTransformKeepsEveryShiftAndTruncation) {
  std::mt19937 random(9);
  std::uniform_int_distribution<int> small(-600, 600);
  std::vector<int16_t> rows(64), columns(64), referenceRows(64), referenceColumns(64);
  for (int trial = 0; trial < 200; ++trial) {
    int16_t block[64], reference[64];
    for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>(small(random));
    std::memcpy(reference, block, sizeof block);
    OLBIN::InverseLOT8x8(block, rows.data(), columns.data());
    for (int c = 0; c < 8; ++c) ReferenceLappedLine(reference + c, 8, referenceColumns.data() + c, 8);
    for (int r = 0; r < 8; ++r) ReferenceLappedLine(reference + 8 * r, 1, referenceRows.data() + 8 * r, 1);
    OLBIN::InverseDCT8x8Scalar(reference);
    ASSERT_EQ(std::vector<int16_t>(block, block + 64), std::vector<int16_t>(reference, reference + 64)) << trial;
    ASSERT_EQ(rows, referenceRows) << trial;
    ASSERT_EQ(columns, referenceColumns) << trial;
  }
}

}  // namespace
