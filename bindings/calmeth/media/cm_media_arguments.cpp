/*
 * Turns script arguments into the byte buffers, sample formats and volume arrays that the sound
 * and media bindings work on, and stores such values back into script objects. Unusable input
 * mostly becomes a neutral value, such as null, 0 or 0.0, instead of an exception. ChannelCount
 * has to approve a count before ReadVolumes gets it, because ReadVolumes allocates that many
 * floats unchecked.
 */
#include "bindings/calmeth/media/cm_media_arguments.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"

namespace Calmeth {

uint8_t *PointerBytes(const CMNativeArguments &args, uint32_t i, uint64_t &reach) {
  reach = 0;
  CMObject *value = args.GetObject(i);
  auto *pointer = value != nullptr ? BSLCast<CMTypedArrayPointer>(value) : nullptr;
  CMArrayBuffer *buffer = pointer != nullptr ? pointer->GetBuffer() : nullptr;
  uint8_t *data = buffer != nullptr ? buffer->GetViewAddress() : nullptr;
  if (data == nullptr) return nullptr;
  const uint64_t offset = pointer->GetOffset();
  const uint64_t shown = buffer->GetViewLength();
  // The buffer may have shrunk under an older window: only what it still shows counts.
  if (offset > shown) return nullptr;
  // With an offset of 16, a window of 100 bytes and 64 bytes shown, 48 are in reach. The
  // subtraction cannot wrap, since a larger offset was refused above; an equal one gives a valid
  // pointer with a reach of 0.
  const uint64_t window = pointer->GetByteLength();
  reach = window < shown - offset ? window : shown - offset;
  return data + offset;
}

MovenaGL::MGLSoundFormat ReadSoundFormat(CMContext *ctx, CMObject *object) {
  MovenaGL::MGLSoundFormat format{};
  // The casts keep the low 32 bits, so a member of -1 reads as 4294967295.
  format.format = static_cast<uint32_t>(ReadMemberInteger(ctx, object, L"format"));
  format.frequency = static_cast<uint32_t>(ReadMemberInteger(ctx, object, L"frequency"));
  format.channels = static_cast<uint32_t>(ReadMemberInteger(ctx, object, L"channels"));
  format.bitsPerSample = static_cast<uint32_t>(ReadMemberInteger(ctx, object, L"bitsPerSample"));
  return format;
}

void WriteSoundFormat(CMContext *ctx, CMObject *object, const MovenaGL::MGLSoundFormat &format) {
  WriteMemberInteger(ctx, object, L"format", format.format);
  WriteMemberInteger(ctx, object, L"frequency", format.frequency);
  WriteMemberInteger(ctx, object, L"channels", format.channels);
  WriteMemberInteger(ctx, object, L"bitsPerSample", format.bitsPerSample);
}

uint64_t FrameBytes(const MovenaGL::MGLSoundFormat &format) {
  // Multiplied in 64 bits before dividing: 2 channels of 16 bits give 32 / 8 = 4 bytes, while 1
  // channel of 4 bits rounds down to 0.
  return static_cast<uint64_t>(format.channels) * format.bitsPerSample / 8;
}

CMArray *ArrayArgument(const CMNativeArguments &args, uint32_t i) {
  CMObject *value = args.GetObject(i);
  return value != nullptr ? BSLCast<CMArray>(value) : nullptr;
}

bool ChannelCount(const CMNativeArguments &args, uint32_t i, uint32_t &n) {
  const int64_t count = args.GetInteger(i, 0);
  // Tested before narrowing, or 4294967298 would pass as 2. On refusal n is left as it was.
  if (count < 0 || count > kMaxVolumeChannels) return false;
  n = static_cast<uint32_t>(count);
  return true;
}

std::vector<float> ReadVolumes(CMContext *ctx, CMArray *array, uint32_t n) {
  std::vector<float> volumes(n, 0.0f);
  for (uint32_t i = 0; i < n; ++i) {
    CMObject *element = array->GetElement(ctx, static_cast<int32_t>(i));
    double number = 0.0;
    if (element != nullptr && element->Dereference() != nullptr && element->GetNumber(number)) {
      volumes[i] = static_cast<float>(number);
    }
    ctx->ReleaseObject(element);
  }
  // Cleared once after the loop, so a failing element costs only its own volume and leaves the
  // caller no exception.
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  return volumes;
}

void StoreVolumes(CMContext *ctx, CMArray *array, const float *volumes, uint32_t n) {
  // The caller must supply at least n floats.
  for (uint32_t i = 0; i < n; ++i) {
    StoreResultElement(ctx, array, static_cast<int32_t>(i), ctx->NewNumber(static_cast<double>(volumes[i])));
  }
}

}  // namespace Calmeth
