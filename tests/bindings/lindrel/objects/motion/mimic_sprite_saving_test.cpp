// A mimic sprite copied, assigned, saved and restored: the round trip of a playing sprite, the
// two record forms, hostile records, and the commit that reopens the player.
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "mimic_sprite_fixture.h"
#include "motion/runtime/kestrin_motion.h"
#include "tests/support/golden_png.h"

namespace {

using motionrig::MimicSpriteTest;

// A null result is success and becomes the empty string. A small code is an integer carried in the
// pointer itself, so it has to be recognised before the text case: building a std::string from the
// value 3 would read address 3. Code 3 comes out as "code 3", which the tests compare directly.
std::string ResultText(const char *result) {
  if (result == nullptr) return "";
  if (BVSContext::IsResultCode(result)) return "code " + std::to_string(reinterpret_cast<intptr_t>(result));
  return result;
}

// The device lives in the context's globals (storage class 3), so the sprite's reference to it
// can be saved and found again.
class MimicSpriteSaving : public MimicSpriteTest {
 protected:
  // The base SetUp has to run first, as it builds the device. release() then hands the pointer to
  // slot 0 of the globals and leaves `device` empty, so the base TearDown's reset() has nothing to
  // delete a second time; `dev` keeps pointing at the same device for the tests.
  void SetUp() override {
    MimicSpriteTest::SetUp();
    // The context double has no compiled game to ask.
    BVSMimicSprite::SetExtendedRecordForTesting(0);
    records.globals.elements.SetAt(0, device.release());
    records.globals.LinkChildren();
  }
  // Empties the globals before the base TearDown, which runs the last main-thread callbacks and
  // quits that queue. The device therefore goes away while the queue is still there.
  void TearDown() override {
    BVSMimicSprite::SetExtendedRecordForTesting(-1);
    records.globals.elements.DeleteAll();
    MimicSpriteTest::TearDown();
  }
  // Serializes into a memory file and returns its bytes. A caller that passes `result` gets the
  // outcome as text and judges it itself; without it a non-empty outcome fails the test. EXPECT is
  // used because ASSERT can't stand in a function that returns a value.
  std::vector<uint8_t> Save(BVSMimicSprite &sprite, std::string *result = nullptr) {
    EMemoryFile file;
    file.SetBufferLength(64);
    const std::string outcome = ResultText(sprite.Serialize(&file, &records));
    if (result != nullptr) *result = outcome;
    EXPECT_TRUE(result != nullptr || outcome.empty()) << "save: " << outcome;
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetLength());
  }
  // Loads a record without opening a player. The buffer gets one byte more than the record, so its
  // length is above zero even for an empty one; SetEndOfFile at the position after the write then
  // drops the spare byte, so a read past the record hits the end of the file. The seek rewinds for
  // Deserialize.
  std::string Read(BVSMimicSprite &into, const std::vector<uint8_t> &bytes) {
    EMemoryFile file;
    file.SetBufferLength(bytes.size() + 1);
    file.Write(bytes.data(), bytes.size());
    file.SetEndOfFile();
    file.Seek(0, 0);
    return ResultText(into.Deserialize(&file, &records));
  }
  std::string Commit(BVSMimicSprite &sprite) { return ResultText(sprite.ResolveLoadedReferences(&records)); }
  bool Playing(BVSMimicSprite &sprite, const char *label) {
    return dev->GetService()->Call([&](KestrinMotionRuntime *rt) {
      int playing = 0;
      kestrin_motion_query_timeline(rt, sprite.playerId, label, &playing);
      return playing != 0;
    });
  }
  // Offset of the first saved wide-string record holding `text` (its count's offset).
  static size_t RecordOf(const std::vector<uint8_t> &bytes, const std::u16string &text) {
    std::vector<uint8_t> needle;
    for (char16_t c : text) {
      needle.push_back(uint8_t(c));
      needle.push_back(uint8_t(c >> 8));
    }
    // The search begins at 4 because the count's four bytes stand before the text, so i - 4 can't
    // wrap below zero. For "idle" the returned offset points at 04 00 00 00, four bytes ahead of
    // the 'i'.
    for (size_t i = 4; i + needle.size() <= bytes.size(); ++i) {
      if (std::memcmp(bytes.data() + i, needle.data(), needle.size()) == 0) return i - 4;
    }
    return std::string::npos;
  }
};

TEST_F(MimicSpriteSaving, APlayingSpriteComesBackWithItsTimelineQueueAndSize) {
  for (int extended : {0, 1}) {
    BVSMimicSprite::SetExtendedRecordForTesting(extended);
    BVSMimicSprite sprite;
    ASSERT_EQ(Call(sprite, L"SetScreenSize", {Int(320), Int(200)}).value, 0);
    ASSERT_EQ(Load(sprite), 0);
    ASSERT_EQ(Call(sprite, L"SetCoord", {Real(5), Real(6)}).value, 0);
    ASSERT_EQ(Call(sprite, L"DefaultTimeline", {Text(L"idle")}).value, 0);
    // Both physics settings are moved off the values a plain restore ends with (on and 1.0), so
    // the plain pass shows them lost and the extended pass shows them kept.
    ASSERT_EQ(Call(sprite, L"EnablePhysAnimation", {Int(0)}).value, 0);
    ASSERT_EQ(Call(sprite, L"SetPhysWeight", {Real(0.25)}).value, 0);
    ASSERT_EQ(Call(sprite, L"PlayTimeline", {Text(L"wave")}).value, 0);
    ASSERT_EQ(Call(sprite, L"PostTimeline", {Text(L"idle")}).value, 0);
    sprite.GetNative()->PrepareFrame();
    const std::vector<uint8_t> saved = Save(sprite);
    EXPECT_NE(sprite.GetImage(), nullptr) << "the frame image is put back after the save";

    BVSMimicSprite loaded;
    ASSERT_EQ(Read(loaded, saved), "") << extended;
    EXPECT_TRUE(loaded.restorationPending);
    EXPECT_EQ(loaded.playerId, 0u) << "reading opens nothing";
    std::string again;
    Save(loaded, &again);
    EXPECT_EQ(again, "MimicSprite cannot save before player restoration is committed");
    ASSERT_EQ(Commit(loaded), "");
    EXPECT_FALSE(loaded.restorationPending);
    EXPECT_NE(loaded.playerId, 0u);
    EXPECT_EQ(loaded.screenWidth, 320u);
    EXPECT_EQ(loaded.screenHeight, 200u);
    EXPECT_EQ(loaded.x, 5.0f);
    EXPECT_EQ(loaded.currentTimeline, "wave");
    ASSERT_EQ(loaded.timelineQueue.size(), 1u);
    EXPECT_EQ(loaded.timelineQueue.front(), "idle");
    EXPECT_EQ(loaded.defaultTimeline, extended ? "idle" : "");
    EXPECT_EQ(loaded.physicsAnimation, extended == 0) << "the plain form has no physics settings";
    EXPECT_EQ(loaded.physicsWeight, extended ? 0.25 : 1.0);
    // "idle" is also waiting in the queue in both passes, but the commit doesn't start a queued
    // label, so a playing "idle" points to the default timeline.
    EXPECT_EQ(Playing(loaded, "idle"), extended == 1) << "the default timeline only in the extended form";
  }
}

// The record names no form: the running game's declaration decides it, so a game with
// "DefaultTimeline" reads the extended record byte for byte as the plain one plus its fields.
TEST_F(MimicSpriteSaving, TheRunningGameDecidesTheForm) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Load(sprite), 0);
  ASSERT_EQ(Call(sprite, L"SetScreenSize", {Int(320), Int(200)}).value, 0);
  ASSERT_EQ(Call(sprite, L"DefaultTimeline", {Text(L"idle")}).value, 0);
  BVSMimicSprite::SetExtendedRecordForTesting(0);
  const std::vector<uint8_t> plain = Save(sprite);
  BVSMimicSprite::SetExtendedRecordForTesting(1);
  const std::vector<uint8_t> extended = Save(sprite);
  // Both begin alike up to the transform; the extended one then carries its 16 bytes of
  // physics settings and the default timeline's record (4 + 4 units x 2).
  const size_t pathAt = RecordOf(plain, u"$(CURRENT)/motion/girl.psb");
  ASSERT_NE(pathAt, std::string::npos);
  ASSERT_EQ(extended.size(), plain.size() + 16 + 12);
  EXPECT_EQ(std::vector<uint8_t>(extended.begin(), extended.begin() + pathAt),
            std::vector<uint8_t>(plain.begin(), plain.begin() + pathAt));
  uint32_t width = 0;
  // The width is the four-byte field 20 bytes ahead of the path's count. It lies in the part both
  // forms share, so the offset found in the plain record serves the extended one too.
  std::memcpy(&width, extended.data() + pathAt - 20, 4);
  EXPECT_EQ(width, 320u) << "the width follows the device reference: no word of form before it";

  BVSMimicSprite a, b;
  ASSERT_EQ(Read(a, extended), "");
  EXPECT_EQ(a.defaultTimeline, "idle");
  BVSMimicSprite::SetExtendedRecordForTesting(0);
  ASSERT_EQ(Read(b, plain), "");
  EXPECT_EQ(b.defaultTimeline, "");

  // An extended record our earlier builds marked with a word before the width still reads.
  std::vector<uint8_t> marked(extended.begin(), extended.begin() + pathAt - 20);
  const uint8_t word[4] = {'M', 'I', 'X', '2'};
  marked.insert(marked.end(), word, word + 4);
  marked.insert(marked.end(), extended.begin() + pathAt - 20, extended.end());
  BVSMimicSprite c;
  // The setting is still 0, the plain form, from the read of `b`. The default timeline comes back
  // all the same, so the marker word outranks the setting.
  ASSERT_EQ(Read(c, marked), "");
  EXPECT_EQ(c.defaultTimeline, "idle");
  EXPECT_EQ(c.screenWidth, 320u);
}

TEST_F(MimicSpriteSaving, HostileRecordsAreRefusedAndChangeNothing) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Load(sprite), 0);
  const std::vector<uint8_t> good = Save(sprite);
  const size_t pathAt = RecordOf(good, u"$(CURRENT)/motion/girl.psb");
  ASSERT_NE(pathAt, std::string::npos);
  struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *expected;
  };
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  const float inf = std::numeric_limits<float>::infinity();
  uint32_t infBits;
  // The bits are copied because patched() takes an integer, and converting infinity to one is
  // undefined.
  std::memcpy(&infBits, &inf, 4);
  // Code 3 marks a value out of range, code 1 a record whose bytes run out or whose text is
  // malformed. The path limit is 8,388,608 units: one more is refused for its count, while the
  // limit itself passes that check and fails for want of bytes. 0x0041D800 is stored as 00 D8 41
  // 00, a high surrogate followed by 'A' instead of its low half.
  std::vector<Row> rows = {
      {"width 0", patched(pathAt - 20, 0), "code 3"},
      {"scale infinite", patched(pathAt - 12, infBits), "code 3"},
      {"path of 8,388,609 units", patched(pathAt, 8388609), "code 3"},
      {"path longer than the record", patched(pathAt, 8388608), "code 1"},
      {"lone surrogate", patched(pathAt + 4, 0x0041D800), "code 1"},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3), "code 1"},
  };
  // The queue count follows the current timeline's record (empty: 4 zero bytes) at the end.
  rows.push_back({"65,537 queued labels", patched(good.size() - 4, 65537), "code 3"});
  // 65,536 is within the limit, but the count is the record's last field, so no bytes are left for
  // the first label.
  rows.push_back({"more labels than bytes", patched(good.size() - 4, 65536), "code 1"});
  for (const Row &row : rows) {
    BVSMimicSprite loaded;
    ASSERT_EQ(Call(loaded, L"SetScreenSize", {Int(100), Int(50)}).value, 0);
    EXPECT_EQ(Read(loaded, row.bytes), row.expected) << row.name;
    EXPECT_FALSE(loaded.restorationPending) << row.name;
    EXPECT_EQ(loaded.screenWidth, 100u) << row.name;
  }
}

TEST_F(MimicSpriteSaving, SavingRefusesAnOverlongQueue) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Load(sprite), 0);
  // Fills the queue directly with one label above the 65,536 the reader accepts. The writer has to
  // hold the same limit; otherwise it could produce a record that can't be read back.
  sprite.timelineQueue.assign(65537, "idle");
  std::string result;
  Save(sprite, &result);
  EXPECT_EQ(result, "code 3");
}

TEST_F(MimicSpriteSaving, CommitsWithoutPathOrDevice) {
  BVSMimicSprite empty;
  const std::vector<uint8_t> none = Save(empty);
  BVSMimicSprite loaded;
  ASSERT_EQ(Read(loaded, none), "");
  EXPECT_EQ(ResultText(loaded.ResolveLoadedReferences(&records)), "");
  EXPECT_FALSE(loaded.restorationPending);
  EXPECT_EQ(loaded.playerId, 0u);

  // A record whose device reference names something else.
  BVSMimicSprite sprite;
  ASSERT_EQ(Load(sprite), 0);
  records.globals.elements.SetAt(1, new BVSInteger(7));
  records.globals.LinkChildren();
  // The reference now leads to the integer in slot 1. It saves and reads without complaint, and
  // the wrong type comes to light at the commit.
  sprite.deviceRef.SetReference(records.globals.elements.items[1], nullptr);
  BVSMimicSprite orphan;
  ASSERT_EQ(Read(orphan, Save(sprite)), "");
  EXPECT_EQ(ResultText(orphan.ResolveLoadedReferences(&records)),
            "Saved MimicSprite has no initialized MimicDevice reference");
  // A failed commit leaves the sprite pending, and a pending sprite refuses to be saved, as the
  // first test shows.
  EXPECT_TRUE(orphan.restorationPending);
}

TEST_F(MimicSpriteSaving, CopiesOwnTheirPlayerAndAFailedAssignKeepsTheTarget) {
  BVSMimicSprite source;
  ASSERT_EQ(Load(source), 0);
  const uint64_t project = source.projectId;
  std::unique_ptr<BVSObject> copy(source.Duplicate());
  ASSERT_NE(copy, nullptr);
  auto *twin = static_cast<BVSMimicSprite *>(copy.get());
  EXPECT_NE(twin->playerId, source.playerId);
  // One project, two users: the copy shares the loaded project but has a player of its own.
  EXPECT_EQ(dev->GetService()->UseCountForTesting(project), 2);
  EXPECT_EQ(LivePlayers(), 2u);

  EXPECT_EQ(source.Assign(&records, new BVSReference(&source)), nullptr) << "itself: nothing to do";
  BVSInteger number(1);
  EXPECT_STREQ(source.Assign(&records, &number), "MimicSprite assignment requires a MimicSprite");

  // A source whose player the runtime no longer has cannot be copied: the target keeps its own.
  BVSMimicSprite broken;
  ASSERT_EQ(Load(broken), 0);
  // Destroys the player behind the sprite's back. broken.playerId keeps the stale id, which makes
  // copying the actor state fail.
  dev->GetService()->Call(
      [&](KestrinMotionRuntime *rt) { return kestrin_motion_destroy_player(rt, broken.playerId); });
  const uint64_t kept = twin->playerId;
  EXPECT_STREQ(twin->Assign(&records, &broken), "MimicSprite actor-state duplication failed");
  EXPECT_EQ(twin->playerId, kept);

  BVSMimicSprite target;
  ASSERT_EQ(Call(target, L"SetScreenSize", {Int(64), Int(64)}).value, 0);
  BVSReference *temporary = new BVSReference(&source);
  EXPECT_EQ(target.Assign(&records, temporary), nullptr);
  EXPECT_NE(target.playerId, 0u);
  EXPECT_NE(target.playerId, source.playerId);
  EXPECT_EQ(target.screenWidth, source.screenWidth);
  copy.reset();
  // Four sprites held the project until the copy was dropped. `broken` still counts, as losing its
  // player doesn't end its hold on the project.
  EXPECT_EQ(dev->GetService()->UseCountForTesting(project), 3) << "source, broken and target";
}

}  // namespace

namespace {

// A record (kept from a fuzz run) whose restored timer callback names an object of the globals:
// the timer runs it in the context's execution image, which has no such function, and the
// restore and the timer end cleanly.
TEST_F(MimicSpriteSaving, ARestoredCallbackRunsInTheContextsImage) {
  std::ifstream in(std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/mimic_sprite_restore/kept_callback_in_empty_image",
                   std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that couldn't be opened yields no bytes, so this stops the test before an empty record
  // is read.
  ASSERT_EQ(bytes.size(), 600u);
  auto *sprite = new BVSMimicSprite();
  records.globals.elements.SetAt(1, sprite);
  records.globals.LinkChildren();
  ASSERT_EQ(Read(*sprite, bytes), "");
  ASSERT_EQ(Commit(*sprite), "");
  sprite->screenWidth = 64;
  sprite->screenHeight = 64;
  sprite->GetNative()->OnTimer(16);
  sprite->GetNative()->PrepareFrame();
  EXPECT_EQ(Save(*sprite).empty(), false);
  records.globals.elements.SetAt(1, nullptr);
}

// Seeds of the mimic_sprite_restore fuzz target: the records above, each read back and
// committed here. RUXAL_WRITE_SCRIPT_OBJECT_FUZZ_SEEDS=1 writes them into
// tests/fuzz/corpus/mimic_sprite_restore/ (tools/make_fuzz_corpora.sh runs it).
class ScriptObjectMimicSpriteSeeds : public MimicSpriteSaving {};

TEST_F(ScriptObjectMimicSpriteSeeds, SavedMimicSprites) {
  struct Seed {
    const char *name;
    int extended;
    bool load;
    bool queue;
  };
  // Name, form, load, queue. A row that loads but doesn't queue has its physics switched off
  // instead, which is what the last row relies on.
  const Seed seeds[] = {{"empty", 0, false, false},
                        {"playing_plain", 0, true, true},
                        {"playing_extended", 1, true, true},
                        {"physics_off_extended", 1, true, false}};
  for (const Seed &seed : seeds) {
    BVSMimicSprite::SetExtendedRecordForTesting(seed.extended);
    BVSMimicSprite sprite;
    if (seed.load) {
      ASSERT_EQ(Load(sprite), 0);
      ASSERT_EQ(Call(sprite, L"SetScreenSize", {Int(64), Int(48)}).value, 0);
      ASSERT_EQ(Call(sprite, L"DefaultTimeline", {Text(L"idle")}).value, 0);
      ASSERT_EQ(Call(sprite, L"PlayTimeline", {Text(L"wave")}).value, 0);
      if (seed.queue) {
        ASSERT_EQ(Call(sprite, L"PostTimeline", {Text(L"idle")}).value, 0);
      }
      if (!seed.queue) {
        ASSERT_EQ(Call(sprite, L"EnablePhysAnimation", {Int(0)}).value, 0);
      }
    }
    const std::vector<uint8_t> bytes = Save(sprite);
    BVSMimicSprite loaded;
    ASSERT_EQ(Read(loaded, bytes), "") << seed.name;
    ASSERT_EQ(Commit(loaded), "") << seed.name;
    EXPECT_EQ(loaded.playerId != 0, seed.load) << seed.name;
    // Without the variable the seed ends at the checks. A file is written after its read and
    // commit succeeded, as the ASSERTs above leave the test otherwise.
    if (!golden_png::RewriteRequested("RUXAL_WRITE_SCRIPT_OBJECT_FUZZ_SEEDS")) continue;
    const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/mimic_sprite_restore/gen_" + seed.name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  }
}

}  // namespace
