/*
 * Puts second names on registered font faces and checks that asking through such a name gives the
 * target's glyph metrics, or an error code once the target is gone. The face table is shared by
 * the calls within a test, so each expectation depends on what was registered before it. The last
 * test applies a named profile, which fails until certain faces exist and then supplies further
 * names itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font_face_table.h"
#include "fonts/font_test_files.h"
#include "platform/sdl/fonts/stock_font_alias.h"
#include "tests/system/log_capture.h"

namespace {

namespace sdlfonts = kestrin::platform::sdl;
using MovenaGL::MGLFontStyle;
using MovenaGL::MGLGlyphMetrics;
using FontAliasTest = fonttest::FontPlatformTest;

// Answers null while no table exists, instead of calling through a null table.
MovenaGL::MGLFontObject *AliasTestFace(const wchar_t *name) {
  return MovenaGL::MGLFontFaceTable::Get() != nullptr ? MovenaGL::MGLFontFaceTable::Get()->FindFace(name) : nullptr;
}

TEST_F(FontAliasTest, AliasesServeTheirTargetsAndNeverReplaceFaces) {
  ASSERT_TRUE(fonttest::RegisterHostFont(fonttest::kKonatuPath).success);
  ASSERT_TRUE(fonttest::RegisterHostFont(fonttest::kKonatuTohabaPath).success);
  MovenaGL::MGLFontObject *tohaba = AliasTestFace(L"Konatu Tohaba");
  // True here means the name can be used, not that an alias was made: the name has a face already,
  // so the unknown target does no harm and the pointer stays the same.
  EXPECT_TRUE(sdlfonts::RegisterFontAlias(L"Konatu Tohaba", L"Nowhere"));
  EXPECT_EQ(AliasTestFace(L"Konatu Tohaba"), tohaba);
  // A free name needs a registered target. The refusal leaves the name free, so it can be aliased
  // to Konatu below.
  EXPECT_FALSE(sdlfonts::RegisterFontAlias(L"Inner", L"Nowhere"));
  EXPECT_FALSE(sdlfonts::RegisterFontAlias(L"", L"Konatu"));
  ASSERT_TRUE(sdlfonts::RegisterFontAlias(L"Inner", L"Konatu"));
  // An alias can itself be a target, so Outer reaches Konatu in two steps.
  ASSERT_TRUE(sdlfonts::RegisterFontAlias(L"Outer", L"Inner"));
  EXPECT_TRUE(sdlfonts::IsFaceRegistered(L"Outer"));

  // The outer alias draws exactly what the real face draws.
  MovenaGL::MGLFont direct, outer;
  ASSERT_EQ(direct.CreateFont(MGLFontStyle{0, 24, L"Konatu"}), 0);
  ASSERT_EQ(outer.CreateFont(MGLFontStyle{0, 24, L"Outer"}), 0);
  MGLGlyphMetrics a, b;
  ASSERT_EQ(direct.GetMetrics(nullptr, 0, a, U'字'), 0);
  ASSERT_EQ(outer.GetMetrics(nullptr, 0, b, U'字'), 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.words[i], b.words[i]) << i;
  // One byte less than the product of the two words, so a 20 by 22 glyph would get 439 bytes and
  // the call must answer 3.
  std::vector<uint8_t> small(static_cast<size_t>(b.words[8] * b.words[9]) - 1);
  MGLGlyphMetrics filled;
  EXPECT_EQ(outer.GetMetrics(small.data(), small.size(), filled, U'字'), 3);
  EXPECT_EQ(filled.words[8], b.words[8]);  // an alias fills the record before refusing
  EXPECT_EQ(outer.CreateFont(MGLFontStyle{0, 0, L"Outer"}), 1);
}

TEST_F(FontAliasTest, ADestroyedTargetAnswersOne) {
  ASSERT_TRUE(fonttest::RegisterHostFont(fonttest::TinyFontPath("tiny-roboto.ttf")).success);
  ASSERT_TRUE(sdlfonts::RegisterFontAlias(L"Gone", L"Tiny Roboto Test"));
  // Held across the replacement below, since the alias must still answer calls after its target
  // has gone.
  MovenaGL::MGLFontObject *alias = AliasTestFace(L"Gone");
  ASSERT_NE(alias, nullptr);
  MovenaGL::MGLFont::RegisterFontFace(L"Tiny Roboto Test", new sdlfonts::OpenTypeFont(nullptr, L"x", false));
  EXPECT_EQ(alias->CreateFont(MGLFontStyle{0, 16, L"Gone"}), 1);
  MGLGlyphMetrics metrics;
  EXPECT_EQ(alias->GetMetrics(nullptr, 0, metrics, 'A'), 1);
  MovenaGL::MGLFont font;
  EXPECT_EQ(font.CreateFont(MGLFontStyle{0, 16, L"Gone"}), 1);
}

TEST_F(FontAliasTest, TheCompatibilityProfile) {
  for (const char *name : {"", "kestrin-vantle-r18"}) EXPECT_TRUE(sdlfonts::IsSupportedCompatibilityProfile(name));
  // Matching is exact: a trailing space or a change of letter case is enough for a refusal.
  for (const char *name : {"kestrin-vantle-r18 ", "KESTRIN-VANTLE-R18", "other"}) {
    EXPECT_FALSE(sdlfonts::IsSupportedCompatibilityProfile(name)) << name;
  }
  // The empty name succeeds with none of the profile's faces registered by this test.
  EXPECT_TRUE(sdlfonts::ApplyCompatibilityProfileFonts(""));
  EXPECT_FALSE(sdlfonts::ApplyCompatibilityProfileFonts("other"));
  EXPECT_FALSE(sdlfonts::ApplyCompatibilityProfileFonts("kestrin-vantle-r18"));  // no MsgFont
  ASSERT_TRUE(fonttest::RegisterHostFont(fonttest::kKonatuPath, L"MsgFont").success);
  ASSERT_TRUE(fonttest::RegisterHostFont(fonttest::kKonatuTohabaPath, L"@MsgFont").success);
  ASSERT_TRUE(fonttest::RegisterHostFont(fonttest::TinyFontPath("tiny-bold.ttf"), L"Default").success);
  // A face already under "Default" stays; the Traditional Chinese face is only a warning.
  MovenaGL::MGLFontObject *before = AliasTestFace(L"Default");
  const std::string missing =
      "kestrin-vantle-r18 profile: Traditional Chinese requires Noto Serif CJK TC; provide the game's "
      "SETUP_ZHTW font or the optional compatibility font asset";
  // Searches inside each captured text, so anything the logger puts around the message does not
  // matter.
  const auto warned = [&missing](ruxal_test::LogCapture &log) {
    const auto texts = log.Texts();
    return std::any_of(texts.begin(), texts.end(),
                       [&missing](const std::string &text) { return text.find(missing) != std::string::npos; });
  };
  {
    ruxal_test::LogCapture log;
    EXPECT_TRUE(sdlfonts::ApplyCompatibilityProfileFonts("kestrin-vantle-r18"));
    EXPECT_TRUE(warned(log));
  }
  EXPECT_EQ(AliasTestFace(L"Default"), before);
  // The test never registers this name, so the face must come from applying the profile.
  EXPECT_NE(AliasTestFace(L"@Default"), nullptr);
  // With the face registered already, nothing is looked for and nothing is said.
  ASSERT_TRUE(fonttest::RegisterHostFont(fonttest::TinyFontPath("tiny-roboto.ttf"), L"Noto Serif CJK TC").success);
  // A fresh capture keeps the first application's warning out of this check.
  ruxal_test::LogCapture log;
  EXPECT_TRUE(sdlfonts::ApplyCompatibilityProfileFonts("kestrin-vantle-r18"));
  EXPECT_FALSE(warned(log));
}

}  // namespace
