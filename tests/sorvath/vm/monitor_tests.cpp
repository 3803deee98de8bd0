// Monitors of objects between contexts stepped on one thread: synchronized blocks, wait and
// notify, and aborts in the middle of them. Polls use a zero budget, so nothing blocks.
#include <gtest/gtest.h>

#include "sorvath/objects/l_sync_locker_obj.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

bool g_flags[4];
template <int N>
void WaitFlag(LContext &context) {
  context.BeginWaiting([](int64_t) { return g_flags[N]; });
}

class Monitors : public ScriptFixture {
 protected:
  struct Runner {
    std::unique_ptr<LContext> context;
    LContext::CallRecord record;
  };

  void SetUp() override {
    ScriptFixture::SetUp();
    // Each step is one Run(0): the machine clock stands still, so a slice ends where its words
    // end it, not when a loaded machine has let a millisecond pass.
    SetSorvathClock([] { return int64_t{0}; });
    for (bool &flag : g_flags) flag = false;
    m_object = LObjPtr::Adopt(new LObject(vm().m_pObjectClass));
  }
  void TearDown() override {
    m_runners.clear();
    m_object = LObjPtr();
    ScriptFixture::TearDown();
  }
  // Starts f(o) on a context of its own.
  Runner &Start(LFunctionObj *f) {
    m_runners.push_back(std::make_unique<Runner>());
    Runner &r = *m_runners.back();
    r.context = std::make_unique<LContext>(&vm(), 256);
    LValue o(LType(LType::typeObject, 0, vm().m_pObjectClass), m_object.Get());
    EXPECT_FALSE(r.context->BeginCall(r.record, f, &o, 1));
    return r;
  }
  static int32_t Step(Runner &r) {
    const int32_t state = r.context->Run(0);
    if (state <= 0) r.context->EndCall(r.record);
    return state;
  }
  // Calls a native with o as this.
  Word Sync() { return W(opSynchronize, 0, Arg(0, 1)); }
  std::vector<Word> OnObject(void (*native)(LContext &)) {
    return {W(opSetArgumentBase, 0), W(opLoadLocal, 0, Arg(0, 1), 0, 0, 11),
            W(opCall, 0, Ptr(Native(native))), W(opFreeStack, 1)};
  }
  std::vector<Word> Body(std::initializer_list<std::vector<Word>> parts) {
    std::vector<Word> words = {Enter()};
    for (const auto &part : parts) words.insert(words.end(), part.begin(), part.end());
    words.insert(words.end(), {Imm(1), ResultLong(), Leave(), Ret()});
    return words;
  }
  static std::vector<Word> EndBlock() { return {W(opFreeStack, 2)}; }
  std::vector<Word> CallNative(void (*native)(LContext &)) {
    return {W(opCall, 0, Ptr(Native(native)))};
  }

  LObjPtr m_object;
  std::vector<std::unique_ptr<Runner>> m_runners;
};

TEST_F(Monitors, TwoContextsOnOneThreadExcludeEachOtherUntilTheOuterBlockEnds) {
  // a: synchronized (o) { synchronized (o) { wait flag 0 } wait flag 1 }
  Runner &a = Start(Function(Body({{Sync(), Sync()}, CallNative(&WaitFlag<0>), EndBlock(),
                                   CallNative(&WaitFlag<1>), EndBlock()}), 1));
  Runner &b = Start(Function(Body({{Sync()}, EndBlock()}), 1));
  EXPECT_EQ(Step(a), 2);
  EXPECT_EQ(Step(b), 2);
  EXPECT_EQ(Step(b), 2);
  g_flags[0] = true;
  EXPECT_EQ(Step(a), 2);  // the inner block ended: still held once
  EXPECT_EQ(Step(b), 2);
  g_flags[1] = true;
  EXPECT_EQ(Step(a), 0);
  EXPECT_EQ(Step(b), 0);
  EXPECT_FALSE(b.record.m_pException);
  EXPECT_EQ(b.record.m_valResult.GetInt(), 1);
}

TEST_F(Monitors, WaitWithoutOwningTheMonitorRaises) {
  Runner &a = Start(Function(Body({OnObject(&LObject::method_wait0)}), 1));
  EXPECT_EQ(Step(a), 0);
  EXPECT_EQ(ClassOf(a.record.m_pException), U"IllegalMonitorStateException");
  EXPECT_EQ(MessageOf(a.record.m_pException), U"オブジェクトモニタを所有していません");
}

TEST_F(Monitors, ANotifiedWaitResumesAfterTheNotifierLeavesWithItsCountKept) {
  // a: synchronized (o) { synchronized (o) { o.wait(); wait flag 0 } wait flag 1 }
  Runner &a = Start(Function(Body({{Sync(), Sync()}, OnObject(&LObject::method_wait0),
                                   CallNative(&WaitFlag<0>), EndBlock(),
                                   CallNative(&WaitFlag<1>), EndBlock()}), 1));
  // b: synchronized (o) { o.notify(); wait flag 2 }
  Runner &b = Start(Function(Body({{Sync()}, OnObject(&LObject::method_notify),
                                   CallNative(&WaitFlag<2>), EndBlock()}), 1));
  Runner &c = Start(Function(Body({{Sync()}, EndBlock()}), 1));
  EXPECT_EQ(Step(a), 2);  // waiting: the monitor is free
  EXPECT_EQ(Step(b), 2);  // b took it and notified
  EXPECT_EQ(Step(a), 2);  // notified, but b still holds it
  g_flags[2] = true;
  EXPECT_EQ(Step(b), 0);
  EXPECT_EQ(Step(a), 2);  // took it back and waits on flag 0 inside both blocks
  EXPECT_EQ(Step(c), 2);
  g_flags[0] = true;
  EXPECT_EQ(Step(a), 2);  // left the inner block; the count it had keeps the monitor held
  EXPECT_EQ(Step(c), 2);
  g_flags[1] = true;
  EXPECT_EQ(Step(a), 0);
  EXPECT_EQ(Step(c), 0);
  EXPECT_FALSE(a.record.m_pException);
}

TEST_F(Monitors, NotifyWakesTheLastWaitAndNotifyAllTheRest) {
  auto waiter = [this] {
    return Function(Body({{Sync()}, OnObject(&LObject::method_wait0), EndBlock()}), 1);
  };
  Runner &a = Start(waiter());
  Runner &b = Start(waiter());
  EXPECT_EQ(Step(a), 2);
  EXPECT_EQ(Step(b), 2);
  Runner &n = Start(Function(Body({OnObject(&LObject::method_notify)}), 1));
  EXPECT_EQ(Step(n), 0);
  EXPECT_EQ(Step(a), 2);  // b waited last: it is the one woken
  EXPECT_EQ(Step(b), 0);
  Runner &all = Start(Function(Body({OnObject(&LObject::method_notifyAll)}), 1));
  EXPECT_EQ(Step(all), 0);
  EXPECT_EQ(Step(a), 0);
}

TEST_F(Monitors, AbortsWhileWaitingLeaveTheListsClean) {
  // a waits for a notification, b waits to enter behind h, which holds the monitor.
  Runner &a = Start(Function(Body({{Sync()}, OnObject(&LObject::method_wait0), EndBlock()}), 1));
  EXPECT_EQ(Step(a), 2);
  Runner &h = Start(Function(Body({{Sync()}, CallNative(&WaitFlag<0>), EndBlock()}), 1));
  EXPECT_EQ(Step(h), 2);
  Runner &b = Start(Function(Body({{Sync()}, EndBlock()}), 1));
  EXPECT_EQ(Step(b), 2);
  a.context->PostRequest(3);
  b.context->PostRequest(3);
  EXPECT_EQ(Step(a), -1);
  EXPECT_EQ(Step(b), -1);
  // Their nodes are gone: a notify wakes no one, and h leaves the monitor free.
  Runner &n = Start(Function(Body({OnObject(&LObject::method_notifyAll)}), 1));
  EXPECT_EQ(Step(n), 0);
  g_flags[0] = true;
  EXPECT_EQ(Step(h), 0);
  a.context.reset();
  b.context.reset();
  Runner &after = Start(Function(Body({{Sync()}, EndBlock()}), 1));
  EXPECT_EQ(Step(after), 0);
}

TEST_F(Monitors, ATimedWaitOfZeroTakesTheMonitorBackAtItsFirstPoll) {
  // synchronized (o) { o.wait(0) }
  Runner &a = Start(Function(Body({{Sync(), W(opSetArgumentBase, 0),
                                    W(opLoadLocal, 0, Arg(0, 1), 0, 0, 11), Imm(0),
                                    W(opCall, 0, Ptr(Native(&LObject::method_wait1))),
                                    W(opFreeStack, 2)},
                                   EndBlock()}), 1));
  EXPECT_EQ(Step(a), 2);  // the native began the wait; the first poll comes with the next run
  EXPECT_EQ(Step(a), 0);
  EXPECT_FALSE(a.record.m_pException);
}

TEST_F(Monitors, GetClassAndToStringOfObjects) {
  m_context->m_spStack->m_pWords[0] = Ptr(m_object.Get());
  m_context->m_spStack->m_nTop = 1;
  LObject::method_getClass(*m_context);
  EXPECT_EQ(m_context->m_valResult.m_pObject.Get(), vm().m_pObjectClass);
  LObject::method_toString(*m_context);
  LString text(U"x");
  ASSERT_TRUE(m_context->m_valResult.m_pObject);
  m_context->m_valResult.m_pObject->ToString(text);
  EXPECT_EQ(text, LString());
  m_context->m_spStack->m_nTop = 0;
}

}  // namespace
