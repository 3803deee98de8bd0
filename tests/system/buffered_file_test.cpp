// Buffered files over a recording inner file, and the standard streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "system/file/s_buffered_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/file/standard_streams.h"
#include "system/string/text_encoding.h"
#include "text_test_support.h"

using SSystem::SBufferedFile;
using ruxal_test::U8;

namespace {

// A memory file that records the size of every write and can be told to refuse bytes.
class RecordingFile : public SSystem::SSmartBuffer {
 public:
  // The size asked for is recorded even when the bytes are refused. The limit is a budget that
  // runs down over calls: with 10 left, a write of 100 is logged as 100, stores 10, and later
  // writes store nothing.
  uint64_t Write(const void *buffer, uint64_t count) override {
    writes.push_back(count);
    const uint64_t n = std::min(count, accept);
    accept -= n;
    return n == 0 ? 0 : SSmartBuffer::Write(buffer, n);
  }
  uint64_t Read(void *buffer, uint64_t count) override {
    ++reads;
    return SSmartBuffer::Read(buffer, count);
  }
  // Reads through the base class so that the read counter stays put, and restores the position so
  // that looking does not disturb a test in progress.
  std::string Contents() {
    const uint64_t keep = GetPosition();
    Seek(0, SSystem::SeekBegin);
    std::string out(GetLength(), '\0');
    SSmartBuffer::Read(out.data(), out.size());
    Seek(static_cast<int64_t>(keep), SSystem::SeekBegin);
    return out;
  }
  std::vector<uint64_t> writes;
  // Bytes still taken before writes fall short; the default is practically no limit.
  uint64_t accept = UINT64_MAX;
  int reads = 0;
};

// Fills through the base class, so preparing the content neither uses up the budget nor shows in
// the record. The file is rewound, and the caller or the buffered file given ownership must delete
// it.
RecordingFile *Filled(const std::string &bytes) {
  auto *file = new RecordingFile;
  file->SSmartBuffer::Write(bytes.data(), bytes.size());
  file->Seek(0, SSystem::SeekBegin);
  file->writes.clear();
  return file;
}

}  // namespace

TEST(BufferedFile, SmallWritesGatherIntoFullBlocks) {
  auto *inner = new RecordingFile;
  SBufferedFile file(nullptr, inner, true);
  const std::string a(100, 'a'), b(200, 'b');
  EXPECT_EQ(file.Write(a.data(), 100), 100u);
  EXPECT_EQ(file.Write(b.data(), 200), 200u);
  // The first 100 bytes wait; the second write adds 156 of its 200 to fill the 256-byte block, and
  // 44 stay pending.
  EXPECT_EQ(inner->writes, std::vector<uint64_t>{256});
  EXPECT_EQ(file.GetBufferedCount(), 44u);
  EXPECT_EQ(file.GetPosition(), 300u);
  EXPECT_EQ(file.Flush(), 0);
  EXPECT_EQ(inner->Contents(), a + b);
  // 256 bytes from idle go straight through; 255 stay pending.
  const std::string c(256, 'c');
  file.Write(c.data(), 256);
  // The flush wrote the 44 left over, so a last entry of 256 can only be this write.
  EXPECT_EQ(inner->writes.back(), 256u);
  file.Write(c.data(), 255);
  EXPECT_EQ(file.GetBufferedCount(), 255u);
}

TEST(BufferedFile, LengthAndPositionCountPendingBytes) {
  RecordingFile *inner = Filled(std::string(100, 'x'));
  SBufferedFile file(nullptr, inner, true);
  file.Seek(0, SSystem::SeekEnd);
  file.Write("0123456789", 10);
  // The inner file still has 100 bytes; the other ten exist only in the buffer, yet callers must
  // see one consistent file.
  EXPECT_EQ(file.GetLength(), 110u);
  EXPECT_EQ(file.GetPosition(), 110u);
  EXPECT_TRUE(inner->writes.empty());
}

TEST(BufferedFile, ReadThenWriteLandsAtTheLogicalPosition) {
  RecordingFile *inner = Filled("abcdefghij");
  SBufferedFile file(nullptr, inner, true);
  char two[2];
  EXPECT_EQ(file.Read(two, 2), 2u);
  EXPECT_EQ(file.GetPosition(), 2u);
  // Reading two bytes may have moved the inner file further ahead. The write has to go to offset
  // 2, where the caller believes it is, and not to where the inner file stands.
  file.Write("XY", 2);
  file.Flush();
  EXPECT_EQ(inner->Contents(), "abXYefghij");
}

TEST(BufferedFile, EndOfFileByteMattersOnlyInTextMode) {
  // The literal is split because c and d are hex digits and would otherwise become part of the
  // escape.
  const std::string data = std::string("ab\x1A") + "cd";
  SBufferedFile binary(nullptr, Filled(data), true);
  char out[8] = {};
  EXPECT_EQ(binary.Read(out, 8), 5u);
  SBufferedFile text(nullptr, Filled(data), true);
  text.SetTextMode(true);
  // In text mode a read stops just after the 0x1A byte and includes it. That is not a lasting end:
  // the next read goes on with the two bytes behind it.
  EXPECT_EQ(text.Read(out, 8), 3u);
  EXPECT_EQ(text.Read(out, 8), 2u);
  EXPECT_EQ(std::string(out, 2), "cd");
}

TEST(BufferedFile, FailedFlushIsReported) {
  auto *inner = new RecordingFile;
  inner->accept = 10;
  SBufferedFile file(nullptr, inner, true);
  const std::string a(100, 'a');
  EXPECT_EQ(file.Write(a.data(), 100), 100u);  // still pending
  // Ten of the hundred bytes fit the budget, so the flush fails although part of the data arrived.
  EXPECT_EQ(file.Flush(), 1);
  EXPECT_TRUE(file.HasWriteError());
  EXPECT_EQ(inner->Contents(), std::string(10, 'a'));
  // A write whose block cannot be written reports only what arrived.
  auto *full = new RecordingFile;
  full->accept = 0;
  SBufferedFile refused(nullptr, full, true);
  const std::string b(300, 'b');
  EXPECT_EQ(refused.Write(b.data(), 100), 100u);
  // Its first 156 bytes went down with the block, and the call stops there.
  EXPECT_EQ(refused.Write(b.data(), 200), 0u);
  EXPECT_TRUE(refused.HasWriteError());
  // The error flag does not block later writes: a small one is again accepted as pending.
  EXPECT_EQ(refused.Write(b.data(), 10), 10u);
  EXPECT_EQ(refused.SetEndOfFile(), 1);  // the pending bytes cannot be written
}

TEST(BufferedFile, TextIsLineBufferedAndReportsFailures) {
  auto *inner = new RecordingFile;
  SBufferedFile file(nullptr, inner, true);
  // The count is in encoded bytes, not characters. The next text has two characters and counts
  // four, as the kana takes three bytes in UTF-8.
  EXPECT_EQ(file.WriteText(L"abc"), 3u);
  EXPECT_TRUE(inner->writes.empty());
  EXPECT_EQ(file.WriteText(L"\u3042\n"), 4u);
  EXPECT_EQ(inner->Contents(), "abc\xE3\x81\x82\n");
  // A carriage return alone ends a line as well (progress lines that rewrite themselves).
  EXPECT_EQ(file.WriteText(L"50%\r"), 4u);
  EXPECT_EQ(inner->Contents(), "abc\xE3\x81\x82\n50%\r");
  // Integers carry no line end and wait in the buffer until the newline of the formatted text
  // sends all of it down, hence the run -12340 followed by 5|x.
  file.WriteInteger(-1234).WriteInteger(0);
  file.WriteFormat(L" %d|%s\n", 5, L"x");
  EXPECT_EQ(inner->Contents(), "abc\xE3\x81\x82\n50%\r-12340 5|x\n");
  EXPECT_EQ(file.WriteFormat(nullptr), 0u);
  inner->accept = 2;
  // Only l and i fit the remaining budget, and the line end forces the write, so the shortfall
  // shows in this very call.
  EXPECT_EQ(file.WriteText(L"line\n"), 2u);
  EXPECT_TRUE(file.HasWriteError());
}

TEST(BufferedFile, Utf16TextHasOneByteOrderMark) {
  auto *inner = new RecordingFile;
  SBufferedFile file(nullptr, inner, true);
  file.SetTextEncoding(SSystem::kEncodingUTF16);
  file.WriteText(L"a\n");
  file.WriteText(L"b\n");
  // The mark comes before the first text only. The length is given because of the embedded zeros:
  // two bytes of mark and four units of two bytes make ten.
  EXPECT_EQ(inner->Contents(), std::string("\xFF\xFE" "a\0\n\0b\0\n\0", 10));
}

TEST(BufferedFile, ReadLineKeepsTerminatorsAndJoinsLongLines) {
  // Longer than the 256-byte block, so the line has to be put together from several fills.
  const std::string long_line(600, 'z');
  SBufferedFile file(nullptr, Filled("first\r\nsecond\n" + long_line + "\nlast"), true);
  SSystem::SString line;
  EXPECT_NE(file.ReadLine(line), 0);
  EXPECT_EQ(U8(line), "first\r\n");
  EXPECT_NE(file.ReadLine(line), 0);
  EXPECT_EQ(U8(line), "second\n");
  EXPECT_NE(file.ReadLine(line), 0);
  EXPECT_EQ(U8(line), long_line + "\n");
  // A last line without a terminator still counts as a line; the zero result comes on the
  // following call, which also empties the string.
  EXPECT_NE(file.ReadLine(line), 0);
  EXPECT_EQ(U8(line), "last");
  EXPECT_EQ(file.ReadLine(line), 0);
  EXPECT_EQ(line.GetLength(), 0u);
}

TEST(BufferedFile, WithoutAnInnerFileEverythingIsEmpty) {
  SBufferedFile file;
  char byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_EQ(file.Write(&byte, 1), 0u);
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(file.GetPosition(), 0u);
  EXPECT_EQ(file.Seek(5, SSystem::SeekBegin), 0u);
  SSystem::SString line;
  EXPECT_EQ(file.ReadLine(line), 0);
}

TEST(BufferedFile, DuplicateIsUnbufferedAndDestructionFlushes) {
  auto *inner = new RecordingFile;
  {
    // Passing false leaves the inner file with the test, which reads it after the buffered file is
    // gone and deletes it at the end.
    SBufferedFile file(nullptr, inner, false);
    file.Write("pending", 7);
    std::unique_ptr<SSystem::SFileInterface> copy(file.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetClassName(), "SSystem::SSmartFile");
    // Duplicating does not push pending bytes down; they arrive when the buffered file is
    // destroyed.
    EXPECT_EQ(inner->GetLength(), 0u);
  }
  EXPECT_EQ(inner->Contents(), "pending");
  delete inner;
}

class BufferedFileOpen : public ruxal_test::TempFolderTest {};

TEST_F(BufferedFileOpen, OpensAppendsAndRefusesUngrantedWrites) {
  ruxal_test::WriteFileBytes(Path("log.txt"), "old\n");
  SBufferedFile file;
  // With true as the last argument, writing starts behind the existing content, as the result
  // below shows.
  ASSERT_EQ(file.Open(WPath("log.txt").c_str(), SSystem::OpenRead | SSystem::OpenWrite, true), 0);
  file.WriteText(L"new\n");
  file.DetachFile();
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("log.txt")), "old\nnew\n");

  ruxal_test::FakeEnvironment environment;
  // The environment is a process-wide pointer to a local object. It must be cleared before this
  // test returns, so the checks in between are EXPECTs, which do not leave early.
  SSystem::CurrentEnvironment.store(&environment);
  EXPECT_EQ(file.Open(WPath("other.txt").c_str(), SSystem::OpenCreate | SSystem::OpenWrite, false), 1);
  EXPECT_EQ(file.GetInnerFile(), nullptr);
  SSystem::CurrentEnvironment.store(nullptr);
}

TEST(StandardStreams, AttachAndDetachAroundTheEngine) {
  SSystem::OpenStandardStreams();
  EXPECT_NE(SSystem::StandardOutput.GetInnerFile(), nullptr);
  EXPECT_NE(SSystem::StandardInput.GetInnerFile(), nullptr);
  EXPECT_EQ(SSystem::StandardOutput.GetTextEncoding(), SSystem::kEncodingShiftJIS);
  EXPECT_TRUE(SSystem::StandardInput.IsTextMode());
  // The streams are globals, so they are detached again here and later tests do not find them
  // attached.
  SSystem::CloseStandardStreams();
  EXPECT_EQ(SSystem::StandardOutput.GetInnerFile(), nullptr);
  EXPECT_EQ(SSystem::StandardInput.GetInnerFile(), nullptr);
}
