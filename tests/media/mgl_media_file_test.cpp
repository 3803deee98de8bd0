// The media container reader over files written with the chunk-file writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "media/description_tag_list.h"
#include "media/mgl_media_file.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::MemoryFile;
using OLBIN::MGLMediaFile;
using SSystem::SChunkFile;

// A chunk with either data or nested chunks.
struct Chunk {
  // Ids here are eight characters, padded with spaces where the name is shorter ("Header  "), and
  // they are written and matched with that padding.
  std::string id;
  Bytes data;
  std::vector<Chunk> children;
};

// Recursion nests the file as the tree does: a child is opened and closed while its parent is
// still open. The ASSERT macros need a void function, and a failed one leaves only this call, so
// the caller goes on.
void WriteChunk(SChunkFile &file, const Chunk &chunk) {
  ASSERT_EQ(file.DescendChunk(chunk.id.c_str()), 0);
  // A chunk without data is still opened and closed, so it exists with length zero; the empty
  // "cpyright" chunk in the Texts test depends on this.
  if (!chunk.data.empty()) {
    ASSERT_EQ(file.Write(chunk.data.data(), chunk.data.size()), chunk.data.size());
  }
  for (const Chunk &child : chunk.children) WriteChunk(file, child);
  ASSERT_EQ(file.AscendChunk(), 0);
}

// The byte store is held here through `shared`, so it can be read whatever becomes of the
// MemoryFile handed to Open. The bytes are taken only after Close, when the writer has finished
// with them.
Bytes Container(const std::vector<Chunk> &top) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  SChunkFile file;
  SChunkFile::FileHeader header;
  SChunkFile::MakeFileHeader(header, OLBIN::kOLBImageFileID, OLBIN::kOLBImageDescription);
  EXPECT_EQ(file.Open(new MemoryFile(shared), true, 0x85, &header), 0);
  for (const Chunk &chunk : top) WriteChunk(file, chunk);
  EXPECT_EQ(file.Close(), 0);
  return shared->bytes;
}

// Gives the record's bytes as they lie in memory, then cuts or zero-extends them to `size`. A size
// of 39 for the sound record drops its tail and makes a chunk that is too short.
template <class T>
Bytes RecordBytes(const T &record, size_t size = sizeof(T)) {
  const auto *p = reinterpret_cast<const uint8_t *>(&record);
  Bytes b(p, p + sizeof(T));
  b.resize(size);
  return b;
}

// The last two values, 3 and 300, are what the reader should return as frameCount and totalTime.
Chunk FileHdr(uint32_t version = OLBIN::kMediaFileVersion) {
  OLBIN::MediaFileHeader header{version, OLBIN::kMediaHasImage, 0, 3, 300};
  return {"FileHdr ", RecordBytes(header), {}};
}

// The braces zero the fields not set below, so a test can compare the whole record with memcmp.
// Negative architecture and height show that signs survive the trip.
OLBIN::MediaImageInfo SampleImageInfo() {
  OLBIN::MediaImageInfo info{};
  info.version = 0x00020300;
  info.transformation = OLBIN::kMediaLosslessCoding;
  info.architecture = -4;
  info.width = 640;
  info.height = -480;
  info.bitsPerPixel = 32;
  info.blockSizeExponent = 3;
  info.codingParameters2[2] = 0x12345678;
  return info;
}

Chunk ImageInf() { return {"ImageInf", RecordBytes(SampleImageInfo()), {}}; }

Chunk Header(std::vector<Chunk> children) { return {"Header  ", {}, std::move(children)}; }

// Writes the mark FF FE and then each unit low byte first: U+8457 becomes 57 84.
Bytes Utf16Body(const std::u16string &text) {
  Bytes b = {0xFF, 0xFE};
  for (char16_t u : text) {
    b.push_back(static_cast<uint8_t>(u));
    b.push_back(static_cast<uint8_t>(u >> 8));
  }
  return b;
}

// A null text pointer counts as an empty string, so the tests can compare without a separate case
// for it.
std::u16string Text(const SSystem::SString &s) {
  return s.GetText() == nullptr ? std::u16string() : std::u16string(s.GetText(), s.GetLength());
}

TEST(MGLMediaFile, VersionsAndRequiredHeaderParts) {
  struct Row {
    const char *name;
    std::vector<Chunk> header;
    // Zero needs a file header of full size and accepted version plus a complete image or sound
    // record; the other rows expect 1.
    int32_t result;
    // The rows show one bit per record read: 0x01 file header, 0x02 preview, 0x04 image, 0x08
    // sound. The file header with an image gives 0x05. Bits gathered before a failure stay set, so
    // the 67-byte image followed by a 68-byte preview gives 0x03 together with result 1.
    uint32_t presence;
  };
  OLBIN::MediaFileHeader shortHeader{};
  OLBIN::ZPHSoundInfo sound{};
  const Row rows[] = {
      {"newest version", {FileHdr(), ImageInf()}, 0, 0x05},
      {"older version", {FileHdr(0x00010000), ImageInf()}, 0, 0x05},
      {"newer version", {FileHdr(0x00020101), ImageInf()}, 1, 0x01},
      {"file header alone", {FileHdr()}, 1, 0x01},
      {"short file header", {{"FileHdr ", RecordBytes(shortHeader, 19), {}}, ImageInf()}, 1, 0x00},
      {"39-byte sound information", {FileHdr(), {"SoundInf", RecordBytes(sound, 39), {}}}, 1, 0x01},
      {"sound information", {FileHdr(), {"SoundInf", RecordBytes(sound), {}}}, 0, 0x09},
      {"short image, full preview", {FileHdr(), {"ImageInf", Bytes(67), {}}, {"PrevwInf", Bytes(68), {}}}, 1, 0x03},
  };
  for (const Row &row : rows) {
    // Declared before the reader, so the file outlives it: locals are destroyed in reverse order
    // and the reader is given a pointer to this one.
    MemoryFile memory(Container({Header(row.header), {"Stream  ", {}, {{"ImageFrm", {1, 2, 3}, {}}}}}));
    MGLMediaFile media;
    EXPECT_EQ(media.Open(&memory, MGLMediaFile::kOpenHeader, false, 0), row.result) << row.name;
    EXPECT_EQ(media.presence, row.presence) << row.name;
  }
}

TEST(MGLMediaFile, RecordsSequenceAndUnknownChunks) {
  const OLBIN::MediaImageInfo info = SampleImageInfo();
  Bytes sequence;
  for (uint32_t i = 0; i < 3; ++i) {
    const OLBIN::MediaSequenceEntry entry{i * 2, 100 + i};
    const Bytes b = RecordBytes(entry);
    sequence.insert(sequence.end(), b.begin(), b.end());
  }
  sequence.insert(sequence.end(), {9, 9, 9});  // 8n + 3 bytes
  // Unknown chunks stand before "Header  ", before the file header and between known records, so
  // the reader has to pass over them by id and cannot rely on position.
  const Bytes bytes = Container({{"Unknown ", {1, 2}, {}},
                                 Header({{"Skipped ", {7}, {}}, FileHdr(), {"other   ", Bytes(40), {}},
                                         ImageInf(), {"Sequence", sequence, {}}}),
                                 {"Stream  ", {}, {{"ImageFrm", {1}, {}}}}});
  MemoryFile memory(bytes);
  MGLMediaFile media;
  ASSERT_EQ(media.Open(&memory, MGLMediaFile::kOpenHeader, false, 0), 0);
  EXPECT_EQ(media.presence, 0x85u);
  EXPECT_EQ(media.fileHeader.frameCount, 3u);
  EXPECT_EQ(media.fileHeader.totalTime, 300u);
  EXPECT_EQ(std::memcmp(&media.imageInfo, &info, sizeof info), 0);
  // Three entries of 8 bytes and 3 extra bytes make 27; 27 / 8 gives 3 and the remainder is
  // ignored. The last entry is i = 2, hence frame 4 and duration 102.
  ASSERT_EQ(media.sequence.count, 3u);
  EXPECT_EQ(media.sequence[2].frame, 4u);
  EXPECT_EQ(media.sequence[2].duration, 102u);
  // Mode 1 leaves "Header  ": the stream comes next.
  ASSERT_EQ(media.DescendChunk(OLBIN::kMediaStreamChunk), 0);

  // Opening again starts from nothing.
  MemoryFile soundOnly(Container({Header({FileHdr(), {"SoundInf", Bytes(40), {}}})}));
  ASSERT_EQ(media.Open(&soundOnly, MGLMediaFile::kOpenHeader, false, 0), 0);
  // 0x09 is file header and sound only: the image and sequence bits of the first opening (0x04 and
  // 0x80) must not linger.
  EXPECT_EQ(media.presence, 0x09u);
  EXPECT_EQ(media.sequence.count, 0u);
}

TEST(MGLMediaFile, Texts) {
  const std::u16string japanese = u"\u8457\u4f5c\u6a29 2024";
  const Bytes bytes = Container({Header({
      FileHdr(),
      ImageInf(),
      {"cpyright", {}, {}},
      {"descript", {'x'}, {}},  // one byte: UTF-8
      {"descript", Utf16Body(japanese), {}},
  })});
  MemoryFile memory(bytes);
  MGLMediaFile media;
  ASSERT_EQ(media.Open(&memory, MGLMediaFile::kOpenHeader, false, 0), 0);
  // Both text bits are set although the "cpyright" chunk is empty: the bit tells that the chunk
  // was met, not that it holds text.
  EXPECT_EQ(media.presence & 0x30, 0x30u);
  EXPECT_EQ(Text(media.notice), u"");
  EXPECT_EQ(Text(media.description), japanese);  // the second replaces the first

  const Bytes utf8 = Container({Header({FileHdr(), ImageInf(),
                                        {"cpyright", {0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 'a'}, {}},
                                        {"descript", {0xFF}, {}}})});
  MemoryFile memory8(utf8);
  ASSERT_EQ(media.Open(&memory8, MGLMediaFile::kOpenHeader, false, 0), 0);
  // EF BB BF is taken as a UTF-8 mark and does not appear in the text; C3 A9 then decodes to the
  // single unit U+00E9.
  EXPECT_EQ(Text(media.notice), u"\u00e9a");
  EXPECT_EQ(media.description.GetLength(), 1u);  // a lone 0xFF is not UTF-16
}

TEST(MGLMediaFile, HotSpotOfAWrittenDescriptionReadsBack) {
  // The description as the image writer stores it: 0xFF 0xFE and the formatted tag list,
  // which itself begins with U+FEFF.
  OLBIN::DescriptionTagList written;
  written.AddTag(OLBIN::DescriptionTagList::tagHotSpot, L"-7,12");
  SSystem::SString formatted;
  written.Format(formatted);
  // The chunk body therefore begins FF FE FF FE, one mark from Utf16Body and one from the
  // formatted list, and the hot spot must still be found behind both.
  MemoryFile memory(Container({Header({FileHdr(), ImageInf(), {"descript", Utf16Body(Text(formatted)), {}}})}));
  MGLMediaFile media;
  ASSERT_EQ(media.Open(&memory, MGLMediaFile::kOpenHeader, false, 0), 0);
  OLBIN::DescriptionTagList read;
  read.Parse(media.description.GetWideCharArray());
  OLBIN::DescriptionTagList::Point point{};
  EXPECT_EQ(read.GetHotSpot(point), 0);
  EXPECT_EQ(point.x, -7);
  EXPECT_EQ(point.y, 12);
}

TEST(MGLMediaFile, ModesStopWhereTheCallerGoesOn) {
  Bytes palette1(8, 0x11);
  Bytes palette2 = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xAA};  // 3 entries and a remainder
  // Two palettes with a foreign chunk between them come before the key frame, and a difference
  // frame follows it, so each opening mode has a distinct place to stop.
  const Bytes bytes = Container({Header({FileHdr(), ImageInf()}),
                                 {"Stream  ", {}, {{"Palette ", palette1, {}},
                                                   {"Extra   ", {5}, {}},
                                                   {"Palette ", palette2, {}},
                                                   {"ImageFrm", {'f', 'r', 'm'}, {}},
                                                   {"DiffeFrm", {'d'}, {}}}}});
  {
    MemoryFile memory(bytes);
    MGLMediaFile media;
    ASSERT_EQ(media.Open(&memory, MGLMediaFile::kOpenChunkFile, false, 0), 0);
    // This mode reads no header records, yet the chunk file's own header is already available.
    EXPECT_EQ(media.presence, 0u);
    EXPECT_EQ(media.GetDepth(), 1u);
    EXPECT_EQ(media.GetFileHeader().fileID, OLBIN::kOLBImageFileID);
  }
  {
    MemoryFile memory(bytes);
    MGLMediaFile media;
    ASSERT_EQ(media.Open(&memory, MGLMediaFile::kOpenStream, false, 0), 0);
    // A null id descends into whichever chunk comes next. Getting "Palette " shows that the reader
    // stands inside "Stream  " with none of its children consumed.
    ASSERT_EQ(media.DescendChunk(nullptr), 0);
    EXPECT_TRUE(SChunkFile::IsChunkID(media.GetCurrentChunk()->id, "Palette "));
  }
  {
    MemoryFile memory(bytes);
    MGLMediaFile media;
    ASSERT_EQ(media.Open(&memory, 3, false, 0), 0);
    EXPECT_EQ(media.presence, 0x45u);
    // The later palette replaces the earlier one: 13 bytes give 13 / 4 = 3 entries, where the
    // first palette would have given 2.
    ASSERT_EQ(media.palette.count, 3u);
    EXPECT_EQ(media.palette[2], 3u);
    char frame[8] = {};
    // The reader is left inside "ImageFrm", so the frame can be read at once; the read ends with
    // the chunk at 3 bytes although 8 were asked for.
    EXPECT_EQ(media.Read(frame, sizeof frame), 3u);
    EXPECT_EQ(std::string(frame, 3), "frm");
    // The frame chunk has to be left first, so that the next descent finds its sibling and does
    // not look inside it.
    ASSERT_EQ(media.AscendChunk(), 0);
    ASSERT_EQ(media.DescendChunk(nullptr), 0);
    EXPECT_TRUE(SChunkFile::IsChunkID(media.GetCurrentChunk()->id, "DiffeFrm"));
    // Opened again to the stream only: the palette of the first opening is gone.
    MemoryFile again(bytes);
    // The reader still stands inside "DiffeFrm" here; opening again must drop that position along
    // with the palette.
    ASSERT_EQ(media.Open(&again, MGLMediaFile::kOpenStream, false, 0), 0);
    EXPECT_EQ(media.presence, 0x05u);
    EXPECT_EQ(media.palette.count, 0u);
  }
  {
    // No key frame: every palette read, then the chunk file's own "no further chunk".
    MemoryFile memory(Container({Header({FileHdr(), ImageInf()}), {"Stream  ", {}, {{"Palette ", palette1, {}}}}}));
    MGLMediaFile media;
    EXPECT_NE(media.Open(&memory, 3, false, 0), 0);
    EXPECT_EQ(media.presence & 0x40, 0x40u);
    // The call fails, but the palette read on the way stays available: 8 bytes, 2 entries.
    EXPECT_EQ(media.palette.count, 2u);
  }
}

// A chunk whose stated length is far beyond what is loaded whole.
Bytes WithStatedLength(const std::string &id, uint64_t length) {
  // The file is written with a true length of 8 and patched afterwards, since the writer states
  // only what it wrote.
  Bytes bytes = Container({Header({FileHdr(), ImageInf(), {id, {1, 2, 3, 4, 5, 6, 7, 8}, {}}}),
                           {"Stream  ", {}, {{"ImageFrm", {1}, {}}}}});
  // Finds the first occurrence of the id, so `id` must be present and must not appear earlier in
  // the file.
  const auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end()) - bytes.begin();
  // The length follows the 8-byte id, low byte first. For 1 << 40 only the byte at i = 5 is set.
  for (int i = 0; i < 8; ++i) bytes[at + 8 + i] = static_cast<uint8_t>(length >> (8 * i));
  return bytes;
}

TEST(MGLMediaFile, OversizedChunksAreRefusedNotLoaded) {
  for (const char *id : {"Sequence", "cpyright", "descript"}) {
    for (uint64_t length : {uint64_t{1} << 40, MGLMediaFile::kMaxLoadedChunkLength + 8, UINT64_MAX}) {
      MemoryFile memory(WithStatedLength(id, length));
      MGLMediaFile media;
      EXPECT_EQ(media.Open(&memory, MGLMediaFile::kOpenHeader, false, 0), 1) << id << " " << length;
      // A capacity of zero shows that the length was refused before room for the entries was
      // allocated.
      EXPECT_EQ(media.sequence.capacity, 0u) << id;
      const uint32_t met = std::string(id) == "cpyright" ? 0x10u : std::string(id) == "descript" ? 0x20u : 0u;
      EXPECT_EQ(media.presence & 0x30u, met) << id << ": a text chunk is marked before it is read";
    }
  }
  // A real chunk over the limit is refused as well; one at the limit is read.
  for (uint64_t size : {MGLMediaFile::kMaxLoadedChunkLength, MGLMediaFile::kMaxLoadedChunkLength + 1}) {
    MemoryFile memory(Container({Header({FileHdr(), ImageInf(), {"descript", Bytes(size, 'a'), {}}})}));
    MGLMediaFile media;
    // The limit itself is still accepted; one byte more gives 1.
    EXPECT_EQ(media.Open(&memory, MGLMediaFile::kOpenHeader, false, 0), size > MGLMediaFile::kMaxLoadedChunkLength ? 1 : 0);
  }
  // A palette stating a huge length in the stream.
  Bytes palette = Container({Header({FileHdr(), ImageInf()}), {"Stream  ", {}, {{"Palette ", Bytes(8), {}}}}});
  const std::string id = "Palette ";
  const auto at = std::search(palette.begin(), palette.end(), id.begin(), id.end()) - palette.begin();
  // Byte 5 of the length becomes 0x10, so the chunk states 2^44 + 8 bytes while holding 8.
  palette[at + 8 + 5] = 0x10;
  MemoryFile memory(palette);
  MGLMediaFile media;
  EXPECT_EQ(media.Open(&memory, 3, false, 0), 1);
  EXPECT_EQ(media.palette.capacity, 0u);
}

TEST(MGLMediaFile, TruncatedSequenceLeavesItsFlagClear) {
  // The stated length promises more entries than the file holds.
  Bytes bytes = Container({Header({FileHdr(), ImageInf(), {"Sequence", Bytes(16, 1), {}}})});
  const std::string id = "Sequence";
  const auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end()) - bytes.begin();
  // Only the low length byte changes, from 16 to 64: eight entries are promised and two are
  // stored.
  bytes[at + 8] = 64;
  MemoryFile memory(bytes);
  MGLMediaFile media;
  // Unlike an oversized length, a sequence that ends early does not fail the opening; only its
  // presence bit tells the caller that the entries are not usable.
  EXPECT_EQ(media.Open(&memory, MGLMediaFile::kOpenHeader, false, 0), 0);
  EXPECT_EQ(media.presence & MGLMediaFile::kHasSequence, 0u);
}

TEST(MGLMediaFile, RunTimeClass) {
  MGLMediaFile media;
  EXPECT_STREQ(media.GetClassName(), "OLBIN::MGLMediaFile");
  for (const BSLClassRecord *cls : {BSL_RUNTIME_CLASS(SSystem::SChunkFile), BSL_RUNTIME_CLASS(SSystem::SFileDomainInterface),
                                    BSL_RUNTIME_CLASS(SSystem::SFileInterface), BSL_RUNTIME_CLASS(SSystem::SInputStream),
                                    BSL_RUNTIME_CLASS(SSystem::SOutputStream), BSL_RUNTIME_CLASS(BSLObject)}) {
    EXPECT_TRUE(media.IsKindOf(cls)) << cls->name;
  }
  // The result is an untyped pointer, so the expected value is converted to the base first and
  // only then to void*. A base part need not start at the object's own address, so comparing with
  // &media directly could fail.
  EXPECT_EQ(media.DynamicCast(BSL_RUNTIME_CLASS(SSystem::SChunkFile)), static_cast<void *>(static_cast<SChunkFile *>(&media)));
  EXPECT_EQ(media.DynamicCast(BSL_RUNTIME_CLASS(SSystem::SInputStream)),
            static_cast<void *>(static_cast<SSystem::SInputStream *>(&media)));
}

}  // namespace
