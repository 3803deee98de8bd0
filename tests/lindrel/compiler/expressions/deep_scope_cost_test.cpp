// What a statement costs in a deep scope: every name is looked up under each visible prefix,
// and each prefix is a long qualified name. Lookups keep their answers while the scopes and
// classes stay the same, and a scope's qualified name is held to a length, so that a module of
// deep scopes compiles in time linear in its size.
#include <gtest/gtest.h>

#include <time.h>

#include <string>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"

namespace {

struct ModuleCompile {
  double seconds = 0;
  int errors = 0;
};

// The processor time of this thread: a loaded machine delays a compile, but hardly changes what
// it costs.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

ModuleCompile CompileModule(const std::wstring &text) {
  BVSExecutionImage image;
  BVSCompiler compiler;
  compiler.BeginModule(&image, "deep");
  const double start = ThreadSeconds();
  BVSSourceStream source(text.c_str());
  compiler.CompileSource(source, "deep");
  compiler.EndModule(0);
  ModuleCompile result;
  result.seconds = ThreadSeconds() - start;
  result.errors = compiler.ErrorCount;
  return result;
}

// The cheapest of a few compiles: the first run of a module also pays for growing the heap.
ModuleCompile CheapestCompile(const std::wstring &text) {
  ModuleCompile best = CompileModule(text);
  for (int i = 0; i < 2; ++i) {
    const ModuleCompile run = CompileModule(text);
    if (run.seconds < best.seconds) best = run;
  }
  return best;
}

std::wstring DeepModule(int depth, int nameLength, int lines) {
  std::wstring text;
  for (int i = 0; i < depth; ++i) text += L"Namespace " + std::wstring(nameLength, L'N') + L"\n";
  // Words that name nothing: each is looked up as a function, a global, a shared variable and
  // a class under every prefix, then reported.
  for (int i = 0; i < lines; ++i) text += L"q" + std::to_wstring(i) + L"\n";
  return text;
}

// The sanitizers make every lookup several times slower: fewer lines keep the run short.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kLines = 200;
#else
constexpr int kLines = 1000;
#endif

// A statement 64 scopes deep against the same statement in one scope, compiled in the same run.
// Now 90 times (short names; 110 under the sanitizers) and 4 times (long names, 9); the lookups
// without their kept answers made the first 750 times, qualified names without a bound the
// second 3,000 times.
TEST(DeepScopeCost, StatementsInDeepScopesCostLittle) {
  const struct {
    const char *name;
    int nameLength;
    double bound;
  } rows[] = {
      {"64 scopes of short names", 14, 300},
      {"64 scopes of long names", 490, 60},
  };
  const ModuleCompile shallow = CheapestCompile(DeepModule(1, 14, kLines));
  ASSERT_GE(shallow.errors, kLines);
  for (const auto &row : rows) {
    const ModuleCompile deep = CheapestCompile(DeepModule(64, row.nameLength, kLines));
    EXPECT_GE(deep.errors, kLines) << row.name;
    EXPECT_LT(deep.seconds, row.bound * shallow.seconds)
        << row.name << ": " << deep.seconds << " s against " << shallow.seconds << " s in one scope";
  }
}

// A scope whose qualified name passes the limit is refused, as a scope nested too deep is;
// one at the limit opens.
TEST(DeepScopeCost, AScopeNameOverTheLimitIsRefused) {
  const std::size_t limit = BVSCompiler::kMaxScopeNameUnits;
  const std::wstring outer(limit / 2 - 1, L'A');
  for (const bool over : {false, true}) {
    // "outer::inner" is the limit's length, or one more.
    const std::wstring inner(limit - outer.size() - 2 + (over ? 1 : 0), L'B');
    const std::wstring text = L"Namespace " + outer + L"\nNamespace " + inner + L"\nEndNamespace\nEndNamespace\n";
    EXPECT_EQ(CompileModule(text).errors != 0, over) << (over ? "over" : "at") << " the limit";
  }
}

}  // namespace
