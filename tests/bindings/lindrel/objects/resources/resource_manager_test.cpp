// The ResourceManager over skins made by our own archive writer: elements in the skin's order,
// missing names, the member protocol and what can be saved.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/e_memory_file.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "bindings/lindrel/objects/resources/bvs_resource_manager.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/file/file_metrics.h"
#include "system/platform/system_paths.h"
#include "tests/movenaglx_sprite/skin/skin_test_support.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/file_test_context.h"
#include "tests/lindrel/runtime/support/log_capture.h"
#include "tests/lindrel/runtime/support/member_call.h"

namespace {

// Builds small skins in memory, loads them into a manager and checks what comes back by name, by
// index, through member calls, and after a save and restore. An element is reached in two steps:
// ResolveElementName fills an index and GetElementAt turns it into an object, which must then be
// cast to a Resource. Most calls return null for success and a message otherwise, so the asserts
// against null guard the steps after them. Tests that read the log create their LogCapture before
// the load they watch.
class ResourceManagerTest : public skin_test::SkinTest {
 protected:
  // Loads the skin's bytes as a stream (a File object's way).
  const char *LoadFromBytes(BVSResourceManager &manager, const std::string &bytes) {
    // The stream is a local that ends with this call, while the tests go on using the manager, so
    // nothing looked up later may depend on it. Writing leaves the position at the end, hence the
    // seek back to the start before the load reads.
    EMemoryFile file;
    file.SetBufferLength(bytes.size() + 1);
    file.Write(bytes.data(), bytes.size());
    file.Seek(0, 0);
    return manager.LoadSkin(&file);
  }
  // The sound stands between the two images, so the skin's order differs from an order grouped by
  // kind. The images are 16 and 3 pixels wide, which lets a test tell which one a name led to.
  static std::string TwoImagesAndASound() {
    return skin_test::SkinOf("<skin><resource><image id=\"wide\" src=\"a.olb\"/><sound id=\"click\" src=\"c.wav\" "
                             "way=\"static\"/><image id=\"narrow\" src=\"b.olb\"/></resource></skin>",
                             {{L"a.olb", skin_test::SkinImageBytes(16, 2)},
                              {L"b.olb", skin_test::SkinImageBytes(3, 2)},
                              {L"c.wav", skin_test::SkinWaveBytes()}});
  }
  // Counts lines, not occurrences: a line holding the text twice adds one. A result of 0 is used
  // to show that something was not logged.
  static int CountLines(const LogCapture &log, const std::string &text) {
    int n = 0;
    for (const std::string &line : log.lines) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  ContextDouble context;
};

TEST_F(ResourceManagerTest, SkinResourcesBecomeNamedResourcesSharingTheSkin) {
  BVSResourceManager manager;
  ASSERT_EQ(LoadFromBytes(manager, TwoImagesAndASound()), nullptr);
  ASSERT_EQ(manager.Elements().count, 3u);
  // An unknown name also resolves without an error, so the width is what proves that the name led
  // to its own image.
  for (const auto &[name, width] : {std::pair<const wchar_t *, int32_t>{L"wide", 16}, {L"narrow", 3}}) {
    int32_t index = -1;
    ASSERT_EQ(manager.ResolveElementName(&index, name), nullptr);
    auto *resource = BSLCast<BVSResource>(manager.GetElementAt(index));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(ImageWidth(resource->GetImage()), width);
  }
  int32_t click = -1;
  ASSERT_EQ(manager.ResolveElementName(&click, L"click"), nullptr);
  auto *sound = BSLCast<BVSResource>(manager.GetElementAt(click));
  ASSERT_NE(sound, nullptr);
  EXPECT_NE(sound->GetPlayer(), nullptr);
  // The images stay alive with the Resources after the manager lets the skin go.
  int32_t wide = -1;
  ASSERT_EQ(manager.ResolveElementName(&wide, L"wide"), nullptr);
  // The duplicate belongs to the test and is deleted below. It has to be taken before ClearSkin,
  // which drops the manager's own elements.
  BVSObject *kept = manager.GetElementAt(wide)->Duplicate();
  manager.ClearSkin();
  EXPECT_GT(ImageWidth(BSLCast<BVSResource>(kept)->GetImage()), 0);
  delete kept;
}

TEST_F(ResourceManagerTest, AMissingNameGivesAnEmptyResourceLoggedOnce) {
  LogCapture log;
  BVSResourceManager manager;
  ASSERT_EQ(LoadFromBytes(manager, TwoImagesAndASound()), nullptr);
  // The two start values differ, so the comparison below cannot pass by both calls leaving their
  // index untouched.
  int32_t first = -1, second = -2;
  ASSERT_EQ(manager.ResolveElementName(&first, L"IDB_NOTHERE"), nullptr);
  ASSERT_EQ(manager.ResolveElementName(&second, L"IDB_NOTHERE"), nullptr);
  EXPECT_EQ(first, second);
  auto *empty = BSLCast<BVSResource>(manager.GetElementAt(first));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetImage(), nullptr);
  EXPECT_EQ(CountLines(log, "The skin has no resource IDB_NOTHERE; the game gets an empty resource"), 1);
  // An empty name is an error, unlike an unknown one, which gets a placeholder resource.
  EXPECT_STREQ(manager.ResolveElementName(&first, L""), "Empty ResourceManager member name");
}

TEST_F(ResourceManagerTest, MembersCheckTheirCountsAndArguments) {
  BVSResourceManager manager;
  BVSInteger notASprite(1);
  // The expected text says that the number of function arguments does not match.
  EXPECT_STREQ(CallMember(&manager, context, L"DeleteContents", {new BVSInteger(1)}), "関数の引数の数が一致しません。");
  EXPECT_STREQ(CallMember(&manager, context, L"CreateFormPage", {new BVSInteger(1), new BVSString(L"page")}),
               "CreateFormPage requires a Sprite");
  int32_t index = 0;
  // Method names are matched by case: "LoadResource" is accepted further down, its lower-case form
  // is not.
  EXPECT_STREQ(manager.ResolveMemberFunction(&context, &index, L"loadresource"), "Unknown ResourceManager method");
  // A call list starts with the receiver, followed by the arguments. The entries are stack
  // objects, one of them listed twice, so the list must not delete them.
  ObjectList three;
  three.Add(&manager);
  three.Add(&notASprite);
  three.Add(&notASprite);
  EXPECT_STREQ(manager.InvokeMemberFunction(&context, 3, three), "Invalid ResourceManager method index");
  // A path that cannot be opened leaves the manager empty.
  EXPECT_EQ(CallInteger(&manager, context, L"LoadResource", {new BVSString(L"missing.skn")}), 1);
  // The script sees the failed load as the integer 1 rather than as an error message, and no
  // placeholder element is added for it.
  EXPECT_EQ(manager.Elements().count, 0u);
}

// A skin resource named above U+FFFF is found by the game's text of those characters, as the
// one element the skin gave.
TEST_F(ResourceManagerTest, ASkinResourceNamedAboveTheBasicPlaneIsFoundByItsCharacters) {
  BVSResourceManager manager;
  ASSERT_EQ(LoadFromBytes(manager, skin_test::SkinOf("<skin><resource><image id=\"😀wide\" src=\"a.olb\"/></resource></skin>",
                                                     {{L"a.olb", skin_test::SkinImageBytes(16, 2)}})),
            nullptr);
  ASSERT_EQ(manager.Elements().count, 1u);
  int32_t index = -1;
  ASSERT_EQ(manager.ResolveElementName(&index, L"\U0001F600wide"), nullptr);
  // Resolving alone proves little, because a name the skin lacks would add an empty resource and
  // still succeed. The count staying at 1 shows that the skin's own element was found.
  EXPECT_EQ(manager.Elements().count, 1u);
  auto *resource = BSLCast<BVSResource>(manager.GetElementAt(index));
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(ImageWidth(resource->GetImage()), 16);
}

TEST_F(ResourceManagerTest, OnlyASkinLoadedByPathCanBeSaved) {
  BVSResourceManager manager;
  ASSERT_EQ(LoadFromBytes(manager, TwoImagesAndASound()), nullptr);
  EMemoryFile out;
  out.SetBufferLength(64);
  EXPECT_STREQ(manager.Serialize(&out, &context), "Cannot save a skin loaded from a stream without a reopenable source");
  // The refusal comes before anything is written. SetBufferLength only reserves room; the stream's
  // length is still 0, so the same stream can serve the next save.
  EXPECT_EQ(out.GetLength(), 0u);
  // An empty manager saves an empty path and restores empty.
  manager.ClearSkin();
  ASSERT_EQ(manager.Serialize(&out, &context), nullptr);
  out.Seek(0, 0);
  BVSResourceManager restored;
  // The target is filled first, so that ending with no elements and no skin shows that restoring
  // clears what was there.
  ASSERT_EQ(LoadFromBytes(restored, TwoImagesAndASound()), nullptr);
  EXPECT_EQ(restored.Deserialize(&out, &context), nullptr);
  EXPECT_EQ(restored.Elements().count, 0u);
  EXPECT_EQ(restored.GetSkin(), nullptr);
}

// A skin loaded by path saves the path alone; restoring reloads it, the same resources in the
// same order.
TEST_F(ResourceManagerTest, ASkinLoadedByPathComesBackByReloadingIt) {
  const std::string folder = SSystem::GetSystemPaths().game_root;
  const std::string bytes = TwoImagesAndASound();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadSkinFile opens it.
  std::ofstream(folder + "/saved.skn", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ContextDouble records;
  FileTestContext files(records, folder);
  BVSResourceManager manager;
  ASSERT_EQ(manager.LoadSkinFile(L"saved.skn", &files), nullptr);
  EMemoryFile out;
  out.SetBufferLength(256);
  ASSERT_EQ(manager.Serialize(&out, &files), nullptr);
  out.Seek(0, 0);
  BVSResourceManager restored;
  ASSERT_EQ(restored.Deserialize(&out, &files), nullptr);
  ASSERT_NE(restored.GetSkin(), nullptr);
  ASSERT_EQ(restored.Elements().count, 3u);
  // Comparing names index by index checks the order as well as the set; the cast checks that each
  // element is a real Resource.
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(restored.GetElementName(i), manager.GetElementName(i)) << i;
    EXPECT_NE(BSLCast<BVSResource>(restored.GetElementAt(static_cast<int32_t>(i))), nullptr) << i;
  }
  // A path that no longer opens restores an empty manager and reports it.
  EMemoryFile gone;
  // A hand-made save: one wide string holding the path is all that Deserialize needs to read.
  gone.SetBufferLength(64);
  ASSERT_TRUE(gone.WriteWideString(EWideString(L"missing.skn")));
  gone.Seek(0, 0);
  EXPECT_NE(restored.Deserialize(&gone, &files), nullptr);
  // The manager still held three resources before this call, so a failed restore also discards the
  // old contents.
  EXPECT_EQ(restored.Elements().count, 0u);
  std::remove((folder + "/saved.skn").c_str());
}

// The load reports what it made, forms included, and with the start-up I/O statistics on it
// logs the four counters before and after.
TEST_F(ResourceManagerTest, LoadingLogsItsResourcesFormsAndTheStartupCounters) {
  const std::string bytes = skin_test::SkinOf(
      "<skin><resource><image id=\"wide\" src=\"a.olb\"/></resource>"
      "<page id=\"p\" buffered=\"false\"/><page id=\"q\" buffered=\"false\"/><window id=\"w\" bg=\"wide\"/></skin>",
      {{L"a.olb", skin_test::SkinImageBytes(16, 2)}});
  {
    // The inner block ends this capture and its manager before the statistics are switched on,
    // keeping the two loads' lines apart. Two pages and one window make forms=3.
    LogCapture log;
    BVSResourceManager manager;
    ASSERT_EQ(LoadFromBytes(manager, bytes), nullptr);
    EXPECT_EQ(CountLines(log, "Legacy skin loaded: resources=1 forms=3 decode_attach_ms="), 1);
    EXPECT_EQ(CountLines(log, "StartupIO"), 0) << "reported while the statistics are off";
  }
  // The setting lies outside the fixture and would carry over to later tests, so it goes off again
  // right after the load.
  kestrin::platform::sdl::GetFileMetrics().enabled = true;
  LogCapture log;
  BVSResourceManager manager;
  ASSERT_EQ(LoadFromBytes(manager, bytes), nullptr);
  kestrin::platform::sdl::GetFileMetrics().enabled = false;
  for (const char *operation : {"duplicate", "read", "seek", "length"}) {
    for (const char *phase : {"skin_begin", "skin_end"}) {
      EXPECT_EQ(CountLines(log, std::string("phase=") + phase + " path= operation=" + operation + " calls="), 1)
          << phase << " " << operation;
    }
  }
  // Four operations in two phases give 8 lines; the total rules out further lines that the loop
  // above would not notice.
  EXPECT_EQ(CountLines(log, "StartupIO"), 8);
}

}  // namespace
