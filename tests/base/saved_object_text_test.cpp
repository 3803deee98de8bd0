/*
 * Checks how texts are stored in and read back from an in-memory file, as a four-byte count
 * followed by 16-bit units. Writer and reader work on the same file, which must be rewound in
 * between. Each carries an error number that the tests read after the calls.
 */
#include "base/saved_object_text.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/e_memory_file.h"

namespace {

// Writes the count low byte first, so 3 becomes 03 00 00 00, and leaves the position behind it for
// the units a test appends.
void PutCount(EMemoryFile& f, std::uint32_t count) {
  const std::uint8_t head[4] = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                static_cast<std::uint8_t>(count >> 16),
                                static_cast<std::uint8_t>(count >> 24)};
  f.Write(head, 4);
}

TEST(SavedObjectTextTest, RoundTripsTextsWithSurrogatePairs) {
  EMemoryFile file;
  file.SetBufferLength(64);
  SavedObjectWriter writer{&file};
  const EWideString a(L"A\u3042\U0001F600");
  writer.WriteText(&a);
  writer.WriteText(nullptr);  // written as the empty text
  ASSERT_EQ(writer.error, 0u);
  // The first text takes a count and four units, since U+1F600 needs a surrogate pair: 4 + 8
  // bytes. The null text adds only its zero count.
  EXPECT_EQ(file.GetLength(), 4u + 8u + 4u);
  file.Seek(0, BSLFileObject::kSeekBegin);
  SavedObjectReader reader{&file};
  EXPECT_EQ(reader.ReadText(), a);
  EXPECT_EQ(reader.ReadText().GetLength(), 0u);
  EXPECT_EQ(reader.error, 0u);
  // Nothing left: a short count read sets error 1, and the error sticks.
  EXPECT_EQ(reader.ReadText().GetLength(), 0u);
  EXPECT_EQ(reader.error, 1u);
}

TEST(SavedObjectTextTest, WriterErrorsStick) {
  EMemoryFile file;
  file.SetBufferLength(64);
  SavedObjectWriter writer{&file};
  const EWideString bad = EWideString::FromChars(L"\x110000", 1);  // above U+10FFFF
  writer.WriteText(&bad);
  EXPECT_EQ(writer.error, 1u);
  const EWideString good(L"ok");
  writer.WriteText(&good);
  // The bad text is refused before its count goes out, and the good one is dropped because the
  // error is still set.
  EXPECT_EQ(file.GetLength(), 0u);
}

TEST(SavedObjectTextTest, RefusesCountsBeyondTheLimitOrTheFile) {
  {
    EMemoryFile file;
    file.SetBufferLength(64);
    PutCount(file, 8388609);
    file.Write("\x41\x00", 2);
    file.Seek(0, BSLFileObject::kSeekBegin);
    SavedObjectReader reader{&file};
    EXPECT_EQ(reader.ReadText().GetLength(), 0u);
    EXPECT_EQ(reader.error, 3u);
    EXPECT_EQ(file.GetPosition(), 4u);  // the units were not read
  }
  {
    EMemoryFile file;
    file.SetBufferLength(64);
    PutCount(file, 3);  // three units promised, two present
    file.Write("\x41\x00\x42\x00", 4);
    file.Seek(0, BSLFileObject::kSeekBegin);
    SavedObjectReader reader{&file};
    EXPECT_EQ(reader.ReadText().GetLength(), 0u);
    EXPECT_EQ(reader.error, 1u);
  }
}

}  // namespace
