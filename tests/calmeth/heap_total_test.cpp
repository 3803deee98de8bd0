// The script heap total as a Calmeth program meets it: a program that keeps what it makes
// ends with the out-of-memory exception (exit 1, its line named), the process's peak staying
// near the total, the log naming Calmeth as the language that reached it, and the memory given
// back once the machine ends.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "calmeth/interpreter/cm_function_object.h"
#include "process_peak.h"
#include "program_fixture.h"
#include "runner_program.h"
#include "system/memory/script_heap.h"
#include "system/memory/script_limits.h"
#include "tests/system/log_capture.h"

namespace CalmethTest {
namespace {

constexpr uint64_t kTotal = uint64_t{48} << 20;

class HeapTotal : public ::testing::Test {
 protected:
  HeapTotal() : saved_(SSystem::GetScriptLimits()) {
    SSystem::ScriptLimits limits = saved_;
    limits.maxHeapBytes = kTotal;
    SSystem::SetScriptLimits(limits);
    // The note is made once a process: a test run before this one may have made it.
    SSystem::ResetScriptLimitNotes();
  }
  ~HeapTotal() override { SSystem::SetScriptLimits(saved_); }
  SSystem::ScriptLimits saved_;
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
      // Made by a compiled loop into a holder, each small.
      {"compiled objects", "class N { var x; }\nvar keep = [];\nwhile (true) { long n = keep.length();"
                           " for (long i = 0; i < 50000; i++) keep.add(null);"
                           " for (long i = n; i < n + 50000; i++) { keep[i] = new N(); } }", false},
  };
  ruxal_test::LogCapture log;
  for (const Row &row : rows) {
    const int64_t heapBefore = SSystem::ScriptHeapBytes();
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
    EXPECT_EQ(SSystem::ScriptHeapBytes(), heapBefore) << row.name;
    if (kPeakMeasured && row.peakChecked && before > 0) {
      EXPECT_LT(grown, static_cast<int64_t>(kTotal / 1024) + 32 * 1024) << row.name;
    }
  }
  std::vector<std::string> notes;
  for (const std::string &line : log.Texts()) {
    if (line.find("Script heap limit reached") != std::string::npos) notes.push_back(line);
  }
  EXPECT_EQ(notes, std::vector<std::string>{"Calmeth: Script heap limit reached (" + std::to_string(kTotal) + ")"});
}

// Small objects count what they take: 200,000 of them are far past a 4 MiB total, though the
// holder's slots alone are not. The loop that makes them is refused, in the walker and in the
// compiled loop's own "new", not a later statement.
TEST(HeapTotalSmall, SmallObjectsMeetTheTotalWhereTheyAreMade) {
  const SSystem::ScriptLimits saved = SSystem::GetScriptLimits();
  SSystem::ScriptLimits limits = saved;
  limits.maxHeapBytes = uint64_t{4} << 20;
  SSystem::SetScriptLimits(limits);
  struct Row {
    const char *source;
    const char *where;  // the refused statement's place
  } rows[] = {
      {"class E { }\nvar keep = [];\nfor (long i = 0; i < 200000; i++) { keep.add(new E()); }\nreturn 1;", ".cm:3:"},
      // The compiled loop's own making, of a class without members and of a compact one.
      {"class E { }\nvar keep = [];\nfor (long i = 0; i < 200000; i++) keep.add(null);\n"
       "for (long i = 0; i < 200000; i++) { keep[i] = new E(); }\nreturn 1;",
       ".cm:4:"},
      {"class N { var x; }\nvar keep = [];\nfor (long i = 0; i < 200000; i++) keep.add(null);\n"
       "for (long i = 0; i < 200000; i++) { keep[i] = new N(); }\nreturn 1;",
       ".cm:4:"},
  };
  const int64_t heapBefore = SSystem::ScriptHeapBytes();
  for (const Row &row : rows) {
    const RunnerResult result = RunProgramText(row.source);
    EXPECT_EQ(result.exitCode, 1) << row.source << "\n" << result.errors;
    EXPECT_NE(result.errors.find(row.where), std::string::npos) << row.source << "\n" << result.errors;
    EXPECT_NE(result.errors.find("メモリが不足しています。"), std::string::npos)
        << row.source << "\n" << result.errors;
    EXPECT_EQ(SSystem::ScriptHeapBytes(), heapBefore) << row.source;
  }
  SSystem::SetScriptLimits(saved);
}

// The calls that grow an array meet the heap total as any other value made past it: the
// out-of-memory exception, never a quiet false. The cap on elements stays a limit.
class GrowthAtTheTotal : public ProgramTest {
 protected:
  GrowthAtTheTotal() : saved_(SSystem::GetScriptLimits()) {}
  ~GrowthAtTheTotal() override { SSystem::SetScriptLimits(saved_); }
  void Limit(uint64_t heapBytes, uint32_t elements) {
    SSystem::ScriptLimits limits = saved_;
    limits.maxHeapBytes = heapBytes;
    limits.maxElements = elements;
    SSystem::SetScriptLimits(limits);
  }
  SSystem::ScriptLimits saved_;
};

TEST_F(GrowthAtTheTotal, AGrowthTheHeapRefusesIsOutOfMemory) {
  Limit(kTotal, saved_.maxElements);
  // The heap filled to within one string of the total, then one array grown into what is left.
  const std::string fill =
      "var fill = []; fill[20000] = null;\n"
      "try { for (int i = 0; i < 20000; i++) fill[i] = \"x\" * 10000; } catch (e) {}\n"
      "var keep = [];\n";
  const char *grow[] = {
      "for (int i = 0; i < 1000000; i++) keep.add(null);",
      "for (int i = 0; i < 1000000; i++) keep.add(keep.length(), null);",
      "for (int i = 0; i < 1000000; i++) keep.push(null);",
      "for (int i = 0; i < 1000000; i++) keep.unshift(null);",
  };
  for (const char *call : grow) {
    EXPECT_EQ(Run(fill + call + "\nreturn keep.length();"), "!メモリが不足しています。") << call;
  }
}

TEST_F(GrowthAtTheTotal, TheElementCapIsTheLimitsAnswer) {
  Limit(saved_.maxHeapBytes, 8);
  const Row rows[] = {
      {"var a = []; for (int i = 0; i < 20; i++) a.add(i); return \"\" + a.add(1) + a.length();",
       "false8"},
      {"var a = []; for (int i = 0; i < 20; i++) a.push(i); return 0;", "!配列長を拡張できません"},
      {"var a = []; for (int i = 0; i < 20; i++) a.unshift(i); return 0;", "!配列長を拡張できません"},
      {"var a = []; for (int i = 0; i < 20; i++) a.add(0, i); return 0;",
       "!指標が範囲内でないか配列長を拡張できません"},
  };
  RunRows(rows, std::size(rows));
}

// A class whose field initializers make its own instances keeps a layout for each field it
// has declared so far: thousands of fields are far past a 4 MiB total that way, and the
// program is refused where it makes one, not left to take what it likes.
TEST(HeapTotalSmall, AClassMadeWhileItsFieldsAreDeclaredMeetsTheTotal) {
  const SSystem::ScriptLimits saved = SSystem::GetScriptLimits();
  SSystem::ScriptLimits limits = saved;
  limits.maxHeapBytes = uint64_t{4} << 20;
  SSystem::SetScriptLimits(limits);
  std::string source = "var made = 0;\nfunction mk() { var p = new P(); made = made + 1; return 1; }\nclass P {\n";
  for (int i = 0; i < 2000; ++i) source += "var field" + std::to_string(i) + " = mk();\n";
  source += "}\nreturn made;";
  const int64_t heapBefore = SSystem::ScriptHeapBytes();
  const RunnerResult result = RunProgramText(source.c_str());
  EXPECT_EQ(result.exitCode, 1) << result.errors;
  EXPECT_NE(result.errors.find(".cm:2:"), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("メモリが不足しています。"), std::string::npos) << result.errors;
  EXPECT_EQ(SSystem::ScriptHeapBytes(), heapBefore);
  SSystem::SetScriptLimits(saved);
}

// Memory the host refuses inside the interpreter (std::bad_alloc from any allocation) is the
// script's out-of-memory exception at the statement: a try sees it, the records the failed
// statement pushed are gone, and the program carries on.
class HostRefusal : public ProgramTest {
 protected:
  static Calmeth::CMObject *Exhaust(Calmeth::CMContext *, void *, Calmeth::CMObject *, Calmeth::CMObject **,
                                    uint32_t) {
    throw std::bad_alloc();
  }
  void Prepare() override {
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    ctx->ReleaseObject(machine_->DefineMember(ctx, L"exhaust", new Calmeth::CMFunctionObject(nullptr, &Exhaust, nullptr)));
  }
};

TEST_F(HostRefusal, AnAllocationFailureIsTheOutOfMemoryException) {
#if defined(__SANITIZE_ADDRESS__)
  // The temporaries of the statement the refusal ends are left behind, by design: the leak
  // check is told so.
  __lsan::ScopedDisabler leftBehind;
#endif
  used_ = true;  // a machine with the native
  const Row rows[] = {
      {"function f() { var local = 1; for (int i = 0; i < 2; i++) { exhaust(); } }\n"
       "try { f(); } catch (e) { return \"caught \" + e; }",
       "caught メモリが不足しています。"},
      {"var after = 0; try { exhaust(); } catch (e) { after = 1; } after = after + 1; return after;", "2"},
      {"exhaust();", "!メモリが不足しています。"},
  };
  RunRows(rows, std::size(rows));
  EXPECT_EQ(machine_->GetMainContext()->GetScopeCount(), 0u);
}

}  // namespace
}  // namespace CalmethTest
