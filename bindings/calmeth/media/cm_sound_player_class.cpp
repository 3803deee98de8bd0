/*
 * Binds the script class SoundPlayer to an engine sound player held by a native wrapper object.
 * Each method first resolves the engine player from the script value, then checks its arguments,
 * calls the engine and converts the outcome into a script value. Arguments that fail a check give
 * false, or 0 from write, without reaching the engine. A listener is stored twice, as a plain
 * pointer in the engine and as a held reference in the wrapper, and setListener keeps the two in
 * step.
 */
#include "bindings/calmeth/media/cm_sound_player_class.h"

#include <cstdint>
#include <vector>

#include "bindings/calmeth/media/cm_media_arguments.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/native/cm_native_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSoundPlayerClass, "Calmeth::CMSoundPlayerClass", CMGenericNativeObjectClass)

namespace sound_player_members {

using MovenaGL::MGLSoundPlayerInterface;

// Resolves to the interface rather than the concrete player, so the methods also work on the
// borrowed value that a stream event passes to a listener. Callers return null at once when this
// gives null.
MGLSoundPlayerInterface *PlayerThis(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLSoundPlayerInterface>(ctx, self, CMThisForm::kPlain, L"SoundPlayer", nullptr);
}

// The engine reports success as 0; every other code becomes false, so a script can't tell one
// failure from another.
CMObject *Succeeded(CMContext *ctx, int32_t result) { return ctx->NewBoolean(result == 0); }

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"SoundPlayer");
  if (wrapper == nullptr) return nullptr;
  // The wrapper owns this player, unlike the one built for a stream event, which only borrows its
  // output.
  AttachOwnedObject(wrapper, new MovenaGL::MGLSoundPlayer());
  return nullptr;
}

CMObject *Open(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  CMObject *format = CMNativeArguments(arguments, count).GetObject(0);
  // A null format is answered here, before any member is read from it.
  if (format == nullptr) return ctx->NewBoolean(false);
  return Succeeded(ctx, player->Open(ReadSoundFormat(ctx, format)));
}

CMObject *Close(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  return player != nullptr ? Succeeded(ctx, player->Close()) : nullptr;
}

// The bytes of (ptrSound, nBytes), or null when the pointer is unusable or the count leaves
// the bytes it reaches.
const uint8_t *SoundBytes(const CMNativeArguments &args, uint64_t &size) {
  uint64_t reach = 0;
  const uint8_t *bytes = PointerBytes(args, 0, reach);
  const int64_t n = args.GetInteger(1, 0);
  // The sign is tested before the cast, since -1 as unsigned would be a huge count. With 4096
  // bytes in reach, a count of 4096 passes and 5000 gives null. The size is written only on
  // success, so callers start it at 0.
  if (bytes == nullptr || n < 0 || static_cast<uint64_t>(n) > reach) return nullptr;
  size = static_cast<uint64_t>(n);
  return bytes;
}

CMObject *WriteStatic(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  uint64_t size = 0;
  const uint8_t *bytes = SoundBytes(CMNativeArguments(arguments, count), size);
  if (bytes == nullptr) return ctx->NewBoolean(false);
  return Succeeded(ctx, player->WriteStatic(bytes, size));
}

CMObject *PrepareStream(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  const int64_t n = CMNativeArguments(arguments, count).GetInteger(0, 0);
  // A negative size would turn into a huge unsigned one in the cast below.
  if (n < 0) return ctx->NewBoolean(false);
  return Succeeded(ctx, player->PrepareStream(static_cast<uint64_t>(n)));
}

CMObject *Write(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  uint64_t size = 0;
  const uint8_t *bytes = SoundBytes(CMNativeArguments(arguments, count), size);
  // The result is the number of bytes the engine took, not a success flag. An unusable pointer or
  // count gives 0, the same as an engine that took nothing.
  const uint64_t taken = bytes != nullptr ? player->Write(bytes, size) : 0;
  return ctx->NewInteger(static_cast<int64_t>(taken), 5);
}

CMObject *Play(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  const int64_t flags = CMNativeArguments(arguments, count).GetInteger(0, 0);
  // Cut to 32 bits, a far value could turn into a defined flag.
  if (flags < 0 || flags > UINT32_MAX) return ctx->NewBoolean(false);
  // The range check above makes this cast exact; without it 4294967297 would arrive as 1.
  return Succeeded(ctx, player->Play(static_cast<uint32_t>(flags)));
}

CMObject *Stop(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  return player != nullptr ? Succeeded(ctx, player->Stop()) : nullptr;
}

CMObject *Pause(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  return player != nullptr ? Succeeded(ctx, player->Pause()) : nullptr;
}

CMObject *Restart(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  return player != nullptr ? Succeeded(ctx, player->Restart()) : nullptr;
}

CMObject *GetVolume(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMArray *array = ArrayArgument(args, 0);
  uint32_t n = 0;
  // The count is settled before the buffer is sized from it; a missing array or a refused count
  // gives false with the script's array unchanged.
  if (array == nullptr || !ChannelCount(args, 1, n)) return ctx->NewBoolean(false);
  // The engine fills this buffer, not the script's array, so a failed call leaves the array as it
  // was.
  std::vector<float> volumes(n, 0.0f);
  // A count of 0 still reaches the engine, with a null pointer, and the engine decides the result.
  const int32_t result = player->GetVolume(n != 0 ? volumes.data() : nullptr, n);
  if (result == 0 && n != 0) StoreVolumes(ctx, array, volumes.data(), n);
  return Succeeded(ctx, result);
}

CMObject *SetVolume(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMArray *array = ArrayArgument(args, 0);
  uint32_t n = 0;
  if (array == nullptr || !ChannelCount(args, 1, n)) return ctx->NewBoolean(false);
  // The values are copied out of the script's array first, so the engine reads plain floats that
  // live until its call returns.
  const std::vector<float> volumes = ReadVolumes(ctx, array, n);
  return Succeeded(ctx, player->SetVolume(n != 0 ? volumes.data() : nullptr, n));
}

CMObject *IsPlaying(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  // Null here means that no player was resolved, which is distinct from false for a player that is
  // not playing.
  return player != nullptr ? ctx->NewBoolean(player->IsPlaying()) : nullptr;
}

CMObject *IsPaused(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  return player != nullptr ? ctx->NewBoolean(player->IsPaused()) : nullptr;
}

CMObject *GetPlayingPosition(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  return player != nullptr ? ctx->NewInteger(player->GetPlayingPosition(), 7) : nullptr;
}

CMObject *SeekPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  const int64_t position = CMNativeArguments(arguments, count).GetInteger(0, 0);
  // A negative position is refused, as the engine takes an unsigned one.
  if (position < 0) return ctx->NewBoolean(false);
  return Succeeded(ctx, player->SeekPosition(static_cast<uint64_t>(position)));
}

CMObject *SetListener(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  MGLSoundPlayerInterface *player = PlayerThis(ctx, self);
  if (player == nullptr) return nullptr;
  // The wrapper is needed besides the engine player because it holds the reference that keeps the
  // listener alive.
  auto *wrapper = BSLCast<CMNativeObject>(self);
  if (wrapper == nullptr) return nullptr;
  CMObject *value = CMNativeArguments(arguments, count).GetObject(0);
  // Null, or an object that is not a Listener, leaves this null, and the call then removes the
  // current listener.
  auto *listener = value != nullptr ? BSLCast<CMSoundPlayerClass::Listener>(value) : nullptr;
  // The value a stream event hands over borrows the output and ends with the event: it could
  // not keep a listener alive for the output, which would then call a freed one.
  if (listener != nullptr && BSLCast<MovenaGL::MGLSoundPlayer>(player) == nullptr) return nullptr;
  // Index of the listener held so far, or -1 for none. It is looked up before the new one is held,
  // as the search goes by type alone and could otherwise find the new one.
  int64_t previous = -1;
  for (uint32_t i = 0; i < wrapper->GetHeldCount(); ++i) {
    CMObject *held = wrapper->GetHeldObject(i);
    if (held != nullptr && BSLCast<CMSoundPlayerClass::Listener>(held) != nullptr) {
      previous = i;
      break;
    }
  }
  // The engine is switched over while the old listener is still held, so its plain pointer never
  // refers to a released object.
  player->SetListener(listener);
  // Held until the output is gone: the engine keeps only a plain pointer to it.
  if (listener != nullptr) wrapper->HoldObject(listener);
  // Comes last, once the engine no longer points to the old listener. The index was taken before
  // the new hold, so this relies on holding an object leaving earlier entries in place.
  if (previous >= 0) wrapper->RemoveHeldObjects(static_cast<uint32_t>(previous), 1);
  return nullptr;
}

}  // namespace sound_player_members

void CMSoundPlayerClass::DeclareMembers(CMContext *ctx) {
  namespace m = sound_player_members;
  // The template has no engine object; Construct attaches one to the new instance.
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.IntegerConstant(L"formatSoundLinearPCM", 0);
  declare.NestedClass(new FormatClass(ctx->GetCachedClass(kCachedClass), L"Format"));
  declare.NestedClass(new ListenerClass(ctx->GetCachedClass(kCachedClass), L"Listener"));
  declare.Constructor(L"", &m::Construct);
  declare.Method(L"open", L"boolean", L"SoundPlayer.Format fmt", &m::Open);
  declare.Method(L"close", L"boolean", L"", &m::Close);
  declare.Method(L"writeStatic", L"boolean", L"Uint8Pointer ptrSound, int nBytes", &m::WriteStatic);
  // The default in the parameter text lets a script call prepareStream without a size, and play
  // does the same for its flags.
  declare.Method(L"prepareStream", L"boolean", L"int nBytes = 0", &m::PrepareStream);
  declare.Method(L"write", L"int", L"Uint8Pointer ptrSound, int nBytes", &m::Write);
  declare.Method(L"play", L"boolean", L"long nFlags = 0", &m::Play);
  declare.Method(L"stop", L"boolean", L"", &m::Stop);
  declare.Method(L"pause", L"boolean", L"", &m::Pause);
  declare.Method(L"restart", L"boolean", L"", &m::Restart);
  // Marked const like the other queries, although it fills the array passed in: the player itself
  // is not changed.
  declare.Method(L"getVolume", L"boolean", L"float[] volumes, int nChannels", &m::GetVolume, kNativeConst);
  declare.Method(L"setVolume", L"boolean", L"float[] volumes, int nChannels", &m::SetVolume);
  declare.Method(L"isPlaying", L"boolean", L"", &m::IsPlaying, kNativeConst);
  declare.Method(L"isPaused", L"boolean", L"", &m::IsPaused, kNativeConst);
  declare.Method(L"getPlayingPosition", L"long", L"", &m::GetPlayingPosition, kNativeConst);
  declare.Method(L"seekPosition", L"boolean", L"long nPos", &m::SeekPosition);
  declare.Method(L"setListener", nullptr, L"SoundPlayer.Listener listener", &m::SetListener);
}

// Tests for the interface, in line with PlayerThis, so any engine object that implements it is
// accepted; null is refused.
bool CMSoundPlayerClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLSoundPlayerInterface>(object) != nullptr;
}

}  // namespace Calmeth
