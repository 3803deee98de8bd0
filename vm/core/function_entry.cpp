#include "vm/core/function_entry.h"

#include <cstring>

namespace BVSMovena2 {

FUNC_ENTRY::~FUNC_ENTRY() { FreeDataChain(&data); }

void CopyDataChain(FUNC_ENTRY::DataBlock *destination, const FUNC_ENTRY::DataBlock *source) {
  // Iterative, so a long chain from a file cannot exhaust the stack.
  for (; source != nullptr; source = source->next) {
    destination->header = source->header;
    const uint32_t size = source->GetSize();
    destination->bytes = size != 0 ? new uint8_t[size] : nullptr;
    if (size != 0 && source->bytes != nullptr) std::memcpy(destination->bytes, source->bytes, size);
    if (size != 0 && source->bytes == nullptr) std::memset(destination->bytes, 0, size);
    destination->next = source->next != nullptr ? new FUNC_ENTRY::DataBlock() : nullptr;
    destination = destination->next;
  }
}

void FreeDataChain(FUNC_ENTRY::DataBlock *block) {
  if (block == nullptr) return;
  delete[] block->bytes;
  block->bytes = nullptr;
  FUNC_ENTRY::DataBlock *next = block->next;
  block->next = nullptr;
  while (next != nullptr) {
    FUNC_ENTRY::DataBlock *after = next->next;
    delete[] next->bytes;
    delete next;
    next = after;
  }
}

void DeleteDataChain(FUNC_ENTRY::DataBlock *block) {
  FreeDataChain(block);
  delete block;
}

}  // namespace BVSMovena2
