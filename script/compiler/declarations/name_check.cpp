// Whether a text may name something new: no leading digit, only name characters, and none
// of the statement, preprocessor, storage-class, operator or reserved type words.
#include <cwchar>

#include "script/compiler/front/bvs_compiler.h"
#include "script/compiler/text/name_text.h"

namespace {

constexpr char kAnonymous[] = "内部エラー：無名シンボルです。";
constexpr char kLeadingDigit[] = "数値シンボルがユーザー定義名として使用されています。";
constexpr char kBadCharacter[] = "ユーザー定義名に使用できない文字が使用されています。";
constexpr char kReservedWord[] = "予約語がユーザー定義名に指定されています。";
constexpr char kReservedMacro[] = "予約マクロ名がユーザー定義名に指定されています。";
constexpr char kOperatorWord[] = "演算子がユーザー定義名に使用されています。";

constexpr const wchar_t* kStorageClassWords[] = {L"stack", L"this", L"global", L"static", L"auto"};

// Compared exactly: "Float" and "Double" are free names.
constexpr const wchar_t* kOperatorWords[] = {
    L"mod",         L"and",        L"land",   L"or",     L"lor",         L"xor",
    L"not",         L"lnot",       L"shift_right", L"shift_left", L"boolean", L"sizeof",
    L"typeof",      L"parent",     L"static_cast", L"dynamic_cast", L"operator", L"virtual",
    L"native",      L"naked",      L"double", L"float"};

constexpr const wchar_t* kReservedTypeNames[] = {L"Int64", L"Int32", L"Uint32", L"Int16", L"Uint16", L"Int8",
                                                 L"Uint8", L"Boolean", L"void", L"Naked", L"Native"};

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
  for (const wchar_t* p = name; *p != 0; ++p) {
    if (!IsNameCharacter(*p)) return kBadCharacter;
  }
  if (FindStatementWord(name) >= 0) return kReservedWord;
  if (FindPseudoInstruction(name) >= 0) return kReservedMacro;
  for (const wchar_t* word : kStorageClassWords) {
    if (CompareReservedWord(word, name) == 0) return kReservedWord;
  }
  for (const wchar_t* word : kOperatorWords) {
    if (std::wcscmp(word, name) == 0) return kOperatorWord;
  }
  for (const wchar_t* word : kReservedTypeNames) {
    if (CompareReservedWord(word, name) == 0) return kReservedWord;
  }
  return nullptr;
}
