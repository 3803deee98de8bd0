// A script's wait for an item's instancing lock or a mesh buffer's lock ends at the runner's
// deadline, also when the holder outlives the stop: here an engine thread of the test holds the
// lock through the engine object's own section, so only a wait that sees the stop can end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/package/engine_package_directory.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/system_locks.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"
#include "tests/sorvath/stdlib/script_run.h"
#include "tests/support/stop_margin.h"

namespace sorvath_scene_test {
namespace {

constexpr int64_t kTimeoutMs = 150;
// How long the engine thread holds at most: a wait blind to the stop ends this late.
const std::string kHoldMs = std::to_string(kTimeoutMs + RuxalTest::kStarvedStopMarginMs + 3000);

SSystem::SCriticalSection *LockOfProbeItem(const std::string &path) {
  auto *object = static_cast<BSLObject *>(ProbeItem(path));
  if (auto *mesh = BSLCast<MovenaGL::S3DMeshBufferItemSerializer>(object)) return &mesh->GetBufferLock();
  if (auto *multi = BSLCast<MovenaGL::S3DMultiModelSerializer>(object)) return &multi->GetInstancingRecord()->lock;
  return nullptr;
}

// The lock held by a thread of the engine's own, from when the script asks until let go or
// the milliseconds have passed. When they pass, it first looks whether the other lock is free
// meanwhile (a waiter must not keep the item's lock while it waits for the record's).
class EngineThreadHold {
 public:
  void Take(SSystem::SCriticalSection &section, SSystem::SCriticalSection *other, int64_t holdMs) {
    otherFree_ = false;
    std::promise<void> taken;
    std::future<void> wait = taken.get_future();
    thread_ = std::thread([this, &section, other, holdMs, taken = std::move(taken)]() mutable {
      section.Lock();
      taken.set_value();
      std::unique_lock<std::mutex> lock(mutex_);
      const bool timedOut = !cv_.wait_for(lock, std::chrono::milliseconds(holdMs), [this] { return letGo_; });
      if (timedOut && other != nullptr && other->TryLock(100)) {
        other->Unlock();
        otherFree_ = true;
      }
      section.Unlock();
    });
    wait.wait();
  }
  void LetGo() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      letGo_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    letGo_ = false;
  }
  // After LetGo.
  bool OtherWasFree() const { return otherFree_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool letGo_ = false;
  bool otherFree_ = false;
  std::thread thread_;
};

EngineThreadHold &Holder() {
  static EngineThreadHold hold;
  return hold;
}

void HoldElsewhere(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  const std::string path = ProbeText(args);
  const auto holdMs = static_cast<int64_t>(args.NextInteger());
  auto *multi = BSLCast<MovenaGL::S3DMultiModelSerializer>(static_cast<BSLObject *>(ProbeItem(path)));
  SSystem::SCriticalSection *other = multi != nullptr ? &multi->GetSerializerLock() : nullptr;
  if (SSystem::SCriticalSection *section = LockOfProbeItem(path)) Holder().Take(*section, other, holdMs);
}

// Whether a thread that holds nothing takes the section within the milliseconds.
bool FreeElsewhere(SSystem::SCriticalSection &section, int64_t ms = 5000) {
  return std::async(std::launch::async, [&section, ms] {
           if (!section.TryLock(ms)) return false;
           section.Unlock();
           return true;
         }).get();
}

// LockProbe.freeNow(path): whether another thread could take the item's lock at once.
void FreeNow(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  SSystem::SCriticalSection *section = LockOfProbeItem(ProbeText(args));
  context.SetResultBoolean(section != nullptr && FreeElsewhere(*section, 0));
}

// The frame's update in small: on an engine thread, the scene lock first, then the item's locks
// (the serializer lock before the record's, as the instancing collection takes them), each
// waited for at most kUpdateWaitMs. Whether it had them all comes back from updated(), the
// static instances it met then from seenInstances().
constexpr int64_t kUpdateWaitMs = 3000;

class UpdateStandIn {
 public:
  void Start(const std::string &path) {
    std::vector<SSystem::SCriticalSection *> locks;
    auto *object = static_cast<BSLObject *>(ProbeItem(path));
    MovenaGL::S3DItemInstancingSerializer *record = nullptr;
    if (auto *multi = BSLCast<MovenaGL::S3DMultiModelSerializer>(object)) {
      record = multi->GetInstancingRecord();
      locks = {&multi->GetSerializerLock(), &record->lock};
    }
    if (auto *mesh = BSLCast<MovenaGL::S3DMeshBufferItemSerializer>(object)) locks = {&mesh->GetBufferLock()};
    std::promise<void> sceneTaken;
    std::future<void> wait = sceneTaken.get_future();
    thread_ = std::thread([this, locks, record, sceneTaken = std::move(sceneTaken)]() mutable {
      MovenaGL::LockSceneSystem(-1);
      sceneTaken.set_value();
      size_t taken = 0;
      while (taken < locks.size() && locks[taken]->TryLock(kUpdateWaitMs)) ++taken;
      updated_ = taken == locks.size();
      if (updated_ && record != nullptr) seenInstances_ = static_cast<int64_t>(record->staticMatrices.count);
      while (taken > 0) locks[--taken]->Unlock();
      MovenaGL::UnlockSceneSystem();
    });
    wait.wait();  // the script's next call meets the scene lock taken
  }
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return updated_;
  }
  int64_t SeenInstances() {
    Join();
    return seenInstances_;
  }

 private:
  std::thread thread_;
  bool updated_ = false;
  int64_t seenInstances_ = -1;
};

UpdateStandIn &StandIn() {
  static UpdateStandIn standIn;
  return standIn;
}

void UpdateSoon(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  StandIn().Start(ProbeText(args));
}

void Updated(Sorvath::LContext &context) { context.SetResultBoolean(StandIn().Join()); }
void SeenInstances(Sorvath::LContext &context) { context.SetResultInteger(StandIn().SeenInstances()); }

// Spins (yielding) until the condition holds or the milliseconds have passed.
template <class Condition>
bool Within(int64_t ms, Condition &&condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}

// LockProbe.holdScene(ms): the scene lock held by an engine thread from now until let go or
// the milliseconds have passed (an update that takes its time). holdSceneOnceTaken(ms) takes it
// once another thread has taken it and let it go (a script's lock call has looked its item up).
class SceneThreadHold {
 public:
  void Take(int64_t holdMs, bool onceTaken) {
    std::promise<void> started;
    std::future<void> wait = started.get_future();
    thread_ = std::thread([this, holdMs, onceTaken, started = std::move(started)]() mutable {
      MovenaGL::LockSceneSystem(-1);
      if (onceTaken) {
        // The last owner now: the next take by another thread moves the count.
        const uint64_t handoffs = SSystem::SystemLock->GetHandoffCount();
        MovenaGL::UnlockSceneSystem();
        started.set_value();
        // A run stopped before its lock call took nothing: let go of, it takes nothing either.
        while (SSystem::SystemLock->GetHandoffCount() == handoffs) {
          if (signalled_.load()) return;
          std::this_thread::yield();
        }
        MovenaGL::LockSceneSystem(-1);
      } else {
        started.set_value();
      }
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait_for(lock, std::chrono::milliseconds(holdMs), [this] { return letGo_; });
      MovenaGL::UnlockSceneSystem();
    });
    wait.wait();
  }
  // From another thread, once the section is free (its script holder waits for the scene lock).
  void LetGoOnceFree(SSystem::SCriticalSection *section) {
    releaser_ = std::thread([this, section] {
      if (section != nullptr) Within(kUpdateWaitMs, [section] { return FreeElsewhere(*section, 0); });
      Signal();
    });
  }
  void LetGo() {
    Signal();
    if (releaser_.joinable()) releaser_.join();
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    letGo_ = false;
    signalled_.store(false);
  }

 private:
  void Signal() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      letGo_ = true;
    }
    signalled_.store(true);
    cv_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  bool letGo_ = false;
  std::atomic<bool> signalled_{false};
  std::thread thread_;
  std::thread releaser_;
};

SceneThreadHold &SceneHolder() {
  static SceneThreadHold hold;
  return hold;
}

void HoldScene(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  SceneHolder().Take(static_cast<int64_t>(args.NextInteger()), false);
}
void HoldSceneOnceTaken(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  SceneHolder().Take(static_cast<int64_t>(args.NextInteger()), true);
}


// A thread of the engine that meets a script's holds let go while the script waits for the
// scene lock (LockProbe.takeWhileLapsed(path)): it holds the scene lock until the item's lock
// is free, takes that lock and keeps it past the scene lock; once the script has the scene lock
// again, the frame's next update asks for the scene lock (updated() tells whether it had it
// within kUpdateWaitMs). Only then is the item's lock let go.
class LapseTaker {
 public:
  void Start(SSystem::SCriticalSection &section) {
    std::promise<void> sceneTaken;
    std::future<void> wait = sceneTaken.get_future();
    thread_ = std::thread([this, &section, sceneTaken = std::move(sceneTaken)]() mutable {
      MovenaGL::LockSceneSystem(-1);
      sceneTaken.set_value();
      const bool took = section.TryLock(kUpdateWaitMs);
      const uint64_t handoffs = SSystem::SystemLock->GetHandoffCount();
      MovenaGL::UnlockSceneSystem();
      // The script takes the scene lock next: the count of changed owners moves.
      const bool scriptHasIt = Within(kUpdateWaitMs, [handoffs] { return SSystem::SystemLock->GetHandoffCount() != handoffs; });
      const bool updated = MovenaGL::LockSceneSystem(kUpdateWaitMs) == 0;
      if (updated) MovenaGL::UnlockSceneSystem();
      updated_ = took && scriptHasIt && updated;
      if (took) section.Unlock();
    });
    wait.wait();
  }
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return updated_;
  }

 private:
  std::thread thread_;
  bool updated_ = false;
};

LapseTaker &Taker() {
  static LapseTaker taker;
  return taker;
}

void TakeWhileLapsed(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  if (SSystem::SCriticalSection *section = LockOfProbeItem(ProbeText(args))) Taker().Start(*section);
}

void TakerUpdated(Sorvath::LContext &context) { context.SetResultBoolean(Taker().Join()); }

// LockProbe.sceneWaiter(): whether a thread waits for the scene lock within a while.
void SceneWaiter(Sorvath::LContext &context) {
  context.SetResultBoolean(Within(kUpdateWaitMs, [] { return SSystem::SystemLock->HasWaiters(); }));
}

// LockProbe.releaseSceneOnceFree(path): the engine thread holding the scene lock lets it go
// once the item's lock is free (its script holder waits for the scene lock).
void ReleaseSceneOnceFree(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  SceneHolder().LetGoOnceFree(LockOfProbeItem(ProbeText(args)));
}

// LockProbe.countSceneTakes(ms): a thread that takes and lets go of the scene lock over and over
// for the milliseconds (a busy update), counting how often another thread had it in between
// (sceneTakes()).
class SceneTakeCount {
 public:
  void Start(int64_t ms) {
    thread_ = std::thread([this, ms] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      uint64_t others = 0;
      while (std::chrono::steady_clock::now() < until) {
        const uint64_t before = SSystem::SystemLock->GetHandoffCount();
        MovenaGL::LockSceneSystem(-1);
        // Two owners changed since this thread last had it: someone else had it meanwhile.
        if (SSystem::SystemLock->GetHandoffCount() - before >= 1 && before != 0) ++others;
        MovenaGL::UnlockSceneSystem();
        std::this_thread::yield();
      }
      others_ = others;
    });
  }
  int64_t Join() {
    if (thread_.joinable()) thread_.join();
    return static_cast<int64_t>(others_);
  }

 private:
  std::thread thread_;
  uint64_t others_ = 0;
};

SceneTakeCount &TakeCount() {
  static SceneTakeCount count;
  return count;
}

void CountSceneTakes(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  TakeCount().Start(static_cast<int64_t>(args.NextInteger()));
}
void SceneTakes(Sorvath::LContext &context) { context.SetResultInteger(TakeCount().Join()); }

// LockProbe.mark(text) appends to one log of all threads, marks() reads it.
std::mutex marksMutex;
std::string marksLog;
void Mark(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  const std::string text = ProbeText(args);
  std::lock_guard<std::mutex> lock(marksMutex);
  marksLog += text;
}
void Marks(Sorvath::LContext &context) {
  std::lock_guard<std::mutex> lock(marksMutex);
  const std::wstring wide(marksLog.begin(), marksLog.end());
  Sorvath::ReturnString(context, wide.c_str());
}

const bool lockProbeRegistered = [] {
  RegisterSceneProbe();
  static Sorvath::LNativeFuncEntry natives[] = {{U"LockProbe_holdElsewhere", &HoldElsewhere, nullptr},
                                                {U"LockProbe_updateSoon", &UpdateSoon, nullptr},
                                                {U"LockProbe_updated", &Updated, nullptr},
                                                {U"LockProbe_freeNow", &FreeNow, nullptr},
                                                {U"LockProbe_seenInstances", &SeenInstances, nullptr},
                                                {U"LockProbe_holdScene", &HoldScene, nullptr},
                                                {U"LockProbe_holdSceneOnceTaken", &HoldSceneOnceTaken, nullptr},
                                                {U"LockProbe_takeWhileLapsed", &TakeWhileLapsed, nullptr},
                                                {U"LockProbe_takerUpdated", &TakerUpdated, nullptr},
                                                {U"LockProbe_sceneWaiter", &SceneWaiter, nullptr},
                                                {U"LockProbe_releaseSceneOnceFree", &ReleaseSceneOnceFree, nullptr},
                                                {U"LockProbe_mark", &Mark, nullptr},
                                                {U"LockProbe_countSceneTakes", &CountSceneTakes, nullptr},
                                                {U"LockProbe_sceneTakes", &SceneTakes, nullptr},
                                                {U"LockProbe_marks", &Marks, nullptr}};
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

const char *kLockProbeSource =
    "class LockProbe {\n"
    "  public static native void holdElsewhere(String path, long ms);\n"
    "  public static native void updateSoon(String path);\n"
    "  public static native boolean updated();\n"
    "  public static native boolean freeNow(String path);\n"
    "  public static native long seenInstances();\n"
    "  public static native void holdScene(long ms);\n"
    "  public static native void holdSceneOnceTaken(long ms);\n"
    "  public static native void takeWhileLapsed(String path);\n"
    "  public static native boolean takerUpdated();\n"
    "  public static native boolean sceneWaiter();\n"
    "  public static native void releaseSceneOnceFree(String path);\n"
    "  public static native void mark(String text);\n"
    "  public static native void countSceneTakes(long ms);\n"
    "  public static native long sceneTakes();\n"
    "  public static native String marks();\n"
    "}\n";

SorvathTest::ScriptRun RunUntilDeadline(const std::string &program, int64_t timeMs) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  return SorvathTest::RunScript(std::string(Sorvath::EnginePackageSource()) + "\n" + kSceneProbeSource +
                                    kLockProbeSource +
                                    "SceneProbe.build(\"<multi_model id=\\\"mm\\\"/><mesh_buffer id=\\\"mb\\\"/>\");\n"
                                    "RuxalTez4.SceneInstancingItem i = (RuxalTez4.SceneInstancingItem) SceneProbe.find(\"mm\");\n"
                                    "RuxalTez4.SceneMeshBuffer mb = (RuxalTez4.SceneMeshBuffer) SceneProbe.find(\"mb\");\n" +
                                    program,
                                "script.sv", timeMs);
}


TEST(SorvathSceneLockWaits, AWaitForAHeldLockEndsAtTheDeadline) {
  struct Lock {
    const char *name;
    const char *path;
    const char *take;  // the script's lock call on `i` or `mb`
  } locks[] = {
      {"instancing", "mm", "i.lockInstancing();"},
      {"mesh buffer", "mb", "mb.lockMeshBuffer();"},
  };
  struct Row {
    const char *name;
    const char *before;  // who holds the lock; the wait follows
    bool inThread;
  } rows[] = {
      {"engine thread holds, main waits", "LockProbe.holdElsewhere(\"%\", $);", false},
      {"engine thread holds, script thread waits", "LockProbe.holdElsewhere(\"%\", $);", true},
      // The main script holds it and joins the waiting thread.
      {"main holds, script thread waits", "%take", true},
      // An update that takes its time keeps the scene lock, which each try needs first, from
      // just after the lock call has looked its item up.
      {"engine thread holds, then the scene lock, main waits",
       "LockProbe.holdElsewhere(\"%\", $); LockProbe.holdSceneOnceTaken($);", false},
      {"engine thread holds, then the scene lock, script thread waits",
       "LockProbe.holdElsewhere(\"%\", $); LockProbe.holdSceneOnceTaken($);", true},
  };
  // The same run without a wait: what set-up and teardown take.
  const int64_t plain = RuxalTest::ElapsedMs([] { RunUntilDeadline("", 20000); });
  for (const Lock &lock : locks) {
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(lock.name) + ", " + row.name);
      std::string before = row.before;
      if (before == "%take") {
        before = lock.take;
      } else {
        before.replace(before.find('%'), 1, lock.path);
        for (size_t at; (at = before.find('$')) != std::string::npos;) before.replace(at, 1, kHoldMs);
      }
      const std::string wait = row.inThread ? std::string("Thread<String> t = Thread<String> [i, mb] { ") + lock.take +
                                                  " return \"\"; }; t.join();"
                                            : std::string(lock.take);
      SorvathTest::ScriptRun ran;
      const int64_t took =
          RuxalTest::ElapsedMs([&] { ran = RunUntilDeadline(before + wait + "Console.print(\"late\");", kTimeoutMs); });
      Holder().LetGo();
      SceneHolder().LetGo();
      EXPECT_EQ(ran.exitCode, 124) << ran.AllErrors();  // timed out
      EXPECT_EQ(ran.out, "");
      EXPECT_GE(took, kTimeoutMs);
      EXPECT_LT(took, kTimeoutMs + plain + RuxalTest::kStarvedStopMarginMs);
      // Nothing the wait took stays taken, the item's own lock on the way to the record's included.
      auto *multi = BSLCast<MovenaGL::S3DMultiModelSerializer>(static_cast<BSLObject *>(ProbeItem("mm")));
      ASSERT_NE(multi, nullptr);
      EXPECT_TRUE(FreeElsewhere(multi->GetSerializerLock()));
      EXPECT_TRUE(FreeElsewhere(*LockOfProbeItem(lock.path)));
    }
  }
}

// A script keeps one item's lock and waits for another's while an update keeps the scene lock
// past the run's deadline: the lock call lets the kept hold go for the scene lock, for its
// look-up or for a try, and waits for it until it can take the hold back; the stop ends that
// wait too. The hold given up is left by nobody later: both locks are free once the run ends.
TEST(SorvathSceneLockWaits, AStopEndsTheSceneWaitOfAThreadThatLetItsHoldsGo) {
  struct Row {
    const char *kept;    // taken first, held for the rest of the run
    const char *path;    // the kept lock's item
    const char *take;    // the lock call that waits
    const char *other;   // the waited lock's item
  } rows[] = {
      {"i.lockInstancing();", "mm", "mb.lockMeshBuffer();", "mb"},
      {"mb.lockMeshBuffer();", "mb", "i.lockInstancing();", "mm"},
  };
  struct Scene {
    const char *name;
    const char *hold;  // % the waited lock's item, $ the time held
  } scenes[] = {
      {"the look-up waits", "LockProbe.holdScene($);"},
      // The waited lock is held elsewhere, and the scene lock from just after the look-up.
      {"a try waits", "LockProbe.holdElsewhere(\"%\", $); LockProbe.holdSceneOnceTaken($);"},
  };
  const int64_t plain = RuxalTest::ElapsedMs([] { RunUntilDeadline("", 20000); });
  for (const Row &row : rows) {
    for (const Scene &scene : scenes) {
      for (const bool inThread : {false, true}) {
        SCOPED_TRACE(std::string(row.kept) + row.take + ", " + scene.name + (inThread ? ", in a thread" : ""));
        std::string hold = scene.hold;
        if (const size_t at = hold.find('%'); at != std::string::npos) hold.replace(at, 1, row.other);
        for (size_t at; (at = hold.find('$')) != std::string::npos;) hold.replace(at, 1, kHoldMs);
        const std::string body = std::string(row.kept) + hold + row.take;
        const std::string program =
            (inThread ? "Thread<String> t = Thread<String> [i, mb] { " + body + " return \"\"; }; t.join();" : body) +
            "Console.print(\"late\");";
        SorvathTest::ScriptRun ran;
        const int64_t took = RuxalTest::ElapsedMs([&] { ran = RunUntilDeadline(program, kTimeoutMs); });
        Holder().LetGo();
        SceneHolder().LetGo();
        EXPECT_EQ(ran.exitCode, 124) << ran.AllErrors();
        EXPECT_EQ(ran.out, "");
        EXPECT_LT(took, kTimeoutMs + plain + RuxalTest::kStarvedStopMarginMs);
        EXPECT_TRUE(FreeElsewhere(*LockOfProbeItem(row.path)));
        EXPECT_TRUE(FreeElsewhere(*LockOfProbeItem(row.other)));
      }
    }
  }
}

// A wait for a lock that an engine thread holds for a while takes the scene lock once a try,
// a try a slice, not every millisecond: the update, which wants the scene lock all along, has it
// nearly always.
TEST(SorvathSceneLockWaits, AWaitTakesTheSceneLockOncePerSliceNotEveryMillisecond) {
  constexpr int64_t kWaitMs = 300;
  for (const bool inThread : {false, true}) {
    SCOPED_TRACE(inThread ? "in a thread" : "main");
    const std::string wait = std::string("LockProbe.holdElsewhere(\"mm\", ") + std::to_string(kWaitMs) +
                             "); LockProbe.countSceneTakes(" + std::to_string(kWaitMs) + ");" +
                             (inThread ? "Thread<String> t = Thread<String> [i] { i.lockInstancing(); return \"\"; }; t.join();"
                                       : "i.lockInstancing();") +
                             "Console.print(\"\" + LockProbe.sceneTakes());";
    const auto ran = RunUntilDeadline(wait, 20000);
    Holder().LetGo();
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    // The slices are 10 ms long: some 30 takes, where a try each millisecond made some 300.
    EXPECT_LT(std::stoll(ran.out.empty() ? "0" : ran.out), kWaitMs / 4) << ran.out;
  }
}

// A lock its holder lets go of a moment later is the waiter's, and the script goes on with it.
TEST(SorvathSceneLockWaits, AWaitTakesTheLockOnceTheHolderLetsGo) {
  struct Row {
    const char *path;
    const char *take;
  } rows[] = {
      {"mm", "i.lockInstancing(); return \"\" + i.unlockInstancing();"},
      {"mb", "return \"\" + mb.lockMeshBuffer().length() + mb.unlockMeshBuffer();"},
  };
  for (const Row &row : rows) {
    for (const bool inThread : {false, true}) {
      SCOPED_TRACE(std::string(row.take) + (inThread ? " in a thread" : ""));
      const std::string take = std::string("String take(RuxalTez4.SceneInstancingItem i, RuxalTez4.SceneMeshBuffer mb) { ") + row.take + " }\n";
      const auto ran = RunUntilDeadline(
          take + "LockProbe.holdElsewhere(\"" + row.path + "\", 200);" +
              (inThread ? "Thread<String> t = Thread<String> [i, mb] { return take(i, mb); }; t.join();"
                          "Console.print(t.getReturned());"
                        : "Console.print(take(i, mb));"),
          20000);
      Holder().LetGo();
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, row.path[1] == 'm' ? "1" : "11");
      if (row.path[1] == 'm') {
        EXPECT_TRUE(Holder().OtherWasFree());
      }
    }
  }
}

// A script keeps an item's lock and calls a scene native on another item while the update holds
// the scene lock and waits for that item's locks: the script lets its hold go while it waits for
// the scene lock, so the update has the item at once and the script has its lock back after.
TEST(SorvathSceneLockWaits, AScriptHoldingAnItemsLockNeverKeepsTheUpdateWaiting) {
  struct Row {
    const char *path;
    const char *take;   // on the item the update waits for
    const char *other;  // a scene-locked native on another item
    const char *give;
    const char *out;    // whether the lock was free elsewhere after the call (the hold is back: 0),
                        // what give printed, and whether the update had the item's locks
  } rows[] = {
      {"mm", "i.lockInstancing();", "mb.getSceneItemAs(\"x\");", "i.unlockInstancing()", "0 1 1"},
      {"mm", "i.lockInstancing(); i.lockInstancing();", "mb.setVisibleParameter(true);",
       "i.unlockInstancing() + \"\" + i.unlockInstancing()", "0 11 1"},
      {"mb", "mb.lockMeshBuffer();", "((RuxalTez4.SceneItem) i).getSceneItemAs(\"x\");", "mb.unlockMeshBuffer()", "0 1 1"},
      // A sprite's native and a painter's drawing into a sprite's shown image wait for the same
      // lock (the scene lock is the system lock).
      {"mm", "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); i.lockInstancing();", "s.getChildCount();",
       "i.unlockInstancing()", "0 1 1"},
      {"mm",
       "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); s.createBuffer(4, 4);"
       " RuxalTez4.PaintContext pc = new RuxalTez4.PaintContext(); pc.attachTargetImage(s.getAttachedImage());"
       " i.lockInstancing();",
       "pc.fillRectangle(0, 0, 4, 4, 0xFF00FF00);", "i.unlockInstancing()", "0 1 1"},
  };
  for (const Row &row : rows) {
    for (const bool inThread : {false, true}) {
      SCOPED_TRACE(std::string(row.take) + row.other + (inThread ? " in a thread" : ""));
      const std::string body = std::string("String f(RuxalTez4.SceneInstancingItem i, RuxalTez4.SceneMeshBuffer mb) { ") +
                               row.take + " LockProbe.updateSoon(\"" + row.path + "\"); " + row.other +
                               " String kept = \"\" + LockProbe.freeNow(\"" + row.path + "\");" +
                               " return kept + \" \" + " + row.give + " + \" \" + LockProbe.updated(); }\n";
      const auto ran = RunUntilDeadline(
          body + (inThread ? "Thread<String> t = Thread<String> [i, mb] { return f(i, mb); }; t.join();"
                             "Console.print(t.getReturned());"
                           : "Console.print(f(i, mb));"),
          20000);
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, row.out);
      // The script's hold came back after the update: the lock was its own again when it let go.
      EXPECT_TRUE(FreeElsewhere(*LockOfProbeItem(row.path)));
    }
  }
}

// The item a script holds is its own for every call on it, also while the update waits for it:
// those calls need no scene lock and let nothing go, so the update meets none of the changes
// the script makes and takes back before it unlocks.
TEST(SorvathSceneLockWaits, TheUpdateNeverMeetsAHeldItemBetweenTheHoldersCalls) {
  for (const bool inThread : {false, true}) {
    SCOPED_TRACE(inThread ? "in a thread" : "main");
    const std::string body =
        "String f(RuxalTez4.SceneInstancingItem i) {\n"
        "  double* m = new double[9];\n"
        "  i.lockInstancing();\n"
        "  i.insertStaticInstanceAt(0, m, m);\n"
        "  LockProbe.updateSoon(\"mm\");\n"
        "  long during = i.getStaticInstanceCount();\n"
        "  double* z = new double[3]; z[0] = 2; z[1] = 2; z[2] = 2;\n"
        "  i.setBaseZoom(z);\n"
        "  i.removeStaticInstanceAt(0);\n"
        "  return \"\" + during + \" \" + i.unlockInstancing() + \" \" + LockProbe.seenInstances();\n"
        "}\n";
    const auto ran = RunUntilDeadline(
        body + (inThread ? "Thread<String> t = Thread<String> [i] { return f(i); }; t.join(); Console.print(t.getReturned());"
                         : "Console.print(f(i));"),
        20000);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "2 1 1");  // the item starts with one static instance
  }
}

// A script holding an item's lock waits for the scene lock with its hold let go; an engine
// thread takes the item's lock meanwhile and keeps it past the scene lock. The script takes its
// hold back without keeping the scene lock while it waits: the frame's next update has the scene
// lock meanwhile, and the script's hold is what it was once the call returns.
TEST(SorvathSceneLockWaits, TakingAHoldBackNeverKeepsTheSceneLockWhileItWaits) {
  struct Row {
    const char *path;
    const char *take;
    const char *other;  // a scene-locked native on another item
    const char *give;
  } rows[] = {
      {"mm", "i.lockInstancing();", "mb.getSceneItemAs(\"x\");", "i.unlockInstancing()"},
      {"mb", "mb.lockMeshBuffer(); mb.lockMeshBuffer();", "((RuxalTez4.SceneItem) i).getSceneItemAs(\"x\");",
       "mb.unlockMeshBuffer() + \"\" + mb.unlockMeshBuffer()"},
  };
  for (const Row &row : rows) {
    for (const bool inThread : {false, true}) {
      SCOPED_TRACE(std::string(row.take) + (inThread ? " in a thread" : ""));
      const std::string body = std::string("String f(RuxalTez4.SceneInstancingItem i, RuxalTez4.SceneMeshBuffer mb) { ") +
                               row.take + " LockProbe.takeWhileLapsed(\"" + row.path + "\"); " + row.other +
                               " String kept = \"\" + LockProbe.freeNow(\"" + row.path + "\");" +
                               " return kept + \" \" + " + row.give + " + \" \" + LockProbe.takerUpdated(); }\n";
      const auto ran = RunUntilDeadline(
          body + (inThread ? "Thread<String> t = Thread<String> [i, mb] { return f(i, mb); }; t.join();"
                             "Console.print(t.getReturned());"
                           : "Console.print(f(i, mb));"),
          20000);
      Taker().Join();
      EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
      EXPECT_EQ(ran.out, std::string("0 ") + (row.path[1] == 'm' ? "1" : "11") + " 1");
      EXPECT_TRUE(FreeElsewhere(*LockOfProbeItem(row.path)));
    }
  }
}

// While a holder waits for the scene lock with its holds let go, another script thread that
// waits for the same lock (and for the scene lock before it) never makes it its own: it has it
// only once the holder unlocks.
TEST(SorvathSceneLockWaits, AHoldLetGoForTheSceneLockStaysTheHolders) {
  struct Row {
    const char *path;
    const char *take;
    const char *give;
    const char *other;
  } rows[] = {
      {"mm", "i.lockInstancing();", "i.unlockInstancing();", "mb.getSceneItemAs(\"x\");"},
      {"mb", "mb.lockMeshBuffer();", "mb.unlockMeshBuffer();", "((RuxalTez4.SceneItem) i).getSceneItemAs(\"x\");"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.take);
    {
      std::lock_guard<std::mutex> lock(marksMutex);
      marksLog.clear();
    }
    const std::string program =
        std::string(row.take) + "LockProbe.holdScene(" + kHoldMs + ");\n" +
        "Thread<String> t = Thread<String> [i, mb] { " + row.take + " LockProbe.mark(\"B\"); " + row.give +
        " return \"\"; };\n"
        "String waited = \"\" + LockProbe.sceneWaiter();\n"
        "LockProbe.releaseSceneOnceFree(\"" + row.path + "\");\n" +
        row.other + "LockProbe.mark(\"A\");\n" + row.give + "t.join();\n"
        "Console.print(waited + \" \" + LockProbe.marks());\n";
    const auto ran = RunUntilDeadline(program, 20000);
    SceneHolder().LetGo();
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "1 AB");
    EXPECT_TRUE(FreeElsewhere(*LockOfProbeItem(row.path)));
  }
}

}  // namespace
}  // namespace sorvath_scene_test
