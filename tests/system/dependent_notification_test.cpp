/*
 * Drives a notification server through its list of dependents and records the callbacks as text in
 * a shared Log. A dependent enters at the head of the list, so walks run in the reverse of the
 * order of adding. The hooks onNotify and onRelease let a dependent delete or move itself, or
 * delete a neighbour, while a walk is under way. The tests then compare the recorded sequence and
 * the links that remain.
 */
#include <functional>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/object/s_dependent_notification.h"
#include "system/thread/system_locks.h"

using namespace SSystem;

namespace {

struct Log {
  std::vector<std::string> calls;
};

class Dependent : public SDependentNotification {
 public:
  Dependent(const char *name, Log *log) : name_(name), log_(log) {}
  void OnDependentNotify(SDependentNotificationServer *, uint8_t flag) override {
    log_->calls.push_back(name_ + ":" + std::to_string(flag));
    // The hook may delete this object, so the log entry has to be made first and no member may be
    // used afterwards.
    if (onNotify) onNotify();
  }
  void OnDependentUpdate(SDependentNotificationServer *) override {
    log_->calls.push_back(name_ + ":update");
  }
  void OnServerRelease(SDependentNotificationServer *) override {
    log_->calls.push_back(name_ + ":release");
    if (onRelease) onRelease();
  }
  std::function<void()> onNotify;
  std::function<void()> onRelease;

 private:
  std::string name_;
  Log *log_;
};

class DependentTest : public ::testing::Test {
 protected:
  // The global lock must exist before a test creates servers or dependents. Locals of a test body
  // are destroyed before TearDown runs, so it also outlives them.
  void SetUp() override { ReferenceLock = new SCriticalSection; }
  void TearDown() override {
    delete ReferenceLock;
    ReferenceLock = nullptr;
  }
  Log log;
};

}  // namespace

TEST_F(DependentTest, WalkOrderAndEmptyList) {
  SDependentNotificationServer server;
  server.NotifyDependents(1);  // nothing to call
  Dependent a("a", &log), b("b", &log);
  server.AddDependent(&a);
  server.AddDependent(&b);
  server.NotifyDependents(7);
  server.UpdateDependents();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"b:7", "a:7", "b:update", "a:update"}));
}

TEST_F(DependentTest, SelfDestructionGoesOnAndDestroyingTheNextEndsTheWalk) {
  SDependentNotificationServer server;
  auto *a = new Dependent("a", &log);
  auto *b = new Dependent("b", &log);
  auto *c = new Dependent("c", &log);
  server.AddDependent(a);
  server.AddDependent(b);
  server.AddDependent(c);  // walk order c, b, a
  c->onNotify = [c] { delete c; };
  server.NotifyDependents(1);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"c:1", "b:1", "a:1"}));
  log.calls.clear();
  // With c gone, b is called first and a is next. Deleting a from b's callback ends the walk, so
  // the log holds b:2 alone. The checks below show that b is still linked and has no stale next
  // pointer.
  b->onNotify = [a] { delete a; };
  server.NotifyDependents(2);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"b:2"}));
  EXPECT_EQ(server.GetFirstDependent(), b);
  EXPECT_EQ(b->GetNextDependent(), nullptr);
  delete b;
  EXPECT_EQ(server.GetFirstDependent(), nullptr);
}

TEST_F(DependentTest, ReleaseEmptiesTheListButKeepsServerReferences) {
  SDependentNotificationServer server;
  Dependent a("a", &log), b("b", &log);
  server.AddDependent(&a);
  server.AddDependent(&b);
  server.ReleaseDependents();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"b:release", "a:release"}));
  EXPECT_EQ(server.GetFirstDependent(), nullptr);
  // Release unlinks the dependents but does not clear their server pointers. The server is
  // declared first and so is destroyed last, which keeps those pointers valid here.
  EXPECT_EQ(a.GetServer(), &server);
  EXPECT_EQ(b.GetServer(), &server);
  EXPECT_EQ(a.GetNextDependent(), nullptr);
}

TEST_F(DependentTest, ReleaseLeavesDependentsThatMovedOrDiedInTheirCallback) {
  SDependentNotificationServer server, other;
  Dependent a("a", &log), c("c", &log), x("x", &log);
  auto *b = new Dependent("b", &log);
  other.AddDependent(&x);
  server.AddDependent(&a);
  server.AddDependent(b);
  server.AddDependent(&c);  // walk order c, b, a
  // The callback puts c at the head of the other list. The release loop must then leave c's new
  // links alone, or the walk over that list below would lose c or x.
  c.onRelease = [&] { other.AddDependent(&c); };
  b->onRelease = [b] { delete b; };
  server.ReleaseDependents();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"c:release", "b:release", "a:release"}));
  EXPECT_EQ(server.GetFirstDependent(), nullptr);
  EXPECT_EQ(c.GetServer(), &other);
  log.calls.clear();
  other.NotifyDependents(9);  // the moved dependent is still linked in its new list
  EXPECT_EQ(log.calls, (std::vector<std::string>{"c:9", "x:9"}));
}

TEST_F(DependentTest, NotificationCascadesThroughAServerAndDeadServersAreSafe) {
  auto *upstream = new SDependentNotificationServer;
  auto *middle = new SDependentNotificationServer;
  Dependent leaf("leaf", &log), other("other", &log);
  // A server is itself a dependent, so it can be added to another one. Its own notification passes
  // the same flag on to its list, which is why both leaves log 3.
  upstream->AddDependent(middle);
  middle->AddDependent(&leaf);
  middle->AddDependent(&other);
  upstream->NotifyDependents(3);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"other:3", "leaf:3"}));
  delete upstream;
  EXPECT_EQ(middle->GetServer(), nullptr);
  delete middle;  // leaves its dependents linked to each other, server references cleared
  EXPECT_EQ(leaf.GetServer(), nullptr);
  EXPECT_EQ(other.GetNextDependent(), &leaf);
}
