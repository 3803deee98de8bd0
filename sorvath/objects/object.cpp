#include "sorvath/objects/object.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define SORVATH_OBJECTS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVATH_OBJECTS_FROM_HEAP 1
#endif
#endif

namespace Sorvath {

Object::~Object() = default;

#if defined(SORVATH_OBJECTS_FROM_HEAP)
// Under the address checker each object is its own heap block, so that a use after the
// release is reported instead of landing in a kept block.
void *Object::operator new(std::size_t size) {
  void *memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void Object::operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
#else
namespace {

// Classes follow glibc's chunk sizes (16-byte steps, 8 bytes of each chunk its header,
// 32 the least), so that a block made for a class takes the same chunk as the object's own
// size would (another heap only sees a block at least the object's size); rounding every
// request up to 16 instead gave some sizes a chunk 16 bytes larger, which moved where bulk
// objects and their buffers land (the matrix product 4-8 % slower, from its 17-24-byte
// objects). Objects of 33-40 bytes (a text's record) are the one band kept at the larger
// chunk: the text loops that churn them ran 2-3 % faster so.
constexpr size_t kGrain = 16;
constexpr size_t kChunkHeader = 8;
constexpr size_t kLeastChunk = 32;
constexpr size_t kClasses = 32;  // chunks of 32 to 528 bytes: objects up to 520
// What one size keeps at most: enough for the objects a loop makes and lets go of again (an
// Integer replaced in a Map, a temporary text); a burst of releases beyond it (a large Array's
// elements let go of together) goes back to the heap, which then packs the next objects made
// in bulk beside their own buffers (kept blocks scattered a tree of nodes: 20 % slower walks).
constexpr uint32_t kMaxKept = 64;

struct FreeBlock {
  FreeBlock *pNext;
};

// Kept per thread, apart from the compiler's records' pool (its blocks lie among the compile's
// other records). Trivially destructible, so that releases after the thread's closer (static
// holders let go of at exit) still find them, and then go to the heap.
struct ObjectLists {
  FreeBlock *heads[kClasses];
  uint32_t counts[kClasses];
  // kListsUnopened until the thread's first kept block registers the closer, kListsOpen after,
  // kListsClosed once the closer ran: one test tells a release whether it may keep its block.
  uint8_t state;
};
constexpr uint8_t kListsUnopened = 0, kListsOpen = 1, kListsClosed = 2;

constinit thread_local ObjectLists t_objectLists{};

struct ObjectListsCloser {
  ~ObjectListsCloser() {
    t_objectLists.state = kListsClosed;
    for (size_t i = 0; i < kClasses; ++i) {
      while (FreeBlock *block = t_objectLists.heads[i]) {
        t_objectLists.heads[i] = block->pNext;
        std::free(block);
      }
      t_objectLists.counts[i] = 0;
    }
  }
};

thread_local ObjectListsCloser t_objectCloser;

// What the largest class holds; larger objects go straight to the heap.
constexpr size_t kLargestKept = kLeastChunk + (kClasses - 1) * kGrain - kChunkHeader;

// The class whose blocks all hold `size` bytes (1 to kLargestKept): its chunk's step.
constexpr size_t ClassOf(size_t size) {
  if (size > 32 && size <= 40) size = 48;
  const size_t chunk = (size + kChunkHeader + kGrain - 1) & ~(kGrain - 1);
  return chunk <= kLeastChunk ? 0 : (chunk - kLeastChunk) / kGrain;
}

// What a block of class `c` is asked of the heap for: its chunk less the header.
constexpr size_t BlockSizeOf(size_t c) { return kLeastChunk + c * kGrain - kChunkHeader; }

static_assert(ClassOf(1) == 0 && ClassOf(24) == 0 && ClassOf(25) == 1 && ClassOf(40) == 2);
static_assert(ClassOf(kLargestKept) == kClasses - 1 && BlockSizeOf(kClasses - 1) == kLargestKept);

// ClassOf by eighths of a size (the classes change only past a multiple of 8): sizes 8j + 1 to
// 8j + 8 are entry j, looked up without the branches of the reckoning.
struct ClassTable {
  uint8_t of[kLargestKept / 8];
};
constexpr ClassTable MakeClassTable() {
  ClassTable table{};
  for (size_t j = 0; j < kLargestKept / 8; ++j) table.of[j] = static_cast<uint8_t>(ClassOf(8 * j + 8));
  return table;
}
constexpr ClassTable kClassTable = MakeClassTable();
constexpr bool ClassTableMatches() {
  for (size_t size = 1; size <= kLargestKept; ++size) {
    if (kClassTable.of[(size - 1) >> 3] != ClassOf(size)) return false;
  }
  return true;
}
static_assert(kLargestKept % 8 == 0 && ClassTableMatches());
inline size_t KeptClassOf(size_t size) { return kClassTable.of[(size - 1) >> 3]; }

// The ways out of line, so that a kept block is taken or given back without the registers and
// frames the heap's calls need.
[[gnu::noinline]] void *NewFromHeap(std::size_t size) {
  if (size == 0) size = 1;
  // Made at its class's size, so that any object of the class can take it again.
  void *memory = std::malloc(size <= kLargestKept ? BlockSizeOf(ClassOf(size)) : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

// A release the thread's lists do not take at once: null, too large, the thread's first kept
// block (which registers the closer), a full list, or one after the closer ran.
[[gnu::noinline]] void DeleteOutOfLine(void *memory, std::size_t size) noexcept {
  if (memory == nullptr) return;
  if (size - 1 < kLargestKept) {
    const size_t c = KeptClassOf(size);
    ObjectLists &lists = t_objectLists;
    if (lists.state == kListsUnopened && lists.counts[c] < kMaxKept) {
      // The thread's first kept block registers the closer that frees what it keeps.
      (void)&t_objectCloser;
      lists.state = kListsOpen;
      auto *block = static_cast<FreeBlock *>(memory);
      block->pNext = lists.heads[c];
      lists.heads[c] = block;
      ++lists.counts[c];
      return;
    }
  }
  std::free(memory);
}

}  // namespace

void *Object::operator new(std::size_t size) {
  if (size - 1 < kLargestKept) [[likely]] {  // 1 to kLargestKept
    ObjectLists &lists = t_objectLists;
    const size_t c = KeptClassOf(size);
    if (FreeBlock *block = lists.heads[c]) [[likely]] {
      lists.heads[c] = block->pNext;
      --lists.counts[c];
      return block;
    }
  }
  return NewFromHeap(size);
}

void Object::operator delete(void *memory, std::size_t size) noexcept {
  ObjectLists &lists = t_objectLists;
  if (memory != nullptr && size - 1 < kLargestKept && lists.state == kListsOpen) [[likely]] {
    const size_t c = KeptClassOf(size);
    const uint32_t count = lists.counts[c];
    if (count < kMaxKept) [[likely]] {
      auto *block = static_cast<FreeBlock *>(memory);
      block->pNext = lists.heads[c];
      lists.heads[c] = block;
      lists.counts[c] = count + 1;
      return;
    }
  }
  DeleteOutOfLine(memory, size);
}
#endif

}  // namespace Sorvath
