/*
 * Declares the script record SoundPlayer.Format and its four conversions between samples, bytes
 * and milliseconds. The template record carries four integer members that start at 0, and a script
 * fills them in. Each conversion reads the members afresh from its object, so a changed value
 * counts from the next call on. The arithmetic goes through Multiply and Divide, which give a
 * result for any input instead of failing.
 */
#include "bindings/calmeth/media/cm_sound_player_class.h"

#include <cstdint>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSoundPlayerClass::FormatClass, "Calmeth::CMSoundPlayerClass::FormatClass", CMClass)

namespace sound_format_members {

// Script numbers wrap as 64-bit machine words do; the conversions never trap on any member
// values a script sets.
int64_t Multiply(int64_t a, int64_t b) {
  // Signed overflow is undefined in C++, while unsigned multiplication wraps, hence the casts
  // around the product.
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

int64_t Divide(int64_t a, int64_t b) {
  // Reached by a Format whose members are still 0: converting bytes or samples with it gives 0
  // instead of an integer division trap.
  if (b == 0) return 0;
  // The lowest 64-bit value divided by -1 has no signed result and can trap; negated as unsigned
  // it wraps back to itself.
  if (b == -1) return static_cast<int64_t>(0 - static_cast<uint64_t>(a));
  return a / b;
}

struct Members {
  int64_t frequency, channels, bits;
};

Members Read(CMContext *ctx, CMObject *self) {
  // The value may be a reference to the record, so the members are read from the object it leads
  // to.
  CMObject *object = self != nullptr ? self->Dereference() : nullptr;
  return {ReadMemberInteger(ctx, object, L"frequency"), ReadMemberInteger(ctx, object, L"channels"),
          ReadMemberInteger(ctx, object, L"bitsPerSample")};
}

CMObject *SamplesToBytes(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const Members m = Read(ctx, self);
  const int64_t samples = CMNativeArguments(arguments, count).GetInteger(0, 0);
  // 100 samples of 2 channels at 16 bits are 3200 bits, shifted down to 400 bytes. Leftover bits
  // are dropped: one 12-bit mono sample counts as 1 byte.
  return ctx->NewInteger(Multiply(Multiply(samples, m.channels), m.bits) >> 3, 7);
}

CMObject *BytesToSamples(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const Members m = Read(ctx, self);
  const int64_t bytes = CMNativeArguments(arguments, count).GetInteger(0, 0);
  // At 2 channels of 16 bits, 403 bytes are 3224 bits, and 3224 / 32 gives 100: an incomplete last
  // sample is not counted.
  return ctx->NewInteger(Divide(Multiply(bytes, 8), Multiply(m.bits, m.channels)), 7);
}

CMObject *SamplesToMilliSec(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const Members m = Read(ctx, self);
  const int64_t samples = CMNativeArguments(arguments, count).GetInteger(0, 0);
  // Multiplying first keeps the fraction: 22050 samples at 44100 give 500, where dividing first
  // would give 0.
  return ctx->NewInteger(Divide(Multiply(samples, 1000), m.frequency), 7);
}

CMObject *MilliSecToSamples(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const Members m = Read(ctx, self);
  const int64_t millisec = CMNativeArguments(arguments, count).GetInteger(0, 0);
  return ctx->NewInteger(Divide(Multiply(millisec, m.frequency), 1000), 7);
}

}  // namespace sound_format_members

void CMSoundPlayerClass::FormatClass::DeclareMembers(CMContext *ctx) {
  auto *record = new CMGenericObject(this);
  for (const wchar_t *name : {L"format", L"frequency", L"channels", L"bitsPerSample"}) {
    ctx->ReleaseObject(record->DefineMember(ctx, name, ctx->NewInteger(0, 7)));
    // An exception from one member is dropped here so that the loop still defines the remaining
    // ones.
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  }
  SetInstanceTemplate(ctx, record);
  CMNativeDeclarer declare(ctx, this);
  declare.Method(L"samplesToBytes", L"long", L"long samples", &sound_format_members::SamplesToBytes);
  declare.Method(L"bytesToSamples", L"long", L"long bytes", &sound_format_members::BytesToSamples);
  declare.Method(L"samplesToMilliSec", L"long", L"long samples", &sound_format_members::SamplesToMilliSec);
  declare.Method(L"milliSecToSamples", L"long", L"long millisec", &sound_format_members::MilliSecToSamples);
}

}  // namespace Calmeth
