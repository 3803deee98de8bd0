/*
 * Puts a script object through its member table, its reference counts and its finalizer. Native
 * lambdas wrapped by MakeFunction serve as the object's methods and as enumeration callbacks; an
 * outcome is a return code, or a thrown error that ErrorText turns into text. An object made with
 * new starts with one reference. Several tests hand it to a value and then release their own, so
 * that the last release, and with it the finalizer and the deletion, falls on a known line.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <string>
#include <vector>

#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_hash_table.h"
#include "rxs_test_objects.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::ErrorText;
using rxs2test::MakeFunction;
using rxs2test::U8;

namespace {

tRXSVariant I(int64_t v) { return tRXSVariant::FromInteger(v); }

// Releases the creation reference at the end of the test unless the test took it.
struct Owned {
  tRXSCustomObject *obj = new tRXSCustomObject(3);
  ~Owned() {
    if (obj) obj->Release();
  }
  tRXSCustomObject *operator->() { return obj; }
};

// The default flag adds the member when it is missing. With flags 0 an existing member takes the
// value, and a missing one is left to the object's missing method, if that is switched on.
int32_t Set(tRXSCustomObject *o, const char16_t *name, const tRXSVariant &v, uint32_t flags = MemberFlag::MemberEnsure) {
  return o->PropSet(flags, name, nullptr, &v, o);
}

tRXSVariant Get(tRXSCustomObject *o, const char16_t *name, int32_t *code = nullptr) {
  tRXSVariant r;
  int32_t c = o->PropGet(0, name, nullptr, &r, o);
  if (code) *code = c;
  return r;
}

TEST(RxsCustomObject, MembersGetSetEnsureDelete) {
  Owned o;
  int32_t count = -1;
  EXPECT_EQ(o->GetCount(&count, u"any", nullptr, nullptr), Ok);
  EXPECT_EQ(count, 0);
  int32_t code;
  Get(o.obj, u"a", &code);
  EXPECT_EQ(code, MemberNotFound);
  // Starts as 5, so the void below shows that PropGet wrote it.
  tRXSVariant r = I(5);
  EXPECT_EQ(o->PropGet(MemberFlag::MemberEnsure, u"a", nullptr, &r, o.obj), Ok);
  EXPECT_EQ(r.Type(), tRXSVariant::kVoid);
  // Flags 0 add nothing: this works because the ensured read just before left a member a.
  EXPECT_EQ(Set(o.obj, u"a", I(3), 0), Ok);
  EXPECT_EQ(Get(o.obj, u"a").Integer(), 3);
  EXPECT_EQ(o->PropSet(0, u"a", nullptr, nullptr, o.obj), InvalidParam);
  EXPECT_EQ(o->PropSet(MemberFlag::MemberEnsure, u"b", nullptr, nullptr, o.obj), InvalidParam);
  EXPECT_EQ(o->MemberCount(), 1) << "a refused value adds no member";
  // This refusal is thrown, while the others around it come back as codes.
  EXPECT_EQ(ErrorText([&] { Set(o.obj, u"", I(1)); }), "Specify an ID");
  EXPECT_EQ(o->DeleteMember(0, u"a", nullptr, nullptr), Ok);
  EXPECT_EQ(o->DeleteMember(0, u"a", nullptr, nullptr), MemberNotFound);
  EXPECT_EQ(o->FuncCall(0, nullptr, nullptr, nullptr, 0, nullptr, nullptr), InvalidType);
}

TEST(RxsCustomObject, ManyMembersAcrossChainsAndRehash) {
  Owned o;
  std::vector<std::u16string> names;
  // The last digit of i gives the digit and its tens the number of x: 37 becomes m7xxxx. No two
  // names are equal.
  for (int i = 0; i < 100; ++i) names.push_back(u"m" + std::u16string(1, char16_t(u'0' + i % 10)) + std::u16string(size_t(i / 10) + 1, u'x'));
  for (int i = 0; i < 100; ++i) Set(o.obj, names[i].c_str(), I(i), MemberFlag::MemberEnsure | (i % 2 ? MemberFlag::HiddenMember : 0));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Get(o.obj, names[i].c_str()).Integer(), i);
  // A request for 100 gives 256 buckets, and requests for 0 and 1 both give 4. With 4, the 100
  // members sit in chains of 25 on average, which the enumeration below has to walk in full.
  o->Rehash(100);
  EXPECT_EQ(o->BucketCount(), 256);
  EXPECT_EQ(o->MemberCount(), 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Get(o.obj, names[i].c_str()).Integer(), i);
  o->Rehash(0);
  EXPECT_EQ(o->BucketCount(), 4);
  o->Rehash(1);
  EXPECT_EQ(o->BucketCount(), 4);
  // Attributes survived both rehashes.
  int hidden = 0;
  tRXSVariant cb = MakeFunction([&](tRXSVariant *result, int32_t, tRXSVariant **p, iRXSDispatch2 *) {
    // p[1] holds the member's flags; the odd i, 50 of them, were set hidden.
    if (p[1]->Integer() == int64_t(MemberFlag::HiddenMember)) ++hidden;
    // A result of 1 asks for the next member; 0 would end the enumeration.
    result->SetInteger(1);
    return int32_t(Ok);
  });
  ObjectClosure closure{cb.Object(), nullptr};
  EXPECT_EQ(o->EnumMembers(MemberFlag::EnumNoValue, &closure, o.obj), Ok);
  EXPECT_EQ(hidden, 50);
  Set(o.obj, names[1].c_str(), I(1), MemberFlag::MemberEnsure);
  hidden = 0;
  o->EnumMembers(0, &closure, o.obj);
  EXPECT_EQ(hidden, 49) << "a set without the flag clears it";
}

// Names whose hashes share their low six bits: one bucket's chain in any table of up to 64.
std::vector<std::u16string> NamesOfOneBucket(size_t count) {
  std::vector<std::u16string> names;
  const auto bucket = [](const std::u16string &n) { return HashText(n.c_str(), n.size()) & 63; };
  for (int i = 0; names.size() < count; ++i) {
    const std::string digits = std::to_string(i);
    const std::u16string n = u"n" + std::u16string(digits.begin(), digits.end());
    if (bucket(n) == 17) names.push_back(n);
  }
  return names;
}

std::vector<std::string> MemberOrder(tRXSCustomObject *o) {
  std::vector<std::string> order;
  tRXSVariant cb = MakeFunction([&](tRXSVariant *result, int32_t, tRXSVariant **p, iRXSDispatch2 *) {
    order.push_back(U8(p[0]->AsStringValue()));
    result->SetInteger(1);
    return int32_t(Ok);
  });
  ObjectClosure closure{cb.Object(), nullptr};
  o->EnumMembers(MemberFlag::EnumNoValue, &closure, o);
  return order;
}

// A member found by its name record's address, wherever it sits along its bucket's first links,
// is the member a look-up by its text finds; a record of the same text that named no member
// finds it by the text, and a record of a name not there finds nothing. Look-ups by record
// leave the order the table lists its members in as look-ups by text leave it.
TEST(RxsCustomObject, LookUpsByNameRecordAlongAChainAgreeWithLookUpsByText) {
  const std::vector<std::u16string> names = NamesOfOneBucket(7);
  Owned byRecord, byText;
  std::vector<tRXSString> records;
  // Stops one short, so the last name stays out. It shares the bucket, and the search for it must
  // run through the whole chain and still fail.
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    records.emplace_back(names[i].c_str());
    const tRXSVariant v = I(int64_t(i));
    ASSERT_EQ(byRecord->PropSetByString(MemberFlag::MemberEnsure, records.back().Record(), &v, byRecord.obj), Ok);
    ASSERT_EQ(Set(byText.obj, names[i].c_str(), v), Ok);
  }
  const tRXSString absent(names.back().c_str());
  for (size_t i = 0; i < records.size(); ++i) {
    const tRXSVariant *value = byRecord->MemberValueOf(records[i].Record());
    ASSERT_NE(value, nullptr) << U8(names[i]);
    EXPECT_EQ(value->Integer(), int64_t(i)) << U8(names[i]);
    const tRXSString sameText(names[i].c_str());
    // Compares addresses: a look-up by another record of the same text must reach the very same
    // slot, not just an equal value.
    EXPECT_EQ(byRecord->MemberValueOf(sameText.Record()), value) << U8(names[i]);
    EXPECT_EQ(byRecord->MemberOf(records[i].Record()), byRecord->Find(names[i].c_str(), nullptr)) << U8(names[i]);
  }
  EXPECT_EQ(byRecord->MemberValueOf(absent.Record()), nullptr);
  // The links past the first ones move to the front when found: as often by record as by text.
  for (int round = 0; round < 3; ++round)
    for (size_t i = records.size(); i-- > 0;) {
      // Both objects get the same look-ups in the same sequence, so a difference in the order
      // listed afterwards can only come from the way of looking up.
      byRecord->MemberValueOf(records[i].Record());
      Get(byText.obj, names[i].c_str());
    }
  EXPECT_EQ(MemberOrder(byRecord.obj), MemberOrder(byText.obj));
  // A member gone is not found by its record.
  ASSERT_EQ(byRecord->DeleteMember(0, names[2].c_str(), nullptr, nullptr), Ok);
  // records still holds the name's record, so this asks with a live record whose member is gone.
  EXPECT_EQ(byRecord->MemberValueOf(records[2].Record()), nullptr);
}

TEST(RxsCustomObject, MethodsBoundToTheirOwnerDoNotKeepItAlive) {
  Owned o;
  int32_t base = o->RefCount();
  auto method = MakeFunction([](tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *) {
    if (result) result->SetInteger(7);
    return int32_t(Ok);
  }, o.obj);
  tRXSVariant keep = method;
  method.Clear();
  EXPECT_EQ(o->RefCount(), base + 1) << "held by the test's value";
  // A member bound to the object it sits in adds no lasting reference. If it did, object and
  // method would hold each other and the count could never reach 0.
  Set(o.obj, u"f", keep);
  Set(o.obj, u"g", keep);
  keep.Clear();
  EXPECT_EQ(o->RefCount(), base);
  tRXSVariant r;
  EXPECT_EQ(o->FuncCall(0, u"f", nullptr, &r, 0, nullptr, o.obj), Ok);
  EXPECT_EQ(r.Integer(), 7);
  o->Rehash(20);
  EXPECT_EQ(o->RefCount(), base);
  // Overwriting must not release a reference that the member never held; that would show as base -
  // 1.
  Set(o.obj, u"f", I(1));
  EXPECT_EQ(o->RefCount(), base);
  EXPECT_EQ(o->DeleteMember(0, u"g", nullptr, nullptr), Ok);
  EXPECT_EQ(o->RefCount(), base);
  Set(o.obj, u"g", Get(o.obj, u"f"));
  o->ClearMembers();
  EXPECT_EQ(o->RefCount(), base);
}

TEST(RxsCustomObject, CallsThroughPropertiesAndInstanceTests) {
  Owned o;
  Set(o.obj, u"n", I(3));
  EXPECT_EQ(o->FuncCall(0, u"n", nullptr, nullptr, 0, nullptr, o.obj), InvalidType);
  // A property whose value is a function: the call goes through the value.
  tRXSVariant target = MakeFunction([](tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *) {
    result->SetInteger(9);
    return int32_t(Ok);
  });
  // Not callable itself, so the call goes through its value.
  struct Property : tRXSSimpleGetSetProperty {
    using tRXSSimpleGetSetProperty::tRXSSimpleGetSetProperty;
    // InvalidType makes the object go on to the property's value. The plain property further down
    // ends in NotImplemented, and that code goes back to the caller without the value being tried.
    int32_t FuncCall(uint32_t, const char16_t *, uint32_t *, tRXSVariant *, int32_t, tRXSVariant **,
                     iRXSDispatch2 *) override {
      return InvalidType;
    }
  };
  auto *property = new Property(&target);
  tRXSVariant pv;
  pv.SetObject(property, nullptr);
  property->Release();
  Set(o.obj, u"p", pv);
  tRXSVariant r;
  EXPECT_EQ(o->FuncCall(0, u"p", nullptr, &r, 0, nullptr, o.obj), Ok);
  EXPECT_EQ(r.Integer(), 9);
  auto *plain = new tRXSSimpleGetSetProperty(&target);
  tRXSVariant plainValue;
  plainValue.SetObject(plain, nullptr);
  plain->Release();
  Set(o.obj, u"q", plainValue);
  EXPECT_EQ(o->FuncCall(0, u"q", nullptr, &r, 0, nullptr, o.obj), NotImplemented);
  tRXSVariant raw;
  EXPECT_EQ(o->PropGet(MemberFlag::IgnoreProperty, u"p", nullptr, &raw, o.obj), Ok);
  // The pointer is still good, because the member p keeps the property alive after the release
  // above.
  EXPECT_EQ(raw.Object(), property);
  EXPECT_EQ(o->IsInstanceOf(0, nullptr, nullptr, u"Object", nullptr), True);
  EXPECT_EQ(o->IsInstanceOf(0, nullptr, nullptr, u"Foo", nullptr), False);
  tRXSVariant cls = tRXSVariant::FromText(u"Foo");
  o->ClassInstanceInfo(1, 0, &cls);
  EXPECT_EQ(o->IsInstanceOf(0, nullptr, nullptr, u"Foo", nullptr), True);
  EXPECT_EQ(o->IsInstanceOf(0, u"n", nullptr, u"Number", nullptr), True);
  EXPECT_EQ(o->IsInstanceOf(0, u"n", nullptr, u"Object", nullptr), True);
  Set(o.obj, u"v", tRXSVariant());
  EXPECT_EQ(o->IsInstanceOf(0, u"v", nullptr, u"Object", nullptr), False);
  tRXSVariant two = I(2);
  EXPECT_EQ(o->Operation(9, u"n", nullptr, &r, &two, o.obj), Ok);
  // With operand 2 the 3 became 6: the operation stored its result in the member.
  EXPECT_EQ(Get(o.obj, u"n").Integer(), 6);
  EXPECT_EQ(o->NativeInstanceSupport(2, 7, nullptr), Fail);
  iRXSNativeInstance *none = nullptr;
  // Ids 0 to 3 answer Ok though nothing was registered under them; 4 is refused.
  for (int id = 0; id < 4; ++id) EXPECT_EQ(o->NativeInstanceSupport(1, id, &none), Ok);
  EXPECT_EQ(o->NativeInstanceSupport(1, 4, &none), Fail);
}

TEST(RxsCustomObject, FinalizeRunsOnceAcrossInvalidateAndRelease) {
  auto *o = new tRXSCustomObject(3);
  int runs = 0;
  Set(o, u"finalize", MakeFunction([&](tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *self) {
    ++runs;
    // The finalizer runs inside Invalidate, so its own call has to return at once, or the two
    // would call each other without end.
    EXPECT_EQ(self->Invalidate(0, nullptr, nullptr, nullptr), True) << "a nested invalidation does nothing";
    return int32_t(Ok);
  }, o));
  Set(o, u"x", I(1));
  EXPECT_EQ(o->Invalidate(0, nullptr, nullptr, nullptr), True);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(o->MemberCount(), 0);
  EXPECT_EQ(o->IsValid(0, nullptr, nullptr, nullptr), False);
  tRXSVariant r;
  EXPECT_EQ(o->PropGet(0, u"x", nullptr, &r, o), InvalidObject);
  // The creation reference still keeps the object allocated, but it is already invalid; the
  // release below must only free it.
  EXPECT_EQ(o->Invalidate(0, nullptr, nullptr, nullptr), InvalidObject);
  o->Release();
  EXPECT_EQ(runs, 1);

  auto *p = new tRXSCustomObject(3);
  runs = 0;
  Set(p, u"finalize", MakeFunction([&](tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) {
    ++runs;
    return int32_t(Ok);
  }, p));
  p->Release();
  EXPECT_EQ(runs, 1);

  auto *q = new tRXSCustomObject(3);
  tRXSVariant off = tRXSVariant::FromText(u"");
  // Comes before the release, which is when a finalizer would run. A member named finalize is
  // added all the same but must not be called.
  q->ClassInstanceInfo(2, 0, &off);
  Set(q, u"finalize", MakeFunction([&](tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) {
    ADD_FAILURE() << "finalize is off";
    return int32_t(Ok);
  }, q));
  q->Release();
}

// Tells when it is deleted: held by a member, it goes when the object holding it is deleted.
class Witness : public tRXSDispatch {
 public:
  explicit Witness(bool *deleted) : deleted_(deleted) {}
  ~Witness() override { *deleted_ = true; }

 private:
  // Not owned: the flag must still exist when the last hold on the witness goes.
  bool *deleted_;
};

TEST(RxsCustomObject, AFinalizerThatThrowsInTheLastReleaseStillLetsTheObjectGo) {
  for (const bool keepsItself : {false, true}) {
    SCOPED_TRACE(keepsItself ? "the finalizer takes a hold on its object" : "nothing holds the object");
    auto *o = new tRXSCustomObject(3);
    bool deleted = false;
    auto *witness = new Witness(&deleted);
    tRXSVariant held;
    held.SetObject(witness, nullptr);
    witness->Release();
    Set(o, u"held", held);
    // From here the member is the one hold on the witness, so deleted turns true exactly when the
    // object's members go.
    held.Clear();
    tRXSVariant kept;
    int runs = 0;
    // The return type is spelled out because the body ends in a throw; without it the lambda would
    // return void.
    Set(o, u"finalize", MakeFunction([&](tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *self) -> int32_t {
      ++runs;
      // Takes a new reference while the last one is being released, so the object outlives that
      // release.
      if (keepsItself) kept.SetObject(self, nullptr);
      ThrowError(u"finalizer failed");
    }, o));
    EXPECT_EQ(ErrorText([&] { o->Release(); }), "finalizer failed") << "the error reaches the caller";
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(deleted, !keepsItself);
    if (keepsItself) {
      // The 1 is the reference in kept; the creation reference is spent although Release threw.
      EXPECT_EQ(o->RefCount(), 1);
      kept.Clear();
      EXPECT_TRUE(deleted) << "the hold's release deletes it";
      EXPECT_EQ(runs, 1) << "without finalizing again";
    }
  }
}

// A value's destructor cannot pass an error on: a finalizer's error in the last release there
// is logged on "rxs2" and dropped, with the object let go of, instead of ending the process.
TEST(RxsCustomObject, AFinalizerErrorInAValuesDestructorIsLoggedAndDropped) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4);
  // register_logger throws when the name is taken, so an earlier rxs2 logger has to go first.
  spdlog::drop("rxs2");
  spdlog::register_logger(std::make_shared<spdlog::logger>("rxs2", sink));
  auto *o = new tRXSCustomObject(3);
  bool deleted = false;
  auto *witness = new Witness(&deleted);
  tRXSVariant held;
  held.SetObject(witness, nullptr);
  witness->Release();
  Set(o, u"held", held);
  held.Clear();
  Set(o, u"finalize", MakeFunction([](tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) -> int32_t {
    ThrowError(u"finalizer failed");
  }, o));
  {
    tRXSVariant last;
    last.SetObject(o, nullptr);
    // Leaves last with the only reference; its destructor at the end of this block then runs the
    // finalizer.
    o->Release();
  }
  EXPECT_TRUE(deleted);
  const std::vector<std::string> lines = sink->last_formatted();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("finalizer failed"), std::string::npos) << lines[0];
  // Keeps later tests from logging into this test's sink.
  spdlog::drop("rxs2");
}

// Clearing members lets go of each of them even when one's finalizer throws.
TEST(RxsCustomObject, ClearingMembersLetsGoOfEachPastAFinalizerError) {
  Owned holder;
  bool deleted[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    auto *member = new tRXSCustomObject(3);
    auto *witness = new Witness(&deleted[i]);
    tRXSVariant v;
    v.SetObject(witness, nullptr);
    witness->Release();
    Set(member, u"held", v);
    Set(member, u"finalize", MakeFunction([](tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) -> int32_t {
      ThrowError(u"finalizer failed");
    }, member));
    // Reusing v drops its hold on the witness, so only the new object's held member keeps it
    // alive.
    v.SetObject(member, nullptr);
    member->Release();
    Set(holder.obj, i ? u"second" : u"first", v);
  }
  // Both finalizers throw, yet one error text reaches the caller, and by then the second member
  // has been let go of as well.
  EXPECT_EQ(ErrorText([&] { holder->ClearMembers(); }), "finalizer failed");
  EXPECT_TRUE(deleted[0]);
  EXPECT_TRUE(deleted[1]);
  EXPECT_EQ(holder->MemberCount(), 0);
}

TEST(RxsCustomObject, MissingAnswersUnknownMembersWithoutRecursion) {
  Owned o;
  tRXSVariant on = tRXSVariant::FromText(u"missing");
  int inner = 0;
  Set(o.obj, u"missing", MakeFunction([&](tRXSVariant *result, int32_t n, tRXSVariant **p, iRXSDispatch2 *self) {
    EXPECT_EQ(n, 3);
    tRXSVariant probe;
    // Within the method another unknown name gets the plain MemberNotFound; calling the method
    // again for it would never end.
    inner = static_cast<tRXSCustomObject *>(self)->PropGet(0, u"alsoUnknown", nullptr, &probe, self);
    // p[0] is 0 for a read: the answer goes out through the property object in p[2], set with a
    // null name, and becomes the 42 that Get returns. For a set the method only reports the access
    // as handled, by its result of 1.
    if (p[0]->Integer() == 0) {
      tRXSVariant v = I(42);
      p[2]->Object()->PropSet(0, nullptr, nullptr, &v, nullptr);
    }
    result->SetInteger(1);
    return int32_t(Ok);
  }, o.obj));
  o->ClassInstanceInfo(3, 0, &on);
  EXPECT_EQ(Get(o.obj, u"whatever").Integer(), 42);
  EXPECT_EQ(inner, MemberNotFound);
  EXPECT_EQ(Set(o.obj, u"other", I(1), 0), Ok) << "the missing method took the set";
  // The one member is missing itself: neither whatever nor other was added.
  EXPECT_EQ(o->MemberCount(), 1);
}

TEST(RxsCustomObject, EnumCallbackMayDeleteOrClear) {
  struct Row {
    const char *name;
    int action;  // 0 delete every other member, 1 clear, 2 rehash, 3 stop after one
  } rows[] = {{"delete next", 0}, {"clear", 1}, {"rehash", 2}, {"stop", 3}};
  for (const Row &row : rows) {
    Owned o;
    std::vector<std::u16string> names;
    for (int i = 0; i < 40; ++i) names.push_back(u"k" + std::u16string(size_t(i) + 1, u'z'));
    for (auto &n : names) Set(o.obj, n.c_str(), I(1));
    std::vector<std::string> seen;
    // The function is held by cb and not by the object, so clearing the members does not free it
    // while it runs.
    tRXSVariant cb = MakeFunction([&](tRXSVariant *result, int32_t, tRXSVariant **p, iRXSDispatch2 *) {
      seen.push_back(U8(p[0]->AsStringValue()));
      if (row.action == 0) {
        // The first call deletes the other 39 members, among them the one due next, and the
        // enumeration has to end there with one name seen.
        for (auto &n : names)
          if (U8(n) != seen.back()) o->DeleteMember(0, n.c_str(), nullptr, nullptr);
      } else if (row.action == 1) {
        o->ClearMembers();
      } else if (row.action == 2) {
        // Asks for 7, 14 and so on up to 280 buckets while the walk is under way, which must still
        // make exactly 40 calls.
        o->Rehash(uint32_t(seen.size() * 7));
      }
      result->SetInteger(row.action == 3 ? 0 : 1);
      return int32_t(Ok);
    });
    ObjectClosure closure{cb.Object(), nullptr};
    EXPECT_EQ(o->EnumMembers(0, &closure, o.obj), Ok) << row.name;
    size_t expected[] = {1, 1, 40, 1};
    EXPECT_EQ(seen.size(), expected[row.action]) << row.name;
  }
}

}  // namespace
