// The heap total: what a program keeps stops at the limit with the out-of-memory error at the
// program's line, which a try catches; what it lets go of is given back.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "rxs2/core/rxs_heap_account.h"
#include "rxs2/core/rxs_limits.h"
#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

class RxsHeapTotal : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = RXS::GetLimits();
    RXS::tRXSLimits small = saved_;
    small.maxHeapBytes = uint64_t{32} << 20;
    RXS::SetLimits(small);
  }
  void TearDown() override { RXS::SetLimits(saved_); }

 private:
  RXS::tRXSLimits saved_;
};

TEST_F(RxsHeapTotal, KeepingPastTheTotalIsTheOutOfMemoryErrorAtItsLine) {
  struct Row {
    const char *name;
    std::u16string keep;  // one statement, on line 2
    const char *message;
  } rows[] = {
      {"Arrays", u"var a = []; a.count = 1000000; keep.add(a);", "Insufficient memory"},
      {"texts", u"keep.add('x'.repeat(1000000) + i);", "Cannot allocate the string memory block"},
      {"octets", u"keep.add(o + [i].pack('C'));", "Insufficient memory"},
      {"Dictionaries", u"keep.add(%[ 'n' => i ]);", "Insufficient memory"},
      {"a Dictionary's members by text keys", u"names['member' + i] = i;", "Insufficient memory"},
      {"objects", u"keep.add(new K(i));", "Insufficient memory"},
  };
  const std::u16string prelude =
      u"class K { var n; function K(i) { n = i; } } var keep = [], names = %[], o = [0].pack('C');"
      u" for (var j = 0; j < 22; j++) o += o;\n";
  // What a first run makes once for the process (interned names, the classes' statics, the
  // fault report's texts) stays.
  for (const Row &row : rows) RunProgram(prelude + u"for (var i = 0; i < 1; i++) { " + row.keep + u" }");
  RunProgram(u"try { [].pack(1); } catch (e) {} [].pack(1);");
  for (const Row &row : rows) {
    const int64_t before = RXS::HeapBytesInUse();
    const Outcome uncaught = RunProgram(prelude + u"for (var i = 0; i < 10000000; i++) { " + row.keep + u" }");
    EXPECT_EQ(uncaught.code, 1) << row.name;
    EXPECT_EQ(Joined(uncaught.err), std::string("test(2): ") + row.message) << row.name;
    const Outcome caught =
        RunProgram(prelude + u"try { for (var i = 0; i < 10000000; i++) { " + row.keep + u" } }" +
                   u" catch (e) { log(e.message); } keep = void; names = void; var after = []; after.count = 1000; log('after');");
    EXPECT_EQ(caught.code, 0) << row.name << ": " << Joined(caught.err) << " / " << Joined(caught.log);
    EXPECT_EQ(Joined(caught.log), std::string(row.message) + "|after") << row.name;
    EXPECT_EQ(RXS::HeapBytesInUse(), before) << row.name << ": the program's values are all given back";
  }
}

// A text past its length limit names its line, also when the register dump of the fault report
// would have to show the longest text there is.
TEST_F(RxsHeapTotal, ATextThatCannotGrowNamesItsLine) {
  const Outcome o = RunProgram(u"var s = 'x';\nfor (var i = 0; i < 40; i++)\n  s += s;");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(Joined(o.err), "test(3): Cannot allocate the string memory block");
}

// Threads charge small values against a share of the total they take ahead: a value made on
// one thread and let go of on another, and the shares of threads that end, all come back.
TEST_F(RxsHeapTotal, ThreadsGiveBackWhatTheyChargedWhenTheyEnd) {
  const int64_t before = RXS::HeapBytesInUse();
  constexpr int kThreads = 4, kBlocks = 5000;
  std::vector<std::vector<void *>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kBlocks; ++i) made[t].push_back(RXS::AllocateCharged(48 + size_t(i % 7) * 16));
    });
  for (std::thread &th : threads) th.join();
  EXPECT_GE(RXS::HeapBytesInUse() - before, int64_t{kThreads} * kBlocks * 48);
  threads.clear();
  // Each thread frees another's blocks.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const std::vector<void *> &blocks = made[(t + 1) % kThreads];
      for (int i = 0; i < kBlocks; ++i) RXS::FreeCharged(blocks[size_t(i)], 48 + size_t(i % 7) * 16);
    });
  for (std::thread &th : threads) th.join();
  EXPECT_EQ(RXS::HeapBytesInUse(), before);
}

// Blocks let go of are made again for later values of their size: each block handed out holds
// the bytes asked of it, whichever size was let go of before it, and the total comes back.
TEST_F(RxsHeapTotal, BlocksMadeAgainHoldWhatTheyAreAskedFor) {
  const int64_t before = RXS::HeapBytesInUse();
  std::vector<std::pair<void *, size_t>> live;
  uint32_t seed = 7;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (!live.empty() && (seed >> 16) % 3 == 0) {
      const size_t at = (seed >> 4) % live.size();
      RXS::FreeCharged(live[at].first, live[at].second);
      live[at] = live.back();
      live.pop_back();
      continue;
    }
    const size_t n = 1 + (seed >> 8) % 1100;
    void *p = RXS::AllocateCharged(n);
    ASSERT_GE(malloc_usable_size(p), n) << "a block of " << n << " bytes";
    std::memset(p, 0xA5, n);
    live.emplace_back(p, n);
  }
  for (const auto &[p, n] : live) RXS::FreeCharged(p, n);
  EXPECT_EQ(RXS::HeapBytesInUse(), before);
#if !defined(RUXAL_SANITIZED_BUILD)
  // The next value of a size takes the block the last one of that size left.
  void *p = RXS::AllocateCharged(200);
  RXS::FreeCharged(p, 200);
  void *q = RXS::AllocateCharged(193);
  EXPECT_EQ(q, p);
  RXS::FreeCharged(q, 193);
#endif
}

// Near the limit a charge is exact: what fits under it is taken, one byte more is refused.
TEST_F(RxsHeapTotal, AChargeUpToTheLimitFitsAndOneMoreIsRefused) {
  RXS::tRXSLimits limits = RXS::GetLimits();
  const int64_t inUse = RXS::HeapBytesInUse();
  limits.maxHeapBytes = uint64_t(inUse) + 4096;
  RXS::SetLimits(limits);
  std::vector<void *> blocks;
  for (int i = 0; i < 64; ++i) blocks.push_back(RXS::AllocateCharged(64));
  EXPECT_THROW(RXS::AllocateCharged(1), RXS::eRXSHeapLimit);
  for (void *p : blocks) RXS::FreeCharged(p, 64);
  RXS::EndHeapLimitError();
  EXPECT_EQ(RXS::HeapBytesInUse(), inUse);
  void *p = RXS::AllocateCharged(4096);
  RXS::FreeCharged(p, 4096);
}

}  // namespace
