// Cosine and rotation tables of the transform coders and the rotation cascade.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "media/codec_tables.h"
#include "system/platform/system_start.h"

namespace {

using OLBIN::GetCosineTable;
using OLBIN::GetRotationTable;
using OLBIN::RotationTable;

TEST(CodecTables, CosineTablesHoldTheStoredAndComputedValues) {
  const float *c2 = GetCosineTable(1);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2[0], 0.9238795f);
  EXPECT_EQ(c2[1], 0.38268343f);
  EXPECT_EQ(GetCosineTable(6)[0], static_cast<float>(std::cos(std::numbers::pi / 256)));
  for (uint32_t m = 1; m <= 11; ++m) {
    const float *c = GetCosineTable(m);
    ASSERT_NE(c, nullptr) << "m " << m;
    const uint32_t n = 1u << m;
    for (uint32_t k = 0; k < n; ++k) {
      const double exact = std::cos((2.0 * k + 1) * std::numbers::pi / (4.0 * n));
      ASSERT_NEAR(c[k], exact, 1e-6) << "N " << n << " k " << k;
    }
  }
  EXPECT_EQ(GetCosineTable(0), nullptr);
  EXPECT_EQ(GetCosineTable(12), nullptr);
  EXPECT_EQ(OLBIN::kInverseSquareRoot2, 0.70710677f);
  EXPECT_EQ(OLBIN::kSquareRoot2, 1.4142135f);
}

TEST(CodecTables, TheEngineStartBuildsThem) {
  EXPECT_EQ(SSystem::StartHooks.setup_codec_tables, &OLBIN::InitializeCodecTables);
}

TEST(CodecTables, RotationTablesHaveOneRowPerStrideBelowTheirSize) {
  const uint32_t expectedRows[13] = {0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
  for (uint32_t s = 1; s <= 12; ++s) {
    const RotationTable *table = GetRotationTable(s);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows, expectedRows[s]) << "s " << s;
    for (uint32_t r = 0; r < table->rows; ++r) {
      for (const auto &pair : table->pairs[r]) {
        EXPECT_NEAR(pair.sine * pair.sine + pair.cosine * pair.cosine, 1.0f, 1e-6f);
      }
    }
  }
  EXPECT_EQ(GetRotationTable(0), nullptr);
  EXPECT_EQ(GetRotationTable(13), nullptr);
  // The first angle of every row: theta_1 = atan2(1, cos(a * pi / 2^(s+1))).
  const RotationTable *t8 = GetRotationTable(8);
  const double theta = std::atan2(1.0, std::cos(16 * std::numbers::pi / 512));
  EXPECT_EQ(t8->pairs[1][0].sine, static_cast<float>(std::sin(theta)));
  EXPECT_EQ(t8->pairs[1][0].cosine, static_cast<float>(std::cos(theta)));
}

TEST(CodecTables, InverseRotationUndoesTheForwardCascade) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  for (uint32_t n : {4u, 5u, 7u, 8u, 12u}) {
    const uint32_t size = 1u << n;
    std::vector<float> input(size);
    for (float &x : input) x = value(rng);
    std::vector<float> data = input;
    OLBIN::RotateForward(data.data(), *GetRotationTable(n), n);
    EXPECT_NE(data, input) << "n " << n;
    for (uint32_t i = 0; i < size; i += 2) ASSERT_EQ(data[i], input[i]) << "even element " << i;
    OLBIN::RotateInverse(data.data(), *GetRotationTable(n), n);
    for (uint32_t i = 0; i < size; ++i) {
      ASSERT_NEAR(data[i], input[i], 1e-3f) << "n " << n << " element " << i;
    }
  }
}

// A table of identities except one quarter turn (p, q) -> (-q, p) shows which elements a
// given pair of a given row reaches.
RotationTable QuarterTurnAt(uint32_t rows, uint32_t row, uint32_t pair) {
  RotationTable table{};
  table.rows = rows;
  for (auto &r : table.pairs) {
    for (auto &p : r) p = {0.0f, 1.0f};
  }
  table.pairs[row][pair - 1] = {1.0f, 0.0f};
  return table;
}

TEST(CodecTables, CascadeLevelsReachTheDocumentedElements) {
  struct Row {
    const char *name;
    uint32_t n, rows, row, pair;
    std::vector<std::pair<uint32_t, uint32_t>> turned;  // (p, q) element pairs
  };
  const Row rows[] = {
      {"n4 last pair of the one group", 4, 1, 0, 7, {{13, 15}}},
      {"n5 partial level", 5, 2, 1, 1, {{15, 31}}},
      {"n5 first pair of both groups", 5, 2, 0, 1, {{1, 3}, {17, 19}}},
      {"n8 second full level", 8, 3, 1, 1, {{15, 31}, {143, 159}}},
      {"n8 partial level", 8, 3, 2, 1, {{127, 255}}},
      {"n7 partial level of seven pairs", 7, 2, 1, 7, {{111, 127}}},
  };
  for (const Row &row : rows) {
    const RotationTable table = QuarterTurnAt(row.rows, row.row, row.pair);
    std::vector<float> data(1u << row.n);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i);
    std::vector<float> expected = data;
    for (auto [p, q] : row.turned) {
      expected[p] = -static_cast<float>(q);
      expected[q] = static_cast<float>(p);
    }
    OLBIN::RotateForward(data.data(), table, row.n);
    EXPECT_EQ(data, expected) << row.name;
    OLBIN::RotateInverse(data.data(), table, row.n);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i], static_cast<float>(i)) << row.name;
  }
}

TEST(CodecTables, CascadeStopsAtTheTablesLastRow) {
  // A table of degree 4 has one row; used for 2^8 elements it touches only the first level.
  RotationTable table = QuarterTurnAt(1, 0, 7);
  for (uint32_t r = 1; r < OLBIN::kMaxRotationRows; ++r) {
    for (auto &p : table.pairs[r]) p = {1.0f, 0.0f};  // would show if a later row were used
  }
  std::vector<float> data(256, 1.0f);
  OLBIN::RotateForward(data.data(), table, 8);
  EXPECT_EQ(data[15], 1.0f);
  EXPECT_EQ(data[13], -1.0f);
  std::vector<float> small(8, 2.0f);
  OLBIN::RotateForward(small.data(), *GetRotationTable(3), 3);  // below 4: nothing
  EXPECT_EQ(small, std::vector<float>(8, 2.0f));
}

}  // namespace
