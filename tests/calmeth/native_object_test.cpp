// Native objects: owned and borrowed engine objects, the listener's notices, taking an object
// out of its box, equality and the held values; a release racing the engine object's end on
// another thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calmeth/values/native/cm_lent_object.h"
#include "calmeth/values/native/cm_native_object.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth_fixture.h"
#include "system/object/s_smart_object.h"
#include "system/thread/system_locks.h"

namespace {

using Calmeth::CMNativeObject;
using Calmeth::CMObject;

struct EngineLog {
  std::string events;
  int deletions = 0;
};

// An engine object that keeps a back reference to its wrapper and records its end.
class EngineObject : public SSystem::SObject, public CMNativeObject::ObjectListener {
  BSL_DECLARE_RUNTIME_CLASS(EngineObject)

 public:
  explicit EngineObject(EngineLog *log) : log_(log) { NotifyLastReference(); }
  ~EngineObject() override {
    ++log_->deletions;
    log_->events += "delete;";
  }
  void OnWrapperReleased(CMNativeObject *) override { log_->events += "wrapper;"; }
  void OnOwnerReleased(CMNativeObject *) override { log_->events += "owner;"; }
  void OnLastReferenceReleased() override { log_->events += "last;"; }

 private:
  EngineLog *log_;
};

BSL_IMPLEMENT_RUNTIME_CLASS(EngineObject, "EngineObject", SSystem::SObject, CMNativeObject::ObjectListener)

class NativeObjects : public CalmethTest::CalmethTestBase {
 protected:
  CMNativeObject *Owning(EngineObject *engine) {
    return new CMNativeObject(nullptr, new SSystem::SSmartObject(static_cast<SSystem::SObject *>(engine)));
  }
};

TEST_F(NativeObjects, AClonedOwnerSharesTheBoxUntilTheLastWrapperGoes) {
  EngineLog log;
  auto *engine = new EngineObject(&log);
  CMNativeObject *first = Owning(engine);
  EXPECT_EQ(first->GetNativeObject(), engine);
  auto *second = static_cast<CMNativeObject *>(first->Clone(ctx_));
  EXPECT_EQ(second->GetNativeObject(), engine);
  EXPECT_TRUE(first->Equals(second));

  ctx_->ReleaseObject(first);
  EXPECT_EQ(log.events, "owner;");
  EXPECT_EQ(log.deletions, 0);
  ctx_->ReleaseObject(second);
  EXPECT_EQ(log.events, "owner;owner;delete;");
}

TEST_F(NativeObjects, ABorrowedObjectOutlivesItsWrapperAndEmptiesItWhenItDies) {
  EngineLog log;
  auto *engine = new EngineObject(&log);
  CMNativeObject *a = new CMNativeObject(nullptr, engine);
  CMNativeObject *b = new CMNativeObject(nullptr, engine);
  EXPECT_TRUE(a->Equals(b));
  EXPECT_FALSE(a->Equals(nullptr));
  ctx_->ReleaseObject(b);
  EXPECT_EQ(log.events, "wrapper;");

  // Attaching the current target again changes nothing.
  a->AttachNativeObject(engine);
  EXPECT_EQ(log.events, "wrapper;");
  delete engine;
  EXPECT_EQ(a->GetNativeObject(), nullptr);
  CMObject *null = ctx_->NewPointer(nullptr, nullptr);
  EXPECT_TRUE(a->Equals(nullptr));
  EXPECT_TRUE(a->Equals(null));
  ctx_->ReleaseObject(null);
  ctx_->ReleaseObject(a);
  EXPECT_EQ(log.events, "wrapper;delete;");
}

TEST_F(NativeObjects, AnObjectTakenOutOfItsBoxIsBorrowedAfterwards) {
  EngineLog log;
  auto *engine = new EngineObject(&log);
  CMNativeObject *wrapper = Owning(engine);
  auto *before = static_cast<CMNativeObject *>(wrapper->CloneDeep(ctx_));
  SSystem::SObject *taken = wrapper->TakeNativeObject();
  EXPECT_EQ(taken, engine);
  wrapper->AttachNativeObject(taken);
  EXPECT_EQ(wrapper->GetNativeObject(), engine);
  EXPECT_EQ(before->GetNativeObject(), nullptr);
  ctx_->ReleaseObject(before);
  ctx_->ReleaseObject(wrapper);
  EXPECT_EQ(log.deletions, 0);
  EXPECT_EQ(log.events, "wrapper;last;");
  delete engine;
}

TEST_F(NativeObjects, HeldValuesLiveAsLongAsTheWrapper) {
  CalmethTest::ProbeLog probe;
  CMNativeObject *wrapper = new CMNativeObject(nullptr, nullptr);
  for (int i = 0; i < 3; ++i) {
    auto *value = new CalmethTest::ProbeValue(Calmeth::kKindOther, nullptr, &probe);
    wrapper->HoldObject(value);
    CMObject::ReleaseDirect(value);
  }
  wrapper->RemoveHeldObjects(3, 1);
  EXPECT_EQ(wrapper->GetHeldCount(), 3u);
  wrapper->RemoveHeldObjects(1, 1);
  EXPECT_EQ(probe.deletions, 1);
  EXPECT_EQ(wrapper->GetHeldCount(), 2u);
  wrapper->RemoveHeldObjects(0, 1000);
  EXPECT_EQ(probe.deletions, 3);
  EXPECT_EQ(wrapper->GetHeldCount(), 0u);

  auto *kept = new CalmethTest::ProbeValue(Calmeth::kKindOther, nullptr, &probe);
  wrapper->HoldObject(kept);
  CMObject::ReleaseDirect(kept);
  wrapper->ReleaseNativeObject();
  EXPECT_EQ(probe.deletions, 3);
  ctx_->ReleaseObject(wrapper);
  EXPECT_EQ(probe.deletions, 4);
}

// A value reset for use again holds for its next engine object in one list with its copies.
TEST_F(NativeObjects, AValueUsedAgainSharesWhatItHoldsWithItsCopies) {
  CalmethTest::ProbeLog probe;
  EngineLog log;
  auto *engine = new EngineObject(&log);
  CMNativeObject *wrapper = new CMNativeObject(nullptr, nullptr);
  wrapper->ResetForReuse(ctx_);
  wrapper->AttachNativeObject(engine);
  auto *copy = static_cast<CMNativeObject *>(wrapper->Clone(ctx_));
  auto *value = new CalmethTest::ProbeValue(Calmeth::kKindOther, nullptr, &probe);
  copy->HoldObject(value);
  CMObject::ReleaseDirect(value);
  EXPECT_EQ(wrapper->GetHeldCount(), 1u);
  EXPECT_EQ(wrapper->GetHeldObject(0), value);
  ctx_->ReleaseObject(copy);
  EXPECT_EQ(probe.deletions, 0);  // the wrapper still holds it for the engine object
  ctx_->ReleaseObject(wrapper);
  EXPECT_EQ(probe.deletions, 1);
  delete engine;
}

// An engine object lent for one call: the value, its copies shallow and deep, and a copy made
// later all reach it while the loan lasts and none once it ends, without touching it.
TEST_F(NativeObjects, EveryCopyOfALentValueLetsGoWhenTheLoanEnds) {
  EngineLog log;
  auto *engine = new EngineObject(&log);
  CMNativeObject *borrowed = new CMNativeObject(nullptr, engine);
  std::vector<CMNativeObject *> values;
  {
    Calmeth::CMLentObject::Lease lease(engine);
    auto *lent = new CMNativeObject(nullptr, lease.Node());
    values = {lent, static_cast<CMNativeObject *>(lent->Clone(ctx_)),
              static_cast<CMNativeObject *>(lent->CloneDeep(ctx_))};
    for (CMNativeObject *value : values) {
      EXPECT_EQ(value->GetNativeObject(), engine);
      EXPECT_TRUE(value->Equals(borrowed));
      EXPECT_FALSE(value->OwnsNativeObject());
    }
    // Nothing can take a lent object over: the value keeps referring to the loan.
    values[1]->TakeNativeObject();
    EXPECT_EQ(values[1]->GetNativeObject(), engine);
    lease.End();
    values.push_back(static_cast<CMNativeObject *>(values[2]->Clone(ctx_)));
  }
  for (CMNativeObject *value : values) {
    EXPECT_EQ(value->GetNativeObject(), nullptr);
    EXPECT_TRUE(value->Equals(nullptr));
    ctx_->ReleaseObject(value);
  }
  EXPECT_EQ(log.events, "");  // no wrapper of the loan reached the object's listener
  EXPECT_EQ(borrowed->GetNativeObject(), engine);
  ctx_->ReleaseObject(borrowed);
  delete engine;
}

TEST_F(NativeObjects, ALoanWhoseObjectEndsFirstStandsForNothing) {
  EngineLog log;
  auto *engine = new EngineObject(&log);
  Calmeth::CMLentObject::Lease lease(engine);
  auto *lent = new CMNativeObject(nullptr, lease.Node());
  delete engine;
  EXPECT_EQ(lent->GetNativeObject(), nullptr);
  lease.End();
  ctx_->ReleaseObject(lent);
}

TEST_F(NativeObjects, AMemberWrapperBorrowsItsEngineObject) {
  EngineLog log;
  EngineObject engine(&log);
  auto *holder = new Calmeth::CMGenericObject(nullptr);
  ctx_->ReleaseObject(holder->DefineMember(ctx_, L"image", ctx_->NewPointer(nullptr, nullptr)));
  Calmeth::CMClass *cls = ctx_->GetCachedClass(Calmeth::kCachedObject);
  EXPECT_EQ(CMObject::SetMemberNativeObject(holder, ctx_, L"image", &engine, cls), 0);
  CMObject *member = holder->GetMember(ctx_, L"image");
  auto *wrapper = BSLCast<CMNativeObject>(member->Dereference());
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetNativeObject(), &engine);
  EXPECT_EQ(wrapper->GetClassField(), cls);
  ctx_->ReleaseObject(member);
  // An undeclared member is refused and leaves nothing pending.
  EXPECT_EQ(CMObject::SetMemberNativeObject(holder, ctx_, L"missing", &engine, cls), 1);
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
  ctx_->ReleaseObject(holder);
  EXPECT_EQ(log.deletions, 0);
}

// Where a releasing thread waits for the engine object's end on another thread: at the cast
// that finds the listener, or inside the listener's notice.
enum class Pause { kAtTheCast, kInTheNotice };

struct EndRace {
  explicit EndRace(Pause at) : pause(at) {}
  Pause pause;
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false;
  bool ended = false;
  bool reachedAfterEnd = false;
  int notices = 0;

  // The releasing thread is inside the engine object: lets the other thread end it and waits a
  // while for that. True when it ended meanwhile (the caller must not touch it any more).
  bool HoldStill() {
    std::unique_lock<std::mutex> hold(lock);
    entered = true;
    changed.notify_all();
    changed.wait_for(hold, std::chrono::milliseconds(300), [this] { return ended; });
    if (ended) reachedAfterEnd = true;
    return ended;
  }
};

// A borrowed engine object that listens for its wrapper and clears its references first when it
// ends, as an object looked up from other threads does.
class DyingListener : public SSystem::SObject, public CMNativeObject::ObjectListener {
  BSL_DECLARE_RUNTIME_CLASS(DyingListener)

 public:
  explicit DyingListener(EndRace *race) : race_(race) {}
  ~DyingListener() override {
    ReleaseReferencesNow();
    std::lock_guard<std::mutex> hold(race_->lock);
    race_->ended = true;
    race_->changed.notify_all();
  }
  void OnWrapperReleased(CMNativeObject *) override {
    EndRace *race = race_;
    if (race->pause == Pause::kInTheNotice && race->HoldStill()) return;
    ++race->notices;
  }
  void OnOwnerReleased(CMNativeObject *) override {}

 private:
  EndRace *race_;
};

const BSLClassRecord DyingListener::kClassRecord{"DyingListener", &SSystem::SObject::kClassRecord, nullptr};
const BSLClassRecord *DyingListener::GetRuntimeClass() const { return &kClassRecord; }
const char *DyingListener::GetClassName() const { return kClassRecord.name; }
bool DyingListener::IsKindOf(const BSLClassRecord *cls) const {
  return cls == &kClassRecord || cls == &CMNativeObject::ObjectListener::kClassRecord || SObject::IsKindOf(cls);
}
void *DyingListener::DynamicCast(const BSLClassRecord *cls) {
  if (cls == &CMNativeObject::ObjectListener::kClassRecord) {
    EndRace *race = race_;
    if (race->pause == Pause::kAtTheCast && !race->entered && race->HoldStill()) return nullptr;
    return static_cast<CMNativeObject::ObjectListener *>(this);
  }
  if (cls == &kClassRecord) return this;
  return SObject::DynamicCast(cls);
}

// The reference lock exists here, as in a running engine.
class NativeObjectThreads : public NativeObjects {
 protected:
  static void SetUpTestSuite() {
    if (SSystem::ReferenceLock != nullptr) return;
    SSystem::CreateSystemLocks();
    madeLocks_ = true;
  }
  static void TearDownTestSuite() {
    if (!madeLocks_) return;
    SSystem::DestroySystemLocks();
    madeLocks_ = false;
  }
  static inline bool madeLocks_ = false;
};

TEST_F(NativeObjectThreads, AReleaseNeverReachesABorrowedObjectThatEndsOnAnotherThread) {
  for (Pause pause : {Pause::kAtTheCast, Pause::kInTheNotice}) {
    SCOPED_TRACE(pause == Pause::kAtTheCast ? "at the cast" : "in the notice");
    EndRace race{pause};
    auto *engine = new DyingListener(&race);
    CMNativeObject *wrapper = new CMNativeObject(nullptr, engine);
    std::thread ender([&race, engine] {
      {
        std::unique_lock<std::mutex> hold(race.lock);
        race.changed.wait(hold, [&race] { return race.entered; });
      }
      delete engine;
    });
    wrapper->ReleaseNativeObject();
    ender.join();
    EXPECT_FALSE(race.reachedAfterEnd);
    EXPECT_EQ(race.notices, 1);
    EXPECT_EQ(wrapper->GetNativeObject(), nullptr);
    ctx_->ReleaseObject(wrapper);
  }
}

// A clone reads what the shared box wraps while the other wrapper takes it out: the clone sees
// the engine object or nothing, never a torn read (the thread sanitizer's build checks the lock).
TEST_F(NativeObjectThreads, ACloneReadsTheSharedBoxWhileItsObjectIsTakenOut) {
  for (int round = 0; round < 50; ++round) {
    EngineLog log;
    auto *engine = new EngineObject(&log);
    CMNativeObject *wrapper = Owning(engine);
    auto *clone = static_cast<CMNativeObject *>(wrapper->Clone(ctx_));
    std::atomic<bool> seenEmpty{false};
    std::thread reader([clone, engine, &seenEmpty] {
      for (int i = 0; i < 2000 && !seenEmpty; ++i) {
        SSystem::SObject *seen = clone->GetNativeObject();
        if (seen == nullptr) {
          seenEmpty = true;
        } else if (seen != engine) {
          ADD_FAILURE() << "a clone saw another object";
        }
      }
    });
    EXPECT_EQ(wrapper->TakeNativeObject(), engine);
    reader.join();
    EXPECT_EQ(clone->GetNativeObject(), nullptr);
    ctx_->ReleaseObject(clone);
    ctx_->ReleaseObject(wrapper);
    EXPECT_EQ(log.deletions, 0);
    delete engine;
  }
}

// The lender ends its loan on its own thread while a script thread reads a copy it kept: the
// copy sees the object or nothing, and nothing from then on.
TEST_F(NativeObjectThreads, ALoanEndsOnTheLendersThreadWhileACopyIsRead) {
  EngineLog log;
  EngineObject engine(&log);
  auto lease = std::make_unique<Calmeth::CMLentObject::Lease>(&engine);
  auto *lent = new CMNativeObject(nullptr, lease->Node());
  auto *kept = static_cast<CMNativeObject *>(lent->Clone(ctx_));
  std::atomic<bool> started{false};
  std::thread reader([&] {
    started = true;
    for (int i = 0; i < 20000; ++i) {
      SSystem::SObject *seen = kept->GetNativeObject();
      if (seen != nullptr && seen != &engine) ADD_FAILURE() << "a kept copy saw another object";
      if (seen == nullptr) break;
    }
  });
  while (!started) std::this_thread::yield();
  lease->End();
  reader.join();
  EXPECT_EQ(kept->GetNativeObject(), nullptr);
  ctx_->ReleaseObject(lent);
  lease.reset();
  ctx_->ReleaseObject(kept);
}

// A copy is taken on one thread while another re-points its source between two engine objects
// and lets go: the copy gets the target and the list it holds for it as one pair, never a list
// being replaced (the thread sanitizer's build checks the lock; the address sanitizer's, the
// list the copy keeps).
TEST_F(NativeObjectThreads, ACopyTakenWhileItsSourceIsRepointedHoldsALiveList) {
  // Plain engine objects: nothing of theirs runs when a reference leaves, on either thread.
  SSystem::SObject first, second;
  CalmethTest::ProbeLog probe;
  CMNativeObject *source = new CMNativeObject(nullptr, &first);
  // A copy that stays keeps the list shared, so each re-pointing replaces the source's list.
  auto *stays = static_cast<CMNativeObject *>(source->Clone(ctx_));
  auto *value = new CalmethTest::ProbeValue(Calmeth::kKindOther, nullptr, &probe);
  source->HoldObject(value);
  CMObject::ReleaseDirect(value);
  std::atomic<bool> done{false};
  std::thread repointer([&] {
    for (int i = 0; i < 3000; ++i) {
      source->AttachNativeObject((i & 1) != 0 ? &first : &second);
      if (i % 7 == 0) source->ReleaseNativeObject();
      stays->AttachNativeObject(source->GetReferencedObject());
    }
    done = true;
  });
  while (!done) {
    auto *copy = static_cast<CMNativeObject *>(source->Clone(ctx_));
    for (uint32_t i = 0; i < copy->GetHeldCount(); ++i) {
      if (copy->GetHeldObject(i) != value) ADD_FAILURE() << "a copy holds something else";
    }
    ctx_->ReleaseObject(copy);
  }
  repointer.join();
  ctx_->ReleaseObject(stays);
  ctx_->ReleaseObject(source);
  EXPECT_EQ(probe.deletions, 1);
}

}  // namespace
