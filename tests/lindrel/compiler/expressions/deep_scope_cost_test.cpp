// What a statement costs in a deep scope: every name is looked up under each visible prefix,
// and each prefix is a long qualified name. Lookups keep their answers while the scopes and
// classes stay the same, and a scope's qualified name is held to a length, so that a module of
// deep scopes compiles in time linear in its size.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"

namespace {

struct ModuleCompile {
  double seconds = 0;
  int errors = 0;
};

ModuleCompile CompileModule(const std::wstring &text) {
  BVSExecutionImage image;
  BVSCompiler compiler;
  compiler.BeginModule(&image, "deep");
  const auto start = std::chrono::steady_clock::now();
  BVSSourceStream source(text.c_str());
  compiler.CompileSource(source, "deep");
  compiler.EndModule(0);
  ModuleCompile result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.errors = compiler.ErrorCount;
  return result;
}

std::wstring DeepModule(int depth, int nameLength, int lines) {
  std::wstring text;
  for (int i = 0; i < depth; ++i) text += L"Namespace " + std::wstring(nameLength, L'N') + L"\n";
  // Words that name nothing: each is looked up as a function, a global, a shared variable and
  // a class under every prefix, then reported.
  for (int i = 0; i < lines; ++i) text += L"q" + std::to_wstring(i) + L"\n";
  return text;
}

// The sanitizers make every lookup several times slower: fewer lines keep the bound as far
// from what the rows cost before.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kLines = 200;
#else
constexpr int kLines = 1000;
#endif

// With 1000 lines each row took 8 s before (optimised build); now 0.3 s and 0.02 s.
TEST(DeepScopeCost, StatementsInDeepScopesCostLittle) {
  const struct {
    const char *name;
    int nameLength;
  } rows[] = {
      {"64 scopes of short names", 14},
      {"64 scopes of long names", 490},
  };
  for (const auto &row : rows) {
    const ModuleCompile run = CompileModule(DeepModule(64, row.nameLength, kLines));
    EXPECT_GE(run.errors, kLines) << row.name;
    EXPECT_LT(run.seconds, 3.0) << row.name;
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
