#include "rxs2/core/rxs_octet_block.h"

#include <cstring>
#include <memory>

#include "rxs2/core/rxs_heap_account.h"

namespace RXS {

namespace {
// The record and its bytes, as the heap total counts them.
uint64_t ChargedSize(uint32_t length) { return sizeof(tRXSOctetBlock) + (length ? length : 1); }
}  // namespace

tRXSOctetBlock *tRXSOctetBlock::Create(const uint8_t *bytes, uint32_t length) {
  ChargeHeap(ChargedSize(length));
  try {
    std::unique_ptr<uint8_t[]> data(new uint8_t[length ? length : 1]);
    auto *b = new tRXSOctetBlock{length, 1, data.get()};
    data.release();
    if (length) std::memcpy(b->Bytes, bytes, length);
    return b;
  } catch (...) {
    UnchargeHeap(ChargedSize(length));
    throw;
  }
}

void tRXSOctetBlock::Release() {
  if (Holders <= 1) {
    UnchargeHeap(ChargedSize(Length));
    delete[] Bytes;
    delete this;
  } else {
    --Holders;
  }
}

}  // namespace RXS
