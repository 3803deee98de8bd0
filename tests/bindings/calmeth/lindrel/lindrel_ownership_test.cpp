// Who outlives whom: a Lindrel object that ends before its wrappers leaves them empty, a
// wrapper that ends gives its temporary back and leaves the object untouched; deeply nested
// Lindrel data is walked by scripts and refused where the runtime would recurse over it.
#include <vector>

#include "bindings/calmeth/lindrel/cm_lindrel_func_object.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/bindings/calmeth/lindrel/lindrel_view_fixture.h"

namespace CalmethBindingsTest {
namespace {

using Calmeth::CMLindrelFuncObject;
using Calmeth::CMLindrelObject;
using Calmeth::CMObject;

TEST_F(LindrelViewTest, ALindrelObjectEndingBeforeItsWrappersLeavesThemEmpty) {
  auto *list = new BVSArray();
  list->Elements().Add(new BVSInteger(41));
  CMLindrelObject *whole = Wrap(list);
  CMObject *element = whole->GetElement(Ctx(), 0);
  auto *number = BSLCast<CMLindrelObject>(element);
  ASSERT_NE(number, nullptr);
  CMObject *function = whole->GetMember(Ctx(), L"GetLength");
  ASSERT_NE(BSLCast<CMLindrelFuncObject>(function), nullptr);
  int64_t value = 0;
  ASSERT_TRUE(number->GetInteger(value));
  EXPECT_EQ(value, 41);

  delete list;  // the element goes with it

  EXPECT_FALSE(number->GetInteger(value));
  SSystem::SString text;
  EXPECT_FALSE(number->ToText(text));
  EXPECT_EQ(number->GetElement(Ctx(), 0), nullptr);
  EXPECT_EQ(static_cast<CMLindrelFuncObject *>(function)->GetTarget(), nullptr);
  // Assigned now, the wrapper's empty reference holds a value of its own, as a Lindrel
  // reference to nothing does.
  CMObject *one = Ctx()->NewInteger(1, 7);
  EXPECT_EQ(number->Assign(Ctx(), one), number);
  Ctx()->ReleaseObject(one);
  Ctx()->ReleaseObject(number);
  ASSERT_TRUE(number->GetInteger(value));
  EXPECT_EQ(value, 1);
  CMObject *call = Ctx()->CallFunctionObject(static_cast<CMLindrelFuncObject *>(function), whole, nullptr, 0);
  EXPECT_EQ(call, nullptr);
  EXPECT_NE(TakePending(), "");
  Ctx()->ReleaseObject(function);
  Ctx()->ReleaseObject(element);
  Ctx()->ReleaseObject(whole);
}

TEST_F(LindrelViewTest, AWrapperEndingBeforeItsObjectGivesItsTemporaryBack) {
  const uint32_t pooled = context_.GetPool(BVSContext::kReferencePool).GetCount();
  CMLindrelObject *count = Wrap(count_);
  CMObject *copy = count->CloneDeep(Ctx());
  CMObject *function = count->GetMember(Ctx(), L"Format");
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(function, nullptr);
  EXPECT_NE(count_->GetReferrers(), nullptr);
  Ctx()->ReleaseObject(count);
  Ctx()->ReleaseObject(function);
  Ctx()->ReleaseObject(copy);
  EXPECT_EQ(count_->GetReferrers(), nullptr);
  EXPECT_EQ(count_->GetValue(), 3);
  EXPECT_GE(context_.GetPool(BVSContext::kReferencePool).GetCount(), pooled + 1);
  // The host may take a wrapper's object out: the wrapper then gives nothing back.
  CMLindrelObject *owner = Wrap(title_);
  BVSObject *taken = owner->TakeObject();
  Ctx()->ReleaseObject(owner);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(FollowReferences(taken), title_);
  context_.ReleaseTemporary(taken);
}

// 25,000 arrays, each the only element of the one before.
class DeepChain {
 public:
  explicit DeepChain(uint32_t depth) : root_(new BVSArray()) {
    BVSArray *at = root_;
    for (uint32_t i = 1; i < depth; ++i) {
      auto *next = new BVSArray();
      at->Elements().Add(next);
      at = next;
    }
  }
  // Taken apart from the top: the runtime's own destruction would recurse once per level.
  ~DeepChain() {
    BVSArray *at = root_;
    while (at != nullptr) {
      BVSArray *next = at->GetCount() > 0 ? static_cast<BVSArray *>(at->Elements().items[0]) : nullptr;
      at->Elements().count = 0;
      delete at;
      at = next;
    }
  }
  BVSArray *Root() const { return root_; }

 private:
  BVSArray *root_;
};

TEST_F(LindrelViewTest, ADeepChainIsWalkedByScriptsAndRefusedWhereTheRuntimeWouldRecurse) {
  DeepChain chain(25000);
  // Each program on a fresh machine that knows the chain's root as "chain".
  auto run = [&](const char *source) { return RunWith(L"chain", chain.Root(), source); };
  EXPECT_EQ(run("var a = chain; var n = 1; while (a.GetLength() > 0) { a = a[0]; n++; } return n;"), "25000");
  const std::string tooDeep = "!Lindrel オブジェクトの入れ子が深すぎます";
  EXPECT_EQ(run("return chain == chain;"), tooDeep);
  EXPECT_EQ(run("return -chain;"), tooDeep);
  EXPECT_EQ(run("return chain + 1;"), tooDeep);
  EXPECT_EQ(run("return g.numbers.Push(chain);"), "!関数引数が不正です");
  // A dump says so instead of going down the chain; equality is false.
  CMLindrelObject *root = Wrap(chain.Root());
  std::vector<uint8_t> bytes(4096);
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  root->DumpText(&file, 0, L"");
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(file.GetPosition())),
            tooDeep.substr(1));
  EXPECT_FALSE(root->Equals(root));
  Ctx()->ReleaseObject(root);
}

}  // namespace
}  // namespace CalmethBindingsTest
