/*
 * Tests a paged heap through exact byte arithmetic, forced mapping failures and a threaded
 * comparison with expected contents. All cases but the last use a fixture whose heap takes its
 * pages from a fake source over mmap, where mappings are counted and failures can be ordered in
 * advance. Many checks compare addresses, which works because a new block is cut from the high end
 * of a free block and so lands below the one before it. The failure case shares state with its
 * callbacks through globals. The last case uses the process-wide heap and its replaceable hooks.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <SDL3/SDL_log.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/heap/low_memory_handlers.h"
#include "common/movenagl/heap/process_heap.h"
#include "common/movenagl/heap/s_heap_memory.h"
#include "system/platform/host_dialog.h"
#include "system/platform/memory_hooks.h"

namespace {

using SSystem::SHeapMemory;

// 4 KiB pages from mmap; mappings can be made to fail.
struct FakePages {
  std::atomic<int> failures{0};  // the next n mappings fail
  // A running total that Unmap does not lower, so an unchanged value proves that no page was
  // mapped in between.
  std::atomic<int> maps{0};
  // The source carries this object's own address as its context, so the object must stay in place
  // while a heap uses it.
  SSystem::HeapPageSource source{&Map, &Unmap, this, 4096};

  static void *Map(std::size_t length, void *context) {
    auto *self = static_cast<FakePages *>(context);
    if (self->failures.load() > 0) {
      self->failures.fetch_sub(1);
      return nullptr;
    }
    self->maps.fetch_add(1);
    void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }
  static void Unmap(void *address, std::size_t length, void *) { munmap(address, length); }
};

struct HeapFixture : ::testing::Test {
  FakePages pages;
  SHeapMemory *heap = nullptr;
  void SetUp() override {
    heap = SHeapMemory::Create(&pages.source);
    ASSERT_NE(heap, nullptr);
  }
  // The heap goes before the pages member whose source it was given. gtest calls this even when
  // SetUp failed, and deleting a null heap does nothing.
  void TearDown() override { delete heap; }
  uint64_t Used() {
    uint64_t used = 0;
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and does
    // not compile in a function that returns one.
    EXPECT_TRUE(heap->CountUsedBlocks(&used));
    return used;
  }
};

TEST_F(HeapFixture, SizesOfSmallAndLargeBlocks) {
  // A fresh page offers one free block of 65464 payload bytes. Taking 65424 leaves 40, just enough
  // for an 8-byte header and a 32-byte payload, so the block is split and keeps exactly the size
  // asked.
  void *standard = heap->Allocate(65424, 1);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(heap->GetMappedBytes(), 65536u) << "the largest standard request fits a fresh page";
  EXPECT_EQ(heap->BlockPayloadSize(standard), 65424u) << "cut from a standard page, not a page of its own";
  void *large = heap->Allocate(65425, 1);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(heap->GetMappedBytes(), 2 * 65536u) << "65440 + 96 rounded to 4 KiB";
  EXPECT_EQ(heap->BlockPayloadSize(large), 65464u);
  std::memset(large, 0xAB, 65425);
  heap->Free(large);
  EXPECT_EQ(heap->GetMappedBytes(), 65536u) << "a freed large page is unmapped";
  heap->Free(standard);

  // A request for 0 bytes still gets a distinct block with the minimum payload of 8. With its
  // 8-byte header it takes 16 bytes, hence the distance between the two.
  void *a = heap->Allocate(0, 1);
  void *b = heap->Allocate(0, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(heap->BlockPayloadSize(a), 8u);
  EXPECT_EQ(static_cast<char *>(a) - static_cast<char *>(b), 16);  // cut from the free block's end
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);

}

// A free block is split only when the rest can hold a header and a 32-byte payload; the
// same holds for a block that grows into its free neighbour.
TEST_F(HeapFixture, WholeBlockWhenTheRestIsTooSmallToSplit) {
  const struct {
    uint64_t request, payload;
  } rows[] = {
      {424, 456},  // 32 bytes would remain: the whole free block
      {416, 416},  // 40 bytes remain: split
  };
  // Both blocks are freed in each round, so the second row starts from a wholly free page again
  // and sees the same 456-byte rest as the first.
  for (const auto &row : rows) {
    void *first = heap->Allocate(65000, 1);  // leaves a free block of 65464 - 65000 - 8 bytes
    void *block = heap->Allocate(row.request, 1);
    ASSERT_TRUE(first && block);
    EXPECT_EQ(heap->BlockPayloadSize(block), row.payload) << row.request;
    heap->Free(block);
    heap->Free(first);
  }
  // The later block lies lower: 64 bytes of payload and an 8-byte header put it 72 bytes below the
  // first, which makes the first the neighbour it can grow into.
  auto *last = static_cast<uint8_t *>(heap->Allocate(64, 1));
  auto *before = static_cast<uint8_t *>(heap->Allocate(64, 1));
  ASSERT_EQ(before + 72, last);
  heap->Free(last);
  // 64 + 8 + 64 bytes joined, 104 asked: the 32 left over stay with the block.
  EXPECT_EQ(heap->Reallocate(before, 104), before);
  EXPECT_EQ(heap->BlockPayloadSize(before), 136u);
}

TEST_F(HeapFixture, OneEmptyStandardPageStaysAsSpare) {
  void *first = heap->Allocate(40000, 1);
  void *second = heap->Allocate(40000, 1);  // does not fit beside the first: second page
  ASSERT_TRUE(first && second);
  EXPECT_EQ(heap->GetMappedBytes(), 2 * 65536u);
  heap->Free(first);
  EXPECT_TRUE(heap->HasSparePage());
  EXPECT_EQ(heap->GetMappedBytes(), 2 * 65536u);
  heap->Free(second);
  EXPECT_EQ(heap->GetMappedBytes(), 65536u) << "the other empty page is unmapped";
  // Taken after both frees, so the comparison below covers just the next allocation.
  const int maps = pages.maps.load();
  void *again = heap->Allocate(100, 1);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(pages.maps.load(), maps) << "the spare page is reused";
  EXPECT_FALSE(heap->HasSparePage());
}

// A page that gets memory back is searched first, before newer pages that still have room.
TEST_F(HeapFixture, APageThatGotMemoryBackIsSearchedFirst) {
  auto *older = static_cast<uint8_t *>(heap->Allocate(40000, 1));
  // 100 is rounded up to 104, and the 8-byte header makes the step 112.
  auto *olderSmall = static_cast<uint8_t *>(heap->Allocate(100, 1));
  auto *newer = static_cast<uint8_t *>(heap->Allocate(40000, 1));  // a second page, now the head
  ASSERT_TRUE(older && olderSmall && newer);
  ASSERT_EQ(olderSmall, older - 112) << "cut from the end of the free block, header before it";
  EXPECT_EQ(heap->Allocate(100, 1), newer - 112) << "the head page first";
  heap->Free(olderSmall);
  // The same address comes back because the freed bytes are once more the high end of that page's
  // free space.
  EXPECT_EQ(heap->Allocate(100, 1), olderSmall) << "the page that got memory back is the head now";
}

TEST_F(HeapFixture, ReallocationKeepsTheAddressWhenItCan) {
  auto *block = static_cast<uint8_t *>(heap->Allocate(64, 1));
  for (int i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(heap->Reallocate(block, 16), block) << "a shrink never moves";
  // The block after it (towards the page end) is freed, so it can grow in place.
  auto *low = static_cast<uint8_t *>(heap->Allocate(64, 1));
  // Memory now runs lower, low, block. Freeing low gives lower 64 + 8 + 64 = 136 bytes to grow in,
  // enough for the 120 asked below.
  auto *lower = static_cast<uint8_t *>(heap->Allocate(64, 1));
  heap->Free(low);
  (void)lower;
  auto *grown = static_cast<uint8_t *>(heap->Reallocate(lower, 120));
  EXPECT_EQ(grown, lower);
  EXPECT_GE(heap->BlockPayloadSize(grown), 120u);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], i);
  EXPECT_EQ(Used(), 2u);

  // Growing into a larger free neighbour leaves the rest of it free, right behind the block.
  auto *tail = static_cast<uint8_t *>(heap->Allocate(64, 1));
  auto *gap = static_cast<uint8_t *>(heap->Allocate(64, 1));
  auto *body = static_cast<uint8_t *>(heap->Allocate(1000, 1));
  ASSERT_TRUE(tail && gap && body);
  heap->Free(gap);
  // The block and its neighbour make 1000 + 8 + 64 = 1072 bytes. Keeping 1016 leaves 56: a header
  // and 48 bytes of payload. The request for 40 then gets all 48, since the 8 left over cannot
  // form a block.
  ASSERT_EQ(heap->Reallocate(body, 1016), body);
  EXPECT_EQ(heap->BlockPayloadSize(body), 1016u);
  EXPECT_EQ(heap->Allocate(40, 1), body + 1016 + 8) << "the rest of the neighbour, taken whole";
}

TEST_F(HeapFixture, DoubleFreeAndInteriorPointersChangeNothing) {
  auto *a = static_cast<uint8_t *>(heap->Allocate(100, 1));
  auto *b = static_cast<uint8_t *>(heap->Allocate(100, 1));
  auto *c = static_cast<uint8_t *>(heap->Allocate(100, 1));
  // The fill also means that the 8 bytes in front of b + 8, where a header would be, hold payload
  // bytes when that pointer is freed.
  std::memset(b, 0x5A, 100);
  heap->Free(a);
  const uint64_t used = Used();
  heap->Free(a);       // second free
  heap->Free(b + 8);   // interior pointer
  heap->Free(b + 1);   // misaligned
  EXPECT_EQ(Used(), used);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b[i], 0x5A);
  // If the second free had put the block on the free list twice, these two requests could both
  // receive it.
  void *d = heap->Allocate(100, 1);
  void *e = heap->Allocate(100, 1);
  EXPECT_NE(d, e) << "the free list was not corrupted by the second free";
  EXPECT_TRUE(d != b && e != b && d != c && e != c);
}

TEST_F(HeapFixture, RefusesSizesPastTheBlockField) {
  const uint64_t mapped = heap->GetMappedBytes();
  // Rounding up to 8 would wrap SIZE_MAX and takes 2147483641 to 2^31. 2147483640 is already a
  // multiple of 8, but reaches 2^31 once an 8-byte header is added.
  for (uint64_t size : {uint64_t{SIZE_MAX}, uint64_t{2147483641}, uint64_t{2147483640}}) {
    EXPECT_EQ(heap->Allocate(size, 0), nullptr) << size;  // not quiet: still no box
  }
  void *small = heap->Allocate(8, 1);
  EXPECT_EQ(heap->Reallocate(small, SIZE_MAX), nullptr);
  EXPECT_EQ(heap->BlockPayloadSize(small), 8u) << "the old block is kept";
  // The one page added is for the small block, so the refused requests mapped nothing.
  EXPECT_EQ(heap->GetMappedBytes(), mapped + 65536);
}

struct Captured {
  std::mutex lock;
  std::vector<std::string> lines;
};
Captured *g_captured = nullptr;
// Reaches its store through g_captured, which must point to a live Captured for as long as this
// function is installed. The lock covers messages logged from different threads.
void CaptureLog(void *, int, SDL_LogPriority, const char *message) {
  std::lock_guard<std::mutex> guard(g_captured->lock);
  g_captured->lines.push_back(message);
}

int g_handlerCalls = 0;
std::vector<int32_t> g_dialogAnswers;
std::vector<std::string> g_dialogTexts;
SHeapMemory *g_dialogHeap = nullptr;
bool g_otherThreadAllocated = false;

// Stands in for the host's message box: records the text, tries an allocation from a second thread
// and returns the next scripted answer.
int32_t AnswerDialog(const char *caption, const char *message, const SSystem::HostDialogButton *,
                     uint32_t) {
  g_dialogTexts.push_back(std::string(caption) + "|" + message);
  // Another thread can allocate while the box is up: the heap lock is not held.
  auto other = std::async(std::launch::async, [] { return g_dialogHeap->Allocate(32, 1); });
  if (other.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
    g_otherThreadAllocated = other.get() != nullptr;
  }
  // Each call uses up one answer, so the test must supply at least as many as there will be
  // dialogs.
  const int32_t answer = g_dialogAnswers.front();
  g_dialogAnswers.erase(g_dialogAnswers.begin());
  return answer;
}

TEST_F(HeapFixture, FailedMappingRunsHandlersTracesAndAsks) {
  Captured captured;
  g_captured = &captured;
  SDL_LogOutputFunction previous;
  void *previousUser;
  SDL_GetLogOutputFunction(&previous, &previousUser);
  SDL_SetLogOutputFunction(&CaptureLog, nullptr);
  g_handlerCalls = 0;
  SSystem::AddLowMemoryHandler([](void *, int32_t) { ++g_handlerCalls; }, nullptr);

  // A third mapping attempt would succeed, so the null result also shows that a quiet request
  // gives up after at most two.
  pages.failures = 2;
  EXPECT_EQ(heap->Allocate(100000, 1), nullptr) << "quiet";
  EXPECT_EQ(g_handlerCalls, 1);
  pages.failures = 2;
  EXPECT_EQ(heap->Allocate(100, 1), nullptr) << "a standard page fails the same way";
  EXPECT_EQ(g_handlerCalls, 2);

  // Allocated while mappings still work: with 1000 failures pending, the dialog's thread could not
  // get a page and has to be served from this one.
  void *warm = heap->Allocate(16, 1);  // a page with room for the other thread
  ASSERT_NE(warm, nullptr);
  g_dialogHeap = heap;
  g_dialogAnswers = {4, 1};  // Retry, then Cancel
  g_dialogTexts.clear();
  g_otherThreadAllocated = false;
  SSystem::HostDialogHook previousHook = SSystem::SetHostDialogHook(&AnswerDialog);
  pages.failures = 1000;
  void *failed = heap->Allocate(200000, 0);
  // Cleared, and the hooks put back, before the checks: a failing ASSERT leaves the test at once,
  // and the log function would then outlive the local it writes to.
  pages.failures = 0;
  SSystem::SetHostDialogHook(previousHook);
  SSystem::RemoveAllLowMemoryHandlers();
  SDL_SetLogOutputFunction(previous, previousUser);

  EXPECT_EQ(failed, nullptr);
  ASSERT_EQ(g_dialogTexts.size(), 2u) << "Retry goes round once more";
  EXPECT_EQ(g_dialogTexts[0], "エラー|メモリを確保できませんでした");
  EXPECT_TRUE(g_otherThreadAllocated);
  std::lock_guard<std::mutex> guard(captured.lock);
  ASSERT_GE(captured.lines.size(), 4u);
  // 100000 + 96 = 100096, rounded up to 4 KiB pages, is 102400. rfind from position 0 tests the
  // prefix alone, so the thread number may be anything.
  EXPECT_EQ(captured.lines[0].rfind("Failed to AllocatePage(102400) by thread #", 0), 0u)
      << captured.lines[0];
}

// Random allocate / reallocate / free on 4 threads against a shadow of every block's bytes.
TEST_F(HeapFixture, ThreadedOperationsMatchAShadowModel) {
  constexpr int kThreads = 4;
  constexpr int kOperations = 25000;
  // Shared by the workers: the first mismatch ends the operation loop in each of them, and the
  // main thread reports it after the join.
  std::atomic<bool> failed{false};
  auto worker = [&](int seed) {
    std::mt19937 random(static_cast<uint32_t>(seed) * 7919u);
    struct Block {
      uint8_t *address;
      uint64_t size;
      uint8_t fill;
    };
    std::vector<Block> blocks;
    // Byte i of a block must hold fill + i modulo 256, so the size and one fill byte are enough to
    // verify the whole block. A foreign write or a wrong copy shows up as a mismatch.
    auto check = [&](const Block &b) {
      if (reinterpret_cast<uintptr_t>(b.address) % 8 != 0) return false;
      for (uint64_t i = 0; i < b.size; ++i) {
        if (b.address[i] != static_cast<uint8_t>(b.fill + i)) return false;
      }
      return true;
    };
    for (int op = 0; op < kOperations && !failed; ++op) {
      const uint32_t choice = random() % 10;
      // About one request in five can reach 99999 bytes and so may need a page of its own; the
      // others stay below 300 and share standard pages.
      const uint64_t size = random() % 5 == 0 ? random() % 100000 : random() % 300;
      // Of ten choices, five allocate, three free and two reallocate, so the number of live blocks
      // tends to grow. With no live block there is nothing to free, so it allocates.
      if (choice < 5 || blocks.empty()) {
        auto *p = static_cast<uint8_t *>(heap->Allocate(size, 1));
        if (p == nullptr) { failed = true; break; }
        const Block b{p, size, static_cast<uint8_t>(random())};
        for (uint64_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(b.fill + i);
        blocks.push_back(b);
      } else {
        const size_t index = random() % blocks.size();
        Block b = blocks[index];
        if (!check(b)) { failed = true; break; }
        if (choice < 8) {
          heap->Free(b.address);
          blocks.erase(blocks.begin() + static_cast<long>(index));
        } else {
          auto *p = static_cast<uint8_t *>(heap->Reallocate(b.address, size));
          if (p == nullptr) { failed = true; break; }
          // Reallocation must preserve the smaller of the two sizes. The bytes gained continue the
          // old pattern, so the block can keep its fill value.
          const uint64_t kept = std::min(size, b.size);
          for (uint64_t i = 0; i < kept; ++i) {
            if (p[i] != static_cast<uint8_t>(b.fill + i)) failed = true;
          }
          for (uint64_t i = kept; i < size; ++i) p[i] = static_cast<uint8_t>(b.fill + i);
          blocks[index] = Block{p, size, b.fill};
        }
      }
    }
    // Disjoint: sorted blocks do not overlap.
    std::sort(blocks.begin(), blocks.end(), [](const Block &a, const Block &b) { return a.address < b.address; });
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
      if (blocks[i].address + blocks[i].size > blocks[i + 1].address) failed = true;
    }
    // Runs after a failure too, so that blocks still recorded are returned before the thread ends.
    for (const Block &b : blocks) {
      if (!check(b)) failed = true;
      heap->Free(b.address);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t + 1);
  for (std::thread &t : threads) t.join();
  EXPECT_FALSE(failed.load());
  EXPECT_EQ(Used(), 0u);
  // Also shows that the large pages mapped along the way were given back.
  EXPECT_EQ(heap->GetMappedBytes(), 65536u) << "only the spare page is left";
}

TEST(ProcessHeap, BlocksReachTheirOwnerWhateverHooksAreInstalled) {
  SSystem::InitializeHeapMemory();
  void *fromC = std::malloc(24);
  SSystem::HeapFree(fromC);  // a C library block goes to free
  void *fromHooks = SSystem::AllocateMemory(48);
  ASSERT_NE(fromHooks, nullptr);
  // The hooks return to the C library at once, while the outstanding block keeps its heap alive.
  // The calls below therefore reach a block that the current hooks may not have allocated.
  SSystem::FinalizeHeapMemory();  // still held: the heap (if any) stays
  EXPECT_EQ(SSystem::AllocateMemory, &SSystem::CLibraryAllocate);
  void *moved = SSystem::ReallocateMemory(fromHooks, 4000);
  ASSERT_NE(moved, nullptr);
  SSystem::FreeMemory(moved);  // routed to its owner
  // With the last block returned, a second call can complete what the first had to leave.
  SSystem::FinalizeHeapMemory();
  EXPECT_EQ(SSystem::GetHeapMemory(), nullptr);
}

}  // namespace
