/*
 * Lets scripts load, play and mix sound by wrapping one engine player in each AudioPlayer object.
 * Construct or ClonePlayer attaches the player; the other instance natives find it again through
 * PlayerThis, convert the script arguments, call the engine and turn its answer into a script
 * value. Create also ties the script's file object to the wrapper, because the player goes on
 * reading from it. Volumes travel between script arrays and the engine through temporary float
 * vectors. The two line volume functions need no object and act on state that the players share.
 */
#include "bindings/calmeth/media/cm_audio_player_class.h"

#include <cstdint>
#include <vector>

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/media/cm_media_arguments.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "system/file/s_file_interface.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMAudioPlayerClass, "Calmeth::CMAudioPlayerClass", CMGenericNativeObjectClass)

namespace audio_player_members {

using MovenaGL::MGLAudioPlayer;

// The open modes 0 to 4 all fit in the low eight bits that modeOpenMask (255) covers. Lines are
// numbered 0 to 31: lineUserFirst starts the range 7 to 31, and lineCount is the bound, not a
// line. The range checks in SetLineVolume and GetLineVolume use the engine's lineCount rather than
// this table, so the two must agree.
constexpr CMIntegerConstant kConstants[] = {
    {L"modeOpenAuto", 0},   {L"modeOpenStatic", 1},      {L"modeOpenAutoStatic", 2},
    {L"modeOpenDynamicOnMemory", 3}, {L"modeOpenDynamicRead", 4}, {L"modeOpenMask", 255},
    {L"lineTotal", 0},      {L"lineTotal2nd", 1},        {L"lineComposition", 2},
    {L"lineSystem", 3},     {L"lineMusic", 4},           {L"lineSound", 5},
    {L"lineVoice", 6},      {L"lineUserFirst", 7},       {L"lineCount", 32},
};

// Lines 0 and 1 carry every player.
constexpr uint32_t kMasterLines = 3;

// Common entry of the instance natives, turning the script's this into the engine player. A null
// result means there is no player to act on, and each caller tests for it before its first engine
// call.
MGLAudioPlayer *PlayerThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLAudioPlayer>(ctx, self, CMThisForm::kPlain, L"AudioPlayer", nullptr);
}

// The engine reports success as 0. Any other code, positive or negative, becomes false, so the
// script cannot tell one failure from another.
CMObject *Succeeded(CMContext *ctx, int32_t result) { return ctx->NewBoolean(result == 0); }

// Looks for the wrapper rather than the player, since no player exists until this has run. It
// returns null on success too: a constructor's result is the object it was given.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"AudioPlayer");
  if (wrapper == nullptr) return nullptr;
  // The wrapper takes over ownership here, so nothing in this function deletes the player.
  AttachOwnedObject(wrapper, new MGLAudioPlayer());
  return nullptr;
}

// The path opens through the engine's file services, whose roots confine it.
CMObject *Open(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString path = args.GetTextOrEmpty(0);
  // wide is borrowed from path, which therefore has to stay a named local until Open returns. A
  // null pointer is replaced by an empty text in the call.
  const wchar_t *wide = path.GetWideCharArray();
  return Succeeded(ctx, player->Open(wide != nullptr ? wide : L"", args.GetInteger(1, 0), nullptr));
}

// Compares script values by identity. Create uses it so that passing the same file value twice
// does not add a second hold.
bool IsHeld(CMNativeObject *wrapper, CMObject *object) {
  for (uint32_t i = 0; i < wrapper->GetHeldCount(); ++i) {
    if (wrapper->GetHeldObject(i) == object) return true;
  }
  return false;
}

// Whether a held value other than fileObject already keeps fileObject's engine object.
bool HoldsKeeperOf(CMNativeObject *wrapper, CMNativeObject *fileObject) {
  // Compares engine objects, not script values: a keeper is a different script value that refers
  // to the same engine object.
  SSystem::SObject *target = fileObject->GetNativeObject();
  for (uint32_t i = 0; i < wrapper->GetHeldCount(); ++i) {
    CMObject *held = wrapper->GetHeldObject(i);
    // fileObject itself does not count, because its hold is the one the script's close lets go.
    // Suppose a first create left F and its copy K held: a second create with F skips F, finds K
    // with the same target and adds nothing.
    auto *value = held != nullptr && held != fileObject ? BSLCast<CMNativeObject>(held) : nullptr;
    if (value != nullptr && value->GetNativeObject() == target) return true;
  }
  return false;
}

// Narrows the argument step by step, from script value to native wrapper to engine object to file
// interface. A null at one step carries through the rest, so a missing argument, a value of
// another kind and an engine object that is not a file all end in the same false.
CMObject *Create(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  auto *wrapper = BSLCast<CMNativeObject>(self);
  const CMNativeArguments args(arguments, count);
  CMObject *value = args.GetObject(0);
  auto *fileObject = value != nullptr ? BSLCast<CMNativeObject>(value) : nullptr;
  SSystem::SObject *engine = fileObject != nullptr ? ResolveEngineObject(fileObject) : nullptr;
  auto *file = engine != nullptr ? BSLCast<SSystem::SFileInterface>(engine) : nullptr;
  if (wrapper == nullptr || file == nullptr) return ctx->NewBoolean(false);
  // The holds come after this test on purpose: when the engine refuses the file, the wrapper's
  // list of held objects stays as it was.
  if (player->Create(file, false, args.GetInteger(1, 0)) != 0) return ctx->NewBoolean(false);
  // The player reads the file as it plays: the file stays open while this object lives.
  if (!IsHeld(wrapper, fileObject)) wrapper->HoldObject(fileObject);
  // The script's "close" only lets go of its own value's hold, which would delete the file
  // under the reading player: a value of our own keeps the file until the player is gone.
  if (!HoldsKeeperOf(wrapper, fileObject)) {
    // A copy refers to the same owning box as the script's value.
    CMObject *keeper = fileObject->Clone(ctx);
    wrapper->HoldObject(keeper);
    // The wrapper's hold now keeps the copy alive, so the reference Clone returned is given back.
    // Released before HoldObject, the copy could be gone before it was held; not released, it
    // would outlive the player.
    ctx->ReleaseObject(keeper);
  }
  return ctx->NewBoolean(true);
}

// Copies the engine player first and makes the script object second, so a failed engine copy
// returns null without leaving an empty AudioPlayer behind.
CMObject *ClonePlayer(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  MovenaGL::MGLAudioPlayerInterface *clone = player->ClonePlayer();
  if (clone == nullptr) return nullptr;
  CMObject *made = ctx->NewObjectByClassName(L"AudioPlayer");
  // The new value may be a reference to the object, so it is dereferenced before the cast; the
  // caller still gets made itself.
  auto *wrapper = made != nullptr && made->Dereference() != nullptr ? BSLCast<CMNativeObject>(made->Dereference())
                                                                      : nullptr;
  // Without a wrapper nobody would own the copy, so it is deleted here. made goes back as it is,
  // null or not.
  if (wrapper == nullptr) {
    delete clone;
    return made;
  }
  AttachOwnedObject(wrapper, clone);
  return made;
}

// Closes the engine player only. The wrapper keeps its player and the files Create made it hold,
// so later calls still find a player through PlayerThis.
CMObject *Close(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  return player != nullptr ? Succeeded(ctx, player->Close()) : nullptr;
}

// The cast hands the flags on bit for bit, so -1 reaches the engine with all 64 bits set.
CMObject *Play(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  return Succeeded(ctx, player->Play(static_cast<uint64_t>(CMNativeArguments(arguments, count).GetInteger(0, 0))));
}

CMObject *Stop(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  return player != nullptr ? Succeeded(ctx, player->Stop()) : nullptr;
}

// The fallbacks repeat the defaults of the declared signature: setLoop(false) reaches the engine
// as (false, -1, -1).
CMObject *SetLoop(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Succeeded(ctx, player->SetLoop(args.GetBoolean(0, true), args.GetInteger(1, -1), args.GetInteger(2, -1)));
}

CMObject *Pause(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  return player != nullptr ? Succeeded(ctx, player->Pause()) : nullptr;
}

CMObject *Restart(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  return player != nullptr ? Succeeded(ctx, player->Restart()) : nullptr;
}

// The script's array is the output: the engine fills a temporary buffer, and StoreVolumes copies
// that into the array. True means that the array and the channel count were accepted; it says
// nothing about the engine's own answer.
CMObject *GetVolume(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMArray *array = ArrayArgument(args, 0);
  uint32_t n = 0;
  if (array == nullptr || !ChannelCount(args, 1, n)) return ctx->NewBoolean(false);
  // Starting at 0.0 gives a defined value to a channel the engine does not write. With n = 0 the
  // engine gets a null pointer and a count of 0, and the array is left alone.
  std::vector<float> volumes(n, 0.0f);
  player->GetVolume(n != 0 ? volumes.data() : nullptr, n);
  if (n != 0) StoreVolumes(ctx, array, volumes.data(), n);
  return ctx->NewBoolean(true);
}

CMObject *SetVolume(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMArray *array = ArrayArgument(args, 0);
  uint32_t n = 0;
  if (array == nullptr || !ChannelCount(args, 1, n)) return ctx->NewBoolean(false);
  // The engine is given n along with the pointer, so ReadVolumes has to deliver at least n floats.
  const std::vector<float> volumes = ReadVolumes(ctx, array, n);
  player->SetVolume(n != 0 ? volumes.data() : nullptr, n);
  return ctx->NewBoolean(true);
}

CMObject *IsPlaying(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  return player != nullptr ? ctx->NewBoolean(player->IsPlaying()) : nullptr;
}

CMObject *IsPaused(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  return player != nullptr ? ctx->NewBoolean(player->IsPaused()) : nullptr;
}

CMObject *GetSampleFrequency(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  return player != nullptr ? ctx->NewInteger(player->GetSampleFrequency(), 5) : nullptr;
}

CMObject *GetTotalLength(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  return player != nullptr ? ctx->NewInteger(player->GetTotalLength(), 7) : nullptr;
}

CMObject *GetPosition(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  return player != nullptr ? ctx->NewInteger(player->GetPosition(), 7) : nullptr;
}

// A missing position counts as 0. No range check happens here, and the script gets no result that
// would tell it where the player ended up.
CMObject *SeekPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player != nullptr) player->SeekPosition(CMNativeArguments(arguments, count).GetInteger(0, 0));
  return nullptr;
}

// Takes the array and channel count as SetVolume does, but is declared without a result, so
// unusable arguments end it with null instead of false and no fade starts.
CMObject *BeginFadeVolume(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMArray *array = ArrayArgument(args, 0);
  uint32_t n = 0;
  if (array == nullptr || !ChannelCount(args, 1, n)) return nullptr;
  const std::vector<float> volumes = ReadVolumes(ctx, array, n);
  // A negative duration is no time at all, not one of some fifty days.
  const int64_t duration = args.GetInteger(2, 0);
  // Both ends are clamped in 64 bits before narrowing. 1500 stays 1500 and -5 becomes 0, while
  // 5000000000 becomes 4294967295; a bare cast would turn it into 705032704.
  const uint32_t ms = duration <= 0 ? 0 : static_cast<uint32_t>(duration > UINT32_MAX ? UINT32_MAX : duration);
  player->BeginFadeVolume(n != 0 ? volumes.data() : nullptr, n, ms);
  return nullptr;
}

CMObject *IsVolumeFading(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  return player != nullptr ? ctx->NewBoolean(player->IsVolumeFading()) : nullptr;
}

// Reaches the engine only while a fade is running, unlike FlushFadeVolume, which is passed on in
// either case.
CMObject *CancelFadeVolume(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player != nullptr && player->IsVolumeFading()) player->CancelFadeVolume();
  return nullptr;
}

CMObject *FlushFadeVolume(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player != nullptr) player->FlushFadeVolume();
  return nullptr;
}

CMObject *GetVolumeLineMask(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  return player != nullptr ? ctx->NewInteger(static_cast<int64_t>(player->GetVolumeLineMask()), 7) : nullptr;
}

CMObject *SetVolumeLineMask(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  const auto mask = static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0, 0));
  // One bit per line, cut to the low 32 bits. The two master bits are put back whatever the script
  // asked for: 0 becomes 3, and 16, the bit of lineMusic, becomes 19.
  player->SetVolumeLineMask(mask | kMasterLines);
  return nullptr;
}

// The line number modulo 32, as the engine takes it; a negative number wraps the same way.
uint32_t LineArgument(const CMNativeArguments &args) {
  // The cast must come before the remainder: signed -1 % 32 is -1, whereas the unsigned value
  // gives 31. Since 32 divides 2 to the 64th, negatives wrap evenly; 33 gives 1.
  return static_cast<uint32_t>(static_cast<uint64_t>(args.GetInteger(0, 0)) % 32);
}

CMObject *SetVolumeLine(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player != nullptr) player->SetVolumeLine(LineArgument(CMNativeArguments(arguments, count)));
  return nullptr;
}

CMObject *ResetVolumeLine(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLAudioPlayer *player = PlayerThis(ctx, self);
  if (player != nullptr) player->ResetVolumeLine(LineArgument(CMNativeArguments(arguments, count)));
  return nullptr;
}

CMObject *SetLineVolume(CMContext *, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const CMNativeArguments args(arguments, count);
  const int64_t line = args.GetInteger(0, 0);
  if (line >= 0 && line < MGLAudioPlayer::lineCount) {
    MGLAudioPlayer::SetLineVolume(static_cast<uint32_t>(line), static_cast<float>(args.GetNumber(1, 0.0)));
  }
  return nullptr;
}

CMObject *GetLineVolume(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  const int64_t line = CMNativeArguments(arguments, count).GetInteger(0, 0);
  const bool inside = line >= 0 && line < MGLAudioPlayer::lineCount;
  // A line out of range reads as 1.0, so the script gets a number and the engine is never asked
  // about it.
  return ctx->NewNumber(inside ? MGLAudioPlayer::GetLineVolume(static_cast<uint32_t>(line)) : 1.0);
}

}  // namespace audio_player_members

// Ties each script signature to its native. Defaults stand in two places, in the signature and as
// the fallback in the native's argument read, and must be changed together. A null return type
// marks the members whose natives return null.
void CMAudioPlayerClass::DeclareMembers(CMContext *ctx) {
  namespace m = audio_player_members;
  // Instances start from this template with no engine object; Construct or ClonePlayer supplies
  // it.
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  DeclareIntegerConstants(declare, m::kConstants);
  declare.Constructor(L"", &m::Construct);
  declare.Method(L"open", L"boolean", L"String path, long nFlags = 0", &m::Open);
  declare.Method(L"create", L"boolean", L"RandomAccessFile file, long nFlags = 0", &m::Create);
  declare.Method(L"clonePlayer", L"AudioPlayer", L"", &m::ClonePlayer);
  declare.Method(L"close", L"boolean", L"", &m::Close);
  declare.Method(L"play", L"boolean", L"long nFlags = 0", &m::Play);
  declare.Method(L"stop", L"boolean", L"", &m::Stop);
  declare.Method(L"setLoop", L"boolean", L"boolean flagLoop = true, long nStart = -1, long nEnd = -1", &m::SetLoop);
  declare.Method(L"pause", L"boolean", L"", &m::Pause);
  declare.Method(L"restart", L"boolean", L"", &m::Restart);
  declare.Method(L"getVolume", L"boolean", L"float[] pVolumes, int nChannels", &m::GetVolume);
  declare.Method(L"setVolume", L"boolean", L"float[] pVolumes, int nChannels", &m::SetVolume);
  declare.Method(L"isPlaying", L"boolean", L"", &m::IsPlaying);
  declare.Method(L"isPaused", L"boolean", L"", &m::IsPaused);
  declare.Method(L"getSampleFrequency", L"int", L"", &m::GetSampleFrequency);
  declare.Method(L"getTotalLength", L"long", L"", &m::GetTotalLength);
  declare.Method(L"getPosition", L"long", L"", &m::GetPosition);
  declare.Method(L"seekPosition", nullptr, L"long nPos", &m::SeekPosition);
  declare.Method(L"beginFadeVolume", nullptr, L"float[] pVolumes, int nChannels, int msecDuration",
                 &m::BeginFadeVolume);
  declare.Method(L"isVolumeFading", L"boolean", L"", &m::IsVolumeFading, kNativeConst);
  declare.Method(L"cancelFadeVolume", nullptr, L"", &m::CancelFadeVolume);
  declare.Method(L"flushFadeVolume", nullptr, L"", &m::FlushFadeVolume);
  declare.Method(L"getVolumeLineMask", L"long", L"", &m::GetVolumeLineMask, kNativeConst);
  declare.Method(L"setVolumeLineMask", nullptr, L"long maskLines", &m::SetVolumeLineMask);
  declare.Method(L"setVolumeLine", nullptr, L"int iLine", &m::SetVolumeLine);
  declare.Method(L"resetVolumeLine", nullptr, L"int iLine", &m::ResetVolumeLine);
  // The last two are declared as functions, not methods, which is why their natives ignore self.
  declare.Function(L"setLineVolume", nullptr, L"int iLine, double volume", &m::SetLineVolume);
  declare.Function(L"getLineVolume", L"double", L"int iLine", &m::GetLineVolume);
}

// Accepts an engine object for this class only if it is an MGLAudioPlayer; null is refused. The
// copy ClonePlayer attaches is typed merely as the player interface, so it too has to be an
// MGLAudioPlayer underneath to pass.
bool CMAudioPlayerClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLAudioPlayer>(object) != nullptr;
}

}  // namespace Calmeth
