// The Global: elements by name and by index, its three members, refused operators, the
// duplicate that shares elements, saving with names, the dump, and the context creating it by
// class name.
#include <gtest/gtest.h>

#include <string>

#include "base/e_memory_file.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/member_call.h"

namespace {

std::wstring TextOf(BVSObject *object) {
  EWideString text;
  if (object == nullptr || object->ToString(&text) != nullptr) return L"<none>";
  return std::wstring(text.GetText(), text.GetLength());
}

// a = 1, an unnamed String, c = 3.
void Fill(BVSGlobal &global) {
  // A failed ASSERT here returns from Fill only, and the calling test goes on with a partly filled
  // Global.
  ASSERT_TRUE(global.AddElement(L"a", new BVSInteger(1)));
  ASSERT_TRUE(global.AddElement(nullptr, new BVSString(L"s")));
  ASSERT_TRUE(global.AddElement(L"c", new BVSInteger(3)));
}

TEST(Global, NamesIndexesAndMembers) {
  ContextDouble context;
  BVSGlobal global;
  Fill(global);
  int32_t index = -1;
  ASSERT_EQ(global.ResolveElementName(&index, L"c"), nullptr);
  EXPECT_EQ(index, 2);
  // Element names are compared with case. The empty name is refused as well, so it does not find
  // the unnamed element at index 1.
  EXPECT_STREQ(global.ResolveElementName(&index, L"C"), "指標が範囲外です。");
  EXPECT_STREQ(global.ResolveElementName(&index, L""), "指標が範囲外です。");
  // Resolving an index does no range check: 77 passes through unchanged although there are three
  // elements.
  ASSERT_EQ(global.ResolveElementIndex(&index, 77), nullptr);
  EXPECT_EQ(index, 77);

  EXPECT_EQ(CallInteger(&global, context, L"GetLength", {}), 3);
  // The unnamed element at 1 and the indexes outside the table, 5 and -1, all give an empty
  // string, so a script cannot tell them apart by this call.
  struct {
    int64_t index;
    const wchar_t *name;
  } tags[] = {{0, L"a"}, {1, L""}, {2, L"c"}, {5, L""}, {-1, L""}};
  for (const auto &t : tags) {
    BVSObject *result = nullptr;
    ASSERT_EQ(CallMember(&global, context, L"GetTagName", {new BVSInteger(t.index)}, &result), nullptr);
    EXPECT_EQ(TextOf(result), t.name) << t.index;
    delete result;
  }
  // Script truth values are -1 for true and 0 for false. IsEmpty asks whether the given name is
  // still free, not whether the Global has no elements.
  EXPECT_EQ(CallInteger(&global, context, L"IsEmpty", {new BVSString(L"d")}), -1);
  ASSERT_TRUE(global.AddElement(L"d", new BVSInteger(4)));
  EXPECT_EQ(CallInteger(&global, context, L"IsEmpty", {new BVSString(L"d")}), 0);

  EXPECT_STREQ(CallMember(&global, context, L"GetTagName", {}), "関数の引数の数が一致しません。");
  // Member names are matched with case too, so this spelling of GetLength is unknown.
  EXPECT_STREQ(CallMember(&global, context, L"getLength", {}), "定義されていない関数の呼び出しです。");
}

TEST(Global, RefusesOperatorsAndDuplicatesByReference) {
  ContextDouble context;
  BVSGlobal global;
  Fill(global);
  BVSInteger one(1);
  int32_t truth = 0;
  EXPECT_STREQ(global.Assign(&context, &one), "定義されていない代入操作です。");
  EXPECT_STREQ(global.UnaryOperation(&context, 0), "定義されていない単項演算子です。");
  EXPECT_STREQ(global.BinaryOperation(&context, 0, &one), "定義されていない演算操作です。");
  EXPECT_STREQ(global.Compare(&context, &truth, 0, &one), "定義されていない比較操作です。");

  BVSObject *copy = global.Duplicate();
  ASSERT_NE(copy, nullptr);
  auto *dup = static_cast<BVSGlobal *>(copy);
  ASSERT_EQ(dup->GetCount(), 3u);
  // The copy's elements are references to the original's; the names are its own.
  EXPECT_EQ(dup->Elements().items[0]->GetKind(), BVSKind::kReference);
  EXPECT_EQ(FollowReferences(dup->Elements().items[0]), global.Elements().items[0]);
  // The pointers are compared, not the texts: the copy holds its own name storage, so deleting it
  // cannot take the original's names away.
  EXPECT_NE(dup->GetElementName(0), global.GetElementName(0));
  EXPECT_EQ(std::wstring(dup->GetElementName(2)), L"c");
  EXPECT_EQ(dup->GetElementName(1), nullptr);
  // Deleting the copy must free its references without freeing what they lead to; the original's
  // first element is read right after.
  delete copy;
  EXPECT_EQ(global.Elements().items[0]->GetKind(), BVSKind::kInteger);
}

TEST(Global, SavesNamesAheadOfElementsAndDumps) {
  ContextDouble context;
  BVSGlobal global;
  Fill(global);
  EMemoryFile file;
  file.SetBufferLength(256);
  ASSERT_EQ(global.Serialize(&file, &context), nullptr);
  const uint8_t *bytes = file.GetData();
  // Three names: "a", an empty one for the unnamed element, "c"; then the element count.
  const uint8_t head[] = {3, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 1, 0, 0, 0, 'c', 0, 3, 0, 0, 0};
  // Guards the comparison below from reading past the end. The head is 24 bytes: 4 for the name
  // count, 6 for "a", 4 for the empty name, 6 for "c" and 4 for the element count.
  ASSERT_GE(file.GetLength(), sizeof head);
  EXPECT_EQ(std::string(bytes, bytes + sizeof head), std::string(head, head + sizeof head));

  file.Seek(0, 0);
  BVSGlobal loaded;
  ASSERT_EQ(loaded.Deserialize(&file, &context), nullptr);
  ASSERT_EQ(loaded.GetCount(), 3u);
  int32_t index = -1;
  ASSERT_EQ(loaded.ResolveElementName(&index, L"c"), nullptr);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(TextOf(loaded.Elements().items[2]), L"3");
  // An unnamed element is stored as a name of length 0 and comes back with a null name, not an
  // empty one.
  EXPECT_EQ(loaded.GetElementName(1), nullptr);

  // A stream cut inside the names is refused.
  EMemoryFile cut;
  cut.SetBufferLength(16);
  // Ten bytes hold the name count and all of "a" (4 + 4 + 2), so the stream ends where the length
  // of the second name should start.
  cut.Write(bytes, 10);
  cut.Seek(0, 0);
  BVSGlobal refused;
  EXPECT_NE(refused.Deserialize(&cut, &context), nullptr);

  // A null element is allowed: it counts towards the four and is dumped as "<nothing>".
  global.AddElement(L"e", nullptr);
  const std::string dump = DumpText(global, context);
  EXPECT_NE(dump.find("要素数 = 4\r\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\t[0] \"a\" = Integer : "), std::string::npos) << dump;
  EXPECT_NE(dump.find("\t[1] = String : "), std::string::npos) << dump;
  EXPECT_NE(dump.find("\t[3] \"e\" = <nothing>\r\n"), std::string::npos) << dump;
}

}  // namespace

namespace {

TEST(Global, IsTheContextsGlobalClassInAnyCase) {
  ContextDouble runtime;
  BVSContext context;
  // Class names ignore case here, unlike the element and member names above.
  for (const wchar_t *name : {L"Global", L"global", L"GLOBAL"}) {
    BVSObject *object = context.CreateObject(0, name, nullptr);
    EXPECT_NE(object != nullptr ? BSLCast<BVSGlobal>(object) : nullptr, nullptr) << name;
    delete object;
  }
}

}  // namespace
