// The operator reader: one token becomes an operator descriptor, in infix or prefix position.
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiler/front/bvs_compiler.h"

namespace {

constexpr char kUndefinedOperator[] = "定義されていない演算子が指定されました。";
constexpr char kEqualWarning[] = "代入演算子に = が使用されています。:= を用いてください。（推奨）";

using T = BVSOperatorToken;

// Texts as views: a comparison looks at the lengths before any character.
struct Binary {
  std::wstring_view text;
  std::int32_t arithmetic;
};
// Compared first in infix position.
constexpr Binary kBinaries[] = {
    {L"+", 0},  {L"-", 1},   {L"*", 2},   {L"/", 3},   {L"mod", 4},         {L"%", 4},  {L"and", 5},
    {L"&", 5},  {L"or", 6},  {L"|", 6},   {L"xor", 7}, {L"^", 7},           {L"land", 8}, {L"&&", 8},
    {L"lor", 9}, {L"||", 9}, {L"shift_right", 10}, {L">>", 10}, {L"shift_left", 11}, {L"<<", 11},
};

enum Field { kNone, kArithmetic, kUnary, kComparison, kConditional, kSpecial, kKeyword };

struct Other {
  std::wstring_view text;
  std::int32_t cls;
  Field field;
  std::int32_t code;
  bool prefix;  // also an operator where an operand is expected
};
constexpr Other kOthers[] = {
    {L":=", T::kAssignment, kArithmetic, -1, false},   {L"+=", T::kAssignment, kArithmetic, 0, false},
    {L"-=", T::kAssignment, kArithmetic, 1, false},    {L"*=", T::kAssignment, kArithmetic, 2, false},
    {L"/=", T::kAssignment, kArithmetic, 3, false},    {L"%=", T::kAssignment, kArithmetic, 4, false},
    {L"&=", T::kAssignment, kArithmetic, 5, false},    {L"|=", T::kAssignment, kArithmetic, 6, false},
    {L"^=", T::kAssignment, kArithmetic, 7, false},    {L">>=", T::kAssignment, kArithmetic, 10, false},
    {L"<<=", T::kAssignment, kArithmetic, 11, false},  {L"::=", T::kSpecial, kSpecial, 2, false},
    {L"not", T::kUnary, kUnary, 2, true},              {L"~", T::kUnary, kUnary, 2, true},
    {L"lnot", T::kUnary, kUnary, 3, true},             {L"!", T::kUnary, kUnary, 3, true},
    {L"++", T::kUnary, kUnary, 4, true},               {L"--", T::kUnary, kUnary, 5, true},
    {L"deselect", T::kKeyword, kKeyword, 0, true},     {L"boolean", T::kKeyword, kKeyword, 1, true},
    {L"sizeof", T::kKeyword, kKeyword, 2, true},       {L"typeof", T::kKeyword, kKeyword, 3, true},
    {L"!=", T::kComparison, kComparison, 0, false},    {L"==", T::kComparison, kComparison, 1, false},
    {L"<", T::kComparison, kComparison, 2, false},     {L"<=", T::kComparison, kComparison, 3, false},
    {L">", T::kComparison, kComparison, 4, false},     {L">=", T::kComparison, kComparison, 5, false},
    {L"!==", T::kComparison, kComparison, 6, false},   {L"===", T::kComparison, kComparison, 7, false},
    {L".", T::kMember, kNone, 0, true},                {L"->", T::kArrow, kNone, 0, true},
    {L".*", T::kMemberPointer, kNone, 0, true},        {L"->*", T::kArrowPointer, kNone, 0, true},
    {L"[", T::kElement, kNone, 0, true},               {L"(", T::kCall, kNone, 0, true},
    {L"new", T::kNew, kNone, 0, true},                 {L"?", T::kConditional, kConditional, 0, false},
    {L":", T::kConditional, kConditional, 1, false},   {L",", T::kComma, kNone, 0, false},
};

// The table rows by the first character of their text, in table order (every operator text is
// ASCII): a word is compared only with the rows that start as it does.
struct OperatorRowsByFirst {
  std::vector<std::uint8_t> binaries[128];
  std::vector<std::uint8_t> others[128];
};

const OperatorRowsByFirst& RowsByFirst() {
  static const OperatorRowsByFirst rows = [] {
    OperatorRowsByFirst made;
    for (std::size_t i = 0; i < std::size(kBinaries); ++i) {
      made.binaries[static_cast<std::uint32_t>(kBinaries[i].text[0]) & 127].push_back(static_cast<std::uint8_t>(i));
    }
    for (std::size_t i = 0; i < std::size(kOthers); ++i) {
      made.others[static_cast<std::uint32_t>(kOthers[i].text[0]) & 127].push_back(static_cast<std::uint8_t>(i));
    }
    return made;
  }();
  return rows;
}

// Operator texts are one to eleven characters: a loop compares them quicker than the library.
bool SameText(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void Fill(T& token, std::int32_t cls, Field field, std::int32_t code) {
  token.Class = cls;
  switch (field) {
    case kArithmetic: token.Arithmetic = code; break;
    case kUnary: token.Unary = code; break;
    case kComparison: token.Comparison = code; break;
    case kConditional: token.Conditional = code; break;
    case kSpecial: token.Special = code; break;
    case kKeyword: token.Keyword = code; break;
    case kNone: break;
  }
}

}  // namespace

const char* BVSCompiler::ParseOperator(BVSOperatorToken& token, const wchar_t* text, std::uint32_t prefix) {
  if (text == nullptr || text[0] == 0) return kUndefinedOperator;
  const bool prefixPosition = (prefix & 0xFF) != 0;
  const OperatorRowsByFirst& rows = RowsByFirst();
  {
    // Most words met where an operand is expected are names: a first character that starts no
    // operator settles them without lowering the word. The forms read below ("=", the signs
    // and "*"/"&") all start rows of the table too.
    const wchar_t c = text[0];
    const auto first = static_cast<std::uint32_t>(c >= L'A' && c <= L'Z' ? c + 32 : c);
    if (first >= 128) return kUndefinedOperator;
    if (rows.others[first].empty() && (prefixPosition || rows.binaries[first].empty())) return kUndefinedOperator;
  }
  // The longest operator word is "shift_right": a longer text is no operator, and a shorter
  // one is lowered into a buffer on the stack.
  constexpr std::size_t kLongestOperator = 11;
  wchar_t lowered[kLongestOperator + 1];
  std::size_t length = 0;
  for (; text[length] != 0; ++length) {
    if (length == kLongestOperator) return kUndefinedOperator;
    const wchar_t c = text[length];
    lowered[length] = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
  }
  lowered[length] = 0;
  const std::wstring_view word(lowered, length);
  if (prefixPosition) {
    // "+" and "-" are signs, "*" and "&" dereference and address-of.
    const wchar_t single = length == 1 ? word[0] : 0;
    if (single == L'+' || single == L'-') {
      Fill(token, T::kUnary, kUnary, single == L'+' ? 0 : 1);
      return nullptr;
    }
    if (single == L'*' || single == L'&') {
      Fill(token, T::kKeyword, kKeyword, single == L'*' ? 10 : 9);
      return nullptr;
    }
  }
  const auto first = static_cast<std::uint32_t>(word[0]);
  if (first >= 128) return kUndefinedOperator;
  if (!prefixPosition) {
    for (const std::uint8_t row : rows.binaries[first]) {
      const Binary& b = kBinaries[row];
      if (SameText(word, b.text)) {
        token.Class = T::kBinary;
        token.Arithmetic = b.arithmetic;
        token.Unary = b.arithmetic <= 1 ? b.arithmetic : T::kNoUnary;
        return nullptr;
      }
    }
    if (length == 1 && word[0] == L'=') {
      if ((Options & kNoWarningMoveByEqual) == 0 && WarningLevel >= 2) {
        if (const char* stop = ReportWarning(kEqualWarning, FileName.GetText(), LineNumber)) return stop;
      }
      Fill(token, T::kAssignment, kArithmetic, -1);
      return nullptr;
    }
  }
  for (const std::uint8_t row : rows.others[first]) {
    const Other& o = kOthers[row];
    if (SameText(word, o.text) && (!prefixPosition || o.prefix)) {
      Fill(token, o.cls, o.field, o.code);
      return nullptr;
    }
  }
  return kUndefinedOperator;
}
