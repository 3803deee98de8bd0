// A script sprite in a saved state: the record's bytes against goldens (whose tables
// tools/check_saved_sprite.py reads independently), the limits a read record is held to, and
// the commit that rebuilds native state, sources first.
#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "bindings/lindrel/objects/message/bvs_message_sprite.h"
#include "bindings/lindrel/objects/resources/bvs_resource_manager.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/movenaglx_sprite/skin/skin_test_support.h"
#include "tests/support/golden_png.h"

namespace {

// Makes a call's result comparable in EXPECT_EQ: null becomes "", a result code such as 3 becomes
// "code 3", and anything else is taken as message text. The code test has to come before the text
// is read, because a code is a small integer held in the pointer and not an address.
std::string Failure(const char *result) {
  if (result == nullptr) return "";
  if (BVSContext::IsResultCode(result)) return "code " + std::to_string(reinterpret_cast<intptr_t>(result));
  return result;
}

// Copies the whole file whatever its position was, and leaves the position at the start. An empty
// file skips Read, since data() of an empty vector may be null.
std::vector<uint8_t> Bytes(EMemoryFile &file) {
  std::vector<uint8_t> bytes(file.GetLength());
  file.Seek(0, 0);
  if (!bytes.empty()) file.Read(bytes.data(), bytes.size());
  file.Seek(0, 0);
  return bytes;
}

// Leaves the position at 0, so the next reader starts at the record's first byte. The buffer is
// asked for one byte more than the record, so even an empty record asks for a size above zero.
void Fill(EMemoryFile &file, const std::vector<uint8_t> &bytes) {
  file.SetBufferLength(bytes.size() + 1);
  if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
  file.Seek(0, 0);
}

// Reads four bytes, lowest first. The uint32_t conversions keep the shift by 24 unsigned: a top
// byte of 0x80 or more would not fit an int. The caller makes sure that at + 3 is inside the
// vector.
uint32_t Word(const std::vector<uint8_t> &bytes, size_t at) {
  return bytes[at] | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24;
}

// The inverse of Word. It overwrites four existing bytes and never grows the vector, so at + 4
// must not pass the end.
void PutWord(std::vector<uint8_t> &bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string FixturePath(const char *name) {
  return std::string(RUXAL_FIXTURE_DIR) + "/script_objects/" + name;
}

// A file that cannot be opened reads as an empty vector, so a missing golden shows up as a failed
// comparison.
std::vector<uint8_t> ReadFixture(const char *name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening the stream truncates the old file, so a shorter record leaves no tail of the previous
// golden behind.
void WriteFixture(const char *name, const std::vector<uint8_t> &bytes) {
  std::ofstream out(FixturePath(name), std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The fuzz target's seeds come from the same writer, rewritten with the goldens.
void WriteSeed(const char *name, const std::vector<uint8_t> &bytes) {
  // An ordinary test run leaves the corpus untouched; only the request that rewrites the goldens
  // writes seeds too.
  if (!golden_png::RewriteRequested("RUXAL_WRITE_SPRITE_GOLDEN")) return;
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/../fuzz/corpus/saved_sprite/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first record is taken by value and extended, so the caller's copy stays as it was. The
// argument order is the order of the records in the result.
std::vector<uint8_t> Joined(std::vector<uint8_t> first, const std::vector<uint8_t> &second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Collects every SDL log line while it is in scope and gives the previous output function back
// afterwards. Declare it before the calls whose lines are to be found, since earlier lines are not
// kept.
class LogLines {
 public:
  LogLines() {
    SDL_GetLogOutputFunction(&previous_, &previousData_);
    SDL_SetLogOutputFunction(&LogLines::Write, this);
    // At the lowest priority no message is filtered out before it reaches Write, whatever level
    // the code under test logs at.
    SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  }
  ~LogLines() {
    // This returns the priorities to SDL's defaults, not to values read in the constructor; only
    // the output function and its data are put back as found.
    SDL_ResetLogPriorities();
    SDL_SetLogOutputFunction(previous_, previousData_);
  }
  // Static because SDL takes a plain function pointer; the object comes back through the user data
  // given in the constructor. The lock covers a line logged on another thread while Text() copies
  // the string.
  static void SDLCALL Write(void *self, int, SDL_LogPriority, const char *text) {
    auto *lines = static_cast<LogLines *>(self);
    std::lock_guard<std::mutex> lock(lines->mutex_);
    lines->text_ += std::string(text != nullptr ? text : "") + "\n";
  }
  std::string Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
  SDL_LogOutputFunction previous_ = nullptr;
  void *previousData_ = nullptr;
};

// Sprites live in the double's globals (storage class 3), so references to them can be saved.
class SavedSpriteTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so every test starts from the same two settings,
  // whatever an earlier one applied.
  SavedSpriteTest() { BVSSpriteObjects::ApplySpriteCompatibility(false, false); }
  ~SavedSpriteTest() override {
    // The globals go first, so the sprites are gone before the arguments that were kept for their
    // calls. Both steps run in the destructor's body, while the context member still exists.
    context.globals.elements.DeleteAll();
    for (BVSObject *object : owned_) delete object;
  }

  // Puts the sprite in the globals, which own it from then on, so it must not go to Keep as well.
  // The default argument is evaluated on each call: Global(1) twice makes two sprites, the second
  // taking the slot of the first. The links are refreshed after each change.
  BVSSprite *Global(uint32_t index, BVSSprite *sprite = BVSSprite::CreateWithCallbackNative()) {
    context.globals.elements.SetAt(index, sprite);
    context.globals.LinkChildren();
    return sprite;
  }
  // Hands an object to the fixture, which deletes it when the test ends. It is meant for call
  // arguments that nothing else owns; an object in the globals or inside a kept array would be
  // deleted twice.
  template <class T>
  T *Keep(T *object) {
    owned_.push_back(object);
    return object;
  }
  BVSInteger *Int(int64_t value) { return Keep(new BVSInteger(value)); }
  // Calls a method by name; the error, and the Integer it pushed in *value.
  std::string Call(BVSSprite &sprite, const wchar_t *name, std::initializer_list<BVSObject *> arguments = {},
                   int64_t *value = nullptr) {
    int32_t index = -1;
    if (const char *failed = sprite.ResolveMemberFunction(&context, &index, name)) return Failure(failed);
    ObjectList list;
    // Slot 0 stays null and the script's arguments start at index 1.
    list.Add(nullptr);
    for (BVSObject *argument : arguments) list.Add(argument);
    const char *failed = sprite.InvokeMemberFunction(&context, index, list);
    // The list only borrows its arguments; they stay with the fixture or the globals, so the same
    // object can be passed to several calls.
    list.Clear();
    // The result is popped even when the call failed, so that nothing is left on the stack for the
    // next call to take as its own.
    BVSObject *pushed = context.Pop();
    // INT64_MIN stands for "no Integer was pushed", which cannot be confused with the answers 0
    // and -1 that the tests expect.
    if (value != nullptr) {
      BVSObject *object = FollowReferences(pushed);
      *value = object != nullptr && object->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger *>(object)->GetValue()
                                                                            : INT64_MIN;
    }
    // Released only after the value has been read, because the Integer may be the pushed object
    // itself.
    if (pushed != nullptr) context.ReleaseTemporary(pushed);
    return Failure(failed);
  }
  // Only the array goes to Keep; the Point structures are left to the array that holds them.
  BVSArray *Points(std::initializer_list<std::pair<double, double>> points) {
    auto *array = Keep(new BVSArray());
    for (const auto &point : points) {
      auto *structure = new BVSStructure(L"Point");
      structure->SetMemberReal(L"x", point.first);
      structure->SetMemberReal(L"y", point.second);
      array->Elements().Add(structure);
    }
    return array;
  }
  BVSStructure *Param(std::initializer_list<std::pair<const wchar_t *, int32_t>> members) {
    auto *record = Keep(new BVSStructure(L"SpriteParam"));
    for (const auto &member : members) record->SetMemberInteger(member.first, member.second);
    return record;
  }
  // Returns what the file holds even when saving failed, which lets a test check that nothing was
  // written. 1,024 is only the starting buffer size: records with 65,536 points go far beyond it,
  // and the length is taken from the file.
  std::vector<uint8_t> Save(BVSSprite &sprite, std::string *error = nullptr) {
    EMemoryFile file;
    file.SetBufferLength(1024);
    const std::string failed = Failure(sprite.Serialize(&file, &context));
    if (error != nullptr) *error = failed;
    return Bytes(file);
  }
  // Does only the first half of a restore. After a success the sprite waits with restorePending
  // set until ResolveLoadedReferences commits it. The file ends with this call, so the commit
  // works from what the sprite kept of the record.
  std::string Load(BVSSprite &sprite, const std::vector<uint8_t> &bytes) {
    EMemoryFile file;
    Fill(file, bytes);
    return Failure(sprite.Deserialize(&file, &context));
  }

  ContextDouble context;

 private:
  std::vector<BVSObject *> owned_;
};

// The byte offsets of a plain record's fields (the references and the Resource part as our
// writer lays them out; the Python reader checks the same positions).
struct PlainLayout {
  // All of these are byte positions from the start of the record, not the values stored there.
  // Tests reach the words between them by adding multiples of 4, as in state + 4 or height + 4.
  size_t format, width, height, reserved12, state, nFlags, dstX, dstY, transparency, animation, loopMode;
};

// Walks the plain golden the way the reader does: a reference without a target is 21 bytes
// (four words, an empty path, the null object's kind byte), an empty hash 5.
PlainLayout LayoutOf(const std::vector<uint8_t> &bytes) {
  // Holds only for a record without any reference target, since each reference is counted as 21
  // bytes. The first one follows the marker word, so format is at 4 + 21 = 25, width at 29 and
  // height at 33.
  PlainLayout l{};
  const size_t reference = 21;
  size_t at = 4 + reference;
  l.format = at;
  l.width = at + 4;
  l.height = at + 8;
  // Four words: format, width, height and the Z-buffer word that the limits test patches at height
  // + 4.
  at += 16;
  // A string is a count word followed by two bytes a unit: an empty name takes 4 bytes, one of
  // three units 10. The length has to be read from the record itself before stepping over it.
  at += 4 + 2 * Word(bytes, at);   // form page name
  at += reference;                 // form manager
  at += 36;                        // Resource record
  at += 4 + 2 * Word(bytes, at);   // its file name
  at += reference;                 // its attachment
  at += 5;                         // empty hash
  at += reference;                 // tone filter
  l.reserved12 = at;
  // The reserved word and four references take 4 + 84 = 88 bytes.
  at += 4 + 4 * reference;         // callbacks
  l.state = at;
  l.nFlags = at + 28;
  l.dstX = at + 32;
  l.dstY = at + 36;
  l.transparency = at + 72;
  // 29 words to the id, the id, 40 bytes of camera; the source frame and rectangle and two
  // references; in the animation block 17 words come before the loop mode of an empty action.
  l.animation = at + 120 + 2 * Word(bytes, at + 116) + 40 + 20 + 2 * reference;
  // With an empty id the animation block starts 120 + 40 + 20 + 42 = 222 bytes after state. The 17
  // words before the loop mode include the transparency count at + 28 and the colour-fade count at
  // + 32, which other tests patch.
  l.loopMode = l.animation + 68;
  return l;
}

// Saves a sprite with nothing set and one with an image source, a frame animation, a buffer and a
// running action, compares both with the stored files, then restores each into a new sprite. The
// slots matter: the animated record refers to its source through the globals.
TEST_F(SavedSpriteTest, RecordsMatchTheirGoldens) {
  BVSSprite *plain = Global(0);
  std::string error;
  const std::vector<uint8_t> plainBytes = Save(*plain, &error);
  ASSERT_EQ(error, "");

  BVSSprite *source = Global(1);
  BVSSprite *animated = Global(2);
  ASSERT_EQ(Call(*source, L"CreateSprite", {Int(1), Int(4), Int(4)}), "");
  ASSERT_EQ(Call(*animated, L"AttachImage", {source}), "");
  // Starting from -1 makes the expected 0 prove that the method really pushed an answer.
  int64_t begun = -1;
  ASSERT_EQ(Call(*animated, L"BeginAnimation", {Int(3), Int(0), Int(100)}, &begun), "");
  ASSERT_EQ(begun, 0);
  ASSERT_EQ(animated->GetNative()->CreateBuffer(16, 8, 0, 32, 0, false, false, 1), 0);
  // Four points are one Bezier segment; a chain has 3n + 1 points.
  ASSERT_EQ(Call(*animated, L"SetBezierCurve", {Points({{0, 0}, {10, 5}, {20, 10}, {30, 15}})}), "");
  ASSERT_EQ(Call(*animated, L"BeginActivation", {Int(400)}), "");
  // One step of 100 ends the first of the three loops, leaving two, and takes the action to 100 of
  // its 400. Both show in the restored state below.
  animated->GetNative()->OnTimer(100);
  const std::vector<uint8_t> animatedBytes = Save(*animated, &error);
  ASSERT_EQ(error, "");

  // The files are written before they are compared, so a rewriting run compares the records with
  // what it has just written.
  if (golden_png::RewriteRequested("RUXAL_WRITE_SPRITE_GOLDEN")) {
    WriteFixture("saved_sprite_plain.bin", plainBytes);
    WriteFixture("saved_sprite_animated.bin", animatedBytes);
  }
  WriteSeed("plain", plainBytes);
  WriteSeed("animated_after_source", Joined(Save(*source), animatedBytes));
  EXPECT_EQ(plainBytes, ReadFixture("saved_sprite_plain.bin"));
  EXPECT_EQ(animatedBytes, ReadFixture("saved_sprite_animated.bin"));

  const PlainLayout l = LayoutOf(plainBytes);
  EXPECT_EQ(Word(plainBytes, 0), 1u) << "main-parent marker";
  EXPECT_EQ(Word(plainBytes, l.format), 0xFFFFFFFFu) << "no buffer";
  EXPECT_EQ(Word(plainBytes, l.width), 0u);
  EXPECT_EQ(Word(plainBytes, l.height), 0u);
  EXPECT_EQ(Word(plainBytes, l.state), 4u) << "attributes: bit 2 always";

  // Both read back into fresh sprites and commit; the animated one runs again.
  BVSSprite *plainCopy = Global(3);
  ASSERT_EQ(Load(*plainCopy, plainBytes), "");
  EXPECT_TRUE(plainCopy->restorePending);
  // Reading alone makes no buffer here, as the record's format word says there is none.
  EXPECT_EQ(plainCopy->GetNative()->GetBuffer(), nullptr);
  ASSERT_EQ(Failure(plainCopy->ResolveLoadedReferences(&context)), "");
  EXPECT_FALSE(plainCopy->restorePending);
  // Saving the committed copy must give the same bytes, so nothing in the record was lost or
  // changed on the way through the native state.
  EXPECT_EQ(Save(*plainCopy), plainBytes);

  BVSSprite *animatedCopy = Global(4);
  ASSERT_EQ(Load(*animatedCopy, animatedBytes), "");
  // The buffer is there before the commit: reading the record makes it, while whatever depends on
  // other sprites waits for ResolveLoadedReferences.
  ASSERT_NE(animatedCopy->GetNative()->GetBuffer(), nullptr);
  ASSERT_EQ(Failure(animatedCopy->ResolveLoadedReferences(&context)), "");
  auto state = animatedCopy->PeekDrawState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->restoredAnimation[0], 2) << "one of three loops ran";
  EXPECT_EQ(state->restoredAnimation[4], 100);
  ASSERT_NE(BVSSpriteObjects::RunningLegacyAction(*state), nullptr) << "the action resumes";
  // 100 of 400 shows that the action goes on from where it was saved and does not start over.
  EXPECT_EQ(BVSSpriteObjects::RunningLegacyAction(*state)->elapsed, 100u);
  EXPECT_EQ(BVSSpriteObjects::RunningLegacyAction(*state)->duration, 400u);
}

TEST_F(SavedSpriteTest, ReadRecordsAreHeldToTheirLimits) {
  BVSSprite *plain = Global(0);
  const std::vector<uint8_t> golden = Save(*plain);
  const PlainLayout l = LayoutOf(golden);
  // Each row changes a single word of a valid record, so the refusal can come from that word
  // alone. For the colour-fade count, 1 is refused as not ported but 65,537 as code 3: the limit
  // is tested before the support. The buffer of height 0 only needs a real format, because the
  // golden's width and height are already 0.
  const struct Row {
    const char *name;
    size_t at;
    uint32_t value;
    std::string expected;
  } rows[] = {
      {"marker 2", 0, 2, "Saved Sprite uses an unsupported implicit main parent"},
      {"width 16,385", l.width, 16385, "code 3"},
      {"height 16,385", l.height, 16385, "code 3"},
      {"a buffer of height 0", l.format, 0x04000001, "code 3"},
      {"Z-buffer", l.height + 4, 1, "Saved Sprite Z-buffer is not supported"},
      {"reserved word", l.reserved12, 1, "code 3"},
      {"attributes 0x40", l.state, 0x40, "code 3"},
      {"state 8", l.state + 4, 8, "code 3"},
      {"shaped polygons", l.nFlags, 0x80, "Legacy shaped polygon drawing has not been ported"},
      {"grayscale glow", l.nFlags, 0x02, "Legacy grayscale glow drawing has not been ported"},
      {"other flags", l.nFlags, 0x100, "Unsupported legacy Sprite drawing flags"},
      {"transparency 257", l.transparency, 257, "code 3"},
      {"a 3D buffer's first word", l.state + 108, 1, "Saved Sprite needs legacy 3D buffer rendering that is not implemented"},
      {"a 3D buffer's second word", l.state + 112, 1, "Saved Sprite needs legacy 3D buffer rendering that is not implemented"},
      {"a colour-fade curve", l.animation + 32, 1, "Saved Sprite colour-fade curves have not been ported"},
      {"65,537 colour-fade points", l.animation + 32, 65537, "code 3"},
      {"loop mode 3", l.loopMode, 3, "code 3"},
      {"a cut record", golden.size(), 0, "code 1"},
  };
  for (const Row &row : rows) {
    std::vector<uint8_t> bytes = golden;
    // The last row's offset is the record's size, which marks it as the cut one: two bytes are
    // dropped, so the final word is half there. PutWord at that offset would write past the end.
    if (row.at >= bytes.size()) {
      bytes.resize(bytes.size() - 2);
    } else {
      PutWord(bytes, row.at, row.value);
    }
    BVSSprite *sprite = Global(1);
    EXPECT_EQ(Load(*sprite, bytes), row.expected) << row.name;
    // A refused record must not leave the sprite waiting for a commit.
    EXPECT_FALSE(sprite->restorePending) << row.name;
  }
  // A buffer of 8,192 x 8,193 pixels passes each side's limit but not the pixel count.
  std::vector<uint8_t> large = golden;
  // 8,192 x 8,193 is 67,117,056 pixels, 8,192 more than the 67,108,864 of a 16,384 x 4,096 buffer,
  // which is still accepted. The format is set as well, since the golden's says that there is no
  // buffer.
  PutWord(large, l.format, 0x04000001);
  PutWord(large, l.width, 8192);
  PutWord(large, l.height, 8193);
  EXPECT_EQ(Load(*Global(1), large), "code 3");
}

TEST_F(SavedSpriteTest, PositionsRoundHalvesAwayFromZeroAndMustFit) {
  BVSSprite *sprite = Global(0);
  MovenaGL::MGLSprite::Parameter param = sprite->GetNative()->GetParameter();
  // The negative half tells the rounding rules apart: rounding to even would give 10 and -10, and
  // adding a half and rounding down would give 11 and -10.
  param.vDst[0] = 10.5;
  param.vDst[1] = -10.5;
  sprite->GetNative()->SetParameter(param);
  const std::vector<uint8_t> bytes = Save(*sprite);
  const PlainLayout l = LayoutOf(bytes);
  EXPECT_EQ(static_cast<int32_t>(Word(bytes, l.dstX)), 11);
  EXPECT_EQ(static_cast<int32_t>(Word(bytes, l.dstY)), -11);

  BVSSprite *copy = Global(1);
  ASSERT_EQ(Load(*copy, bytes), "");
  ASSERT_EQ(Failure(copy->ResolveLoadedReferences(&context)), "");
  // The record holds the rounded number, so the restored sprite is at 11 and the half is not
  // recovered.
  EXPECT_DOUBLE_EQ(copy->GetNative()->GetParameter().vDst[0], 11.0);

  // In 1/65536 units 40,000 is beyond 32 bits: the save fails and writes nothing.
  int64_t set = -1;
  // 40,000 x 65,536 is 2,621,440,000, above the 2,147,483,647 of a signed 32-bit word.
  ASSERT_EQ(Call(*sprite, L"SetParameter", {Param({{L"nFlags", 0x41}})}, &set), "");
  // The parameters are fetched again because the script call has changed them; writing back the
  // older copy would undo the new flags.
  param = sprite->GetNative()->GetParameter();
  param.vDst[0] = 40000;
  sprite->GetNative()->SetParameter(param);
  std::string error;
  EXPECT_TRUE(Save(*sprite, &error).empty());
  EXPECT_EQ(error, "code 3");
}

// The animation block of a plain record with its transparency curve and segments replaced.
std::vector<uint8_t> WithAnimation(const std::vector<uint8_t> &plain, size_t animation,
                                   const std::vector<double> &transparency, const std::vector<uint32_t> &segments,
                                   uint32_t duration) {
  // Keeps everything before the block and writes the rest anew, so the animation block must be the
  // last part of the record. With no curve, no segments and duration 0 it writes 6 + 1 + 1 + 10 +
  // 1 + 1 + 1 = 21 words, the 84 bytes of an empty block.
  std::vector<uint8_t> bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(animation));
  auto word = [&bytes](uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  for (int i = 0; i < 6; ++i) word(0);  // animator and elapsed
  word(transparency.empty() ? 0 : 1);    // transparency flag
  word(static_cast<uint32_t>(transparency.size()));
  // A double goes out as its low word and then its high word. memcpy takes the bits without
  // reading the double through a pointer of another type.
  for (double value : transparency) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    word(static_cast<uint32_t>(bits));
    word(static_cast<uint32_t>(bits >> 32));
  }
  for (int i = 0; i < 10; ++i) word(0);  // fades, motion, curves, camera, loop mode
  word(duration);
  word(static_cast<uint32_t>(segments.size()));
  for (uint32_t segment : segments) word(segment);
  word(0);
  return bytes;
}

TEST_F(SavedSpriteTest, CurvesAndSegmentsAreCheckedWhenRead) {
  BVSSprite *plain = Global(0);
  const std::vector<uint8_t> golden = Save(*plain);
  const size_t animation = LayoutOf(golden).animation;
  // Checked first, because every later row relies on this helper putting its words where the real
  // writer does.
  ASSERT_EQ(WithAnimation(golden, animation, {}, {}, 0), golden) << "the layout matches the writer";
  WriteSeed("segments_and_fade", WithAnimation(golden, animation, {0, 0.25, 0.5, 1}, {100, 300}, 400));

  BVSSprite *one = Global(1);
  ASSERT_EQ(Load(*one, WithAnimation(golden, animation, {0.5}, {}, 0)), "");
  // The stored 0.5 becomes 0.5 x 256 = 128, and the single point is repeated to fill one Bezier
  // segment.
  const std::vector<double> widened =
      one->PeekDrawState()->action.GetChain(MovenaGL::MGLSpriteAction::groupTransparency);
  EXPECT_EQ(widened, (std::vector<double>{128, 128, 128, 128})) << "one point reads back as four";
  EXPECT_TRUE(one->PeekDrawState()->actionPending);

  // A curve needs one point or 3n + 1, so 2 and 5 are refused. Segments must add up to the
  // duration, 100 + 300 = 400, unless the duration is 0. 0x80000000 is negative when read as a
  // signed word.
  const struct Row {
    const char *name;
    std::vector<double> curve;
    std::vector<uint32_t> segments;
    uint32_t duration;
    std::string expected;
  } rows[] = {
      {"5 points", {0, 0.25, 0.5, 0.75, 1}, {}, 0, "code 3"},
      {"2 points", {0, 1}, {}, 0, "code 3"},
      {"a NaN", {0, 0, std::nan(""), 1}, {}, 0, "code 3"},
      {"segments 100 + 300, duration 500", {}, {100, 300}, 500, "code 3"},
      {"segments 100 + 300, duration 400", {}, {100, 300}, 400, ""},
      {"segments 100 + 300, duration 0", {}, {100, 300}, 0, ""},
      {"a negative duration", {}, {}, 0x80000000u, "code 3"},
  };
  for (const Row &row : rows) {
    BVSSprite *sprite = Global(2);
    EXPECT_EQ(Load(*sprite, WithAnimation(golden, animation, row.curve, row.segments, row.duration)), row.expected)
        << row.name;
  }
  // A count that the bytes left cannot hold is refused before anything grows.
  std::vector<uint8_t> huge = WithAnimation(golden, animation, {}, {}, 0);
  // 65,533 is 3 x 21,844 + 1 and within the limit, but it would need 524,264 bytes where 52 follow
  // the count, so the read ends as a cut record. 65,539 is a chain count too, but above 65,536, so
  // it is refused for its size.
  PutWord(huge, animation + 28, 65533);
  EXPECT_EQ(Load(*Global(2), huge), "code 1");
  PutWord(huge, animation + 28, 65539);
  EXPECT_EQ(Load(*Global(2), huge), "code 3");
}

// Every record with a limit, made by its setter at the limit, saves and loads again; one past
// the limit the setter refuses it (CreateSprite leaves the sprite empty), and what is saved
// then loads too.
TEST_F(SavedSpriteTest, WhatTheSettersMakeAtTheLimitsLoadsAgain) {
  // Going past the limit uses kPoints + 3, since 65,539 is again 3n + 1: the setter can then
  // object only to the size and not to the shape of the chain.
  constexpr uint32_t kPoints = 65536;  // 3 x 21,845 + 1
  auto points = [this](uint32_t n, double x) {
    auto *array = Keep(new BVSArray());
    for (uint32_t i = 0; i < n; ++i) {
      auto *structure = new BVSStructure(L"Point");
      // Only the first x varies, so one coordinate alone decides whether the curve is accepted.
      structure->SetMemberReal(L"x", i == 0 ? x : 1.0);
      structure->SetMemberReal(L"y", 2.0);
      array->Elements().Add(structure);
    }
    return array;
  };
  auto reals = [this](uint32_t n) {
    auto *array = Keep(new BVSArray());
    for (uint32_t i = 0; i < n; ++i) array->Elements().Add(new BVSReal(0.5));
    return array;
  };
  auto integers = [this](uint32_t n) {
    auto *array = Keep(new BVSArray());
    for (uint32_t i = 0; i < n; ++i) array->Elements().Add(new BVSInteger(1));
    return array;
  };
  // The largest float still fits once narrowed; 1e39 is an ordinary double that no finite float
  // can hold.
  const double floatMax = std::numeric_limits<float>::max();
  // Glyph-less escapes: 3,250,000 units an output, two within the kept text's record, three
  // past it (the kept text then keeps its end).
  std::wstring tags;
  // Each repeat is 13 units, so 250,000 of them make 3,250,000. Two outputs give 6,500,000, below
  // 8,388,608, and three give 9,750,000, above it.
  for (int i = 0; i < 250000; ++i) tags += L"\\c;FF4040:\\c:";
  auto *tagText = Keep(new BVSString(tags.c_str()));
  using Set = std::function<std::string(BVSSprite &, bool past)>;
  // set makes the state at the limit, or one step past it, and returns the error or a short
  // answer. refusal is what the step past must return. message picks a message sprite, which the
  // last row needs for its cast.
  const struct Row {
    const char *name;
    Set set;
    std::string refusal;
    bool message = false;
  } rows[] = {
      {"a buffer of 16,384 x 4,096 pixels",
       [&](BVSSprite &s, bool past) {
         // CreateSprite pushes 0 and returns no error in both cases, so the answer also notes
         // whether an image exists: "answer 0 image" at the limit, plain "answer 0" past it.
         int64_t answer = -1;
         std::string failed = Call(s, L"CreateSprite", {Int(2), Int(16384), Int(past ? 4097 : 4096)}, &answer);
         return failed.empty() ? "answer " + std::to_string(answer) + (s.GetNative()->GetImage() ? " image" : "") : failed;
       },
       "answer 0"},
      {"a position curve of 65,536 points",
       [&](BVSSprite &s, bool past) { return Call(s, L"SetBezierCurve", {points(past ? kPoints + 3 : kPoints, 1)}); },
       "code 3"},
      {"a position as large as a float",
       [&](BVSSprite &s, bool past) { return Call(s, L"SetBezierCurve", {points(4, past ? 1e39 : floatMax)}); },
       "code 3"},
      {"an angle curve of 65,536 points",
       [&](BVSSprite &s, bool past) {
         return Call(s, L"SetBezierCurve", {Int(0), reals(past ? kPoints + 3 : kPoints)});
       },
       "code 3"},
      {"a zoom curve of 65,536 points",
       [&](BVSSprite &s, bool past) {
         return Call(s, L"SetBezierCurve", {Int(0), Int(0), points(past ? kPoints + 3 : kPoints, 1)});
       },
       "code 3"},
      {"an envelope of 65,536 points",
       [&](BVSSprite &s, bool past) { return Call(s, L"SetBlendingEnvelope", {reals(past ? kPoints + 3 : kPoints)}); },
       "code 3"},
      {"camera curves of 65,536 points, of a count no Bezier chain has",
       [&](BVSSprite &s, bool past) {
         // Past the limit is one more point here, not three, because camera curves need no chain
         // count: the 2 and 5 points beside it are accepted.
         return Call(s, L"SetCameraCurve", {points(past ? kPoints + 1 : kPoints, 1), points(2, 1), reals(5)});
       },
       "code 3"},
      {"65,536 segments",
       [&](BVSSprite &s, bool past) {
         std::string failed = Call(s, L"SetBezierCurve", {points(4, 1)});
         return failed.empty() ? Call(s, L"BeginActivation", {integers(past ? 65537 : 65536)}) : failed;
       },
       "code 3"},
      {"a message's kept text of 8,388,608 units",
       [&](BVSSprite &s, bool past) {
         // Going past is no error for a message: the third output succeeds and the kept text is
         // cut to at most 8,388,608 units.
         std::string failed = Call(s, L"CreateMessage", {Int(1080), Int(180)});
         for (int i = 0; i < (past ? 3 : 2) && failed.empty(); ++i) failed = Call(s, L"OutputMessage", {tagText});
         const size_t kept = static_cast<BVSMessageSprite &>(s).messageText.size();
         return failed.empty() && past ? (kept <= 8388608 ? "kept its end" : "kept all") : failed;
       },
       "kept its end", true},
  };
  for (const Row &row : rows) {
    for (const bool past : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (past ? ", one past" : ""));
      BVSSprite *sprite = row.message ? Global(0, new BVSMessageSprite()) : Global(0);
      const std::string result = row.set(*sprite, past);
      if (past) {
        EXPECT_EQ(result, row.refusal);
      } else {
        EXPECT_TRUE(result.empty() || result == "answer 0 image") << result;
      }
      std::string error;
      const std::vector<uint8_t> bytes = Save(*sprite, &error);
      ASSERT_EQ(error, "");
      // The record is read into a second sprite of the same class, while the first still holds the
      // state it was saved from.
      EXPECT_EQ(Load(*(row.message ? Global(1, new BVSMessageSprite()) : Global(1)), bytes), "");
      // Deletes both sprites, so no pointer to them may be used after this. The arrays made for
      // the row stay until the test ends.
      context.globals.elements.DeleteAll();
    }
  }
}

TEST_F(SavedSpriteTest, TheCommitRebuildsSourcesFirstAndRefusesCycles) {
  BVSSprite *first = Global(0);
  BVSSprite *second = Global(1);
  ASSERT_EQ(Call(*first, L"CreateSprite", {Int(1), Int(4), Int(4)}), "");
  ASSERT_EQ(Call(*second, L"CreateSprite", {Int(1), Int(4), Int(4)}), "");
  ASSERT_EQ(Call(*first, L"AttachImage", {second, Int(0)}), "");
  // Saved while only the first sprite refers to the second, so these bytes serve for the cycle and
  // also for the valid order at the end.
  const std::vector<uint8_t> firstBytes = Save(*first);
  // Each the other's image source (a state AttachImage itself cannot make).
  second->RecordImageSource(first, 0, nullptr, &context);
  const std::vector<uint8_t> secondBytes = Save(*second);
  ASSERT_FALSE(firstBytes.empty());
  ASSERT_FALSE(secondBytes.empty());
  WriteSeed("mutual_sources", Joined(firstBytes, secondBytes));

  ASSERT_EQ(Load(*first, firstBytes), "");
  std::string error;
  // Between reading and commit a sprite cannot be saved; the error must name that state.
  Save(*first, &error);
  EXPECT_EQ(error, "Sprite cannot save before restoration is committed");
  ASSERT_EQ(Load(*second, secondBytes), "");
  // Committing the first asks for the second to be committed, which asks for the first again while
  // it is still under way.
  EXPECT_EQ(Failure(first->ResolveLoadedReferences(&context)),
            "Saved Sprite graphics dependency cycle cannot be reconstructed");
  EXPECT_TRUE(first->restorePending) << "a failed commit leaves the restore pending";

  // One way round, the source is committed on demand before the sprite that shows it.
  BVSSprite *buffered = Global(2);
  ASSERT_EQ(Call(*buffered, L"CreateSprite", {Int(1), Int(4), Int(4)}), "");
  // The second now takes a record without an image source, which breaks the cycle. The first is
  // read again, and committing it alone must commit the second as well.
  ASSERT_EQ(Load(*second, Save(*buffered)), "");
  ASSERT_EQ(Load(*first, firstBytes), "");
  ASSERT_EQ(Failure(first->ResolveLoadedReferences(&context)), "");
  EXPECT_FALSE(second->restorePending);
  EXPECT_NE(first->GetNative()->GetImage(), nullptr);
}

// The saved animation is set up again whether it still runs or has ended: an ended one keeps
// its frame range and period, and saves as it was saved.
TEST_F(SavedSpriteTest, ARestoredFrameAnimationIsSetUpAgainRunningOrEnded) {
  BVSSprite *source = Global(0);
  ASSERT_EQ(Call(*source, L"CreateSprite", {Int(1), Int(4), Int(4)}), "");
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "ended" : "running");
    BVSSprite *shown = Global(ended ? 3 : 1);
    ASSERT_EQ(Call(*shown, L"AttachImage", {source}), "");
    ASSERT_EQ(Call(*shown, L"BeginAnimation", {Int(1), Int(0), Int(100)}), "");
    // A single loop of 100 is over after 150, so the record is saved with no loops left.
    if (ended) shown->GetNative()->OnTimer(150);
    const std::vector<uint8_t> bytes = Save(*shown);
    ASSERT_FALSE(bytes.empty());

    BVSSprite *restored = Global(ended ? 4 : 2);
    ASSERT_EQ(Load(*restored, bytes), "");
    ASSERT_EQ(Failure(restored->ResolveLoadedReferences(&context)), "");
    BVSSpriteObjects::LegacyAnimator *animator = restored->PeekDrawState()->animator.Get();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->period, 100u);
    EXPECT_EQ(animator->frameCount, 1u);
    EXPECT_EQ(animator->loopsRemaining, ended ? 0 : 1);
    int64_t during = 0;
    ASSERT_EQ(Call(*restored, L"IsDuringAnimation", {}, &during), "");
    // The method answers -1 for true and 0 for false.
    EXPECT_EQ(during, ended ? 0 : -1);
    std::string error;
    const std::vector<uint8_t> again = Save(*restored, &error);
    ASSERT_EQ(error, "");
    // The record ends with the animation block: five animator words, then 16 of an empty action.
    ASSERT_GE(again.size(), 84u);
    // Only the first 20 of the last 84 bytes are compared: the five animator words, which must be
    // the same after a restore and a second save.
    EXPECT_EQ(std::vector<uint8_t>(again.end() - 84, again.end() - 64),
              std::vector<uint8_t>(bytes.end() - 84, bytes.end() - 64));
  }
}

// A saved parent that now hangs below the sprite would close a loop in the native tree.
TEST_F(SavedSpriteTest, ARestoredParentBelowTheSpriteIsACycle) {
  BVSSprite *child = Global(0);
  BVSSprite *parent = Global(1);
  parent->GetNative()->AddChild(child->GetNative());
  // Saved while the parent link is the right way round, so the record names the parent; the native
  // tree is turned over only afterwards.
  const std::vector<uint8_t> bytes = Save(*child);
  parent->GetNative()->DetachChild(child->GetNative());
  child->GetNative()->AddChild(parent->GetNative());
  ASSERT_EQ(Load(*child, bytes), "");
  // The commit would put the child below the parent, which already hangs below the child.
  EXPECT_EQ(Failure(child->ResolveLoadedReferences(&context)), "Saved Sprite parent graph contains a cycle");
  EXPECT_EQ(parent->GetNative()->GetParent(), child->GetNative()) << "the tree is left as it was";
  // Put back the right way round, the same record commits and the parent adopts the sprite.
  child->GetNative()->DetachChild(parent->GetNative());
  // The record is read again before the second commit, so this try starts from a fresh read and
  // not from the failed one.
  ASSERT_EQ(Load(*child, bytes), "");
  ASSERT_EQ(Failure(child->ResolveLoadedReferences(&context)), "");
  EXPECT_EQ(child->GetNative()->GetParent(), parent->GetNative());
}

TEST_F(SavedSpriteTest, ASavedSourceRectangleOfAnySizeIsClippedToTheImage) {
  BVSSprite *source = Global(0);
  BVSSprite *shown = Global(1);
  ASSERT_EQ(Call(*source, L"CreateSprite", {Int(1), Int(4), Int(4)}), "");
  ASSERT_EQ(Call(*shown, L"CreateSprite", {Int(1), Int(4), Int(4)}), "");
  // Corners a save may hold: wider than a rectangle's size can carry.
  const int32_t corners[4] = {-2, 1, INT32_MAX, 2};
  // The corners are inclusive: -2 to INT32_MAX is 2,147,483,650 columns, more than an int32_t
  // holds. Clipped to the 4 x 4 source, columns 0 to 3 and rows 1 to 2 remain, giving 4 x 2. The
  // sprite's own image is 4 x 4, so the height of 2 shows that the source replaced it.
  shown->RecordImageSource(source, 0, corners, &context);
  ASSERT_EQ(Load(*shown, Save(*shown)), "");
  ASSERT_EQ(Failure(shown->ResolveLoadedReferences(&context)), "");
  ASSERT_NE(shown->GetNative()->GetImage(), nullptr);
  MovenaGL::MGLImageBufferInfo info{};
  ASSERT_EQ(shown->GetNative()->GetImage()->GetImageInfo(&info), 0);
  EXPECT_EQ(info.width, 4u) << "from the left edge to past the right one";
  EXPECT_EQ(info.height, 2u);
}

TEST_F(SavedSpriteTest, AMissingCheckedButtonIsANoOpAndTheRestoreGoesOn) {
  LogLines log;
  BVSSprite *sprite = Global(0);
  // The sprite has no skin page, so the item named here cannot be found at the commit.
  sprite->SetItemIntegerProperty(L"page/ok", L"checked", 1);
  const std::vector<uint8_t> bytes = Save(*sprite);
  WriteSeed("item_properties", bytes);
  BVSSprite *copy = Global(1);
  ASSERT_EQ(Load(*copy, bytes), "");
  ASSERT_EQ(Failure(copy->ResolveLoadedReferences(&context)), "");
  EXPECT_FALSE(copy->restorePending);
  EXPECT_NE(log.Text().find("Legacy Sprite restore optional CheckButton no-op: page= item=page/ok"), std::string::npos)
      << log.Text();
  // The item's hash is still there after the commit; only this entry is gone from it.
  EXPECT_EQ(copy->GetItemPropertyHash(L"page/ok")->Find(L"checked"), nullptr) << "the property is dropped";

  // Any other property of a missing item stops the commit.
  BVSSprite *other = Global(2);
  // The item and value are the same as before, so the property's name alone makes this commit
  // fail.
  other->SetItemIntegerProperty(L"page/ok", L"enabled", 1);
  ASSERT_EQ(Load(*copy, Save(*other)), "");
  EXPECT_EQ(Failure(copy->ResolveLoadedReferences(&context)),
            "Saved Sprite item cannot be found in the reloaded skin page");
}

// A page built at the commit shares the skin it was built from, as a page built live does: the
// ResourceManager may load another skin or none while the restored sprite still shows its page.
TEST_F(SavedSpriteTest, ARestoredSkinPageKeepsItsSkin) {
  auto *manager = new BVSResourceManager();
  // The manager goes into the globals so that the saved page can refer to it, and it is deleted
  // with them.
  context.globals.elements.SetAt(5, manager);
  context.globals.LinkChildren();
  const std::string skin = skin_test::SkinOf("<skin><page id=\"menu\" buffered=\"false\"/></skin>");
  EMemoryFile file;
  file.SetBufferLength(skin.size() + 1);
  file.Write(skin.data(), skin.size());
  file.Seek(0, 0);
  ASSERT_EQ(manager->LoadSkin(&file), nullptr);
  BVSSprite *sprite = Global(0);
  sprite->SetFormPageSource(manager, L"menu", &context);
  const std::vector<uint8_t> bytes = Save(*sprite);
  BVSSprite *copy = Global(1);
  ASSERT_EQ(Load(*copy, bytes), "");
  ASSERT_EQ(Failure(copy->ResolveLoadedReferences(&context)), "");
  ASSERT_NE(copy->skinProvider, nullptr);
  // A weak pointer does not keep the skin alive, so after ClearSkin it can only be locked if the
  // restored sprite holds a share.
  const std::weak_ptr<MovenaGL::MGLSkinManager> built = manager->GetSharedSkin();
  manager->ClearSkin();
  ASSERT_FALSE(built.expired()) << "the restored page's skin went with the manager's";
  // The sprite must hold the very skin the manager had, not a second one loaded for the restore.
  EXPECT_EQ(copy->skinProvider.get(), built.lock().get());
  EXPECT_NE(copy->skinProvider->FindPage(L"menu"), nullptr);
}

}  // namespace
