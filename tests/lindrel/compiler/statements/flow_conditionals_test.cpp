// If chains and Begin blocks: the branch taken on the machine, the legacy code shape, and the
// statements that do not match their block.
#include "base/e_obj_array.h"
#include "base/e_string.h"
#include "lindrel/compiler/statements/flow/if_statement_form.h"
#include "lindrel/runtime/source/bvs_source_stream.h"
#include "tests/lindrel/compiler/statements/flow_fixture.h"

using flowtest::FlowFixture;
using flowtest::Hex;

// The last row sets both x and y and still expects 10, so a chain must stop at its first true
// condition and not go on to test ElseIf.
TEST(FlowConditionals, NakedChainRunsOneBranch) {
  struct Case {
    const wchar_t* x;
    const wchar_t* y;
    std::int64_t expected;
  };
  const Case cases[] = {{L"x := 1", L"y := 0", 10}, {L"x := 0", L"y := 1", 20},
                        {L"x := 0", L"y := 0", 30}, {L"x := 1", L"y := 1", 10}};
  for (const Case& k : cases) {
    // A fresh fixture per row keeps the code of earlier rows out of the body that Run copies to
    // the machine.
    FlowFixture f(true);
    f.Local(L"x");
    f.Local(L"y");
    f.Local(L"r");
    // r starts at 0, a value no row expects, so a chain that skipped its branches shows up as a
    // wrong result.
    ASSERT_EQ(f.Lines({k.x, k.y, L"r := 0", L"If x", L"r := 10", L"ElseIf y", L"r := 20", L"Else", L"r := 30",
                       L"EndIf", L"Return r"}),
              "");
    EXPECT_EQ(f.Run(), k.expected) << NameToUTF8(k.x) << ", " << NameToUTF8(k.y);
  }
}

TEST(FlowConditionals, NakedIfWithoutElseAndOneLineForms) {
  struct Case {
    const wchar_t* x;
    const wchar_t* line;
    std::int64_t expected;
  };
  // r is 1 before the If line, so the second row's 1 means that nothing ran: a false condition
  // without an Else leaves r alone.
  const Case cases[] = {
      {L"x := 1", L"If x Then r := 5", 5},
      {L"x := 0", L"If x Then r := 5", 1},
      {L"x := 0", L"If x Then r := 5 Else r := 6", 6},
      {L"x := 1", L"If x Then r := 5 Else r := 6", 5},
      {L"x := 0", L"If x Else r := 7", 7},
  };
  for (const Case& k : cases) {
    FlowFixture f(true);
    f.Local(L"x");
    f.Local(L"r");
    ASSERT_EQ(f.Lines({k.x, L"r := 1", k.line, L"Return r"}), "") << NameToUTF8(k.line);
    // Only the function's own nest is left: a one-line If closes its block itself and needs no
    // EndIf.
    EXPECT_EQ(f.c.ControlNests.GetLength(), 1u);
    EXPECT_EQ(f.Run(), k.expected) << NameToUTF8(k.line);
  }
}

TEST(FlowConditionals, LegacyShapeLeavesANameSpaceOnlyForBranchesWithLocals) {
  FlowFixture f(false, L"void f()");
  ASSERT_EQ(f.Lines({L"If 1"}), "");
  // Local adds to the innermost nest, so this must come between If and Else. It writes no code,
  // which is why the expected bytes hold nothing for the declaration itself.
  f.Local(L"v");  // the first branch declared a variable
  ASSERT_EQ(f.Lines({L"Else", L"EndIf"}), "");
  // push 1; jump when false to L; leave the branch's space; jump to End; L: End.
  EXPECT_EQ(Hex(f.Body()), "02 00 04 01 00 00 00 07 00 06 00 00 00 05 06 00 00 00 00 ");

  FlowFixture g(false, L"void f()");
  ASSERT_EQ(g.Lines({L"If 1", L"ElseIf 0", L"EndIf"}), "");
  // Without locals there is no 05, so the false jump skips only the 5-byte jump to the end. That
  // jump's 0D is 13: the 7-byte push and the 6-byte test of ElseIf. The last field is 0 because
  // nothing follows it.
  EXPECT_EQ(Hex(g.Body()),
            "02 00 04 01 00 00 00 07 00 05 00 00 00 06 0D 00 00 00 02 00 04 00 00 00 00 07 00 00 00 00 00 ");
}

TEST(FlowConditionals, BranchesThatAllReturnMarkTheEnclosingBlock) {
  FlowFixture f(false, L"Integer f()");
  ASSERT_EQ(f.Lines({L"If 1", L"Return 1", L"ElseIf 0", L"Return 2", L"Else", L"Return 3", L"EndIf"}), "");
  // The mark sits on the function's nest, one level outside the If, and is set once the chain
  // closes with an Else and a Return in each branch.
  EXPECT_EQ(f.Function()->BranchReturned, 1);
  FlowFixture g(false, L"Integer f()");
  ASSERT_EQ(g.Lines({L"If 1", L"Return 1", L"ElseIf 0", L"Return 2", L"EndIf"}), "");
  // Without an Else, both conditions can be false and control runs on past EndIf, so the function
  // does not count as returned.
  EXPECT_EQ(g.Function()->BranchReturned, 0);
}

TEST(FlowConditionals, BeginBlocks) {
  FlowFixture f(false, L"void f()");
  ASSERT_EQ(f.Lines({L"Begin", L"End"}), "");
  const std::string body = Hex(f.Body());
  EXPECT_EQ(body.substr(0, 3), "04 ");
  // Hex writes three characters per byte, so 15 characters are the last five bytes: a zero dword
  // and the 05 that leaves the space. The bytes between the opening 04 and these are not compared.
  EXPECT_EQ(body.substr(body.size() - 15), "00 00 00 00 05 ");
  EXPECT_EQ(f.c.ControlNests.GetLength(), 1u);

  FlowFixture n(true);
  ASSERT_EQ(n.Lines({L"Begin \"name\"", L"End"}), "");
  EXPECT_EQ(Hex(n.Body()), "");  // naked code writes nothing for the block itself
}

TEST(FlowConditionals, Refusals) {
  struct Case {
    // The lists do not own their strings' array; it lives as long as cases does. Loop over
    // references, and do not keep a copy of a Case beyond this test.
    std::initializer_list<const wchar_t*> lines;
    std::int32_t block;  // CurrentBlock forced before the lines (-1: leave it)
    const char* message;
  };
  // Lines returns the first failure, so in rows of several lines the earlier ones must compile. In
  // the first row "If 1 Then 2" passes and is already closed, which leaves EndIf without a
  // partner.
  const Case cases[] = {
      {{L"If 1 Then 2", L"EndIf"}, -1, "EndIf 文が If 文と対応していません。"},
      {{L"If 1", L"Else", L"ElseIf 1"}, -1, "ElseIf 文が If 文と対応していません。"},
      {{L"If 1", L"Else", L"Else"}, -1, "Else 文が If 文と対応していません。"},
      {{L"Else"}, -1, "Else 文が If 文と対応していません。"},
      {{L"Begin 1"}, -1, "Begin 名前空間名が文字列ではありません。"},
      {{L"End"}, -1, "End 文が Begin 文と対応していません。"},
      {{L"If 1"}, 14, "Class ブロックの中で If 文が記述されています。"},
      {{L"Begin"}, 12, "Structure ブロックの中で Begin 文が記述されています。"},
  };
  for (const Case& k : cases) {
    FlowFixture f(false, L"void f()");
    // The block is forced after the fixture has opened its function, so the statement is refused
    // for this number alone: 14 is reported as Class, 12 as Structure.
    if (k.block >= 0) f.c.CurrentBlock = k.block;
    EXPECT_EQ(f.Lines(k.lines), k.message) << *k.lines.begin();
  }
  FlowFixture u(false, L"void f()");
  u.c.CurrentBlock = 18;  // a Union block accepts If
  EXPECT_EQ(u.Lines({L"If 1"}), "");
}

// The parts of an If statement, the plain condition's short way included, are what the If
// form's template match gives: the same texts (spaces kept) and the same end position.
TEST(FlowConditionals, IfStatementPartsAreTheFormsMatch) {
  // The rows hold the awkward cases: a keyword inside quotes, an unclosed quote, a name that
  // begins with "else", a keyword joined to a name, mixed case and non-ASCII text. No expected
  // split is written down; a row fails when the two ways differ.
  const wchar_t* const rows[] = {
      L" x",
      L"  x > 1  \t",
      L"",
      L"   ",
      L" (a + b) * 2 == c",
      L" s == \"open",
      L" s == \"Then\"",
      L" elsewhere > 0",
      L" x Then r := 5",
      L" x then r := 5 else r := 6",
      L" x ELSE r := 7",
      L" xThen",
      L" f(\"あ\") <> 0",
  };
  for (const wchar_t* row : rows) {
    BVSSourceStream split(row);
    EWideString condition, thenPart, elsePart;
    ASSERT_TRUE(flow::SplitIfStatement(split, condition, thenPart, elsePart)) << NameToUTF8(row);

    // Both ways move their stream's position, so each gets its own stream over the row.
    BVSSourceStream matched(row);
    EStreamWideString form(L" (%x) [&!Then& (%x)] [&!Else& (%x)]\\");
    EString error;
    EObjArray<EWideString> parts;
    ASSERT_EQ(matched.MatchUsageText(&form, &error, &parts), nullptr) << NameToUTF8(row);
    // An optional part that is absent still takes its place as an empty entry, so the indexes 0, 1
    // and 2 stay fixed.
    ASSERT_EQ(parts.GetLength(), 3u) << NameToUTF8(row);
    EXPECT_EQ(NameToUTF8(condition.GetText()), NameToUTF8(parts.GetAt(0)->GetText())) << NameToUTF8(row);
    EXPECT_EQ(condition.GetLength(), parts.GetAt(0)->GetLength()) << NameToUTF8(row);
    EXPECT_EQ(NameToUTF8(thenPart.GetText()), NameToUTF8(parts.GetAt(1)->GetText())) << NameToUTF8(row);
    EXPECT_EQ(NameToUTF8(elsePart.GetText()), NameToUTF8(parts.GetAt(2)->GetText())) << NameToUTF8(row);
    EXPECT_EQ(split.GetPosition(), matched.GetPosition()) << NameToUTF8(row);

    // A condition read in place from the statement: the matched text from its start to the end.
    BVSSourceStream whole(row);
    std::uint32_t start = 0;
    // The short way may decline a row. If it accepts, the condition must run to the end of the
    // statement, with the Then and Else parts empty.
    if (flow::ConditionIsTheRest(whole, &start)) {
      EXPECT_EQ(NameToUTF8(whole.GetText() + start), NameToUTF8(parts.GetAt(0)->GetText())) << NameToUTF8(row);
      EXPECT_EQ(whole.GetLength() - start, parts.GetAt(0)->GetLength()) << NameToUTF8(row);
      EXPECT_EQ(whole.GetPosition(), matched.GetPosition()) << NameToUTF8(row);
      EXPECT_EQ(parts.GetAt(1)->GetLength(), 0u) << NameToUTF8(row);
      EXPECT_EQ(parts.GetAt(2)->GetLength(), 0u) << NameToUTF8(row);
    } else {
      // After declining, the stream must stand where it began, so that the full split can still
      // read the statement from its start.
      EXPECT_EQ(whole.GetPosition(), 0u) << NameToUTF8(row);
    }
  }
  // This row must take the short way; otherwise a function that declined everything would pass the
  // loop. Two leading spaces are skipped and the trailing blanks stay: 10 characters less 2 leave
  // a condition of 8.
  BVSSourceStream plain(L"  x > 1  \t");
  std::uint32_t start = 0;
  ASSERT_TRUE(flow::ConditionIsTheRest(plain, &start));
  EXPECT_EQ(start, 2u);
}
