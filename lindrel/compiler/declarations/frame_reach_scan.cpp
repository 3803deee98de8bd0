// A naked function's body is read ahead, as text, when the function begins: whether any of
// its statements may take the address of a frame slot. The encoder learns that an address is
// taken only where it writes the code that takes it, and code it wrote before may run again
// after it (a loop's next pass, a Goto back): a callee or a pointer may then reach a slot that
// code keeps in a register. Only a body that cannot do so anywhere lets calls keep the
// caller's registers and accesses through pointers leave the cache alone.
//
// The reading errs on the side of "may": anything it cannot tell (a macro, a text macro, an
// Include, Assembler, a call of a function not declared yet or of a member, a "&" that is not
// plainly the binary and) counts as taking an address.
#include <cwctype>
#include <string>

#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"

namespace {

namespace frame_reach {

bool IsWordCharacter(wchar_t c) { return c == L'_' || std::iswalnum(static_cast<wint_t>(c)) != 0; }

bool SameWord(const std::wstring& word, const wchar_t* text) {
  std::size_t i = 0;
  for (; text[i] != 0; ++i) {
    if (i >= word.size() || std::towlower(static_cast<wint_t>(word[i])) != std::towlower(static_cast<wint_t>(text[i]))) {
      return false;
    }
  }
  return i == word.size();
}

bool AnyWord(const std::wstring& word, std::initializer_list<const wchar_t*> words) {
  for (const wchar_t* w : words) {
    if (SameWord(word, w)) return true;
  }
  return false;
}

// Words after which "&" is the address operator (in any letter case: one too many only makes
// the reading say "may").
bool IsStatementWord(const std::wstring& word) {
  return AnyWord(word, {L"Return", L"If", L"ElseIf", L"Else", L"While", L"Until", L"Do", L"Loop", L"For", L"To",
                        L"Step", L"Case", L"Switch", L"Select", L"And", L"Or", L"Not", L"Xor", L"Mod", L"Then",
                        L"Const", L"Trace", L"Sizeof"});
}

// Reserved words before "(" that are no call, spelled exactly: a word read as one of them that
// names a function would hide a call.
bool IsNoCallWord(const std::wstring& word) {
  for (const wchar_t* w : {L"Return", L"If", L"ElseIf", L"While", L"Until", L"Case", L"And", L"Or", L"Not", L"Xor",
                           L"Mod", L"To", L"Step"}) {
    if (word == w) return true;
  }
  return false;
}

}  // namespace frame_reach

}  // namespace

bool BVSCompiler::BodyMayReachFrame() {
  using namespace frame_reach;
  if (ActiveSource == nullptr || MacroNests.GetLength() != 0 || Macros.GetLength() != 0 || Literals.GetLength() != 0 ||
      RecordingTemplate != nullptr) {
    return true;
  }
  const wchar_t* text = ActiveSource->GetText();
  const std::uint32_t length = ActiveSource->GetLength();
  if (text == nullptr) return true;
  std::uint32_t at = ActiveSource->GetPosition();
  // The word that ends just before `end` on the line from `lineStart`, and the character before
  // it (0 at the line's start); `arrow`: that character is the ">" of "->".
  const auto wordBefore = [&](std::uint32_t lineStart, std::uint32_t end, std::wstring& word, wchar_t& before,
                              bool* arrow = nullptr) {
    std::uint32_t e = end;
    while (e > lineStart && (text[e - 1] == L' ' || text[e - 1] == L'\t')) --e;
    std::uint32_t b = e;
    while (b > lineStart && IsWordCharacter(text[b - 1])) --b;
    word.assign(text + b, e - b);
    std::uint32_t p = b;
    while (p > lineStart && (text[p - 1] == L' ' || text[p - 1] == L'\t')) --p;
    before = p > lineStart ? text[p - 1] : 0;
    if (arrow != nullptr) *arrow = before == L'>' && p - 1 > lineStart && text[p - 2] == L'-';
    return e > lineStart ? text[e - 1] : 0;
  };
  while (at < length) {
    std::uint32_t lineEnd = at;
    while (lineEnd < length && text[lineEnd] != L'\n' && text[lineEnd] != L'\r') ++lineEnd;
    std::uint32_t p = at;
    while (p < lineEnd && (text[p] == L' ' || text[p] == L'\t')) ++p;
    std::uint32_t w = p;
    while (w < lineEnd && IsWordCharacter(text[w])) ++w;
    const std::wstring head(text + p, w - p);
    if (head == L"EndFunc") return false;  // spelled exactly: another spelling reads on, saying "may" sooner
    if (SameWord(head, L"Function") || SameWord(head, L"Include") || SameWord(head, L"Assembler") ||
        (p < lineEnd && text[p] == L'#')) {
      return true;
    }
    wchar_t quote = 0;
    for (std::uint32_t i = p; i < lineEnd; ++i) {
      const wchar_t c = text[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == L'"' || c == L'\'') {
        quote = c;
        continue;
      }
      if (c == L';') break;  // a comment to the line's end
      if (c == L'@' || c == 0) return true;
      if (c == L'&') {
        if (i + 1 < lineEnd && text[i + 1] == L'&') {
          ++i;
          continue;
        }
        std::wstring word;
        wchar_t before = 0;
        const wchar_t last = wordBefore(p, i, word, before);
        // "x & y", "f( ) & m", "a[i] & m": the binary and; a type or statement word before it, or
        // anything else, may make an address or a reference.
        const bool binary = last == L')' || last == L']' ||
                            (!word.empty() && IsWordCharacter(last) && !IsStatementWord(word) &&
                             (std::iswdigit(static_cast<wint_t>(word[0])) != 0 ||
                              (!IsBuiltinTypeWord(word.c_str()) && DeclaredTypes.FindValue(word.c_str()) == nullptr &&
                               FindClassInfo(word.c_str()) == nullptr)));
        if (!binary) return true;
        continue;
      }
      if (c == L'(') {
        std::wstring word;
        wchar_t before = 0;
        bool arrow = false;
        const wchar_t last = wordBefore(p, i, word, before, &arrow);
        if (word.empty() || !IsWordCharacter(last)) continue;  // a parenthesis of an expression
        if (std::iswdigit(static_cast<wint_t>(word[0])) != 0) continue;
        // A member or qualified call; a ">" alone is a comparison or a shift ("a > F( b )").
        if (before == L'.' || arrow || before == L':') return true;
        if (IsNoCallWord(word) || IsBuiltinTypeWord(word.c_str())) continue;
        // A call: a slot passed to a reference parameter has its address taken.
        const BVSPrototypeInfo* callee = NakedFunctions.FindValue(word.c_str());
        if (callee == nullptr) callee = ObjectFunctions.FindValue(word.c_str());
        if (callee == nullptr) return true;
        for (const BVSTypeInfo* argument : callee->ArgumentTypes) {
          if (argument == nullptr || BVSExpressions::IsTypedReference(argument->TypeObject)) return true;
        }
      }
    }
    if (quote != 0) return true;  // a text going on past the line: not read here
    at = lineEnd;
    while (at < length && (text[at] == L'\n' || text[at] == L'\r')) ++at;
  }
  return true;  // no EndFunc in this file
}
