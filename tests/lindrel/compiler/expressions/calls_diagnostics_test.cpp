// The lines after a failed or ambiguous call's first line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/expressions/calls_fixture.h"
#include "tests/lindrel/compiler/support/whole_program.h"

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

namespace {

std::vector<std::string> Told(const std::vector<Report>& reports) {
  std::vector<std::string> out;
  for (const Report& r : reports) out.push_back(std::to_string(r.line) + ":" + r.message.substr(0, r.message.find('\n')));
  return out;
}

// A naked function with `count` Integer parameters, named H.
std::wstring WideNakedFunction(int count) {
  std::wstring text = L"Function Integer H( Integer a0";
  for (int i = 1; i < count; ++i) text += L", Integer a" + std::to_wstring(i);
  return text + L" ) naked\n\tReturn a0\nEndFunc\n";
}

std::wstring Repeated(const wchar_t* item, int count) {
  std::wstring text = item;
  for (int i = 1; i < count; ++i) text += std::wstring(L", ") + item;
  return text;
}

}  // namespace

// Errors raised on the way through an argument list (not the one that ends its statement) are
// told once as well: the trial's are held like its warnings. A template instance made inside
// the list is made once, so what its body raises is told at once, never held and dropped.
TEST(CallDiagnostics, ErrorsInArgumentListsAreReportedOnce) {
  const std::string tooComplex = "計算式が複雑すぎます。レジスタが割り当てられませんでした。";
  const std::string badRegister = "内部エラー：レジスタ番号が不正です";
  const std::string nativePointer = "native 関数のポインタは取得出来ません";
  const std::string instance = "テンプレートのインスタンス化 : Twice<Integer>";
  const std::wstring twice = L"Template < class T > Function T Twice( T x )\n\tReturn x + 1.5\nEndFunc\nEndTemplate\n";
  const std::wstring show = L"Function Integer Show( Integer n )\n\tReturn n\nEndFunc\n";
  struct Case {
    const char* name;
    std::wstring program;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"one register too many",
       WideNakedFunction(113) + L"Function Integer Go( Integer f ) naked\n\tReturn H( " + Repeated(L"f", 113) +
           L" )\nEndFunc\n",
       {"5:" + tooComplex, "5:" + badRegister},
       {}},
      {"inside an enclosing call",
       L"Function Integer G( Integer a ) naked\n\tReturn a\nEndFunc\n" + WideNakedFunction(113) +
           L"Function Integer Go( Integer f ) naked\n\tReturn G( H( " + Repeated(L"f", 113) + L" ) )\nEndFunc\n",
       {"8:" + tooComplex, "8:" + badRegister},
       {}},
      {"dynamic call", L"Option loose type\nFunction main( )\n\tFoo( &Trace )\n\tFoo( Bar( &Trace ) )\nEndFunc\n",
       {"3:" + nativePointer, "4:" + nativePointer},
       {}},
      {"trial fails after the error", L"Option loose type\nFunction main( )\n\tFoo( &Trace, 1 + )\nEndFunc\n",
       {"3:" + nativePointer, "3:式の解析中に ')' 記号を発見しました"},
       {}},
      {"template instance warns",
       twice + show + L"Function Integer main( )\n\tShow( Twice<Integer>( 3 ) )\n\tReturn 0\nEndFunc\n",
       {},
       {"2:Real から Integer への型変換はルーズな型変換です。"}},
      {"template instance fails",
       L"Template < class T > Function T Twice( T x )\n\tReturn &Trace\nEndFunc\nEndTemplate\n" + show +
           L"Function Integer main( )\n\tShow( Twice<Integer>( 3 ) )\n\tReturn 0\nEndFunc\n",
       // The refused Return still ends the body: no second error at its end.
       {"2:" + nativePointer, "9:" + instance, "2:ポインタ型から変換出来ません"},
       {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const ProgramRun run = RunProgram(test.program);
    EXPECT_EQ(Told(run.errors), test.errors);
    EXPECT_EQ(Told(run.warnings), test.warnings);
  }
}
