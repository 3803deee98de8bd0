/*
 * Checks the OLB decoder and the search through the registered decoders. Most OLB input is built
 * here with the container writer, which lets a test choose sequence records, palettes and
 * descriptions directly, and some tests then patch bytes in the finished file. The registry tests
 * add decoders that fail on purpose and watch where the stream stands afterwards. Lossless
 * pictures are compared byte for byte, the lossy one by its average error. The writer's calls have
 * a fixed order: header records first, then the stream with its palettes and frames, then the end
 * and Close.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstring>
#include <string>

#include "common/movenagl/codec/mgl_media_file_writer.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/imageio/mgl_olb_image_decoder.h"
#include "common/movenagl/imageio/mgl_olb_image_encoder.h"
#include "common/movenagl/imageio/mgl_windows_bitmap_decoder.h"
#include "imageio/image_io_test_support.h"
#include "media/mgl_media_file.h"

namespace {

using image_io_test::Bytes;
using image_io_test::MemoryFile;
using MovenaGL::MGLImage;
using MovenaGL::MGLImageBufferInfo;

// Frames differ by 40 in blue, so a wrong frame cannot pass for another. Frame 0 is selected again
// at the end, and callers rely on that when they read or write the picture.
void OlbPicture(MGLImage &image, uint32_t width, uint32_t height, uint32_t frames = 1) {
  const auto info = image_io_test::Info(MovenaGL::formatRGB, 32, width, height);
  ASSERT_EQ(image.CreateBuffer(&info, 0, frames, 100), 0);
  for (uint32_t f = 0; f < frames; ++f) {
    image.SelectFrame(f, 0);
    image_io_test::Fill(image, [f](uint32_t x, uint32_t y, uint8_t *p) {
      p[0] = uint8_t(x * 3 + f * 40);
      p[1] = uint8_t(y * 5);
      p[2] = uint8_t((x + y) * 2);
      p[3] = 0xFF;
    });
  }
  image.SelectFrame(0, 0);
}

// Opens the container writer over the file and writes the header of a lossless picture of
// that format, rows top-down.
void BeginLosslessOlb(OLBIN::MGLMediaFileWriter &writer, MemoryFile &file, uint32_t format, uint32_t bits,
                      int32_t width, int32_t height) {
  SSystem::SChunkFile::FileHeader header{};
  SSystem::SChunkFile::MakeFileHeader(header, OLBIN::kOLBImageFileID, OLBIN::kOLBImageDescription);
  EXPECT_EQ(writer.Create(&file.buffer, header, false), 0);
  EXPECT_EQ(writer.BeginFile(0, 60, 3), 0);
  OLBIN::MediaImageInfo record{};
  record.version = 0x00020100;
  // Lossless coding is what allows the tests to compare decoded pixels exactly.
  record.transformation = OLBIN::kMediaLosslessCoding;
  record.architecture = -1;
  record.formatType = format;
  record.width = width;
  // A negative height stores the rows from the top down.
  record.height = -height;
  record.bitsPerPixel = bits;
  record.blockSizeExponent = 3;
  EXPECT_EQ(writer.WriteImageInfo(record), 0);
}

// An OLB file of the frames with the given sequence records, written by the container writer.
Bytes OlbWithSequence(uint32_t frames, const std::vector<OLBIN::MediaSequenceEntry> &sequence,
                      const char32_t *description = nullptr) {
  MGLImage image;
  OlbPicture(image, 8, 8, frames);
  MemoryFile file;
  OLBIN::MGLMediaFileWriter writer;
  BeginLosslessOlb(writer, file, MovenaGL::formatRGB, 32, 8, 8);
  if (description != nullptr) {
    EXPECT_EQ(writer.WriteDescription(description, -1), 0);
  }
  // An empty list writes no sequence record at all, which is a different file from one with an
  // empty table.
  if (!sequence.empty()) {
    EXPECT_EQ(writer.WriteSequence(sequence.data(), uint32_t(sequence.size())), 0);
  }
  // Description and sequence belong to the header, so they have to be written before this call,
  // and frames after BeginStream.
  EXPECT_EQ(writer.EndHeader(), 0);
  EXPECT_EQ(writer.BeginStream(), 0);
  for (uint32_t f = 0; f < frames; ++f) {
    image.SelectFrame(f, 0);
    EXPECT_EQ(writer.EncodeImageFrame(&image, 0), 0);
  }
  // 160 is the total time the decoder reports later. The 100 ms of the source image does not reach
  // the file.
  EXPECT_EQ(writer.EndStream(160), 0);
  writer.Close();
  // The bytes are taken after Close, so they include whatever the writer still puts down at the
  // end.
  return file.Contents();
}

std::vector<int32_t> OlbSequenceOf(MGLImage &image) {
  // The table is sized from the image first, so the call below fills it exactly.
  std::vector<int32_t> table(image.GetSequenceLength());
  image.GetSequenceTable(table.data(), uint32_t(table.size()));
  return table;
}

// Durations become repeated table entries. The step is the common divisor of the durations, or 8
// ms when that divisor is small, and each count is rounded up. 40, 80, 40 has step 40 and gives 1,
// 2 and 1 entries. 5 and 10 share just 5, so with step 8 they give 1 and 2 entries. A duration of
// 0 gives none.
TEST(OlbImageDecoder, SequencesBecomeFrameTables) {
  struct OlbSequenceRow {
    const char *name;
    uint32_t frames;
    std::vector<OLBIN::MediaSequenceEntry> records;
    std::vector<int32_t> table;
  } rows[] = {
      {"step 40", 3, {{0, 40}, {1, 80}, {2, 40}}, {0, 1, 1, 2}},
      {"step 8", 2, {{0, 5}, {1, 10}}, {0, 1, 1}},
      {"zero dropped", 2, {{0, 16}, {1, 0}}, {0}},
      {"a divisor below nine steps by 8", 2, {{0, 3}, {1, 6}}, {0, 1}},
  };
  for (const OlbSequenceRow &row : rows) {
    MemoryFile file(OlbWithSequence(row.frames, row.records));
    MGLImage image;
    MovenaGL::MGLOLBImageDecoder decoder;
    ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), 0) << row.name;
    EXPECT_EQ(OlbSequenceOf(image), row.table) << row.name;
  }
}

// A frame limit takes the leading frames and their share of the time; the first frame shows.
TEST(OlbImageDecoder, AFrameLimitTakesTheLeadingFramesAndTheFirstShows) {
  const Bytes bytes = OlbWithSequence(3, {});
  struct Row {
    uint32_t limit, frames;
    // The time is the leading frames' share of 160 ms, with the fraction dropped: 160 x 1 / 3 = 53
    // and 160 x 2 / 3 = 106. Limit 0 means no limit, and a limit above the frame count takes what
    // is there.
    uint64_t duration;
  } rows[] = {{0, 3, 160}, {1, 1, 53}, {2, 2, 106}, {5, 3, 160}};
  for (const Row &row : rows) {
    MemoryFile file(bytes);
    MGLImage image;
    MovenaGL::MGLOLBImageDecoder decoder;
    ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, row.limit), 0) << row.limit;
    EXPECT_EQ(image.GetFrameCount(), row.frames) << row.limit;
    EXPECT_EQ(image.GetTotalTime(), row.duration) << row.limit;
    int32_t side = -1;
    EXPECT_EQ(image.GetSelectedFrame(&side), 0) << row.limit;
  }
}

TEST(OlbImageDecoder, SequenceTablesStopAtAMillionEntries) {
  // Steps of 8 ms over 49 days would be half a billion entries.
  MemoryFile file(OlbWithSequence(2, {{0, 9}, {1, 0xFFFFFFFFu}}));
  MGLImage image;
  MovenaGL::MGLOLBImageDecoder decoder;
  ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), 0);
  // The divisor of 9 and 0xFFFFFFFF is 3, so the step is 8 and the second record alone asks for
  // 536870912 entries. The table stops at 1048576 instead, and the decode still succeeds.
  EXPECT_EQ(image.GetSequenceLength(), 1u << 20);
}

TEST(OlbImageDecoder, LosslessFramesRoundTripAndDifferenceFirstIsOrdinary) {
  MGLImage source;
  OlbPicture(source, 8, 8, 1);
  Bytes bytes = OlbWithSequence(1, {});
  const std::string key = "ImageFrm";
  // Finds the ID of the first frame's chunk in the finished file, so its type can be changed in
  // place.
  auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
  ASSERT_NE(at, bytes.end());
  for (int variant = 0; variant < 2; ++variant) {
    // Both IDs are 8 bytes long, so nothing else in the file moves. A difference frame with no
    // frame before it must decode to the same picture as a full one.
    if (variant == 1) std::memcpy(&*at, "DiffeFrm", 8);
    MemoryFile file(bytes);
    MGLImage image;
    MovenaGL::MGLOLBImageDecoder decoder;
    ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), 0) << variant;
    EXPECT_EQ(image_io_test::PixelBytes(image), image_io_test::PixelBytes(source)) << variant;
  }
}

TEST(OlbImageDecoder, ALaterShorterPaletteUpdatesOnlyItsLeadingEntries) {
  MGLImage source;
  image_io_test::MakeImage(source, MovenaGL::formatRGB | MovenaGL::formatFlagPalette, 8, 4, 2,
                           [](uint32_t x, uint32_t y, uint8_t *p) { p[0] = uint8_t((x + y) & 3); });
  MemoryFile file;
  OLBIN::MGLMediaFileWriter writer;
  BeginLosslessOlb(writer, file, MovenaGL::formatRGB | MovenaGL::formatFlagPalette, 8, 4, 2);
  ASSERT_EQ(writer.EndHeader(), 0);
  ASSERT_EQ(writer.BeginStream(), 0);
  const uint32_t first[4] = {0xFF000011u, 0xFF002200u, 0xFF330000u, 0xFF444444u};
  const uint32_t second[2] = {0xFFAA0000u, 0xFF00BB00u};
  ASSERT_EQ(writer.WritePalette(first, 4), 0);
  // The second palette replaces entries 0 and 1. Entries 2 and 3 must keep the colours of the
  // first, which a decoder that starts a new table for each palette would lose.
  ASSERT_EQ(writer.WritePalette(second, 2), 0);
  ASSERT_EQ(writer.EncodeImageFrame(&source, 0), 0);
  ASSERT_EQ(writer.EndStream(100), 0);
  writer.Close();

  MemoryFile in(file.Contents());
  MGLImage image;
  MovenaGL::MGLOLBImageDecoder decoder;
  ASSERT_EQ(decoder.DecodeImage(&image, &in.buffer, 0), 0);
  uint32_t palette[8] = {};
  // The count is checked before the first four entries are compared. It may be larger than the
  // four that were written.
  ASSERT_GE(image.GetPaletteTable(palette, 8), 4u);
  EXPECT_EQ(std::vector<uint32_t>(palette, palette + 4),
            (std::vector<uint32_t>{0xFFAA0000u, 0xFF00BB00u, 0xFF330000u, 0xFF444444u}));
  EXPECT_EQ(image_io_test::PixelBytes(image), image_io_test::PixelBytes(source));
}

TEST(OlbImageDecoder, TwentyFourBitImagesComeBackAtThirtyTwo) {
  image_io_test::StandardCodecs codecs;
  MGLImage source;
  image_io_test::MakeImage(source, MovenaGL::formatRGB, 24, 7, 3, [](uint32_t x, uint32_t y, uint8_t *p) {
    p[0] = uint8_t(x * 30), p[1] = uint8_t(y * 70), p[2] = uint8_t(x + y);
  });
  // A hot spot away from 0, with one negative part, shows that the origin survives the trip with
  // its sign.
  source.SetImageOrigin(-4, 12);
  MemoryFile file;
  ASSERT_EQ(MGLImage::WriteImage(&file.buffer, &source, nullptr, nullptr), 0);
  // Writing leaves the position at the end of the data, and the decoder reads from the current
  // position.
  file.buffer.Seek(0, SSystem::SeekBegin);
  MGLImage image;
  MovenaGL::MGLOLBImageDecoder decoder;
  ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), 0);
  MGLImageBufferInfo info{};
  const Bytes got = image_io_test::PixelBytes(image, &info);
  EXPECT_EQ(info.depth, 32u);
  EXPECT_EQ(info.ptOriginX, -4);
  EXPECT_EQ(info.ptOriginY, 12);
  const Bytes want = image_io_test::PixelBytes(source);
  // Compares pixel counts, not byte counts, because the layouts differ: 21 pixels are 84 bytes
  // decoded and 63 in the source.
  ASSERT_EQ(got.size() / 4, want.size() / 3);
  // Steps by four bytes in one picture and three in the other. The fourth byte has no counterpart
  // and is not compared.
  for (size_t i = 0; i < want.size() / 3; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(got[4 * i + c], want[3 * i + c]) << i;
}

TEST(OlbImageDecoder, ZeroFrameCountGivesNoDuration) {
  Bytes bytes = OlbWithSequence(1, {});
  const std::string key = "FileHdr ";
  auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
  ASSERT_NE(at, bytes.end());
  // The record starts 16 bytes after the beginning of the chunk's 8-byte ID, and the field cleared
  // below is 12 bytes into it.
  const size_t record = size_t(at - bytes.begin()) + 16;
  std::memset(&bytes[record + 12], 0, 4);  // frame count
  MemoryFile file(bytes);
  MGLImage image;
  MovenaGL::MGLOLBImageDecoder decoder;
  // Refusing the file is accepted as well. If it does decode, no time may be made up for frames
  // the header does not count.
  if (decoder.DecodeImage(&image, &file.buffer, 0) == 0) {
    EXPECT_EQ(image.GetTotalTime(), 0u);
  }
}

// Lossy coding works on a padded picture: 100 x 50 grows to 112 x 64, the next multiples of 16.
// The decoded image shows the original size as a view into that larger buffer.
TEST(OlbImageDecoder, LossyOddSizesArePaddedAndCast) {
  image_io_test::StandardCodecs codecs;
  MGLImage source;
  OlbPicture(source, 100, 50);
  MemoryFile file;
  const MovenaGL::MGLImageEncodeOptions options{MovenaGL::kEncodeQualityValid, 200};
  ASSERT_EQ(MGLImage::WriteImage(&file.buffer, &source, U"image/x-olb", &options), 0);
  file.buffer.Seek(0, SSystem::SeekBegin);
  MGLImage image;
  MovenaGL::MGLOLBImageDecoder decoder;
  ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), 0);
  MGLImageBufferInfo info{};
  ASSERT_EQ(image.GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 100u);
  EXPECT_EQ(info.height, 50u);
  // Follows the view back to the buffer it was cut from, where the padded size can be seen.
  MovenaGL::MGLImageMemory *root = MovenaGL::MGLImageMemory::ChainRoot(image.GetImageMemory());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->info.width, 112u);
  EXPECT_EQ(root->info.height, 64u);
  // Lossy, but near the source.
  const Bytes a = image_io_test::PixelBytes(image), b = image_io_test::PixelBytes(source);
  // The loop indexes both pictures with the same offset.
  ASSERT_EQ(a.size(), b.size());
  uint64_t error = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    for (int c = 0; c < 3; ++c) error += uint64_t(std::abs(int(a[i + c]) - int(b[i + c])));
  // The average runs over 5000 pixels x 3 colours = 15000 values, so the summed difference must
  // stay below 180000. Alpha is left out of both.
  EXPECT_LT(double(error) / (a.size() / 4 * 3), 12.0);
}

// A file whose neighbours are files in memory; remembers every name asked for.
class OlbFolderFile : public SSystem::SSmartBuffer {
 public:
  // The folder and the list of names are shared by pointer with the files opened from here, so
  // both must outlive them.
  OlbFolderFile(std::map<std::wstring, Bytes> *folder, std::vector<std::wstring> *opened, const Bytes &bytes)
      : folder_(folder), opened_(opened) {
    image_io_test::PutBytes(*this, bytes);
  }
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    // The name is noted before the lookup, so a request for a file that does not exist is recorded
    // too.
    opened_->push_back(path);
    const auto it = folder_->find(path);
    // A file that is found comes back as a new object for the caller to delete, with the same
    // folder behind it, so a reference inside it would be recorded as well.
    return it == folder_->end() ? nullptr : new OlbFolderFile(folder_, opened_, it->second);
  }

 private:
  std::map<std::wstring, Bytes> *folder_;
  std::vector<std::wstring> *opened_;
};

TEST(OlbImageDecoder, ReferencePicturesAreAddedOnceAndOnlyFromBeside) {
  image_io_test::StandardCodecs codecs;
  MGLImage plain;
  OlbPicture(plain, 8, 8);
  const Bytes plainBytes = image_io_test::PixelBytes(plain);
  // The picture refers to itself. Opening it a single time shows that references of a reference
  // are not followed, which would otherwise never end. Names with a folder part or a parent step
  // must not even be asked for, so the list stays empty.
  struct OlbReferenceRow {
    const char *name;
    const char32_t *description;
    std::vector<std::wstring> opened;
    int factor;  // the decoded bytes are this many times the plain picture's
  } rows[] = {
      {"beside", U"#reference-file\r\nself.olb\r\n", {L"self.olb"}, 2},
      {"folder part", U"#reference-file\r\nsub/self.olb\r\n", {}, 1},
      {"parent step", U"#reference-file\r\n..\r\n", {}, 1},
  };
  for (const OlbReferenceRow &row : rows) {
    std::map<std::wstring, Bytes> folder;
    std::vector<std::wstring> opened;
    const Bytes bytes = OlbWithSequence(1, {}, row.description);
    folder[L"self.olb"] = bytes;  // refers to itself
    OlbFolderFile file(&folder, &opened, bytes);
    MGLImage image;
    MovenaGL::MGLOLBImageDecoder decoder;
    ASSERT_EQ(decoder.DecodeImage(&image, &file, 0), 0) << row.name;
    EXPECT_EQ(opened, row.opened) << row.name;
    const Bytes got = image_io_test::PixelBytes(image);
    ASSERT_EQ(got.size(), plainBytes.size());
    // Adding the picture to itself doubles each byte modulo 256. Alpha shows the wrap: 0xFF x 2 =
    // 0x1FE, stored as 0xFE.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], uint8_t(plainBytes[i] * row.factor)) << row.name << i;
  }
}

// Records what it was offered and decodes nothing.
class RegistrySpyDecoder : public MovenaGL::MGLImageDecoderInterface {
 public:
  explicit RegistrySpyDecoder(std::u32string *extension) : extension_(extension) {}
  // Keeps the latest extension offered and refuses it, so the decoder is not chosen by name.
  bool IsLoadableFileExtension(const char32_t *extension) override {
    *extension_ = extension;
    return false;
  }
  bool IsLoadableMIMEType(const char32_t *) override { return false; }
  int32_t DecodeImage(MovenaGL::MGLImageObject *, SSystem::SFileInterface *file, uint32_t) override {
    uint8_t skip[3];
    file->Read(skip, 3);  // moves the stream, as a failing decoder may
    return 1;
  }

 private:
  std::u32string *extension_;
};

TEST(ImageDecoderRegistry, ContentSearchRewindsAndBuffers) {
  image_io_test::StandardCodecs codecs;
  std::u32string offered;
  MovenaGL::mglAppendImageDecoder(new RegistrySpyDecoder(&offered));
  // Nothing takes this stream: 1, and the stream back at its start.
  MemoryFile junk(Bytes(64, 0x5A));
  // Starting at 5 and not at 0 tells a search that returns to where it began from one that just
  // rewinds to the start of the file. The spy decoder has moved the stream by then.
  junk.buffer.Seek(5, SSystem::SeekBegin);
  MGLImage image;
  EXPECT_EQ(MovenaGL::mglDecodeImageByContent(&image, &junk.buffer, 0), 1);
  EXPECT_EQ(junk.buffer.GetPosition(), 5u);

  // A bitmap in a stream that cannot be positioned is buffered and decoded.
  MGLImage bmp;
  image_io_test::MakeImage(bmp, MovenaGL::formatRGB, 24, 3, 2, [](uint32_t x, uint32_t y, uint8_t *p) {
    p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7;
  });
  MemoryFile encoded;
  ASSERT_EQ(MGLImage::WriteImage(&encoded.buffer, &bmp, U"IMAGE/BMP", nullptr), 0);
  // A queue cannot seek back between two decoders, so the search has to collect the data itself
  // before it tries them.
  image_io_test::QueueFile queue(encoded.Contents());
  ASSERT_EQ(MovenaGL::mglDecodeImageByContent(&image, &queue.queue, 0), 0);
  EXPECT_EQ(image_io_test::PixelBytes(image), image_io_test::PixelBytes(bmp));
}

// A decoder chosen by type that fails hands the content search the stream where the data
// starts, also when that is not the start of the stream.
TEST(ImageDecoderRegistry, AFailedTypedDecodeRewindsToWhereTheDataStarts) {
  image_io_test::StandardCodecs codecs;
  MGLImage bmp;
  image_io_test::MakeImage(bmp, MovenaGL::formatRGB, 24, 3, 2, [](uint32_t x, uint32_t y, uint8_t *p) {
    p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 5;
  });
  MemoryFile encoded;
  ASSERT_EQ(MGLImage::WriteImage(&encoded.buffer, &bmp, U"image/bmp", nullptr), 0);
  Bytes stored(16, 0xA5);  // a header of the file that holds the picture
  const Bytes picture = encoded.Contents();
  stored.insert(stored.end(), picture.begin(), picture.end());
  MemoryFile file(stored);
  // The picture starts at 16, and its own offsets count from there: the pixel offset 54 in its
  // header means byte 70 of this file.
  file.buffer.Seek(16, SSystem::SeekBegin);
  MGLImage image;
  // The type names the OLB decoder, which fails on bitmap data. The content search then needs the
  // stream back at 16 to find the bitmap.
  ASSERT_EQ(MovenaGL::mglReadImage(&image, &file.buffer, U"image/x-olb", 0), 0);
  EXPECT_EQ(image_io_test::PixelBytes(image), image_io_test::PixelBytes(bmp));
}

// A platform decoder installed before the standard ones (a tool or a second start in the same
// process) must not keep the engine's own formats out of the list.
TEST(ImageDecoderRegistry, StandardCodecsJoinAListThatAnAppendMade) {
  // Clears the lists first, so that the append below creates the decoder list and the standard
  // decoders have to join it.
  MovenaGL::MGLImage::ReleaseStandardDecoders();
  MovenaGL::MGLImage::ReleaseStandardEncoders();
  std::u32string offered;
  MovenaGL::mglAppendImageDecoder(new RegistrySpyDecoder(&offered));
  image_io_test::StandardCodecs codecs;
  MovenaGL::MGLImage::RegisterStandardDecoders();  // a second call adds nothing
  EXPECT_TRUE(MovenaGL::mglHasImageDecoder("MovenaGL::MGLWindowsBitmapDecoder"));
  EXPECT_TRUE(MovenaGL::mglHasImageDecoder("MovenaGL::MGLOLBImageDecoder"));
  MGLImage bmp;
  image_io_test::MakeImage(bmp, MovenaGL::formatRGB, 24, 2, 2, [](uint32_t x, uint32_t y, uint8_t *p) {
    p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 9;
  });
  MemoryFile encoded;
  ASSERT_EQ(MGLImage::WriteImage(&encoded.buffer, &bmp, U"IMAGE/BMP", nullptr), 0);
  encoded.buffer.Seek(0, SSystem::SeekBegin);
  MGLImage image;
  ASSERT_EQ(MovenaGL::mglDecodeImageByContent(&image, &encoded.buffer, 0), 0);
  EXPECT_EQ(image_io_test::PixelBytes(image), image_io_test::PixelBytes(bmp));
}

TEST(ImageDecoderRegistry, NamesCompareWholeAndWithoutCase) {
  MovenaGL::MGLWindowsBitmapDecoder bmp;
  // The whole name has to match apart from case, so a longer one with the same beginning is
  // refused. Null is a valid argument and matches nothing. Extensions are given without the dot.
  EXPECT_TRUE(bmp.IsLoadableMIMEType(U"IMAGE/BMP"));
  EXPECT_FALSE(bmp.IsLoadableMIMEType(U"image/bmpx"));
  EXPECT_FALSE(bmp.IsLoadableMIMEType(nullptr));
  EXPECT_TRUE(bmp.IsLoadableFileExtension(U"bMp"));
  EXPECT_FALSE(bmp.IsLoadableFileExtension(U"BMPX"));
  // Only ASCII letters fold: U+0130 (capital I with dot) is not "i".
  EXPECT_FALSE(MovenaGL::mglEqualsNoCase(U"\u0130MAGE/BMP", "image/bmp"));
}

}  // namespace

namespace {

// A smart image holds one buffer and counts no frames; its picture must still be written.
TEST(OlbImageEncoder, SingleBufferImagesKeepTheirPixels) {
  image_io_test::StandardCodecs codecs;
  for (const char32_t *mime : {U"image/x-olb", U"image/x-olbin"}) {
    for (uint32_t side : {2u, 9u}) {
      SCOPED_TRACE(side);
      MovenaGL::MGLSmartImage source;
      const auto info = image_io_test::Info(MovenaGL::formatARGB, 32, side, side);
      ASSERT_EQ(source.CreateBuffer(&info, 0, 1, 0), 0);
      // Confirms the precondition: the image has a buffer but reports 0 frames, so an encoder that
      // loops over the frame count alone would write no picture.
      ASSERT_EQ(source.GetFrameCount(), 0u);
      image_io_test::Fill(source, [](uint32_t x, uint32_t y, uint8_t *p) {
        // The offsets 1, 2 and 3 keep even pixel (0, 0) from being black, so a picture that was
        // never written cannot match by chance.
        p[0] = uint8_t(x * 30 + 1), p[1] = uint8_t(y * 70 + 2), p[2] = uint8_t(x + y + 3), p[3] = 0xFF;
      });
      MemoryFile file;
      ASSERT_EQ(MGLImage::WriteImage(&file.buffer, &source, mime, nullptr), 0);
      file.buffer.Seek(0, SSystem::SeekBegin);
      MGLImage image;
      MovenaGL::MGLOLBImageDecoder decoder;
      ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), 0);
      // With null options the coding loses nothing, so the comparison can be exact for both types
      // and both sizes.
      EXPECT_EQ(image_io_test::PixelBytes(image), image_io_test::PixelBytes(source));
    }
  }
}

}  // namespace
