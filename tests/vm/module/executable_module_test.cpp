#include <gtest/gtest.h>

#include <cstring>

#include "vm/module/executable_module.h"
#include "vm/natives/import_table.h"
#include "tests/vm/support/module_writer.h"

namespace {

using BVSMovena2::ExecutableModule;
using BVSMovena2::ImportTable;
using vmtest::ModuleSpec;

uint32_t CodeWord(ExecutableModule &m, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, m.GetCode().GetMemory() + at, 4);
  return v;
}
uint64_t CodeQuad(ExecutableModule &m, uint32_t at) {
  uint64_t v;
  std::memcpy(&v, m.GetCode().GetMemory() + at, 8);
  return v;
}

int32_t Load(ExecutableModule &module, const ModuleSpec &spec) {
  SSystem::SSmartBuffer file;
  vmtest::WriteModule(spec, file);
  return module.LoadModule(&file);
}

TEST(ExecutableModule, HeaderAndImageAloneLoad) {
  ModuleSpec spec;
  spec.code = {0xE0, 0, 0};
  ExecutableModule module;
  ASSERT_EQ(Load(module, spec), 0);
  EXPECT_EQ(module.GetCode().GetSize(), 3u);
  EXPECT_TRUE(module.GetInitializers().empty());
  EXPECT_TRUE(module.GetFunctions().empty());
  EXPECT_EQ(module.Link(nullptr, 0), 0u);

  ModuleSpec shortHeader;
  shortHeader.header = std::vector<uint32_t>{1, 2, 3, 4, 8192, 1024};  // 24 bytes
  shortHeader.code = {0};
  ExecutableModule second;
  ASSERT_EQ(Load(second, shortHeader), 0);
  EXPECT_EQ(second.GetHeaderWord(4), 8192u);
  EXPECT_EQ(second.GetHeaderWord(5), 1024u);
  for (uint32_t w = 6; w < 9; ++w) EXPECT_EQ(second.GetHeaderWord(w), 0xFFFFFFFFu) << w;
}

// Code with room for relocated words: an address at 0 (kind 0x04 in its top byte), a class
// index at 8, a native index at 12, a function reference at 16 and a symbol reference at 24.
ModuleSpec LinkedSpec(uint32_t flags) {
  ModuleSpec spec;
  spec.code.assign(40, 0);
  spec.code[7] = 0x04;
  spec.code[8] = 1;   // local class 1
  spec.code[12] = 0;  // local native 0
  spec.classNames = {u"MovenaGL_Image", u"SSystem_Thread"};
  spec.nakedNames = {u"SSystem_Thread_Wait"};
  spec.nakedReferences = {12};
  spec.classReferences = {8};
  spec.writeLinks = true;
  spec.linkFlags = flags;
  spec.addressRelocations[0] = {0};
  spec.symbolReferences[1] = {{u"table", {24}}};
  spec.functionReferences = {{u"helper", {16}}};
  spec.symbols = {{u"table", 0x0500000000000040ull}};
  spec.functions = {{u"helper", 0x20, 4}};
  return spec;
}

TEST(ExecutableModule, RelocateAndLinkRewriteTheCode) {
  ExecutableModule module;
  ASSERT_EQ(Load(module, LinkedSpec(0x000F000F)), 0);
  ImportTable classes, calls;
  classes.FindOrAdd(u"Other", 5);
  module.Relocate(3, classes, calls);
  EXPECT_EQ(CodeWord(module, 4), 0x04000003u);
  EXPECT_EQ(CodeWord(module, 8), classes.Find(L"SSystem_Thread"));
  EXPECT_EQ(CodeWord(module, 8), 2u);
  EXPECT_EQ(CodeWord(module, 12), calls.Find(L"SSystem_Thread_Wait"));
  EXPECT_EQ(module.GetSymbols()[0].record.address, 0x0500000300000040ull);

  ExecutableModule *table[4] = {nullptr, nullptr, nullptr, &module};
  EXPECT_EQ(module.Link(table, 4), 0u);
  EXPECT_EQ(CodeWord(module, 16), 0x20u);
  EXPECT_EQ(CodeWord(module, 20), 0x01000003u);
  EXPECT_EQ(CodeQuad(module, 24), 0x0500000300000040ull);
  EXPECT_EQ(module.Link(nullptr, 0), 2u);  // nothing to link against: both names unresolved

  // Without flag bit 3 the fourth list and the function references are not in the chunk.
  ExecutableModule three;
  ModuleSpec spec = LinkedSpec(0);
  ASSERT_EQ(Load(three, spec), 0);
  EXPECT_EQ(three.Link(nullptr, 0), 1u);
}

TEST(ExecutableModule, ClassIndexAtTheNameCountStays) {
  ModuleSpec spec = LinkedSpec(0);
  spec.code[8] = 2;  // == number of class names
  ExecutableModule module;
  ASSERT_EQ(Load(module, spec), 0);
  ImportTable classes, calls;
  module.Relocate(0, classes, calls);
  EXPECT_EQ(CodeWord(module, 8), 2u);
}

TEST(ExecutableModule, LowerModuleNumberWinsALink) {
  ModuleSpec a;
  a.code.assign(8, 0);
  a.functions = {{u"f", 0x10, 1}};
  ModuleSpec b = a;
  b.functions = {{u"f", 0x30, 1}, {u"f", 0x40, 1}};  // the second replaces the first
  ModuleSpec user;
  user.code.assign(8, 0);
  user.writeLinks = true;
  user.linkFlags = 8;
  user.functionReferences = {{u"f", {0}}};
  ExecutableModule ma, mb, mu;
  ASSERT_EQ(Load(ma, a), 0);
  ASSERT_EQ(Load(mb, b), 0);
  ASSERT_EQ(Load(mu, user), 0);
  ASSERT_EQ(mb.GetFunctions().size(), 1u);
  EXPECT_EQ(mb.GetFunctions()[0].record.start, 0x40u);
  ExecutableModule *table[3] = {&mu, &mb, &ma};
  EXPECT_EQ(mu.Link(table, 3), 0u);
  EXPECT_EQ(CodeWord(mu, 0), 0x40u);
  EXPECT_EQ(CodeWord(mu, 4), 0x01000001u);
}

// A function's attribute area is cut into {id, size, data} blocks: a block whose data runs
// past the area keeps what is there, fewer than 8 trailing bytes start no block, and a second
// entry of the same name brings its own blocks.
TEST(ExecutableModule, AttributeAreasAreCutIntoBlocks) {
  ModuleSpec spec;
  spec.code.assign(8, 0);
  spec.functions = {
      {u"f", 0x10, 1, 0, {1, 0, 0, 0, 9, 9, 9, 9}},
      {u"f", 0x20, 1, 7,
       {5, 0, 0, 0, 2, 0, 0, 0, 0xAA, 0xBB,    // id 5, two bytes
        6, 0, 0, 0, 9, 0, 0, 0, 0xCC, 0xDD}},  // id 6 claims nine bytes, two are there
      {u"g", 0x30, 1, 0, {7, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}},  // 7 bytes left over
  };
  ExecutableModule module;
  ASSERT_EQ(Load(module, spec), 0);
  ASSERT_EQ(module.GetFunctions().size(), 2u);
  const ExecutableModule::Function &f = module.GetFunctions()[0];
  EXPECT_EQ(f.record.start, 0x20u);
  EXPECT_EQ(f.record.attributes, 7u);
  ASSERT_EQ(f.attributes.size(), 2u);
  EXPECT_EQ(f.attributes[0].id, 5u);
  EXPECT_EQ(f.attributes[0].data, (std::vector<uint8_t>{0xAA, 0xBB}));
  EXPECT_EQ(f.attributes[1].id, 6u);
  EXPECT_EQ(f.attributes[1].data, (std::vector<uint8_t>{0xCC, 0xDD}));
  const ExecutableModule::Function &g = module.GetFunctions()[1];
  ASSERT_EQ(g.attributes.size(), 1u);
  EXPECT_EQ(g.attributes[0].id, 7u);
  EXPECT_TRUE(g.attributes[0].data.empty());
}

TEST(ExecutableModule, MalformedFilesFail) {
  struct Row {
    const char *name;
    ModuleSpec spec;
  };
  ModuleSpec relocationAtEnd;
  relocationAtEnd.code.assign(16, 0);
  relocationAtEnd.writeLinks = true;
  relocationAtEnd.addressRelocations[0] = {16 - 7};
  ModuleSpec classAtEnd;
  classAtEnd.code.assign(16, 0);
  classAtEnd.classReferences = {13};
  ModuleSpec symbolPastEnd = LinkedSpec(0);
  symbolPastEnd.symbolReferences[0] = {{u"table", {36}}};
  for (const Row &row : {Row{"address relocation 7 bytes before the end", relocationAtEnd},
                         Row{"class reference 3 bytes before the end", classAtEnd},
                         Row{"symbol reference past the end", symbolPastEnd}}) {
    ExecutableModule module;
    EXPECT_EQ(Load(module, row.spec), 1) << row.name;
  }
  ModuleSpec fits;
  fits.code.assign(16, 0);
  fits.writeLinks = true;
  fits.addressRelocations[0] = {8};
  ExecutableModule ok;
  EXPECT_EQ(Load(ok, fits), 0);
}

// Byte surgery on a written file: counts and chunk lengths beyond the data.
TEST(ExecutableModule, CountsAndLengthsBeyondTheChunkFail) {
  ModuleSpec spec;
  spec.code = {1, 2, 3, 4};
  spec.classNames = {u"A"};
  SSystem::SSmartBuffer file;
  vmtest::WriteModule(spec, file);
  const uint64_t length = file.GetLength();
  std::vector<uint8_t> bytes(length);
  file.Read(bytes.data(), length);
  // The class count is the last chunk's first word: 4 + 2 bytes of name follow it.
  const size_t countAt = length - 10;
  ASSERT_EQ(bytes[countAt], 1);

  auto loadPatched = [&](size_t at, const void *value, size_t n) {
    std::vector<uint8_t> copy = bytes;
    std::memcpy(copy.data() + at, value, n);
    SSystem::SSmartBuffer patched;
    patched.Write(copy.data(), copy.size());
    patched.Seek(0, SSystem::SeekBegin);
    ExecutableModule module;
    return module.LoadModule(&patched);
  };
  const uint32_t huge = 0x40000000;
  EXPECT_EQ(loadPatched(countAt, &huge, 4), 1) << "class count";
  const uint32_t longName = 0x7FFFFFFF;
  EXPECT_EQ(loadPatched(countAt + 4, &longName, 4), 1) << "name length";
  // The image chunk's 64-bit length sits 8 bytes before its data (after the header chunk).
  const size_t imageLengthAt = 64 + 16 + 36 + 8;
  const uint64_t tooLong = 0x100000;
  EXPECT_EQ(loadPatched(imageLengthAt, &tooLong, 8), 1) << "image longer than the file";
  const char notRuxal[] = "Rixal";
  EXPECT_EQ(loadPatched(0, notRuxal, 5), 1) << "magic";
}

TEST(ExecutableModule, OnlyNakedNativeChunksAreRead) {
  ModuleSpec spec = LinkedSpec(0);
  ExecutableModule module;
  ASSERT_EQ(Load(module, spec), 0);
  ASSERT_EQ(module.GetNativeNames().size(), 1u);
  EXPECT_EQ(module.GetNativeNames()[0], u"SSystem_Thread_Wait");
}

}  // namespace
