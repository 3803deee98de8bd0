// The SoundPlayer and SoundRecorder class natives: raw PCM written by machine code, stream
// requests handed to a machine-side listener, and a recorder that has nothing to record from.
// A player native holds its player object for the call (player_native_hold.h).
#include <cstring>

#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/player_native_hold.h"
#include "bindings/lindrel/natives/sound_objects.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_tables.h"

namespace BVSMovena2 {
namespace {

using MovenaGL::MGLSoundFormat;
using MovenaGL::MGLSoundPlayerInterface;
using MovenaGL::MGLSoundRecorderInterface;

// The result is widened with its sign, so an error of -1 fills the whole register with ones and a
// program can test it as a 64-bit negative number.
void SetSoundResult(ProcessorContext *context, int32_t result) {
  ResultRegister(context) = static_cast<uint64_t>(static_cast<int64_t>(result));
}

// The player object is given its machine because it hands requests to a listener on the machine
// side; the recorder is built without one.
Object *NewSoundPlayerObject(ProcessorContext *c, uint32_t) { return new SoundPlayerObject(MachineOf(c)); }
Object *NewSoundRecorderObject(ProcessorContext *, uint32_t) { return new SoundRecorderObject; }

// Recorders are looked up directly, without the hold the player natives take, so the pointer is
// used only inside the native that asked for it.
MGLSoundRecorderInterface *RecorderThis(ProcessorContext *c, uint64_t address) {
  return LookUpObject<MGLSoundRecorderInterface>(c, address);
}

// A buffer of `size` bytes: null when the size is 0 or the pointer is null (absent); `ok`
// false when a pointer and a size are given but the bytes are not all there.
uint8_t *SoundBuffer(ProcessorContext *c, uint64_t address, uint64_t size, bool &ok) {
  uint8_t *bytes = size != 0 ? CheckPointer(c, address, size) : nullptr;
  // Callers have to test ok and not the pointer, since null has two meanings. With a size of 16,
  // address 0 gives null and ok true, while an address with only 10 readable bytes gives null and
  // ok false. A size of 0 is fine with any address, because nothing will be touched.
  ok = size == 0 || address == 0 || bytes != nullptr;
  return bytes;
}

// A sound format record that must be all there.
bool SoundFormat(ProcessorContext *c, uint64_t address, MGLSoundFormat &format) {
  // Unlike SoundBuffer, this has no notion of an absent record. Callers that allow a null address
  // must sort it out before they call, as both Open natives do.
  const uint8_t *bytes = CheckPointer(c, address, sizeof format);
  if (bytes == nullptr) return false;
  std::memcpy(&format, bytes, sizeof format);
  return true;
}

const wchar_t *SoundNative_Open(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // The hold is a local, so it covers the rest of the native, and the player pointer taken from it
  // must not be kept beyond that. The other player natives begin with the same step.
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at SoundPlayer::Open";
  // No record is no format: the player's refusal of an unusable format, not a message.
  if (args[1] == 0) {
    SetSoundResult(c, -1);
    return nullptr;
  }
  // The player gets a local copy, so the format it reads cannot change under it while the
  // program's other code runs.
  MGLSoundFormat format{};
  if (!SoundFormat(c, args[1], format)) return L"invalid pointer for fmt at SoundPlayer::Open";
  SetSoundResult(c, player->Open(format));
  return nullptr;
}

const wchar_t *SoundNative_Close(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at SoundPlayer::Close";
  // The hold taken above is still in force while Close runs and while its result is written to the
  // register.
  SetSoundResult(c, player->Close());
  return nullptr;
}

const wchar_t *SoundNative_WriteStatic(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at SoundPlayer::WriteStatic";
  bool ok = false;
  const uint8_t *bytes = SoundBuffer(c, args[1], args[2], ok);
  if (!ok) return L"invalid pointer for ptrSound at SoundPlayer::WriteStatic";
  // A missing buffer is still passed to the player, with the size forced to 0: address 0 with a
  // size of 4096 arrives as null and 0, so the player never sees a length without bytes behind it.
  SetSoundResult(c, player->WriteStatic(bytes, bytes != nullptr ? args[2] : 0));
  return nullptr;
}

const wchar_t *SoundNative_PrepareStream(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at SoundPlayer::PrepareStream";
  // The argument goes through as the full 64-bit register, with no check here; a value the player
  // does not accept comes back as its error result.
  SetSoundResult(c, player->PrepareStream(args[1]));
  return nullptr;
}

const wchar_t *SoundNative_Write(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at SoundPlayer::Write";
  bool ok = false;
  const uint8_t *bytes = SoundBuffer(c, args[1], args[2], ok);
  if (!ok) return L"invalid pointer for ptrSound at SoundPlayer::Write";
  // The answer is stored as it is and not as a sign-extended error code. Without bytes the player
  // is not called and the result is 0, which differs from WriteStatic, where the player is called
  // even then.
  ResultRegister(c) = bytes != nullptr ? player->Write(bytes, args[2]) : 0;
  return nullptr;
}

// Shared body for the operations that take no argument and answer an error code. The exact member
// signature is part of the template, so a method with parameters, such as Play, cannot be passed
// and has its own native.
template <MovenaGL::MGLError (MGLSoundPlayerInterface::*Operation)()>
const wchar_t *SoundPlain(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return thisMessage;
  SetSoundResult(c, (player->*Operation)());
  return nullptr;
}
const wchar_t *SoundNative_Stop(ProcessorContext *c, uint64_t *a) {
  return SoundPlain<&MGLSoundPlayerInterface::Stop>(c, a, L"invalid this pointer at SoundPlayer::Stop");
}
const wchar_t *SoundNative_Pause(ProcessorContext *c, uint64_t *a) {
  return SoundPlain<&MGLSoundPlayerInterface::Pause>(c, a, L"invalid this pointer at SoundPlayer::Pause");
}
const wchar_t *SoundNative_Restart(ProcessorContext *c, uint64_t *a) {
  return SoundPlain<&MGLSoundPlayerInterface::Restart>(c, a, L"invalid this pointer at SoundPlayer::Restart");
}

const wchar_t *SoundNative_Play(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at SoundPlayer::Play";
  // Only the low 32 bits of the argument count, so 0x100000002 is the same as 2.
  SetSoundResult(c, player->Play(static_cast<uint32_t>(args[1])));
  return nullptr;
}

// One body serves reading and writing of the volumes, since both need the same array check; the
// flag picks the player's method at the end. Keep GetVolume on true and SetVolume on false,
// because the wrong value would still compile.
template <bool Get>
const wchar_t *SoundVolume(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage, const wchar_t *pointerMessage) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return thisMessage;
  const auto channels = static_cast<uint32_t>(args[2]);
  bool ok = false;
  // The count is widened before it is multiplied. In 32 bits, 0x40000000 channels times 4 would
  // wrap to 0 and pass as an empty array; in 64 bits it asks for the full 4 GiB. Two channels need
  // 8 bytes.
  auto *volumes = reinterpret_cast<float *>(SoundBuffer(c, args[1], uint64_t{channels} * 4, ok));
  if (!ok) return pointerMessage;
  // The player works directly on the program's floats. A null address keeps its channel count
  // here, so the player receives a null array along with the number the program gave.
  SetSoundResult(c, Get ? player->GetVolume(volumes, channels) : player->SetVolume(volumes, channels));
  return nullptr;
}
const wchar_t *SoundNative_GetVolume(ProcessorContext *c, uint64_t *a) {
  return SoundVolume<true>(c, a, L"invalid this pointer at SoundPlayer::GetVolume",
                           L"invalid pointer for pVolumes at SoundPlayer::GetVolume");
}
const wchar_t *SoundNative_SetVolume(ProcessorContext *c, uint64_t *a) {
  return SoundVolume<false>(c, a, L"invalid this pointer at SoundPlayer::SetVolume",
                            L"invalid pointer for pVolumes at SoundPlayer::SetVolume");
}

const wchar_t *SoundNative_IsPlaying(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at SoundPlayer::IsPlaying";
  // True is written as all 64 bits set and not as 1, the same form the other yes-or-no natives in
  // this file use.
  ResultRegister(c) = player->IsPlaying() ? ~uint64_t{0} : 0;
  return nullptr;
}

const wchar_t *SoundNative_IsPaused(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at SoundPlayer::IsPaused";
  ResultRegister(c) = player->IsPaused() ? ~uint64_t{0} : 0;
  return nullptr;
}

const wchar_t *SoundNative_GetPlayingPosition(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at SoundPlayer::GetPlayingPosition";
  // The position is stored as a raw 64-bit value and not through SetSoundResult, which would cut
  // it to 32 bits.
  ResultRegister(c) = static_cast<uint64_t>(player->GetPlayingPosition());
  return nullptr;
}

const wchar_t *SoundNative_SeekPosition(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  auto *player = held.As<MGLSoundPlayerInterface>();
  if (player == nullptr) return L"invalid this pointer at SoundPlayer::SeekPosition";
  // The target position is taken at full register width, while the result is an error code and so
  // goes through SetSoundResult.
  SetSoundResult(c, player->SeekPosition(args[1]));
  return nullptr;
}

const wchar_t *SoundNative_SetListener(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  // Asks for the player object itself and not the player interface, because the listener belongs
  // to the machine-side object.
  auto *object = held.As<SoundPlayerObject>();
  if (object == nullptr) return L"invalid this pointer at SoundPlayer::SetListener";
  // The listener is passed as a machine address, and what the object answers goes back to the
  // program unchanged.
  ResultRegister(c) = object->SetListener(args[1]);
  return nullptr;
}

// ---- recorder

const wchar_t *RecorderNative_EnumerateDevices(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLSoundRecorderInterface *recorder = RecorderThis(c, args[0]);
  if (recorder == nullptr) return L"invalid this pointer at SoundRecorder::EnumerateDevices";
  const uint64_t length = args[2];
  // The length counts 2-byte characters, and this limit keeps the doubling below from wrapping: a
  // length of 2^63 would double to 0 and pass as an empty buffer. A length of 260 asks for 520
  // bytes.
  bool ok = length <= UINT32_MAX;
  // A length over the limit skips the buffer check and leaves ok false, so it ends in the same
  // message as an unreadable buffer. Otherwise SoundBuffer overwrites ok with its own verdict.
  auto *names = ok ? reinterpret_cast<char16_t *>(SoundBuffer(c, args[1], 2 * length, ok)) : nullptr;
  if (!ok) return L"invalid pointer for pwNameBuf at SoundRecorder::EnumerateDevices";
  // The recorder is asked even when there is no buffer, then with null and a length of 0, so its
  // answer still reaches the program.
  ResultRegister(c) = recorder->EnumerateDevices(names, names != nullptr ? length : 0);
  return nullptr;
}

const wchar_t *RecorderNative_Open(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLSoundRecorderInterface *recorder = RecorderThis(c, args[0]);
  if (recorder == nullptr) return L"invalid this pointer at SoundRecorder::Open";
  MGLSoundFormat format{};
  const bool present = args[2] != 0;  // a null record goes to the recorder as null
  if (present && !SoundFormat(c, args[2], format)) return L"invalid pointer for fmt at SoundRecorder::Open";
  // The device number keeps its sign, so a register of all ones arrives as -1. The recorder gets a
  // pointer to the local format, valid only during this call.
  SetSoundResult(c, recorder->Open(static_cast<int64_t>(args[1]), present ? &format : nullptr));
  return nullptr;
}

const wchar_t *RecorderNative_Close(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLSoundRecorderInterface *recorder = RecorderThis(c, args[0]);
  if (recorder == nullptr) return L"invalid this pointer at SoundRecorder::Close";
  SetSoundResult(c, recorder->Close());
  return nullptr;
}

const wchar_t *RecorderNative_PrepareStream(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLSoundRecorderInterface *recorder = RecorderThis(c, args[0]);
  if (recorder == nullptr) return L"invalid this pointer at SoundRecorder::PrepareStream";
  SetSoundResult(c, recorder->PrepareStream(args[1]));
  return nullptr;
}

const wchar_t *RecorderNative_Read(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLSoundRecorderInterface *recorder = RecorderThis(c, args[0]);
  if (recorder == nullptr) return L"invalid this pointer at SoundRecorder::Read";
  bool ok = false;
  uint8_t *bytes = SoundBuffer(c, args[1], args[2], ok);
  if (!ok) return L"invalid pointer for ptrSound at SoundRecorder::Read";
  // The recorder writes straight into the program's memory, which is why the whole size was
  // checked first. With no buffer the recorder is not called and the result is 0.
  ResultRegister(c) = bytes != nullptr ? recorder->Read(bytes, args[2]) : 0;
  return nullptr;
}

const wchar_t *RecorderNative_Start(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLSoundRecorderInterface *recorder = RecorderThis(c, args[0]);
  if (recorder == nullptr) return L"invalid this pointer at SoundRecorder::Start";
  // The argument is handed on as the raw 64-bit register; this native does not interpret it.
  SetSoundResult(c, recorder->Start(args[1]));
  return nullptr;
}

const wchar_t *RecorderNative_Stop(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLSoundRecorderInterface *recorder = RecorderThis(c, args[0]);
  if (recorder == nullptr) return L"invalid this pointer at SoundRecorder::Stop";
  SetSoundResult(c, recorder->Stop());
  return nullptr;
}

// Follows SoundVolume step by step, including the widened multiplication, but looks the recorder
// up without a hold. A change to the array check in one of them is likely needed in the other.
template <bool Get>
const wchar_t *RecorderVolume(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage,
                              const wchar_t *pointerMessage) {
  NativeArguments args(c, a);
  MGLSoundRecorderInterface *recorder = RecorderThis(c, args[0]);
  if (recorder == nullptr) return thisMessage;
  const auto channels = static_cast<uint32_t>(args[2]);
  bool ok = false;
  auto *volumes = reinterpret_cast<float *>(SoundBuffer(c, args[1], uint64_t{channels} * 4, ok));
  if (!ok) return pointerMessage;
  SetSoundResult(c, Get ? recorder->GetVolume(volumes, channels) : recorder->SetVolume(volumes, channels));
  return nullptr;
}
const wchar_t *RecorderNative_GetVolume(ProcessorContext *c, uint64_t *a) {
  return RecorderVolume<true>(c, a, L"invalid this pointer at SoundRecorder::GetVolume",
                              L"invalid pointer for pVolumes at SoundRecorder::GetVolume");
}
const wchar_t *RecorderNative_SetVolume(ProcessorContext *c, uint64_t *a) {
  return RecorderVolume<false>(c, a, L"invalid this pointer at SoundRecorder::SetVolume",
                               L"invalid pointer for pVolumes at SoundRecorder::SetVolume");
}

// Has no error code to give: a missing recorder produces the message, and otherwise the result is
// all ones or 0.
const wchar_t *RecorderNative_IsRecording(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLSoundRecorderInterface *recorder = RecorderThis(c, args[0]);
  if (recorder == nullptr) return L"invalid this pointer at SoundRecorder::IsRecording";
  ResultRegister(c) = recorder->IsRecording() ? ~uint64_t{0} : 0;
  return nullptr;
}

}  // namespace

// Registers both classes first and then their calls. The functions above are visible only within
// this file, so the row is what makes a native reachable, and the recorder's rows carry its own
// class prefix although the functions share this table with the player.
void InstallSoundNatives() {
  InstallClassNativeRow(L"MovenaGL_SoundPlayer", NewSoundPlayerObject);
  InstallClassNativeRow(L"MovenaGL_SoundRecorder", NewSoundRecorderObject);
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_SoundPlayer_Close", SoundNative_Close},
      {L"MovenaGL_SoundPlayer_GetPlayingPosition", SoundNative_GetPlayingPosition},
      {L"MovenaGL_SoundPlayer_GetVolume", SoundNative_GetVolume},
      {L"MovenaGL_SoundPlayer_IsPaused", SoundNative_IsPaused},
      {L"MovenaGL_SoundPlayer_IsPlaying", SoundNative_IsPlaying},
      {L"MovenaGL_SoundPlayer_Open", SoundNative_Open},
      {L"MovenaGL_SoundPlayer_Pause", SoundNative_Pause},
      {L"MovenaGL_SoundPlayer_Play", SoundNative_Play},
      {L"MovenaGL_SoundPlayer_PrepareStream", SoundNative_PrepareStream},
      {L"MovenaGL_SoundPlayer_Restart", SoundNative_Restart},
      {L"MovenaGL_SoundPlayer_SeekPosition", SoundNative_SeekPosition},
      {L"MovenaGL_SoundPlayer_SetListener", SoundNative_SetListener},
      {L"MovenaGL_SoundPlayer_SetVolume", SoundNative_SetVolume},
      {L"MovenaGL_SoundPlayer_Stop", SoundNative_Stop},
      {L"MovenaGL_SoundPlayer_Write", SoundNative_Write},
      {L"MovenaGL_SoundPlayer_WriteStatic", SoundNative_WriteStatic},
      {L"MovenaGL_SoundRecorder_Close", RecorderNative_Close},
      {L"MovenaGL_SoundRecorder_EnumerateDevices", RecorderNative_EnumerateDevices},
      {L"MovenaGL_SoundRecorder_GetVolume", RecorderNative_GetVolume},
      {L"MovenaGL_SoundRecorder_IsRecording", RecorderNative_IsRecording},
      {L"MovenaGL_SoundRecorder_Open", RecorderNative_Open},
      {L"MovenaGL_SoundRecorder_PrepareStream", RecorderNative_PrepareStream},
      {L"MovenaGL_SoundRecorder_Read", RecorderNative_Read},
      {L"MovenaGL_SoundRecorder_SetVolume", RecorderNative_SetVolume},
      {L"MovenaGL_SoundRecorder_Start", RecorderNative_Start},
      {L"MovenaGL_SoundRecorder_Stop", RecorderNative_Stop},
  };
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2
