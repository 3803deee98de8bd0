// Smart buffer, byte buffer and queue buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "system/file/s_byte_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_queue_buffer.h"
#include "system/file/s_smart_buffer.h"

using SSystem::SByteBuffer;
using SSystem::SMemoryReferenceFile;
using SSystem::SQueueBuffer;
using SSystem::SSmartBuffer;

namespace {

// Byte i is seed + 7 * i modulo 256, so seed 1 gives 1, 8, 15 and so on. As 7 is odd, no value
// repeats within 256 bytes, so data that lands a few bytes off fails the comparison.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// An output stream that accepts a fixed number of bytes in all.
class LimitedSink : public SSystem::SOutputStream {
 public:
  explicit LimitedSink(uint64_t limit) : limit_(limit) {}
  uint64_t Write(const void *buffer, uint64_t count) override {
    // Once the limit is reached the difference is 0, so later writes accept nothing. The
    // subtraction is unsigned and relies on data never being longer than limit_, which holds as
    // long as only Write appends to it.
    const uint64_t n = std::min(count, limit_ - data.size());
    data.append(static_cast<const char *>(buffer), n);
    return n;
  }
  std::string data;

 private:
  uint64_t limit_;
};

// A stream that tells no length, as a pipe or a network body does.
class UnsizedFile : public SMemoryReferenceFile {
 public:
  using SMemoryReferenceFile::SMemoryReferenceFile;
  // Only the length is hidden: Read still delivers the bytes. A loader that took the 0 at its word
  // would load nothing.
  uint64_t GetLength() override { return 0; }
};

}  // namespace

TEST(SmartBuffer, GapBeforeAFarWriteReadsAsZeros) {
  SSmartBuffer buffer;
  const auto data = Pattern(300);
  buffer.Seek(40000, SSystem::SeekBegin);
  EXPECT_EQ(buffer.Write(data.data(), data.size()), 300u);
  EXPECT_EQ(buffer.GetLength(), 40300u);
  buffer.Seek(0, SSystem::SeekBegin);
  // The 0xEE fill proves that Read itself stored the zeros. A Read that skipped the gap but still
  // counted it would leave 0xEE behind.
  std::vector<uint8_t> back(40300, 0xEE);
  EXPECT_EQ(buffer.Read(back.data(), back.size()), 40300u);
  for (size_t i = 0; i < 40000; ++i) ASSERT_EQ(back[i], 0) << i;
  EXPECT_EQ(0, std::memcmp(back.data() + 40000, data.data(), 300));
  // A write of nothing past the end moves the end there too; the gap reads as zeros.
  buffer.Seek(50000, SSystem::SeekBegin);
  EXPECT_EQ(buffer.Write(data.data(), 0), 0u);
  EXPECT_EQ(buffer.GetLength(), 50000u);
  EXPECT_EQ(buffer.GetPosition(), 50000u);
  // Starts at the former end, so the 50000 - 40300 = 9700 bytes read are exactly the gap that the
  // empty write added.
  buffer.Seek(40300, SSystem::SeekBegin);
  std::vector<uint8_t> tail(9700, 0xEE);
  EXPECT_EQ(buffer.Read(tail.data(), tail.size()), 9700u);
  for (size_t i = 0; i < tail.size(); ++i) ASSERT_EQ(tail[i], 0) << i;
  // One inside the length changes nothing.
  buffer.Seek(10, SSystem::SeekBegin);
  EXPECT_EQ(buffer.Write(data.data(), 0), 0u);
  EXPECT_EQ(buffer.GetLength(), 50000u);
}

TEST(SmartBuffer, SeekRulesAndReadsAtTheEnd) {
  SSmartBuffer buffer;
  const auto data = Pattern(100);
  buffer.Write(data.data(), 100);
  // A target before the start is cut to 0, but one past the end is kept: 100 + 10 = 110. Such a
  // seek does not lengthen the buffer, so the read below finds nothing and leaves the position
  // where it was.
  EXPECT_EQ(buffer.Seek(-5, SSystem::SeekBegin), 0u);
  EXPECT_EQ(buffer.Seek(10, SSystem::SeekEnd), 110u);
  uint8_t byte;
  EXPECT_EQ(buffer.Read(&byte, 1), 0u);
  EXPECT_EQ(buffer.GetPosition(), 110u);
  // A read that crosses the length stops there.
  buffer.Seek(95, SSystem::SeekBegin);
  uint8_t five[10];
  EXPECT_EQ(buffer.Read(five, 10), 5u);
  EXPECT_TRUE(SSmartBuffer().IsOpen());
}

TEST(SmartBuffer, SizesNearTheTopRefuseInsteadOfWrapping) {
  SSmartBuffer buffer;
  const auto data = Pattern(16);
  // The offset is signed, so one seek reaches 2^63 - 1 at most. Two of them are needed to get near
  // the top of the unsigned position.
  buffer.Seek(INT64_MAX, SSystem::SeekBegin);
  buffer.Seek(INT64_MAX, SSystem::SeekCurrent);  // 2^64 - 2
  EXPECT_EQ(buffer.GetPosition(), UINT64_MAX - 1);
  // 2^64 - 2 + 16 would wrap to 14, which looks like a small, valid end. The refusal has to come
  // before any page or length changes, hence the checks for zero length and zero pages.
  EXPECT_EQ(buffer.Write(data.data(), data.size()), 0u);  // the end would wrap
  EXPECT_EQ(buffer.GetLength(), 0u);
  buffer.Seek(10, SSystem::SeekCurrent);  // beyond 2^64: the position stays
  EXPECT_EQ(buffer.GetPosition(), UINT64_MAX - 1);
  EXPECT_EQ(buffer.GetPageCount(), 0u);
  // Past what the page list can address.
  buffer.Seek(0, SSystem::SeekBegin);
  // Here the end does not wrap: 2^62 - 1 + 16 is 2^62 + 15. The wrap check alone would let this
  // write through, so the limit on the number of pages has to stop it.
  buffer.Seek(INT64_MAX / 2, SSystem::SeekBegin);
  EXPECT_EQ(buffer.Write(data.data(), data.size()), 0u);
  EXPECT_EQ(buffer.GetPageCount(), 0u);
}

TEST(SmartBuffer, DuplicatesSharePagesButNotNewOnes) {
  SSmartBuffer first;
  const auto data = Pattern(100);
  first.Write(data.data(), 100);
  // Duplicate hands over a new object that the caller must delete. It takes over the length and
  // the current position, so it has to be rewound before page 0 can be overwritten.
  std::unique_ptr<SSystem::SFileInterface> second(first.Duplicate());
  EXPECT_EQ(second->GetLength(), 100u);
  EXPECT_EQ(second->GetPosition(), 100u);
  second->Seek(0, SSystem::SeekBegin);
  const uint8_t marks[3] = {0xAA, 0xBB, 0xCC};
  second->Write(marks, 3);
  first.Seek(0, SSystem::SeekBegin);
  uint8_t seen[3];
  first.Read(seen, 3);
  EXPECT_EQ(0, std::memcmp(seen, marks, 3));
  // A page neither had: only the duplicate gets it.
  second->Seek(SSmartBuffer::PageSize * 2, SSystem::SeekBegin);
  second->Write(marks, 3);
  EXPECT_EQ(first.GetPageCount(), 1u);
  EXPECT_EQ(static_cast<SSmartBuffer *>(second.get())->GetPageCount(), 3u);
  // The pages outlive the buffer that made them.
  first.FreeBuffer();
  second->Seek(0, SSystem::SeekBegin);
  second->Read(seen, 3);
  EXPECT_EQ(0, std::memcmp(seen, marks, 3));
}

TEST(SmartBuffer, SetEndOfFileKeepsOldBytesInThePages) {
  SSmartBuffer buffer;
  const auto data = Pattern(100);
  buffer.Write(data.data(), 100);
  buffer.Seek(10, SSystem::SeekBegin);
  // Cuts the length from 100 to the position, 10. The write at 50 then moves the end to 51 and
  // brings bytes 10 to 49 back into range with their old values. A gap reads as zeros only where
  // nothing was written before.
  EXPECT_EQ(buffer.SetEndOfFile(), 0);
  buffer.Seek(50, SSystem::SeekBegin);
  const uint8_t one = 0x55;
  buffer.Write(&one, 1);
  EXPECT_EQ(buffer.GetLength(), 51u);
  buffer.Seek(10, SSystem::SeekBegin);
  uint8_t middle[40];
  buffer.Read(middle, 40);
  EXPECT_EQ(0, std::memcmp(middle, data.data() + 10, 40));
}

TEST(SmartBuffer, StreamsInAndOut) {
  const auto data = Pattern(40000);
  SMemoryReferenceFile source(const_cast<uint8_t *>(data.data()), data.size());
  SSmartBuffer buffer;
  // A count of -1 loads until the source ends. The load leaves the position at 0, so the caller
  // can read the data without seeking first.
  EXPECT_EQ(buffer.LoadFromStream(&source, -1), 40000u);
  EXPECT_EQ(buffer.GetPosition(), 0u);
  LimitedSink all(1 << 20);
  EXPECT_EQ(buffer.WriteToStream(&all, -1), 40000u);
  EXPECT_EQ(all.data, std::string(data.begin(), data.end()));
  // A sink that stops early: the count says so and nothing follows a short write.
  LimitedSink part(20000);
  // There is no seek between the two WriteToStream calls, so the first must leave the buffer able
  // to give its bytes again from the start.
  EXPECT_EQ(buffer.WriteToStream(&part, -1), 20000u);
  // Counted load.
  source.Seek(0, SSystem::SeekBegin);
  SSmartBuffer counted;
  EXPECT_EQ(counted.LoadFromStream(&source, 1000), 1000u);
  // A counted load takes no more from the source than it was asked for. Reading ahead would lose
  // the bytes that the next reader of the source expects.
  EXPECT_EQ(source.GetPosition(), 1000u);
}

TEST(SmartBuffer, WriteToStreamStopsAtAMissingPage) {
  SSmartBuffer buffer;
  const auto data = Pattern(10);
  buffer.Write(data.data(), 10);
  buffer.Seek(SSmartBuffer::PageSize * 2, SSystem::SeekBegin);
  buffer.Write(data.data(), 10);
  buffer.GetPageBuffer(0);
  // Page 1 was never made: only page 0 goes out.
  LimitedSink sink(1 << 20);
  // The length is PageSize * 2 + 10, but the missing page ends the output. Page 0 goes out whole,
  // not just its 10 written bytes, because the length reaches past it.
  EXPECT_EQ(buffer.WriteToStream(&sink, -1), SSmartBuffer::PageSize);
}

TEST(ByteBuffer, WritesNeverGrowTheBuffer) {
  SByteBuffer buffer;
  const auto data = Pattern(10);
  // Room comes from SetLength alone: a write to a buffer of length 0 accepts nothing, and seeks
  // are cut to the length, unlike in the smart buffer.
  EXPECT_EQ(buffer.Write(data.data(), 10), 0u);
  EXPECT_EQ(buffer.Seek(10, SSystem::SeekBegin), 0u);
  EXPECT_EQ(buffer.SetEndOfFile(), 0);
  EXPECT_EQ(buffer.GetLength(), 0u);
  buffer.SetLength(10);
  EXPECT_EQ(buffer.Write(data.data(), 10), 10u);
  // The write before moved the position to 10, which is the length, so not even one more byte
  // fits.
  EXPECT_EQ(buffer.Write(data.data(), 1), 0u);
  buffer.SetLength(20);
  EXPECT_EQ(buffer.Seek(100, SSystem::SeekBegin), 20u);
  EXPECT_EQ(buffer.Seek(INT64_MIN, SSystem::SeekEnd), 0u);
  // 20 + INT64_MAX does not fit a signed 64-bit number. The result must still be cut to the length
  // and not wrap to a negative target, which would end up at 0.
  EXPECT_EQ(buffer.Seek(INT64_MAX, SSystem::SeekEnd), 20u);
  std::unique_ptr<SSystem::SFileInterface> copy(buffer.Duplicate());
  EXPECT_EQ(copy->GetLength(), 20u);
  EXPECT_EQ(copy->GetPosition(), 20u);
}

TEST(ByteBuffer, LoadersStopWhereTheyShould) {
  const uint8_t text[] = {0x41, 0x42, 0x1A, 0x43, 0x44};
  SMemoryReferenceFile file(const_cast<uint8_t *>(text), sizeof text);
  SByteBuffer textual;
  // The 0x1A at index 2 ends the text and is not counted, which leaves 0x41 and 0x42. The binary
  // loaders below give the byte no meaning and return all 5.
  EXPECT_EQ(textual.LoadTextFromStream(&file, -1), 2u);
  EXPECT_EQ(textual.GetLength(), 2u);
  file.Seek(0, SSystem::SeekBegin);
  SByteBuffer binary;
  EXPECT_EQ(binary.LoadFromStream(&file, -1), 5u);
  EXPECT_EQ(binary.GetPosition(), 0u);
  file.Seek(0, SSystem::SeekBegin);
  SByteBuffer whole;
  EXPECT_EQ(whole.LoadFromFile(&file, -1), 5u);
  EXPECT_EQ(0, std::memcmp(whole.items, text, 5));
  file.Seek(0, SSystem::SeekBegin);
  SByteBuffer three;
  EXPECT_EQ(three.LoadFromStream(&file, 3), 3u);
  // Only a negative count asks for the whole file: a count of 0 reads nothing.
  file.Seek(0, SSystem::SeekBegin);
  SByteBuffer none;
  // Gives the buffer an old length, so the 0 checked below shows that an empty load replaces the
  // contents and does not leave them alone.
  none.SetLength(4);
  EXPECT_EQ(none.LoadFromFile(&file, 0), 0u);
  EXPECT_EQ(none.GetLength(), 0u);
  EXPECT_EQ(file.GetPosition(), 0u);

  // The text ends at its 0x1A however much follows it, past the first request too.
  std::vector<uint8_t> long_text(3000, 'C');
  long_text[0] = 'A';
  long_text[1] = 0x1A;
  SMemoryReferenceFile long_file(long_text.data(), long_text.size());
  SByteBuffer cut;
  EXPECT_EQ(cut.LoadTextFromStream(&long_file, -1), 1u);
  long_file.Seek(0, SSystem::SeekBegin);
  // An explicit count is only an upper bound: the marker at index 1 still ends the text long
  // before 2500 bytes.
  EXPECT_EQ(cut.LoadTextFromStream(&long_file, 2500), 1u);

  // A file that tells no length is read to its end.
  UnsizedFile unsized(long_text.data(), long_text.size());
  SByteBuffer all;
  EXPECT_EQ(all.LoadFromFile(&unsized, -1), 3000u);
  EXPECT_EQ(all.GetLength(), 3000u);
}

TEST(QueueBuffer, BlockSizesFollowTheRequests) {
  SQueueBuffer queue;
  uint8_t empty;
  EXPECT_EQ(queue.Read(&empty, 1), 0u);
  EXPECT_EQ(queue.ReserveWrite(0), nullptr);
  ASSERT_NE(queue.ReserveWrite(2000), nullptr);
  // A block may be larger than the request: 2000 bytes get 2048 and 10 bytes get 1024. The tests
  // below rely on the spare bytes this leaves.
  EXPECT_EQ(queue.GetBlock(0)->bytes.capacity, 2048u);
  queue.CommitWrite(0);
  SQueueBuffer small;
  ASSERT_NE(small.ReserveWrite(10), nullptr);
  EXPECT_EQ(small.GetBlock(0)->bytes.capacity, 1024u);
  // Requests a block cannot hold are refused.
  EXPECT_EQ(small.ReserveWrite(UINT64_MAX - 10), nullptr);
  EXPECT_EQ(small.ReserveWrite(uint64_t{1} << 33), nullptr);
}

TEST(QueueBuffer, SecondWriteFillsTheSpareBytesThenPeekMerges) {
  SQueueBuffer queue;
  const auto a = Pattern(1000, 1);
  const auto b = Pattern(1000, 99);
  queue.Write(a.data(), 1000);
  // The first block holds 1000 of its 1024 bytes, so 24 bytes of this write go there and the other
  // 976 into a new block.
  queue.Write(b.data(), 1000);
  ASSERT_EQ(queue.GetBlockCount(), 2u);
  EXPECT_EQ(queue.GetBlock(0)->available, 1024u);
  EXPECT_EQ(queue.GetBlock(1)->available, 976u);
  EXPECT_EQ(queue.GetBlock(1)->bytes.capacity, 1024u);
  uint64_t count = 1500;
  // The count goes in as the wish and comes back as what the pointer covers. As 1500 bytes span
  // both blocks, they must be merged into one before a single pointer can show them.
  const uint8_t *head = queue.PeekRead(count);
  EXPECT_EQ(count, 1500u);
  EXPECT_EQ(queue.GetBlockCount(), 1u);
  EXPECT_EQ(queue.GetBlock(0)->bytes.capacity >= 1500u, true);
  EXPECT_EQ(0, std::memcmp(head, a.data(), 1000));
  EXPECT_EQ(0, std::memcmp(head + 1000, b.data(), 500));
  // A count of -1 consumes what the last peek returned, here 1500 of 2000 bytes, so 500 remain.
  queue.ConsumeRead(-1);
  EXPECT_EQ(queue.GetLength(), 500u);
  std::vector<uint8_t> rest(500);
  EXPECT_EQ(queue.Read(rest.data(), 500), 500u);
  EXPECT_EQ(0, std::memcmp(rest.data(), b.data() + 500, 500));
}

// A peek that gathers across blocks starts at the first unread byte, also after part of the
// head block was read.
TEST(QueueBuffer, PeekAfterAPartialReadGathersFromTheFirstUnreadByte) {
  SQueueBuffer queue;
  const auto a = Pattern(1000, 1);
  const auto b = Pattern(1000, 99);
  queue.Write(a.data(), 1000);
  queue.Write(b.data(), 1000);
  uint8_t first[10];
  ASSERT_EQ(queue.Read(first, 10), 10u);
  uint64_t count = 1500;
  // 990 bytes of the first write are still unread, so the peek needs 510 from the second. A merge
  // that copied from the start of the head block would bring back the 10 bytes already read.
  const uint8_t *head = queue.PeekRead(count);
  ASSERT_EQ(count, 1500u);
  EXPECT_EQ(0, std::memcmp(head, a.data() + 10, 990));
  EXPECT_EQ(0, std::memcmp(head + 990, b.data(), 510));
}

TEST(QueueBuffer, PeekCutsToWhatIsQueued) {
  SQueueBuffer queue;
  const uint8_t three[3] = {1, 2, 3};
  queue.Write(three, 3);
  uint64_t count = 10;
  const uint8_t *head = queue.PeekRead(count);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(0, std::memcmp(head, three, 3));
  queue.ConsumeRead(-1);
  EXPECT_EQ(queue.GetLength(), 0u);
  // A block that has been read out does not stay in the list, so an empty queue has no blocks.
  EXPECT_EQ(queue.GetBlockCount(), 0u);
  std::unique_ptr<SSystem::SFileInterface> copy(queue.Duplicate());
  EXPECT_EQ(copy->GetLength(), 0u);
  EXPECT_FALSE(queue.IsOpen());
  EXPECT_EQ(queue.SetEndOfFile(), 1);
}

TEST(QueueBuffer, AbandonedReservationDoesNotLeakIntoLaterData) {
  SQueueBuffer queue;
  const uint8_t first[2] = {'a', 'b'};
  queue.Write(first, 2);
  uint8_t *reserved = queue.ReserveWrite(100);
  // The X bytes lie right behind "ab" or in a block of their own. If the dropped reservation still
  // counted as data, they would show up in the read below.
  std::memset(reserved, 'X', 100);
  uint8_t one;
  queue.Read(&one, 1);  // drops the reservation
  const uint8_t more[2] = {'c', 'd'};
  queue.Write(more, 2);
  char rest[8] = {};
  EXPECT_EQ(queue.Read(rest, sizeof rest), 3u);
  EXPECT_STREQ(rest, "bcd");
}

TEST(QueueBuffer, ReserveAndCommitTakeOnlyTheCommittedBytes) {
  SQueueBuffer queue;
  uint8_t *target = queue.ReserveWrite(16);
  std::memcpy(target, "0123456789abcdef", 16);
  // Commits 4 of the 16 reserved bytes. The other 12 never become data, so "xy" follows directly
  // after "0123".
  queue.CommitWrite(4);
  EXPECT_EQ(queue.GetLength(), 4u);
  queue.Write("xy", 2);
  char out[8] = {};
  EXPECT_EQ(queue.Read(out, 8), 6u);
  EXPECT_STREQ(out, "0123xy");

  // A write while a reservation is open keeps the reserved bytes ahead of its own.
  std::memcpy(queue.ReserveWrite(3), "pqr", 3);
  // Unlike Read, which drops an open reservation, Write takes it in at full size: 3 reserved bytes
  // plus 2 make the 5 read below.
  queue.Write("st", 2);
  char next[8] = {};
  EXPECT_EQ(queue.Read(next, 8), 5u);
  EXPECT_STREQ(next, "pqrst");
}
