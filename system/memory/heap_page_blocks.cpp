/*
 * Manages variable-sized blocks inside one page, with headers and free-list links stored in the
 * page itself. A block is an eight-byte header followed by a payload in 8-byte units, and offsets
 * name the payload, so the first block is at 8. Header sizes lead to both neighbours, which lets
 * freeing merge them; free blocks also form a doubly linked list through their payloads.
 * Allocation takes the first listed block that fits. FormatHeapPage must run before the page is
 * used, and nothing here locks, so callers must serialise access.
 */
#include "system/memory/heap_page_blocks.h"

#include <algorithm>
#include <cstring>

namespace SSystem {
namespace {

constexpr uint32_t kNone = kHeapPageNoFreeBlock;

// A decoded copy of a header. word0 holds the flags and the payload size in 8-byte units; word1
// holds the payload size of the block before it in the same units. Changing the copy leaves the
// page as it is until the word is stored.
struct Block {
  uint32_t offset = 0;  // payload offset
  uint32_t word0 = 0;
  uint32_t word1 = 0;
  uint64_t payload = 0;
  bool IsFree() const { return (word0 & kHeapBlockFree) != 0; }
  bool IsFirst() const { return (word0 & kHeapBlockFirst) != 0; }
  bool IsLast() const { return (word0 & kHeapBlockLast) != 0; }
};

// The load and store helpers check no bounds, so callers must have validated the offset. Copying
// with memcpy avoids alignment and aliasing rules on raw page memory.
uint32_t LoadU32(const HeapPage &page, uint64_t at) {
  uint32_t v;
  std::memcpy(&v, page.memory + at, 4);
  return v;
}
void StoreU32(HeapPage &page, uint64_t at, uint32_t v) { std::memcpy(page.memory + at, &v, 4); }
int32_t LoadI32(const HeapPage &page, uint64_t at) {
  int32_t v;
  std::memcpy(&v, page.memory + at, 4);
  return v;
}
void StoreI32(HeapPage &page, uint64_t at, int32_t v) { std::memcpy(page.memory + at, &v, 4); }

// A block whose header and payload lie inside the page and carry the valid bit.
bool ReadBlock(const HeapPage &page, uint64_t offset, Block &block) {
  // The header lies in the eight bytes before the payload, so no payload can start below 8.
  if (page.memory == nullptr || offset < 8 || (offset & 7) != 0 || offset > page.size) return false;
  block.offset = static_cast<uint32_t>(offset);
  block.word0 = LoadU32(page, offset - 8);
  block.word1 = LoadU32(page, offset - 4);
  if ((block.word0 & kHeapBlockValid) == 0) return false;
  block.payload = static_cast<uint64_t>(block.word0 & kHeapBlockUnitsMask) * 8;
  // The subtraction cannot wrap because offset was checked against the page size above.
  return block.payload <= page.size - offset;
}

// ReadBlock plus the free bit and a payload that can hold the links, with the checks folded into
// few branches: free-list walks are where allocation and freeing spend their time.
bool ReadFreeBlock(const HeapPage &page, uint64_t offset, Block &block) {
  // An offset below 8, unaligned or past the page names no block.
  if (page.memory == nullptr || page.size < 8 || offset - 8 > page.size - 8 || (offset & 7) != 0) {
    return false;
  }
  const uint32_t word0 = LoadU32(page, offset - 8);
  constexpr uint32_t kValidFree = kHeapBlockValid | kHeapBlockFree;
  const uint64_t payload = static_cast<uint64_t>(word0 & kHeapBlockUnitsMask) * 8;
  // The links take eight bytes, so a free block with a smaller payload cannot be on the list.
  if ((word0 & kValidFree) != kValidFree || payload < 8 || payload > page.size - offset) return false;
  block.offset = static_cast<uint32_t>(offset);
  block.word0 = word0;
  block.word1 = LoadU32(page, offset - 4);
  block.payload = payload;
  return true;
}

bool NextBlock(const HeapPage &page, const Block &block, Block &next) {
  if (block.IsLast()) return false;
  // The next payload starts after this payload and one more header: a block at 8 with 24 bytes is
  // followed by one at 40.
  return ReadBlock(page, static_cast<uint64_t>(block.offset) + block.payload + 8, next);
}

bool PreviousBlock(const HeapPage &page, const Block &block, Block &previous) {
  if (block.IsFirst()) return false;
  // word1 counts units without the header, so a value of 3 means going back 24 + 8 = 32 bytes.
  const uint64_t back = static_cast<uint64_t>(block.word1) * 8 + 8;
  if (back > block.offset) return false;
  return ReadBlock(page, block.offset - back, previous);
}

// The absolute payload offset a free block's link names, or kNone when the link is 0 or does
// not name a free block of this page.
uint32_t FollowLink(const HeapPage &page, uint32_t offset, int which, Block &block) {
  // Links are signed distances between payload offsets, the previous one in bytes 0 to 3 and the
  // next one in bytes 4 to 7. From a block at 8 to one at 784 the link is 776, and the way back is
  // -776. No block links to itself, so 0 can mean none.
  const int32_t link = LoadI32(page, static_cast<uint64_t>(offset) + 4 * which);
  // A negative target wraps to a huge offset, which ReadFreeBlock refuses.
  const uint64_t target = static_cast<uint64_t>(static_cast<int64_t>(offset) + link);
  if (link == 0 || !ReadFreeBlock(page, target, block)) return kNone;
  return static_cast<uint32_t>(target);
}
uint32_t FollowLink(const HeapPage &page, uint32_t offset, int which) {
  Block block;
  return FollowLink(page, offset, which, block);
}

void SetLink(HeapPage &page, uint32_t offset, int which, uint32_t target) {
  const int32_t link =
      target == kNone ? 0 : static_cast<int32_t>(static_cast<int64_t>(target) - offset);
  StoreI32(page, static_cast<uint64_t>(offset) + 4 * which, link);
}

void Unlink(HeapPage &page, uint32_t offset) {
  // Both links are read before either neighbour is changed. A missing previous block means this
  // one was the head, so the head moves on to the next.
  const uint32_t previous = FollowLink(page, offset, 0);
  const uint32_t next = FollowLink(page, offset, 1);
  if (previous != kNone) {
    SetLink(page, previous, 1, next);
  } else {
    page.freeHead = next;
  }
  if (next != kNone) SetLink(page, next, 0, previous);
}

void Push(HeapPage &page, uint32_t offset) {
  Block head;
  // A head that does not read as a free block is not linked to; the list then starts afresh with
  // the new block.
  const bool hasHead = page.freeHead != kNone && ReadFreeBlock(page, page.freeHead, head);
  SetLink(page, offset, 0, kNone);
  SetLink(page, offset, 1, hasHead ? page.freeHead : kNone);
  if (hasHead) SetLink(page, page.freeHead, 0, offset);
  page.freeHead = offset;
}

void WriteHeader(HeapPage &page, uint32_t offset, uint32_t word0, uint32_t word1) {
  StoreU32(page, static_cast<uint64_t>(offset) - 8, word0);
  StoreU32(page, static_cast<uint64_t>(offset) - 4, word1);
}

uint32_t Units(uint64_t bytes) { return static_cast<uint32_t>(bytes / 8); }

// The following block's back-size word, when there is a following block.
void SetFollowingBackSize(HeapPage &page, uint32_t offset, uint64_t payload, uint32_t word0) {
  if ((word0 & kHeapBlockLast) != 0) return;
  // Without this update the following block would step back by an outdated size and miss its
  // predecessor.
  const uint64_t next = static_cast<uint64_t>(offset) + payload + 8;
  if (next <= page.size && next >= 8) StoreU32(page, next - 4, Units(payload));
}

// Bound on free-list walks, so a damaged list that loops cannot hang a caller.
uint64_t MaxBlocks(const HeapPage &page) { return page.size / 16 + 1; }

// Raises the search hint to cover a block that became free or grew.
void CoverFreeBlock(HeapPage &page, uint64_t payload) {
  // freeBound is an upper limit on the largest free payload and may be too high. It must not be
  // too low, or TakeFreeBlock would refuse requests that fit.
  if (payload > page.freeBound) page.freeBound = static_cast<uint32_t>(std::min<uint64_t>(payload, 0xFFFFFFFF));
}

bool TakeFreeBlock(HeapPage &page, uint64_t bytes, uint32_t &offset) {
  // Skips the walk when no free block can be large enough. It also limits bytes to 32 bits, so the
  // rounding below cannot overflow.
  if (bytes > page.freeBound) return false;
  uint32_t at = page.freeHead;
  Block block;
  if (at != kNone && !ReadFreeBlock(page, at, block)) return false;
  uint64_t largest = 0;
  uint32_t previous = kNone;
  const uint64_t maxSteps = MaxBlocks(page);
  for (uint64_t steps = 0;; ++steps) {
    if (at == kNone) {
      // The whole list was walked to its end: no free block is larger than the largest seen.
      if (previous == kNone || LoadI32(page, static_cast<uint64_t>(previous) + 4) == 0) {
        page.freeBound = static_cast<uint32_t>(largest);
      }
      return false;
    }
    // `block` is the free block at `at`: read above or by the link that led here.
    if (steps >= maxSteps) return false;
    if (block.payload >= bytes) break;
    largest = std::max(largest, block.payload);
    previous = at;
    at = FollowLink(page, at, 1, block);
  }

  // Sizes round up to whole units, and a request for 0 bytes still gets one, so the block can hold
  // links once it is freed.
  const uint64_t units = bytes == 0 ? 1 : (bytes + 7) / 8;
  const uint64_t need = units * 8;
  if (block.payload < need) return false;
  // A remainder of at most 32 bytes is not split off. The caller gets the whole block, so
  // HeapBlockSize may report more than was asked for.
  if (block.payload - need <= 32) {
    Unlink(page, at);
    StoreU32(page, at - 8, block.word0 & ~kHeapBlockFree);
    offset = at;
    return true;
  }
  // The request is carved from the end, and the front stays free. For a block at 8 with 800 bytes
  // and a request of 20, need is 24, keep is 768 and the new payload starts at 784, ending at 808
  // as before.
  const uint64_t keep = block.payload - need - 8;
  const uint32_t last = block.word0 & kHeapBlockLast;
  // The front part keeps its offset and its links, so the free list needs no change. It loses the
  // last flag, which passes to the carved block if it was set.
  StoreU32(page, at - 8, (block.word0 & ~(kHeapBlockLast | kHeapBlockUnitsMask)) | Units(keep));
  const uint32_t carved = static_cast<uint32_t>(at + keep + 8);
  const uint32_t word0 = static_cast<uint32_t>(units) | kHeapBlockValid | last;
  WriteHeader(page, carved, word0, Units(keep));
  // The block behind the carved one still records the size of the undivided block.
  SetFollowingBackSize(page, carved, need, word0);
  offset = carved;
  return true;
}

// Merges the free block `second` into the free block `first` that lies right before it; the
// second block must already be off the free list. Answers the merged block.
Block Absorb(HeapPage &page, const Block &first, const Block &second) {
  // The second block's header becomes payload too: 24 and 40 bytes merge into 72.
  const uint64_t payload = first.payload + 8 + second.payload;
  // The merged block is first if the first part was and last if the second part was.
  const uint32_t flags = (first.word0 | second.word0) & (kHeapBlockFirst | kHeapBlockLast);
  const uint32_t word0 =
      (first.word0 & ~(kHeapBlockFirst | kHeapBlockLast | kHeapBlockUnitsMask)) | flags |
      Units(payload);
  StoreU32(page, first.offset - 8, word0);
  SetFollowingBackSize(page, first.offset, payload, word0);
  Block merged = first;
  merged.word0 = word0;
  merged.payload = static_cast<uint64_t>(word0 & kHeapBlockUnitsMask) * 8;
  return merged;
}

}  // namespace

void FormatHeapPage(HeapPage &page) {
  // One free block covers the whole page: 4096 bytes give a payload of 4088, or 511 units. The
  // page must have room for the header and both links.
  WriteHeader(page, 8,
              kHeapBlockValid | kHeapBlockFirst | kHeapBlockLast | kHeapBlockFree |
                  Units(page.size - 8),
              0);
  StoreI32(page, 8, 0);
  StoreI32(page, 12, 0);
  page.freeHead = 8;
  // Reset first because CoverFreeBlock only raises the bound, and a reused page may carry an old
  // one.
  page.freeBound = 0;
  CoverFreeBlock(page, page.size - 8);
}

bool AllocateHeapBlock(HeapPage &page, uint64_t bytes, uint32_t &offset) {
  return TakeFreeBlock(page, bytes, offset);
}

bool ReallocateHeapBlock(HeapPage &page, uint32_t &offset, uint64_t bytes) {
  Block block;
  if (!ReadBlock(page, offset, block) || block.IsFree()) return false;
  // A smaller request leaves the block as it is; the surplus is not given back to the free list.
  if (block.payload >= bytes) return true;

  Block next;
  // Growing in place needs no copy. The next block's header counts as space gained, so payloads of
  // 16 and 80 give 104 bytes.
  if (NextBlock(page, block, next) && next.IsFree() && next.payload >= 8 &&
      block.payload + 8 + next.payload >= bytes) {
    // Must happen before the headers are rewritten, because unlinking reads the links inside the
    // next block.
    Unlink(page, next.offset);
    const uint64_t total = block.payload + 8 + next.payload;
    const uint64_t need = (bytes + 7) / 8 * 8;
    const uint32_t keepFlags = block.word0 & (kHeapBlockValid | kHeapBlockFirst);
    // The same threshold as in TakeFreeBlock. With a total of 104 and a request of 30, need is 32
    // and a free rest of 64 bytes starts 40 bytes after this payload.
    if (total - need > 32) {
      StoreU32(page, offset - 8, keepFlags | Units(need));
      const uint32_t rest = static_cast<uint32_t>(offset + need + 8);
      const uint64_t restPayload = total - need - 8;
      const uint32_t restWord0 = kHeapBlockValid | kHeapBlockFree |
                                 (next.word0 & kHeapBlockLast) | Units(restPayload);
      WriteHeader(page, rest, restWord0, Units(need));
      SetFollowingBackSize(page, rest, restPayload, restWord0);
      // The rest begins at a new offset, so it is listed anew instead of inheriting the old
      // block's links.
      Push(page, rest);
      CoverFreeBlock(page, restPayload);
    } else {
      const uint32_t word0 = keepFlags | (next.word0 & kHeapBlockLast) | Units(total);
      StoreU32(page, offset - 8, word0);
      SetFollowingBackSize(page, offset, total, word0);
    }
    return true;
  }

  uint32_t moved = 0;
  // On failure the old block, its contents and the caller's offset are unchanged.
  if (!TakeFreeBlock(page, bytes, moved)) return false;
  // Copies the old payload, which is smaller than the new one here. It has to precede the free,
  // which overwrites the first eight bytes with links.
  std::memmove(page.memory + moved, page.memory + offset, block.payload);
  FreeHeapBlock(page, offset);
  offset = moved;
  return true;
}

bool FreeHeapBlock(HeapPage &page, uint32_t offset) {
  Block block;
  // A block that is already free is refused, so freeing twice in a row does not list it twice. The
  // result is false here as well as when the page still holds other blocks.
  if (!ReadBlock(page, offset, block) || block.IsFree() || block.payload < 8) return false;
  block.word0 |= kHeapBlockFree;
  StoreU32(page, offset - 8, block.word0);
  // Listed before merging: the forward merges below keep this block's place on the list and only
  // take the neighbours off.
  Push(page, offset);

  Block next;
  for (uint64_t steps = 0; steps < MaxBlocks(page); ++steps) {
    if (!NextBlock(page, block, next) || !next.IsFree() || next.payload < 8) break;
    Unlink(page, next.offset);
    block = Absorb(page, block, next);
  }
  Block previous;
  for (uint64_t steps = 0; steps < MaxBlocks(page); ++steps) {
    if (!PreviousBlock(page, block, previous) || !previous.IsFree() || previous.payload < 8) break;
    // Going backwards the roles swap. The previous block is already listed and keeps its place, so
    // the current one is taken off before it is absorbed.
    Unlink(page, block.offset);
    block = Absorb(page, previous, block);
  }
  CoverFreeBlock(page, block.payload);
  // Being first and last at once means that one free block fills the page, so the caller learns
  // that the page is empty.
  return block.IsFirst() && block.IsLast();
}

bool IsHeapBlockInUse(const HeapPage &page, uint32_t offset) {
  Block block;
  // Reading a valid header is not enough to accept an offset, since payload data can look like
  // one. The checks below also require both neighbours to agree with it.
  if (!ReadBlock(page, offset, block) || block.IsFree() || block.payload == 0) return false;
  if (block.IsFirst()) {
    if (offset != 8 || block.word1 != 0) return false;
  } else {
    Block previous;
    // The previous block, found through word1, must have exactly the size that word1 records and
    // must not claim to be the last.
    if (block.word1 == 0 || !PreviousBlock(page, block, previous) || previous.IsLast() ||
        (previous.word0 & kHeapBlockUnitsMask) != block.word1) {
      return false;
    }
  }
  if (block.IsLast()) return offset + block.payload == page.size;
  Block next;
  return NextBlock(page, block, next) && !next.IsFirst() &&
         next.word1 == (block.word0 & kHeapBlockUnitsMask);
}

uint64_t HeapBlockSize(const HeapPage &page, uint32_t offset) {
  Block block;
  // A size of 0 also stands for an offset that names no block in use.
  if (!ReadBlock(page, offset, block) || block.IsFree()) return 0;
  return block.payload;
}

bool IsHeapPageEmpty(const HeapPage &page) {
  Block block;
  if (!ReadBlock(page, 8, block)) return false;
  for (uint64_t steps = 0; steps < MaxBlocks(page); ++steps) {
    // A single block in use settles the answer. Several free blocks in a row still count as empty,
    // even when they have not been merged.
    if (!block.IsFree()) return false;
    if (block.IsLast()) return true;
    // Reusing the same variable works because the next offset is computed before the block is
    // overwritten.
    if (!NextBlock(page, block, block)) return false;
  }
  return false;
}

bool CountHeapBlocksInUse(const HeapPage &page, uint64_t &count) {
  Block block;
  uint64_t at = 8;
  uint32_t backUnits = 0;
  uint64_t used = 0;
  for (;;) {
    // Each back size must match the block just passed, starting with 0 for the first. Every step
    // moves on by at least eight bytes, so the walk ends without a step limit.
    if (!ReadBlock(page, at, block) || block.word1 != backUnits) return false;
    if (!block.IsFree()) ++used;
    const uint64_t end = at + block.payload;
    if (block.IsLast()) {
      if (end != page.size) return false;
      // Set only after the blocks were found to end exactly at the page end; on failure count
      // keeps its old value.
      count = used;
      return true;
    }
    // A block that is not the last must leave room for another header and something behind it.
    if (end + 8 >= page.size) return false;
    backUnits = block.word0 & kHeapBlockUnitsMask;
    at = end + 8;
  }
}

bool IsHeapPageConsistent(const HeapPage &page) {
  if (page.memory == nullptr || page.size < 32 || (page.size & 7) != 0) return false;
  // The blocks tile the page from its start to its end.
  Block block;
  uint64_t at = 8;
  uint32_t backUnits = 0;
  uint64_t freeBlocks = 0;
  bool first = true;
  for (;;) {
    if (!ReadBlock(page, at, block)) return false;
    // Exactly the block at 8 may carry the first flag, and each back size must equal the size of
    // the block before it.
    if (block.IsFirst() != first || block.word1 != backUnits) return false;
    if (block.IsFree()) {
      if (block.payload < 8) return false;
      ++freeBlocks;
    }
    const uint64_t end = at + block.payload;
    if (block.IsLast()) {
      if (end != page.size) return false;
      break;
    }
    if (end + 8 >= page.size) return false;
    backUnits = block.word0 & kHeapBlockUnitsMask;
    at = end + 8;
    first = false;
  }
  // The free list links each free block once, with matching back links.
  uint64_t listed = 0;
  uint32_t previous = kNone;
  for (uint32_t p = page.freeHead; p != kNone;) {
    // Listing more blocks than the page walk found means a loop or a stray entry, and this also
    // ends the walk on a looping list.
    if (++listed > freeBlocks) return false;
    if (!ReadFreeBlock(page, p, block)) return false;
    const int32_t backLink = LoadI32(page, p);
    // The link back must name the block the walk came from, and the head has none. After a step
    // from 8 to 784 the expected value is -776.
    const int32_t expected =
        previous == kNone ? 0 : static_cast<int32_t>(static_cast<int64_t>(previous) - p);
    if (backLink != expected) return false;
    const int32_t nextLink = LoadI32(page, static_cast<uint64_t>(p) + 4);
    if (nextLink == 0) break;
    const int64_t target = static_cast<int64_t>(p) + nextLink;
    // Checked before narrowing to 32 bits, where a bad target could wrap into a plausible offset.
    if (target < 0 || target > static_cast<int64_t>(page.size)) return false;
    previous = p;
    p = static_cast<uint32_t>(target);
  }
  // Fewer listed blocks than free ones means that some free block cannot be reached for
  // allocation.
  return listed == freeBlocks;
}

}  // namespace SSystem
