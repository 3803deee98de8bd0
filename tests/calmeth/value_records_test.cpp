/*
 * Checks the binary record of values, both as exact bytes and by reading a record back and writing
 * it again. Write and Read run the context's writer and reader over a plain byte vector, and Text
 * gives a readable form to compare. In the records spelled out here numbers are little-endian, an
 * object is a kind byte, a member count and its members, and each member has a name length, two
 * bytes per character, a value length and the value. A null value is the single byte 0xFF.
 */
#include <string>
#include <vector>

#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth_fixture.h"
#include "system/file/s_memory_reference_file.h"

namespace {

using Calmeth::CMContext;
using Calmeth::CMGenericObject;
using Calmeth::CMObject;

class ValueRecords : public CalmethTest::CalmethTestBase {
 protected:
  std::vector<uint8_t> Write(CMObject *value) {
    // The file writes straight into this vector, so 4096 bytes bound the records of these cases;
    // the position afterwards is the record's length.
    std::vector<uint8_t> bytes(4096);
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    EXPECT_EQ(CMContext::WriteObjectBinary(value, ctx_, &file), 0);
    bytes.resize(file.GetPosition());
    return bytes;
  }
  // The file refers to the vector's memory, so the copy has to live until the read ends. The
  // caller owns the result, which is null for a refused record.
  CMObject *Read(std::vector<uint8_t> bytes) {
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    return CMContext::ReadObjectBinary(ctx_, &file);
  }
  std::string Text(CMObject *value) {
    SSystem::SString text;
    value->ToText(text);
    SSystem::SByteArray bytes;
    // The pointer may lead into the local byte array, so the text is copied into the returned
    // string before that array goes.
    const char *utf8 = text.GetUTF8(bytes);
    return utf8 != nullptr ? utf8 : "";
  }
};

TEST_F(ValueRecords, EmptyTablesAndNullMembersHaveFixedBytes) {
  auto *object = new CMGenericObject(nullptr);
  EXPECT_EQ(Write(object), (std::vector<uint8_t>{13, 0, 0, 0, 0}));
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"n", nullptr));
  // Kind 13, one member, name length 1, 'n' as two bytes, value length 1, then 0xFF for null: a
  // null member is still counted and written.
  EXPECT_EQ(Write(object), (std::vector<uint8_t>{13, 1, 0, 0, 0, 1, 0, 0, 0, 'n', 0, 1, 0, 0, 0, 0xFF}));
  ctx_->ReleaseObject(object);
}

TEST_F(ValueRecords, AnObjectOfScalarsAndTextsReadsBackTheSame) {
  auto *object = new CMGenericObject(ctx_->GetCachedClass(Calmeth::kCachedObject));
  // DefineMember takes over the value and returns a reference of its own, which is given back at
  // once.
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"i", ctx_->NewInteger(-5, 3)));
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"t", ctx_->NewString(L"テキスト")));
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"d", ctx_->NewNumber(2.5)));
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"b", ctx_->NewBoolean(true)));
  auto *inner = new CMGenericObject(ctx_->GetCachedClass(Calmeth::kCachedObject));
  ctx_->ReleaseObject(inner->DefineMember(ctx_, L"x", ctx_->NewInt32Number(7)));
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"o", inner));
  const std::vector<uint8_t> first = Write(object);
  CMObject *read = Read(first);
  ASSERT_NE(read, nullptr);
  // Members come out in name order, b d i o t, not in the order they were defined.
  EXPECT_EQ(Text(read), "{b:true,d:2.5,i:-5,o:{x:7,},t:\"テキスト\",}");
  // Comparing bytes also covers what the text cannot show, such as the integer kind 3 of "i".
  EXPECT_EQ(Write(read), first);
  ctx_->ReleaseObject(read);
  ctx_->ReleaseObject(object);
}

// Typed arrays keep plain elements as bare words until one is asked for as an object: the
// record is the one of the same array with every element an object, and reads back the same
// values in the same forms.
TEST_F(ValueRecords, ArraysOfWordsWriteTheirElementsAsObjects) {
  const struct {
    const wchar_t *cls;
    const char *text;
  } rows[] = {{L"long", "[-300000000,,9,7]"}, {L"int", "[-300000000,,9,7]"}, {L"double", "[-300000000,,2.5,7]"}};
  for (const auto &row : rows) {
    const wchar_t *cls = row.cls;
    const char *text = row.text;
    auto make = [&] {
      auto *array = static_cast<Calmeth::CMArray *>(ctx_->NewArray(8, machine_->FindClass(cls)));
      // Index 1 is never set, which gives the empty place between two commas in the expected
      // texts.
      ctx_->ReleaseObject(array->SetElement(ctx_, 0, ctx_->NewInteger(-300000000, 7)));
      const bool reals = std::wstring(cls) == L"double";
      // The double row stores a fraction, so an array that kept its words as whole numbers would
      // fail here.
      ctx_->ReleaseObject(array->SetElement(ctx_, 2, reals ? ctx_->NewNumber(2.5) : ctx_->NewInteger(9, 3)));
      ctx_->ReleaseObject(array->SetElement(ctx_, 3, ctx_->NewInteger(7, 7)));
      return array;
    };
    Calmeth::CMArray *words = make();
    Calmeth::CMArray *objects = make();
    // Called only for its effect of turning each element into an object. The element is lent, so
    // there is nothing to release.
    for (uint32_t i = 0; i < objects->GetElementCount(); ++i) objects->ElementAt(i);
    // Write has to be the first to look at this array: had its elements been asked for as objects
    // before, both arrays would have the same form and the comparison would prove nothing.
    const std::vector<uint8_t> record = Write(words);
    EXPECT_EQ(record, Write(objects)) << cls;
    CMObject *read = Read(record);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Text(read), text) << "read back";
    EXPECT_EQ(Text(words), text) << "as words";
    EXPECT_EQ(ctx_->GetPendingException(), nullptr) << cls;
    EXPECT_EQ(Write(read), record) << cls;
    ctx_->ReleaseObject(read);
    ctx_->ReleaseObject(words);
    ctx_->ReleaseObject(objects);
  }
}

TEST_F(ValueRecords, AnUnknownClassReadsAsNullAndTheNextMemberStillReads) {
  auto *object = new CMGenericObject(nullptr);
  // The class is created directly and not registered with the machine, so the reader finds no
  // class of the name in the record.
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"a", new CMGenericObject(new Calmeth::CMClass(nullptr, L"Gone"))));
  ctx_->ReleaseObject(object->DefineMember(ctx_, L"b", ctx_->NewInt32Number(3)));
  const std::vector<uint8_t> bytes = Write(object);
  CMObject *read = Read(bytes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Text(read), "{b:3,}");
  // The unreadable member stays in the table as null: counted here, left out of the text.
  EXPECT_EQ(read->GetElementCount(), 2u);
  ctx_->ReleaseObject(read);
  CMObject *a = object->GetMember(ctx_, L"a");
  // A borrowed pointer. It stays valid after the object is gone because the reference from
  // creating the class is still held, and the last line drops that one.
  Calmeth::CMClass *gone = a->GetClassField();
  ctx_->ReleaseObject(a);
  ctx_->ReleaseObject(object);
  CMObject::ReleaseDirect(gone);
}

// Only 0 to 6, 13 and 14 are written, but every other kind byte but 0xFF names its class as
// 14 does, and the name is read before the value.
TEST_F(ValueRecords, KindBytesNoWriterUsesNameTheirClass) {
  for (const uint8_t kind : {7, 12, 15, 254}) {
    // The kind byte, then the class name's length in characters, 6 for "Object"; the loop below
    // adds each character as two bytes, low byte first.
    std::vector<uint8_t> bytes = {kind, 6, 0, 0, 0};
    for (const char c : std::string("Object")) bytes.insert(bytes.end(), {static_cast<uint8_t>(c), 0});
    bytes.insert(bytes.end(), {1, 0, 0, 0, 1, 0, 0, 0, 'k', 0, 1, 0, 0, 0, 0xFF});
    CMObject *read = Read(bytes);
    // As a plain uint8_t the kind would print as a character.
    ASSERT_NE(read, nullptr) << int{kind};
    EXPECT_EQ(std::wstring(read->GetScriptClassName()), L"Object") << int{kind};
    EXPECT_EQ(read->GetElementCount(), 1u) << int{kind};
    ctx_->ReleaseObject(read);
  }
  // Kind 9 with the four-letter name "Gone" and no members: an unknown class makes the whole value
  // null.
  EXPECT_EQ(Read({9, 4, 0, 0, 0, 'G', 0, 'o', 0, 'n', 0, 'e', 0, 0, 0, 0, 0}), nullptr);
}

TEST_F(ValueRecords, HostileCountsAndDepthsAllocateNothingLarge) {
  // 0x40000000 members announced in 20 bytes: refused before any entry is made.
  std::vector<uint8_t> many = {13, 0, 0, 0, 0x40};
  many.resize(20, 0);
  EXPECT_EQ(Read(many), nullptr);
  // A name longer than the bytes left.
  EXPECT_EQ(Read({13, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), nullptr);
  // 257 objects nested: the innermost is cut to null, the rest reads.
  std::vector<uint8_t> nested;
  for (int i = 0; i < 257; ++i) {
    // The value length, 0x0FFFFFFF, is far more than the bytes that follow, yet the value must
    // still be read. Each value is the next head, so the objects nest.
    const uint8_t head[] = {13, 1, 0, 0, 0, 1, 0, 0, 0, 'm', 0, 0xFF, 0xFF, 0xFF, 0x0F};
    nested.insert(nested.end(), head, head + sizeof head);
  }
  nested.push_back(0xFF);
  CMObject *read = Read(nested);
  ASSERT_NE(read, nullptr);
  int depth = 0;
  CMObject *at = read;
  // The loop releases each object it leaves, the outermost too, so it needs a reference besides
  // the one held by read.
  at->AddRef();
  while (at != nullptr) {
    CMObject *next = at->GetMember(ctx_, L"m");
    // The cut member is null: a map answers it with a placeholder that designates nothing.
    if (next != nullptr && next->Dereference() == nullptr) {
      ctx_->ReleaseObject(next);
      next = nullptr;
    }
    ctx_->ReleaseObject(at);
    at = next;
    ++depth;
  }
  // Of the 257 objects, levels 1 to 256 are read and level 257 has become null.
  EXPECT_EQ(depth, 256);
  ctx_->ReleaseObject(read);
  // An Integer kind from the data outside the table.
  CMObject *integer = Read({1, 5, 0, 0, 0, 0, 0, 0, 0, 99, 0, 0, 0});
  ASSERT_NE(integer, nullptr);
  CMObject *one = ctx_->NewInteger(1, 7);
  ctx_->ReleaseObject(integer->Increment(ctx_));
  EXPECT_EQ(Text(integer), "6");
  ctx_->ReleaseObject(one);
  ctx_->ReleaseObject(integer);
}

}  // namespace
