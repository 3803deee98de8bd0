// The binary form of structured data: the record each value is written as, what each tag reads
// as, and damaged data refused with "Read error" before anything is made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_test_support.h"
#include "memory_streams.h"
#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs2/classes/rxs_structured_binary.h"
#include "rxs_test_support.h"

using namespace RXS;
using namespace rxs2test;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(const tRXSVariant &v) {
  MemoryBinaryStream *stream = new MemoryBinaryStream(u"w", true);
  WriteStructuredValue(stream, v);
  Bytes b = Files().binary[u"w"];
  stream->Destruct();
  return b;
}

tRXSVariant Units(size_t n) { return Text(std::u16string(n, u'x').c_str()); }

tRXSVariant Octet(std::initializer_list<uint8_t> bytes) {
  Bytes b(bytes);
  tRXSVariant v;
  v.SetOctet(tRXSOctetBlock::Create(b.data(), uint32_t(b.size())));
  return v;
}

std::string Hex(const Bytes &b) {
  std::string s;
  char buf[4];
  for (uint8_t c : b) {
    snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  return s;
}

// Reads `bytes` with no top-level target; the value read, or the error's text in `error`.
tRXSVariant Read(const Bytes &bytes, std::string *error = nullptr, bool *classFetched = nullptr) {
  StructuredReadContext context;
  uint32_t position = 0;
  tRXSVariant v;
  try {
    if (!ReadStructuredValue(context, bytes.data(), uint32_t(bytes.size()), position, v) && error) *error = "none";
  } catch (const eRXSError &e) {
    if (error) *error = e.what();
  }
  if (classFetched) *classFetched = context.DictionaryClass != nullptr;
  return v;
}

TEST(StructuredBinary, EachValueIsWrittenInTheSmallestRecord) {
  struct Row {
    const char *name;
    tRXSVariant value;
    Bytes head;  // the first bytes written
    size_t size;
  } rows[] = {
      {"void", tRXSVariant(), {0xC1}, 1},
      {"0", Int(0), {0x00}, 1},
      {"1", Int(1), {0x01}, 1},
      {"127", Int(127), {0x7F}, 1},
      {"128", Int(128), {0xCC, 0x80}, 2},
      {"65535", Int(65535), {0xCD, 0xFF, 0xFF}, 3},
      {"65536", Int(65536), {0xCE, 0x00, 0x00, 0x01, 0x00}, 5},
      {"2^32", Int(4294967296), {0xCF, 0, 0, 0, 0, 1, 0, 0, 0}, 9},
      {"-1", Int(-1), {0xD0, 0xFF}, 2},
      {"-128", Int(-128), {0xD0, 0x80}, 2},
      {"-129", Int(-129), {0xD1, 0x7F, 0xFF}, 3},
      {"-32769", Int(-32769), {0xD2, 0xFF, 0x7F, 0xFF, 0xFF}, 5},
      {"-2^32", Int(-4294967296), {0xD3, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 9},
      {"real 1.5", tRXSVariant::FromReal(1.5), {0xCB, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 9},
      {"empty string", Text(u""), {0xA0}, 1},
      {"string ab", Text(u"a\u3042"), {0xA2, 0x61, 0x00, 0x42, 0x30}, 5},
      {"31 units", Units(31), {0xBF, 'x', 0}, 63},
      {"32 units", Units(32), {0xC4, 0x20, 'x', 0}, 66},
      {"256 units", Units(256), {0xC5, 0x00, 0x01}, 515},
      {"65536 units", Units(65536), {0xC6, 0x00, 0x00, 0x01, 0x00}, 5 + 131072},
      {"empty octet", Octet({}), {0xD4}, 1},
      {"5 bytes", Octet({1, 2, 3, 4, 5}), {0xD9, 1, 2, 3, 4, 5}, 6},
      {"6 bytes", Octet({1, 2, 3, 4, 5, 6}), {0xDA, 0x06, 0x00, 1}, 9},
      {"an object writes nothing here", tRXSVariant::Null(), {}, 0},
  };
  InstallMemoryStreams();
  for (const Row &row : rows) {
    Bytes b = Written(row.value);
    ASSERT_GE(b.size(), row.head.size()) << row.name;
    EXPECT_EQ(Hex(Bytes(b.begin(), b.begin() + long(row.head.size()))), Hex(row.head)) << row.name;
    EXPECT_EQ(b.size(), row.size) << row.name;
  }
  RemoveMemoryStreams();
}

TEST(StructuredBinary, ContainerHeadersGrowWithTheirCounts) {
  struct Row {
    bool map;
    uint32_t count;
    Bytes bytes;
  } rows[] = {
      {true, 0, {0x80}},       {true, 15, {0x8F}},       {true, 16, {0xDE, 0x10, 0x00}},
      {true, 65536, {0xDF, 0x00, 0x00, 0x01, 0x00}},     {false, 0, {0x90}},
      {false, 15, {0x9F}},     {false, 65535, {0xDC, 0xFF, 0xFF}}, {false, 65536, {0xDD, 0x00, 0x00, 0x01, 0x00}},
  };
  InstallMemoryStreams();
  for (const Row &row : rows) {
    MemoryBinaryStream *stream = new MemoryBinaryStream(u"h", true);
    (row.map ? WriteStructuredMapHeader : WriteStructuredArrayHeader)(stream, row.count);
    EXPECT_EQ(Hex(Files().binary[u"h"]), Hex(row.bytes)) << (row.map ? "map " : "array ") << row.count;
    stream->Destruct();
  }
  RemoveMemoryStreams();
}

TEST(StructuredBinary, EveryTagReadsAsItsValue) {
  struct Row {
    const char *name;
    Bytes bytes;
    const char *type;
    const char *text;
  } rows[] = {
      {"small integer", {0x2A}, "int", "42"},
      {"one", {0xC2}, "int", "1"},
      {"zero", {0xC3}, "int", "0"},
      {"single real", {0xCA, 0x00, 0x00, 0xC0, 0x3F}, "real", "1.5"},
      {"unsigned 8 is zero-extended", {0xCC, 0xFF}, "int", "255"},
      {"unsigned 32", {0xCE, 0xFF, 0xFF, 0xFF, 0xFF}, "int", "4294967295"},
      {"signed 16", {0xD1, 0x00, 0x80}, "int", "-32768"},
      {"64-bit", {0xCF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "int", "-1"},
      {"0xE0 to 0xFF read as small negatives", {0xE0}, "int", "-32"},
      {"0xFF", {0xFF}, "int", "-1"},
      {"void", {0xC1}, "void", ""},
      {"null object", {0xC0}, "Object", "null"},
      {"string", {0xA2, 0x68, 0x00, 0x69, 0x00}, "String", "hi"},
      {"first unit zero reads empty", {0xA2, 0x00, 0x00, 0x69, 0x00, 0x7F}, "String", ""},
      {"string 8", {0xC4, 0x01, 0x41, 0x00}, "String", "A"},
      {"empty octet", {0xD4}, "Octet", ""},
      {"octet 16", {0xDA, 0x02, 0x00, 0xAB, 0xCD}, "Octet", "AB CD"},
      {"bytes after the record are never read", {0x05, 0xC7}, "int", "5"},
  };
  for (const Row &row : rows) {
    std::string error;
    tRXSVariant v = Read(row.bytes, &error);
    EXPECT_EQ(error, "") << row.name;
    const char *types[] = {"void", "Object", "String", "Octet", "int", "real"};
    EXPECT_STREQ(types[v.Type()], row.type) << row.name;
    std::string text = v.Type() == tRXSVariant::kObject ? (v.Object() ? "object" : "null")
                       : v.Type() == tRXSVariant::kOctet ? U8(v.AsExpressionText()).substr(3, 5)
                                                          : U8(v.AsStringValue());
    if (v.Type() == tRXSVariant::kOctet && !v.Octet()) text = "";
    EXPECT_EQ(text, row.text) << row.name;
  }
}

TEST(StructuredBinary, ContainersReadBackWithTheirEntries) {
  // [1, {"k": "v", "n": [void]}]
  Bytes bytes = {0x92, 0x01, 0x82, 0xA1, 'k', 0, 0xA1, 'v', 0, 0xA1, 'n', 0, 0x91, 0xC1};
  std::string error;
  tRXSVariant v = Read(bytes, &error);
  ASSERT_EQ(error, "");
  tRXSArrayNI *outer = GetArrayNI(v.Object());
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->Items.size(), 2u);
  iRXSDispatch2 *map = outer->Items[1].Object();
  ASSERT_NE(GetDictionaryNI(map), nullptr);
  EXPECT_EQ(U8(Get(map, u"k").AsStringValue()), "v");
  tRXSArrayNI *inner = GetArrayNI(Get(map, u"n").Object());
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->Items.size(), 1u);
  EXPECT_EQ(inner->Items[0].Type(), tRXSVariant::kVoid);
  // A later entry of the same key wins.
  tRXSVariant twice = Read({0x82, 0xA1, 'k', 0, 0x01, 0xA1, 'k', 0, 0x02});
  EXPECT_EQ(Get(twice.Object(), u"k").AsInteger(), 2);
}

Bytes Nested(int depth) {
  Bytes b(size_t(depth), 0x91);
  b.push_back(0x00);
  return b;
}

TEST(StructuredBinary, DamagedDataIsAReadErrorAndMakesNothing) {
  struct Row {
    const char *name;
    Bytes bytes;
    const char *error;
  } rows[] = {
      {"no record", {}, "none"},
      {"invalid tag", {0xC7}, "Read error"},
      {"invalid tag C9", {0xC9}, "Read error"},
      {"count field cut short", {0xC5, 0x01}, "Read error"},
      {"number cut short", {0xCB, 0, 0, 0}, "Read error"},
      {"string payload past the end", {0xA3, 0x41, 0x00}, "Read error"},
      {"huge string count", {0xC6, 0xFF, 0xFF, 0xFF, 0xFF, 0x41}, "Read error"},
      {"octet payload past the end", {0xDB, 0x00, 0x00, 0x00, 0x80, 1, 2}, "Read error"},
      {"missing element", {0x92, 0x01}, "Read error"},
      {"array count past the bytes left", {0xDD, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0}, "Read error"},
      {"map count 0x7FFFFFFF in 20 bytes",
       {0xDF, 0xFF, 0xFF, 0xFF, 0x7F, 0xA1, 'a', 0, 1, 0xA1, 'b', 0, 2, 0xA1, 'c', 0, 3, 0xA1, 'd', 0},
       "Read error"},
      {"key that is not a string", {0x81, 0x01, 0x01}, "Read error"},
      {"empty key", {0x81, 0xA0, 0x01}, "Read error"},
      {"key whose first unit is zero", {0x81, 0xA1, 0x00, 0x00, 0x01}, "Read error"},
      {"key without a value", {0x81, 0xA1, 'a', 0}, "Read error"},
      {"257 nested arrays", Nested(257), "Read error"},
  };
  for (const Row &row : rows) {
    std::string error;
    bool fetched = true;
    tRXSVariant v = Read(row.bytes, &error, &fetched);
    EXPECT_EQ(error, row.error) << row.name;
    if (std::string(row.name).find("count") != std::string::npos) {
      // Refused before a container (or the class to make one) was made.
      EXPECT_EQ(v.Type(), tRXSVariant::kVoid) << row.name;
      EXPECT_FALSE(fetched) << row.name;
    }
  }
  std::string error;
  Read(Nested(256), &error);
  EXPECT_EQ(error, "") << "256 levels are read";
}

TEST(StructuredBinary, APendingTopLevelTargetRefusesTheOtherKind) {
  iRXSDispatch2 *array = CreateArrayObject();
  iRXSDispatch2 *dictionary = CreateDictionaryObject();
  struct Row {
    const char *name;
    Bytes bytes;
    bool arrayPending;
    const char *error;
  } rows[] = {
      {"map while an Array waits", {0x80}, true, "Invalid argument"},
      {"array while a Dictionary waits", {0x90}, false, "Invalid argument"},
      {"the Array filled, then a map inside it", {0x91, 0x81, 0xA1, 'a', 0, 0x01}, true, ""},
  };
  for (const Row &row : rows) {
    StructuredReadContext context;
    (row.arrayPending ? context.TopArray : context.TopDictionary) = row.arrayPending ? array : dictionary;
    uint32_t position = 0;
    tRXSVariant v;
    std::string error;
    try {
      ReadStructuredValue(context, row.bytes.data(), uint32_t(row.bytes.size()), position, v);
    } catch (const eRXSError &e) {
      error = e.what();
    }
    EXPECT_EQ(error, row.error) << row.name;
  }
  EXPECT_EQ(GetArrayNI(array)->Items.size(), 1u);
  array->Release();
  dictionary->Release();
}

}  // namespace
