// Operands recorded for linking and loading: what each writes and where it is listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::Code;
using compilertest::Hex;
using L = BVSExecutionImageLinker;

namespace {

uint64_t Immediate(const BVSExecutionImageCompiler& c, uint32_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | c.GetCode().GetData()[at + i];
  return v;
}

std::vector<uint32_t> Offsets(const ImageNumberList* list) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; list != nullptr && i < list->GetLength(); ++i) out.push_back(list->GetAt(i));
  return out;
}

}  // namespace

TEST(LinkReferences, StringAddressesInTheConstantImage) {
  BVSExecutionImageCompiler c;
  uint32_t first = 0, second = 0;
  ASSERT_EQ(c.EmitMoveStringAddress(16, u"ab", 2, &first), nullptr);
  EXPECT_EQ(Immediate(c, first), 0x0500000000000000ull);
  EXPECT_EQ(static_cast<std::size_t>(c.GetConstantData().GetLength()), 6u);  // two units and the terminator
  ASSERT_EQ(c.EmitMoveStringAddress(16, u"c", 1, &second), nullptr);
  EXPECT_EQ(Immediate(c, second), 0x0500000000000006ull);
  EXPECT_EQ(Offsets(&c.GetOffsetList(L::kConstantAddresses)), (std::vector<uint32_t>{first, second}));

  // An odd constant image is padded to an even offset first.
  const uint8_t odd = 7;
  c.AppendData(L::kConstantData, &odd, 1);
  ASSERT_EQ(c.EmitMoveStringAddress(16, nullptr, 0, &second), nullptr);
  EXPECT_EQ(Immediate(c, second), 0x050000000000000Cull);
}

TEST(LinkReferences, ConstantStringsHoldTheirFinalPositions) {
  BVSExecutionImageCompiler c;
  ASSERT_EQ(c.WriteSymbolReference(L"b"), nullptr);
  ASSERT_EQ(c.WriteSymbolReference(L"a"), nullptr);  // sorts before "b": "b" moves to 1
  ASSERT_EQ(c.WriteSymbolReference(L"b"), nullptr);
  const ImageNamedLists& strings = c.GetNamedList(L::kConstantStrings);
  ASSERT_EQ(strings.GetLength(), 2u);
  EXPECT_EQ(Offsets(strings.FindValue(L"b")), (std::vector<uint32_t>{4, 20}));
  EXPECT_EQ(c.GetConstantStrings().GetLength(), 2u);
  EXPECT_EQ(EWideString::Compare(c.GetConstantStrings().GetAt(0)->GetText(), L"a"), 0);
  c.WriteConstantStringPositions();
  EXPECT_EQ(Hex(Code(c)), Hex({0, 0, 0, 0x80, 1, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x80, 1, 0, 0, 0}));
}

// Names met out of order and again: the name table and the image's strings stay sorted side by
// side with each name once, and every reference ends up holding its own name's final place.
// The empty name (a block's unnamed name space) comes after others and again.
TEST(LinkReferences, SymbolNamesMetOutOfOrderKeepTheirPlaces) {
  BVSExecutionImageCompiler c;
  const std::vector<std::wstring> names = {L"m", L"b", L"zz", L"", L"a", L"m", L"c", L"", L"b", L"z", L"ab", L"a", L""};
  for (const std::wstring& name : names) ASSERT_EQ(c.WriteSymbolReference(name.c_str()), nullptr) << name.size();
  std::vector<std::wstring> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  const ImageNamedLists& table = c.GetNamedList(L::kConstantStrings);
  ASSERT_EQ(table.GetLength(), sorted.size());
  ASSERT_EQ(c.GetConstantStrings().GetLength(), sorted.size());
  for (std::uint32_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(EWideString::Compare(table.GetAt(i)->GetTag().GetText(), sorted[i].c_str()), 0) << i;
    EXPECT_EQ(EWideString::Compare(c.GetConstantStrings().GetAt(i)->GetText(), sorted[i].c_str()), 0) << i;
  }
  // Each reference ends up holding its name's final place.
  const auto placeIn = [](std::vector<std::wstring> seen, const std::wstring& name) {
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    return static_cast<uint32_t>(std::find(seen.begin(), seen.end(), name) - seen.begin());
  };
  const auto writtenAt = [](const std::vector<uint8_t>& code, std::size_t k) {
    return code[8 * k + 4] | code[8 * k + 5] << 8 | code[8 * k + 6] << 16 | uint32_t{code[8 * k + 7]} << 24;
  };
  c.WriteConstantStringPositions();
  const std::vector<uint8_t> code = Code(c);
  ASSERT_EQ(code.size(), names.size() * 8);
  for (std::size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(writtenAt(code, k), placeIn(names, names[k])) << "reference " << k;
  }
}

TEST(LinkReferences, RepeatedNamesKeepTheirPlacesAsTheTableGrowsEmptiesAndJoins) {
  // Names of one first character and length meet again and again while others arrive
  // before and after them; the image is emptied midway, its text objects are asked for
  // between writes, and it is finally joined into another compiler image.
  const auto placeIn = [](std::vector<std::wstring> seen, const std::wstring& name) {
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    return static_cast<uint32_t>(std::find(seen.begin(), seen.end(), name) - seen.begin());
  };
  const auto inStep = [](const BVSExecutionImageCompiler& image, const char* when) {
    const ImageNamedLists& table = image.GetNamedList(L::kConstantStrings);
    const EObjArray<BVSString>& texts = image.GetConstantStrings();
    ASSERT_EQ(texts.GetLength(), table.GetLength()) << when;
    for (uint32_t i = 0; i < table.GetLength(); ++i) {
      EXPECT_EQ(EWideString::Compare(texts.GetAt(i)->GetText(), table.GetAt(i)->GetTag().GetText()), 0) << when << " " << i;
    }
  };
  const std::vector<std::wstring> pool = {L"q", L"b", L"xq", L"a", L"bb", L"c", L"xa", L"b", L"", L"q", L"xb",
                                          L"ba", L"a", L"xq", L"z", L"b", L"xa", L"qq", L"a", L"q"};
  BVSExecutionImageCompiler c;
  std::vector<std::wstring> seen;
  std::vector<std::pair<uint32_t, std::wstring>> written;  // operand offset, name
  for (uint32_t k = 0; k < 240; ++k) {
    if (k == 120) {
      c.ClearImage();
      seen.clear();
      written.clear();
    }
    // The table is read midway (once while its texts are still owed), and the text objects
    // are asked for once.
    if (k == 40) {
      std::vector<std::wstring> distinct = seen;
      std::sort(distinct.begin(), distinct.end());
      distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
      const ImageNamedLists& table = c.GetNamedList(L::kConstantStrings);
      ASSERT_EQ(table.GetLength(), distinct.size());
      for (uint32_t i = 0; i < table.GetLength(); ++i) {
        EXPECT_EQ(EWideString::Compare(table.GetAt(i)->GetTag().GetText(), distinct[i].c_str()), 0) << i;
      }
    }
    if (k == 180) inStep(c, "asked for midway");
    const std::wstring& name = pool[(k * 7 + k / 20) % pool.size()];
    const std::wstring fresh = k % 3 == 0 ? name + std::to_wstring(k) : name;
    seen.push_back(fresh);
    written.emplace_back(c.GetCodeSize() + 4, fresh);
    ASSERT_EQ(c.WriteSymbolReference(fresh.c_str()), nullptr);
  }
  inStep(c, "at the end");
  c.WriteConstantStringPositions();
  for (const auto& [at, name] : written) {
    const uint8_t* p = c.GetCode().GetData() + at;
    EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24, placeIn(seen, name)) << at;
  }

  BVSExecutionImageCompiler joined;
  for (const wchar_t* name : {L"b", L"m", L"q5"}) ASSERT_EQ(joined.WriteSymbolReference(name), nullptr);
  ASSERT_EQ(joined.LinkImage(c), nullptr);
  seen.insert(seen.end(), {L"b", L"m", L"q5"});
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  const ImageNamedLists& table = joined.GetNamedList(L::kConstantStrings);
  ASSERT_EQ(table.GetLength(), seen.size());
  for (uint32_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(EWideString::Compare(table.GetAt(i)->GetTag().GetText(), seen[i].c_str()), 0) << i;
  }
  inStep(joined, "after the join");
}

// A compiler image gathers its texts unsorted and sorts them when the table is read; an image
// that keeps its text objects inserts each text in order. Both must end with the same table,
// whatever the texts: units at or above 2^31 (which the order cannot sort), texts cut short by
// a zero, the empty text, texts alike in their first units, and reads of the table between writes.
TEST(LinkReferences, GatheredTextsEndAsTextsInsertedInOrder) {
  const wchar_t high[] = {L'k', static_cast<wchar_t>(0x80000001u), 0};
  const wchar_t higher[] = {L'k', static_cast<wchar_t>(0xFFFFFFF0u), 0};
  const wchar_t cut[] = {L'm', 0, L'x'};
  const wchar_t wide[] = {L'a', static_cast<wchar_t>(0x200000), 0};
  const wchar_t wider[] = {L'a', static_cast<wchar_t>(0x7FFFFFFF), 0};
  const struct {
    const char* what;
    std::vector<std::pair<const wchar_t*, std::uint32_t>> texts;  // text, length; null reads the table
  } rows[] = {
      {"plain", {{L"m", 1}, {L"b", 1}, {L"", 0}, {L"ab", 2}, {L"b", 1}, {L"a", 1}, {L"m", 1}, {L"zz", 2}}},
      {"read midway", {{L"q", 1}, {L"c", 1}, {nullptr, 0}, {L"a", 1}, {L"q", 1}, {nullptr, 0}, {L"b", 1}, {L"c", 1}}},
      {"high units", {{L"m", 1}, {L"b", 1}, {high, 2}, {L"a", 1}, {higher, 2}, {L"kz", 2}, {high, 2}, {L"z", 1}}},
      {"cut by a zero", {{L"m", 1}, {cut, 3}, {L"a", 1}, {L"m", 1}, {cut, 3}}},
      {"shared leading units",
       {{L"abcd", 4}, {L"abc", 3}, {L"abce", 4}, {L"ab", 2}, {L"abcda", 5}, {L"abd", 3}, {L"abcd", 4}, {L"b", 1}}},
      {"units past 21 bits", {{L"abc", 3}, {wide, 2}, {L"a", 1}, {wider, 2}, {L"a\x10FFFF", 2}}},
  };
  for (const auto& row : rows) {
    BVSExecutionImageCompiler gathered;
    BVSExecutionImageLinker inOrder;
    for (const auto& [text, length] : row.texts) {
      if (text == nullptr) {
        ASSERT_NE(gathered.GetNamedList(L::kConstantStrings).GetLength(), 0u) << row.what;
        continue;
      }
      uint32_t place = 0;
      gathered.FindOrAddConstantString(text, length, &place).Add(1);
      BVSExecutionImageLinker::FindOrAddConstantStringIn(inOrder, text, length, &place).Add(1);
    }
    const ImageNamedLists& mine = gathered.GetNamedList(L::kConstantStrings);
    const ImageNamedLists& theirs = inOrder.GetNamedList(L::kConstantStrings);
    ASSERT_EQ(mine.GetLength(), theirs.GetLength()) << row.what;
    ASSERT_EQ(gathered.GetConstantStrings().GetLength(), theirs.GetLength()) << row.what;
    for (uint32_t i = 0; i < theirs.GetLength(); ++i) {
      const EWideString& tag = mine.GetAt(i)->GetTag();
      EXPECT_EQ(tag.GetLength(), theirs.GetAt(i)->GetTag().GetLength()) << row.what << " " << i;
      EXPECT_EQ(std::wstring(tag.GetText(), tag.GetLength()),
                std::wstring(theirs.GetAt(i)->GetTag().GetText(), theirs.GetAt(i)->GetTag().GetLength()))
          << row.what << " " << i;
      EXPECT_EQ(Offsets(mine.GetAt(i)->GetValue()), Offsets(theirs.GetAt(i)->GetValue())) << row.what << " " << i;
      EXPECT_STREQ(gathered.GetConstantStrings().GetAt(i)->GetText(), tag.GetText()) << row.what << " " << i;
    }
  }
}

// Names read in order and met again are found through places the index took from the sorted
// table; a caller then refills the handed-out table with as many other names, and the names
// met after that must each be found once, not added twice.
TEST(LinkReferences, NamesMetAgainAfterTheTableChangedUnderTheIndex) {
  BVSExecutionImageCompiler module;
  for (const wchar_t* name : {L"b", L"a", L"c"}) ASSERT_EQ(module.WriteSymbolReference(name), nullptr);
  ASSERT_EQ(module.GetNamedList(L::kConstantStrings).GetLength(), 3u);
  ASSERT_EQ(module.WriteSymbolReference(L"a"), nullptr);
  ImageNamedLists& refilled = module.GetNamedList(L::kConstantStrings);
  refilled.RemoveAll();
  for (const wchar_t* name : {L"x", L"y", L"z"}) ASSERT_NE(refilled.InsertElement(name, new ImageNumberList), nullptr);
  for (const wchar_t* name : {L"x", L"a", L"z", L"a"}) ASSERT_EQ(module.WriteSymbolReference(name), nullptr);
  const ImageNamedLists& table = module.GetNamedList(L::kConstantStrings);
  const wchar_t* const expected[] = {L"a", L"x", L"y", L"z"};
  ASSERT_EQ(table.GetLength(), std::size(expected));
  for (uint32_t i = 0; i < std::size(expected); ++i) EXPECT_STREQ(table.GetAt(i)->GetTag().GetText(), expected[i]) << i;
  EXPECT_EQ(Offsets(table.GetAt(0)->GetValue()).size(), 2u);
  EXPECT_EQ(Offsets(table.GetAt(1)->GetValue()).size(), 1u);
  EXPECT_EQ(module.GetConstantStrings().GetLength(), 4u);
}

TEST(LinkReferences, NamesAndNumbers) {
  BVSExecutionImageCompiler c;
  // A naked symbol above U+FFFF is stored as a surrogate pair and found again.
  const wchar_t smiley[] = {L'f', 0x1F600, 0};
  EXPECT_EQ(c.FindNakedSymbol(smiley), 0u);
  EXPECT_EQ(c.FindNakedSymbol(L"g"), 1u);
  EXPECT_EQ(c.FindNakedSymbol(smiley), 0u);
  const SSystem::SString* stored = c.GetSystemCallImports().GetName(0);
  ASSERT_EQ(stored->GetLength(), 3u);
  EXPECT_EQ(stored->GetText()[1], 0xD83D);
  EXPECT_EQ(stored->GetText()[2], 0xDE00);

  ASSERT_EQ(c.WriteNativeFunctionReference(L"Print"), nullptr);
  ASSERT_EQ(c.WriteNativeFunctionReference(L"Wait"), nullptr);
  ASSERT_EQ(c.WriteNativeFunctionReference(L"Print"), nullptr);
  ASSERT_EQ(c.EmitSyscall(L"g"), nullptr);
  EXPECT_EQ(Hex(Code(c)), Hex({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xD6, 1, 0, 0, 0}));
  EXPECT_EQ(Offsets(&c.GetOffsetList(L::kNativeReferences)), (std::vector<uint32_t>{0, 4, 8}));
  EXPECT_EQ(Offsets(&c.GetOffsetList(L::kNakedReferences)), (std::vector<uint32_t>{13}));

  uint32_t at = 0;
  ASSERT_EQ(c.EmitCall(L"main", &at), nullptr);
  EXPECT_EQ(Offsets(c.GetNamedList(L::kFunctionNames).FindValue(L"main")), (std::vector<uint32_t>{at}));
  ASSERT_EQ(c.EmitMoveSymbolAddress(3, L"entry", &at), nullptr);
  EXPECT_EQ(Immediate(c, at), 0x0100000000000000ull);
  EXPECT_EQ(Offsets(c.GetNamedList(L::kSymbolNames).FindValue(L"entry")), (std::vector<uint32_t>{at}));
  ASSERT_EQ(c.EmitMoveGlobalAddress(3, L"score", &at), nullptr);
  EXPECT_EQ(Offsets(c.GetNamedList(L::kGlobalNames).FindValue(L"score")), (std::vector<uint32_t>{at}));
}

TEST(LinkReferences, ClassIndexesComeFromTheParentFirst) {
  BVSExecutionImageCompiler parent, child;
  parent.AddClassName(L"Sprite");
  child.AddClassName(L"Local");
  child.SetParentImage(&parent);
  uint32_t at = 0;
  ASSERT_EQ(child.EmitMoveClassIndex(1, L"Sprite", &at), nullptr);
  EXPECT_EQ(Immediate(child, at), 0u);
  ASSERT_EQ(child.EmitMoveClassIndex(1, L"Nowhere", &at), nullptr);
  EXPECT_EQ(Immediate(child, at), ~0ull);  // still recorded; the linker refuses it
  EXPECT_EQ(child.GetOffsetList(L::kClassReferences).GetLength(), 2u);
  EXPECT_EQ(child.FindClassIndex(L"Local"), 0);
}
