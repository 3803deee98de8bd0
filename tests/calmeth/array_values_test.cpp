// Arrays: growth, the range and the element limit, placeholders of untyped arrays, typed
// conversion, text and the binary form.
#include <vector>

#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/reference/cm_placeholder.h"
#include "calmeth_fixture.h"
#include "system/memory/script_heap.h"
#include "system/memory/script_limits.h"

namespace {

using Calmeth::CMArray;
using Calmeth::CMClass;
using Calmeth::CMObject;

class ArrayValues : public CalmethTest::CalmethTestBase {
 protected:
  CMArray *NewArray(CMClass *elementClass = nullptr, uint64_t limit = 0x7FFFFFFF) {
    return static_cast<CMArray *>(ctx_->NewArray(limit, elementClass));
  }
  void Store(CMObject *array, int32_t index, CMObject *value) {
    ctx_->ReleaseObject(array->SetElement(ctx_, index, value));
  }
  CMClass *String() { return ctx_->GetCachedClass(Calmeth::kCachedString); }
};

TEST_F(ArrayValues, TheTableGrowsByHalfInStepsOfEight) {
  CMArray *array = NewArray();
  struct Row {
    int32_t index;
    uint32_t capacity;
  } rows[] = {{0, 8}, {7, 8}, {8, 16}, {16, 24}, {100, 104}};
  for (const Row &row : rows) {
    Store(array, row.index, ctx_->NewInteger(row.index, 7));
    EXPECT_EQ(array->GetCapacity(), row.capacity) << row.index;
    EXPECT_EQ(array->GetElementCount(), static_cast<uint32_t>(row.index) + 1) << row.index;
  }
  EXPECT_EQ(array->ElementAt(50), nullptr);

  // Reading index 20 of an empty typed array makes it readable: 21 positions in 24.
  CMArray *typed = NewArray(String());
  CMObject *element = typed->GetElement(ctx_, 20);
  EXPECT_EQ(typed->GetCapacity(), 24u);
  EXPECT_EQ(typed->GetElementCount(), 21u);
  EXPECT_EQ(typed->ElementAt(19), nullptr);
  EXPECT_EQ(typed->ElementAt(20), element);
  EXPECT_EQ(element->Dereference(), nullptr);
  EXPECT_EQ(element->GetClass(), String());
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
  for (CMObject *each : {static_cast<CMObject *>(array), static_cast<CMObject *>(typed), element}) {
    ctx_->ReleaseObject(each);
  }
}

TEST_F(ArrayValues, IndicesBeyondTheLimitOrTheElementLimitReadEmptyAndStoreNothing) {
  CMArray *untyped = NewArray(nullptr, 4);
  CMArray *typed = NewArray(String());
  Store(untyped, 0, ctx_->NewInteger(1, 7));
  struct Row {
    const char *name;
    CMArray *array;
    int32_t index;
  } rows[] = {{"-1", untyped, -1}, {"the limit", untyped, 4}, {"-1 typed", typed, -1},
              {"near 2^31 typed", typed, 0x7FFFFFFE}};
  for (const Row &row : rows) {
    const uint32_t count = row.array->GetElementCount();
    CMObject *read = row.array->GetElement(ctx_, row.index);
    ASSERT_NE(read, nullptr) << row.name;
    EXPECT_EQ(read->GetKind(), Calmeth::kKindReference) << row.name;
    EXPECT_EQ(read->Dereference(), nullptr) << row.name;
    EXPECT_EQ(PendingMessage(), "配列の指標が範囲を超えています") << row.name;
    ctx_->ClearPendingException();
    ctx_->ReleaseObject(read);

    CMObject *value = ctx_->NewString(L"x");
    EXPECT_EQ(row.array->SetElement(ctx_, row.index, value), value) << row.name;
    EXPECT_EQ(value->GetReferenceCount(), 1) << row.name;
    EXPECT_EQ(ctx_->GetPendingException(), nullptr) << row.name;
    EXPECT_EQ(row.array->GetElementCount(), count) << row.name;
    ctx_->ReleaseObject(value);
  }
  // Nothing was allocated for the far index.
  EXPECT_EQ(typed->GetCapacity(), 0u);
  ctx_->ReleaseObject(untyped);
  ctx_->ReleaseObject(typed);
}

TEST_F(ArrayValues, AnEmptyElementOfAnUntypedArrayIsAPlaceholderThatStoresOnAssignment) {
  CMArray *array = NewArray();
  CMObject *placeholder = array->GetElement(ctx_, 5);
  ASSERT_NE(BSLCast<Calmeth::CMReferenceElement>(placeholder), nullptr);
  EXPECT_EQ(array->GetElementCount(), 0u);
  EXPECT_EQ(TextOf(placeholder), "undefined");
  EXPECT_FALSE(placeholder->GetBoolean());

  // A text: the array keeps that very value (a number that the caller keeps is stored as a copy).
  CMObject *value = ctx_->NewString(L"nine");
  CMObject *stored = placeholder->Assign(ctx_, value);
  EXPECT_EQ(stored, value);
  EXPECT_EQ(array->GetElementCount(), 6u);
  EXPECT_EQ(array->ElementAt(5), value);
  EXPECT_EQ(TextOf(placeholder), "undefined");
  for (CMObject *each : {stored, value, placeholder, static_cast<CMObject *>(array)}) ctx_->ReleaseObject(each);

  auto orphan = new Calmeth::CMReferenceElement(nullptr, 0);
  CMObject *refused = orphan->Assign(ctx_, nullptr);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(PendingMessage(), "null 要素への代入を実行しようとしています");
  ctx_->ReleaseObject(orphan);
}

TEST_F(ArrayValues, ATypedArrayConvertsEveryStoreAndNullsWhatItCannot) {
  CMArray *texts = NewArray(String());
  EXPECT_EQ(Utf8(texts->GetClassField()->GetName()), "String[]");
  EXPECT_EQ(texts->GetClassField(), machine_->GetArrayClass(String(), 1));
  Store(texts, 0, ctx_->NewString(L"a"));
  Store(texts, 0, ctx_->NewInteger(1, 7));
  EXPECT_EQ(PendingMessage(), "String へ型変換できません");
  EXPECT_EQ(texts->GetElementCount(), 1u);
  EXPECT_EQ(texts->ElementAt(0), nullptr);
  EXPECT_NE(texts->IsInstanceOfName(L"Array"), nullptr);
  EXPECT_EQ(texts->IsInstanceOfName(L"Object"), nullptr);
  EXPECT_NE(texts->IsInstanceOf(ctx_->GetCachedClass(Calmeth::kCachedArray)), nullptr);
  ctx_->ReleaseObject(texts);
}

TEST_F(ArrayValues, TheTextListsElementsWithEmptyPlacesAndEscapedStrings) {
  CMArray *array = NewArray();
  EXPECT_EQ(TextOf(array), "[]");
  Store(array, 0, ctx_->NewInteger(1, 7));
  Store(array, 2, ctx_->NewString(L"a\"b"));
  EXPECT_EQ(TextOf(array), "[1,,\"a\\\"b\"]");
  // An array that holds itself ends its text at the nesting bound.
  array->AddRef();
  Store(array, 1, array);
  const std::string text = TextOf(array);
  EXPECT_EQ(text.substr(0, 6), "[1,[1,");
  CMObject *copy = array->CloneDeep(ctx_);
  EXPECT_TRUE(WriteRecord(array, 1 << 22).empty());
  // The cycle is broken by hand: the array and its copies hold each other.
  Store(array, 1, nullptr);
  ctx_->ReleaseObject(copy);
  ctx_->ReleaseObject(array);
}

TEST_F(ArrayValues, CopiesAreSeparateTablesAndDeepCopiesSeparateElements) {
  CMArray *array = NewArray();
  CMObject *inner = ctx_->NewArray(8, nullptr);
  Store(inner, 0, ctx_->NewInteger(1, 7));
  // Held through a pointer: copies share its target, deep copies copy it.
  inner->AddRef();
  Store(array, 0, ctx_->NewPointer(inner, nullptr));
  auto *shallow = static_cast<CMArray *>(array->Clone(ctx_));
  auto *deep = static_cast<CMArray *>(array->CloneDeep(ctx_));
  Store(inner, 1, ctx_->NewInteger(2, 7));
  EXPECT_EQ(TextOf(shallow), "[[1,2]]");
  EXPECT_EQ(TextOf(deep), "[[1]]");
  EXPECT_EQ(deep->ElementAt(0)->Dereference()->GetLength(), 8u);

  CMArray *assigned = NewArray(String(), 3);
  EXPECT_EQ(assigned->AssignMembers(ctx_, deep), 0);
  EXPECT_EQ(assigned->GetElementClass(), nullptr);
  EXPECT_EQ(assigned->GetLength(), 3u);
  EXPECT_EQ(TextOf(assigned), "[[1]]");
  CMObject *scalar = inner->GetElement(ctx_, 0);
  EXPECT_EQ(assigned->AssignMembers(ctx_, scalar), 1);
  ctx_->ReleaseObject(scalar);
  for (CMObject *each : {static_cast<CMObject *>(array), inner, static_cast<CMObject *>(shallow),
                         static_cast<CMObject *>(deep), static_cast<CMObject *>(assigned)}) {
    ctx_->ReleaseObject(each);
  }
}

// An array has elements but no members: a member store is refused and the value it was handed
// is released, never stored as an element.
TEST_F(ArrayValues, AMemberStoreIsRefusedAndLeavesTheElementsAlone) {
  CMArray *array = NewArray();
  Store(array, 0, ctx_->NewInteger(7, 7));
  EXPECT_EQ(array->SetMember(ctx_, L"foo", ctx_->NewInteger(5, 7)), nullptr);
  EXPECT_EQ(PendingMessage(), "メンバの変更は禁止されています");
  ctx_->ClearPendingException();
  EXPECT_EQ(TextOf(array), "[7]");
  ctx_->ReleaseObject(array);
}

TEST_F(ArrayValues, TheBinaryFormReadsBackTheSameBytes) {
  CMArray *array = NewArray(nullptr, 100);
  Store(array, 0, ctx_->NewInteger(1, 7));
  Store(array, 2, ctx_->NewString(L"ab"));
  CMObject *typed = ctx_->NewArray(5, String());
  Store(typed, 0, ctx_->NewString(L"t"));
  Store(array, 3, typed);
  const std::vector<uint8_t> bytes = WriteRecord(array);
  // Kind 4, an untyped array's empty name, limit 100, count 4, then the first record's size.
  ASSERT_GE(bytes.size(), 17u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 17),
            (std::vector<uint8_t>{4, 0, 0, 0, 0, 100, 0, 0, 0, 4, 0, 0, 0, 13, 0, 0, 0}));
  CMObject *read = ReadRecord(bytes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(TextOf(read), "[1,,\"ab\",[\"t\"]]");
  EXPECT_EQ(WriteRecord(read), bytes);
  // The typed element comes back as an "Array" that still converts to String.
  auto *inner = static_cast<CMArray *>(static_cast<CMArray *>(read)->ElementAt(3));
  EXPECT_EQ(inner->GetClassField(), ctx_->GetCachedClass(Calmeth::kCachedArray));
  EXPECT_EQ(inner->GetElementClass(), String());
  Store(inner, 1, ctx_->NewInteger(3, 7));
  EXPECT_EQ(PendingMessage(), "String へ型変換できません");
  ctx_->ReleaseObject(read);
  ctx_->ReleaseObject(array);
}

TEST_F(ArrayValues, MalformedRecordsFailWithoutAllocatingForTheirCounts) {
  struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {"a count past the bytes", {4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0x10, 0, 1, 0, 0, 0, 0xFF, 0, 0}},
      {"a count past the element limit", {4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x40, 1, 0, 0, 0, 0xFF, 0, 0}},
      {"a short count", {4, 0, 0, 0, 0, 8, 0}},
      {"a name past the bytes", {4, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}},
      // Ten bytes of name wanted, eight there: they are the name's, not a limit and a count.
      {"a name over a limit and a count", {4, 5, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row &row : rows) EXPECT_EQ(ReadRecord(row.bytes), nullptr) << row.name;

  // 257 arrays, each the only element of the one before: the innermost reads as null.
  std::vector<uint8_t> nested;
  for (int i = 0; i < 257; ++i) {
    const std::vector<uint8_t> head = {4, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    nested.insert(nested.end(), head.begin(), head.end());
    nested.insert(nested.end(), {0xFF, 0xFF, 0xFF, 0xFF});  // sizes are not checked on the way in
  }
  nested.push_back(0xFF);
  CMObject *read = ReadRecord(nested);
  ASSERT_NE(read, nullptr);
  int depth = 0;
  for (CMObject *at = read; at != nullptr; at = static_cast<CMArray *>(at)->ElementAt(0)) ++depth;
  EXPECT_EQ(depth, 256);
  ctx_->ReleaseObject(read);
}

TEST_F(ArrayValues, ElementTablesCountAgainstTheScriptHeap) {
  const SSystem::ScriptLimits limits = SSystem::GetScriptLimits();
  SSystem::ScriptLimits small = limits;
  small.maxHeapBytes = uint64_t{1} << 20;
  SSystem::SetScriptLimits(small);
  const int64_t before = SSystem::ScriptHeapBytes();
  CMArray *array = NewArray();
  CMObject *value = ctx_->NewInteger(1, 7);
  value->AddRef();
  // 200,000 slots take 1.6 MB: refused, nothing stored.
  EXPECT_EQ(array->SetElement(ctx_, 200000, value), nullptr);
  EXPECT_EQ(PendingMessage(), "メモリが不足しています。");
  ctx_->ClearPendingException();
  EXPECT_EQ(array->GetCapacity(), 0u);
  EXPECT_EQ(value->GetReferenceCount(), 1);
  Store(array, 10, value);
  EXPECT_EQ(array->GetCapacity(), 16u);
  EXPECT_EQ(SSystem::ScriptHeapBytes(), before + 16 * 8);
  // Released into the free list and then deleted: every counted byte goes back.
  CMObject *copy = array->CloneDeep(ctx_);
  ctx_->ReleaseObject(array);
  CMObject::ReleaseDirect(copy);
  EXPECT_EQ(SSystem::ScriptHeapBytes(), before);
  SSystem::SetScriptLimits(limits);
}

}  // namespace
