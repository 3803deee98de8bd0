// The script heap total as a Calmeth program meets it: a program that keeps what it makes
// ends with the out-of-memory exception (exit 1, its line named), the process's peak staying
// near the total, and the memory given back once the machine ends.
#include <gtest/gtest.h>

#include <string>

#include "process_peak.h"
#include "runner_program.h"
#include "script/runtime/setup/script_heap.h"
#include "script/runtime/setup/script_limits.h"

namespace CalmethTest {
namespace {

constexpr uint64_t kTotal = uint64_t{48} << 20;

class HeapTotal : public ::testing::Test {
 protected:
  HeapTotal() : saved_(BVSRuntime::GetScriptLimits()) {
    BVSRuntime::ScriptLimits limits = saved_;
    limits.maxHeapBytes = kTotal;
    BVSRuntime::SetScriptLimits(limits);
  }
  ~HeapTotal() override { BVSRuntime::SetScriptLimits(saved_); }
  BVSRuntime::ScriptLimits saved_;
};

TEST_F(HeapTotal, AProgramThatKeepsWhatItMakesEndsWithOutOfMemory) {
  struct Row {
    const char *name;
    const char *source;
    bool peakChecked;  // values whose counted size is close to what they take
  } rows[] = {
      {"strings in an array", "var keep = [];\nvar s = \"x\" * 1000000;\nwhile (true) { keep.add(s + \"y\"); }", true},
      {"a string doubled", "var keep = [];\nvar s = \"ab\";\nwhile (true) { s = s + s; if (s.length() > 2000000) {"
                           " keep.add(s); s = \"ab\" * 1000; } }", true},
      {"appends", "var keep = [];\nwhile (true) { var s = \"\"; for (int i = 0; i < 100000; i++) s += \"0123456789\";"
                  " keep.add(s); }", true},
      {"arrays", "var keep = [];\nwhile (true) { var a = []; a[200000] = 1; keep.add(a); }", true},
      {"objects", "var list = null;\nwhile (true) { var m = new HashMap(); m.put(\"next\", list); list = m; }", false},
  };
  for (const Row &row : rows) {
    const int64_t heapBefore = BVSRuntime::ScriptHeapBytes();
    ResetPeak();
    const int64_t before = PeakKiB();
    const RunnerResult result = RunProgramText(row.source);
    const int64_t grown = PeakKiB() - before;
    EXPECT_EQ(result.exitCode, 1) << row.name << "\n" << result.errors;
    const std::string tail = ": メモリが不足しています。\n";
    EXPECT_TRUE(result.errors.size() > tail.size() &&
                result.errors.compare(result.errors.size() - tail.size(), tail.size(), tail) == 0)
        << row.name << "\n" << result.errors;
    // Everything counted went back with the machine.
    EXPECT_EQ(BVSRuntime::ScriptHeapBytes(), heapBefore) << row.name;
    if (kPeakMeasured && row.peakChecked && before > 0) {
      EXPECT_LT(grown, static_cast<int64_t>(kTotal / 1024) + 32 * 1024) << row.name;
    }
  }
}

}  // namespace
}  // namespace CalmethTest
