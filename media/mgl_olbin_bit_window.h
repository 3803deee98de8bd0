// Where the OLBIN symbol core takes its renormalisation bits from. The byte and word loops
// take them from a copy of the bit stream's window held in registers: the stores of decoded
// values through a byte pointer would otherwise make every read of the stream's own window
// go through memory. The stream sees the bits used only when the copy runs short and when
// the loop ends, and it is asked for more bits exactly when a direct read would ask: the
// same bits come out and the same input is read, in the same order.
#pragma once

#include <cstdint>

#include "media/mgl_decode_bit_stream.h"

namespace OLBIN {

// Straight from the stream, for single symbols decoded between other reads.
struct MGLOLBINStreamBits {
  MGLDecodeBitStream *stream;
  // n bits (0 to 16), zero bits standing in for what the input no longer has.
  uint32_t Take(uint32_t n, uint32_t *missing) {
    if (n == 0) {
      *missing = 0;
      return 0;
    }
    return stream->ReadBitsPadded(n, missing);
  }
};

// What RelendWindow hands back, in two registers.
struct MGLOLBINLentWindow {
  uint64_t window;  // the stream's window; or, when count is 0, the bits read | missing << 32
  uint64_t count;   // bits in the window (at least the n asked for), or 0
};

// Drops `used` bits from the stream and peeks at its window again (a peek loads what a direct
// read would load). Near the end of the input, where the window holds fewer than n bits, the
// stream reads the n bits itself, with its padding, and count is 0. Out of line: it runs once
// in some 40 bits, and a call keeps the caller's copy out of memory.
MGLOLBINLentWindow RelendWindow(MGLDecodeBitStream *stream, uint32_t used, uint32_t n);

class MGLOLBINWindowBits {
 public:
  explicit MGLOLBINWindowBits(MGLDecodeBitStream *stream) : stream_(stream) {}
  MGLOLBINWindowBits(const MGLOLBINWindowBits &) = delete;
  MGLOLBINWindowBits &operator=(const MGLOLBINWindowBits &) = delete;
  ~MGLOLBINWindowBits() { GiveBack(); }

  // n bits (0 to 16), zero bits standing in for what the input no longer has. No branch on
  // n: a renormalisation that needs no bits takes none.
  [[gnu::always_inline]] uint32_t Take(uint32_t n, uint32_t *missing) {
    if (n > held_) [[unlikely]] {
      const MGLOLBINLentWindow lent = RelendWindow(stream_, lent_ - held_, n);
      if (lent.count == 0) {
        window_ = 0;
        held_ = lent_ = 0;
        *missing = static_cast<uint32_t>(lent.window >> 32);
        return static_cast<uint32_t>(lent.window);
      }
      window_ = lent.window;
      held_ = lent_ = static_cast<uint32_t>(lent.count);
    }
    *missing = 0;
    // Two shifts, so that taking no bits needs no branch either.
    const auto value = static_cast<uint32_t>((window_ >> 1) >> (63 - n));
    window_ <<= n;
    held_ -= n;
    return value;
  }

  // Drops the bits used from the stream's window; the copy is empty afterwards.
  void GiveBack() {
    if (lent_ != held_) stream_->Skip(lent_ - held_);
    window_ = 0;
    held_ = lent_ = 0;
  }

 private:
  MGLDecodeBitStream *stream_;
  uint64_t window_ = 0;  // the stream's unread bits from its window, left-aligned
  uint32_t held_ = 0;    // how many of them the copy still holds
  uint32_t lent_ = 0;    // how many the stream lent: lent_ - held_ are used, not yet dropped
};

}  // namespace OLBIN
