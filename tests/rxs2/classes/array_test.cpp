/*
 * Checks the Array class from native code: how index names are parsed, how elements are read,
 * written and deleted by name and by number, and what the script members return. Later tests turn
 * to lifetime: an Array that stores its own method, and a setter element that empties the Array
 * during a write. A test owns the one reference CreateArrayObject returns and releases it at the
 * end. Refusals show up in two ways, as a returned code or as a thrown error whose text ErrorText
 * collects.
 */
#include <gtest/gtest.h>

#include <string>

#include "class_test_support.h"
#include "rxs2/classes/rxs_array.h"
#include "rxs_test_objects.h"
#include "rxs_test_support.h"

using namespace RXS;
using namespace rxs2test;

namespace {

// An Array holding `values`, one reference for the test.
iRXSDispatch2 *ArrayOf(std::initializer_list<tRXSVariant> values) {
  iRXSDispatch2 *a = CreateArrayObject();
  for (const tRXSVariant &v : values) EXPECT_EQ(Call(a, u"add", {v}), Ok);
  return a;
}

int64_t CountOf(iRXSDispatch2 *a) { return Get(a, u"count").AsInteger(); }

TEST(RxsArray, IndexNames) {
  struct Row {
    const char16_t *name;
    bool index;
    int32_t value;
  } rows[] = {{u"1", true, 1},     {u"-1", true, -1},   {u" +2 ", true, 2},  {u"1.9", true, 1},
              {u"-4", true, -4},   {u"\t- 7.", true, -7}, {u"1e1", false, 0}, {u"0x1", false, 0},
              {u"", false, 0},     {u"+", false, 0},    {u".5", false, 0},   {u"1\u01001", false, 0},
              {u"4294967297", true, 1}};
  // A fraction is cut off, so 1.9 gives 1, and spaces may stand around the sign, but a digit must
  // come before the point. U+0100 has a zero low byte and is still refused, so characters are not
  // narrowed before the test. 4294967297 is 2^32 + 1 and wraps to 1 in 32 bits.
  for (const Row &r : rows) {
    int32_t v = 0;
    EXPECT_EQ(ParseArrayIndex(r.name, v), r.index) << U8(std::u16string(r.name));
    if (r.index) {
      EXPECT_EQ(v, r.value) << U8(std::u16string(r.name));
    }
  }
}

TEST(RxsArray, ReadsByIndexNameAndCountsFromTheEnd) {
  iRXSDispatch2 *a = ArrayOf({Int(10), Int(20), Int(30)});
  struct Row {
    const char16_t *name;
    tRXSVariant::Tag tag;
    int64_t value;
  } rows[] = {{u"1", tRXSVariant::kInteger, 20}, {u"-1", tRXSVariant::kInteger, 30},
              {u" +2 ", tRXSVariant::kInteger, 30}, {u"1.9", tRXSVariant::kInteger, 20},
              {u"-4", tRXSVariant::kVoid, 0}, {u"3", tRXSVariant::kVoid, 0}};
  // A negative index has the count added once: with three elements -1 becomes 2 and reads 30,
  // while -4 becomes -1, still before the front, and reads as void just like index 3 past the end.
  for (const Row &r : rows) {
    tRXSVariant v = Get(a, r.name);
    EXPECT_EQ(v.Type(), r.tag) << U8(std::u16string(r.name));
    if (r.tag == tRXSVariant::kInteger) {
      EXPECT_EQ(v.Integer(), r.value) << U8(std::u16string(r.name));
    }
  }
  tRXSVariant out;
  // With the flag 0x400 an index outside the Array is an error instead of a void value.
  EXPECT_EQ(a->PropGet(0x400, u"-4", nullptr, &out, a), MemberNotFound);
  EXPECT_EQ(a->PropGetByNum(0x400, 3, &out, a), MemberNotFound);
  EXPECT_EQ(a->EnumMembers(0, nullptr, a), NotImplemented);
  a->Release();
}

TEST(RxsArray, WritesGrowTheArrayButNotBeforeTheFront) {
  iRXSDispatch2 *a = ArrayOf({Int(1), Int(2), Int(3)});
  tRXSVariant seven = Int(7);
  // Writing index 5 into three elements makes the count 6 and fills 3 and 4 with void.
  EXPECT_EQ(a->PropSetByNum(0, 5, &seven, a), Ok);
  EXPECT_EQ(CountOf(a), 6);
  EXPECT_EQ(Get(a, u"3").Type(), tRXSVariant::kVoid);
  EXPECT_EQ(Get(a, u"5").Integer(), 7);
  // -7 plus the count 6 is -1: an Array grows only at its end. The next write could grow it, but
  // 0x400 demands an element that is already there.
  EXPECT_EQ(a->PropSetByNum(0, -7, &seven, a), MemberNotFound);
  EXPECT_EQ(a->PropSetByNum(0x400, 6, &seven, a), MemberNotFound);
  EXPECT_EQ(CountOf(a), 6);
  tRXSVariant one = Int(1), result;
  EXPECT_EQ(a->OperationByNum(5 /* += */, 0, &result, &one, a), Ok);
  EXPECT_EQ(Get(a, u"0").Integer(), 2);
  // Removes the 7 written above, which leaves index 5 equal to the new count and so out of range
  // for the second delete.
  EXPECT_EQ(a->DeleteMemberByNum(0, -1, a), Ok);
  EXPECT_EQ(CountOf(a), 5);
  EXPECT_EQ(a->DeleteMemberByNum(0, 5, a), MemberNotFound);
  a->Release();
}

TEST(RxsArray, ElementOperationsOnPlainValuesAndOnAnInvalidatedArray) {
  iRXSDispatch2 *a = ArrayOf({Int(1)});
  iRXSDispatch2 *made = nullptr;
  struct Row {
    const char *what;
    int32_t num;
    int32_t code;
  } rows[] = {{"valid", 0, True}, {"valid past the end", 5, True}, {"invalidate", 0, False},
              {"new", 0, InvalidType}, {"valid, must exist", 1, MemberNotFound}};
  // The row's text chooses the call: a text that starts with "valid" goes to IsValidByNum,
  // "invalidate" to InvalidateByNum and the remaining "new" to CreateNewByNum. Since the element
  // is a plain integer, there is nothing to invalidate or construct, and `made` has to stay null.
  for (const Row &row : rows) {
    const std::string what = row.what;
    int32_t code = what.rfind("valid", 0) == 0 ? a->IsValidByNum(what == "valid, must exist" ? 0x400 : 0, row.num, a)
                   : what == "invalidate"      ? a->InvalidateByNum(0, row.num, a)
                                               : a->CreateNewByNum(0, row.num, &made, 0, nullptr, a);
    EXPECT_EQ(code, row.code) << row.what;
  }
  EXPECT_EQ(made, nullptr);
  // Once the Array is invalidated, its elements answer that.
  ASSERT_GE(a->Invalidate(0, nullptr, nullptr, a), 0);
  tRXSVariant out, one = Int(1);
  EXPECT_EQ(a->PropGetByNum(0, 0, &out, a), InvalidObject);
  EXPECT_EQ(a->PropSetByNum(0, 0, &one, a), InvalidObject);
  EXPECT_EQ(a->DeleteMemberByNum(0, 0, a), InvalidObject);
  EXPECT_EQ(a->DeleteMember(0, nullptr, nullptr, a), InvalidObject);
  // Invalidating did not use up the test's reference, so it still has to be released.
  a->Release();
}

// A native part that only holds a slot.
class tSlotHolder : public iRXSNativeInstance {
 public:
  int32_t Construct(int32_t, tRXSVariant **, iRXSDispatch2 *) override { return Ok; }
  void Invalidate() override {}
  // The tests never delete a part they have handed to an object, so Destroy is where it is freed.
  void Destroy() override { delete this; }
};

TEST(RxsArray, AnArrayWhoseFirstSlotIsAnotherClassesReadsItsOwnPart) {
  // Another native class took the first slot before the Array's part came: the elements live in
  // a part of their own in a later slot, and every read and write reaches that one.
  CreateArrayObject()->Release();  // the Array class registered
  // Made directly instead of through CreateArrayObject, so that the test itself decides which part
  // is given first.
  auto *a = new tRXSArrayObject;
  iRXSNativeInstance *other = new tSlotHolder;
  ASSERT_EQ(a->NativeInstanceSupport(1, RegisterNativeClassName(u"SlotHolder"), &other), Ok);
  auto *part = new tRXSArrayNI;
  part->Items.push_back(Int(7));
  iRXSNativeInstance *given = part;
  // ArrayClassID is only meaningful once the Array class is registered, which is why an Array was
  // created and dropped at the start.
  ASSERT_EQ(a->NativeInstanceSupport(1, ArrayClassID.load(), &given), Ok);
  // The machine's in-line element and the by-number paths.
  EXPECT_EQ(a->OwnElementInside(0), &part->Items[0]);
  // The checks compare addresses, so a pointer to a copy of the element would not pass. With one
  // element -1 and 0 are the same place, and 1 is past the end.
  EXPECT_EQ(a->OwnElementInside(-1), &part->Items[0]);
  EXPECT_EQ(a->OwnElementInside(1), nullptr);
  tRXSVariant out;
  EXPECT_TRUE(a->ReadElementInPlace(0, &out, a));
  EXPECT_EQ(out.AsInteger(), 7);
  const tRXSVariant nine = Int(9);
  EXPECT_TRUE(a->WriteElementInPlace(0, &nine, a));
  EXPECT_EQ(part->Items[0].AsInteger(), 9);
  EXPECT_EQ(a->PropGetByNum(0, 0, &out, a), Ok);
  EXPECT_EQ(out.AsInteger(), 9);
  a->Release();
}

TEST(RxsArray, MembersEditTheList) {
  iRXSDispatch2 *a = ArrayOf({Int(1), Text(u"1"), tRXSVariant::FromReal(1.0), Int(1)});
  tRXSVariant r;
  // The second argument 0 limits the removal to one match; without it every match goes.
  ASSERT_EQ(Call(a, u"remove", {Int(1), Int(0)}, &r), Ok);
  EXPECT_EQ(r.Integer(), 1) << "only the first when all is false";
  ASSERT_EQ(Call(a, u"remove", {Int(1)}, &r), Ok);
  EXPECT_EQ(r.Integer(), 1);
  EXPECT_EQ(CountOf(a), 2) << "=== leaves the string and the real";
  a->Release();

  // Matches that stand side by side: after one is removed, the next slides into its place and must
  // not be skipped. The three integers go and the text stays.
  a = ArrayOf({Int(1), Int(1), Text(u"1"), Int(1)});
  ASSERT_EQ(Call(a, u"remove", {Int(1)}, &r), Ok);
  EXPECT_EQ(r.Integer(), 3);

  a->Release();
  a = ArrayOf({Int(10), Int(20)});
  EXPECT_EQ(Call(a, u"insert", {Int(2), Int(30)}), Ok) << "at the count appends";
  EXPECT_EQ(Call(a, u"insert", {tRXSVariant(), Int(5)}), Ok) << "a void index is the front";
  EXPECT_EQ(Get(a, u"0").Integer(), 5);
  EXPECT_EQ(Get(a, u"3").Integer(), 30);
  // The count is 4 here. Insert accepts 0 to 4, so 5 is too far and -5 becomes -1. Erase needs an
  // existing element and already refuses 4.
  EXPECT_EQ(ErrorText([&] { Call(a, u"insert", {Int(5), Int(0)}); }), "The value is out of the range");
  EXPECT_EQ(ErrorText([&] { Call(a, u"insert", {Int(-5), Int(0)}); }), "The value is out of the range");
  EXPECT_EQ(ErrorText([&] { Call(a, u"erase", {Int(4)}); }), "The value is out of the range");
  EXPECT_EQ(Call(a, u"erase", {Int(-1)}), Ok);
  EXPECT_EQ(CountOf(a), 3);
  EXPECT_EQ(Call(a, u"insert", {Int(0)}), BadParamCount);
  EXPECT_EQ(Call(a, u"erase", {}), BadParamCount);

  // Push and unshift both return the new count. The list goes from 5,10,20 to 5,10,20,7,8 and then
  // to 1,2,5,10,20,7,8, with the arguments of unshift kept in their order.
  ASSERT_EQ(Call(a, u"push", {Int(7), Int(8)}, &r), Ok);
  EXPECT_EQ(r.Integer(), 5);
  ASSERT_EQ(Call(a, u"unshift", {Int(1), Int(2)}, &r), Ok);
  EXPECT_EQ(r.Integer(), 7);
  EXPECT_EQ(Get(a, u"0").Integer(), 1);
  EXPECT_EQ(Get(a, u"1").Integer(), 2);
  ASSERT_EQ(Call(a, u"pop", {}, &r), Ok);
  EXPECT_EQ(r.Integer(), 8);
  ASSERT_EQ(Call(a, u"shift", {}, &r), Ok);
  EXPECT_EQ(r.Integer(), 1);
  // After pop took the 8 and shift the 1, the list 2,5,10,20,7 becomes 7,20,10,5,2.
  EXPECT_EQ(Call(a, u"reverse", {}), Ok);
  EXPECT_EQ(Get(a, u"0").Integer(), 7);
  EXPECT_EQ(Get(a, u"-1").Integer(), 2);
  EXPECT_EQ(Call(a, u"clear", {}), Ok);
  EXPECT_EQ(CountOf(a), 0);
  // Preset to a number, so the void seen afterwards must have been written by pop on the empty
  // Array.
  r = Int(3);
  ASSERT_EQ(Call(a, u"pop", {}, &r), Ok);
  EXPECT_EQ(r.Type(), tRXSVariant::kVoid);
  // Unlike push, add returns the index of the new element, here 0.
  ASSERT_EQ(Call(a, u"add", {Int(4)}, &r), Ok);
  EXPECT_EQ(r.Integer(), 0);
  a->Release();
}

TEST(RxsArray, FindFromAStart) {
  iRXSDispatch2 *a = ArrayOf({Int(9), Int(0), Int(9), Int(0), Int(9)});
  struct Row {
    int64_t value, start, found;
  } rows[] = {{9, -2, 4}, {0, -2, 3}, {9, -10, 0}, {9, 5, -1}, {0, 4, -1}, {9, 1, 2}};
  // A negative start counts from the end: -2 becomes 3, so 9 is found at 4 and 0 at 3 itself. -10
  // is still negative after adding 5 and searches from the front, while a start of 5 equals the
  // count and finds nothing.
  for (const Row &row : rows) {
    tRXSVariant r;
    ASSERT_EQ(Call(a, u"find", {Int(row.value), Int(row.start)}, &r), Ok);
    EXPECT_EQ(r.Integer(), row.found) << row.value << " from " << row.start;
  }
  a->Release();
}

TEST(RxsArray, SizesFromScriptNumbersAreRefusedBeforeAllocating) {
  iRXSDispatch2 *a = ArrayOf({Int(1)});
  tRXSVariant v = Int(-1);
  EXPECT_EQ(ErrorText([&] { a->PropSet(0, u"count", nullptr, &v, a); }), "The value is out of the range");
  v = Int(0x7FFFFFFF);
  // Index 0x7FFFFFFF would need a count of 0x80000000, which does not fit a signed 32-bit number.
  EXPECT_EQ(ErrorText([&] { a->PropSetByNum(0, 0x7FFFFFFF, &v, a); }), "The value is out of the range");
  EXPECT_EQ(CountOf(a), 1);
  v = Int(4);
  EXPECT_EQ(a->PropSet(0, u"length", nullptr, &v, a), Ok);
  EXPECT_EQ(CountOf(a), 4);
  EXPECT_EQ(Get(a, u"length").Integer(), 4);
  a->Release();

  iRXSDispatch2 *cls = nullptr;
  a = CreateArrayObject(&cls);
  a->Release();
  iRXSDispatch2 *made = nullptr;
  tRXSVariant three = Int(3);
  tRXSVariant *args[] = {&three};
  // The class refuses constructor arguments and must leave `made` null, so there is no half-built
  // object to release.
  EXPECT_EQ(cls->CreateNew(0, nullptr, nullptr, &made, 1, args, cls), BadParamCount);
  EXPECT_EQ(made, nullptr);
  cls->Release();
}

// A new Array holding a member whose end counts into *deaths: it tells when the Array goes.
iRXSDispatch2 *ArrayWithCanary(int *deaths) {
  iRXSDispatch2 *a = CreateArrayObject();
  auto *canary = new Canary(deaths);
  tRXSVariant cv;
  cv.SetObject(canary, nullptr);
  // Leaves cv as the holder; when cv goes at the return, the Array's member is the only hold, so
  // the count rises exactly when the Array lets go of its members.
  canary->Release();
  a->PropSet(0x200, u"canary", nullptr, &cv, a);
  return a;
}

// An Array that stores its own add method, then loses that element one way or another, is
// destroyed exactly once when its last reference goes.
TEST(RxsArray, ItsOwnMethodAsAnElementNeitherKeepsItAliveNorFreesItTwice) {
  // "kept" matches no branch below: the method is still an element when the Array goes.
  const char16_t *rows[] = {u"count0", u"erase", u"remove", u"pop", u"shift", u"clear", u"overwrite", u"kept"};
  for (const char16_t *how : rows) {
    std::string name = U8(std::u16string(how));
    int deaths = 0;
    iRXSDispatch2 *a = ArrayWithCanary(&deaths);
    tRXSVariant add = Get(a, u"add", 0x800);
    // The test depends on this: the method carries the Array itself as its context, so a counted
    // element would be a cycle.
    ASSERT_EQ(add.Context(), a);
    ASSERT_EQ(Call(a, u"add", {add}), Ok) << name;
    tRXSVariant r;
    std::u16string h(how);
    if (h == u"count0") {
      tRXSVariant zero = Int(0);
      a->PropSet(0, u"count", nullptr, &zero, a);
    } else if (h == u"erase") {
      Call(a, u"erase", {Int(0)});
    } else if (h == u"remove") {
      Call(a, u"remove", {add}, &r);
      EXPECT_EQ(r.Integer(), 1) << name;
    } else if (h == u"pop" || h == u"shift") {
      Call(a, how, {});
    } else if (h == u"clear") {
      Call(a, u"clear", {});
    } else if (h == u"overwrite") {
      tRXSVariant one = Int(1);
      a->PropSetByNum(0, 0, &one, a);
    }
    // The variable `add` also refers to the Array through its context. It has to be cleared first,
    // or the Release below would not drop the last reference.
    add.Clear();
    r.Clear();
    // The test's reference is still out, so a death here would mean that removing the element gave
    // back a reference it never took.
    EXPECT_EQ(deaths, 0) << name;
    a->Release();
    EXPECT_EQ(deaths, 1) << name << ": the Array was not destroyed";
  }
}

// However the method goes in, it counts no reference on its own Array.
TEST(RxsArray, ItsOwnMethodStoredByAnyMemberLeavesItFreeToGo) {
  const char16_t *rows[] = {u"push", u"unshift", u"insert", u"write"};
  for (const char16_t *how : rows) {
    const std::string name = U8(std::u16string(how));
    int deaths = 0;
    iRXSDispatch2 *a = ArrayWithCanary(&deaths);
    tRXSVariant add = Get(a, u"add", 0x800);
    const std::u16string h(how);
    if (h == u"insert") {
      ASSERT_EQ(Call(a, u"insert", {Int(0), add}), Ok) << name;
    } else if (h == u"write") {
      // Index 2 of an empty Array, so this write also has to grow the list.
      ASSERT_EQ(a->PropSetByNum(0, 2, &add, a), Ok) << name;
    } else {
      ASSERT_EQ(Call(a, how, {add}), Ok) << name;
    }
    add.Clear();
    a->Release();
    EXPECT_EQ(deaths, 1) << name << ": the Array was not destroyed";
  }
}

// A setter stored as an element that empties the Array while the element is written.
TEST(RxsArray, APropertyHandlerThatEmptiesTheArrayDuringAWriteStaysInBounds) {
  iRXSDispatch2 *a = CreateArrayObject();
  class Emptier : public tRXSDispatch {
   public:
    explicit Emptier(iRXSDispatch2 *a) : a_(a) {}
    int32_t PropSet(uint32_t, const char16_t *, uint32_t *, const tRXSVariant *, iRXSDispatch2 *) override {
      tRXSVariant zero = Int(0);
      // Ignores the value written and shortens the Array that is in the middle of writing to this
      // element.
      return a_->PropSet(0, u"count", nullptr, &zero, a_);
    }

   private:
    // Not counted: the Array holds this object, and a reference back would keep both alive.
    iRXSDispatch2 *a_;
  };
  auto *e = new Emptier(a);
  tRXSVariant ev;
  ev.SetObject(e, nullptr);
  e->Release();
  ASSERT_EQ(Call(a, u"add", {Int(1)}), Ok);
  ASSERT_EQ(Call(a, u"add", {ev}), Ok);
  // Leaves the element as the setter's only lasting hold, which goes while its PropSet is still
  // running.
  ev.Clear();
  tRXSVariant two = Int(2);
  // With flags 0 the write is handed to the object in element 1 instead of replacing it, so 2 is
  // never stored.
  EXPECT_EQ(a->PropSetByNum(0, 1, &two, a), Ok);
  EXPECT_EQ(CountOf(a), 0);
  a->Release();
}

TEST(RxsArray, MembersNeedAnArrayThis) {
  iRXSDispatch2 *a = CreateArrayObject();
  tRXSVariant add = Get(a, u"add", 0x800);
  tRXSVariant one = Int(1);
  tRXSVariant *args[] = {&one};
  auto *plain = new tRXSCustomObject;
  // A null name calls the method itself, with `plain` as this. The argument is a valid one, so the
  // failure comes from the missing Array part.
  EXPECT_EQ(add.Object()->FuncCall(0, nullptr, nullptr, nullptr, 1, args, plain), NativeClassCrash);
  plain->Release();
  add.Clear();
  a->Release();
}

// The members go into the class's table in one fixed order, which is the order a script that
// enumerates the class meets names of one bucket in.
TEST(RxsArray, TheClassListsItsMembersInTheOrderTheyAreRegistered) {
  auto *cls = new tRXSArrayClass;
  std::string names;
  tRXSVariant cb = MakeFunction([&](tRXSVariant *result, int32_t, tRXSVariant **p, iRXSDispatch2 *) {
    names += (names.empty() ? "" : ",") + U8(p[0]->AsStringValue());
    // Answers 1 for each name, with which the enumeration goes on to the next.
    result->SetInteger(1);
    return int32_t(Ok);
  });
  // Built from the bare pointer in cb, so cb must live until EnumMembers has returned.
  ObjectClosure closure{cb.Object(), nullptr};
  EXPECT_EQ(cls->EnumMembers(MemberFlag::EnumNoValue, &closure, cls), Ok);
  EXPECT_EQ(names,
            "save,length,count,push,remove,sort,Array,unshift,add,insert,shift,loadStruct,clear,assign,pack,erase,"
            "assignStruct,find,pop,load,reverse,join,split,saveStruct");
  cls->Release();
}

}  // namespace
