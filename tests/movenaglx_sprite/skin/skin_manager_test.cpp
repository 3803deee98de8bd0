/*
 * Builds skin archives in memory, gives them to a skin manager and checks what can be looked up
 * afterwards. An archive pairs a skin document with named entries, and images of different sizes
 * show which entry a lookup ended at. Loading either builds the resources at once or leaves them
 * to the first request, which decides what can come back after a cleanup. Later fixtures open
 * skins from disk inside confined folders, and read a long sound after its archive's bytes are
 * gone. The confinement roots belong to the whole process, so the fixture that sets them also
 * clears them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/audio/mgl_audio_streams.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "skin_test_support.h"
#include "system/file/file_confinement.h"

namespace {

using MovenaGL::MGLSkinManager;
using skin_test::LoadSkinBytes;
using skin_test::SkinImageBytes;
using skin_test::SkinOf;

class SkinManagerTest : public skin_test::SkinTest {};

// Two images of different sizes tell which element a resource came from.
std::string TwoResourceSkin() {
  // Mixes entries that load with ones that must be passed over. "bg" is 64 x 32 and "small" is 8 x
  // 4, so the width alone tells which element won for "twice": 8 means the later one.
  return SkinOf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<skin>"
      "<resource>"
      "<image id=\"bg\" src=\"bg.olb\"/>"
      "<image id=\"nosrc\"/>"
      "<image src=\"small.olb\"/>"
      "<image id=\"gone\" src=\"missing.olb\"/>"
      "<image id=\"twice\" src=\"bg.olb\"/>"
      "<image id=\"twice\" src=\"small.olb\"/>"
      "<sound id=\"IDSE_BUTTON_FOCUS\" src=\"focus.wav\" way=\"auto\"/>"
      "<text id=\"other\" src=\"bg.olb\"/>"
      "</resource>"
      "<resource><image id=\"second\" src=\"small.olb\"/></resource>"
      "</skin>",
      {{L"bg.olb", SkinImageBytes(64, 32)}, {L"small.olb", SkinImageBytes(8, 4)}, {L"focus.wav", skin_test::SkinWaveBytes()}});
}

TEST_F(SkinManagerTest, ResourcesOfTheFirstResourceElementLoadNowOrOnRequest) {
  for (const bool immediate : {true, false}) {
    SCOPED_TRACE(immediate ? "immediate" : "deferred");
    MGLSkinManager skin;
    // Both ways of loading must give the same answers; with the deferred one, each lookup below
    // does the building.
    ASSERT_EQ(LoadSkinBytes(skin, TwoResourceSkin(), immediate), 0);
    EXPECT_EQ(ImageWidth(skin.GetImage(L"bg")), 64);
    EXPECT_EQ(ImageHeight(skin.GetImage(L"bg")), 32);
    // The later element of an id wins.
    EXPECT_EQ(ImageWidth(skin.GetImage(L"twice")), 8);
    EXPECT_NE(skin.GetAudioPlayer(L"IDSE_BUTTON_FOCUS"), nullptr);
    // Skipped: no "src", no "id", an entry that is missing, a kind that is no resource, and
    // everything of the second "resource".
    for (const wchar_t *name : {L"nosrc", L"gone", L"other", L"second", L""}) {
      EXPECT_EQ(skin.GetResource(name), nullptr) << std::wstring(name).size();
    }
  }
}

TEST_F(SkinManagerTest, DeferredResourceIsBuiltOnceAndAgainAfterRemoval) {
  MGLSkinManager skin;
  ASSERT_EQ(LoadSkinBytes(skin, TwoResourceSkin(), false), 0);
  // Nothing is built by a deferred load. The first request builds the image, the second returns
  // the same object, and the count rises to 1 once.
  EXPECT_EQ(skin.GetResourceCount(), 0u);
  MovenaGL::MGLImageObject *first = skin.GetImage(L"bg");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(skin.GetImage(L"bg"), first);
  EXPECT_EQ(skin.GetResourceCount(), 1u);
  skin.RemoveResource(L"bg");
  // Removing drops the built object but not the bytes it came from. The new pointer is not
  // compared with the old one, since the allocator may reuse the address.
  MovenaGL::MGLImageObject *again = skin.GetImage(L"bg");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ImageWidth(again), 64);
  // Cleanup drops the unreferenced build; the kept bytes build it once more.
  skin.CleanupResource();
  EXPECT_EQ(skin.GetResourceCount(), 0u);
  EXPECT_EQ(ImageWidth(skin.GetImage(L"bg")), 64);
  // Two entries naming the same file build two images from the same bytes.
  EXPECT_EQ(ImageWidth(skin.GetImage(L"twice")), 8);
  EXPECT_NE(skin.GetImage(L"twice"), skin.GetImage(L"bg"));
}

TEST_F(SkinManagerTest, MalformedSkinsAreRefusedAndLeaveTheManagerEmpty) {
  // The refused rows place the fault at different depths: the archive, its system.inf entry, the
  // XML and the root element. Several hold a page "p" before the fault, so a document kept halfway
  // would be found by the lookup below.
  const struct {
    const char *name;
    std::string bytes;
    int32_t result;
  } rows[] = {
      {"not an archive", std::string("not an archive at all, just some text"), 1},
      {"empty stream", std::string(), 1},
      {"no system.inf", skin_test::SkinArchiveBytes({{L"other.inf", "<skin/>"}}), 1},
      {"document cut short", SkinOf("<skin><page id=\"p\" buffered=\"false"), 1},
      {"malformed tag", SkinOf("<skin><page id=\"p\" buffered=\"false\"/><</skin>"), 1},
      {"root is not skin", SkinOf("<skins><page id=\"p\" buffered=\"false\"/></skins>"), 1},
      {"no element at all", SkinOf("<?xml version=\"1.0\"?>"), 1},
      {"empty skin", SkinOf("<skin/>"), 0},
      {"skin after another root", SkinOf("<?xml version=\"1.0\"?><!-- c --><skin></skin>"), 0},
  };
  for (const auto &row : rows) {
    MGLSkinManager skin;
    int deletions = 0;
    // Counts its own destruction, which shows that the manager owns what SetResource gives it and
    // deletes it exactly once.
    struct Counted : SSystem::SObject {
      explicit Counted(int *d) : deletions(d) {}
      ~Counted() override { ++*deletions; }
      int *deletions;
    };
    skin.SetResource(L"before", new Counted(&deletions));
    EXPECT_EQ(LoadSkinBytes(skin, row.bytes, true), row.result) << row.name;
    // Loading always starts by forgetting what the manager held.
    EXPECT_EQ(deletions, 1) << row.name;
    EXPECT_EQ(skin.GetResourceCount(), 0u) << row.name;
    // No row may give a page: the two that load contain none, and the others must leave nothing
    // behind.
    EXPECT_EQ(skin.FindPage(L"p"), nullptr) << row.name;
  }
  MGLSkinManager skin;
  // A null stream and a path that does not open are plain failures with the same result as a
  // broken skin.
  EXPECT_EQ(skin.LoadSkin(nullptr, true), 1);
  EXPECT_EQ(skin.LoadSkinFile(L"/nonexistent/skin.kva", true), 1);
}

TEST_F(SkinManagerTest, StylesAndPagesAreKeptByIdTheLaterWinning) {
  MGLSkinManager skin;
  ASSERT_EQ(LoadSkinBytes(skin,
                          SkinOf("<skin>"
                                 "<declare_style><style id=\"a\" n=\"1\"/><style n=\"x\"/><other id=\"b\"/>"
                                 "<style id=\"a\" n=\"2\"/></declare_style>"
                                 "<declare_style><style id=\"late\"/></declare_style>"
                                 "<page id=\"p\" n=\"page\"/><window id=\"p\" n=\"window\"/><page n=\"no id\"/>"
                                 "<page id=\"q\"/>"
                                 "</skin>"),
                          true),
            0);
  // The later "a" wins with n = 2. "b" is no style element, and "late" stands in a second
  // declare_style, of which only the first is read.
  ASSERT_NE(skin.FindStyle(L"a"), nullptr);
  EXPECT_EQ(skin.FindStyle(L"a")->GetAttrInteger(L"n", 0), 2);
  EXPECT_EQ(skin.FindStyle(L"b"), nullptr);
  EXPECT_EQ(skin.FindStyle(L"late"), nullptr);
  ASSERT_NE(skin.FindPage(L"p"), nullptr);
  // Pages and windows share one set of ids, so the window declared later replaces the page "p".
  EXPECT_TRUE(SSystem::IsXmlTag(skin.FindPage(L"p"), L"window"));
  EXPECT_NE(skin.FindPage(L"q"), nullptr);
  // Ids are case-sensitive: "p" exists and "P" does not.
  EXPECT_EQ(skin.FindPage(L"P"), nullptr);
  skin.RemoveSkinResource();
  EXPECT_EQ(skin.FindStyle(L"a"), nullptr);
  EXPECT_EQ(skin.FindPage(L"q"), nullptr);
}

TEST_F(SkinManagerTest, SoundWayChoosesThePlayingMode) {
  // The attribute has to match in exact lower case. Any other spelling, an empty value and a
  // missing attribute give 0.
  const struct {
    const char *element;
    int64_t mode;
  } rows[] = {
      {"<sound way=\"static\"/>", 1}, {"<sound way=\"auto\"/>", 2},  {"<sound way=\"Static\"/>", 0},
      {"<sound way=\"AUTO\"/>", 0},   {"<sound way=\"\"/>", 0},      {"<sound/>", 0},
  };
  for (const auto &row : rows) {
    SSystem::SXMLDocument document;
    SSystem::SByteBuffer file;
    skin_test::SkinLoadBuffer(file, row.element);
    ASSERT_EQ(document.ReadDocument(&file, &document, -1), 0) << row.element;
    // The markup has no declaration in front, so the document's first child is the sound element
    // itself.
    EXPECT_EQ(MGLSkinManager::GetSoundPlayingMode(document.GetChildAt(0)), row.mode) << row.element;
  }
  // A sound found for a button moves into the system volume line (mask value 8).
  MGLSkinManager skin;
  ASSERT_EQ(LoadSkinBytes(skin, TwoResourceSkin(), true), 0);
  MovenaGL::MGLAudioPlayer *sound = skin.GetAudioPlayer(L"IDSE_BUTTON_FOCUS");
  ASSERT_NE(sound, nullptr);
  // A loaded sound starts with the mask value 3, and GetSystemSound adds 8 to make 11. It changes
  // the stored player and returns that same one, so the line stays set for later lookups too.
  EXPECT_EQ(sound->GetVolumeLineMask(), 3u);
  EXPECT_EQ(skin.GetSystemSound(L"IDSE_BUTTON_FOCUS"), sound);
  EXPECT_EQ(sound->GetVolumeLineMask(), 3u | 8u);
  // "bg" exists but is an image, and asking for it as a sound gives null.
  EXPECT_EQ(skin.GetSystemSound(L"bg"), nullptr);
}

TEST_F(SkinManagerTest, ImageSourcesNameAnImageAndAnOptionalClip) {
  MGLSkinManager skin;
  ASSERT_EQ(LoadSkinBytes(skin,
                          SkinOf("<skin><resource><image id=\"bg\" src=\"bg.olb\"/>"
                                 "<image id=\"ui.main\" src=\"small.olb\"/></resource></skin>",
                                 {{L"bg.olb", SkinImageBytes(64, 32)}, {L"small.olb", SkinImageBytes(8, 4)}}),
                          true),
            0);
  // The four numbers are x, y, width and height. They start out as the whole image, and parsing
  // replaces them one by one until it stops: "RECT(4,4" sets x and y and keeps 64 and 32. A clip
  // is made only when all four were read and the size is positive, so a width of 0 or -8 stays in
  // the rectangle while the slot keeps the image's 64 x 32. The keyword is case-sensitive.
  const struct {
    const wchar_t *text;
    int32_t result;
    bool clip;
    MovenaGL::MGLRect rect;
    int32_t width, height;  // the slot's size
  } rows[] = {
      {L"bg", 0, false, {0, 0, 64, 32}, 64, 32},
      {L"  bg", 0, false, {0, 0, 64, 32}, 64, 32},
      {L"bg:RECT(0,0,32,16)", 0, true, {0, 0, 32, 16}, 32, 16},
      {L"bg:RECT(4, 2, 10, 6)", 0, true, {4, 2, 10, 6}, 10, 6},
      {L"bg  :RECT(0,0,8,8)", 0, true, {0, 0, 8, 8}, 8, 8},
      {L"bg:RECT(0,0,8,8", 0, true, {0, 0, 8, 8}, 8, 8},  // no closing parenthesis needed
      {L"bg:RECT(0,0,0,16)", 0, false, {0, 0, 0, 16}, 64, 32},
      {L"bg:RECT(0,0,-8,16)", 0, false, {0, 0, -8, 16}, 64, 32},
      {L"bg:RECT(4,4", 0, false, {4, 4, 64, 32}, 64, 32},
      {L"bg:RECT(4;4,1,1)", 0, false, {4, 0, 64, 32}, 64, 32},
      {L"bg:rect(0,0,8,8)", 0, false, {0, 0, 64, 32}, 64, 32},
      {L"bg:RECT", 0, false, {0, 0, 64, 32}, 64, 32},
      // A name with marks in it is found whole when its first word names nothing.
      {L"ui.main", 0, false, {0, 0, 8, 4}, 8, 4},
      {L" ui.main:RECT(1,1,2,2)", 0, true, {1, 1, 2, 2}, 2, 2},
      {L"bg.main", 0, false, {0, 0, 64, 32}, 64, 32},
      {L"ui", 1, false, {0, 0, 0, 0}, 0, 0},
      {L"ui.mai", 1, false, {0, 0, 0, 0}, 0, 0},
      {L"", 1, false, {0, 0, 0, 0}, 0, 0},
      {L"   ", 1, false, {0, 0, 0, 0}, 0, 0},
      {L"missing", 1, false, {0, 0, 0, 0}, 0, 0},
      {L":RECT(0,0,8,8)", 1, false, {0, 0, 0, 0}, 0, 0},
  };
  for (const auto &row : rows) {
    const std::wstring name(row.text);
    MovenaGL::MGLSkinImageSlot slot;
    // Whatever the slot held before is replaced.
    slot.image = skin.GetImage(L"ui.main");
    slot.rect = MovenaGL::MGLRect{9, 9, 9, 9};
    slot.clip = &slot.rect;
    EXPECT_EQ(skin.ResolveImageSource(&slot, row.text), row.result) << name.size() << " " << std::string(name.begin(), name.end());
    // A source that names nothing must also clear the slot: no image, no clip and a zero
    // rectangle.
    EXPECT_EQ(slot.image.Get() != nullptr, row.result == 0) << std::string(name.begin(), name.end());
    EXPECT_EQ(slot.clip != nullptr, row.clip) << std::string(name.begin(), name.end());
    // The clip points at the slot's own rectangle, not at a separate one, so it is valid no longer
    // than the slot itself.
    if (slot.clip != nullptr) { EXPECT_EQ(slot.clip, &slot.rect); }
    EXPECT_EQ(slot.rect.x, row.rect.x) << std::string(name.begin(), name.end());
    EXPECT_EQ(slot.rect.y, row.rect.y) << std::string(name.begin(), name.end());
    EXPECT_EQ(slot.rect.width, row.rect.width) << std::string(name.begin(), name.end());
    EXPECT_EQ(slot.rect.height, row.rect.height) << std::string(name.begin(), name.end());
    // The size comes from the clip when there is one and from the image otherwise.
    EXPECT_EQ(slot.Width(), row.width) << std::string(name.begin(), name.end());
    EXPECT_EQ(slot.Height(), row.height) << std::string(name.begin(), name.end());
  }
  MovenaGL::MGLSkinImageSlot slot;
  EXPECT_EQ(skin.ResolveImageSource(&slot, nullptr), 1);
  EXPECT_EQ(skin.ResolveImageSource(nullptr, L"bg"), 1);
}

TEST_F(SkinManagerTest, CleanupKeepsAnImageASpriteReferences) {
  MGLSkinManager skin;
  ASSERT_EQ(LoadSkinBytes(skin,
                          SkinOf("<skin><resource><image id=\"a\" src=\"a.olb\"/><image id=\"b\" src=\"b.olb\"/>"
                                 "</resource></skin>",
                                 {{L"a.olb", SkinImageBytes(4, 4)}, {L"b.olb", SkinImageBytes(6, 6)}}),
                          true),
            0);
  MovenaGL::MGLSprite sprite;
  // The attached sprite is the only reference to "a", and "b" has none, so cleanup must tell the
  // two apart.
  sprite.AttachImage(skin.GetImage(L"a"), nullptr);
  skin.CleanupResource();
  EXPECT_EQ(skin.GetResourceCount(), 1u);
  EXPECT_EQ(skin.GetImage(L"a"), sprite.GetImage());
  // This skin was loaded at once, so a cleaned-up image does not come back on request, in contrast
  // to the deferred loading above.
  EXPECT_EQ(skin.GetImage(L"b"), nullptr);
  // A removed image reads null in the sprite.
  skin.RemoveResource(L"a");
  EXPECT_EQ(sprite.GetImage(), nullptr);
}

// A stream that cannot be positioned, as an archive entry read through a decoding chain.
class SkinUnseekableStream : public SSystem::SByteBuffer {
 public:
  // Reporting itself as not open is what marks the stream as one without positioning, though its
  // bytes can still be read.
  bool IsOpen() override { return false; }
};

TEST_F(SkinManagerTest, StreamsThatCannotBePositionedAreReadIntoMemoryFirst) {
  SkinUnseekableStream stream;
  skin_test::SkinLoadBuffer(stream, TwoResourceSkin());
  MGLSkinManager skin;
  // Reading an archive needs jumps between its entries, so success here means that the loader
  // worked on a copy in memory.
  ASSERT_EQ(skin.LoadSkin(&stream, true), 0);
  EXPECT_EQ(ImageWidth(skin.GetImage(L"bg")), 64);
}

TEST_F(SkinManagerTest, IsCreatedByNameAsAResourceManager) {
  // The factory is found by the class name as text, so the class must be registered under exactly
  // this name.
  MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(L"MovenaGL::MGLSkinManager");
  ASSERT_NE(factory, nullptr);
  std::unique_ptr<BSLObject> created(factory());
  ASSERT_NE(created, nullptr);
  EXPECT_STREQ(created->GetClassName(), "MovenaGL::MGLSkinManager");
  EXPECT_TRUE(created->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::MGLResourceManager)));
  EXPECT_TRUE(created->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::MGLResourceProducer)));
  // The producer is another base of the same object. The cast looks the part up by runtime class,
  // and the result stays owned by created.
  auto *producer = BSLCast<MovenaGL::MGLResourceProducer>(created.get());
  ASSERT_NE(producer, nullptr);
  // The producer part finds what the manager holds, deferred builds included.
  auto *skin = BSLCast<MGLSkinManager>(created.get());
  // Loaded without building, so the lookup through the producer has to trigger the build and not
  // just search what exists.
  ASSERT_EQ(LoadSkinBytes(*skin, TwoResourceSkin(), false), 0);
  EXPECT_NE(BSLCast<MovenaGL::MGLImageObject>(producer->GetResource(L"bg")), nullptr);
}

}  // namespace

namespace {

using MovenaGL::MGLSkinManager;
using skin_test::SkinOf;

// Skin files are opened through the process's open chain, which keeps game-chosen paths
// inside the host's folders.
class SkinFileTest : public skin_test::SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    // The process id and the test name keep the folders of parallel runs and of different tests
    // apart.
    base_ = std::filesystem::temp_directory_path() /
            ("ruxal_skin_files_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(base_ / "game");
    std::filesystem::create_directories(base_ / "outside");
    // Only "game" becomes a root. "outside" sits beside it under the same base, so a refusal there
    // comes from the roots and not from a missing file.
    SSystem::SetConfinementRoots({(base_ / "game").string()}, {});
  }
  void TearDown() override {
    // Cleared here so that later tests in the process open files without this confinement.
    SSystem::ClearConfinementRoots();
    std::error_code ignored;
    // The form with an error code does not throw, so a folder that cannot be removed does not fail
    // the test.
    std::filesystem::remove_all(base_, ignored);
    SkinTest::TearDown();
  }
  std::wstring Write(const std::string &relative, const std::string &bytes) {
    const std::filesystem::path path = base_ / relative;
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::string text = path.string();
    // Widens byte by byte, which is right for ASCII paths such as the names used here.
    return std::wstring(text.begin(), text.end());
  }
  std::filesystem::path base_;
};

TEST_F(SkinFileTest, SkinFilesOpenOnlyInsideTheHostsFolders) {
  const std::string bytes = SkinOf("<skin><page id=\"p\" buffered=\"false\"/></skin>");
  MGLSkinManager skin;
  EXPECT_EQ(skin.LoadSkinFile(Write("game/skin.kva", bytes).c_str(), true), 0);
  EXPECT_NE(skin.FindPage(L"p"), nullptr);
  // The same skin outside, and a link inside that leads outside, are refused.
  const std::wstring outside = Write("outside/skin.kva", bytes);
  // The same bytes loaded from "game" a moment ago, so the place of the file is the one difference
  // that can cause the refusal.
  EXPECT_EQ(skin.LoadSkinFile(outside.c_str(), true), 1);
  // A file that does not open leaves the skin loaded before.
  EXPECT_NE(skin.FindPage(L"p"), nullptr);
  // The link's own path lies inside the root and its target does not, so a check of the path text
  // alone would let it through.
  std::filesystem::create_symlink(base_ / "outside" / "skin.kva", base_ / "game" / "link.kva");
  const std::string link = (base_ / "game" / "link.kva").string();
  EXPECT_EQ(skin.LoadSkinFile(std::wstring(link.begin(), link.end()).c_str(), true), 1);
  EXPECT_EQ(skin.LoadSkinFile(nullptr, true), 1);
}

}  // namespace

namespace {

class SkinSoundTest : public skin_test::SkinTest {};

TEST_F(SkinSoundTest, ALongSoundLoadedWithTheSkinKeepsItsOwnBytes) {
  // Beyond the 4 MiB a player reads in whole, the player keeps reading while it plays: from
  // its own copy, as the skin's archive closes when loading ends.
  const uint32_t samples = 2600000;
  // One channel of 16-bit samples makes 2600000 * 2 = 5200000 bytes, above the limit of 4 MiB =
  // 4194304.
  MovenaGL::MGLSkinManager skin;
  {
    SSystem::SByteBuffer file;
    skin_test::SkinLoadBuffer(
        file, skin_test::SkinOf("<skin><resource><sound id=\"long\" src=\"long.wav\"/></resource></skin>",
                                {{L"long.wav", skin_test::SkinWaveBytes(samples)}}));
    ASSERT_EQ(skin.LoadSkin(&file, true), 0);
    // The archive's bytes go with the loading.
    file.SetLength(0);
  }
  MovenaGL::MGLAudioPlayer *player = skin.GetAudioPlayer(L"long");
  ASSERT_NE(player, nullptr);
  MovenaGL::MGLAudioInputStream *stream = player->GetAudioStream();
  ASSERT_NE(stream, nullptr);
  // The length is in samples, not bytes, and so is the position given to SeekAudio.
  EXPECT_EQ(stream->GetAudioLength(), samples);
  // The last four samples lie far beyond anything a reader would have fetched at the start, so
  // they have to come from the kept copy.
  ASSERT_EQ(stream->SeekAudio(samples - 4), 0);
  int16_t tail[4] = {};
  ASSERT_EQ(stream->ReadAudio(tail, 4), 4u);
  // Sample n of the made wave holds the low 16 bits of n: 2599996 gives 44092. That is above the
  // largest int16_t, 32767, so the value is compared as unsigned.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(static_cast<uint16_t>(tail[i]), (samples - 4 + i) & 0xFFFF);
  // Pairs with GetAudioStream above: the stream is handed back to the player instead of being
  // deleted here.
  player->ReleaseAudioStream(stream);
}

}  // namespace
