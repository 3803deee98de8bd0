/*
 * Steps scenario threads by hand over two small modules and checks where they stand and what they
 * hold. Advance finishes the element under a thread, which then moves to a queued element, a
 * pending interrupt's label, the next element or the frame that called. A position in a module,
 * stacked or current, holds one use of it, so the manager's use counts show whether jumps,
 * returns, loads and destruction balance. Saved threads are read back on the same manager, which
 * makes their block pointers comparable.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "scenario/module/ngl_module_manager.h"
#include "scenario/thread/ngl_thread.h"
#include "scenario_test_support.h"
#include "tests/system/fake_clock.h"

namespace {

using SellundraGL::NGLCode;
using SellundraGL::NGLModule;
using SellundraGL::NGLModuleManager;
using SellundraGL::NGLScriptValue;
using SellundraGL::NGLThread;
using scenario_test::ModuleXml;
using scenario_test::Utf8;

// The clock is handed to no one, yet thread ticks follow it while it exists. Threads are locals of
// the tests and go before these members, so the manager is still there to take their module uses
// back.
struct ThreadFixture : ::testing::Test {
  ruxal_test::FakeClock clock;
  scenario_test::ModuleFolder folder;
  NGLModuleManager modules{&folder, 64};

  ThreadFixture() {
    // The tests count on these indices: in "main" a is 0, the block 1, the label 2 and d 3, with b
    // and c as 0 and 1 of the nested block; in "other" x is 0, the label 1 and y 2.
    folder.files[L"main.xmlngl"] = ModuleXml(
        "<a/><block><b/><c/></block><label id=\"here\"/><d/>");
    folder.files[L"other.xmlngl"] = ModuleXml("<x/><label id=\"entry\"/><y/>");
  }
  // A null label starts at the module's first element. controlThread marks the bottom frame.
  std::unique_ptr<NGLThread> StartThread(const wchar_t *module = L"main", const wchar_t *label = nullptr) {
    auto thread = std::make_unique<NGLThread>(&modules, NGLScriptValue());
    EXPECT_EQ(thread->Jump(module, label, NGLThread::controlThread), 0);
    return thread;
  }
  // A suspended or halted thread has no element. Asking has an effect: it hands out the front of
  // the queue, and the next Advance drops what was handed out.
  static std::string Tag(NGLThread &thread) {
    NGLCode *element = thread.GetCurrentElement();
    return element != nullptr ? Utf8(element->tag) : "(none)";
  }
  // Load and release cancel out, so a count read afterwards is that of the threads alone. The
  // pointer is returned without a use of its own.
  NGLModule *Module(const wchar_t *name) {
    NGLModule *module = modules.LoadModule(name);
    if (module != nullptr) modules.ReleaseModule(module);
    return module;
  }
  // Enters the element under the thread as a block, as the core "block" command does.
  static void Enter(NGLThread &thread) {
    NGLCode *element = thread.GetCurrentElement();
    const NGLModule::CodeBlock *block = thread.GetPosition().block->module->FindBlock(element);
    ASSERT_NE(block, nullptr);
    // The saved frame has to point behind the block element: with the block at index 1 it stores
    // 2, and the end of the nested block comes back to the label instead of entering the block
    // again. The push comes first because SetPosition overwrites the position to be saved.
    thread.PushPosition(1);
    thread.SetPosition(block, 0, 0);
  }
};

TEST_F(ThreadFixture, ANewThreadRunsItsClockAndSuspensionsNest) {
  auto thread = StartThread();
  EXPECT_EQ(thread->GetStatus(), NGLThread::statusExecute);
  EXPECT_EQ(thread->GetTick(), 0);
  for (int32_t n : {0, 3, 31, 32, 40}) EXPECT_TRUE(thread->IsSkippable(n)) << n;
  clock.AdvanceMs(40);
  EXPECT_EQ(thread->GetTick(), 40);
  // Two suspensions need two resumes. The 500 ms pass while one is still open, so the tick stays
  // at 40 and the last 10 ms bring it to 50.
  thread->Suspend();
  thread->Suspend();
  thread->Resume();
  clock.AdvanceMs(500);
  EXPECT_EQ(thread->GetStatus(), NGLThread::statusSuspend);
  EXPECT_EQ(thread->GetTick(), 40);
  EXPECT_EQ(thread->GetCurrentElement(), nullptr);
  thread->Resume();
  EXPECT_EQ(thread->GetStatus(), NGLThread::statusExecute);
  clock.AdvanceMs(10);
  EXPECT_EQ(thread->GetTick(), 50);
  thread->ProhibitSkipMask(0x6);
  EXPECT_FALSE(thread->IsSkippable(1));
  EXPECT_TRUE(thread->IsSkippable(0));
}

TEST_F(ThreadFixture, SavedTicksOutOfAnyGamesReachAreHeld) {
  auto thread = StartThread();
  SSystem::SXMLDocument saved;
  thread->SaveState(&saved, nullptr);
  for (int64_t tick : {INT64_MIN, INT64_MAX}) {
    saved.SetAttrInteger(L"tick", tick);
    auto loaded = std::make_unique<NGLThread>(&modules, NGLScriptValue());
    loaded->LoadState(&saved, nullptr);
    clock.AdvanceMs(10);
    // Loaded ticks are held to 2^42 either way, so the 10 ms after the load add up without
    // overflow: INT64_MAX gives 4398046511104 + 10, INT64_MIN gives -4398046511104 + 10.
    const int64_t held = int64_t{1} << 42;
    EXPECT_EQ(loaded->GetTick(), (tick < 0 ? -held : held) + 10) << tick;
  }
}

TEST_F(ThreadFixture, BlocksReturnToTheirCallerAndTheBottomFrameHalts) {
  auto thread = StartThread();
  std::vector<std::string> ran;
  // The label is stepped over like an ordinary element. After c the nested block is used up and
  // the pushed frame resumes at the label; after d no frame is left, which ends the loop.
  while (thread->GetStatus() == NGLThread::statusExecute) {
    const std::string tag = Tag(*thread);
    ran.push_back(tag);
    if (tag == "block") Enter(*thread);
    else thread->Advance();
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "block", "b", "c", "label", "d"}));
  EXPECT_EQ(thread->GetStatus(), NGLThread::statusHalt);
  // Every position gave its use back.
  EXPECT_EQ(modules.GetUseCount(Module(L"main")), 0);
}

TEST_F(ThreadFixture, ModuleUsesBalanceOverJumpsAndSetPositions) {
  auto thread = StartThread();
  NGLModule *main = Module(L"main");
  EXPECT_EQ(modules.GetUseCount(main), 1);  // one jump, one use
  ASSERT_EQ(thread->Jump(L"other", L"entry", 0), 0);
  EXPECT_EQ(Tag(*thread), "label");  // the label element runs
  EXPECT_EQ(modules.GetUseCount(main), 0);
  NGLModule *other = Module(L"other");
  EXPECT_EQ(modules.GetUseCount(other), 1);
  thread->SetPosition(thread->GetPosition().block, 2, 0);
  EXPECT_EQ(modules.GetUseCount(other), 1);
  // A jump to a module that cannot be loaded answers 1 and leaves the thread at index 2 of
  // "other".
  EXPECT_EQ(thread->Jump(L"missing", nullptr, 0), 1);
  EXPECT_EQ(Tag(*thread), "y");
  thread.reset();
  EXPECT_EQ(modules.GetUseCount(other), 0);
}

TEST_F(ThreadFixture, ALabelSearchLeavesEveryFrameItLooksPast) {
  auto thread = StartThread();
  thread->Advance();
  Enter(*thread);
  EXPECT_EQ(Tag(*thread), "b");
  EXPECT_EQ(thread->JumpToLabel(L"here", NGLThread::controlLoop), 0);
  EXPECT_TRUE(thread->GetStack().empty());
  EXPECT_EQ(Tag(*thread), "label");
  // The control given to the jump is added to the bits of the frame it lands in, so the bottom
  // frame keeps controlThread beside controlLoop.
  EXPECT_EQ(thread->GetPosition().control, NGLThread::controlThread | NGLThread::controlLoop);
  EXPECT_EQ(modules.GetUseCount(Module(L"main")), 1);

  // Not found anywhere: the frames looked past stay left, the bottom one stays current.
  auto other = StartThread();
  other->Advance();
  Enter(*other);
  EXPECT_EQ(other->JumpToLabel(L"nowhere", 0), 1);
  EXPECT_TRUE(other->GetStack().empty());
  EXPECT_EQ(Tag(*other), "label");  // the element behind the entered block
  EXPECT_EQ(other->GetStatus(), NGLThread::statusExecute);
  EXPECT_EQ(modules.GetUseCount(Module(L"main")), 2);
}

TEST_F(ThreadFixture, ReturningToAFrameNoneCarriesHalts) {
  auto thread = StartThread();
  thread->Advance();
  Enter(*thread);
  // The nested block was entered with control 0 and the bottom frame has controlThread, so neither
  // carries controlLoop: the thread leaves both and gives their two uses back.
  thread->ReturnTo(NGLThread::controlLoop);
  EXPECT_EQ(thread->GetStatus(), NGLThread::statusHalt);
  EXPECT_EQ(modules.GetUseCount(Module(L"main")), 0);
}

TEST_F(ThreadFixture, QueuedElementsRunFirstOnePerStep) {
  auto thread = StartThread();
  auto *first = new NGLCode;
  first->SetTag(L"q1");
  auto *second = new NGLCode;
  second->SetTag(L"q2");
  // Queued elements do not move the position: it stays on a while q1 and q2 run, and the third
  // Advance is the first to step it.
  thread->QueueElement(first);
  thread->QueueElement(second);
  std::vector<std::string> ran;
  for (int i = 0; i < 3; ++i) {
    ran.push_back(Tag(*thread));
    thread->Advance();
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"q1", "q2", "a"}));
  EXPECT_EQ(Tag(*thread), "block");
}

TEST_F(ThreadFixture, InterruptsJumpRunTheirLabelAndCallsReturnPastTheFinishedElement) {
  auto thread = StartThread();
  thread->SetInterruptDisabled(true);
  // A refused interrupt answers 1 and is not kept, so the Advance below finds only the call posted
  // later.
  EXPECT_EQ(thread->Interrupt(L"other", L"entry", false), 1);
  thread->SetInterruptDisabled(false);
  // Local state belongs to the running element; what a left here must not reach the element the
  // interrupt goes to.
  thread->GetLocalState().AddElement(L"wait");
  auto *queued = new NGLCode;
  queued->SetTag(L"q");
  EXPECT_EQ(thread->Interrupt(L"other", L"entry", true), 0);
  EXPECT_EQ(Tag(*thread), "a");
  thread->Advance();  // "a" finished: the call is taken
  EXPECT_EQ(Tag(*thread), "label");  // not skipped
  EXPECT_EQ(thread->GetLocalState().GetChildCount(), 0u);
  thread->Advance();
  thread->Advance();  // "y", the module's end: back behind "a"
  EXPECT_EQ(Tag(*thread), "block");
  EXPECT_EQ(modules.GetUseCount(Module(L"other")), 0);

  // A plain interrupt while a queued element runs clears the queue.
  thread->QueueElement(queued);
  EXPECT_EQ(Tag(*thread), "q");
  EXPECT_EQ(thread->Interrupt(nullptr, L"here", false), 0);
  thread->Advance();
  EXPECT_EQ(thread->GetQueueLength(), 0u);
  EXPECT_EQ(Tag(*thread), "label");
}

TEST_F(ThreadFixture, InterruptsPostedFromAnotherSystemThreadAreTakenInOrder) {
  folder.files[L"spin.xmlngl"] = ModuleXml("<label id=\"top\"/><a/><b/>");
  auto thread = StartThread(L"spin");
  constexpr int kPosts = 200;
  std::atomic<int> posted{0};
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i) {
      if (thread->Interrupt(nullptr, L"top", false) == 0) posted.fetch_add(1);
    }
  });
  // The spin limit turns a lost request into a failed count instead of an endless loop.
  int taken = 0;
  // Each advance with a request pending takes exactly one and goes back to "top", so the
  // thread never runs off its module's end; the stepping side never waits for the poster.
  for (uint64_t spins = 0; spins < (1u << 30) && taken < kPosts; ++spins) {
    if (thread->GetPendingInterrupts() == 0) continue;
    thread->Advance();
    ++taken;
    ASSERT_EQ(thread->GetPosition().index, 0);
  }
  // The join has to come before the count is read: the last request can be taken before the poster
  // has added it to posted.
  poster.join();
  EXPECT_EQ(posted.load(), kPosts);
  EXPECT_EQ(thread->GetPendingInterrupts(), 0u);
}

TEST_F(ThreadFixture, SavedStacksReloadInOrderAndAGoneModuleLoadsWithoutBlock) {
  auto thread = StartThread();
  thread->SetName(SSystem::SString(L"main thread"));
  thread->SetThreadId(3);
  thread->Advance();
  Enter(*thread);
  thread->Advance();
  // Posted while c runs and taken when c finishes, the call stacks two frames of "main", the
  // bottom one and the nested block, both at index 2. With a null label it starts at x.
  ASSERT_EQ(thread->Interrupt(L"other", nullptr, true), 0);
  thread->Advance();  // called into "other" from inside the block
  thread->ProhibitSkip(2);
  // Added only now, because taking the interrupt clears the local state.
  thread->GetLocalState().AddElement(L"wait")->SetAttrInteger(L"start", 12);
  clock.AdvanceMs(250);
  SSystem::SXMLDocument saved;
  thread->SaveState(&saved, nullptr);
  EXPECT_EQ(Utf8(saved.tag), "thread");
  EXPECT_EQ(Utf8(saved.GetAttrString(L"status")), "execute");

  auto loaded = std::make_unique<NGLThread>(&modules, NGLScriptValue());
  loaded->LoadState(&saved, nullptr);
  EXPECT_EQ(loaded->GetTick(), 250);
  EXPECT_EQ(loaded->GetThreadId(), 3);
  EXPECT_EQ(Utf8(loaded->GetName()), "main thread");
  EXPECT_FALSE(loaded->IsSkippable(2));
  ASSERT_EQ(loaded->GetStack().size(), thread->GetStack().size());
  for (size_t i = 0; i < thread->GetStack().size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded->GetStack()[i].block, thread->GetStack()[i].block);
    EXPECT_EQ(loaded->GetStack()[i].index, thread->GetStack()[i].index);
    EXPECT_EQ(loaded->GetStack()[i].control, thread->GetStack()[i].control);
  }
  EXPECT_EQ(loaded->GetPosition().block, thread->GetPosition().block);
  EXPECT_EQ(loaded->GetPosition().index, thread->GetPosition().index);
  EXPECT_EQ(loaded->GetLocalState().GetChildAt(0)->GetAttrInteger(L"start", 0), 12);
  EXPECT_EQ(modules.GetUseCount(Module(L"main")), 4);  // two stacked frames in each thread
  thread.reset();
  loaded.reset();
  EXPECT_EQ(modules.GetUseCount(Module(L"main")), 0);
  EXPECT_EQ(modules.GetUseCount(Module(L"other")), 0);

  // Control names read by any separator; a module that is gone leaves no block.
  SSystem::SXMLDocument stack;
  SSystem::SXMLDocument *position = stack.AddElement(L"stack");
  position->SetAttrString(L"ctrl", L"thread loop");
  position->SetAttrString(L"module", L"gone.xmlngl");
  position->SetAttrInteger(L"ip", 2);
  auto reread = std::make_unique<NGLThread>(&modules, NGLScriptValue());
  reread->LoadState(&stack, nullptr);
  // The control bits are thread 1, called 2 and loop 4, so thread with loop reads as 5. An unknown
  // name adds no bit, which leaves 2 for the last row below.
  EXPECT_EQ(reread->GetPosition().control, 5u);
  EXPECT_EQ(reread->GetPosition().block, nullptr);
  EXPECT_EQ(reread->GetPosition().index, 2);
  for (const wchar_t *ctrl : {L"thread|loop", L"thread,loop", L"called|unknown"}) {
    SSystem::SXMLDocument other;
    other.AddElement(L"stack")->SetAttrString(L"ctrl", ctrl);
    auto read = std::make_unique<NGLThread>(&modules, NGLScriptValue());
    read->LoadState(&other, nullptr);
    EXPECT_EQ(read->GetPosition().control, ctrl[0] == L'c' ? 2u : 5u) << Utf8(SSystem::SString(ctrl));
  }
}

// A queued element handed out before the save is the one a loaded thread advances past.
TEST_F(ThreadFixture, ASavedQueueKeepsWhichElementIsRunning) {
  auto thread = StartThread();
  for (const wchar_t *tag : {L"q1", L"q2"}) {
    auto *queued = new NGLCode;
    queued->SetTag(tag);
    thread->QueueElement(queued);
  }
  ASSERT_EQ(Tag(*thread), "q1");  // handed out: the queue count is 1
  SSystem::SXMLDocument saved;
  thread->SaveState(&saved, nullptr);
  auto loaded = std::make_unique<NGLThread>(&modules, NGLScriptValue());
  loaded->LoadState(&saved, nullptr);
  ASSERT_EQ(loaded->GetQueueLength(), 2u);
  // Advance drops q1 although the loaded thread never asked for it. Were the handed-out mark lost
  // in the save, q1 would run a second time.
  loaded->Advance();  // "q1" finished
  EXPECT_EQ(loaded->GetQueueLength(), 1u);
  EXPECT_EQ(Tag(*loaded), "q2");
}

TEST_F(ThreadFixture, StateLeftByCommandsAndCallsThatFindNothing) {
  // A resume that ends a suspension of a thread halted meanwhile does not set it running.
  auto thread = StartThread();
  thread->Suspend();
  thread->ReturnTo(NGLThread::controlLoop);  // no loop frame: every frame left
  ASSERT_EQ(thread->GetStatus(), NGLThread::statusHalt);
  thread->Resume();
  EXPECT_EQ(thread->GetStatus(), NGLThread::statusHalt);

  // An interrupt to a module that is not there leaves no frame behind, and the thread goes
  // on past the element that finished, as without the interrupt.
  auto caller = StartThread();
  // Posting answers 0 because the module is looked up only when the request is taken. The frame of
  // the call must then not stay on the stack.
  ASSERT_EQ(caller->Interrupt(L"absent", L"x", true), 0);
  caller->Advance();
  EXPECT_TRUE(caller->GetStack().empty());
  EXPECT_EQ(Tag(*caller), "block");
  auto jumper = StartThread();
  ASSERT_EQ(jumper->Interrupt(L"absent", L"x", false), 0);
  jumper->Advance();
  EXPECT_EQ(Tag(*jumper), "block");
  // Here the module exists but the label does not: the thread steps over the block without
  // entering it and stands at index 2.
  ASSERT_EQ(jumper->Interrupt(nullptr, L"nowhere", false), 0);
  jumper->Advance();
  EXPECT_EQ(Tag(*jumper), "label");

  // A finished wait forgets the first state element of its command only.
  for (int i = 0; i < 3; ++i) caller->GetLocalState().AddElement(L"wait")->SetAttrInteger(L"n", i);
  NGLCode command;
  command.SetTag(L"wait");
  caller->RemoveLocalState(&command);
  ASSERT_EQ(caller->GetLocalState().GetChildCount(), 2u);
  EXPECT_EQ(caller->GetLocalState().GetChildAt(0)->GetAttrInteger(L"n", -1), 1);
  EXPECT_EQ(caller->GetLocalState().GetChildAt(1)->GetAttrInteger(L"n", -1), 2);
}

TEST_F(ThreadFixture, HostileSavedPositionsStayInsideTheModule) {
  const char *nests[] = {"0,1,99", "0,-1", "0,x,1", "", "0,1,0,0,0,0"};
  for (const char *nest : nests) {
    SCOPED_TRACE(nest);
    SSystem::SXMLDocument saved;
    SSystem::SXMLDocument *position = saved.AddElement(L"stack");
    position->SetAttrString(L"module", L"main.xmlngl");
    SSystem::SString text;
    text.AssignUTF8(nest);
    position->SetAttrString(L"code_nest", text.GetWideCharArray());
    // Whichever block a nest leads to, this index lies far past its end, so no element may be
    // handed out.
    position->SetAttrInteger(L"ip", 1 << 30);
    NGLThread thread(&modules, NGLScriptValue());
    thread.LoadState(&saved, nullptr);
    EXPECT_EQ(thread.GetCurrentElement(), nullptr);
  }
  EXPECT_EQ(modules.GetUseCount(Module(L"main.xmlngl")), 0);
}

}  // namespace
