// Bit-shuffled archive entries: every 32-byte block is a permutation of its 256 bits chosen by
// a key. The engine only reads them; the permutation walk and the key bytes are here.
#pragma once

#include <cstdint>
#include <vector>

#include "system/file/s_input_stream.h"

namespace SSystem {
class SSmartBuffer;
}

namespace OLBIN {

// The 32 (or more) key bytes of a key text: its Shift-JIS bytes without trailing zeros (a
// fixed byte when none remain); a short key gets the filler byte and is extended to 32 bytes.
std::vector<uint8_t> BitShuffleKeyBytes(const wchar_t *key);

// Where each of the 256 stored bits of block `block` belongs in the plain block (bit t is
// byte t / 8, most significant bit first).
void BitShufflePermutation(const std::vector<uint8_t> &keyBytes, uint64_t block, uint8_t positions[256]);

// Reads `length` plain bytes' worth of shuffled blocks and the 32-bit word after them from
// the source and unshuffles them under the key, or under one of its alternatives when
// `verify` is set and only that one gives the stored XOR check. Null when the length is over
// 1 GiB or beyond `available` bytes, the source is short, or no key fits.
SSystem::SSmartBuffer *DescrambleBitShuffledEntry(SSystem::SInputStream *source, uint64_t length,
                                                   uint64_t available, const wchar_t *key, bool verify);

}  // namespace OLBIN
