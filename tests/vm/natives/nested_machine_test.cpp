#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "media/mgl_archive_file.h"
#include "vm/natives/nested/movena2_vm_object.h"
#include "vm/threads/thread_object.h"
#include "system/file/s_smart_buffer.h"
#include "system/memory/script_limits.h"
#include "system/thread/system_locks.h"
#include "tests/vm/natives/native_call_fixture.h"
#include "tests/vm/natives/network_waits.h"
#include "tests/vm/support/two_record_object.h"

namespace {

using BVSMovena2::Movena2VMObject;

// Programs for the nested machine: a static initialiser that succeeds, then a main; or an
// initialiser that never ends.
enum class NestedMain {
  kReturnsSeven,
  kSpins,
  kFails,
  kInitialiserSpins,
  kWaitsForADatagram,
  kReturnsItsArgument,
  kKeepsTheSystemLock,
};

std::string ModuleFileBytes(const vmtest::ModuleSpec &spec) {
  SSystem::SSmartBuffer file;
  vmtest::WriteModule(spec, file);
  std::string bytes(file.GetLength(), '\0');
  file.Read(bytes.data(), bytes.size());
  return bytes;
}

std::string NestedModuleBytes(NestedMain kind) {
  vmtest::Program code;
  if (kind == NestedMain::kInitialiserSpins) {
    code.Spin();
  } else {
    code.MoveImm(0, 0).Ret();
  }
  const uint32_t main = code.Here();
  uint32_t classAt = 0;
  switch (kind) {
    case NestedMain::kSpins:
      code.Spin();
      break;
    case NestedMain::kFails:
      code.SyscallTo(u"NoSuchNative").Ret();
      break;
    case NestedMain::kReturnsItsArgument:
      // The first four units of the text main is called with, as one word.
      code.Load(1, 8, 8).Load(0, 1, 0).Ret();
      break;
    case NestedMain::kKeepsTheSystemLock:
      // Takes the lock (waiting as long as it must) and returns without giving it back.
      code.MoveImm(1, ~uint64_t{0}).Push(1);
      code.SyscallTo(u"SSystem::LockSystem").AddSp(8);
      code.MoveImm(0, 7).Ret();
      break;
    case NestedMain::kReturnsSeven:
    case NestedMain::kInitialiserSpins:
      code.MoveImm(0, 7).Ret();
      break;
    case NestedMain::kWaitsForADatagram: {
      // A datagram socket of its own on the loopback, and a receive into the stack that no
      // sender ever answers.
      code.Byte(0x9B).Byte(1);
      classAt = code.Here();
      code.U64(0).Push(1);
      code.SyscallTo(u"object_new").AddSp(8);
      code.Move(20, 0);
      code.MoveImm(1, 0).Push(1).MoveImm(1, 1).Push(1).MoveImm(1, 0).Push(1).Push(20);
      code.SyscallTo(u"SSystem_Socket_Create");
      code.AddSp(32);
      code.MoveImm(1, 0).Push(1).Move(21, 8);
      code.Push(1).Push(1).MoveImm(1, 8).Push(1).Push(21).Push(20);
      code.SyscallTo(u"SSystem_Socket_ReceiveFrom");
      code.AddSp(48).Ret();
      break;
    }
  }
  vmtest::ModuleSpec spec = code.Spec();
  spec.header = std::vector<uint32_t>{0, 0, 0, 0, 0, 0, main, 0, 0xFFFFFFFF};
  if (kind == NestedMain::kWaitsForADatagram) {
    spec.classNames = {u"SSystem_Socket"};
    spec.classReferences = {classAt};
  }
  return ModuleFileBytes(spec);
}

// A program whose static initialiser opens the program of `document` (itself) in a new
// nested machine and answers that open's result.
std::string SelfOpeningModuleBytes(const std::u16string &document) {
  vmtest::Program code;
  // The path on the stack, first unit lowest, zero-terminated, in whole words.
  std::u16string units = document;
  units.resize((units.size() / 4 + 1) * 4, u'\0');
  for (size_t word = units.size() / 4; word-- > 0;) {
    uint64_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 16 | units[word * 4 + static_cast<size_t>(i)];
    code.MoveImm(1, value).Push(1);
  }
  code.Move(21, 8);
  code.Byte(0x9B).Byte(1);
  const uint32_t classAt = code.Here();
  code.U64(0).Push(1);
  code.SyscallTo(u"object_new").AddSp(8);  // the machine's class import
  code.Move(20, 0);
  code.MoveImm(1, 0).Push(1).Push(1).Push(21).Push(20);
  code.SyscallTo(u"SSystem_Movena2VM_OpenVM");
  code.AddSp(32);
  code.AddSp(static_cast<int32_t>(2 * units.size()));
  code.Ret();
  const uint32_t main = code.Here();
  code.MoveImm(0, 7).Ret();
  vmtest::ModuleSpec spec = code.Spec();
  spec.header = std::vector<uint32_t>{0, 0, 0, 0, 0, 0, main, 0, 0xFFFFFFFF};
  spec.classNames = {u"SSystem_Movena2VM"};
  spec.classReferences = {classAt};
  return ModuleFileBytes(spec);
}

// Runs f on a thread of its own within a time limit: a wait that misses a stop ends the test
// binary with a failure instead of hanging until the ctest time-out.
template <class F>
auto WithinTimeLimit(const char *what, F f) {
  auto done = std::async(std::launch::async, f);
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "%s did not end in time\n", what);
    std::_Exit(1);
  }
  return done.get();
}

const char kNestedDocument[] = "<script><src>main.mod</src></script>";

// An archive of raw entries, as our writer makes it.
std::string NestedArchive(const std::vector<std::pair<std::wstring, std::string>> &entries) {
  OLBIN::MGLArchiveFile::Directory layout;
  for (const auto &entry : entries) {
    OLBIN::MGLArchiveEntryRecord record{};
    record.nAttribute = 0x20;
    layout.AddEntry(entry.first.c_str(), record, nullptr);
  }
  SSystem::SSmartBuffer file;
  OLBIN::MGLArchiveFile archive;
  EXPECT_EQ(archive.Open(&file, false, 0x85, &layout), 0);
  for (const auto &entry : entries) {
    EXPECT_EQ(archive.BeginWriteEntry(entry.first.c_str(), nullptr, true), 0);
    EXPECT_EQ(archive.Write(entry.second.data(), entry.second.size()), entry.second.size());
    EXPECT_EQ(archive.EndWriteEntry(), 0);
  }
  EXPECT_EQ(archive.Close(), 0);
  std::string bytes(file.GetLength(), '\0');
  file.Seek(0, SSystem::SeekBegin);
  file.Read(bytes.data(), bytes.size());
  return bytes;
}

class NestedMachineTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    MarkRunning();
    nested_ = New(L"SSystem_Movena2VM");
    exit_ = Block(8);
  }
  // A program folder in the game folder: its document path.
  std::string ProgramFolder(const std::string &name, NestedMain kind) {
    std::filesystem::create_directories(GamePath(name));
    WriteHostFile(GamePath(name + "/main.mod"), NestedModuleBytes(kind));
    WriteHostFile(GamePath(name + "/lindrel.xml"), kNestedDocument);
    return GamePath(name + "/lindrel.xml");
  }
  uint64_t Open(const std::string &path, uint64_t mode) {
    EXPECT_EQ(Call(L"SSystem_Movena2VM_OpenVM", {nested_, Text(Units(path)), Text(u"argument"), mode}), L"");
    return R0();
  }
  // GetExitCode's result; the exit code through `code`.
  uint64_t ExitCode(int64_t timeout, int64_t &code) {
    vmtest::PutQuad(Context(), exit_, 0x55);
    EXPECT_EQ(Call(L"SSystem_Movena2VM_GetExitCode", {nested_, exit_, static_cast<uint64_t>(timeout)}), L"");
    code = static_cast<int64_t>(vmtest::Quad(Context(), exit_));
    return R0();
  }
  uint64_t nested_ = 0, exit_ = 0;
};

TEST_F(NestedMachineTest, MainsResultIsCollectedAsOftenAsAsked) {
  ASSERT_EQ(Open(ProgramFolder("seven", NestedMain::kReturnsSeven), 0), 0u);
  int64_t code = 0;
  EXPECT_EQ(ExitCode(-1, code), 0u);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(ExitCode(0, code), 0u);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(ObjectAt<Movena2VMObject>(nested_)->GetState(), Movena2VMObject::kMainEnded);
  EXPECT_EQ(Call(L"SSystem_Movena2VM_GetExitCode", {nested_, 0, 0}), L"");
  EXPECT_EQ(R0(), 0u);

  // Released: the completion is gone.
  EXPECT_EQ(Call(L"SSystem_Movena2VM_ReleaseVM", {nested_}), L"");
  EXPECT_EQ(ExitCode(0, code), 4u);
  EXPECT_EQ(Call(L"SSystem_Movena2VM_GetExitCode", {nested_, ExactBlock(4), 0}),
            L"invalid pointer for codeExit at Window::GetExitCode");
  EXPECT_EQ(Call(L"SSystem_Movena2VM_OpenVM", {exit_}), L"invalid this pointer at Window::OpenVM");
}

// The main run ends on a pooled thread: a system lock its script kept goes back there before
// the run reads as complete, or the pooled thread would hold it for every later run.
TEST_F(NestedMachineTest, ALockTheMainKeepsGoesBackAtItsEnd) {
  ASSERT_EQ(Open(ProgramFolder("keeps", NestedMain::kKeepsTheSystemLock), 0), 0u);
  int64_t code = 0;
  ASSERT_EQ(ExitCode(-1, code), 0u);
  ASSERT_EQ(code, 7);
  const int32_t taken = SSystem::SystemLock->Wait(200);
  EXPECT_EQ(taken, 0) << "the main's ended run still holds the system lock";
  if (taken == 0) SSystem::SystemLock->Unlock();
}

TEST_F(NestedMachineTest, MainGetsTheOpensTextAndRunsInItsProgramsFolder) {
  const std::string document = ProgramFolder("argument", NestedMain::kReturnsItsArgument);
  ASSERT_EQ(Open(document, 0), 0u);
  // The program's folder is its current one.
  const SSystem::SString *current = ObjectAt<Movena2VMObject>(nested_)->GetEnvironmentStrings().GetValue(L"CURRENT");
  ASSERT_NE(current, nullptr);
  SSystem::SByteArray bytes;
  const char *text = current->GetUTF8(bytes);
  EXPECT_EQ(std::string(text != nullptr ? text : ""), document.substr(0, document.find_last_of("/\\") + 1));
  int64_t code = 0;
  EXPECT_EQ(ExitCode(-1, code), 0u);
  EXPECT_EQ(static_cast<uint64_t>(code), 0x0075006700720061u) << std::hex << code;  // "argu"
}

TEST_F(NestedMachineTest, ProgramsThatDoNotLoadAreRefused) {
  const std::string document = ProgramFolder("refused", NestedMain::kReturnsSeven);
  WriteHostFile(GamePath("refused/no_document.kva"), NestedArchive({{L"other.txt", "x"}}));
  struct Row {
    const char *name;
    std::string path;
    uint64_t mode;
  } rows[] = {
      {"mode 2", document, 2},
      {"a missing document", GamePath("refused/none.xml"), 0},
      {"a document that is no archive", document, 1},
      {"an archive without lindrel.xml", GamePath("refused/no_document.kva"), 1},
  };
  for (const Row &row : rows) {
    EXPECT_NE(Open(row.path, row.mode), 0u) << row.name;
    int64_t code = 0;
    EXPECT_EQ(ExitCode(0, code), 4u) << row.name;
  }
}

TEST_F(NestedMachineTest, AnArchiveCarriesItsDocumentAndProgram) {
  WriteHostFile(GamePath("program.kva"), NestedArchive({{L"lindrel.xml", kNestedDocument},
                                                       {L"main.mod", NestedModuleBytes(NestedMain::kReturnsSeven)}}));
  ASSERT_EQ(Open(GamePath("program.kva"), 1), 0u);
  int64_t code = 0;
  EXPECT_EQ(ExitCode(-1, code), 0u);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(ObjectAt<Movena2VMObject>(nested_)->GetLoadMode(), 1);
}

TEST_F(NestedMachineTest, AFailingMainLeavesExitCodeMinusOne) {
  ASSERT_EQ(Open(ProgramFolder("fails", NestedMain::kFails), 0), 0u);
  int64_t code = 0;
  EXPECT_EQ(ExitCode(-1, code), 0u);
  EXPECT_EQ(code, -1);
}

TEST_F(NestedMachineTest, ReleaseStopsAMainThatNeverEnds) {
  ASSERT_EQ(Open(ProgramFolder("spins", NestedMain::kSpins), 0), 0u);
  int64_t code = 0;
  EXPECT_EQ(ExitCode(0, code), 4u);
  EXPECT_EQ(code, 0x55);  // nothing stored
  // Only -1 waits without limit: any other negative time-out has passed already.
  EXPECT_EQ(WithinTimeLimit("a wait with a negative time-out", [&] { return ExitCode(-2, code); }), 4u);
  EXPECT_EQ(code, 0x55);
  EXPECT_EQ(Call(L"SSystem_Movena2VM_ReleaseVM", {nested_}), L"");
  EXPECT_EQ(ObjectAt<Movena2VMObject>(nested_)->GetLoadMode(), -1);
  EXPECT_EQ(ExitCode(0, code), 4u);
  // Started again and destroyed while it runs: the heap's release stops it too.
  ASSERT_EQ(Open(GamePath("spins/lindrel.xml"), 0), 0u);
  machine_->RemoveObject(nested_, Context());
}

// A main blocked on the network is stopped by the release as well, within the stop's time.
TEST_F(NestedMachineTest, ReleaseStopsAMainWaitingOnASocket) {
  ASSERT_EQ(Open(ProgramFolder("waits", NestedMain::kWaitsForADatagram), 0), 0u);
  ASSERT_TRUE(vmtest::WaitUntilBlockedOnTheNetwork(0));
  EXPECT_EQ(WithinTimeLimit("the release", [&] { return Call(L"SSystem_Movena2VM_ReleaseVM", {nested_}); }), L"");
  int64_t code = 0;
  EXPECT_EQ(ExitCode(0, code), 4u);
}

TEST_F(NestedMachineTest, SavedHeapsNestMachinesOnlySoDeep) {
  const int limit = static_cast<int>(SSystem::MaxNestedMachines());
  for (int depth : {limit, limit + 1}) {
    // depth machines, each in the heap of the one before.
    auto *outer = new Movena2VMObject;
    Movena2VMObject *level = outer;
    level->GetMainThread();
    for (int i = 1; i < depth; ++i) {
      auto *inner = new Movena2VMObject;
      inner->GetMainThread();
      ASSERT_NE(level->AddObject(inner, 0), 0u);
      level = inner;
    }
    ASSERT_GE(outer->PrepareToSave(outer, nullptr), 0);
    SSystem::SSmartBuffer stream;
    ASSERT_EQ(outer->SaveObject(&stream, machine_.get(), Context()), 0) << depth;
    stream.Seek(0, SSystem::SeekBegin);
    Movena2VMObject loaded;
    EXPECT_EQ(loaded.LoadObject(&stream, machine_.get(), Context()), depth > limit ? 1 : 0)
        << depth;
    delete outer;
  }
}

// A nested machine saved in its holder's second pass writes its own heap in the second pass
// too, and reads it back the same way; the first pass stays the first all the way down.
TEST_F(NestedMachineTest, ANestedHeapIsSavedInThePassOfItsHolder) {
  using Nested = vmtest::TwoRecordMachine<Movena2VMObject>;
  const struct {
    const char *name;
    bool secondPass;
    uint32_t record;
  } rows[] = {{"first pass", false, 1}, {"second pass", true, 2}};
  for (const auto &row : rows) {
    Nested saved;
    saved.GetMainThread();
    const uint64_t at = saved.AddObject(new vmtest::TwoRecordObject, 1);
    ASSERT_NE(at, 0u) << row.name;
    saved.PrepareToSave(&saved, nullptr);
    SSystem::SSmartBuffer stream;
    ASSERT_EQ(row.secondPass ? saved.SaveObjectDefault(&stream, machine_.get(), Context())
                             : saved.SaveObject(&stream, machine_.get(), Context()),
              0)
        << row.name;
    stream.Seek(0, SSystem::SeekBegin);
    Nested loaded;
    ASSERT_EQ(row.secondPass ? loaded.LoadObjectDefault(&stream, machine_.get(), Context())
                             : loaded.LoadObject(&stream, machine_.get(), Context()),
              0)
        << row.name;
    BVSMovena2::MachineLock hold(&loaded);
    auto *object = dynamic_cast<vmtest::TwoRecordObject *>(loaded.GetObject(BVSMovena2::SelectorOf(at)));
    ASSERT_NE(object, nullptr) << row.name;
    EXPECT_EQ(object->record, row.record) << row.name;
    EXPECT_EQ(object->pass, static_cast<int32_t>(row.record)) << row.name;
  }
}

TEST_F(NestedMachineTest, AProgramOpeningItselfNestsOnlySoDeep) {
  std::filesystem::create_directories(GamePath("again"));
  const std::string document = GamePath("again/lindrel.xml");
  WriteHostFile(GamePath("again/main.mod"), SelfOpeningModuleBytes(Units(document)));
  WriteHostFile(document, kNestedDocument);
  // The innermost open is refused, and every initialiser above it fails with it.
  EXPECT_NE(WithinTimeLimit("the nested opens", [&] { return Open(document, 0); }), 0u);
  int64_t code = 0;
  EXPECT_EQ(ExitCode(0, code), 4u);
  // A lower limit is the scripts' to set; one level is then all there is.
  const SSystem::ScriptLimits before = SSystem::GetScriptLimits();
  SSystem::ScriptLimits lower = before;
  lower.maxNestedMachines = 1;
  SSystem::SetScriptLimits(lower);
  EXPECT_NE(Open(document, 0), 0u);
  SSystem::SetScriptLimits(before);
}

// The static initialiser runs on the opener's thread: the opener's stop ends it, whether the
// opener is a machine thread calling OpenVM or one reading back a saved heap.
TEST_F(NestedMachineTest, AnInitialiserThatNeverEndsStopsWithItsCaller) {
  const std::string spinning = ProgramFolder("spinning", NestedMain::kInitialiserSpins);
  const std::string swapped = ProgramFolder("swapped", NestedMain::kReturnsSeven);
  ASSERT_EQ(Open(swapped, 0), 0u);
  int64_t code = 0;
  ASSERT_EQ(ExitCode(-1, code), 0u);
  SSystem::SSmartBuffer saved;
  ASSERT_EQ(ObjectAt<Movena2VMObject>(nested_)->SaveObject(&saved, machine_.get(), Context()), 0);
  // The saved machine names a program that now never finishes initialising.
  WriteHostFile(GamePath("swapped/main.mod"), NestedModuleBytes(NestedMain::kInitialiserSpins));

  struct Row {
    const char *name;
    bool fromSavedHeap;
  } rows[] = {{"OpenVM", false}, {"a saved heap", true}};
  for (const Row &row : rows) {
    auto *caller = new BVSMovena2::ThreadObject;
    machine_->AddObject(caller, 0);
    caller->AttachToMachine(machine_.get());
    caller->runState.store(BVSMovena2Processor::kRunning);
    const uint64_t target = New(L"SSystem_Movena2VM");
    auto *nested = ObjectAt<Movena2VMObject>(target);
    std::vector<uint64_t> args{target, Text(Units(spinning)), 0, 0, 0, 0, 0, 0};
    auto done = std::async(std::launch::async, [&]() -> int64_t {
      if (row.fromSavedHeap) {
        saved.Seek(0, SSystem::SeekBegin);
        return nested->LoadObject(&saved, machine_.get(), caller);
      }
      machine_->FindSystemCall(L"SSystem_Movena2VM_OpenVM")(caller, args.data());
      return static_cast<int64_t>(caller->registers[0]);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (nested->GetState() != Movena2VMObject::kInitializing && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    ASSERT_EQ(nested->GetState(), Movena2VMObject::kInitializing) << row.name;
    caller->runState.store(BVSMovena2Processor::kFinished);
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      std::fprintf(stderr, "the initialiser of %s did not stop\n", row.name);
      std::_Exit(1);
    }
    EXPECT_NE(done.get(), 0) << row.name;
    EXPECT_NE(nested->GetState(), Movena2VMObject::kInitialized) << row.name;
    EXPECT_EQ(ExitCode(0, code), 0u) << row.name;  // the first machine's run is untouched
  }
}

}  // namespace
