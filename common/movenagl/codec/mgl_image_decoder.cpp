/*
 * Decodes lossless pictures block by block into a caller's pixel buffer, and routes the lossy
 * transformations to DecodeLossyImage. Initialize checks the record and sizes the working buffers.
 * DecodeFrame then settles the line direction and DecodeImage runs the block loop. For each block
 * the loop gets an operation code, fills decoded_ from the chosen entropy coder, lets
 * ReconstructBlock turn that into planes in block_, and calls a restore function to write pixels.
 * The restore functions take no arguments: they read destination_, pitch_, bytesPerPixel_,
 * columns_ and lines_, which DecodeImage must set first. Blocks have to be decoded in order,
 * because left_, top_ and the coder state carry over between them.
 */
#include "common/movenagl/codec/mgl_image_decoder.h"

#include <algorithm>
#include <cstring>

#include "common/movenagl/codec/lossless_block_kernels.h"
#include "common/movenagl/codec/mgl_image_decoder_lossy.h"
#include "media/mgl_gamma_decode_context.h"
#include "media/mgl_huffman_decode_context.h"
#include "media/mgl_olbin_decode_context.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLImageDecoder, "OLBIN::MGLImageDecoder", BSLObject)

namespace OLBIN {

using MovenaGL::MGLImageBufferInfo;

namespace {

// Pixel forms of the lossless restore functions: how many bytes a pixel takes from the block
// and which plane each byte comes from; byte 3 is 255 when `fill` is set.
struct PixelForm {
  uint32_t bytes;
  uint32_t plane[4];
  bool fill;
};
// These values index kForms, so both lists must keep the same order. Forward forms take planes 0,
// 1, 2 into bytes 0, 1, 2 and reversed forms take 2, 1, 0; the "4" forms add plane 3 as the last
// byte, and the "Fill" forms put 255 there.
enum Kind { kGray8, kWord16, kForward, kReversed, kForward4, kReversed4, kForwardFill, kReversedFill };
// Where a form has no use for a plane entry it holds 0, so RestoreBlock still forms a valid
// pointer from it but never reads through it.
constexpr PixelForm kForms[] = {
    {1, {0, 0, 0, 0}, false}, {2, {0, 1, 2, 0}, false}, {3, {0, 1, 2, 0}, false}, {3, {2, 1, 0, 0}, false},
    {4, {0, 1, 2, 3}, false}, {4, {2, 1, 0, 3}, false}, {4, {0, 1, 2, 0}, true},  {4, {2, 1, 0, 0}, true},
};

// The alpha bytes of the opaque forms, one block row long at most.
struct OpaqueRow {
  uint8_t bytes[256];
  // The member is value-initialised first because a constexpr constructor may not leave it
  // uninitialised before C++20; the loop then sets each byte.
  constexpr OpaqueRow() : bytes() {
    for (uint8_t &b : bytes) b = 0xFF;
  }
};
constexpr OpaqueRow kOpaqueRow;

// Takes the four header bytes, highest first. Byte h2 tells whether the operation codes come as a
// table before the blocks (1) or are interleaved with them (0), and h0 of 16 is accepted only
// without a table. For example 8, 0, 1, 8 passes and 16, 0, 1, 8 does not.
bool HeaderAccepted(uint32_t h0, uint32_t h1, uint32_t h2, uint32_t h3) {
  if (h1 != 0 || h2 > 1) return false;
  return (h0 == 1 && h3 == 0) || (h0 == 8 && h3 == 8) || (h0 == 16 && h2 == 0 && h3 == 8);
}

}  // namespace

MGLImageDecoder::MGLImageDecoder() = default;

// A virtual call made from a destructor runs this class's own ReleaseBuffers, so an override in a
// derived class is not reached from here.
MGLImageDecoder::~MGLImageDecoder() { ReleaseBuffers(); }

void MGLImageDecoder::ReleaseBuffers() {
  // The pipeline first: a part still leaving it may read the lossy state.
  if (lossy_) lossy_->pipeline.reset();
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  for (auto *v : {&operations_, &left_, &top_, &block_, &decoded_}) std::vector<uint8_t>().swap(*v);
  std::vector<uint32_t>().swap(scanOrders_);
  operationTree_.reset();
  operationModel_.reset();
  lossy_.reset();
  // With planes_ at 0 DecodeImage refuses to run, which guards the emptied buffers until a later
  // Initialize succeeds.
  planes_ = side_ = area_ = blocksAcross_ = blocksDown_ = 0;
}

// Can be called again for another picture: earlier buffers are dropped first. info_ is replaced
// even when the record is then refused, so GetInfo alone doesn't show that the decoder is ready.
int32_t MGLImageDecoder::Initialize(const MediaImageInfo &info) {
  ReleaseBuffers();
  info_ = info;
  if (info.transformation == kOLBBlockDCT || info.transformation == kOLBLapped) return InitializeLossy();
  if (info.transformation != kOLBLossless) return 1;
  return InitializeLossless();
}

int32_t MGLImageDecoder::InitializeLossless() {
  const int32_t coder = info_.architecture;
  if (coder != kOLBGamma && coder != kOLBHuffman && coder != kOLBOLBIN) return 1;
  if (info_.version != kOLBVersionGamma && info_.version != kOLBVersionAdaptive) return 1;
  const uint32_t planes = OLBPlaneCount(info_.formatType, info_.bitsPerPixel);
  // A larger degree would only describe blocks bigger than any picture the limits allow.
  if (planes == 0 || info_.blockSizeExponent == 0 || info_.blockSizeExponent > 8) return 1;
  // The size limits are checked before anything is allocated, since the buffers below grow with
  // the picture's dimensions.
  if (!OLBSizeWithinLimits(info_, limits_)) return 1;
  planes_ = planes;
  side_ = 1u << info_.blockSizeExponent;
  area_ = side_ * side_;
  // The sum is made in 64 bits so that rounding up cannot wrap. A width of 20 with side 8 gives
  // (20 + 7) / 8 = 3 blocks, the last one partly outside the picture.
  const uint64_t width = static_cast<uint32_t>(info_.width);
  blocksAcross_ = static_cast<uint32_t>((width + side_ - 1) / side_);
  blocksDown_ = static_cast<uint32_t>((OLBLineCount(info_.height) + side_ - 1) / side_);
  operations_.assign(uint64_t{blocksAcross_} * blocksDown_, 0);
  left_.assign(size_t{planes_} * side_, 0);
  top_.assign(size_t{blocksAcross_} * side_ * planes_, 0);
  // Four planes always: a missing alpha plane reads as 255.
  block_.assign(4 * size_t{area_}, 0xFF);
  decoded_.assign(size_t{planes_} * area_, 0);
  // With one plane, the first three entries all point at plane 0, while entry 3 still points at
  // the fourth plane and its 255s. For side 8 the offsets are 0, 0, 0, 192, against 0, 64, 128,
  // 192 with more planes.
  for (uint32_t k = 0; k < 4; ++k) planeOffset_[k] = (planes_ == 1 && k < 3 ? 0 : k) * area_;
  BuildScanOrders(scanOrders_, planes_, side_);
  // Version 0x00020100 pictures with an adaptive coder decode with the newer version's tree or
  // model: a table is never read without one.
  if (coder == kOLBHuffman) operationTree_ = std::make_unique<MGLHuffmanTree>();
  if (coder == kOLBOLBIN) operationModel_ = std::make_unique<MGLSymbolModel>();
  return 0;
}

// Lets each frame run to its end. An override's non-zero value is returned unchanged by
// DecodeImage, so a stop value of 1 looks the same to the caller as a decoding failure.
int32_t MGLImageDecoder::OnDecodedBlock(const MovenaGL::MGLRect &) { return 0; }

int32_t MGLImageDecoder::DecodeFrame(const MGLImageBufferInfo &buffer, void *pixels, MGLDecodeBitStream *stream,
                                     uint32_t flags) {
  MGLImageBufferInfo view = buffer;
  auto *first = static_cast<uint8_t *>(pixels);
  // A negative height and the flag each reverse the line order, so having both cancels out.
  const bool upward = (info_.height < 0) != ((flags & kDecodeTopDown) != 0);
  if (upward && view.height > 0) {
    // Moves to the last line in memory and negates the pitch, so the decoding code can keep
    // stepping by one pitch per line. With pitch 640 and height 480 the start moves by 479 * 640 =
    // 306560 bytes. The caller's own buffer record stays as it was, as only the copy is changed.
    first += static_cast<ptrdiff_t>(view.pitchLine) * (static_cast<ptrdiff_t>(view.height) - 1);
    view.pitchLine = -view.pitchLine;
  }
  if (info_.transformation == kOLBBlockDCT || info_.transformation == kOLBLapped) {
    return DecodeLossyImage(view, first, stream, flags);
  }
  if (info_.transformation == kOLBLossless) return DecodeImage(view, first, stream, flags);
  return 1;
}

// Picks a RestoreBlock instance once per frame, so the pixel loops need not test the format. The
// difference flag matters only at depths 24 and 32; at 8 and 16 samples are always stored, not
// added. A null result makes DecodeImage fail.
MGLImageDecoder::RestoreFunction MGLImageDecoder::GetRestoreFunction(uint32_t format, uint32_t depth, uint32_t flags) {
  const bool add = (flags & kDecodeDifference) != 0;
  const bool reversedFormat = format == MovenaGL::formatBGR;
  const bool reversedType = (format & MovenaGL::formatTypeMask) == MovenaGL::formatBGR;
  switch (depth) {
    case 8:
      return &MGLImageDecoder::RestoreBlock<kGray8, false>;
    case 16:
      return &MGLImageDecoder::RestoreBlock<kWord16, false>;
    case 24:
      if (add) return reversedFormat ? &MGLImageDecoder::RestoreBlock<kReversed, true> : &MGLImageDecoder::RestoreBlock<kForward, true>;
      return reversedFormat ? &MGLImageDecoder::RestoreBlock<kReversed, false> : &MGLImageDecoder::RestoreBlock<kForward, false>;
    case 32:
      if (format == MovenaGL::formatARGB) {
        return add ? &MGLImageDecoder::RestoreBlock<kForward4, true> : &MGLImageDecoder::RestoreBlock<kForward4, false>;
      }
      if (format == MovenaGL::formatABGR) {
        return add ? &MGLImageDecoder::RestoreBlock<kReversed4, true> : &MGLImageDecoder::RestoreBlock<kReversed4, false>;
      }
      // Difference frames in the remaining 32-bit formats use the three-byte forms. With a step of
      // four bytes per pixel these add to the first three and leave the fourth as it is in the
      // buffer.
      if (add) return reversedFormat ? &MGLImageDecoder::RestoreBlock<kReversed, true> : &MGLImageDecoder::RestoreBlock<kForward, true>;
      return reversedType ? &MGLImageDecoder::RestoreBlock<kReversedFill, false> : &MGLImageDecoder::RestoreBlock<kForwardFill, false>;
    default:
      return nullptr;
  }
}

// Writes the top-left columns_ x lines_ part of block_ to destination_. K and Add are template
// parameters, so the form is resolved at compile time.
template <int K, bool Add>
void MGLImageDecoder::RestoreBlock() {
  constexpr PixelForm form = kForms[K];
  const uint8_t *block = block_.data();
  const uint8_t *p0 = block + planeOffset_[form.plane[0]];
  const uint8_t *p1 = block + planeOffset_[form.plane[1]];
  const uint8_t *p2 = block + planeOffset_[form.plane[2]];
  const uint8_t *p3 = block + planeOffset_[form.plane[3]];
  // The step comes from the buffer and not from the form: three-byte forms may run over pixels
  // four bytes apart.
  const uint32_t step = bytesPerPixel_;
  if constexpr (form.bytes == 4 && !Add) {
    // The 32-bit forms write whole pixels: a row at a time, the planes interleaved.
    static_assert(sizeof(kOpaqueRow.bytes) >= (1u << 8), "a block row is at most 256 bytes");
    // A block cut by the right or bottom edge must not come this way, since all 8 x 8 pixels are
    // written whatever columns_ and lines_ say.
    if (side_ == 8 && lines_ == 8 && columns_ == 8) {
      // The usual whole block: its rows two at a time, without a call per row.
      const uint8_t *const planes[4] = {p0, p1, p2, form.fill ? kOpaqueRow.bytes : p3};
      InterleaveBlock8Planes4(planes, destination_, pitch_);
      return;
    }
    for (uint32_t y = 0; y < lines_; ++y) {
      // Rows in the block lie side_ samples apart even when fewer columns are written.
      const uint32_t row = y * side_;
      const uint8_t *const planes[4] = {p0 + row, p1 + row, p2 + row, form.fill ? kOpaqueRow.bytes : p3 + row};
      InterleavePlanes4(planes, columns_, destination_ + pitch_ * static_cast<ptrdiff_t>(y));
    }
    return;
  }
  for (uint32_t y = 0; y < lines_; ++y) {
    uint8_t *d = destination_ + pitch_ * static_cast<ptrdiff_t>(y);
    const uint32_t row = y * side_;
    for (uint32_t x = 0; x < columns_; ++x, d += step) {
      const uint32_t i = row + x;
      if constexpr (K == kGray8) {
        d[0] = p0[i];
      } else if constexpr (K == kWord16) {
        // Keeps the low five bits of each plane, with plane 0 lowest: 31, 1 and 2 give 31 + 32 +
        // 2048 = 2111. memcpy is used because the destination need not be aligned for a 16-bit
        // store.
        const auto word = static_cast<uint16_t>((p0[i] & 0x1F) | (p1[i] & 0x1F) << 5 | (p2[i] & 0x1F) << 10);
        std::memcpy(d, &word, 2);
      } else if constexpr (Add) {
        // The sum wraps modulo 256, which is how a difference can lower a value: 10 plus 250
        // stores 4.
        d[0] = static_cast<uint8_t>(d[0] + p0[i]);
        d[1] = static_cast<uint8_t>(d[1] + p1[i]);
        d[2] = static_cast<uint8_t>(d[2] + p2[i]);
        if constexpr (form.bytes == 4) d[3] = static_cast<uint8_t>(d[3] + p3[i]);
      } else {
        d[0] = p0[i];
        d[1] = p1[i];
        d[2] = p2[i];
      }
    }
  }
}

// The left context is shared by the whole block row, while the top context is one line per plane
// across the picture. With 10 blocks of side 8, column 3 starts 24 bytes in and its next plane
// lies 80 bytes further on.
void MGLImageDecoder::ReconstructBlock(uint32_t operation, uint32_t column) {
  const LosslessBlockView view{block_.data(), decoded_.data(), left_.data(), top_.data() + size_t{column} * side_,
                               size_t{blocksAcross_} * side_, scanOrders_.data(), planes_, side_};
  ReconstructLosslessBlock(view, operation);
}

int32_t MGLImageDecoder::DecodeImage(const MGLImageBufferInfo &buffer, void *pixels, MGLDecodeBitStream *stream,
                                     uint32_t flags) {
  if (info_.transformation != kOLBLossless || planes_ == 0 || stream == nullptr || pixels == nullptr) return 1;
  uint32_t missing = 0;
  const uint32_t header = stream->ReadBitsPadded(32, &missing);
  if (missing != 0) return 1;
  const uint32_t h0 = header >> 24, h1 = (header >> 16) & 0xFF, h2 = (header >> 8) & 0xFF, h3 = header & 0xFF;
  if (!HeaderAccepted(h0, h1, h2, h3)) return 1;
  // Pictures with fewer than three planes have no table even when h2 is 1, yet h2 still decides
  // below how often the gamma coder is started.
  const bool table = h2 == 1 && planes_ >= 3;
  const int32_t coder = info_.architecture;
  if (table && coder == kOLBOLBIN) return 1;  // no form of a table exists for this coder

  // A reduced picture gets one pixel per block, the first sample of each plane. Every block is
  // still decoded in full, so a 20 x 20 picture with side 8 yields 3 x 3 pixels.
  const bool reduced = (flags & kDecodeReduced) != 0;
  const uint64_t width = static_cast<uint32_t>(info_.width);
  const uint64_t lines = OLBLineCount(info_.height);
  const uint64_t neededWidth = reduced ? blocksAcross_ : width;
  const uint64_t neededLines = reduced ? blocksDown_ : lines;
  uint32_t bytesPerPixel;
  switch (buffer.depth) {
    case 8: bytesPerPixel = 1; break;
    case 16: bytesPerPixel = 2; break;
    case 24: bytesPerPixel = buffer.pitchPixel >= 3 ? static_cast<uint32_t>(buffer.pitchPixel) : 3; break;
    case 32: bytesPerPixel = 4; break;
    default: return 1;
  }
  // The pitch is widened and negated as unsigned, so the magnitude is right even for the most
  // negative 32-bit value.
  const uint64_t pitch = buffer.pitchLine < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(buffer.pitchLine))
                                              : static_cast<uint64_t>(buffer.pitchLine);
  if (OLBCodedWidth(buffer) < neededWidth || buffer.height < neededLines) return 1;
  // The last pixel of a line needs only its own bytes and not a full step: 10 pixels of depth 24
  // placed 4 bytes apart need 9 * 4 + 3 = 39.
  if (pitch < (neededWidth - 1) * bytesPerPixel + (buffer.depth + 7) / 8) return 1;
  const RestoreFunction restore = GetRestoreFunction(buffer.format, buffer.depth, flags);
  if (restore == nullptr) return 1;
  bytesPerPixel_ = bytesPerPixel;
  pitch_ = buffer.pitchLine;
  outputFormat_ = buffer.format;

  MGLGammaDecodeContext gamma(stream);
  MGLHuffmanDecodeContext huffman(stream);
  MGLOLBINDecodeContext olbin(stream);
  if (operationTree_) operationTree_->Reset();
  if (operationModel_) operationModel_->Initialize();
  if (coder == kOLBHuffman && huffman.PrepareHuffmanTrees(1) != 0) return 1;

  const uint64_t blocks = uint64_t{blocksAcross_} * blocksDown_;
  if (table) {
    for (uint64_t i = 0; i < blocks; ++i) {
      uint32_t k;
      if (coder == kOLBGamma) {
        // The four bits select one of the operations 0xC0 to 0xCF; a code of 5 becomes 0xC5.
        k = stream->ReadBitsPadded(4, &missing) | 0xC0;
        if (missing != 0) return 1;
      } else {
        k = huffman.DecodeHuffmanSymbol(operationTree_.get());
        if (k > 0xFF) return 1;
      }
      operations_[i] = static_cast<uint8_t>(k);
    }
  }
  if (stream->ReadBit() != 0) return 1;
  if (coder == kOLBHuffman && huffman.PrepareHuffmanTrees(1) != 0) return 1;
  // With h2 at 1 the gamma coder is started once for the whole picture; with 0 it is started in
  // the loop, after each block's operation code has been read.
  if (coder == kOLBGamma && h2 == 1) gamma.BeginGammaBlock();
  if (coder == kOLBOLBIN && olbin.PrepareToDecode() != 0) return 1;

  const uint32_t n = side_;
  const size_t samples = size_t{planes_} * area_;
  // Single-plane pictures carry no operation codes, so this fixed one serves every block.
  const uint32_t singlePlaneOperation = info_.formatType == MovenaGL::formatGray ? 0xC0 : 0;
  std::fill(top_.begin(), top_.end(), 0);
  auto *base = static_cast<uint8_t *>(pixels);
  for (uint32_t by = 0; by < blocksDown_; ++by) {
    // The left context starts from zero in each block row, while top_ is cleared once per frame
    // and passes from one row to the next.
    std::fill(left_.begin(), left_.end(), 0);
    const uint64_t firstLine = uint64_t{by} * n;
    destination_ = base + pitch_ * static_cast<ptrdiff_t>(reduced ? by : firstLine);
    // Clips the last row: 20 lines with side 8 leave 20 - 16 = 4 for the third.
    lines_ = reduced ? 1 : static_cast<uint32_t>(std::min<uint64_t>(n, lines - firstLine));
    for (uint32_t bx = 0; bx < blocksAcross_; ++bx) {
      const uint64_t firstColumn = uint64_t{bx} * n;
      columns_ = reduced ? 1 : static_cast<uint32_t>(std::min<uint64_t>(n, width - firstColumn));
      uint32_t operation;
      if (planes_ == 1) {
        operation = singlePlaneOperation;
      } else if (table) {
        operation = operations_[uint64_t{by} * blocksAcross_ + bx];
      } else if (coder == kOLBGamma) {
        operation = stream->ReadBitsPadded(4, &missing) | 0xC0;
        if (missing != 0) return 1;
      } else if (coder == kOLBHuffman) {
        operation = huffman.DecodeHuffmanSymbol(operationTree_.get());
        if (operation > 0xFF) return 1;
      } else {
        const int32_t index = olbin.DecodeModelSymbol(operationModel_.get());
        if (index < 0) {
          operation = 0xFF;
        } else {
          // The symbol is copied out before CountSymbol is given the model, so changes to the
          // entries there cannot alter this block's operation. A negative index or symbol becomes
          // 0xFF and does not itself end the frame.
          const int16_t symbol = operationModel_->entries[index].symbol;
          MGLOLBINDecodeContext::CountSymbol(operationModel_.get(), static_cast<uint32_t>(index));
          operation = symbol < 0 ? 0xFF : static_cast<uint32_t>(symbol);
        }
      }
      if (coder == kOLBGamma && h2 == 0) gamma.BeginGammaBlock();
      uint64_t got;
      if (coder == kOLBGamma) {
        got = gamma.DecodeGammaBytes(decoded_.data(), samples);
      } else if (coder == kOLBHuffman) {
        got = huffman.DecodeHuffmanBytes(decoded_.data(), samples);
      } else {
        got = olbin.DecodeBytes(decoded_.data(), samples);
      }
      // A full block is expected even at the picture's edges, where part of it is never shown. On
      // a short count the frame fails, but blocks written earlier stay in the output.
      if (got != samples) return 1;
      ReconstructBlock(operation, bx);
      (this->*restore)();
      // For a reduced picture the rectangle is in output pixels, that is, in block positions.
      const MovenaGL::MGLRect rect = reduced ? MovenaGL::MGLRect{static_cast<int32_t>(bx), static_cast<int32_t>(by), 1, 1}
                                             : MovenaGL::MGLRect{static_cast<int32_t>(firstColumn), static_cast<int32_t>(firstLine),
                                                                 static_cast<int32_t>(columns_), static_cast<int32_t>(lines_)};
      if (const int32_t stop = OnDecodedBlock(rect); stop != 0) return stop;
      destination_ += size_t{reduced ? 1 : n} * bytesPerPixel_;
    }
  }
  return 0;
}

}  // namespace OLBIN
