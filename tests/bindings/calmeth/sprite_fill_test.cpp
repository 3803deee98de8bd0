// The fill colour of a buffered sprite as a program sets it: the flag's default and a null flag
// both clear the buffer to the colour before drawing; false stops the clearing.
#include <string>
#include <utility>

#include "loaded_program_fixture.h"

namespace CalmethBindingsTest {
namespace {

class SpriteFill : public LoadedProgramTest {};

TEST_F(SpriteFill, TheFlagDefaultsToFillingAndNullCountsAsTrue) {
  const std::pair<const char *, bool> rows[] = {
      {"s.setFillBackColor(0xFF00FF00);", true},
      {"s.setFillBackColor(0xFF00FF00, null);", true},
      {"s.setFillBackColor(0xFF00FF00, true); s.setFillBackColor(0xFF00FF00, false);", false},
  };
  Load("Sprite s = null;");
  for (const auto &[call, fills] : rows) {
    Load(std::string("s = new Sprite(); s.createBuffer(4, 4); ") + call);
    MovenaGL::MGLSprite *sprite = Sprite(L"s");
    ASSERT_NE(sprite, nullptr) << call;
    uint32_t argb = 0;
    EXPECT_EQ(sprite->GetFillBackColor(&argb), fills) << call;
    if (fills) {
      EXPECT_EQ(argb, 0xFF00FF00u) << call;
    }
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
