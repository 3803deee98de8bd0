// One total for the model data that loads are building (vertices, indices and animation keys of
// the files being imported), shared by every load in the process: a file may hold any number of
// meshes and tracks, but the loads in flight together never pass this. Set by the host before a
// game starts; docs/limits.md gives the default.
#pragma once

#include <cstdint>

namespace MovenaGL {

inline constexpr uint64_t kDefaultModelMemoryBudget = uint64_t{512} << 20;
void mglSetModelMemoryBudget(uint64_t bytes);
uint64_t mglGetModelMemoryBudget();
// Counts bytes of model data; false (nothing counted) when they would pass the budget.
bool mglChargeModelMemory(uint64_t bytes);
void mglRefundModelMemory(uint64_t bytes);
// The bytes counted now.
uint64_t mglGetModelMemoryInUse();

// What one load has counted, given back when it ends.
class S3DModelMemoryCharge {
 public:
  S3DModelMemoryCharge() = default;
  S3DModelMemoryCharge(const S3DModelMemoryCharge &) = delete;
  S3DModelMemoryCharge &operator=(const S3DModelMemoryCharge &) = delete;
  ~S3DModelMemoryCharge() { mglRefundModelMemory(charged_); }
  // False (nothing more counted) when the bytes would pass the total.
  bool Take(uint64_t bytes) {
    if (!mglChargeModelMemory(bytes)) return false;
    charged_ += bytes;
    return true;
  }
  uint64_t Charged() const { return charged_; }

 private:
  uint64_t charged_ = 0;
};

}  // namespace MovenaGL
