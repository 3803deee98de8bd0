#include <gtest/gtest.h>

#include "class_test_support.h"
#include "rxs2/classes/rxs_exception_class.h"
#include "rxs_test_support.h"

using namespace RXS;
using namespace rxs2test;

namespace {

TEST(RxsException, ConstructorSetsMessageAndTrace) {
  auto *cls = new tRXSNC_Exception;
  struct Row {
    const char *name;
    std::vector<tRXSVariant> args;
    std::string message, trace;
  } rows[] = {{"none", {}, "", ""},
              {"void message, a trace", {tRXSVariant(), Text(u"at 3")}, "", "at 3"},
              {"a message", {Text(u"boom")}, "boom", ""},
              {"extra ignored", {Text(u"a"), Text(u"b"), Text(u"c")}, "a", "b"}};
  for (Row &row : rows) {
    std::vector<tRXSVariant *> ptrs;
    for (auto &v : row.args) ptrs.push_back(&v);
    iRXSDispatch2 *e = nullptr;
    ASSERT_EQ(cls->CreateNew(0, nullptr, nullptr, &e, int32_t(ptrs.size()), ptrs.data(), cls), Ok) << row.name;
    EXPECT_EQ(Get(e, u"message").Type(), tRXSVariant::kString) << row.name;
    EXPECT_EQ(U8(Get(e, u"message").AsStringValue()), row.message) << row.name;
    EXPECT_EQ(U8(Get(e, u"trace").AsStringValue()), row.trace) << row.name;
    EXPECT_EQ(e->IsInstanceOf(0, nullptr, nullptr, u"Exception", e), True);
    e->Release();
  }
  tRXSVariant fortyTwo = Int(42);
  tRXSVariant *args[] = {&fortyTwo};
  iRXSDispatch2 *e = nullptr;
  ASSERT_EQ(cls->CreateNew(0, nullptr, nullptr, &e, 1, args, cls), Ok);
  EXPECT_EQ(Get(e, u"message").Type(), tRXSVariant::kInteger) << "no conversion";
  e->Release();
  tRXSVariant ctor = Get(cls, u"Exception", MemberFlag::IgnoreProperty);
  EXPECT_EQ(ctor.Object()->FuncCall(0, nullptr, nullptr, nullptr, 0, nullptr, nullptr), NativeClassCrash);
  ctor.Clear();
  cls->Release();
}

}  // namespace
