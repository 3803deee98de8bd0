// The lines after a failed or ambiguous call's first line.
#include <gtest/gtest.h>

#include <string>

#include "tests/lindrel/compiler/expressions/calls_fixture.h"

using namespace compilertest;

TEST(CallDiagnostics, ArgumentTypesFollowTheFirstLine) {
  RecordingCompiler c;
  EObjArray<BVSTypeInfo> none;
  EXPECT_STREQ(c.ComposeArgumentMessage("head", none), "head\n\t呼び出し引数:()");
  EObjArray<BVSTypeInfo> two;
  two.Add(new BVSTypeInfo(0, IntegerType()));
  two.Add(new BVSTypeInfo(BVSTypeInfo::kConst, StringType()));
  EXPECT_STREQ(c.ComposeArgumentMessage("head", two), "head\n\t呼び出し引数:(Integer,const String)");
  // A first line already in the buffer stays as it is.
  c.Compose("f", L"", " は?");
  EXPECT_STREQ(c.ComposeArgumentMessage(c.Message.c_str(), none), "f は?\n\t呼び出し引数:()");
}

TEST(CallDiagnostics, CandidatesAreNumberedFromZero) {
  CallModule m;
  BVSClassInfo* box = m.Class(L"Box");
  BVSCompiler::CandidateList candidates;
  for (int i = 0; i < 12; ++i) candidates.Add(m.Member(box, (L"F" + std::to_wstring(i)).c_str(), {}));
  EObjArray<BVSTypeInfo> none;
  const std::string text = m.c.ComposeCandidateMessage("x", none, candidates);
  EXPECT_EQ(text.rfind("x\n\t呼び出し引数:()\n\t候補0:", 0), 0u) << text;
  EXPECT_NE(text.find("\n\t候補11:"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');

  m.c.WarningLevel = 2;
  m.c.WarnAmbiguousCall("y", none, candidates);
  EXPECT_TRUE(m.c.warnings.empty());
  EXPECT_EQ(m.c.Message.rfind("y\n", 0), 0u) << "composed all the same";
  m.c.WarningLevel = 3;
  m.c.WarnAmbiguousCall("y", none, candidates);
  EXPECT_EQ(m.c.warnings.size(), 1u);
}
