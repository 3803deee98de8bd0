// A function entry of a module's or a compiled image's function table: flags, code address,
// code size and the size of its information block, with the information itself as a chain
// of owned data blocks. Tables keep entries by name in an ETagSortArray, whose insertion
// replaces (and deletes, chain and all) an entry of the same name.
#pragma once

#include <cstdint>

namespace BVSMovena2 {

struct FUNC_ENTRY {
  struct DataBlock {
    uint64_t header = 0;        // upper 32 bits: the byte size; lower 32 bits carried as they are
    uint8_t *bytes = nullptr;   // owned
    DataBlock *next = nullptr;  // owned
    uint32_t GetSize() const { return static_cast<uint32_t>(header >> 32); }
  };

  FUNC_ENTRY() = default;
  FUNC_ENTRY(const FUNC_ENTRY &) = delete;
  FUNC_ENTRY &operator=(const FUNC_ENTRY &) = delete;
  ~FUNC_ENTRY();

  uint32_t flags = 0;
  uint32_t address = 0xFFFFFFFF;  // offset of the first instruction
  int32_t size = -1;              // code bytes; -1 while unknown
  uint32_t infoSize = 0;
  DataBlock data;  // head of the information chain
};

// Deep copy into an empty destination: its header, a new block of that byte size holding
// the source's bytes, and a copy of the rest of the chain.
void CopyDataChain(FUNC_ENTRY::DataBlock *destination, const FUNC_ENTRY::DataBlock *source);
// Frees the block's bytes and every later block; the block itself stays (emptied).
void FreeDataChain(FUNC_ENTRY::DataBlock *block);
// FreeDataChain, then deletes the block itself.
void DeleteDataChain(FUNC_ENTRY::DataBlock *block);

}  // namespace BVSMovena2
