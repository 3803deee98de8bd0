// Built-in type words: each gives a fresh type object; the C words only under their option.
#include <cstring>
#include <cwchar>
#include <string_view>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

enum class Made { kArray, kHash, kInteger, kPointer, kReal, kFloat, kReference, kString };

struct BuiltinRow {
  std::wstring_view word;  // a view, so that rows of another length are passed over at once
  Made made;
  std::int64_t range;
  bool exactCase;  // also matches when written exactly as here
  bool objectOnly; // not built in under the four C options
};

constexpr BuiltinRow kRows[] = {
    {L"Array", Made::kArray, 0, true, true},
    {L"Boolean", Made::kInteger, BVSInteger::kBoolean, false, false},
    {L"Hash", Made::kHash, 0, true, true},
    {L"Int16", Made::kInteger, BVSInteger::kInt16, false, false},
    {L"Int32", Made::kInteger, BVSInteger::kInt32, false, false},
    {L"Int64", Made::kInteger, BVSInteger::kFull, false, false},
    {L"Int8", Made::kInteger, BVSInteger::kInt8, false, false},
    {L"Integer", Made::kInteger, BVSInteger::kFull, true, true},
    {L"Pointer", Made::kPointer, 0, true, true},
    {L"Real", Made::kReal, 0, true, true},
    {L"Reference", Made::kReference, 0, true, true},
    {L"String", Made::kString, 0, true, false},
    {L"Uint16", Made::kInteger, BVSInteger::kUInt16, false, false},
    {L"Uint32", Made::kInteger, BVSInteger::kUInt32, false, false},
    {L"Uint64", Made::kInteger, BVSInteger::kUInt64, false, false},
    {L"Uint8", Made::kInteger, BVSInteger::kUInt8, false, false},
    {L"double", Made::kReal, 0, false, false},
    {L"float", Made::kFloat, 0, false, false},
};

constexpr std::uint32_t kArraySizeNotGiven = 0x80000000u;

BVSObject* MakeRowObject(const BuiltinRow& row) {
  switch (row.made) {
    case Made::kArray: {
      auto* array = new BVSArray;
      array->SetTemplate(nullptr);
      array->SetDeclaredSize(kArraySizeNotGiven);
      return array;
    }
    case Made::kHash: return new BVSHash;
    case Made::kInteger: return new BVSInteger(0, row.range);
    case Made::kPointer: return MakeTypePointer(nullptr, false);
    case Made::kReal: return new BVSReal(0.0, BVSReal::kPlain);
    case Made::kFloat: return new BVSReal(0.0, BVSReal::kFloat);
    case Made::kReference: return MakeTypeReference(nullptr);
    case Made::kString: return new BVSString;
  }
  return nullptr;
}

}  // namespace

const void* BVSCompiler::FindBuiltinTypeRow(const wchar_t* word) const {
  if (word == nullptr) return nullptr;
  return FindBuiltinTypeRow(word, std::wcslen(word));
}

namespace {

constexpr wchar_t FoldedToUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

bool IsWord(const wchar_t* word, std::size_t length, std::wstring_view row) {
  return length == row.size() && std::wmemcmp(word, row.data(), length) == 0;
}

}  // namespace

const void* BVSCompiler::FindBuiltinTypeRow(const wchar_t* word, std::size_t length) const {
  if ((Options & kCStyleBasicType) != 0) {
    if (IsWord(word, length, L"char")) {
      word = L"uint16";
    } else if (IsWord(word, length, L"short")) {
      word = L"int16";
    } else if (IsWord(word, length, L"long")) {
      word = L"int64";
    } else if (IsWord(word, length, L"int")) {
      word = (Options & kCompatibleInt32) != 0 ? L"int32" : L"Integer";
    }
    length = std::wcslen(word);
  }
  // Every row word has 4 to 9 characters, and the comparison folds at most the letters' case:
  // other lengths match no row, and neither does a row whose first letter differs from the
  // word's with the case of both folded.
  if (length < 4 || length > 9) return nullptr;
  constexpr std::uint32_t kCMode = kCStyleCast | kCStyleBasicType | kCompatibleInt32 | kDefaultNaked;
  const bool cMode = (Options & kCMode) == kCMode;
  const wchar_t first = FoldedToUpper(word[0]);
  for (const BuiltinRow& row : kRows) {
    if (row.word.size() != length || (cMode && row.objectOnly) || FoldedToUpper(row.word[0]) != first) continue;
    const bool exact = row.exactCase && std::wcscmp(row.word.data(), word) == 0;
    if (exact || CompareReservedWord(row.word.data(), word) == 0) return &row;
  }
  return nullptr;
}

BVSObject* BVSCompiler::FindBuiltinType(const wchar_t* word) {
  const auto* row = static_cast<const BuiltinRow*>(FindBuiltinTypeRow(word));
  return row != nullptr ? MakeRowObject(*row) : nullptr;
}
