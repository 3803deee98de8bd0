// The callback table plug-ins use on a context: the handle, suspension, the object stack and
// new values.
#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include <memory>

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
    ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
    table = context.GetPluginContextHandle();
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override { context.ReleaseContext(false); }
  BVS_CONTEXT *table = nullptr;
};

TEST_F(PluginContextTable, HandleLeadsBackToTheContext) {
  EXPECT_EQ(context.GetPluginContextHandle(), table);
  EXPECT_EQ(BVSPlugin::ContextOf(table), static_cast<BVSContextServices *>(&context));
  table->SetInstructionPointer(table, 0x44);
  EXPECT_EQ(context.ip, 0x44u);
  EXPECT_EQ(table->GetInstructionPointer(table), 0x44u);
  EXPECT_EQ(table->SetExecutionState(table, BVSContext::kRun), BVSContext::kHalt);
  EXPECT_EQ(table->GetExecutionState(table), BVSContext::kRun);
  EXPECT_EQ(table->GetStackObject(table), table->GetStackObject(table));
  EXPECT_EQ(ObjectOf(table->GetStackObject(table)), &context.objectStack);
}

TEST_F(PluginContextTable, SuspensionsNestAndOnlyTheLastResumeRuns) {
  EXPECT_EQ(table->SuspendContext(table, 0), 1);  // halted: nothing to suspend
  EXPECT_EQ(context.suspendMutex->count, 0u);
  context.SetExecutionState(BVSContext::kRun);
  BSLSetEvent(context.idleEvent);  // the run loop is parked
  ASSERT_EQ(table->SuspendContext(table, 0), 0);
  ASSERT_EQ(table->SuspendContext(table, 0), 0);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kPause);
  EXPECT_EQ(table->ResumeContext(table), 0);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kPause);
  EXPECT_EQ(table->ResumeContext(table), 0);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kRun);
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
  context.objectStack.PushBlock(L"frame");
  EXPECT_EQ(table->PopObject(table), nullptr);  // below the innermost frame
  EXPECT_EQ(context.objectStack.GetCount(), 1u);
  context.objectStack.PopBlock(nullptr, &context);
  BVS_OBJECT *popped = table->PopObject(table);
  EXPECT_EQ(popped, number);
  std::unique_ptr<BVSObject> owned(ObjectOf(popped));  // the plug-in's now

  std::unique_ptr<BVSObject> empty(ObjectOf(table->NewString(table, nullptr)));
  EXPECT_STREQ(static_cast<BVSString *>(empty.get())->GetText(), L"");
  std::unique_ptr<BVSObject> text(ObjectOf(table->NewString(table, L"abc")));
  EXPECT_STREQ(static_cast<BVSString *>(text.get())->GetText(), L"abc");
  std::unique_ptr<BVSObject> nowhere(ObjectOf(table->NewReference(table, nullptr)));
  EXPECT_EQ(static_cast<BVSReference *>(nowhere.get())->GetTarget(), nullptr);
  std::unique_ptr<BVSObject> toText(ObjectOf(table->NewReference(table, BVSPlugin::InterfaceOf(text.get()))));
  EXPECT_EQ(static_cast<BVSReference *>(toText.get())->GetTarget(), text.get());
  toText.reset();
}

TEST_F(PluginContextTable, MultimediaEntriesAreStubs) {
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  LogCapture log;
  EXPECT_EQ(table->MultimediaStub0(table), nullptr);
  EXPECT_EQ(table->MultimediaStub1(table), nullptr);
  EXPECT_EQ(table->MultimediaStub2(table), 0);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "LegacyLindrel: Legacy multimedia plugin interface is unavailable");
}

}  // namespace
