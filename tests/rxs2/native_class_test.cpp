/*
 * Checks how a native class hands its registered members to new instances, and how extendable
 * objects pass look-ups on to a super object. Thing registers plain C++ functions as constructor,
 * method and properties; CreateNew runs the constructor and gives the instance its non-static
 * members, bound to it. The constructor stub reports through two globals shared by the tests, so a
 * test sets them before relying on them and restores a changed answer afterwards. The last test
 * links two objects and checks that look-up and deletion follow the link but that a loop is
 * refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "rxs2/core/rxs_native_class.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::U8;

namespace {

int g_constructed = 0;
// The stub constructor returns this, which lets a test make the creation of an instance fail.
int32_t g_constructorAnswer = Ok;

int32_t Construct(tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) {
  ++g_constructed;
  return g_constructorAnswer;
}
int32_t AddNumbers(tRXSVariant *result, int32_t n, tRXSVariant **p, iRXSDispatch2 *) {
  // A caller that wants no result passes null. The parameters are read only when there are exactly
  // two; any other count answers -1.
  if (result) result->SetInteger(n == 2 ? p[0]->AsInteger() + p[1]->AsInteger() : -1);
  return Ok;
}
int32_t Length(tRXSVariant *result, iRXSDispatch2 *) {
  result->SetInteger(3);
  return Ok;
}

// A class "Thing" with a constructor, "add", "length" and a static "count".
class Thing : public tRXSNativeClass {
 public:
  // The constructor is registered under the class's own name, as a member like the others. Both
  // properties share one getter and have no setter; count differs from length only by its static
  // flag, which keeps it out of instances.
  Thing() : tRXSNativeClass(tRXSString(u"Thing")) {
    SetClassId(RegisterNativeClassName(u"Thing"));
    RegisterNCM(u"Thing", new tRXSNativeClassConstructor(Construct), u"Thing", 1, 0);
    RegisterNCM(u"add", new tRXSNativeClassMethod(AddNumbers), u"Thing", 1, 0);
    RegisterNCM(u"length", new tRXSNativeClassProperty(Length, nullptr), u"Thing", 2, 0);
    RegisterNCM(u"count", new tRXSNativeClassProperty(Length, nullptr), u"Thing", 2, MemberFlag::StaticMember);
  }
};

TEST(RxsNativeClass, ClassIdsInOrder) {
  // Ids are process-wide: other cases in this binary may have registered names already, so
  // the ids are checked relative to the first new one.
  const int32_t first = RegisterNativeClassName(u"IdOrderA");
  EXPECT_GE(first, 0);
  EXPECT_EQ(RegisterNativeClassName(u"IdOrderB"), first + 1);
  EXPECT_EQ(RegisterNativeClassName(u"IdOrderC"), first + 2);
  EXPECT_EQ(RegisterNativeClassName(u"IdOrderA"), first);
  const int32_t empty = RegisterNativeClassName(u"");
  // Only a lower bound is checked, since the empty name may or may not be the next new one. A null
  // name must share its id.
  EXPECT_GT(empty, first + 2);
  EXPECT_EQ(RegisterNativeClassName(nullptr), empty);
}

TEST(RxsNativeClass, NewInstanceGetsBoundNonStaticMembers) {
  auto *cls = new Thing;
  g_constructed = 0;
  g_constructorAnswer = Ok;
  iRXSDispatch2 *instance = nullptr;
  ASSERT_EQ(cls->CreateNew(0, nullptr, nullptr, &instance, 0, nullptr, nullptr), Ok);
  EXPECT_EQ(g_constructed, 1);
  tRXSVariant raw;
  EXPECT_EQ(instance->PropGet(MemberFlag::IgnoreProperty, u"add", nullptr, &raw, instance), Ok);
  // The instance's copy of the member carries the instance as its context, while the class's own
  // carries none. Both point to the same function object, so binding doesn't duplicate the
  // function.
  EXPECT_EQ(raw.Context(), instance);
  tRXSVariant own;
  cls->PropGet(MemberFlag::IgnoreProperty, u"add", nullptr, &own, cls);
  EXPECT_EQ(own.Context(), nullptr);
  EXPECT_EQ(own.Object(), raw.Object());
  tRXSVariant len;
  EXPECT_EQ(instance->PropGet(0, u"length", nullptr, &len, instance), Ok);
  EXPECT_EQ(len.Integer(), 3);
  EXPECT_EQ(instance->PropGet(0, u"count", nullptr, &len, instance), MemberNotFound);
  tRXSVariant a = tRXSVariant::FromInteger(2), b = tRXSVariant::FromInteger(5), sum;
  tRXSVariant *args[] = {&a, &b};
  EXPECT_EQ(instance->FuncCall(0, u"add", nullptr, &sum, 2, args, instance), Ok);
  EXPECT_EQ(sum.Integer(), 7);
  EXPECT_EQ(instance->IsInstanceOf(0, nullptr, nullptr, u"Thing", nullptr), True);
  // raw has the instance as its context, so it is cleared before the references are counted.
  raw.Clear();
  // If the members inside the instance counted a reference to it, the instance would keep itself
  // alive and its count could not reach zero.
  EXPECT_EQ(static_cast<tRXSDispatch *>(instance)->RefCount(), 1) << "bound members hold no reference";
  instance->Release();
  cls->Release();
}

TEST(RxsNativeClass, RefusingConstructorLeavesNoInstance) {
  auto *cls = new Thing;
  g_constructorAnswer = InvalidParam;
  iRXSDispatch2 *instance = nullptr;
  EXPECT_EQ(cls->CreateNew(0, nullptr, nullptr, &instance, 0, nullptr, nullptr), InvalidParam);
  // A refused creation hands nothing out, so there is no instance to release here.
  EXPECT_EQ(instance, nullptr);
  g_constructorAnswer = Ok;
  cls->Release();
}

TEST(RxsNativeClass, MembersAndClassTests) {
  auto *cls = new Thing;
  EXPECT_EQ(cls->IsInstanceOf(0, nullptr, nullptr, u"Class", nullptr), True);
  EXPECT_EQ(cls->IsInstanceOf(0, nullptr, nullptr, u"Thing", nullptr), True);
  EXPECT_EQ(cls->IsInstanceOf(0, nullptr, nullptr, u"Object", nullptr), True);
  EXPECT_EQ(cls->IsInstanceOf(0, nullptr, nullptr, u"Array", nullptr), False);
  tRXSVariant method;
  cls->PropGet(MemberFlag::IgnoreProperty, u"add", nullptr, &method, cls);
  // Without an object to work on, a method answers an error instead of running. The constructor
  // further down runs even so and returns Ok.
  EXPECT_EQ(method.Object()->FuncCall(0, nullptr, nullptr, nullptr, 0, nullptr, nullptr), NativeClassCrash);
  EXPECT_EQ(method.Object()->IsInstanceOf(0, nullptr, nullptr, u"Function", nullptr), True);
  // Asked about another kind of member, the method object answers NotImplemented rather than
  // False.
  EXPECT_EQ(method.Object()->IsInstanceOf(0, nullptr, nullptr, u"Property", nullptr), NotImplemented);
  tRXSVariant ctor;
  cls->PropGet(MemberFlag::IgnoreProperty, u"Thing", nullptr, &ctor, cls);
  g_constructed = 0;
  EXPECT_EQ(ctor.Object()->FuncCall(0, nullptr, nullptr, nullptr, 0, nullptr, nullptr), Ok);
  EXPECT_EQ(g_constructed, 1);
  tRXSVariant prop, out;
  cls->PropGet(MemberFlag::IgnoreProperty, u"length", nullptr, &prop, cls);
  // With no place for the result the answer is Fail; with a result but no object, on the next
  // line, it is NativeClassCrash.
  EXPECT_EQ(prop.Object()->PropGet(0, nullptr, nullptr, nullptr, cls), Fail);
  EXPECT_EQ(prop.Object()->PropGet(0, nullptr, nullptr, &out, nullptr), NativeClassCrash);
  method.Clear();
  ctor.Clear();
  prop.Clear();
  cls->Release();
}

TEST(RxsExtendableObject, SuperAnswersMissingMembersAndCyclesAreRefused) {
  auto *base = new tRXSExtendableObject(3);
  auto *derived = new tRXSExtendableObject(3);
  tRXSVariant v = tRXSVariant::FromInteger(4);
  base->PropSet(MemberFlag::MemberEnsure, u"inherited", nullptr, &v, base);
  tRXSVariant s;
  s.SetObject(base, base);
  EXPECT_EQ(derived->ClassInstanceInfo(4, 0, &s), Ok);
  tRXSVariant r;
  EXPECT_EQ(derived->PropGet(0, u"inherited", nullptr, &r, derived), Ok);
  EXPECT_EQ(r.Integer(), 4);
  int32_t count = -1;
  derived->GetCount(&count, nullptr, nullptr, nullptr);
  // The inherited member is found through base and not copied: derived still has none of its own.
  EXPECT_EQ(count, 0);

  tRXSVariant back;
  back.SetObject(derived, derived);
  // derived already passes look-ups on to base. The reverse link would send a missing name round
  // between the two without end, and so would an object linked to itself, as tried below.
  EXPECT_EQ(base->ClassInstanceInfo(4, 0, &back), InvalidParam);
  tRXSVariant self;
  self.SetObject(derived, derived);
  EXPECT_EQ(derived->ClassInstanceInfo(4, 0, &self), InvalidParam);
  EXPECT_EQ(derived->PropGet(0, u"nowhere", nullptr, &r, derived), MemberNotFound);

  // The deletion also follows the link: derived has no such member, so it is base that loses it.
  EXPECT_EQ(derived->DeleteMember(0, u"inherited", nullptr, derived), Ok);
  EXPECT_EQ(base->MemberCount(), 0);
  s.Clear();
  back.Clear();
  self.Clear();
  derived->Release();
  base->Release();
}

}  // namespace
