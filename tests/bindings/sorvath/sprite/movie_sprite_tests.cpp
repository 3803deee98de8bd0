// RuxalTez4.MovieSprite from whole programs without a movie: the answers of a sprite with no
// player, a file that does not open, and volume pointers checked against their memory.
#include <gtest/gtest.h>

#include "sprite_run.h"

namespace sorvath_sprite_test {
namespace {

TEST(SorvathMovieSprite, WithoutAMovieEveryQueryAnswersTheEmptyCase) {
  const auto ran = RunSprites(
      "RuxalTez4.MovieSprite m = new RuxalTez4.MovieSprite();"
      "int* size = (int*) m.getMovieSize();"
      "Console.print(\"\" + m.isMoviePlaying() + m.getMovieLength() + m.getMovieFrequency() + size[0] + size[1]"
      "  + m.playMovie() + m.setMovieLoop(true, -1, -1) + m.closeMovieFile() + \" \");"
      "long* s = new long[1]; s[0] = 5; Console.print(\"\" + m.isMovieLoop(s, null) + s[0] + \" \");"
      "Console.print(\"\" + m.openMovieFile(\"/no/such/movie.mpg\") + m.isMoviePlaying() + \" \");"
      // A count past the memory is cut to it; a pointer short of one float raises.
      "float* v = new float[2]; Console.print(\"\" + m.getVolume(v, 1000000) + m.setVolume(v, -3) + \" \");"
      "try { m.getVolume(new uint8[3], 1); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "00000001 00 00 00 NullPointerException");
}

}  // namespace
}  // namespace sorvath_sprite_test
