// Function objects: which overload a call chooses, and copies that own their prototypes.
#include <string>
#include <vector>

#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMClass;
using Calmeth::CMFunctionObject;
using Calmeth::CMFunctionPrototype;
using Calmeth::CMObject;

class FunctionObjects : public CalmethTest::CalmethTestBase {
 protected:
  // An overload of the given parameter classes; defaults from the index given on.
  CMFunctionPrototype *Overload(std::vector<CMClass *> parameters, uint32_t defaultsFrom = 99,
                                uint32_t flags = 0) {
    auto *prototype = new CMFunctionPrototype;
    prototype->flags = flags;
    for (uint32_t i = 0; i < parameters.size(); ++i) {
      prototype->AddParameter(parameters[i], (L"p" + std::to_wstring(i)).c_str());
      // The default is the integer 5 whatever the parameter's class, so a String parameter prints
      // as "String p0 = 5". With defaultsFrom left at 99, no list used here gets a default.
      if (i >= defaultsFrom) prototype->SetDefaultValue(i, ctx_->NewInteger(5, 7));
    }
    return prototype;
  }
  // The index of the chosen overload, -1 for none.
  int Choose(CMFunctionObject *function, std::vector<CMObject *> arguments) {
    // FindPrototype answers with a pointer, and the loop turns it back into its place so that the
    // tests can state the expected choice as an index.
    CMFunctionPrototype *chosen = function->FindPrototype(arguments.data(), static_cast<uint32_t>(arguments.size()));
    for (uint32_t i = 0; i < function->GetPrototypeCount(); ++i) {
      if (function->GetPrototype(i) == chosen) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(FunctionObjects, TheFirstOverloadThatAcceptsTheArgumentsIsChosen) {
  CMClass *integer = ctx_->GetCachedClass(Calmeth::kCachedInteger);
  CMClass *string = ctx_->GetCachedClass(Calmeth::kCachedString);
  auto *function = new CMFunctionObject(nullptr, L"f");
  // None of these four equals another, so each is appended and the order of the calls fixes the
  // numbers the rows expect. The variadic flag alone keeps place 3 apart from place 0.
  function->AddPrototype(Overload({string}), true);                              // 0
  function->AddPrototype(Overload({integer}), true);                             // 1
  function->AddPrototype(Overload({integer, integer}, 1), true);                 // 2
  function->AddPrototype(Overload({string}, 99, Calmeth::kProtoVariadic), true);  // 3
  CMObject *one = ctx_->NewInteger(1, 7);
  CMObject *text = ctx_->NewString(L"s");
  struct Row {
    const char *name;
    std::vector<CMObject *> arguments;
    int expected;
  } rows[] = {{"an integer", {one}, 1},
              {"a text", {text}, 0},
              {"two integers", {one, one}, 2},
              {"three integers", {one, one, one}, -1},
              {"a text and more", {text, one, one}, 3},
              {"nothing", {}, -1}};
  // One integer fits places 1 and 2, and the earlier one wins; one text goes to 0 before 3 in the
  // same way. Three integers are too many for 2, and the first is no String for 3, which leaves
  // none. Without arguments, each list still lacks a value for its first parameter. The rows hold
  // bare pointers, so one and text are released only after the loop.
  for (const Row &row : rows) EXPECT_EQ(Choose(function, row.arguments), row.expected) << row.name;

  // Missing trailing arguments need defaults.
  auto *trailing = new CMFunctionObject(nullptr, L"h");
  trailing->AddPrototype(Overload({integer, string}), true);
  trailing->AddPrototype(Overload({integer, integer}, 1), true);
  // Place 0 accepts the integer, but its String parameter has no default to stand in; place 1
  // fills its second parameter with 5.
  EXPECT_EQ(Choose(trailing, {one}), 1);
  ctx_->ReleaseObject(trailing);
  // Without arguments the first overload needing none wins.
  auto *defaults = new CMFunctionObject(nullptr, L"g");
  defaults->AddPrototype(Overload({integer}), true);
  defaults->AddPrototype(Overload({integer}, 0, Calmeth::kProtoVariadic), true);
  defaults->AddPrototype(Overload({}), true);
  // Place 0 needs an argument. Place 1 has a default for its parameter and comes before the empty
  // list at 2, so an exact fit does not beat an earlier one.
  EXPECT_EQ(Choose(defaults, {}), 1);
  // An equal overload replaces, or is dropped without replace.
  CMFunctionPrototype *second = Overload({integer});
  EXPECT_EQ(defaults->AddPrototype(second, true), 0u);
  EXPECT_EQ(defaults->GetPrototype(0), second);
  EXPECT_EQ(defaults->GetDefaultPrototype(), second);
  // The answer is 0 here too, the place of the equal overload already there, so the returned index
  // does not tell whether the new prototype was taken or dropped.
  EXPECT_EQ(defaults->AddPrototype(Overload({integer}), false), 0u);
  EXPECT_EQ(defaults->GetPrototype(0), second);
  EXPECT_EQ(defaults->GetPrototypeCount(), 3u);
  for (CMObject *each : {static_cast<CMObject *>(function), static_cast<CMObject *>(defaults), one, text}) {
    ctx_->ReleaseObject(each);
  }
}

// Placing by index grows the list with empty places that the choice passes over; a place
// taken again drops its old prototype; a reset empties the object for reuse.
TEST_F(FunctionObjects, PlacesByIndexAndAResetEmptiesTheList) {
  CMClass *integer = ctx_->GetCachedClass(Calmeth::kCachedInteger);
  auto *function = new CMFunctionObject(nullptr, L"f");
  CMFunctionPrototype *first = Overload({integer});
  function->SetPrototypeAt(2, first);
  ASSERT_EQ(function->GetPrototypeCount(), 3u);
  EXPECT_EQ(function->GetPrototype(0), nullptr);
  EXPECT_EQ(function->GetPrototype(1), nullptr);
  EXPECT_EQ(first->function, function);
  CMObject *one = ctx_->NewInteger(1, 7);
  EXPECT_EQ(Choose(function, {one}), 2);
  CMFunctionPrototype *second = Overload({integer}, 0);
  function->SetPrototypeAt(2, second);
  EXPECT_EQ(function->GetPrototypeCount(), 3u);
  EXPECT_EQ(function->GetPrototype(2), second);
  EXPECT_EQ(Choose(function, {}), 2) << "the new prototype, with its default, stands there";
  CMFunctionPrototype *added = Overload({});
  EXPECT_EQ(function->AddPrototype(added, true), 0u) << "a new overload goes before the empty places";
  EXPECT_EQ(added->function, function);
  EXPECT_EQ(function->GetDefaultPrototype(), second) << "the first placed stays the one standing for the function";
  function->ResetForReuse(ctx_);
  EXPECT_EQ(function->GetPrototypeCount(), 0u);
  EXPECT_EQ(function->GetDefaultPrototype(), nullptr);
  // Before the reset the prototype in place 2 accepted a call without arguments, so null here
  // shows that it can no longer be chosen.
  EXPECT_EQ(function->FindPrototype(nullptr, 0), nullptr);
  ctx_->ReleaseObject(function);
  ctx_->ReleaseObject(one);
}

TEST_F(FunctionObjects, ACopyOwnsEqualButSeparatePrototypes) {
  auto *function = new CMFunctionObject(nullptr, L"f");
  function->AddPrototype(Overload({ctx_->GetCachedClass(Calmeth::kCachedString)}, 0), true);
  CMObject *scope = ctx_->NewArray(1, nullptr);
  // SetClosure takes over the reference that NewArray gave, so the test does not release scope
  // itself.
  function->GetPrototype(0)->SetClosure(scope);
  auto *copy = static_cast<CMFunctionObject *>(function->CloneDeep(ctx_));
  ASSERT_EQ(copy->GetPrototypeCount(), 1u);
  EXPECT_NE(copy->GetPrototype(0), function->GetPrototype(0));
  EXPECT_EQ(copy->GetPrototype(0)->function, copy);
  EXPECT_EQ(copy->GetDefaultPrototype(), copy->GetPrototype(0)) << "the copy stands for its own first";
  EXPECT_EQ(Utf8(copy->GetPrototype(0)->ToText()), "String p0 = 5");
  EXPECT_EQ(copy->GetPrototype(0)->GetClosure(), scope);
  // One reference belongs to the original prototype and one to the copy: cloning shares the
  // closure and counts it, while the prototypes themselves are duplicated.
  EXPECT_EQ(scope->GetReferenceCount(), 2);
  copy->ReleaseClosures();
  EXPECT_EQ(function->GetPrototype(0)->GetClosure(), scope);
  EXPECT_EQ(scope->GetReferenceCount(), 1);
  ctx_->ReleaseObject(copy);
  ctx_->ReleaseObject(function);
}

}  // namespace
