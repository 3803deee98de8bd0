// Operands recorded for linking and loading: what each writes and where it is listed.
#include <gtest/gtest.h>

#include <algorithm>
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
  // A reference first holds its name's place among the names met so far, then the final one.
  const auto placeIn = [](std::vector<std::wstring> seen, const std::wstring& name) {
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    return static_cast<uint32_t>(std::find(seen.begin(), seen.end(), name) - seen.begin());
  };
  const auto writtenAt = [](const std::vector<uint8_t>& code, std::size_t k) {
    return code[8 * k + 4] | code[8 * k + 5] << 8 | code[8 * k + 6] << 16 | uint32_t{code[8 * k + 7]} << 24;
  };
  std::vector<uint8_t> code = Code(c);
  ASSERT_EQ(code.size(), names.size() * 8);
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::vector<std::wstring> seen(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    EXPECT_EQ(writtenAt(code, k), placeIn(seen, names[k])) << "reference " << k << " when written";
  }
  c.WriteConstantStringPositions();
  code = Code(c);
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
  for (uint32_t k = 0; k < 240; ++k) {
    if (k == 120) {
      c.ClearImage();
      seen.clear();
    }
    if (k == 60 || k == 180) inStep(c, "asked for midway");
    const std::wstring& name = pool[(k * 7 + k / 20) % pool.size()];
    const std::wstring fresh = k % 3 == 0 ? name + std::to_wstring(k) : name;
    seen.push_back(fresh);
    const uint32_t at = c.GetCodeSize();
    ASSERT_EQ(c.WriteSymbolReference(fresh.c_str()), nullptr);
    const uint8_t* p = c.GetCode().GetData() + at + 4;
    const uint32_t written = p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
    ASSERT_EQ(written, placeIn(seen, fresh)) << "write " << k;
  }
  inStep(c, "at the end");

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
