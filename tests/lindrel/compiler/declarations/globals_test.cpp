// Variables outside functions: declarations against definitions, data image slots and
// symbols of naked globals, initial bytes by width, and the start-up code of shared values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::RecordingCompiler;
using Linker = BVSExecutionImageLinker;

namespace {

BVSTypeInfo Declared(BVSCompiler& c, const wchar_t* type, std::uint32_t flags = 0) {
  BVSTypeInfo record;
  BVSSourceStream stream(type);
  EXPECT_EQ(c.ParseTypeDescription(record, stream), nullptr) << NameToUTF8(type);
  record.Flags |= flags;
  return record;
}

std::string DataHex(BVSCompiler& c, Linker::DataImage which, std::uint32_t from, std::uint32_t n) {
  BVSBuffer& data = c.ModuleCode.GetDataImage(which);
  if (static_cast<std::uint32_t>(data.GetLength()) < from + n) return "short";
  return Hex(std::vector<std::uint8_t>(data.GetData() + from, data.GetData() + from + n));
}

std::uint64_t SymbolWord(BVSCompiler& c, const wchar_t* name) {
  const NAKED_SYMBOL_INFO* info = c.ModuleCode.GetSymbolTable().FindValue(name);
  return info != nullptr ? info->words[1] : ~0ULL;
}

}  // namespace

TEST(GlobalVariables, DeclarationsMustAgree) {
  RecordingCompiler c;
  BVSTypeInfo integer = Declared(c, L"Integer");
  BVSTypeInfo real = Declared(c, L"Real");
  EXPECT_EQ(c.DeclareGlobalVariable(L"g", integer, false), nullptr);
  EXPECT_EQ(c.DeclareGlobalVariable(L"g", integer, false), nullptr);
  EXPECT_STREQ(c.DeclareGlobalVariable(L"g", real, false), "g が二重に定義されています。");
  EXPECT_STREQ(c.DefineGlobalVariable(L"g", real, nullptr), "大域変数 'g' の型が宣言と異なっています。");
  // Naked declarations are their own table, and the flag reaches the caller's record.
  EXPECT_EQ(c.DeclareGlobalVariable(L"g", real, true), nullptr);
  EXPECT_NE(real.Flags & BVSTypeInfo::kNaked, 0u);
}

TEST(GlobalVariables, ObjectGlobalDefinedTwiceSharedAppendedTwice) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  BVSTypeInfo integer = Declared(c, L"Integer");
  BVSInteger five(5);
  EXPECT_EQ(c.DefineGlobalVariable(L"g", integer, &five), nullptr);
  EXPECT_STREQ(c.DefineGlobalVariable(L"g", integer, nullptr), "大域変数 'g' は既に定義されています。");
  std::int64_t stored = 0;
  c.ModuleCode.GetGlobalPrototypes().GetElementAt(0)->ToInteger(&stored);
  EXPECT_EQ(stored, 5);

  EXPECT_EQ(c.DefineSharedVariable(L"s", integer, nullptr), nullptr);
  EXPECT_EQ(c.DefineSharedVariable(L"s", integer, nullptr), nullptr);
  EXPECT_EQ(c.ModuleCode.GetDataTable().GetCount(), 2u);
  BVSTypeInfo none;
  EXPECT_STREQ(c.DefineSharedVariable(L"v", none, nullptr), "void 変数が定義されています。");
}

TEST(GlobalVariables, SharedInitialValueIsStoredByStartUpCode) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  BVSTypeInfo integer = Declared(c, L"Integer");
  const std::uint32_t start = c.ModuleCode.GetCodeLength();
  BVSInteger five(5);
  ASSERT_EQ(c.DefineSharedVariable(L"s", integer, &five), nullptr);
  std::vector<std::uint8_t> code = Code(c.ModuleCode);
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(code.begin() + start, code.end())),
            "02 04 04 00 00 00 00 02 00 04 05 00 00 00 03 FF 01 ");
  const ImageNumberList* uses = c.ModuleCode.GetNamedList(Linker::kNamed32Second).FindValue(L"s");
  ASSERT_NE(uses, nullptr);
  ASSERT_EQ(uses->GetLength(), 1u);
  EXPECT_EQ(uses->GetAt(0), start + 3);
}

TEST(GlobalVariables, NakedGlobalsTakeAlignedSlotsWithTheirClassInTheSymbol) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  BVSTypeInfo three = Declared(c, L"Uint8[3]", BVSTypeInfo::kNaked);
  BVSTypeInfo eight = Declared(c, L"Integer", BVSTypeInfo::kNaked);
  ASSERT_EQ(c.DefineNakedGlobalVariable(L"a", three, nullptr, false, false), nullptr);
  ASSERT_EQ(c.DefineNakedGlobalVariable(L"b", eight, nullptr, false, false), nullptr);
  EXPECT_EQ(SymbolWord(c, L"a"), 4ULL << 56);
  EXPECT_EQ(SymbolWord(c, L"b"), 4ULL << 56 | 8);
  EXPECT_EQ(c.ModuleCode.GetDataImage(Linker::kGlobalData).GetLength(), 16);

  BVSTypeInfo constant = Declared(c, L"Int16", BVSTypeInfo::kNaked | BVSTypeInfo::kConst);
  BVSInteger value(300);
  ASSERT_EQ(c.DefineNakedGlobalVariable(L"k", constant, &value, false, false), nullptr);
  EXPECT_EQ(SymbolWord(c, L"k"), 5ULL << 56);
  EXPECT_EQ(DataHex(c, Linker::kConstantData, 0, 2), "2C 01 ");
  ASSERT_EQ(c.DefineNakedGlobalVariable(L"d", eight, nullptr, true, false), nullptr);
  EXPECT_EQ(SymbolWord(c, L"d"), 6ULL << 56);
  EXPECT_EQ(c.InitializerCode.GetCodeLength(), 0u) << "constants need no code";
}

TEST(GlobalVariables, HugeNakedGlobalIsRefused) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  BVSTypeInfo big = Declared(c, L"Integer[200000000]", BVSTypeInfo::kNaked);
  EXPECT_STREQ(c.DefineNakedGlobalVariable(L"big", big, nullptr, false, false), BVSCompiler::kDataImageTooLarge);
  EXPECT_EQ(c.ModuleCode.GetDataImage(Linker::kGlobalData).GetLength(), 0);
}

TEST(GlobalVariables, StringInAPointerNeedsStartUpCode) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  BVSTypeInfo pointer = Declared(c, L"Uint16*", BVSTypeInfo::kNaked);
  BVSString text(L"hi");
  ASSERT_EQ(c.DefineNakedGlobalVariable(L"p", pointer, &text, false, false), nullptr);
  EXPECT_GT(c.InitializerCode.GetCodeLength(), 0u);
  EXPECT_EQ(c.Output, &c.ModuleCode);
  EXPECT_EQ(c.NakedMode, 0);
  EXPECT_TRUE(c.errors.empty());
}

TEST(NakedInitialData, BytesByRangeAndPrecision) {
  const struct {
    const wchar_t* type;
    BVSObject* (*make)();
    std::string bytes;
  } rows[] = {
      {L"Boolean", [] { return static_cast<BVSObject*>(new BVSInteger(5)); }, "FF 00 00 00 00 00 00 00 "},
      {L"Int16", [] { return static_cast<BVSObject*>(new BVSInteger(300)); }, "2C 01 00 00 00 00 00 00 "},
      {L"Int8", [] { return static_cast<BVSObject*>(new BVSInteger(300)); }, "2C 00 00 00 00 00 00 00 "},
      {L"Int32", [] { return static_cast<BVSObject*>(new BVSInteger(-2)); }, "FE FF FF FF 00 00 00 00 "},
      {L"Integer", [] { return static_cast<BVSObject*>(new BVSInteger(-2)); }, "FE FF FF FF FF FF FF FF "},
      {L"float", [] { return static_cast<BVSObject*>(new BVSReal(0.1)); }, "CD CC CC 3D 00 00 00 00 "},
      {L"Real", [] { return static_cast<BVSObject*>(new BVSReal(1.0)); }, "00 00 00 00 00 00 F0 3F "},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    BVSTypeInfo type = Declared(c, row.type, BVSTypeInfo::kNaked);
    std::unique_ptr<BVSObject> value(row.make());
    std::vector<std::uint8_t> bytes(8, 0);
    EXPECT_FALSE(c.WriteNakedInitialData(bytes.data(), bytes.size(), type, value.get(), 0));
    EXPECT_EQ(Hex(bytes), row.bytes) << NameToUTF8(row.type);
  }
}

TEST(NakedInitialData, ArraysAndStructureDefaultsStayInsideTheVariable) {
  RecordingCompiler c;
  BVSTypeInfo array = Declared(c, L"Int16[2]", BVSTypeInfo::kNaked);
  auto items = std::make_unique<BVSArray>();
  for (int v : {1, 2, 3}) items->Elements().Add(new BVSInteger(v));
  std::vector<std::uint8_t> bytes(6, 0xAA);
  c.WriteNakedInitialData(bytes.data(), 4, array, items.get(), 0);
  EXPECT_EQ(Hex(bytes), "01 00 02 00 AA AA ") << "the third value has no element";

  BVSClassInfo point;
  point.SetFullName(L"Point");
  point.Flags |= BVSClassInfo::kNakedClass;
  point.AddMemberVariable(L"x", new BVSTypeInfo(BVSTypeInfo::kNaked, new BVSInteger(7, BVSInteger::kInt32)));
  point.AddMemberVariable(L"y", new BVSTypeInfo(BVSTypeInfo::kNaked, new BVSInteger(9, BVSInteger::kInt32)));
  BVSTypeInfo structure(BVSTypeInfo::kNaked, new BVSStructure(&point));
  std::vector<std::uint8_t> fields(8, 0);
  c.WriteNakedInitialData(fields.data(), fields.size(), structure, nullptr, 0);
  EXPECT_EQ(Hex(fields), "07 00 00 00 09 00 00 00 ") << "members' declared defaults";
  std::vector<std::uint8_t> cut(6, 0);
  c.WriteNakedInitialData(cut.data(), cut.size(), structure, nullptr, 0);
  EXPECT_EQ(Hex(cut), "07 00 00 00 00 00 ") << "a member past the room is not written";
}

TEST(GlobalVariables, NakedGlobalsThatHoldObjectsAreSetUpAndDestroyedByCode) {
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "m");
  c.WarningLevel = 0;
  auto* k = new BVSClassInfo;
  k->SetName(L"K");
  k->SetFullName(L"K");
  k->Flags = BVSClassInfo::kNakedClass;
  k->BuildInheritance();
  image.AddClassInfo(k);
  for (const wchar_t* name : {L"K", L"~K"}) {
    BVSPrototypeInfo p;
    p.Name = name;
    p.SetFullName((std::wstring(L"K::") + name).c_str());
    p.Flags = BVSPrototypeInfo::kNakedCall | BVSPrototypeInfo::kMember;
    ASSERT_EQ(k->DefineMemberFunction(p), nullptr);
  }
  BVSTypeInfo object(BVSTypeInfo::kNaked, new BVSStructure(k));
  ASSERT_EQ(c.DefineNakedGlobalVariable(L"k", object, nullptr, false, false), nullptr) << c.FirstError();
  EXPECT_NE(c.InitializerCode.GetNamedList(Linker::kFunctionNames).FindValue(L"K::K"), nullptr)
      << "constructed at start-up";
  EXPECT_NE(c.LateInitializerCode.GetNamedList(Linker::kFunctionNames).FindValue(L"K::~K"), nullptr)
      << "destroyed at the end";

  BVSTypeInfo number = Declared(c, L"Integer");
  const std::uint32_t after = c.LateInitializerCode.GetCodeLength();
  ASSERT_EQ(c.DefineNakedGlobalVariable(L"n", number, nullptr, false, false), nullptr);
  EXPECT_EQ(c.LateInitializerCode.GetCodeLength(), after);
  EXPECT_EQ(c.TempRegisterCount, 0);
  EXPECT_TRUE(c.errors.empty()) << c.FirstError();
}

// A String or Hash held in naked memory is an 8-byte handle: the slot is placed, the object
// made at start-up ("object_new") and released at the end.
TEST(GlobalVariables, NakedStringAndHashGlobalsAreHandlesMadeAtStartUp) {
  RecordingCompiler c;
  c.BeginModule(nullptr, "m");
  const struct {
    const wchar_t* name;
    const wchar_t* type;
    std::uint64_t offset;
  } rows[] = {{L"s", L"String", 0}, {L"h", L"Hash", 8}, {L"after", L"Integer", 16}};
  for (const auto& row : rows) {
    const std::uint32_t exitBefore = c.LateInitializerCode.GetCodeLength();
    BVSTypeInfo type = Declared(c, row.type, BVSTypeInfo::kNaked);
    ASSERT_EQ(c.DefineNakedGlobalVariable(row.name, type, nullptr, false, false), nullptr) << c.FirstError();
    EXPECT_EQ(SymbolWord(c, row.name), 4ULL << 56 | row.offset) << NameToUTF8(row.name);
    const bool handle = row.offset < 16;
    EXPECT_EQ(c.LateInitializerCode.GetCodeLength() > exitBefore, handle) << NameToUTF8(row.name);
  }
  EXPECT_EQ(c.ModuleCode.GetDataImage(Linker::kGlobalData).GetLength(), 24);
  const BVSMovena2::ImportTable& calls = c.InitializerCode.GetSystemCallImports();
  bool made = false;
  for (std::uint32_t i = 0; i < calls.GetCount(); ++i) {
    const SSystem::SString* name = calls.GetName(i);
    made |= name != nullptr && std::u16string(reinterpret_cast<const char16_t*>(name->GetText()), name->GetLength()) == u"object_new";
  }
  EXPECT_TRUE(made);
  EXPECT_EQ(c.TempRegisterCount, 0);
  EXPECT_TRUE(c.errors.empty()) << c.FirstError();
}
