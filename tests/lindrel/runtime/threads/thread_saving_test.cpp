/*
 * Writes script threads as records into memory files, reads them back, and checks which ones run
 * on, which stay stopped and which records are refused. Threads are begun and saved on one context
 * and mostly read into a second, each with its own ThreadProgram, so a saved thread and its
 * restored copy signal different events. Load performs the read, resolve and restart steps in that
 * order and keeps the result in the fixture. A thread that is running must be suspended for the
 * save before its record is written and resumed afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/stack/bvs_stack.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "system/memory/script_limits.h"
#include "tests/lindrel/runtime/threads/thread_program.h"

namespace {

using Ctx = BVSContextServices;

// The cast relies on every thread context in these tests being a ContextDouble.
ContextDouble &ThreadContext(BVSThread &thread) {
  return *static_cast<ContextDouble *>(thread.GetThreadContext());
}

int64_t IntegerAt(BVSArray *array, uint32_t i) {
  int64_t value = 0x7777;
  if (BVSObject *element = array->Elements().GetAt(i)) element->ToInteger(&value);
  return value;
}

// Copies the bytes because the header offsets are odd (17, 21, 25), so a direct 32-bit read would
// be misaligned. The caller must leave four bytes from the offset on.
uint32_t U32At(const EMemoryFile &file, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, file.GetData() + offset, 4);
  return value;
}

// A thread record from its header on: kind 0, the type name "Thread", then the bytes.
void WriteThreadRecord(EMemoryFile &file, const std::vector<uint32_t> &words) {
  file.SetBufferLength(256);
  const uint8_t kind = 0;
  file.Write(&kind, 1);
  file.WriteWideString(EWideString(L"Thread"));
  for (uint32_t word : words) file.Write(&word, 4);
  file.Seek(0, 0);
}
// One byte of kind, four ahead of the name, and two for each of the six letters of "Thread" make
// 17. The header words follow: the state at 17, the suspend count at 21 and the length of the
// handler's name at 25.
constexpr size_t kHeaderOffset = 1 + 4 + 2 * 6;

// Holds a saving side and a loading side. The loaded thread is declared last and so is destroyed
// first, while the loader and its program still exist.
class ThreadSavingTest : public ::testing::Test {
 protected:
  // Loads a record into the loader as the context's load does: read, resolve, restart.
  BVSThread *Load(EMemoryFile &file, const char **failure = nullptr) {
    // Rewinding here lets one file be loaded more than once.
    file.Seek(0, 0);
    BVSObject *object = nullptr;
    const char *message = loader.ReadObject(&file, &object);
    // Resolving is tried only on an object that was read without failure.
    if (message == nullptr && object != nullptr) message = object->ResolveLoadedReferences(&loader);
    if (failure != nullptr) *failure = message;
    // Taken over even when resolving failed, so a test can look at what the failure left behind.
    // The pointer returned below is good until the next load or reset.
    loaded.reset(static_cast<BVSThread *>(object));
    // A restart needs both earlier steps to have succeeded, as it may set the thread running at
    // once.
    if (message == nullptr && loaded) loaded->RestartAfterLoad(&loader);
    return loaded.get();
  }

  ContextDouble context;
  ThreadProgram program{context};
  ContextDouble loader;
  ThreadProgram loaderProgram{loader};
  std::unique_ptr<BVSThread> loaded;
};

TEST_F(ThreadSavingTest, ARunningThreadGoesOnWhereItStoodAfterLoading) {
  auto thread = std::make_unique<BVSThread>(&context);
  // The second character lies beyond 16 bits. In memory the name has two wide characters, but the
  // record stores 16-bit units and so counts three; the test checks both lengths.
  const EWideString handler(L"h\U0001F600");
  {
    ObjectList arguments;
    arguments.Add(new BVSInteger(7));
    uint32_t entry = 0;
    ASSERT_TRUE(context.FindFunctionEntry(L"count", &entry));
    program.target = 3;
    ASSERT_TRUE(thread->Begin(entry, arguments).IsSuccess());
    // The test's own list is emptied while the thread runs on, so the 7 found after loading comes
    // from the thread's copy.
    arguments.DeleteAll();
  }
  ThreadProgram::WaitFor(program.reached);

  // The save: suspended while its record is written, then free again.
  thread->SuspendForSave(&context);
  // From here the test changes and reads the thread's context directly, which works only because
  // the thread is suspended. The block "f" with its element x = 5 gives the record a stack to
  // carry.
  ContextDouble &running = ThreadContext(*thread);
  running.GetStack()->PushBlock(running.FindNamedString(L"f"));
  ASSERT_EQ(running.GetStack()->AddNamedElement(running.FindNamedString(L"x"),
                                                new BVSInteger(5)),
            nullptr);
  EMemoryFile file;
  file.SetBufferLength(512);
  ObjectList handlerArguments;
  handlerArguments.Add(thread.get());
  BVSString handlerText(handler.GetText());
  handlerArguments.Add(&handlerText);
  int32_t index = -1;
  ASSERT_EQ(thread->ResolveMemberFunction(&context, &index, L"SetExceptionHandler"), nullptr);
  ASSERT_EQ(thread->InvokeMemberFunction(&context, index, handlerArguments), nullptr);
  // The call pushes a result that nobody else takes.
  delete context.Pop();
  // Read while the thread stands still, so it is the same count that goes into the record.
  const uint64_t counted = running.processor.registers[0];
  ASSERT_EQ(context.WriteObject(&file, thread.get()), nullptr);
  thread->ResumeAfterSave(&context);
  EXPECT_EQ(thread->GetSuspendCount(), 0);
  EXPECT_EQ(U32At(file, kHeaderOffset), static_cast<uint32_t>(Ctx::kSuspended));
  EXPECT_GE(U32At(file, kHeaderOffset + 4), 1u);
  EXPECT_EQ(U32At(file, kHeaderOffset + 8), 3u);  // "h" and a surrogate pair
  EXPECT_EQ(thread->Terminate(-1), BVSThread::kDone);

  // Set before the load, because the restarted thread counts straight away and a target of 0 would
  // signal at its first step. With a saved count of 3, the signal comes at 8.
  loaderProgram.target = counted + 5;
  BVSThread *restored = Load(file);
  ASSERT_NE(restored, nullptr);
  ThreadProgram::WaitFor(loaderProgram.reached);  // counts on from the saved count
  EXPECT_TRUE(restored->IsRunning());
  // The restored thread is halted before its registers, stack and arguments are compared, since it
  // would go on changing them.
  EXPECT_EQ(restored->Suspend(-1), BVSThread::kDone);
  ContextDouble &again = ThreadContext(*restored);
  EXPECT_GT(again.processor.registers[0], counted);
  EXPECT_EQ(again.processor.ip, 100u);
  ASSERT_EQ(again.GetStack()->GetCount(), 1u);
  EXPECT_EQ(IntegerAt(again.GetStack(), 0), 5);
  ASSERT_EQ(again.GetArgumentArray()->GetCount(), 1u);
  EXPECT_EQ(IntegerAt(again.GetArgumentArray(), 0), 7);
  EXPECT_EQ(restored->GetHandlerName().GetLength(), 2u);
  EXPECT_EQ(std::wstring(restored->GetHandlerName().GetText()), L"h\U0001F600");
  EXPECT_EQ(restored->Terminate(-1), BVSThread::kDone);
}

// A thread the script had suspended is saved with both suspensions; read back it holds the saved
// count and stands finished until it is resolved, suspended then, and the restart takes only the
// save's suspension away.
TEST_F(ThreadSavingTest, AThreadTheScriptSuspendedStaysSuspendedAfterLoading) {
  auto thread = std::make_unique<BVSThread>(&context);
  {
    ObjectList arguments;
    uint32_t entry = 0;
    ASSERT_TRUE(context.FindFunctionEntry(L"count", &entry));
    program.target = 3;
    ASSERT_TRUE(thread->Begin(entry, arguments).IsSuccess());
  }
  ThreadProgram::WaitFor(program.reached);
  ASSERT_EQ(thread->Suspend(-1), BVSThread::kDone);
  // The script's own suspension made the count 1 and the save makes it 2, which is the number
  // expected in the header.
  thread->SuspendForSave(&context);
  EMemoryFile file;
  file.SetBufferLength(512);
  ASSERT_EQ(context.WriteObject(&file, thread.get()), nullptr);
  thread->ResumeAfterSave(&context);
  EXPECT_EQ(U32At(file, kHeaderOffset + 4), 2u);
  EXPECT_EQ(thread->Terminate(-1), BVSThread::kDone);

  // The steps of Load are done by hand here, because the test checks the state between them.
  file.Seek(0, 0);
  BVSObject *object = nullptr;
  ASSERT_EQ(loader.ReadObject(&file, &object), nullptr);
  loaded.reset(static_cast<BVSThread *>(object));
  EXPECT_EQ(loaded->GetSuspendCount(), 2);
  EXPECT_EQ(ThreadContext(*loaded).GetExecutionState(), Ctx::kFinished) << "read, not yet resolved";
  ASSERT_EQ(loaded->ResolveLoadedReferences(&loader), nullptr);
  EXPECT_EQ(ThreadContext(*loaded).GetExecutionState(), Ctx::kSuspended);
  // The count goes from 2 to 1, so the thread still needs a resume from the script before it runs.
  loaded->RestartAfterLoad(&loader);
  EXPECT_EQ(loaded->GetSuspendCount(), 1);
  EXPECT_EQ(ThreadContext(*loaded).GetExecutionState(), Ctx::kSuspended);
  EXPECT_EQ(loaded->Terminate(-1), BVSThread::kDone);
}

// A save names its running threads and the load starts each again: the limit on live script
// threads that a begin keeps holds for those restarts too.
TEST_F(ThreadSavingTest, RestartsAfterLoadingKeepTheThreadLimit) {
  // The limits are shared by the whole process, so the old ones are kept and put back at the end.
  const SSystem::ScriptLimits before = SSystem::GetScriptLimits();
  uint32_t entry = 0;
  ASSERT_TRUE(context.FindFunctionEntry(L"count", &entry));
  program.target = 3;
  auto saved = std::make_unique<BVSThread>(&context);
  ASSERT_TRUE(saved->Begin(entry, ObjectList()).IsSuccess());
  ThreadProgram::WaitFor(program.reached);
  saved->SuspendForSave(&context);
  EMemoryFile file;
  file.SetBufferLength(512);
  ASSERT_EQ(context.WriteObject(&file, saved.get()), nullptr);
  saved->ResumeAfterSave(&context);

  // The saved thread still runs and takes the only place.
  SSystem::ScriptLimits one = before;
  // Setting the limit to the present number of live hosts leaves no place: with one thread alive
  // the limit is 1, and the restart would be the second.
  one.maxThreads = LegacyThreadHost::LiveHostCount();
  SSystem::SetScriptLimits(one);
  // Cleared first, so that the note found below must come from this load.
  SSystem::ResetScriptLimitNotes();
  BVSThread *restored = Load(file);
  ASSERT_NE(restored, nullptr);
  // Reaching the limit is not a load failure: the thread object comes back, but it does not run.
  EXPECT_FALSE(restored->IsRunning());
  EXPECT_EQ(LegacyThreadHost::LiveHostCount(), one.maxThreads);
  EXPECT_NE(SSystem::LastScriptLimitNote().find("limit reached"), std::string::npos);
  // With a place free the same save restarts.
  EXPECT_EQ(saved->Terminate(-1), BVSThread::kDone);
  // Drops the thread that was not restarted before the same record is read again.
  loaded.reset();
  // The saved count is already 3 or more, so the restarted thread signals at its first step.
  loaderProgram.target = 1;
  restored = Load(file);
  ASSERT_NE(restored, nullptr);
  ThreadProgram::WaitFor(loaderProgram.reached);
  EXPECT_TRUE(restored->IsRunning());
  EXPECT_EQ(restored->Terminate(-1), BVSThread::kDone);
  SSystem::SetScriptLimits(before);
}

TEST_F(ThreadSavingTest, ANeverBegunThreadStaysStopped) {
  // No suspension is needed before writing, as nothing runs. All three header words are expected
  // to be 0: state, suspend count and name length.
  BVSThread thread(&context);
  EMemoryFile file;
  file.SetBufferLength(256);
  ASSERT_EQ(context.WriteObject(&file, &thread), nullptr);
  EXPECT_EQ(U32At(file, kHeaderOffset), 0u);
  EXPECT_EQ(U32At(file, kHeaderOffset + 4), 0u);
  EXPECT_EQ(U32At(file, kHeaderOffset + 8), 0u);
  BVSThread *restored = Load(file);
  ASSERT_NE(restored, nullptr);
  EXPECT_FALSE(restored->IsRunning());
  EXPECT_TRUE(restored->IsLoadPending());  // saved finished: nothing to restart
}

// Each row gives the words from the header on: state, suspend count, name length, then the name's
// own data. In the third row a length of 40 asks for 80 bytes, but only the four of one word
// follow. The last row ends before the length.
TEST_F(ThreadSavingTest, MalformedHeadersAreRefused) {
  struct Row {
    const char *name;
    std::vector<uint32_t> words;
    int32_t code;
  };
  const Row rows[] = {{"state above 4", {5, 0, 0}, 3},
                      {"name too long", {0, 0, 8388609}, 1},
                      {"name longer than the file", {0, 0, 40, 0x00410041}, 1},
                      {"short header", {0, 0}, 1}};
  for (const Row &row : rows) {
    EMemoryFile file;
    WriteThreadRecord(file, row.words);
    const char *failure = nullptr;
    EXPECT_EQ(Load(file, &failure), nullptr) << row.name;
    // Compares addresses, not text: the failure must be the very pointer that the code's message
    // lookup returns.
    EXPECT_EQ(failure, BVSRuntime::LegacyCodeMessage(row.code)) << row.name;
  }
}

// A refused header leaves the thread it was read into reset, as every other read failure does:
// nothing of its earlier state survives to be resumed or saved again.
TEST_F(ThreadSavingTest, ARefusedHeaderLeavesTheThreadReset) {
  const std::vector<uint32_t> headers[] = {{5, 0, 0}, {0, 0, 8388609}, {0, 0, 40, 0x00410041}, {0, 0}};
  for (const std::vector<uint32_t> &words : headers) {
    BVSThread thread(&context);
    // The argument and the suspension below give the thread a state whose loss can be seen.
    // Without them the checks for 0 would pass on an untouched thread.
    ThreadContext(thread).argumentArray.Elements().Add(new BVSInteger(3));
    thread.Suspend(0);
    ASSERT_EQ(thread.GetSuspendCount(), 1);
    EMemoryFile file;
    file.SetBufferLength(256);
    // The header alone is written, without kind and type name, because Deserialize is called on
    // the thread itself and not through the context's reader.
    for (uint32_t word : words) file.Write(&word, 4);
    file.Seek(0, 0);
    EXPECT_NE(thread.Deserialize(&file, &context), nullptr) << words[0] << " " << words[2];
    EXPECT_EQ(ThreadContext(thread).GetArgumentArray()->GetCount(), 0u) << words[0] << " " << words[2];
    EXPECT_EQ(thread.GetSuspendCount(), 0) << words[0] << " " << words[2];
    EXPECT_FALSE(thread.IsLoadPending());
  }
}

TEST_F(ThreadSavingTest, TheNakedStackMustResolveToABuffer) {
  BVSInteger notABuffer(1);
  BVSBuffer buffer;
  struct Row {
    const char *name;
    BVSMovena2::Object *object;
    const char *failure;
  };
  const Row rows[] = {{"an integer", &notABuffer, BVSThread::kNakedStackLoad},
                      {"nothing", nullptr, BVSThread::kNakedStackLoad},
                      {"a buffer", &buffer, nullptr}};
  for (const Row &row : rows) {
    BVSThread thread(&context);
    ThreadContext(thread).argumentArray.Elements().Add(new BVSInteger(3));
    // The handle carries its key in the upper half, so 5 shifted by 32 is looked up as object 5 in
    // the loader's table below.
    ThreadContext(thread).nakedStackHandle = uint64_t{5} << 32;
    EMemoryFile file;
    file.SetBufferLength(256);
    ASSERT_EQ(context.WriteObject(&file, &thread), nullptr) << row.name;
    // Emptied for each row; otherwise the row "nothing" would still find the integer of the row
    // before it.
    loader.imageObjects.clear();
    if (row.object != nullptr) loader.imageObjects[5] = row.object;
    const char *failure = nullptr;
    BVSThread *restored = Load(file, &failure);
    // The read itself succeeds in all three rows; a wrong object shows only when references are
    // resolved. So there is a thread to look at even where a failure is expected.
    ASSERT_NE(restored, nullptr) << row.name;
    ContextDouble &c = ThreadContext(*restored);
    // Two null pointers compare equal here, which is how the buffer row expects success.
    EXPECT_STREQ(failure, row.failure) << row.name;
    if (row.failure != nullptr) {
      EXPECT_FALSE(restored->IsLoadPending()) << row.name;
      EXPECT_EQ(c.GetArgumentArray()->GetCount(), 0u) << row.name;  // reset
    } else {
      EXPECT_EQ(c.nakedStack, &buffer) << row.name;
      EXPECT_EQ(c.GetArgumentArray()->GetCount(), 1u) << row.name;
    }
    // The thread points at a buffer that lives in this test's body, while the fixture's member
    // would outlast it, so the thread goes first.
    loaded.reset();
  }
}

TEST_F(ThreadSavingTest, LoadingIntoARunningThreadIsRefused) {
  BVSThread thread(&context);
  // The first step signals, and the counting code does not end by itself, so the thread is
  // certainly running when the load is tried and must still be running after the refusal.
  program.target = 1;
  uint32_t entry = 0;
  ASSERT_TRUE(context.FindFunctionEntry(L"count", &entry));
  ObjectList none;
  ASSERT_TRUE(thread.Begin(entry, none).IsSuccess());
  ThreadProgram::WaitFor(program.reached);
  EMemoryFile file;
  WriteThreadRecord(file, {0, 0, 0});
  EXPECT_STREQ(thread.Deserialize(&file, &context), "Cannot load state into a running thread");
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
}

}  // namespace
