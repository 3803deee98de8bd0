// Switch dispatch in written order with fall-through and a Default written anywhere, the
// fence instruction, and the Switch messages.
#include "tests/lindrel/compiler/statements/flow_fixture.h"

using flowtest::FlowFixture;
using flowtest::Hex;

namespace {

// The jumps of legacy code made of constants, copies, comparisons, drops and jumps: each as
// its opcode (6 or 7) and its absolute target.
std::vector<std::pair<int, std::uint32_t>> Jumps(const std::vector<std::uint8_t>& code, std::uint32_t base) {
  std::vector<std::pair<int, std::uint32_t>> out;
  std::size_t i = 0;
  const auto le32 = [&code](std::size_t at) {
    return static_cast<std::int32_t>(code[at] | (code[at + 1] << 8) | (code[at + 2] << 16) |
                                     (std::uint32_t(code[at + 3]) << 24));
  };
  while (i < code.size()) {
    switch (code[i]) {
      case 0x02: i += 7; break;
      case 0x0E: i += 2; break;
      case 0x01: i += 1; break;
      case 0x06:
        out.push_back({6, static_cast<std::uint32_t>(base + i + 5 + le32(i + 1))});
        i += 5;
        break;
      case 0x07:
        out.push_back({7, static_cast<std::uint32_t>(base + i + 6 + le32(i + 2))});
        i += 6;
        break;
      default: ADD_FAILURE() << "unexpected opcode at " << i; return out;
    }
  }
  return out;
}

}  // namespace

TEST(FlowSwitch, LegacyDispatchComparesCasesInWrittenOrderThenTakesTheDefault) {
  FlowFixture f(false, L"void f()");
  ASSERT_EQ(f.Lines({L"Switch 5", L"Case 7"}), "");
  const std::uint32_t case7 = f.c.Output->GetCodeSize();
  ASSERT_EQ(f.Lines({L"70", L"Default"}), "");
  const std::uint32_t otherwise = f.c.Output->GetCodeSize();
  ASSERT_EQ(f.Lines({L"80", L"Case 5"}), "");
  const std::uint32_t case5 = f.c.Output->GetCodeSize();
  ASSERT_EQ(f.Lines({L"50", L"EndSwitch"}), "");
  const std::uint32_t end = f.c.Output->GetCodeSize();
  const auto jumps = Jumps(f.Body(), f.bodyStart);
  ASSERT_EQ(jumps.size(), 7u) << Hex(f.Body());
  const std::uint32_t dispatch = jumps[0].second;
  // Bodies run on into each other (no jumps between them); after the last one, the end.
  EXPECT_EQ(jumps[1], std::make_pair(6, end));
  // Case 7 first: a false test goes to the next comparison, a match into Case 7's code.
  EXPECT_GT(dispatch, case5);
  EXPECT_EQ(jumps[2].first, 7);
  EXPECT_EQ(jumps[3], std::make_pair(6, case7));
  EXPECT_EQ(jumps[4].first, 7);
  EXPECT_GT(jumps[2].second, dispatch);
  EXPECT_EQ(jumps[5], std::make_pair(6, case5));
  // No Case matched: the value is dropped and the Default runs.
  EXPECT_EQ(jumps[6], std::make_pair(6, otherwise));
  EXPECT_EQ(f.c.ControlNests.GetLength(), 1u);
}

TEST(FlowSwitch, FenceBytesInBothForms) {
  for (bool naked : {false, true}) {
    FlowFixture f(naked);
    ASSERT_EQ(f.Lines({L"_m_fence"}), "");
    EXPECT_EQ(Hex(f.Body()), "E0 00 00 ") << naked;
  }
}

TEST(FlowSwitch, Messages) {
  struct Case {
    std::initializer_list<const wchar_t*> lines;
    const char* message;
  };
  const Case cases[] = {
      {{L"Switch 1", L"Case 2", L"Case 1 + 1"}, "Case に同じ値が重複して記述されています"},
      {{L"Switch 1", L"Default", L"Default"}, "Default が重複して記述されています"},
      {{L"Case 1"}, "Case 文に対応する Switch 文がありません。"},
      {{L"Switch 1", L"If 1", L"Case 1"}, "Case 文に対応する Switch 文がありません。"},
      {{L"Default"}, "Default 文に対応する Switch 文がありません。"},
      {{L"EndSwitch"}, "EndSwitch 文に対応する Switch 文がありません。"},
  };
  for (const Case& k : cases) {
    FlowFixture f(false, L"void f()");
    EXPECT_EQ(f.Lines(k.lines), k.message) << NameToUTF8(*k.lines.begin());
  }
  // A structure or class body refuses a Switch by its kind (Data and Enumerator bodies read
  // their lines as elements before any statement sees them).
  const std::pair<std::int32_t, const char*> refusals[] = {
      {12, "Structure ブロックの中で Switch 文が記述されています。"},
      {14, "Class ブロックの中で Switch 文が記述されています。"}};
  for (const auto& [block, message] : refusals) {
    FlowFixture f(false, L"void f()");
    f.c.CurrentBlock = block;
    EXPECT_EQ(f.Lines({L"Switch 1"}), message) << block;
  }
  FlowFixture kinds(false, L"void f()");  // equal-looking constants of two kinds are both cases
  EXPECT_EQ(kinds.Lines({L"Switch 1", L"Case 1", L"Case \"1\"", L"EndSwitch"}), "");

  FlowFixture locals(false, L"void f()");
  ASSERT_EQ(locals.Lines({L"Switch 1", L"Case 1"}), "");
  locals.Local(L"v");
  EXPECT_EQ(locals.Lines({L"EndSwitch"}), "Switch ブロックに変数が定義されています");
  EXPECT_EQ(locals.c.ControlNests.GetLength(), 1u);
}
