// RuxalTez4.MovieSprite from whole programs: the answers of a sprite with no player, a file
// that does not open, volume pointers checked against their memory, and movie paths opened
// only inside the host's roots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sprite_run.h"
#include "common/movenagl/audio/mgl_audio_lock.h"
#include "system/file/file_confinement.h"
#include "tests/movenagl/movie/movie_test_support.h"

namespace sorvath_sprite_test {
namespace {

TEST(SorvathMovieSprite, WithoutAMovieEveryQueryAnswersTheEmptyCase) {
  const auto ran = RunSprites(
      "RuxalTez4.MovieSprite m = new RuxalTez4.MovieSprite();"
      "int* size = (int*) m.getMovieSize();"
      "Console.print(\"\" + m.isMoviePlaying() + m.getMovieLength() + m.getMovieFrequency() + size[0] + size[1]"
      "  + m.playMovie() + m.setMovieLoop(true, -1, -1) + m.closeMovieFile() + m.restartMovie() + m.stopMovie()"
      "  + m.pauseMovie() + m.isMoviePaused() + m.getMoviePosition() + \" \");"
      "long* s = new long[1]; s[0] = 5; Console.print(\"\" + m.isMovieLoop(s, null) + s[0] + \" \");"
      "Console.print(\"\" + m.openMovieFile(\"/no/such/movie.mpg\") + m.isMoviePlaying() + \" \");"
      // A count past the memory is cut to it; a pointer short of one float raises.
      "float* v = new float[2]; Console.print(\"\" + m.getVolume(v, 1000000) + m.setVolume(v, -3) + \" \");"
      "try { m.getVolume(new uint8[3], 1); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0000000100000 00 00 00 NullPointerException");
}

// The same valid movie inside the game root and beside it: only the one inside opens, by its
// own path; the outside copy, by a plain path or by a ".." out of the root, is refused.
TEST(SorvathMovieSprite, MoviePathsOpenOnlyInsideTheRoots) {
  audio_test::EnsureAudioLocks();
  MovenaGL::CreateAudioLock();
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("sorvath_movie_files_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "game");
  movie_test::MovieSpec spec;
  spec.width = 8;
  spec.height = -8;
  spec.frames = 3;
  spec.totalTime = 30;
  const movie_test::Bytes bytes = movie_test::MakeMovie(spec);
  ASSERT_FALSE(bytes.empty());
  for (const auto &at : {root / "game" / "clip.mxi", root / "clip.mxi"}) {
    std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  }
  SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath((root / "game").string())});
  const auto ran = RunSprites(
      "RuxalTez4.MovieSprite m = new RuxalTez4.MovieSprite();"
      "Console.print(\"\" + m.openMovieFile(\"" + (root / "game" / "clip.mxi").string() + "\") + \" \");"
      "int* size = (int*) m.getMovieSize(); Console.print(\"\" + size[0] + \"x\" + size[1] + \" \");"
      "Console.print(\"\" + m.openMovieFile(\"" + (root / "clip.mxi").string() + "\") + m.openMovieFile(\"" +
      (root / "game" / ".." / "clip.mxi").string() + "\") + m.isMoviePlaying() + m.playMovie());");
  SSystem::ClearConfinementRoots();
  std::filesystem::remove_all(root);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 8x8 0000");
}

// A real 16 x 16 movie of four 750 ms frames opens, plays, pauses and seeks; the player seeks
// to a frame number and answers positions in milliseconds.
TEST(SorvathMovieSprite, ARealMovieOpensPlaysPausesAndSeeks) {
  audio_test::EnsureAudioLocks();
  MovenaGL::CreateAudioLock();
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("sorvath_movie_play_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  std::filesystem::copy_file(RUXAL_SOURCE_DIR "/tests/fuzz/corpus/movie_input_stream/lossless.mxi", root / "film.mxi");
  SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(root.string())});
  const auto ran = RunSprites(
      "RuxalTez4.MovieSprite m = new RuxalTez4.MovieSprite();"
      "Console.print(\"\" + m.openMovieFile(\"" + (root / "film.mxi").string() + "\") + \" \");"
      "int* size = (int*) m.getMovieSize();"
      "Console.print(\"\" + size[0] + \"x\" + size[1] + \" \" + m.getMovieLength() + \" \" + m.getMovieFrequency() + \" \");"
      "Console.print(\"\" + m.playMovie() + m.isMoviePlaying() + m.pauseMovie() + m.isMoviePaused() + \" \");"
      "long* a = new long[1]; long* b = new long[1];"
      "Console.print(\"\" + m.setMovieLoop(true, -1, -1) + m.isMovieLoop(a, b) + a[0] + b[0] + \" \");"
      "m.seekMovie(2); Console.print(\"\" + m.getMoviePosition() + \" \");"
      "m.seekMovie(1000); Console.print(\"\" + m.getMoviePosition() + \" \");"
      "Console.print(\"\" + m.closeMovieFile() + m.isMoviePlaying());");
  SSystem::ClearConfinementRoots();
  std::filesystem::remove_all(root);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 16x16 3000 1000 1111 11-1-1 1500 2250 10");
}

}  // namespace
}  // namespace sorvath_sprite_test
