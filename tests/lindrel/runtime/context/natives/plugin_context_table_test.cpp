// The callback table plug-ins use on a context: the handle, suspension, the object stack and
// new values.
#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include <memory>

#include "base/e_memory_file.h"

#include "lindrel/runtime/context/natives/plugin_context_table.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/context/natives/natives_fixture.h"
#include "tests/lindrel/runtime/support/log_capture.h"

namespace {

using BVSPlugin::ObjectOf;
using natives_test::NativesFixture;

class PluginContextTable : public ::testing::Test, protected NativesFixture {
 protected:
  void SetUp() override {
    Bind({});
    // Null means success here, as an error would come back as text. The handle is asked for only
    // once the context is initialized, and TearDown releases the context before the base fixture
    // empties its stack.
    ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
    table = context.GetPluginContextHandle();
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override { context.ReleaseContext(false); }
  BVS_CONTEXT *table = nullptr;
};

TEST_F(PluginContextTable, HandleLeadsBackToTheContext) {
  EXPECT_EQ(context.GetPluginContextHandle(), table);
  // The cast picks the same base subobject that ContextOf returns, so the two pointers can be
  // compared.
  EXPECT_EQ(BVSPlugin::ContextOf(table), static_cast<BVSContextServices *>(&context));
  table->SetInstructionPointer(table, 0x44);
  EXPECT_EQ(context.ip, 0x44u);
  EXPECT_EQ(table->GetInstructionPointer(table), 0x44u);
  // The setter returns the state it replaces, here the kHalt of a context that has not run.
  EXPECT_EQ(table->SetExecutionState(table, BVSContext::kRun), BVSContext::kHalt);
  EXPECT_EQ(table->GetExecutionState(table), BVSContext::kRun);
  EXPECT_EQ(table->GetStackObject(table), table->GetStackObject(table));
  EXPECT_EQ(ObjectOf(table->GetStackObject(table)), &context.objectStack);
}

TEST_F(PluginContextTable, SuspensionsNestAndOnlyTheLastResumeRuns) {
  EXPECT_EQ(table->SuspendContext(table, 0), 1);  // halted: nothing to suspend
  EXPECT_EQ(context.suspendMutex->count, 0u);
  context.SetExecutionState(BVSContext::kRun);
  // No run loop exists in this test, so setting the event by hand plays its part; without it the
  // suspensions below would fail.
  BSLSetEvent(context.idleEvent);  // the run loop is parked
  // Each suspension needs its own resume: after two, the first resume leaves the context in kPause
  // and the second brings back kRun and frees the mutex.
  ASSERT_EQ(table->SuspendContext(table, 0), 0);
  ASSERT_EQ(table->SuspendContext(table, 0), 0);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kPause);
  EXPECT_EQ(table->ResumeContext(table), 0);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kPause);
  EXPECT_EQ(table->ResumeContext(table), 0);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kRun);
  EXPECT_EQ(context.suspendMutex->count, 0u);

  // The loop never parks: the state and the mutex are as before.
  BSLResetEvent(context.idleEvent);
  context.SetExecutionState(BVSContext::kInterrupt);
  // With the event reset the call gives up with 4 and undoes its work: kInterrupt is put back and
  // the mutex count returns to 0, so no resume is owed.
  EXPECT_EQ(table->SuspendContext(table, 0), 4);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kInterrupt);
  EXPECT_EQ(context.suspendMutex->count, 0u);

  ASSERT_EQ(table->WaitSuspendMutex(table, 0), 0);
  EXPECT_EQ(context.suspendMutex->count, 1u);
  EXPECT_EQ(table->ReleaseSuspendMutex(table), 0);
  EXPECT_EQ(context.suspendMutex->count, 0u);
}

TEST_F(PluginContextTable, ObjectsMoveThroughTheStackAndNewValuesArePlain) {
  BVS_OBJECT *number = table->NewInteger(table, 12);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(static_cast<BVSInteger *>(ObjectOf(number))->GetValue(), 12);
  EXPECT_EQ(table->PushObject(table, number), 0);
  // The new block fences off the integer pushed before it: PopObject returns null and the count
  // stays 1 until the block is popped.
  context.objectStack.PushBlock(L"frame");
  EXPECT_EQ(table->PopObject(table), nullptr);  // below the innermost frame
  EXPECT_EQ(context.objectStack.GetCount(), 1u);
  context.objectStack.PopBlock(nullptr, &context);
  BVS_OBJECT *popped = table->PopObject(table);
  EXPECT_EQ(popped, number);
  // Popping hands the object over, so the test has to delete it. Objects from the New functions
  // that are never pushed are held the same way.
  std::unique_ptr<BVSObject> owned(ObjectOf(popped));  // the plug-in's now

  std::unique_ptr<BVSObject> empty(ObjectOf(table->NewString(table, nullptr)));
  EXPECT_STREQ(static_cast<BVSString *>(empty.get())->GetText(), L"");
  std::unique_ptr<BVSObject> text(ObjectOf(table->NewString(table, L"abc")));
  EXPECT_STREQ(static_cast<BVSString *>(text.get())->GetText(), L"abc");
  std::unique_ptr<BVSObject> nowhere(ObjectOf(table->NewReference(table, nullptr)));
  EXPECT_EQ(static_cast<BVSReference *>(nowhere.get())->GetTarget(), nullptr);
  std::unique_ptr<BVSObject> toText(ObjectOf(table->NewReference(table, BVSPlugin::InterfaceOf(text.get()))));
  EXPECT_EQ(static_cast<BVSReference *>(toText.get())->GetTarget(), text.get());
  // The reference is dropped while the string it points to is still alive.
  toText.reset();
}

// A file whose destruction the test sees.
class WatchedFile : public EMemoryFile {
 public:
  // The flag is held by reference and written in the destructor, so it has to outlive the file.
  explicit WatchedFile(bool &gone) : gone_(gone) {}
  ~WatchedFile() override { gone_ = true; }

 private:
  bool &gone_;
};

TEST_F(PluginContextTable, StreamsWorkOnTheirFileAndReleaseWhatTheyOwn) {
  for (const bool owned : {true, false}) {
    SCOPED_TRACE(owned ? "owned" : "borrowed");
    bool gone = false;
    auto *file = new WatchedFile(gone);
    // This sets the buffer's size, not the file's length: after writing "abc" the stream reports
    // 3, not 8.
    ASSERT_EQ(file->SetBufferLength(8), 0);
    ASSERT_EQ(file->Write("abc", 3), 3u);
    // Allocated on the heap because Release frees the table itself, whether or not it owns the
    // file.
    auto *stream = new BVS_FILE;
    BVSPlugin::FillFileTable(*stream, file, owned);
    EXPECT_EQ(stream->GetLength(stream), 3u);
    EXPECT_EQ(stream->Seek(stream, 1, 0), 1u);
    char buffer[4] = {};
    // Three bytes are asked for, but from position 1 of "abc" only two remain. The zeroed buffer
    // ends the text for the comparison.
    EXPECT_EQ(stream->Read(stream, buffer, 3), 2u);
    EXPECT_STREQ(buffer, "bc");
    stream->Release(stream);
    EXPECT_EQ(gone, owned);
    // Release left the borrowed file alone, so the test deletes it; doing so when owned is true
    // would free it twice.
    if (!owned) delete file;
  }
  BVS_FILE empty;
  // A table without a file still answers: reads and the length give 0.
  BVSPlugin::FillFileTable(empty, nullptr, false);
  char byte = 0;
  EXPECT_EQ(empty.Read(&empty, &byte, 1), 0u);
  EXPECT_EQ(empty.GetLength(&empty), 0u);
  empty.Release(nullptr);  // a null table: nothing to free
}

TEST_F(PluginContextTable, MultimediaEntriesAreStubs) {
  // Every priority is let through first, so that SDL's filter cannot hide the messages being
  // counted.
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  LogCapture log;
  EXPECT_EQ(table->MultimediaStub0(table), nullptr);
  EXPECT_EQ(table->MultimediaStub1(table), nullptr);
  EXPECT_EQ(table->MultimediaStub2(table), 0);
  // Three calls leave just two lines in the log. The assertion also guards the access to the first
  // line below.
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "LegacyLindrel: Legacy multimedia plugin interface is unavailable");
}

}  // namespace
