/*
 * Runs an Array's sort from native code and checks the order it leaves as comma-joined text. The
 * cases go from order letters to comparison functions: a stable one, one that empties the Array
 * during the sort, and ones that fail. ArrayOf hands over one reference, which the test gives back
 * with Release; Listed reads the native element list directly.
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

iRXSDispatch2 *ArrayOf(std::initializer_list<tRXSVariant> values) {
  iRXSDispatch2 *a = CreateArrayObject();
  for (const tRXSVariant &v : values) Call(a, u"add", {v});
  return a;
}

std::string Listed(iRXSDispatch2 *a) {
  std::string s;
  for (const tRXSVariant &v : GetArrayNI(a)->Items) s += (s.empty() ? "" : ",") + U8(v.AsStringValue());
  return s;
}

TEST(RxsArraySort, LetterOrders) {
  struct Row {
    std::initializer_list<tRXSVariant> values;
    // What sort is passed. For the texts 10, 9 and 100, "0" orders by number (9,10,100) and "+" by
    // character (10,100,9). The integer 9 works like a letter, "0z" gives the same order as "0",
    // and an empty text or "q" sorts as if no argument were given.
    std::vector<tRXSVariant> args;
    const char *sorted;
  } rows[] = {
      {{Int(3), Int(1), Int(2)}, {}, "1,2,3"},
      {{Int(3), Int(1), Int(2)}, {Text(u"-")}, "3,2,1"},
      {{Text(u"10"), Text(u"9"), Text(u"100")}, {Text(u"0")}, "9,10,100"},
      {{Text(u"10"), Text(u"9"), Text(u"100")}, {Text(u"+")}, "10,100,9"},
      {{Text(u"10"), Text(u"9"), Text(u"100")}, {Int(9)}, "100,10,9"},
      {{Int(10), Int(9), Int(100)}, {Text(u"a")}, "10,100,9"},
      {{Int(10), Int(9), Int(100)}, {Text(u"z")}, "9,100,10"},
      {{Text(u"10"), Text(u"9"), Text(u"100")}, {Text(u"0z")}, "9,10,100"},
      {{Int(3), Int(1), Int(2)}, {Text(u"")}, "1,2,3"},
      {{Int(3), Int(1), Int(2)}, {Text(u"q")}, "1,2,3"},
      {{Int(5), Int(4), Int(3), Int(2), Int(1), Int(0), Int(9), Int(8), Int(7)}, {Text(u"+"), Int(1)},
       "0,1,2,3,4,5,7,8,9"},
  };
  for (Row &row : rows) {
    iRXSDispatch2 *a = ArrayOf(row.values);
    std::vector<tRXSVariant *> ptrs;
    for (auto &v : row.args) ptrs.push_back(&v);
    ASSERT_EQ(a->FuncCall(0, u"sort", nullptr, nullptr, int32_t(ptrs.size()), ptrs.data(), a), Ok);
    EXPECT_EQ(Listed(a), row.sorted);
    a->Release();
  }
}

TEST(RxsArraySort, AStableFunctionOrderKeepsEqualsInPlace) {
  // Pairs "key:tag" ordered by key alone.
  iRXSDispatch2 *a = ArrayOf({Text(u"2:a"), Text(u"1:b"), Text(u"2:c"), Text(u"1:d"), Text(u"0:e")});
  // 2:a and 2:c are not less than each other either way round, so only the stable order, asked for
  // by the second argument 1, has to keep a before c.
  tRXSVariant byKey = MakeFunction([](tRXSVariant *result, int32_t, tRXSVariant **p, iRXSDispatch2 *) {
    result->SetInteger(p[0]->AsStringValue().c_str()[0] < p[1]->AsStringValue().c_str()[0]);
    return Ok;
  });
  ASSERT_EQ(Call(a, u"sort", {byKey, Int(1)}), Ok);
  EXPECT_EQ(Listed(a), "0:e,1:b,1:d,2:a,2:c");
  a->Release();
}

TEST(RxsArraySort, AComparisonThatEmptiesTheArrayStaysInBounds) {
  iRXSDispatch2 *a = ArrayOf({});
  // Gives 0, 7, 1, 8 and so on: 40 values out of only 13, so many are equal.
  for (int i = 0; i < 40; ++i) Call(a, u"add", {Int((i * 7) % 13)});
  int calls = 0;
  tRXSVariant emptying = MakeFunction([&](tRXSVariant *result, int32_t, tRXSVariant **, iRXSDispatch2 *) {
    if (++calls == 5) Call(a, u"clear", {});
    result->SetInteger(calls % 3 == 0);  // no consistent order either
    return Ok;
  });
  ASSERT_EQ(Call(a, u"sort", {emptying}), Ok);
  EXPECT_EQ(GetArrayNI(a)->Items.size(), 0u) << "the comparison's change stands";
  // More than five calls means that sort went on comparing after the clear in the fifth.
  EXPECT_GT(calls, 5);
  a->Release();
}

TEST(RxsArraySort, ComparisonFailures) {
  iRXSDispatch2 *a = ArrayOf({Int(2), Int(1)});
  // Two elements force a comparison, and that is where the null object fails.
  EXPECT_EQ(ErrorText([&] { Call(a, u"sort", {tRXSVariant::Null()}); }), "Accessing to nullptr object");
  tRXSVariant failing = MakeFunction([](tRXSVariant *, int32_t, tRXSVariant **, iRXSDispatch2 *) {
    return InvalidType;
  });
  EXPECT_EQ(ErrorText([&] { Call(a, u"sort", {failing}); }), "Not a function or invalid method/property type");
  EXPECT_EQ(Listed(a), "2,1") << "an interrupted sort leaves the Array as it was";
  a->Release();
  iRXSDispatch2 *one = ArrayOf({Int(1)});
  EXPECT_EQ(Call(one, u"sort", {tRXSVariant::Null()}), Ok) << "no comparison is made";
  one->Release();
}

}  // namespace
