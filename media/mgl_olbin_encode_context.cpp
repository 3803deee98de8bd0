/*
 * Codes bytes or 16-bit words by narrowing an interval whose low end is low_ and whose width is
 * augend_. Write and EncodeWords turn the input into symbols, EncodeSymbolOf finds the table
 * entry, and EncodeModelSymbol narrows the interval and counts the entry. Bits leave low_ through
 * pending_, and wait in held_ while a carry could still change them. PrepareToEncode has to
 * succeed first, as both loops return 0 without models, and Flush writes out what the registers
 * still hold.
 */
#include "media/mgl_olbin_encode_context.h"

#include <new>

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLOLBINEncodeContext, "OLBIN::MGLOLBINEncodeContext",
                            OLBIN::MGLAbstractEncodeContext)

namespace OLBIN {

MGLOLBINEncodeContext::MGLOLBINEncodeContext(MGLEncodeBitStream *bitStream)
    : MGLAbstractEncodeContext(bitStream) {}

MGLOLBINEncodeContext::~MGLOLBINEncodeContext() = default;

bool MGLOLBINEncodeContext::PrepareSingleModels() {
  if (!singles_) singles_.reset(new (std::nothrow) MGLSymbolModel[3]);
  if (!singles_) return false;
  for (int i = 0; i < 3; ++i) singles_[i].Initialize();
  return true;
}

void MGLOLBINEncodeContext::StartCode() {
  low_ = 0;
  augend_ = 0xFFFF;
  pending_ = 0;
  held_ = -1;
  current_ = 0;
}

int32_t MGLOLBINEncodeContext::PrepareToEncode() {
  if (!table_) table_.reset(new (std::nothrow) MGLSymbolModel[kModelCount]);
  if (!table_ || !PrepareSingleModels()) return 1;
  for (uint32_t i = 0; i < kModelCount; ++i) table_[i].Initialize();
  StartCode();
  return 0;
}

void MGLOLBINEncodeContext::WriteRun(uint32_t bit, uint64_t count) {
  if (bitStream_ == nullptr) return;
  const uint32_t word = bit != 0 ? 0xFFFFFFFFu : 0u;
  while (count > 0) {
    const uint32_t n = count < 16 ? static_cast<uint32_t>(count) : 16;
    bitStream_->WriteBits(word, n);
    count -= n;
  }
}

void MGLOLBINEncodeContext::ReleaseHeld() {
  if (held_ < 0) return;
  WriteRun(0, 1);
  WriteRun(1, static_cast<uint64_t>(held_));
  held_ = -1;
}

void MGLOLBINEncodeContext::EncodeModelSymbol(MGLSymbolModel *model, uint32_t index,
                                              uint32_t cumulative) {
  const uint32_t total = model->total;
  // The start is rounded up and the width down, so neighbouring entries never overlap; the decoder
  // has to round the same way. With total 4, cumulative 1, occurrence 2 and augend_ 65535, low_
  // rises by 16384 and augend_ becomes 32767, which takes one doubling below.
  low_ += model->Divide(cumulative * augend_ + total - 1);
  augend_ = model->Divide(model->entries[index].occurrence * augend_);
  if (low_ & 0x10000) {
    ++pending_;
    if (pending_ & 0x10000) {
      // The carry turns the held 0 and its 1s into a 1 and 0s; the last 0 stays held.
      if (held_ >= 0) {
        WriteRun(1, 1);
        // With held_ at 3, 0111 becomes 1000: a 1 and two 0s are written and the last 0 stays
        // held.
        if (held_ > 0) {
          WriteRun(0, static_cast<uint64_t>(held_ - 1));
          held_ = 0;
        } else {
          held_ = -1;
        }
      }
    }
    pending_ &= 0xFFFF;
    low_ &= 0xFFFF;
  }
  while (augend_ < 0x8000) {
    augend_ <<= 1;
    const uint32_t out = (pending_ >> 15) & 1;
    pending_ = ((pending_ << 1) | ((low_ >> 15) & 1)) & 0xFFFF;
    low_ = (low_ << 1) & 0xFFFF;
    if (out != 0) {
      if (held_ >= 0) {
        ++held_;
      } else {
        WriteRun(1, 1);  // nothing below it can carry into it any more
      }
    } else {
      // The new 0 will absorb any later carry, so the older held bits are final.
      ReleaseHeld();
      held_ = 0;
    }
  }
  low_ &= 0xFFFF;
  pending_ &= 0xFFFF;
  // Counted only after coding, because the decoder knows the symbol only after decoding it with
  // the old counts.
  model->CountSymbol(index);
}

void MGLOLBINEncodeContext::EncodeSymbolOf(MGLSymbolModel *model, int32_t symbol) {
  uint32_t cumulative = 0;
  const int32_t index = model->FindSymbol(symbol, &cumulative);
  // A symbol missing from the model writes nothing and reports nothing.
  if (index >= 0) EncodeModelSymbol(model, static_cast<uint32_t>(index), cumulative);
}

uint64_t MGLOLBINEncodeContext::Write(const void *buffer, uint64_t count) {
  if (!table_ || !singles_ || bitStream_ == nullptr) return 0;
  const auto *in = static_cast<const uint8_t *>(buffer);
  MGLSymbolModel *zeroRun = GetZeroRunModel();
  uint64_t i = 0;
  while (i < count) {
    const uint8_t byte = in[i++];
    EncodeSymbolOf(&table_[current_], byte);
    current_ = byte;
    if (byte == 0) {
      uint32_t run = 0;
      // A run counts the zeros after the first, up to 255 and within this buffer: 300 zeros become
      // a zero, run 255, a zero and run 43. A lone zero is still followed by run 0.
      while (run < 255 && i < count && in[i] == 0) {
        ++run;
        ++i;
      }
      EncodeSymbolOf(zeroRun, static_cast<int32_t>(run));
    }
  }
  return count;
}

uint64_t MGLOLBINEncodeContext::EncodeWords(const int16_t *buffer, uint64_t count) {
  if (!table_ || !singles_ || bitStream_ == nullptr) return 0;
  MGLSymbolModel *zeroRun = GetZeroRunModel();
  uint64_t i = 0;
  while (i < count) {
    const int16_t value = buffer[i++];
    if (value >= -128 && value <= 127) {
      const uint32_t symbol = static_cast<uint32_t>(value) & 0xFF;
      EncodeSymbolOf(&table_[current_], static_cast<int32_t>(symbol));
      current_ = symbol;
    } else {
      EncodeSymbolOf(&table_[current_], MGLSymbolModel::kEscape);
      // 300 is 0x012C, so it goes out as the escape, 1 and 44, while -1 fits the short form as
      // 255.
      const auto bits = static_cast<uint16_t>(value);
      EncodeSymbolOf(GetHighByteModel(), bits >> 8);
      EncodeSymbolOf(GetLowByteModel(), bits & 0xFF);
      current_ = 256;
    }
    if (value == 0) {
      uint32_t run = 0;
      while (run < 255 && i < count && buffer[i] == 0) {
        ++run;
        ++i;
      }
      EncodeSymbolOf(zeroRun, static_cast<int32_t>(run));
    }
  }
  return count;
}

int32_t MGLOLBINEncodeContext::Flush() {
  if (bitStream_ == nullptr) return 1;
  ReleaseHeld();
  bitStream_->WriteBits(pending_ << 16, 16);
  bitStream_->WriteBits(low_ << 16, 16);
  StartCode();
  return bitStream_->FlushBits();
}

}  // namespace OLBIN
