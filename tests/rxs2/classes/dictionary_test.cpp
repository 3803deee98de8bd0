#include <gtest/gtest.h>

#include <string>

#include "class_test_support.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs_test_support.h"

using namespace RXS;
using namespace rxs2test;

namespace {

constexpr uint32_t kMustExist = 0x400;

// Calls the class's static member `name` with `self` as this, as `(Dictionary.name incontextof d)()`.
int32_t CallStatic(iRXSDispatch2 *cls, const char16_t *name, iRXSDispatch2 *self,
                   std::initializer_list<tRXSVariant> args) {
  tRXSVariant method = Get(cls, name, MemberFlag::IgnoreProperty);
  std::vector<tRXSVariant> values(args);
  std::vector<tRXSVariant *> ptrs;
  for (auto &v : values) ptrs.push_back(&v);
  return method.Object()->FuncCall(0, nullptr, nullptr, nullptr, int32_t(ptrs.size()), ptrs.data(), self);
}

void Set(iRXSDispatch2 *d, const char16_t *name, const tRXSVariant &v, uint32_t flags = 0) {
  ASSERT_GE(d->PropSet(MemberFlag::MemberEnsure | flags, name, nullptr, &v, d), 0);
}

tRXSVariant ObjectValue(iRXSDispatch2 *o) {
  tRXSVariant v;
  v.SetObject(o, o);
  return v;
}

int32_t MemberCountOf(iRXSDispatch2 *d) { return static_cast<tRXSCustomObject *>(d)->MemberCount(); }

TEST(RxsDictionary, MissingEntriesReadVoidAndOperatorsMakeThem) {
  iRXSDispatch2 *d = CreateDictionaryObject();
  EXPECT_EQ(MemberCountOf(d), 0) << "no methods copied into an instance";
  tRXSVariant r = Int(5);
  EXPECT_EQ(d->PropGet(0, u"missing", nullptr, &r, d), Ok);
  EXPECT_EQ(r.Type(), tRXSVariant::kVoid);
  EXPECT_EQ(d->PropGet(kMustExist, u"missing", nullptr, &r, d), MemberNotFound);
  iRXSDispatch2 *made = nullptr;
  EXPECT_EQ(d->CreateNew(0, u"missing", nullptr, &made, 0, nullptr, d), InvalidType);
  EXPECT_EQ(d->CreateNew(kMustExist, u"missing", nullptr, &made, 0, nullptr, d), MemberNotFound);
  tRXSVariant one = Int(1);
  EXPECT_EQ(d->Operation(5 /* += */ | kMustExist, u"n", nullptr, &r, &one, d), MemberNotFound);
  EXPECT_EQ(d->Operation(5 /* += */, u"n", nullptr, &r, &one, d), Ok);
  EXPECT_EQ(Get(d, u"n").Type(), tRXSVariant::kInteger);
  EXPECT_EQ(Get(d, u"n").Integer(), 1);
  d->Release();
}

TEST(RxsDictionary, SizeHintSizesTheTable) {
  iRXSDispatch2 *cls = nullptr;
  CreateDictionaryObject(&cls)->Release();
  struct Row {
    const char *name;
    tRXSVariant hint;
    int32_t buckets;
  } rows[] = {{"100", Int(100), 256},           {"8", Int(8), 32},   {"1000", Int(1000), 2048},
              {"7", Int(7), 8},                 {"'100'", Text(u"100"), 8},
              {"1500.0", tRXSVariant::FromReal(1500.0), 8}, {"-5", Int(-5), 8}};
  for (Row &row : rows) {
    iRXSDispatch2 *d = nullptr;
    tRXSVariant *args[] = {&row.hint};
    ASSERT_EQ(cls->CreateNew(0, nullptr, nullptr, &d, 1, args, cls), Ok) << row.name;
    EXPECT_EQ(static_cast<tRXSCustomObject *>(d)->BucketCount(), row.buckets) << row.name;
    ASSERT_NE(GetDictionaryNI(d), nullptr);
    EXPECT_EQ(GetDictionaryNI(d)->Owner, d) << row.name;
    d->Release();
  }
  tRXSVariant a = Int(100), b = Int(1);
  tRXSVariant *two[] = {&a, &b};
  iRXSDispatch2 *d = nullptr;
  EXPECT_EQ(cls->CreateNew(0, nullptr, nullptr, &d, 2, two, cls), BadParamCount);
  EXPECT_EQ(d, nullptr);
  tRXSVariant huge = Int(0x7FFFFFFF);
  tRXSVariant *one[] = {&huge};
  EXPECT_EQ(ErrorText([&] { cls->CreateNew(0, nullptr, nullptr, &d, 1, one, cls); }),
            "The value is out of the range");
  EXPECT_EQ(d, nullptr);
  cls->Release();
}

TEST(RxsDictionary, StaticMembersNeedADictionaryThis) {
  iRXSDispatch2 *cls = nullptr;
  iRXSDispatch2 *d = CreateDictionaryObject(&cls);
  Set(d, u"a", Int(1));
  EXPECT_EQ(CallStatic(cls, u"clear", cls, {}), NativeClassCrash);
  EXPECT_EQ(CallStatic(cls, u"assign", d, {}), BadParamCount);
  EXPECT_EQ(CallStatic(cls, u"clear", d, {}), Ok);
  EXPECT_EQ(MemberCountOf(d), 0);
  d->Invalidate(0, nullptr, nullptr, d);
  EXPECT_EQ(CallStatic(cls, u"clear", d, {}), InvalidObject);
  d->Release();
  cls->Release();
}

TEST(RxsDictionary, AssignFromAnArrayTakesPairs) {
  iRXSDispatch2 *cls = nullptr;
  iRXSDispatch2 *d = CreateDictionaryObject(&cls);
  iRXSDispatch2 *a = CreateArrayObject();
  for (tRXSVariant v : {Text(u"x"), Int(1), Text(u"y"), Int(2), Text(u"z")}) Call(a, u"add", {v});
  Set(d, u"old", Int(9));
  ASSERT_EQ(CallStatic(cls, u"assign", d, {ObjectValue(a)}), Ok);
  EXPECT_EQ(MemberCountOf(d), 2);
  EXPECT_EQ(Get(d, u"y").Integer(), 2);
  Call(a, u"pop", {});
  Call(a, u"add", {Int(5)});
  EXPECT_EQ(ErrorText([&] { CallStatic(cls, u"assign", d, {ObjectValue(a)}); }),
            "Cannot convert the variable type ((int)5 to string)")
      << "a name that is not a string, even without its value";
  EXPECT_EQ(ErrorText([&] { CallStatic(cls, u"assign", d, {Int(1)}); }),
            "Cannot convert the variable type ((int)1 to Object)");
  EXPECT_EQ(ErrorText([&] { CallStatic(cls, u"assign", d, {tRXSVariant::Null()}); }),
            "Accessing to nullptr object");
  a->Release();
  d->Release();
  cls->Release();
}

TEST(RxsDictionary, AssignCopiesVisibleMembers) {
  iRXSDispatch2 *cls = nullptr;
  iRXSDispatch2 *d = CreateDictionaryObject(&cls);
  iRXSDispatch2 *src = CreateDictionaryObject();
  Set(src, u"a", Int(1));
  Set(src, u"secret", Int(2), MemberFlag::HiddenMember);
  Set(d, u"kept", Int(3));
  ASSERT_EQ(CallStatic(cls, u"assign", d, {ObjectValue(src), Int(0)}), Ok);
  EXPECT_EQ(MemberCountOf(d), 2) << "kept and a; the hidden member is not copied";
  EXPECT_EQ(Get(d, u"kept").Integer(), 3);
  ASSERT_EQ(CallStatic(cls, u"assign", d, {ObjectValue(src)}), Ok);
  EXPECT_EQ(MemberCountOf(d), 1);
  ASSERT_EQ(CallStatic(cls, u"assign", d, {ObjectValue(d)}), Ok);
  EXPECT_EQ(MemberCountOf(d), 0) << "assigned from itself, cleared first";
  src->Release();
  d->Release();
  cls->Release();
}

TEST(RxsDictionary, AssignStructCopiesDeeplyAndCutsCycles) {
  iRXSDispatch2 *cls = nullptr;
  iRXSDispatch2 *d = CreateDictionaryObject(&cls);
  iRXSDispatch2 *src = CreateDictionaryObject();
  iRXSDispatch2 *inner = CreateArrayObject();
  Call(inner, u"add", {Int(7)});
  Call(inner, u"add", {ObjectValue(inner)});
  auto *shared = new tRXSCustomObject;
  tRXSVariant sharedValue;
  sharedValue.SetObject(shared, nullptr);
  shared->Release();
  Set(src, u"self", ObjectValue(src));
  Set(src, u"list", ObjectValue(inner));
  Set(src, u"plain", sharedValue);
  Set(d, u"old", Int(1));
  ASSERT_EQ(CallStatic(cls, u"assignStruct", d, {ObjectValue(src)}), Ok);
  EXPECT_EQ(MemberCountOf(d), 3) << "the deep copy clears what was there";
  tRXSVariant self = Get(d, u"self");
  EXPECT_EQ(self.Type(), tRXSVariant::kObject);
  EXPECT_EQ(self.Object(), nullptr) << "a Dictionary inside itself copies as null";
  tRXSVariant list = Get(d, u"list");
  ASSERT_NE(list.Object(), inner) << "Arrays are copied";
  EXPECT_EQ(Get(list.Object(), u"0").Integer(), 7);
  EXPECT_EQ(Get(list.Object(), u"1").Object(), nullptr);
  EXPECT_EQ(Get(d, u"plain").Object(), shared) << "other objects are shared";
  iRXSDispatch2 *plain = new tRXSCustomObject;
  EXPECT_EQ(ErrorText([&] { CallStatic(cls, u"assignStruct", d, {ObjectValue(plain)}); }),
            "Specify a Dictionary object or an Array object");
  plain->Release();
  // The cycles the test made, broken so everything is freed.
  list.Clear();
  self.Clear();
  Call(inner, u"clear", {});
  src->Invalidate(0, nullptr, nullptr, src);
  inner->Release();
  src->Release();
  d->Release();
  cls->Release();
}

}  // namespace
