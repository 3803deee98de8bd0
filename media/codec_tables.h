// Constant tables of the image and sound transform coders: the cosine tables of the fast
// cosine transforms and the sine/cosine pairs of the plane-rotation cascades, with the two
// cascade routines. Built once before any codec runs and only read afterwards, so codec
// threads share them without locks.
#pragma once

#include <cstdint>

namespace OLBIN {

inline constexpr float kInverseSquareRoot2 = 0.70710677f;
inline constexpr float kSquareRoot2 = 1.4142135f;

// Cosine tables exist for N = 2^m, m = 1 to 11.
inline constexpr uint32_t kMaxCosineDegree = 11;
// Rotation tables exist for s = 1 to 12; each row holds 7 pairs, at most 4 rows.
inline constexpr uint32_t kMaxRotationDegree = 12;
inline constexpr uint32_t kRotationPairsPerRow = 7;
inline constexpr uint32_t kMaxRotationRows = 4;

struct RotationPair {
  float sine;
  float cosine;
};

// Row r belongs to the stride 2 * 8^r; pair k of a row (k = 1 to 7) is pairs[r][k - 1].
struct RotationTable {
  uint32_t rows;
  RotationPair pairs[kMaxRotationRows][kRotationPairsPerRow];
};

// Computes every table; later calls do nothing. The engine's start sequence calls it (this
// library installs it as the start's codec-table step), and the getters below call it too,
// so a codec never sees an unfilled table.
void InitializeCodecTables();

// c_N[k] = cos((2k + 1) pi / 4N) for N = 2^m, k = 0 to N - 1; null for m = 0 or m > 11.
const float *GetCosineTable(uint32_t m);

// The rotation table of degree s; null for s = 0 or s > 12.
const RotationTable *GetRotationTable(uint32_t s);

// Fills the rows of the table of degree s (1 to 12).
void MakeRotationTable(RotationTable &table, uint32_t s);

// The rotation cascade over the 2^n floats of data, in place, and its exact inverse. n is 4
// to 12; the cascade stops at the table's last row, so a table of too low a degree cannot
// make it read past its rows. Other n leave the data as it is.
void RotateForward(float *data, const RotationTable &table, uint32_t n);
void RotateInverse(float *data, const RotationTable &table, uint32_t n);

// One stretch of the cascade: `groups` chains of `pairs` rotations over the elements
// data[first + 8 * stride * i + stride * j], using the pairs of one row.
struct RotationLevel {
  uint32_t row;
  uint64_t first;
  uint64_t stride;
  uint64_t groups;
  uint32_t pairs;
};

// The levels of the cascade for 2^n elements, cut at the table's last row; none for n
// outside 4 to 12. Returns the count.
uint32_t PlanRotationLevels(const RotationTable &table, uint32_t n, RotationLevel (&levels)[kMaxRotationRows]);

// The inverse rotations of one level's chains from `fromGroup` on, each chain from its last
// pair down, as RotateInverse takes them.
void RotateLevelInverse(float *data, const RotationPair *pairs, const RotationLevel &level, uint64_t fromGroup);

}  // namespace OLBIN
