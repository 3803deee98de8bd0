/*
 * Checks pointer objects: windows of bytes in a shared buffer, through which values are loaded,
 * stored, printed, copied and cast. The fixture gives each test a fresh 16-byte buffer and builds
 * pointers over it, so a store through one pointer can be read through another or from the raw
 * bytes. Two tests run a reader thread while the buffer moves or the pointer is pointed elsewhere.
 * The later tests go through LValue, which reads, writes and indexes what its object designates.
 * Bad offsets given to the direct loads raise an exception, while the LValue calls refuse without
 * one.
 */
#include "sorvath/objects/l_pointer_obj.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "fake_class_model.h"
#include "sorvath/classes/l_arrangement.h"
#include "sorvath/objects/integer_expression.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/objects/typed_memory.h"
#include "sorvath/types/l_value.h"
#include "sorvath/objects/object_sharing.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_stack_buffer.h"

namespace {

using Sorvath::LArrayBufStorage;
using Sorvath::LObjPtr;
using Sorvath::LPointerObj;
using Sorvath::LType;
using Sorvath::LValue;

class SorvathPointer : public sorvath_test::FakeClassModel {
 protected:
  std::shared_ptr<LArrayBufStorage> m_buffer = LArrayBufStorage::Make(16);

  // Both offset and bytes count bytes, not elements. The default length reaches past any buffer
  // and is cut at its end, so it means the rest of the buffer.
  LObjPtr PointerOver(int kind, uint64_t offset = 0, uint64_t bytes = UINT64_MAX) {
    auto *pointer = new LPointerObj(PointerTo(kind)->Get());
    pointer->SetPointer(m_buffer, offset, bytes);
    return LObjPtr::Adopt(pointer);
  }
  // The cast is unchecked, so the pointer must hold an LPointerObj.
  static LPointerObj *P(const LObjPtr &ptr) { return static_cast<LPointerObj *>(ptr.Get()); }
  static std::u32string Text(LPointerObj *pointer, uint64_t flags = 0) {
    Sorvath::LString text;
    EXPECT_TRUE(pointer->ToExpression(text, flags));
    return text.Text();
  }
  // A structure { int32 a; double b; } and the pointer class to it.
  struct PointStructure {
    Sorvath::LArrangementBuffer layout;
    sorvath_test::FakeClass point{LType::typeStructure, &s_object};
    sorvath_test::FakeClass toPoint{LType::typePointer, &s_object};
    PointStructure() {
      // The int32 takes bytes 0 to 3 and the double is aligned to 8, so b starts at byte 8 and the
      // structure fills the 16-byte buffer exactly.
      layout.AddMember(U"a", LType(LType::typeInt32), 1);
      layout.AddMember(U"b", LType(LType::typeDouble), 1);
      // The class refers to the layout held in this same object, so this object must outlive the
      // pointers made with its classes.
      point.layout = &layout;
      toPoint.elementType = LType(LType::typeObject, 0, point.Get());
    }
  };
  static LValue ObjectValue(Sorvath::LObject *object) {
    // A null object gives a value of object type with no class, instead of reading the class
    // through null.
    return LValue(LType(LType::typeObject, 0, object != nullptr ? object->GetClass() : nullptr),
                  object);
  }
};

TEST_F(SorvathPointer, AccessStaysInsideTheWindowAsTheBufferMoves) {
  const int32_t values[4] = {10, 20, 30, 40};
  std::memcpy(m_buffer->data(), values, 16);
  // The window is bytes 4 to 12 of the buffer, the values 20 and 30. Offsets given to the loads
  // count from its start.
  LObjPtr ptr = PointerOver(LType::typeInt32, 4, 8);
  // The count is in bytes: 12 - 4 = 8, although only two int32 values fit.
  EXPECT_EQ(P(ptr)->GetElementCount(), 8u);
  EXPECT_EQ(P(ptr)->LoadIntegerAt(0, LType::typeInt32), 20);
  EXPECT_EQ(P(ptr)->LoadIntegerAt(4, LType::typeInt32), 30);
  EXPECT_TRUE(s_raised.empty());
  // Four bytes from offset 5 would end at 9, past the window's 8, although the buffer itself goes
  // on.
  EXPECT_EQ(P(ptr)->LoadIntegerAt(5, LType::typeInt32), 0);
  // From position 4 the address is 2^64 - 2, and adding the 4 bytes read wraps to 2. A plain
  // comparison of that end with the bound 12 would let it through.
  EXPECT_EQ(P(ptr)->LoadDoubleAt(UINT64_MAX - 5, LType::typeInt32), 0.0);  // wraps past the end
  EXPECT_EQ(P(ptr)->LoadIntegerAt(0, 11), 0);  // no primitive kind
  // One exception for each of the three bad loads; each also returned zero.
  EXPECT_EQ(RaisedClasses(), std::vector<std::u32string>(3, U"PointerOutOfBoundsException"));
  EXPECT_EQ(s_raised[0].message, U"ポインタが有効なバッファの範囲外です");

  // The storage moves: the pointer and its clone read the same bytes at the new address.
  LObjPtr clone = LObjPtr::Adopt(P(ptr)->Clone());
  m_buffer->Resize(1 << 16);
  EXPECT_EQ(P(ptr)->m_pData, m_buffer->data());
  EXPECT_EQ(P(clone)->LoadIntegerAt(4, LType::typeInt32), 30);
  EXPECT_EQ(P(ptr)->m_iUpper, 12u);  // growth does not widen a window
  m_buffer->Resize(10);
  // Shrinking does narrow the window: its end drops from 12 to the new size 10, which leaves 10 -
  // 4 = 6 bytes.
  EXPECT_EQ(P(ptr)->m_iUpper, 10u);
  EXPECT_EQ(P(ptr)->GetElementCount(), 6u);
  // The position now lies past the end, where the unsigned 10 - 13 would wrap to a huge count; the
  // count must be zero.
  P(ptr)->m_iPos = 13;
  EXPECT_EQ(P(ptr)->GetElementCount(), 0u);
  EXPECT_EQ(Text(P(ptr)), U"null");
}

// A pointer another thread follows while its buffer grows and moves on this one: a storage
// resized, or a context's stack growing under a pointer to one of its words that a script
// thread was given. Every read gives the word's value, from the bytes before the move or after
// it, from storage that still lives (the sanitizers see neither a race nor a freed read).
TEST_F(SorvathPointer, AReaderOnAnotherThreadFollowsTheBufferAsItMoves) {
  // Sharing is turned on before the reader thread starts to use objects made here.
  Sorvath::LObjectSharing::StartSharing();
  constexpr int64_t kValue = 0x1122334455667788;
  struct Row {
    const char *name;
    std::shared_ptr<LArrayBufStorage> (*make)();
    bool (*grow)(LArrayBufStorage &buffer, size_t bytes);
  } rows[] = {
      {"storage", [] { return LArrayBufStorage::Make(16); },
       [](LArrayBufStorage &buffer, size_t bytes) { return buffer.Resize(bytes); }},
      {"stack",
       []() -> std::shared_ptr<LArrayBufStorage> {
         auto stack = std::make_shared<Sorvath::LStackBuffer>(2);
         // Both words count as in use, so growing the stack has to carry over the second one,
         // which the pointer reads.
         stack->m_nTop = 2;
         return stack;
       },
       [](LArrayBufStorage &buffer, size_t bytes) {
         // EnsureCapacity counts 8-byte words, so the byte size is divided: 32 bytes ask for 4
         // words.
         return static_cast<Sorvath::LStackBuffer &>(buffer).EnsureCapacity(bytes / 8);
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::shared_ptr<LArrayBufStorage> buffer = row.make();
    // Written before the reader starts, so even its first read must find the value. Byte 8 is the
    // second word, inside both kinds of buffer.
    std::memcpy(buffer->data() + 8, &kValue, 8);
    auto *pointer = new LPointerObj(PointerTo(LType::typeInt64)->Get());
    pointer->SetPointer(buffer, 8, 8);
    LObjPtr held = LObjPtr::Adopt(pointer);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
      while (!done.load(std::memory_order_acquire)) {
        // The reader only counts bad reads; the count is checked on the main thread after the
        // join.
        if (pointer->LoadIntegerAt(0, LType::typeInt64) != kValue) wrong.fetch_add(1);
      }
    });
    // Growing by a quarter each time, 32, 40, 50 and so on up to 4 MiB, gives the storage many
    // chances to move while the reader runs.
    for (size_t bytes = 32; bytes <= (size_t{1} << 22); bytes += bytes / 4) ASSERT_TRUE(row.grow(*buffer, bytes));
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(pointer->LoadIntegerAt(0, LType::typeInt64), kValue);
    EXPECT_EQ(pointer->m_pData, buffer->data());
  }
  EXPECT_TRUE(s_raised.empty());
}

// A pointer another thread reads while this one points it elsewhere, to a new buffer of another
// size or at another offset, by SetPointer and by AssignPointer: every read gives one window's
// value, never one buffer's address with another's bounds, nor a buffer already let go of (the
// sanitizers see neither a race nor a freed or overflowing read). Moves of the buffer it stands
// in then still reach it.
TEST_F(SorvathPointer, AReaderOnAnotherThreadSeesOneWindowWhileThePointerIsPointedElsewhere) {
  Sorvath::LObjectSharing::StartSharing();
  // A read that gives neither of these two values did not come from a single whole window.
  static constexpr int64_t kSmall = 0x0102030405060708, kLarge = -0x1122334455667788;
  // A buffer of 8 bytes holding kSmall, or of 4096 holding kLarge in its last 8.
  auto make = [](bool large) {
    std::shared_ptr<LArrayBufStorage> buffer = LArrayBufStorage::Make(large ? 4096 : 8);
    // The two windows differ in both offset and buffer size: the large offset 4088 applied to the
    // small buffer's address would read far outside it.
    std::memcpy(buffer->data() + (large ? 4088 : 0), large ? &kLarge : &kSmall, 8);
    return buffer;
  };
  Sorvath::LClass *int64Pointer = PointerTo(LType::typeInt64)->Get();
  struct Row {
    const char *name;
    void (*point)(LPointerObj &pointer, Sorvath::LClass *cls, std::shared_ptr<LArrayBufStorage> buffer, bool large);
  } rows[] = {
      {"SetPointer",
       [](LPointerObj &pointer, Sorvath::LClass *, std::shared_ptr<LArrayBufStorage> buffer, bool large) {
         pointer.SetPointer(std::move(buffer), large ? 4088 : 0, 8);
       }},
      {"AssignPointer",
       [](LPointerObj &pointer, Sorvath::LClass *cls, std::shared_ptr<LArrayBufStorage> buffer, bool large) {
         LObjPtr source = LObjPtr::Adopt(new LPointerObj(cls));
         // With no length given, the window runs to the end of the buffer: 4096 - 4088 = 8 bytes,
         // or 8 - 0 = 8, the same as SetPointer sets above.
         static_cast<LPointerObj *>(source.Get())->SetPointer(std::move(buffer), large ? 4088 : 0, UINT64_MAX);
         // The source pointer is gone when this returns, so the target must hold the buffer
         // itself.
         pointer.AssignPointer(*static_cast<LPointerObj *>(source.Get()));
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto *pointer = new LPointerObj(int64Pointer);
    LObjPtr held = LObjPtr::Adopt(pointer);
    // The pointer must stand on a filled buffer before the reader starts, since a failed read
    // counts as wrong too.
    row.point(*pointer, int64Pointer, make(false), false);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
      while (!done.load(std::memory_order_acquire)) {
        int64_t value = 0;
        if (!pointer->AsInteger(value) || (value != kSmall && value != kLarge)) wrong.fetch_add(1);
      }
    });
    std::shared_ptr<LArrayBufStorage> last;
    for (int i = 0; i < 4000; ++i) {
      // This drops the test's own hold on the previous buffer while the pointer still stands in
      // it, so until the next line only the pointer's side keeps that buffer alive.
      last = make(i % 2 == 1);
      row.point(*pointer, int64Pointer, last, i % 2 == 1);
    }
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    // The last round is i = 3999, which is odd, so the pointer ends on a large buffer.
    EXPECT_EQ(pointer->LoadIntegerAt(0, LType::typeInt64), kLarge);
    ASSERT_TRUE(last->Resize(1 << 16));
    // The pointer must be attached to its latest buffer to learn of this move; its window then
    // gives the new address with the same offset.
    EXPECT_EQ(pointer->Window().m_pData, last->data());
    EXPECT_EQ(pointer->LoadIntegerAt(0, LType::typeInt64), kLarge);
  }
  EXPECT_TRUE(s_raised.empty());
}

TEST_F(SorvathPointer, TypedTablesCutAndSaturate) {
  uint8_t bytes[8] = {};
  struct IntRow {
    int store, load;
    int64_t value, expected;
  };
  const IntRow ints[] = {
      {LType::typeUint16, LType::typeInt8, 0x1FF, -1},
      {LType::typeUint8, LType::typeUint8, 300, 44},
      {LType::typeBoolean, LType::typeBoolean, 5, 1},
      {LType::typeUint64, LType::typeUint64, -1, -1},
      {LType::typeDouble, LType::typeDouble, -7, -7},
  };
  for (const IntRow &row : ints) {
    std::memset(bytes, 0, sizeof(bytes));
    Sorvath::s_pfnStoreInteger[row.store](bytes, row.value);
    EXPECT_EQ(Sorvath::s_pfnLoadInteger[row.load](bytes), row.expected) << row.value;
  }
  struct DoubleRow {
    int kind;
    double value;
    int64_t expected;
  };
  // Kinds narrower than 32 bits are cut after the conversion: -1.5 becomes -1, whose low byte is
  // 255. NaN and values out of range give the least integer, and 1.8e19 is kept because it fits in
  // 64 unsigned bits.
  const DoubleRow doubles[] = {
      {LType::typeInt32, std::nan(""), INT32_MIN},
      {LType::typeUint8, -1.5, 255},
      {LType::typeInt16, 1e10, 0},  // the least 32-bit value cut to 16 bits
      {LType::typeInt64, 1e300, INT64_MIN},
      {LType::typeUint64, 1.8e19, static_cast<int64_t>(18000000000000000000ull)},
      {LType::typeUint32, 4294967295.0, 4294967295},
      {LType::typeBoolean, std::nan(""), 1},
  };
  for (const DoubleRow &row : doubles) {
    // Cleared for each row, so bytes left by a wider store cannot reach the next load.
    std::memset(bytes, 0, sizeof(bytes));
    Sorvath::s_pfnStoreDouble[row.kind](bytes, row.value);
    EXPECT_EQ(Sorvath::s_pfnLoadInteger[row.kind](bytes), row.expected) << row.value;
  }
  bytes[0] = 0xFF;
  // A boolean byte loaded as a double is taken as a signed byte, so 0xFF reads as -1, not as 1 or
  // 255.
  EXPECT_EQ(Sorvath::s_pfnLoadDouble[LType::typeBoolean](bytes), -1.0);
}

TEST_F(SorvathPointer, IntegersReadInTheirShortestForm) {
  // The values ending in two zero hex digits read as hexadecimal, 65280 as 0xFF00; 255 and 100
  // stay decimal, and so do the negative ones.
  const std::pair<int64_t, std::u32string> rows[] = {
      {65280, U"0xFF00"}, {255, U"255"},  {256, U"0x100"}, {100, U"100"},
      {-5, U"-5"},        {0, U"0"},      {INT64_MIN, U"-9223372036854775808"},
      {4096, U"0x1000"},
  };
  for (const auto &[value, text] : rows) {
    Sorvath::LString out;
    Sorvath::FormatIntegerExpression(out, value);
    EXPECT_EQ(out.Text(), text) << value;
  }
  const uint16_t word = 65280;
  std::memcpy(m_buffer->data(), &word, 2);
  EXPECT_EQ(Text(P(PointerOver(LType::typeUint16))), U"0xFF00");
  // Two, not one: every bit pattern but zero has to read as true, and this one is not the usual
  // true.
  m_buffer->data()[0] = 2;
  EXPECT_EQ(Text(P(PointerOver(LType::typeBoolean))), U"true");
  const uint64_t big = 1ull << 63;
  std::memcpy(m_buffer->data(), &big, 8);
  // The text goes through a signed 64-bit integer, so 2^63 appears as the least negative value.
  EXPECT_EQ(Text(P(PointerOver(LType::typeUint64))), U"-9223372036854775808");
  EXPECT_EQ(Text(P(PointerOver(LType::typeInt32, 14))), U"null");  // 4 bytes do not fit
  // Has a class but was given no buffer: it reads as null and yields no integer.
  LPointerObj nowhere(PointerTo(LType::typeInt32)->Get());
  EXPECT_EQ(Text(&nowhere), U"null");
  int64_t v = 0;
  EXPECT_FALSE(nowhere.AsInteger(v));
}

TEST_F(SorvathPointer, ValuesConvertIntoTheMemoryTheyAreStoredIn) {
  LObjPtr ptr = PointerOver(LType::typeUint8, 0, 8);
  LObjPtr three = LObjPtr::Adopt(new Sorvath::LIntegerObj(s_integer.Get(), 300));
  // The object holds 300, which is cut to the byte it goes into: 300 - 256 = 44.
  EXPECT_TRUE(P(ptr)->StoreValueAs(0, LType(LType::typeUint8), ObjectValue(three.Get())));
  EXPECT_EQ(m_buffer->data()[0], 44);
  // A null object is stored as zero; it is neither refused nor skipped.
  EXPECT_TRUE(P(ptr)->StoreValueAs(0, LType(LType::typeUint8), ObjectValue(nullptr)));
  EXPECT_EQ(m_buffer->data()[0], 0);
  LValue d;
  d.m_type = LType(LType::typeDouble);
  d.SetDouble(-2.9);
  // The double is cut towards zero before it is stored, so -2.9 gives -2, not -3.
  EXPECT_TRUE(P(ptr)->StoreValueAs(1, LType(LType::typeInt8), d));
  EXPECT_EQ(static_cast<int8_t>(m_buffer->data()[1]), -2);
  EXPECT_TRUE(P(ptr)->StoreValueAs(4, LType(LType::typeFloat), d));
  float f = 0;
  std::memcpy(&f, m_buffer->data() + 4, 4);
  EXPECT_FLOAT_EQ(f, -2.9f);
  // Four bytes at offset 6 would end at 10, past the window's 8, although the buffer has room for
  // them.
  EXPECT_FALSE(P(ptr)->StoreValueAs(6, LType(LType::typeInt32), d));  // past the window
  EXPECT_FALSE(P(ptr)->StoreValueAs(0, LType(LType::typeBoolean), d));
  EXPECT_FALSE(P(ptr)->StoreValueAs(0, LType(LType::typeObject), d));

  // An array stores its elements one after another; a null element leaves its place.
  std::memset(m_buffer->data(), 0xEE, 16);
  Sorvath::LArrayObj array(s_array.Get());
  array.Add(LObjPtr::Adopt(new Sorvath::LIntegerObj(s_integer.Get(), 1)).Get(), nullptr);
  array.Add(nullptr, nullptr);
  array.Add(LObjPtr::Adopt(new Sorvath::LDoubleObj(s_double.Get(), 3.7)).Get(), nullptr);
  LObjPtr whole = PointerOver(LType::typeInt16);
  // Elements go 2 bytes apart: 1 at byte 0, nothing at byte 2, and 3.7 cut to 3 at byte 4.
  EXPECT_TRUE(P(whole)->StoreValueAs(0, LType(LType::typeInt16), ObjectValue(&array)));
  int16_t shorts[3];
  std::memcpy(shorts, m_buffer->data(), 6);
  EXPECT_EQ(shorts[0], 1);
  EXPECT_EQ(static_cast<uint16_t>(shorts[1]), 0xEEEE);
  EXPECT_EQ(shorts[2], 3);
  array.Add(&array, nullptr);  // holding itself: refused, not walked for ever
  EXPECT_FALSE(P(whole)->StoreValueAs(0, LType(LType::typeInt16), ObjectValue(&array)));
  // Removes the array's reference to itself before the local array is destroyed.
  array.RemoveAll();
}

TEST_F(SorvathPointer, StructuresAndDataArraysAreStoredAndWrittenByMember) {
  PointStructure structure;
  sorvath_test::FakeClass &toPoint = structure.toPoint;
  s_pointerClasses.push_back(&toPoint);

  Sorvath::LMapObj members(nullptr);
  // SetElementAs takes over the new object's reference and returns an object for the caller to
  // release, which Adopt does at once.
  LObjPtr::Adopt(members.SetElementAs(U"b", new Sorvath::LDoubleObj(s_double.Get(), 2.5)));
  LObjPtr::Adopt(members.SetElementAs(U"a", new Sorvath::LIntegerObj(s_integer.Get(), 7)));
  auto *raw = new LPointerObj(toPoint.Get());
  LObjPtr ptr = LObjPtr::Adopt(raw);
  raw->SetPointer(m_buffer, 0, 16);
  EXPECT_TRUE(raw->StoreValueAs(0, toPoint.elementType, ObjectValue(&members)));
  // Members come out in the order of the layout, not in the order they were put into the map,
  // where b came first.
  EXPECT_EQ(Text(raw), U"{ a: 7, b: 2.5 }");
  EXPECT_EQ(Text(raw, 1), U"{\"a\":7,\"b\":2.5}");
  LObjPtr::Adopt(members.SetElementAs(U"zz", new Sorvath::LIntegerObj(s_integer.Get(), 1)));
  LObjPtr::Adopt(members.SetElementAs(U"a", new Sorvath::LIntegerObj(s_integer.Get(), 8)));
  // The layout has no zz, so the store as a whole reports failure, yet the new value of a has been
  // written.
  EXPECT_FALSE(raw->StoreValueAs(0, toPoint.elementType, ObjectValue(&members)));
  EXPECT_EQ(Text(raw), U"{ a: 8, b: 2.5 }");  // the others are stored all the same

  sorvath_test::FakeClass ints3{LType::typeDataArray, &s_object};
  ints3.elementType = LType(LType::typeInt32);
  ints3.firstDimension = 3;
  sorvath_test::FakeClass toInts3{LType::typePointer, &s_object};
  toInts3.elementType = LType(LType::typeObject, 0, ints3.Get());
  const int32_t values[3] = {1, 2, 65280};
  std::memcpy(m_buffer->data(), values, 12);
  LPointerObj array(toInts3.Get());
  array.SetPointer(m_buffer, 0, 16);
  EXPECT_EQ(Text(&array), U"[ 1, 2, 0xFF00 ]");
  // Flag 1 gives the compact form: no spaces, and braces around a data array where the plain form
  // has brackets.
  EXPECT_EQ(Text(&array, 1), U"{1,2,0xFF00}");
  // The printed length is bounded by the buffer: 16 bytes hold four ints, and the first element
  // that does not fit prints as null and ends the list.
  ints3.firstDimension = uint64_t{1} << 40;  // far past the buffer: stops at its end
  std::memset(m_buffer->data() + 12, 0, 4);
  EXPECT_EQ(Text(&array), U"[ 1, 2, 0xFF00, 0, null ]");
}

TEST_F(SorvathPointer, CopiesCastsAndClonesShareTheBuffer) {
  for (int i = 0; i < 16; ++i) m_buffer->data()[i] = static_cast<uint8_t>(i);
  LObjPtr to = PointerOver(LType::typeUint8, 2, 6);
  LObjPtr from = PointerOver(LType::typeUint8, 0);
  // A count of zero succeeds and copies nothing, while a negative one is refused rather than taken
  // as a huge unsigned size.
  EXPECT_TRUE(LPointerObj::CopyBytes(*P(to), *P(from), 0));
  EXPECT_FALSE(LPointerObj::CopyBytes(*P(to), *P(from), -1));
  EXPECT_FALSE(LPointerObj::CopyBytes(*P(to), *P(from), 7));  // past the destination's window
  EXPECT_TRUE(LPointerObj::CopyBytes(*P(to), *P(from), 6));   // overlapping
  // Bytes 0 to 5 went to 2 to 7 as they were before the copy. Copying upwards byte by byte would
  // have reread its own output and repeated 0, 1.
  const uint8_t expected[8] = {0, 1, 0, 1, 2, 3, 4, 5};
  EXPECT_EQ(std::memcmp(m_buffer->data(), expected, 8), 0);

  LObjPtr cast = LObjPtr::Adopt(P(to)->CastClassTo(PointerTo(LType::typeInt16)->Get()));
  ASSERT_NE(cast.Get(), nullptr);
  EXPECT_NE(cast.Get(), to.Get());
  // The cast makes a new pointer of the other class over the same window, bytes 2 to 8.
  EXPECT_EQ(P(cast)->m_iLower, 2u);
  EXPECT_EQ(P(cast)->m_iUpper, 8u);
  // The copy left 0 and 1 in bytes 2 and 3, which make 0x0100 with the low byte first.
  EXPECT_EQ(P(cast)->LoadIntegerAt(0, LType::typeInt16), 0x0100);
  EXPECT_EQ(P(to)->CastClassTo(s_string.Get()), nullptr);
  // A pointer is its own buffer pointer, returned with a reference added for the caller, which the
  // temporary releases.
  EXPECT_EQ(LObjPtr::Adopt(P(to)->GetBufferPointer()).Get(), to.Get());
  int64_t v = 0;
  EXPECT_TRUE(P(to)->AsInteger(v));
  EXPECT_EQ(v, 0);
}

}  // namespace

namespace {

TEST_F(SorvathPointer, SetIntegerStoresThroughAPointerOrIntoAnInteger) {
  // Zeroed so that the check of byte 14 below can tell a refused store from a partial one.
  std::memset(m_buffer->data(), 0, 16);
  LObjPtr inside = PointerOver(LType::typeInt32, 4);
  LValue target = ObjectValue(inside.Get());
  EXPECT_TRUE(target.SetInteger(-7));
  int32_t stored = 0;
  std::memcpy(&stored, m_buffer->data() + 4, 4);
  EXPECT_EQ(stored, -7);

  LObjPtr nearEnd = PointerOver(LType::typeInt32, 14);  // 2 bytes left: no room for an int
  LValue outside = ObjectValue(nearEnd.Get());
  EXPECT_FALSE(outside.SetInteger(5));
  // The refused store wrote nothing, not even the bytes that would have fitted.
  EXPECT_EQ(m_buffer->data()[14], 0);

  LObjPtr number = LObjPtr::Adopt(new Sorvath::LIntegerObj(s_integer.Get(), 1));
  LValue boxed = ObjectValue(number.Get());
  EXPECT_TRUE(boxed.SetInteger(42));
  // The value refers to the integer object rather than copying it, so the change is seen through
  // the original pointer.
  EXPECT_EQ(static_cast<Sorvath::LIntegerObj *>(number.Get())->m_value, 42);

  LObjPtr map = LObjPtr::Adopt(new Sorvath::LMapObj(nullptr));
  LValue other = ObjectValue(map.Get());
  EXPECT_FALSE(other.SetInteger(1));
  EXPECT_TRUE(s_raised.empty());
}

}  // namespace

namespace {

TEST_F(SorvathPointer, LoadFromPointerReadsTheTargetOnlyInsideTheWindow) {
  const int32_t values[4] = {10, -20, 30, 40};
  std::memcpy(m_buffer->data(), values, 16);
  LObjPtr inside = PointerOver(LType::typeInt32, 4);
  // The element type of the pointer's class decides what is read: int32 at byte 4, which is -20.
  LValue read = ObjectValue(inside.Get()).LoadFromPointer();
  EXPECT_EQ(read.m_type.m_type, LType::typeInt32);
  EXPECT_EQ(read.GetInt(), -20);

  const double half = 0.5;
  std::memcpy(m_buffer->data() + 8, &half, 8);
  // The temporary pointer object ends with this statement; the result is a plain double and does
  // not depend on it.
  LValue real = ObjectValue(PointerOver(LType::typeDouble, 8).Get()).LoadFromPointer();
  EXPECT_EQ(real.m_type.m_type, LType::typeDouble);
  EXPECT_DOUBLE_EQ(real.GetDouble(), 0.5);

  LObjPtr nearEnd = PointerOver(LType::typeInt32, 14);  // 2 bytes before the end: no read
  LValue same = ObjectValue(nearEnd.Get()).LoadFromPointer();
  // When the target does not fit, the same pointer object comes back as the value, so a caller
  // must check the type before taking a number from it.
  EXPECT_EQ(same.m_pObject.Get(), nearEnd.Get());
  EXPECT_TRUE(s_raised.empty());

  LObjPtr number = LObjPtr::Adopt(new Sorvath::LIntegerObj(s_integer.Get(), 9));
  LValue unboxed = ObjectValue(number.Get()).LoadFromPointer();
  // An integer object is unboxed: the result is a plain int64 and holds no object.
  EXPECT_EQ(unboxed.m_type.m_type, LType::typeInt64);
  EXPECT_EQ(unboxed.GetInt(), 9);
  EXPECT_FALSE(unboxed.m_pObject);
}

}  // namespace

namespace {

// For integer kinds only: the word is set as an integer, so doubles in these tests are set with
// SetDouble instead.
LValue Primitive(int kind, int64_t word) {
  LValue v;
  v.m_type = LType(kind);
  v.SetInt(word);
  return v;
}

std::u32string TextOf(Sorvath::LStringObj &string) { return string.CopyText().Text(); }

// A value designating a place takes a store through a pointer or into an object that can
// change; a plain String is immutable (shared between holders) and refuses.
TEST_F(SorvathPointer, SetValueStoresIntoThePlaceTheValueDesignates) {
  std::memset(m_buffer->data(), 0, 16);
  LObjPtr inside = PointerOver(LType::typeInt32, 4);
  LValue target = ObjectValue(inside.Get());
  EXPECT_TRUE(target.SetValue(Primitive(LType::typeInt64, -9)));
  int32_t stored = 0;
  std::memcpy(&stored, m_buffer->data() + 4, 4);
  EXPECT_EQ(stored, -9);
  // The type says pointer but the object is null, so there is no place to store into.
  EXPECT_FALSE(LValue(LType(LType::typeObject, 0, PointerTo(LType::typeInt32)->Get()), nullptr)
                   .SetValue(Primitive(LType::typeInt64, 1)));
  LValue primitive = Primitive(LType::typeInt32, 5);
  // A primitive value is not a place: the store is refused and its own number stays 5.
  EXPECT_FALSE(primitive.SetValue(Primitive(LType::typeInt64, 1)));
  EXPECT_EQ(primitive.GetInt(), 5);

  LObjPtr integer = LObjPtr::Adopt(new Sorvath::LIntegerObj(s_integer.Get(), 1));
  LValue real;
  real.m_type = LType(LType::typeDouble);
  real.SetDouble(2.9);
  // The temporary value still changes the integer, as both refer to the same object; 2.9 is cut to
  // 2.
  EXPECT_TRUE(ObjectValue(integer.Get()).SetValue(real));
  EXPECT_EQ(static_cast<Sorvath::LIntegerObj *>(integer.Get())->m_value, 2);
  LObjPtr dbl = LObjPtr::Adopt(new Sorvath::LDoubleObj(s_double.Get(), 0.5));
  EXPECT_TRUE(ObjectValue(dbl.Get()).SetValue(Primitive(LType::typeInt64, 3)));
  EXPECT_DOUBLE_EQ(static_cast<Sorvath::LDoubleObj *>(dbl.Get())->m_value, 3.0);

  // Both string objects have the same class here, so the accepted and the refused store differ by
  // the kind of object, not by its class.
  Sorvath::LStringBufObj buffer(s_string.Get(), U"old");
  EXPECT_TRUE(ObjectValue(&buffer).SetValue(Primitive(LType::typeInt64, 42)));
  EXPECT_EQ(TextOf(buffer), U"42");
  Sorvath::LStringObj fixed(s_string.Get(), U"fixed");
  EXPECT_FALSE(ObjectValue(&fixed).SetValue(Primitive(LType::typeInt64, 42)));
  EXPECT_EQ(TextOf(fixed), U"fixed");

  Sorvath::LArrayObj from(s_array.Get());
  from.Add(LObjPtr::Adopt(new Sorvath::LIntegerObj(s_integer.Get(), 4)).Get(), nullptr);
  from.Add(LObjPtr::Adopt(new Sorvath::LIntegerObj(s_integer.Get(), 5)).Get(), nullptr);
  Sorvath::LArrayObj to(s_array.Get());
  EXPECT_TRUE(ObjectValue(&to).SetValue(ObjectValue(&from)));
  EXPECT_EQ(to.GetElementCount(), 2u);
  Sorvath::LMapObj map(nullptr);
  EXPECT_FALSE(ObjectValue(&map).SetValue(Primitive(LType::typeInt64, 1)));
  from.RemoveAll();
  to.RemoveAll();
  EXPECT_TRUE(s_raised.empty());
}

// Elements and members: through a pointer a new pointer over the part (read when asked for the
// value, kept when it lies outside the buffer), through an object its element or member.
TEST_F(SorvathPointer, ElementsAndMembersAreReachedThroughPointersAndObjects) {
  const int32_t values[4] = {10, 20, 30, 40};
  std::memcpy(m_buffer->data(), values, 16);
  LValue ints = ObjectValue(PointerOver(LType::typeInt32).Get());
  LValue third = ints.GetElementAt(3, false);
  EXPECT_EQ(third.m_type.m_type, LType::typeInt32);
  // The index counts elements: 3 times 4 bytes is byte 12. With false the element is read; with
  // true, as below, a pointer to it is returned.
  EXPECT_EQ(third.GetInt(), 40);
  LValue at = ints.GetElementAt(3, true);
  auto *pointer = dynamic_cast<LPointerObj *>(at.m_pObject.Get());
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->m_iPos, 12u);
  EXPECT_EQ(pointer->m_iUpper, 16u);
  LValue past = ints.GetElementAt(4, false);  // past the buffer: the pointer, not a read
  ASSERT_NE(dynamic_cast<LPointerObj *>(past.m_pObject.Get()), nullptr);
  // Index 4 lands at byte 16, the very end of the buffer, so no int can be read and the pointer
  // itself is the result.
  EXPECT_EQ(static_cast<LPointerObj *>(past.m_pObject.Get())->m_iPos, 16u);

  // Through a pointer to an int[2] an index steps by one int and the range spans the array.
  sorvath_test::FakeClass ints2{LType::typeDataArray, &s_object};
  ints2.elementType = LType(LType::typeInt32);
  ints2.firstDimension = 2;
  sorvath_test::FakeClass toInts2{LType::typePointer, &s_object};
  toInts2.elementType = LType(LType::typeObject, 0, ints2.Get());
  LObjPtr rows = LObjPtr::Adopt(new LPointerObj(toInts2.Get()));
  P(rows)->SetPointer(m_buffer, 0, UINT64_MAX);
  const LValue inRow = ObjectValue(rows.Get()).GetElementAt(1, false);
  EXPECT_EQ(inRow.m_type.m_type, LType::typeInt32);
  // Index 1 steps over one int of 4 bytes and gives 20; a step over a whole int[2] would have
  // given 30.
  EXPECT_EQ(inRow.GetInt(), 20);
  const LValue inRowAt = ObjectValue(rows.Get()).GetElementAt(1, true);
  ASSERT_NE(dynamic_cast<LPointerObj *>(inRowAt.m_pObject.Get()), nullptr);
  EXPECT_EQ(static_cast<LPointerObj *>(inRowAt.m_pObject.Get())->m_iPos, 4u);
  EXPECT_EQ(static_cast<LPointerObj *>(inRowAt.m_pObject.Get())->m_iUpper, 12u) << "4 + the array's 8, not 4 + 4";
  // Three lookups with nothing to find: an index into a plain number, a member of a null object,
  // and a member of a pointer to ints. Each gives a null object value with no class.
  for (const LValue &empty : {Primitive(LType::typeInt32, 1).GetElementAt(0, false),
                              LValue(LType(LType::typeObject), nullptr).GetMemberAs(U"a", false),
                              ints.GetMemberAs(U"a", false)}) {
    EXPECT_EQ(empty.m_type.m_type, LType::typeObject);
    EXPECT_EQ(empty.m_type.m_pClass, nullptr);
    EXPECT_FALSE(empty.m_pObject);
  }

  // A structure's members by its layout.
  PointStructure point;
  sorvath_test::FakeClass &toPoint = point.toPoint;
  const double half = 2.5;
  // Overwrites the ints 30 and 40 with the member b, which the layout puts at byte 8.
  std::memcpy(m_buffer->data() + 8, &half, 8);
  LObjPtr raw = LObjPtr::Adopt(new LPointerObj(toPoint.Get()));
  P(raw)->SetPointer(m_buffer, 0, 16);
  LValue structure = ObjectValue(raw.Get());
  EXPECT_DOUBLE_EQ(structure.GetMemberAs(U"b", false).GetDouble(), 2.5);
  LValue a = structure.GetMemberAs(U"a", true);
  ASSERT_NE(dynamic_cast<LPointerObj *>(a.m_pObject.Get()), nullptr);
  // The pointer to a member covers that member alone: a ends at byte 4, so it gives no access to
  // b.
  EXPECT_EQ(static_cast<LPointerObj *>(a.m_pObject.Get())->m_iUpper, 4u);
  EXPECT_FALSE(structure.GetMemberAs(U"zz", false).m_pObject);

  // An object's named element; a pointer held there is copied, not shared.
  Sorvath::LMapObj members(nullptr);
  LObjPtr::Adopt(members.SetElementAs(U"n", new Sorvath::LIntegerObj(s_integer.Get(), 7)));
  LValue map = ObjectValue(&members);
  EXPECT_EQ(map.GetMemberAs(U"n", false).AsInteger(0), 7);
  sorvath_test::FakeClass pointerMap{LType::typeMap, &s_object, PointerTo(LType::typeInt32)};
  Sorvath::LMapObj pointers(pointerMap.Get());
  LObjPtr held = PointerOver(LType::typeInt32, 8);
  // SetElementAs takes over one reference, so another is added for held to keep.
  held->AddRef();
  LObjPtr::Adopt(pointers.SetElementAs(U"p", held.Get()));
  LValue copied = ObjectValue(&pointers).GetMemberAs(U"p", false);
  ASSERT_NE(dynamic_cast<LPointerObj *>(copied.m_pObject.Get()), nullptr);
  // The copy has its own position over the same buffer, so moving it leaves the pointer in the map
  // where it was.
  EXPECT_NE(copied.m_pObject.Get(), held.Get());
  EXPECT_EQ(static_cast<LPointerObj *>(copied.m_pObject.Get())->m_iPos, 8u);
  EXPECT_FALSE(map.GetMemberAs(U"missing", false).m_pObject);
  // The misses above, past the buffer or for an unknown name, showed up in the results only and
  // raised nothing.
  EXPECT_TRUE(s_raised.empty());
}

}  // namespace
