/*
 * Writes a Photoshop document front to back with uncompressed pixels, then goes back to fill in
 * lengths not known at the time. The calls must run in file order: Open, AddLayer for each layer,
 * WriteLayerImages once, then WriteMergedImage. AddLayer emits just the layer's record and notes
 * its image in layers_, so the images have to stay usable until WriteLayerImages reads them.
 * sectionStart_ ties the steps together as the base of the placeholders that the last two calls
 * overwrite.
 */
#include "common/movenagl/psd/psd_file_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/code_conversion.h"
#include "common/movenagl/image/mgl_image_object.h"

namespace PSD {

BSL_IMPLEMENT_RUNTIME_CLASS(FileWriter, "PSD::FileWriter", BSLObject)

namespace {

// Big-endian bytes appended to a record under construction.
struct PsdRecordBytes {
  std::vector<uint8_t> bytes;
  // Keeps the low byte and drops the rest, which U16 and U32 rely on when they pass shifted but
  // unmasked values: U16(0x1234) appends 12 34.
  void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v);
  }
  // The terminating zero is left out, so a four-letter signature takes exactly four bytes.
  void Text(const char *t) { bytes.insert(bytes.end(), t, t + std::strlen(t)); }
};

}  // namespace

FileWriter::~FileWriter() { ReleaseOutput(); }

// Releases the file without completing it: the placeholder lengths stay zero unless both
// image-writing calls have succeeded.
void FileWriter::ReleaseOutput() {
  if (ownsFile_) delete file_;
  file_ = nullptr;
  ownsFile_ = false;
}

// A short write counts as failure. A zero count succeeds without a call to the file, so an empty
// row is fine.
bool FileWriter::WriteAll(const void *bytes, uint64_t count) {
  return file_ != nullptr && (count == 0 || file_->Write(bytes, count) == count);
}

// The file is taken over before anything can fail, so with own set it is released by the writer
// even after an error. A null file closes the previous output and returns 1.
int32_t FileWriter::Open(const DocumentInfo &document, SSystem::SFileInterface *file, bool own) {
  ReleaseOutput();
  layers_.clear();
  file_ = file;
  ownsFile_ = own;
  if (file_ == nullptr) return 1;
  channels_ = document.channels;
  width_ = document.width;
  height_ = document.height;
  PsdRecordBytes h;
  h.Text("8BPS");
  h.U16(1);
  for (int i = 0; i < 6; ++i) h.U8(0);
  h.U16(document.channels);
  h.U32(document.height);
  h.U32(document.width);
  h.U16(document.depth);
  h.U16(document.mode);
  // The fields above add up to exactly 26 bytes: 4 + 2 + 6 + 2 + 4 + 4 + 2 + 2.
  std::memcpy(header_, h.bytes.data(), 26);
  PsdRecordBytes rest;
  rest.U32(document.colorModeDataLength);
  if (!WriteAll(header_, 26) || !WriteAll(rest.bytes.data(), 4)) return 1;
  // The length has already been written, so a nonzero length without data must fail rather than
  // leave the following sections misplaced.
  if (document.colorModeDataLength > 0 &&
      (document.colorModeData == nullptr || !WriteAll(document.colorModeData, document.colorModeDataLength)))
    return 1;
  const uint8_t zeros[10] = {};
  if (!WriteAll(zeros, 4)) return 1;  // image resources
  // Three placeholders follow: the section length at +0, the layer-info length at +4 and the layer
  // count at +8. WriteMergedImage fills the first, WriteLayerImages the other two.
  sectionStart_ = file_->GetPosition();
  return WriteAll(zeros, 10) ? 0 : 1;  // section length, layer-info length, layer count
}

int32_t FileWriter::AddLayer(const char32_t *name, MovenaGL::MGLImageObject *image, int32_t left, int32_t top,
                             uint32_t blendKey, uint32_t opacity, uint8_t clipping, uint8_t flags, int32_t layerType,
                             uint32_t groupBlendKey) {
  using namespace MovenaGL;
  if (file_ == nullptr) return 1;
  MGLImageBufferInfo info{};
  // An image that cannot describe itself is treated like a missing one: the layer gets an empty
  // rectangle and four channels without pixels.
  if (image != nullptr && image->GetImageInfo(&info) != 0) image = nullptr;
  uint32_t channels = 4, width = 0, height = 0;
  if (image != nullptr) {
    // Takes one channel per byte of the pixel, but at most three unless the format has alpha: 32
    // bits without alpha gives min(4, 3) = 3.
    channels = std::min<uint32_t>((info.depth + 7) / 8, (info.format & formatFlagAlpha) ? 4 : 3);
    width = info.width;
    height = info.height;
  }
  const bool bgr = image != nullptr && (info.format & 0xFF) == formatBGR;
  // Entry c is the channel id for byte c of a pixel. WriteLayerImages emits the bytes in this same
  // order, so the ids and the data match only as long as both count c from 0.
  const int16_t rgbIds[4] = {2, 1, 0, -1}, bgrIds[4] = {0, 1, 2, -1};
  PsdRecordBytes r;
  r.U32(uint32_t(top));
  r.U32(uint32_t(left));
  r.U32(uint32_t(top + int32_t(height)));
  r.U32(uint32_t(left + int32_t(width)));
  r.U16(channels);
  for (uint32_t c = 0; c < channels; ++c) {
    r.U16(uint16_t((bgr ? bgrIds : rgbIds)[c]));
    // The length includes the compression word: 10 by 4 pixels declare 42 bytes, and an empty
    // layer 2. The image must therefore keep its size until its pixels are written.
    r.U32(static_cast<uint32_t>(uint64_t{width} * height + 2));
  }
  r.Text("8BIM");
  r.U32(blendKey);
  r.U8(std::min<uint32_t>(opacity, 255));
  r.U8(clipping);
  r.U8(flags);
  r.U8(0);
  // Built separately because its length has to precede it in the record.
  PsdRecordBytes extra;
  // The mask block is 20 bytes: four edges equal to the layer's, then two single bytes and one
  // 16-bit zero.
  extra.U32(20);
  extra.U32(uint32_t(top));
  extra.U32(uint32_t(left));
  extra.U32(uint32_t(top + int32_t(height)));
  extra.U32(uint32_t(left + int32_t(width)));
  extra.U8(0);
  extra.U8(0);
  extra.U16(0);
  extra.U32(40);
  for (int i = 0; i < 10; ++i) extra.U32(0x0000FFFF);
  // Name: Shift-JIS Pascal string padded to a multiple of 4 with its length byte.
  std::u32string text = name != nullptr ? std::u32string(name) : std::u32string();
  std::vector<wchar_t> wide(text.begin(), text.end());
  const auto length32 = static_cast<uint32_t>(wide.size());
  // The first conversion, without a buffer, yields the size needed; the second fills the string.
  std::string sjis(WideToShiftJIS(wide.data(), length32, nullptr, 0), '\0');
  WideToShiftJIS(wide.data(), length32, sjis.data(), static_cast<uint32_t>(sjis.size()));
  // The length byte cannot express more than 255, so a longer name is cut here; the Unicode block
  // below carries it in full.
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(sjis.size()), 255);
  extra.U8(n);
  extra.bytes.insert(extra.bytes.end(), sjis.begin(), sjis.begin() + n);
  // For n = 5 the length byte and name take 6 bytes and 2 zeros follow; for n = 3 they already
  // fill 4 and none are added. FileReader::ParseExtraData skips by the same rule.
  for (uint32_t pad = (4 - (n + 1) % 4) % 4; pad > 0; --pad) extra.U8(0);
  extra.Text("8BIMlspf");
  extra.U32(4);
  extra.U32(0);
  std::vector<char16_t> units;
  for (char32_t ch : text) {
    if (ch > 0xFFFF) {
      // Characters above FFFF become a surrogate pair: 1F600 less 10000 is F600, whose upper bits
      // give D83D and lower ten bits DE00.
      units.push_back(char16_t(0xD800 + ((ch - 0x10000) >> 10)));
      units.push_back(char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF)));
    } else {
      units.push_back(char16_t(ch));
    }
  }
  extra.Text("8BIMluni");
  // The block length covers the count word as well as the units, so 5 units give 14.
  extra.U32(4 + 2 * static_cast<uint32_t>(units.size()));
  extra.U32(static_cast<uint32_t>(units.size()));
  for (char16_t u : units) extra.U16(u);
  extra.Text("8BIMtsly");
  extra.U32(4);
  extra.U32(layerType == layerEndOfGroup ? 0 : 0x01000000);
  if (layerType == layerGroup || layerType == layerEndOfGroup) {
    extra.Text("8BIMlsct");
    extra.U32(12);
    extra.U32(layerType == layerGroup ? 1 : 3);
    extra.Text("8BIM");
    extra.U32(groupBlendKey);
  }
  r.U32(static_cast<uint32_t>(extra.bytes.size()));
  r.bytes.insert(r.bytes.end(), extra.bytes.begin(), extra.bytes.end());
  if (!WriteAll(r.bytes.data(), r.bytes.size())) return 1;
  // Noted only after the record has been written, so the count patched in later equals the number
  // of complete records.
  layers_.push_back({image, channels});
  return 0;
}

// Channel data follows the last record directly, so no layer can be added after this call. The
// listener is called before and after each layer with the same index; a nonzero answer ends the
// call at once, leaving the layer-info length and count at zero.
int32_t FileWriter::WriteLayerImages(ProgressListener *progress) {
  using namespace MovenaGL;
  if (file_ == nullptr) return 1;
  const auto count = static_cast<uint32_t>(layers_.size());
  const uint8_t compression[2] = {0, 0};
  for (uint32_t i = 0; i < count; ++i) {
    WrittenLayer &layer = layers_[i];
    if (progress != nullptr) {
      if (const int32_t stop = progress->OnWriteProgress(this, &layer, i, count)) return stop;
    }
    if (layer.image == nullptr) {
      // A layer without pixels still declared 2 bytes per channel: its compression word.
      for (uint32_t c = 0; c < layer.channels; ++c)
        if (!WriteAll(compression, 2)) return 1;
    } else {
      MGLImageBufferInfo info{};
      auto *pixels = static_cast<const uint8_t *>(layer.image->LockBuffer(&info, lockReadWrite, nullptr));
      // A null buffer is accepted for an image without pixels, whose channels still need their
      // compression words.
      if (pixels == nullptr && info.width > 0 && info.height > 0) return 1;
      std::vector<uint8_t> row(info.width);
      bool ok = true;
      for (uint32_t c = 0; c < layer.channels && ok; ++c) {
        ok = WriteAll(compression, 2);
        for (uint32_t y = 0; y < info.height && ok; ++y) {
          // Picks byte c out of each pixel to turn interleaved pixels into one plane per channel,
          // leaving out the padding at the end of the rows.
          const uint8_t *p = pixels + uint64_t{y} * info.pitchLine + c;
          for (uint32_t x = 0; x < info.width; ++x, p += info.pitchPixel) row[x] = *p;
          ok = WriteAll(row.data(), row.size());
        }
      }
      if (pixels != nullptr) layer.image->UnlockBuffer(lockReadWrite);
      if (!ok) return 1;
    }
    if (progress != nullptr) {
      if (const int32_t stop = progress->OnWriteProgress(this, &layer, i, count)) return stop;
    }
  }
  const uint64_t end = file_->GetPosition();
  PsdRecordBytes patch;
  // The layer-info length starts counting after its own field, which ends 8 bytes past
  // sectionStart_: with a start of 34 and an end of 1042 it is 1000. The file then returns to the
  // end so that the tail is appended.
  patch.U32(static_cast<uint32_t>(end - sectionStart_ - 8));
  patch.U16(count);
  if (file_->Seek(static_cast<int64_t>(sectionStart_ + 4), SSystem::SeekBegin) != sectionStart_ + 4 ||
      !WriteAll(patch.bytes.data(), 6) || file_->Seek(static_cast<int64_t>(end), SSystem::SeekBegin) != end)
    return 1;
  PsdRecordBytes tail;
  // The 14 bytes are five 16-bit zeros, one more for the opacity and two single bytes. This tail
  // lies outside the layer-info length but inside the section length.
  tail.U32(14);
  for (int i = 0; i < 5; ++i) tail.U16(0);  // colour space and four components
  tail.U16(0);                              // opacity
  tail.U8(128);
  tail.U8(0);
  tail.Text("8BIMPatt");
  tail.U32(0);
  return WriteAll(tail.bytes.data(), tail.bytes.size()) ? 0 : 1;
}

int32_t FileWriter::WriteMergedImage(MovenaGL::MGLImageObject *image) {
  using namespace MovenaGL;
  if (file_ == nullptr || image == nullptr) return 1;
  // The current position is taken as the end of the layer section, so this call has to come
  // straight after WriteLayerImages.
  const uint64_t noted = file_->GetPosition();
  MGLImageBufferInfo info{};
  auto *pixels = static_cast<const uint8_t *>(image->LockBuffer(&info, lockReadWrite, nullptr));
  if (pixels == nullptr) return 1;
  const uint8_t rgbOffsets[4] = {2, 1, 0, 3}, bgrOffsets[4] = {0, 1, 2, 3};
  const uint8_t *offsets = info.format == formatBGR ? bgrOffsets : rgbOffsets;
  // The size must match what Open put in the header. The limit of four channels also keeps the
  // loop below inside the offsets array, since ok is already false when it is exceeded.
  bool ok = info.width == width_ && info.height == height_ && channels_ <= 4 &&
            info.pitchPixel >= int32_t(channels_);
  // Every channel's byte lies inside the pixel: a grey image of one byte a pixel has none at
  // the colour offsets, and reading there would take its neighbours' bytes and run past the rows.
  for (uint32_t c = 0; c < channels_ && ok; ++c) ok = offsets[c] < info.pitchPixel;
  const uint8_t compression[2] = {0, 0};
  // One compression word serves all channels here, whereas a layer's channels have one each.
  ok = ok && WriteAll(compression, 2);
  std::vector<uint8_t> row(info.width);
  for (uint32_t c = 0; c < channels_ && ok; ++c) {
    for (uint32_t y = 0; y < info.height && ok; ++y) {
      const uint8_t *p = pixels + uint64_t{y} * info.pitchLine + offsets[c];
      for (uint32_t x = 0; x < info.width; ++x, p += info.pitchPixel) row[x] = *p;
      ok = WriteAll(row.data(), row.size());
    }
  }
  image->UnlockBuffer(lockReadWrite);
  if (!ok) return 1;
  const uint64_t end = file_->GetPosition();
  PsdRecordBytes patch;
  // The section length excludes its own four bytes. With a start of 34 and 1000 bytes of layer
  // info, the 30-byte tail ends at 1072, giving 1034: the layer-info length field, the info and
  // the tail.
  patch.U32(static_cast<uint32_t>(noted - sectionStart_ - 4));
  if (file_->Seek(static_cast<int64_t>(sectionStart_), SSystem::SeekBegin) != sectionStart_ ||
      !WriteAll(patch.bytes.data(), 4) || file_->Seek(static_cast<int64_t>(end), SSystem::SeekBegin) != end)
    return 1;
  return 0;
}

}  // namespace PSD
