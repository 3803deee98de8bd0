/*
 * Checks the module objects that scripts use to load code at run time, from a path or from an open
 * file object, and to look up exports by name. The object is itself the module the machine holds
 * under a number, so tests compare the machine's table with the object before and after loads,
 * removals and heap restores. A saved record holds the 8-byte interface value, the path length in
 * units, the path in 16-bit units and a 4-byte number. Loading such a record reads the module
 * again from its path, so the file written by the fixture must still be there.
 */
#include <gtest/gtest.h>

#include "vm/module/executable_module.h"
#include "vm/natives/modules/module_object.h"
#include "system/file/s_smart_buffer.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

class ModuleNativesTest : public vmtest::NativeCallTest {
 protected:
  // A module exporting "foo" at 2 and "zap" at 4, and the variable "count", in a storage file.
  std::string WriteExportingModule(const std::string &name) {
    vmtest::Code code;
    code.Nop().Nop().Ret().Nop().Ret();
    vmtest::ModuleSpec spec;
    spec.code = code.bytes;
    spec.functions = {{u"foo", 2, 1, 0, {}}, {u"zap", 4, 1, 0, {}}};
    // FindVariable returns this value unchanged, while a function's address is built from the
    // module's number.
    spec.symbols = {{u"count", 0x0400000000000010ull, 0, 0}};
    SSystem::SSmartBuffer file;
    vmtest::WriteModule(spec, file);
    std::string bytes(file.GetLength(), '\0');
    file.Read(bytes.data(), bytes.size());
    WriteHostFile(StoragePath(name), bytes);
    return StoragePath(name);
  }
  // Returns the address found, or 0 when the module has no such export or is not loaded.
  uint64_t Find(const wchar_t *native, uint64_t module, const std::u16string &name) {
    EXPECT_EQ(Call(native, {module, Text(name)}), L"");
    return R0();
  }
};

TEST_F(ModuleNativesTest, LoadedModulesAnswerForTheirExportsOnly) {
  const uint64_t module = New(L"SSystem_Module");
  EXPECT_EQ(Find(L"SSystem_Module_FindFunction", module, u"foo"), 0u);  // nothing loaded
  ASSERT_EQ(Call(L"SSystem_Module_LoadModule", {module, Text(Units(WriteExportingModule("m.mod")))}), L"");
  ASSERT_EQ(R0(), 0u);
  const uint32_t number = ObjectAt<BVSMovena2::ModuleObject>(module)->GetNumber();
  // The cast is needed for a fair comparison: the machine keeps a pointer to the ExecutableModule
  // base, which need not equal the object's own address.
  EXPECT_EQ(machine_->GetModule(number), static_cast<BVSMovena2::ExecutableModule *>(ObjectAt<BVSMovena2::ModuleObject>(module)));
  struct Row {
    const wchar_t *native;
    std::u16string name;
    // A function's address has 0x01000000 plus the module number in its upper 32 bits and the code
    // offset in its lower ones: foo in module 1 would be 0x0100000100000002. Names must match in
    // full, and functions and variables are looked up apart, so foo is no variable.
    uint64_t expected;
  } rows[] = {
      {L"SSystem_Module_FindFunction", u"foo", (uint64_t{0x01000000u + number} << 32) | 2},
      {L"SSystem_Module_FindFunction", u"zap", (uint64_t{0x01000000u + number} << 32) | 4},
      {L"SSystem_Module_FindFunction", u"foobar", 0},  // an export is only its prefix
      {L"SSystem_Module_FindFunction", u"fo", 0},
      {L"SSystem_Module_FindVariable", u"count", 0x0400000000000010ull},
      {L"SSystem_Module_FindVariable", u"foo", 0},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Find(row.native, module, row.name), row.expected) << std::string(row.name.begin(), row.name.end());
  }

  // A failing load leaves the object empty: the old module is gone from the machine.
  ASSERT_EQ(Call(L"SSystem_Module_LoadModule", {module, Text(Units(StoragePath("none.mod")))}), L"");
  // Nothing exists at this path. The object was loaded before, so this also shows that the old
  // module is unlinked even when no new one takes its place.
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(machine_->GetModule(number), nullptr);
  EXPECT_EQ(Find(L"SSystem_Module_FindFunction", module, u"foo"), 0u);

  // A module object is a valid heap object but not a file, so the type check on the argument is
  // what answers.
  EXPECT_EQ(Call(L"SSystem_Module_ReadModule", {module, module}), L"invalid object pointer at pFile at Module::ReadModule");
  EXPECT_EQ(Call(L"SSystem_Module_LoadModule", {Block(8)}), L"invalid this pointer at Module::LoadModule");
}

// The same exports are found as after a load by path, but the module path stays empty because a
// file object supplies only bytes.
TEST_F(ModuleNativesTest, AModuleReadFromAFileObjectLinksUnderANewNumber) {
  ASSERT_EQ(Call(L"SSystem_File_NewOpen", {Text(Units(WriteExportingModule("r.mod"))), 2}), L"");
  const uint64_t file = R0();
  const uint64_t module = New(L"SSystem_Module");
  ASSERT_EQ(Call(L"SSystem_Module_ReadModule", {module, file}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_NE(Find(L"SSystem_Module_FindFunction", module, u"zap"), 0u);
  EXPECT_TRUE(ObjectAt<BVSMovena2::ModuleObject>(module)->GetModulePath().empty());
}

// A module read from a file object replaces one loaded by path and records no path: the saved
// record names none, and a heap load leaves the object empty. A null path only unloads.
TEST_F(ModuleNativesTest, AModuleReadFromAFileIsNotReloadedWithTheHeap) {
  const std::string path = WriteExportingModule("p.mod");
  const uint64_t module = New(L"SSystem_Module");
  ASSERT_EQ(Call(L"SSystem_Module_LoadModule", {module, Text(Units(path))}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"SSystem_File_NewOpen", {Text(Units(path)), 2}), L"");
  const uint64_t file = R0();
  ASSERT_EQ(Call(L"SSystem_Module_ReadModule", {module, file}), L"");
  ASSERT_EQ(R0(), 0u);
  auto *object = ObjectAt<BVSMovena2::ModuleObject>(module);
  EXPECT_EQ(machine_->GetModule(object->GetNumber()), static_cast<BVSMovena2::ExecutableModule *>(object));
  EXPECT_TRUE(object->GetModulePath().empty());

  SSystem::SSmartBuffer stream;
  ASSERT_EQ(object->SaveObject(&stream, machine_.get(), Context()), 0);
  // Skips the 8-byte interface value to reach the path length. The 99 set below makes sure that
  // the zero was really read from the record.
  stream.Seek(8, SSystem::SeekBegin);
  uint32_t length = 99;
  stream.Read(&length, 4);
  EXPECT_EQ(length, 0u);
  BVSMovena2::ModuleObject loaded;
  stream.Seek(0, SSystem::SeekBegin);
  // A record without a path is valid: the load returns 0 and simply links nothing.
  EXPECT_EQ(loaded.LoadObject(&stream, machine_.get(), Context()), 0);
  EXPECT_FALSE(loaded.IsLinked());

  // Taken before the unload, so the machine can still be asked about the old number afterwards.
  const uint32_t read = object->GetNumber();
  ASSERT_EQ(Call(L"SSystem_Module_LoadModule", {module, 0}), L"");
  // The same result as for a failed load, although unloading is all this call does.
  EXPECT_EQ(R0(), 1u);
  EXPECT_FALSE(object->IsLinked());
  EXPECT_EQ(machine_->GetModule(read), nullptr);
}

TEST_F(ModuleNativesTest, ASavedModuleComesBackUnderItsNumber) {
  const std::string path = WriteExportingModule("s.mod");
  // Another module first, so the saved number is not the first free one.
  const uint64_t first = New(L"SSystem_Module");
  ASSERT_EQ(Call(L"SSystem_Module_LoadModule", {first, Text(Units(path))}), L"");
  const uint64_t module = New(L"SSystem_Module");
  // The same file is loaded a second time, so two objects hold separate modules under separate
  // numbers.
  ASSERT_EQ(Call(L"SSystem_Module_LoadModule", {module, Text(Units(path))}), L"");
  ASSERT_EQ(Call(L"SSystem_VolatileObject_AttachVolatileInterface", {module, 0x1234}), L"");
  auto *object = ObjectAt<BVSMovena2::ModuleObject>(module);
  const uint32_t number = object->GetNumber();
  SSystem::SSmartBuffer stream;
  ASSERT_EQ(object->SaveObject(&stream, machine_.get(), Context()), 0);
  uint64_t interface = 0;
  stream.Seek(0, SSystem::SeekBegin);
  stream.Read(&interface, 8);
  EXPECT_EQ(interface, 0x1234u);
  // The saved number has to be free before the record is loaded, because the module comes back
  // under exactly that number.
  machine_->RemoveObject(module, Context());
  EXPECT_EQ(machine_->GetModule(number), nullptr);
  machine_->RemoveObject(first, Context());  // the first free number is now below the saved one

  BVSMovena2::ModuleObject loaded;
  stream.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(loaded.LoadObject(&stream, machine_.get(), Context()), 0);
  EXPECT_TRUE(loaded.IsLinked());
  // With the first module gone as well, a load that took the first free number would get a lower
  // one and fail here.
  EXPECT_EQ(loaded.GetNumber(), number);
  EXPECT_EQ(loaded.GetVolatileInterface(), 0x1234u);
  // This object lives on the stack and was never added to the heap, so RemoveObject cannot unlink
  // it and the test does so by hand.
  loaded.ReleaseResources(machine_.get(), Context());

  // A saved number beyond 24 bits names no module: the load fails.
  SSystem::SSmartBuffer bad;
  const uint64_t none = 0;
  // 0x1000000 is one more than 0xFFFFFF, the largest 24-bit number. The path is a real one, so
  // only the number can make this load fail.
  const uint32_t length = static_cast<uint32_t>(path.size()), tooLarge = 0x1000000;
  bad.Write(&none, 8);
  bad.Write(&length, 4);
  const std::u16string units = Units(path);
  bad.Write(units.data(), 2 * units.size());
  bad.Write(&tooLarge, 4);
  bad.Seek(0, SSystem::SeekBegin);
  BVSMovena2::ModuleObject refused;
  EXPECT_EQ(refused.LoadObject(&bad, machine_.get(), Context()), 1);
  EXPECT_FALSE(refused.IsLinked());
}

// A saved record cut anywhere is a damaged heap: the load fails and links nothing, where the
// whole record reloads its module.
TEST_F(ModuleNativesTest, ACutSavedRecordFailsTheLoad) {
  const std::string path = WriteExportingModule("t.mod");
  const uint64_t module = New(L"SSystem_Module");
  ASSERT_EQ(Call(L"SSystem_Module_LoadModule", {module, Text(Units(path))}), L"");
  ASSERT_EQ(R0(), 0u);
  SSystem::SSmartBuffer saved;
  ASSERT_EQ(ObjectAt<BVSMovena2::ModuleObject>(module)->SaveObject(&saved, machine_.get(), Context()), 0);
  std::string bytes(saved.GetLength(), '\0');
  saved.Seek(0, SSystem::SeekBegin);
  saved.Read(bytes.data(), bytes.size());
  const size_t whole = bytes.size();
  // With a path of 20 units the record has 8 + 4 + 40 + 4 = 56 bytes. The rows below place their
  // cuts by this layout.
  ASSERT_EQ(whole, 8 + 4 + 2 * path.size() + 4);
  struct Row {
    const char *name;
    // How many bytes of the record are left. 5 ends inside the interface value and 10 inside the
    // length at bytes 8 to 11. 12 plus the path size ends halfway through the path, as each unit
    // takes two bytes; whole - 4 drops the number, and whole - 1 only its last byte.
    size_t keep;
  } rows[] = {
      {"in the interface value", 5},
      {"in the path length", 10},
      {"in the path", 12 + path.size()},
      {"before the number", whole - 4},
      {"in the number", whole - 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SSystem::SSmartBuffer stream;
    stream.Write(bytes.data(), row.keep);
    stream.Seek(0, SSystem::SeekBegin);
    BVSMovena2::ModuleObject loaded;
    EXPECT_EQ(loaded.LoadObject(&stream, machine_.get(), Context()), 1);
    EXPECT_FALSE(loaded.IsLinked());
    // Also called after a failed load, so releasing has to cope with an object that links nothing.
    loaded.ReleaseResources(machine_.get(), Context());
  }
  // The whole record, once its number is free again, loads.
  machine_->RemoveObject(module, Context());
  SSystem::SSmartBuffer stream;
  stream.Write(bytes.data(), whole);
  stream.Seek(0, SSystem::SeekBegin);
  BVSMovena2::ModuleObject loaded;
  // The same bytes without a cut load, which shows that the failures above come from the cuts and
  // not from the record.
  EXPECT_EQ(loaded.LoadObject(&stream, machine_.get(), Context()), 0);
  EXPECT_TRUE(loaded.IsLinked());
  loaded.ReleaseResources(machine_.get(), Context());
}

}  // namespace
