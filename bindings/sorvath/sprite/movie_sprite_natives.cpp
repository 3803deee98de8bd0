// RuxalTez4.MovieSprite: a sprite that shows a movie through the engine's media player, its
// playback, loop, volume and position.
#include <algorithm>
#include <cstring>
#include <memory>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/models/staged_engine_file.h"
#include "bindings/sorvath/sprite/held_sprite_this.h"
#include "common/movenagl/movie/mgl_media_player.h"
#include "common/movenaglx/sprite/movie/mglx_sprite_movie.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLMediaPlayer;
using MovenaGL::MGLSpriteMovie;

// The player of an open movie, or null.
MGLMediaPlayer *PlayerOf(MGLSpriteMovie &movie) { return movie.HasMovie() ? movie.GetPlayer() : nullptr; }

// Runs a player operation whose status is 0 on success and gives the script true for success. Any
// other status, or no open movie, gives false; with no sprite behind `this` no result is set at
// all.
template <int32_t (MovenaGL::MGLAudioPlayerInterface::*Operation)()>
void PlayerStatus(LContext &context) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  MGLMediaPlayer *player = PlayerOf(*movie);
  // The null test must come first: it keeps the operation from being called without a player.
  context.SetResultBoolean(player != nullptr && (player->*Operation)() == 0);
}

// Counterpart of PlayerStatus for questions that already answer with a bool. It is separate
// because the answer is passed on as it is, where a status has to be compared with 0.
template <bool (MovenaGL::MGLAudioPlayerInterface::*Query)()>
void PlayerQuery(LContext &context) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  MGLMediaPlayer *player = PlayerOf(*movie);
  context.SetResultBoolean(player != nullptr && (player->*Query)());
}

// The float volumes the script's memory really holds from the pointer on, at most count:
// the player reads or writes no further.
float *Volumes(LNativeArgs &args, uint32_t &count) {
  // A second reader, set to the argument after `this`, looks at the pointer object without moving
  // args on. NeedPointer below then takes the same argument, but yields only the address, from
  // which the size of the memory behind it cannot be told.
  LArgumentReader peek(args.Context(), 1);
  LObjPtr object = peek.NextObject();
  // Asks for the 4 bytes of one float. On null the callers return at once, without a result and
  // without using count.
  float *at = static_cast<float *>(args.NeedPointer(4));
  if (at == nullptr) return nullptr;
  const int64_t wanted = args.NextInt64();
  // Null for an argument that is no LPointerObj; the cast also accepts a null object.
  auto *pointer = dynamic_cast<LPointerObj *>(object.Get());
  const LPointerWindow *window = pointer != nullptr ? &pointer->Window() : nullptr;
  const uint64_t upper = window != nullptr ? static_cast<uint64_t>(window->m_iUpper) : 0;
  // Whole floats between the window's position and its upper end: position 8 and upper 20 leave 12
  // bytes, so 3 floats, and a remainder under 4 bytes is dropped. Without a window only the one
  // float asked of NeedPointer is counted on.
  const uint64_t room = window != nullptr && window->m_iPos <= upper ? (upper - window->m_iPos) / 4 : 1;
  // The smallest of request, room and the 32-bit limit wins: 8 wanted with room for 3 gives 3. A
  // negative request becomes 0 before the cast to unsigned, which would otherwise make it huge,
  // and the UINT32_MAX bound keeps the narrowing from wrapping.
  count = static_cast<uint32_t>(std::min<uint64_t>({wanted < 0 ? 0 : static_cast<uint64_t>(wanted), room, UINT32_MAX}));
  return at;
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_MovieSprite_init) {
  LNativeArgs args(context);
  // The sprite starts without a movie file; openMovieFile supplies one later.
  args.Construct<MGLSpriteMovie>(new MGLSpriteMovie());
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_openMovieFile) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  const LString path = args.Reader().NextString();
  // The script's path opens through the hosting's confined opening (the URL roots, plain files
  // only inside the host's roots), never through the player's own file access.
  std::unique_ptr<SSorvathFile> file = OpenEngineFileForReading(path.c_str());
  // A path that cannot be opened also closes the movie opened before, so after this false result
  // the old movie does not go on playing.
  if (file == nullptr) {
    movie->CloseMovieFile();
    context.SetResultBoolean(false);
    return;
  }
  // release gives up ownership, so from here on freeing the file is up to the movie, whatever the
  // status. The path goes along as text only, since the stream is already open. Status 0 becomes
  // true.
  context.SetResultBoolean(movie->OpenMovieStream(file.release(), reinterpret_cast<const wchar_t *>(path.c_str())) == 0);
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_closeMovieFile) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  // Asks the sprite directly, with no PlayerOf test, so the result is the status of the close
  // itself even when no movie is open.
  if (MGLSpriteMovie *movie = held.Get()) context.SetResultBoolean(movie->CloseMovieFile() == 0);
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_playMovie) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  // The cast keeps all 64 bits, so a flag in the top bit, which the script sees as a negative
  // number, arrives intact.
  const auto flags = static_cast<uint64_t>(args.NextInt64());
  // PlayerOf serves only as the test for an open movie; playing goes through the sprite, not
  // straight to the player. Without a movie PlayMovie is not called and the script gets false.
  context.SetResultBoolean(PlayerOf(*movie) != nullptr && movie->PlayMovie(flags) == 0);
}

// Stop, like Pause below, goes to the player itself, whereas play, restart and loop go through the
// sprite.
SORVATH_NATIVE(RuxalTez4_MovieSprite_stopMovie) { PlayerStatus<&MovenaGL::MGLAudioPlayerInterface::Stop>(context); }

SORVATH_NATIVE(RuxalTez4_MovieSprite_setMovieLoop) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  // The three reads must stay in the order of the script's parameters, since each one moves the
  // argument position on.
  const bool loop = args.NextBoolean();
  const int64_t start = args.NextInt64();
  const int64_t end = args.NextInt64();
  // A loop can be set only while a movie is open; before that the call changes nothing and returns
  // false.
  context.SetResultBoolean(PlayerOf(*movie) != nullptr && movie->SetMovieLoop(loop, start, end) == 0);
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_isMovieLoop) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  // Both pointers are optional: a null one is skipped below, unlike the volume pointer, which is
  // required. Each must offer 8 bytes for an int64.
  void *start = args.NextPointer(uint64_t{8});
  void *end = args.NextPointer(uint64_t{8});
  const int64_t loopStart = movie->GetLoopStart();
  const int64_t loopEnd = movie->GetLoopEnd();
  // Copied from locals with memcpy, so the script's memory needs no particular alignment. If both
  // pointers name the same place, the loop end is what remains there.
  if (start != nullptr) std::memcpy(start, &loopStart, 8);
  if (end != nullptr) std::memcpy(end, &loopEnd, 8);
  // Set whether or not the script passed pointers, and read from the sprite, so no player is
  // needed.
  context.SetResultBoolean(movie->IsMovieLoop());
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_pauseMovie) { PlayerStatus<&MovenaGL::MGLAudioPlayerInterface::Pause>(context); }

SORVATH_NATIVE(RuxalTez4_MovieSprite_restartMovie) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  // Like playMovie, tests for an open movie first and then lets the sprite do the work; false
  // means no movie or a failed restart.
  context.SetResultBoolean(PlayerOf(*movie) != nullptr && movie->RestartMovie() == 0);
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_getVolume) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  uint32_t count = 0;
  // Reads both the pointer and the count argument. It comes before the player lookup, so a null
  // pointer is handled the same way with or without an open movie.
  float *volumes = Volumes(args, count);
  if (volumes == nullptr) return;
  MGLMediaPlayer *player = PlayerOf(*movie);
  // The player writes straight into script memory, which is why the count must be the limited one
  // from Volumes and not the script's own number. Without a player the memory stays as it was.
  context.SetResultBoolean(player != nullptr && player->GetVolume(volumes, count) == 0);
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_setVolume) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  uint32_t count = 0;
  // The same limit applies as in getVolume, here so that the player does not read beyond the
  // script's memory.
  const float *volumes = Volumes(args, count);
  if (volumes == nullptr) return;
  MGLMediaPlayer *player = PlayerOf(*movie);
  context.SetResultBoolean(player != nullptr && player->SetVolume(volumes, count) == 0);
}

// Without an open movie both this and isMoviePaused answer false, so a false from one does not
// imply a true from the other.
SORVATH_NATIVE(RuxalTez4_MovieSprite_isMoviePlaying) { PlayerQuery<&MovenaGL::MGLAudioPlayerInterface::IsPlaying>(context); }
SORVATH_NATIVE(RuxalTez4_MovieSprite_isMoviePaused) { PlayerQuery<&MovenaGL::MGLAudioPlayerInterface::IsPaused>(context); }

SORVATH_NATIVE(RuxalTez4_MovieSprite_getMovieFrequency) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  MGLMediaPlayer *player = PlayerOf(*movie);
  // 0 stands for no open movie, since there is no player to ask.
  context.SetResultInteger(player != nullptr ? static_cast<int64_t>(player->GetSampleFrequency()) : 0);
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_getMovieLength) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  MGLMediaPlayer *player = PlayerOf(*movie);
  // Passed on in the player's own unit; 0 when no movie is open.
  context.SetResultInteger(player != nullptr ? player->GetTotalLength() : 0);
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_getMoviePosition) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  MGLMediaPlayer *player = PlayerOf(*movie);
  // 0 can mean the very start as well as no open movie, so a script that must tell them apart
  // needs another query.
  context.SetResultInteger(player != nullptr ? player->GetPosition() : 0);
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_seekMovie) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  const int64_t position = args.NextInt64();
  // Sets no result: without an open movie the seek is dropped silently, and what SeekPosition
  // reports is not passed on either.
  if (MGLMediaPlayer *player = PlayerOf(*movie)) player->SeekPosition(position);
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_getMovieSize) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  MGLSpriteMovie *movie = held.Get();
  if (movie == nullptr) return;
  // Zeroed so that the script gets 0, 0 if the sprite fills in nothing. The two values return as
  // one 8-byte block in the order the sprite is given them.
  int32_t size[2] = {0, 0};
  movie->GetMovieSize(&size[0], &size[1]);
  ReturnCopy(context, size, sizeof(size));
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_hasEndedOfDuration) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  // The sprite is asked, not the player, so the question can be put without an open movie.
  if (MGLSpriteMovie *movie = held.Get()) context.SetResultBoolean(movie->HasEndedOfDuration());
}

SORVATH_NATIVE(RuxalTez4_MovieSprite_resetEndOfDuration) {
  LNativeArgs args(context);
  HeldSpriteThis<MGLSpriteMovie> held(args);
  // Also goes to the sprite alone; it sets no result and does not touch the player from here.
  if (MGLSpriteMovie *movie = held.Get()) movie->ResetEndOfDuration();
}

namespace {

// A movie native becomes known to the VM through its row here, so a new one needs both its
// definition above and a row with the exact script name.
LNativeFuncEntry movieNatives[] = {
    {U"RuxalTez4_MovieSprite_<init>", &sorvath_func_RuxalTez4_MovieSprite_init, nullptr},
    {U"RuxalTez4_MovieSprite_openMovieFile", &sorvath_func_RuxalTez4_MovieSprite_openMovieFile, nullptr},
    {U"RuxalTez4_MovieSprite_closeMovieFile", &sorvath_func_RuxalTez4_MovieSprite_closeMovieFile, nullptr},
    {U"RuxalTez4_MovieSprite_playMovie", &sorvath_func_RuxalTez4_MovieSprite_playMovie, nullptr},
    {U"RuxalTez4_MovieSprite_stopMovie", &sorvath_func_RuxalTez4_MovieSprite_stopMovie, nullptr},
    {U"RuxalTez4_MovieSprite_setMovieLoop", &sorvath_func_RuxalTez4_MovieSprite_setMovieLoop, nullptr},
    {U"RuxalTez4_MovieSprite_isMovieLoop", &sorvath_func_RuxalTez4_MovieSprite_isMovieLoop, nullptr},
    {U"RuxalTez4_MovieSprite_pauseMovie", &sorvath_func_RuxalTez4_MovieSprite_pauseMovie, nullptr},
    {U"RuxalTez4_MovieSprite_restartMovie", &sorvath_func_RuxalTez4_MovieSprite_restartMovie, nullptr},
    {U"RuxalTez4_MovieSprite_getVolume", &sorvath_func_RuxalTez4_MovieSprite_getVolume, nullptr},
    {U"RuxalTez4_MovieSprite_setVolume", &sorvath_func_RuxalTez4_MovieSprite_setVolume, nullptr},
    {U"RuxalTez4_MovieSprite_isMoviePlaying", &sorvath_func_RuxalTez4_MovieSprite_isMoviePlaying, nullptr},
    {U"RuxalTez4_MovieSprite_isMoviePaused", &sorvath_func_RuxalTez4_MovieSprite_isMoviePaused, nullptr},
    {U"RuxalTez4_MovieSprite_getMovieFrequency", &sorvath_func_RuxalTez4_MovieSprite_getMovieFrequency, nullptr},
    {U"RuxalTez4_MovieSprite_getMovieLength", &sorvath_func_RuxalTez4_MovieSprite_getMovieLength, nullptr},
    {U"RuxalTez4_MovieSprite_getMoviePosition", &sorvath_func_RuxalTez4_MovieSprite_getMoviePosition, nullptr},
    {U"RuxalTez4_MovieSprite_seekMovie", &sorvath_func_RuxalTez4_MovieSprite_seekMovie, nullptr},
    {U"RuxalTez4_MovieSprite_getMovieSize", &sorvath_func_RuxalTez4_MovieSprite_getMovieSize, nullptr},
    {U"RuxalTez4_MovieSprite_hasEndedOfDuration", &sorvath_func_RuxalTez4_MovieSprite_hasEndedOfDuration, nullptr},
    {U"RuxalTez4_MovieSprite_resetEndOfDuration", &sorvath_func_RuxalTez4_MovieSprite_resetEndOfDuration, nullptr},
};

// Runs once during static initialization, after the table above it in the same source, so no
// explicit setup call is needed. The bool itself carries no information.
const bool movieRegistered = [] {
  for (LNativeFuncEntry &entry : movieNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
