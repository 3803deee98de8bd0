/*
 * Writes an image object as an OLB container. ChooseCoding turns the MIME type and the quality
 * option into a version, a transformation and, for lossy coding, a parameter set. EncodeImage then
 * drives the file writer in a fixed order: parameters, image info, hot spot description, optional
 * sequence, then the stream of palettes and frames. The image's selected frame changes during the
 * stream and is put back afterwards, on success and on a failed frame alike.
 */
#include "common/movenagl/imageio/mgl_olb_image_encoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/codec/mgl_media_file_writer.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "media/description_tag_list.h"
#include "media/mgl_media_format.h"
#include "media/s_chunk_file.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOLBImageEncoder, "MovenaGL::MGLOLBImageEncoder", MGLImageEncoderInterface)

namespace {

// One lossy preset: fields 0 to 19, reals in fields 2 to 9.
struct OlbPresetRow {
  // In the rows below this value becomes the record's transformation, not its architecture. It is
  // 1 throughout, which the OLB decoder treats as lossy and pads to multiples of 16.
  int32_t field0, architecture;
  float reals[8];  // fields 2 to 9
  int32_t ints[9];  // fields 10 to 18
  uint32_t sampling;  // field 19
};

// Rows run from the highest quality to the lowest: quality 0 lands exactly on row 4, and 255 comes
// close to row 0.
constexpr OlbPresetRow kOlbPresets[5] = {
    {1, 1, {0.5f, 0.3f, 0.2f, 0.35f, 0.25f, 0.2f, 1.5f, 1.0f}, {0, 0, 0, 0, 0, 0, 64, 64, 288}, 0x00040404},
    {1, 1, {0.25f, 0.06f, 0.03f, 0.2f, 0.05f, 0.025f, 1.5f, 1.0f}, {0, 0, 0, 0, 0, 0, 64, 64, 288}, 0x00040101},
    {1, 1, {0.2f, 0.05f, 0.025f, 0.18f, 0.04f, 0.02f, 1.2f, 0.85f}, {0, 0, 0, 0, 1, 1, 63, 63, 288}, 0x00040101},
    {1, 1, {0.15f, 0.04f, 0.02f, 0.1f, 0.025f, 0.01f, 1.2f, 0.85f}, {8000, 0, 6000, 0, 1, 1, 43, 43, 320}, 0x00040101},
    {1, 1, {0.15f, 0.03f, 0.02f, 0.1f, 0.02f, 0.01f, 1.0f, 0.7f}, {6000, 0, 4000, 0, 1, 1, 36, 36, 384}, 0x00040101},
};

constexpr uint32_t kOlbLosslessCoding = 0x03020000;

}  // namespace

bool MGLOLBImageEncoder::IsSavableFileExtension(const char32_t *extension, SSystem::SString &mime) {
  if (!mglEqualsNoCase(extension, "OLB")) return false;
  mime = SSystem::SString("image/x-olb");
  return true;
}

bool MGLOLBImageEncoder::IsSavableMIMEType(const char32_t *mime) {
  return mglEqualsNoCase(mime, "image/x-olb") || mglEqualsNoCase(mime, "image/x-olbna") ||
         mglEqualsNoCase(mime, "image/x-olbin");
}

MGLOLBImageEncoder::Coding MGLOLBImageEncoder::ChooseCoding(const char32_t *mime, const MGLImageEncodeOptions *options) {
  // These lossless settings stand for "image/x-olbin" and for any type not named below.
  Coding coding{0x00020200, kOlbLosslessCoding, -16, 0, false, {}};
  if (mglEqualsNoCase(mime, "image/x-olb")) {
    coding.version = 0x00020100;
    coding.architecture = -1;
  } else if (mglEqualsNoCase(mime, "image/x-olbna")) {
    coding.architecture = -4;
  }
  // Quality counts only with its flag set; 256 and above keeps the lossless coding.
  if (options == nullptr || (options->flags & kEncodeQualityValid) == 0 || options->quality > 255) return coding;
  const uint32_t q = options->quality;
  // Each band of 64 quality steps lies between two neighbouring rows, with b the row after a.
  // Quality 0 to 63 uses rows 3 and 4, and 192 to 255 uses rows 0 and 1.
  const OlbPresetRow &a = kOlbPresets[(q / 64) ^ 3];
  const OlbPresetRow &b = kOlbPresets[4 - q / 64];
  // The weight of row b falls from 1 at the start of a band to 4/256 at its end. Quality 224 gives
  // u = 0.5 between rows 0 and 1, so the first real becomes (0.5 + 0.25) / 2 = 0.375. Quality 64
  // gives u = 1 on row 3, continuing where the band below ends.
  const float u = static_cast<float>(256 - ((4 * q) % 256)) / 256.0f;
  float reals[6];
  for (int f = 0; f < 6; ++f) reals[f] = a.reals[f] * (1.0f - u) + b.reals[f] * u;
  // Replaces what the MIME type chose above, so all accepted types give the same lossy coding.
  coding.version = 0x00020300;
  coding.architecture = -1;
  coding.transformation = static_cast<uint32_t>(a.architecture);
  coding.sampling = a.sampling;
  coding.lossy = true;
  OLBIN::MGLImageEncoder::Parameters &p = coding.parameters;
  p.flags = 1;
  p.lumaLow = reals[0];       // field 2
  p.chromaLow = reals[3];     // field 5
  p.lumaMiddle = reals[1];    // field 3
  p.chromaMiddle = reals[4];  // field 6
  p.lumaHigh = reals[2];      // field 4
  p.chromaHigh = reals[5];    // field 7
  // From here on the values come from row a alone, so they change in steps at qualities 64, 128
  // and 192 instead of gradually.
  p.lumaDeadZone = a.ints[4];
  p.chromaDeadZone = a.ints[5];
  p.lumaKept = a.ints[6];
  p.chromaKept = a.ints[7];
  p.keyFrameThreshold = static_cast<uint32_t>(a.ints[8]);
  p.differenceScale = a.reals[6];
  p.secondDifferenceScale = a.reals[7];
  // Two 32-bit fields form one 64-bit size, low half first. The casts through uint32_t keep a
  // negative low half from spilling into the high one.
  p.largestSize = uint64_t(uint32_t(a.ints[0])) | (uint64_t(uint32_t(a.ints[1])) << 32);
  p.smallestSize = uint64_t(uint32_t(a.ints[2])) | (uint64_t(uint32_t(a.ints[3])) << 32);
  return coding;
}

int32_t MGLOLBImageEncoder::EncodeImage(SSystem::SFileInterface *output, MGLImageObject *image, const char32_t *mime,
                                        const MGLImageEncodeOptions *options) {
  if (output == nullptr || image == nullptr) return 1;
  const Coding coding = ChooseCoding(mime, options);
  MGLImageBufferInfo info{};
  if (image->GetImageInfo(&info) != 0) return 1;

  SSystem::SChunkFile::FileHeader header{};
  SSystem::SChunkFile::MakeFileHeader(header, OLBIN::kOLBImageFileID, OLBIN::kOLBImageDescription);
  OLBIN::MGLMediaFileWriter writer;
  if (writer.Create(output, header, false) != 0) return 1;
  // The parameters are handed over before BeginFile, ahead of anything the encoder writes.
  if (coding.lossy) writer.SetEncodeParameters(coding.parameters);
  if (const int32_t result = writer.BeginFile(0, 60, 3)) return result;
  if (writer.GetWriteState() != OLBIN::MGLMediaFileWriter::kInHeader) return 1;

  OLBIN::MediaImageInfo record{};
  record.version = coding.version;
  record.transformation = coding.transformation;
  record.architecture = coding.architecture;
  record.formatType = info.format;
  record.width = static_cast<int32_t>(info.width);
  // The height is stored negative. The OLB decoder takes its absolute value for the size and
  // leaves the line order to the codec.
  record.height = -static_cast<int32_t>(info.height);
  record.bitsPerPixel = info.depth;
  record.codingParameter = info.colorClip;
  record.samplingCode = coding.sampling;
  record.blockSizeExponent = 3;
  if (const int32_t result = writer.WriteImageInfo(record)) return result;

  // The hot spot, always written: "x,y" in decimal.
  const std::string spot = std::to_string(info.ptOriginX) + "," + std::to_string(info.ptOriginY);
  // Widening character by character is enough, because the text holds only digits, a minus sign
  // and a comma.
  const std::wstring spotWide(spot.begin(), spot.end());
  OLBIN::DescriptionTagList tags;
  tags.AddTag(OLBIN::DescriptionTagList::tagHotSpot, spotWide.c_str());
  SSystem::SString text;
  tags.Format(text);
  const wchar_t *wide = text.GetWideCharArray();
  if (wide != nullptr && *wide == 0xFEFF) ++wide;  // the writer puts its own byte-order mark
  if (const int32_t result = writer.WriteDescription(reinterpret_cast<const char32_t *>(wide), -1)) return result;

  const uint32_t length = image->GetSequenceLength();
  // A sequence with fewer than two entries is left out of the file.
  if (length >= 2) {
    std::vector<int32_t> table(length);
    const uint32_t got = image->GetSequenceTable(table.data(), length);
    const uint64_t total = image->GetTotalTime();
    std::vector<OLBIN::MediaSequenceEntry> entries(got);
    // Each duration is the difference of two running totals, so rounding never accumulates: a
    // total of 100 over 3 entries gives 33, 33 and 34. An empty table skips the loop and with it
    // the division.
    for (uint32_t m = 0; m < got; ++m)
      entries[m] = {static_cast<uint32_t>(table[m]),
                    static_cast<uint32_t>(total * (m + 1) / got - total * m / got)};
    if (const int32_t result = writer.WriteSequence(entries.data(), got)) return result;
  }
  if (writer.GetWriteState() == OLBIN::MGLMediaFileWriter::kInHeader && writer.EndHeader() != 0) return 1;
  if (const int32_t result = writer.BeginStream()) return result;

  // Remembers the caller's frame and side, because the loop below selects each frame in turn.
  int32_t side = 0;
  const int64_t selected = image->GetSelectedFrame(&side);
  // A single-buffer image counts no frames but holds one picture: without it the file would
  // carry no pixels while the write reports success.
  const uint32_t frames = std::max<uint32_t>(image->GetFrameCount(), 1);
  uint32_t palette[256];
  for (uint32_t m = 0; m < frames; ++m) {
    image->SelectFrame(m, 0);
    // The palette goes out ahead of its frame, because the decoder gives a frame the palette read
    // so far. A frame without palette entries writes no palette chunk.
    const uint32_t entries = image->GetPaletteTable(palette, 256);
    int32_t result = entries > 0 ? writer.WritePalette(palette, entries) : 0;
    if (result == 0) result = writer.EncodeImageFrame(image, 0);
    if (result != 0) {
      image->SelectFrame(selected, side);
      return result;
    }
  }
  image->SelectFrame(selected, side);
  // The writer is closed whether or not EndStream succeeded, and the result of EndStream is what
  // the caller gets.
  const int32_t result = writer.EndStream(image->GetTotalTime());
  writer.Close();
  return result;
}

}  // namespace MovenaGL
