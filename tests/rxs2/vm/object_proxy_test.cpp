/*
 * Checks how a proxy over two objects routes reads and writes: the first object is asked first,
 * and the second only when the first lacks the member. Objects that count their lookups show which
 * of the two was asked, not just which value came back. The last test covers the references the
 * proxy holds and gives back when it is destroyed.
 */
#include <gtest/gtest.h>

#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs2/vm/rxs_object_proxy.h"
#include "rxs_test_support.h"

namespace {

using RXS::tRXSCustomObject;
using RXS::tRXSObjectProxy;
using RXS::tRXSVariant;

// Counts the lookups an object receives.
class CountingObject : public tRXSCustomObject {
 public:
  // Records the call, then leaves the answer to the base class, so counting doesn't change any
  // result.
  int32_t PropGet(uint32_t flags, const char16_t *name, uint32_t *hint, tRXSVariant *result,
                  RXS::iRXSDispatch2 *objthis) override {
    ++Gets;
    LastThis = objthis;
    return tRXSCustomObject::PropGet(flags, name, hint, result, objthis);
  }
  int Gets = 0;
  // A borrowed pointer for comparing only; no reference is taken.
  RXS::iRXSDispatch2 *LastThis = nullptr;
};

// MemberEnsure creates the member if it is absent. A failed ASSERT leaves only this helper, and
// the caller runs on.
void Put(tRXSCustomObject *o, const char16_t *name, int64_t v) {
  tRXSVariant value = tRXSVariant::FromInteger(v);
  ASSERT_EQ(o->PropSet(RXS::MemberFlag::MemberEnsure, name, nullptr, &value, o), RXS::Ok);
}

// `x` is in both objects with different values, so the value read tells which one answered; `g` is
// in the global object alone.
struct ProxyWorld {
  ProxyWorld() {
    Put(self, u"x", 1);
    Put(global, u"x", 2);
    Put(global, u"g", 3);
    proxy.SetObjects(self, global);
  }
  // This gives up the creator's references; the proxy, destroyed after this body, still holds its
  // own until then.
  ~ProxyWorld() {
    self->Release();
    global->Release();
  }
  CountingObject *self = new CountingObject;
  CountingObject *global = new CountingObject;
  tRXSObjectProxy proxy;
};

TEST(RxsObjectProxy, LooksUpThisBeforeTheGlobalObject) {
  struct Row {
    const char16_t *name;
    int32_t code;
    int64_t value;
    int globalGets;
  } rows[] = {
      {u"x", RXS::Ok, 1, 0},
      {u"g", RXS::Ok, 3, 1},
      {u"none", RXS::MemberNotFound, 0, 1},
  };
  for (const Row &row : rows) {
    // A fresh world for each row starts the counters at zero.
    ProxyWorld w;
    tRXSVariant out;
    EXPECT_EQ(w.proxy.PropGet(0, row.name, nullptr, &out, nullptr), row.code) << rxs2test::U8(row.name);
    if (row.code == RXS::Ok) {
      EXPECT_EQ(out.AsInteger(), row.value) << rxs2test::U8(row.name);
    }
    EXPECT_EQ(w.self->Gets, 1) << rxs2test::U8(row.name);
    EXPECT_EQ(w.global->Gets, row.globalGets) << rxs2test::U8(row.name);
    // Without a this-argument each object is asked as itself.
    EXPECT_EQ(w.self->LastThis, w.self);
    if (row.globalGets) {
      EXPECT_EQ(w.global->LastThis, w.global);
    }
  }
}

TEST(RxsObjectProxy, WritesGoToThisOnlyWhenItHasOrMayCreateTheMember) {
  ProxyWorld w;
  tRXSVariant v = tRXSVariant::FromInteger(9);
  // Without MemberEnsure the first object refuses the unknown `g`, so the write falls through and
  // turns the global 3 into 9.
  EXPECT_EQ(w.proxy.PropSet(0, u"g", nullptr, &v, nullptr), RXS::Ok);
  EXPECT_EQ(w.proxy.PropSet(RXS::MemberFlag::MemberEnsure, u"n", nullptr, &v, nullptr), RXS::Ok);
  tRXSVariant out;
  EXPECT_EQ(w.self->PropGet(0, u"g", nullptr, &out, w.self), RXS::MemberNotFound);
  EXPECT_EQ(w.global->PropGet(0, u"g", nullptr, &out, w.global), RXS::Ok);
  EXPECT_EQ(out.AsInteger(), 9);
  EXPECT_EQ(w.self->PropGet(0, u"n", nullptr, &out, w.self), RXS::Ok);
  EXPECT_EQ(w.global->PropGet(0, u"n", nullptr, &out, w.global), RXS::MemberNotFound);
}

TEST(RxsObjectProxy, SameObjectTwiceIsAskedOnceAndEnumerationIsRefused) {
  auto *g = new CountingObject;
  {
    tRXSObjectProxy proxy;
    proxy.SetObjects(g, g);
    // One reference from `new` and one for each of the proxy's two slots, even though both hold
    // the same object.
    EXPECT_EQ(g->RefCount(), 3);
    tRXSVariant out;
    EXPECT_EQ(proxy.PropGet(0, u"none", nullptr, &out, nullptr), RXS::MemberNotFound);
    EXPECT_EQ(g->Gets, 1);
    RXS::ObjectClosure callback{g, nullptr};
    EXPECT_EQ(proxy.EnumMembers(0, &callback, nullptr), RXS::NotImplemented);
  }
  EXPECT_EQ(g->RefCount(), 1);
  g->Release();
}

}  // namespace
