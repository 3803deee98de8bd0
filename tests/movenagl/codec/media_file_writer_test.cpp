// The media container writer: key and difference frames, held-back frames, the completed
// header, sound blocks, and failures of the file under it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/codec/mgl_media_file_writer.h"
#include "common/movenagl/codec/mgl_sound_decoder.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "media/description_tag_list.h"

namespace {

using codec_test::Bytes;
using codec_test::Decoding;
using codec_test::TestPicture;
using media_test::MemoryFile;
using OLBIN::MediaImageInfo;
using OLBIN::MGLMediaFileWriter;
namespace mgl = MovenaGL;

// A test image object: one picture of our own, handed out as its selected frame.
class PictureImage : public mgl::MGLSmartImage {
 public:
  // Holds a reference and no copy, so the picture must outlive this object.
  explicit PictureImage(TestPicture &picture) : picture_(picture) {}
  int64_t GetSelectedFrame(int32_t *side) override {
    if (side != nullptr) *side = 0;
    return 0;
  }
  // Position and side are ignored, as there is just one frame. A request of another size or depth
  // is refused with 1, so a test fails if the writer asks for a buffer that does not match the
  // picture; the pixel format is not compared.
  int32_t ReadFrameBuffer(const mgl::MGLImageBufferInfo *info, void *pixels, int64_t, int32_t) override {
    if (info->width != picture_.info.width || info->height != picture_.info.height || info->depth != picture_.info.depth) return 1;
    const size_t bytes = size_t(info->width) * ((info->depth + 7) / 8);
    for (uint32_t y = 0; y < info->height; ++y) {
      // Copied line by line, because the caller's lines may be further apart than the picture's.
      // Bytes between the caller's lines are left alone.
      std::memcpy(static_cast<uint8_t *>(pixels) + size_t(info->pitchLine) * y, picture_.Pixel(0, y), bytes);
    }
    return 0;
  }

 private:
  TestPicture &picture_;
};

// The sign of the height passes through to the record and sets its line order: negative for top
// line first. Lossless movies use the Huffman coder and no sampling value, lossy ones the gamma
// coder at full colour resolution.
MediaImageInfo ImageInfo(uint32_t transformation, uint32_t width, int32_t height) {
  const bool lossless = transformation == OLBIN::kMediaLosslessCoding;
  return OLBIN::MakeImageInfo(transformation, lossless ? OLBIN::kOLBHuffman : OLBIN::kOLBGamma, mgl::formatRGB, 32,
                              int32_t(width), height, lossless ? 0 : OLBIN::kOLBSampling444);
}

struct Chunk {
  std::string id;
  Bytes data;
};

// The chunks of the stream, in order, and the reader's records.
struct ReadBack {
  OLBIN::MGLMediaFile media;
  std::vector<Chunk> chunks;
  // Stays at -1 until Read has tried to open the file. After a failed open the chunk list is
  // empty, so tests look at this value before they trust the list.
  int32_t opened = -1;
};

void Read(const Bytes &file, ReadBack &out) {
  MemoryFile *memory = new MemoryFile(file);
  out.opened = out.media.Open(memory, OLBIN::MGLMediaFile::kOpenStream, true, 0);
  if (out.opened != 0) return;
  // Each chunk entered must be left again before the next can be entered; the loop ends at the
  // first descent that fails, normally at the end of the stream.
  while (out.media.DescendChunk(nullptr) == 0) {
    const auto *entry = out.media.GetCurrentChunk();
    Chunk chunk;
    // The identifier is an integer with its first character in the lowest byte. All eight are
    // kept, so a shorter name comes back with its padding, as in \"Preview \".
    for (int i = 0; i < 8; ++i) chunk.id.push_back(char(entry->id >> (8 * i)));
    chunk.data.resize(entry->length);
    out.media.Read(chunk.data.data(), chunk.data.size());
    out.chunks.push_back(std::move(chunk));
    out.media.AscendChunk();
  }
}

std::vector<std::string> Ids(const ReadBack &r) {
  std::vector<std::string> ids;
  for (const Chunk &c : r.chunks) ids.push_back(c.id);
  return ids;
}

// Writes a movie of the pictures and returns the file.
Bytes WriteMovie(const MediaImageInfo &info, std::vector<TestPicture> &frames, uint64_t keyInterval, uint64_t defer,
                 const OLBIN::MGLImageEncoder::Parameters *parameters = nullptr, const OLBIN::MediaSequenceEntry *sequence = nullptr,
                 uint32_t sequenceLength = 0) {
  // The bytes live in the shared part, which both this function and the file object hold, so they
  // can be read after the writer is done.
  auto shared = std::make_shared<MemoryFile::Shared>();
  MemoryFile file(shared);
  MGLMediaFileWriter writer;
  if (parameters != nullptr) writer.SetEncodeParameters(*parameters);
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, OLBIN::kOLBImageFileID, OLBIN::kOLBImageDescription);
  // These are EXPECT and not ASSERT because a function that returns a value cannot hold an ASSERT.
  // After a failure the steps below still run and may report more errors that follow from the
  // first.
  EXPECT_EQ(writer.Create(&file, header), 0);
  // The first argument is the key interval for pictures, the second the one for sound, and the
  // third the period for holding frames back.
  EXPECT_EQ(writer.BeginFile(keyInterval, 0, defer), 0);
  EXPECT_EQ(writer.WriteImageInfo(info), 0);
  // The sequence belongs to the header, so it has to be written between BeginFile and EndHeader.
  if (sequence != nullptr) {
    EXPECT_EQ(writer.WriteSequence(sequence, sequenceLength), 0);
  }
  EXPECT_EQ(writer.EndHeader(), 0);
  EXPECT_EQ(writer.BeginStream(), 0);
  for (TestPicture &frame : frames) {
    PictureImage image(frame);
    EXPECT_EQ(writer.WriteImageFrame(&image), 0);
  }
  // The total time is an arbitrary value that KeyFrameIntervals looks for in the header it reads
  // back.
  EXPECT_EQ(writer.EndStream(1234), 0);
  EXPECT_EQ(writer.Close(), 0);
  return shared->bytes;
}

std::vector<TestPicture> Frames(uint32_t count, uint32_t w, uint32_t h, bool moving) {
  std::vector<TestPicture> frames;
  for (uint32_t i = 0; i < count; ++i) {
    TestPicture p = codec_test::MakePicture(mgl::formatRGB, 32, w, h);
    // Without movement all frames get the same seed and are identical, so their differences are
    // empty; with it each frame is a picture of its own.
    codec_test::FillPhotoLike(p, moving ? 100 + i : 100);
    frames.push_back(std::move(p));
  }
  return frames;
}

TEST(MediaFileWriter, KeyFrameIntervals) {
  // An interval of 0 makes no key frames by count, which leaves the first frame as the one key
  // here; 1 makes every frame a key frame although the pictures do not change.
  struct Row {
    uint64_t interval;
    std::vector<std::string> ids;
  } rows[] = {{0, {"ImageFrm", "DiffeFrm", "DiffeFrm", "DiffeFrm"}}, {1, {"ImageFrm", "ImageFrm", "ImageFrm", "ImageFrm"}}};
  for (const Row &row : rows) {
    auto frames = Frames(4, 24, 16, false);
    const Bytes file = WriteMovie(ImageInfo(OLBIN::kMediaLosslessCoding, 24, -16), frames, row.interval, 3);
    ReadBack back;
    Read(file, back);
    ASSERT_EQ(back.opened, 0);
    EXPECT_EQ(Ids(back), row.ids) << row.interval;
    EXPECT_EQ(back.media.fileHeader.frameCount, 4u);
    EXPECT_EQ(back.media.fileHeader.totalTime, 1234u);
  }
}

TEST(MediaFileWriter, LosslessMovieDecodesBitExact) {
  auto frames = Frames(5, 37, 21, true);
  const MediaImageInfo info = ImageInfo(OLBIN::kMediaLosslessCoding, 37, -21);
  // The period of 3 does not reorder a lossless movie: below, chunk i is compared with frame i.
  const Bytes file = WriteMovie(info, frames, 0, 3);
  ReadBack back;
  Read(file, back);
  ASSERT_EQ(back.chunks.size(), 5u);
  OLBIN::MGLImageDecoder decoder;
  // Set up from the record read out of the file, so the header has to carry all that the decoder
  // needs.
  ASSERT_EQ(decoder.Initialize(back.media.imageInfo), 0);
  // One buffer serves the whole movie, since a difference frame is added to what the frame before
  // left in it. A fresh buffer per frame would break every DiffeFrm.
  TestPicture out = codec_test::MakePicture(mgl::formatRGB, 32, 37, 21);
  for (size_t i = 0; i < back.chunks.size(); ++i) {
    Decoding d(back.chunks[i].data);
    // The chunk's identifier is what tells a difference frame from a key frame; decoding one
    // without the flag would not build on the picture in the buffer.
    const uint32_t flags = OLBIN::kDecodeTopDown | (back.chunks[i].id == "DiffeFrm" ? OLBIN::kDecodeDifference : 0);
    ASSERT_EQ(decoder.DecodeFrame(out.info, out.data(), &d.bits, flags), 0) << i;
    EXPECT_TRUE(codec_test::SamePixels(out, frames[i])) << "frame " << i;
  }
}

// Image memory holds the top line first. A record of negative height stores the top line
// first, so the writer codes the lines as they lie in memory; a positive height stores the
// bottom line first. Either way the frame is what the encoder makes of those lines, and a
// decoder told that its buffer starts with the top line gets the picture back upright.
TEST(MediaFileWriter, FramesAreCodedInTheRecordsLineOrder) {
  for (const int32_t height : {-21, 21}) {
    auto frames = Frames(1, 37, 21, false);
    const MediaImageInfo info = ImageInfo(OLBIN::kMediaLosslessCoding, 37, height);
    ReadBack back;
    Read(WriteMovie(info, frames, 0, 1), back);
    ASSERT_EQ(back.chunks.size(), 1u) << height;
    TestPicture &picture = frames[0];
    mgl::MGLImageBufferInfo lines = picture.info;
    uint8_t *first = picture.data();
    if (height > 0) {
      first += size_t(lines.pitchLine) * (lines.height - 1);
      lines.pitchLine = -lines.pitchLine;
    }
    OLBIN::MGLImageEncoder encoder;
    ASSERT_EQ(encoder.Initialize(info), 0);
    const Bytes direct = codec_test::Encode([&](OLBIN::MGLEncodeBitStream &bits) { return encoder.EncodeImage(lines, first, &bits, 0); });
    // Compares coded bytes, not pixels: the writer must hand the encoder the same lines in the
    // same order as this direct call.
    EXPECT_TRUE(back.chunks[0].data == direct) << height;
    OLBIN::MGLImageDecoder decoder;
    ASSERT_EQ(decoder.Initialize(info), 0);
    TestPicture out = codec_test::MakePicture(mgl::formatRGB, 32, 37, 21);
    Decoding d(back.chunks[0].data);
    ASSERT_EQ(decoder.DecodeFrame(out.info, out.data(), &d.bits, OLBIN::kDecodeTopDown), 0) << height;
    EXPECT_TRUE(codec_test::SamePixels(out, picture)) << height;
  }
}

TEST(MediaFileWriter, HeldBackFramesComeBeforeTheirFollowingAnchor) {
  auto frames = Frames(5, 48, 32, true);
  const Bytes file = WriteMovie(ImageInfo(OLBIN::kOLBBlockDCT, 48, -32), frames, 0, 3);
  ReadBack back;
  Read(file, back);
  // Frame 0; frames 1 and 2 held back and stored before frame 3; frame 4 held back and, as
  // the stream's last frame, stored as a key frame.
  const auto ids = Ids(back);
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids[0], "ImageFrm");
  EXPECT_EQ(ids[1], "DiffeFrm");
  EXPECT_EQ(ids[2], "DiffeFrm");
  // The anchor itself, ids[3], is not checked, as it may be stored as either kind.
  EXPECT_EQ(ids[4], "ImageFrm");
  // Every stored frame counted once.
  EXPECT_EQ(back.media.fileHeader.frameCount, 5u);
  // A defer period of 0 holds nothing back, as 1 does.
  EXPECT_EQ(WriteMovie(ImageInfo(OLBIN::kOLBBlockDCT, 48, -32), frames, 0, 0),
            WriteMovie(ImageInfo(OLBIN::kOLBBlockDCT, 48, -32), frames, 0, 1));
}

TEST(MediaFileWriter, NewPictureBecomesAKeyFrame) {
  std::vector<TestPicture> frames = Frames(2, 32, 32, false);
  std::mt19937 rng(4);
  // Noise in all bytes has nothing in common with the first picture, so the difference costs more
  // than a key frame. The key interval is 0, so it is this cost and not a count that makes the
  // second ImageFrm.
  for (auto &b : frames[1].bytes) b = uint8_t(rng());
  const Bytes file = WriteMovie(ImageInfo(OLBIN::kOLBBlockDCT, 32, -32), frames, 0, 1);
  ReadBack back;
  Read(file, back);
  EXPECT_EQ(Ids(back), (std::vector<std::string>{"ImageFrm", "ImageFrm"}));
}

TEST(MediaFileWriter, StillLossyMovieStaysNearItsFirstFrame) {
  auto frames = Frames(6, 48, 32, false);
  const MediaImageInfo info = ImageInfo(OLBIN::kOLBBlockDCT, 48, -32);
  const Bytes file = WriteMovie(info, frames, 0, 1);
  ReadBack back;
  Read(file, back);
  ASSERT_EQ(back.chunks.size(), 6u);
  OLBIN::MGLImageDecoder decoder;
  ASSERT_EQ(decoder.Initialize(info), 0);
  TestPicture out = codec_test::MakePicture(mgl::formatRGB, 32, 48, 32);
  // The quality of the key frame sets the mark for the rest, as the loss of that one frame is
  // allowed.
  double first = 0.0;
  for (size_t i = 0; i < back.chunks.size(); ++i) {
    Decoding d(back.chunks[i].data);
    const uint32_t flags = OLBIN::kDecodeTopDown | (back.chunks[i].id == "DiffeFrm" ? OLBIN::kDecodeDifference : 0);
    ASSERT_EQ(decoder.DecodeFrame(out.info, out.data(), &d.bits, flags), 0) << i;
    const double psnr = codec_test::PeakSignalToNoise(out, frames[0]);
    if (i == 0) first = psnr;
    // All six pictures are the same, so quality may drop by no more than 1 dB. Since each
    // difference is added to the decoded frame before it, errors that were not made up for would
    // pile up and fall below this.
    EXPECT_GE(psnr, first - 1.0) << "frame " << i;
  }
}

// Lossless sizes are compared as they are: 100 against 99 is refused, though with a weight of 7/8
// it would pass. The lossy rows agree with a weight of (7 + third argument / fourth argument) / 8
// in whole numbers: 1 / 3 gives 7/8, 3 / 3 gives 8/8 and 8 / 1 gives 15/8.
TEST(MediaFileWriter, DifferenceWeighting) {
  struct Row {
    uint64_t key, difference, c, p;
    bool lossless, expected;
  } rows[] = {
      {100, 100, 1, 3, true, true},    // a tie stores the difference
      {99, 100, 1, 3, true, false},
      {14, 16, 1, 3, false, true},     // 16 x 7 / 8 = 14: a tie again
      {100, 115, 0, 3, false, true},   // 115 x 7 / 8 = 100
      {100, 115, 3, 3, false, false},  // 115 x 8 / 8
      {100, 101, 8, 1, false, false},  // 101 x 15 / 8 = 189
  };
  for (const Row &r : rows) {
    EXPECT_EQ(MGLMediaFileWriter::PrefersDifference(r.key, r.difference, r.c, r.p, r.lossless), r.expected)
        << r.key << " " << r.difference << " " << r.c;
  }
}

// Difference frames and held-back frames get their own parameter sets scaled from one record;
// integer steps truncate towards zero, sizes are scaled in single precision first.
TEST(MediaFileWriter, EncodeParameterSetsAreDerivedFromOneRecord) {
  OLBIN::MGLImageEncoder::Parameters p;
  p.flags = 5;
  p.lumaDeadZone = 3, p.chromaDeadZone = 4;
  p.lumaKept = 11, p.chromaKept = 101;
  p.keyFrameThreshold = 200;
  p.differenceScale = 0.8f, p.secondDifferenceScale = 0.6f;
  p.largestSize = 1000, p.smallestSize = 300;
  MGLMediaFileWriter writer;
  writer.SetEncodeParameters(p);
  const auto &k = writer.KeyParameters();
  // The record itself serves key frames unchanged, down to the last byte.
  EXPECT_EQ(std::memcmp(&k, &p, sizeof p), 0);
  struct Row {
    const char *set;
    // Refers to the set inside the writer, so the writer must live as long as these rows.
    const OLBIN::MGLImageEncoder::Parameters &got;
    float luma, chroma;
    int32_t lumaKept, chromaKept;
    uint64_t largest, smallest;
  } rows[] = {
      // 64 + (64 - 11) / -3 = 47 and 64 + (64 - 101) / -3 = 76; 800 x 0.65, 240 x 0.4
      {"difference", writer.DifferenceParameters(), 0.5f * 0.8f, 0.3f * 0.8f, 47, 76, 520, 96},
      // (47 + 64) / 2 and (76 + 64) / 2; 600 x 0.5, 180 x 0.333
      {"held back", writer.HeldParameters(), 0.5f * 0.6f, 0.3f * 0.6f, 55, 70, 300, 59},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.set);
    EXPECT_FLOAT_EQ(r.got.lumaLow, r.luma);
    EXPECT_FLOAT_EQ(r.got.chromaLow, r.chroma);
    // The middle and high values follow from the low one: for difference frames 0.4 gives 0.3 and
    // 0.2 for luminance.
    EXPECT_FLOAT_EQ(r.got.lumaMiddle, r.luma * 0.75f);
    EXPECT_FLOAT_EQ(r.got.chromaMiddle, r.chroma * 0.75f);
    EXPECT_FLOAT_EQ(r.got.lumaHigh, r.luma * 0.5f);
    EXPECT_FLOAT_EQ(r.got.chromaHigh, r.chroma * 0.5f);
    EXPECT_EQ(r.got.lumaKept, r.lumaKept);
    EXPECT_EQ(r.got.chromaKept, r.chromaKept);
    // Fractions are cut off and not rounded: the held-back smallest size is 180 x 0.333 = 59.94
    // and is stored as 59.
    EXPECT_EQ(r.got.largestSize, r.largest);
    EXPECT_EQ(r.got.smallestSize, r.smallest);
    // The rest is copied.
    EXPECT_EQ(r.got.flags, 5u);
    EXPECT_EQ(r.got.lumaDeadZone, 3);
    EXPECT_EQ(r.got.chromaDeadZone, 4);
    EXPECT_EQ(r.got.keyFrameThreshold, 200u);
  }
}

TEST(MediaFileWriter, SequenceKeepsItsFrameCount) {
  auto frames = Frames(7, 16, 8, true);
  const OLBIN::MediaSequenceEntry sequence[5] = {{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}};
  const Bytes file = WriteMovie(ImageInfo(OLBIN::kMediaLosslessCoding, 16, -8), frames, 0, 3, nullptr, sequence, 5);
  ReadBack back;
  Read(file, back);
  // Seven frames are stored but the sequence plays five, and the header reports the length of the
  // sequence. Without a sequence it counts the stored frames.
  EXPECT_EQ(back.media.fileHeader.frameCount, 5u);
  EXPECT_EQ(back.chunks.size(), 7u);
  EXPECT_EQ(back.media.sequence.GetLength(), 5u);
}

TEST(MediaFileWriter, StatesAreChecked) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  MemoryFile file(shared);
  MGLMediaFileWriter writer;
  // Nothing has been created yet, so the call is refused; 1 is the answer for a call made in the
  // wrong state.
  EXPECT_EQ(writer.BeginFile(0, 0, 3), 1);
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, OLBIN::kOLBImageFileID, OLBIN::kOLBImageDescription);
  ASSERT_EQ(writer.Create(&file, header), 0);
  ASSERT_EQ(writer.BeginFile(0, 0, 3), 0);
  ASSERT_EQ(writer.WriteImageInfo(ImageInfo(OLBIN::kMediaLosslessCoding, 8, -8)), 0);
  // Taken to show that the three refused calls below write nothing: a refusal that left bytes
  // behind would damage the header still being written.
  const Bytes before = shared->bytes;
  EXPECT_EQ(writer.BeginStream(), 1);
  EXPECT_EQ(writer.EndStream(0), 1);
  EXPECT_EQ(writer.WritePalette(nullptr, 0), 1);
  EXPECT_EQ(shared->bytes, before);
  // The refused calls must not move the state either, or EndHeader would fail next.
  EXPECT_EQ(writer.GetWriteState(), MGLMediaFileWriter::kInHeader);
  // Closing mid-stream completes the header: the frames so far and a time of 0.
  ASSERT_EQ(writer.EndHeader(), 0);
  ASSERT_EQ(writer.BeginStream(), 0);
  TestPicture picture = codec_test::MakePicture(mgl::formatRGB, 32, 8, 8);
  PictureImage image(picture);
  ASSERT_EQ(writer.WriteImageFrame(&image), 0);
  ASSERT_EQ(writer.WriteImageFrame(&image), 0);
  // No EndStream before this, so Close has to complete the header by itself, with the two frames
  // written and no time given.
  ASSERT_EQ(writer.Close(), 0);
  ReadBack back;
  Read(shared->bytes, back);
  ASSERT_EQ(back.opened, 0);
  EXPECT_EQ(back.media.fileHeader.frameCount, 2u);
  EXPECT_EQ(back.media.fileHeader.totalTime, 0u);
}

TEST(MediaFileWriter, HotSpotSurvivesTheDescription) {
  OLBIN::DescriptionTagList tags;
  tags.AddTag(OLBIN::DescriptionTagList::tagHotSpot, L"12,-3");
  SSystem::SString text;
  tags.Format(text);
  const wchar_t *wide = text.GetWideCharArray();
  auto shared = std::make_shared<MemoryFile::Shared>();
  MemoryFile file(shared);
  {
    // The writer lives in its own block and is gone before the bytes are read, so whatever it
    // still does when destroyed is part of the file that is tested.
    MGLMediaFileWriter writer;
    SSystem::SChunkFile::FileHeader header;
    SSystem::SChunkFile::MakeFileHeader(header, OLBIN::kOLBImageFileID, OLBIN::kOLBImageDescription);
    ASSERT_EQ(writer.Create(&file, header), 0);
    ASSERT_EQ(writer.BeginFile(0, 0, 3), 0);
    ASSERT_EQ(writer.WriteImageInfo(ImageInfo(OLBIN::kMediaLosslessCoding, 8, -8)), 0);
    ASSERT_EQ(writer.WriteDescription(reinterpret_cast<const char32_t *>(wide), -1), 0);
    ASSERT_EQ(writer.EndHeader(), 0);
    ASSERT_EQ(writer.BeginStream(), 0);
    ASSERT_EQ(writer.EndStream(0), 0);
  }
  ReadBack back;
  Read(shared->bytes, back);
  ASSERT_EQ(back.opened, 0);
  OLBIN::DescriptionTagList read;
  // Parses the text as it came back from the file, so the tag has passed through formatting,
  // storage and parsing; the negative coordinate checks that its sign survives.
  read.Parse(back.media.description.GetWideCharArray());
  OLBIN::DescriptionTagList::Point point{};
  ASSERT_EQ(read.GetHotSpot(point), 0);
  EXPECT_EQ(point.x, 12);
  EXPECT_EQ(point.y, -3);
}

TEST(MediaFileWriter, PreviewIsCodedWithItsOwnRecord) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  MemoryFile file(shared);
  mgl::MGLSmartImage preview;
  const mgl::MGLImageBufferInfo description{mgl::formatRGB, 32, 12, 6, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(preview.CreateBuffer(&description, 0, 1, 0), 0);
  mgl::MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(preview.LockBuffer(&locked, mgl::lockWrite, nullptr));
  for (uint32_t y = 0; y < 6; ++y) {
    // The value x * 20 + y is different for each pixel, because y stays below 20, and its largest,
    // 11 x 20 + 5 = 225, fits a byte. A shifted or mirrored picture therefore cannot match.
    for (uint32_t x = 0; x < 12; ++x) std::memset(pixels + size_t(locked.pitchLine) * y + 4 * x, int(x * 20 + y), 4);
  }
  preview.UnlockBuffer(mgl::lockWrite);
  const MediaImageInfo info = ImageInfo(OLBIN::kMediaLosslessCoding, 12, -6);
  {
    MGLMediaFileWriter writer;
    SSystem::SChunkFile::FileHeader header;
    SSystem::SChunkFile::MakeFileHeader(header, OLBIN::kOLBImageFileID, OLBIN::kOLBImageDescription);
    ASSERT_EQ(writer.Create(&file, header), 0);
    ASSERT_EQ(writer.BeginFile(0, 0, 3), 0);
    ASSERT_EQ(writer.WriteImageInfo(info), 0);
    // The preview's record goes into the header, the preview itself into the stream further down.
    ASSERT_EQ(writer.WritePreviewInfo(info), 0);
    ASSERT_EQ(writer.EndHeader(), 0);
    ASSERT_EQ(writer.BeginStream(), 0);
    ASSERT_EQ(writer.WritePreview(&preview, 0), 0);
    ASSERT_EQ(writer.EndStream(0), 0);
  }
  ReadBack back;
  Read(shared->bytes, back);
  // A preview is a chunk of its own kind, and no picture frame is written beside it.
  ASSERT_EQ(Ids(back), std::vector<std::string>{"Preview "});
  EXPECT_NE(back.media.presence & OLBIN::MGLMediaFile::kHasPreviewInfo, 0u);
  OLBIN::MGLImageDecoder decoder;
  ASSERT_EQ(decoder.Initialize(back.media.previewInfo), 0);
  TestPicture out = codec_test::MakePicture(mgl::formatRGB, 32, 12, 6);
  Decoding d(back.chunks[0].data);
  ASSERT_EQ(decoder.DecodeFrame(out.info, out.data(), &d.bits, OLBIN::kDecodeTopDown), 0);
  for (uint32_t y = 0; y < 6; ++y) {
    for (uint32_t x = 0; x < 12; ++x) EXPECT_EQ(out.Pixel(x, y)[1], x * 20 + y);
  }
}

// Lossless, so that decoded samples can be compared exactly. The total stays 0 here, and the
// writer has to fill it in when the file is completed.
OLBIN::ZPHSoundInfo SoundInfo() {
  OLBIN::ZPHSoundInfo info{};
  info.formatCode = OLBIN::kMediaLosslessCoding;
  info.architecture = -4;
  info.channelCount = 2;
  info.samplesPerSecond = 22050;
  info.bitsPerSample = 16;
  return info;
}

TEST(MediaFileWriter, SoundFileBlocksAndTotal) {
  std::vector<int16_t> pcm(2 * 3000);
  // Values from -1000 to 999. The subtraction is done unsigned and wraps, and the cast to 16 bits
  // brings it back: i = 0 gives -1000 and i = 28 gives 1036 - 1000 = 36.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(i * 37 % 2000 - 1000);
  // Key flags of the three blocks per sound key interval; 0 keys only the first block.
  struct Row {
    uint64_t keyInterval;
    uint8_t keys[3];
  };
  for (const Row &row : {Row{2, {1, 0, 1}}, Row{0, {1, 0, 0}}}) {
    SCOPED_TRACE(row.keyInterval);
    auto shared = std::make_shared<MemoryFile::Shared>();
    MemoryFile file(shared);
    {
      MGLMediaFileWriter writer;
      SSystem::SChunkFile::FileHeader header;
      SSystem::SChunkFile::MakeFileHeader(header, 0, "");
      ASSERT_EQ(writer.Create(&file, header), 0);
      // The interval under test is the second argument here, the one for sound.
      ASSERT_EQ(writer.BeginFile(0, row.keyInterval, 3), 0);
      ASSERT_EQ(writer.WriteSoundInfo(SoundInfo()), 0);
      ASSERT_EQ(writer.EndHeader(), 0);
      ASSERT_EQ(writer.BeginStream(), 0);
      // The count is in samples per channel, so each call moves on by 2000 values in memory. With
      // no pictures to wait for, each call becomes a block of its own.
      for (int i = 0; i < 3; ++i) ASSERT_EQ(writer.WriteSound(pcm.data() + 2 * 1000 * i, 1000), 0);
      ASSERT_EQ(writer.EndStream(0), 0);
    }
    ReadBack back;
    Read(shared->bytes, back);
    ASSERT_EQ(back.opened, 0);
    // Counted per channel too: three blocks of 1000, not 6000 values.
    EXPECT_EQ(back.media.soundInfo.totalSamples, 3000u);
    ASSERT_EQ(back.chunks.size(), 3u);
    OLBIN::MGLSoundDecoder decoder;
    ASSERT_EQ(decoder.Initialize(back.media.soundInfo), 0);
    std::vector<int16_t> decoded;
    for (size_t i = 0; i < 3; ++i) {
      OLBIN::ZPHFrameHeader frame;
      // A block starts with its eight-byte frame header, and the coded bits begin at byte 8.
      std::memcpy(&frame, back.chunks[i].data.data(), 8);
      EXPECT_EQ(frame.flags, row.keys[i]) << i;
      std::vector<int16_t> out(2 * frame.sampleCount);
      Decoding d(Bytes(back.chunks[i].data.begin() + 8, back.chunks[i].data.end()));
      ASSERT_EQ(decoder.DecodeFrame(&d.bits, frame, out.data()), 0);
      decoded.insert(decoded.end(), out.begin(), out.end());
    }
    EXPECT_EQ(decoded, pcm);
  }
}

// The sound gathered since the last frame goes before each anchor; the block written right
// before an anchor coded as an ImageFrm is a key block, the first one and any later one.
// A lossless 16 x 16 movie with sound, its header written and its stream begun.
void BeginSoundMovie(MGLMediaFileWriter &writer, MemoryFile &file, uint64_t keyInterval) {
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, 0, "");
  ASSERT_EQ(writer.Create(&file, header), 0);
  // A period of 1 holds nothing back, so each picture is an anchor and takes the waiting sound
  // with it.
  ASSERT_EQ(writer.BeginFile(keyInterval, 0, 1), 0);
  ASSERT_EQ(writer.WriteImageInfo(ImageInfo(OLBIN::kMediaLosslessCoding, 16, -16)), 0);
  ASSERT_EQ(writer.WriteSoundInfo(SoundInfo()), 0);
  ASSERT_EQ(writer.EndHeader(), 0);
  ASSERT_EQ(writer.BeginStream(), 0);
}

TEST(MediaFileWriter, MovieSoundGoesBeforeTheNextAnchor) {
  const struct {
    uint64_t keyInterval;
    std::vector<std::string> ids;
    std::vector<int> keys;
  } rows[] = {
      {0, {"SoundStm", "ImageFrm", "SoundStm", "DiffeFrm", "SoundStm", "DiffeFrm"}, {1, 0, 0}},
      {2, {"SoundStm", "ImageFrm", "SoundStm", "DiffeFrm", "SoundStm", "ImageFrm"}, {1, 0, 1}},
  };
  for (const auto &row : rows) {
    auto shared = std::make_shared<MemoryFile::Shared>();
    MemoryFile file(shared);
    auto frames = Frames(3, 16, 16, false);
    std::vector<int16_t> pcm(2 * 500, 7);
    {
      MGLMediaFileWriter writer;
      // An ASSERT that fails in the helper returns from the helper alone. This wrapper ends the
      // test as well, so that no frames go to a writer without a stream.
      ASSERT_NO_FATAL_FAILURE(BeginSoundMovie(writer, file, row.keyInterval));
      for (TestPicture &frame : frames) {
        // The sound is handed over first and waits in the writer until the picture after it is
        // written.
        ASSERT_EQ(writer.WriteSound(pcm.data(), 500), 0);
        PictureImage image(frame);
        ASSERT_EQ(writer.WriteImageFrame(&image), 0);
      }
      ASSERT_EQ(writer.EndStream(0), 0);
    }
    ReadBack back;
    Read(shared->bytes, back);
    ASSERT_EQ(Ids(back), row.ids) << row.keyInterval;
    for (size_t i = 0; i < row.keys.size(); ++i) {
      // Sound blocks stand at the even places, ahead of their pictures, and byte 1 of a block is
      // the flags byte of its frame header. With an interval of 2, picture 2 is a key frame and so
      // is its sound.
      EXPECT_EQ(back.chunks[2 * i].data[1], row.keys[i]) << row.keyInterval << " block " << i;
    }
    EXPECT_EQ(back.media.soundInfo.totalSamples, 1500u);
  }
}

// An anchor frame whose sound block cannot be begun (the output refuses every byte of that
// frame) reports the failure and keeps the gathered samples for the next anchor, key mark
// included: nothing that was handed to WriteSound is dropped.
TEST(MediaFileWriter, SoundWaitsWhenItsBlockCannotBeBegun) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  MemoryFile file(shared);
  auto frames = Frames(3, 16, 16, false);
  std::vector<int16_t> pcm(2 * 500, 7);
  {
    MGLMediaFileWriter writer;
    // With an interval of 1 every picture is a key frame, so each sound block should carry the key
    // mark, the delayed one included.
    ASSERT_NO_FATAL_FAILURE(BeginSoundMovie(writer, file, 1));
    for (size_t i = 0; i < frames.size(); ++i) {
      ASSERT_EQ(writer.WriteSound(pcm.data(), 500), 0);
      PictureImage image(frames[i]);
      // Closed after WriteSound has taken the samples and open again from frame 2 on, so the
      // failure falls on the write of the picture and its sound block.
      shared->writeBudget = i == 1 ? 0 : UINT64_MAX;
      EXPECT_EQ(writer.WriteImageFrame(&image) != 0, i == 1) << "frame " << i;
    }
    shared->writeBudget = UINT64_MAX;
    ASSERT_EQ(writer.EndStream(0), 0);
  }
  ReadBack back;
  Read(shared->bytes, back);
  // The refused frame leaves no chunk at all, not even a broken one, and the stream stays readable
  // after it.
  ASSERT_EQ(Ids(back), (std::vector<std::string>{"SoundStm", "ImageFrm", "SoundStm", "ImageFrm"}));
  // The second block carries the 500 samples of the refused frame and the 500 of its own.
  uint32_t samples = 0;
  // The sample count is the four bytes at offset 4 of the frame header.
  std::memcpy(&samples, back.chunks[2].data.data() + 4, 4);
  EXPECT_EQ(samples, 1000u);
  EXPECT_EQ(back.chunks[2].data[1], 1);
  // 500 + 1000: the delayed samples are counted once, although two attempts were made to write
  // them.
  EXPECT_EQ(back.media.soundInfo.totalSamples, 1500u);
}

TEST(MediaFileWriter, EveryRefusedWriteIsReported) {
  // The full file, then the same run over outputs that stop accepting after n bytes.
  auto frames = Frames(3, 16, 16, true);
  const MediaImageInfo info = ImageInfo(OLBIN::kMediaLosslessCoding, 16, -16);
  const Bytes full = WriteMovie(info, frames, 0, 3);
  // Every limit in this range is at least one byte short of the full file, so no run can succeed.
  // Stepping byte by byte puts the break inside each chunk head, body and header update in turn.
  for (uint64_t n = 0; n < full.size(); ++n) {
    auto shared = std::make_shared<MemoryFile::Shared>();
    shared->writeBudget = n;
    MemoryFile file(shared);
    MGLMediaFileWriter writer;
    SSystem::SChunkFile::FileHeader header;
    SSystem::SChunkFile::MakeFileHeader(header, OLBIN::kOLBImageFileID, OLBIN::kOLBImageDescription);
    // The calls go on after a failure, because |= always evaluates its right side. This also shows
    // that the writer can still be called, and closed, after its file has refused a write.
    bool failed = writer.Create(&file, header) != 0;
    failed |= writer.BeginFile(0, 0, 3) != 0;
    failed |= writer.WriteImageInfo(info) != 0;
    failed |= writer.EndHeader() != 0;
    failed |= writer.BeginStream() != 0;
    for (TestPicture &frame : frames) {
      PictureImage image(frame);
      failed |= writer.WriteImageFrame(&image) != 0;
    }
    failed |= writer.EndStream(0) != 0;
    // The last chance to report a failure; a write refused as late as the completion of the header
    // has to come out here or in EndStream.
    failed |= writer.Close() != 0;
    EXPECT_TRUE(failed) << "output refusing byte " << n;
  }
}

}  // namespace
