// Temporaries, interned names, argument readers and the copies a call hands to its callee.
#include "context/context_fixture.h"

#include <functional>
#include <vector>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/instructions/legacy_instruction_support.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"

namespace context_test {
namespace {

class Temporaries : public ContextTest {};

TEST_F(Temporaries, PoolsHoldAtMost128AndNeverStructures) {
  for (int i = 0; i < 129; ++i) context.ReleaseTemporary(new BVSInteger(i));
  EXPECT_EQ(context.GetPool(BVSContext::kIntegerPool).GetCount(), 128u);
  // The last one given back is the first taken.
  auto *taken = static_cast<BVSInteger *>(context.TakeTemporary(BVSKind::kInteger));
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->GetValue(), 127);
  delete taken;

  context.ReleaseTemporary(new BVSStructure(L"Record"));
  for (int pool = 0; pool < BVSContext::kPoolCount; ++pool) {
    if (pool == BVSContext::kIntegerPool) continue;
    EXPECT_EQ(context.GetPool(static_cast<BVSContext::PoolIndex>(pool)).GetCount(), 0u) << pool;
  }
}

// Numbers and Strings nobody refers to go back by shorter ways than this one.
TEST_F(Temporaries, AGivenBackObjectLeavesItsReferencesPointingNowhere) {
  struct Row {
    const char *name;
    BVSObject *value;
    BVSContext::PoolIndex pool;
  };
  const Row rows[] = {{"Integer", new BVSInteger(5), BVSContext::kIntegerPool},
                      {"String", new BVSString(L"referred to"), BVSContext::kStringPool}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    BVSReference reference;
    reference.SetReference(row.value, &context);
    context.ReleaseTemporary(row.value);
    EXPECT_EQ(reference.GetTarget(), nullptr);
    EXPECT_EQ(row.value->GetReferrers(), nullptr);
    EXPECT_EQ(context.GetPool(row.pool).GetCount(), 1u);
  }
}

TEST_F(Temporaries, AGivenBackOperandLeavesItsTargetsReferrersAndComesBackEmpty) {
  BVSInteger first(1), second(2);
  auto *operand = new BVSReference();
  auto *other = new BVSReference();
  other->SetReference(&first, &context);
  operand->SetReference(&first, &context, 1, 2, 3);
  context.ReleaseTemporary(operand);
  // Out of the target's list, the other referrer still in it.
  EXPECT_EQ(first.GetReferrers(), other);
  EXPECT_EQ(other->GetNextReferrer(), nullptr);
  ASSERT_EQ(context.GetPool(BVSContext::kReferencePool).GetCount(), 1u);

  auto *again = static_cast<BVSReference *>(context.TakeTemporary(BVSKind::kReference));
  ASSERT_EQ(again, operand);
  EXPECT_EQ(again->GetTarget(), nullptr);
  EXPECT_EQ(again->GetMemberOffset(), 0);
  EXPECT_EQ(again->GetMemberCount(), -1);
  EXPECT_EQ(again->GetFunctionOffset(), 0);
  ASSERT_TRUE(again->PointFreshAt(&second));
  EXPECT_EQ(second.GetReferrers(), again);
  EXPECT_EQ(first.GetReferrers(), other);
  // A reference is never a fresh operand's target: the general pointing collapses chains.
  EXPECT_FALSE(again->PointFreshAt(other));
  context.ReleaseTemporary(again);
  EXPECT_EQ(second.GetReferrers(), nullptr);

  // A reference that another one points at goes the general way: its referrer is handed on
  // to its target.
  auto *viewed = new BVSReference();
  viewed->SetReference(&second, &context);
  BVSReference viewer;
  viewer.SetReference(viewed, &context);
  ASSERT_EQ(viewer.GetTarget(), viewed);
  context.ReleaseTemporary(viewed);
  EXPECT_EQ(viewer.GetTarget(), &second);
  // So does a declared variable: it comes back from the pool undeclared.
  ASSERT_EQ(context.TakeTemporary(BVSKind::kReference), viewed);
  viewed->SetDeclared(true);
  context.ReleaseTemporary(viewed);
  ASSERT_EQ(context.TakeTemporary(BVSKind::kReference), viewed);
  EXPECT_FALSE(viewed->IsDeclared());
  delete viewed;
  viewer.SetReference(nullptr, &context);
  context.ReleaseTemporary(other);
  EXPECT_EQ(first.GetReferrers(), nullptr);
}

// The member named on `self`, with the arguments, called as the interpreter calls it: the
// object it pushed (taken off the stack), or null.
BVSObject *MemberResult(BVSContext &c, BVSObject &self, const wchar_t *name, std::vector<BVSObject *> arguments) {
  int32_t index = -1;
  if (self.ResolveMemberFunction(&c, &index, name) != nullptr) return nullptr;
  ObjectList list;
  list.Add(&self);
  for (BVSObject *argument : arguments) list.Add(argument);
  const uint32_t before = c.objectStack.Elements().count;
  const char *failed = self.InvokeMemberFunction(&c, index, list);
  list.Clear();
  ObjectList &elements = c.objectStack.Elements();
  if (failed != nullptr || elements.count != before + 1) return nullptr;
  BVSObject *top = elements.items[--elements.count];
  elements.items[elements.count] = nullptr;
  return top;
}

// The handlers' own Integers, the services' and the Integer results of members (pushed by the
// context): each takes the pooled narrow Integer and makes it a full-width one of the value.
TEST_F(Temporaries, AnIntegerTakenFromThePoolIsAFullIntegerOfTheNewValue) {
  const std::wstring text(300, L'x');
  BVSString long300(text.c_str());
  BVSInteger minus300(-300);
  BVSReal real(299.75);
  BVSHash hash;
  BVSArray array;
  BVSString absent(L"absent");
  struct Maker {
    const char *name;
    int64_t value;
    std::function<BVSObject *()> make;
  };
  const Maker makers[] = {
      {"handlers", 300, [&] { return BVSLegacy::NewInteger(context, 300); }},
      {"services", 300, [&] { return BVSInteger::Create(&context, 300, BVSInteger::kFull); }},
      {"String.GetLength", 300, [&] { return MemberResult(context, long300, L"GetLength", {}); }},
      {"Integer.Abs", 300, [&] { return MemberResult(context, minus300, L"Abs", {}); }},
      {"Real.Round", 300, [&] { return MemberResult(context, real, L"Round", {}); }},
      {"Hash.IsEmpty", -1, [&] { return MemberResult(context, hash, L"IsEmpty", {&absent}); }},
      {"Array.GetLength", 0, [&] { return MemberResult(context, array, L"GetLength", {}); }},
  };
  for (const Maker &maker : makers) {
    // 300 would come out 44 in its width, -1 255, and 0 would keep the width.
    auto *narrow = new BVSInteger(5, BVSInteger::kUInt8);
    context.ReleaseTemporary(narrow);
    BVSObject *made = maker.make();
    ASSERT_EQ(made, narrow) << maker.name;
    EXPECT_EQ(context.GetPool(BVSContext::kIntegerPool).GetCount(), 0u) << maker.name;
    EXPECT_EQ(narrow->GetValue(), maker.value) << maker.name;
    EXPECT_EQ(narrow->GetMask(), BVSInteger::kFull) << maker.name;
    delete made;
  }
}

// A String member's String result takes the pooled String (kept storage and all) and holds
// the new text alone, read from its start.
TEST_F(Temporaries, AStringResultTakesThePooledStringWithOnlyItsNewText) {
  auto *previous = new BVSString(L"a previous and longer text");
  previous->Stream().SetPosition(11);
  context.ReleaseTemporary(previous);
  ASSERT_EQ(context.GetPool(BVSContext::kStringPool).GetCount(), 1u);
  BVSString self(L"kappa");
  BVSInteger two(2);
  int32_t index = -1;
  ASSERT_EQ(self.ResolveMemberFunction(&context, &index, L"Left"), nullptr);
  ObjectList list;
  list.Add(&self);
  list.Add(&two);
  ASSERT_EQ(self.InvokeMemberFunction(&context, index, list), nullptr);
  list.Clear();
  ObjectList &elements = context.objectStack.Elements();
  ASSERT_GT(elements.count, 0u);
  BVSObject *top = elements.items[--elements.count];
  elements.items[elements.count] = nullptr;
  EXPECT_EQ(top, previous);
  EXPECT_EQ(context.GetPool(BVSContext::kStringPool).GetCount(), 0u);
  EXPECT_EQ(std::wstring(static_cast<BVSString *>(top)->GetText()), L"ka");
  EXPECT_EQ(static_cast<BVSString *>(top)->GetLength(), 2u);
  EXPECT_EQ(static_cast<BVSString *>(top)->Stream().GetPosition(), 0u);
  delete top;
}

TEST_F(Temporaries, NamedStringsAreSharedAndSorted) {
  const wchar_t *first = context.FindNamedString(L"beta");
  EXPECT_EQ(context.FindNamedString(L"beta"), first);
  EXPECT_NE(context.FindNamedString(L"betA"), first);
  EXPECT_STREQ(context.FindNamedString(nullptr), L"");
  EXPECT_EQ(context.FindNamedString(nullptr), context.FindNamedString(L""));
  // A later string under an existing key replaces the table's object.
  auto *replacement = new BVSString(L"beta");
  context.AddNamedString(L"beta", 4, replacement);
  EXPECT_EQ(context.FindNamedStringObject(L"beta"), replacement);
  // A prefix sorts before the longer text; lookups still find both after insertions.
  context.FindNamedString(L"be");
  context.FindNamedString(L"alpha");
  for (const wchar_t *text : {L"alpha", L"be", L"beta", L"betA", L""}) {
    EXPECT_STREQ(context.FindNamedString(text), text);
  }
}

TEST_F(Temporaries, ArgumentReaders) {
  ObjectList list;
  list.Add(new BVSInteger(0x100000007));
  auto *numberText = new BVSString(L"12");
  auto *reference = new BVSReference();
  reference->SetReference(numberText, &context);
  list.Add(reference);
  list.Add(new BVSArray());  // converts to nothing

  int32_t integer = 0;
  EXPECT_EQ(context.GetIntegerArgument(integer, list, 0, -1), nullptr);
  EXPECT_EQ(integer, 7);  // the low 32 bits
  EXPECT_EQ(context.GetIntegerArgument(integer, list, 1, -1), nullptr);
  EXPECT_EQ(integer, 12);  // through the reference, converted
  EXPECT_EQ(context.GetIntegerArgument(integer, list, 3, -1), nullptr);
  EXPECT_EQ(integer, -1);  // beyond the count: the default, no message
  EXPECT_STREQ(context.GetIntegerArgument(integer, list, 2, -1), BVSMessage::kIntegerArgument);

  double real = 0;
  EXPECT_EQ(context.GetRealArgument(real, list, 0, 0.5), nullptr);
  EXPECT_EQ(real, 0x100000007);
  EXPECT_EQ(context.GetRealArgument(real, list, 9, 0.5), nullptr);
  EXPECT_EQ(real, 0.5);

  EWideString text;
  EXPECT_EQ(context.GetStringArgument(text, list, 1, L"none"), nullptr);
  EXPECT_STREQ(text.GetText(), L"12");
  EXPECT_EQ(context.GetStringArgument(text, list, 5, nullptr), nullptr);
  EXPECT_STREQ(text.GetText(), L"");

  EXPECT_EQ(context.GetObjectArgument(list, 1, L"String"), numberText);
  EXPECT_EQ(context.GetObjectArgument(list, 1, L"Integer"), nullptr);
  EXPECT_EQ(context.GetObjectArgument(list, 4, L"String"), nullptr);
  list.DeleteAll();
  delete numberText;
}

TEST_F(Temporaries, CallGivesTheCalleeCopies) {
  Bind(LegacyAssembler().Op(0));
  context.UseLegacyHandlers(HaltingHandlers());
  BVSInteger target(3);
  BVSReference reference;
  reference.SetReference(&target, &context);
  BVSInteger number(9);
  ObjectList list;
  list.Add(&reference);
  list.Add(nullptr);  // skipped
  list.Add(&number);

  EXPECT_EQ(CallMain(list), nullptr);

  ASSERT_EQ(context.arguments.GetCount(), 2u);
  auto *passed = dynamic_cast<BVSReference *>(context.arguments.Elements().GetAt(0));
  ASSERT_NE(passed, nullptr);
  EXPECT_NE(passed, &reference);
  EXPECT_EQ(passed->GetTarget(), &target);
  auto *copy = dynamic_cast<BVSInteger *>(context.arguments.Elements().GetAt(1));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &number);
  EXPECT_EQ(copy->GetValue(), 9);
  context.ClearArguments();
  list.Clear();
}

}  // namespace
}  // namespace context_test
