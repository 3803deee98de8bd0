// Scripts that save and load their own context through a File member: the save from a script
// thread is refused, and a load resumes the script right after its save call.
#include <SDL3/SDL_log.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "context/instructions/instruction_fixture.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "lindrel/runtime/threads/bvs_thread_event.h"
#include "support/log_capture.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/system_locks.h"
#include "tests/support/system_lock_probe.h"

namespace context_test {
namespace {

constexpr uint8_t kGlobals = 3;

class ScriptContextSaves : public InstructionTest {
 protected:
  // main: status = file.SaveContext(); Trace("after save"); return.
  // restore: file.LoadContext(); Trace("not resumed"); return.
  void BindProgram() {
    LegacyAssembler code;
    code.EnterNamespace(u"main");
    LoadGlobal(code, u"status");
    LoadGlobal(code, u"file").CallByName(2, 1, u"SaveContext");
    code.Op(BVSLegacy::kOpStore).U8(255).Op(BVSLegacy::kOpDiscard);
    code.LoadString(u"after save").CallByName(0, 1, u"Trace").Op(BVSLegacy::kOpDiscard).Return(1);
    code.Here("restore").EnterNamespace(u"restore");
    LoadGlobal(code, u"file").CallByName(2, 1, u"LoadContext").Op(BVSLegacy::kOpDiscard);
    code.LoadString(u"not resumed").CallByName(0, 1, u"Trace").Op(BVSLegacy::kOpDiscard).Return(1);
    ASSERT_TRUE(LoadImage(code.Image({{u"main", "", 0x10}, {u"restore", "restore", 0x10}})));
    file = new BVSFile();
    ASSERT_EQ(file->CreateMemoryFile(16), 0);
    BVSGlobal &globals = image.GetWorkingGlobals();
    ASSERT_TRUE(globals.AddElement(L"file", file));
    ASSERT_TRUE(globals.AddElement(L"status", new BVSInteger(99)));
    ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  }
  static LegacyAssembler &LoadGlobal(LegacyAssembler &code, const std::u16string &name) {
    return code.Op(BVSLegacy::kOpLoad).U8(kGlobals).U8(BVSLegacy::kSelectName).Name(name);
  }
  int64_t Status() {
    int32_t index = 0;
    BVSGlobal &globals = image.GetWorkingGlobals();
    EXPECT_EQ(globals.ResolveElementName(&index, L"status"), nullptr);
    return IntegerOf(globals.GetElementAt(index));
  }
  const char *Call(const wchar_t *function) {
    return context.CallFunction(image.FindFunction(function)->entry.address, ObjectList());
  }
  size_t TraceCount(const LogCapture &log, const std::string &text) {
    size_t count = 0;
    for (const std::string &line : log.lines) count += line == "LegacyLindrel: " + text;
    return count;
  }

  BVSFile *file = nullptr;  // owned by the globals
};

TEST_F(ScriptContextSaves, ALoadResumesRightAfterTheSaveCallWithTheLoadsStatus) {
  BindProgram();
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  LogCapture log;
  ASSERT_EQ(Call(L"main"), nullptr);
  EXPECT_EQ(Status(), 0);
  EXPECT_GT(file->GetStreamLength(), 0u);

  // The load brings the saved run back: it goes on after the save call (a second "after
  // save"), storing the load's status, and the code after the load call never runs.
  file->SeekStream(0, BSLFileObject::kSeekBegin);
  ASSERT_EQ(Call(L"restore"), nullptr);
  SDL_ResetLogPriorities();
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(TraceCount(log, "after save"), 2u);
  EXPECT_EQ(TraceCount(log, "not resumed"), 0u);
}

TEST_F(ScriptContextSaves, ASaveFromAScriptThreadIsRefusedAndWritesNothing) {
  BindProgram();
  BVSThread thread(&context);
  ObjectList none;
  ASSERT_TRUE(thread.Begin(image.FindFunction(L"main")->entry.address, none).IsSuccess());
  // GetThreadResult without a time-out waits for the thread's end.
  ObjectList arguments;
  arguments.Add(&thread);
  int32_t index = -1;
  ASSERT_EQ(thread.ResolveMemberFunction(&context, &index, L"GetThreadResult"), nullptr);
  ASSERT_EQ(thread.InvokeMemberFunction(&context, index, arguments), nullptr);
  delete context.PopAboveFrame();
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(file->GetStreamLength(), 0u);
}


// A save waits for each script thread to come to rest. A thread on its way there may still need
// the thread list (here: a ThreadMutex it releases over and over), so the wait must not hold it.
TEST_F(ScriptContextSaves, SavesWhileAThreadKeepsReleasingAThreadMutex) {
  LegacyAssembler code;
  code.EnterNamespace(u"main");
  LoadGlobal(code, u"status");
  LoadGlobal(code, u"file").CallByName(2, 1, u"SaveContext");
  code.Op(BVSLegacy::kOpStore).U8(255).Op(BVSLegacy::kOpDiscard).Return(1);
  code.Here("spin").EnterNamespace(u"spin");
  code.Here("again");
  LoadGlobal(code, u"mutex").CallByName(2, 1, u"Reset").Op(BVSLegacy::kOpDiscard).Jump("again");
  ASSERT_TRUE(LoadImage(code.Image({{u"main", "", 0x10}, {u"spin", "spin", 0x10}})));
  file = new BVSFile();
  ASSERT_EQ(file->CreateMemoryFile(16), 0);
  BVSGlobal &globals = image.GetWorkingGlobals();
  ASSERT_TRUE(globals.AddElement(L"file", file));
  ASSERT_TRUE(globals.AddElement(L"status", new BVSInteger(99)));
  ASSERT_TRUE(globals.AddElement(L"mutex", new BVSThreadMutex()));
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);

  BVSThread thread(&context);
  ASSERT_TRUE(thread.Begin(image.FindFunction(L"spin")->entry.address, ObjectList()).IsSuccess());
  std::atomic<int> done{0};
  auto saves = std::async(std::launch::async, [&] {
    for (int i = 0; i < 200; ++i) {
      file->SeekStream(0, BSLFileObject::kSeekBegin);
      if (Call(L"main") != nullptr || Status() != 0) return false;
      ++done;
    }
    return true;
  });
  // A deadlock is a save that never ends: no save finished for 20 seconds (a sanitizer build
  // may take that long for all of them, not for one).
  for (int seen = -1, still = 0; saves.wait_for(std::chrono::seconds(1)) != std::future_status::ready;) {
    const int now = done.load();
    still = now == seen ? still + 1 : 0;
    seen = now;
    if (still >= 20) {
      std::fprintf(stderr, "deadlock: a save waits for a thread that waits for the save\n");
      std::fflush(stderr);
      std::_Exit(1);
    }
  }
  EXPECT_TRUE(saves.get());
  EXPECT_EQ(thread.GetSuspendCount(), 0) << "every save let the thread go again";
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
}

// Whether another thread could take the system lock (as a sprite handler on the engine's loop
// does) at the load hook's call.
std::atomic<int> g_lockTakenDuringLoad{-1};
void TryTheSystemLock(BVSExecutionImage *, BVSContext *) {
  std::thread([] {
    const bool taken = SSystem::SystemLock->Wait(0) == 0;
    if (taken) SSystem::SystemLock->Unlock();
    g_lockTakenDuringLoad = taken ? 1 : 0;
  }).join();
}

TEST_F(ScriptContextSaves, ALoadHoldsTheSystemLockAgainstSpriteHandlersAsASaveDoes) {
  BindProgram();
  ASSERT_NE(SSystem::SystemLock, nullptr);
  ASSERT_EQ(Call(L"main"), nullptr);
  ASSERT_EQ(Status(), 0);
  BVSContext::InstallLoadHook(&TryTheSystemLock);
  file->SeekStream(0, BSLFileObject::kSeekBegin);
  Call(L"restore");
  BVSContext::InstallLoadHook(nullptr);
  EXPECT_EQ(g_lockTakenDuringLoad.load(), 0);
}

// A global whose save records how a script thread stands while the globals are written.
class SuspendProbe : public BVSInteger {
 public:
  explicit SuspendProbe(BVSThread *&watched) : BVSInteger(0), watched_(watched) {}
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override {
    suspendCountAtSave = watched_ != nullptr ? watched_->GetSuspendCount() : -1;
    return BVSInteger::Serialize(file, context);
  }
  int32_t suspendCountAtSave = -2;

 private:
  BVSThread *&watched_;
};

// A thread begun by another thread's body is listed under that thread's context, not the
// saving one: the save holds it too, or it would write the globals the save is reading.
TEST_F(ScriptContextSaves, ASaveHoldsAThreadBegunByAnotherThreadsBody) {
  LegacyAssembler code;
  code.EnterNamespace(u"main");
  LoadGlobal(code, u"status");
  LoadGlobal(code, u"file").CallByName(2, 1, u"SaveContext");
  code.Op(BVSLegacy::kOpStore).U8(255).Op(BVSLegacy::kOpDiscard).Return(1);
  code.Here("outer").EnterNamespace(u"outer");
  LoadGlobal(code, u"inner").LoadString(u"spin").CallByName(2, 2, u"BeginThread").Op(BVSLegacy::kOpDiscard);
  code.Here("rest").LoadInt(0).Op(BVSLegacy::kOpDiscard).Jump("rest");
  code.Here("spin").EnterNamespace(u"spin");
  code.Here("again").LoadInt(1).Op(BVSLegacy::kOpDiscard).Jump("again");
  ASSERT_TRUE(LoadImage(code.Image({{u"main", "", 0x10}, {u"outer", "outer", 0x10}, {u"spin", "spin", 0x10}})));
  file = new BVSFile();
  ASSERT_EQ(file->CreateMemoryFile(16), 0);
  BVSThread *inner = new BVSThread();
  auto *probe = new SuspendProbe(inner);
  BVSGlobal &globals = image.GetWorkingGlobals();
  ASSERT_TRUE(globals.AddElement(L"file", file));
  ASSERT_TRUE(globals.AddElement(L"status", new BVSInteger(99)));
  ASSERT_TRUE(globals.AddElement(L"inner", inner));
  ASSERT_TRUE(globals.AddElement(L"probe", probe));
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);

  BVSThread outer(&context);
  ASSERT_TRUE(outer.Begin(image.FindFunction(L"outer")->entry.address, ObjectList()).IsSuccess());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!inner->IsRunning() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(inner->IsRunning());
  ASSERT_NE(inner->GetOwnerContext(), &context);

  EXPECT_EQ(Call(L"main"), nullptr);
  EXPECT_EQ(Status(), 0);
  EXPECT_GT(probe->suspendCountAtSave, 0) << "the inner thread ran on through the save";
  EXPECT_EQ(inner->GetSuspendCount(), 0) << "the save let it go again";
  EXPECT_EQ(inner->Terminate(-1), BVSThread::kDone);
  EXPECT_EQ(outer.Terminate(-1), BVSThread::kDone);
}

// A global whose member "Lock" takes the system lock for the script as a window's Lock does,
// held across instructions until the script gives it back (here: never, until its thread ends).
class WindowLockProbe : public BVSInteger {
 public:
  WindowLockProbe() : BVSInteger(0) {}
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override {
    if (name != nullptr && std::wstring(name) == L"Lock") {
      *functionIndex = kLock;
      return nullptr;
    }
    return BVSInteger::ResolveMemberFunction(context, functionIndex, name);
  }
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override {
    if (functionIndex != kLock) return BVSInteger::InvokeMemberFunction(context, functionIndex, arguments);
    SSystem::SystemLock->Lock(-1);
    SSystem::CountScriptSystemLock();
    locked = true;
    context->PushNewInteger(0);
    return nullptr;
  }
  std::atomic<bool> locked{false};

 private:
  static constexpr int32_t kLock = 0x7000;
};

// Whether the system lock is held by some thread other than the caller, waited for a while:
// a parked thread takes its levels back on its own time.
bool HeldElsewhereWithin(std::chrono::seconds limit, bool held) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (RuxalTest::SystemLockFreeElsewhere() == held) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A script thread that holds a window lock when a save or load pauses it: the save (or load)
// waits for the exclusive system lock, and the thread, parked until the save ends, must not
// keep it meanwhile. It has its levels back once it runs on, and gives them back at its end.
struct LockHolderCase {
  const char *name;
  bool load;
  bool pausedByScript;  // the thread's script had it paused before the save
};

class ScriptContextSavesPausingALockHolder : public ScriptContextSaves,
                                             public ::testing::WithParamInterface<LockHolderCase> {};

TEST_P(ScriptContextSavesPausingALockHolder, GoesOnWhileThePausedThreadHoldsAWindowLock) {
  ASSERT_NE(SSystem::SystemLock, nullptr);
  const bool load = GetParam().load;
  {
    LegacyAssembler code;
    code.EnterNamespace(u"main");
    LoadGlobal(code, u"status");
    LoadGlobal(code, u"file").CallByName(2, 1, u"SaveContext");
    code.Op(BVSLegacy::kOpStore).U8(255).Op(BVSLegacy::kOpDiscard).Return(1);
    code.Here("restore").EnterNamespace(u"restore");
    LoadGlobal(code, u"file").CallByName(2, 1, u"LoadContext").Op(BVSLegacy::kOpDiscard).Return(1);
    code.Here("hold").EnterNamespace(u"hold");
    LoadGlobal(code, u"window").CallByName(2, 1, u"Lock").Op(BVSLegacy::kOpDiscard);
    code.Here("again").LoadInt(1).Op(BVSLegacy::kOpDiscard).Jump("again");
    ASSERT_TRUE(LoadImage(code.Image({{u"main", "", 0x10}, {u"restore", "restore", 0x10}, {u"hold", "hold", 0x10}})));
    file = new BVSFile();
    ASSERT_EQ(file->CreateMemoryFile(16), 0);
    auto *window = new WindowLockProbe();
    BVSGlobal &globals = image.GetWorkingGlobals();
    ASSERT_TRUE(globals.AddElement(L"file", file));
    ASSERT_TRUE(globals.AddElement(L"status", new BVSInteger(99)));
    ASSERT_TRUE(globals.AddElement(L"window", window));
    ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
    if (load) {
      ASSERT_EQ(Call(L"main"), nullptr);  // the save the load reads
      ASSERT_EQ(Status(), 0);
      file->SeekStream(0, BSLFileObject::kSeekBegin);
    }

    BVSThread thread(&context);
    ASSERT_TRUE(thread.Begin(image.FindFunction(L"hold")->entry.address, ObjectList()).IsSuccess());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!window->locked.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(window->locked.load());
    if (GetParam().pausedByScript) {
      ASSERT_EQ(thread.Suspend(-1), BVSThread::kDone);
    }

    auto run = std::async(std::launch::async, [&] { return Call(load ? L"restore" : L"main"); });
    if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      std::fprintf(stderr, "deadlock: the %s waits for the system lock a thread it paused holds\n",
                   load ? "load" : "save");
      std::fflush(stderr);
      std::_Exit(1);
    }
    EXPECT_EQ(run.get(), nullptr);
    if (!load) {
      EXPECT_EQ(Status(), 0);
      // Running on, or still paused by its script, the thread holds its lock again.
      EXPECT_TRUE(HeldElsewhereWithin(std::chrono::seconds(5), true));
      if (GetParam().pausedByScript) {
        EXPECT_EQ(thread.GetSuspendCount(), 1);
      }
    }
    EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
    EXPECT_TRUE(HeldElsewhereWithin(std::chrono::seconds(5), false)) << "the ended thread kept a level";
  }
}

// A dump pauses a context's threads as a save does; once it has let them go, a later pause of
// the thread's own script is no save: the thread keeps the window lock it holds while paused.
TEST_F(ScriptContextSaves, AThreadPausedByItsScriptAfterADumpKeepsItsWindowLock) {
  ASSERT_NE(SSystem::SystemLock, nullptr);
  LegacyAssembler code;
  code.EnterNamespace(u"main").Return(1);
  code.Here("hold").EnterNamespace(u"hold");
  LoadGlobal(code, u"window").CallByName(2, 1, u"Lock").Op(BVSLegacy::kOpDiscard);
  code.Here("again").LoadInt(1).Op(BVSLegacy::kOpDiscard).Jump("again");
  ASSERT_TRUE(LoadImage(code.Image({{u"main", "", 0x10}, {u"hold", "hold", 0x10}})));
  auto *window = new WindowLockProbe();
  ASSERT_TRUE(image.GetWorkingGlobals().AddElement(L"window", window));
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);

  BVSThread thread(&context);
  ASSERT_TRUE(thread.Begin(image.FindFunction(L"hold")->entry.address, ObjectList()).IsSuccess());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!window->locked.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(window->locked.load());

  BVSContext::SuspendScriptThreads(&context);
  BVSContext::ResumeScriptThreads(&context);
  ASSERT_EQ(thread.Suspend(-1), BVSThread::kDone);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // parked a while
  EXPECT_FALSE(RuxalTest::SystemLockFreeElsewhere()) << "the paused thread let its window lock go";
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
  EXPECT_TRUE(HeldElsewhereWithin(std::chrono::seconds(5), false)) << "the ended thread kept a level";
}

INSTANTIATE_TEST_SUITE_P(SaveAndLoad, ScriptContextSavesPausingALockHolder,
                         ::testing::Values(LockHolderCase{"Save", false, false}, LockHolderCase{"Load", true, false},
                                           LockHolderCase{"SaveOfAThreadItsScriptPaused", false, true}),
                         [](const ::testing::TestParamInfo<LockHolderCase> &info) { return info.param.name; });

// A save damaged past its context record fails the load after the load let go of the globals and
// the call's arguments, the File among them: the call fails, naming the member alone, with
// nothing of the File read.
TEST_F(ScriptContextSaves, ADamagedSaveFailsTheLoadCallWithoutReadingTheFileItLetGo) {
  BindProgram();
  ASSERT_EQ(Call(L"main"), nullptr);
  const uint64_t length = file->GetStreamLength();
  ASSERT_GT(length, 6u);
  BSLFileObject *stream = file->GetCurrentStream();
  stream->Seek(static_cast<int64_t>(length - 6), BSLFileObject::kSeekBegin);
  const uint8_t junk[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(stream->Write(junk, sizeof junk), sizeof junk);
  file->SeekStream(0, BSLFileObject::kSeekBegin);
  const char *result = Call(L"restore");
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result, "LoadContext の呼び出し\nlegacy runtime error");
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kHalt);
}

}  // namespace
}  // namespace context_test
