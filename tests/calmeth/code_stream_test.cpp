// Passing over expressions and statements without running them: where each skip stops is
// what the control statements rely on to find the branch they run next.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth_fixture.h"
#include "code_dump.h"
#include "system/string/s_parser_error_interface.h"

namespace CalmethTest {
namespace {

using Calmeth::CMCodeStream;

// Parses a short source, moves a CMCodeStream over the result and compares the dump of what
// remains with an expected text. The fixture owns the script, and Parse hands out a borrowed
// pointer to it. Each new Parse destroys the script before it, so a pointer from an earlier call
// must not be used afterwards. Rest reads the stream to its end, so cursor checks have to come
// before it.
class CodeStream : public CalmethTestBase {
 protected:
  Calmeth::CMScript *Parse(const char *utf8) {
    script_ = std::make_unique<Calmeth::CMScript>();
    script_->SetLineMarkers(true);  // skips must step over markers
    SSystem::SString text;
    text.AssignUTF8(utf8);
    SSystem::SParserErrorInterface quiet;
    script_->ParseString(ctx_, text, &quiet);
    return script_.get();
  }
  // What is left of the stream, markers left out.
  static std::string Rest(CMCodeStream &stream) {
    std::string out;
    while (CMCode *node = stream.Peek(0)) {
      stream.Next();
      if (!out.empty()) out += ' ';
      out += Dump(node);
    }
    return out;
  }
  std::unique_ptr<Calmeth::CMScript> script_;
};

// The level decides which operators end the skip. In "a = b = c , d" level 1 stops before the
// comma, while level 0 takes the comma and d as well; level 3 passes a whole ?: chain, where level
// 4 stops at the first ?. With no operand to start on, as in "&& a", nothing is consumed.
TEST_F(CodeStream, SkipExpressionStopsWhereTheEvaluatorWould) {
  struct Row {
    const char *source;
    int32_t level;
    const char *rest;
  } rows[] = {
      {"a + b * c ; x", 0, "op(;) x"},
      {"a = b = c , d", 1, "op(,) d"},
      {"a = b = c , d", 0, "op(;)"},
      {"a ? b : c ? d : e ; z", 0, "op(;) z"},
      {"a ? b : c ? d : e", 4, "op(?) b op(:) c op(?) d op(:) e"},
      {"a ? b : c ? d : e", 3, ""},
      {"x.y(1)[2]++ z", 0, "z"},
      {"- a . b + c : d", 2, "op(:) d"},
      {"function (a) { } + 1 ; q", 0, "op(;) q"},
      {"new T(1) ; r", 0, "op(;) r"},
      {"a && b || c ; s", 5, "op(||) c op(;) s"},
      {"a b", 0, "b"},
      {"&& a", 0, "op(&&) a"},
      {"else x", 0, "kw(else) x"},
      {"{ k : 1 } . m", 0, ""},
      // A round group before an operand is a cast: the operand goes with it.
      {"(int) 3 : x", 2, "op(:) x"},
      {"(int) p . q * 2 : x", 2, "op(:) x"},
      {"(T) ! a : x", 2, "op(:) x"},
      {"(T) this : x", 2, "op(:) x"},
      {"(a) ++ b", 0, "b"},
      {"(f) (1) c", 0, "c"},
  };
  for (const Row &row : rows) {
    std::string source = row.source;
    // The row expecting only "op(;)" has no semicolon in its source; adding one makes the skip
    // stop before an operator instead of at the end of the stream.
    if (std::string(row.rest) == "op(;)") source += " ;";
    CMCodeStream stream(Parse(source.c_str()));
    stream.SkipExpression(row.level);
    EXPECT_EQ(Rest(stream), row.rest) << row.source << " at " << row.level;
  }
}

// An else, catch or finally belongs to the statement it follows, and a case or default label
// counts as a statement ending after its colon. A semicolon right after a function body is taken
// too, but in "f(x) { } k ;" the skip ends at the body.
TEST_F(CodeStream, SkipStatementTakesExactlyOneStatement) {
  struct Row {
    const char *source;
    const char *rest;
  } rows[] = {
      {"if (a) b; else { c } d", "d"},
      {"if (a) { b } c", "c"},
      {"for (;;) { } e", "e"},
      {"while (x) y = 1; e", "e"},
      {"do x; while (y); f", "f"},
      {"try { } catch (e) { } catch (f) g; finally { } h", "h"},
      {"static public function f(a) { } i", "i"},
      {"synchronized (o) { } j", "j"},
      {"f(x) { } ; k", "k"},
      {"f(x) { } k ;", "k op(;)"},
      {"g(x) + 1; k", "k"},
      {"class A extends B { } ; l", "l"},
      {"case 1 : m", "m"},
      {"default : m", "m"},
      {"return 1 + 2 ; n", "n"},
      {"{ a; } o", "o"},
      {"var x = 1, y ; p", "p"},
      {"x = 1", ""},
  };
  for (const Row &row : rows) {
    CMCodeStream stream(Parse(row.source));
    stream.SkipStatement();
    EXPECT_EQ(Rest(stream), row.rest) << row.source;
  }
}

TEST_F(CodeStream, FindAndExpectLeaveTheCursorWhereTheyFailed) {
  CMCodeStream stream(Parse("a ( b ) ; { c }"));
  EXPECT_EQ(stream.ExpectOperator(-1), nullptr);
  // The curly group lies beyond the semicolon, so this search fails and leaves the cursor before
  // a, where the round group can still be found.
  EXPECT_EQ(stream.FindGroup(Calmeth::CMParenthesis::kCurly), nullptr) << "not past the ;";
  EXPECT_EQ(stream.GetCursor(), 1) << "only the marker was passed";
  ASSERT_NE(stream.FindGroup(Calmeth::CMParenthesis::kRound), nullptr);
  ASSERT_NE(stream.FindOperator(static_cast<int32_t>(Calmeth::kOperatorSemicolon)), nullptr);
  ASSERT_NE(stream.ExpectGroup(Calmeth::CMParenthesis::kCurly), nullptr);
  EXPECT_FALSE(stream.HasNode());

  // A part of a list ends where it is told to.
  CMCodeStream whole(Parse("a b c d"));  // a line marker comes first
  // The end position is exclusive: the marker is at 0 and a at 1, so 2 to 4 covers b and c.
  CMCodeStream part(whole, 2, 4);
  EXPECT_EQ(Rest(part), "b c");
}

// Assignment groups to the right, so a skip that recursed once per "=" would nest 400000 calls
// deep here. The final check shows only that the skip stopped before the end of the stream.
TEST_F(CodeStream, DeepChainsAreSkippedWithoutExhaustingTheStack) {
  std::string chain;
  for (int i = 0; i < 400000; ++i) chain += "a=";
  chain += "1 ; z";
  CMCodeStream stream(Parse(chain.c_str()));
  stream.SkipExpression(0);
  EXPECT_TRUE(stream.HasNode());
}

}  // namespace
}  // namespace CalmethTest
