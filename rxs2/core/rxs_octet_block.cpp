#include "rxs2/core/rxs_octet_block.h"

#include <cstring>

namespace RXS {

tRXSOctetBlock *tRXSOctetBlock::Create(const uint8_t *bytes, uint32_t length) {
  auto *b = new tRXSOctetBlock{length, 1, new uint8_t[length ? length : 1]};
  if (length) std::memcpy(b->Bytes, bytes, length);
  return b;
}

void tRXSOctetBlock::Release() {
  if (Holders <= 1) {
    delete[] Bytes;
    delete this;
  } else {
    --Holders;
  }
}

}  // namespace RXS
