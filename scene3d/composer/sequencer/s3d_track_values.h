// The value side shared by the tracks that keep a frame table: a default, value slots parallel
// to the keyframes, and a table of one value a frame from the first frame on. Tables are
// bounded: frame ranges come from scene files, and two keyframes far apart must not allocate
// gigabytes.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene3d/composer/sequencer/s3d_frame_table_budget.h"

namespace MovenaGL {

// A longer keyframe range (about 4.8 hours at 60 frames a second) builds no table; all tables
// together stay within the frame table budget.
constexpr int64_t kMaxTrackTableFrames = int64_t{1} << 20;

template <uint32_t N>
struct S3DTrackValues {
  using Value = std::array<double, N>;

  using Table = std::vector<Value, S3DFrameTableAllocator<Value>>;

  Value defaultValue{};
  std::vector<Value> slots;
  Table table;
  int32_t firstFrame = 0;
  bool tableValid = false;

  const Value &SlotOr(int64_t index) const {
    return index >= 0 && static_cast<uint64_t>(index) < slots.size() ? slots[index] : defaultValue;
  }
  // Writes the slot (and marks the table stale) or, past the slots, the default.
  void Set(int64_t index, const Value &value) {
    if (index >= 0 && static_cast<uint64_t>(index) < slots.size()) {
      slots[index] = value;
      tableValid = false;
    } else {
      defaultValue = value;
    }
  }
  void InsertSlot(uint64_t at, const Value &value) {
    slots.insert(slots.begin() + std::min<uint64_t>(at, slots.size()), value);
  }
  void RemoveSlots(uint64_t at, uint64_t n) {
    if (at >= slots.size()) return;
    n = std::min<uint64_t>(n, slots.size() - at);
    slots.erase(slots.begin() + at, slots.begin() + at + n);
  }
  void SwapSlots(int64_t a, int64_t b) {
    const uint64_t n = slots.size();
    if (a < 0 || b < 0 || static_cast<uint64_t>(a) >= n || static_cast<uint64_t>(b) >= n) return;
    std::swap(slots[a], slots[b]);
  }
  // Frees the table and gives its bytes back to the budget.
  void DropTable() {
    Table().swap(table);
    tableValid = false;
  }
  // Makes room for count entries, within the bound and the budget; false drops the table.
  // Without keep the old entries are freed first, so a rebuild does not count twice.
  bool Reserve(int64_t count, bool keep) {
    if (count < 0 || count > kMaxTrackTableFrames) {
      DropTable();
      return false;
    }
    if (static_cast<uint64_t>(count) <= table.capacity()) return true;
    if (!keep) DropTable();
    if (!FrameTableBudgetAllows(static_cast<uint64_t>(count) * sizeof(Value))) {
      DropTable();
      return false;
    }
    table.reserve(static_cast<size_t>(count));
    return true;
  }
  // Sizes the table for frames first .. last; false (table invalid and empty) when the range
  // is above the bound or the budget.
  bool SizeTable(int32_t first, int32_t last) {
    const int64_t count = static_cast<int64_t>(last) - first + 1;
    if (count <= 0 || !Reserve(count, false)) {
      DropTable();
      return false;
    }
    table.assign(static_cast<size_t>(count), Value{});
    firstFrame = first;
    return true;
  }
  // Keeps the entries that stay, zeroes new ones.
  bool Prepare(int32_t first, int64_t count) {
    if (!Reserve(count, true)) return false;
    table.resize(static_cast<size_t>(count), Value{});
    firstFrame = first;
    tableValid = true;
    return true;
  }
  // Entry of frame n clamped to the table (not empty).
  const Value &Entry(double n) const {
    double i = n - static_cast<double>(firstFrame);
    if (!(i > 0)) i = 0;  // NaN too
    const double last = static_cast<double>(table.size() - 1);
    if (i > last) i = last;
    return table[static_cast<size_t>(i)];
  }
  bool EntryAt(int32_t frame, Value *&out) {
    const int64_t i = static_cast<int64_t>(frame) - firstFrame;
    if (i < 0 || static_cast<uint64_t>(i) >= table.size()) return false;
    out = &table[static_cast<size_t>(i)];
    return true;
  }
};

template <size_t N>
std::array<double, N> LerpValues(const std::array<double, N> &a, const std::array<double, N> &b,
                                 double e) {
  std::array<double, N> out;
  for (size_t i = 0; i < N; ++i) out[i] = (1 - e) * a[i] + e * b[i];
  return out;
}

// A frame position rounded to whole frames, halves away from zero, kept inside int32.
inline double RoundFrame(double x) {
  if (std::isnan(x)) return 0;
  return std::clamp(std::round(x), -2147483648.0, 2147483647.0);
}
inline double FloorFrame(double x) {
  if (std::isnan(x)) return 0;
  return std::clamp(std::floor(x), -2147483648.0, 2147483647.0);
}

}  // namespace MovenaGL
