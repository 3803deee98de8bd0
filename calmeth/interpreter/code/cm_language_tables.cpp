/*
 * Holds the spelling of each reserved word and operator, and how each operator may stand and bind.
 * An entry's index is its code, so the operator texts and the property rows must keep the same
 * order, and the named codes in the header must move with them. Both lookups go through one linear
 * search that compares whole texts.
 */
#include "calmeth/interpreter/code/cm_language_tables.h"

namespace Calmeth {

// The array size is fixed by the count, so a missing entry would compile and leave a null pointer
// at the end, which Equals would then read through.
const wchar_t *const kReservedWords[kReservedWordCount] = {
    L"import",  L"class",    L"struct",   L"function",  L"extends",      L"implements",
    L"for",     L"while",    L"do",       L"if",        L"else",         L"switch",
    L"case",    L"default",  L"break",    L"continue",  L"try",          L"catch",
    L"finally", L"throw",    L"return",   L"with",      L"synchronized", L"static",
    L"abstract", L"native",  L"const",    L"public",    L"protected",    L"private",
    L"var",     L"void",     L"boolean",  L"byte",      L"short",        L"char",
    L"int",     L"long",     L"float",    L"double",    L"this",         L"super",
    L"extern"};

const wchar_t *const kOperatorTexts[kOperatorCount] = {
    L"+",   L"-",   L"*",   L"/",   L"%",   L"&",    L"|",   L"^",  L"~",          L">>>",
    L"<<",  L">>",  L"++",  L"--",  L"==",  L"!=",   L"<=",  L"<",  L">=",         L">",
    L"===", L"!==", L"&&",  L"||",  L"!",   L"=",    L"+=",  L"-=", L"*=",         L"/=",
    L"%=",  L"&=",  L"|=",  L"^=",  L">>>=", L"<<=", L">>=", L"::", L".",          L".*",
    L"instanceof",  L"new", L"?",   L":",   L",",    L";",   L"->"};

// Flags are sums of the header's bits: 3 is binary and prefix, 6 prefix and postfix, 9 binary and
// special, 17 binary and right-associative. A larger level binds tighter: "*" at 14 goes before
// "+" at 13, while "+" as a prefix has 15. A level of 0 goes with a form the operator lacks, or
// with one that has no binding of its own, as in "->".
const CMOperatorProperties kOperatorProperties[kOperatorCount] = {
    {3, 13, 15, 0},  {3, 13, 15, 0},  {1, 14, 0, 0},  {1, 14, 0, 0},  {1, 14, 0, 0},   // + - * / %
    {1, 11, 0, 0},   {1, 10, 0, 0},   {1, 9, 0, 0},   {2, 0, 15, 0},                  // & | ^ ~
    {1, 8, 0, 0},    {1, 8, 0, 0},    {1, 8, 0, 0},                                   // >>> << >>
    {6, 0, 15, 16},  {6, 0, 15, 16},                                                  // ++ --
    {1, 7, 0, 0},    {1, 7, 0, 0},    {1, 7, 0, 0},   {1, 7, 0, 0},  {1, 7, 0, 0},
    {1, 7, 0, 0},    {1, 7, 0, 0},    {1, 7, 0, 0},                                   // comparisons
    {9, 6, 0, 0},    {9, 5, 0, 0},    {2, 0, 15, 0},                                  // && || !
    {17, 3, 0, 0},   {17, 3, 0, 0},   {17, 3, 0, 0},  {17, 3, 0, 0}, {17, 3, 0, 0},
    {17, 3, 0, 0},   {17, 3, 0, 0},   {17, 3, 0, 0},  {17, 3, 0, 0}, {17, 3, 0, 0},
    {17, 3, 0, 0},   {17, 3, 0, 0},                                                   // assignments
    {9, 19, 0, 0},   {9, 18, 0, 0},   {1, 17, 0, 0},                                  // :: . .*
    {1, 7, 0, 0},    {2, 0, 15, 0},                                                   // instanceof new
    {9, 4, 0, 0},    {1, 2, 0, 0},    {1, 1, 0, 0},   {4, 0, 0, 0},  {1, 0, 0, 0},    // ? : , ; ->
};

namespace {

// The text is counted, not terminated, while the word ends in a zero. Both ends must coincide: the
// text "=" matches the first unit of "==", but word[1] is not zero, so it is refused.
bool Equals(const wchar_t *word, const char16_t *text, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (word[i] == 0 || static_cast<uint32_t>(word[i]) != text[i]) return false;
  }
  return word[length] == 0;
}

// A null or empty text is answered with -1 before any entry is compared.
int32_t Find(const wchar_t *const *table, uint32_t count, const char16_t *text, uint32_t length) {
  if (text == nullptr || length == 0) return -1;
  for (uint32_t code = 0; code < count; ++code) {
    if (Equals(table[code], text, length)) return static_cast<int32_t>(code);
  }
  return -1;
}

}  // namespace

int32_t FindReservedWord(const char16_t *text, uint32_t length) {
  return Find(kReservedWords, kReservedWordCount, text, length);
}

// Does not look for the longest operator at the start of a text: ">>" gives 11, but ">>a" gives
// -1, so the caller must pass exactly the operator's units.
int32_t FindOperator(const char16_t *text, uint32_t length) {
  return Find(kOperatorTexts, kOperatorCount, text, length);
}

}  // namespace Calmeth
