// The Resource's member protocol, playback ranges and volumes, driven through its script
// methods against a fake sound player.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "tests/bindings/lindrel/objects/support/fake_sound_player.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/member_call.h"

namespace {

using scriptobjects_test::FakePlayerRecord;
using scriptobjects_test::FakeSound;
using scriptobjects_test::FakeSoundPlayer;

// Drives a Resource through its script method names and checks three things: the code the script
// gets, the state the Resource keeps, and what reached the fake player. PlaybackFixture::Give
// attaches a handle of the shared fake sound and returns the record of the player cloned for that
// Resource; the tests then read its loops, volumes and play count. Calls return null, a message or
// a small result code carried in the pointer. Total volumes are static in BVSResource, so a test
// that changes one must put it back.
BVSInteger *PlaybackInt(int64_t v) { return new BVSInteger(v); }
BVSReal *PlaybackReal(double v) { return new BVSReal(v); }

// A Resource holding a clone of a fake sound; the record of the clone it plays through.
struct PlaybackFixture {
  ContextDouble context;
  std::shared_ptr<FakeSound> sound = std::make_shared<FakeSound>();
  std::unique_ptr<MovenaGL::MGLAudioPlayer> item;
  // Declared last and therefore destroyed first, while the handle and the sound it was attached
  // from still exist.
  BVSResource resource;

  // The handle is made once and reused, so several Resources can hold clones of one sound. Last()
  // names the newest clone, so it is read straight after the attach; two targets give two separate
  // records.
  std::shared_ptr<FakePlayerRecord> Give(BVSResource &target) {
    if (item == nullptr) item = FakeSoundPlayer::NewHandle(sound);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that has a result.
    EXPECT_EQ(target.AttachSkinResource(item.get(), nullptr), nullptr);
    return sound->Last();
  }
  std::string Failure(BVSResource &target, const wchar_t *name, std::initializer_list<BVSObject *> args) {
    const char *m = CallMember(&target, context, name, args);
    // Turns the three outcomes into one comparable string: null gives "", ResultCode(3) gives
    // "code 3", and anything else is the message itself. The code test must come before the
    // pointer is used as text, since a code is a small number and not an address of characters.
    return m == nullptr ? "" : BVSContext::IsResultCode(m) ? "code " + std::to_string(reinterpret_cast<intptr_t>(m)) : m;
  }
};

TEST(ResourceProtocol, CountsIndexesAndNamesAreCheckedBeforeAnythingHappens) {
  PlaybackFixture f;
  struct CountCase {
    const wchar_t *name;
    // Does not count the receiver: with 2 extras the list holds 3 entries. LoadMidi takes exactly
    // one argument, so both 0 and 2 are refused.
    int extra;  // script arguments
  } cases[] = {{L"Release", 1}, {L"LoadMidi", 0}, {L"LoadMidi", 2}, {L"GetPixelRect", 4},
               {L"GetVolume", 1}, {L"PlayFrom", 6}, {L"GetWaveData", 8}};
  for (const CountCase &c : cases) {
    ObjectList list;
    list.Add(&f.resource);
    for (int i = 0; i < c.extra; ++i) list.Add(PlaybackInt(0));
    const char *m = f.resource.InvokeMemberFunction(&f.context, BVSResource::FindMethod(c.name), list);
    // The names are wide strings, which a narrow message does not print as text, so the first
    // letter's number stands in: 82 for "Release".
    EXPECT_STREQ(m, "関数の引数の数が一致しません。") << static_cast<int>(c.name[0]) << " " << c.extra;
    // Starts at 1 because entry 0 is the fixture's own Resource, which must not be deleted; the
    // others were allocated in the loop above.
    for (uint32_t i = 1; i < list.count; ++i) delete list.items[i];
  }
  ObjectList one;
  one.Add(&f.resource);
  EXPECT_STREQ(f.resource.InvokeMemberFunction(&f.context, 28, one), "Unknown Resource method index");
  int32_t index = 0;
  EXPECT_STREQ(f.resource.ResolveMemberFunction(&f.context, &index, L"play"), "Unknown Resource method");
  // The index started at 0, so -1 shows that a failed lookup overwrites it. The name failed by
  // case alone: "Play" is a method.
  EXPECT_EQ(index, -1);
  // With the right number of arguments the call gets past the count check and reaches the message
  // about the missing support.
  EXPECT_EQ(f.Failure(f.resource, L"LoadMidi", {new BVSString(L"a.mid")}),
            "Resource.LoadMidi is not implemented by the current media backend");
  EXPECT_EQ(f.Failure(f.resource, L"SetPixelRect", {PlaybackInt(0), PlaybackInt(0), PlaybackInt(0), PlaybackInt(0), PlaybackInt(0)}),
            "This Resource pixel/wave buffer operation is not ported yet");
}

TEST(ResourcePlayback, PlayFollowsTheFilesLoopPointsUnlessToldOtherwise) {
  struct PlayCase {
    int64_t loopPosition;
    bool loops;
    // By position: -2 plays once, -1 loops from the file's own loop point (300), and 0 or more
    // loops from that position, so 50 gives 50. The fake sound is 1000 long, which is the loop end
    // expected below.
    int64_t loopStart;
  } cases[] = {{-2, false, 0}, {-1, true, 300}, {0, true, 0}, {50, true, 50}};
  for (const PlayCase &c : cases) {
    PlaybackFixture f;
    f.sound->hasLoopStart = true;
    f.sound->loopStart = 300;
    auto record = f.Give(f.resource);
    EXPECT_EQ(CallInteger(&f.resource, f.context, L"Play", {PlaybackInt(c.loopPosition)}), 0) << c.loopPosition;
    ASSERT_FALSE(record->loops.empty());
    // The last loop setting is the one in force. The assert before it matters, as back() on an
    // empty vector is undefined.
    const FakePlayerRecord::Loop last = record->loops.back();
    EXPECT_EQ(last.loop, c.loops) << c.loopPosition;
    if (c.loops) {
      EXPECT_EQ(last.start, c.loopStart) << c.loopPosition;
      EXPECT_EQ(last.end, 1000);
    } else {
      // Once: the whole length first, then the loop switched off.
      ASSERT_EQ(record->loops.size(), 2u);
      EXPECT_EQ(record->loops[0].end, 1000);
    }
    EXPECT_EQ(record->plays, 1);
    EXPECT_EQ(f.resource.GetLoopMode(), c.loops ? 1u : 0u);
  }
}

TEST(ResourcePlayback, PlayFromRefusesRangesItCannotPlay) {
  struct RangeCase {
    // An end of -1 means the sound's end, and a loopStart of -1 means none. Expected 0 is success,
    // 3 a range that is not valid, and -1 a valid range that is not supported. With a length of
    // 1000, an end of 1001 is one too many.
    int64_t start, end, loop, loopStart, expected;
  } cases[] = {
      {0, 500, 0, -1, -1},   // a shorter range played once is not supported
      {10, 10, 0, -1, 3},    // empty range
      {0, 1001, 1, -1, 3},   // beyond the sound
      {0, 500, 1, 500, 3},   // loop start at the end
      {100, -1, 0, -1, 0},   // to the end, once
      {0, 500, 1, 200, 0},   // a loop inside the sound
  };
  for (const RangeCase &c : cases) {
    PlaybackFixture f;
    auto record = f.Give(f.resource);
    EXPECT_EQ(CallInteger(&f.resource, f.context, L"PlayFrom",
                          {PlaybackInt(c.start), PlaybackInt(c.end), PlaybackInt(c.loop), PlaybackInt(c.loopStart)}),
              c.expected)
        << c.start << "," << c.end;
    // A refused range must not start the player at all, so its play count stays 0.
    EXPECT_EQ(record->plays, c.expected == 0 ? 1 : 0);
  }
}

// The loop region alone, without playing: the positions reach the player sign-extended, and
// the Resource keeps them only when a sound took them.
TEST(ResourcePlayback, SetRewindingPortionSetsTheLoopOfAHeldSoundOnly) {
  PlaybackFixture f;
  EXPECT_EQ(CallInteger(&f.resource, f.context, L"SetRewindingPortion", {PlaybackInt(100), PlaybackInt(800), PlaybackInt(1)}), 1);
  // 0 is the mode for playing once and 1 for looping; 2 is what a Resource reports before any loop
  // was set. Seeing 2 and a start of -1 here shows that the refused call stored nothing.
  EXPECT_EQ(f.resource.GetLoopMode(), 2u);
  EXPECT_EQ(f.resource.GetLoopStart(), -1);

  auto record = f.Give(f.resource);
  ASSERT_EQ(CallInteger(&f.resource, f.context, L"SetRewindingPortion", {PlaybackInt(100), PlaybackInt(800), PlaybackInt(1)}), 0);
  ASSERT_EQ(record->loops.size(), 1u);
  EXPECT_TRUE(record->loops[0].loop);
  EXPECT_EQ(record->loops[0].start, 100);
  EXPECT_EQ(record->loops[0].end, 800);
  EXPECT_EQ(f.resource.GetLoopStart(), 100);
  EXPECT_EQ(f.resource.GetEndPosition(), 800);
  EXPECT_EQ(f.resource.GetLoopMode(), 1u);
  EXPECT_EQ(record->plays, 0);

  // The defaults: no loop start, to the end, not looping.
  ASSERT_EQ(CallInteger(&f.resource, f.context, L"SetRewindingPortion", {}), 0);
  ASSERT_EQ(record->loops.size(), 2u);
  EXPECT_FALSE(record->loops[1].loop);
  EXPECT_EQ(record->loops[1].start, -1);
  // A -1 that lost its sign on the way to a 64-bit position would arrive as 4294967295.
  EXPECT_EQ(record->loops[1].end, -1);
  EXPECT_EQ(f.resource.GetLoopMode(), 0u);
  EXPECT_EQ(f.resource.GetEndPosition(), -1);
}

TEST(ResourceVolume, SetVolumeRefusesBadValuesAndScalesByTheTotalVolume) {
  PlaybackFixture f;
  auto record = f.Give(f.resource);
  EXPECT_EQ(CallInteger(&f.resource, f.context, L"SetVolume", {PlaybackReal(0.25), PlaybackReal(0.5)}), 0);
  EXPECT_EQ(CallInteger(&f.resource, f.context, L"SetVolume", {PlaybackReal(-0.5), PlaybackReal(1)}), 3);
  // NaN compares false with everything, so a plain test for values below zero would let it
  // through.
  EXPECT_EQ(CallInteger(&f.resource, f.context, L"SetVolume", {PlaybackReal(std::nan("")), PlaybackReal(1)}), 3);
  // The two refused calls leave the last accepted pair in place.
  EXPECT_FLOAT_EQ(f.resource.GetVolumeLeft(), 0.25f);
  EXPECT_FLOAT_EQ(f.resource.GetVolumeRight(), 0.5f);
  // One entry per channel holding the current volume, left first; it is not a list of calls.
  ASSERT_EQ(record->volumes.size(), 2u);
  EXPECT_FLOAT_EQ(record->volumes[0], 0.25f);

  BVSReal *left = PlaybackReal(0), *right = PlaybackReal(0);
  BVSObject *result = nullptr;
  ASSERT_EQ(CallMember(&f.resource, f.context, L"GetVolume", {left, right}, &result), nullptr);
  delete result;
  // GetVolume with Integers where Reals belong.
  EXPECT_EQ(f.Failure(f.resource, L"GetVolume", {PlaybackInt(0), PlaybackInt(0)}), "code 3");
}

TEST(ResourceVolume, TotalVolumeReachesResourcesPlayingInItsClassUntilTheyStop) {
  PlaybackFixture f;
  BVSResource other;
  // Both Resources play clones of the same sound, so the difference seen below can only come from
  // the class each one plays in.
  auto playing = f.Give(f.resource);
  auto elsewhere = f.Give(other);
  // The second argument is the total volume class: 3 here and 4 for the other Resource.
  ASSERT_EQ(CallInteger(&f.resource, f.context, L"Play", {PlaybackInt(-1), PlaybackInt(3)}), 0);
  ASSERT_EQ(CallInteger(&other, f.context, L"Play", {PlaybackInt(-1), PlaybackInt(4)}), 0);
  ASSERT_EQ(CallInteger(&f.resource, f.context, L"SetTotalVolume", {PlaybackInt(3), PlaybackReal(0.5)}), 0);
  // The Resource's own volume 1.0 times the class total 0.5 gives 0.5; class 4 was not touched and
  // stays at 1.0.
  EXPECT_FLOAT_EQ(playing->volumes[0], 0.5f);
  EXPECT_FLOAT_EQ(elsewhere->volumes[0], 1.0f);

  ASSERT_EQ(CallInteger(&f.resource, f.context, L"Stop", {}), 0);
  EXPECT_EQ(f.resource.GetTotalVolumeIndex(), BVSResource::kNoTotalVolume);
  // Stopping takes the Resource out of class 3, so the next change of that class must not reach
  // its player. The call count shows this even where a volume value would look the same.
  const int calls = playing->volumeCalls;
  ASSERT_EQ(CallInteger(&f.resource, f.context, L"SetTotalVolume", {PlaybackInt(3), PlaybackReal(0.25)}), 0);
  EXPECT_EQ(playing->volumeCalls, calls);

  EXPECT_EQ(f.Failure(f.resource, L"SetTotalVolume", {PlaybackInt(9), PlaybackReal(0.5)}), "code 3");
  EXPECT_EQ(f.Failure(f.resource, L"SetTotalVolume", {PlaybackInt(2), PlaybackReal(-1)}), "code 3");
  // Reading a class that does not exist gives 1.0, the factor that changes nothing, whereas
  // setting one is refused with code 3.
  for (int64_t index : {int64_t{100}, int64_t{-1}}) {
    BVSObject *result = nullptr;
    ASSERT_EQ(CallMember(&f.resource, f.context, L"GetTotalVolume", {PlaybackInt(index)}, &result), nullptr);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->GetKind(), BVSKind::kReal);
    EXPECT_EQ(static_cast<BVSReal *>(result)->GetValue(), 1.0) << index;
    delete result;
  }
  // Put the class back for the other cases of this process.
  int32_t ignored = 0;
  // The totals outlive the fixture. Class 3 stands at 0.25 by now and would make a later sound in
  // that class a quarter as loud.
  BVSResource::SetTotalVolume(3, 1.0, &ignored);
}

TEST(ResourceMedia, AttachSoundSharesTheSoundAndRefusesWhatHasNone) {
  PlaybackFixture f;
  f.Give(f.resource);
  // Declared after the fixture and so destroyed before it, which matters because the follower
  // keeps a reference to f.resource.
  BVSResource follower, empty;
  EXPECT_EQ(CallInteger(&follower, f.context, L"AttachSound", {PlaybackInt(1)}), 3);
  // A Resource without a sound is refused with the same code as an argument that is no Resource at
  // all.
  EXPECT_EQ(follower.AttachSound(&empty), BVSContext::ResultCode(3));
  EXPECT_EQ(follower.AttachSound(&f.resource), nullptr);
  EXPECT_NE(follower.GetPlayer(), nullptr);
  // Index -1 gives the reference to the Resource whose sound is shared, and its target is that
  // very object, not a copy.
  EXPECT_EQ(follower.GetElementAt(-1)->GetKind(), BVSKind::kReference);
  EXPECT_EQ(follower.Attachment().GetTarget(), &f.resource);
  // An empty Resource's info is a null reference, not a failure.
  BVSObject *info = nullptr;
  ASSERT_EQ(CallMember(&empty, f.context, L"GetInfo", {}, &info), nullptr);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetKind(), BVSKind::kReference);
  delete info;
  ASSERT_EQ(CallMember(&follower, f.context, L"GetSoundInfo", {}, &info), nullptr);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::wstring(info->GetTypeName()), L"SoundInfo");
  delete info;
  // Assigning a Resource to itself keeps its sound.
  EXPECT_EQ(follower.Assign(&f.context, &follower), nullptr);
  EXPECT_NE(follower.GetPlayer(), nullptr);
  BVSInteger notResource(1);
  EXPECT_STREQ(follower.Assign(&f.context, &notResource), "Resource assignment requires a Resource");
}

// The script form of SetVolumeEnvelope: an array of x/y structures (through references) and a
// duration that may not be negative.
TEST(ResourceEnvelopeMethod, ReadsPointStructuresAndRefusesOtherElements) {
  PlaybackFixture f;
  f.Give(f.resource);
  // Four points; with `replace`, element 1 becomes `odd` (null: an empty element).
  auto points = [](bool replace = false, BVSObject *odd = nullptr) {
    auto *array = new BVSArray();
    for (int i = 0; i < 4; ++i) {
      auto *point = new BVSStructure(L"Point");
      point->SetMemberReal(L"x", 0.25 * i);
      point->SetMemberReal(L"y", 1.0);
      array->Elements().Add(point);
    }
    if (replace) array->Elements().SetAt(1, odd);
    return array;
  };
  const std::string kNeedsVectors = "Resource.SetVolumeEnvelope requires an array of Vector2D-compatible structures";
  EXPECT_EQ(f.Failure(f.resource, L"SetVolumeEnvelope", {points(true, PlaybackInt(1)), PlaybackInt(0)}), kNeedsVectors);
  EXPECT_EQ(f.Failure(f.resource, L"SetVolumeEnvelope", {points(true), PlaybackInt(0)}), kNeedsVectors);
  EXPECT_EQ(f.Failure(f.resource, L"SetVolumeEnvelope", {points(), PlaybackInt(-1)}), "code 3");
  // A bad element inside an array gives the message, but an argument that is no array gives only
  // code 3.
  EXPECT_EQ(f.Failure(f.resource, L"SetVolumeEnvelope", {PlaybackInt(4), PlaybackInt(0)}), "code 3");
  // Duration 0: the volume is point 3 at once.
  EXPECT_EQ(f.Failure(f.resource, L"SetVolumeEnvelope", {points(), PlaybackInt(0)}), "");
  // x is the left volume and y the right: point 3 has x = 0.25 * 3 = 0.75 and y = 1.0.
  EXPECT_FLOAT_EQ(f.resource.GetVolumeLeft(), 0.75f);
  EXPECT_FLOAT_EQ(f.resource.GetVolumeRight(), 1.0f);
}

}  // namespace
