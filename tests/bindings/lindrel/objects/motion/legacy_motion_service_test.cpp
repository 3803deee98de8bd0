// The motion service: one per environment, project use counts, the GL binding kept once, and
// the hand-over to the main thread with its lock rules.
#include <atomic>
#include <cstring>
#include <memory>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "bindings/lindrel/objects/motion/legacy_motion_service.h"
#include "motion_rig.h"
#include "sdl3/internal/sdl_main_thread.h"
#include "system/thread/system_locks.h"
#include "tests/system/log_capture.h"

namespace {

using BVSMotionObjects::MotionRetryHooks;

class MotionService : public motionrig::MotionTest {};

// Callers pass the addresses of plain local variables, so the two pointers serve as identities to
// compare, not as a real window or context.
BVSSpriteObjects::LegacyMotionGLParent Parent(void *window, void *context) {
  BVSSpriteObjects::LegacyMotionGLParent parent;
  parent.window = window;
  parent.context = context;
  parent.majorVersion = 3;
  return parent;
}

// Reads the project count from the runtime itself, by way of Call so that the query runs on the
// main thread; UseCountForTesting gives the service's own count for one id instead.
uint32_t Projects(LegacyMotionService &service) {
  return service.Call([](KestrinMotionRuntime *runtime) {
    KestrinMotionStats stats{};
    kestrin_motion_get_stats(runtime, &stats);
    return stats.projects;
  });
}

TEST_F(MotionService, OneServicePerEnvironmentWhileItHasHolders) {
  auto first = LegacyMotionService::Acquire(environment);
  // The pointer returned here is a temporary that dies with the statement, so "first" stays the
  // only holder.
  EXPECT_EQ(LegacyMotionService::Acquire(environment), first);
  BVSEnvironment other;
  try {
    LegacyMotionService::Acquire(other);
    ADD_FAILURE() << "a second environment got a service";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "Motion owner belongs to another game environment");
  }
  // This ends the service, since no other holder is left. Without it the next Acquire would throw
  // as the one above did.
  first.reset();
  auto second = LegacyMotionService::Acquire(other);
  EXPECT_EQ(second->GetOwnerEnvironment(), &other);
}

// A service whose runtime cannot be made cannot go on: besides the error its Acquire raises, it
// sets the fatal flag and text the host ends the game with; the first text stays, and a new
// key setting (the next game's start) clears both.
TEST_F(MotionService, ARuntimeThatCannotBeMadeIsFatalWithTheFirstText) {
  // Clears a fatal flag that an earlier test in the same process may have left, so that the check
  // for false below starts from a known state.
  BVSMotionObjects::SetMotionPsbKey(nullptr);
  char error[LegacyMotionService::kErrorSize] = {};
  // The blocker is made directly, without a service, and takes the one runtime place of the
  // process. Acquire then passes its environment check and fails at making its own runtime.
  KestrinMotionRuntime *blocker = kestrin_motion_create_runtime(error, sizeof error);
  ASSERT_NE(blocker, nullptr) << error;
  EXPECT_FALSE(BVSMotionObjects::MotionFatal());
  EXPECT_THROW(LegacyMotionService::Acquire(environment), std::runtime_error);
  EXPECT_TRUE(BVSMotionObjects::MotionFatal());
  EXPECT_EQ(BVSMotionObjects::MotionFatalText(), "a motion runtime already owns process-wide RXS/RXB state");
  // A second report while the flag is set must not replace the text: the first failure is the one
  // that explains the end of the game.
  BVSMotionObjects::ReportMotionFatal("a later failure");
  EXPECT_EQ(BVSMotionObjects::MotionFatalText(), "a motion runtime already owns process-wide RXS/RXB state");
  // The blocker has to go before the next Acquire, which would otherwise fail for the same reason
  // and set the flag again.
  EXPECT_EQ(kestrin_motion_destroy_runtime(blocker, error, sizeof error), 1) << error;
  // A service that is refused only for another environment is no fault of the service.
  BVSMotionObjects::SetMotionPsbKey(nullptr);
  auto first = LegacyMotionService::Acquire(environment);
  BVSEnvironment other;
  EXPECT_THROW(LegacyMotionService::Acquire(other), std::runtime_error);
  EXPECT_FALSE(BVSMotionObjects::MotionFatal());
  EXPECT_EQ(BVSMotionObjects::MotionFatalText(), "");
}

// The use count goes 1 and 2 with the two loads and 3 with Retain, then 2, 1 and 0 with the three
// unloads. The runtime drops its project only at the last step.
TEST_F(MotionService, ProjectsAreCountedAndUnloadedWithTheLastUse) {
  auto service = LegacyMotionService::Acquire(environment);
  int window, context;
  ASSERT_TRUE(service->InitializeGLES(Parent(&window, &context)));
  // Widens the path char by char, which is right only while the path is plain ASCII.
  const std::wstring path(motionrig::kProjectPath, motionrig::kProjectPath + std::strlen(motionrig::kProjectPath));
  const uint64_t id = service->Load(path.c_str());
  ASSERT_NE(id, 0u) << service->LastError();
  EXPECT_EQ(service->Load(path.c_str()), id);
  EXPECT_EQ(service->UseCountForTesting(id), 2);
  EXPECT_TRUE(service->Retain(id));
  // Just one project is loaded, so id + 1 names none. Retain and Unload both refuse it and leave
  // the count of the real id at 3.
  EXPECT_FALSE(service->Retain(id + 1));
  EXPECT_EQ(service->Unload(id + 1), 0);
  EXPECT_EQ(service->Unload(id), 1);
  EXPECT_EQ(service->Unload(id), 1);
  EXPECT_EQ(Projects(*service), 1u) << "still used once";
  EXPECT_EQ(service->Unload(id), 1);
  EXPECT_EQ(Projects(*service), 0u);
  EXPECT_EQ(service->UseCountForTesting(id), 0);

  ruxal_test::LogCapture log;
  EXPECT_EQ(service->Load(L"$(CURRENT)/motion/missing.psb"), 0u);
  bool logged = false;
  for (const auto &text : log.Texts()) logged = logged || text.find("Motion project: ") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(MotionService, GlParentIsBoundOnceAndCompared) {
  auto service = LegacyMotionService::Acquire(environment);
  // 15 is the four low bits. Binding a GL parent adds the bit of value 16, which gives the 31
  // expected further down.
  EXPECT_EQ(service->Capabilities(), 15u);
  int window, context, otherContext;
  ruxal_test::LogCapture log;
  // A refused parent must not use up the single binding: the complete parent passed below is still
  // accepted.
  EXPECT_FALSE(service->InitializeGLES(Parent(&window, nullptr)));
  bool logged = false;
  for (const auto &text : log.Texts()) {
    logged = logged || text.find("Motion initialize GLES: Supply a live SDL window and shared parent context") != std::string::npos;
  }
  EXPECT_TRUE(logged);
  ASSERT_TRUE(service->InitializeGLES(Parent(&window, &context)));
  EXPECT_EQ(service->Capabilities(), 31u);
  EXPECT_TRUE(service->InitializeGLES(Parent(&window, &context))) << "the same parent: no second binding";
  // This call changes only the context and the next one only the window, so each half of the
  // comparison is tested alone.
  EXPECT_FALSE(service->InitializeGLES(Parent(&window, &otherContext)));
  EXPECT_FALSE(service->InitializeGLES(Parent(&context, &context)));
}

TEST_F(MotionService, ScriptThreadCallsRunOnTheMainThreadAndGetTheirLockBack) {
  auto service = LegacyMotionService::Acquire(environment);
  const auto mainThread = std::this_thread::get_id();
  std::thread::id ranOn;
  // Starts at -1, a value no lock depth has, so a lambda that never ran cannot pass for a restored
  // lock.
  int32_t depthAfter = -1;
  OnScriptThread([&] {
    // The lock is taken twice on purpose. A hand-over that gave back a single level would leave a
    // depth of 1 after the call, not 2.
    SSystem::SystemLock->Wait(-1);
    SSystem::SystemLock->Wait(-1);
    service->Call([&](KestrinMotionRuntime *runtime) {
      ranOn = std::this_thread::get_id();
      return kestrin_motion_get_stats(runtime, nullptr);
    });
    // The depth must be read before the two unlocks, while this thread should still own both
    // levels.
    depthAfter = SSystem::SystemLock->GetLockCount();
    SSystem::SystemLock->Unlock();
    SSystem::SystemLock->Unlock();
  });
  EXPECT_EQ(ranOn, mainThread);
  EXPECT_EQ(depthAfter, 2);
  // An error of the operation comes back on the calling thread.
  std::string error;
  OnScriptThread([&] {
    try {
      service->Call([](KestrinMotionRuntime *) -> int { throw std::runtime_error("from the main thread"); });
    } catch (const std::runtime_error &e) {
      error = e.what();
    }
  });
  EXPECT_EQ(error, "from the main thread");
}

// Another thread holding the system lock for the object's life.
class LockHolder {
 public:
  // Returns only once the thread has the lock, so a test can count on the lock being taken as soon
  // as the object exists.
  LockHolder()
      : thread_([this] {
          SSystem::SystemLock->Wait(-1);
          held_ = true;
          while (!release_) std::this_thread::yield();
          SSystem::SystemLock->Unlock();
        }) {
    while (!held_) std::this_thread::yield();
  }
  // Joins after asking for the release, so the lock is free again when the destructor returns.
  ~LockHolder() {
    release_ = true;
    thread_.join();
  }

 private:
  // The flags must stay declared before thread_: members are initialised in this order, and the
  // thread reads both flags as soon as it starts.
  std::atomic<bool> held_{false}, release_{false};
  std::thread thread_;
};

// These two are at namespace scope so that the retry hooks can reach them without a capture. Each
// phase of the test resets what it uses.
std::atomic<int> g_pauses{0};
std::atomic<int64_t> g_fake_seconds{0};

TEST_F(MotionService, ALockHeldElsewhereDelaysThenFailsInBoundedTime) {
  auto service = LegacyMotionService::Acquire(environment);
  auto holder = std::make_unique<LockHolder>();

  // Real clock: the call completes once the holder lets go.
  g_pauses = 0;
  // The null first hook keeps the real clock; only the pause is replaced, by a counter. The hooks
  // in force before are kept and put back at the end of the test.
  auto previous = BVSMotionObjects::SetMotionRetryHooksForTesting(
      MotionRetryHooks{nullptr, [] { ++g_pauses; }});
  std::atomic<bool> done{false};
  uint32_t caps = 0;
  // A plain thread, because the test must go on here to watch the pauses and free the lock while
  // the call is still waiting.
  std::thread script([&] {
    caps = service->Capabilities();
    done = true;
  });
  // Three pauses show that the call has met the held lock and is retrying, so the check that it is
  // not done means something.
  PumpUntil([&] { return g_pauses.load() >= 3; });
  EXPECT_FALSE(done.load());
  holder.reset();
  PumpUntil([&] { return done.load(); });
  script.join();
  EXPECT_EQ(caps, 15u);

  // A fake clock that moves a second an attempt: the call gives up after five seconds.
  holder = std::make_unique<LockHolder>();
  // Each reading of the fake clock returns the next whole second: 0, 1, 2 and so on. Five seconds
  // pass within a few attempts and no real time is spent, hence the bound of 5 on the pauses.
  g_pauses = 0;
  g_fake_seconds = 0;
  BVSMotionObjects::SetMotionRetryHooksForTesting(MotionRetryHooks{
      [] { return std::chrono::steady_clock::time_point(std::chrono::seconds(g_fake_seconds++)); },
      [] { ++g_pauses; }});
  std::string error;
  OnScriptThread([&] {
    try {
      service->Capabilities();
    } catch (const std::runtime_error &e) {
      error = e.what();
    }
  });
  holder.reset();
  BVSMotionObjects::SetMotionRetryHooksForTesting(previous);
  EXPECT_EQ(error, BVSMotionObjects::kMotionHandOverBusy);
  EXPECT_LE(g_pauses.load(), 5);
}

TEST_F(MotionService, CanceledQueueGivesSDLsText) {
  auto service = LegacyMotionService::Acquire(environment);
  sdl3::CancelMainThreadCallbacks();
  std::string error;
  // The thread is joined without pumping the queue, which works only because a canceled queue
  // turns the call away at once. The catch must be inside the lambda, as an exception that leaves
  // a thread function ends the process.
  std::thread([&] {
    try {
      service->Capabilities();
    } catch (const std::runtime_error &e) {
      error = e.what();
    }
  }).join();
  // Opens the queue again before the service goes out of scope, so later hand-overs and later
  // tests can use it.
  sdl3::AcceptMainThreadCallbacks();
  EXPECT_EQ(error, "Callback canceled");
}

TEST_F(MotionService, LastHolderOffTheMainThreadDestroysTheRuntimeThere) {
  auto service = LegacyMotionService::Acquire(environment);
  // This is the only holder, so the service ends on the script thread while its runtime has to be
  // destroyed on the main one.
  OnScriptThread([&] { service.reset(); });
  // The runtime is gone: a new service can make its own.
  auto again = LegacyMotionService::Acquire(environment);
  EXPECT_EQ(again->Capabilities(), 15u);
}

}  // namespace
