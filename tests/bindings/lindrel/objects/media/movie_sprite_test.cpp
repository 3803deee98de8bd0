// The script MovieSprite over a real MXI movie our media writer makes in the game folder: its
// script methods and their results, seeking, and the saved record with its two-step restore.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenagl/movie/mgl_mxi_media_player.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/media/bvs_movie_sprite.h"
#include "bindings/lindrel/objects/media/install_media_objects.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "system/platform/system_paths.h"
#include "tests/movenagl/movie/movie_test_support.h"
#include "tests/bindings/lindrel/objects/support/silent_sound_output.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/file_test_context.h"

namespace {

// Drives a BVSMovieSprite through its script methods against a small movie that MovieFixture
// writes into the game folder for each test. A call resolves the method name to an index, invokes
// it with the sprite as the first list item, and takes the result off the ContextDouble the
// fixture holds. The saving tests use MovieRound in a fixed order: Save fills a memory file, Read
// takes the record in without opening the movie, and Commit reopens it. With 24 frames, the valid
// frame numbers are 0 to 23.
constexpr uint32_t kFrames = 24;

// A result pointer is null for success, a small code stored in the pointer value itself, or a
// message text. The code test has to come before the text conversion, because a pointer value such
// as 3 is not a readable address; it becomes "code 3".
std::string Outcome(const char *result) {
  if (result == nullptr) return "";
  if (BVSContext::IsResultCode(result)) return "code " + std::to_string(reinterpret_cast<intptr_t>(result));
  return result;
}

struct MovieFixture {
  ContextDouble records;
  const std::string folder = SSystem::GetSystemPaths().game_root;
  // The context is built from records and folder, and members are initialised in declaration
  // order, so both must stay declared above it.
  FileTestContext context{records, folder};
  scriptobjects_test::SilentAudio audio;

  MovieFixture() {
    movie_test::MovieSpec spec;
    spec.width = 8;
    // The clip is written with a negative height, yet GetInfo is expected to report 8, so scripts
    // see the magnitude and not the sign.
    spec.height = -8;
    spec.frames = kFrames;
    // The seeking test depends on this interval: a seek to frame 12 has to start again from key
    // frame 10.
    spec.keyInterval = 10;
    spec.totalTime = 60000;  // a minute, so a started movie is still playing when asked
    const movie_test::Bytes bytes = movie_test::MakeMovie(spec);
    EXPECT_FALSE(bytes.empty());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test opens the clip.
    std::ofstream(folder + "/clip.mxi", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The method's Integer result, or 1000 + code / 2000 for a call failure.
  int64_t Call(BVSMovieSprite &sprite, const wchar_t *name, std::initializer_list<BVSObject *> args) {
    int32_t index = -1;
    EXPECT_EQ(sprite.ResolveMemberFunction(&context, &index, name), nullptr);
    ObjectList list;
    // Item 0 is the object the method is called on; the script arguments follow from item 1.
    list.Add(&sprite);
    for (BVSObject *arg : args) list.Add(arg);
    const char *failure = sprite.InvokeMemberFunction(&context, index, list);
    // Callers pass arguments made with new, and they are released here whether or not the call
    // failed. The loop starts at 1 because item 0 is the caller's own sprite.
    for (uint32_t i = 1; i < list.count; ++i) delete list.items[i];
    if (failure != nullptr) {
      // The offset keeps a failed call apart from a method that ran and answered with a small
      // number: failure code 1 becomes 1001, while an Integer result of 1 stays 1. A message text
      // becomes 2000.
      return BVSContext::IsResultCode(failure) ? 1000 + reinterpret_cast<intptr_t>(failure) : 2000;
    }
    // A successful call leaves its result on the context, and the popped object is owned here. No
    // result, or one that is not an Integer, gives -999.
    std::unique_ptr<BVSObject> result(records.Pop());
    return result != nullptr && result->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger *>(result.get())->GetValue()
                                                                         : -999;
  }
  int64_t Open(BVSMovieSprite &sprite, const wchar_t *path = L"clip.mxi") {
    return Call(sprite, L"OpenMovie", {new BVSString(path)});
  }
};

TEST(MovieSpriteMethods, PlayStopAndTheirResults) {
  MovieFixture f;
  BVSMovieSprite sprite;
  EXPECT_EQ(f.Call(sprite, L"PlayMovie", {}), 1) << "no movie";
  EXPECT_EQ(f.Call(sprite, L"PlayMovie", {new BVSInteger(0x1000)}), 1) << "no movie comes first";
  ASSERT_EQ(f.Open(sprite), 0);
  EXPECT_EQ(f.Call(sprite, L"GetTotalFrame", {}), kFrames);
  EXPECT_EQ(f.Call(sprite, L"GetTotalTime", {}), 60000);
  EXPECT_EQ(f.Call(sprite, L"PlayMovie", {new BVSInteger(0x1000)}), -1);
  EXPECT_EQ(f.Call(sprite, L"IsMoviePlaying", {}), 0) << "a refused play changes nothing";
  // 0x0C03 contains the looping bit 0x0002 and both bits of 0xC00. The checks below follow them to
  // their separate places, the loop state of the movie and the decode flags of the player.
  EXPECT_EQ(f.Call(sprite, L"PlayMovie", {new BVSInteger(0x0C03), new BVSInteger(9)}), 0);
  EXPECT_EQ(f.Call(sprite, L"IsMoviePlaying", {}), -1);
  EXPECT_TRUE(sprite.IsPlaying()) << "the Resource's play test follows the movie";
  EXPECT_EQ(sprite.GetTotalVolumeIndex(), 0u) << "index 9 keeps the previous one";
  EXPECT_TRUE(sprite.GetMovieNative()->IsMovieLoop());
  EXPECT_EQ(sprite.GetMXIPlayer()->GetDecodeFlags() & 0xC00u, 0xC00u);
  // Playing again while the movie runs is accepted. Index 8 is taken where 9 was passed over, so 8
  // is the highest index that changes the setting.
  EXPECT_EQ(f.Call(sprite, L"PlayMovie", {new BVSInteger(0), new BVSInteger(8)}), 0);
  EXPECT_EQ(sprite.GetTotalVolumeIndex(), 8u);
  EXPECT_EQ(f.Call(sprite, L"StopMovie", {}), 0);
  EXPECT_EQ(f.Call(sprite, L"IsMoviePlaying", {}), 0);
  // Closing drops the movie, its sound player and the file name together, and the frame total
  // falls back to 0.
  EXPECT_EQ(f.Call(sprite, L"CloseMovie", {}), 0);
  EXPECT_EQ(f.Call(sprite, L"GetTotalFrame", {}), 0);
  EXPECT_EQ(sprite.GetPlayer(), nullptr);
  EXPECT_EQ(sprite.GetFileName().GetLength(), 0u);
}

TEST(MovieSpriteMethods, SeekingStaysInsideTheMovie) {
  MovieFixture f;
  BVSMovieSprite sprite;
  EXPECT_EQ(f.Call(sprite, L"SeekFrame", {new BVSInteger(0)}), 3) << "no movie";
  ASSERT_EQ(f.Open(sprite), 0);
  // The frame count itself is one past the end: 24 is refused and 23 is accepted. The -1 below
  // must be refused too, not wrapped to a large unsigned frame.
  EXPECT_EQ(f.Call(sprite, L"SeekFrame", {new BVSInteger(kFrames)}), 3);
  EXPECT_EQ(f.Call(sprite, L"SeekFrame", {new BVSInteger(-1)}), 3);
  EXPECT_EQ(f.Call(sprite, L"SeekFrame", {new BVSInteger(kFrames - 1)}), 0);
  EXPECT_EQ(f.Call(sprite, L"GetCurrentFrame", {}), kFrames - 1);
  EXPECT_EQ(f.Call(sprite, L"SeekFrame", {new BVSInteger(12)}), 0) << "backwards, from key frame 10";
  EXPECT_EQ(f.Call(sprite, L"GetCurrentFrame", {}), 12);
  // The sprite stood at frame 23, so reaching 12 means going back to key frame 10 and decoding
  // forward from there.
  EXPECT_EQ(sprite.GetMXIPlayer()->GetLastSeekFrame(), 10u);
  // Without an argument the seek goes to frame 0.
  EXPECT_EQ(f.Call(sprite, L"SeekFrame", {}), 0);
  EXPECT_EQ(f.Call(sprite, L"GetCurrentFrame", {}), 0);
  EXPECT_EQ(f.Call(sprite, L"SeekFrame", {new BVSInteger(1), new BVSInteger(2)}), 2000) << "too many arguments";
}

TEST(MovieSpriteMethods, AFailedOpenLeavesNoMovie) {
  MovieFixture f;
  BVSMovieSprite sprite;
  ASSERT_EQ(f.Open(sprite), 0);
  // The failed open also closes the movie that was open before, so the sprite does not go on
  // showing the old clip under a new request. A missing file answers 1, an empty name 3.
  EXPECT_EQ(f.Open(sprite, L"missing.mxi"), 1);
  EXPECT_FALSE(sprite.GetMovieNative()->HasMovie());
  EXPECT_EQ(f.Call(sprite, L"GetCurrentFrame", {}), 0);
  EXPECT_EQ(f.Open(sprite, L""), 3);
  int32_t index = 0;
  EXPECT_EQ(sprite.ResolveMemberFunction(&f.context, &index, L"GetTotalFrame"), nullptr);
  EXPECT_EQ(index, 5127);
  ObjectList list;
  list.Add(&sprite);
  // Invoking by index bypasses the name lookup, so an index without a method has to be refused
  // with a message by the invocation itself.
  EXPECT_EQ(Outcome(sprite.InvokeMemberFunction(&f.context, 5131, list)), "Unknown MovieSprite method");
}

TEST(MovieSpriteMethods, GetInfoDescribesTheCurrentFrame) {
  MovieFixture f;
  BVSMovieSprite sprite;
  // This is a failed call with code 1, hence 1001, unlike the methods that report a missing movie
  // as their Integer result.
  EXPECT_EQ(f.Call(sprite, L"GetInfo", {}), 1001) << "no image";
  ASSERT_EQ(f.Open(sprite), 0);
  ASSERT_EQ(f.Call(sprite, L"SeekFrame", {new BVSInteger(3)}), 0);
  for (const wchar_t *name : {L"GetInfo", L"GetImageInfo"}) {
    int32_t index = -1;
    ASSERT_EQ(sprite.ResolveMemberFunction(&f.context, &index, name), nullptr);
    ObjectList list;
    list.Add(&sprite);
    ASSERT_EQ(sprite.InvokeMemberFunction(&f.context, index, list), nullptr);
    // The result is a structure, which Call would turn into -999, so the method is invoked by hand
    // here.
    std::unique_ptr<BVSObject> result(f.records.Pop());
    auto *info = BSLCast<BVSStructure>(result.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetMemberInteger(L"nImageWidth", -1), 8);
    EXPECT_EQ(info->GetMemberInteger(L"nImageHeight", -1), 8);
    EXPECT_EQ(info->GetMemberInteger(L"nFrameCount", -1), static_cast<int32_t>(kFrames));
    // The byte count is width times height times bits per pixel over 8; at 32 bits it would be 8 *
    // 8 * 32 / 8 = 256. The different defaults, -1 and 0, keep two absent members from comparing
    // equal.
    EXPECT_EQ(info->GetMemberInteger(L"nResourceBytes", -1), 8 * 8 * info->GetMemberInteger(L"nBitsPerPixel", 0) / 8);
  }
  // The image is the frame shown.
  EXPECT_EQ(sprite.GetMXIPlayer()->GetDisplayedImage(), sprite.GetImage());
}

// Saves the sprite, reads the record into a new one and commits it.
struct MovieRound {
  MovieFixture &f;
  EMemoryFile saved;
  std::unique_ptr<BVSMovieSprite> loaded = std::make_unique<BVSMovieSprite>();

  std::string Save(BVSMovieSprite &sprite) {
    saved.SetBufferLength(1024);
    const std::string result = Outcome(sprite.Serialize(&saved, &f.context));
    // Read continues from the current position of the same file, so the save has to be rewound
    // first.
    saved.Seek(0, 0);
    return result;
  }
  std::string Read() { return Outcome(loaded->Deserialize(&saved, &f.context)); }
  // Reopening needs the file name that Read took in, so this comes after a successful Read.
  std::string Commit() { return Outcome(loaded->ResolveLoadedReferences(&f.context)); }
};

TEST(MovieSpriteSaving, AStoppedMovieComesBackAtItsFrameAndAPlayingOneResumes) {
  for (bool playing : {false, true}) {
    MovieFixture f;
    BVSMovieSprite sprite;
    ASSERT_EQ(f.Open(sprite), 0);
    // The stopped one was played looping before the seek stopped it: its flags are saved too.
    if (!playing) { ASSERT_EQ(sprite.PlayMovie(0x0002, -1), 0); }
    ASSERT_EQ(f.Call(sprite, L"SeekFrame", {new BVSInteger(7)}), 0);
    // Seeking stops playback, so the playing case has to start the movie after the seek.
    if (playing) { ASSERT_EQ(sprite.PlayMovie(0x0002, -1), 0); }
    MovieRound round{f, {}};
    ASSERT_EQ(round.Save(sprite), "");
    // The frame is compared in the stopped case alone, because a playing movie moves on with time.
    if (!playing) { EXPECT_EQ(sprite.GetCurrentFrame(), 7u); }
    EXPECT_NE(sprite.GetPlayer(), nullptr) << "the sound is put back after the save";
    EXPECT_EQ(std::wstring(sprite.GetFileName().GetText()), L"clip.mxi");
    sprite.StopMovie();
    ASSERT_EQ(round.Read(), "");
    EXPECT_FALSE(round.loaded->GetMovieNative()->HasMovie()) << "reading opens nothing";
    EMemoryFile again;
    again.SetBufferLength(256);
    // Between Read and Commit the sprite holds a record but no open movie, and saving it in that
    // state is refused.
    EXPECT_EQ(Outcome(round.loaded->Serialize(&again, &f.context)), "MovieSprite restoration has not been committed");
    ASSERT_EQ(round.Commit(), "");
    EXPECT_FALSE(round.loaded->IsMovieRestorePending());
    EXPECT_EQ(round.loaded->IsMoviePlaying(), playing);
    if (!playing) { EXPECT_EQ(round.loaded->GetCurrentFrame(), 7u); }
    EXPECT_EQ(round.loaded->GetPlayFlags(), 0x0002u);
    round.loaded->StopMovie();
  }
}

TEST(MovieSpriteSaving, ReadRecordsAreChecked) {
  MovieFixture f;
  BVSMovieSprite sprite;
  ASSERT_EQ(f.Open(sprite), 0);
  MovieRound round{f, {}};
  ASSERT_EQ(round.Save(sprite), "");
  // The offset below is counted back from the end, so this length must be the bytes written and
  // not the 1024 that Save set aside.
  std::vector<uint8_t> good(round.saved.GetLength());
  round.saved.Read(good.data(), good.size());
  // The movie record ends the save: the name (4 + 16 bytes), then eight words.
  const size_t words = good.size() - 32;
  struct Row {
    const char *name;
    // Words 5 and 6 hold the loop start and end. Start 4 with end 3 is refused, while 4 and 4 is
    // accepted, so the end may equal the start.
    std::vector<std::pair<size_t, uint32_t>> patches;  // word index, value
    std::string expected;
  } rows[] = {
      {"state 3", {{2, 3}}, "code 3"},
      {"reserved word", {{0, 1}}, "code 3"},
      {"flag 0x1000", {{4, 0x1000}}, "code 3"},
      {"last word", {{7, 5}}, "code 3"},
      {"loop end before its start", {{5, 4}, {6, 3}}, "code 3"},
      {"open without a frame", {{3, 0xFFFFFFFFu}}, "code 3"},
      {"no movie with a name", {{2, 0}}, "code 3"},
      {"loop end inside", {{5, 4}, {6, 4}}, ""},
  };
  for (const Row &row : rows) {
    // Each row patches a fresh copy, so a refusal comes from that row's change alone.
    std::vector<uint8_t> bytes = good;
    for (const auto &[word, value] : row.patches) {
      // Words are stored low byte first: 0x1000 in word 4 becomes the bytes 00 10 00 00, starting
      // 16 bytes into the words.
      for (int b = 0; b < 4; ++b) bytes[words + word * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
    }
    EMemoryFile in;
    in.SetBufferLength(bytes.size());
    in.Write(bytes.data(), bytes.size());
    in.Seek(0, 0);
    BVSMovieSprite loaded;
    EXPECT_EQ(Outcome(loaded.Deserialize(&in, &f.context)), row.expected) << row.name;
  }
  // Dropping four bytes removes the last word. A record that ends early gives code 1, apart from
  // the code 3 of a complete record with bad values.
  std::vector<uint8_t> cut(good.begin(), good.end() - 4);
  EMemoryFile in;
  in.SetBufferLength(cut.size());
  in.Write(cut.data(), cut.size());
  in.Seek(0, 0);
  BVSMovieSprite loaded;
  EXPECT_EQ(Outcome(loaded.Deserialize(&in, &f.context)), "code 1") << "cut short";
}

TEST(MovieSpriteSaving, ACommitThatCannotReopenStaysPending) {
  MovieFixture f;
  BVSMovieSprite sprite;
  ASSERT_EQ(f.Open(sprite), 0);
  ASSERT_EQ(f.Call(sprite, L"SeekFrame", {new BVSInteger(3)}), 0);
  MovieRound round{f, {}};
  ASSERT_EQ(round.Save(sprite), "");
  ASSERT_EQ(round.Read(), "");
  // The clip disappears after the record was read, so the failure can come from Commit alone. The
  // name and the pending state must both survive it.
  std::remove((f.folder + "/clip.mxi").c_str());
  EXPECT_EQ(round.Commit(), "code 1");
  EXPECT_TRUE(round.loaded->IsMovieRestorePending());
  EXPECT_EQ(std::wstring(round.loaded->GetFileName().GetText()), L"clip.mxi");
}

TEST(MovieSpriteObject, TheFactoryAndTheTypeTests) {
  MovieFixture f;
  // The runtime can build MovieSprite by name once the media objects are installed, so this goes
  // before the creation.
  BVSMediaObjects::InstallMediaObjects();
  std::unique_ptr<BVSObject> made(BVSRuntime::CreatePlatformObject(&f.context, L"MovieSprite"));
  auto *sprite = BSLCast<BVSMovieSprite>(made.get());
  ASSERT_NE(sprite, nullptr);
  for (const wchar_t *type : {L"MovieSprite", L"Sprite", L"Resource"}) EXPECT_NE(sprite->IsTypeOf(type), nullptr);
  EXPECT_EQ(sprite->GetTotalVolumeIndex(), 0u);
  BVSMovieSprite source;
  ASSERT_EQ(f.Open(source), 0);
  ASSERT_EQ(f.Call(source, L"SeekFrame", {new BVSInteger(5)}), 0);
  // Both volumes are exact in binary, so the copy can be compared without a tolerance.
  ASSERT_EQ(source.SetVolume(0.25f, 0.75f), nullptr);
  std::unique_ptr<BVSObject> copy(source.Duplicate());
  auto *twin = BSLCast<BVSMovieSprite>(copy.get());
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->GetCurrentFrame(), 5u);
  EXPECT_FALSE(twin->IsMoviePlaying());
  // The copy plays its sound as loud as the source.
  EXPECT_EQ(twin->GetVolumeLeft(), 0.25f);
  EXPECT_EQ(twin->GetVolumeRight(), 0.75f);
  // A plain Sprite is one of the types a MovieSprite answers to, but it has no movie to take over,
  // so assigning it is refused.
  BVSSprite plain(nullptr);
  EXPECT_EQ(Outcome(sprite->Assign(nullptr, &plain)), "MovieSprite assignment requires MovieSprite");
}

TEST(MovieSpriteObject, AssigningTakesTheMovieAtItsFrameOrClosesIt) {
  MovieFixture f;
  BVSMovieSprite source, target, empty;
  ASSERT_EQ(f.Open(source), 0);
  ASSERT_EQ(f.Call(source, L"SeekFrame", {new BVSInteger(5)}), 0);
  ASSERT_EQ(Outcome(target.Assign(nullptr, &source)), "");
  ASSERT_TRUE(target.GetMovieNative()->HasMovie());
  EXPECT_EQ(target.GetCurrentFrame(), 5u);
  EXPECT_EQ(std::wstring(target.GetFileName().GetText()), L"clip.mxi");
  // A MovieSprite without a movie leaves none behind.
  ASSERT_EQ(Outcome(target.Assign(nullptr, &empty)), "");
  EXPECT_FALSE(target.GetMovieNative()->HasMovie());
  EXPECT_EQ(target.GetFileName().GetLength(), 0u);
}

}  // namespace
