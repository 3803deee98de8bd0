// A Resource in a saved state: the record's bytes, the media that cannot be saved, the checks
// on a read record, and the link step that re-attaches shared sounds and resumes playback.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenagl/image/mgl_image.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "tests/bindings/lindrel/objects/support/fake_sound_player.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/system/log_capture.h"

namespace {

using scriptobjects_test::FakeSound;
using scriptobjects_test::FakeSoundPlayer;

std::vector<uint8_t> SavedBytes(EMemoryFile &file) {
  std::vector<uint8_t> bytes(file.GetLength());
  file.Seek(0, 0);
  file.Read(bytes.data(), bytes.size());
  file.Seek(0, 0);
  return bytes;
}

std::string SavingFailure(const char *result) {
  if (result == nullptr) return "";
  if (BVSContext::IsResultCode(result)) return "code " + std::to_string(reinterpret_cast<intptr_t>(result));
  return result;
}

// Resources live in the double's globals (storage class 3), so references to them can be saved.
struct SavingFixture {
  ContextDouble context;
  std::shared_ptr<FakeSound> sound = std::make_shared<FakeSound>();
  std::unique_ptr<MovenaGL::MGLAudioPlayer> item = FakeSoundPlayer::NewHandle(sound);

  ~SavingFixture() { context.globals.elements.DeleteAll(); }

  BVSResource *Global(uint32_t index) {
    auto *resource = new BVSResource();
    context.globals.elements.SetAt(index, resource);
    context.globals.LinkChildren();
    return resource;
  }
  void GiveSound(BVSResource &resource) { ASSERT_EQ(resource.AttachSkinResource(item.get(), nullptr), nullptr); }
};

TEST(ResourceSaving, TheRecordOfASharedLoopingSoundMatchesItsGoldenBytes) {
  SavingFixture f;
  BVSResource *source = f.Global(0);
  BVSResource *follower = f.Global(1);
  f.GiveSound(*source);
  ASSERT_EQ(follower->AttachSound(source, &f.context), nullptr);
  ASSERT_EQ(follower->SetVolume(0.5f, 0.25f), nullptr);
  ASSERT_EQ(follower->PlayFrom(0, 500, true, 200, 3), nullptr);
  EMemoryFile file;
  file.SetBufferLength(256);
  ASSERT_EQ(follower->Serialize(&file, &f.context), nullptr);
  const std::vector<uint8_t> bytes = SavedBytes(file);
  const std::vector<uint8_t> golden = {
      0x02, 0, 0, 0,              // a sound
      0x03, 0, 0, 0,              // playing in total-volume class 3
      0xFF, 0xFF, 0xFF, 0xFF,     // load option
      0xC8, 0, 0, 0,              // loop start 200
      0, 0, 0, 0,                 // start 0
      0xF4, 0x01, 0, 0,           // end 500
      0x01, 0, 0, 0,              // looping
      0, 0, 0, 0x3F,              // left 0.5
      0, 0, 0x80, 0x3E,           // right 0.25
      0, 0, 0, 0,                 // no file name
  };
  ASSERT_GE(bytes.size(), golden.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + golden.size()), golden);
}

TEST(ResourceSaving, MediaWithoutASourceCannotBeSaved) {
  SavingFixture f;
  MovenaGL::MGLImage::RegisterStandardDecoders();
  // A 2 x 2 bitmap read from a file object: no name to reopen it by.
  const uint8_t bmp[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                         24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  EMemoryFile image;
  image.SetBufferLength(256);
  image.Write(bmp, sizeof bmp);
  image.Seek(0, 0);
  BVSResource *loaded = f.Global(0);
  ASSERT_EQ(loaded->OpenImageFile(&image), nullptr);
  ASSERT_NE(loaded->GetImage(), nullptr);
  EXPECT_TRUE(loaded->GetFileName().GetLength() == 0);
  EMemoryFile out;
  out.SetBufferLength(256);
  EXPECT_EQ(SavingFailure(loaded->Serialize(&out, &f.context)),
            "Resource cannot save anonymous or generated media without a restorable source");
  BVSResource *soundOnly = f.Global(1);
  f.GiveSound(*soundOnly);
  EXPECT_EQ(SavingFailure(soundOnly->Serialize(&out, &f.context)),
            "Resource cannot save anonymous or generated media without a restorable source");
  EXPECT_EQ(out.GetLength(), 0u);
  // An empty Resource saves as kind 0.
  BVSResource *empty = f.Global(2);
  EXPECT_EQ(empty->Serialize(&out, &f.context), nullptr);
  EXPECT_EQ(SavedBytes(out)[0], 0);
}

TEST(ResourceSaving, ReadRecordsAreCheckedBeforeAnythingChanges) {
  struct RecordCase {
    const char *name;
    size_t offset;
    std::vector<uint8_t> patch;
    std::string expected;
  } cases[] = {
      {"index 9", 4, {9, 0, 0, 0}, "code 3"},
      {"index -2", 4, {0xFE, 0xFF, 0xFF, 0xFF}, "code 3"},
      {"loop mode 3", 24, {3, 0, 0, 0}, "code 3"},
      {"negative volume", 28, {0, 0, 0x80, 0xBF}, "code 3"},
      {"NaN volume", 32, {0, 0, 0xC0, 0x7F}, "code 3"},
      {"kind 4", 0, {4}, "code 3"},
      {"MIDI", 0, {3}, "Saved Resource MIDI has no Android playback backend"},
      {"image without name", 0, {1}, "Saved Resource image has no restorable filename"},
  };
  for (const RecordCase &c : cases) {
    SavingFixture f;
    BVSResource *resource = f.Global(0);
    f.GiveSound(*resource);
    ASSERT_EQ(resource->SetVolume(0.5f, 0.5f), nullptr);
    std::vector<uint8_t> record(36, 0);
    record[4] = record[5] = record[6] = record[7] = 0xFF;  // index -1
    record[31] = 0x3F;                                     // volumes 0.5
    record[30] = 0x00;
    record[35] = 0x3F;
    std::memcpy(record.data() + c.offset, c.patch.data(), c.patch.size());
    record.insert(record.end(), {0, 0, 0, 0});  // empty name
    EMemoryFile in;
    in.SetBufferLength(256);
    in.Write(record.data(), record.size());
    in.Seek(0, 0);
    EXPECT_EQ(SavingFailure(resource->Deserialize(&in, &f.context)), c.expected) << c.name;
    EXPECT_NE(resource->GetPlayer(), nullptr) << c.name;  // nothing was released
    EXPECT_EQ(resource->GetVolumeLeft(), 0.5f) << c.name;
  }
  SavingFixture f;
  BVSResource *resource = f.Global(0);
  const uint8_t shortRecord[20] = {};
  EMemoryFile in;
  in.SetBufferLength(256);
  in.Write(shortRecord, sizeof shortRecord);
  in.Seek(0, 0);
  EXPECT_EQ(SavingFailure(resource->Deserialize(&in, &f.context)), "code 1");
}

// Saves the follower of a shared sound, reads it into a fresh Resource at the same place and
// links it: the clone it plays through afterwards, or null when no player was made.
struct RestoreOutcome {
  std::shared_ptr<scriptobjects_test::FakePlayerRecord> record;
  std::string failure;
};

RestoreOutcome SaveAndRestore(bool loop, uint32_t totalVolumeIndex) {
  SavingFixture f;
  BVSResource *source = f.Global(0);
  BVSResource *follower = f.Global(1);
  f.GiveSound(*source);
  EXPECT_EQ(follower->AttachSound(source, &f.context), nullptr);
  EXPECT_EQ(follower->PlayFrom(100, loop ? 600 : -1, loop, -1, totalVolumeIndex), nullptr);
  EMemoryFile file;
  file.SetBufferLength(256);
  EXPECT_EQ(follower->Serialize(&file, &f.context), nullptr);
  file.Seek(0, 0);
  BVSResource *restored = f.Global(1);  // replaces the follower in its slot
  RestoreOutcome outcome;
  outcome.failure = SavingFailure(restored->Deserialize(&file, &f.context));
  if (!outcome.failure.empty()) return outcome;
  EXPECT_TRUE(restored->IsRestorePending());
  EMemoryFile early;
  early.SetBufferLength(256);
  EXPECT_EQ(SavingFailure(restored->Serialize(&early, &f.context)),
            "Resource cannot save before its loaded references and playback have been committed");
  outcome.failure = SavingFailure(restored->ResolveLoadedReferences(&f.context));
  outcome.record = f.sound->Last();
  EXPECT_FALSE(restored->IsRestorePending());
  return outcome;
}

TEST(ResourceSaving, LoopingSoundsAndClassZeroResumeNonLoopingOthersDoNot) {
  struct ResumeCase {
    bool loop;
    uint32_t index;
    int plays;
  } cases[] = {{true, 3, 1}, {false, 0, 1}, {false, 3, 0}};
  for (const ResumeCase &c : cases) {
    const RestoreOutcome outcome = SaveAndRestore(c.loop, c.index);
    ASSERT_EQ(outcome.failure, "") << c.loop << c.index;
    ASSERT_NE(outcome.record, nullptr);
    EXPECT_EQ(outcome.record->plays, c.plays) << c.loop << " " << c.index;
    if (c.plays == 1) { EXPECT_EQ(outcome.record->seek, 100); }
  }
}

TEST(ResourceSaving, MutualAttachmentsWithoutAFileEndInTheCycleMessage) {
  SavingFixture f;
  BVSResource *a = f.Global(0);
  BVSResource *b = f.Global(1);
  f.GiveSound(*a);
  ASSERT_EQ(b->AttachSound(a, &f.context), nullptr);
  ASSERT_EQ(a->AttachSound(b, &f.context), nullptr);
  EMemoryFile savedA, savedB;
  savedA.SetBufferLength(256);
  savedB.SetBufferLength(256);
  ASSERT_EQ(a->Serialize(&savedA, &f.context), nullptr);
  ASSERT_EQ(b->Serialize(&savedB, &f.context), nullptr);
  savedA.Seek(0, 0);
  savedB.Seek(0, 0);
  BVSResource *p = f.Global(0);
  BVSResource *q = f.Global(1);
  ASSERT_EQ(p->Deserialize(&savedA, &f.context), nullptr);
  ASSERT_EQ(q->Deserialize(&savedB, &f.context), nullptr);
  EXPECT_EQ(SavingFailure(p->ResolveLoadedReferences(&f.context)),
            "Saved Resource attachments form a cycle without a media source");
}

}  // namespace

namespace {

// A saved Resource record of a shared sound without a file, attached to globals[target] (or to
// nothing for a negative target; then an empty Resource).
std::vector<uint8_t> ChainRecord(int32_t target) {
  std::vector<uint8_t> bytes(36, 0);
  bytes[0] = target < 0 ? 0 : 2;
  for (int i = 4; i < 12; ++i) bytes[i] = 0xFF;  // index -1, load option -1
  bytes[24] = 2;                                 // loop mode never set
  bytes[31] = 0x3F;                              // volumes 0.5
  bytes[35] = 0x3F;
  auto put = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  put(0);  // empty name
  put(0);
  put(-1);
  put(0);
  put(target < 0 ? 0 : 3);
  put(target < 0 ? 0 : 1);
  if (target >= 0) put(target);
  bytes.push_back(0xFF);  // the reference holds nothing
  return bytes;
}

TEST(ResourceSaving, AttachmentChainsDeeperThan256AreRefusedAsCycles) {
  SavingFixture f;
  constexpr int kChain = 300;
  std::vector<BVSResource *> chain;
  for (int i = 0; i < kChain; ++i) chain.push_back(f.Global(static_cast<uint32_t>(i)));
  for (int i = 0; i < kChain; ++i) {
    const std::vector<uint8_t> record = ChainRecord(i - 1);
    EMemoryFile in;
    in.SetBufferLength(record.size());
    in.Write(record.data(), record.size());
    in.Seek(0, 0);
    ASSERT_EQ(SavingFailure(chain[i]->Deserialize(&in, &f.context)), "") << i;
  }
  EXPECT_EQ(SavingFailure(chain.back()->ResolveLoadedReferences(&f.context)),
            "Saved Resource attachments form a cycle without a media source");
  // A short chain ends at the empty Resource, which has no sound to share.
  EXPECT_EQ(SavingFailure(chain[3]->ResolveLoadedReferences(&f.context)), "code 3");
}

// Bytes no decoder reads answer 1, and the log says why, once, as a warning.
TEST(ResourceSaving, AnImageNoDecoderReadsIsRefusedWithItsReasonLogged) {
  SavingFixture f;
  MovenaGL::MGLImage::RegisterStandardDecoders();
  const char garbage[] = "not an image at all, only text";
  EMemoryFile file;
  file.SetBufferLength(256);
  file.Write(garbage, sizeof garbage);
  file.Seek(0, 0);
  ruxal_test::LogCapture log;
  BVSResource *resource = f.Global(0);
  EXPECT_NE(resource->OpenImageFile(&file), nullptr);
  EXPECT_EQ(resource->GetImage(), nullptr);
  int warnings = 0;
  for (const ruxal_test::LogLine &line : log.Lines()) {
    if (line.priority == SDL_LOG_PRIORITY_WARN && line.text.find("no image decoder reads its data") != std::string::npos) {
      ++warnings;
    }
  }
  EXPECT_EQ(warnings, 1);
}

}  // namespace

namespace {

// A saved Resource that held no sound of its own cannot take its sound from the Resource it
// was attached to.
TEST(ResourceSaving, AnAttachmentToASoundOfAResourceSavedWithoutSoundIsAConflict) {
  SavingFixture f;
  f.GiveSound(*f.Global(0));
  BVSResource *restored = f.Global(1);
  std::vector<uint8_t> record = ChainRecord(0);
  record[0] = 0;  // saved without media
  EMemoryFile in;
  in.SetBufferLength(record.size());
  in.Write(record.data(), record.size());
  in.Seek(0, 0);
  ASSERT_EQ(SavingFailure(restored->Deserialize(&in, &f.context)), "");
  EXPECT_EQ(SavingFailure(restored->ResolveLoadedReferences(&f.context)),
            "Saved Resource attachment conflicts with its media type");
  EXPECT_TRUE(restored->IsRestorePending());
}

}  // namespace
