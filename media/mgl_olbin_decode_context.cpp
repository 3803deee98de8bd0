/*
 * Decodes bytes or 16-bit words with adaptive symbol models, each symbol choosing the model for
 * the next one, and a decoded zero being followed by a coded run of further zeros. PrepareToDecode
 * must succeed first: it builds the models and loads the first code bits. Read and DecodeWords
 * then pick a loop by form_, and the loops for the different instruction sets are instances of one
 * template each. Code registers, current model and unwritten zeros are copied to locals for a loop
 * and stored back at its end, so decoding can go on across calls.
 */
#include "media/mgl_olbin_decode_context.h"

#include <cstring>
#include <new>

#include <SDL3/SDL_cpuinfo.h>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#endif

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLOLBINDecodeContext, "OLBIN::MGLOLBINDecodeContext",
                            OLBIN::MGLAbstractDecodeContext)

namespace OLBIN {

MGLOLBINDecodeContext::MGLOLBINDecodeContext(MGLDecodeBitStream *bitStream)
    : MGLAbstractDecodeContext(bitStream) {}

MGLOLBINDecodeContext::~MGLOLBINDecodeContext() = default;

bool MGLOLBINDecodeContext::PrepareSingleModels() {
  // Allocated once and kept; a failed allocation leaves the pointer null, so a later call tries
  // again.
  if (!singles_) singles_.reset(new (std::nothrow) MGLSymbolModel[3]);
  if (!singles_) return false;
  for (int i = 0; i < 3; ++i) singles_[i].Initialize();
  return true;
}

// Takes 32 bits from the stream, so the stream must already stand at the start of the coded data.
// The run and the current model are reset too, or the new code would begin with zeros or a model
// left over from the last one.
void MGLOLBINDecodeContext::StartCode() {
  code_ = bitStream_ != nullptr ? bitStream_->ReadBits(32) : 0;
  augend_ = 0xFFFF;
  zeroRun_ = 0;
  overRead_ = 0;
  current_ = 0;
}

int32_t MGLOLBINDecodeContext::PrepareToDecode() {
  if (!table_) table_.reset(new (std::nothrow) MGLSymbolModel[kModelCount]);
  if (!table_ || !PrepareSingleModels()) return 1;
  // The models adapt while decoding, so they are set back on each call even when their memory is
  // reused.
  for (uint32_t i = 0; i < kModelCount; ++i) table_[i].Initialize();
  StartCode();
  return 0;
}

namespace {

#if defined(OLBIN_WIDE_FRONT)
// lzcnt (the extended leaf's ECX bit 5), asked of the processor directly: not every compiler
// knows the feature's name. Without it the instruction runs as bsr and counts wrongly.
bool HasLeadingZeroCount() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid returns 0 when the processor lacks this leaf, and c is then not looked at.
  return __get_cpuid(0x80000001u, &a, &b, &c, &d) != 0 && (c & (1u << 5)) != 0;
}
#endif

}  // namespace

// The processor is asked on the first call only, the answers being kept in statics. masked
// includes wide, so wherever kAVX512 is available kAVX2 is as well.
bool MGLOLBINDecodeContext::LoopFormAvailable(LoopForm form) {
#if defined(OLBIN_WIDE_FRONT)
  // A decoder may be made before the compiler's own start-up has read the processor's features.
  static const bool wide = [] {
    __builtin_cpu_init();
    return SDL_HasAVX2() && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi2") && HasLeadingZeroCount();
  }();
  // SDL reports only the foundation set; the search also needs the word and the 256-bit forms.
  static const bool masked = wide && SDL_HasAVX512F() && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl");
  switch (form) {
    case LoopForm::kSSE2:
      return true;
    case LoopForm::kAVX2:
      return wide;
    case LoopForm::kAVX512:
      return masked;
  }
  return false;
#else
  return form == LoopForm::kSSE2;
#endif
}

MGLOLBINDecodeContext::LoopForm MGLOLBINDecodeContext::WidestLoopForm() {
  if (LoopFormAvailable(LoopForm::kAVX512)) return LoopForm::kAVX512;
  if (LoopFormAvailable(LoopForm::kAVX2)) return LoopForm::kAVX2;
  return LoopForm::kSSE2;
}

uint64_t MGLOLBINDecodeContext::Read(void *buffer, uint64_t count) {
  if (!table_ || !singles_ || bitStream_ == nullptr) return 0;
  switch (form_) {
    case LoopForm::kAVX512:
      return ReadBytesMasked(buffer, count);
    case LoopForm::kAVX2:
      return ReadBytesWide(buffer, count);
    case LoopForm::kSSE2:
      break;
  }
  return ReadBytesNarrow(buffer, count);
}

// The search form is fixed at compile time and kWide is derived from it, so the search and the
// count update of one instance belong together.
template <MGLOLBINDecodeContext::FrontSearch kFront>
uint64_t MGLOLBINDecodeContext::ReadBytes(void *buffer, uint64_t count) {
  constexpr bool kWide = UsesWideUpdate(kFront);
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t produced = 0;
  MGLSymbolModel *const table = table_.get();
  MGLSymbolModel *const zeroRun = GetZeroRunModel();
  CursorBits bits(bitStream_);
  Registers r{code_, augend_, overRead_};
  uint32_t current = current_;
  uint64_t zeros = zeroRun_;
  // Zeros run only after a zero byte (or on from the last read), so only then is the run
  // written out.
  const auto writeZeros = [&] {
    // Writes what fits and keeps the rest: with 10 zeros due and room for 4, 4 are written and 6
    // stay for the next read.
    const uint64_t n = zeros < count - produced ? zeros : count - produced;
    std::memset(out + produced, 0, n);
    produced += n;
    zeros -= n;
  };
  if (zeros > 0) writeZeros();
  while (produced < count) {
    MGLSymbolModel *model = &table[current];
    const int32_t index = DecodeSymbol<kFront>(model, bits, r);
    // A negative index means no symbol could be decoded; the bytes produced so far still count.
    if (index < 0) break;
    // The index is a position in the model as the search found it, so the symbol is taken out
    // before the count updates the model.
    const auto byte = static_cast<uint8_t>(model->entries[index].symbol);
    model->CountSymbolWith<kWide>(static_cast<uint32_t>(index));
    out[produced++] = byte;
    current = byte;
    if (byte == 0) {
      // The run comes on top of the zero just stored: a run of 3 makes four zeros in all. It is
      // decoded even when that zero filled the buffer, and then waits whole in zeroRun_.
      if (!DecodeZeroRun<kFront>(zeroRun, bits, r, zeros)) break;
      writeZeros();
    }
  }
  // Both breaks lead here as well, so the bits used and the registers are handed back however the
  // loop ended.
  bits.Return();
  KeepRegisters(r);
  current_ = current;
  zeroRun_ = zeros;
  return produced;
}

uint64_t MGLOLBINDecodeContext::ReadBytesNarrow(void *buffer, uint64_t count) {
  return ReadBytes<FrontSearch::kAllAtOnce>(buffer, count);
}

#if defined(OLBIN_WIDE_FRONT)
[[OLBIN_WIDE_TARGET]] uint64_t MGLOLBINDecodeContext::ReadBytesWide(void *buffer, uint64_t count) {
  return ReadBytes<FrontSearch::kAllAtOnceWide>(buffer, count);
}
[[OLBIN_MASKED_TARGET]] uint64_t MGLOLBINDecodeContext::ReadBytesMasked(void *buffer, uint64_t count) {
  return ReadBytes<FrontSearch::kAllAtOnceMasked>(buffer, count);
}
#else
// Without the wide front these pass on to the narrow loop, so the switch in Read needs no
// condition of its own.
uint64_t MGLOLBINDecodeContext::ReadBytesWide(void *buffer, uint64_t count) { return ReadBytesNarrow(buffer, count); }
uint64_t MGLOLBINDecodeContext::ReadBytesMasked(void *buffer, uint64_t count) { return ReadBytesNarrow(buffer, count); }
#endif

uint64_t MGLOLBINDecodeContext::DecodeWords(int16_t *buffer, uint64_t count) {
  if (!table_ || !singles_ || bitStream_ == nullptr) return 0;
  switch (form_) {
    case LoopForm::kAVX512:
      return ReadWordsMasked(buffer, count);
    case LoopForm::kAVX2:
      return ReadWordsWide(buffer, count);
    case LoopForm::kSSE2:
      break;
  }
  return ReadWordsNarrow(buffer, count);
}

template <MGLOLBINDecodeContext::FrontSearch kFront>
uint64_t MGLOLBINDecodeContext::ReadWords(int16_t *buffer, uint64_t count) {
  constexpr bool kWide = UsesWideUpdate(kFront);
  uint64_t produced = 0;
  MGLSymbolModel *const table = table_.get();
  MGLSymbolModel *const zeroRun = GetZeroRunModel();
  MGLSymbolModel *const high = GetHighByteModel();
  MGLSymbolModel *const low = GetLowByteModel();
  CursorBits bits(bitStream_);
  Registers r{code_, augend_, overRead_};
  uint32_t current = current_;
  uint64_t zeros = zeroRun_;
  while (produced < count) {
    // A run carried over from the last call and one just decoded both go through here; what does
    // not fit stays in zeros when the loop ends.
    if (zeros > 0) {
      const uint64_t n = zeros < count - produced ? zeros : count - produced;
      for (uint64_t i = 0; i < n; ++i) buffer[produced + i] = 0;
      produced += n;
      zeros -= n;
      continue;
    }
    MGLSymbolModel *model = &table[current];
    const int32_t index = DecodeSymbol<kFront>(model, bits, r);
    if (index < 0) break;
    const int16_t symbol = model->entries[index].symbol;
    model->CountSymbolWith<kWide>(static_cast<uint32_t>(index));
    int16_t value;
    // Values outside the signed byte range need the escape, after which the high and then the low
    // byte follow, each from its own model.
    if (symbol == MGLSymbolModel::kEscape) {
      const int32_t h = DecodeSymbol<kFront>(high, bits, r);
      if (h < 0) break;
      const int16_t highByte = high->entries[h].symbol;
      high->CountSymbolWith<kWide>(static_cast<uint32_t>(h));
      const int32_t l = DecodeSymbol<kFront>(low, bits, r);
      if (l < 0) break;
      const int16_t lowByte = low->entries[l].symbol;
      low->CountSymbolWith<kWide>(static_cast<uint32_t>(l));
      // High 0xFF and low 0x38 join to 0xFF38, which is -200.
      value = static_cast<int16_t>(static_cast<uint16_t>(((highByte & 0xFF) << 8) | (lowByte & 0xFF)));
      // Model 256 follows an escaped value; the other branch can only choose 0 to 255.
      current = 256;
    } else {
      // The byte is sign-extended for the value but taken unsigned for the model: 0xFE gives -2
      // and model 254.
      value = static_cast<int16_t>(static_cast<int8_t>(symbol & 0xFF));
      current = static_cast<uint32_t>(symbol & 0xFF);
    }
    buffer[produced++] = value;
    // The value is tested, not the symbol, so a zero that came through the escape is followed by a
    // run too.
    if (value == 0) {
      if (!DecodeZeroRun<kFront>(zeroRun, bits, r, zeros)) break;
    }
  }
  bits.Return();
  KeepRegisters(r);
  current_ = current;
  // Zeros not yet written are kept here, and the next call delivers them before it decodes another
  // symbol.
  zeroRun_ = zeros;
  return produced;
}

uint64_t MGLOLBINDecodeContext::ReadWordsNarrow(int16_t *buffer, uint64_t count) {
  return ReadWords<FrontSearch::kAllAtOnce>(buffer, count);
}

#if defined(OLBIN_WIDE_FRONT)
[[OLBIN_WIDE_TARGET]] uint64_t MGLOLBINDecodeContext::ReadWordsWide(int16_t *buffer, uint64_t count) {
  return ReadWords<FrontSearch::kAllAtOnceWide>(buffer, count);
}
[[OLBIN_MASKED_TARGET]] uint64_t MGLOLBINDecodeContext::ReadWordsMasked(int16_t *buffer, uint64_t count) {
  return ReadWords<FrontSearch::kAllAtOnceMasked>(buffer, count);
}
#else
uint64_t MGLOLBINDecodeContext::ReadWordsWide(int16_t *buffer, uint64_t count) { return ReadWordsNarrow(buffer, count); }
uint64_t MGLOLBINDecodeContext::ReadWordsMasked(int16_t *buffer, uint64_t count) { return ReadWordsNarrow(buffer, count); }
#endif

}  // namespace OLBIN
