// MovieSprite without a movie: every player method answers false, 0 or nothing, a file that
// does not open leaves it so, and channel counts are checked before anything is allocated.
#include "bindings_fixture.h"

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

}  // namespace
}  // namespace CalmethBindingsTest
