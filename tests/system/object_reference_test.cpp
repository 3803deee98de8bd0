#include <atomic>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

#include "system/object/s_object.h"
#include "system/object/s_reference.h"
#include "system/object/s_smart_object.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/lock_order_check.h"
#include "system/thread/system_locks.h"

using namespace SSystem;

namespace {

// Counts hook calls and deletions.
class Probe : public SObject {
 public:
  explicit Probe(int *hooks = nullptr, int *deletes = nullptr, bool notifies = true) : hooks_(hooks), deletes_(deletes) {
    if (notifies) NotifyLastReference();
  }
  ~Probe() override {
    if (deletes_) ++*deletes_;
  }
  void OnLastReferenceReleased() override {
    if (hooks_) ++*hooks_;
  }

 private:
  int *hooks_;
  int *deletes_;
};

// A plain base-library object that counts its deletions, for wrapping.
class Payload : public BSLObject {
 public:
  explicit Payload(int *deletes) : deletes_(deletes) {}
  ~Payload() override { ++*deletes_; }

 private:
  int *deletes_;
};

// A base-library class with a run-time class of its own.
class Widget : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(Widget)

 public:
  explicit Widget(int *deletes) : deletes_(deletes) {}
  ~Widget() override { ++*deletes_; }

 private:
  int *deletes_;
};
BSL_IMPLEMENT_RUNTIME_CLASS(Widget, "Widget", BSLObject)

// Installs the process-wide reference lock for the synchronised cases.
class ReferenceLockFixture : public ::testing::Test {
 protected:
  void SetUp() override { ReferenceLock = new SCriticalSection; }
  void TearDown() override {
    delete ReferenceLock;
    ReferenceLock = nullptr;
  }
};

}  // namespace

TEST(SReferenceTest, ListOrderHeadAndMiddleDetach) {
  int hooks = 0;
  Probe target(&hooks);
  SReference a(&target), b(&target), c(&target);
  // Newest first.
  EXPECT_EQ(target.GetReferenceHead(), &c);
  EXPECT_EQ(c.GetNext(), &b);
  EXPECT_EQ(b.GetNext(), &a);
  EXPECT_EQ(c.GetPrevious(), nullptr);
  b.Detach();
  EXPECT_EQ(c.GetNext(), &a);
  EXPECT_EQ(a.GetPrevious(), &c);
  EXPECT_EQ(b.GetTarget(), nullptr);
  EXPECT_EQ(b.GetNext(), nullptr);
  EXPECT_EQ(b.GetPrevious(), nullptr);
  c.Attach(&target);  // the current target: nothing changes
  EXPECT_EQ(hooks, 0);
  c.Detach();
  EXPECT_EQ(target.GetReferenceHead(), &a);
  EXPECT_EQ(hooks, 0);
  a.Detach();
  EXPECT_EQ(hooks, 1);
  EXPECT_EQ(target.GetReferenceHead(), nullptr);
  a.Detach();  // detached already
  EXPECT_EQ(hooks, 1);
}

TEST(SReferenceTest, DestroyedTargetClearsReferencesWithoutHooks) {
  int hooks = 0;
  SReference a, b;
  SSyncReference c;
  {
    auto *target = new Probe(&hooks);
    a.Attach(target);
    b.Attach(target);
    c.Attach(target);
    delete target;
  }
  for (SReference *r : {&a, &b, static_cast<SReference *>(&c)}) {
    EXPECT_EQ(r->GetTarget(), nullptr);
    EXPECT_EQ(r->GetNext(), nullptr);
    EXPECT_EQ(r->GetPrevious(), nullptr);
  }
  a.Detach();
  c.Detach();
  EXPECT_EQ(hooks, 0);
}

TEST(SReferenceTest, ReattachRunsOldTargetsHookFirst) {
  int hooksA = 0, hooksB = 0;
  Probe a(&hooksA), b(&hooksB);
  SReference r(&a);
  r.Attach(&b);
  EXPECT_EQ(hooksA, 1);
  EXPECT_EQ(hooksB, 0);
  EXPECT_EQ(a.GetReferenceHead(), nullptr);
  EXPECT_EQ(b.GetReferenceHead(), &r);
  r.Attach(nullptr);
  EXPECT_EQ(hooksB, 1);
}

TEST(SReferenceTest, TypeQueriesFallThroughToTheTarget) {
  Probe target;
  SReference r;
  EXPECT_TRUE(r.IsKindOf(&SReference::kClassRecord));
  EXPECT_TRUE(r.IsKindOf(&SObject::kClassRecord));
  EXPECT_TRUE(r.IsKindOf(&BSLObject::kClassRecord));
  EXPECT_FALSE(r.IsKindOf(&SSmartObject::kClassRecord));
  EXPECT_FALSE(r.IsKindOf(&SSyncReference::kClassRecord));
  EXPECT_EQ(r.DynamicCast(&SSmartObject::kClassRecord), nullptr);
  int deletes = 0;
  auto *smart = new SSmartObject(new Payload(&deletes));
  r.Attach(smart);
  EXPECT_TRUE(r.IsKindOf(&SSmartObject::kClassRecord));
  EXPECT_EQ(r.DynamicCast(&SSmartObject::kClassRecord), smart);
  EXPECT_EQ(r.DynamicCast(&SObject::kClassRecord), &r);
  // A node that points at itself stops there.
  SReference self;
  self.Attach(&self);
  EXPECT_FALSE(self.IsKindOf(&SSmartObject::kClassRecord));
  self.Detach();
  r.Detach();  // last reference: the smart object goes
  EXPECT_EQ(deletes, 1);
  EXPECT_STREQ(SSyncReference().GetClassName(), "SSystem::SSyncReference");
  EXPECT_STREQ(SSmartReference<SObject>().GetClassName(), "SSystem::SSyncReference");
}

TEST_F(ReferenceLockFixture, TwoSmartReferencesDeleteTheObjectOnce) {
  int deletes = 0;
  auto *smart = new SSmartObject(new Payload(&deletes));
  auto *first = new SSmartReference<SSmartObject>(smart);
  SSmartReference<SSmartObject> second(*first);  // a copy adds a node
  EXPECT_EQ(smart->GetReferenceHead(), &second);
  EXPECT_EQ(second.Get(), smart);
  delete first;
  EXPECT_EQ(deletes, 0);
  EXPECT_EQ(second->GetWrappedObject() != nullptr, true);
  second = nullptr;
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(second.Get(), nullptr);
}

TEST_F(ReferenceLockFixture, TypedAccessReachesTheWrappedObject) {
  int deletes = 0;
  auto *widget = new Widget(&deletes);
  auto *smart = new SSmartObject(widget);
  {
    SSmartReference<Widget> typed;
    typed.Attach(smart);
    EXPECT_EQ(typed.Get(), widget);
    SSmartReference<SSmartObject> holder(smart);
    EXPECT_EQ(holder.Get(), smart);
    SSmartReference<SReference> wrong;
    wrong.Attach(smart);
    EXPECT_EQ(wrong.Get(), nullptr);
  }
  EXPECT_EQ(deletes, 1);
}

// The old target's hook may destroy it, and a destructor may wait for locks that must not be
// waited for under the reference lock: re-pointing a reference runs it once the lock is free.
TEST_F(ReferenceLockFixture, AReferencePointedElsewhereRunsTheOldTargetsHookOutsideTheLock) {
  struct DepthProbe : public SObject {
    DepthProbe() { NotifyLastReference(); }
    void OnLastReferenceReleased() override { depth = ReferenceLockDepth(); }
    int depth = -1;
  };
  DepthProbe a, b, c;
  SSyncReference r(&a);
  r.Attach(&b);
  EXPECT_EQ(a.depth, 0);
  EXPECT_EQ(r.GetTarget(), &b);
  SSyncReference other(&c);
  r = other;
  EXPECT_EQ(b.depth, 0);
  EXPECT_EQ(r.GetTarget(), &c);
  r.Detach();
  other.Detach();
  EXPECT_EQ(c.depth, 0);
}

TEST_F(ReferenceLockFixture, HookMayDeleteObjectsHoldingFurtherReferences) {
  // A chain: the outer smart object wraps an object that holds the last reference to an
  // inner smart object; releasing the outer one takes the lock again from within the hook.
  int deletes = 0;
  struct Holder : public SObject {
    SSmartReference<SSmartObject> inner;
  };
  auto *holder = new Holder;
  holder->inner = new SSmartObject(new Payload(&deletes));
  {
    SSmartReference<SSmartObject> outer(new SSmartObject(holder));
  }
  EXPECT_EQ(deletes, 1);
}

TEST_F(ReferenceLockFixture, ConcurrentAttachAndDetachKeepTheListWhole) {
  Probe target;
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&target] {
      for (int i = 0; i < 2000; ++i) {
        SSyncReference a(&target);
        SSyncReference b(a);
        a.Detach();
      }
    });
  }
  for (auto &t : threads) t.join();
  EXPECT_EQ(target.GetReferenceHead(), nullptr);
}

// A target dying on one thread while a synchronised reference to it is destroyed on another:
// the dying target reads its list head under the reference lock, so it never clears through a
// node already freed (ASan and TSan catch that read). A second node, kept by the dying side,
// keeps the list from emptying, so no last-reference hook runs on the dying target.
TEST_F(ReferenceLockFixture, ATargetDyingWhileItsReferenceLeavesOnAnotherThread) {
  constexpr int kRounds = 3000;
  std::atomic<int> turn{-1};
  std::vector<Probe *> targets(kRounds);
  std::vector<SSyncReference *> keepers(kRounds);
  std::vector<SSyncReference *> leaving(kRounds);
  for (int i = 0; i < kRounds; ++i) {
    targets[i] = new Probe;
    keepers[i] = new SSyncReference(targets[i]);
    leaving[i] = new SSyncReference(targets[i]);  // now the list's head
  }
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) {
      while (turn.load(std::memory_order_acquire) < i) {
      }
      delete leaving[i];
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    turn.store(i, std::memory_order_release);
    delete targets[i];
    EXPECT_EQ(keepers[i]->GetTarget(), nullptr);
    delete keepers[i];
  }
  other.join();
}

namespace {

// An object its owner destroys (not its references) is never called when its last reference
// leaves: on another thread that reference would call into an object being destroyed.
class OwnedProbe : public SObject {
 public:
  explicit OwnedProbe(std::atomic<int> *hooks) : hooks_(hooks) {}
  ~OwnedProbe() override { ReleaseReferencesNow(); }
  void OnLastReferenceReleased() override { hooks_->fetch_add(1); }

 private:
  std::atomic<int> *hooks_;
};

}  // namespace

TEST_F(ReferenceLockFixture, OnlyObjectsThatAskForItHearTheirLastReferenceLeave) {
  std::atomic<int> owned{0};
  int asked = 0;
  {
    OwnedProbe target(&owned);
    Probe notifying(&asked);
    Probe silent(&asked, nullptr, false);
    delete new SSyncReference(&target);
    delete new SSyncReference(&notifying);
    delete new SSyncReference(&silent);
  }
  EXPECT_EQ(owned.load(), 0);
  EXPECT_EQ(asked, 1);
  // Owners destroying their objects while the last references leave on another thread.
  constexpr int kRounds = 3000;
  std::atomic<int> turn{-1};
  std::vector<OwnedProbe *> targets(kRounds);
  std::vector<SSyncReference *> leaving(kRounds);
  for (int i = 0; i < kRounds; ++i) {
    targets[i] = new OwnedProbe(&owned);
    leaving[i] = new SSyncReference(targets[i]);
  }
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) {
      while (turn.load(std::memory_order_acquire) < i) {
      }
      delete leaving[i];
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    turn.store(i, std::memory_order_release);
    delete targets[i];
  }
  other.join();
  EXPECT_EQ(owned.load(), 0);
}
