// The MD5 message digest of RFC 1321, computed incrementally.
#pragma once

#include <cstdint>

namespace SSystem {
class SString;
}

namespace MovenaCL {

class MD5DigestContext {
 public:
  uint32_t state[4] = {};
  void *work = nullptr;  // kept for layout; the transformation needs no scratch
  uint8_t block[64] = {};
  uint64_t buffered = 0;
  uint64_t total = 0;

  MD5DigestContext() { Initialize(); }

  void Initialize();
  void Update(const void *bytes, uint64_t n);
  // Pads, appends the bit length and transforms; the state then holds the digest. The
  // context is not reset.
  void Finalize();
  // The compression function over `block`, added into the state.
  void Transform();
  // The 16 digest bytes (the state words little-endian).
  void GetDigest(uint8_t digest[16]) const;
  // 32 upper-case hexadecimal digits of the digest; returns the string's wide text.
  const wchar_t *GetDigestText(SSystem::SString &text) const;
};

}  // namespace MovenaCL
