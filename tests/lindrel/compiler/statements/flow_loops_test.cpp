// While, Repeat and For: passes on the machine, the legacy code shape of For, and the
// clause and block errors.
#include "tests/lindrel/compiler/statements/flow_fixture.h"

using flowtest::FlowFixture;
using flowtest::Hex;

TEST(FlowLoops, NakedWhileRunsUntilItsConditionFails) {
  // The flags shift down by one each pass: three passes, then a is 0.
  FlowFixture f(true);
  for (const wchar_t* name : {L"a", L"b", L"c", L"s"}) f.Local(name);
  ASSERT_EQ(f.Lines({L"a := 1", L"b := 1", L"c := 1", L"s := 0", L"While a", L"s := s * 10 + 7", L"a := b", L"b := c",
                     L"c := 0", L"EndWhile", L"Return s"}),
            "");
  EXPECT_EQ(f.Run(), 777);
}

TEST(FlowLoops, NakedRepeatRunsItsBodyBeforeTheTest) {
  FlowFixture f(true);
  f.Local(L"n");
  f.Local(L"s");
  ASSERT_EQ(f.Lines({L"n := 1", L"s := 0", L"Repeat", L"s := s + 5", L"Until n", L"Return s"}), "");
  EXPECT_EQ(f.Run(), 5);
}

TEST(FlowLoops, LegacyForCodeShape) {
  FlowFixture f(false, L"void f()");
  ASSERT_EQ(f.Lines({L"For i := 1 To 3", L"Next"}), "");
  const std::string space = "04 00 00 00 80 00 00 00 00 00 00 00 00 ";  // unnamed, no declarations
  const std::string loadI = "02 01 04 00 00 00 00 ";
  EXPECT_EQ(Hex(f.Body()),
            space +                                              // loop space
                "00 01 04 00 00 00 80 03 00 00 00 " +            // Integer i
                "02 00 04 01 00 00 00 03 FF " +                  // i := 1
                "06 11 00 00 00 " +                              // to the test
                loadI + "02 00 04 01 00 00 00 03 00 01 " +       // H: i += 1
                loadI + "02 00 04 03 00 00 00 0E 04 " +          // i > (3)
                "07 00 06 00 00 00 " + "05 06 13 00 00 00 " +    // leave: loop space, to End
                space + "05 06 C0 FF FF FF ");                   // body space; Next back to H
}

TEST(FlowLoops, ContinueTargetsAndStepForms) {
  // With To and Step the increment follows the test: the head is the == test.
  FlowFixture f(false, L"void f()");
  ASSERT_EQ(f.Lines({L"For i := 0 To 10 Step 2"}), "");
  const std::string text = Hex(f.Body());
  EXPECT_NE(text.find("02 00 04 0A 00 00 00 0E 01 "), std::string::npos) << text;  // i == (10)
  EXPECT_NE(text.find("02 00 04 02 00 00 00 03 00 01 "), std::string::npos) << text;  // i += 2
  BVSCompiler::EControlNest* loop = f.c.ControlNests.GetAt(1);
  const std::uint32_t head = static_cast<std::uint32_t>(loop->PendingJump);
  // The head is the test, which the jump over the increment does not reach first.
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(f.c.Output->GetCode().GetData() + head,
                                          f.c.Output->GetCode().GetData() + head + 3)),
            "02 01 04 ");
}

TEST(FlowLoops, ClauseErrors) {
  struct Case {
    const wchar_t* line;
    const char* message;
  };
  const Case cases[] = {
      {L"For i := 0 To 10 To 20", "To キーワードが複数指定されています。"},
      {L"For i := 0 to 10 tO 20", "To キーワードが複数指定されています。"},  // any case
      {L"For i := 0 sTEP 1 To 10 step 2", "Step キーワードが複数指定されています。"},
      {L"For i := 0 Step 1 To 10 Step 2", "Step キーワードが複数指定されています。"},
      {L"For x | arr", "For 文に配列の指標変数名が指定されていません。"},
      {L"For x | arr[+]", "For 文の中で指標変数名に不正な文字が用いられています。"},
      {L"For i := 0 From 1", "配列を参照しない For 文では From キーワードを指定することは出来ません。"},
      {L"For i := 0 To 3 While 1", "To, Unti, While 構文は同時に指定することは出来ません。"},
      {L"For i := 0 Step 1 By i += 2", "Step, By 構文は同時に指定することは出来ません。"},
      {L"For i + 1", "For 文の参照変数と配列は | 記号、初期値とは := で区切ってください。"},
      {L"For + := 2", "For 文の中で参照変数名に不正な文字が用いられています。"},
      {L"Next", "Next 文に対応する For 文がありません。"},
      {L"EndWhile", "EndWhile 文に対応する While 文がありません。"},
      {L"Until 1", "Until 文に対応する Repeat 文がありません。"},
  };
  for (const Case& k : cases) {
    FlowFixture f(false, L"void f()");
    EXPECT_EQ(f.Lines({k.line}), k.message) << NameToUTF8(k.line);
    EXPECT_EQ(f.c.ControlNests.GetLength(), 1u) << NameToUTF8(k.line);
  }
  FlowFixture n(true);
  EXPECT_EQ(n.Lines({L"For x | arr[i]"}), "naked モードで Array は使用出来ません");
  FlowFixture w(false, L"void f()");
  w.c.CurrentBlock = 14;
  EXPECT_EQ(w.Lines({L"While 1"}), "Class ブロックの中で While 文が記述されています。");
}

TEST(FlowLoops, KeywordsInsideTextsAndGroupsDoNotEndAClause) {
  FlowFixture f(false, L"void f()");
  f.c.WarningLevel = 2;
  ASSERT_EQ(f.Lines({L"For i = (\"To\" ) To 3"}), "") << f.c.FirstError();
  EXPECT_EQ(f.c.warnings.size(), 1u);  // "=" for ":="
  FlowFixture g(false, L"void f()");
  ASSERT_EQ(g.Lines({L"For", L"Next", L"For To 10", L"Next"}), "");  // loops without variable
}

// "=" for ":=" warns from warning level 2 on, unless the option silences it; the loop compiles
// either way.
TEST(FlowLoops, EqualsForTheInitialValueWarnsOnlyWhenAsked) {
  struct Case {
    std::int32_t level;
    std::uint32_t options;
    std::size_t warnings;
  };
  const Case cases[] = {
      {2, 0, 1},
      {3, 0, 1},
      {1, 0, 0},
      {2, BVSCompiler::kNoWarningMoveByEqual, 0},
  };
  for (const Case& k : cases) {
    FlowFixture f(false, L"void f()");
    f.c.WarningLevel = k.level;
    f.c.Options |= k.options;
    ASSERT_EQ(f.Lines({L"For i = 0 To 3", L"Next"}), "") << k.level;
    ASSERT_EQ(f.c.warnings.size(), k.warnings) << "level " << k.level << " options " << k.options;
    if (k.warnings != 0) {
      EXPECT_EQ(f.c.warnings[0].message, "変数の初期値の指定に = が用いられています。:= を使ってください（推奨）。");
    }
  }
}

// The increment "i += 1" is compiled as written. The tests use "==": "===" compares the
// variable's storage, not its value.
TEST(FlowLoops, NakedForPasses) {
  struct Case {
    const wchar_t* head;
    const wchar_t* body;  // after "s := s * 10 + i", or before it when `first`
    std::int64_t expected;
    bool first = false;
  };
  const Case cases[] = {
      {L"For i := 1 To 3", L"", 123},
      {L"For i := 0 To 8 Step 2", L"", 2468},   // 0 adds nothing in front
      {L"For i := 1 To 9 Step 2", L"", 13579},  // the test is i == (9): 9 is reached exactly
      {L"For i := 0 To 9 Step 2", L"Break If i == 6", 246},  // passes 9: ended by Break
      {L"For i := 1 To 5", L"Continue If i == 3", 1245, true},  // Continue lands on the increment
  };
  for (const Case& k : cases) {
    FlowFixture f(true);
    f.Local(L"s");
    const wchar_t* add = L"s := s * 10 + i";
    const std::string compiled = k.first ? f.Lines({L"s := 0", k.head, k.body, add, L"Next", L"Return s"})
                                         : f.Lines({L"s := 0", k.head, add, k.body, L"Next", L"Return s"});
    ASSERT_EQ(compiled, "") << NameToUTF8(k.head);
    EXPECT_EQ(f.Run(), k.expected) << NameToUTF8(k.head) << " / " << NameToUTF8(k.body);
  }
}
