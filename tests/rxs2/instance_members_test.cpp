// An instance of a native class copies the class's members only when it first needs one: what
// it shows must be what an instance filled at its making shows (members, their order, their
// binding, the class as it was when the instance was made), and a member-less object costs no
// table until its first member.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "rxs2/classes/rxs_member_walk.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_native_class.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::U8;

namespace {

int32_t Answer(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *) {
  if (result) result->SetInteger(1);
  return Ok;
}
int32_t OtherAnswer(tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *) {
  if (result) result->SetInteger(2);
  return Ok;
}

// Enough members that several share a bucket, so the visiting order shows the table's layout.
class Many : public tRXSNativeClass {
 public:
  Many() : tRXSNativeClass(tRXSString(u"Many")) {
    SetClassId(RegisterNativeClassName(u"Many"));
    for (int i = 0; i < 14; ++i) {
      const std::u16string name = u"m" + std::u16string(1, char16_t(u'a' + i));
      RegisterNCM(name.c_str(), new tRXSNativeClassMethod(Answer), u"Many", 1, 0);
    }
    RegisterNCM(u"shared", new tRXSNativeClassMethod(Answer), u"Many", 1, MemberFlag::StaticMember);
  }
};

std::vector<std::string> Names(iRXSDispatch2 *object) {
  std::vector<std::string> names;
  WalkVisibleMembers(object, [&](const tRXSVariant &name, const tRXSVariant &, const tRXSVariant &) {
    names.push_back(U8(name.AsStringValue().c_str()));
  });
  return names;
}

iRXSDispatch2 *Make(tRXSNativeClass *cls) {
  iRXSDispatch2 *instance = nullptr;
  EXPECT_EQ(cls->CreateNew(0, nullptr, nullptr, &instance, 0, nullptr, nullptr), Ok);
  return instance;
}

int64_t Call(iRXSDispatch2 *object, const char16_t *name) {
  tRXSVariant result;
  if (object->FuncCall(0, name, nullptr, &result, 0, nullptr, object) < 0) return -1;
  return result.AsInteger();
}

TEST(RxsInstanceMembers, ShowTheMembersAndOrderOfACopyMadeAtOnce) {
  auto *cls = new Many;
  // The copy the class's own rule makes: every non-static member, in the class's order.
  auto *copied = new tRXSCustomObject(3);
  WalkVisibleMembers(cls, [&](const tRXSVariant &name, const tRXSVariant &flags, const tRXSVariant &value) {
    if (flags.AsInteger() & MemberFlag::StaticMember) return;
    tRXSVariant bound(value);
    copied->PropSetByString(MemberFlag::MemberEnsure | MemberFlag::IgnoreProperty, name.StringRecord(), &bound,
                            copied);
  });
  const std::vector<std::string> expected = Names(copied);
  ASSERT_EQ(expected.size(), 14u);

  // Each way a first member access can come, on a fresh instance.
  struct Row {
    const char *name;
    void (*first)(iRXSDispatch2 *);
  } rows[] = {
      {"enumerated first", [](iRXSDispatch2 *) {}},
      {"called first", [](iRXSDispatch2 *o) { EXPECT_EQ(Call(o, u"mc"), 1); }},
      {"counted first",
       [](iRXSDispatch2 *o) {
         int32_t n = 0;
         o->GetCount(&n, nullptr, nullptr, o);
         EXPECT_EQ(n, 14);
       }},
      {"given a member first",
       [](iRXSDispatch2 *o) {
         tRXSVariant v = tRXSVariant::FromInteger(5);
         o->PropSet(MemberFlag::MemberEnsure, u"extra", nullptr, &v, o);
       }},
      {"asked for an unknown member first",
       [](iRXSDispatch2 *o) {
         tRXSVariant v;
         EXPECT_EQ(o->PropGet(0, u"nothing", nullptr, &v, o), MemberNotFound);
       }},
  };
  for (const Row &row : rows) {
    iRXSDispatch2 *instance = Make(cls);
    row.first(instance);
    std::vector<std::string> names = Names(instance);
    std::erase(names, "extra");
    EXPECT_EQ(names, expected) << row.name;
    tRXSVariant raw;
    EXPECT_EQ(instance->PropGet(MemberFlag::IgnoreProperty, u"ma", nullptr, &raw, instance), Ok) << row.name;
    EXPECT_EQ(raw.Context(), instance) << row.name << ": the copy is bound to the instance";
    EXPECT_EQ(instance->PropGet(0, u"shared", nullptr, &raw, instance), MemberNotFound) << row.name;
    raw.Clear();
    EXPECT_EQ(static_cast<tRXSDispatch *>(instance)->RefCount(), 1) << row.name;
    instance->Release();
  }
  copied->Release();
  cls->Release();
}

TEST(RxsInstanceMembers, AnInstanceKeepsTheClassAsItWasWhenMade) {
  auto *cls = new Many;
  iRXSDispatch2 *before = Make(cls);
  tRXSVariant other;
  other.SetObject(new tRXSNativeClassMethod(OtherAnswer), nullptr);
  other.Object()->Release();
  cls->PropSet(MemberFlag::MemberEnsure | MemberFlag::IgnoreProperty, u"ma", nullptr, &other, cls);
  cls->PropSet(MemberFlag::MemberEnsure | MemberFlag::IgnoreProperty, u"added", nullptr, &other, cls);
  iRXSDispatch2 *after = Make(cls);
  EXPECT_EQ(Call(before, u"ma"), 1);
  EXPECT_EQ(Call(before, u"added"), -1);
  EXPECT_EQ(Call(after, u"ma"), 2);
  EXPECT_EQ(Call(after, u"added"), 2);
  EXPECT_EQ(cls->DeleteMember(0, u"added", nullptr, cls), Ok);
  iRXSDispatch2 *last = Make(cls);
  EXPECT_EQ(Call(after, u"added"), 2);
  EXPECT_EQ(Call(last, u"added"), -1);
  before->Release();
  after->Release();
  last->Release();
  cls->Release();
}

// A class made as the process's shared ones are: instances made directly, the first one made
// before other threads see the class.
class Shared : public tRXSNativeClass {
 public:
  Shared() : tRXSNativeClass(tRXSString(u"Shared")) {
    MakeInstancesDirectly();
    SetClassId(RegisterNativeClassName(u"Shared"));
    RegisterNCM(u"Shared", new tRXSNativeClassConstructor(Answer), u"Shared", 1, 0);
    RegisterNCM(u"mc", new tRXSNativeClassMethod(Answer), u"Shared", 1, 0);
    RegisterNCM(u"mn", new tRXSNativeClassMethod(Answer), u"Shared", 1, 0);
    Make(this)->Release();
  }
};

// A class no engine keeps to its thread is shared: threads make its instances at once, each
// holding the class's list until it copies from it, and drop them on their own threads.
TEST(RxsInstanceMembers, ThreadsMakeInstancesOfASharedClassAtOnce) {
  auto *cls = new Shared;
  constexpr int kThreads = 4, kEach = 2000;
  std::atomic<int> ready{0}, wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      std::vector<iRXSDispatch2 *> made;
      for (int i = 0; i < kEach; ++i) {
        iRXSDispatch2 *instance = nullptr;
        if (cls->CreateNew(0, nullptr, nullptr, &instance, 0, nullptr, nullptr) != Ok || !instance) {
          wrong.fetch_add(1);
          continue;
        }
        // Half copy the members in, half keep the list until they go.
        if (i % 2 && Call(instance, u"mc") != 1) wrong.fetch_add(1);
        made.push_back(instance);
      }
      for (iRXSDispatch2 *instance : made) instance->Release();
    });
  for (std::thread &th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  iRXSDispatch2 *after = Make(cls);
  EXPECT_EQ(Call(after, u"mn"), 1);
  after->Release();
  cls->Release();
}

TEST(RxsInstanceMembers, DeletingOrClearingAFreshInstancesMembers) {
  auto *cls = new Many;
  iRXSDispatch2 *deleted = Make(cls);
  EXPECT_EQ(deleted->DeleteMember(0, u"mb", nullptr, deleted), Ok);
  EXPECT_EQ(deleted->DeleteMember(0, u"nothing", nullptr, deleted), MemberNotFound);
  EXPECT_EQ(Call(deleted, u"mb"), -1);
  EXPECT_EQ(Call(deleted, u"ma"), 1);
  EXPECT_EQ(Names(deleted).size(), 13u);

  auto *cleared = static_cast<tRXSCustomObject *>(Make(cls));
  cleared->ClearMembers();
  EXPECT_EQ(cleared->MemberCount(), 0);
  EXPECT_EQ(Call(cleared, u"ma"), -1);
  EXPECT_TRUE(Names(cleared).empty());
  deleted->Release();
  cleared->Release();
  cls->Release();
}

// The table comes with the first member, in one record until a second (or, for a class
// instance, in the instance's own room): what a full table would hold is what the script sees,
// whatever the order of adding and removing.
TEST(RxsInstanceMembers, ASmallTableActsAsTheFullOne) {
  struct Step {
    const char16_t *name;
    bool add;
  };
  const std::vector<std::vector<Step>> runs = {
      {{u"a", true}},
      {{u"a", true}, {u"b", true}, {u"c", true}},
      {{u"a", true}, {u"a", false}, {u"b", true}, {u"c", true}},
      {{u"x", true}, {u"y", true}, {u"x", false}, {u"z", true}, {u"x", true}},
      // More members than buckets: chained records beside the room's.
      {{u"m0", true}, {u"m1", true}, {u"m2", true}, {u"m3", true}, {u"m4", true}, {u"m5", true}, {u"m6", true},
       {u"m7", true}, {u"m8", true}, {u"m9", true}, {u"m10", true}, {u"m3", false}, {u"m11", true}, {u"m0", false}},
  };
  for (const auto &run : runs) {
    auto *small = new tRXSCustomObject(3);
    auto *full = new tRXSCustomObject(3);
    auto *instance = new tRXSClassInstance;
    full->ReserveMembers(8);
    std::string label;
    for (const Step &step : run) {
      label += (step.add ? "+" : "-") + U8(step.name);
      for (tRXSCustomObject *o : {small, full, static_cast<tRXSCustomObject *>(instance)}) {
        tRXSVariant v = tRXSVariant::FromInteger(1);
        if (step.add) o->PropSet(MemberFlag::MemberEnsure, step.name, nullptr, &v, o);
        else o->DeleteMember(0, step.name, nullptr, o);
      }
    }
    EXPECT_EQ(Names(small), Names(full)) << label;
    EXPECT_EQ(Names(instance), Names(full)) << label;
    EXPECT_EQ(small->MemberCount(), full->MemberCount()) << label;
    EXPECT_EQ(instance->MemberCount(), full->MemberCount()) << label;
    EXPECT_EQ(small->BucketCount(), 8) << label;
    small->Release();
    full->Release();
    instance->Release();
  }
}

}  // namespace
