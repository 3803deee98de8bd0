// RuxalTez4.AudioPlayer: a sound played through the engine's sound-file player, its channel
// volumes, volume lines and fades, and its decoded samples as a script stream. Sound files a
// script names open only through the hosting's confined opening.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/hosting/script_file_hosting.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "sorvath/text/l_pure_file.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLAudioInputStream;
using MovenaGL::MGLAudioPlayer;
using MovenaGL::MGLAudioPlayerInterface;

// Script class given to the player that clonePlayer hands back.
constexpr char32_t kPlayerClass[] = U"RuxalTez4.AudioPlayer";

// The general interface is enough for opening, playback and channel volumes; the volume lines and
// fades further down need the concrete player from ThisPlayer. Either one takes the receiver, so
// it comes before the other arguments.
MGLAudioPlayerInterface *This(LNativeArgs &args) { return args.NeedEngineObject<MGLAudioPlayerInterface>(); }
MGLAudioPlayer *ThisPlayer(LNativeArgs &args) { return args.NeedEngineObject<MGLAudioPlayer>(); }

// The volume array of `channels` floats; the count is read first and checked: a negative or
// oversized count, or a pointer shorter than its floats, raises. Null after raising.
float *NextVolumes(LNativeArgs &args, uint32_t &channels) {
  // Looks past the pointer to the count, so the receiver must already have been taken and nothing
  // after it.
  const int64_t count = args.PeekInt64(2);
  // The upper bound keeps the later cast to uint32_t exact: 4294967295 passes this test,
  // 4294967296 raises.
  if (count < 0 || count > std::numeric_limits<uint32_t>::max()) {
    args.NextPointer(std::numeric_limits<uint64_t>::max());
    ThrowNullPointer(args.Context());
    return nullptr;
  }
  // The pointer must cover count floats, so two channels need 8 bytes.
  auto *volumes = static_cast<float *>(args.NeedPointer(count, sizeof(float)));
  if (volumes == nullptr) return nullptr;
  // Steps over the count that was peeked at, so that the caller's next read gets the argument
  // after it; beginFadeVolume reads its duration that way. The channels output is written only on
  // success.
  args.NextInt64();
  channels = static_cast<uint32_t>(count);
  return volumes;
}

// The member function is a template argument, so close, stop, pause and restart each get their own
// instance of this body. An engine result of 0 becomes true, anything else false; without a
// receiver no result is set.
template <MovenaGL::MGLError (MGLAudioPlayerInterface::*Call)()>
void SimpleCall(LContext &context) {
  LNativeArgs args(context);
  if (MGLAudioPlayerInterface *player = This(args)) context.SetResultBoolean((player->*Call)() == 0);
}

}  // namespace

// Static: no receiver is taken. Only the low 32 bits of the line number count, so -1 becomes
// 4294967295. A line outside the range reads as full volume, 1.0, and raises nothing.
SORVATH_NATIVE(RuxalTez4_AudioPlayer_getLineVolume) {
  LNativeArgs args(context);
  const auto line = static_cast<uint32_t>(args.NextInt64());
  context.SetResultDouble(line < MGLAudioPlayer::lineCount ? MGLAudioPlayer::GetLineVolume(line) : 1.0);
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_setLineVolume) {
  LNativeArgs args(context);
  const auto line = static_cast<uint32_t>(args.NextInt64());
  const double volume = args.NextDouble();
  // An unknown line is ignored without an exception, before anything is stored.
  if (line >= MGLAudioPlayer::lineCount) return;
  MGLAudioPlayer::SetLineVolume(line, static_cast<float>(volume));
  // Line volumes belong to no single player, so the refresh covers all of them and has to follow
  // the store.
  MGLAudioPlayer::RefreshAllVolumes();
}

// The new player is handed to Construct, which ties it to the script object under construction;
// nothing here frees it afterwards.
SORVATH_NATIVE(RuxalTez4_AudioPlayer_init) {
  LNativeArgs args(context);
  args.Construct<MGLAudioPlayer>(new MGLAudioPlayer());
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_open) {
  LNativeArgs args(context);
  MGLAudioPlayerInterface *player = This(args);
  if (player == nullptr) return;
  const LString path = args.Reader().NextString();
  const int64_t flags = args.NextInt64();
  // Opened for reading only. A file that cannot be opened gives false, not an exception, and the
  // player is left untouched, so a sound it already holds is not replaced.
  std::shared_ptr<LPureFile> opened = OpenEngineFile(path.Text().c_str(), LPureFile::modeRead);
  if (!opened) {
    context.SetResultBoolean(false);
    return;
  }
  // The player owns the adapter, and through it the file, until it closes the sound.
  context.SetResultBoolean(player->Create(new SSorvathFile(std::move(opened)), true, flags) == 0);
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_create) {
  LNativeArgs args(context);
  MGLAudioPlayerInterface *player = This(args);
  if (player == nullptr) return;
  // The cast gives null both for a missing object and for one that is not an LPureFile, and both
  // raise. This differs from open, where a file that cannot be had only gives false.
  auto file = std::dynamic_pointer_cast<LPureFile>(args.Reader().NextNativeObject());
  if (!file) {
    ThrowNullPointer(context);
    return;
  }
  const int64_t flags = args.NextInt64();
  // The feeder thread reads the file from now on: scripts leave it alone while it plays.
  context.SetResultBoolean(player->Create(new SSorvathFile(std::move(file)), true, flags) == 0);
}

// The clone is a player of its own and goes to the script as an owned object, unlike the stream
// from getAudioStream, which is only referred to.
SORVATH_NATIVE(RuxalTez4_AudioPlayer_clonePlayer) {
  LNativeArgs args(context);
  MGLAudioPlayerInterface *player = This(args);
  if (player == nullptr) return;
  ReturnOwnedObject(context, kPlayerClass, player->ClonePlayer());
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_close) { SimpleCall<&MGLAudioPlayerInterface::Close>(context); }

SORVATH_NATIVE(RuxalTez4_AudioPlayer_play) {
  LNativeArgs args(context);
  MGLAudioPlayerInterface *player = This(args);
  if (player == nullptr) return;
  // The script's signed number is passed on as unsigned without a check, so -1 reaches the engine
  // as 2^64 - 1.
  context.SetResultBoolean(player->Play(static_cast<uint64_t>(args.NextInt64())) == 0);
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_stop) { SimpleCall<&MGLAudioPlayerInterface::Stop>(context); }

SORVATH_NATIVE(RuxalTez4_AudioPlayer_setLoop) {
  LNativeArgs args(context);
  MGLAudioPlayerInterface *player = This(args);
  if (player == nullptr) return;
  // Each argument is read in its own statement because C++ does not fix the order in which the
  // arguments of one call are evaluated; reading them inside SetLoop's call could mix up flag,
  // start and end.
  const bool loop = args.NextBoolean();
  const int64_t start = args.NextInt64();
  const int64_t end = args.NextInt64();
  context.SetResultBoolean(player->SetLoop(loop, start, end) == 0);
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_pause) { SimpleCall<&MGLAudioPlayerInterface::Pause>(context); }
SORVATH_NATIVE(RuxalTez4_AudioPlayer_restart) { SimpleCall<&MGLAudioPlayerInterface::Restart>(context); }

SORVATH_NATIVE(RuxalTez4_AudioPlayer_getVolume) {
  LNativeArgs args(context);
  MGLAudioPlayerInterface *player = This(args);
  if (player == nullptr) return;
  uint32_t channels = 0;
  float *volumes = NextVolumes(args, channels);
  if (volumes == nullptr) return;
  // Into a copy: script memory need not be aligned for floats.
  std::vector<float> read(channels);
  // The vector starts as zeros and is copied back even when the call fails, so after a false
  // result the script's array holds whatever the engine left in the vector, zeros where it wrote
  // nothing.
  const bool ok = player->GetVolume(read.data(), channels) == 0;
  // With no channels data() may be null, and memcpy must not be given a null pointer even for zero
  // bytes.
  if (channels > 0) std::memcpy(volumes, read.data(), channels * sizeof(float));
  context.SetResultBoolean(ok);
}

// The mirror of getVolume: the script's floats are copied into an aligned vector first and the
// engine reads that, so the script's array is not changed.
SORVATH_NATIVE(RuxalTez4_AudioPlayer_setVolume) {
  LNativeArgs args(context);
  MGLAudioPlayerInterface *player = This(args);
  if (player == nullptr) return;
  uint32_t channels = 0;
  float *volumes = NextVolumes(args, channels);
  if (volumes == nullptr) return;
  std::vector<float> given(channels);
  if (channels > 0) std::memcpy(given.data(), volumes, channels * sizeof(float));
  context.SetResultBoolean(player->SetVolume(given.data(), channels) == 0);
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_isPlaying) {
  LNativeArgs args(context);
  if (MGLAudioPlayerInterface *player = This(args)) context.SetResultBoolean(player->IsPlaying());
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_isPaused) {
  LNativeArgs args(context);
  if (MGLAudioPlayerInterface *player = This(args)) context.SetResultBoolean(player->IsPaused());
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_getSampleFrequency) {
  LNativeArgs args(context);
  if (MGLAudioPlayerInterface *player = This(args)) context.SetResultInteger(player->GetSampleFrequency());
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_getTotalLength) {
  LNativeArgs args(context);
  if (MGLAudioPlayerInterface *player = This(args)) context.SetResultInteger(player->GetTotalLength());
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_getPosition) {
  LNativeArgs args(context);
  if (MGLAudioPlayerInterface *player = This(args)) context.SetResultInteger(player->GetPosition());
}

// Sets no result, so a script that wants to know where the seek ended has to ask getPosition.
SORVATH_NATIVE(RuxalTez4_AudioPlayer_seekPosition) {
  LNativeArgs args(context);
  if (MGLAudioPlayerInterface *player = This(args)) player->SeekPosition(args.NextInt64());
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_getAudioStream) {
  LNativeArgs args(context);
  MGLAudioPlayerInterface *player = This(args);
  if (player == nullptr) return;
  // A player that gives no stream is answered with a null object, which scripts must check for.
  MGLAudioInputStream *stream = player->GetAudioStream();
  if (stream == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  // MakeReference wraps the stream without taking ownership. The wrapper is therefore good only as
  // long as the player keeps the stream, and releaseAudioStream is the way to give it back.
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, U"RuxalTez4.AudioInputStream", MakeReference(stream));
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_releaseAudioStream) {
  LNativeArgs args(context);
  MGLAudioPlayerInterface *player = This(args);
  if (player == nullptr) return;
  // The stream is the second engine object in the arguments, after the player. If it is null, the
  // player is not asked to release anything.
  MGLAudioInputStream *stream = args.NeedEngineObject<MGLAudioInputStream>();
  if (stream != nullptr) player->ReleaseAudioStream(stream);
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_getVolumeLineMask) {
  LNativeArgs args(context);
  if (MGLAudioPlayer *player = ThisPlayer(args)) context.SetResultInteger(player->GetVolumeLineMask());
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_clearAllVolumeLines) {
  LNativeArgs args(context);
  if (MGLAudioPlayer *player = ThisPlayer(args)) player->ClearAllVolumeLines();
}

// The two lowest bits are forced on, so a script cannot clear them through this call: a mask of 0
// becomes 3, and 8 becomes 11.
SORVATH_NATIVE(RuxalTez4_AudioPlayer_setVolumeLineMask) {
  LNativeArgs args(context);
  if (MGLAudioPlayer *player = ThisPlayer(args)) player->SetVolumeLineMask(static_cast<uint32_t>(args.NextInt64()) | 3u);
}

// The line number is folded into 0 to 31, the bits of a 32-bit mask: 35 becomes 3, and -1 becomes
// 31. The static getLineVolume and setLineVolume do not fold; they test against lineCount.
SORVATH_NATIVE(RuxalTez4_AudioPlayer_setVolumeLine) {
  LNativeArgs args(context);
  if (MGLAudioPlayer *player = ThisPlayer(args)) player->SetVolumeLine(static_cast<uint32_t>(args.NextInt64()) % 32u);
}

// Folds in the same way as setVolumeLine, so a number that set a line also resets that line.
SORVATH_NATIVE(RuxalTez4_AudioPlayer_resetVolumeLine) {
  LNativeArgs args(context);
  if (MGLAudioPlayer *player = ThisPlayer(args)) player->ResetVolumeLine(static_cast<uint32_t>(args.NextInt64()) % 32u);
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_beginFadeVolume) {
  LNativeArgs args(context);
  MGLAudioPlayer *player = ThisPlayer(args);
  if (player == nullptr) return;
  uint32_t channels = 0;
  float *volumes = NextVolumes(args, channels);
  if (volumes == nullptr) return;
  // Read only after NextVolumes has stepped over the count. The low 32 bits are kept, so -1
  // becomes 4294967295, a fade of about 49 days if counted in milliseconds.
  const auto msec = static_cast<uint32_t>(args.NextInt64());
  std::vector<float> targets(channels);
  if (channels > 0) std::memcpy(targets.data(), volumes, channels * sizeof(float));
  // The targets live in a local vector that ends with this call, so the engine may not keep the
  // pointer. No result is set; isVolumeFading tells whether a fade is running.
  player->BeginFadeVolume(targets.data(), channels, msec);
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_isVolumeFading) {
  LNativeArgs args(context);
  if (MGLAudioPlayer *player = ThisPlayer(args)) context.SetResultBoolean(player->IsVolumeFading());
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_cancelFadeVolume) {
  LNativeArgs args(context);
  if (MGLAudioPlayer *player = ThisPlayer(args)) player->CancelFadeVolume();
}

SORVATH_NATIVE(RuxalTez4_AudioPlayer_flushFadeVolume) {
  LNativeArgs args(context);
  if (MGLAudioPlayer *player = ThisPlayer(args)) player->FlushFadeVolume();
}

namespace {

// Builds the registered name and the function's symbol from one method name, so the two cannot
// drift apart. The constructor is written out in the table because "<init>" cannot be part of a
// C++ identifier.
#define PLAYER_NATIVE(method) {U"RuxalTez4_AudioPlayer_" #method, &sorvath_func_RuxalTez4_AudioPlayer_##method, nullptr}

// A native defined above is registered only if it also has a row here.
LNativeFuncEntry playerNatives[] = {
    PLAYER_NATIVE(getLineVolume),
    PLAYER_NATIVE(setLineVolume),
    {U"RuxalTez4_AudioPlayer_<init>", &sorvath_func_RuxalTez4_AudioPlayer_init, nullptr},
    PLAYER_NATIVE(open),
    PLAYER_NATIVE(create),
    PLAYER_NATIVE(clonePlayer),
    PLAYER_NATIVE(close),
    PLAYER_NATIVE(play),
    PLAYER_NATIVE(stop),
    PLAYER_NATIVE(setLoop),
    PLAYER_NATIVE(pause),
    PLAYER_NATIVE(restart),
    PLAYER_NATIVE(getVolume),
    PLAYER_NATIVE(setVolume),
    PLAYER_NATIVE(isPlaying),
    PLAYER_NATIVE(isPaused),
    PLAYER_NATIVE(getSampleFrequency),
    PLAYER_NATIVE(getTotalLength),
    PLAYER_NATIVE(getPosition),
    PLAYER_NATIVE(seekPosition),
    PLAYER_NATIVE(getAudioStream),
    PLAYER_NATIVE(releaseAudioStream),
    PLAYER_NATIVE(getVolumeLineMask),
    PLAYER_NATIVE(clearAllVolumeLines),
    PLAYER_NATIVE(setVolumeLineMask),
    PLAYER_NATIVE(setVolumeLine),
    PLAYER_NATIVE(resetVolumeLine),
    PLAYER_NATIVE(beginFadeVolume),
    PLAYER_NATIVE(isVolumeFading),
    PLAYER_NATIVE(cancelFadeVolume),
    PLAYER_NATIVE(flushFadeVolume),
};

#undef PLAYER_NATIVE

// Runs during static initialisation, before main in a program that links this file directly, and
// passes each row to the registration by reference, not as a copy.
const bool playerRegistered = [] {
  for (LNativeFuncEntry &entry : playerNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
