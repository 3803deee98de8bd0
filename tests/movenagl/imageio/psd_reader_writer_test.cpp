/*
 * Exercises the PSD reader, writer and image decoder on documents held in memory. Reader and
 * decoder tests describe a psd_test::Document, turn it into bytes with psd_test::Build and wrap
 * these in a MemoryFile. Writer tests call Open, AddLayer, WriteLayerImages and WriteMergedImage
 * in that order, then look at the bytes, the results or what the reader makes of them. A result of
 * 0 means success and 1 a refusal; some bad inputs pass Open and are refused when their pixels are
 * read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/imageio/mgl_psd_image_decoder.h"
#include "common/movenagl/psd/psd_file_reader.h"
#include "common/movenagl/psd/psd_file_writer.h"
#include "imageio/image_io_test_support.h"
#include "imageio/psd_test_builder.h"

namespace {

using image_io_test::Bytes;
using image_io_test::MemoryFile;
using MovenaGL::MGLImage;
using MovenaGL::MGLImageBufferInfo;

// The fill value tells the channels apart in decoded pixels: id -1 gives 0x10, 0 gives 0x30, 1
// gives 0x50 and 2 gives 0x70. Right and bottom are exclusive edges.
psd_test::Layer PsdRgbLayer(int32_t left, int32_t top, uint32_t w, uint32_t h, std::vector<int16_t> ids) {
  psd_test::Layer l;
  l.left = left;
  l.top = top;
  l.right = left + int32_t(w);
  l.bottom = top + int32_t(h);
  for (int16_t id : ids) l.channels.push_back(psd_test::RawChannel(id, w, h, uint8_t(0x10 + (id + 1) * 0x20)));
  l.name = "L";
  return l;
}

int32_t PsdOpen(PSD::FileReader &reader, MemoryFile &file) { return reader.Open(&file.buffer, false); }

TEST(PsdReader, LayerCountsNamesAndKinds) {
  psd_test::Document d;
  d.layerCountSign = -1;
  d.layers = {PsdRgbLayer(0, 0, 2, 2, {0, 1, 2}), PsdRgbLayer(0, 0, 2, 2, {0, 1, 2}), PsdRgbLayer(0, 0, 2, 2, {0, 1, 2})};
  // Layer 0 carries two different names, and the Unicode one from its luni block must win.
  d.layers[0].name = "pascal";
  Bytes luni;
  psd_test::BE32(luni, 3);
  for (char16_t c : std::u16string(u"abc")) psd_test::BE16(luni, c);
  psd_test::Block(d.layers[0].blocks, "luni", luni);
  psd_test::Block(d.layers[1].blocks, "lsct", {0, 0, 0, 3});  // short block: end of a group
  // The longer form adds a signature and a blend key after the type, 12 bytes in total; the key
  // must come back as groupBlendMode.
  Bytes folder;
  psd_test::BE32(folder, 0);
  psd_test::Text(folder, "8BIMpass");
  psd_test::Block(d.layers[2].blocks, "lsct", folder);
  MemoryFile file(psd_test::Build(d));
  PSD::FileReader reader;
  ASSERT_EQ(PsdOpen(reader, file), 0);
  ASSERT_EQ(reader.GetLayerCount(), 3u);  // stored as -3
  PSD::LayerInfo info;
  ASSERT_EQ(reader.GetLayerInfo(info, 0), 0);
  EXPECT_EQ(info.name.GetLength(), 3u);
  EXPECT_EQ(std::u16string(info.name.GetText(), 3), u"abc");
  ASSERT_EQ(reader.GetLayerInfo(info, 1), 0);
  EXPECT_EQ(info.layerType, PSD::layerEndOfGroup);
  ASSERT_EQ(reader.GetLayerInfo(info, 2), 0);
  EXPECT_EQ(info.layerType, PSD::layerGroup);
  EXPECT_EQ(info.groupBlendMode, PSD::MakeKey("pass"));
  EXPECT_EQ(info.transparency, 0);
  EXPECT_EQ(reader.GetLayerInfo(info, 3), 1);
}

TEST(PsdReader, ChannelSetsGiveFormats) {
  struct PsdFormatRow {
    std::vector<int16_t> ids;
    uint32_t format;
  } rows[] = {
      {{-1, 0, 1, 2}, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha | MovenaGL::formatFlagNoProductOfAlpha},
      {{0, 1, 2}, MovenaGL::formatRGB},
  };
  for (const PsdFormatRow &row : rows) {
    psd_test::Document d;
    // The layer sits at (1, 2), yet the image read back must hold just its 3 by 2 pixels, without
    // the canvas around them.
    d.layers = {PsdRgbLayer(1, 2, 3, 2, row.ids)};
    MemoryFile file(psd_test::Build(d));
    PSD::FileReader reader;
    ASSERT_EQ(PsdOpen(reader, file), 0);
    MGLImage image;
    ASSERT_EQ(reader.ReadLayerImage(&image, 0, nullptr), 0);
    MGLImageBufferInfo info{};
    const Bytes pixels = image_io_test::PixelBytes(image, &info);
    EXPECT_EQ(info.format, row.format) << row.ids.size();
    EXPECT_EQ(info.depth, 32u);
    ASSERT_EQ(pixels.size(), 3u * 2 * 4);
    // Red (id 0) to byte 2, green to 1, blue to 0; transparency to 3, not multiplied in.
    EXPECT_EQ(pixels[2], 0x30);
    EXPECT_EQ(pixels[1], 0x50);
    EXPECT_EQ(pixels[0], 0x70);
    if (row.ids.size() == 4) {
      EXPECT_EQ(pixels[3], 0x10);
    }
  }
}

// The mask may stick out of the layer on either side. For -3 to 4 its rows are 7 pixels wide and
// layer column 0 takes mask column 3; for 7 to 14 only mask columns 0 to 2 land on the layer.
TEST(PsdReader, UserMaskClearsOutsideItsRectangle) {
  struct PsdMaskRow {
    const char *name;
    int32_t maskLeft, maskRight;  // canvas columns; the layer covers 0 to 10
    uint32_t opaqueFrom, opaqueTo;
  } rows[] = {
      {"inside", 2, 6, 2, 6},
      {"left of the layer", -3, 4, 0, 4},
      {"right of the layer", 7, 14, 7, 10},
  };
  for (const PsdMaskRow &row : rows) {
    psd_test::Document d;
    psd_test::Layer l = PsdRgbLayer(0, 0, 10, 10, {-1, 0, 1, 2});
    // Full opacity replaces the helper's 0x10, so the mask alone decides whether a pixel reads
    // 0xFF or 0.
    l.channels[0] = psd_test::RawChannel(-1, 10, 10, 0xFF);
    l.mask = psd_test::MaskData(0, row.maskLeft, 10, row.maskRight, 0);
    // Channel -2 has the width of the mask rectangle, so its rows differ in length from those of
    // the other channels.
    l.channels.push_back(psd_test::RawChannel(-2, uint32_t(row.maskRight - row.maskLeft), 10, 0xFF));
    d.layers = {l};
    MemoryFile file(psd_test::Build(d));
    PSD::FileReader reader;
    ASSERT_EQ(PsdOpen(reader, file), 0);
    MGLImage image;
    ASSERT_EQ(reader.ReadLayerImage(&image, 0, nullptr), 0) << row.name;
    const Bytes pixels = image_io_test::PixelBytes(image);
    for (uint32_t y = 0; y < 10; ++y)
      for (uint32_t x = 0; x < 10; ++x) {
        const bool opaque = x >= row.opaqueFrom && x < row.opaqueTo;
        ASSERT_EQ(pixels[(y * 10 + x) * 4 + 3], opaque ? 0xFF : 0x00) << row.name << " " << x << "," << y;
      }
  }
}

// The merged data opens with compression word 1, then a 16-bit length for each row (2 and 4), then
// the packed rows. FE is -2 as a signed byte, and 1 - (-2) gives three copies; 02 announces 2 + 1
// literals.
TEST(PsdReader, PackBitsRowsAndMergedImages) {
  psd_test::Document d;
  d.channels = 1;
  d.mode = 1;
  d.width = 3;
  d.height = 2;
  // Row 0: FE 41 (a run of three); row 1: 02 01 02 03 (three literals).
  d.merged = {0, 1, 0, 2, 0, 4, 0xFE, 0x41, 0x02, 0x01, 0x02, 0x03};
  MemoryFile file(psd_test::Build(d));
  PSD::FileReader reader;
  ASSERT_EQ(PsdOpen(reader, file), 0);
  MGLImage image;
  ASSERT_EQ(reader.ReadMergedImage(&image, nullptr), 0);
  MGLImageBufferInfo info{};
  EXPECT_EQ(image_io_test::PixelBytes(image, &info), (Bytes{0x41, 0x41, 0x41, 1, 2, 3}));
  EXPECT_EQ(info.format, MovenaGL::formatGray);

  d.merged = {0, 2, 0x78, 0x9C};  // ZIP
  MemoryFile zip(psd_test::Build(d));
  // Open accepts this document; the refusal comes when the merged image is read. The same reader
  // serves both files.
  ASSERT_EQ(PsdOpen(reader, zip), 0);
  EXPECT_EQ(reader.ReadMergedImage(&image, nullptr), 1);
}

// Byte 30 comes after the 26-byte header and the 4-byte colour mode length, so it is the high byte
// of the resource length; 0x7F there claims over two billion bytes.
TEST(PsdReader, MalformedDocumentsAreRefused) {
  struct PsdBadRow {
    const char *name;
    // Called twice for a row: before the build with an empty Bytes, when changes to the document
    // count, and after it on the finished bytes. Byte edits therefore have to check for empty
    // input, and document edits in the second call no longer matter.
    std::function<void(psd_test::Document &, Bytes &)> spoil;
  } rows[] = {
      {"version 2", [](psd_test::Document &d, Bytes &) { d.version = 2; }},
      {"signature", [](psd_test::Document &, Bytes &b) { if (!b.empty()) b[0] = 'X'; }},
      {"25 channels", [](psd_test::Document &d, Bytes &) {
         d.layers = {PsdRgbLayer(0, 0, 1, 1, std::vector<int16_t>(25, 0))};
       }},
      {"cut short", [](psd_test::Document &, Bytes &b) { if (!b.empty()) b.resize(b.size() - 20); }},
      {"resources past the end", [](psd_test::Document &, Bytes &b) { if (!b.empty()) b[30] = 0x7F; }},
  };
  for (const PsdBadRow &row : rows) {
    psd_test::Document d;
    d.layers = {PsdRgbLayer(0, 0, 2, 2, {0, 1, 2})};
    Bytes unused;
    row.spoil(d, unused);
    Bytes bytes = psd_test::Build(d);
    row.spoil(d, bytes);
    MemoryFile file(bytes);
    PSD::FileReader reader;
    EXPECT_EQ(PsdOpen(reader, file), 1) << row.name;
  }
}

// The square needs 40000 * 40000 * 4 = 6400000000 bytes, more than 32 bits can count. The other
// case has no rows, so its area is 0 and a check of the area alone would let it through.
TEST(PsdReader, OversizedLayerIsRefusedBeforeAllocation) {
  // Right and bottom edges: a huge square, and a huge width without rows.
  for (const auto &[right, bottom] : {std::pair{40000, 40000}, std::pair{956563456, 0}}) {
    psd_test::Document d;
    psd_test::Layer l = PsdRgbLayer(0, 0, 1, 1, {0, 1, 2});
    l.right = right;
    l.bottom = bottom;
    d.layers = {l};
    MemoryFile file(psd_test::Build(d));
    PSD::FileReader reader;
    ASSERT_EQ(PsdOpen(reader, file), 0);
    MGLImage image;
    EXPECT_EQ(reader.ReadLayerImage(&image, 0, nullptr), 1) << right;
  }
}

// A grey document whose layer channel is ZIP-compressed (what common tools write for a grey
// image), with or without prediction, is refused by the layer read and by the decoder, instead
// of a transparent picture.
TEST(PsdDecoder, AZipCompressedLayerIsRefused) {
  for (const uint8_t compression : {2, 3}) {
    psd_test::Document d;
    d.mode = 1;
    d.channels = 1;
    d.width = 2;
    d.height = 2;
    psd_test::Layer l = PsdRgbLayer(0, 0, 2, 2, {0});
    l.channels[0].data = {0, compression, 0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01};
    d.layers = {l};
    // Compression word 0 and four raw pixels: this merged image is readable, so a decoder that
    // fell back to it would return 0 below.
    d.merged = {0, 0, 0x80, 0x80, 0x80, 0x80};
    MemoryFile file(psd_test::Build(d));
    PSD::FileReader reader;
    ASSERT_EQ(PsdOpen(reader, file), 0);
    MGLImage image;
    EXPECT_EQ(reader.ReadLayerImage(&image, 0, nullptr), 1) << int(compression);
    MovenaGL::MGLPSDImageDecoder decoder;
    MGLImage decoded;
    // The reader has moved the stream's position, and the decoder has to start at the signature.
    file.buffer.Seek(0, SSystem::SeekBegin);
    EXPECT_EQ(decoder.DecodeImage(&decoded, &file.buffer, 0), 1) << int(compression);
    // The same document with raw rows decodes.
    l.channels[0] = psd_test::RawChannel(0, 2, 2, 0x80);
    d.layers = {l};
    MemoryFile raw(psd_test::Build(d));
    // Decoder and target image are reused after the refusal, so a failed decode must leave both
    // fit for another one.
    EXPECT_EQ(decoder.DecodeImage(&decoded, &raw.buffer, 0), 0) << int(compression);
  }
}

TEST(PsdDecoder, LayersBecomeFramesOnTheCanvas) {
  psd_test::Document d;
  d.width = 6;
  d.height = 4;
  d.layers = {PsdRgbLayer(0, 0, 2, 2, {-1, 0, 1, 2}), PsdRgbLayer(3, 1, 2, 2, {-1, 0, 1, 2}),
              PsdRgbLayer(1, 1, 1, 1, {-1, 0, 1, 2})};
  MemoryFile file(psd_test::Build(d));
  MovenaGL::MGLPSDImageDecoder decoder;
  MGLImage image;
  // The last argument limits the frames: three layers are offered and two come out.
  ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, 2), 0);
  EXPECT_EQ(image.GetFrameCount(), 2u);
  EXPECT_EQ(image.GetTotalTime(), 66u);
  ASSERT_EQ(image.SelectFrame(1, 0), 0);
  MGLImageBufferInfo info{};
  const Bytes frame = image_io_test::PixelBytes(image, &info);
  EXPECT_EQ(info.width, 6u);
  // Offset 15 is the alpha of pixel (3, 0) and offset 39 that of (3, 1), where the second layer's
  // alpha is 0x10.
  EXPECT_EQ(frame[(0 * 6 + 3) * 4 + 3], 0);     // outside the layer
  EXPECT_NE(frame[(1 * 6 + 3) * 4 + 3], 0);     // the layer at (3, 1)
}

TEST(PsdWriter, JapaneseNameGroupsAndRoundTrip) {
  MemoryFile file;
  PSD::FileWriter writer;
  PSD::DocumentInfo document;
  document.width = 4;
  document.height = 3;
  document.channels = 4;
  ASSERT_EQ(writer.Open(document, &file.buffer, false), 0);
  MGLImage pixels;
  image_io_test::MakeImage(pixels, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha, 32, 2, 2,
                           [](uint32_t x, uint32_t y, uint8_t *p) {
                             p[0] = uint8_t(x);
                             p[1] = uint8_t(y);
                             p[2] = 9;
                             p[3] = 200;
                           });
  ASSERT_EQ(writer.AddLayer(U"日本語名", &pixels, 1, 1, PSD::MakeKey("mul "), 128, 0, 2, PSD::layerNormal,
                            PSD::MakeKey("norm")),
            0);
  // A group has no image, but the writer still gives it four channels without rows.
  ASSERT_EQ(writer.AddLayer(U"G", nullptr, 0, 0, PSD::MakeKey("norm"), 255, 0, 0, PSD::layerGroup, PSD::MakeKey("pass")),
            0);
  ASSERT_EQ(writer.WriteLayerImages(nullptr), 0);
  MGLImage merged;
  image_io_test::MakeImage(merged, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha, 32, 4, 3,
                           [](uint32_t, uint32_t, uint8_t *p) { std::memset(p, 7, 4); });
  ASSERT_EQ(writer.WriteMergedImage(&merged), 0);
  const Bytes bytes = file.Contents();

  // The first record's name: Shift-JIS, 8 bytes, with its length byte padded to 12, then
  // "luni" of length 12 holding 4 units.
  const Bytes sjis{0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0x96, 0xBC};
  const auto name = std::search(bytes.begin(), bytes.end(), sjis.begin(), sjis.end());
  ASSERT_NE(name, bytes.end());
  EXPECT_EQ(*(name - 1), 8);
  // The length byte and 8 name bytes make 9, padded to 12, so three zeros stand before the first
  // block.
  EXPECT_EQ(name[8], 0);
  EXPECT_EQ(name[10], 0);
  EXPECT_EQ(std::string(name + 11, name + 15), "8BIM");
  EXPECT_EQ(std::string(name + 15, name + 19), "lspf");
  const char luni[] = "8BIMluni";
  const auto block = std::search(bytes.begin(), bytes.end(), luni, luni + 8);
  ASSERT_NE(block, bytes.end());
  // The block length covers the 4-byte count and four units of 2 bytes: 4 + 8 = 12.
  EXPECT_EQ(image_io_test::ReadBE32(bytes, size_t(block - bytes.begin()) + 8), 12u);
  EXPECT_EQ(image_io_test::ReadBE32(bytes, size_t(block - bytes.begin()) + 12), 4u);

  // The group's four channels are there: their compression words come right before the
  // global mask record, after the picture layer's last (alpha) row.
  const std::string patterns = "8BIMPatt";
  const auto tail = std::search(bytes.begin(), bytes.end(), patterns.begin(), patterns.end());
  ASSERT_NE(tail, bytes.end());
  // The mask record is a 4-byte length followed by 14 bytes, so it starts 18 bytes before the
  // pattern block.
  const size_t mask = size_t(tail - bytes.begin()) - 18;
  EXPECT_EQ(image_io_test::ReadBE32(bytes, mask), 14u);
  // Four channels with a two-byte compression word of 0 make these 8 zero bytes; the byte before
  // them is the picture's last alpha, 200.
  EXPECT_EQ(Bytes(bytes.begin() + long(mask) - 8, bytes.begin() + long(mask)), Bytes(8, 0));
  EXPECT_EQ(bytes[mask - 9], 200);

  PSD::FileReader reader;
  MemoryFile back(bytes);
  ASSERT_EQ(PsdOpen(reader, back), 0);
  ASSERT_EQ(reader.GetLayerCount(), 2u);
  PSD::LayerInfo info;
  ASSERT_EQ(reader.GetLayerInfo(info, 0), 0);
  EXPECT_EQ(std::u16string(info.name.GetText(), info.name.GetLength()), u"日本語名");
  EXPECT_EQ(info.left, 1);
  EXPECT_EQ(info.width, 2);
  EXPECT_EQ(info.flags, 2);
  // Transparency runs opposite to the opacity given to AddLayer: 255 - 128 = 127.
  EXPECT_EQ(info.transparency, 256 - 129);
  ASSERT_EQ(reader.GetLayerInfo(info, 1), 0);
  EXPECT_EQ(info.layerType, PSD::layerGroup);
  EXPECT_EQ(info.width, 0);
  ASSERT_EQ(info.channelCount, 4u);
  // A channel record is a 2-byte id and a 4-byte length; a length of 2 covers the compression word
  // alone.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(image_io_test::ReadBE32(Bytes(info.channels[c], info.channels[c] + 6), 2), 2u);
  MGLImage layer;
  ASSERT_EQ(reader.ReadLayerImage(&layer, 0, nullptr), 0);
  // The layer's opacity of 128 must not be multiplied into the pixels.
  EXPECT_EQ(image_io_test::PixelBytes(layer), image_io_test::PixelBytes(pixels));
  MGLImage group;
  EXPECT_EQ(reader.ReadLayerImage(&group, 1, nullptr), 0);
  MGLImage mergedBack;
  ASSERT_EQ(reader.ReadMergedImage(&mergedBack, nullptr), 0);
  EXPECT_EQ(image_io_test::PixelBytes(mergedBack), image_io_test::PixelBytes(merged));
}

TEST(PsdWriter, AMergedImageMustHoldEveryChannelInItsPixels) {
  MemoryFile file;
  PSD::FileWriter writer;
  PSD::DocumentInfo document;
  document.mode = 1;
  document.width = 4;
  document.height = 2;
  document.channels = 1;
  ASSERT_EQ(writer.Open(document, &file.buffer, false), 0);
  // Writing the layer section succeeds even though no layer was added.
  ASSERT_EQ(writer.WriteLayerImages(nullptr), 0);
  MGLImage grey;
  image_io_test::MakeImage(grey, MovenaGL::formatGray, 8, 4, 2, [](uint32_t x, uint32_t, uint8_t *p) { *p = uint8_t(x); });
  EXPECT_EQ(writer.WriteMergedImage(&grey), 1) << "one byte a pixel holds no byte at the first channel's offset 2";
}

// A stream that refuses every write after a number of bytes.
class PsdShortStream : public SSystem::SSmartBuffer {
 public:
  explicit PsdShortStream(uint64_t limit) : limit_(limit) {}
  // A write that would end past limit_ stores nothing and returns 0. The end position is what
  // counts: with limit 10 and position 8, 4 bytes are refused while 2 still fit.
  uint64_t Write(const void *buffer, uint64_t count) override {
    if (GetPosition() + count > limit_) return 0;
    return SSystem::SSmartBuffer::Write(buffer, count);
  }

 private:
  uint64_t limit_;
};

TEST(PsdWriter, ShortWritesFail) {
  for (uint64_t limit : {10u, 40u, 100u}) {
    PsdShortStream out(limit);
    PSD::FileWriter writer;
    PSD::DocumentInfo document;
    document.width = 2;
    document.height = 2;
    document.channels = 3;
    // The first failure is kept and skips the later calls. The limits stop the writer at different
    // points (10 falls inside the 26-byte header), so the test checks that the failure is reported
    // by the end, not which call reports it.
    int32_t result = writer.Open(document, &out, false);
    if (result == 0) result = writer.AddLayer(U"layer", nullptr, 0, 0, PSD::MakeKey("norm"), 255, 0, 0, PSD::layerGroup, 0);
    if (result == 0) result = writer.WriteLayerImages(nullptr);
    EXPECT_EQ(result, 1) << limit;
  }
}

}  // namespace
