/*
 * Checks the template language of EStreamWideString from compiling to replacing. A template text
 * is compiled into a tree of EUsage elements, the tree is matched against the input from its
 * current position, and the captured parts land in an array of strings. Searching, replacing and
 * parameter expansion build on these steps. MatchText runs one whole match on fresh streams and
 * returns copies of the results; templates that could loop on empty matches run under
 * WithinTimeLimit.
 */
#include "base/e_syntax_template.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

namespace {

std::wstring W(const EWideString& s) { return std::wstring(s.GetText(), s.GetLength()); }

// Copies the captures, because the array they come from is local to MatchText.
std::vector<std::wstring> Params(const EObjArray<EWideString>& p) {
  std::vector<std::wstring> out;
  for (EWideString* s : p) out.push_back(W(*s));
  return out;
}

struct Match {
  const char* message;  // null on success (points into the dead error string: test only)
  std::string error;
  std::vector<std::wstring> params;
  // Position of the input stream, not of the template; a failed match leaves it where it began.
  std::uint32_t position;
};

Match MatchText(const wchar_t* templ, const wchar_t* input) {
  EStreamWideString in(input);
  EStreamWideString t(templ);
  EString error;
  EObjArray<EWideString> params;
  Match m;
  m.message = in.MatchUsageText(&t, &error, &params);
  m.error = error.GetText();
  m.params = Params(params);
  m.position = in.GetPosition();
  return m;
}

// Runs f with a time limit; a hang ends the test binary with a failure instead of waiting
// for the ctest time-out.
template <class F>
void WithinTimeLimit(F f) {
  // The launch policy is needed: with the default one the call may be deferred, and wait_for would
  // then report deferred and never ready.
  auto done = std::async(std::launch::async, f);
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "template operation did not finish\n");
    // Leaves at once, because the destructor of a future from std::async waits for its task, so an
    // ordinary return would hang together with f.
    std::_Exit(1);
  }
  // Passes on an exception thrown inside f.
  done.get();
}

}  // namespace

TEST(SyntaxTemplate, ConditionalStatementCaptures) {
  // The single backslash at the end of the template demands the end of the input. Captures are
  // numbered across the whole template, so there are five entries even when the optional groups do
  // not match; theirs are then empty.
  const wchar_t* kIf = L" (%x) [(&!then&) (%x)] [(&!else&) (%x)]\\";
  Match full = MatchText(kIf, L"x == 1 then y else z");
  EXPECT_EQ(full.message, nullptr) << full.error;
  // %x runs up to the word that follows it in the template and keeps the blank before that word,
  // hence "x == 1 " and "y ".
  EXPECT_EQ(full.params, (std::vector<std::wstring>{L"x == 1 ", L"then", L"y ", L"else", L"z"}));
  Match bare = MatchText(kIf, L"x == 1");
  EXPECT_EQ(bare.message, nullptr) << bare.error;
  EXPECT_EQ(bare.params, (std::vector<std::wstring>{L"x == 1", L"", L"", L"", L""}));
  Match upper = MatchText(kIf, L"a THEN b");
  // The capture holds the spelling of the input, not that of the template.
  EXPECT_EQ(upper.params, (std::vector<std::wstring>{L"a ", L"THEN", L"b", L"", L""}));
}

TEST(SyntaxTemplate, CompileTree) {
  EStreamWideString in(L"");
  EStreamWideString t(L" (%x) [(&!then&) (%x)]\\");
  EStreamWideString::EUsage root;
  EString error;
  ASSERT_EQ(in.ParseUsage(&root, &t, &error), 0);
  using U = EStreamWideString::EUsage;
  // A capture is a pair of start and end marks beside the captured element, while a [ ] group is
  // one element with children of its own. The whole template therefore gives seven elements at the
  // top.
  const std::vector<std::uint32_t> top = {U::kSpace, U::kCaptureStart, U::kTermSpan,
                                          U::kCaptureEnd, U::kSpace, U::kOptional, U::kEnd};
  ASSERT_EQ(root.GetLength(), top.size());
  for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(root.GetAt(i)->type, top[i]) << i;
  U* group = root.GetAt(5);
  ASSERT_EQ(group->GetLength(), 7u);
  EXPECT_EQ(group->GetAt(1)->type, U::kToken);
  EXPECT_EQ(group->GetAt(1)->flags, U::kNoCase);
  EXPECT_EQ(W(group->GetAt(1)->text), L"then");
  EXPECT_EQ(group->GetAt(1)->parent, group);
  // Counts through the groups: one capture at the top and two inside the optional part.
  EXPECT_EQ(EStreamWideString::CountCaptures(&root), 3u);
  EXPECT_STREQ(root.GetClassName(), "EPtrArray");
}

// A template with a syntax error is refused before any matching, so the template stream is back at
// 0 and captures already in the array survive. The last row shows that an error inside a group
// reaches the caller with the same message as one at the top.
TEST(SyntaxTemplate, CompileErrors) {
  struct Row { const wchar_t* templ; const char* message; };
  const Row rows[] = {
      {L"%4G", "書式構文のエラー：%## による文字コードの書式が不正です。"},
      {L"%q", "書式構文のエラー：%q は定義されていないトークンタイプの指定です。"},
      {L"%", "書式構文のエラー：% は定義されていないトークンタイプの指定です。"},
      {L"(a(b))", "書式構文のエラー：() 括弧が二重に定義されています。"},
      {L"a)", "書式構文のエラー：')' 括弧に対応する '(' 括弧がありません。"},
      {L"[x %4G]", "書式構文のエラー：%## による文字コードの書式が不正です。"},
  };
  for (const Row& r : rows) {
    EStreamWideString in(L"input");
    EStreamWideString t(r.templ);
    EString error;
    EObjArray<EWideString> params;
    params.Add(new EWideString(L"kept"));
    const char* m = in.MatchUsageText(&t, &error, &params);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m, r.message);
    EXPECT_EQ(t.GetPosition(), 0u);
    EXPECT_EQ(params.GetLength(), 1u);  // left as it was
  }
}

// Rows run one element at a time. On failure the stream stays at 0 even when earlier parts had
// matched, as with "a" in the input "a b".
TEST(SyntaxTemplate, ElementMatching) {
  struct Row {
    const wchar_t* templ;
    const wchar_t* input;
    bool ok;
    std::uint32_t position;  // after success, or where the stream stayed
    const char* error;       // expected message on failure (null: not checked)
  };
  // %c; stops on the semicolon without passing it, so "abc;def" ends at 3. A leading '-' inside <
  // > negates the set: <-0-9> refuses '5' and takes 'x'. %n passes blanks and a sign before the
  // digits, so " - 12x" ends at 5. Text between & signs is compared exactly unless it starts with
  // '!' or '+'.
  const Row rows[] = {
      {L"%c;", L"abc;def", true, 3, nullptr},
      {L"&!Then&", L"THEN", true, 4, nullptr},
      {L"&Then&", L"then", false, 0, "then が Then と一致しません。"},
      {L"then", L"then", true, 4, nullptr},
      {L"then", L"Then", false, 0, "Then が then と一致しません。"},
      {L"&+ab&", L"AB!", true, 2, nullptr},
      {L"%41", L"A", true, 1, nullptr},
      {L"%a1", L"\u00A1", true, 1, nullptr},  // a lower-case first digit is taken
      {L"[%c]]\\]", L"ab]", true, 3, nullptr},  // the ']' after %c does not close the group
      {L"<a-z>*", L"abc1", true, 3, nullptr},
      {L"<-0-9>", L"5", false, 0, "文字コードが適合しません。"},
      {L"<-0-9>", L"x5", true, 1, nullptr},
      {L"<%41%42>*", L"ABBAC", true, 4, nullptr},
      {L"<あい>*", L"いあう", true, 2, nullptr},
      {L"%n", L" - 12x", true, 5, nullptr},
      {L"%n", L"x", false, 0, "10進数字列ではありません。"},
      {L"a \\", L"a b", false, 0, "末尾に不正な文字を発見しました。"},
      {L"a \\", L"a  ", true, 3, nullptr},
      {L"%s", L"abc", false, 0, "適合する書式が見つかりません。"},
      {L"x %x", L"x abc", false, 0, "適合する書式が見つかりません。"},
      {L"%c;", L"abc", false, 0, "; 記号が見つかりません。"},
      {L"%t%t", L"a+b", true, 2, nullptr},
      {L"\\(", L"(", true, 1, nullptr},
  };
  for (const Row& r : rows) {
    Match m = MatchText(r.templ, r.input);
    EXPECT_EQ(m.message == nullptr, r.ok) << r.position << " " << m.error;
    EXPECT_EQ(m.position, r.position) << m.error;
    if (r.error != nullptr) {
      EXPECT_EQ(m.error, r.error);
    }
  }
}

TEST(SyntaxTemplate, CapturesGroupsAndAlternatives) {
  Match a = MatchText(L"(%t) is (%t)\\", L"apple is red");
  EXPECT_EQ(a.message, nullptr) << a.error;
  EXPECT_EQ(a.params, (std::vector<std::wstring>{L"apple", L"red"}));
  Match b = MatchText(L"{&a&|&b&} (%t)", L"b x");
  EXPECT_EQ(b.message, nullptr) << b.error;
  EXPECT_EQ(b.params, (std::vector<std::wstring>{L"x"}));
  EXPECT_EQ(b.error, "");  // the first alternative's message is dropped once the second matches
  // The first alternative captures "42" as a token and then fails for want of '='. Its capture
  // must be withdrawn, or slot 0 would hold "42" too.
  Match c = MatchText(L"{(%t) &=&|(%n)}", L"42");
  EXPECT_EQ(c.message, nullptr) << c.error;
  EXPECT_EQ(c.params, (std::vector<std::wstring>{L"", L"42"}));
  // The alternative not taken still occupies its slot, so a capture's number does not depend on
  // which one matched.
  Match d = MatchText(L"{(%t) &=&|(%n)}", L"x =");
  EXPECT_EQ(d.params, (std::vector<std::wstring>{L"x", L""}));
  Match none = MatchText(L"{&a&|&b&}", L"c");
  EXPECT_NE(none.message, nullptr);
  EXPECT_EQ(none.error, "c が b と一致しません。");  // the last alternative's message
  Match rep = MatchText(L"&ab&*", L"ababx");
  EXPECT_EQ(rep.position, 4u);
  Match afterCapture = MatchText(L"(&a&)*", L"aaa");  // '*' repeats the ')' and stops
  EXPECT_EQ(afterCapture.position, 1u);
  // "(X)*": the first match is captured by the sequence, repetitions add nothing.
  Match list = MatchText(L"(%t)[, (%t)]*", L"a, b, c");
  EXPECT_EQ(list.message, nullptr);
  EXPECT_EQ(list.params, (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

// %n% is replaced by the entry with that zero-based index; blanks around the number and letters
// after it are ignored. An index outside the array, such as 5 or -1, expands to nothing. A '%'
// without a partner stays, as in "100% sure".
TEST(SyntaxTemplate, ExpandParameters) {
  EStreamWideString s(L"");
  EObjArray<EWideString> params;
  params.Add(new EWideString(L"X"));
  params.Add(new EWideString(L"Y"));
  struct Row { const wchar_t* text; const wchar_t* expanded; };
  const Row rows[] = {{L"[%1%-%0%]", L"[Y-X]"}, {L"%5%", L""},   {L"100% sure", L"100% sure"},
                      {L"%%", L""},             {L"% 1 %", L"Y"}, {L"%-1%", L""},
                      {L"%1A%", L"Y"},          {L"a%0%b%", L"aXb%"}};
  for (const Row& r : rows) {
    EWideString text(r.text);
    EXPECT_EQ(s.ExpandUsageParameters(&text, &params), nullptr);
    EXPECT_EQ(W(text), r.expanded) << W(EWideString(r.text));
  }
}

TEST(SyntaxTemplate, FindAndReplace) {
  EStreamWideString in(L"let a = 1; let b = 2;");
  EStreamWideString t(L"&let&");
  // The result is the index where the match starts.
  EXPECT_EQ(in.FindUsage(&t, EStreamWideString::kStepChars), 0);
  EStreamWideString t2(L"b");
  EXPECT_EQ(in.FindUsage(&t2, EStreamWideString::kStepTokens), 15);
  // Stepping by terms goes through the stream's own term rule: here a bracketed part is one
  // term, so the search passes over the 'b' inside it; by tokens it looks inside.
  struct BracketTerms : EStreamWideString {
    explicit BracketTerms(const wchar_t* text) : EStreamWideString(text) {}
    void PassTerm() override {
      if (GetPosition() < GetLength() && GetText()[GetPosition()] == L'(') {
        // The skip stops on the bracket, so one more step makes the term end after it. Without a
        // closing bracket the stream is at its end and must not move on.
        SkipToCharacter(L')', 0);
        if (GetPosition() < GetLength()) SetPosition(GetPosition() + 1);
      } else {
        PassToken(nullptr);
      }
    }
  };
  BracketTerms call(L"(a b) b");
  EStreamWideString byTokens(L"b");
  // In "(a b) b" the inner 'b' is at 3 and the outer one at 6.
  EXPECT_EQ(call.FindUsage(&byTokens, EStreamWideString::kStepTokens), 3);
  EStreamWideString byTerms(L"b");
  EXPECT_EQ(call.FindUsage(&byTerms, EStreamWideString::kStepTerms), 6);
  EStreamWideString bad(L"%4G");
  // A template that does not compile gives -1, the same value as a search without a match.
  EXPECT_EQ(in.FindUsage(&bad, EStreamWideString::kStepChars), -1);

  EWideString out;
  EStreamWideString t3(L"(%t) = (%t)");
  EXPECT_EQ(in.ReplaceUsage(&out, &t3, L"%1%=>%0%", EStreamWideString::kStepTokens), nullptr);
  // "let a" does not fit because no '=' follows "let", so that text is copied and the match starts
  // at "a". The captures are "a" and "1", and the replacement swaps them.
  EXPECT_EQ(W(out), L"let 1=>a; let 2=>b;");

  EWideString unchanged(L"keep");
  EStreamWideString t4(L"(a(b))");
  // Here the returned message is the short form without the detail, and the output string is not
  // touched.
  EXPECT_STREQ(in.ReplaceUsage(&unchanged, &t4, L"", 5), "書式構文のエラー");
  EXPECT_EQ(W(unchanged), L"keep");
}

TEST(SyntaxTemplate, EmptyMatchesEnd) {
  WithinTimeLimit([] {
    EStreamWideString in(L"bab");
    EStreamWideString t(L"[&a&]\\");
    EWideString out;
    in.ReplaceUsage(&out, &t, L"X", EStreamWideString::kStepChars);
    EXPECT_EQ(W(out), L"babX");  // no match at 'a' (not at the end), an empty one at the end
    EStreamWideString in2(L"bab");
    EStreamWideString t2(L"[&a&]");
    // The output still holds "babX" from the call before; the new result replaces it.
    in2.ReplaceUsage(&out, &t2, L"X", EStreamWideString::kStepChars);
    // Without the end mark, the empty matches before each 'b' and at the end insert nothing; the
    // real 'a' alone is replaced.
    EXPECT_EQ(W(out), L"bXb");
    EStreamWideString empty(L"");
    EStreamWideString t3(L"%s\\");
    empty.ReplaceUsage(&out, &t3, L"X", EStreamWideString::kStepTerms);
    // Even an empty input gets one attempt, at its end.
    EXPECT_EQ(W(out), L"X");

    // Repeating something that consumes nothing stops.
    Match spaces = MatchText(L"a *b", L"a b");
    // A blank in a template also matches no blank at all, so repeating it has to stop once a round
    // consumes nothing.
    EXPECT_EQ(spaces.message, nullptr);
    Match groups = MatchText(L"[[&q&]]*x", L"x");
    EXPECT_EQ(groups.message, nullptr);
    EXPECT_EQ(groups.position, 1u);
    Match spans = MatchText(L"%s*x", L"ab x");  // the span ends at once: 'ab' is no 'x'
    EXPECT_NE(spans.message, nullptr);

    // A repeated group with an empty alternative: the search for what follows it leads back
    // to the repetition itself.
    EStreamWideString cyc(L"b x");
    EStreamWideString tc(L"{&a&|}*x");
    EXPECT_EQ(cyc.FindUsage(&tc, EStreamWideString::kStepTokens), 2);
    Match cycle = MatchText(L"{&a&|}* x", L"x");
    EXPECT_EQ(cycle.message, nullptr) << cycle.error;

    // Many optional parts that all match nothing do not make the search explode.
    std::wstring many;
    // Trying each part both as matched and as skipped would give 2^40 paths, and that from each of
    // the 2000 positions of the long input below.
    for (int i = 0; i < 40; ++i) many += L"[ ]";
    many += L"zz";
    EStreamWideString longInput(std::wstring(2000, L'y').c_str());
    EStreamWideString tm(many.c_str());
    EXPECT_EQ(longInput.FindUsage(&tm, EStreamWideString::kStepChars), -1);
    std::wstring alts;
    // Both alternatives are empty, so following each of them separately would give 2^30 equal
    // paths to the span that must find its end.
    for (int i = 0; i < 30; ++i) alts += L"{|}";
    alts += L"%s\\";
    Match altSpans = MatchText(alts.c_str(), L"abc");
    EXPECT_EQ(altSpans.message, nullptr);
  });
}

// Guards depth and not just time: a search that called itself once for each optional part would
// need 50000 nested calls to get to the 'x'.
TEST(SyntaxTemplate, LongChainsOfOptionalPartsEnd) {
  std::wstring chain;
  for (int i = 0; i < 50000; ++i) chain += L"[ ]";
  chain += L"x";
  EStreamWideString in(L"yy");
  EStreamWideString t(chain.c_str());
  EXPECT_EQ(in.FindUsage(&t, EStreamWideString::kStepChars), -1);
}

// The brackets are balanced, so the nesting depth alone causes the refusal. The compiler reports
// it as an ordinary syntax error.
TEST(SyntaxTemplate, DeepNestingRefused) {
  std::wstring deep(1000, L'[');
  deep += std::wstring(1000, L']');
  Match m = MatchText(deep.c_str(), L"x");
  ASSERT_NE(m.message, nullptr);
  EXPECT_EQ(m.error, "書式構文のエラー：括弧の入れ子が深すぎます。");
}
