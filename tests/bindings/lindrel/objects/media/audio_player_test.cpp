// The script AudioPlayer: splicing marked runs of frames with other sounds (from an array of
// marks or a marks file), the WAVE file the result is handed over as, the script checks, and
// a saved replacement rebuilt from its files. Sounds are wave files our writer makes in a
// folder the test context's environment reads from.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/media/audio_marks_file.h"
#include "bindings/lindrel/objects/media/audio_pcm.h"
#include "bindings/lindrel/objects/media/bvs_audio_player.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/platform/system_paths.h"
#include "tests/movenagl/audio/audio_test_support.h"
#include "tests/bindings/lindrel/objects/support/fake_sound_player.h"
#include "tests/bindings/lindrel/objects/support/silent_sound_output.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/file_test_context.h"
#include "tests/lindrel/runtime/support/member_call.h"

namespace {

using BVSMediaObjects::AudioMark;
using BVSMediaObjects::PCMBuffer;

// Turns the value a script call returns into text that tests can compare. Null, meaning success,
// becomes an empty string, a small code carried in the pointer becomes "code 3", and a real
// message is returned unchanged. The code check has to come before the pointer is used as a
// string, because a code is not a readable address.
std::string Outcome(const char *result) {
  if (result == nullptr) return "";
  if (BVSContext::IsResultCode(result)) return "code " + std::to_string(reinterpret_cast<intptr_t>(result));
  return result;
}

// Mono 16-bit frames 0, 1, 2, ... offset by `base`.
std::vector<int16_t> Ramp(int frames, int16_t base) {
  // Ramp(3, 1000) gives 1000, 1001, 1002. As values rise by one per frame, a dropped, repeated or
  // shifted frame shows up in a comparison.
  std::vector<int16_t> pcm(frames);
  for (int i = 0; i < frames; ++i) pcm[i] = static_cast<int16_t>(base + i);
  return pcm;
}

// Builds a complete 16-bit integer PCM wave file with just a format and a data chunk. The samples
// are taken as already interleaved when there is more than one channel.
std::vector<uint8_t> Wave(const std::vector<int16_t> &pcm, uint32_t channels = 1, uint32_t rate = 22050) {
  return audio_test::MakeRiff(
      {{"fmt ", audio_test::WaveFormat(1, channels, rate, 16)}, {"data", audio_test::PcmBytes(pcm)}});
}

std::vector<uint8_t> Bytes(const std::vector<int16_t> &pcm) { return audio_test::PcmBytes(pcm); }

// The bytes are not checked against the format, so a test can build a buffer that ends in the
// middle of a frame. Code 0 stands for integer samples and 1 for floating point. The parameter
// order differs from the order of the format's fields.
PCMBuffer Buffer(const std::vector<uint8_t> &bytes, uint32_t channels = 1, uint32_t bits = 16, uint32_t rate = 22050,
                 uint32_t code = 0) {
  PCMBuffer buffer;
  buffer.format = {code, rate, channels, bits};
  buffer.bytes = bytes;
  return buffer;
}

// The caller owns the returned array; the fixture's call helpers delete it once the script method
// has returned.
BVSArray *Names(std::initializer_list<const wchar_t *> names) {
  auto *array = new BVSArray();
  for (const wchar_t *name : names) array->Elements().Add(new BVSString(name));
  return array;
}

BVSArray *Integers(std::initializer_list<int64_t> values) {
  auto *array = new BVSArray();
  for (int64_t value : values) array->Elements().Add(new BVSInteger(value));
  return array;
}

// Sound and marks files in a folder that the context's script environment opens.
struct AudioFixture {
  // Declared before the context, which is constructed from both this double and the folder.
  // Results the script methods push are popped from here.
  ContextDouble records;
  // Game files are read only inside the host's folders: the double's game folder.
  const std::string folder = SSystem::GetSystemPaths().game_root;
  FileTestContext context{records, folder};
  scriptobjects_test::SilentAudio audio;  // after the system the context starts

  // Binary mode keeps a byte of value 10 from being expanded on platforms that translate line
  // ends. The stream is a temporary, so the file is closed and complete when the statement ends.
  void Put(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  }
  void Put(const std::string &name, const std::string &text) { Put(name, std::vector<uint8_t>(text.begin(), text.end())); }
  // The three sounds use separate value ranges (0 to 99, 1000 to 1002, 2000 to 2003), so each
  // frame of a splice shows which file it came from.
  void PutSounds() {
    Put("base.wav", Wave(Ramp(100, 0)));
    Put("one.wav", Wave(Ramp(3, 1000)));
    Put("two.wav", Wave(Ramp(4, 2000)));
  }
  // Calls the array form as a script would and folds the outcomes into one number. A method that
  // ran gives the integer it pushed, a call that failed with a code gives 1000 plus that code
  // (code 3 is 1003), one that failed with a message gives 1000, and a missing result gives -999.
  int64_t ReplaceArray(BVSAudioPlayer &player, std::initializer_list<int64_t> marks,
                       std::initializer_list<const wchar_t *> names) {
    ObjectList list;
    list.Add(&player);
    list.Add(Integers(marks));
    list.Add(Names(names));
    const char *failure = player.InvokeMemberFunction(&context, BVSAudioPlayer::kReplaceMarkPortionArray, list);
    // Only the two arrays are freed. Item 0 is the caller's player, which is usually on the stack.
    delete list.items[1];
    delete list.items[2];
    if (failure != nullptr) return 1000 + (BVSContext::IsResultCode(failure) ? reinterpret_cast<intptr_t>(failure) : 0);
    // The popped result belongs to this helper, so its value is copied out before it is deleted.
    BVSObject *result = records.Pop();
    const int64_t value = result != nullptr ? static_cast<BVSInteger *>(result)->GetValue() : -999;
    delete result;
    return value;
  }
  // The marks-file counterpart of ReplaceArray. Here a failed call is itself a test failure, so
  // the returned number is just what the method pushed, or -999 if nothing was pushed.
  int64_t ReplaceFromFile(BVSAudioPlayer &player, const wchar_t *path, std::initializer_list<const wchar_t *> names) {
    ObjectList list;
    list.Add(&player);
    list.Add(new BVSString(path));
    list.Add(Names(names));
    const char *failure = player.InvokeMemberFunction(&context, BVSAudioPlayer::kReplaceMarkPortion, list);
    delete list.items[1];
    delete list.items[2];
    EXPECT_EQ(failure, nullptr) << Outcome(failure);
    BVSObject *result = records.Pop();
    const int64_t value = result != nullptr ? static_cast<BVSInteger *>(result)->GetValue() : -999;
    delete result;
    return value;
  }
};

// Decodes the player's current sound from start to finish, so tests compare what would be heard
// and not only the recorded marks. gtest's ASSERT macros cannot be used in a function that returns
// a value, hence the expectation followed by an explicit early return.
std::vector<uint8_t> PlayedPcm(BVSAudioPlayer &player) {
  PCMBuffer decoded;
  EXPECT_NE(player.GetPlayer(), nullptr);
  if (player.GetPlayer() == nullptr) return {};
  EXPECT_EQ(BVSMediaObjects::DecodeWholeSound(*player.GetPlayer(), decoded), 0);
  return decoded.bytes;
}

// The base 0..99 with frames 10..14 replaced by "one" and "two" put before frame 50.
std::vector<uint8_t> ExpectedSplice() {
  // Frames 0 to 9, three of "one", frames 15 to 49, four of "two", then frames 50 to 99: 100 - 5 +
  // 3 + 4 = 102 frames. Mark positions count frames of the base, so "two" lands at output frame 48
  // although its mark says 50.
  std::vector<int16_t> pcm = Ramp(10, 0);
  for (int16_t v : Ramp(3, 1000)) pcm.push_back(v);
  for (int16_t v : Ramp(35, 15)) pcm.push_back(v);
  for (int16_t v : Ramp(4, 2000)) pcm.push_back(v);
  for (int16_t v : Ramp(50, 50)) pcm.push_back(v);
  return Bytes(pcm);
}

// Runs the splice on plain buffers, without files or a player. A mark may start exactly at the end
// of the base, but start plus count may not go beyond it, and each mark must begin at or after the
// end of the one before: {2, 3} covers frames 2 to 4, so a mark at 4 overlaps.
TEST(AudioPlayerSplice, MarksAreCheckedAndTheFramesLaidOutInOrder) {
  const PCMBuffer base = Buffer(Bytes(Ramp(10, 0)));
  const PCMBuffer r = Buffer(Bytes(Ramp(2, 100)));
  struct Row {
    const char *name;
    std::vector<AudioMark> marks;
    std::vector<PCMBuffer> replacements;
    // 0 is success, 3 means marks that do not fit the base or the number of replacements, and -1
    // means a replacement whose format or size cannot be joined to the base.
    int32_t result;
    std::vector<int16_t> expected;
  } rows[] = {
      {"count 0 inserts", {{3, 0}}, {r}, 0, {0, 1, 2, 100, 101, 3, 4, 5, 6, 7, 8, 9}},
      {"start at the end appends", {{10, 0}}, {r}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101}},
      {"two marks", {{0, 2}, {8, 2}}, {r, r}, 0, {100, 101, 2, 3, 4, 5, 6, 7, 100, 101}},
      {"overlapping", {{2, 3}, {4, 1}}, {r, r}, 3, {}},
      {"descending", {{5, 1}, {2, 1}}, {r, r}, 3, {}},
      {"start past the end", {{11, 0}}, {r}, 3, {}},
      {"count past the end", {{9, 2}}, {r}, 3, {}},
      {"counts differ", {{1, 1}}, {}, 3, {}},
      {"other rate", {{1, 1}}, {Buffer(r.bytes, 1, 16, 44100)}, -1, {}},
      {"other channels", {{1, 1}}, {Buffer(Bytes(Ramp(4, 0)), 2)}, -1, {}},
      {"other bits", {{1, 1}}, {Buffer({1, 2}, 1, 8)}, -1, {}},
      {"floating point", {{1, 1}}, {Buffer(r.bytes, 1, 16, 22050, 1)}, -1, {}},
      {"half a frame", {{1, 1}}, {Buffer({1, 2, 3})}, -1, {}},
  };
  for (const Row &row : rows) {
    PCMBuffer out;
    EXPECT_EQ(BVSMediaObjects::SpliceMarkedPortions(out, base, row.marks, row.replacements), row.result) << row.name;
    // The frames are compared only for a successful splice; the other rows leave their expected
    // list empty.
    if (row.result == 0) { EXPECT_EQ(out.bytes, Bytes(row.expected)) << row.name; }
  }
  PCMBuffer out;
  // Three bytes cannot hold whole 16-bit frames. In the base this gives 3, while the same bytes as
  // a replacement give -1 in the table above.
  EXPECT_EQ(BVSMediaObjects::SpliceMarkedPortions(out, Buffer({1, 2, 3}), {}, {}), 3) << "a base of half frames";
}

TEST(AudioPlayerSplice, TheGeneratedWaveHasA44ByteHeaderAndPadsAnOddSize) {
  EMemoryFile file;
  ASSERT_EQ(BVSMediaObjects::WriteGeneratedWave(Buffer({0x10, 0x20, 0x30}, 1, 8, 8000), file), 0);
  // The writer leaves the file at its start, ready for a decoder to read.
  EXPECT_EQ(file.GetPosition(), 0u);
  std::vector<uint8_t> bytes(file.GetLength());
  file.Seek(0, 0);
  file.Read(bytes.data(), bytes.size());
  // The RIFF size of 40 is 4 for "WAVE", 24 for the format chunk, 8 for the data header, 3 sample
  // bytes and 1 pad byte. The pad counts there but not in the data chunk's own size, and the whole
  // file is 48 bytes.
  const std::vector<uint8_t> golden = {
      'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
      16, 0, 0, 0,              // format chunk size
      1, 0, 1, 0,               // integer PCM, one channel
      0x40, 0x1F, 0, 0,         // 8000 Hz
      0x40, 0x1F, 0, 0,         // 8000 bytes a second
      1, 0, 8, 0,               // block align 1, 8 bits
      'd', 'a', 't', 'a', 3, 0, 0, 0,  // the size without the pad byte
      0x10, 0x20, 0x30, 0,
  };
  EXPECT_EQ(bytes, golden);
  // Floating-point samples are tagged 3; formats the decoders cannot take are refused.
  EMemoryFile floating;
  // Eight bytes are one stereo frame of 32-bit samples, so the file is 44 + 8 = 52 bytes. Byte 20
  // is the low byte of the format tag.
  ASSERT_EQ(BVSMediaObjects::WriteGeneratedWave(Buffer(std::vector<uint8_t>(8), 2, 32, 48000, 1), floating), 0);
  EXPECT_EQ(floating.GetLength(), 52u);
  EXPECT_EQ(floating.GetData()[20], 3);
  EMemoryFile refused;
  // Nine channels, 12-bit samples and sample code 2 are unsupported formats and give -1. The two
  // cases after them have an acceptable format but impossible sizes and give 3.
  EXPECT_EQ(BVSMediaObjects::WriteGeneratedWave(Buffer({}, 9), refused), -1);
  EXPECT_EQ(BVSMediaObjects::WriteGeneratedWave(Buffer({}, 1, 12), refused), -1);
  EXPECT_EQ(BVSMediaObjects::WriteGeneratedWave(Buffer({}, 1, 16, 22050, 2), refused), -1);
  EXPECT_EQ(BVSMediaObjects::WriteGeneratedWave(Buffer({1, 2, 3}, 1, 16), refused), 3);
  // Eight channels of 64 bits make 64-byte frames. Multiplied by this rate, the bytes per second
  // no longer fit the header's 32-bit field.
  EXPECT_EQ(BVSMediaObjects::WriteGeneratedWave(Buffer({}, 8, 64, 0xFFFFFFFFu), refused), 3);
}

TEST(AudioPlayerReplacement, AnArrayOfMarksSplicesTheLoadedSoundAndKeepsItsRecord) {
  AudioFixture f;
  f.PutSounds();
  BVSAudioPlayer player;
  ASSERT_EQ(player.LoadSound(L"base.wav", 0xFFFFFFFFu, &f.context), nullptr);
  // The array is flat, a start and a count for each mark: 10, 5, 50, 0 means five frames from 10
  // and an insertion before 50. The names pair with the marks in order.
  EXPECT_EQ(f.ReplaceArray(player, {10, 5, 50, 0}, {L"one.wav", L"two.wav"}), 0);
  EXPECT_EQ(PlayedPcm(player), ExpectedSplice());
  // The file name still names the base and not the splice, since a load opens that file again and
  // repeats the marks on it.
  EXPECT_EQ(std::wstring(player.GetFileName().GetText()), L"base.wav");
  ASSERT_EQ(player.GetMarks().size(), 2u);
  EXPECT_EQ(player.GetMarks()[0].start, 10u);
  EXPECT_EQ(player.GetMarks()[1].count, 0u);
  EXPECT_EQ(player.GetReplacementNames().size(), 2u);
  // A second replacement works on the spliced sound and leaves nothing to save it by.
  EXPECT_EQ(f.ReplaceArray(player, {0, 1}, {L"one.wav"}), 0);
  EXPECT_TRUE(player.GetMarks().empty());
  EXPECT_EQ(player.GetFileName().GetLength(), 0u);
  EMemoryFile out;
  out.SetBufferLength(256);
  // The twice-spliced sound can no longer be made from one base file and one set of marks, so
  // saving has to refuse it instead of writing a record that would rebuild something else.
  EXPECT_EQ(Outcome(player.Serialize(&out, &f.context)),
            "Resource cannot save anonymous or generated media without a restorable source");
}

// A replacement is all or nothing: whatever step fails, the player keeps its sound and gains no
// record.
TEST(AudioPlayerReplacement, FailuresLeaveTheSoundAsItWas) {
  AudioFixture f;
  f.PutSounds();
  f.Put("byte.wav", audio_test::MakeRiff({{"fmt ", audio_test::WaveFormat(1, 1, 22050, 8)}, {"data", {1, 2, 3}}}));
  BVSAudioPlayer player;
  ASSERT_EQ(player.LoadSound(L"base.wav", 0xFFFFFFFFu, &f.context), nullptr);
  // Kept to compare identity: the player must still hold this very sound, not an equal one made
  // anew.
  const auto before = player.GetPlayer();
  struct Row {
    const char *name;
    // An initializer_list does not own its elements. They live as long as the rows because the
    // rows are brace-initialized aggregates; giving Row a constructor would leave the lists
    // dangling.
    std::initializer_list<int64_t> marks;
    std::initializer_list<const wchar_t *> names;
    // Values below 1000 were handed to the script as the method's result. 1003 means the call
    // itself failed with code 3, as for an array that cannot be read as pairs of non-negative
    // numbers.
    int64_t result;
  } rows[] = {
      {"other format", {1, 1}, {L"byte.wav"}, -1},
      {"missing file", {1, 1}, {L"none.wav"}, 1},
      {"descending", {50, 1, 10, 1}, {L"one.wav", L"two.wav"}, 3},
      {"past the end", {101, 0}, {L"one.wav"}, 3},
      {"nothing to do", {}, {}, 0},
      {"odd marks array", {1, 1, 1}, {L"one.wav"}, 1003},
      {"negative mark", {-1, 1}, {L"one.wav"}, 1003},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(f.ReplaceArray(player, row.marks, row.names), row.result) << row.name;
    // This holds for the "nothing to do" row as well: success with no marks does not replace the
    // sound by an equal copy.
    EXPECT_EQ(player.GetPlayer(), before) << row.name;
    EXPECT_TRUE(player.GetMarks().empty()) << row.name;
  }
  ObjectList list;
  list.Add(&player);
  list.Add(Integers({}));
  list.Add(new BVSInteger(1));
  EXPECT_EQ(Outcome(player.InvokeMemberFunction(&f.context, BVSAudioPlayer::kReplaceMarkPortionArray, list)),
            "AudioPlayer replacement requires a file-name array");
  // Lowering the count hides the third argument without removing it, so items[2] can still be
  // deleted below.
  list.count = 2;
  // The expected message reports a mismatch in the number of arguments.
  EXPECT_EQ(Outcome(player.InvokeMemberFunction(&f.context, BVSAudioPlayer::kReplaceMarkPortionArray, list)),
            "関数の引数の数が一致しません。");
  // The list is still one argument short, yet the message names the method: an unknown id is
  // reported ahead of the arguments.
  EXPECT_EQ(Outcome(player.InvokeMemberFunction(&f.context, 4098, list)), "Unknown AudioPlayer method");
  delete list.items[1];
  delete list.items[2];
  // Without a sound there is nothing to splice.
  BVSAudioPlayer empty;
  EXPECT_EQ(f.ReplaceArray(empty, {1, 1}, {L"one.wav"}), 3);
}

TEST(AudioPlayerReplacement, APlayingSoundIsBusy) {
  AudioFixture f;
  f.PutSounds();
  auto sound = std::make_shared<scriptobjects_test::FakeSound>();
  auto item = scriptobjects_test::FakeSoundPlayer::NewHandle(sound);
  BVSAudioPlayer player;
  // The fake sound is attached directly, so the playing state is set without any sound file.
  ASSERT_EQ(player.AttachSkinResource(item.get(), nullptr), nullptr);
  ASSERT_EQ(player.GetPlayer()->Play(0), 0);
  // A playing sound gives 5, although the mark and the replacement file are themselves usable.
  EXPECT_EQ(f.ReplaceArray(player, {1, 1}, {L"one.wav"}), 5);
  EXPECT_EQ(f.ReplaceFromFile(player, L"marks.xml", {L"one.wav"}), 1);  // no such file comes first
}

TEST(AudioPlayerMarksFile, TheRootIsFoundInAnyCaseAndOnlyMarkElementsCount) {
  AudioFixture f;
  f.PutSounds();
  f.Put("marks.xml",
        std::string("<?xml version=\"1.0\"?>\n<MARKS>\n <Mark pos=\"1\" length=\"1\"/>\n"
                    " <mark pos=\"10\" length=\"5\"/>\n <note/>\n <mark pos=\"50\" length=\"0\"/>\n</MARKS>\n"));
  BVSAudioPlayer player;
  ASSERT_EQ(player.LoadSound(L"base.wav", 0xFFFFFFFFu, &f.context), nullptr);
  // Two names match only if two marks were read. Had the capitalized Mark element counted, there
  // would be three marks and the result would be 3.
  EXPECT_EQ(f.ReplaceFromFile(player, L"marks.xml", {L"one.wav", L"two.wav"}), 0);
  EXPECT_EQ(PlayedPcm(player), ExpectedSplice());
  EXPECT_EQ(std::wstring(player.GetMarksFileName().GetText()), L"marks.xml");
}

// A marks file without marks splices nothing: the record of an earlier splice must still name
// how it was made, or a saved game could not rebuild it.
TEST(AudioPlayerMarksFile, AFileWithoutMarksLeavesAnEarlierRecordAsItWas) {
  AudioFixture f;
  f.PutSounds();
  f.Put("none.xml", std::string("<marks></marks>"));
  BVSAudioPlayer player;
  ASSERT_EQ(player.LoadSound(L"base.wav", 0xFFFFFFFFu, &f.context), nullptr);
  ASSERT_EQ(f.ReplaceArray(player, {10, 5, 50, 0}, {L"one.wav", L"two.wav"}), 0);
  // No marks and no names agree in number, so the call succeeds, but it must not put none.xml into
  // the record.
  EXPECT_EQ(f.ReplaceFromFile(player, L"none.xml", {}), 0);
  EXPECT_EQ(player.GetMarksFileName().GetLength(), 0u);
  EMemoryFile saved;
  saved.SetBufferLength(512);
  ASSERT_EQ(Outcome(player.Serialize(&saved, &f.context)), "");
  saved.Seek(0, 0);
  BVSAudioPlayer loaded;
  ASSERT_EQ(Outcome(loaded.Deserialize(&saved, &f.context)), "");
  // Proves that the earlier marks and names were what got saved: the sound rebuilt from them is
  // the full splice.
  EXPECT_EQ(PlayedPcm(loaded), ExpectedSplice());
}

// The marks element must be the document's root, and each mark needs both attributes with no
// negative value. An empty marks element is still a valid document, whereas an empty file is not.
TEST(AudioPlayerMarksFile, MalformedDocumentsAreRefused) {
  const struct Row {
    const char *name;
    std::string text;
    int32_t result;
  } rows[] = {
      {"no marks root", "<mark pos=\"1\" length=\"1\"/>", 3},
      {"nested root", "<doc><marks><mark pos=\"1\" length=\"1\"/></marks></doc>", 3},
      {"missing length", "<marks><mark pos=\"1\"/></marks>", 3},
      {"negative pos", "<marks><mark pos=\"-5\" length=\"1\"/></marks>", 3},
      {"empty", "", 3},
      {"no marks", "<marks></marks>", 0},
      // What the reader took in before a syntax error is no document.
      {"stray end tag", "<marks><mark pos=\"1\" length=\"1\"/></mark></marks>", 3},
  };
  for (const Row &row : rows) {
    EMemoryFile file;
    // The extra byte gives even the empty row a buffer of nonzero size.
    file.SetBufferLength(row.text.size() + 1);
    file.Write(row.text.data(), row.text.size());
    // Writing leaves the position at the end, so it is moved back for the reader to start at the
    // first byte.
    file.Seek(0, 0);
    std::vector<AudioMark> marks;
    const char *message = nullptr;
    EXPECT_EQ(BVSMediaObjects::ReadMarksDocument(file, marks, &message), row.result) << row.name;
  }
  EMemoryFile large;
  const std::string padding(BVSMediaObjects::kMaxMarksFileBytes + 1, ' ');
  large.SetBufferLength(padding.size());
  large.Write(padding.data(), padding.size());
  large.Seek(0, 0);
  std::vector<AudioMark> marks;
  const char *message = nullptr;
  EXPECT_EQ(BVSMediaObjects::ReadMarksDocument(large, marks, &message), 3) << "above 4 MiB";
}

// The saved state of a player spliced with two marks, its rewinding portion and total volume.
struct SavedReplacement {
  AudioFixture f;
  EMemoryFile saved;
  std::vector<uint8_t> pcm;

  // Both routes use the same marks and sounds, so one expected result serves for either. A failed
  // ASSERT here leaves only this function, not the test that called it.
  void Save(bool fromFile) {
    f.PutSounds();
    f.Put("marks.xml", std::string("<marks><mark pos=\"10\" length=\"5\"/><mark pos=\"50\" length=\"0\"/></marks>"));
    BVSAudioPlayer player;
    ASSERT_EQ(player.LoadSound(L"base.wav", 0xFFFFFFFFu, &f.context), nullptr);
    if (fromFile) {
      ASSERT_EQ(f.ReplaceFromFile(player, L"marks.xml", {L"one.wav", L"two.wav"}), 0);
    } else {
      ASSERT_EQ(f.ReplaceArray(player, {10, 5, 50, 0}, {L"one.wav", L"two.wav"}), 0);
    }
    pcm = PlayedPcm(player);
    // Starts a looping portion that ends at 80 with total volume index 4, values the load test
    // reads back. The player is saved while playing, so that the load has a playback to resume.
    ASSERT_EQ(player.PlayFrom(0, 80, true, 0, 4), nullptr);
    saved.SetBufferLength(512);
    ASSERT_EQ(player.Serialize(&saved, &f.context), nullptr);
    player.Stop();
    saved.Seek(0, 0);
  }
  // Returns a copy of the whole saved state and rewinds afterwards, so the file can still be
  // loaded from its start. Inside this struct the name hides the free function Bytes.
  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> bytes(saved.GetLength());
    saved.Seek(0, 0);
    saved.Read(bytes.data(), bytes.size());
    saved.Seek(0, 0);
    return bytes;
  }
};

TEST(AudioPlayerSaving, ALoadReopensTheBaseSoundAndRebuildsTheSameSplice) {
  for (bool fromFile : {false, true}) {
    SavedReplacement s;
    s.Save(fromFile);
    ASSERT_EQ(s.pcm, ExpectedSplice());
    BVSAudioPlayer loaded;
    ASSERT_EQ(Outcome(loaded.Deserialize(&s.saved, &s.f.context)), "") << fromFile;
    EXPECT_EQ(PlayedPcm(loaded), s.pcm) << fromFile;
    EXPECT_EQ(std::wstring(loaded.GetFileName().GetText()), L"base.wav");
    EXPECT_EQ(loaded.GetMarks().size(), 2u);
    // The marks file's name is part of the record only when the marks came from a file; with an
    // array it stays empty.
    EXPECT_EQ(loaded.GetMarksFileName().GetLength() != 0, fromFile);
    EXPECT_EQ(loaded.GetTotalVolumeIndex(), 4u);
    EXPECT_EQ(loaded.GetEndPosition(), 80);
    EXPECT_EQ(loaded.GetLoopMode(), 1u);
    // Loading rebuilds the sound but does not start it. Playback stays pending until
    // ResolveLoadedReferences is called.
    EXPECT_TRUE(loaded.IsRestorePending());
    ASSERT_EQ(Outcome(loaded.ResolveLoadedReferences(&s.f.context)), "");
    EXPECT_TRUE(loaded.IsPlaying());
    loaded.Stop();
  }
}

TEST(AudioPlayerSaving, DamagedRecordsFailAndLeaveNoSound) {
  SavedReplacement s;
  s.Save(false);
  const std::vector<uint8_t> good = s.Bytes();
  // The replacement record follows the Resource's 36 bytes, its name and an empty attachment.
  const size_t record = good.size() - (4 + 4 + (4 + 14) + (4 + 14) + 4 + 16);
  // Little-endian bytes as stored in the saved state: 500 becomes F4 01 00 00.
  auto word = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
  struct Row {
    const char *name;
    size_t offset;
    // Overwrites bytes in place, so the fields after it keep their offsets. An empty patch leaves
    // the content alone.
    std::vector<uint8_t> patch;
    size_t cut;  // bytes dropped from the end
    std::string expected;
  } rows[] = {
      {"65,537 names", record + 4, word(65537), 0, "code 3"},
      {"more names than bytes", record + 4, word(3), 0, "code 1"},
      {"an empty name", record + 8, word(0), 0, "code 1"},
      {"marks differ", record + 4 + 4 + 18 + 18, word(1), 0, "code 3"},
      {"marks cut short", 0, {}, 4, "code 1"},
      {"a mark past the end", record + 4 + 4 + 36 + 4, word(500), 0, "code 3"},
  };
  for (const Row &row : rows) {
    std::vector<uint8_t> bytes = good;
    if (!row.patch.empty()) std::copy(row.patch.begin(), row.patch.end(), bytes.begin() + row.offset);
    bytes.resize(bytes.size() - row.cut);
    EMemoryFile in;
    in.SetBufferLength(bytes.size());
    in.Write(bytes.data(), bytes.size());
    in.Seek(0, 0);
    BVSAudioPlayer loaded;
    EXPECT_EQ(Outcome(loaded.Deserialize(&in, &s.f.context)), row.expected) << row.name;
    // A failed load must not leave a half-restored player, such as the bare base sound without its
    // splice.
    EXPECT_EQ(loaded.GetPlayer(), nullptr) << row.name;
    EXPECT_TRUE(loaded.GetMarks().empty()) << row.name;
  }
}

TEST(AudioPlayerObject, DuplicatesAndAssignmentsCarryTheRecord) {
  AudioFixture f;
  f.PutSounds();
  BVSAudioPlayer player;
  ASSERT_EQ(player.LoadSound(L"base.wav", 0xFFFFFFFFu, &f.context), nullptr);
  ASSERT_EQ(f.ReplaceArray(player, {10, 5, 50, 0}, {L"one.wav", L"two.wav"}), 0);
  // Duplicate hands ownership to the caller, so the pointer is held for deletion at the end of the
  // test.
  std::unique_ptr<BVSObject> copy(player.Duplicate());
  auto *twin = BSLCast<BVSAudioPlayer>(copy.get());
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->GetMarks().size(), 2u);
  EXPECT_EQ(PlayedPcm(*twin), ExpectedSplice());
  BVSAudioPlayer assigned;
  ASSERT_EQ(assigned.Assign(nullptr, &player), nullptr);
  EXPECT_EQ(assigned.GetReplacementNames().size(), 2u);
  BVSResource plain;
  // A plain Resource has no replacement record, so assigning one must clear the old marks;
  // otherwise they would describe a sound the player no longer has.
  ASSERT_EQ(assigned.Assign(nullptr, &plain), nullptr);
  EXPECT_TRUE(assigned.GetMarks().empty());
  // Releasing the media drops the record along with the sound.
  ASSERT_EQ(twin->ReleaseMedia(), nullptr);
  EXPECT_TRUE(twin->GetMarks().empty());
  EXPECT_NE(player.IsTypeOf(L"Resource"), nullptr);
  EXPECT_NE(player.IsTypeOf(L"AudioPlayer"), nullptr);
  // The replacement method has an id of its own, while a name such as Play resolves to the id
  // inherited from Resource.
  EXPECT_EQ(BVSAudioPlayer::FindMethod(L"ReplaceMarkPortion"), 4096);
  EXPECT_EQ(BVSAudioPlayer::FindMethod(L"Play"), BVSResource::kPlay);
}

}  // namespace
