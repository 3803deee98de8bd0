/*
 * Fills the cosine and rotation tables once, under call_once, and hands out pointers into them;
 * the getters make sure of the filling themselves, so callers need no order of their own. The
 * rotation cascade is first planned as a list of levels, then run forwards or backwards. Both
 * directions must use the same table and n, or one does not undo the other.
 */
#include "media/codec_tables.h"

#include <cmath>
#include <mutex>
#include <numbers>

#include "system/platform/system_start.h"

namespace OLBIN {

namespace {

constexpr double kPi = std::numbers::pi;

// All cosine tables in one block: N = 2, 4, ..., 2048 hold 4,094 values together.
float cosineStore[(2u << kMaxCosineDegree) - 2];
// Slot m starts at cosineStore[2^m - 2], so m = 3 begins at index 6; slot 0 stays null.
const float *cosineTables[kMaxCosineDegree + 1];
RotationTable rotationTables[kMaxRotationDegree + 1];
std::once_flag tablesOnce;

void BuildTables() {
  float *next = cosineStore;
  for (uint32_t m = 1; m <= kMaxCosineDegree; ++m) {
    const uint32_t n = 1u << m;
    cosineTables[m] = next;
    if (n <= 32) {
      for (uint32_t k = 0; k < n; ++k) {
        next[k] = static_cast<float>(std::cos((2.0 * k + 1.0) * kPi / (4.0 * n)));
      }
    } else {
      // The angle is carried forward by addition, as the tables have always been made.
      const double step = kPi / (2.0 * n);
      double angle = kPi / (4.0 * n);
      for (uint32_t k = 0; k < n; ++k) {
        next[k] = static_cast<float>(std::cos(angle));
        angle += step;
      }
    }
    next += n;
  }
  // MakeRotationTable is called directly because the getters go through call_once, which must not
  // be entered again while this function runs.
  for (uint32_t s = 1; s <= kMaxRotationDegree; ++s) MakeRotationTable(rotationTables[s], s);
}

// The engine's start builds the tables before any codec runs; the hook is plain data of
// the system start, so filling it during static initialisation puts it into every start.
struct HookInstaller {
  HookInstaller() { SSystem::StartHooks.setup_codec_tables = &InitializeCodecTables; }
} hookInstaller;

}  // namespace

void InitializeCodecTables() { std::call_once(tablesOnce, BuildTables); }

const float *GetCosineTable(uint32_t m) {
  if (m == 0 || m > kMaxCosineDegree) return nullptr;
  InitializeCodecTables();
  return cosineTables[m];
}

const RotationTable *GetRotationTable(uint32_t s) {
  if (s == 0 || s > kMaxRotationDegree) return nullptr;
  InitializeCodecTables();
  return &rotationTables[s];
}

// Each row is a chain of rotations that gathers the samples 1, cos(au), cos(2au), ... into their
// last element, acc being the length gathered so far. For s = 4, u is pi/32 and a = 2, so row 0
// uses cos(k pi/16); a then becomes 16, the limit, and the table has one row.
void MakeRotationTable(RotationTable &table, uint32_t s) {
  table = {};
  if (s == 0 || s > kMaxRotationDegree) return;
  const double u = kPi / static_cast<double>(uint64_t{1} << (s + 1));
  const uint64_t limit = uint64_t{1} << s;
  uint64_t a = 2;
  uint32_t row = 0;
  do {
    double acc = 1.0;
    for (uint32_t k = 1; k <= kRotationPairsPerRow; ++k) {
      const double x = std::cos(static_cast<double>(k) * static_cast<double>(a) * u);
      const double theta = std::atan2(acc, x);
      const float sine = static_cast<float>(std::sin(theta));
      const float cosine = static_cast<float>(std::cos(theta));
      table.pairs[row][k - 1] = {sine, cosine};
      // The next pair builds on the length made with the rounded floats; unrounded values here
      // could change later pairs.
      acc = static_cast<double>(sine) * acc + static_cast<double>(cosine) * x;
    }
    ++row;
    a *= 8;
  } while (a < limit && row < kMaxRotationRows);
  table.rows = row;
}

// The levels of the cascade for 2^n elements, cut at the table's last row. Returns the count.
uint32_t PlanRotationLevels(const RotationTable &table, uint32_t n, RotationLevel (&levels)[kMaxRotationRows]) {
  if (n < 4 || n > kMaxRotationDegree) return 0;
  const uint32_t rows = table.rows < kMaxRotationRows ? table.rows : kMaxRotationRows;
  uint32_t count = 0;
  uint32_t row = 0;
  uint64_t stride = 2;
  uint64_t first = 1;
  uint64_t groups = (uint64_t{1} << n) / 16;
  while (row < rows) {
    levels[count++] = {row, first, stride, groups, kRotationPairsPerRow};
    ++row;
    // The next level joins the last elements of these chains, hence 7 strides. For n = 12 the
    // starts are 1, 15, 127 and 1023, with 256, 32 and 4 full chains, then one chain of 3 pairs.
    first += 7 * stride;
    stride *= 8;
    if (groups > 8) {
      groups /= 8;
      continue;
    }
    if (groups > 1 && row < rows) {
      levels[count++] = {row, first, stride, 1, static_cast<uint32_t>(groups - 1)};
    }
    break;
  }
  return count;
}

void RotateForward(float *data, const RotationTable &table, uint32_t n) {
  RotationLevel levels[kMaxRotationRows];
  const uint32_t count = PlanRotationLevels(table, n, levels);
  for (uint32_t l = 0; l < count; ++l) {
    const RotationLevel &level = levels[l];
    const RotationPair *pairs = table.pairs[level.row];
    for (uint64_t i = 0; i < level.groups; ++i) {
      float *e = data + level.first + 8 * level.stride * i;
      for (uint32_t k = 0; k < level.pairs; ++k) {
        float &p = e[level.stride * k];
        float &q = e[level.stride * (k + 1)];
        const float s = pairs[k].sine;
        const float c = pairs[k].cosine;
        const float oldP = p;
        p = c * oldP - s * q;
        q = s * oldP + c * q;
      }
    }
  }
}

// Chains of one level share no element, so starting at a later group leaves the earlier ones
// untouched. Within a chain, neighbouring pairs share an element and must be undone last to first.
void RotateLevelInverse(float *data, const RotationPair *pairs, const RotationLevel &level, uint64_t fromGroup) {
  for (uint64_t i = fromGroup; i < level.groups; ++i) {
    float *e = data + level.first + 8 * level.stride * i;
    for (uint32_t k = level.pairs; k-- > 0;) {
      float &p = e[level.stride * k];
      float &q = e[level.stride * (k + 1)];
      const float s = pairs[k].sine;
      const float c = pairs[k].cosine;
      const float oldP = p;
      p = c * oldP + s * q;
      q = c * q - s * oldP;
    }
  }
}

void RotateInverse(float *data, const RotationTable &table, uint32_t n) {
  RotationLevel levels[kMaxRotationRows];
  const uint32_t count = PlanRotationLevels(table, n, levels);
  for (uint32_t l = count; l-- > 0;) RotateLevelInverse(data, table.pairs[levels[l].row], levels[l], 0);
}

}  // namespace OLBIN
