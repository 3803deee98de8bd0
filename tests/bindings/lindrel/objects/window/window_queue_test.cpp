// The script Window without a display: its command queue, the window side's posts, its member
// table, paint freezing, the synchronised frame, and the input filter's place ahead of or
// behind the window's own key listeners.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/e_description.h"
#include "bindings/lindrel/objects/input/bvs_input_filter.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "bindings/lindrel/objects/window/bvs_window.h"
#include "bindings/lindrel/objects/window/install_window_objects.h"
#include "bindings/lindrel/objects/window/window_bridge.h"
#include "system/thread/system_locks.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/log_capture.h"
#include "tests/lindrel/runtime/support/member_call.h"

namespace {

// A clock whose waits jump to their deadline; the waits seen are recorded with the system
// lock depth of the waiting thread.
struct WindowFakeClock {
  // Shared by every test that uses this clock and not set back between them, so tests compare a
  // difference from a value read beforehand, not an absolute time. The unit is the nanosecond: a
  // 50 ms wait moves it by 50'000'000.
  static inline std::atomic<uint64_t> now{1'000'000'000};
  static inline std::vector<int32_t> heldWhileWaiting;
  static uint64_t Now() { return now.load(); }
  // Returns without blocking and without letting go of the queue lock it is given. Moving the time
  // to the deadline makes a waiter that looks at the clock again find its time used up, and the
  // maximum stops a deadline already past from turning the clock back.
  static void WaitUntil(std::condition_variable &, std::unique_lock<std::mutex> &, uint64_t deadline) {
    heldWhileWaiting.push_back(SSystem::SystemLock->GetLockCount());
    now.store(std::max(now.load(), deadline));
  }
  static constexpr BSLWaitClock kClock = {Now, WaitUntil};
  // Clears the recorded waits but leaves the time where the last test left it. The clock is set
  // for BVSWindow as a whole, not for one window, so the destructor has to take it out again.
  WindowFakeClock() {
    heldWhileWaiting.clear();
    BVSWindow::SetClockForTesting(&kClock);
  }
  ~WindowFakeClock() { BVSWindow::SetClockForTesting(nullptr); }
};

// Member order matters: the window is declared last and so is destroyed first, while the context
// and the fake clock still stand. Locals of a test body are gone even earlier, which is why tests
// take their listeners off the bridge before they return.
struct WindowTest : ::testing::Test {
  WindowTest() { context.runState.store(BVSContextServices::kRunning); }
  ContextDouble context;
  WindowFakeClock clock;
  BVSWindow window;

  // Empties the queue in the order it gives out commands, ending at the first answer other than 0.
  // The zero time-out keeps it from waiting, and the final true takes each entry; with false the
  // first entry would come back for ever.
  std::vector<std::wstring> Drain() {
    std::vector<std::wstring> ids;
    BVSWindow::Command command;
    while (window.WaitCommand(&context, command, 0, true) == 0) ids.push_back(command.fullId);
    return ids;
  }
};

TEST_F(WindowTest, EqualPrioritiesKeepTheirOrderBehindHigherOnes) {
  window.QueueCommand(L"first five", 0, 0, 5, false, false);
  window.QueueCommand(L"second five", 0, 0, 5, false, false);
  // The fourth argument is the priority. Posted last with 7, this command still comes out first,
  // while the two with 5 keep the order they were posted in.
  window.QueueCommand(L"seven", 0, 0, 7, false, false);
  EXPECT_EQ(Drain(), (std::vector<std::wstring>{L"seven", L"first five", L"second five"}));
}

TEST_F(WindowTest, AReplacingPostRemovesOnlyTheFirstOfItsName) {
  window.QueueCommand(L"a", 0, 1, 0, false, false);
  window.QueueCommand(L"a", 0, 2, 0, false, false);
  // The fifth argument asks for replacement. Of the parameters 1 and 2 waiting under this name,
  // the 1 goes and the new 3 joins at the end, leaving 2 and 3.
  window.QueueCommand(L"a", 0, 3, 0, true, false);
  std::vector<int64_t> parameters;
  for (const BVSWindow::Command &command : window.CopyQueue()) parameters.push_back(command.parameter);
  EXPECT_EQ(parameters, (std::vector<int64_t>{2, 3}));
}

// Posted from inside the Window's own mouse handling, a replacing command takes the place of
// the waiting one with its parameter too; from elsewhere, of the first of its name.
TEST_F(WindowTest, APostFromTheWindowsOwnMouseHandlingReplacesItsParameter) {
  // Hands back PostCommand's own answer, so the result of the proxy call below also shows whether
  // the post was accepted.
  struct PostingMoves : MovenaGL::MGLMouseInterface {
    BVSWindow *window = nullptr;
    bool OnMouseMove(MovenaGL::MGLAbstractWindow *, int32_t, int32_t, uint32_t) override {
      return window->PostCommand(L"hover", 0, 2, 0, true);
    }
  } listeners;
  listeners.window = &window;
  // PostCommand refuses an ordinary command while the queue is disabled, so without this neither
  // post below would be taken.
  window.SetQueueEnabled(true);
  BVSWindow::WindowBridge &bridge = *window.GetBridge();
  bridge.SetViewMouseInterface(&listeners);
  bridge.InstallProxies();
  const auto parameters = [&] {
    std::vector<int64_t> out;
    for (const BVSWindow::Command &command : window.CopyQueue()) out.push_back(command.parameter);
    return out;
  };
  window.QueueCommand(L"hover", 0, 1, 0, false, false);
  window.QueueCommand(L"hover", 0, 2, 0, false, false);
  // The waiting parameters are 1 and 2, and the handler posts a 2. Replacement here matches the
  // parameter as well, so the second entry is exchanged and 1, 2 remains; matching by name alone
  // would have removed the 1.
  EXPECT_TRUE(bridge.GetMouseProxy().OnMouseMove(&bridge, 1, 1, 0));
  EXPECT_EQ(parameters(), (std::vector<int64_t>{1, 2}));
  // The same post made outside mouse handling matches by name alone: the entry with 1 is removed
  // and the new 2 added, giving 2, 2.
  EXPECT_TRUE(window.PostCommand(L"hover", 0, 2, 0, true));
  EXPECT_EQ(parameters(), (std::vector<int64_t>{2, 2}));
  // The listeners are local to this test and die before the window does, so the bridge must not
  // keep a pointer to them.
  bridge.SetViewMouseInterface(nullptr);
}

// Both slashes separate, and the last one counts: "menu/file\ID_SAVE" gives "ID_SAVE", while a
// separator at the end gives an empty short id. A null id is queued like any other and has an
// empty short id. Each row takes its command out again, so rows do not see one another's.
TEST_F(WindowTest, TheShortIdIsWhatFollowsTheLastSeparator) {
  const struct {
    const wchar_t *id, *shortId;
  } rows[] = {{L"menu/file\\ID_SAVE", L"ID_SAVE"}, {L"menu/", L""}, {L"plain", L"plain"}, {nullptr, L""}};
  for (const auto &row : rows) {
    window.QueueCommand(row.id, 0, 0, 0, false, false);
    BVSWindow::Command command;
    ASSERT_EQ(window.WaitCommand(&context, command, 0, true), 0);
    EXPECT_EQ(command.shortId, row.shortId) << (row.id != nullptr ? std::wstring(row.id) : L"(null)").size();
  }
}

TEST_F(WindowTest, ADisabledQueueTakesOnlyTheExitFromTheWindowSide) {
  // Lets messages of every priority through, so the capture sees the refusal whatever level it is
  // logged at.
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  LogCapture log;
  window.SetQueueEnabled(false);
  EXPECT_TRUE(window.PostCommand(L"ID_APP_EXIT", 0, 0, 5, false));
  EXPECT_FALSE(window.PostCommand(L"ID_WINDOW_INACTIVE", 0, 0, 0, false));
  EXPECT_FALSE(window.PostCommand(L"PLAIN", 0, 0, 0, false));
  EXPECT_FALSE(window.PostCommand(nullptr, 0, 0, 0, false));
  // The script's own QueueCommand works whatever the queue's state.
  EXPECT_EQ(CallInteger(&window, context, L"QueueCommand", {new BVSString(L"mine")}), 0);
  // The exit command got in although the queue was disabled, and so did the script's own post,
  // which names no priority and comes out after the exit's 5.
  EXPECT_EQ(Drain(), (std::vector<std::wstring>{L"ID_APP_EXIT", L"mine"}));
  const auto refused = std::count_if(log.lines.begin(), log.lines.end(), [](const std::string &line) {
    return line.find("Legacy Window ignored disabled command queue: ") != std::string::npos;
  });
  // Three posts were refused but a single line was logged, the one for ID_WINDOW_INACTIVE. The
  // plain name and the null id are turned away without this message.
  EXPECT_EQ(refused, 1);
  EXPECT_NE(std::find_if(log.lines.begin(), log.lines.end(),
                         [](const std::string &line) {
                           return line.find("Legacy Window ignored disabled command queue: ID_WINDOW_INACTIVE") !=
                                  std::string::npos;
                         }),
            log.lines.end());
}

// Walks through WaitCommand's answers: 0 for a command, 1 for a closed window, 2 for a stopped
// script and 4 for a time-out.
TEST_F(WindowTest, WaitingEndsOnTimeOutCloseAndStopAndKeepsAnUntakenEntry) {
  BVSWindow::Command command;
  // A new window counts as closed, and a wait on an empty closed queue answers 1 at once. The
  // display has to exist for the wait below to run into its time-out.
  window.OnDisplayCreated();
  const uint64_t before = WindowFakeClock::now.load();
  EXPECT_EQ(window.WaitCommand(&context, command, 50, true), 4);
  EXPECT_EQ(WindowFakeClock::now.load() - before, 50'000'000u);
  window.QueueCommand(L"kept", 0, 0, 0, false, false);
  // With false the command is copied out but stays queued, so the next call still finds it.
  ASSERT_EQ(window.WaitCommand(&context, command, 0, false), 0);
  ASSERT_EQ(window.WaitCommand(&context, command, 0, true), 0);
  EXPECT_EQ(command.fullId, L"kept");
  context.runState.store(BVSContextServices::kFinished);
  // A time-out of -1 sets no limit, so it is the stopped script that ends this wait, with the
  // display still open.
  EXPECT_EQ(window.WaitCommand(&context, command, -1, true), 2);
  // The script must be running again, so that the answer 1 below can come from the closed display
  // alone.
  context.runState.store(BVSContextServices::kRunning);
  window.CloseDisplay();
  EXPECT_EQ(window.WaitCommand(&context, command, -1, true), 1);
}

// Real waits, reported. Once the test has begun to let go of the window, a waiter woken from
// its wait lingers (the queue lock given up) until the window is gone, or a while: a window
// that did not wait for it is freed under it.
struct LingeringClock {
  static inline std::atomic<bool> waiting{false}, releasing{false};
  static inline std::mutex mutex;
  static inline std::condition_variable released;
  static inline bool gone = false;
  // The time stands still, so no deadline is ever reached: a wait ends through a change in the
  // window or the script, not through time.
  static uint64_t Now() { return 1'000'000'000; }
  // Reports that the waiter has arrived, then really sleeps for up to 5 ms. Until the release
  // begins it simply returns, and the caller checks its conditions and waits again.
  static void WaitUntil(std::condition_variable &signal, std::unique_lock<std::mutex> &lock, uint64_t) {
    waiting.store(true);
    signal.wait_for(lock, std::chrono::milliseconds(5));
    if (!releasing.load()) return;
    lock.unlock();
    {
      // Uses the clock's own static mutex and condition, which outlive the window. When the window
      // does wait for its waiter, gone cannot be set before the waiter has left, so this runs its
      // full 100 ms for each row.
      std::unique_lock<std::mutex> linger(mutex);
      released.wait_for(linger, std::chrono::milliseconds(100), [] { return gone; });
    }
    // The caller expects to own the queue lock on return. This is the step that touches freed
    // memory if the window has not waited.
    lock.lock();
  }
  static constexpr BSLWaitClock kClock = {Now, WaitUntil};
};

// A script thread waits on a window while another lets go of it: the waiter gets the closed
// answer and the window ends only after it has left.
TEST(WindowRelease, AWaiterOfAWindowLetGoOfMeanwhileGetsTheClosedAnswer) {
  const struct {
    const char *name;
    // Each row makes one wait without a limit and returns its answer, so both ways of waiting go
    // through the same release.
    int32_t (*wait)(BVSWindow &window, ContextDouble &context);
  } rows[] = {
      {"GetCommand",
       [](BVSWindow &window, ContextDouble &context) {
         BVSWindow::Command command;
         return window.WaitCommand(&context, command, -1, true);
       }},
      {"SyncTimePaint",
       [](BVSWindow &window, ContextDouble &context) {
         return static_cast<int32_t>(CallInteger(&window, context, L"SyncTimePaint", {new BVSInteger(-1)}));
       }},
  };
  BVSWindow::SetClockForTesting(&LingeringClock::kClock);
  for (const auto &row : rows) {
    // The clock's state is static, so the row before must not leave its flags behind.
    LingeringClock::waiting.store(false);
    LingeringClock::releasing.store(false);
    LingeringClock::gone = false;
    ContextDouble context;
    context.runState.store(BVSContextServices::kRunning);
    auto *window = new BVSWindow();
    // On a closed window the wait would answer at once without reaching the clock, and the loop
    // below, which spins until a waiter is reported, would never end.
    window->OnDisplayCreated();
    // Starts at -1, which is none of the wait answers seen in these tests, so a waiter that stored
    // nothing cannot pass for one that got 1.
    std::atomic<int32_t> answer{-1};
    std::thread waiter([&] { answer.store(row.wait(*window, context)); });
    while (!LingeringClock::waiting.load()) std::this_thread::yield();
    // Set before the delete, so that a waiter woken by the window's end already finds it and
    // lingers.
    LingeringClock::releasing.store(true);
    // Has to wake the waiter with the closed answer and then hold back until it has left the
    // window.
    delete window;
    {
      std::lock_guard<std::mutex> lock(LingeringClock::mutex);
      // Changed under the mutex the lingering waiter checks it with, so the notification cannot
      // fall between its check and its sleep.
      LingeringClock::gone = true;
    }
    LingeringClock::released.notify_all();
    // The join comes before the answer is read and before the context used by the waiter goes out
    // of scope.
    waiter.join();
    EXPECT_EQ(answer.load(), 1) << row.name;
  }
  BVSWindow::SetClockForTesting(nullptr);
}

TEST_F(WindowTest, FlushingKeepsOnlyPrioritiesAboveTheThreshold) {
  window.QueueCommand(L"ten", 0, 0, 10, false, false);
  window.QueueCommand(L"eleven", 0, 0, 11, false, false);
  // Called without an argument, the threshold is 10 and is itself flushed: priority 10 goes and 11
  // stays.
  EXPECT_EQ(CallInteger(&window, context, L"FlushCommandQueue", {}), 0);
  EXPECT_EQ(Drain(), (std::vector<std::wstring>{L"eleven"}));
}

TEST_F(WindowTest, MembersCheckTheirArgumentsBeforeAnythingChanges) {
  int32_t index = -1;
  // A null result means the name was found and index was filled in; otherwise the text of a
  // failure comes back. InvokeMemberFunction and CallMember report failure the same way.
  ASSERT_EQ(window.ResolveMemberFunction(&context, &index, L"Refresh"), nullptr);
  EXPECT_EQ(index, 2084);
  ASSERT_EQ(window.ResolveMemberFunction(&context, &index, L"CreateDisplay"), nullptr);
  EXPECT_EQ(index, 2048);
  EXPECT_STREQ(CallMember(&window, context, L"CreateDisplay",
                          {new BVSString(L"c"), new BVSInteger(0), new BVSInteger(16385), new BVSInteger(480)}),
               "Invalid Window display dimensions");
  EXPECT_STREQ(CallMember(&window, context, L"CreateWindow",
                          {new BVSString(L"c"), new BVSInteger(0), new BVSInteger(480)}),
               "Invalid Window dimensions");
  // Both creations were refused over their sizes before the window was touched, so it is still
  // closed.
  EXPECT_TRUE(window.IsClosed());
  // The message says that the number of arguments does not match.
  EXPECT_STREQ(CallMember(&window, context, L"SetOptionalFuncFlag", {}), "関数の引数の数が一致しません。");
  ObjectList none;
  // One past the index of Refresh there is no member, and the call fails with a text instead of
  // reaching past the table.
  EXPECT_STREQ(window.InvokeMemberFunction(&context, 2085, none), "Invalid Window method index");
  EXPECT_EQ(CallInteger(&window, context, L"Refresh", {}), 1);  // no display
  // Without its argument this member answers -1 as an ordinary result, unlike SetOptionalFuncFlag
  // above, which fails.
  EXPECT_EQ(CallInteger(&window, context, L"SetChangeDisplayModeFlag", {}), -1);
  EXPECT_EQ(CallInteger(&window, context, L"SetChangeDisplayModeFlag", {new BVSInteger(0)}), 0);
  EXPECT_NE(CallMember(&window, context, L"GetDisplaySize", {}), nullptr);  // a failure, not a zero size
  EXPECT_STREQ(CallMember(&window, context, L"SetLayeredWindow", {}),
               "Android Window cannot become a desktop layered window");
}

TEST_F(WindowTest, TwoFreezesNeedTwoUnfreezesAndAThirdFails) {
  MovenaGL::MGLGenericWindow *native = window.GetBridge();
  EXPECT_EQ(CallInteger(&window, context, L"FreezePaint", {}), 0);
  EXPECT_EQ(CallInteger(&window, context, L"FreezePaint", {}), 0);
  // PaintHook tells whether the window may paint. Freezes are counted: two calls make 2, the first
  // unfreeze leaves 1 and painting stays off, the second reaches 0 and painting resumes. One more
  // has nothing to undo and fails.
  EXPECT_FALSE(BVSWindow::PaintHook(native));
  EXPECT_EQ(CallInteger(&window, context, L"UnfreezePaint", {}), 0);
  EXPECT_FALSE(BVSWindow::PaintHook(native));
  EXPECT_EQ(CallInteger(&window, context, L"UnfreezePaint", {}), 0);
  EXPECT_TRUE(BVSWindow::PaintHook(native));
  EXPECT_STREQ(CallMember(&window, context, L"UnfreezePaint", {}), "UnfreezePaint without matching FreezePaint");
}

TEST_F(WindowTest, WithSyncPaintEachFrameWaits100MsWithTheSystemLockLetGo) {
  BVSWindow::WindowBridge &bridge = *window.GetBridge();
  // Closed, synchronous paint answers at once.
  bridge.BeginClosing();
  // The -1 would wait without limit, so an answer at all shows that closing is checked before any
  // waiting.
  EXPECT_EQ(bridge.SyncTimePaint(&context, -1), 1);
  bridge.EndClosing();
  context.runState.store(BVSContextServices::kFinished);
  EXPECT_EQ(bridge.SyncTimePaint(&context, -1), 2) << "the script stopped";
  context.runState.store(BVSContextServices::kRunning);
  EXPECT_EQ(bridge.SyncTimePaint(&context, 0), 4);  // turns synchronous paint on
  // Locked twice so that the test can tell a full release from a single unlock: the depth must
  // read 0 during the wait and 2 again after the frame.
  SSystem::SystemLock->Lock(-1);
  SSystem::SystemLock->Lock(-1);
  for (int frame = 0; frame < 2; ++frame) {
    WindowFakeClock::heldWhileWaiting.clear();
    const uint64_t before = WindowFakeClock::now.load();
    bridge.PrepareFrame();
    EXPECT_EQ(WindowFakeClock::now.load() - before, 100'000'000u) << frame;
    // A single entry means one wait per frame, and its 0 means that no level of the system lock
    // was held meanwhile. Otherwise a script thread needing that lock could not run while the
    // frame waits for it.
    EXPECT_EQ(WindowFakeClock::heldWhileWaiting, (std::vector<int32_t>{0})) << frame;
    EXPECT_EQ(SSystem::SystemLock->GetLockCount(), 2) << frame;
  }
  SSystem::SystemLock->Unlock();
  SSystem::SystemLock->Unlock();
  // A snapshot's frame, read back inside the frame, neither waits nor counts.
  bridge.SetSnapshotting(true);
  uint64_t before = WindowFakeClock::now.load();
  bridge.PrepareFrame();
  EXPECT_EQ(WindowFakeClock::now.load(), before);
  // Still the two frames of the loop above; the snapshot's frame was not added.
  EXPECT_EQ(bridge.GetFrameCount(), 2u);
  bridge.SetSnapshotting(false);
  bridge.AsyncTimePaint();
  before = WindowFakeClock::now.load();
  bridge.PrepareFrame();
  EXPECT_EQ(WindowFakeClock::now.load(), before);
  // Asynchronous painting drops the wait but goes on counting frames.
  EXPECT_EQ(bridge.GetFrameCount(), 3u);
}

// A key interface standing for the window's own listeners.
struct RecordingKeys : MovenaGL::MGLKeyInterface {
  bool OnKeyDown(MovenaGL::MGLAbstractWindow *, uint32_t key, uint32_t) override {
    seen.push_back(key);
    // False by default, which leaves the key to whoever comes next.
    return handles;
  }
  std::vector<uint32_t> seen;
  bool handles = false;
};

TEST_F(WindowTest, AFilterAheadOfTheListenersHidesTheKeysItConsumes) {
  BVSWindow::WindowBridge &bridge = *window.GetBridge();
  RecordingKeys listeners;
  bridge.SetKeyInterface(&listeners);
  bridge.InstallProxies();
  BVSInputFilter filter;
  BVSInputFilter::KeyEvent a, b;
  a.device = b.device = BVSInputFilter::kKeyboard;
  a.key = 'A';
  b.key = 'B';
  ASSERT_EQ(filter.SetKeyAssign(a, b), 0);
  // The second argument sets the place: false puts the filter ahead of the listeners, true behind
  // them.
  filter.Open(&window, false);
  ASSERT_EQ(window.GetInputFilter(), &filter);
  EXPECT_TRUE(bridge.GetKeyProxy().OnKeyDown(&bridge, 'A', 0));
  // C has no assignment, so the filter passes it on. The listeners record it and leave it too, and
  // the proxy answers false.
  EXPECT_FALSE(bridge.GetKeyProxy().OnKeyDown(&bridge, 'C', 0));
  EXPECT_EQ(listeners.seen, (std::vector<uint32_t>{'C'}));
  // Behind the listeners, the filter sees only what they leave.
  listeners.seen.clear();
  // Opening again on the same window moves the filter without a Close in between. Now the
  // listeners record A first, and the answer is true because the filter takes what they left.
  filter.Open(&window, true);
  EXPECT_TRUE(bridge.GetKeyProxy().OnKeyDown(&bridge, 'A', 0));
  EXPECT_EQ(listeners.seen, (std::vector<uint32_t>{'A'}));
  filter.Close();
  EXPECT_EQ(window.GetInputFilter(), nullptr);
  bridge.SetKeyInterface(nullptr);
}

// The pointer record keeps the window's cursor position for its primary pointer: moves and
// presses of the mouse (pointer 0) move it, another finger's events do not.
TEST_F(WindowTest, ThePrimaryPointerMovesTheWindowsCursorPosition) {
  BVSWindow::WindowBridge &bridge = *window.GetBridge();
  bridge.InstallProxies();
  ASSERT_EQ(bridge.GetPrimaryPointer(), 0);
  BVSWindow::WindowBridge::MouseProxy &mouse = bridge.GetMouseProxy();
  // The rows run in order on one window, so the other finger's row expects the 31, 41 left by the
  // press before it. The release at -5, 7 is kept as it is; a position outside the window is not
  // clamped.
  const struct {
    const char *name;
    int kind;  // 0 move, 1 press, 2 release
    int32_t x, y;
    uint32_t flags;
    double wantX, wantY;
  } rows[] = {
      {"mouse move", 0, 30, 40, 0, 30, 40},
      {"right press", 1, 31, 41, 0x10000, 31, 41},
      {"another finger", 0, 90, 90, 0x01000007, 31, 41},
      {"mouse release", 2, -5, 7, 0, -5, 7},
  };
  for (const auto &row : rows) {
    if (row.kind == 0) mouse.OnMouseMove(&bridge, row.x, row.y, row.flags);
    if (row.kind == 1) mouse.OnButtonDown(&bridge, row.x, row.y, row.flags);
    if (row.kind == 2) mouse.OnButtonUp(&bridge, row.x, row.y, row.flags);
    const MovenaGL::WindowVector at = bridge.GetPointerPosition();
    EXPECT_EQ(at.x, row.wantX) << row.name;
    EXPECT_EQ(at.y, row.wantY) << row.name;
  }
}

// A mouse interface standing for the window's own listeners: the moves it is given.
struct RecordingMoves : MovenaGL::MGLMouseInterface {
  bool OnMouseMove(MovenaGL::MGLAbstractWindow *, int32_t x, int32_t y, uint32_t flags) override {
    moves.push_back({x, y, flags});
    // Leaves each move unhandled, so recording does not change what happens to it afterwards.
    return false;
  }
  struct Move {
    int32_t x, y;
    uint32_t flags;
    bool operator==(const Move &) const = default;
  };
  std::vector<Move> moves;
};

// "CallMouseMove" replays the recorded pointer: nothing before the first event; the first of
// several told-apart pointers keeps the record; its release, or the pointer leaving, ends it.
TEST_F(WindowTest, TheReplayedMoveFollowsTheRecordedPointer) {
  BVSWindow::WindowBridge &bridge = *window.GetBridge();
  RecordingMoves listeners;
  bridge.SetViewMouseInterface(&listeners);
  bridge.InstallProxies();
  BVSWindow::WindowBridge::MouseProxy &mouse = bridge.GetMouseProxy();
  using Move = RecordingMoves::Move;
  const auto replayed = [&]() -> std::vector<Move> {
    // Live events reach these listeners too, so the list is emptied first and then holds just what
    // the replay delivers.
    listeners.moves.clear();
    EXPECT_EQ(CallInteger(&window, context, L"CallMouseMove", {}), 0);
    return listeners.moves;
  };
  EXPECT_EQ(replayed(), std::vector<Move>{}) << "before any event";
  mouse.OnMouseMove(&bridge, 10, 11, 0x01000001);
  mouse.OnMouseMove(&bridge, 50, 51, 0x01000002);  // a second finger
  // The second finger at 50, 51 did not displace the first. Replaying does not use up the record
  // either: the same move comes back again below.
  EXPECT_EQ(replayed(), (std::vector<Move>{{10, 11, 0x01000001}}));
  mouse.OnButtonUp(&bridge, 50, 51, 0x01000002);
  EXPECT_EQ(replayed(), (std::vector<Move>{{10, 11, 0x01000001}})) << "the other finger's release";
  // A release ends the record instead of moving it to 12, 13, so nothing is replayed until the
  // next event starts a new one.
  mouse.OnButtonUp(&bridge, 12, 13, 0x01000001);
  EXPECT_EQ(replayed(), std::vector<Move>{}) << "the recorded finger's release";
  mouse.OnMouseMove(&bridge, 30, 31, 0);
  EXPECT_EQ(replayed(), (std::vector<Move>{{30, 31, 0}}));
  mouse.OnMouseLeave(&bridge, 0);
  EXPECT_EQ(replayed(), std::vector<Move>{}) << "after the pointer left";
  bridge.SetViewMouseInterface(nullptr);
}

// Mouse buttons reach the filter by their Windows codes (the middle button is 4), a double click
// as a press; behind the listeners the filter takes the wheel they leave; losing the focus
// forgets the modifiers held.
TEST_F(WindowTest, MouseButtonsWheelAndFocusThroughTheFilter) {
  struct RecordingButtons : MovenaGL::MGLMouseInterface {
    bool OnButtonDown(MovenaGL::MGLAbstractWindow *, int32_t, int32_t, uint32_t flags) override {
      seen.push_back(flags);
      return false;
    }
    std::vector<uint32_t> seen;
  } listeners;
  RecordingKeys keys;
  BVSWindow::WindowBridge &bridge = *window.GetBridge();
  bridge.SetViewMouseInterface(&listeners);
  bridge.SetKeyInterface(&keys);
  bridge.InstallProxies();
  // A failed ASSERT inside this lambda leaves the lambda, not the test.
  const auto assign = [](BVSInputFilter &filter, int32_t device, int32_t key, const wchar_t *command) {
    BVSInputFilter::KeyEvent in, out;
    in.device = device;
    in.key = key;
    out.device = BVSInputFilter::kCommand;
    out.command = command;
    ASSERT_EQ(filter.SetKeyAssign(in, out), 0);
  };
  BVSInputFilter filter;
  {
    EDescription document;
    auto *element = new EDescription();
    element->GetTag() = EWideString(L"filter");
    element->SetAttrString(L"flags", L"context_key");  // keys carry the modifiers held
    document.AppendChild(element);
    ASSERT_EQ(filter.ApplyDescription(document), 0);
  }
  // Windows numbers the left button 1, the middle 4 and the first extra button 5, so these codes
  // differ from the button indexes carried in the event flags, where the same three are 0, 2 and
  // 3.
  assign(filter, BVSInputFilter::kMouse, 4, L"middle");
  assign(filter, BVSInputFilter::kMouse, 1, L"left");
  assign(filter, BVSInputFilter::kMouse, 5, L"fourth");
  assign(filter, BVSInputFilter::kKeyboard, 'A', L"plain A");
  filter.Open(&window, false);
  BVSWindow::WindowBridge::MouseProxy &mouse = bridge.GetMouseProxy();
  EXPECT_TRUE(mouse.OnButtonDown(&bridge, 1, 1, 0x20000));  // button index 2: the middle one
  EXPECT_TRUE(mouse.OnButtonDblClk(&bridge, 1, 1, 0));
  EXPECT_TRUE(mouse.OnButtonDown(&bridge, 1, 1, 0x30000));  // button index 3: code 5
  // The filter stands ahead and took all three presses, so none got through to the listeners.
  EXPECT_TRUE(listeners.seen.empty());
  EXPECT_EQ(Drain(), (std::vector<std::wstring>{L"middle", L"left", L"fourth"}));

  bridge.GetKeyProxy().OnKeyDown(&bridge, 16, 0);  // shift held
  // If the shift were still remembered, the A below would arrive as shift with A and miss the
  // assignment made for A alone.
  bridge.GetKeyProxy().OnKillFocus(&bridge);
  EXPECT_TRUE(bridge.GetKeyProxy().OnKeyDown(&bridge, 'A', 0)) << "A without the shift that was let go";
  EXPECT_EQ(Drain(), (std::vector<std::wstring>{L"plain A"}));

  filter.Open(&window, true);
  EXPECT_TRUE(mouse.OnButtonDown(&bridge, 1, 1, 0)) << "the press the listeners left";
  EXPECT_EQ(listeners.seen, (std::vector<uint32_t>{0}));
  EXPECT_EQ(Drain(), (std::vector<std::wstring>{L"left"}));
  // No assignment names the wheel, yet the open filter answers true for it; after Close the same
  // event is left by everyone.
  EXPECT_TRUE(mouse.OnMouseWheel(&bridge, -120, 1, 1, 0)) << "the wheel the listeners left";
  filter.Close();
  EXPECT_FALSE(mouse.OnMouseWheel(&bridge, -120, 1, 1, 0)) << "nobody took it";
  bridge.SetViewMouseInterface(nullptr);
  bridge.SetKeyInterface(nullptr);
}

// A listener that closes the filter behind it, or ends it, while it handles the event: what
// the listener left goes to no filter, not to the one closed or gone (the sanitizer build sees
// no use after free).
TEST_F(WindowTest, AFilterTheListenersCloseIsNotOfferedTheEventAfterThem) {
  struct Ending : MovenaGL::MGLMouseInterface, MovenaGL::MGLKeyInterface {
    // Runs in the middle of an event, while the proxy still has the filter to come. Returning
    // false says the event was left, which is exactly when the proxy would go on to the filter
    // behind.
    bool End() {
      if (deletes) {
        delete filter;
      } else {
        filter->Close();
        // A closed filter is kept here and deleted by the test once the event is over, so this
        // case covers closing apart from destruction.
        closed = filter;
      }
      filter = nullptr;
      return false;
    }
    bool OnMouseMove(MovenaGL::MGLAbstractWindow *, int32_t, int32_t, uint32_t) override { return End(); }
    bool OnMouseWheel(MovenaGL::MGLAbstractWindow *, int32_t, int32_t, int32_t, uint32_t) override { return End(); }
    bool OnButtonDown(MovenaGL::MGLAbstractWindow *, int32_t, int32_t, uint32_t) override { return End(); }
    bool OnKeyDown(MovenaGL::MGLAbstractWindow *, uint32_t, uint32_t) override { return End(); }
    BVSInputFilter *filter = nullptr;
    BVSInputFilter *closed = nullptr;
    bool deletes = false;
  } listeners;
  BVSWindow::WindowBridge &bridge = *window.GetBridge();
  bridge.SetViewMouseInterface(&listeners);
  bridge.SetKeyInterface(&listeners);
  bridge.InstallProxies();
  const struct {
    const char *name;
    bool (*deliver)(BVSWindow::WindowBridge &bridge);
  } rows[] = {
      {"move", [](BVSWindow::WindowBridge &b) { return b.GetMouseProxy().OnMouseMove(&b, 3, 4, 0); }},
      {"wheel", [](BVSWindow::WindowBridge &b) { return b.GetMouseProxy().OnMouseWheel(&b, -120, 3, 4, 0); }},
      {"press", [](BVSWindow::WindowBridge &b) { return b.GetMouseProxy().OnButtonDown(&b, 3, 4, 0); }},
      {"key", [](BVSWindow::WindowBridge &b) { return b.GetKeyProxy().OnKeyDown(&b, 'A', 0); }},
  };
  for (bool deletes : {false, true}) {
    for (const auto &row : rows) {
      listeners.deletes = deletes;
      listeners.filter = new BVSInputFilter();
      BVSInputFilter::KeyEvent in, out;
      out.device = BVSInputFilter::kCommand;
      out.command = L"taken";
      // Both the key and the left button lead to "taken", so a press or key offered to the filter
      // after all would leave that command in the queue, which has to be empty at the end.
      for (auto [device, key] : {std::pair{BVSInputFilter::kKeyboard, int32_t{'A'}}, std::pair{BVSInputFilter::kMouse, 1}}) {
        in.device = device;
        in.key = key;
        ASSERT_EQ(listeners.filter->SetKeyAssign(in, out), 0);
      }
      listeners.filter->Open(&window, true);
      EXPECT_FALSE(row.deliver(bridge)) << row.name << (deletes ? " (ended)" : " (closed)");
      // The window must drop its pointer in both cases, also when the filter is deleted without
      // having been closed.
      EXPECT_EQ(window.GetInputFilter(), nullptr) << row.name;
      // Null in the rounds where the listener deleted the filter itself, and deleting null does
      // nothing.
      delete listeners.closed;
      listeners.closed = nullptr;
    }
  }
  EXPECT_EQ(Drain(), std::vector<std::wstring>{});
  bridge.SetViewMouseInterface(nullptr);
  bridge.SetKeyInterface(nullptr);
}

TEST_F(WindowTest, TheFilterFindsTheWindowThroughTheInstalledResolver) {
  // Installs the resolver that lets the filter turn a script object into a window without knowing
  // the Window type.
  BVSScriptObjects::InstallWindowObjects();
  const InputFilterWindowResolver resolve = BVSInputFilter::GetWindowResolver();
  ASSERT_NE(resolve, nullptr);
  // The cast matters: a base class part may lie at another address than the whole object, so the
  // resolver has to return the converted pointer.
  EXPECT_EQ(resolve(&window), static_cast<InputFilterWindow *>(&window));
  BVSInteger notAWindow(1);
  // A script object of another type gives null instead of being taken for a window.
  EXPECT_EQ(resolve(&notAWindow), nullptr);
  EXPECT_STREQ(window.Serialize(nullptr, &context), "Window execution-context serialization has not been ported");
}

}  // namespace
