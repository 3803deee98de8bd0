/*
 * Walks a Photoshop document once and decodes its pixels later, on request. Open reads the header,
 * colour mode data and layer records, skips the image resources, and leaves behind the record list
 * and two file offsets: where the layers' channel data begins and where the layer section ends.
 * ReadLayerImage and ReadMergedImage seek from those offsets, so after a successful Open they can
 * be called in either order and repeatedly. Result codes are 0 for success and 1 for a refusal,
 * while a nonzero value from the progress listener or from the image's CreateBuffer is passed
 * through unchanged.
 */
#include "common/movenagl/psd/psd_file_reader.h"

#include <algorithm>
#include <cstring>

#include "base/code_conversion.h"
#include "common/movenagl/image/mgl_image_object.h"

namespace PSD {

BSL_IMPLEMENT_RUNTIME_CLASS(FileReader, "PSD::FileReader", BSLObject)

namespace {

uint16_t PsdReadU16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// The bytes are widened before shifting because a promoted int would overflow at p[0] << 24 once
// p[0] reaches 128. Assembling by hand also works at unaligned offsets and on hosts of either byte
// order.
uint32_t PsdReadU32(const uint8_t *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
// Layer rectangles may start left of or above the canvas: FF FF FF F6 reads as -10.
int32_t PsdReadI32(const uint8_t *p) { return static_cast<int32_t>(PsdReadU32(p)); }

// A cursor over a layer's extra data; every read is clamped to the buffer.
struct PsdExtraCursor {
  const uint8_t *data;
  uint64_t size;
  uint64_t at = 0;
  // The comparison keeps the unsigned subtraction from wrapping to a huge count.
  uint64_t Left() const { return at < size ? size - at : 0; }
  uint32_t U32() {
    if (Left() < 4) {
      // A short read jumps to the end, so later reads also yield 0 and the loops that test Left()
      // stop.
      at = size;
      return 0;
    }
    const uint32_t v = PsdReadU32(data + at);
    at += 4;
    return v;
  }
  void Skip(uint64_t n) { at += std::min(n, Left()); }
};

// Negative sides come from rectangles whose edges are swapped. An empty size is acceptable for a
// layer, since group markers have no pixels, but not for the merged image.
bool PsdSizeAcceptable(int64_t width, int64_t height, bool allowEmpty) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return false;
  if (width == 0 || height == 0) return allowEmpty;
  return width * height <= kMaxPixels;
}

// Expands one PackBits row; what the row does not fill keeps the previous row's bytes.
void PsdUnpackRow(uint8_t *row, uint32_t width, const uint8_t *in, uint32_t count) {
  // A header byte h of 0 or more announces h + 1 literal bytes; a negative one repeats the next
  // byte 1 - h times. FE 07 02 01 02 03 therefore gives 07 07 07 01 02 03. The loop asks for two
  // input bytes because a header without a following byte produces nothing.
  uint32_t x = 0, at = 0;
  while (x < width && count - at >= 2) {
    const int8_t h = static_cast<int8_t>(in[at++]);
    if (h >= 0) {
      // The copy is limited both by the room left in the row and by the input left, so a damaged
      // run can neither write nor read outside its buffer.
      uint32_t n = std::min<uint32_t>(uint32_t(h) + 1, std::min(width - x, count - at));
      std::memcpy(row + x, in + at, n);
      x += n;
      // Input advances by the declared run but stops at count; going past it would make the
      // unsigned count - at in the loop condition wrap.
      at += uint32_t(h) + 1 > count - at ? count - at : uint32_t(h) + 1;
    } else {
      const uint32_t n = std::min<uint32_t>(uint32_t(1 - h), width - x);
      std::memset(row + x, in[at++], n);
      x += n;
    }
  }
}

}  // namespace

// Says where one channel's samples land: byteIndex picks the byte within a pixel, and the offsets
// place the channel's own rectangle relative to the image, negative when it starts above or left
// of it. With multiply set, samples scale the byte already there instead of replacing it.
struct FileReader::ChannelTarget {
  uint8_t *pixels;
  int32_t pitchLine, pitchPixel;
  int32_t width, height;
  int32_t byteIndex;
  bool multiply;
  int64_t rowOffset, columnOffset;
};

FileReader::~FileReader() { Close(); }

// Deletes the file only when it was handed over, and clears the pointer so that a second call does
// nothing more. The header fields and offsets keep their old values; the layer list and colour
// data are emptied.
void FileReader::Close() {
  if (ownsFile_) delete file_;
  file_ = nullptr;
  ownsFile_ = false;
  colorModeData_.clear();
  layers_.clear();
}

uint64_t FileReader::BytesLeft() {
  const uint64_t length = file_->GetLength(), position = file_->GetPosition();
  return length > position ? length - position : 0;
}

// Testing the remaining length first means a request beyond the end fails without a partial read.
// A zero count succeeds without touching the buffer, which lets callers pass the data pointer of
// an empty vector.
bool FileReader::ReadAll(void *buffer, uint64_t count) {
  return count == 0 || (count <= BytesLeft() && file_->Read(buffer, count) == count);
}

// Ownership is taken before the contents are checked, so with own set the file belongs to the
// reader even when Open fails, and goes away at Close, at the next Open or on destruction. A
// failed Open can leave some records in layers_.
int32_t FileReader::Open(SSystem::SFileInterface *file, bool own) {
  Close();
  if (file == nullptr) return 1;
  file_ = file;
  ownsFile_ = own;
  if (!ReadAll(header_, 26) || std::memcmp(header_, "8BPS", 4) != 0) return 1;
  // Version 2 (large documents) has wider lengths everywhere: reading it as 1 misplaces
  // every field after the header.
  if (PsdReadU16(header_ + 4) != 1) return 1;
  // Height is stored before width, at offsets 14 and 18.
  channels_ = PsdReadU16(header_ + 12);
  height_ = PsdReadU32(header_ + 14);
  width_ = PsdReadU32(header_ + 18);
  depth_ = PsdReadU16(header_ + 22);
  mode_ = PsdReadU16(header_ + 24);

  uint8_t word[4];
  if (!ReadAll(word, 4)) return 1;
  const uint32_t colorLength = PsdReadU32(word);
  // Checked before the resize, so a corrupt length cannot request up to 4 GB of memory.
  if (colorLength > BytesLeft()) return 1;
  colorModeData_.resize(colorLength);
  if (!ReadAll(colorModeData_.data(), colorLength)) return 1;

  if (!ReadAll(word, 4)) return 1;
  const uint32_t resourceLength = PsdReadU32(word);
  if (resourceLength > BytesLeft()) return 1;
  // The resources are stepped over unread; comparing the returned position catches a seek that did
  // not arrive.
  const uint64_t resourceEnd = file_->GetPosition() + resourceLength;
  if (file_->Seek(static_cast<int64_t>(resourceEnd), SSystem::SeekBegin) != resourceEnd) return 1;

  if (!ReadAll(word, 4)) return 1;
  const uint32_t sectionLength = PsdReadU32(word);
  // The section length counts from just after its own four bytes. The channel data start set here
  // is provisional and moves once the records have been read; for an empty section the two offsets
  // coincide.
  layerSectionEnd_ = file_->GetPosition() + sectionLength;
  channelDataStart_ = file_->GetPosition();
  if (sectionLength == 0) return HoldsDeclaredData() ? 0 : 1;

  uint8_t info[6];
  if (!ReadAll(info, 6)) return 1;
  // The count is signed, and a negative one still gives the number of layers by its magnitude: FF
  // FD is -3, so three records follow. The four bytes before it, the layer-info length, are not
  // used. Widening to 32 bits lets -32768 be negated without overflow.
  int32_t count = static_cast<int16_t>(PsdReadU16(info + 4));
  if (count < 0) count = -count;
  if (count == 0) {
    channelDataStart_ = file_->GetPosition();
    return HoldsDeclaredData() ? 0 : 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    layers_.emplace_back();
    LayerRecord &record = layers_.back();
    uint8_t head[18];
    if (!ReadAll(head, 18)) return 1;
    record.top = PsdReadI32(head);
    record.left = PsdReadI32(head + 4);
    record.bottom = PsdReadI32(head + 8);
    record.right = PsdReadI32(head + 12);
    record.channelCount = PsdReadU16(head + 16);
    // The record's channel arrays have a fixed size, so this test has to come before the loop that
    // fills them.
    if (record.channelCount > kMaxLayerChannels) return 1;
    for (uint32_t c = 0; c < record.channelCount; ++c) {
      // The six raw bytes are kept beside the decoded id and length because GetLayerInfo hands
      // them out in file form. The length includes the channel's two-byte compression word.
      if (!ReadAll(record.channelBytes[c], 6)) return 1;
      record.channelIds[c] = static_cast<int16_t>(PsdReadU16(record.channelBytes[c]));
      record.channelLengths[c] = PsdReadU32(record.channelBytes[c] + 2);
    }
    uint8_t blend[16];
    if (!ReadAll(blend, 16)) return 1;
    record.blendKey = PsdReadU32(blend + 4);
    record.opacity = blend[8];
    record.clipping = blend[9];
    record.flags = blend[10];
    const uint32_t extraLength = PsdReadU32(blend + 12);
    if (extraLength > BytesLeft()) return 1;
    // Reading the whole block at once leaves the file at the next record whatever ParseExtraData
    // makes of the contents.
    std::vector<uint8_t> extra(extraLength);
    if (!ReadAll(extra.data(), extraLength)) return 1;
    ParseExtraData(record, extra.data(), extraLength);
  }
  // Pixel data starts directly after the last record, in the same order as the records.
  channelDataStart_ = file_->GetPosition();
  return HoldsDeclaredData() ? 0 : 1;
}

bool FileReader::HoldsDeclaredData() {
  const uint64_t length = file_->GetLength();
  if (layerSectionEnd_ > length) return false;
  // Summed in 64 bits, since the individual lengths are 32-bit values and their total may exceed
  // that range.
  uint64_t channelBytes = 0;
  for (const LayerRecord &record : layers_) {
    for (uint32_t c = 0; c < record.channelCount; ++c) channelBytes += record.channelLengths[c];
  }
  // The first comparison protects the subtraction in the second from wrapping.
  if (channelDataStart_ > layerSectionEnd_ || channelBytes > layerSectionEnd_ - channelDataStart_) return false;
  // Without layers the merged image is all there is: at least its compression word. A merged
  // image that begins is whole: raw rows, or the row lengths of run-length data.
  const uint64_t left = length - layerSectionEnd_;
  if (left == 0) return !layers_.empty();
  uint8_t word[2];
  const uint64_t back = file_->GetPosition();
  const bool read = left >= 2 &&
                    file_->Seek(static_cast<int64_t>(layerSectionEnd_), SSystem::SeekBegin) == layerSectionEnd_ &&
                    ReadAll(word, 2);
  // The position is restored even if the word could not be read, so the check leaves the file
  // where it found it.
  if (file_->Seek(static_cast<int64_t>(back), SSystem::SeekBegin) != back || !read) return false;
  const uint64_t rows = uint64_t{height_} * channels_;
  const uint16_t compression = PsdReadU16(word);
  // Row bits are rounded up to whole bytes before multiplying by the rows: 10 pixels at depth 1
  // take (10 + 7) / 8 = 2 bytes. Subtracting 2 from left is valid because the read above required
  // at least that much.
  if (compression == 0) return left - 2 >= (uint64_t{width_} * depth_ + 7) / 8 * rows;
  if (compression == 1) return left - 2 >= rows * 2;
  // Other compression kinds pass here, so the layers stay readable; ReadMergedImage refuses them
  // itself.
  return true;
}

// The block holds, in this order, the mask data, the blending ranges, a padded Shift-JIS name and
// a run of tagged blocks. Truncated data is not an error: the cursor clamps, and fields that were
// not reached keep the record's defaults.
int32_t FileReader::ParseExtraData(LayerRecord &record, const uint8_t *data, uint64_t size) {
  PsdExtraCursor in{data, size};
  const uint32_t maskLength = in.U32();
  const uint64_t maskStart = in.at;
  if (maskLength > 0 && in.Left() > 0) {
    uint8_t mask[20] = {};
    const uint64_t kept = std::min<uint64_t>({maskLength, 20, in.Left()});
    std::memcpy(mask, data + in.at, kept);
    record.maskLength = static_cast<uint32_t>(kept);
    // The rectangle needs 16 bytes, the same threshold GetLayerInfo uses before trusting it. For
    // shorter data the two bytes after it read as 0 from the cleared array.
    if (kept >= 16) {
      record.maskTop = PsdReadI32(mask);
      record.maskLeft = PsdReadI32(mask + 4);
      record.maskBottom = PsdReadI32(mask + 8);
      record.maskRight = PsdReadI32(mask + 12);
    }
    record.maskDefaultColor = mask[16];
    record.maskFlags = mask[17];
  }
  in.at = maskStart;
  // Skips the declared length, not the 20 bytes kept, so a 36-byte mask still leaves the cursor at
  // the blending ranges.
  in.Skip(maskLength);
  // The argument is evaluated first, so the skip counts from after the length word.
  in.Skip(in.U32());  // blending ranges
  if (in.Left() > 0) {
    const uint32_t n = data[in.at];
    const uint64_t nameStart = in.at + 1;
    // One byte of what is left is the length byte itself; the rest bounds the name if the block is
    // cut short.
    const uint32_t have = static_cast<uint32_t>(std::min<uint64_t>(n, in.Left() - 1));
    std::vector<wchar_t> wide(have + 1, 0);
    const uint32_t got = ShiftJISToWide(reinterpret_cast<const char *>(data + nameStart), have,
                                        wide.data(), have);
    record.name = SSystem::SString(wide.data(), got);
    // The length byte and name together are padded to a multiple of four: for n = 5, (5 + 1 + 3) &
    // ~3 = 8, and an empty name takes 4.
    in.Skip((uint64_t(n) + 1 + 3) & ~uint64_t{3});
  }
  // A block is a signature, a key and a length, 12 bytes in total, followed by its data. Requiring
  // those 12 bytes keeps size - start below from wrapping, and the loop ends because the cursor
  // moves past at least the header on every pass.
  while (in.Left() >= 12 && std::memcmp(data + in.at, "8BIM", 4) == 0) {
    const uint32_t key = PsdReadU32(data + in.at + 4);
    const uint32_t length = PsdReadU32(data + in.at + 8);
    const uint64_t start = in.at + 12;
    const uint64_t have = std::min<uint64_t>(length, size - start);
    const uint8_t *block = data + start;
    if (key == MakeKey("lnsr")) {
      if (have >= 4) {
        const uint32_t value = PsdReadU32(block);
        if (value == MakeKey("bgnd")) record.layerType = layerBackground;
        if (value == MakeKey("lset")) record.layerType = layerGroup;
      }
    } else if (key == MakeKey("lsct")) {
      if (length < 12 || have < 12) {
        record.layerType = layerEndOfGroup;
      } else if (std::memcmp(block + 4, "8BIM", 4) == 0) {
        // Section type 3 closes a group and other values open one, which agrees with the 3 and 1
        // that FileWriter::AddLayer writes.
        record.layerType = PsdReadU32(block) == 3 ? layerEndOfGroup : layerGroup;
        record.groupBlendKey = PsdReadU32(block + 8);
      }
    } else if (key == MakeKey("luni")) {
      if (have >= 4) {
        // The declared number of UTF-16 units is capped by what the block holds: 14 bytes leave
        // room for (14 - 4) / 2 = 5.
        const uint64_t units = std::min<uint64_t>(PsdReadU32(block), (have - 4) / 2);
        std::vector<char16_t> text(units + 1, 0);
        for (uint64_t u = 0; u < units; ++u) text[u] = static_cast<char16_t>(PsdReadU16(block + 4 + 2 * u));
        // Tagged blocks come after the Shift-JIS name, so the Unicode name replaces it when
        // present.
        record.name.AssignUTF16(text.data(), static_cast<int64_t>(units));
      }
    }
    // Moving by the declared length from the block's start passes over unknown keys too.
    in.at = start;
    in.Skip(length);
  }
  return 0;
}

int32_t FileReader::GetLayerInfo(LayerInfo &info, int64_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= layers_.size()) return 1;
  const LayerRecord &r = layers_[static_cast<size_t>(index)];
  info.left = r.left;
  info.top = r.top;
  // Edges are subtracted in 64 bits to avoid signed overflow. Swapped edges give a negative size,
  // such as left 30 and right 10 giving -20, which ReadLayerImage then rejects.
  info.width = static_cast<int32_t>(int64_t{r.right} - r.left);
  info.height = static_cast<int32_t>(int64_t{r.bottom} - r.top);
  if (r.maskLength >= 16) {
    info.maskLeft = r.maskLeft;
    info.maskTop = r.maskTop;
    info.maskWidth = static_cast<int32_t>(int64_t{r.maskRight} - r.maskLeft);
    info.maskHeight = static_cast<int32_t>(int64_t{r.maskBottom} - r.maskTop);
  } else {
    // Without a usable mask rectangle the layer's own is reported, so callers see a mask that
    // covers the layer exactly.
    info.maskLeft = info.left;
    info.maskTop = info.top;
    info.maskWidth = info.width;
    info.maskHeight = info.height;
  }
  info.channelCount = r.channelCount;
  std::memcpy(info.channels, r.channelBytes, sizeof info.channels);
  info.blendMode = r.blendKey;
  // Maps opacity 0..255 onto transparency 256..0. The added opacity / 128 makes the top end exact:
  // 255 gives 256 - 256 = 0, 128 gives 127 and 0 gives 256.
  info.transparency = 256 - (r.opacity + r.opacity / 128);
  info.flags = r.flags;
  info.maskFlags = r.maskLength > 0 ? r.maskFlags : 0;
  info.maskDefaultColor = r.maskLength > 0 ? r.maskDefaultColor : 0;
  info.layerType = r.layerType;
  info.groupBlendMode = r.groupBlendKey;
  info.name = r.name;
  return 0;
}

// Expects the file just past the channel's compression word. Raw rows are read one at a time;
// packed data is loaded in full first, as its row-length table precedes the rows. The row buffer
// lives across iterations because an incomplete packed row keeps the previous row's samples.
int32_t FileReader::ReadChannelRows(uint16_t compression, const ChannelTarget &target, uint32_t rows,
                                    uint32_t columns, ProgressListener *progress, uint32_t *rowsDone,
                                    uint32_t rowsTotal) {
  std::vector<uint8_t> row(columns, 0);
  std::vector<uint16_t> counts;
  std::vector<uint8_t> packed;
  uint64_t packedAt = 0;
  if (compression == 1) {
    std::vector<uint8_t> table(uint64_t{rows} * 2);
    if (!ReadAll(table.data(), table.size())) return 1;
    counts.resize(rows);
    uint64_t sum = 0;
    for (uint32_t r = 0; r < rows; ++r) sum += counts[r] = PsdReadU16(table.data() + 2 * r);
    // The sum is compared with the file before memory is reserved for it.
    if (sum > BytesLeft()) return 1;
    packed.resize(sum);
    if (!ReadAll(packed.data(), sum)) return 1;
  } else if (compression != 0) {
    return 1;
  }
  for (uint32_t r = 0; r < rows; ++r) {
    // Rows above the image are still read or stepped over so that later rows line up: with a row
    // offset of -3, rows 0 to 2 are consumed but not stored. Rows below it end the loop, which is
    // harmless because the caller seeks afresh for the next channel.
    const int64_t y = int64_t{r} + target.rowOffset;
    if (y >= target.height) break;
    if (compression == 0) {
      if (!ReadAll(row.data(), columns)) return 1;
    } else {
      if (counts[r] >= 2) PsdUnpackRow(row.data(), columns, packed.data() + packedAt, counts[r]);
      packedAt += counts[r];
    }
    if (y >= 0) {
      uint8_t *line = target.pixels + y * target.pitchLine + target.byteIndex;
      for (uint32_t c = 0; c < columns; ++c) {
        const int64_t x = int64_t{c} + target.columnOffset;
        if (x < 0) continue;
        if (x >= target.width) break;
        uint8_t &byte = line[x * target.pitchPixel];
        // Adding 1 makes 255 neutral, since 256 * b >> 8 is b, while 0 clears the byte. A sample
        // of 127 on a byte of 200 gives 128 * 200 >> 8 = 100.
        byte = target.multiply ? static_cast<uint8_t>(((row[c] + 1) * byte) >> 8) : row[c];
      }
    }
    if (progress != nullptr) {
      if (const int32_t stop = progress->OnReadProgress(this, ++*rowsDone, rowsTotal)) return stop;
    }
  }
  return 0;
}

int32_t FileReader::ReadLayerImage(MovenaGL::MGLImageObject *image, int64_t index, ProgressListener *progress) {
  using namespace MovenaGL;
  if (file_ == nullptr || image == nullptr) return 1;
  if (index == -1) return ReadMergedImage(image, progress);
  if (index < 0 || static_cast<uint64_t>(index) >= layers_.size()) return 1;
  // Channel data has no index of its own, so a layer's start is found by adding up the lengths of
  // the channels in the layers before it.
  uint64_t position = channelDataStart_;
  for (int64_t i = 0; i < index; ++i)
    for (uint32_t c = 0; c < layers_[size_t(i)].channelCount; ++c) position += layers_[size_t(i)].channelLengths[c];
  const LayerRecord &r = layers_[static_cast<size_t>(index)];
  LayerInfo layer;
  GetLayerInfo(layer, index);
  if (!PsdSizeAcceptable(layer.width, layer.height, true)) return 1;

  const uint32_t channels = r.channelCount;
  MGLImageBufferInfo info{};
  uint32_t read = channels;
  bool grayWide = false;
  if (channels >= 3 && mode_ != 1 && mode_ != 2) {
    if (depth_ != 8) return 1;
    info.format = channels == 3 ? formatRGB : formatRGB | formatFlagAlpha | formatFlagNoProductOfAlpha;
    info.depth = 32;
  } else if (channels == 0) {
    return 1;
  } else if (mode_ == 2) {
    info.format = formatRGB | formatFlagPalette | formatFlagAlpha;
    info.depth = 8;
    // A palette image has one byte per pixel, so the first stored channel is read and the rest are
    // ignored.
    read = 1;
  } else if (channels == 1) {
    info.format = formatGray;
    info.depth = 8;
  } else {
    info.format = formatRGB | formatFlagAlpha | formatFlagNoProductOfAlpha;
    info.depth = 32;
    // Grey with further channels is widened to four bytes. Grey has id 0 and lands in byte 2; the
    // loop after decoding copies it to the other two colour bytes.
    grayWide = true;
  }
  info.width = static_cast<uint32_t>(layer.width);
  info.height = static_cast<uint32_t>(layer.height);
  info.pitchPixel = static_cast<int32_t>(info.depth / 8);
  // Rounds the row up to a multiple of four bytes: 5 one-byte pixels take 8.
  info.pitchLine = ((info.pitchPixel * layer.width) + 3) & ~3;
  if (int32_t result = image->CreateBuffer(&info, 0, 1, 0)) return result;
  if (layer.width == 0 || layer.height == 0) return 0;  // groups and their ends: no pixels
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, lockReadWrite, nullptr));
  if (pixels == nullptr) return 1;
  // From here the layout reported by the lock is used rather than the one requested.
  const int32_t bytes = locked.pitchPixel;
  const int32_t alphaByte = bytes == 4 ? 3 : 0;
  // The first channel that is not a colour is stored as alpha and later ones are multiplied in, so
  // transparency followed by a user mask ends up as their product.
  bool alphaWritten = false;
  int32_t result = 0;
  uint32_t rowsDone = 0;
  for (uint32_t c = 0; c < read && result == 0; ++c) {
    const int16_t id = r.channelIds[c];
    // Each channel is sought explicitly because decoding the previous one may have stopped before
    // the end of its data. Errors leave the loop instead of returning, so that the buffer is
    // unlocked below.
    if (file_->Seek(static_cast<int64_t>(position), SSystem::SeekBegin) != position) {
      result = 1;
      break;
    }
    position += r.channelLengths[c];
    uint8_t word[2];
    if (!ReadAll(word, 2)) {
      result = 1;
      break;
    }
    ChannelTarget target{pixels, locked.pitchLine, bytes, layer.width, layer.height, 0, false, 0, 0};
    uint32_t rows = static_cast<uint32_t>(layer.height), columns = static_cast<uint32_t>(layer.width);
    if (id == -2) {
      // The user mask covers its own rectangle, clipped to the layer on every side.
      if (!PsdSizeAcceptable(layer.maskWidth, layer.maskHeight, true)) {
        result = 1;
        break;
      }
      rows = static_cast<uint32_t>(layer.maskHeight);
      columns = static_cast<uint32_t>(layer.maskWidth);
      // The mask's place is expressed relative to the layer: a mask starting at 40 on a layer
      // starting at 30 begins at column 10.
      target.columnOffset = int64_t{layer.maskLeft} - layer.left;
      target.rowOffset = int64_t{layer.maskTop} - layer.top;
    }
    if (id >= 0 && id <= 2) {
      // Ids 0, 1 and 2 go to bytes 2, 1 and 0. In an 8-bit image the byte would fall outside the
      // pixel for ids 0 and 1, so byte 0 is used.
      target.byteIndex = (2 - id) * 8 < int32_t(locked.depth) ? 2 - id : 0;
    } else {
      target.byteIndex = alphaByte;
      target.multiply = alphaWritten;
      alphaWritten = true;
    }
    result = ReadChannelRows(PsdReadU16(word), target, rows, columns, progress, &rowsDone, rows * read);
    // With a default colour of 0, pixels the mask does not cover become fully transparent. For
    // mask columns 10 to 19 on a 50-wide layer, x0 = 10 and x1 = 20, so 0 to 9 and 20 to 49 are
    // cleared. A mask wholly outside the layer clamps to an empty range and clears everything.
    if (result == 0 && id == -2 && r.maskDefaultColor == 0) {
      const int64_t x0 = std::clamp<int64_t>(target.columnOffset, 0, layer.width);
      const int64_t x1 = std::clamp<int64_t>(target.columnOffset + columns, 0, layer.width);
      const int64_t y0 = std::clamp<int64_t>(target.rowOffset, 0, layer.height);
      const int64_t y1 = std::clamp<int64_t>(target.rowOffset + rows, 0, layer.height);
      for (int64_t y = 0; y < layer.height; ++y) {
        uint8_t *line = pixels + y * locked.pitchLine + alphaByte;
        const bool inside = y >= y0 && y < y1;
        for (int64_t x = 0; x < layer.width; ++x)
          if (!inside || x < x0 || x >= x1) line[x * bytes] = 0;
      }
    }
  }
  if (result == 0 && grayWide) {
    for (int32_t y = 0; y < layer.height; ++y) {
      uint8_t *p = pixels + int64_t{y} * locked.pitchLine;
      for (int32_t x = 0; x < layer.width; ++x, p += bytes) p[0] = p[1] = p[2];
    }
  }
  image->UnlockBuffer(lockReadWrite);
  return result;
}

// Unlike a layer, the merged image has one compression word for all its channels, which then
// follow one another as whole planes. Once the buffer is locked, failures are kept in result so
// that control reaches the unlock at the end.
int32_t FileReader::ReadMergedImage(MovenaGL::MGLImageObject *image, ProgressListener *progress) {
  using namespace MovenaGL;
  if (file_ == nullptr || image == nullptr) return 1;
  if (!PsdSizeAcceptable(width_, height_, false)) return 1;
  const uint32_t channels = channels_;
  MGLImageBufferInfo info{};
  uint32_t read = channels;
  const bool colour = (mode_ == 0 || mode_ > 2) && channels >= 3;
  if (colour) {
    if (depth_ != 8) return 1;
    info.format = channels == 3 ? formatRGB : formatRGB | formatFlagAlpha;
    info.depth = 32;
  } else if (channels == 0) {
    return 1;
  } else {
    info.depth = 8;
    if (mode_ == 2) {
      info.format = formatRGB | formatFlagPalette | formatFlagAlpha;
      read = 1;
    } else {
      info.format = formatGray;
    }
  }
  info.width = width_;
  info.height = height_;
  info.pitchPixel = static_cast<int32_t>(info.depth / 8);
  info.pitchLine = static_cast<int32_t>((uint32_t(info.pitchPixel) * width_ + 3) & ~3u);
  if (int32_t result = image->CreateBuffer(&info, 0, 1, 0)) return result;
  MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, lockReadWrite, nullptr));
  if (pixels == nullptr) return 1;
  int32_t result = 0;
  uint8_t word[2];
  if (file_->Seek(static_cast<int64_t>(layerSectionEnd_), SSystem::SeekBegin) != layerSectionEnd_ ||
      !ReadAll(word, 2)) {
    result = 1;
  }
  const uint16_t compression = result == 0 ? PsdReadU16(word) : 0;
  if (result == 0 && compression != 0 && compression != 1) result = 1;
  // Packed data: one table of row byte counts for every channel first, then the rows.
  std::vector<uint16_t> counts;
  std::vector<uint8_t> packed;
  if (result == 0 && compression == 1) {
    // The table covers the stored channels even when fewer are decoded, because the packed rows
    // begin after it: 3 channels of 100 rows make 300 entries, or 600 bytes.
    const uint64_t entries = uint64_t{channels} * height_;
    // A table that would run past the end is refused before memory is taken for it.
    std::vector<uint8_t> table;
    if (entries * 2 <= BytesLeft()) table.resize(entries * 2);
    if (table.empty() || !ReadAll(table.data(), table.size())) {
      result = 1;
    } else {
      counts.resize(entries);
      uint64_t sum = 0;
      for (uint64_t i = 0; i < entries; ++i) sum += counts[i] = PsdReadU16(table.data() + 2 * i);
      packed.resize(sum <= BytesLeft() ? sum : 0);
      if (sum > BytesLeft() || !ReadAll(packed.data(), sum)) result = 1;
    }
  }
  std::vector<uint8_t> row(width_, 0);
  uint64_t packedAt = 0;
  uint32_t rowsDone = 0;
  const int32_t bytes = locked.pitchPixel;
  for (uint32_t b = 0; b < read && result == 0; ++b) {
    // Colour planes 0, 1 and 2 go to bytes 2, 1 and 0, and the fourth to byte 3. Further planes
    // are multiplied into byte 3. In a one-byte grey image the planes after the first fall outside
    // the pixel and are multiplied into byte 0.
    int32_t w = colour ? (b < 3 ? 2 - int32_t(b) : 3) : int32_t(b);
    bool direct = b < 4;
    if (w * 8 >= int32_t(locked.depth)) {
      w = 0;
      direct = false;
    }
    // Clearing the row stops an incomplete first packed row from inheriting samples of the
    // previous channel.
    std::fill(row.begin(), row.end(), 0);
    for (uint32_t y = 0; y < height_ && result == 0; ++y) {
      if (compression == 0) {
        if (!ReadAll(row.data(), width_)) {
          result = 1;
          break;
        }
      } else {
        // Counts are laid out channel by channel: with a height of 100, row 2 of channel 1 is
        // entry 102.
        const uint16_t count = counts[uint64_t{b} * height_ + y];
        if (count >= 2) PsdUnpackRow(row.data(), width_, packed.data() + packedAt, count);
        packedAt += count;
      }
      uint8_t *p = pixels + uint64_t{y} * locked.pitchLine + w;
      for (uint32_t x = 0; x < width_; ++x, p += bytes)
        *p = direct ? row[x] : static_cast<uint8_t>(((row[x] + 1) * *p) >> 8);
      if (progress != nullptr) {
        if (const int32_t stop = progress->OnReadProgress(this, ++rowsDone, height_ * read)) result = stop;
      }
    }
  }
  image->UnlockBuffer(lockReadWrite);
  return result;
}

}  // namespace PSD
