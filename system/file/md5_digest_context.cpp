/*
 * Computes an MD5 digest over data that arrives in pieces of any size. Update collects bytes in
 * `block` and runs Transform on each full 64 bytes, Finalize pads and processes the last block or
 * two, and the digest is then read from the state. The order is Initialize (done by the
 * constructor), any number of Update calls, Finalize, then GetDigest or GetDigestText; a new
 * message needs Initialize again.
 */
#include "system/file/md5_digest_context.h"

#include <cstring>

#include "system/string/s_string.h"

namespace MovenaCL {

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must be 1 to 31, since a shift by 32 is undefined; the table holds 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

// `block` needs no clearing: its bytes are written by Update or Finalize before Transform reads
// them.
void MD5DigestContext::Initialize() {
  state[0] = 0x67452301u;
  state[1] = 0xefcdab89u;
  state[2] = 0x98badcfeu;
  state[3] = 0x10325476u;
  buffered = 0;
  total = 0;
}

void MD5DigestContext::Transform() {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    // Built byte by byte, so the result does not depend on the host's byte order: 01 02 03 04
    // gives 0x04030201.
    x[i] = static_cast<uint32_t>(block[4 * i]) | (static_cast<uint32_t>(block[4 * i + 1]) << 8) |
           (static_cast<uint32_t>(block[4 * i + 2]) << 16) |
           (static_cast<uint32_t>(block[4 * i + 3]) << 24);
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // `g` picks the message word for the step: i = 16, 17, 18 give words 1, 6, 11.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    // The old d is saved first, and c takes the old b before b changes; another order would feed
    // new values into the same step.
    const uint32_t next = d;
    d = c;
    c = b;
    b = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void MD5DigestContext::Update(const void *bytes, uint64_t n) {
  const auto *p = static_cast<const uint8_t *>(bytes);
  total += n;
  while (n > 0) {
    // `buffered` is below 64 here, so each round makes progress. With 10 bytes waiting, 60 new
    // ones are taken as 54, which completes a block, and then 6.
    const uint64_t take = n < 64 - buffered ? n : 64 - buffered;
    std::memcpy(block + buffered, p, take);
    buffered += take;
    p += take;
    n -= take;
    if (buffered == 64) {
      Transform();
      buffered = 0;
    }
  }
}

void MD5DigestContext::Finalize() {
  std::memset(block + buffered, 0, 64 - buffered);
  block[buffered] = 0x80;
  // The length needs bytes 56 to 63. With 56 or more bytes waiting the marker falls into that
  // area, so this block is processed and the length goes into another one.
  if (buffered > 55) {
    Transform();
    std::memset(block, 0, 56);
  }
  // The bit count wraps modulo 2^64. For a 3-byte message it is 24, stored in block[56] with zeros
  // after it.
  const uint64_t bits = total * 8;
  for (int i = 0; i < 8; ++i) block[56 + i] = static_cast<uint8_t>(bits >> (8 * i));
  Transform();
  // The waiting count and total stay: a second finish pads the same bytes again.
}

void MD5DigestContext::GetDigest(uint8_t digest[16]) const {
  // Lowest byte of each word first: digest byte 5 is bits 8 to 15 of state[1].
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(state[i / 4] >> (8 * (i % 4)));
}

const wchar_t *MD5DigestContext::GetDigestText(SSystem::SString &text) const {
  static const char kHex[] = "0123456789ABCDEF";
  uint8_t digest[16];
  GetDigest(digest);
  // 32 digits and the terminating zero, which the length given to the string leaves out.
  wchar_t digits[33];
  for (int i = 0; i < 16; ++i) {
    digits[2 * i] = kHex[digest[i] >> 4];
    digits[2 * i + 1] = kHex[digest[i] & 15];
  }
  digits[32] = 0;
  text.AssignWide(digits, 32);
  return text.GetWideCharArray();
}

}  // namespace MovenaCL
