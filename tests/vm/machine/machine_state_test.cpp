#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vm/memory/buffer_object.h"
#include "vm/objects/reference_object.h"
#include "system/platform/system_paths.h"
#include "tests/vm/support/machine_fixture.h"
#include "tests/vm/support/two_record_object.h"

namespace {

using BVSMovena2::MakeAddress;
using BVSMovena2::StandardVM;

const wchar_t *Marker(BVSMovena2::ProcessorContext *, uint64_t *) { return L"marker"; }
const wchar_t *OtherMarker(BVSMovena2::ProcessorContext *, uint64_t *) { return L"other"; }
void *Resolver(const char *name, void *) {
  return std::strcmp(name, "bvs_nakedcall_SSystem_File_Read") == 0 ? reinterpret_cast<void *>(&Marker)
                                                                     : nullptr;
}
void *OtherResolver(const char *name, void *) {
  return std::strcmp(name, "bvs_nakedcall_SSystem_File_Read") == 0 ? reinterpret_cast<void *>(&OtherMarker)
                                                                     : nullptr;
}

std::vector<uint8_t> Save(StandardVM &machine) {
  machine.PrepareToSave(&machine, nullptr);
  SSystem::SSmartBuffer stream;
  EXPECT_EQ(machine.SaveObject(&stream, &machine, nullptr), 0);
  std::vector<uint8_t> bytes(stream.GetLength());
  stream.Seek(0, SSystem::SeekBegin);
  stream.Read(bytes.data(), bytes.size());
  return bytes;
}

int32_t Load(StandardVM &machine, const std::vector<uint8_t> &bytes) {
  SSystem::SSmartBuffer stream;
  stream.Write(bytes.data(), bytes.size());
  stream.Seek(0, SSystem::SeekBegin);
  const int32_t failed = machine.LoadObject(&stream, &machine, nullptr);
  if (failed == 0) {
    machine.FinishLoading(&machine, nullptr);
    machine.FixUpPointers(&machine, nullptr);
  }
  return failed;
}

class MachineStateTest : public vmtest::MachineTest {
 protected:
  // Machine A: a main thread with a stack, registers and a thread-local value; import names
  // with a gap; a buffer, a heap page and a reference among the normal objects; one shared
  // object.
  void Populate() {
    vmtest::Code code;
    code.MoveImm(0, 1).Ret();
    BVSMovena2::ExecutableModule *module = CodeModule(code);
    ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
    BVSMovena2::ThreadObject *main = machine_->GetMainThread();
    ASSERT_EQ(main->CallFunction(MakeAddress(0x01000000, 0), nullptr, 0), nullptr);
    main->registers[100] = 0x1234;
    main->SetLocalValue(u"key", 77);
    BVSMovena2::ImportTable &calls = machine_->GetSystemCallImports();
    calls.FindOrAdd(u"SSystem_Thread_Wait", 19);
    fileRead_ = calls.FindOrAdd(u"SSystem_File_Read", 17);
    calls.Add(nullptr);
    calls.FindOrAdd(u"z", 1);

    auto *buffer = new BVSMovena2::BufferObject;
    buffer->Allocate(4, 0x100);
    std::memcpy(buffer->GetMemory(), "wxyz", 4);
    bufferAt_ = machine_->AddObject(buffer, 1);
    pageBlock_ = machine_->AllocateMemory(24, 1);
    auto *reference = new BVSMovena2::ReferenceObject;
    reference->Attach(buffer);
    referenceAt_ = machine_->AddObject(reference, 1);
    machine_->AllocateMemory(24, 2);
  }
  uint32_t fileRead_ = 0;
  uint64_t bufferAt_ = 0;
  uint64_t pageBlock_ = 0;
  uint64_t referenceAt_ = 0;
};

TEST_F(MachineStateTest, ALoadedMachineSavesTheSameBytes) {
  Populate();
  const std::vector<uint8_t> saved = Save(*machine_);

  StandardVM loaded;
  loaded.Startup();
  const uint64_t ownShared = loaded.AllocateMemory(24, 2);
  ASSERT_EQ(Load(loaded, saved), 0);
  EXPECT_EQ(Save(loaded), saved);

  BVSMovena2::ThreadObject *main = loaded.GetMainThread();
  EXPECT_EQ(main->registers[100], 0x1234u);
  uint64_t value = 0;
  EXPECT_TRUE(main->GetLocalValue(u"key", value));
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(loaded.GetSystemCallImports().GetName(2), nullptr);  // the gap keeps its number
  BVSMovena2::MachineLock hold(&loaded);
  auto *reference =
      BSLCast<BVSMovena2::ReferenceObject>(loaded.GetObject(BVSMovena2::SelectorOf(referenceAt_)));
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(BSLCast<BVSMovena2::Object>(static_cast<BSLObject *>(reference->GetTarget())),
            loaded.GetObject(BVSMovena2::SelectorOf(bufferAt_)));
  EXPECT_NE(loaded.GetObject(BVSMovena2::SelectorOf(ownShared)), nullptr);  // kind 2 stays
  EXPECT_NE(loaded.GetObject(BVSMovena2::SelectorOf(pageBlock_)), nullptr);

  SSystem::SetSymbolResolver(&Resolver, nullptr);
  uint64_t slots[2] = {};
  EXPECT_EQ(std::wstring(loaded.InvokeSystemCall(main, fileRead_, slots)), L"marker");
  SSystem::SetSymbolResolver(nullptr, nullptr);
}

// A load empties the import caches: a native resolved before it is looked up again.
TEST_F(MachineStateTest, ALoadResolvesImportedNativesAgain) {
  Populate();
  BVSMovena2::ThreadObject *main = machine_->GetMainThread();
  uint64_t slots[2] = {};
  SSystem::SetSymbolResolver(&Resolver, nullptr);
  EXPECT_EQ(std::wstring(machine_->InvokeSystemCall(main, fileRead_, slots)), L"marker");
  const std::vector<uint8_t> saved = Save(*machine_);
  SSystem::SetSymbolResolver(&OtherResolver, nullptr);
  ASSERT_EQ(Load(*machine_, saved), 0);
  EXPECT_EQ(std::wstring(machine_->InvokeSystemCall(machine_->GetMainThread(), fileRead_, slots)), L"other");
  SSystem::SetSymbolResolver(nullptr, nullptr);
}

TEST_F(MachineStateTest, TruncatedStatesFailTheLoad) {
  Populate();
  const std::vector<uint8_t> saved = Save(*machine_);
  // The thread-local list ends the main thread's data: cut inside it, and cut the heap.
  const size_t list = 4 + 8 + machine_->GetMainThread()->GetSize() + 2048 + 40;
  // count 1, name length 3, "key", then half of the value
  ASSERT_EQ(saved[list], 1);
  ASSERT_EQ(saved[list + 4], 3);
  for (size_t keep : {size_t{4}, list + 4 + 4 + 6 + 4, saved.size() / 2, saved.size() - 3}) {
    StandardVM loaded;
    loaded.Startup();
    EXPECT_EQ(Load(loaded, std::vector<uint8_t>(saved.begin(), saved.begin() + keep)), 1) << keep;
  }
  StandardVM empty;
  empty.Startup();
  BVSMovena2::ThreadObject *main = empty.GetMainThread();
  EXPECT_NE(main, nullptr);
}

// A machine without a main thread saves the flags word 0 and its heap; loading that keeps the
// loading machine's main thread and import names. Saved names must agree with the numbers the
// loading machine already gave out and may only add names after them.
TEST_F(MachineStateTest, ImportNamesOnlyExtendTheLoadingMachines) {
  Populate();
  const std::vector<uint8_t> saved = Save(*machine_);
  {
    StandardVM bare;
    const std::vector<uint8_t> nothing = Save(bare);
    ASSERT_GE(nothing.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(nothing.begin(), nothing.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    BVSMovena2::ThreadObject *main = machine_->GetMainThread();
    const uint32_t calls = machine_->GetSystemCallImports().GetCount();
    ASSERT_EQ(Load(*machine_, nothing), 0);
    EXPECT_EQ(machine_->GetMainThread(), main);
    EXPECT_EQ(machine_->GetMainThread()->registers[100], 0x1234u);
    EXPECT_EQ(machine_->GetSystemCallImports().GetCount(), calls);
  }
  const struct {
    const char16_t *first;  // the loading machine's first system-call import
    bool failed;
  } rows[] = {{u"SSystem_Thread_Wait", false}, {u"SSystem_Thread_Sleep", true}};
  for (const auto &row : rows) {
    StandardVM loaded;
    loaded.Startup();
    const std::u16string first(row.first);
    loaded.GetSystemCallImports().FindOrAdd(first.data(), static_cast<uint32_t>(first.size()));
    EXPECT_EQ(Load(loaded, saved) != 0, row.failed) << std::string(first.begin(), first.end());
    if (!row.failed) {
      EXPECT_EQ(loaded.GetSystemCallImports().GetCount(), 4u);
    }
  }
}

using TwoRecordMachine = vmtest::TwoRecordMachine<StandardVM>;

// The machine's default save writes its heap in the second pass, each object through its own
// default save, and its default load reads it back the same way; the plain pair keeps the first.
TEST_F(MachineStateTest, EachPassOfTheMachineReachesTheSamePassOfItsObjects) {
  const struct {
    const char *name;
    bool secondPass;
    uint32_t record;
  } rows[] = {{"first pass", false, 1}, {"second pass", true, 2}};
  for (const auto &row : rows) {
    TwoRecordMachine saved;
    saved.Startup();
    const uint64_t at = saved.AddObject(new vmtest::TwoRecordObject, 1);
    saved.PrepareToSave(&saved, nullptr);
    SSystem::SSmartBuffer stream;
    ASSERT_EQ(row.secondPass ? saved.SaveObjectDefault(&stream, &saved, nullptr)
                             : saved.SaveObject(&stream, &saved, nullptr),
              0)
        << row.name;
    TwoRecordMachine loaded;
    loaded.Startup();
    stream.Seek(0, SSystem::SeekBegin);
    ASSERT_EQ(row.secondPass ? loaded.LoadObjectDefault(&stream, &loaded, nullptr)
                             : loaded.LoadObject(&stream, &loaded, nullptr),
              0)
        << row.name;
    BVSMovena2::MachineLock hold(&loaded);
    auto *object = dynamic_cast<vmtest::TwoRecordObject *>(loaded.GetObject(BVSMovena2::SelectorOf(at)));
    ASSERT_NE(object, nullptr) << row.name;
    EXPECT_EQ(object->record, row.record) << row.name;
    EXPECT_EQ(object->pass, static_cast<int32_t>(row.record)) << row.name;
  }
}

}  // namespace
