// String members on ordinary and hostile arguments, and the parsing members' positions.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/e_string.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

using Arg = std::variant<int64_t, std::wstring>;

// What one member call left behind. A null message means the call was accepted. A null result
// means nothing was pushed, which text alone cannot tell, since a pushed empty String leaves it
// empty as well.
struct Outcome {
  const char *message = nullptr;
  std::wstring text;  // the pushed result as text
  std::unique_ptr<BVSObject> result;
};

// Runs a member the way a script call does: the name is resolved to an index, the index is invoked
// with a list of self and the arguments, and whatever was pushed on the context's stack is taken
// off again. The caller keeps ownership of self and the arguments; the pushed result passes to the
// Outcome.
Outcome Call(ContextDouble &context, BVSString &self, const wchar_t *member,
             const std::vector<BVSObject *> &arguments) {
  int32_t index = -1;
  // An ASSERT cannot stand in a function that returns a value, so a name that fails to resolve is
  // reported here and the call still goes on with the index it has.
  EXPECT_EQ(self.ResolveMemberFunction(&context, &index, member), nullptr) << "resolve";
  ObjectList list;
  // The String itself is element 0 and the script's arguments follow from element 1. A null
  // pointer among them is passed on as an absent argument.
  list.Add(&self);
  for (BVSObject *a : arguments) list.Add(a);
  Outcome outcome;
  // The context serves many calls in one test, so a push is recognised by the growth of its stack
  // and not by the stack being non-empty.
  const uint32_t before = context.stack.elements.count;
  outcome.message = self.InvokeMemberFunction(&context, index, list);
  // The objects belong to the caller, and several are local variables there, so the list lets go
  // of them before it is destroyed.
  list.Clear();
  if (context.stack.elements.count > before) {
    // One object is taken off, and the unique_ptr deletes it with the Outcome.
    outcome.result.reset(context.Pop());
    EWideString text;
    outcome.result->ToString(&text);
    outcome.text = text.GetText();
  }
  return outcome;
}

// Builds the script objects for a table row: an int64_t becomes an Integer, a wstring a String.
// The returned vector owns them, so it has to outlive the raw pointers handed to Call.
std::vector<std::unique_ptr<BVSObject>> Make(const std::vector<Arg> &arguments) {
  std::vector<std::unique_ptr<BVSObject>> objects;
  for (const Arg &a : arguments) {
    if (std::holds_alternative<int64_t>(a)) {
      objects.emplace_back(new BVSInteger(std::get<int64_t>(a)));
    } else {
      // The text goes in without a length, so a row cannot carry a zero character inside an
      // argument; the test for such text fills the String's stream itself.
      objects.emplace_back(new BVSString(std::get<std::wstring>(a).c_str()));
    }
  }
  return objects;
}

// One call and its two visible effects, the pushed result and the String's text afterwards.
// Members that work in place, such as SetChar and MakeUpper, push 0, so their effect shows in the
// second alone.
struct Row {
  const wchar_t *text;
  const wchar_t *member;
  std::vector<Arg> arguments;
  const wchar_t *result;  // pushed result as text
  const wchar_t *after;   // the String afterwards (null: unchanged)
};

TEST(StringMembers, ResultsTable) {
  ContextDouble context;
  // Some answers worked out: Char at 1 of "abc" is 98, the code of 'b', and a place outside the
  // text gives 0. Compare of "ab" with "abc" is -99, minus the code of the 'c' left over.
  // CompareNoCase of "abc" with "AB" is 67, as the String's own leftover 'c' is folded to 'C'.
  // Replace goes from left to right without overlap, so "aaa" with "aa" turned into "b" is "ba".
  // An Integer argument to Find is searched for as its decimal digits.
  const Row rows[] = {
      {L"abc", L"Char", {int64_t{-1}}, L"0", nullptr},
      {L"abc", L"Char", {int64_t{5}}, L"0", nullptr},
      {L"abc", L"Char", {int64_t{1}}, L"98", nullptr},
      {L"abc", L"SetChar", {int64_t{9}, int64_t{65}}, L"0", L"abc"},
      {L"abc", L"SetChar", {int64_t{1}, std::wstring(L"xyz")}, L"0", L"axc"},
      {L"abc", L"Find", {std::wstring(L"a"), int64_t{3}}, L"-1", nullptr},
      {L"abcabc", L"Find", {std::wstring(L"c"), int64_t{3}}, L"5", nullptr},
      {L"abc", L"Find", {std::wstring(L""), int64_t{1}}, L"1", nullptr},
      {L"aaab", L"Find", {std::wstring(L"aab")}, L"1", nullptr},
      {L"abxyz", L"Find", {std::wstring(L"xyz")}, L"2", nullptr},
      {L"abcab", L"Find", {std::wstring(L"ab"), int64_t{2}}, L"3", nullptr},
      {L"aaaa", L"Find", {std::wstring(L"aa"), int64_t{1}}, L"1", nullptr},
      {L"abcab", L"Find", {std::wstring(L"ab"), int64_t{4}}, L"-1", nullptr},
      {L"ab", L"Find", {std::wstring(L"abc")}, L"-1", nullptr},
      // A one-unit needle is looked for unit by unit over the first places, then by the
      // library's search: hits on both sides of that bound, from a start, at the last unit.
      {L"0123456789abcdef;", L"Find", {std::wstring(L";")}, L"16", nullptr},
      {L"0123456789abcde;", L"Find", {std::wstring(L";")}, L"15", nullptr},
      {L"0123456789abcdefg;;", L"Find", {std::wstring(L";"), int64_t{1}}, L"17", nullptr},
      {L";123456789abcdefghijklmnopqrstu;", L"Find", {std::wstring(L";"), int64_t{1}}, L"31", nullptr},
      {L";123456789abcdefghijklmnopqrstu;", L"Find", {std::wstring(L";"), int64_t{31}}, L"31", nullptr},
      {L"0123456789abcdefghijklmnopqrstuv", L"Find", {std::wstring(L";")}, L"-1", nullptr},
      {L"0123456789abcdef", L"Find", {std::wstring(L";")}, L"-1", nullptr},
      {L";", L"Find", {std::wstring(L";")}, L"0", nullptr},
      {L"abcdef", L"Middle", {int64_t{1}, int64_t{-3}}, L"bcdef", nullptr},
      {L"abcdef", L"Middle", {int64_t{2}, int64_t{100}}, L"cdef", nullptr},
      {L"abc", L"Middle", {int64_t{3}}, L"", nullptr},
      {L"abc", L"Left", {int64_t{-1}}, L"abc", nullptr},
      {L"abc", L"Right", {int64_t{2}}, L"bc", nullptr},
      {L"c:\\dir\\file.tar.gz", L"ParseFileDrive", {}, L"c:", nullptr},
      {L"c:\\dir\\file.tar.gz", L"ParseFileDirectory", {}, L"c:\\dir\\", nullptr},
      {L"c:\\dir\\file.tar.gz", L"ParseFileName", {}, L"file.tar.gz", nullptr},
      {L"c:\\dir\\file.tar.gz", L"ParseFileTitle", {}, L"file.tar", nullptr},
      {L"c:\\dir\\file.tar.gz", L"ParseFileExtension", {}, L"gz", nullptr},
      {L".profile", L"ParseFileTitle", {}, L"", nullptr},
      {L"data", L"OffsetFilePath", {std::wstring(L"x/y")}, L"data\\x/y", nullptr},
      {L"data/", L"OffsetFilePath", {std::wstring(L"x")}, L"data/x", nullptr},
      {L"c:\\a", L"OffsetFilePath", {std::wstring(L"\\b")}, L"c:\\b", nullptr},
      {L"a", L"OffsetFilePath", {std::wstring(L"e:x")}, L"e:x", nullptr},
      {L"ab", L"Compare", {std::wstring(L"abc")}, L"-99", nullptr},
      {L"abc", L"CompareLeft", {std::wstring(L"ab")}, L"0", nullptr},
      {L"", L"CompareLeft", {std::wstring(L"a")}, L"-97", nullptr},
      // Differing codes are folded and compared again; a String that ends first answers minus
      // the argument's next code as it stands.
      {L"aBc", L"CompareNoCase", {std::wstring(L"AbC")}, L"0", nullptr},
      {L"ABC", L"CompareNoCase", {std::wstring(L"abd")}, L"-1", nullptr},
      {L"ab", L"CompareNoCase", {std::wstring(L"abc")}, L"-99", nullptr},
      {L"abc", L"CompareNoCase", {std::wstring(L"AB")}, L"67", nullptr},
      {L"AB", L"CompareLeftNoCase", {std::wstring(L"abc")}, L"0", nullptr},
      {L"AbX", L"CompareLeftNoCase", {std::wstring(L"aby")}, L"-1", nullptr},
      {L"  ab ", L"TrimLeft", {}, L"0", L"ab "},
      {L"aBc", L"MakeUpper", {}, L"0", L"ABC"},
      {L"aaa", L"Replace", {std::wstring(L"aa"), std::wstring(L"b")}, L"ba", nullptr},
      {L"x12y12", L"Find", {int64_t{12}, int64_t{2}}, L"4", nullptr},
      {L"1a1", L"Replace", {int64_t{1}, std::wstring(L"xy")}, L"xyaxy", nullptr},
      // Template mode: the old text is a syntax template; one that does not compile is
      // replaced as plain text instead.
      {L"bab", L"Replace", {std::wstring(L"[&a&]"), std::wstring(L"X"), int64_t{1}}, L"bXb", nullptr},
      {L"x(a(b))y(a(b))", L"Replace", {std::wstring(L"(a(b))"), std::wstring(L"-"), int64_t{1}}, L"x-y-", nullptr},
  };
  for (const Row &row : rows) {
    // A new String for each row, since members may change the text or move the reading position.
    BVSString self(row.text);
    auto arguments = Make(row.arguments);
    std::vector<BVSObject *> pointers;
    // These pointers only borrow; the objects live in arguments until the row ends.
    for (auto &a : arguments) pointers.push_back(a.get());
    const std::string name = EString(row.member, -1).GetText();
    Outcome outcome = Call(context, self, row.member, pointers);
    EXPECT_EQ(outcome.message, nullptr) << name;
    // The checks do not stop the loop, so one run reports every row that differs.
    EXPECT_EQ(outcome.text, row.result) << name << " on " << EString(row.text, -1).GetText();
    // Checked for rows without an expected change too, so a member that should only read is caught
    // if it alters the text.
    EXPECT_STREQ(self.GetText(), row.after != nullptr ? row.after : row.text) << name;
  }
}

// A String argument is read where it lies, but only up to its first zero character, as a
// copy of it would end: the units after the zero take no part.
TEST(StringMembers, TextArgumentsEndAtTheirFirstZero) {
  ContextDouble context;
  BVSString self(L"ab,cd,ef");
  BVSString needle;
  // The length 5 takes in the zero and the "zz" after it. If those units counted, Find would
  // answer -1 and not 3, the place of "cd" in "ab,cd,ef".
  needle.Stream().AssignChars(L"cd\0zz", 5);
  EXPECT_EQ(Call(context, self, L"Find", {&needle}).text, L"3");
  BVSString to(L"#");
  EXPECT_EQ(Call(context, self, L"Replace", {&needle, &to}).text, L"ab,#,ef");
  BVSString comma;
  // Cut at its zero this separator is a plain comma, which gives the three pieces "ab", "cd" and
  // "ef"; with the 'd' included it would occur nowhere in the text.
  comma.Stream().AssignChars(L",\0d", 3);
  BVSArray pieces;
  EXPECT_EQ(Call(context, self, L"Separate", {&pieces, &comma}).message, nullptr);
  // Stops the test here on a wrong count, because element 2 is read next.
  ASSERT_EQ(pieces.GetCount(), 3u);
  EWideString last;
  FollowReferences(pieces.GetElementAt(2))->ToString(&last);
  EXPECT_STREQ(last.GetText(), L"ef");
}

TEST(StringMembers, CountAndArgumentFailuresPushNothing) {
  ContextDouble context;
  BVSString self(L"abc");
  BVSInteger one(1), two(2), three(3);
  BVSReal real(1.0);
  Outcome tooMany = Call(context, self, L"GetLength", {&one});
  EXPECT_STREQ(tooMany.message, "関数の引数の数が一致しません。");
  EXPECT_EQ(tooMany.result, nullptr);
  // Compare insists on a String, unlike Find and Replace, which accept an Integer as text.
  Outcome noString = Call(context, self, L"Compare", {&one});
  EXPECT_STREQ(noString.message, "引数に String オブジェクトが指定されていません");
  // The message counts the script's arguments from 1 without the String itself, so the Real is the
  // second.
  Outcome badChar = Call(context, self, L"SetChar", {&one, &real});
  EXPECT_STREQ(badChar.message, "2 番目の引数が整数型でも文字列型でもありません。");
  BVSString empty(L"");
  EXPECT_STREQ(Call(context, empty, L"Call", {}).message, "不正な関数の呼び出しです。");
  EXPECT_STREQ(Call(context, self, L"Execute", {&one, &two}).message,
               "関数の引数の数が一致しません。");
  Outcome executed = Call(context, self, L"Execute", {&one});
  EXPECT_EQ(executed.message, nullptr);  // an Integer argument is ignored; no evaluator yet
  // The result is dereferenced on the next line, so a missing one has to end the test.
  ASSERT_NE(executed.result, nullptr);
  EXPECT_EQ(executed.result->GetKind(), BVSKind::kReference);
}

// A call site's name is found again from the same text each time it runs; a name at a place
// that held another name before (another image's text) is the new name's member, and a name
// no member has is refused wherever it lies.
TEST(StringMembers, NamesResolveByTheirTextWhereverTheyLie) {
  ContextDouble context;
  BVSString self(L"abc");
  // One buffer for all names, so each lies at the same address as the one before. The copy is
  // unchecked: a name may have at most 31 characters before its zero.
  wchar_t place[32];
  const auto resolve = [&](const wchar_t *name) {
    std::wcscpy(place, name);
    int32_t index = -1;
    const char *message = self.ResolveMemberFunction(&context, &index, place);
    return std::make_pair(message, index);
  };
  // Find comes twice in a row, then gives way to other names and returns, so both a repeated name
  // and a changed one are met at the same address.
  for (const wchar_t *name : {L"Find", L"Find", L"Left", L"Middle", L"Find"}) {
    const auto [message, index] = resolve(name);
    EXPECT_EQ(message, nullptr) << EString(name).GetText();
    // The expected index is looked up from the literal, which lies elsewhere than the buffer, so
    // the two agree only if the text decides.
    EXPECT_EQ(index, BVSRuntime::FindMember(BVSRuntime::MemberTable::kString, name)) << EString(name).GetText();
  }
  // One name longer and one shorter than Find, which was resolved last from this buffer: neither a
  // shared beginning nor the earlier answer may let them through.
  EXPECT_STREQ(resolve(L"Finder").first, "定義されていないメンバ関数を呼び出しています。");
  EXPECT_STREQ(resolve(L"Fin").first, "定義されていないメンバ関数を呼び出しています。");
  // A refusal must not spoil the lookups after it.
  EXPECT_EQ(resolve(L"Left").second, BVSRuntime::FindMember(BVSRuntime::MemberTable::kString, L"Left"));
}

TEST(StringParsing, NumbersTokensAndEnclosedText) {
  ContextDouble context;
  {
    // The blank is passed and the H suffix makes 0FF hexadecimal, so the value is 255. Reading
    // stops at the comma, which is at 5.
    BVSString s(L" 0FFH,12");
    Outcome n = Call(context, s, L"NextInteger", {});
    EXPECT_EQ(n.text, L"255");
    EXPECT_EQ(s.Stream().GetPosition(), 5u);
  }
  // Digits that run on into letters making no valid number count as no number at all: "12AB" is
  // not read as 12, and the position goes back to the start.
  for (const wchar_t *noNumber : {L"x", L"12AB"}) {
    BVSString s(noNumber);
    // Starts at 0 so that the -1 for a missing number is seen to have been written.
    BVSInteger flag(0);
    Outcome n = Call(context, s, L"NextInteger", {&flag});
    EXPECT_EQ(n.text, L"0");
    EXPECT_EQ(flag.GetValue(), -1);
    EXPECT_EQ(s.Stream().GetPosition(), 0u);
  }
  {
    // Blanks to the end: no number, the reader stays after them.
    BVSString s(L"  ");
    BVSInteger flag(0);
    EXPECT_EQ(Call(context, s, L"NextInteger", {&flag}).text, L"0");
    EXPECT_EQ(flag.GetValue(), -1);
    EXPECT_EQ(s.Stream().GetPosition(), 2u);
  }
  {
    BVSString s(L"1E5");
    // The flag is an unsigned 8-bit Integer, so a stored -1 reads back as 255.
    BVSInteger flag(0, BVSInteger::kUInt8);
    Outcome r = Call(context, s, L"NextRealNumber", {&flag});
    EXPECT_EQ(r.result->GetKind(), BVSKind::kReal);
    EXPECT_EQ(flag.GetValue(), 255);
  }
  {
    // Octal and signed numbers, a compound operator token, a quoted run with an escape.
    struct NumberRow {
      const wchar_t *text;
      const wchar_t *value;
    } numbers[] = {{L" 777o", L"511"}, {L"- 7", L"-7"}, {L"101b", L"5"}, {L"  ", L"0"}};
    // The suffix sets the base: 777o is 7*64 + 7*8 + 7 = 511 and 101b is 4 + 1 = 5. Blanks may
    // stand between the sign and its digits, and the flag argument may be left out.
    for (const NumberRow &row : numbers) {
      BVSString s(row.text);
      EXPECT_EQ(Call(context, s, L"NextInteger", {}).text, row.value) << EString(row.text, -1).GetText();
    }
    BVSString op(L"<<=x");
    // No expected kind is 9, so a kind the call failed to store would show.
    BVSInteger kind(9);
    EXPECT_EQ(Call(context, op, L"NextToken", {&kind}).text, L"<<=");
    EXPECT_EQ(kind.GetValue(), 2);
    // A name, a run of symbol characters, a name, then the end.
    BVSString sum(L"a+=b");
    struct TokenRow {
      const wchar_t *text;
      int64_t kind;
    } tokens[] = {{L"a", 0}, {L"+=", 1}, {L"b", 0}, {L"", -1}};
    // The rows share one String and must stay in order, as each call reads on from where the last
    // one stopped.
    for (const TokenRow &row : tokens) {
      EXPECT_EQ(Call(context, sum, L"NextToken", {&kind}).text, row.text);
      EXPECT_EQ(kind.GetValue(), row.kind) << EString(row.text, -1).GetText();
    }
    BVSString quoted(L"\"a\\\"b\" rest");
    // Starts behind the opening quote. The escaped quote at 3 does not end the run and keeps its
    // backslash in the result; the one at 5 does, and the position ends behind it at 6.
    quoted.Stream().SetPosition(1);
    BVSString quote(L"\"");
    EXPECT_EQ(Call(context, quoted, L"NextEnclosedString", {&quote}).text, L"a\\\"b");
    EXPECT_EQ(quoted.Stream().GetPosition(), 6u);
  }
  {
    // The test match leaves the position alone; the moving one passes the matched text.
    BVSString s(L"  x is 1");
    s.Stream().SetPosition(2);
    BVSString templ(L"(%t) is (%t)\\"), unmatched(L"(%x)"), broken(L"%q");
    BVSInteger end(-5);
    // A failed match is no failed call: the explanation is pushed as the result, and an empty text
    // means the usage matched.
    EXPECT_EQ(Call(context, s, L"IsMatchUsage", {&unmatched}).text, L"適合する書式が見つかりません。");
    EXPECT_EQ(Call(context, s, L"IsMatchUsage", {&broken}).text,
              L"書式構文のエラー：%q は定義されていないトークンタイプの指定です。");
    // The second argument is left absent, and the third receives the end of the match, 8, which is
    // the length of the text.
    EXPECT_EQ(Call(context, s, L"IsMatchUsage", {&templ, nullptr, &end}).text, L"");
    EXPECT_EQ(s.Stream().GetPosition(), 2u);
    EXPECT_EQ(end.GetValue(), 8);
    // Has to follow the test match, since this call moves the position that the checks above
    // expect still to be 2.
    EXPECT_EQ(Call(context, s, L"NextMatchUsage", {&templ}).text, L"");
    EXPECT_EQ(s.Stream().GetPosition(), 8u);
  }
  {
    BVSString s(L"a+=b");
    std::vector<int64_t> kinds;
    std::vector<std::wstring> tokens;
    // Three tokens and one call more, which shows that the end answers with an empty text and kind
    // -1.
    for (int i = 0; i < 4; ++i) {
      BVSInteger kind(9);
      tokens.push_back(Call(context, s, L"NextToken", {&kind}).text);
      kinds.push_back(kind.GetValue());
    }
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"+=", L"b", L""}));
    EXPECT_EQ(kinds, (std::vector<int64_t>{0, 1, 0, -1}));
  }
  {
    BVSString s(L"f(a, g(b)), c");
    BVSString comma(L",");
    // Commas inside parentheses do not end the run, so those at 3 and within the nested call's
    // brackets are no candidates; the one at 10 ends it and is passed, leaving 11.
    EXPECT_EQ(Call(context, s, L"NextEnclosedString", {&comma}).text, L"f(a, g(b))");
    EXPECT_EQ(s.Stream().GetPosition(), 11u);
  }
  {
    BVSString s(L"abc");
    BVSInteger far(99), negative(-1);
    // An index beyond the text is held to its length, 3.
    EXPECT_EQ(Call(context, s, L"SeekIndex", {&far}).text, L"3");
    EXPECT_EQ(Call(context, s, L"SeekIndex", {&negative}).text, L"3");
    BVSString blanks(L"   ");
    // With nothing but blanks ahead there is no next character, which is answered with -1.
    EXPECT_EQ(Call(context, blanks, L"SeekNext", {}).text, L"-1");
  }
  {
    BVSString s(L"  ;x");
    BVSString wanted(L";,");
    // The two blanks are skipped, the ';' at 2 is one of the wanted characters, and it is consumed
    // along with them.
    EXPECT_EQ(Call(context, s, L"NextNeedChar", {&wanted}).text, L";");
    EXPECT_EQ(s.Stream().GetPosition(), 3u);
  }
  {
    // No wanted character matches, not even from an empty set or an absent argument: the
    // blanks are passed all the same.
    BVSString wanted(L";,"), none(L"");
    for (BVSObject *argument : std::vector<BVSObject *>{&wanted, &none, nullptr}) {
      // Made anew for each argument, because even an unsuccessful call moves the position.
      BVSString s(L"  x");
      EXPECT_EQ(Call(context, s, L"NextNeedChar", {argument}).text, L"");
      EXPECT_EQ(s.Stream().GetPosition(), 2u);
    }
  }
}

}  // namespace
