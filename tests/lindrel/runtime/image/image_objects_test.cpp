// Values in image files: the kind each integer range and real subtype takes, exact bytes of a
// refined integer, round trips of every kind that exists, the 32-bit form, the nesting cap and
// hostile kinds.
#include <gtest/gtest.h>

#include <string>

#include "base/e_memory_file.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/image/class_info_object.h"
#include "lindrel/runtime/image/image_format.h"
#include "lindrel/runtime/image/image_objects.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_function.h"
#include "support/image_writer.h"
#include "support/memory_files.h"

namespace {

using runtime_test::Bytes;
using runtime_test::Contents;
using runtime_test::Fill;

// Writes one object in the 64-bit form and returns the file's bytes. The object stays with the
// caller. The check on the write is not fatal, so the bytes come back even after a failed write,
// and the caller's own comparison then fails as well.
Bytes Written64(BVSObject* object) {
  EMemoryFile file;
  // This is starting room, not content: a null object still comes out as exactly 4 bytes.
  file.SetBufferLength(64);
  EXPECT_EQ(ImageObjects::Write64(&file, object), 0);
  return Contents(file);
}

// Reads one object from bytes in the 64-bit form. The image is empty and lives only for the call,
// so class names find no class in it. The caller owns the returned object. Because out starts as
// null, a refused input shows up as null together with a result of 1.
BVSObject* Read64(const Bytes& bytes, int* result = nullptr, bool legacyPointerLayout = false) {
  EMemoryFile file;
  Fill(file, bytes);
  BVSExecutionImage image;
  // The layout has to be set before the read, since it decides how many bytes a pointer takes
  // after its kind word.
  image.SetLegacyPointerLayout(legacyPointerLayout);
  BVSObject* out = nullptr;
  const int r = ImageObjects::Read64(&image, &file, &out);
  if (result != nullptr) *result = r;
  return out;
}

// Assembles the little-endian kind word that opens each written value, so {15, 0, 0, 0} gives 15.
// It needs at least four bytes. The last byte is widened to unsigned first, because shifting a
// promoted int by 24 could reach the sign bit, as with the 0xFF bytes of a null.
std::uint32_t KindOf(const Bytes& b) { return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24; }

TEST(ImageObjects, IntegerRangesAndRealSubtypes) {
  struct Case {
    // The mask given to the integer, the kind word expected for it, and the mask found after
    // reading. Masks 0 and 0x8000000000000000 share kind 10, so the file cannot tell them apart
    // and both read back as the second.
    std::uint64_t range;
    std::uint32_t kind;
    std::uint64_t readRange;
  } cases[] = {
      {0x8000000000000000, 10, 0x8000000000000000}, {0, 10, 0x8000000000000000},
      {0x7FFFFFFFFFFFFFFF, 7, 0x7FFFFFFFFFFFFFFF},   {0xFFFFFFFFFFFFFFFF, 4, 0xFFFFFFFFFFFFFFFF},
      {0x800000007FFFFFFF, 15, 0x800000007FFFFFFF},  {0xFFFFFFFF, 16, 0xFFFFFFFF},
      {0x8000000000007FFF, 13, 0x8000000000007FFF},  {0xFFFF, 14, 0xFFFF},
      {0x800000000000007F, 11, 0x800000000000007F},  {0xFF, 12, 0xFF},
  };
  for (const Case& c : cases) {
    BVSInteger integer(-1, static_cast<std::int64_t>(c.range));
    const Bytes bytes = Written64(&integer);
    EXPECT_EQ(KindOf(bytes), c.kind) << std::hex << c.range;
    BVSObject* read = Read64(bytes);
    ASSERT_NE(read, nullptr);
    // The mask is compared as unsigned because the constructor took it as a signed 64-bit number,
    // and half of the table has the top bit set.
    EXPECT_EQ(static_cast<std::uint64_t>(static_cast<BVSInteger*>(read)->GetMask()), c.readRange)
        << std::hex << c.range;
    delete read;
  }
  struct RealCase {
    // The subtypes are not symmetric: a double is written as kind 20 but reads back as subtype 5,
    // the same as a plain real. Only the float subtype 19 survives as itself.
    std::int32_t subtype, kind, readSubtype;
  } reals[] = {{BVSReal::kPlain, 5, 5}, {BVSReal::kFloat, 19, 19}, {BVSReal::kDouble, 20, 5}};
  for (const RealCase& c : reals) {
    BVSReal real(2.5, c.subtype);
    const Bytes bytes = Written64(&real);
    EXPECT_EQ(KindOf(bytes), static_cast<std::uint32_t>(c.kind));
    BVSObject* read = Read64(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<BVSReal*>(read)->GetRealKind(), c.readSubtype);
    // 2.5 is exact in binary, even in single precision, so comparing for equality is sound for
    // every subtype.
    EXPECT_EQ(static_cast<BVSReal*>(read)->GetValue(), 2.5);
    delete read;
  }
}

TEST(ImageObjects, ExactBytesAndNestedRoundTrips) {
  // Kind 7 stores its mask in front of the value: 4 bytes of kind, 8 of mask (0x7FFFFFFFFFFFFFFF,
  // low byte first) and 8 of value, 20 in all.
  BVSInteger uint64(5, BVSInteger::kUInt64);
  EXPECT_EQ(Written64(&uint64), (Bytes{7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
                                       5, 0, 0, 0, 0, 0, 0, 0}));
  // A reference to a String, and a function whose prototype holds both.
  BVSFunction function;
  function.SetAddress(0x1000);
  BVSPrototypeInfo& p = function.GetPrototype();
  p.Flags = BVSPrototypeInfo::kVirtual;
  p.SetName(L"f");
  p.SetFullName(L"A::f");
  // The character lies beyond the 16-bit range, so in UTF-16 it takes two units: a length counted
  // in characters would not match the units stored.
  p.ResultType.SetTypeObject(MakeTypeReference(new BVSString(L"\U0001F600")));
  p.AddArgument(new BVSTypeInfo(BVSTypeInfo::kConstant, new BVSInteger(3, BVSInteger::kInt8)), L"x");
  const Bytes bytes = Written64(&function);
  BVSObject* read = Read64(bytes);
  ASSERT_NE(read, nullptr);
  auto* copy = BSLCast<BVSFunction>(read);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetAddress(), 0x1000u);
  EWideString text;
  copy->GetPrototype().GetDeclarationText(text);
  // Either spelling of the constant argument is accepted here; the byte comparison below is the
  // strict check.
  EXPECT_TRUE(text == L"virtual String& A::f(const int8)" ||
              text == L"virtual String& A::f(int8)") << std::wstring(text.GetText(), text.GetLength());
  // Writing the copy again catches a stored field that the declaration text does not show, such as
  // the String's value.
  EXPECT_EQ(Written64(read), bytes);
  delete read;
  // Null is the kind word alone.
  EXPECT_EQ(Written64(nullptr), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ImageObjects, ThirtyTwoBitForm) {
  EMemoryFile file;
  file.SetBufferLength(32);
  BVSInteger negative(-5);
  BVSReference empty;
  ASSERT_EQ(ImageObjects::Write32(&file, &negative), 0);
  ASSERT_EQ(ImageObjects::Write32(&file, &empty), 0);
  // No mask is stored here: kind 4, then -5 as FB FF FF FF. The second write continues where the
  // first stopped, and a reference without a target is its kind word alone, which makes 12 bytes.
  EXPECT_EQ(Contents(file), (Bytes{4, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}));
  // Writing and reading share one position, so the file is rewound once. The second read then
  // starts at byte 8, right after the integer.
  file.Seek(0, BSLFileObject::kSeekBegin);
  BVSExecutionImage image;
  BVSObject* out = nullptr;
  ASSERT_EQ(ImageObjects::Read32(&image, &file, &out), 0);
  EXPECT_EQ(static_cast<BVSInteger*>(out)->GetValue(), -5);
  delete out;
  ASSERT_EQ(ImageObjects::Read32(&image, &file, &out), 0);
  EXPECT_EQ(out->GetKind(), BVSKind::kReference);
  delete out;
  // A short value fails in this form (the 64-bit form reads missing bytes as zero).
  Fill(file, Bytes{4, 0, 0, 0, 1, 0});
  EXPECT_EQ(ImageObjects::Read32(&image, &file, &out), 1);
  int result = 1;
  BVSObject* lenient = Read64(Bytes{4, 0, 0, 0, 1, 0}, &result);
  EXPECT_EQ(result, 0);
  // The missing bytes are the high ones of a little-endian number, so filling them with zeros
  // leaves the 1 unchanged.
  EXPECT_EQ(static_cast<BVSInteger*>(lenient)->GetValue(), 1);
  delete lenient;
}

TEST(ImageObjects, NestingCapAndHostileKinds) {
  // Builds nested references: each kind word 1 is followed directly by its target. chain(2) is 1,
  // 1, then the String's kind 6 and a text length of 0, which makes three levels.
  auto chain = [](int references) {
    Bytes b;
    for (int i = 0; i < references; ++i) b.insert(b.end(), {1, 0, 0, 0});
    b.insert(b.end(), {6, 0, 0, 0, 0, 0, 0, 0});  // an empty String at the bottom
    return b;
  };
  int result = 1;
  // The String counts as a level too, so 255 references reach the cap of 256 exactly and one more
  // goes over it.
  BVSObject* deep = Read64(chain(255), &result);  // 256 levels
  EXPECT_EQ(result, 0);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->GetKind(), BVSKind::kReference);
  delete deep;
  EXPECT_EQ(Read64(chain(256), &result), nullptr);  // 257 levels
  EXPECT_EQ(result, 1);
  // Kind 23 is left out of this list because it is a function, which the reader does take; the
  // case below uses it.
  for (std::uint32_t kind : {9u, 21u, 22u, 24u, 0x7FFFFFFFu}) {
    Bytes b = {static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(kind >> 8),
               static_cast<std::uint8_t>(kind >> 16), static_cast<std::uint8_t>(kind >> 24)};
    EXPECT_EQ(Read64(b, &result), nullptr) << kind;
    EXPECT_EQ(result, 1) << kind;
  }
  // A text that claims more than follows, inside a function's prototype.
  runtime_test::ImageWriter w;
  // The last text claims 1000 characters and carries one, so the reader has to hold the claim
  // against what the record has left.
  w.Begin("data").U32(23).U64(0).Text(u"").U32(0).TextClaiming(1000, u"f").End();
  EMemoryFile memory;
  Fill(memory, w.Finish());
  BMCFile record;
  ASSERT_EQ(record.Open(&memory, nullptr), 0);
  ASSERT_EQ(record.DescendRecord(nullptr), 0);
  BVSExecutionImage image;
  BVSObject* out = nullptr;
  EXPECT_EQ(ImageObjects::Read64(&image, &record, &out), 1);
  // Nothing is handed out after a failure, even though the function's earlier fields were read, so
  // the caller has nothing to free.
  EXPECT_EQ(out, nullptr);
}

std::wstring TypeTextOf(BVSObject* object) {
  EWideString text;
  BVSTypeInfo::GetObjectTypeText(text, object);
  return std::wstring(text.GetText(), text.GetLength());
}

// Builds one level of a typed array. Nested calls list the dimensions from the outside in:
// ArrayType(3, ArrayType(4, int32)) is int32[3][4]. The element is handed over to the array, and
// the caller gets the array to hold.
BVSObject* ArrayType(std::uint32_t dimension, BVSObject* element) {
  auto* array = new BVSArray();
  array->SetDeclaredSize(dimension);
  array->SetTemplate(element);
  return array;
}

TEST(ImageObjects, ContainerPointerAndClassKinds) {
  // A two-level typed array: kind 17, the element type, the levels, then its own elements.
  BVSTypeInfo grid(0, ArrayType(3, ArrayType(4, new BVSInteger(0, BVSInteger::kInt32))));
  const Bytes gridBytes = Written64(grid.TypeObject);
  // Nested levels are folded into one value: the int32 element type once (kind 15 with its 8-byte
  // value), then 2 levels, the dimensions 3 and 4, and a count of 0 elements. Kind 15 implies its
  // range, so no mask follows it.
  EXPECT_EQ(gridBytes, (Bytes{17, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
  struct Case {
    const char* name;
    BVSObject* object;
    // The template decides the kind of a container: an array is 17 with one and 2 without, a hash
    // 18 and 3.
    std::uint32_t kind;
    // Null skips the text comparison for that case.
    const wchar_t* text;
  } cases[] = {
      {"typed array", ArrayType(3, ArrayType(4, new BVSInteger(0, BVSInteger::kInt32))), 17, L"int32[3][4]"},
      {"typed hash", [] {
         auto* h = new BVSHash();
         h->SetTemplate(new BVSString(L""));
         return static_cast<BVSObject*>(h);
       }(), 18, L"Hash<String>"},
      {"untyped hash", new BVSHash(), 3, L"Hash"},
      {"untyped array with elements", [] {
         auto* a = new BVSArray();
         a->Elements().Add(new BVSInteger(1));
         a->Elements().Add(new BVSString(L"s"));
         return static_cast<BVSObject*>(a);
       }(), 2, nullptr},
      {"pointer to const", MakeTypePointer(new BVSInteger(0, BVSInteger::kInt16), true), 8, L"int16 const*"},
      {"class the image lacks", new BVSExecutionImage::BVSClassInfoObject(L"Sprite", nullptr), 0, L"Sprite"},
  };
  for (const Case& c : cases) {
    BVSTypeInfo holder(0, c.object);
    const Bytes bytes = Written64(c.object);
    ASSERT_GE(bytes.size(), 4u) << c.name;
    EXPECT_EQ(KindOf(bytes), c.kind) << c.name;
    int result = 1;
    BVSTypeInfo read(0, Read64(bytes, &result));
    // These checks are fatal because the lines below use the object that was read.
    ASSERT_EQ(result, 0) << c.name;
    ASSERT_NE(read.TypeObject, nullptr) << c.name;
    EXPECT_EQ(read.TypeObject->GetKind(), c.object->GetKind()) << c.name;
    if (c.text != nullptr) { EXPECT_EQ(TypeTextOf(read.TypeObject), c.text) << c.name; }
    // Equal bytes after a second write cover what the kind and text comparisons leave out, such as
    // the values of the untyped array's elements.
    EXPECT_EQ(Written64(read.TypeObject), bytes) << c.name;
  }

  // The pointer's element code and const byte come back; the class object names no class.
  auto* pointer = static_cast<BVSPointer*>(MakeTypePointer(nullptr, false));
  pointer->SetElementType(7);
  pointer->SetFlag(1);
  BVSTypeInfo pointerHolder(0, pointer);
  const Bytes pointerBytes = Written64(pointer);
  // The parts are kind 8, a 4-byte element code of 7, one const byte and the target. A missing
  // target is written as the null kind word, not left out, so the value takes 13 bytes.
  EXPECT_EQ(pointerBytes, (Bytes{8, 0, 0, 0, 7, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
  BVSTypeInfo readPointer(0, Read64(pointerBytes));
  ASSERT_NE(readPointer.TypeObject, nullptr);
  EXPECT_EQ(static_cast<BVSPointer*>(readPointer.TypeObject)->GetElementType(), 7);
  // With the legacy layout the kind word stands alone.
  int result = 1;
  // The same four bytes would not be enough in the normal layout, where a pointer needs at least a
  // target value after its code and const byte.
  BVSTypeInfo legacy(0, Read64(Bytes{8, 0, 0, 0}, &result, true));
  EXPECT_EQ(result, 0);
  ASSERT_NE(legacy.TypeObject, nullptr);
  EXPECT_EQ(legacy.TypeObject->GetKind(), BVSKind::kPointer);
}

TEST(ImageObjects, HostileContainerKindsFail) {
  // The second case fails late: its first element, the integer 1, is already read when kind 9 is
  // refused, and the result must still be null. In the 17 cases the element type is kind 3, an
  // untyped hash with no data of its own, so the level count follows at once.
  const Bytes cases[] = {
      {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F},                  // more elements than bytes
      {2, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0},  // second malformed
      {17, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0},                 // no levels
      {17, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},     // levels beyond the record
      {17, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0},     // a dimension missing
      {18, 0, 0, 0},                                          // element type missing
      {8, 0, 0, 0, 0, 0, 0, 0, 0},                            // target missing
  };
  for (const Bytes& bytes : cases) {
    int result = 0;
    // The byte count identifies the failing case, except that the two cases about the level count
    // are both 12 bytes long.
    EXPECT_EQ(Read64(bytes, &result), nullptr) << bytes.size();
    EXPECT_EQ(result, 1) << bytes.size();
  }
}

// A pointer reference (21) or a buffer (22) has no 64-bit form the reader takes: writing one
// fails rather than leave an image that cannot be read back, also inside an array.
TEST(ImageObjects, KindsWithoutAFormAreNotWrittenIn64Bits) {
  BVSPointerReference pointerReference;
  BVSBuffer buffer;
  BVSArray holding;
  holding.Elements().Add(new BVSBuffer());
  // The casts give the list a single element type. The array is there to show that an element's
  // failure reaches the outermost call.
  for (BVSObject* object : {static_cast<BVSObject*>(&pointerReference), static_cast<BVSObject*>(&buffer),
                            static_cast<BVSObject*>(&holding)}) {
    EMemoryFile file;
    file.SetBufferLength(64);
    EXPECT_EQ(ImageObjects::Write64(&file, object), 1) << object->GetKind();
  }
}

TEST(ImageObjects, ThirtyTwoBitContainersAndClasses) {
  BVSArray array;
  array.Elements().Add(new BVSInteger(-2));
  array.Elements().Add(new BVSExecutionImage::BVSClassInfoObject(L"A", nullptr));
  array.Elements().Add(new BVSHash());
  EMemoryFile file;
  file.SetBufferLength(64);
  ASSERT_EQ(ImageObjects::Write32(&file, &array), 0);
  // After kind 2 and a count of 3 come the integer -2, the class as kind 0 with its name (length
  // 1, then a 16-bit A), and the hash as kind 3 alone: 30 bytes.
  EXPECT_EQ(Contents(file), (Bytes{2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                                   0, 0, 0, 0, 1, 0, 0, 0, 'A', 0, 3, 0, 0, 0}));
  file.Seek(0, BSLFileObject::kSeekBegin);
  BVSExecutionImage image;
  BVSObject* out = nullptr;
  ASSERT_EQ(ImageObjects::Read32(&image, &file, &out), 0);
  BVSTypeInfo holder(0, out);
  auto* read = static_cast<BVSArray*>(out);
  ASSERT_EQ(read->GetCount(), 3u);
  EXPECT_EQ(static_cast<BVSInteger*>(read->Elements().items[0])->GetValue(), -2);
  EXPECT_EQ(std::wstring(read->Elements().items[1]->GetTypeName()), L"A");
  // The image is empty, so the class object keeps its name but has no class behind it.
  EXPECT_EQ(read->Elements().items[1]->GetClassInfo(), nullptr);
  EXPECT_EQ(read->Elements().items[2]->GetKind(), BVSKind::kHash);
  // A pointer is written as its bare kind word, which the reader refuses.
  BVSTypeInfo pointer(0, MakeTypePointer(nullptr, false));
  Fill(file, Bytes{});
  // Unlike the 64-bit writer with kinds it has no form for, this one reports success here, so a
  // successful 32-bit write does not mean the value can be read back.
  ASSERT_EQ(ImageObjects::Write32(&file, pointer.TypeObject), 0);
  EXPECT_EQ(Contents(file), (Bytes{8, 0, 0, 0}));
  file.Seek(0, BSLFileObject::kSeekBegin);
  EXPECT_EQ(ImageObjects::Read32(&image, &file, &out), 1);
}

}  // namespace
