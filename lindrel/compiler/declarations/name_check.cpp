// Whether a text may name something new: no leading digit, only name characters, and none
// of the statement, preprocessor, storage-class, operator or reserved type words.
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string_view>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"

namespace {

constexpr char kAnonymous[] = "内部エラー：無名シンボルです。";
constexpr char kLeadingDigit[] = "数値シンボルがユーザー定義名として使用されています。";
constexpr char kBadCharacter[] = "ユーザー定義名に使用できない文字が使用されています。";
constexpr char kReservedWord[] = "予約語がユーザー定義名に指定されています。";
constexpr char kReservedMacro[] = "予約マクロ名がユーザー定義名に指定されています。";
constexpr char kOperatorWord[] = "演算子がユーザー定義名に使用されています。";

// Views, so that only the words of a name's length are compared: under every reserved-word
// option a word matches only a text of its own length.
constexpr std::wstring_view kStorageClassWords[] = {L"stack", L"this", L"global", L"static", L"auto"};

// Compared exactly: "Float" and "Double" are free names.
constexpr std::wstring_view kOperatorWords[] = {
    L"mod",         L"and",        L"land",   L"or",     L"lor",         L"xor",
    L"not",         L"lnot",       L"shift_right", L"shift_left", L"boolean", L"sizeof",
    L"typeof",      L"parent",     L"static_cast", L"dynamic_cast", L"operator", L"virtual",
    L"native",      L"naked",      L"double", L"float"};

constexpr std::wstring_view kReservedTypeNames[] = {L"Int64", L"Int32", L"Uint32", L"Int16", L"Uint16", L"Int8",
                                                 L"Uint8", L"Boolean", L"void", L"Naked", L"Native"};

// One bit per length of the words above: a name of no such length is none of them.
template <std::size_t N>
constexpr std::uint64_t LengthBits(const std::wstring_view (&words)[N]) {
  std::uint64_t bits = 0;
  for (const std::wstring_view word : words) bits |= word.size() < 64 ? std::uint64_t{1} << word.size() : 0;
  return bits;
}
constexpr std::uint64_t kWordLengths =
    LengthBits(kStorageClassWords) | LengthBits(kOperatorWords) | LengthBits(kReservedTypeNames);

bool IsNameCharacter(wchar_t c) {
  // A name must survive the image's UTF-16 names.
  if (!IsUnicodeScalar(c)) return false;
  const auto low = static_cast<std::uint32_t>(c) & 0xFFFFu;
  if (low >= 0x80) return true;
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L':' ||
         c == L'@' || c == L'_';
}

}  // namespace

const char* BVSCompiler::CheckSymbolName(const wchar_t* name) const {
  if (name == nullptr) return kAnonymous;
  if (name[0] >= L'0' && name[0] <= L'9') return kLeadingDigit;
  const wchar_t* p = name;
  for (; *p != 0; ++p) {
    if (!IsNameCharacter(*p)) return kBadCharacter;
  }
  const auto length = static_cast<std::size_t>(p - name);
  if (FindStatementWord(name) >= 0) return kReservedWord;
  if (FindPseudoInstruction(name) >= 0) return kReservedMacro;
  if (length >= 64 || ((kWordLengths >> length) & 1) == 0) return nullptr;
  // The storage-class words are reserved as the declarator reader knows them: exactly, so
  // "Static" and "GLOBAL" stay free names under every reserved-word option.
  for (const std::wstring_view word : kStorageClassWords) {
    if (word == std::wstring_view(name, length)) return kReservedWord;
  }
  for (const std::wstring_view word : kOperatorWords) {
    if (word == std::wstring_view(name, length)) return kOperatorWord;
  }
  for (const std::wstring_view word : kReservedTypeNames) {
    if (word.size() == length && CompareReservedWord(word.data(), name) == 0) return kReservedWord;
  }
  return nullptr;
}
