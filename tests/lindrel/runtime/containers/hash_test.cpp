// Hashes: key order, subscripts that make entries, the member functions, element-wise
// assignment through a template, saving and hostile saved streams, the dump, and elements
// that change their hash while it walks them.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/plugin_interface.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/member_call.h"

namespace {

// Reads the tags by position, so the result shows the order the hash itself keeps. A null tag text
// becomes the empty key, since a wstring can't be built from a null pointer.
std::vector<std::wstring> Keys(BVSHash &hash) {
  std::vector<std::wstring> keys;
  for (uint32_t i = 0; i < hash.GetCount(); ++i) {
    const wchar_t *text = hash.Entries().GetAt(i)->GetTag().GetText();
    keys.emplace_back(text != nullptr ? text : L"");
  }
  return keys;
}

// Gives -999 alike for a key not held, an entry without element and an element of another kind, so
// no test here may store -999 as a real value.
int64_t IntegerAt(BVSHash &hash, const wchar_t *key) {
  BVSObject *e = hash.Find(key);
  return e != nullptr && e->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger *>(e)->GetValue()
                                                           : -999;
}

TEST(Hash, KeysSortAndSubscriptsMakeEntries) {
  ContextDouble context;
  BVSHash hash;
  // Entered out of order on purpose: a prefix sorts before the longer key, so the empty key leads
  // and "a" comes before "ab".
  for (const wchar_t *key : {L"b", L"a", L"ab", L""}) hash.SetAt(key, new BVSInteger(1));
  EXPECT_EQ(Keys(hash), (std::vector<std::wstring>{L"", L"a", L"ab", L"b"}));
  // Two keys, the empty one and "a", sort before "aa", while "ab" sorts after it. The answer is
  // therefore 2, though "aa" is not held.
  EXPECT_EQ(CallInteger(&hash, context, L"OrderIndex", {new BVSString(L"aa")}), 2);

  int32_t position = -1;
  // A null result means success; failures come back as message text. Resolving a name not held
  // enters it: "c" sorts last, at position 4, and without a template the entry has no element.
  ASSERT_EQ(hash.ResolveElementName(&position, L"c"), nullptr);
  EXPECT_EQ(position, 4);
  EXPECT_EQ(hash.GetCount(), 5u);
  // The entry "c" exists, but by name it counts as missing because it has no element. By position
  // the same entry, 4, is reported as not empty, and -1, outside the range, as empty.
  EXPECT_EQ(CallInteger(&hash, context, L"FindTagIndex", {new BVSString(L"c")}), -1);
  EXPECT_EQ(CallInteger(&hash, context, L"IsEmpty", {new BVSString(L"c")}), -1);
  EXPECT_EQ(CallInteger(&hash, context, L"IsEmpty", {new BVSInteger(4)}), 0);
  EXPECT_EQ(CallInteger(&hash, context, L"IsEmpty", {new BVSInteger(-1)}), -1);
  EXPECT_STREQ(CallMember(&hash, context, L"IsEmpty", {new BVSReal(1.0)}),
               "指標は整数、または文字列でなければなりません。");
  EXPECT_STREQ(hash.ResolveElementIndex(&position, -1), "Hash 型の指標が範囲外です。");

  // Detach and Remove of absent or empty keys change nothing.
  BVSObject *result = nullptr;
  // A key with nothing to detach is no error: the call still hands back a reference object, which
  // the caller has to delete.
  ASSERT_EQ(CallMember(&hash, context, L"Detach", {new BVSString(L"zz")}, &result), nullptr);
  EXPECT_EQ(result->GetKind(), BVSKind::kReference);
  delete result;
  // Remove answers 0 whether or not an entry goes, so only the count and the keys tell the two
  // cases apart. "c" has no element and stays; "a" has one and goes.
  EXPECT_EQ(CallInteger(&hash, context, L"Remove", {new BVSString(L"c")}), 0);
  EXPECT_EQ(hash.GetCount(), 5u);
  EXPECT_EQ(CallInteger(&hash, context, L"Remove", {new BVSString(L"a")}), 0);
  EXPECT_EQ(Keys(hash), (std::vector<std::wstring>{L"", L"ab", L"b", L"c"}));

  BVSObject *tag = nullptr;
  // Only four entries are left, yet position 9 gives an empty string and no error. The string
  // belongs to the caller.
  ASSERT_EQ(CallMember(&hash, context, L"GetTagName", {new BVSInteger(9)}, &tag), nullptr);
  EXPECT_STREQ(static_cast<BVSString *>(tag)->GetText(), L"");
  delete tag;
}

TEST(Hash, TypedAssignmentMergesByKey) {
  ContextDouble context;
  BVSHash typed;
  typed.SetTemplate(new BVSInteger(0, BVSInteger::kUInt8));
  typed.SetAt(L"a", new BVSInteger(9, BVSInteger::kUInt8));
  typed.SetAt(L"b", new BVSInteger(8, BVSInteger::kUInt8));
  // Kept to show that assignment writes into the element already there and does not replace it:
  // the pointer must be the same afterwards, with the value changed from 9 to 1.
  BVSObject *oldA = typed.Find(L"a");
  BVSHash source;
  source.SetAt(L"a", new BVSInteger(1));
  source.SetAt(L"c", new BVSInteger(259));
  ASSERT_EQ(typed.Assign(&context, new BVSReference(&source)), nullptr);
  // The target ends up with the source's keys: "b" is dropped because the source lacks it, and "c"
  // is made from the template.
  EXPECT_EQ(Keys(typed), (std::vector<std::wstring>{L"a", L"c"}));
  EXPECT_EQ(typed.Find(L"a"), oldA);
  EXPECT_EQ(IntegerAt(typed, L"a"), 1);
  // The template's 8-bit mask applies to elements made during the assignment: 259 - 256 = 3.
  EXPECT_EQ(IntegerAt(typed, L"c"), 3);

  // A failing element stops the walk: a assigned, b left without element, two places.
  BVSHash arrays;
  arrays.SetTemplate(new BVSArray());
  arrays.SetAt(L"a", new BVSArray());
  BVSHash mixed;
  mixed.SetAt(L"a", new BVSArray());
  mixed.SetAt(L"b", new BVSInteger(5));
  mixed.SetAt(L"c", new BVSArray());
  BVSReference toMixed(&mixed);  // a failing assignment leaves its operand with the caller
  EXPECT_STREQ(arrays.Assign(&context, &toMixed), "定義されていない Array 型への変換です。");
  // The entry for "b" is made before its element is assigned, so it remains after the failure. "c"
  // is never reached, although its array would have been accepted.
  EXPECT_EQ(Keys(arrays), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(arrays.Find(L"b"), nullptr);

  // h += h and an untyped self-assignment keep the entries as they were.
  BVSHash plain;
  plain.SetAt(L"x", new BVSInteger(1));
  ASSERT_EQ(plain.BinaryOperation(&context, BVSOp::kAdd, new BVSReference(&plain)), nullptr);
  ASSERT_EQ(plain.Assign(&context, new BVSReference(&plain)), nullptr);
  EXPECT_EQ(Keys(plain), (std::vector<std::wstring>{L"x"}));
  EXPECT_EQ(IntegerAt(plain, L"x"), 1);
  // The operands of the two failing calls below are automatic objects, which works only because a
  // refused operand is not taken over and deleted.
  BVSInteger number(1);
  EXPECT_STREQ(plain.BinaryOperation(&context, BVSOp::kSubtract, &source), "定義されていない Hash 型への演算です。");
  EXPECT_STREQ(plain.Assign(&context, &number), "定義されていない Hash 型への代入です。");
}

// Copies the bytes into a vector, since the data pointer belongs to the local file and would
// dangle after the return.
std::vector<uint8_t> Saved(BVSHash &hash, ContextDouble &context) {
  EMemoryFile file;
  file.SetBufferLength(256);
  EXPECT_EQ(hash.Serialize(&file, &context), nullptr);
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetLength());
}

TEST(Hash, SavedFormRoundTripsAndRefusesStreamsThatBreakTheOrder) {
  ContextDouble context;
  BVSHash hash;
  // In memory this key is two codes, but the stream counts UTF-16 units. 0x1F600 - 0x10000 =
  // 0xF600 splits into 0xD83D and 0xDE00, so the saved length is 3.
  hash.SetAt(L"a\U0001F600", new BVSInteger(7));
  hash.SetAt(L"b", nullptr);
  hash.SetTemplate(new BVSString(L"t"));
  const std::vector<uint8_t> bytes = Saved(hash, context);
  // Count, then the key as 3 UTF-16 units with a surrogate pair.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 14),
            (std::vector<uint8_t>{2, 0, 0, 0, 3, 0, 0, 0, 0x61, 0, 0x3D, 0xD8, 0x00, 0xDE}));
  EMemoryFile file;
  file.SetBufferLength(256);
  file.Write(bytes.data(), bytes.size());
  // Writing leaves the position behind the last byte, so the file has to be rewound before
  // loading.
  file.Seek(0, 0);
  BVSHash loaded;
  ASSERT_EQ(loaded.Deserialize(&file, &context), nullptr);
  EXPECT_EQ(Keys(loaded), (std::vector<std::wstring>{L"a\U0001F600", L"b"}));
  EXPECT_EQ(IntegerAt(loaded, L"a\U0001F600"), 7);
  // "b" is among the loaded keys, so a null here means that an entry without element survives
  // saving as such and is not dropped.
  EXPECT_EQ(loaded.Find(L"b"), nullptr);
  ASSERT_NE(loaded.GetTemplate(), nullptr);

  // Appends one saved entry without element: a little-endian length in units, then each character
  // as a low byte and a zero byte, so the text must be ASCII. "b" gives 1 0 0 0 0x62 0 255.
  auto key = [](std::vector<uint8_t> &out, const char *text) {
    const uint32_t n = static_cast<uint32_t>(std::strlen(text));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    for (uint32_t i = 0; i < n; ++i) {
      out.push_back(static_cast<uint8_t>(text[i]));
      out.push_back(0);
    }
    out.push_back(255);  // no element
  };
  std::vector<uint8_t> outOfOrder{2, 0, 0, 0};
  key(outOfOrder, "b");
  key(outOfOrder, "a");
  outOfOrder.push_back(255);
  // Keys must rise strictly from entry to entry, so an equal neighbour is refused just like a
  // smaller one.
  std::vector<uint8_t> repeated{2, 0, 0, 0};
  key(repeated, "a");
  key(repeated, "a");
  repeated.push_back(255);
  struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  // The counts and lengths are little-endian. 1, 0, 0x80, 0 reads as 0x800001; 0, 1, 0, 0 claims
  // 256 entries with four bytes left; the short key claims five units and supplies one.
  const Row rows[] = {
      {"keys out of order", outOfOrder},
      {"repeated key", repeated},
      {"place without entry", {1, 0, 0, 0, 255, 255, 255, 255, 255}},
      {"key length 0x800001", {1, 0, 0, 0, 1, 0, 0x80, 0, 0, 0, 0, 0}},
      {"more entries than bytes", {0, 1, 0, 0, 0, 0, 0, 0}},
      {"short key", {1, 0, 0, 0, 5, 0, 0, 0, 0x61, 0}},
  };
  for (const Row &row : rows) {
    BVSHash target;
    // Starting with an entry and a template shows that a failed load clears the old contents too,
    // and keeps no entries read before the fault in the stream was met.
    target.SetAt(L"keep", new BVSInteger(1));
    target.SetTemplate(new BVSInteger());
    EMemoryFile bad;
    bad.SetBufferLength(64);
    bad.Write(row.bytes.data(), row.bytes.size());
    bad.Seek(0, 0);
    EXPECT_STREQ(target.Deserialize(&bad, &context), "legacy runtime error") << row.name;
    EXPECT_EQ(target.GetCount(), 0u) << row.name;
    EXPECT_EQ(target.GetTemplate(), nullptr) << row.name;
  }
}

TEST(Hash, DumpShowsEntriesWithAndWithoutElements) {
  ContextDouble context;
  BVSHash hash;
  hash.SetAt(L"x", nullptr);
  hash.SetAt(L"y", new BVSInteger(2));
  EXPECT_EQ(DumpText(hash, context),
            "要素数 = 2\r\n\t[0] \"x\" : <nothing>\r\n\t[1] \"y\" : Integer : 2");
}

// An element that empties the hash holding it while the hash walks its elements.
class Emptier : public BVSInteger {
 public:
  explicit Emptier(BVSHash *owner) : owner_(owner) {}
  void Recycle(BVSContextServices *) override { Empty(); }
  const char *DumpObject(EStreamBuffer *, uint32_t, BVSContextServices *) override {
    Empty();
    return nullptr;
  }

 private:
  // DeleteEntries can destroy this very element, so the owner is moved to a local first and no
  // member is touched after the call. Clearing owner_ beforehand also makes a nested or second
  // call do nothing.
  void Empty() {
    BVSHash *owner = owner_;
    owner_ = nullptr;
    if (owner != nullptr) owner->DeleteEntries();
  }
  // Not owned. Null once the hash has been emptied, so that happens at most once per element.
  BVSHash *owner_;
};

TEST(Hash, AnElementThatEmptiesItsHashEndsTheWalk) {
  ContextDouble context;
  {
    BVSHash hash;
    hash.SetAt(L"a", new BVSInteger(1));
    // Placed in the middle so that one entry is already dumped and another still to come when the
    // list vanishes; the walk must not go on to the position of "c".
    hash.SetAt(L"b", new Emptier(&hash));
    hash.SetAt(L"c", new BVSInteger(3));
    DumpText(hash, context);
    EXPECT_EQ(hash.GetCount(), 0u);
  }
  {
    BVSHash hash;
    // Here the first element empties the hash, so recycling must stop before it reaches "b".
    hash.SetAt(L"a", new Emptier(&hash));
    hash.SetAt(L"b", new BVSInteger(2));
    hash.Recycle(&context);
    EXPECT_EQ(hash.GetCount(), 0u);
  }
}

TEST(Hash, SetDefaultElementMakesElementsOfItsType) {
  ContextDouble context;
  BVSHash hash;
  BVSInteger model(0, BVSInteger::kInt8);
  EXPECT_EQ(CallInteger(&hash, context, L"SetDefaultElement", {new BVSReference(&model)}), 0);
  int32_t position = -1;
  // With a template set, resolving an unknown name also makes an element, which takes over the
  // template's kInt8 mask.
  ASSERT_EQ(hash.ResolveElementName(&position, L"k"), nullptr);
  BVSObject *made = hash.GetElementAt(position);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<BVSInteger *>(made)->GetMask(), BVSInteger::kInt8);
  // Called without an argument, it takes the template away.
  EXPECT_EQ(CallInteger(&hash, context, L"SetDefaultElement", {}), 0);
  EXPECT_EQ(hash.GetTemplate(), nullptr);
  EXPECT_EQ(CallInteger(&hash, context, L"RemoveAll", {}), 0);
  EXPECT_EQ(hash.GetCount(), 0u);
}

// The record a native plug-in gets: keyed reads, keys by position, removal and a template
// that is the object handed over, not a copy.
TEST(Hash, PluginRecordReachesEntriesByKeyAndPosition) {
  BVSHash hash;
  hash.SetIntegerAt(L"b", 2);
  hash.SetIntegerAt(L"a", 1);
  int32_t empty = -1;
  ASSERT_EQ(hash.ResolveElementName(&empty, L"c"), nullptr);  // an entry without element
  // The record begins with its function pointers, and each function takes the record itself as its
  // first argument to find the hash again.
  void **functions = static_cast<void **>(hash.QueryInterface(L"BVS_HASH_INTERFACE"));
  ASSERT_NE(functions, nullptr);
  // The name is matched with case: in lower case the hash answers just as its base class does.
  EXPECT_EQ(hash.QueryInterface(L"bvs_hash_interface"), hash.BVSObject::QueryInterface(L"bvs_hash_interface"));
  // The slot numbers are the contract with plug-ins, and the casts go unchecked: moving a function
  // or changing its signature would break callers without a compile error.
  auto length = reinterpret_cast<int32_t (*)(void *)>(functions[0]);
  auto element = reinterpret_cast<BVS_OBJECT *(*)(void *, const wchar_t *)>(functions[1]);
  auto key = reinterpret_cast<BVS_OBJECT *(*)(void *, int32_t)>(functions[2]);
  auto remove = reinterpret_cast<void (*)(void *, const wchar_t *)>(functions[3]);
  auto removeAll = reinterpret_cast<void (*)(void *)>(functions[4]);
  auto setTemplate = reinterpret_cast<void (*)(void *, BVS_OBJECT *)>(functions[5]);

  // The length counts "c" as well, although it has no element. The keyed read gives null both for
  // it and for a key not held.
  EXPECT_EQ(length(functions), 3);
  EXPECT_EQ(BVSPlugin::ObjectOf(element(functions, L"b")), hash.Find(L"b"));
  EXPECT_EQ(element(functions, L"c"), nullptr);
  EXPECT_EQ(element(functions, L"zz"), nullptr);
  // The key arrives as a new string object that the caller must delete.
  BVSObject *first = BVSPlugin::ObjectOf(key(functions, 0));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->GetKind(), BVSKind::kString);
  EXPECT_STREQ(static_cast<BVSString *>(first)->GetText(), L"a");
  delete first;
  // Position 3 equals the count and is the first one out of range; a negative position gets null
  // too.
  EXPECT_EQ(key(functions, 3), nullptr);
  EXPECT_EQ(key(functions, -1), nullptr);

  // Unlike the Remove member, which leaves such an entry in place.
  remove(functions, L"c");  // an entry without element goes too
  EXPECT_EQ(Keys(hash), (std::vector<std::wstring>{L"a", L"b"}));
  remove(functions, L"zz");
  EXPECT_EQ(hash.GetCount(), 2u);

  // Allocated with new and not deleted here, because the hash keeps this very object as its
  // template.
  auto *model = new BVSInteger(0, BVSInteger::kInt8);
  setTemplate(functions, BVSPlugin::InterfaceOf(model));
  EXPECT_EQ(hash.GetTemplate(), model);
  removeAll(functions);
  EXPECT_EQ(hash.GetCount(), 0u);
  EXPECT_EQ(hash.GetTemplate(), model) << "emptying keeps the template";
}

}  // namespace
