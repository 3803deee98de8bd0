// "s = s + x" on an untyped variable that holds its String alone appends in place, as "+="
// does, so a text built that way costs its length, not its square; every other form keeps
// its meaning.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace CalmethTest {
namespace {

class StringAppend : public ProgramTest {};

TEST_F(StringAppend, TheSumKeepsItsMeaningInEveryForm) {
  const Row rows[] = {
      {"var s = \"a\"; s = s + \"b\"; return s;", "ab"},
      {"var s = \"a\"; for (int i = 0; i < 3; i++) s = s + i; return s;", "a012"},
      // Another holder keeps the old text.
      {"var s = \"a\"; var arr = []; arr.add(s); s = s + \"b\"; return s + \"|\" + arr[0];", "ab|a"},
      {"var s = \"a\"; s = s + 1 + 2; return s;", "a12"},
      {"var s = \"a\"; s = s + s; return s;", "aa"},
      {"var s = \"a\"; s = s + \"b\" + s; return s;", "aba"},
      {"var s = \"ab\"; s = s + \"c\" == \"abc\"; return s;", "true"},
      {"var n = 1; n = n + 2; return n;", "3"},
      {"var o = new HashMap(); o.s = \"a\"; o.s = o.s + \"b\"; return o.s;", "ab"},
      {"var s = \"a\"; var t = \"q\"; t = s + \"b\"; return s + t;", "aab"},
      {"var s = \"a\"; if (true) s = s + \"b\"; else s = s + \"c\"; return s;", "ab"},
      {"function f() { var t = \"x\"; for (int i = 0; i < 4; i++) t = t + \"y\"; return t; } return f();", "xyyyy"},
      // "+=" of another String reads it where it stands; of itself, its text before the append.
      {"String s = \"ab\"; String t = \"c\"; s += t; s += s; t += 1; s += t; return s + \"|\" + t;", "abcabcc1|c1"},
      {"String s = \"a\"; String[] parts = new String[2]; parts[0] = \"x\"; parts[1] = \"y\";"
       " for (int i = 0; i < 4; i++) s += parts[i % 2]; return s + parts[0] + parts[1];", "axyxyxy"},
      {"String s = \"a\"; var n = null; s += n; return s;", "anull"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(StringAppend, AStringHeldAloneGrowsInPlace) {
  ASSERT_EQ(Run("var s = \"a\" * 8;"), "");
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  // The String the machine's variable designates (the machine keeps the variable).
  auto designated = [&] {
    Calmeth::CMObject *variable = machine_->GetMember(ctx, L"s");
    Calmeth::CMObject *text = variable != nullptr ? variable->Dereference() : nullptr;
    ctx->ReleaseObject(variable);
    return text;
  };
  Calmeth::CMObject *text = designated();
  ASSERT_NE(text, nullptr);
  ASSERT_NE(machine_->CompileScript(ctx, L"s = s + \"b\"; s = s + \"c\";", L"append.cm"), nullptr);
  EXPECT_EQ(designated(), text);
  SSystem::SString out;
  ASSERT_TRUE(designated()->ToText(out));
  EXPECT_EQ(Utf8(out), "aaaaaaaabc");
}

}  // namespace
}  // namespace CalmethTest
