#include "base/bsl_file_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_wide_string.h"

namespace {
std::vector<std::uint8_t> Content(EMemoryFile& f) {
  return std::vector<std::uint8_t>(f.GetData(), f.GetData() + f.GetLength());
}

// Accepts at most `room` bytes in all.
class ShortFile : public EMemoryFile {
 public:
  explicit ShortFile(std::uint64_t room) : room_(room) { SetBufferLength(0); }
  std::uint64_t Write(const void* data, std::uint64_t count) override {
    const std::uint64_t n = count < room_ ? count : room_;
    room_ -= n;
    return n == 0 ? 0 : EMemoryFile::Write(data, n);
  }

 private:
  std::uint64_t room_;
};
}  // namespace

TEST(BSLFileObject, WriteWideStringAsUTF16) {
  EMemoryFile f;
  f.SetBufferLength(0);
  const wchar_t text[] = {L'A', 0x3042, 0x1F600, 0};
  EXPECT_TRUE(f.WriteWideString(EWideString(text)));
  EXPECT_EQ(Content(f), (std::vector<std::uint8_t>{4, 0, 0, 0, 0x41, 0, 0x42, 0x30, 0x3D, 0xD8,
                                                   0x00, 0xDE}));
  EMemoryFile empty;
  empty.SetBufferLength(0);
  EXPECT_TRUE(empty.WriteWideString(EWideString()));
  EXPECT_EQ(Content(empty), (std::vector<std::uint8_t>{0, 0, 0, 0}));

  EMemoryFile bad;
  bad.SetBufferLength(0);
  const wchar_t beyond[] = {L'A', 0x110000, 0};
  EXPECT_FALSE(bad.WriteWideString(EWideString(beyond)));
  EXPECT_EQ(bad.GetLength(), 0u);

  ShortFile shortFile(6);
  EXPECT_FALSE(shortFile.WriteWideString(EWideString(L"abc")));

  // Lengths around the writer's local buffer, every character a surrogate pair (the most
  // bytes a character can take).
  for (const std::uint32_t n : {63u, 64u, 65u, 300u}) {
    const std::wstring pairs(n, static_cast<wchar_t>(0x1F600));
    EMemoryFile out;
    out.SetBufferLength(0);
    ASSERT_TRUE(out.WriteWideString(EWideString(pairs.c_str()))) << n;
    std::vector<std::uint8_t> expected = {static_cast<std::uint8_t>(2 * n), static_cast<std::uint8_t>((2 * n) >> 8), 0, 0};
    for (std::uint32_t i = 0; i < n; ++i) expected.insert(expected.end(), {0x3D, 0xD8, 0x00, 0xDE});
    EXPECT_EQ(Content(out), expected) << n;
  }

  // Plain text around the local buffer, and a pair after plain text: the plain units already
  // written must give way to the pair's place, and a bad code point at the end still fails.
  struct Row {
    std::wstring text;
    std::vector<std::uint8_t> tail;  // the last units expected
  };
  const Row rows[] = {{std::wstring(64, L'x'), {'x', 0}},
                      {std::wstring(65, L'y'), {'y', 0}},
                      {std::wstring(70, L'z') + static_cast<wchar_t>(0x1F600) + L"!", {0x3D, 0xD8, 0x00, 0xDE, '!', 0}}};
  for (const Row& row : rows) {
    EMemoryFile out;
    out.SetBufferLength(0);
    ASSERT_TRUE(out.WriteWideChars(row.text.data(), static_cast<std::uint32_t>(row.text.size())));
    const std::vector<std::uint8_t> bytes = Content(out);
    std::uint32_t units = 0;
    for (const wchar_t c : row.text) units += static_cast<std::uint32_t>(c) >= 0x10000 ? 2 : 1;
    ASSERT_EQ(bytes.size(), 4 + 2 * std::size_t{units});
    EXPECT_EQ(bytes[0] | bytes[1] << 8, static_cast<int>(units));
    EXPECT_TRUE(std::equal(row.tail.begin(), row.tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(row.tail.size())));
  }
  EMemoryFile late;
  late.SetBufferLength(0);
  const std::wstring lateBad = std::wstring(80, L'a') + static_cast<wchar_t>(0x110000);
  EXPECT_FALSE(late.WriteWideChars(lateBad.data(), static_cast<std::uint32_t>(lateBad.size())));
  EXPECT_EQ(late.GetLength(), 0u);
}

TEST(BSLFileObject, BaseSlots) {
  EMemoryFile f;
  BSLFileObject& base = f;
  f.SetBufferLength(0);
  f.Write("abc", 3);
  EXPECT_EQ(base.GetLargeLength(), 3u);
  EXPECT_EQ(base.LargeSeek(1, BSLFileObject::kSeekBegin), 1u);
  EXPECT_EQ(base.GetLargePosition(), 1u);
  EXPECT_EQ(base.OpenFile(L"other", BSLFileObject::kOpenRead), nullptr);
  EXPECT_TRUE(f.IsKindOfName("BSLFileObject"));
  base.Lock();
  base.Lock();  // recursive
  base.Unlock();
  base.Unlock();
}
