// `MovieSprite`'s class object and methods: each forwards to the movie sprite or its player; a
// sprite without a movie answers false, 0 or nothing.
#include "bindings/calmeth/ui/cm_movie_sprite_class.h"

#include <vector>

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/cm_member_value.h"
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/movie/mgl_media_player.h"
#include "common/movenaglx/sprite/movie/mglx_sprite_movie.h"

namespace Calmeth {

// Scripts control a movie through native functions that share one shape: resolve the engine sprite
// behind `self`, convert the arguments, call the sprite or the player it owns, and box the
// outcome. DeclareMembers ties each function to its script name and signature, so a change to a
// function's arguments has to be made in both places. Engine calls that report a status use 0 for
// success, which is why their results are compared with 0 to become booleans. A failed resolve
// ends a method with nullptr before any engine call. The player is looked up afresh in each call
// and not kept between calls.
BSL_IMPLEMENT_RUNTIME_CLASS(CMMovieSpriteClass, "Calmeth::CMMovieSpriteClass", CMSpriteDerivedClass)

namespace movie_members {

using MovenaGL::MGLSpriteMovie;

// More channels than any player mixes: a larger count is the script's mistake, not a size to
// allocate.
constexpr int64_t kMaxChannels = 256;

// Passed to CMHeldThis as the resolver in the methods below. The result can be null, so each
// caller tests it before touching the sprite.
MGLSpriteMovie *This(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLSpriteMovie>(ctx, self, CMThisForm::kPlain, L"MovieSprite", nullptr);
}

// Needs a non-null sprite. HasMovie is asked first, so GetPlayer is called only while a movie is
// there; callers treat null as "no player" and choose their own answer for it.
MovenaGL::MGLAudioPlayerInterface *PlayerOf(MGLSpriteMovie *movie) {
  return movie->HasMovie() ? movie->GetPlayer() : nullptr;
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"MovieSprite");
  // The sprite is created only once a wrapper is there to take it, so a failed resolve allocates
  // nothing. Ownership passes to the wrapper, and nothing here deletes the sprite.
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new MGLSpriteMovie());
  return nullptr;
}

CMObject *OpenMovieFile(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  // Without a text the path is none: the open movie is still closed first, and the open fails.
  SSystem::SString path;
  const bool named = CMNativeArguments(arguments, count).GetText(0, path);
  return ctx->NewBoolean(movie->OpenMovieFile(named ? path.GetWideCharArray() : nullptr) == 0);
}

CMObject *CloseMovieFile(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  // The sprite is asked directly, without a player check, so the answer with no movie open is
  // whatever status the engine gives for that close.
  return movie != nullptr ? ctx->NewBoolean(movie->CloseMovieFile() == 0) : nullptr;
}

CMObject *PlayMovie(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  // Checked before the flags are read: without a player the sprite's PlayMovie isn't called and
  // the script gets false.
  if (PlayerOf(movie) == nullptr) return ctx->NewBoolean(false);
  // The flags are reinterpreted as unsigned 64-bit, so a script value of -1 arrives with all bits
  // set.
  return ctx->NewBoolean(movie->PlayMovie(static_cast<uint64_t>(CMNativeArguments(arguments, count).GetInteger(0))) ==
                         0);
}

CMObject *StopMovie(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  auto *player = PlayerOf(movie);
  // Stop goes to the player itself, while play and restart go through the sprite. The && keeps a
  // null player from being called and turns that case into false.
  return ctx->NewBoolean(player != nullptr && player->Stop() == 0);
}

CMObject *SetMovieLoop(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  if (PlayerOf(movie) == nullptr) return ctx->NewBoolean(false);
  const CMNativeArguments args(arguments, count);
  // With no arguments at all, looping is switched on. Once any argument is passed, the first one
  // decides, and it counts as false if it isn't present: count 0 gives true, count 1 with false
  // gives false.
  const bool loop = count == 0 || (args.IsPresent(0) && args.GetBoolean(0));
  // The -1 fallbacks for start and end repeat the defaults in the declared signature; change both
  // together. A call with only `true` and 100 passes start 100 and end -1.
  movie->SetMovieLoop(loop, args.GetInteger(1, -1), args.GetInteger(2, -1));
  // SetMovieLoop's outcome isn't consulted, so true means only that a player was there to receive
  // the setting.
  return ctx->NewBoolean(true);
}

CMObject *PauseMovie(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  auto *player = PlayerOf(movie);
  return ctx->NewBoolean(player != nullptr && player->Pause() == 0);
}

CMObject *RestartMovie(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  if (PlayerOf(movie) == nullptr) return ctx->NewBoolean(false);
  return ctx->NewBoolean(movie->RestartMovie() == 0);
}

// The channel count of a volume call: 0 when absent; a negative or huge count is refused
// before anything is allocated.
bool Channels(const CMNativeArguments &args, int64_t &n) {
  n = args.GetInteger(1);
  // The test runs on the full 64-bit value, before callers narrow it to 32 bits: 4294967298 is
  // refused here, whereas narrowed first it would pass as 2. Both 0 and 256 are accepted, 257
  // isn't.
  return n >= 0 && n <= kMaxChannels;
}

CMObject *GetVolume(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMObject *array = args.GetObject(0);
  int64_t n = 0;
  // A missing array, a refused count and a missing player all give the same false, and the
  // script's array is left untouched.
  if (array == nullptr || !Channels(args, n)) return ctx->NewBoolean(false);
  auto *player = PlayerOf(movie);
  if (player == nullptr) return ctx->NewBoolean(false);
  // Zero-filled, so a channel the player doesn't write is reported as 0.0.
  std::vector<float> volumes(static_cast<size_t>(n), 0.0f);
  // For a count of 0 the player gets an explicit null, since data() of an empty vector need not be
  // null.
  const int32_t code = player->GetVolume(n > 0 ? volumes.data() : nullptr, static_cast<uint32_t>(n));
  // Elements are stored only on success; after a failure the script's array keeps its earlier
  // contents.
  if (code == 0) {
    for (int64_t i = 0; i < n; ++i) {
      StoreResultElement(ctx, array, static_cast<int32_t>(i), ctx->NewNumber(volumes[static_cast<size_t>(i)]));
    }
  }
  return ctx->NewBoolean(code == 0);
}

CMObject *SetVolume(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMObject *array = args.GetObject(0);
  int64_t n = 0;
  if (array == nullptr || !Channels(args, n)) return ctx->NewBoolean(false);
  std::vector<float> volumes(static_cast<size_t>(n), 0.0f);
  // Gathers exactly n values, whatever the array holds. With n = 2, a first element of 0.5 and no
  // number in the second, the player receives 0.5 and 0.0.
  for (int64_t i = 0; i < n; ++i) {
    CMObject *element = array->GetElement(ctx, static_cast<int32_t>(i));
    double value = 0.0;
    CMObject *at = element != nullptr ? element->Dereference() : nullptr;
    // GetNumber's success decides, not the variable: a missing or non-numeric element is silence,
    // not an error that stops the call.
    if (at == nullptr || !at->GetNumber(value)) value = 0.0;
    volumes[static_cast<size_t>(i)] = static_cast<float>(value);
    // Released only after the number has been read, because `at` was reached through this element.
    // The dereferenced object gets no release of its own.
    ctx->ReleaseObject(element);
  }
  auto *player = PlayerOf(movie);
  // Status 1 stands in for a missing player, so the comparison below yields false without a
  // separate branch.
  const int32_t code =
      player != nullptr ? player->SetVolume(n > 0 ? volumes.data() : nullptr, static_cast<uint32_t>(n)) : 1;
  return ctx->NewBoolean(code == 0);
}

// Answers nothing, as it always has, although declared boolean.
CMObject *SetVolumeLine(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  auto *player = PlayerOf(movie);
  // The volume line is set through MGLAudioPlayer, not the general player interface, so a player
  // that doesn't cast to it is skipped silently.
  auto *audio = player != nullptr ? BSLCast<MovenaGL::MGLAudioPlayer>(player) : nullptr;
  // The cast to unsigned comes before the remainder, which keeps the line within 0 to 31 even for
  // negative input: 33 becomes 1, and -1 becomes 4294967295, then 31.
  if (audio != nullptr) audio->SetVolumeLine(static_cast<uint32_t>(CMNativeArguments(arguments, count).GetInteger(0)) % 32);
  return nullptr;
}

CMObject *IsMoviePlaying(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  auto *player = PlayerOf(movie);
  return ctx->NewBoolean(player != nullptr && player->IsPlaying());
}

CMObject *IsMoviePaused(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  auto *player = PlayerOf(movie);
  return ctx->NewBoolean(player != nullptr && player->IsPaused());
}

CMObject *GetMovieFrequency(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  auto *player = PlayerOf(movie);
  // A missing player gives 0, which a script can't tell apart from a player that reports 0. Length
  // and position below behave the same way.
  return ctx->NewInteger(player != nullptr ? player->GetSampleFrequency() : 0, 7);
}

CMObject *GetMovieLength(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  auto *player = PlayerOf(movie);
  return ctx->NewInteger(player != nullptr ? player->GetTotalLength() : 0, 7);
}

CMObject *GetMoviePosition(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  auto *player = PlayerOf(movie);
  return ctx->NewInteger(player != nullptr ? player->GetPosition() : 0, 7);
}

CMObject *SeekMovie(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  // Whatever the player reports about the seek is dropped, so a script has to read the position
  // back to learn where it ended up.
  if (auto *player = PlayerOf(movie)) player->SeekPosition(CMNativeArguments(arguments, count).GetInteger(0));
  return nullptr;
}

CMObject *GetMovieSize(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return nullptr;
  // Preset to 0, so a size the sprite doesn't fill in comes out as 0 by 0.
  int32_t width = 0, height = 0;
  movie->GetMovieSize(&width, &height);
  CMObject *size = ctx->NewObjectByTypeName(L"Size");
  // If the `Size` object can't be created, the script gets nothing and no members are assigned.
  if (size == nullptr) return nullptr;
  AssignMember(ctx, size, L"w", ctx->NewInteger(width, 7));
  AssignMember(ctx, size, L"h", ctx->NewInteger(height, 7));
  return size;
}

CMObject *HasEndedOfDuration(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  MGLSpriteMovie *movie = held.Get();
  return movie != nullptr ? ctx->NewBoolean(movie->HasEndedOfDuration()) : nullptr;
}

CMObject *ResetEndOfDuration(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteMovie> held(&This, ctx, self);
  if (MGLSpriteMovie *movie = held.Get()) movie->ResetEndOfDuration();
  return nullptr;
}

}  // namespace movie_members

// The strings are the script-facing signatures, and argument positions in them match the indexes
// the functions read. A nullptr return type marks methods that answer nothing.
void CMMovieSpriteClass::DeclareMembers(CMContext *ctx) {
  namespace m = movie_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  declare.IntegerConstant(L"playDrawDirect", 1);
  declare.Constructor(L"", &m::Construct);
  declare.Method(L"openMovieFile", L"boolean", L"String path", &m::OpenMovieFile);
  declare.Method(L"closeMovieFile", L"boolean", L"", &m::CloseMovieFile);
  declare.Method(L"playMovie", L"boolean", L"long nFlags = 0", &m::PlayMovie);
  declare.Method(L"stopMovie", L"boolean", L"", &m::StopMovie);
  declare.Method(L"setMovieLoop", L"boolean", L"boolean flagLoop = true, long nStart = -1, long nEnd = -1",
                 &m::SetMovieLoop);
  declare.Method(L"pauseMovie", L"boolean", L"", &m::PauseMovie);
  declare.Method(L"restartMovie", L"boolean", L"", &m::RestartMovie);
  declare.Method(L"getVolume", L"boolean", L"float[] pVolumes, int nChannels", &m::GetVolume, kNativeConst);
  declare.Method(L"setVolume", L"boolean", L"float[] pVolumes, int nChannels", &m::SetVolume);
  declare.Method(L"setVolumeLine", L"boolean", L"int iLine", &m::SetVolumeLine);
  declare.Method(L"isMoviePlaying", L"boolean", L"", &m::IsMoviePlaying, kNativeConst);
  declare.Method(L"isMoviePaused", L"boolean", L"", &m::IsMoviePaused, kNativeConst);
  declare.Method(L"getMovieFrequency", L"int", L"", &m::GetMovieFrequency, kNativeConst);
  declare.Method(L"getMovieLength", L"long", L"", &m::GetMovieLength, kNativeConst);
  declare.Method(L"getMoviePosition", L"long", L"", &m::GetMoviePosition, kNativeConst);
  declare.Method(L"seekMovie", nullptr, L"long nPos", &m::SeekMovie);
  declare.Method(L"getMovieSize", L"Size", L"", &m::GetMovieSize, kNativeConst);
  declare.Method(L"hasEndedOfDuration", L"boolean", L"", &m::HasEndedOfDuration, kNativeConst);
  declare.Method(L"resetEndOfDuration", nullptr, L"", &m::ResetEndOfDuration, kNativeConst);
}

bool CMMovieSpriteClass::CastNativeObject(BSLObject *object) {
  // Null is rejected before the cast; any other object is accepted only if it casts to the movie
  // sprite.
  return object != nullptr && BSLCast<MovenaGL::MGLSpriteMovie>(object) != nullptr;
}

}  // namespace Calmeth
