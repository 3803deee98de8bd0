// The operator reader: one token becomes an operator descriptor, in infix or prefix position.
#include <cwchar>
#include <string>
#include <string_view>

#include "lindrel/compiler/front/bvs_compiler.h"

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
struct RowList {
  std::uint8_t count = 0;
  std::uint8_t rows[6] = {};
};
struct OperatorRowsByFirst {
  RowList binaries[128];
  RowList others[128];
};

constexpr void AddRow(RowList& list, std::size_t row) {
  if (list.count == std::size(list.rows)) throw "too many operators with one first character";
  list.rows[list.count++] = static_cast<std::uint8_t>(row);
}

constexpr OperatorRowsByFirst MakeRowsByFirst() {
  OperatorRowsByFirst made;
  for (std::size_t i = 0; i < std::size(kBinaries); ++i) {
    AddRow(made.binaries[static_cast<std::uint32_t>(kBinaries[i].text[0]) & 127], i);
  }
  for (std::size_t i = 0; i < std::size(kOthers); ++i) {
    AddRow(made.others[static_cast<std::uint32_t>(kOthers[i].text[0]) & 127], i);
  }
  return made;
}

constexpr OperatorRowsByFirst kRowsByFirst = MakeRowsByFirst();

// Operator texts are one to eleven characters: a loop compares them quicker than the library.
constexpr bool SameText(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// What a lowered word reads as: no operator, a binary row, a descriptor to fill, or the plain
// "=" (which may warn first).
struct Reading {
  enum Kind : std::uint8_t { kNoOperator, kBinaryRow, kFilled, kPlainEqual };
  Kind kind = kNoOperator;
  std::int32_t cls = 0;
  Field field = kNone;
  std::int32_t code = 0;
};

constexpr Reading Classify(std::wstring_view word, bool prefixPosition) {
  if (prefixPosition) {
    // "+" and "-" are signs, "*" and "&" dereference and address-of.
    const wchar_t single = word.size() == 1 ? word[0] : 0;
    if (single == L'+' || single == L'-') return {Reading::kFilled, T::kUnary, kUnary, single == L'+' ? 0 : 1};
    if (single == L'*' || single == L'&') return {Reading::kFilled, T::kKeyword, kKeyword, single == L'*' ? 10 : 9};
  }
  const auto first = static_cast<std::uint32_t>(word[0]);
  if (first >= 128) return {};
  if (!prefixPosition) {
    const RowList& binaries = kRowsByFirst.binaries[first];
    for (std::uint32_t k = 0; k < binaries.count; ++k) {
      const Binary& b = kBinaries[binaries.rows[k]];
      if (SameText(word, b.text)) return {Reading::kBinaryRow, T::kBinary, kArithmetic, b.arithmetic};
    }
    if (word.size() == 1 && word[0] == L'=') return {Reading::kPlainEqual, T::kAssignment, kArithmetic, -1};
  }
  const RowList& others = kRowsByFirst.others[first];
  for (std::uint32_t k = 0; k < others.count; ++k) {
    const Other& o = kOthers[others.rows[k]];
    if (SameText(word, o.text) && (!prefixPosition || o.prefix)) return {Reading::kFilled, o.cls, o.field, o.code};
  }
  return {};
}

// The readings of every one-character text, lowered, in infix [0] and prefix [1] position.
struct SingleReadings {
  Reading at[2][128];
};

constexpr SingleReadings MakeSingleReadings() {
  SingleReadings made;
  for (std::uint32_t prefix = 0; prefix < 2; ++prefix) {
    for (std::uint32_t c = 1; c < 128; ++c) {
      const wchar_t lowered[1] = {static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c + 32 : c)};
      made.at[prefix][c] = Classify(std::wstring_view(lowered, 1), prefix != 0);
    }
  }
  return made;
}

constexpr SingleReadings kSingleReadings = MakeSingleReadings();

// The readings of the two-character operator texts without letters (which lowering leaves as
// they are), in infix [0] and prefix [1] position: most longer operators (":=", "==", "<=",
// "&&") are one of them. Two such characters that are no operator read as none.
struct TwoCharacterReadings {
  struct Row {
    std::uint32_t key = 0;  // first character << 7 | second character
    Reading at[2];
  };
  Row rows[32];
  std::uint32_t count = 0;
};

constexpr bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

constexpr TwoCharacterReadings MakeTwoCharacterReadings() {
  TwoCharacterReadings made;
  const auto add = [&made](std::wstring_view text) {
    if (text.size() != 2 || IsAsciiLetter(text[0]) || IsAsciiLetter(text[1])) return;
    if (made.count == std::size(made.rows)) throw "too many two-character operators";
    TwoCharacterReadings::Row& row = made.rows[made.count++];
    row.key = static_cast<std::uint32_t>(text[0]) << 7 | static_cast<std::uint32_t>(text[1]);
    row.at[0] = Classify(text, false);
    row.at[1] = Classify(text, true);
  };
  for (const Binary& b : kBinaries) add(b.text);
  for (const Other& o : kOthers) add(o.text);
  return made;
}

constexpr TwoCharacterReadings kTwoCharacterReadings = MakeTwoCharacterReadings();

constexpr wchar_t Lowered(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

constexpr BVSPrefixOperatorGate MakePrefixGate() {
  BVSPrefixOperatorGate made;
  for (std::uint32_t c = 1; c < 128; ++c) {
    made.Singles[c] = kSingleReadings.at[1][c].kind != Reading::kNoOperator;
    // A longer word is lowered before it is compared: both cases of a letter lead to a row.
    for (const Other& o : kOthers) {
      if (o.prefix && o.text.size() >= 2 && o.text[0] == Lowered(static_cast<wchar_t>(c))) {
        made.Seconds[c] |= 1u << (static_cast<std::uint32_t>(o.text[1]) & 31);
      }
    }
  }
  return made;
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

constinit const BVSPrefixOperatorGate kPrefixOperatorGate = MakePrefixGate();

namespace {

// The reading of a text of two characters or more (up to `length` or its first zero), lowered
// into a buffer on the stack: out of line, so that the one-character reading needs no frame.
[[gnu::noinline]] Reading ClassifyLonger(const wchar_t* text, std::uint32_t length, bool prefixPosition) {
  // Most words met where an operand is expected are names: a first character that starts no
  // operator settles them without lowering the word (the signs and "*"/"&" are one
  // character).
  const auto first = static_cast<std::uint32_t>(text[0]);
  const std::uint32_t lead = first >= L'A' && first <= L'Z' ? first + 32 : first;
  if (lead >= 128) return {};
  if (kRowsByFirst.others[lead].count == 0 && (prefixPosition || kRowsByFirst.binaries[lead].count == 0)) return {};
  // The longest operator word is "shift_right": a longer text is no operator, and a shorter
  // one is lowered into a buffer on the stack.
  constexpr std::size_t kLongestOperator = 11;
  wchar_t lowered[kLongestOperator + 1];
  std::size_t n = 0;
  for (; n < length && text[n] != 0; ++n) {
    if (n == kLongestOperator) return {};
    const wchar_t c = text[n];
    lowered[n] = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
  }
  lowered[n] = 0;
  return Classify(std::wstring_view(lowered, n), prefixPosition);
}

}  // namespace

const char* BVSCompiler::ParseOperator(BVSOperatorToken& token, const wchar_t* text, std::uint32_t prefix) {
  return ParseOperator(token, text, UINT32_MAX, prefix);
}

const char* BVSCompiler::ParseOperator(BVSOperatorToken& token, const wchar_t* text, std::uint32_t length,
                                       std::uint32_t prefix) {
  if (text == nullptr || length == 0 || text[0] == 0) return kUndefinedOperator;
  const bool prefixPosition = (prefix & 0xFF) != 0;
  Reading longer;
  const Reading* reading = &longer;
  if (length == 1 || text[1] == 0) {
    // Most operators are one character: their readings are in a table.
    const auto first = static_cast<std::uint32_t>(text[0]);
    if (first >= 128) return kUndefinedOperator;
    reading = &kSingleReadings.at[prefixPosition ? 1 : 0][first];
  } else if (const auto a = static_cast<std::uint32_t>(text[0]), b = static_cast<std::uint32_t>(text[1]);
             (length == 2 || text[2] == 0) && a < 128 && b < 128 && !IsAsciiLetter(static_cast<wchar_t>(a)) &&
             !IsAsciiLetter(static_cast<wchar_t>(b))) {
    const std::uint32_t key = a << 7 | b;
    static constexpr Reading kNone{};
    reading = &kNone;
    for (std::uint32_t i = 0; i < kTwoCharacterReadings.count; ++i) {
      if (kTwoCharacterReadings.rows[i].key == key) {
        reading = &kTwoCharacterReadings.rows[i].at[prefixPosition ? 1 : 0];
        break;
      }
    }
  } else {
    longer = ClassifyLonger(text, length, prefixPosition);
  }
  switch (reading->kind) {
    case Reading::kNoOperator: return kUndefinedOperator;
    case Reading::kBinaryRow:
      token.Class = T::kBinary;
      token.Arithmetic = reading->code;
      token.Unary = reading->code <= 1 ? reading->code : T::kNoUnary;
      return nullptr;
    case Reading::kPlainEqual:
      if (const char* stop = WarnOfPlainEqual()) return stop;
      break;
    case Reading::kFilled: break;
  }
  Fill(token, reading->cls, reading->field, reading->code);
  return nullptr;
}

const char* BVSCompiler::WarnOfPlainEqual() {
  if ((Options & kNoWarningMoveByEqual) != 0 || WarningLevel < 2) return nullptr;
  return Warn(kEqualWarning, FileName.GetText(), LineNumber);
}
