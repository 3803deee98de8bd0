// Joining an auxiliary image into the main one: bases, relocated operands, merged names, and
// the refusals of operands and entries that do not fit.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/e_memory_file.h"
#include "lindrel/compiler/encoder/bvs_execution_image_compiler.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::Code;
using compilertest::Hex;
using L = BVSExecutionImageLinker;

namespace {

std::vector<uint32_t> Offsets(const ImageNumberList* list) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; list != nullptr && i < list->GetLength(); ++i) out.push_back(list->GetAt(i));
  return out;
}

void Fill(BVSExecutionImageCompiler& c, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) c.WriteByte(0xFE);
}

// An incoming image whose code holds a 32-bit word at offset 4, listed in `list`.
void WordAt4(BVSExecutionImageCompiler& in, L::OffsetList list, uint32_t value) {
  Fill(in, 4);
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  in.WriteBytes(bytes, 4);
  in.GetOffsetList(list).Add(4);
}

}  // namespace

TEST(ImageLinker, CodeIsAlignedAndCodeReferencesMove) {
  BVSExecutionImageCompiler main, aux;
  Fill(main, 13);
  WordAt4(aux, L::kCodeReferences, 2);  // a call operand into the aux code
  aux.GetStartupOffsets(BVSExecutionImage::kObjectPrologue).Add(0);
  ASSERT_EQ(main.AddFunction(L"main", 0, 0), nullptr);
  ASSERT_EQ(aux.AddFunction(L"init", 0, 0), nullptr);

  ASSERT_EQ(main.LinkImage(aux), nullptr);
  EXPECT_EQ(main.GetCodeLength(), 24u);
  const std::vector<uint8_t> code = Code(main);
  EXPECT_EQ(Hex(std::vector<uint8_t>(code.begin() + 13, code.begin() + 16)), Hex({0, 0, 0}));
  EXPECT_EQ(Offsets(&main.GetOffsetList(L::kCodeReferences)), (std::vector<uint32_t>{20}));
  EXPECT_EQ(main.ReadDword(20), 18u);
  EXPECT_EQ(Offsets(&main.GetStartupList(BVSExecutionImage::kObjectPrologue)), (std::vector<uint32_t>{16}));
  EXPECT_EQ(main.FindFunction(L"init")->entry.address, 16u);
}

TEST(ImageLinker, SymbolsMoveByTheirRegion) {
  BVSExecutionImageCompiler main, aux;
  const std::vector<uint8_t> twenty(20, 1);
  main.AppendData(L::kGlobalData, twenty.data(), twenty.size());
  aux.GetSymbolTable().InsertElement(L"counter", new NAKED_SYMBOL_INFO{{0, 0x0400000000000008ull}});
  ASSERT_EQ(main.LinkImage(aux), nullptr);
  EXPECT_EQ(static_cast<std::size_t>(main.GetWorkingGlobalData().GetLength()), 32u);
  EXPECT_EQ(static_cast<std::size_t>(main.GetInitialGlobalData().GetLength()), 32u);
  EXPECT_EQ(main.GetNakedSymbols().FindValue(L"counter")->words[1], 0x0400000000000028ull);

  BVSExecutionImageCompiler other;
  other.GetSymbolTable().InsertElement(L"odd", new NAKED_SYMBOL_INFO{{0, 0x0200000000000000ull}});
  EXPECT_STREQ(main.LinkImage(other), "シンボル 'odd' をリアロケーションできません");
  EXPECT_STREQ(main.LinkImage(aux), "シンボル 'counter' が重複しています。");
}

// Class numbers are kept: the class both images hold at one number must be the same class.
TEST(ImageLinker, ClassesAtOneNumberMustMatch) {
  const auto classNamed = [](const wchar_t* name) {
    auto* info = new BVSClassInfo;
    info->SetFullName(name);
    return info;
  };
  BVSExecutionImageCompiler main, same, other;
  main.AddClassInfo(classNamed(L"Sprite"));
  same.AddClassInfo(classNamed(L"Sprite"));
  other.AddClassInfo(classNamed(L"Sound"));
  EXPECT_STREQ(main.LinkImage(same), nullptr);
  EXPECT_STREQ(main.LinkImage(other), "クラス情報 'Sound' が一致しません。");
}

TEST(ImageLinker, RefusedOperands) {
  const struct {
    const char* name;
    L::OffsetList list;
    uint32_t value;
    bool cutCode;  // the operand's offset is two bytes before the code's end
    const char* message;
  } rows[] = {
      {"class reference -1", L::kClassReferences, 0xFFFFFFFF, false, "不正なクラス情報参照があります"},
      {"class reference cut", L::kClassReferences, 0, true, "不正なクラス情報参照があります"},
      {"code reference cut", L::kCodeReferences, 0, true, "不正な関数ポインタがあります"},
      {"64-bit code reference cut", L::kCodeReferences64, 0, true, "不正な関数ポインタがあります"},
      {"variable number cut", L::kGlobalNumbers, 0, true, "不正な変数ポインタがあります"},
      {"global address cut", L::kGlobalAddresses, 0, true, "不正な変数ポインタがあります"},
      {"native number without a name", L::kNativeReferences, 0, false, "不正な名前参照ポインタがあります"},
      {"naked number without a name", L::kNakedReferences, 3, false, "不正な名前参照ポインタがあります"},
  };
  for (const auto& row : rows) {
    BVSExecutionImageCompiler main, aux;
    if (row.cutCode) {
      Fill(aux, 6);
      aux.GetOffsetList(row.list).Add(4);
    } else {
      WordAt4(aux, row.list, row.value);
    }
    EXPECT_STREQ(main.LinkImage(aux), row.message) << row.name;
  }
  // A 64-bit operand must lie whole in the code, even when its low word does.
  BVSExecutionImageCompiler main, aux;
  WordAt4(aux, L::kConstantAddresses, 0);
  EXPECT_STREQ(main.LinkImage(aux), "不正な変数ポインタがあります");
}

TEST(ImageLinker, FunctionsDefinedTwice) {
  BVSExecutionImageCompiler main, aux;
  Fill(main, 8);
  Fill(aux, 8);
  ASSERT_EQ(main.AddFunction(L"Shared", 0, 0x10), nullptr);
  ASSERT_EQ(aux.AddFunction(L"Shared", 4, 0), nullptr);
  ASSERT_EQ(main.LinkImage(aux), nullptr);
  EXPECT_EQ(main.FindFunction(L"Shared")->entry.address, 0u);  // the incoming one was dropped

  BVSExecutionImageCompiler strict;
  Fill(strict, 8);
  ASSERT_EQ(strict.AddFunction(L"Shared", 0, 0), nullptr);
  EXPECT_STREQ(strict.LinkImage(aux), "関数 'Shared' が異なるモジュールで二重に定義されています。");

  BVSExecutionImageCompiler target, outside;
  Fill(outside, 8);
  ASSERT_EQ(outside.AddFunction(L"Long", 4, 0), nullptr);
  outside.GetFunctionTable().FindValue(L"Long")->entry.size = 5;
  EXPECT_STREQ(target.LinkImage(outside), "Long : 不正な関数アドレスが指定されています。");
}

// Incoming functions fall before, between, on and after the receiving ones: the table stays
// sorted, each entry moves by the code base, and a shared function flagged as such is kept once.
TEST(ImageLinker, FunctionsJoinInNameOrderWhereverTheyFall) {
  BVSExecutionImageCompiler main, aux;
  Fill(main, 8);
  Fill(aux, 16);
  for (const wchar_t* name : {L"b", L"d"}) ASSERT_EQ(main.AddFunction(name, 4, 0), nullptr);
  ASSERT_EQ(main.AddFunction(L"f", 0, 0x10), nullptr);
  uint32_t address = 0;
  for (const wchar_t* name : {L"a", L"c", L"e", L"f", L"g", L"h"}) {
    ASSERT_EQ(aux.AddFunction(name, address, 0), nullptr);
    address += 2;
  }
  ASSERT_EQ(main.LinkImage(aux), nullptr);
  const struct {
    const wchar_t* name;
    uint32_t address;
  } rows[] = {{L"a", 8}, {L"b", 4}, {L"c", 10}, {L"d", 4}, {L"e", 12}, {L"f", 0}, {L"g", 16}, {L"h", 18}};
  const ImageFunctionTable& table = main.GetFunctionTable();
  ASSERT_EQ(table.GetLength(), std::size(rows));
  for (uint32_t i = 0; i < std::size(rows); ++i) {
    EXPECT_STREQ(table.GetAt(i)->GetTag().GetText(), rows[i].name) << i;
    EXPECT_EQ(table.GetAt(i)->GetValue()->entry.address, rows[i].address) << rows[i].name;
  }
  // Joined again, every name is there already: the unflagged ones are refused at the first.
  BVSExecutionImageCompiler again;
  Fill(again, 8);
  ASSERT_EQ(again.AddFunction(L"h", 0, 0), nullptr);
  EXPECT_STREQ(main.LinkImage(again), "関数 'h' が異なるモジュールで二重に定義されています。");
}

TEST(ImageLinker, NamesMergeIntoTheReceivingTables) {
  BVSExecutionImageCompiler main, aux;
  ASSERT_EQ(main.WriteNativeFunctionReference(L"Print"), nullptr);
  ASSERT_EQ(main.WriteNativeFunctionReference(L"Wait"), nullptr);
  ASSERT_EQ(main.WriteSymbolReference(L"b"), nullptr);
  ASSERT_EQ(aux.WriteNativeFunctionReference(L"Wait"), nullptr);   // 0 in aux, 1 in main
  ASSERT_EQ(aux.WriteNakedSymbolReference(L"Exit"), nullptr);
  ASSERT_EQ(aux.WriteSymbolReference(L"a"), nullptr);
  ASSERT_EQ(aux.EmitCall(L"Helper"), nullptr);
  ASSERT_EQ(main.GetGlobalPrototypes().AddElement(L"score", new BVSInteger(0, -1)), true);
  ASSERT_EQ(aux.GetGlobalPrototypes().AddElement(L"lives", new BVSInteger(0, -1)), true);
  const uint32_t variableInAux = aux.GetCodeLength();  // aux's variable 0 becomes main's variable 1
  aux.GetOffsetList(L::kGlobalNumbers).Add(variableInAux);
  aux.WriteBytes("\0\0\0\0", 4);

  ASSERT_STREQ(main.LinkImage(aux), nullptr);
  const uint32_t base = 16;  // main holds 16 bytes, already aligned
  EXPECT_EQ(main.ReadDword(base), 1u);
  EXPECT_EQ(Offsets(&main.GetOffsetList(L::kNativeReferences)), (std::vector<uint32_t>{0, 4, base}));
  EXPECT_EQ(main.GetSystemCallImports().GetCount(), 1u);
  EXPECT_EQ(main.GetGlobalPrototypes().GetCount(), 2u);
  EXPECT_EQ(main.ReadDword(base + variableInAux), 1u);
  EXPECT_EQ(Offsets(main.GetNamedList(L::kFunctionNames).FindValue(L"Helper")).size(), 1u);
  // "a" now sorts before "b": the final positions are written when the module ends.
  main.WriteConstantStringPositions();
  EXPECT_EQ(main.ReadDword(12), 1u);
  const uint32_t aAt = Offsets(main.GetNamedList(L::kConstantStrings).FindValue(L"a"))[0];
  EXPECT_EQ(main.ReadDword(aAt), 0u);

  BVSExecutionImageCompiler again;
  ASSERT_EQ(again.GetGlobalPrototypes().AddElement(L"lives", new BVSInteger(0, -1)), true);
  EXPECT_STREQ(main.LinkImage(again), "変数 'lives' が異なるモジュールで二重に定義されています。");
}

// Both tables are sorted by name: the incoming names fall between the receiving ones, the
// strings keep their texts in step, and a shared name gathers the receiving offsets first.
TEST(ImageLinker, InterleavedNamesKeepTheTablesSortedAndInStep) {
  BVSExecutionImageCompiler main, aux;
  for (const wchar_t* text : {L"b", L"d", L"f"}) ASSERT_EQ(main.WriteSymbolReference(text), nullptr);
  for (const wchar_t* text : {L"a", L"d", L"e", L"g"}) ASSERT_EQ(aux.WriteSymbolReference(text), nullptr);
  ASSERT_EQ(main.EmitCall(L"Helper"), nullptr);
  for (const wchar_t* name : {L"Alpha", L"Helper", L"Zeta"}) ASSERT_EQ(aux.EmitCall(name), nullptr);
  const uint32_t mainHelper = Offsets(main.GetNamedList(L::kFunctionNames).FindValue(L"Helper"))[0];
  const uint32_t auxHelper = Offsets(aux.GetNamedList(L::kFunctionNames).FindValue(L"Helper"))[0];
  const uint32_t base = (main.GetCodeLength() + 7) / 8 * 8;
  ASSERT_EQ(main.LinkImage(aux), nullptr);

  const struct {
    const wchar_t* text;
    std::vector<uint32_t> offsets;
  } strings[] = {{L"a", {base + 4}}, {L"b", {4}}, {L"d", {12, base + 12}},
                 {L"e", {base + 20}}, {L"f", {20}}, {L"g", {base + 28}}};
  const ImageNamedLists& table = main.GetNamedList(L::kConstantStrings);
  ASSERT_EQ(table.GetLength(), std::size(strings));
  ASSERT_EQ(main.GetConstantStrings().GetLength(), std::size(strings));
  main.WriteConstantStringPositions();
  for (uint32_t i = 0; i < std::size(strings); ++i) {
    const auto& row = strings[i];
    EXPECT_STREQ(table.GetAt(i)->GetTag().GetText(), row.text) << i;
    EXPECT_STREQ(main.GetConstantStrings().GetAt(i)->GetText(), row.text) << i;
    EXPECT_EQ(Offsets(table.GetAt(i)->GetValue()), row.offsets) << i;
    for (const uint32_t at : row.offsets) EXPECT_EQ(main.ReadDword(at), i) << i;
  }
  const ImageNamedLists& calls = main.GetNamedList(L::kFunctionNames);
  ASSERT_EQ(calls.GetLength(), 3u);
  EXPECT_STREQ(calls.GetAt(0)->GetTag().GetText(), L"Alpha");
  EXPECT_STREQ(calls.GetAt(2)->GetTag().GetText(), L"Zeta");
  EXPECT_EQ(Offsets(calls.GetAt(1)->GetValue()), (std::vector<uint32_t>{mainHelper, base + auxHelper}));
}

// A name whose offset lies outside the code stops the join where the name-by-name join
// stops: the names before it are merged, the bad one with the offsets before its bad one.
TEST(ImageLinker, BadNamedOffsetLeavesTheEarlierNamesMerged) {
  BVSExecutionImageCompiler main, aux;
  ASSERT_EQ(main.WriteSymbolReference(L"b"), nullptr);
  ASSERT_EQ(aux.WriteSymbolReference(L"a"), nullptr);
  ASSERT_EQ(aux.WriteSymbolReference(L"c"), nullptr);
  aux.GetNamedList(L::kConstantStrings).FindValue(L"c")->Add(1000);
  EXPECT_STREQ(main.LinkImage(aux), "不正な変数ポインタがあります");
  const ImageNamedLists& table = main.GetNamedList(L::kConstantStrings);
  ASSERT_EQ(table.GetLength(), 3u);
  ASSERT_EQ(main.GetConstantStrings().GetLength(), 3u);
  EXPECT_EQ(Offsets(table.FindValue(L"a")), (std::vector<uint32_t>{8 + 4}));
  EXPECT_EQ(Offsets(table.FindValue(L"c")), (std::vector<uint32_t>{8 + 12}));
}

TEST(ImageLinker, LinkedImageSurvivesWriteAndRead) {
  BVSExecutionImageCompiler main, aux;
  ASSERT_EQ(main.EmitMoveImmediate(16, 1), nullptr);
  ASSERT_EQ(main.EmitReturn(), nullptr);
  ASSERT_EQ(main.AddFunction(L"main", 0, 0), nullptr);
  ASSERT_EQ(aux.EmitMoveStringAddress(16, u"hi", 2), nullptr);
  ASSERT_EQ(aux.EmitReturn(), nullptr);
  ASSERT_EQ(aux.AddFunction(L"helper", 0, 0), nullptr);
  ASSERT_EQ(main.LinkImage(aux), nullptr);

  EMemoryFile file;
  file.SetBufferLength(256);
  ASSERT_EQ(main.WriteExecution(&file), 0);
  file.Seek(0, 0);
  BVSExecutionImage read;
  ASSERT_EQ(read.ReadExecution(&file), 0);
  EXPECT_EQ(Hex(Code(read)), Hex(Code(main)));
  EXPECT_EQ(read.FindFunction(L"helper")->entry.address, 16u);
  EXPECT_EQ(static_cast<std::size_t>(read.GetConstantData().GetLength()), 6u);
}

// A module done with its code gives its names to an image without code instead of copying
// them: the image written is byte for byte the copying join's, and the module keeps no names.
TEST(ImageLinker, TakingJoinWritesTheCopyingJoinsImage) {
  const auto module = [](BVSExecutionImageCompiler& c) {
    for (const wchar_t* text : {L"m", L"b", L"zz", L"", L"b"}) ASSERT_EQ(c.WriteSymbolReference(text), nullptr);
    for (const wchar_t* name : {L"Zeta", L"Alpha"}) ASSERT_EQ(c.EmitCall(name), nullptr);
    ASSERT_EQ(c.EmitMoveStringAddress(16, u"hi", 2), nullptr);
    ASSERT_EQ(c.EmitReturn(), nullptr);
    ASSERT_EQ(c.AddFunction(L"main", 0, 0), nullptr);
    ASSERT_EQ(c.AddFunction(L"helper", 8, 0), nullptr);
  };
  const auto written = [](BVSExecutionImage& image) {
    BVSExecutionImageLinker::WriteConstantStringPositionsIn(image);
    EMemoryFile file;
    file.SetBufferLength(1024);
    EXPECT_EQ(image.WriteExecution(&file), 0);
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetLength());
  };
  for (const bool targetHoldsCode : {false, true}) {
    BVSExecutionImageCompiler copied, taken;
    module(copied);
    module(taken);
    BVSExecutionImageCompiler copyTarget, takeTarget;
    if (targetHoldsCode) {
      for (BVSExecutionImageCompiler* target : {&copyTarget, &takeTarget}) {
        Fill(*target, 5);
        ASSERT_EQ(target->WriteSymbolReference(L"c"), nullptr);
      }
    }
    std::string error;
    const uint8_t* moduleCode = taken.GetCodeStart();
    ASSERT_EQ(L::LinkInto(copyTarget, copied, error), nullptr);
    ASSERT_EQ(L::LinkIntoTaking(takeTarget, taken, error), nullptr);
    EXPECT_EQ(Hex(written(takeTarget)), Hex(written(copyTarget))) << targetHoldsCode;
    // Into an empty image the code's storage moves too, and the module keeps no code.
    EXPECT_EQ(takeTarget.GetCodeStart() == moduleCode, !targetHoldsCode);
    EXPECT_EQ(taken.GetCodeLength(), targetHoldsCode ? copied.GetCodeLength() : 0u);
    // Code joining later goes after the moved code as after copied code.
    BVSExecutionImageCompiler more;
    Fill(more, 3);
    ASSERT_EQ(L::LinkInto(copyTarget, more, error), nullptr);
    ASSERT_EQ(L::LinkInto(takeTarget, more, error), nullptr);
    EXPECT_EQ(Hex(written(takeTarget)), Hex(written(copyTarget))) << targetHoldsCode;
    // Code joining after other code moves its offsets: then the names are copied.
    EXPECT_EQ(taken.GetNamedList(L::kConstantStrings).GetLength(), targetHoldsCode ? 4u : 0u) << targetHoldsCode;
    EXPECT_EQ(taken.GetNamedList(L::kFunctionNames).GetLength(), targetHoldsCode ? 2u : 0u) << targetHoldsCode;
    EXPECT_EQ(taken.GetFunctionTable().GetLength(), targetHoldsCode ? 2u : 0u) << targetHoldsCode;
    EXPECT_EQ(copied.GetNamedList(L::kConstantStrings).GetLength(), 4u);
  }
}
