// The lossy decoder's state: macroblock geometry, tables, motion records, the row workers
// and the procedure that spreads macroblock rows over them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/codec/transform_kernels.h"
#include "media/mgl_huffman_decode_context.h"
#include "system/thread/s_parallel_procedure.h"

namespace OLBIN {

// Where one block of a macroblock goes: its plane and, for planes of four blocks, its
// quarter (0 top-left to 3 bottom-right); `doubled` for the half-resolution chroma block.
struct MacroblockBlock {
  uint8_t plane;
  uint8_t quarter;
  bool doubled;
  bool chroma;
};

struct MotionRecord {
  bool first = false, second = false;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // source corners in their reference
  uint32_t mode1 = 0, mode2 = 0;           // half-pixel modes
};

// A picture the prediction reads: its first used line, signed pitch, bytes per pixel and
// whether its bytes 0 and 2 are swapped relative to the output.
struct ReferencePicture {
  const uint8_t *pixels = nullptr;
  ptrdiff_t pitch = 0;
  uint32_t bytesPerPixel = 0;
  uint32_t width = 0, height = 0;
  bool swap = false;
};

// A transformation-1 row's coefficients as the entropy decoding gives them: one entry per
// coefficient that is not zero, (its index in the row) << 8 | its byte, in row order, then
// kRowEntryPadding entries of kRowEntryEnd, so that a macroblock's entries can be read ahead
// without a bound check. A row holds fewer than kMaxRowCoefficients coefficients, so every
// index lies below the end entry's.
inline constexpr size_t kRowEntryPadding = 16;
inline constexpr uint32_t kRowEntryEnd = ~0u;
inline constexpr size_t kMaxRowCoefficients = (size_t{1} << 24) - 1024;

// One macroblock row being decoded: its own coefficient, sample and pixel buffers.
struct LossyLineWorker {
  uint32_t row = 0;
  bool entropy = false;  // this part decodes the entropy-coded rows of the frame
  std::vector<int8_t> coefficients;  // a lapped row's coefficients (the first worker's)
  // A block-transform row's entries (the first worker's); left uninitialised, so that only
  // the pages a row's entries reach are ever touched.
  std::unique_ptr<uint32_t[]> entries;
  int16_t blocks[16 * 64] = {};
  std::vector<uint8_t> samples;  // 4 planes of 16 lines x grid width
  std::vector<uint32_t> pixels;  // 16 lines x grid width
  uint8_t *destination = nullptr;
};

// Where the coded coefficient at one position of a macroblock's run goes: its index in the
// blocks' output, its coded (zig-zag) index, whether its block is chroma, and the bits it
// sets in DequantizeMacroblock's answer (eight bytes, so that a place is one scaled index).
struct CoefficientPlace {
  uint16_t target;
  uint8_t index;
  uint8_t chroma;
  uint32_t detail;
};
static_assert(sizeof(CoefficientPlace) == 8);

// Where block j of a transformation-1 macroblock goes in a row's planes (DecodeRow's buffers,
// in which every block lies wholly inside its plane): its first sample in column 0, how far
// one macroblock column moves it, its plane's width, and how its samples are written.
struct RowBlockTarget {
  size_t offset;
  uint32_t columnStep;
  uint32_t pitch;
  bool unsignedSamples;
  bool doubled;
};

class LossyLineProcedure;

struct MGLImageDecoder::LossyState {
  uint32_t sampling = 0;
  uint32_t blocksPerMacroblock = 0;
  MacroblockBlock layout[16] = {};
  std::vector<CoefficientPlace> places;  // blocksPerMacroblock x 64, in coded order
  uint8_t tables[128] = {};
  // 64 steps in coded order per class (luminance, chroma) and scale byte; filled per frame for
  // the scale bytes it uses.
  std::vector<int16_t> steps;
  std::vector<int8_t> scales;        // 2 per macroblock of the frame grid
  std::vector<uint8_t> modes;        // per macroblock of the buffer grid
  std::vector<int8_t> vectors;       // 4 per macroblock of the buffer grid
  std::vector<MotionRecord> motion;  // per macroblock of the buffer grid
  std::vector<uint8_t> snapshot;     // the output as it was, standing in for a first reference
  // Lapped transform (transformation 5): row state per plane, column state per plane and
  // macroblock column, and the whole picture's samples and pixels.
  std::vector<int16_t> leftState, topState;
  std::vector<uint8_t> pictureSamples;
  std::vector<uint32_t> picturePixels;
  // The parallel rows' entries, uninitialised as a worker's.
  std::unique_ptr<uint32_t[]> rowRing;
  size_t rowRingSize = 0;
  // The most parts a transformation-1 frame's pipeline runs on (with two workers or more), and
  // what the frames so far measured (LossyReconstructLoad): 0 before the first.
  uint32_t pipelineParts = 0;
  uint32_t reconstructLoad = 0;
  // The pipeline, kept from frame to frame: a part may leave it after the frame's end.
  std::unique_ptr<LossyLineProcedure> pipeline;

  // Per frame.
  uint32_t transformation = 0;
  uint32_t across = 0, down = 0;              // frame grid
  uint32_t bufferAcross = 0, bufferDown = 0;  // motion grid
  uint32_t bufferWidth = 0, bufferHeight = 0;
  uint32_t gridWidth = 0;  // across x 16
  uint32_t flags = 0;
  bool predicted = false;
  // A 4:2:0 key frame of transformation 1 into four-byte pixels: its colour differences stay
  // at half resolution in the row's planes (8 lines, half the grid width apart) and convert
  // from there.
  bool halfChroma = false;
  ReferencePicture references[2];
  MGLImageDecoder::LossyRestoreFunction restore = nullptr;
  RowBlockTarget rowTargets[16] = {};
  // Per block, the block whose first coefficient its own is coded against (16: none).
  uint8_t firstFrom[16] = {};
  BlockToSamplesFunction fullToSamples = nullptr, cornerToSamples = nullptr;
  // Six blocks, none doubled, four of unsigned samples and then two of signed ones (a 4:2:0
  // key frame whose colour differences stay at half resolution).
  bool plainSixBlocks = false;
};

// The most parts a transformation-1 frame's pipeline runs on: the entropy part and two that
// reconstruct, which keep up with it (a later row's reconstruction takes under twice its
// entropy decoding). A third that would only watch for rows made the frame slower on a busy
// machine: one more thread that wants a processor all the time, which the entropy part then
// comes to share more often.
inline constexpr uint32_t kLossyPipelineParts = 3;

// The pipeline's parts follow what the frames measure: the time the later rows' reconstruction
// took over the entropy part's time for them, in 1/256, averaged over the last few frames
// (`load` 0: none measured yet). A part's threads that would only watch for rows cost the
// entropy part their wake-ups, and on a crowded or virtual machine the processors they keep
// busy: the rows are reconstructed on as many parts as keep up with the entropy part, with a
// quarter to spare (at least one, and all of them until a frame has been measured).
uint32_t LossyReconstructLoad(uint32_t load, uint64_t reconstructNs, uint64_t entropyNs);
uint32_t LossyPipelinePartsFor(uint32_t load, uint32_t maxParts);

// How many pauses the entropy part watches the last rows finish before it sleeps: about 100
// microseconds on a processor whose pause takes some 70 cycles, a few rows' reconstruction.
inline constexpr uint32_t kLossyRowSpins = 4096;
// How many pauses a reconstructing part watches for its row with no new row decoded before it
// sleeps: a few milliseconds, longer than any row's entropy decoding (the first rows of a frame,
// while the trees still adapt, take several times as long as the later ones). A part watches
// on while rows keep coming, however far ahead it is: waking a sleeper is a system call in the
// entropy part, the one thread that bounds the frame's time, and on a virtual machine that call
// alone can take longer than a row.
inline constexpr uint32_t kLossyStallSpins = 1u << 16;
// How many pauses the entropy part, done with its rows, waits for the other parts to take the
// rows left before it takes one itself: a few microseconds, while a part watching for a row
// takes it within one.
inline constexpr uint32_t kLossyHandOverSpins = 256;
// The most pieces the frame's last row is reconstructed in, and the fewest macroblock columns
// a piece has.
inline constexpr uint32_t kLossyLastRowPieces = 3;
inline constexpr uint32_t kLossyPieceColumns = 8;

// The bytes of decoded rows the pipeline's ring may hold (whole rows of entries, room for
// every coefficient of a row, at least 2 x kLossyPipelineParts of them): every row of a frame
// up to 1080p 4:2:0, so that the entropy part runs through the frame without waiting for a
// slot, or reconstructing rows itself while the other parts' threads are still waking up.
// The ring is left uninitialised: only the part its rows' entries reach is touched (about a
// fifth of a coefficient's byte per coefficient in a typical picture). Tests shrink it to make
// the ring wrap.
inline constexpr size_t kLossyRingBytes = size_t{16} << 20;
void SetLossyRingBytesForTesting(size_t bytes);  // 0: kLossyRingBytes
// For the entropy benchmark: true makes a one-worker decode of a transformation-1 frame decode
// its rows' entries as the pipeline's entropy part does and skip their reconstruction (the
// output keeps what it held).
void SetLossyEntropyOnlyForTesting(bool entropyOnly);

// Spreads the rows of a transformation-1 frame over the workers as a pipeline: one part (the
// calling thread's, which is running already, so the serial work starts at once) decodes the
// entropy-coded rows in stream order into a ring of row slots, while each other part takes the
// next decoded row, in row order, and reconstructs it. A row is taken only once it is decoded,
// so a part the system holds up while it waits keeps no row from the others. When the ring is
// full, the entropy part reconstructs a decoded row itself, so the frame finishes with any
// number of threads, one included; after the last row it reconstructs the rows no part has
// taken yet. Parts waiting for a row watch for it a while before they sleep. The calling
// thread reports the rows written out, in row order, as the serial decoding does; a report
// answered with a stop ends the frame as a failure does.
class LossyLineProcedure final : public SSystem::SParallelProcedure {
 public:
  explicit LossyLineProcedure(MGLImageDecoder &decoder);
  ~LossyLineProcedure();

  // A frame: `entropyPart` is the record the calling thread's part runs on; `ring` holds
  // `slots` rows of entries, each room for `rowCoefficients` and the padding; `parts` run it.
  // Waits first for the parts of the last frame that have yet to leave.
  void Begin(MGLHuffmanDecodeContext &huffman, LossyLineWorker *entropyPart, uint8_t *destination, ptrdiff_t pitch, uint32_t *ring,
             uint32_t slots, size_t rowCoefficients, uint32_t parts);
  // Runs the frame on `parts` records and returns once every row is written out: 0, 1 when
  // the entropy decoding failed, or the value a row's report stopped it with (then once no
  // part writes any more).
  int32_t Run(void *const *records, uint32_t parts);

  bool FetchWork(void *part) override { return FetchLine(static_cast<LossyLineWorker *>(part)); }
  void DoWork(void *part) override { DecodeLine(static_cast<LossyLineWorker *>(part)); }

  bool FetchLine(LossyLineWorker *worker);
  void DecodeLine(LossyLineWorker *worker);
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  // After the run: the time the parts spent reconstructing the frame's later rows, and the
  // entropy part's time for those rows (without the rows it reconstructed in between).
  uint64_t GetReconstructNanoseconds() const { return reconstructNs_.load(std::memory_order_relaxed); }
  uint64_t GetEntropyNanoseconds() const { return entropyNs_; }

 private:
  void DecodeEntropy(LossyLineWorker *worker);
  // A reconstructing part's share: the decoded rows it can take, until every row is taken.
  void ReconstructRows(LossyLineWorker *worker);
  // The frame's quantiser steps, prepared by the first part to need them, before any row.
  void PrepareSteps();
  // Takes the next unit of work when its row is decoded already: units are the rows in order,
  // the last one in lastPieces_ pieces.
  bool TakeDecodedUnit(uint32_t *unit);
  // Reconstructs the unit and counts its time; returns that time (ns).
  uint64_t Reconstruct(LossyLineWorker *worker, uint32_t unit);
  // Where the last row's pieces start, from its `count` entries.
  void FindLastRowPieces(const uint32_t *entries, uint64_t count);
  // On the calling thread: the rows written out since the last report, in order, through the
  // decoder's OnDecodedBlock. False when one answered with a stop (kept in stopped_).
  bool ReportWrittenRows();
  // Ends the frame for every part: no row is decoded or taken any more.
  void Halt();

  MGLImageDecoder &decoder_;
  // The frame's.
  MGLHuffmanDecodeContext *huffman_ = nullptr;
  LossyLineWorker *entropyPart_ = nullptr;
  uint8_t *destination_ = nullptr;
  ptrdiff_t pitch_ = 0;
  uint32_t *ring_ = nullptr;
  uint32_t slots_ = 0;
  size_t rowCoefficients_ = 0;
  uint32_t rows_ = 0;
  // The rows the parts' times are measured over: the frame's later half, where the entropy
  // decoding runs fastest (its trees adapt in the first rows), so that is what the parts
  // reconstructing have to keep up with.
  uint32_t measuredFrom_ = 0;
  uint32_t lastPieces_ = 1;
  uint32_t units_ = 0;
  // The last row's pieces (when more than one): their first columns and first entries, and
  // the row's end.
  uint32_t pieceColumns_[kLossyLastRowPieces + 1] = {};
  size_t pieceEntries_[kLossyLastRowPieces + 1] = {};
  static constexpr uint32_t kStepsNone = 0, kStepsPreparing = 1, kStepsReady = 2;
  std::atomic<uint32_t> steps_{kStepsNone};
  bool entropyTaken_ = false;  // under the procedure's lock
  // The calling thread's: the rows reported so far, the rows there are to report (those inside
  // the picture), and the stop a report answered with.
  uint32_t reportedRows_ = 0;
  uint32_t rowsToReport_ = 0;
  int32_t stopped_ = 0;
  uint64_t entropyNs_ = 0;     // the entropy part's own
  std::atomic<uint64_t> reconstructNs_{0};
  std::atomic<bool> failed_{false};
  // The unit the parts take next apart from the count only the entropy part writes, so that
  // its row's hand-off does not wait for their line.
  alignas(64) std::atomic<uint32_t> nextUnit_{0};
  // The rows decoded, or kRowsFailed added once the entropy decoding failed.
  static constexpr uint32_t kRowsFailed = 1u << 31;
  alignas(64) std::atomic<uint32_t> decodedRows_{0};
  // Per slot, the row it may take next: row r goes into slot r mod slots once row r - slots
  // is reconstructed.
  std::unique_ptr<std::atomic<uint32_t>[]> slotFreeFor_;
  uint32_t slotsHeld_ = 0;
  // The units written out, counted last: the frame's caller goes on once all are.
  alignas(64) std::atomic<uint32_t> reconstructedUnits_{0};
};

}  // namespace OLBIN
