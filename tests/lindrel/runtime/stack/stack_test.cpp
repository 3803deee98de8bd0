// The script stack: frames and name lookups, trimming, named elements, saving with hostile
// block counts, and the dump.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "system/memory/script_heap.h"
#include "system/memory/script_limits.h"
#include "lindrel/runtime/source/bvs_str_tag_array.h"
#include "lindrel/runtime/stack/bvs_stack.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/member_call.h"

namespace {

// An Integer that records the order in which it is recycled.
class Recorded : public BVSInteger {
 public:
  Recorded(int64_t v, std::vector<int64_t> *log) : BVSInteger(v), log_(log) {}
  void Recycle(BVSContextServices *) override { log_->push_back(GetValue()); }

 private:
  std::vector<int64_t> *log_;
};

TEST(Stack, FramesLimitNameLookups) {
  ContextDouble context;
  BVSStack stack;
  stack.PushBlock(context.FindNamedString(L"A"));
  ASSERT_EQ(stack.AddNamedElement(context.FindNamedString(L"onlyA"), new BVSInteger(1)), nullptr);
  stack.GetBlock(0)->flags |= BVSStack::EStackBlock::kFrameBegins;
  stack.PushBlock(context.FindNamedString(L"B"));
  ASSERT_EQ(stack.AddNamedElement(context.FindNamedString(L"x"), new BVSInteger(2)), nullptr);
  stack.PushBlock(context.FindNamedString(L"C"));
  ASSERT_EQ(stack.AddNamedElement(context.FindNamedString(L"x"), new BVSInteger(3)), nullptr);
  EXPECT_EQ(stack.GetVisibleBlocks(), 2);
  EXPECT_EQ(stack.GetCurrentBlock(), stack.GetBlock(1));

  int32_t index = -1;
  EXPECT_STREQ(stack.ResolveElementName(&index, L"onlyA"), "スタック上に変数が見つかりませんでした。");
  ASSERT_EQ(stack.ResolveElementName(&index, L"x"), nullptr);
  EXPECT_EQ(index, 2);  // the topmost name space wins
  ASSERT_EQ(stack.ResolveElementIndex(&index, 0), nullptr);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(stack.ResolveElementIndex(&index, -1), nullptr);
  EXPECT_EQ(index, 2);

  const wchar_t *name = nullptr;
  ASSERT_EQ(stack.PopBlock(&name, &context), nullptr);
  EXPECT_STREQ(name, L"C");
  EXPECT_EQ(stack.GetCount(), 2u);
  stack.Clear();
  EXPECT_STREQ(stack.PopBlock(&name, &context), "解放する名前空間が存在しません。");
  EXPECT_STREQ(stack.ResolveElementName(&index, L"x"), "スタックに名前空間が存在しません。");
  EXPECT_STREQ(stack.AddNamedElement(nullptr, nullptr), "スタック上に名前空間が存在しません。");
  EXPECT_STREQ(stack.TrimToBlock(&context), "名前空間が存在しません。");
}

// A block indexes its names at its first search: each search, between additions, duplicates
// and null names among them, finds what a table indexed at every addition finds, and a block
// used again finds none of its earlier names.
TEST(Stack, NameSearchesBetweenAdditionsFindWhatAnIndexedTableFinds) {
  ContextDouble context;
  BVSStack stack;
  BVSStrTagArray indexed;
  stack.PushBlock(context.FindNamedString(L"loop"));
  const std::vector<std::vector<const wchar_t *>> rounds = {
      {L"line", L"colon", L"name"}, {L"value", L"colon", nullptr, L"a"}, {L"zz", L"line"}};
  const wchar_t *const searched[] = {L"line", L"colon", L"name", L"value", L"a", L"zz", L"", L"b", L"col"};
  int64_t next = 0;
  for (const auto &round : rounds) {
    for (const wchar_t *text : round) {
      const wchar_t *name = text != nullptr ? context.FindNamedString(text) : nullptr;
      ASSERT_EQ(stack.AddNamedElement(name, new BVSInteger(next++)), nullptr);
      indexed.AddTag(name);
    }
    for (const wchar_t *text : searched) {
      int32_t index = -1;
      const char *failed = stack.ResolveElementName(&index, text);
      const int expected = indexed.FindTag(text);
      EXPECT_EQ(failed == nullptr, expected >= 0) << "round " << next << ", name " << text;
      if (expected >= 0) {
        EXPECT_EQ(index, expected) << "round " << next << ", name " << text;
      }
    }
  }
  const wchar_t *name = nullptr;
  ASSERT_EQ(stack.PopBlock(&name, &context), nullptr);
  stack.PushBlock(context.FindNamedString(L"loop"));
  ASSERT_EQ(stack.AddNamedElement(context.FindNamedString(L"colon"), new BVSInteger(7)), nullptr);
  int32_t index = -1;
  EXPECT_STREQ(stack.ResolveElementName(&index, L"line"), "スタック上に変数が見つかりませんでした。");
  ASSERT_EQ(stack.ResolveElementName(&index, L"colon"), nullptr);
  EXPECT_EQ(index, 0);
}

TEST(Stack, TrimAndNamedElementsKeepTheirPlaces) {
  ContextDouble context;
  std::vector<int64_t> recycled;
  BVSStack stack;
  stack.Elements().Add(new BVSInteger(0));
  stack.Elements().Add(new BVSInteger(1));
  stack.PushBlock(L"block");
  stack.GetBlock(0)->count = 3;
  for (int64_t v = 2; v < 8; ++v) stack.Elements().Add(new Recorded(v, &recycled));
  ASSERT_EQ(stack.TrimToBlock(&context), nullptr);
  EXPECT_EQ(recycled, (std::vector<int64_t>{7, 6, 5}));
  EXPECT_EQ(stack.GetCount(), 5u);

  BVSStack named;
  for (int i = 0; i < 3; ++i) named.Elements().Add(new BVSInteger(i));
  named.PushBlock(L"b");
  named.Elements().Add(new BVSInteger(3));
  named.Elements().Add(new BVSInteger(4));
  ASSERT_EQ(named.AddNamedElement(L"n", new BVSInteger(5)), nullptr);
  BVSStack::EStackBlock *block = named.GetBlock(0);
  ASSERT_EQ(block->GetLength(), 3u);
  EXPECT_EQ(block->GetAt(0), nullptr);
  EXPECT_EQ(block->GetAt(1), nullptr);
  EXPECT_STREQ(block->GetAt(2), L"n");
  EXPECT_EQ(block->count, 3u);

  // A block given back and taken again keeps its tables' storage: the names still wait for
  // the unnamed elements before them.
  ASSERT_EQ(named.PopBlock(nullptr, &context), nullptr);
  named.PushBlock(L"again");
  ASSERT_EQ(named.AddNamedElement(L"m", new BVSInteger(6)), nullptr);
  named.Elements().Add(new BVSInteger(7));
  ASSERT_EQ(named.AddNamedElement(L"k", new BVSInteger(8)), nullptr);
  block = named.GetBlock(0);
  ASSERT_EQ(block->GetLength(), 3u);
  EXPECT_STREQ(block->GetAt(0), L"m");
  EXPECT_EQ(block->GetAt(1), nullptr);
  EXPECT_STREQ(block->GetAt(2), L"k");
  EXPECT_EQ(block->count, 3u);
  int32_t index = -1;
  ASSERT_EQ(named.ResolveElementName(&index, L"k"), nullptr);
  EXPECT_EQ(index, 5);
}

// A frame given back keeps its entry's parameter names for the next frame of that entry, but
// not the names its locals added after them, whether the frame was searched (its index built)
// or not, and a local named like a parameter leaves the parameter found again.
TEST(Stack, AFrameKeepsItsEntryNamesWithoutItsLocals) {
  ContextDouble context;
  BVSStack::EStackBlock model;
  model.AddTag(L"a");
  model.AddTag(L"b");
  for (const bool searched : {false, true}) {
    SCOPED_TRACE(searched ? "searched" : "not searched");
    BVSStack stack;
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(stack.PushFrameWithNames(L"F", 7, model));
      stack.Elements().Add(new BVSInteger(10));
      stack.Elements().Add(new BVSInteger(11));
      stack.GetBlock(0)->count = 2;
      int32_t index = -1;
      ASSERT_EQ(stack.ResolveElementName(&index, L"b"), nullptr);
      EXPECT_EQ(index, 1);
      EXPECT_STREQ(stack.ResolveElementName(&index, L"local"), "スタック上に変数が見つかりませんでした。");
      ASSERT_EQ(stack.AddNamedElement(L"local", new BVSInteger(12)), nullptr);
      ASSERT_EQ(stack.AddNamedElement(L"a", new BVSInteger(13)), nullptr);
      if (searched) {
        ASSERT_EQ(stack.ResolveElementName(&index, L"local"), nullptr);
        EXPECT_EQ(index, 2);
      }
      EXPECT_EQ(stack.GetBlock(0)->GetLength(), 4u);
      ASSERT_EQ(stack.PopBlock(nullptr, &context), nullptr);
    }
    // Taken again: the parameters' names alone, found where they stand.
    ASSERT_TRUE(stack.PushFrameWithNames(L"F", 7, model));
    stack.Elements().Add(new BVSInteger(20));
    stack.Elements().Add(new BVSInteger(21));
    stack.GetBlock(0)->count = 2;
    BVSStack::EStackBlock *frame = stack.GetBlock(0);
    ASSERT_EQ(frame->GetLength(), 2u);
    EXPECT_STREQ(frame->GetAt(0), L"a");
    EXPECT_STREQ(frame->GetAt(1), L"b");
    int32_t index = -1;
    EXPECT_STREQ(stack.ResolveElementName(&index, L"local"), "スタック上に変数が見つかりませんでした。");
    ASSERT_EQ(stack.ResolveElementName(&index, L"a"), nullptr);
    EXPECT_EQ(index, 0);
    // Locals of other names, searched where they stand.
    ASSERT_EQ(stack.AddNamedElement(L"zed", new BVSInteger(22)), nullptr);
    ASSERT_EQ(stack.AddNamedElement(L"aaa", new BVSInteger(23)), nullptr);
    for (const auto &[name, at] : {std::pair{L"zed", 2}, std::pair{L"aaa", 3}, std::pair{L"a", 0}, std::pair{L"b", 1}}) {
      ASSERT_EQ(stack.ResolveElementName(&index, name), nullptr) << at;
      EXPECT_EQ(index, at);
    }
    ASSERT_EQ(stack.PopBlock(nullptr, &context), nullptr);
  }
}

TEST(Stack, SavedBlocksRoundTripAndHostileCountsFail) {
  ContextDouble context;
  BVSStack stack;
  stack.PushBlock(context.FindNamedString(L"main"));
  ASSERT_EQ(stack.AddNamedElement(context.FindNamedString(L"v"), new BVSInteger(9)), nullptr);
  stack.GetBlock(0)->exitPosition = 77;
  EMemoryFile file;
  file.SetBufferLength(256);
  ASSERT_EQ(stack.Serialize(&file, &context), nullptr);
  file.Seek(0, 0);
  BVSStack loaded;
  ASSERT_EQ(loaded.Deserialize(&file, &context), nullptr);
  ASSERT_EQ(loaded.GetBlockCount(), 1u);
  EXPECT_STREQ(loaded.GetBlock(0)->name, L"main");
  EXPECT_EQ(loaded.GetBlock(0)->exitPosition, 77u);
  int32_t index = -1;
  ASSERT_EQ(loaded.ResolveElementName(&index, L"v"), nullptr);
  EXPECT_EQ(index, 0);

  // An empty array part, then a block count above what the bytes left can hold.
  const std::vector<uint8_t> hostile{0, 0, 0, 0, 255, 0, 0, 0, 0x80, 3, 0, 0, 0, 0, 0, 0};
  EMemoryFile bad;
  bad.SetBufferLength(64);
  bad.Write(hostile.data(), hostile.size());
  bad.Seek(0, 0);
  EXPECT_STREQ(loaded.Deserialize(&bad, &context), "legacy runtime error");
  EXPECT_EQ(loaded.GetCount(), 0u);
  EXPECT_EQ(loaded.GetBlockCount(), 0u);

  EMemoryFile emptyFile;
  emptyFile.SetBufferLength(64);
  BVSStack empty;
  ASSERT_EQ(empty.Serialize(&emptyFile, &context), nullptr);
  EXPECT_EQ(std::vector<uint8_t>(emptyFile.GetData(), emptyFile.GetData() + emptyFile.GetLength()),
            (std::vector<uint8_t>{0, 0, 0, 0, 255, 0, 0, 0, 0x80, 0, 0, 0, 0}));
}

// The innermost block a loop body's scope leaves without the general way is exactly one whose
// leaving changes no frame, and taking it away leaves the frame as LeaveBlock leaves it: a twin
// stack of each shape is left that way to compare.
TEST(Stack, AnInnerScopeIsLeftAsLeaveBlockLeavesIt) {
  enum Shape { kScopeInAFrame, kScopeOutsideAnyCall, kFramesFirstBlock, kBelowEndsAFrame, kOnlyBlock };
  struct ShapeCase {
    const char *name;
    Shape shape;
    bool inner;  // whether InnerScope gives the top block
  };
  const ShapeCase cases[] = {
      {"a scope inside a called frame", kScopeInAFrame, true},
      {"a scope of the outermost frame", kScopeOutsideAnyCall, true},
      {"a called frame's first block", kFramesFirstBlock, false},
      {"a block whose frame ends below it", kBelowEndsAFrame, false},
      {"the only block", kOnlyBlock, false},
  };
  for (const ShapeCase &shapeCase : cases) {
    SCOPED_TRACE(shapeCase.name);
    ContextDouble context;
    auto build = [&](BVSStack &stack) {
      stack.PushBlock(context.FindNamedString(L"caller"));
      ASSERT_EQ(stack.AddNamedElement(context.FindNamedString(L"x"), new BVSInteger(1)), nullptr);
      if (shapeCase.shape == kOnlyBlock) return;
      if (shapeCase.shape != kScopeOutsideAnyCall) stack.GetBlock(0)->flags |= BVSStack::EStackBlock::kFrameBegins;
      stack.PushBlock(context.FindNamedString(L"callee"));
      if (shapeCase.shape == kFramesFirstBlock) {
        stack.Elements().Add(new BVSInteger(2));
        return;
      }
      ASSERT_EQ(stack.AddNamedElement(context.FindNamedString(L"y"), new BVSInteger(2)), nullptr);
      stack.PushBlock(context.FindNamedString(L""));
      ASSERT_EQ(stack.AddNamedElement(context.FindNamedString(L"z"), new BVSInteger(3)), nullptr);
      if (shapeCase.shape == kBelowEndsAFrame) stack.GetBlock(1)->flags |= BVSStack::EStackBlock::kFrameBegins;
    };
    BVSStack quick, general;
    build(quick);
    build(general);
    BVSStack::EStackBlock *inner = quick.InnerScope();
    ASSERT_EQ(inner != nullptr, shapeCase.inner);
    if (inner == nullptr) continue;
    ASSERT_EQ(inner, quick.GetBlock(quick.GetBlockCount() - 1));
    ObjectList &elements = quick.Elements();
    while (elements.count > inner->base) delete elements.items[--elements.count];
    quick.DropInnerScope();
    ASSERT_EQ(general.LeaveBlock(&context), nullptr);
    EXPECT_EQ(quick.GetBlockCount(), general.GetBlockCount());
    EXPECT_EQ(quick.GetCount(), general.GetCount());
    EXPECT_EQ(quick.GetVisibleBlocks(), general.GetVisibleBlocks());
    ASSERT_NE(quick.GetCurrentBlock(), nullptr);
    EXPECT_EQ(quick.GetCurrentBlock()->base, general.GetCurrentBlock()->base);
    for (const wchar_t *name : {L"x", L"y", L"z"}) {
      int32_t atQuick = -1, atGeneral = -1;
      const char *quickAnswer = quick.ResolveElementName(&atQuick, name);
      const char *generalAnswer = general.ResolveElementName(&atGeneral, name);
      EXPECT_EQ(quickAnswer == nullptr, generalAnswer == nullptr);
      EXPECT_EQ(atQuick, atGeneral);
    }
    // The next pass's scope takes the spare block in line and is seen as the one before was;
    // a block pushed in line above one that a call ends (a frame's first) is pushed as
    // PushBlock pushes it.
    for (const bool called : {false, true}) {
      SCOPED_TRACE(called ? "above a call" : "the next pass");
      if (called) {
        quick.GetBlock(quick.GetBlockCount() - 1)->flags |= BVSStack::EStackBlock::kFrameBegins;
        general.GetBlock(general.GetBlockCount() - 1)->flags |= BVSStack::EStackBlock::kFrameBegins;
      }
      quick.PushScope(context.FindNamedString(L""));
      general.PushBlock(context.FindNamedString(L""));
      EXPECT_EQ(quick.GetVisibleBlocks(), general.GetVisibleBlocks());
      EXPECT_EQ(quick.GetCurrentBlock()->base, general.GetCurrentBlock()->base);
      EXPECT_EQ(quick.InnerScope() != nullptr, general.InnerScope() != nullptr);
      if (called) break;
      ASSERT_NE(quick.InnerScope(), nullptr);
      quick.DropInnerScope();
      ASSERT_EQ(general.LeaveBlock(&context), nullptr);
    }
  }
}

// A block given back keeps its storage for the next one, never its place: whichever way it was
// left and is taken again, the next block starts without flags, exit, count or names.
TEST(Stack, AGivenBackBlockIsTakenAgainClear) {
  for (const bool leftQuickly : {false, true}) {
    for (const bool pushedQuickly : {false, true}) {
      SCOPED_TRACE(std::string(leftQuickly ? "dropped" : "left") + (pushedQuickly ? ", scope" : ", block"));
      ContextDouble context;
      BVSStack stack;
      stack.PushBlock(context.FindNamedString(L"caller"));
      ASSERT_EQ(stack.AddNamedElement(context.FindNamedString(L"x"), new BVSInteger(1)), nullptr);
      stack.PushBlock(context.FindNamedString(L""));
      ASSERT_EQ(stack.AddNamedElement(context.FindNamedString(L"z"), new BVSInteger(3)), nullptr);
      BVSStack::EStackBlock *left = stack.GetBlock(1);
      left->flags |= BVSStack::EStackBlock::kHasExitPosition;
      left->exitPosition = 40;
      if (leftQuickly) {
        ASSERT_EQ(stack.InnerScope(), left);
        ObjectList &elements = stack.Elements();
        while (elements.count > left->base) delete elements.items[--elements.count];
        stack.DropInnerScope();
      } else {
        ASSERT_EQ(stack.LeaveBlock(&context), nullptr);
      }
      const wchar_t *name = context.FindNamedString(L"next");
      if (pushedQuickly) {
        stack.PushScope(name);
      } else {
        stack.PushBlock(name);
      }
      ASSERT_EQ(stack.GetBlockCount(), 2u);
      BVSStack::EStackBlock *taken = stack.GetBlock(1);
      EXPECT_EQ(taken, left);  // the spare's storage
      EXPECT_EQ(taken->flags, 0u);
      EXPECT_EQ(taken->exitPosition, 0u);
      EXPECT_EQ(taken->count, 0u);
      EXPECT_EQ(taken->GetLength(), 0u);
      EXPECT_EQ(taken->name, name);
      EXPECT_EQ(taken->base, 1u);
      int32_t at = -1;
      EXPECT_NE(stack.ResolveElementName(&at, L"z"), nullptr);
    }
  }
}

TEST(Stack, DumpAnnouncesNameSpaces) {
  ContextDouble context;
  BVSStack stack;
  EXPECT_EQ(DumpText(stack, context), "要素数 = 0\r\n");

  stack.PushBlock(L"f");
  ASSERT_EQ(stack.AddNamedElement(L"a", new BVSInteger(1)), nullptr);
  stack.Elements().Add(nullptr);
  EXPECT_EQ(DumpText(stack, context), "要素数 = 2\r\n名前空間 : f\r\n\t[0] \"a\" = Integer : 1\r\n\t[1] = <nothing>\r\n");
}

}  // namespace

namespace {

// With the script heap full a list cannot grow, but the object stack still can: a push the
// machine cannot do without is never refused by the heap limit (the call depth bounds it).
TEST(Stack, TheObjectStackGrowsPastAFullScriptHeap) {
  SSystem::ScriptLimits limits;
  limits.maxHeapBytes = static_cast<uint64_t>(SSystem::ScriptHeapBytes()) + 64;
  SSystem::SetScriptLimits(limits);
  ObjectList list;
  EXPECT_FALSE(list.Reserve(1000)) << "a list past the limit";
  BVSStack stack;
  EXPECT_TRUE(stack.Elements().Reserve(1000));
  SSystem::SetScriptLimits(SSystem::ScriptLimits{});
}

}  // namespace
