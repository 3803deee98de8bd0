// Operands recorded for linking and loading: what each writes and where it is listed.
#include <gtest/gtest.h>

#include "script/compiler/encoder/bvs_execution_image_compiler.h"
#include "script/runtime/strings/bvs_string.h"
#include "tests/script_compiler/support/code_bytes.h"

using compilertest::Code;
using compilertest::Hex;
using L = BVSExecutionImageLinker;

namespace {

// Reads eight bytes as a little-endian number, starting from the highest byte at at + 7. The code
// must hold at least eight bytes from that offset.
uint64_t Immediate(const BVSExecutionImageCompiler& c, uint32_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | c.GetCode().GetData()[at + i];
  return v;
}

// A null list gives an empty vector, so a lookup that finds no list fails the comparison instead
// of crashing.
std::vector<uint32_t> Offsets(const ImageNumberList* list) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; list != nullptr && i < list->GetLength(); ++i) out.push_back(list->GetAt(i));
  return out;
}

}  // namespace

// The low part of each operand is a byte offset into the constant data. "ab" takes three two-byte
// units at 0, so "c" starts at 6 and ends at 10. The Emit calls return null on success and set the
// last argument to the operand's offset in the code.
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
  // The extra byte lands at offset 10 and makes the length 11, so the next string starts at 12,
  // which is 0x0C. Null text of length 0 is accepted and still gets an address.
  c.AppendData(L::kConstantData, &odd, 1);
  ASSERT_EQ(c.EmitMoveStringAddress(16, nullptr, 0, &second), nullptr);
  EXPECT_EQ(Immediate(c, second), 0x050000000000000Cull);
}

// Each reference takes eight bytes, the position being the last four, so the three operands lie at
// 4, 12 and 20. "b" is used by the first and third.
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
  // A later string can shift the earlier ones, so positions are written into the code once all
  // strings are in. Here "a" is 0 and "b" is 1, and the operands read 1, 0, 1.
  c.WriteConstantStringPositions();
  EXPECT_EQ(Hex(Code(c)), Hex({0, 0, 0, 0x80, 1, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x80, 1, 0, 0, 0}));
}

TEST(LinkReferences, NamesAndNumbers) {
  BVSExecutionImageCompiler c;
  // A naked symbol above U+FFFF is stored as a surrogate pair and found again.
  const wchar_t smiley[] = {L'f', 0x1F600, 0};
  // Looking up an unknown name adds it and returns its new index; a known name gets its old one.
  // 0x1F600 less 0x10000 is 0xF600, whose upper and lower ten bits give 0xD83D and 0xDE00, so the
  // stored name has three units.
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
  // The three native references are four-byte indexes at 0, 4 and 8, with "Print" getting 0 both
  // times. The syscall's opcode is at 12 and its operand at 13, holding 1, the index "g" got
  // above.
  EXPECT_EQ(Hex(Code(c)), Hex({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xD6, 1, 0, 0, 0}));
  EXPECT_EQ(Offsets(&c.GetOffsetList(L::kNativeReferences)), (std::vector<uint32_t>{0, 4, 8}));
  EXPECT_EQ(Offsets(&c.GetOffsetList(L::kNakedReferences)), (std::vector<uint32_t>{13}));

  uint32_t at = 0;
  // Calls, symbol addresses and global addresses are listed under separate name lists, each entry
  // being the offset that the Emit call handed back.
  ASSERT_EQ(c.EmitCall(L"main", &at), nullptr);
  EXPECT_EQ(Offsets(c.GetNamedList(L::kFunctionNames).FindValue(L"main")), (std::vector<uint32_t>{at}));
  ASSERT_EQ(c.EmitMoveSymbolAddress(3, L"entry", &at), nullptr);
  EXPECT_EQ(Immediate(c, at), 0x0100000000000000ull);
  EXPECT_EQ(Offsets(c.GetNamedList(L::kSymbolNames).FindValue(L"entry")), (std::vector<uint32_t>{at}));
  ASSERT_EQ(c.EmitMoveGlobalAddress(3, L"score", &at), nullptr);
  EXPECT_EQ(Offsets(c.GetNamedList(L::kGlobalNames).FindValue(L"score")), (std::vector<uint32_t>{at}));
}

// Each image numbers its classes from 0: "Sprite" is 0 in the parent and "Local" is 0 in the
// child. The parent must be set before the child looks up a name that only the parent has.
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
  // The unknown class is counted too: both operands are listed, the found one and the one holding
  // all ones.
  EXPECT_EQ(child.GetOffsetList(L::kClassReferences).GetLength(), 2u);
  EXPECT_EQ(child.FindClassIndex(L"Local"), 0);
}
