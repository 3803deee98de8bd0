// Break, Continue, Goto and Label: where the jumps land when the code runs, what legacy code
// leaves on the way out, and the statements that have no target.
#include "tests/lindrel/compiler/statements/flow_fixture.h"

using flowtest::FlowFixture;
using flowtest::Hex;

namespace {

std::int64_t RunNaked(std::initializer_list<const wchar_t*> lines) {
  FlowFixture f(true);
  for (const wchar_t* name : {L"a", L"b", L"c", L"s"}) f.Local(name);
  const std::string m = f.Lines(lines);
  EXPECT_EQ(m, "");
  if (!m.empty()) return -1;
  f.c.ResolveFunctionLabels(*f.Function());
  EXPECT_TRUE(f.c.errors.empty()) << f.c.FirstError();
  return f.Run();
}

}  // namespace

TEST(FlowJumps, NakedJumpsLandWhereTheyShould) {
  // Break If leaves the loop only once its condition holds.
  EXPECT_EQ(RunNaked({L"a := 1", L"b := 0", L"c := 0", L"s := 0", L"While 1", L"s := s * 10 + 3", L"Break If c",
                      L"c := b", L"b := a", L"a := 0", L"EndWhile", L"Return s"}),
            333);
  // Continue goes back to the While test: the rest of the body is skipped.
  EXPECT_EQ(RunNaked({L"a := 1", L"b := 1", L"s := 0", L"While a", L"s := s + 1", L"a := b", L"b := 0", L"Continue",
                      L"s := s + 100", L"EndWhile", L"Return s"}),
            2);
  // Continue in a Repeat goes to the body's first statement, not to Until.
  EXPECT_EQ(RunNaked({L"a := 1", L"s := 0", L"Repeat", L"s := s * 10 + 4", L"c := a", L"a := 0", L"Continue If c",
                      L"Until 1", L"Return s"}),
            44);
  // Goto forwards over code, and backwards out of an If block.
  EXPECT_EQ(RunNaked({L"s := 1", L"Goto skip", L"s := 5", L"Label skip", L"Return s"}), 1);
  EXPECT_EQ(RunNaked({L"a := 1", L"s := 0", L"Label top", L"s := s * 10 + 1", L"If a", L"a := 0", L"Goto top", L"EndIf",
                      L"Return s"}),
            11);
  // Break in a Switch leaves the Switch, not the loop around it.
  EXPECT_EQ(RunNaked({L"a := 1", L"s := 0", L"While a", L"a := 0", L"Begin", L"s := s + 1", L"Break", L"s := 50", L"End",
                      L"s := s + 10", L"EndWhile", L"Return s"}),
            1);
}

TEST(FlowJumps, LegacyBreakLeavesEveryNameSpaceOnTheWay) {
  // A For owns two spaces (its variables and its body): Break leaves both.
  FlowFixture f(false, L"void f()");
  ASSERT_EQ(f.Lines({L"For"}), "");
  const std::uint32_t before = f.c.Output->GetCodeSize();
  ASSERT_EQ(f.Lines({L"Break"}), "");
  const std::vector<std::uint8_t> body = f.Body();
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(body.begin() + (before - f.bodyStart), body.end())),
            "05 05 06 00 00 00 00 ");
  // Continue leaves the body only; an If branch without locals has no space.
  FlowFixture g(false, L"void f()");
  ASSERT_EQ(g.Lines({L"While 1", L"If 1"}), "");
  const std::uint32_t from = g.c.Output->GetCodeSize();
  ASSERT_EQ(g.Lines({L"Continue"}), "");
  const std::vector<std::uint8_t> code = g.Body();
  const std::string tail = Hex(std::vector<std::uint8_t>(code.begin() + (from - g.bodyStart), code.end()));
  EXPECT_EQ(tail.substr(0, 3), "06 ") << tail;
}

TEST(FlowJumps, LegacyReturnLeave) {
  FlowFixture f(false, L"void f()");
  ASSERT_EQ(f.Lines({L"Return Leave"}), "");
  EXPECT_EQ(Hex(f.Body()), "09 02 ");
}

TEST(FlowJumps, Messages) {
  struct Case {
    std::initializer_list<const wchar_t*> lines;
    const char* message;
  };
  const Case cases[] = {
      {{L"Break"}, "Break 文に対応する反復文が見つかりません。"},
      {{L"Continue"}, "Continue 文に対応する反復文が見つかりません。"},
      {{L"While 1", L"Switch 1", L"Continue"}, "Switch ブロック内で Continue 文が記述されています。"},
      {{L"While 1", L"Break When 1"}, "Break 文に不正な構文が指定されています。"},
      {{L"While 1", L"Continue 2"}, "Continue 文に不正な構文が指定されています。"},
      {{L"If 1", L"Label x"}, "Label 文が制御ブロックの中に記述されています。"},
      {{L"Label x", L"Label x"}, "ラベル 'x' は既に定義されています。"},
      {{L"Label +"}, "ラベル名に不正な文字が使用されています。"},
  };
  for (const Case& k : cases) {
    FlowFixture f(false, L"void f()");
    EXPECT_EQ(f.Lines(k.lines), k.message) << NameToUTF8(*k.lines.begin());
  }
  FlowFixture lower(false, L"void f()");
  EXPECT_EQ(lower.Lines({L"While 1", L"break if 1", L"EndWhile"}), "");

  FlowFixture outside(false, L"void f()");
  outside.c.CloseControlNest(nullptr);
  EXPECT_EQ(outside.Lines({L"Goto x"}), "Goto 文は Function ブロック内でしか使用できません。");
  EXPECT_EQ(outside.Lines({L"Label x"}), "Label 文は Function ブロック内でしか使用できません。");

  FlowFixture undefined(false, L"void f()");
  ASSERT_EQ(undefined.Lines({L"Goto nowhere"}), "");
  undefined.c.ResolveFunctionLabels(*undefined.Function());
  EXPECT_EQ(undefined.c.FirstError(), "ラベル 'nowhere' は定義されていないラベルです。");

  FlowFixture naked(true);
  EXPECT_EQ(naked.Lines({L"Label Public entry"}), "");
  EXPECT_EQ(naked.c.FirstError(), "naked モードで public ラベルが定義されています");
}
