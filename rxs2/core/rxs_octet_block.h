// The shared byte string of octet values. Holders are counted plainly: a value and its
// blocks are used by one thread at a time.
#pragma once

#include <cstdint>

namespace RXS {

struct tRXSOctetBlock {
  uint32_t Length;
  int32_t Holders;
  uint8_t *Bytes;

  // A block of one holder holding a copy of the bytes.
  static tRXSOctetBlock *Create(const uint8_t *bytes, uint32_t length);
  void AddHolder() { ++Holders; }
  void Release();
};

}  // namespace RXS
