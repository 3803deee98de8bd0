// One bone's weights over the model's position pool. Only a window of positions is kept, and
// inside it only the pages of 128 weights that hold a non-zero value. Readers either write
// ranges or lock a range into a contiguous working copy, edit it and unlock it.
#pragma once

#include <cstdint>

namespace MovenaGL {

class S3DWeightArray {
 public:
  static constexpr uint32_t kPageSize = 128;
  // Windows are held below 2^32 positions, so page indices and working copies fit 32 bits.
  static constexpr uint64_t kMaxWindowLength = uint64_t{1} << 32;

  S3DWeightArray() = default;
  S3DWeightArray(const S3DWeightArray &) = delete;
  S3DWeightArray &operator=(const S3DWeightArray &) = delete;
  ~S3DWeightArray();

  // Back to a new array: no window, no pages, nothing locked.
  void Reset();

  // Pages beyond count are deleted; new slots are null.
  void SetPageCount(uint32_t count);
  // Covers start..start + count - 1 as well as what was covered; the start never moves up.
  // False (nothing changed) when the window would reach 2^32 positions.
  bool ExtendWindow(uint64_t start, uint64_t count);
  void TrimWindow(uint64_t front, uint64_t back);
  // Clipped to the window; answers how many values were written.
  uint64_t WriteValues(uint64_t start, const float *values, uint64_t count);
  // The clipped range in a working copy, or null with count 0 when it misses the window.
  float *LockRange(uint64_t &start, uint64_t &count);
  void UnlockRange(bool writeBack);

  uint64_t GetWindowStart() const { return windowStart_; }
  uint64_t GetWindowLength() const { return windowLength_; }
  uint32_t GetPageCount() const { return pageCount_; }
  const float *GetPage(uint32_t index) const { return index < pageCount_ ? pages_[index] : nullptr; }
  // The weight at an absolute position; 0 outside the window or in a null page.
  float GetValue(uint64_t position) const;

 private:
  static uint32_t PagesFor(uint64_t length) {
    return static_cast<uint32_t>((length + kPageSize - 1) / kPageSize);
  }
  static bool IsZeroPage(const float *page);
  // Deletes the page when it holds only zeros.
  void DropIfZero(uint32_t index);
  // The page, made zero-filled when null (the page array growing when needed).
  float *ProvidePage(uint32_t index);
  // Zeros the slots of the last page beyond the window end.
  void ClearBeyondEnd();
  // Clips [start, start + count) to the window; false when nothing is left.
  bool Clip(uint64_t &start, uint64_t &count, uint64_t *skipped) const;
  void CopyOut(uint64_t start, float *out, uint64_t count) const;
  void CopyIn(uint64_t start, const float *values, uint64_t count);

  float **pages_ = nullptr;
  uint32_t pageCount_ = 0;
  uint32_t pageCapacity_ = 0;
  uint64_t windowStart_ = 0;
  uint64_t windowLength_ = 0;
  float *work_ = nullptr;
  uint32_t workCount_ = 0;
  uint32_t workCapacity_ = 0;
  uint64_t lockedStart_ = 0;
  uint64_t lockedLength_ = 0;
};

}  // namespace MovenaGL
