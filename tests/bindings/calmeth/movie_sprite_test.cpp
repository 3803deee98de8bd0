// MovieSprite without a movie: every player method answers false, 0 or nothing, a file that
// does not open leaves it so, and channel counts are checked before anything is allocated.
#include <filesystem>

#include "bindings_fixture.h"
#include "save_root_fixture.h"

namespace CalmethBindingsTest {
namespace {

using MovieSprites = ProgramTest;

TEST_F(MovieSprites, WithoutAMovieNothingPlays) {
  const Row rows[] = {
      {"MovieSprite m = new MovieSprite(); return \"\" + m.openMovieFile(\"missing.mpg\") + m.playMovie() + "
       "m.stopMovie() + m.pauseMovie() + m.restartMovie() + m.setMovieLoop() + m.isMoviePlaying() + "
       "m.isMoviePaused() + \" \" + m.getMovieLength() + m.getMoviePosition() + m.getMovieFrequency() + \" \" + "
       "m.getMovieSize().w + \"x\" + m.getMovieSize().h + \" \" + m.hasEndedOfDuration() + \" \" + "
       "MovieSprite.playDrawDirect;",
       "falsefalsefalsefalsefalsefalsefalsefalse 000 0x0 false 1"},
      {"MovieSprite m = new MovieSprite(); float[] v = new float[2]; m.seekMovie(5); m.resetEndOfDuration(); "
       "return \"\" + m.getVolume(v, 2) + m.setVolume(v, 2) + m.getVolume(v, -1) + m.setVolume(v, -5) + "
       "m.setVolume(null, 2) + \" \" + m.setVolumeLine(3);",
       "falsefalsefalsefalsefalse null"},
      {"MovieSprite m = new MovieSprite(); m.dispose(); m.playMovie(); return 1;", "!this が MovieSprite ではありません"},
      {"Sprite p = new Sprite(); MovieSprite m = new MovieSprite(); m.setID(\"film\"); p.addChild(m); "
       "MovieSprite back = p.getChildAt(0); return back.getID() + \" \" + back.isMoviePlaying();",
       "film false"},
  };
  RunRows(rows, std::size(rows));
}

// A real movie from the save root: a 16 x 16 lossless MXI opens, plays, pauses and seeks.
class RealMovies : public SaveRootProgramTest {
 protected:
  RealMovies() {
    std::filesystem::copy_file(RUXAL_SOURCE_DIR "/tests/fuzz/corpus/movie_input_stream/lossless.mxi", Saved("film.mxi"));
  }
};

TEST_F(RealMovies, AMovieOpensPlaysPausesAndSeeks) {
  const std::string open = "MovieSprite m = new MovieSprite(); boolean opened = m.openMovieFile(\"" + Saved("film.mxi") + "\"); ";
  EXPECT_EQ(Run(open + "Size s = m.getMovieSize(); return \"\" + opened + \" \" + s.w + \"x\" + s.h + \" \" + "
                       "(m.getMovieLength() > 0);"),
            "true 16x16 true");
  EXPECT_EQ(Run(open + "boolean played = m.playMovie(); boolean playing = m.isMoviePlaying(); "
                       "boolean paused = m.pauseMovie(); return \"\" + played + playing + paused + m.isMoviePaused();"),
            "truetruetruetrue");
  // Four frames of 750 ms: the player seeks to a frame number, and a number past the last frame
  // stops at the last one; positions come back in milliseconds.
  EXPECT_EQ(Run(open + "String t = \"\" + m.getMovieLength() + \" \" + m.getMovieFrequency(); m.seekMovie(2); "
                       "t = t + \" \" + m.getMoviePosition(); m.seekMovie(1000); t = t + \" \" + m.getMoviePosition(); "
                       "m.closeMovieFile(); return t + \" \" + m.isMoviePlaying() + \" \" + m.getMovieSize().w;"),
            "3000 1000 1500 2250 false 0");
}

// Opening closes the movie first, also when the new path is no text at all.
TEST_F(RealMovies, OpeningWithoutAPathClosesTheOpenMovie) {
  const std::string open = "MovieSprite m = new MovieSprite(); boolean opened = m.openMovieFile(\"" + Saved("film.mxi") + "\"); ";
  EXPECT_EQ(Run(open + "m.playMovie(); boolean again = m.openMovieFile(null); return \"\" + opened + again + \" \" + "
                       "m.getMovieSize().w + \" \" + m.getMovieLength() + \" \" + m.isMoviePlaying();"),
            "truefalse 0 0 false");
}

}  // namespace
}  // namespace CalmethBindingsTest
