// A script's wait for an item's instancing lock or a mesh buffer's lock ends at the runner's
// deadline, also when the holder outlives the stop: here an engine thread of the test holds the
// lock through the engine object's own section, so only a wait that sees the stop can end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "bindings/sorvath/package/engine_package_directory.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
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

const bool lockProbeRegistered = [] {
  RegisterSceneProbe();
  static Sorvath::LNativeFuncEntry natives[] = {{U"LockProbe_holdElsewhere", &HoldElsewhere, nullptr}};
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

const char *kLockProbeSource =
    "class LockProbe {\n"
    "  public static native void holdElsewhere(String path, long ms);\n"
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

// Whether a thread that holds nothing takes the section within a few seconds.
bool FreeElsewhere(SSystem::SCriticalSection &section) {
  return std::async(std::launch::async, [&section] {
           if (!section.TryLock(5000)) return false;
           section.Unlock();
           return true;
         }).get();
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
        before.replace(before.find('$'), 1, kHoldMs);
      }
      const std::string wait = row.inThread ? std::string("Thread<String> t = Thread<String> [i, mb] { ") + lock.take +
                                                  " return \"\"; }; t.join();"
                                            : std::string(lock.take);
      SorvathTest::ScriptRun ran;
      const int64_t took =
          RuxalTest::ElapsedMs([&] { ran = RunUntilDeadline(before + wait + "Console.print(\"late\");", kTimeoutMs); });
      Holder().LetGo();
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
      if (row.path[1] == 'm') EXPECT_TRUE(Holder().OtherWasFree());
    }
  }
}

}  // namespace
}  // namespace sorvath_scene_test
