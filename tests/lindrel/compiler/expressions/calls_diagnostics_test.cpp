// The lines after a failed or ambiguous call's first line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

namespace {

// Errors and warnings in the one order the sinks saw them, as "W 3: text" / "E 3: text".
class OrderedCompiler : public RecordingCompiler {
 public:
  const char* ReportError(const char* message, const char* fileName, std::int32_t line) override {
    seen.push_back("E " + std::to_string(line) + ":" + FirstLine(message));
    return RecordingCompiler::ReportError(message, fileName, line);
  }
  const char* ReportWarning(const char* message, const char* fileName, std::int32_t line) override {
    seen.push_back("W " + std::to_string(line) + ":" + FirstLine(message));
    return RecordingCompiler::ReportWarning(message, fileName, line);
  }
  std::vector<std::string> seen;

 private:
  static std::string FirstLine(const char* message) {
    const std::string text = message != nullptr ? message : "";
    return text.substr(0, text.find('\n'));
  }
};

}  // namespace

// An argument list is read on trial to learn its types and then again for its code; the
// author sees each warning once, at its line, and before the error that ends its call.
TEST(CallDiagnostics, WarningsInArgumentListsAreReportedOnce) {
  const std::string mismatch = " ? : 演算子で型が一致しません";
  struct Case {
    const char* name;
    const wchar_t* program;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"one call",
       L"Option loose type\nFunction main( Integer n )\n\tG( n ? 1 : \"a\" )\n\tG( n, n ? 2 : \"b\" )\nEndFunc\n",
       {"W 3:" + mismatch, "W 4:" + mismatch}},
      {"nested call",
       L"Option loose type\nFunction main( Integer n )\n\tG( G( n ? 1 : \"a\" ), G( G( n ? 2 : \"b\" ) ) )\nEndFunc\n",
       {"W 3:" + mismatch, "W 3:" + mismatch}},
      {"member call",
       L"Option loose type\nClass Box\nPublic\n\tPrototype Integer Take( Integer v )\nEndClass\n"
       L"Function Integer Box::Take( Integer v )\n\tReturn v\nEndFunc\n"
       L"Function main( Integer n )\n\tBox b\n\tb.Take( G( n ? 1 : \"a\" ) )\nEndFunc\n",
       {"W 11:" + mismatch}},
      {"trial fails after the warning",
       L"Option loose type\nFunction main( Integer n )\n\tG( n ? 1 : \"a\", 1 + )\n\tG( n ? 2 : \"b\" )\nEndFunc\n",
       {"W 3:" + mismatch, "E 3:式の解析中に ')' 記号を発見しました", "W 4:" + mismatch}},
      {"no call is made",
       L"Option strict type\nFunction main( Integer n )\n\tG( n ? 1 : \"a\" )\nEndFunc\n",
       {"W 3:暗黙の変換：Integer を Boolean に変換します。", "W 3:" + mismatch, "E 3:G 関数は定義されていない関数です。",
        "E 4:関数の終端に Return 文が見つかりません。"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    BVSExecutionImage image;
    OrderedCompiler c;
    c.BeginModule(&image, "m");
    c.WarningLevel = 1;
    c.Compile(test.program);
    EXPECT_EQ(c.seen, test.seen);
  }
}
