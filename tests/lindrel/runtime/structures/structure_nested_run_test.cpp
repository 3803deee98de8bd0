// Script code that runs to its end inside a structure operation: the operator hooks of dynamic
// structures (functions named after the type: "T::@Move", "T::@UnaryOperate", "T::@Operate",
// "T::@Compare"), whose return value decides the operation, and the destructors that run when
// a class instance is released.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "context/context_fixture.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/threads/bvs_thread_event.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

using context_test::ContextTest;
using runtime_test::LegacyAssembler;

// Types: Fails (every hook returns 1), Passes (returns 0), Says (returns a text), Empty
// (returns an empty text); "D::~D" returns 7.
class StructureHooks : public ContextTest {
 protected:
  void SetUp() override {
    LegacyAssembler code;
    code.EnterNamespace(u"main").Return(1);
    code.Here("one").EnterNamespace(u"hook").LoadInt(1).Return(0);
    code.Here("zero").EnterNamespace(u"hook").LoadInt(0).Return(0);
    code.Here("text").EnterNamespace(u"hook").LoadString(u"no move").Return(0);
    code.Here("empty").EnterNamespace(u"hook").LoadString(u"").Return(0);
    code.Here("destroy").EnterNamespace(u"D::~D").LoadInt(7).Return(0);
    code.Here("fail").EnterNamespace(u"hook").LoadInt(5).CallByName(0, 1, u"missing").Return(0);
    code.Here("handler").Return(1);
    // Throws 7; the second catches its own throw and returns 0. "outer" is the handler of a try
    // block the test puts below the operation.
    code.Here("throw").EnterNamespace(u"hook").LoadInt(7).CallByName(0, 1, u"Throw").Return(3);
    code.Here("catch").EnterNamespace(u"hook").EnterTry("caught").LoadInt(7).CallByName(0, 1, u"Throw").Return(3);
    code.Here("caught").LoadInt(0).Return(0);
    outer = code.Position();
    code.LoadInt(5).Return(0);
    // Stores -1 through its second parameter (the result integer), then returns the code.
    code.Here("compare")
        .Op(BVSLegacy::kOpEnterNamespace).Name(u"hook").I32(4)
        .U8(1).Name(u"self").U8(1).Name(u"result").U8(4).Name(u"code").U8(1).Name(u"operand")
        .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"result")
        .LoadInt(-1)
        .Op(BVSLegacy::kOpStore).U8(255)
        .Op(BVSLegacy::kOpLoad).U8(1).U8(6).Name(u"code")
        .Return(0);
    std::vector<LegacyAssembler::Function> functions = {{u"main", "", 0x10}, {u"D::~D", "destroy", 0x10},
                                                           {u"Sets::@Compare", "compare", 0x10},
                                                           {u"Breaks::@Operate", "fail", 0x10},
                                                           {u"handler", "handler", 0x10}};
    const std::pair<const char16_t *, const char *> types[] = {
        {u"Fails", "one"}, {u"Passes", "zero"}, {u"Says", "text"}, {u"Empty", "empty"},
        {u"Throws", "throw"}, {u"Catches", "catch"}};
    for (const auto &[type, label] : types) {
      for (const char16_t *hook : {u"@Move", u"@UnaryOperate", u"@Operate", u"@Compare"}) {
        functions.push_back({std::u16string(type) + u"::" + hook, label, 0x10});
      }
    }
    std::sort(functions.begin(), functions.end(),
              [](const auto &a, const auto &b) { return a.name < b.name; });
    ASSERT_TRUE(LoadImage(code.Image(functions)));
    ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
    context.ip = 0x33;
  }
  uint32_t outer = 0;
  // The operation left the context as it found it.
  void ExpectRestored(uint32_t stackCount) {
    EXPECT_EQ(context.ip, 0x33u);
    EXPECT_EQ(context.objectStack.Elements().count, stackCount);
  }
};

TEST_F(StructureHooks, MoveHookDecidesTheAssignment) {
  struct Row {
    const wchar_t *type;
    const char *expected;
  };
  const Row rows[] = {
      {L"Fails", "@Move オーバーロード関数がエラーを返しました。"},
      {L"Passes", nullptr},
      {L"Says", "no move"},
      {L"Empty", nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    BVSStructure target(row.type);
    target.AddMember(L"a", new BVSInteger(1));
    auto *source = new BVSStructure(row.type);
    source->AddMember(L"a", new BVSInteger(2));
    const uint32_t depth = context.objectStack.Elements().count;
    const char *message = target.Assign(&context, source);
    if (row.expected == nullptr) {
      EXPECT_EQ(message, nullptr);  // the source went back to the context
      EXPECT_EQ(context.GetExecutionState(), BVSContext::kRun);
    } else {
      EXPECT_STREQ(message, row.expected);
      delete source;  // a failed assignment leaves the source to the caller
    }
    // The hook took over: the member was not assigned.
    EXPECT_EQ(target.GetMemberInteger(L"a", 0), 1);
    ExpectRestored(depth);
  }
}

TEST_F(StructureHooks, OperatorHooks) {
  BVSStructure fails(L"Fails"), passes(L"Passes");
  const uint32_t depth = context.objectStack.Elements().count;
  EXPECT_STREQ(fails.UnaryOperation(&context, BVSOp::kNegate),
               "@UnaryOperate オーバーロード関数がエラーを返しました。");
  ExpectRestored(depth);
  BVSInteger kept(3);
  EXPECT_STREQ(fails.BinaryOperation(&context, BVSOp::kAdd, &kept),
               "@Operate オーバーロード関数がエラーを返しました。");
  EXPECT_EQ(kept.GetValue(), 3);  // the operand stays the caller's
  ExpectRestored(depth);
  int32_t truth = 99;
  EXPECT_STREQ(fails.Compare(&context, &truth, BVSOp::kEqual, &kept),
               "@Compare オーバーロード関数がエラーを返しました。");
  EXPECT_EQ(truth, 0);  // the result integer's value, error or not
  ExpectRestored(depth);

  EXPECT_EQ(passes.UnaryOperation(&context, BVSOp::kNegate), nullptr);
  EXPECT_EQ(passes.BinaryOperation(&context, BVSOp::kAdd, new BVSInteger(4)), nullptr);
  truth = 99;
  EXPECT_EQ(passes.Compare(&context, &truth, BVSOp::kLess, &kept), nullptr);
  EXPECT_EQ(truth, 0);
  ExpectRestored(depth);
}

// A failure in a hook's code that the hook does not catch ends the hook with the error, which
// the operation gives back: a try block of the code around the operation is not the hook's to
// reach (it catches the operation's failure once the operation returns).
TEST_F(StructureHooks, AFailureInAHookStaysTheOperations) {
  context.objectStack.PushBlock(L"try");
  const uint32_t blocks = context.objectStack.GetBlockCount();
  BVSStack::EStackBlock *tryBlock = context.objectStack.GetBlock(blocks - 1);
  tryBlock->flags |= BVSStack::EStackBlock::kHasExitPosition;
  tryBlock->exitPosition = image.FindFunction(L"handler")->entry.address;
  BVSStructure breaks(L"Breaks");
  BVSInteger kept(3);
  EXPECT_STREQ(breaks.BinaryOperation(&context, BVSOp::kAdd, &kept), "関数 'missing' が見つかりません。");
  // The failed hook's blocks went with it; the try block stays for the unwinding that catches
  // the operation's failure.
  ASSERT_EQ(context.objectStack.GetBlockCount(), blocks);
  tryBlock = context.objectStack.GetBlock(blocks - 1);
  EXPECT_NE(tryBlock->flags & BVSStack::EStackBlock::kHasExitPosition, 0u);
  EXPECT_EQ(tryBlock->exitPosition, image.FindFunction(L"handler")->entry.address);
}

// A throw in a hook is the operation's error: a try block of the code around the operation
// does not catch it inside the hook's run (which would go on with that code there and report
// the operation done); one of the hook's own does.
TEST_F(StructureHooks, AThrowInAHookIsTheOperationsError) {
  struct Row {
    const wchar_t *type;
    const char *expected;
  };
  const Row rows[] = {
      {L"Throws", "処理されない例外が投げられました。"},
      {L"Catches", nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    BVSStack &stack = context.objectStack;
    stack.PushBlock(L"@TRY");
    const uint32_t blocks = stack.GetBlockCount();
    BVSStack::EStackBlock *tryBlock = stack.GetBlock(blocks - 1);
    tryBlock->flags |= BVSStack::EStackBlock::kHasExitPosition;
    tryBlock->exitPosition = outer;
    const uint32_t depth = stack.Elements().count;
    BVSStructure target(row.type);
    auto *operand = new BVSInteger(3);
    const char *message = target.BinaryOperation(&context, BVSOp::kAdd, operand);
    if (row.expected == nullptr) {
      EXPECT_EQ(message, nullptr);  // the operand went back to the context
    } else {
      EXPECT_STREQ(message, row.expected);
      delete operand;  // a failed operation leaves the operand to the caller
    }
    ASSERT_EQ(stack.GetBlockCount(), blocks);
    EXPECT_EQ(stack.GetBlock(blocks - 1)->flags & BVSStack::EStackBlock::kHasExitPosition,
              BVSStack::EStackBlock::kHasExitPosition);
    EXPECT_EQ(stack.GetBlock(blocks - 1)->exitPosition, outer);
    ExpectRestored(depth);
    stack.PopBlock(nullptr, &context);
  }
}

TEST_F(StructureHooks, CompareHookWritesTheResultThroughItsSecondArgument) {
  BVSStructure sets(L"Sets");
  BVSInteger operand(1);
  const uint32_t depth = context.objectStack.Elements().count;
  int32_t truth = 99;
  // The hook returns the operator code: 0 is success, anything else its error; either way
  // the result it stored is the comparison's.
  EXPECT_EQ(sets.Compare(&context, &truth, BVSOp::kNotEqual, &operand), nullptr);
  EXPECT_EQ(truth, -1);
  ExpectRestored(depth);
  truth = 99;
  EXPECT_STREQ(sets.Compare(&context, &truth, BVSOp::kLess, &operand),
               "@Compare オーバーロード関数がエラーを返しました。");
  EXPECT_EQ(truth, -1);
  ExpectRestored(depth);
}

TEST_F(StructureHooks, ReleaseRunsTheDestructorsOnThePrivateContext) {
  BVSClassInfo c;
  c.SetFullName(L"D");
  c.AddMemberVariable(L"n", new BVSTypeInfo(0, new BVSInteger(0)));
  auto *destructor = new BVSClassInfo::MemberFunction();
  destructor->Name = L"~D";
  destructor->MemberCount = -1;
  destructor->FunctionEntry = image.FindFunction(L"D::~D")->entry.address;
  c.MemberFunctions.Add(destructor);
  c.DestructorList.Add(destructor);
  BVSStructureInterface *made = context.CreateStructure(&c);
  ASSERT_NE(made, nullptr);
  BVSObject *object = made->GetStructureObject();
  ASSERT_EQ(static_cast<BVSStructure *>(object)->GetCount(), 1u);
  context.ReleaseTemporary(object);
  BVSContext *runner = image.GetPrivateContext();
  ASSERT_NE(runner, nullptr);
  // The destructor ran to its return there; the releasing context kept its position.
  ASSERT_NE(runner->resultObject, nullptr);
  EXPECT_EQ(static_cast<BVSInteger *>(runner->resultObject)->GetValue(), 7);
  EXPECT_EQ(context.ip, 0x33u);
  c.DestructorList.RemoveAll();
}


// Destructors of instances released on two threads at once both run on the image's one private
// context: one runs to its end before the other begins, so neither steps on the other's run.
// "D::~D" tells `entered` and waits for `hold`; "E::~E" returns at once.
class DestructorsOnTwoThreads : public ContextTest {
 protected:
  void SetUp() override {
    LegacyAssembler code;
    code.EnterNamespace(u"main").Return(1);
    code.Here("d").EnterNamespace(u"D::~D");
    LoadGlobal(code, u"entered").CallByName(2, 1, u"Set").Op(BVSLegacy::kOpDiscard);
    LoadGlobal(code, u"hold").CallByName(2, 1, u"Wait").Op(BVSLegacy::kOpDiscard);
    code.LoadInt(7).Return(0);
    code.Here("e").EnterNamespace(u"E::~E").LoadInt(8).Return(0);
    ASSERT_TRUE(LoadImage(code.Image({{u"D::~D", "d", 0x10}, {u"E::~E", "e", 0x10}, {u"main", "", 0x10}})));
    ASSERT_EQ(hold->Create(false), 0);
    ASSERT_EQ(entered->Create(false), 0);
    BVSGlobal &globals = image.GetWorkingGlobals();
    ASSERT_TRUE(globals.AddElement(L"hold", hold));
    ASSERT_TRUE(globals.AddElement(L"entered", entered));
    for (BVSContext *each : {&context, &other, &waiter}) ASSERT_EQ(each->InitializeContext(&image, false), nullptr);
    MakeClass(d, L"D", L"D::~D");
    MakeClass(e, L"E", L"E::~E");
  }
  void TearDown() override {
    d.DestructorList.RemoveAll();
    e.DestructorList.RemoveAll();
    other.ReleaseContext(false);
    waiter.ReleaseContext(false);
  }
  void MakeClass(BVSClassInfo &c, const wchar_t *name, const wchar_t *destructorName) {
    c.SetFullName(name);
    c.AddMemberVariable(L"n", new BVSTypeInfo(0, new BVSInteger(0)));
    auto *destructor = new BVSClassInfo::MemberFunction();
    destructor->Name = L"~";
    destructor->MemberCount = -1;
    destructor->FunctionEntry = image.FindFunction(destructorName)->entry.address;
    c.MemberFunctions.Add(destructor);
    c.DestructorList.Add(destructor);
  }
  static LegacyAssembler &LoadGlobal(LegacyAssembler &code, const std::u16string &name) {
    return code.Op(BVSLegacy::kOpLoad).U8(3).U8(BVSLegacy::kSelectName).Name(name);
  }
  static void Release(BVSContext &on, BVSClassInfo &c) {
    BVSStructureInterface *made = on.CreateStructure(&c);
    ASSERT_NE(made, nullptr);
    on.ReleaseTemporary(made->GetStructureObject());
  }

  BVSThreadEvent *hold = new BVSThreadEvent();     // owned by the globals
  BVSThreadEvent *entered = new BVSThreadEvent();  // owned by the globals
  BVSContext other, waiter;
  BVSClassInfo d, e;
};

TEST_F(DestructorsOnTwoThreads, OneRunsToItsEndBeforeTheOtherBegins) {
  std::thread first([&] { Release(context, d); });
  ASSERT_EQ(entered->Wait(-1, &waiter), BVSThreadEvent::kSignalled);
  std::promise<void> secondDone;
  std::future<void> done = secondDone.get_future();
  std::thread second([&] {
    Release(other, e);
    secondDone.set_value();
  });
  // The second release is left a while to finish: done, it could only have run beside the first.
  const bool overlapped = done.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
  hold->Set();
  first.join();
  second.join();
  EXPECT_FALSE(overlapped) << "a second destructor ran on the private context inside the first";
  BVSContext *runner = image.GetPrivateContext();
  ASSERT_NE(runner, nullptr);
  ASSERT_NE(runner->resultObject, nullptr);
  EXPECT_EQ(static_cast<BVSInteger *>(runner->resultObject)->GetValue(), 8) << "the second ran last";
}

}  // namespace
