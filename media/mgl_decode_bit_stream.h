// The reading half of the coders' bit transport: code arrives as big-endian 32-bit words whose
// bits are taken from the most significant bit down, pulled from an input stream one buffer at
// a time. Every entropy decoder reads through one of these.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/bsl_object.h"

namespace SSystem {
class SInputStream;
}

namespace OLBIN {

// Rest of a gamma code after its leading 1, when it ends within 8 bits: {value, bits used}.
struct GammaTableEntry {
  int16_t value;
  int8_t length;
};

constexpr std::array<GammaTableEntry, 256> MakeGammaTable() {
  std::array<GammaTableEntry, 256> table{};
  for (uint32_t x = 0; x < 256; ++x) {
    int32_t base = 2;
    int32_t accumulator = 0;
    table[x] = {-1, -1};
    for (int pair = 0; pair < 4; ++pair) {
      const int32_t data = static_cast<int32_t>((x >> (7 - 2 * pair)) & 1);
      const int32_t flag = static_cast<int32_t>((x >> (6 - 2 * pair)) & 1);
      accumulator = accumulator * 2 + data;
      if (flag == 0) {
        table[x] = {static_cast<int16_t>(base + accumulator), static_cast<int8_t>(2 * pair + 2)};
        break;
      }
      base *= 2;
    }
  }
  return table;
}

inline constexpr std::array<GammaTableEntry, 256> kGammaTable = MakeGammaTable();

// A sign bit and a gamma code of a value below 32, from the first 10 bits: {signed value,
// bits used}, or {0, 0} when the code is longer.
struct SignedGammaTableEntry {
  int8_t value;
  uint8_t length;
};

constexpr std::array<SignedGammaTableEntry, 1024> MakeSignedGammaTable() {
  std::array<SignedGammaTableEntry, 1024> table{};
  for (uint32_t x = 0; x < 1024; ++x) {
    const bool negative = (x >> 9) != 0;
    int32_t magnitude = 1;
    int32_t length = 2;
    if (((x >> 8) & 1) != 0) {
      const GammaTableEntry rest = kGammaTable[x & 0xFF];
      magnitude = rest.value;
      length = 2 + rest.length;
    }
    table[x] = magnitude < 0 ? SignedGammaTableEntry{0, 0}
                             : SignedGammaTableEntry{static_cast<int8_t>(negative ? -magnitude : magnitude),
                                                     static_cast<uint8_t>(length)};
  }
  return table;
}

inline constexpr std::array<SignedGammaTableEntry, 1024> kSignedGammaTable = MakeSignedGammaTable();

class MGLDecodeBitStream : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLDecodeBitStream)

 public:
  // `bufferSize` bytes are read from the stream at a time (16,384 or 65,536 in the engine).
  MGLDecodeBitStream(SSystem::SInputStream *input, uint64_t bufferSize);
  ~MGLDecodeBitStream() override;
  MGLDecodeBitStream(const MGLDecodeBitStream &) = delete;
  MGLDecodeBitStream &operator=(const MGLDecodeBitStream &) = delete;

  // The next bit, or -1 once the input is exhausted.
  int32_t ReadBit() {
    if (held_ == 0 && !Refill()) return -1;
    const auto bit = static_cast<int32_t>(window_ >> 63);
    window_ <<= 1;
    --held_;
    return bit;
  }

  // The next n bits (1 to 32), first bit most significant. When the input ends part-way the
  // bits gathered so far come back unshifted.
  uint32_t ReadBits(uint32_t n);

  // The next n bits (0 to 32) with zero bits standing in for what the input no longer has;
  // `missing` receives how many of them were made up.
  uint32_t ReadBitsPadded(uint32_t n, uint32_t *missing) {
    TopUp();
    if (n - 1 < held_ && n <= 32) {
      *missing = 0;
      const auto value = static_cast<uint32_t>(window_ >> (64 - n));
      window_ <<= n;
      held_ -= n;
      return value;
    }
    return ReadBitsPaddedSlow(n, missing);
  }

  // An interleaved gamma code: a value of 1 or more, or 0 when the input ends inside the code
  // (or the code describes a value beyond 31 bits).
  int32_t ReadGammaCode() {
    TopUp();
    uint32_t used;
    const int32_t value = GammaAtTop(window_, held_, &used);
    if (value > 0) {
      Drop(used);
      return value;
    }
    return ReadGammaCodeSlow();
  }

  // A sign bit and then a gamma code, the way the gamma coder stores a non-zero value: the
  // magnitude (0 when the input ends), with *sign set to the sign bit.
  int32_t ReadSignAndGammaCode(int32_t *sign) {
    TopUp();
    if (held_ >= 2) {
      uint32_t used;
      const int32_t value = GammaAtTop(window_ << 1, held_ - 1, &used);
      if (value > 0) {
        *sign = static_cast<int32_t>(window_ >> 63);
        Drop(used + 1);
        return value;
      }
    }
    *sign = ReadBit();
    if (*sign < 0) return 0;
    return ReadGammaCodeSlow();
  }

  // Up to n values stored as ReadSignAndGammaCode reads them, into out as T (the magnitude
  // negated when the sign is 1); how many were read before the input ended or a magnitude
  // came that is 0 as a T (that code is read, not stored). The window is
  // kept in locals meanwhile: stores through a byte pointer would otherwise make the compiler
  // write it back and reload it for every value.
  template <class T>
  uint64_t ReadSignedGammaValues(T *out, uint64_t n) {
    using Unsigned = std::make_unsigned_t<T>;
    uint64_t window = window_;
    uint32_t held = held_;
    const uint8_t *read = read_;
    uint64_t bytesLeft = bytesLeft_;
    uint64_t i = 0;
    for (; i < n; ++i) {
      if (held <= 32 && bytesLeft != 0) {
        window |= static_cast<uint64_t>(BigEndianWordAt(read)) << (32 - held);
        read += 4;
        bytesLeft -= 4;
        held += 32;
      }
      // Most values are small: sign and code at once from the first 10 bits.
      const SignedGammaTableEntry small = kSignedGammaTable[window >> 54];
      if (small.length - 1u < held) [[likely]] {
        out[i] = static_cast<T>(small.value);
        window <<= small.length;
        held -= small.length;
        continue;
      }
      uint32_t used;
      const int32_t value = held >= 2 ? GammaAtTop(window << 1, held - 1, &used) : 0;
      if (value <= 0) {
        // Near the end of the input, or a code the window does not hold: the general path.
        window_ = window;
        held_ = held;
        read_ = read;
        bytesLeft_ = bytesLeft;
        int32_t sign;
        const auto magnitude = static_cast<Unsigned>(ReadSignAndGammaCode(&sign));
        if (sign < 0 || magnitude == 0) return i;
        out[i] = static_cast<T>(sign != 0 ? static_cast<Unsigned>(0u - magnitude) : magnitude);
        window = window_;
        held = held_;
        read = read_;
        bytesLeft = bytesLeft_;
        continue;
      }
      const auto magnitude = static_cast<Unsigned>(value);
      const bool negative = (window >> 63) != 0;
      window <<= used + 1;  // used is at most 62
      held -= used + 1;
      if (magnitude == 0) break;  // a magnitude T cannot hold ends the values, read
      out[i] = static_cast<T>(negative ? static_cast<Unsigned>(0u - magnitude) : magnitude);
    }
    window_ = window;
    held_ = held;
    read_ = read;
    bytesLeft_ = bytesLeft;
    return i;
  }

  // A decoder's copy of the reading state, for loops that take bits one at a time: kept in
  // locals, it stays in registers while the loop stores bytes or tree nodes (which may alias
  // the stream's members and would make the compiler write it back and reload it at every
  // symbol). Borrow takes the state, Return gives it back before any other call on the
  // stream reads bits.
  struct Cursor {
    uint64_t window;
    uint32_t held;
    const uint8_t *read;
    uint64_t bytesLeft;
  };
  Cursor Borrow() const { return {window_, held_, read_, bytesLeft_}; }
  void Return(const Cursor &cursor) {
    window_ = cursor.window;
    held_ = cursor.held;
    read_ = cursor.read;
    bytesLeft_ = cursor.bytesLeft;
  }

  // The unread bits of the cursor's window, left-aligned, and how many there are in *count
  // (more are loaded when 32 or fewer are left; 0 only once the input is exhausted). Skip
  // then drops the bits used, at most *count.
  uint64_t PeekWindow(Cursor &cursor, uint32_t *count) {
    if (cursor.held <= 32 && cursor.bytesLeft != 0) {
      cursor.window |= static_cast<uint64_t>(BigEndianWordAt(cursor.read)) << (32 - cursor.held);
      cursor.read += 4;
      cursor.bytesLeft -= 4;
      cursor.held += 32;
    }
    if (cursor.held == 0) [[unlikely]] {
      // Once a buffer: the input is read through the stream itself.
      Return(cursor);
      const bool more = Refill();
      cursor = Borrow();
      if (!more) {
        *count = 0;
        return 0;
      }
    }
    *count = cursor.held;
    return cursor.window;
  }
  // PeekWindow's top-up without its branch on the bits held, for loops where that branch is
  // unpredictable (about one symbol in seven): the same word is taken at the same point, by
  // masks rather than a select, which the compiler would turn back into the branch. It does
  // not read the input: with the buffer used up, the caller reads through the stream.
  static void TopUpWithoutBranch(Cursor &cursor) {
    // The buffer holds whole words, so one is there whenever any byte is.
    if (cursor.bytesLeft == 0) return;
    uint32_t word;
    std::memcpy(&word, cursor.read, sizeof word);
    word = __builtin_bswap32(word);
    const uint32_t take = cursor.held <= 32 ? 1u : 0u;
    const uint64_t loaded = static_cast<uint64_t>(word) << ((32 - cursor.held) & 63);
    cursor.window |= loaded & (0 - static_cast<uint64_t>(take));
    cursor.read += 4 * take;
    cursor.bytesLeft -= 4 * take;
    cursor.held += 32 * take;
  }
  static void Skip(Cursor &cursor, uint32_t n) {
    cursor.window = n >= 64 ? 0 : cursor.window << n;
    cursor.held -= n;
  }

  // The gamma code at the top of `window` when it lies within its first `held` bits and
  // describes a value below 2^31 (the bits it takes in *used); else 0. For decoders that read
  // codes from a Cursor.
  static int32_t GammaAtTop(uint64_t window, uint32_t held, uint32_t *used) {
    if (held == 0) return 0;
    if ((window >> 63) == 0) {
      *used = 1;
      return 1;
    }
    const uint64_t rest = window << 1;  // pairs (data, flag), the last flag 0
    const auto head = static_cast<uint32_t>(rest >> 56);
    if ((head & 0x55) != 0x55) {
      const GammaTableEntry entry = kGammaTable[head];
      *used = 1 + static_cast<uint32_t>(entry.length);
      return *used <= held ? entry.value : 0;
    }
    // The first flag of 0 ends the code: flags sit at every second bit from the second one.
    const uint64_t endFlags = ~rest & 0x5555555555555555u;
    if (endFlags == 0) return 0;
    const auto end = static_cast<uint32_t>(__builtin_clzll(endFlags));  // bit index from the top
    const uint32_t pairs = (end + 1) / 2;
    if (pairs > 30 || end + 2 > held) return 0;
    // The data bits, every second bit of the code from its first one, gathered together.
    uint64_t data = (rest >> (63 - end) >> 1) & 0x5555555555555555u;
    data = (data | data >> 1) & 0x3333333333333333u;
    data = (data | data >> 2) & 0x0F0F0F0F0F0F0F0Fu;
    data = (data | data >> 4) & 0x00FF00FF00FF00FFu;
    data = (data | data >> 8) & 0x0000FFFF0000FFFFu;
    data = (data | data >> 16) & 0x00000000FFFFFFFFu;
    *used = end + 2;
    return static_cast<int32_t>((uint32_t{1} << pairs) | static_cast<uint32_t>(data));
  }

  // The input has returned no more bytes and every loaded bit is used.
  bool IsExhausted() const { return exhausted_ && held_ == 0 && bytesLeft_ == 0; }

  SSystem::SInputStream *GetInputStream() const { return input_; }

  // Drops the current word and every buffered byte, so that the next read starts afresh from
  // the input stream (a frame's decoder does this before reading the frame).
  void Clear();
  // Points the stream at another input and clears it.
  void SetInputStream(SSystem::SInputStream *input) {
    input_ = input;
    Clear();
  }

 private:
  static uint32_t BigEndianWordAt(const uint8_t *p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
  }
  // The window takes whole 32-bit words from the byte buffer while it has room for one, so the
  // inline readers usually find more than 32 bits; only an empty window asks the input for
  // more bytes (as a word-at-a-time reader would), and no read goes past the buffered words.
  void TopUp() {
    if (held_ <= 32 && bytesLeft_ != 0) LoadWord();
  }
  // Tops the window up, reading the input when the buffer is empty; false when no bits are
  // left at all.
  bool Refill();
  void LoadWord();
  void FillBuffer();
  void Drop(uint32_t n) {
    window_ = n >= 64 ? 0 : window_ << n;
    held_ -= n;
  }
  uint32_t ReadBitsPaddedSlow(uint32_t n, uint32_t *missing);
  int32_t ReadGammaCodeSlow();

  uint64_t window_ = 0;     // unread bits, left-aligned; the bits after them are 0
  uint32_t held_ = 0;       // unread bits in the window, 0 to 64
  uint64_t bufferSize_;     // capacity of the byte buffer (a multiple of 4)
  uint64_t bytesLeft_ = 0;  // unread bytes in the buffer (a multiple of 4)
  uint8_t *buffer_;
  const uint8_t *read_;
  SSystem::SInputStream *input_;  // not owned
  bool exhausted_ = false;  // the input returned 0 bytes; it is not asked again
};

}  // namespace OLBIN
