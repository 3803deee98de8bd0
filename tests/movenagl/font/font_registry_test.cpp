#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/font/mgl_font_face_table.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "font/fake_font_face.h"
#include "system/string/s_string_array.h"

namespace {

using MovenaGL::MGLFont;
using MovenaGL::MGLFontFaceTable;
using MovenaGL::MGLFontStyle;
using MovenaGL::MGLGlyphMetrics;

class FontRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    MovenaGL::mglSetFontPlatformHooks({});
    MGLFont::ReleaseAllFonts();
  }
};

std::vector<std::wstring> RegistryFontNames() {
  SSystem::SStringArray names;
  MGLFont::EnumerateFonts(&names);
  std::vector<std::wstring> out;
  for (uint32_t i = 0; i < names.GetLength(); ++i) out.emplace_back(names[i]->GetWideCharArray());
  return out;
}

TEST_F(FontRegistryTest, SecondRegistrationReplacesAndDeletesTheFirstFace) {
  bool firstDeleted = false, secondDeleted = false;
  MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace(&firstDeleted));
  MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace(&secondDeleted));
  EXPECT_TRUE(firstDeleted);
  EXPECT_FALSE(secondDeleted);
  ASSERT_EQ(MGLFontFaceTable::Get()->GetCount(), 1u);
  MGLFont font;
  EXPECT_EQ(font.CreateFont(MGLFontStyle{0, 16, L"Default"}), 0);
  MGLFont::ReleaseAllFonts();
  EXPECT_TRUE(secondDeleted);
  EXPECT_EQ(MGLFontFaceTable::Get(), nullptr);
}

TEST_F(FontRegistryTest, NamesSortByCodeUnitAndAliasesListFirst) {
  for (const wchar_t *name : {L"gothic", L"Gothic", L"Goth", L"\u6E38\u660E\u671D", L""}) {
    MGLFont::RegisterFontFace(name, new fonttest::FakeFontFace);
  }
  MGLFont::SetFontAlias(L"Zeta", L"Goth");
  MGLFont::SetFontAlias(L"Alpha", L"Goth");
  const std::vector<std::wstring> expected = {L"Alpha", L"Zeta", L"", L"Goth", L"Gothic", L"gothic",
                                              L"\u6E38\u660E\u671D"};
  EXPECT_EQ(RegistryFontNames(), expected);
  // The name comparison of the table, stored against key.
  EXPECT_LT(MGLFontFaceTable::CompareName(SSystem::SString(L"Goth"), L"Gothic"), 0);
  EXPECT_GT(MGLFontFaceTable::CompareName(SSystem::SString(L"Gothic"), L"Goth"), 0);
  EXPECT_LT(MGLFontFaceTable::CompareName(SSystem::SString(), L"a"), 0);
  EXPECT_EQ(MGLFontFaceTable::CompareName(SSystem::SString(), nullptr), 0);
}

TEST_F(FontRegistryTest, FacesNamedAboveTheBasicPlaneAreFoundByTheirName) {
  // Stored as surrogate pairs, asked for as one character each.
  const wchar_t *const names[] = {L"\U00020B9F\u660E\u671D", L"\uFF27othic", L"\U0001F600"};
  for (const wchar_t *name : names) MGLFont::RegisterFontFace(name, new fonttest::FakeFontFace);
  for (const wchar_t *name : names) {
    MGLFont font;
    EXPECT_EQ(font.CreateFont(MGLFontStyle{0, 16, name}), 0) << MGLFontFaceTable::Get()->Find(name);
  }
  // Registering the same name again replaces the entry instead of adding one.
  MGLFont::RegisterFontFace(names[0], new fonttest::FakeFontFace);
  EXPECT_EQ(MGLFontFaceTable::Get()->GetCount(), 3u);
  // The order stays that of the stored UTF-16 units: a surrogate pair sorts before U+FF27.
  EXPECT_LT(MGLFontFaceTable::CompareName(SSystem::SString(L"\U00020B9F"), L"\uFF27"), 0);
  EXPECT_LT(MGLFontFaceTable::CompareName(SSystem::SString(L"\U00020B9F"), L"\U00020BA0"), 0);
  // Listed as their stored units (each widened on its own); that form finds the face too.
  const std::vector<std::wstring> listed = RegistryFontNames();
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"\xD83D\xDE00", L"\xD842\xDF9F\u660E\u671D", L"\uFF27othic"}));
  for (const std::wstring &name : listed) EXPECT_EQ(MGLFont().CreateFont(MGLFontStyle{0, 16, name.c_str()}), 0);
}

TEST_F(FontRegistryTest, UnservableStylesGiveFontsWithoutGlyphs) {
  MGLFont empty;
  MGLGlyphMetrics metrics;
  EXPECT_EQ(empty.CreateFont(MGLFontStyle{0, 16, L"Nothing"}), 1);  // no table at all
  MGLFont::RegisterFontFace(L"Default", new fonttest::FakeFontFace);
  EXPECT_EQ(empty.CreateFont(MGLFontStyle{0, 16, L"Nothing"}), 1);  // no entry, no fallback
  EXPECT_EQ(empty.GetMetrics(nullptr, 0, metrics, 'A'), 1);
  EXPECT_EQ(empty.CreateFont(MGLFontStyle{0, 0, L"Default"}), 1);  // the face refuses the style

  std::unique_ptr<MovenaGL::MGLFontObject> made(empty.CreateFontObject(MGLFontStyle{0, 16, L"Nothing"}));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetMetrics(nullptr, 0, metrics, 'A'), 1);
  std::unique_ptr<MovenaGL::MGLFontObject> good(empty.CreateFontObject(MGLFontStyle{0, 16, L"Default"}));
  EXPECT_EQ(good->GetMetrics(nullptr, 0, metrics, 'A'), 0);
  EXPECT_EQ(metrics.words[MGLGlyphMetrics::kAdvanceX], 10);
  // A font with a selection answers for the selected face's classes too.
  EXPECT_TRUE(good->IsKindOf(&MGLFont::kClassRecord));
  EXPECT_EQ(good->DynamicCast(&MovenaGL::MGLSmartImage::kClassRecord), nullptr);
}

std::wstring g_fakePlatformCustom;
bool FakeCustomOverride(const wchar_t *, bool bitmap, std::wstring &replacement) {
  if (g_fakePlatformCustom.empty() || bitmap) return false;
  replacement = g_fakePlatformCustom;
  return true;
}
bool FakeMapFaceName(const wchar_t *face, std::wstring &replacement) {
  if (std::wstring(face) == L"Registered") return false;
  replacement = L"Fallback";
  return true;
}

TEST_F(FontRegistryTest, PlatformOverrideAndFallbackNameTheRequest) {
  std::wstring customRequest, fallbackRequest, ownRequest;
  MGLFont::RegisterFontFace(L"Registered", new fonttest::FakeFontFace(nullptr, &ownRequest));
  MGLFont::RegisterFontFace(L"Custom", new fonttest::FakeFontFace(nullptr, &customRequest));
  MGLFont::RegisterFontFace(L"Fallback", new fonttest::FakeFontFace(nullptr, &fallbackRequest));
  MovenaGL::mglSetFontPlatformHooks({FakeCustomOverride, FakeMapFaceName});
  MGLFont font;
  EXPECT_EQ(font.CreateFont(MGLFontStyle{0, 16, L"Registered"}), 0);
  EXPECT_EQ(ownRequest, L"Registered");
  g_fakePlatformCustom = L"Custom";
  EXPECT_EQ(font.CreateFont(MGLFontStyle{0, 16, L"Registered"}), 0);
  EXPECT_EQ(customRequest, L"Custom");
  EXPECT_EQ(font.CreateFont(MGLFontStyle{0, 16, L"ＭＳ 明朝"}), 0);
  EXPECT_EQ(fallbackRequest, L"Fallback");
  g_fakePlatformCustom.clear();
}

TEST_F(FontRegistryTest, AliasChainsEndAtCyclesAndAtTheStepLimit) {
  MGLFont::RegisterFontFace(L"Real", new fonttest::FakeFontFace);
  MGLFont::SetFontAlias(L"A", L"B");
  MGLFont::SetFontAlias(L"B", L"Real");
  EXPECT_STREQ(MGLFont::ResolveFontAlias(L"A"), L"Real");
  const wchar_t *plain = L"Plain";
  EXPECT_EQ(MGLFont::ResolveFontAlias(plain), plain);
  MGLFont font;
  EXPECT_EQ(font.CreateFont(MGLFontStyle{0, 16, L"A"}), 0);

  MGLFont::SetFontAlias(L"C", L"D");
  MGLFont::SetFontAlias(L"D", L"C");
  const wchar_t *cycle = L"C";
  EXPECT_EQ(MGLFont::ResolveFontAlias(cycle), cycle);
  EXPECT_EQ(font.CreateFont(MGLFontStyle{0, 16, L"C"}), 1);

  // 257 steps from "n0" to "Real".
  for (int i = 0; i <= MGLFont::kMaxAliasSteps; ++i) {
    const std::wstring next = i == MGLFont::kMaxAliasSteps ? L"Real" : L"n" + std::to_wstring(i + 1);
    MGLFont::SetFontAlias((L"n" + std::to_wstring(i)).c_str(), next.c_str());
  }
  EXPECT_EQ(font.CreateFont(MGLFontStyle{0, 16, L"n0"}), 1);
  EXPECT_EQ(font.CreateFont(MGLFontStyle{0, 16, L"n1"}), 0);
}

// An alias named with a character above U+FFFF (set from the launch configuration as stored
// units, asked for by a script's text of whole characters) is one alias, found by either form.
TEST_F(FontRegistryTest, AliasesAboveTheBasicPlaneAreFoundByTheirOwnText) {
  MGLFont::RegisterFontFace(L"Real", new fonttest::FakeFontFace);
  MGLFont::SetFontAlias(L"\xD835\xDC53", L"Elsewhere");
  MGLFont::SetFontAlias(L"\U0001D453", L"Real");
  EXPECT_EQ(RegistryFontNames(), (std::vector<std::wstring>{L"\xD835\xDC53", L"Real"}));
  EXPECT_STREQ(MGLFont::ResolveFontAlias(L"\U0001D453"), L"Real");
  EXPECT_STREQ(MGLFont::ResolveFontAlias(L"\xD835\xDC53"), L"Real");
  MGLFont font;
  EXPECT_EQ(font.CreateFont(MGLFontStyle{0, 16, L"\U0001D453"}), 0);
}

TEST_F(FontRegistryTest, CharacterImageTintsTheCoverage) {
  fonttest::FakeFontFace face;
  MovenaGL::MGLSmartImage image;
  MGLGlyphMetrics metrics;
  ASSERT_EQ(MovenaGL::mglCreateCharacterImage(&face, &image, &metrics, 'A', 0x80402010u), 0u);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(image.GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 10u);
  EXPECT_EQ(info.height, 16u);
  auto *pixels = static_cast<uint32_t *>(image.LockBuffer(&info, MovenaGL::lockRead, nullptr));
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels[0], 0x80402010u);  // full coverage: (c * 256) >> 8
  image.UnlockBuffer(MovenaGL::lockRead);
  // A space has no pixels to write: the image is made all the same.
  MovenaGL::MGLSmartImage blank;
  EXPECT_EQ(MovenaGL::mglCreateCharacterImage(&face, &blank, &metrics, ' ', 0xFFFFFFFFu), 0u);
  EXPECT_EQ(metrics.words[MGLGlyphMetrics::kWidth], 0);
}

}  // namespace
