// Block routines of a heap page: one contiguous block of memory carved into blocks with 8-byte
// headers, a doubly linked free list and merging of free neighbours. The page format is stored
// byte for byte in saved states, and page memory is reachable by script code, so every routine
// here checks each header and link it follows against the page and treats anything that does
// not fit as "no such block" instead of trusting it.
//
// Block format (little-endian, all sizes multiples of 8):
//   word 0: bits 0-27 payload size / 8, bit 28 valid, bit 29 first, bit 30 last, bit 31 free;
//   word 1: payload size / 8 of the block before (0 for the first block);
//   payload: a free block's payload starts with two i32 links relative to its own address,
//            the previous and the next free block (0 = none). The free list is a stack.
#pragma once

#include <cstdint>

namespace SSystem {

constexpr uint32_t kHeapBlockValid = 0x10000000;
constexpr uint32_t kHeapBlockFirst = 0x20000000;
constexpr uint32_t kHeapBlockLast = 0x40000000;
constexpr uint32_t kHeapBlockFree = 0x80000000;
constexpr uint32_t kHeapBlockUnitsMask = 0x0FFFFFFF;
// The free-list head of a page without a free block.
constexpr uint32_t kHeapPageNoFreeBlock = 0xFFFFFFFF;

// A view of one page: its memory, its length in bytes and the payload offset of the first free
// block. Offsets name payloads (the byte after a block's header) from the page's start.
// freeBound is a search hint, not part of the page's bytes: no free block holds more payload
// than it, so a request above it fails without walking the free list. Formatting a page sets it
// to the whole page; a search that walks the whole list lowers it to the largest block seen.
struct HeapPage {
  uint8_t *memory = nullptr;
  uint64_t size = 0;
  uint32_t freeHead = kHeapPageNoFreeBlock;
  uint32_t freeBound = 0xFFFFFFFF;
};

// Writes one free block over the whole page (size at least 32 and a multiple of 8).
void FormatHeapPage(HeapPage &page);
// First fit from the free list; the allocation is cut from the end of a block that is split.
// False when no free block holds the bytes.
bool AllocateHeapBlock(HeapPage &page, uint64_t bytes, uint32_t &offset);
// Grows or keeps a block in place where it can, else moves it; false leaves the block as it was.
bool ReallocateHeapBlock(HeapPage &page, uint32_t &offset, uint64_t bytes);
// Frees an allocated block and merges it with free neighbours; other offsets are ignored.
// True when the page is one free block afterwards.
bool FreeHeapBlock(HeapPage &page, uint32_t offset);
// Stricter than the checks the other routines make: an allocated block whose header lies inside
// the page and whose neighbours' headers agree with it (sizes, first and last bits). Callers that
// take block addresses from outside use it to ignore double frees and interior pointers.
bool IsHeapBlockInUse(const HeapPage &page, uint32_t offset);
// Payload bytes of an allocated block, 0 for anything else.
uint64_t HeapBlockSize(const HeapPage &page, uint32_t offset);
// True when every block is free.
bool IsHeapPageEmpty(const HeapPage &page);
// Counts the allocated blocks; false when the headers do not tile the page.
bool CountHeapBlocksInUse(const HeapPage &page, uint64_t &count);
// Whether the headers tile the page exactly and the free list links exactly the free blocks
// (used on pages read from saved data).
bool IsHeapPageConsistent(const HeapPage &page);

}  // namespace SSystem
