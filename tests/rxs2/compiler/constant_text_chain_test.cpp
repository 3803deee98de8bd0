// Long chains of constant texts joined by "+": folded into one string without keeping every
// step's text alive or copying it again, and with the folding work of a compile bounded.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "rxs2/core/rxs_limits.h"
#include "vm/program_run.h"

namespace {

using rxs2program::Joined;
using rxs2program::Outcome;
using rxs2program::RunProgram;

std::u16string Chain(int terms, const char16_t *term) {
  std::u16string s;
  for (int i = 0; i < terms; ++i) s += (i ? u"+" : u"") + std::u16string(term);
  return s;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// 100,000 terms once took 9.8 GB: every folded step's text lived until the finishing pass.
TEST(RxsConstantTextChain, AHundredThousandTermsCompileInLittleMemory) {
  const long before = PeakKilobytes();
  const Outcome o = RunProgram(u"function never() { var x = " + Chain(100000, u"'a'") + u"; }" +
                               u" var y = " + Chain(100000, u"'b'") + u" + 7 + 'c';" +
                               u" log(y.length); log(y.substring(99998, 4));");
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  EXPECT_EQ(Joined(o.log), "100002|bb7c");
  EXPECT_LT(PeakKilobytes() - before, 100 * 1024);
}

// Past the compile's folding budget the operators run as the program runs, with the same
// results.
TEST(RxsConstantTextChain, ChainsPastTheFoldingBudgetRunAtRunTime) {
  const RXS::tRXSLimits saved = RXS::GetLimits();
  RXS::tRXSLimits small = saved;
  small.maxStringUnits = 100;
  RXS::SetLimits(small);
  std::u16string program;
  for (int i = 0; i < 12; ++i) program += u"log((" + Chain(50, u"'x'") + u").length);";
  const Outcome o = RunProgram(program);
  RXS::SetLimits(saved);
  EXPECT_EQ(o.code, 0) << Joined(o.err);
  EXPECT_EQ(Joined(o.log), "50|50|50|50|50|50|50|50|50|50|50|50");
}

}  // namespace
