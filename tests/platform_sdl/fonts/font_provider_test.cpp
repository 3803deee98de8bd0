/*
 * Checks how requested face names are mapped to four fallback slots, to a custom font and to a
 * list of glyph fallback fonts. The tests lay out font files in the fixture's scratch folder, hand
 * over settings first (SetFontSettings or SetSystemFallbackFonts) and then call ConfigureFonts,
 * whose returned warnings and later lookups are compared with exact expectations. The
 * configuration and the registered faces are shared by the whole process, so the fixture clears
 * both after a test, and a test that needs a second session calls ResetFontConfiguration itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/font_test_files.h"
#include "platform/sdl/fonts/font_provider.h"
#include "tests/system/log_capture.h"

namespace {

namespace sdlfonts = kestrin::platform::sdl;
using FontProviderTest = fonttest::FontPlatformTest;

// Folds the bool answer and the out parameter into one string, so a mapped name and a refusal can
// stand in the same table. A null name is passed straight on, because one row asks for exactly
// that.
std::wstring MappedFaceName(const wchar_t *name) {
  std::wstring replacement;
  return sdlfonts::MapFaceName(name, replacement) ? replacement : L"(none)";
}

// Compares the whole text, not a part of it, so a changed wording or a differently written folder
// in a warning makes the test fail.
bool FontHasWarning(const std::vector<std::string> &warnings, const std::string &text) {
  for (const std::string &warning : warnings) {
    if (warning == text) return true;
  }
  return false;
}

TEST_F(FontProviderTest, WindowsFaceNamesMapToTheirSlots) {
  Place("fallback/KonatuTohaba.ttf", fonttest::kKonatuTohabaPath);
  Place("fallback/Konatu.ttf", fonttest::kKonatuPath);
  Place("fallback/ume-tmo3.ttf", fonttest::TinyFontPath("tiny-cjk.ttf"));
  Place("fallback/ume-pmo3.ttf", fonttest::TinyFontPath("tiny-bold.ttf"));
  // The folder is given with a trailing slash here, yet the warning below is expected without one;
  // the test with a single fallback file passes it bare.
  const std::vector<std::string> warnings = sdlfonts::ConfigureFonts((folder_ / "fallback/").string());
  EXPECT_EQ(warnings.size(), 1u);  // no CJK glyph font
  EXPECT_TRUE(FontHasWarning(warnings, "Cannot find the glyph fallback font NotoSansCJKsc-Regular.otf near " +
                                       (folder_ / "fallback").string()));
  struct Row {
    const wchar_t *requested;
    const wchar_t *face;
  };
  // Arial and a null name both end at Konatu Tohaba, the face that also serves ＭＳ ゴシック: a name
  // without an entry of its own still gets a font. The full-width spellings are typed as the game
  // would request them and must stay byte for byte.
  const Row rows[] = {
      {L"ＭＳ Ｐゴシック", L"Konatu"},
      {L"MS UI Gothic", L"Konatu"},
      {L"ＭＳ 明朝", L"Tiny CJK Test"},
      {L"Yu Mincho", L"Tiny Bold Test"},
      {L"Arial", L"Konatu Tohaba"},
      {L"ＭＳ ゴシック", L"Konatu Tohaba"},
      {L"メイリオ", L"Konatu"},
      {nullptr, L"Konatu Tohaba"},
      {L"Konatu Tohaba", L"(none)"},  // a slot's own name
  };
  for (const Row &row : rows) {
    // The null row gets a fixed trace text, so NarrowToUtf8 is never handed a null pointer.
    SCOPED_TRACE(row.requested != nullptr ? sdlfonts::NarrowToUtf8(row.requested) : "null");
    EXPECT_EQ(MappedFaceName(row.requested), row.face);
  }
  // Registered faces are served from the table by name through MGLFont.
  MovenaGL::MGLFont font;
  // The style asks for the Windows name, not the mapped one, so success here shows that the
  // mapping is applied on the way from MGLFont to the face table.
  EXPECT_EQ(font.CreateFont(MovenaGL::MGLFontStyle{0, 24, L"ＭＳ Ｐゴシック"}), 0);
  MovenaGL::MGLGlyphMetrics metrics;
  // With no buffer the call measures the glyph without drawing it; 0 means the face was found and
  // sized and has the glyph.
  EXPECT_EQ(font.GetMetrics(nullptr, 0, metrics, U'あ'), 0);
}

TEST_F(FontProviderTest, OneFallbackFileFillsEverySlot) {
  Place("fallback/KonatuTohaba.ttf", fonttest::kKonatuTohabaPath);
  Place("fallback/NotoSansCJKsc-Regular.otf", fonttest::TinyFontPath("tiny-cjk.ttf"));
  const std::vector<std::string> warnings = sdlfonts::ConfigureFonts((folder_ / "fallback").string());
  EXPECT_EQ(warnings.size(), 3u);  // the three missing slot files; the CJK font was found
  // With a single slot file present, all four slots take it instead of staying empty, which is why
  // a name that had its own face in the test above maps to Konatu Tohaba on the next line.
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(sdlfonts::GetFallbackSlotName(slot), L"Konatu Tohaba") << slot;
  EXPECT_EQ(MappedFaceName(L"ＭＳ 明朝"), L"Konatu Tohaba");
  // The one entry is the CJK file. The face that fills the slots is not added to the glyph
  // fallback list as well.
  EXPECT_EQ(sdlfonts::SnapshotGlyphFallbackFonts().size(), 1u);
  // Without a configuration nothing maps.
  sdlfonts::ResetFontConfiguration();
  EXPECT_EQ(MappedFaceName(L"ＭＳ 明朝"), L"(none)");
}

TEST_F(FontProviderTest, AFaceNothingProvidesIsAWarningNamingItOnce) {
  // The capture has to exist before the first request, since the warning is expected once and a
  // later capture would miss it.
  ruxal_test::LogCapture log;
  MovenaGL::MGLFont font;
  // No folder was configured, so the face cannot be found. The second identical request must fail
  // like the first but add no second log line.
  for (int i = 0; i < 2; ++i) EXPECT_NE(font.CreateFont(MovenaGL::MGLFontStyle{0, 24, L"ＭＳ 明朝"}), 0);
  int warnings = 0;
  for (const ruxal_test::LogLine &line : log.Lines()) {
    // Lines that do not mention the face are passed over, so unrelated logging cannot break the
    // test. Each line that does mention it must be a warning with the expected reason, and is
    // counted.
    if (line.text.find("ＭＳ 明朝") == std::string::npos) continue;
    EXPECT_EQ(line.priority, SDL_LOG_PRIORITY_WARN) << line.text;
    EXPECT_NE(line.text.find("no font folder provides this face"), std::string::npos) << line.text;
    ++warnings;
  }
  EXPECT_EQ(warnings, 1);
}

TEST_F(FontProviderTest, CustomFontsAreNumberedPerConfiguration) {
  const std::string custom = Place("custom.ttf", fonttest::TinyFontPath("tiny-roboto.ttf")).string();
  // The first path is the custom font and the second the translation font; the flag decides
  // whether bitmap faces are replaced too. Settings come before ConfigureFonts, which acts on
  // them.
  sdlfonts::SetFontSettings(custom, custom, false);
  EXPECT_TRUE(FontHasWarning(sdlfonts::ConfigureFonts(""),
                         "Cannot find the glyph fallback font NotoSansCJKsc-Regular.otf near "));
  // The number goes on counting across ResetFontConfiguration: the first session gives #1 and the
  // second below #2. This test therefore has to be the first in its process to configure a usable
  // custom font; one added ahead of it would shift both numbers.
  EXPECT_EQ(sdlfonts::GetCustomFaceName(), L"PDCustomFont#1");
  // The translation font equal to the custom font is no glyph fallback.
  EXPECT_EQ(sdlfonts::SnapshotGlyphFallbackFonts().size(), 0u);
  // No slot file was placed, and the custom face answers for a name that would otherwise go to a
  // slot.
  EXPECT_EQ(MappedFaceName(L"ＭＳ 明朝"), L"PDCustomFont#1");
  std::wstring replacement;
  EXPECT_TRUE(sdlfonts::GetCustomFontOverride(L"Konatu", false, replacement));
  EXPECT_FALSE(sdlfonts::GetCustomFontOverride(L"MsgFont", true, replacement));  // bitmap, no override flag
  // The custom face is not replaced by itself, so asking for the name that an override produced
  // ends there.
  EXPECT_FALSE(sdlfonts::GetCustomFontOverride(L"PDCustomFont#1", false, replacement));

  // A second session in the same process.
  sdlfonts::ResetFontConfiguration();
  sdlfonts::SetFontSettings(custom, "", true);
  sdlfonts::ConfigureFonts("");
  EXPECT_EQ(sdlfonts::GetCustomFaceName(), L"PDCustomFont#2");
  // The same bitmap request was refused in the first session; the flag passed as true is what
  // turns the answer round.
  EXPECT_TRUE(sdlfonts::GetCustomFontOverride(L"MsgFont", true, replacement));
  EXPECT_EQ(replacement, L"PDCustomFont#2");
}

TEST_F(FontProviderTest, ADirectoryIsNoCustomFont) {
  // The path exists and ends like a font file, so a check for mere existence would accept it.
  std::filesystem::create_directories(folder_ / "custom.ttf");
  Place("fallback/Konatu.ttf", fonttest::kKonatuPath);
  sdlfonts::SetFontSettings((folder_ / "custom.ttf").string(), "", false);
  const std::vector<std::string> warnings = sdlfonts::ConfigureFonts((folder_ / "fallback").string());
  EXPECT_TRUE(FontHasWarning(warnings, "Configured custom font path is not a readable file"));
  EXPECT_EQ(sdlfonts::GetCustomFaceName(), L"");
  // A refused custom font is a warning and not a failure of the whole configuration: the fallback
  // folder is still read and slot 0 filled from it.
  EXPECT_EQ(sdlfonts::GetFallbackSlotName(0), L"Konatu");
}

TEST_F(FontProviderTest, HostFontListSkipsWhatItMustAndListsAFileOnce) {
  const std::string roboto = Place("host/tiny-roboto.ttf", fonttest::TinyFontPath("tiny-roboto.ttf")).string();
  std::filesystem::create_directories(folder_ / "other");
  // The link gives the Roboto file a second name in another folder, so comparing path texts would
  // not reveal that both are one file.
  std::filesystem::create_symlink(roboto, folder_ / "other/alias.ttf");
  // The Roboto file appears under three spellings: its plain path, a path through "..", and the
  // link. The .ttc file holds the same bytes as bold.TTF, which is accepted, so its name and not
  // its content rules it out. The upper-case ending of bold.TTF must not.
  const std::vector<std::string> list = {
      Place("host/collection.ttc", fonttest::TinyFontPath("tiny-bold.ttf")).string(),
      Place("host/NotoSansCJKjp-Regular.otf", fonttest::TinyFontPath("tiny-cjk.ttf")).string(),
      Sized("host/big.ttf", 9u << 20).string(),
      roboto,
      (folder_ / "other/../host/tiny-roboto.ttf").string(),
      (folder_ / "other/alias.ttf").string(),
      Place("host/bold.TTF", fonttest::TinyFontPath("tiny-bold.ttf")).string(),
      "",
      Place("host/after-the-end.ttf", fonttest::TinyFontPath("tiny-cjk.ttf")).string(),
  };
  // The list is handed over before ConfigureFonts. The fallback folder named there was never
  // created, so whatever is listed afterwards came from this list.
  sdlfonts::SetSystemFallbackFonts(list);
  sdlfonts::ConfigureFonts((folder_ / "fallback").string());
  const std::vector<kestrin::platform::sdl::FontBytes> listed = sdlfonts::SnapshotGlyphFallbackFonts();
  ASSERT_EQ(listed.size(), 2u);  // the Roboto face once, the bold one
  // The byte count identifies the first entry as the Roboto file, which also shows that the order
  // of the list is kept.
  EXPECT_EQ(listed[0]->size(), std::filesystem::file_size(roboto));
}

}  // namespace
