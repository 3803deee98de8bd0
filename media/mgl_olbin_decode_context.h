// The decoding side of the OLBIN adaptive arithmetic coder: symbols against frequency models
// with 16-bit precision; a byte form that uses the previous byte as context and a separate
// model for runs of zeros, and a 16-bit word form with an escape for large values.
#pragma once

#include <cstdint>
#include <memory>

#include "media/mgl_coding_context.h"
#include "media/mgl_symbol_model.h"

namespace OLBIN {

class MGLOLBINDecodeContext : public MGLAbstractDecodeContext {
  BSL_DECLARE_RUNTIME_CLASS(MGLOLBINDecodeContext)

 public:
  static constexpr uint32_t kModelCount = 257;  // one per previous byte, 256 after a word escape
  // Zero bits supplied after the input ended before decoding gives up.
  static constexpr uint64_t kMaxOverRead = 255;

  explicit MGLOLBINDecodeContext(MGLDecodeBitStream *bitStream);
  ~MGLOLBINDecodeContext() override;

  // Resets every model and reads the first code word; once before each coded block. 0, or 1
  // when the models cannot be allocated.
  virtual int32_t PrepareToDecode();

  // The coder's registers while a loop decodes: the loops keep them in locals so that they
  // stay in machine registers (written back to the members once, at the end), instead of
  // going through memory on every symbol.
  struct Registers {
    uint32_t code;
    uint32_t augend;
    uint64_t overRead;
  };

  // Where the symbol loops take their renormalisation bits. StreamBits reads through the
  // stream's members. CursorBits holds a borrowed copy of the reading state in locals, so it
  // stays in registers across the byte stores (which may alias the stream and would make the
  // compiler write it back and reload it every symbol), and tops the window up through the
  // stream's branch-free top-up, so giving the state back leaves the stream where its own
  // reads would have.
  struct StreamBits {
    MGLDecodeBitStream *stream;
    [[gnu::always_inline]] uint32_t ReadBitsPadded(uint32_t n, uint32_t *missing) {
      return stream->ReadBitsPadded(n, missing);
    }
  };
  struct CursorBits {
    MGLDecodeBitStream *stream;
    MGLDecodeBitStream::Cursor cursor;

    explicit CursorBits(MGLDecodeBitStream *s) : stream(s), cursor(s->Borrow()) {}
    // Hands the state back; the stream must not be read before this.
    void Return() { stream->Return(cursor); }
    // n from 1 to 32.
    [[gnu::always_inline]] uint32_t ReadBitsPadded(uint32_t n, uint32_t *missing) {
      MGLDecodeBitStream::Cursor &c = cursor;
      MGLDecodeBitStream::TopUpWithoutBranch(c);
      if (n <= c.held) [[likely]] {
        *missing = 0;
        const auto value = static_cast<uint32_t>(c.window >> (64 - n));
        c.window <<= n;  // n < 64
        c.held -= n;
        return value;
      }
      // The buffer is used up: the stream reads its input (or pads) itself.
      stream->Return(c);
      const uint32_t value = stream->ReadBitsPadded(n, missing);
      c = stream->Borrow();
      return value;
    }
  };

  // The index of the next entry of `model`, or -1 when the code is corrupt or has run out.
  // The model itself is not updated (see CountSymbol).
  int32_t DecodeModelSymbol(MGLSymbolModel *model) {
    Registers r{code_, augend_, overRead_};
    StreamBits bits{bitStream_};
    const int32_t index = DecodeSymbol<FrontSearch::kWalk>(model, bits, r);
    KeepRegisters(r);
    return index;
  }

  void KeepRegisters(const Registers &r) {
    code_ = r.code;
    augend_ = r.augend;
    overRead_ = r.overRead;
  }

  // How the front entries are searched. A walk costs little on the small, steep models of the
  // OLBINN tree (the first entry or two, well predicted); the byte and word forms, whose
  // models spread over many entries, compare all the front sums at once instead.
  // kAllAtOnceWide is the AVX2 form of kAllAtOnce and kAllAtOnceMasked the AVX-512 one, each
  // for loops compiled for it.
  enum class FrontSearch { kWalk, kAllAtOnce, kAllAtOnceWide, kAllAtOnceMasked };

  // DecodeModelSymbol on registers the caller holds. Always inline: a call would put the
  // registers back in memory.
  template <FrontSearch kFront, class Bits>
  [[gnu::always_inline]] static int32_t DecodeSymbol(const MGLSymbolModel *model, Bits &bitStream, Registers &r) {
    const uint32_t total = model->total;
    const uint32_t augend = r.augend;
    const uint32_t scaled = total * r.code;
    // One count's part of the interval, times 2^43 / total: the subtrahend and the new augend
    // each take one multiplication by it once the entry is known (see NarrowReciprocal; a
    // count is at most the total and the augend below 2^16).
    const uint64_t narrow = model->NarrowReciprocal();
    const uint64_t share = augend * narrow;
    uint32_t index;
    uint32_t cumulative = 0;  // the occurrences before the entry
    if (r.code < augend) [[likely]] {
      // The target scaled / augend is then below the total. Frequent symbols sit at the
      // front, found without dividing: by a short walk comparing scaled sums, or by the
      // front sums all at once, without a branch on the symbol. Further back the block sums
      // find the entry.
      if (kFront == FrontSearch::kWalk && scaled < model->blockTotal[0] * augend) {
        for (index = 0;; ++index) {
          const uint32_t through = cumulative + model->entries[index].occurrence;
          if (scaled < through * augend) break;
          cumulative = through;
        }
      } else if (kFront != FrontSearch::kWalk && scaled < model->FrontTotal() * augend) {
#if defined(OLBIN_WIDE_FRONT)
        if constexpr (kFront == FrontSearch::kAllAtOnceMasked) {
          index = model->LocateInFrontMasked(scaled, augend, &cumulative);
        } else if constexpr (kFront == FrontSearch::kAllAtOnceWide) {
          index = model->LocateInFrontWide(scaled, augend, &cumulative);
        } else {
          index = model->LocateInFront(scaled, augend, &cumulative);
        }
#else
        index = model->LocateInFront(scaled, augend, &cumulative);
#endif
      } else {
        index = model->Locate(scaled / augend, &cumulative);
        if (index >= model->count) return -1;
      }
    } else {
      // Only a corrupt code gets here: the target is cut to 16 bits and the entries walked.
      uint32_t d = (scaled / augend) & 0xFFFF;
      const uint32_t count = model->count;
      for (index = 0;; ++index) {
        if (index >= count) return -1;
        const uint32_t occurrence = model->entries[index].occurrence;
        if (d < occurrence) break;
        d -= occurrence;
        cumulative += occurrence;
      }
    }
    // ceil(cumulative x augend / total) and floor(occurrence x augend / total).
    uint32_t code = r.code - static_cast<uint32_t>((cumulative * share + (total - 1) * narrow) >> 43);
    uint32_t next = static_cast<uint32_t>((model->entries[index].occurrence * share) >> 43);
    if (next < 0x8000) {
      const uint32_t shifts = static_cast<uint32_t>(__builtin_clz(next)) - 16;
      next <<= shifts;
      uint32_t missing = 0;
      const uint32_t bits = bitStream.ReadBitsPadded(shifts, &missing);
      if (missing != 0) {
        r.overRead += missing;
        if (r.overRead > kMaxOverRead) {
          r.code = code;
          r.augend = next;
          return -1;
        }
      }
      code = code << shifts | bits;
    }
    r.code = code & 0xFFFF;
    r.augend = next;
    return static_cast<int32_t>(index);
  }

  // The length of the zero run after a zero value, from the run model (counted); false when
  // the code is corrupt or has run out.
  template <FrontSearch kFront = FrontSearch::kAllAtOnce, class Bits>
  [[gnu::always_inline]] static bool DecodeZeroRun(MGLSymbolModel *zeroRun, Bits &bitStream, Registers &r,
                                                   uint64_t &zeros) {
    const int32_t run = DecodeSymbol<kFront>(zeroRun, bitStream, r);
    if (run < 0) return false;
    const int16_t length = zeroRun->entries[run].symbol;
    zeroRun->CountSymbolWith<UsesWideUpdate(kFront)>(static_cast<uint32_t>(run));
    zeros = length > 0 ? static_cast<uint64_t>(length) : 0;
    return true;
  }

  static void CountSymbol(MGLSymbolModel *model, uint32_t index) { model->CountSymbol(index); }
  // Whether a loop on this search moves the front sums with the AVX2 update.
  static constexpr bool UsesWideUpdate(FrontSearch front) {
    return front == FrontSearch::kAllAtOnceWide || front == FrontSearch::kAllAtOnceMasked;
  }

  // The byte form: decoded bytes, fewer than count when the code fails.
  uint64_t Read(void *buffer, uint64_t count) override;
  // The byte and word forms' loops, by the instructions their front search uses. By default
  // the widest the processor has; tests choose each in turn to run them on the same code.
  // Asking for one the processor lacks is ignored.
  enum class LoopForm { kSSE2, kAVX2, kAVX512 };
  void SetLoopForm(LoopForm form) {
    if (LoopFormAvailable(form)) form_ = form;
  }
  LoopForm UsedLoopForm() const { return form_; }
  static bool LoopFormAvailable(LoopForm form);
  static LoopForm WidestLoopForm();
  uint64_t DecodeBytes(void *buffer, uint64_t count) { return MGLOLBINDecodeContext::Read(buffer, count); }
  // The word form: decoded values, fewer than count when the code fails.
  uint64_t DecodeWords(int16_t *buffer, uint64_t count);

  MGLSymbolModel *GetModel(uint32_t index) { return table_ ? &table_[index] : nullptr; }
  MGLSymbolModel *GetLowByteModel() { return singles_ ? &singles_[0] : nullptr; }
  MGLSymbolModel *GetHighByteModel() { return singles_ ? &singles_[1] : nullptr; }
  MGLSymbolModel *GetZeroRunModel() { return singles_ ? &singles_[2] : nullptr; }

 protected:
  // Allocates (once) and resets the three single models; false when memory is short.
  bool PrepareSingleModels();
  // Reads the first code word and resets the interval.
  void StartCode();
  // The byte loop on the given front search.
  template <FrontSearch kFront>
  [[gnu::always_inline]] inline uint64_t ReadBytes(void *buffer, uint64_t count);
  uint64_t ReadBytesNarrow(void *buffer, uint64_t count);
  uint64_t ReadBytesWide(void *buffer, uint64_t count);
  uint64_t ReadBytesMasked(void *buffer, uint64_t count);
  // The word loop on the given front search.
  template <FrontSearch kFront>
  [[gnu::always_inline]] inline uint64_t ReadWords(int16_t *buffer, uint64_t count);
  uint64_t ReadWordsNarrow(int16_t *buffer, uint64_t count);
  uint64_t ReadWordsWide(int16_t *buffer, uint64_t count);
  uint64_t ReadWordsMasked(int16_t *buffer, uint64_t count);

  uint32_t code_ = 0;
  uint32_t augend_ = 0xFFFF;
  uint64_t zeroRun_ = 0;
  uint64_t overRead_ = 0;
  std::unique_ptr<MGLSymbolModel[]> table_;
  std::unique_ptr<MGLSymbolModel[]> singles_;  // low byte, high byte, zero run
  uint32_t current_ = 0;                       // index of the current model in the table
  LoopForm form_ = WidestLoopForm();
};

}  // namespace OLBIN
