// Bytes held outside counted image buffers (device copies, a decoder's working pictures) that
// count against the image memory budget for as long as the charge lives.
#pragma once

#include <cstdint>
#include <utility>

#include "common/movenagl/image/mgl_image_memory.h"

namespace MovenaGL {

class MGLImageMemoryCharge {
 public:
  MGLImageMemoryCharge() = default;
  ~MGLImageMemoryCharge() { Release(); }
  MGLImageMemoryCharge(MGLImageMemoryCharge &&other) noexcept : bytes_(std::exchange(other.bytes_, 0)) {}
  MGLImageMemoryCharge &operator=(MGLImageMemoryCharge &&other) noexcept {
    if (this != &other) {
      Release();
      bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }
  MGLImageMemoryCharge(const MGLImageMemoryCharge &) = delete;
  MGLImageMemoryCharge &operator=(const MGLImageMemoryCharge &) = delete;

  // Counts bytes for an empty charge; false (nothing counted) when they would pass the
  // budget or the charge already holds some.
  bool Take(uint64_t bytes) {
    if (bytes_ != 0 || bytes == 0 || !mglChargeImageMemory(bytes)) return bytes == 0 && bytes_ == 0;
    bytes_ = bytes;
    return true;
  }
  // Gives back all but bytes (what a decoder keeps after its work).
  void Keep(uint64_t bytes) {
    if (bytes >= bytes_) return;
    if (bytes == 0) {
      mglRefundImageMemory(bytes_);
    } else {
      mglShrinkImageMemoryCharge(bytes_ - bytes);
    }
    bytes_ = bytes;
  }
  void Release() { Keep(0); }
  uint64_t Bytes() const { return bytes_; }

 private:
  uint64_t bytes_ = 0;
};

}  // namespace MovenaGL
