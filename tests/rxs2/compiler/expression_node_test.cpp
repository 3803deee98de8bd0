#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler_test_support.h"
#include "rxs2/compiler/rxs_expression_node.h"
#include "rxs2/compiler/rxs_token_codes.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs_test_objects.h"

using namespace RXS;
using rxs2test::U8;

namespace {

// A literal's elements go through the object's own "add" and member set, as the parser fills
// constant Arrays and Dictionaries.
TEST(ExpressionNode, LiteralElementsAreAddedThroughTheValueObject) {
  auto *object = new tRXSCustomObject();
  std::vector<int64_t> added;
  iRXSDispatch2 *addThis = nullptr;
  tRXSVariant add = rxs2test::MakeFunction([&](tRXSVariant *, int32_t n, tRXSVariant **params, iRXSDispatch2 *objthis) {
    if (n == 1) added.push_back(params[0]->AsInteger());
    addThis = objthis;
    return int32_t(Ok);
  });
  ASSERT_EQ(object->PropSet(MemberFlag::MemberEnsure, u"add", nullptr, &add, object), Ok);

  tRXSExpressionNode node(T_CONSTANT, 0);
  tRXSVariant value;
  value.SetObject(object, nullptr);
  object->Release();
  node.SetValue(value);
  node.AddArrayElement(tRXSVariant::FromInteger(4));
  node.AddArrayElement(tRXSVariant::FromInteger(-2));
  EXPECT_EQ(added, (std::vector<int64_t>{4, -2}));
  EXPECT_EQ(addThis, object) << "without a context the object is its own this";

  tRXSString name(u"k");
  node.AddDictionaryElement(name.Record(), tRXSVariant::FromText(u"v"));
  tRXSVariant got;
  EXPECT_EQ(object->PropGet(0, u"k", nullptr, &got, object), Ok);
  EXPECT_EQ(U8(got.AsStringValue()), "v");
  ASSERT_EQ(object->PropSet(0, u"add", nullptr, &value, object), Ok);  // drop the function
  object->ClearMembers();
}

TEST(ExpressionNode, ElementsOfANonObjectOrNullAreRefused) {
  struct Row {
    const char *name;
    tRXSVariant value;
    const char *message;
  };
  const Row rows[] = {
      {"an integer", tRXSVariant::FromInteger(1), "Cannot convert the variable type ((int)1 to Object)"},
      {"null", tRXSVariant::Null(), "Accessing to nullptr object"},
  };
  for (const Row &row : rows) {
    tRXSExpressionNode node(T_CONSTANT, 0);
    node.SetValue(row.value);
    EXPECT_EQ(rxs2test::ErrorText([&] { node.AddArrayElement(tRXSVariant()); }), row.message) << row.name;
    EXPECT_EQ(rxs2test::ErrorText([&] { node.AddDictionaryElement(nullptr, tRXSVariant()); }), row.message)
        << row.name;
  }
}

}  // namespace
