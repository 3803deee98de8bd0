// The AudioDecoder and AudioPlayer class natives. A decoder made from a machine file object
// reads its own copy of that file, so closing the file object cannot pull it away. A player
// native holds its player object for the call (player_native_hold.h).
#include <cstring>
#include <memory>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "bindings/lindrel/natives/audio_objects.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/player_native_hold.h"
#include "vm/natives/family_support.h"
#include "vm/natives/native_tables.h"
#include "system/file/s_file_interface.h"

namespace BVSMovena2 {
namespace {

using MovenaGL::MGLAudioDecoderInterface;
using MovenaGL::MGLAudioPlayerInterface;

// The machine's optional-information record.
struct VMAudioOptionalInfo {
  // Carries the virtual machine's calls on audio decoders and players to the engine.
  // `InstallAudioNatives` ties names to functions, which unpack their arguments, resolve the
  // object at `args[0]` and usually leave an answer in the result register. A returned text
  // reports a bad object or pointer; null means that the call was carried out, even if the
  // register holds a failure. `Open` and `Create` put a decoder into its `AudioDecoderObject`,
  // where later natives find it. Many player natives share `PlayerStatus`, which supplies the
  // answer for an object without a player.
  uint64_t m_nFlags;
  int64_t m_nLoopStart;
  int64_t m_nLoopEnd;
  // This and the three fields after it are addresses in the machine's own form, built by
  // `MakeAddress`, and not host pointers. A field whose flag is not set in `m_nFlags` is left as
  // the caller had it.
  uint64_t m_strTitle;
  uint64_t m_strPlayer;
  uint64_t m_strComposer;
  uint64_t m_strArranger;
};
// The record is copied byte for byte to and from the machine's memory, so its layout is fixed.
// Seven fields of 8 bytes make 56, with the first text at 3 * 8 = 24 and the last at 6 * 8 = 48.
static_assert(sizeof(VMAudioOptionalInfo) == 56);
static_assert(offsetof(VMAudioOptionalInfo, m_strTitle) == 24);
static_assert(offsetof(VMAudioOptionalInfo, m_strArranger) == 48);

// Widens through `int64_t` so that the sign is kept: -1 fills all 64 bits. A direct cast from
// `uint32_t` would give 4294967295, which the machine would read as a positive number.
void SetAudioResult(ProcessorContext *context, int32_t result) {
  ResultRegister(context) = static_cast<uint64_t>(static_cast<int64_t>(result));
}

// Finds the holder object, which can exist without a decoder inside. Natives that replace the
// decoder or keep texts beside it need this one.
AudioDecoderObject *DecoderObjectThis(ProcessorContext *c, uint64_t address) {
  return LookUpObject<AudioDecoderObject>(c, address);
}
// Asks the same address for the decoder interface and not for its holder. When the lookup finds
// none, the natives that use it answer with their invalid-this message.
MGLAudioDecoderInterface *DecoderThis(ProcessorContext *c, uint64_t address) {
  return LookUpObject<MGLAudioDecoderInterface>(c, address);
}

// Factory installed for the class name. Its arguments are not used, as the decoder itself arrives
// later through `Open` or `Create`.
Object *NewAudioDecoderObject(ProcessorContext *, uint32_t) { return new AudioDecoderObject; }
Object *NewAudioPlayerObject(ProcessorContext *, uint32_t) { return new AudioPlayerObject; }

const wchar_t *DecoderNative_Open(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  AudioDecoderObject *object = DecoderObjectThis(c, args[0]);
  if (object == nullptr) return L"invalid this pointer at AudioDecoder::Open";
  std::u16string path;
  bool present = false;  // no path opens nothing
  if (!ReadOptionalText(c, args[1], path, present)) return L"invalid pointer for pszFilePath at AudioDecoder::Open";
  // Failure is set in advance, so the early returns below report 1 without further code. It
  // becomes 0 once the decoder is in place.
  ResultRegister(c) = 1;
  StandardVM *machine = MachineOf(c);
  SSystem::SFileInterface *file =
      machine != nullptr ? machine->OpenFile(WideOfUnits(path).c_str(), MGLAudioDecoderInterface::kOpenFileMode)
                         : nullptr;
  if (file == nullptr) return nullptr;
  // On success the decoder has taken over the file and nothing here deletes it. On failure the
  // file still belongs to this function, hence the delete below.
  MGLAudioDecoderInterface *decoder = MovenaGL::mglCreateAudioDecoder(file, true);
  if (decoder == nullptr) {
    delete file;
    return nullptr;
  }
  // The object is touched last, so a failed `Open` leaves the decoder it had before in place.
  object->SetDecoder(decoder, true);
  ResultRegister(c) = 0;
  return nullptr;
}

const wchar_t *DecoderNative_Create(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  AudioDecoderObject *object = DecoderObjectThis(c, args[0]);
  if (object == nullptr) return L"invalid this pointer at AudioDecoder::Create";
  auto *file = LookUpObject<SSystem::SFileInterface>(c, args[1]);
  // An invalid file object is an error message, while a file that cannot be duplicated or decoded
  // just leaves 1 in the result register.
  if (file == nullptr) return L"invalid object pointer at pFile of AudioDecoder::Create";
  ResultRegister(c) = 1;
  SSystem::SFileInterface *copy = DuplicateAtPosition(file);
  if (copy == nullptr) return nullptr;
  MGLAudioDecoderInterface *decoder = MovenaGL::mglCreateAudioDecoder(copy, true);
  if (decoder == nullptr) {
    // Frees the duplicate alone; the script's own file object is not affected by the failure.
    delete copy;
    return nullptr;
  }
  object->SetDecoder(decoder, true);
  ResultRegister(c) = 0;
  return nullptr;
}

const wchar_t *DecoderNative_Close(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  AudioDecoderObject *object = DecoderObjectThis(c, args[0]);
  if (object == nullptr) return L"invalid this pointer at AudioDecoder::Close";
  // Works the same whether or not a decoder is present, so closing twice also answers 0. The
  // object itself stays and can be opened again.
  object->SetDecoder(nullptr, false);
  ResultRegister(c) = 0;
  return nullptr;
}

const wchar_t *DecoderNative_GetFormat(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLAudioDecoderInterface *decoder = DecoderThis(c, args[0]);
  if (decoder == nullptr) return L"invalid this pointer at AudioDecoder::GetFormat";
  uint8_t *bytes = CheckPointer(c, args[1], sizeof(MovenaGL::MGLSoundFormat));
  // Address 0 means that the caller wants just the status. A nonzero address that does not cover
  // the whole structure is an error, and is reported before the decoder is asked.
  if (args[1] != 0 && bytes == nullptr) return L"invalid pointer for AudioDecoder::GetFormat";
  // Zeroed first because the copy below does not depend on the status. If `GetFormat` fails
  // without writing, the caller receives zeros and not stack contents.
  MovenaGL::MGLSoundFormat format{};
  SetAudioResult(c, decoder->GetFormat(format));
  if (bytes != nullptr) std::memcpy(bytes, &format, sizeof format);
  return nullptr;
}

const wchar_t *DecoderNative_GetOptinalInfo(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // Uses the holder and not `DecoderThis`, since the texts handed out below are stored in it. An
  // object without a decoder therefore answers 1 here, where `GetFormat` depends on the interface
  // lookup.
  AudioDecoderObject *object = DecoderObjectThis(c, args[0]);
  if (object == nullptr) return L"invalid this pointer at AudioDecoder::GetOptinalInfo";
  uint8_t *bytes = CheckPointer(c, args[1], sizeof(VMAudioOptionalInfo));
  if (args[1] != 0 && bytes == nullptr) return L"invalid pointer for AudioDecoder::GetOptinalInfo";
  MovenaGL::MGLAudioOptionalInfo info;
  MGLAudioDecoderInterface *decoder = object->GetDecoder();
  if (decoder == nullptr) {
    ResultRegister(c) = 1;
    return nullptr;
  }
  SetAudioResult(c, decoder->GetOptinalInfo(info));
  // Drops the texts of the previous call, so addresses handed out then must no longer be used.
  // This happens even when the caller passes no record.
  object->ClearTexts();
  if (bytes == nullptr) return nullptr;  // no record to fill
  VMAudioOptionalInfo record;
  // Reads the caller's record first, because the whole of it is written back at the end. Text
  // fields that the loop skips thus keep the caller's values.
  std::memcpy(&record, bytes, sizeof record);
  record.m_nFlags = info.flags;
  record.m_nLoopStart = info.loopStart;
  record.m_nLoopEnd = info.loopEnd;
  const struct {
    uint64_t flag;
    const SSystem::SString *text;
    uint64_t *field;
  } texts[] = {{MovenaGL::MGLAudioOptionalInfo::flagTitle, &info.title, &record.m_strTitle},
               {MovenaGL::MGLAudioOptionalInfo::flagVocalPlayer, &info.vocalPlayer, &record.m_strPlayer},
               {MovenaGL::MGLAudioOptionalInfo::flagComposer, &info.composer, &record.m_strComposer},
               {MovenaGL::MGLAudioOptionalInfo::flagArranger, &info.arranger, &record.m_strArranger}};
  for (const auto &text : texts) {
    if ((info.flags & text.flag) == 0) continue;
    // The text is stored in the holder object, and the result is its offset there. A negative
    // offset means that it was not stored; the field is then left alone although its flag is set.
    const int64_t offset = object->AppendText(UnitsOf(*text.text));
    // The address joins the decoder object's own selector with the offset, so the machine reads
    // the text out of that object. It lasts until the next call clears the texts, and the caller
    // must copy what it wants to keep.
    if (offset >= 0) *text.field = MakeAddress(SelectorOf(args[0]), static_cast<uint32_t>(offset));
  }
  std::memcpy(bytes, &record, sizeof record);
  return nullptr;
}

const wchar_t *DecoderNative_GetTotalLength(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLAudioDecoderInterface *decoder = DecoderThis(c, args[0]);
  if (decoder == nullptr) return L"invalid this pointer at AudioDecoder::GetTotalLength";
  // A plain length and not a status, so it skips the sign extension of `SetAudioResult`.
  ResultRegister(c) = decoder->GetTotalLength();
  return nullptr;
}

const wchar_t *DecoderNative_SeekPosition(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLAudioDecoderInterface *decoder = DecoderThis(c, args[0]);
  if (decoder == nullptr) return L"invalid this pointer at AudioDecoder::SeekPosition";
  SetAudioResult(c, decoder->SeekPosition(args[1]));
  return nullptr;
}

const wchar_t *DecoderNative_DecodeNext(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLAudioDecoderInterface *decoder = DecoderThis(c, args[0]);
  if (decoder == nullptr) return L"invalid this pointer at AudioDecoder::DecodeNext";
  ResultRegister(c) = decoder->DecodeNext();
  return nullptr;
}

const wchar_t *DecoderNative_ReadDecodedBuffer(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  MGLAudioDecoderInterface *decoder = DecoderThis(c, args[0]);
  if (decoder == nullptr) return L"invalid this pointer at AudioDecoder::ReadDecodedBuffer";
  // Just the low 32 bits count: 4294967312 is taken as 16. The same narrowed value goes to the
  // pointer check and to the decoder, so the two cannot disagree about the size.
  const auto count = static_cast<uint32_t>(args[2]);
  uint8_t *buffer = count != 0 ? CheckPointer(c, args[1], count) : nullptr;
  if (count != 0 && args[1] != 0 && buffer == nullptr) return L"invalid pointer for AudioDecoder::ReadDecodedBuffer";
  // With a count of 0 or a null address the decoder is not called and the answer is 0, the same as
  // when nothing was read.
  ResultRegister(c) = buffer != nullptr ? decoder->ReadDecodedBuffer(buffer, count, args[3]) : 0;
  return nullptr;
}

// ---- player

const wchar_t *PlayerNative_Open(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  // Must stay in scope until the end of the native, because `object` is valid through this hold.
  PlayerNativeHold held(c, args[0]);
  AudioPlayerObject *object = held.As<AudioPlayerObject>();
  if (object == nullptr) return L"invalid this pointer at AudioPlayer::Open";
  std::u16string path;
  bool present = false;  // no path opens nothing
  if (!ReadOptionalText(c, args[1], path, present)) return L"invalid pointer for pszFilePath at AudioPlayer::Open";
  // Without a machine the player is still asked to open, with a null environment. The decoder's
  // `Open` needs the machine to open its file and fails there.
  StandardVM *machine = MachineOf(c);
  SetAudioResult(c, object->Open(WideOfUnits(path).c_str(), static_cast<int64_t>(args[2]),
                                 machine != nullptr ? machine->GetEnvironment() : nullptr));
  return nullptr;
}

const wchar_t *PlayerNative_Create(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  AudioPlayerObject *object = held.As<AudioPlayerObject>();
  if (object == nullptr) return L"invalid this pointer at AudioPlayer::Create";
  // The file lookup is not checked here. A null goes on to the player object, whose status becomes
  // the answer, whereas the decoder's `Create` returns a message.
  SetAudioResult(c, object->Create(LookUpObject<SSystem::SFileInterface>(c, args[1]), static_cast<int64_t>(args[2])));
  return nullptr;
}

const wchar_t *PlayerNative_ClonePlayer(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  AudioPlayerObject *object = held.As<AudioPlayerObject>();
  if (object == nullptr) return L"invalid this pointer at AudioPlayer::ClonePlayer";
  // The register receives what registering the clone returns, not a status, so it must not be read
  // as 0 for success.
  ResultRegister(c) = RegisterNewObject(c, object->ClonePlayer(), 0);
  return nullptr;
}

const wchar_t *PlayerNative_Close(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  PlayerNativeHold held(c, args[0]);
  AudioPlayerObject *object = held.As<AudioPlayerObject>();
  if (object == nullptr) return L"invalid this pointer at AudioPlayer::Close";
  SetAudioResult(c, object->Close());
  return nullptr;
}

// The player of the held `this`, or null with the message in `message`.
MGLAudioPlayerInterface *PlayerOf(const PlayerNativeHold &held, const wchar_t *thisMessage, const wchar_t *&message) {
  // There are three outcomes: no object gives the message and null, an object without a player
  // gives null and no message, and otherwise the player comes back. Callers must test `message`
  // before the player, or a bad `this` would pass for a player that is merely closed. The pointer
  // returned is good for as long as `held` lives.
  AudioPlayerObject *object = held.As<AudioPlayerObject>();
  message = object == nullptr ? thisMessage : nullptr;
  return object != nullptr ? object->GetPlayer() : nullptr;
}

// Natives whose answer without a player is `none` and otherwise the player's status.
template <class Operation>
const wchar_t *PlayerStatus(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage, uint64_t none,
                            Operation operation) {
  // `held` is a local here, so the hold covers the whole of `operation`. The operation gets the
  // unpacked arguments as well, where index 0 is `this` and the native's own arguments start at 1.
  NativeArguments args(c, a);
  const wchar_t *message = nullptr;
  PlayerNativeHold held(c, args[0]);
  MGLAudioPlayerInterface *player = PlayerOf(held, thisMessage, message);
  if (message != nullptr) return message;
  ResultRegister(c) = player != nullptr ? operation(player, args) : none;
  return nullptr;
}

// The same widening as `SetAudioResult`, but returned as a value so that the operations can pass
// it back through `PlayerStatus`.
uint64_t AudioStatus(int32_t status) { return static_cast<uint64_t>(static_cast<int64_t>(status)); }
// True is all 64 bits set, not 1, so code on the machine's side must test for nonzero or for -1.
uint64_t AudioFlag(bool value) { return value ? ~uint64_t{0} : 0; }

// An object without a player answers 1, the same failure value that the decoder natives use.
const wchar_t *PlayerNative_Play(ProcessorContext *c, uint64_t *a) {
  return PlayerStatus(c, a, L"invalid this pointer at AudioPlayer::Play", 1,
                      [](MGLAudioPlayerInterface *p, const NativeArguments &args) { return AudioStatus(p->Play(args[1])); });
}
const wchar_t *PlayerNative_Stop(ProcessorContext *c, uint64_t *a) {
  return PlayerStatus(c, a, L"invalid this pointer at AudioPlayer::Stop", 1,
                      [](MGLAudioPlayerInterface *p, const NativeArguments &) { return AudioStatus(p->Stop()); });
}
const wchar_t *PlayerNative_SetLoop(ProcessorContext *c, uint64_t *a) {
  return PlayerStatus(c, a, L"invalid this pointer at AudioPlayer::SetLoop", 1,
                      [](MGLAudioPlayerInterface *p, const NativeArguments &args) {
                        // Any nonzero first argument turns looping on. The two values after it are
                        // signed, so a script can pass negative ones.
                        return AudioStatus(p->SetLoop(args[1] != 0, static_cast<int64_t>(args[2]),
                                                      static_cast<int64_t>(args[3])));
                      });
}
const wchar_t *PlayerNative_Pause(ProcessorContext *c, uint64_t *a) {
  return PlayerStatus(c, a, L"invalid this pointer at AudioPlayer::Pause", 1,
                      [](MGLAudioPlayerInterface *p, const NativeArguments &) { return AudioStatus(p->Pause()); });
}
const wchar_t *PlayerNative_Restart(ProcessorContext *c, uint64_t *a) {
  return PlayerStatus(c, a, L"invalid this pointer at AudioPlayer::Restart", 1,
                      [](MGLAudioPlayerInterface *p, const NativeArguments &) { return AudioStatus(p->Restart()); });
}
// The answer without a player is 0, which equals `AudioFlag(false)`: an object that was never
// opened is simply not playing.
const wchar_t *PlayerNative_IsPlaying(ProcessorContext *c, uint64_t *a) {
  return PlayerStatus(c, a, L"invalid this pointer at AudioPlayer::IsPlaying", 0,
                      [](MGLAudioPlayerInterface *p, const NativeArguments &) { return AudioFlag(p->IsPlaying()); });
}
const wchar_t *PlayerNative_IsPaused(ProcessorContext *c, uint64_t *a) {
  return PlayerStatus(c, a, L"invalid this pointer at AudioPlayer::IsPaused", 0,
                      [](MGLAudioPlayerInterface *p, const NativeArguments &) { return AudioFlag(p->IsPaused()); });
}
const wchar_t *PlayerNative_GetSampleFrequency(ProcessorContext *c, uint64_t *a) {
  return PlayerStatus(c, a, L"invalid this pointer at AudioPlayer::GetSampleFrequency", 0,
                      [](MGLAudioPlayerInterface *p, const NativeArguments &) {
                        return static_cast<uint64_t>(p->GetSampleFrequency());
                      });
}
// An object without a player gives 0, which a script cannot tell apart from a player whose length
// is 0.
const wchar_t *PlayerNative_GetTotalLength(ProcessorContext *c, uint64_t *a) {
  return PlayerStatus(c, a, L"invalid this pointer at AudioPlayer::GetTotalLength", 0,
                      [](MGLAudioPlayerInterface *p, const NativeArguments &) {
                        return static_cast<uint64_t>(p->GetTotalLength());
                      });
}
// Here too 0 has two meanings, the very start of the sound or no player at all.
const wchar_t *PlayerNative_GetPosition(ProcessorContext *c, uint64_t *a) {
  return PlayerStatus(c, a, L"invalid this pointer at AudioPlayer::GetPosition", 0,
                      [](MGLAudioPlayerInterface *p, const NativeArguments &) {
                        return static_cast<uint64_t>(p->GetPosition());
                      });
}

// Written out and not built on `PlayerStatus`, because that helper sets the result register and
// this native leaves it as it was.
const wchar_t *PlayerNative_SeekPosition(ProcessorContext *c, uint64_t *a) {
  NativeArguments args(c, a);
  const wchar_t *message = nullptr;
  PlayerNativeHold held(c, args[0]);
  MGLAudioPlayerInterface *player = PlayerOf(held, L"invalid this pointer at AudioPlayer::SeekPosition", message);
  if (message != nullptr) return message;
  // Without a player the seek is dropped silently, and the script gets no sign of it.
  if (player != nullptr) player->SeekPosition(static_cast<int64_t>(args[1]));
  return nullptr;
}

// Get/SetVolume: nChannels floats; a short array with channels is refused. A null array is
// absent: the player is not asked (it would read or write through it) and the answer is 1.
template <bool Get>
const wchar_t *PlayerVolume(ProcessorContext *c, uint64_t *a, const wchar_t *thisMessage,
                            const wchar_t *pointerMessage) {
  NativeArguments args(c, a);
  const wchar_t *message = nullptr;
  PlayerNativeHold held(c, args[0]);
  MGLAudioPlayerInterface *player = PlayerOf(held, thisMessage, message);
  if (message != nullptr) return message;
  const auto channels = static_cast<uint32_t>(args[2]);
  // The size is computed in 64 bits. For 1073741824 channels, 32-bit arithmetic would wrap 4 *
  // channels to 0 and the check would cover nothing, while the player would still be told the full
  // count.
  auto *volumes = channels != 0 ? reinterpret_cast<float *>(CheckPointer(c, args[1], uint64_t{channels} * 4)) : nullptr;
  // Comes before the test for a player, so a bad address is reported even on an object that has
  // none.
  if (channels != 0 && args[1] != 0 && volumes == nullptr) return pointerMessage;
  // With 0 channels `volumes` is null as well, but the player is still called and its status is
  // the answer.
  if (player == nullptr || (channels != 0 && volumes == nullptr)) {
    ResultRegister(c) = 1;
    return nullptr;
  }
  // `Get` is a template constant, yet both calls are compiled in both versions, so `volumes` has
  // to be a non-const pointer even for `SetVolume`.
  ResultRegister(c) = AudioStatus(Get ? player->GetVolume(volumes, channels) : player->SetVolume(volumes, channels));
  return nullptr;
}
const wchar_t *PlayerNative_GetVolume(ProcessorContext *c, uint64_t *a) {
  return PlayerVolume<true>(c, a, L"invalid this pointer at AudioPlayer::GetVolume",
                            L"invalid pointer for AudioPlayer::GetVolume");
}
const wchar_t *PlayerNative_SetVolume(ProcessorContext *c, uint64_t *a) {
  return PlayerVolume<false>(c, a, L"invalid this pointer at AudioPlayer::SetVolume",
                             L"invalid pointer for AudioPlayer::SetVolume");
}

}  // namespace

// Installs the two class rows with their factories, and then one row for each native. A native
// that is written above but not listed here cannot be reached from the machine.
void InstallAudioNatives() {
  InstallClassNativeRow(L"MovenaGL_AudioDecoder", NewAudioDecoderObject);
  InstallClassNativeRow(L"MovenaGL_AudioPlayer", NewAudioPlayerObject);
  // The text is the key under which a row is installed. A spelling such as `GetOptinalInfo` is
  // therefore part of the interface, and correcting it here would break programs that call it by
  // that name.
  const struct {
    const wchar_t *name;
    SystemCallNative function;
  } rows[] = {
      {L"MovenaGL_AudioDecoder_Close", DecoderNative_Close},
      {L"MovenaGL_AudioDecoder_Create", DecoderNative_Create},
      {L"MovenaGL_AudioDecoder_DecodeNext", DecoderNative_DecodeNext},
      {L"MovenaGL_AudioDecoder_GetFormat", DecoderNative_GetFormat},
      {L"MovenaGL_AudioDecoder_GetOptinalInfo", DecoderNative_GetOptinalInfo},
      {L"MovenaGL_AudioDecoder_GetTotalLength", DecoderNative_GetTotalLength},
      {L"MovenaGL_AudioDecoder_Open", DecoderNative_Open},
      {L"MovenaGL_AudioDecoder_ReadDecodedBuffer", DecoderNative_ReadDecodedBuffer},
      {L"MovenaGL_AudioDecoder_SeekPosition", DecoderNative_SeekPosition},
      {L"MovenaGL_AudioPlayer_ClonePlayer", PlayerNative_ClonePlayer},
      {L"MovenaGL_AudioPlayer_Close", PlayerNative_Close},
      {L"MovenaGL_AudioPlayer_Create", PlayerNative_Create},
      {L"MovenaGL_AudioPlayer_GetPosition", PlayerNative_GetPosition},
      {L"MovenaGL_AudioPlayer_GetSampleFrequency", PlayerNative_GetSampleFrequency},
      {L"MovenaGL_AudioPlayer_GetTotalLength", PlayerNative_GetTotalLength},
      {L"MovenaGL_AudioPlayer_GetVolume", PlayerNative_GetVolume},
      {L"MovenaGL_AudioPlayer_IsPaused", PlayerNative_IsPaused},
      {L"MovenaGL_AudioPlayer_IsPlaying", PlayerNative_IsPlaying},
      {L"MovenaGL_AudioPlayer_Open", PlayerNative_Open},
      {L"MovenaGL_AudioPlayer_Pause", PlayerNative_Pause},
      {L"MovenaGL_AudioPlayer_Play", PlayerNative_Play},
      {L"MovenaGL_AudioPlayer_Restart", PlayerNative_Restart},
      {L"MovenaGL_AudioPlayer_SeekPosition", PlayerNative_SeekPosition},
      {L"MovenaGL_AudioPlayer_SetLoop", PlayerNative_SetLoop},
      {L"MovenaGL_AudioPlayer_SetVolume", PlayerNative_SetVolume},
      {L"MovenaGL_AudioPlayer_Stop", PlayerNative_Stop},
  };
  // The table is a local and ends with this function, but the names are string literals that last
  // as long as the program, so a row may keep the pointer.
  for (const auto &row : rows) InstallSystemCallRow(row.name, row.function);
}

}  // namespace BVSMovena2
