/*
 * Calls the audio decoder and player natives by name on a test machine and checks two channels of
 * answer: the message a call returns, empty when there is none, and the value it leaves in the
 * result register. The fixture first installs the natives, the standard decoders and a silent
 * output, then writes small sound files that the natives open by path or through a file object.
 * Script memory comes as blocks of an exact size, so a block one byte short shows that a native
 * checks the whole range it uses. The later tests go below the natives: to the growth of the
 * decoder's text block, to the pause that growth needs, and to a small program run by the machine
 * itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/audio/mgl_sound_player.h"
#include "bindings/lindrel/natives/audio_objects.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "tests/movenagl/audio/audio_test_support.h"
#include "tests/bindings/lindrel/objects/support/silent_sound_output.h"
#include "vm/core/runtime.h"
#include "vm/threads/thread_object.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

class AudioNativesTest : public vmtest::NativeCallTest {
 protected:
  // The natives, the decoders and the output factory must all be in place before a test opens a
  // sound. The last two are set through static calls rather than on the machine, so TearDown has
  // to take them back.
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
    audio_test::EnsureAudioLocks();
    MovenaGL::MGLAudioDecoderInterface::RegisterStandardDecoders();
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(&scriptobjects_test::SilentSoundOutput::Make, nullptr);
  }
  // The base is torn down while the output factory and the decoders are still registered; these
  // two then go in the reverse order of SetUp.
  void TearDown() override {
    NativeCallTest::TearDown();
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
    MovenaGL::MGLAudioDecoderInterface::ReleaseStandardDecoders();
  }
  // A 1000-sample stereo song with a title and a composer, in the game folder.
  std::string WriteSong() {
    audio_test::ZPHSoundSpec spec;
    // The song gives a title, a composer and two rewind numbers but no player text, so the
    // optional information query has one field it must leave alone. The line ends stay part of the
    // texts it returns.
    spec.description = U"#title\r\nSong\r\n#composer\r\nSomeone\r\n#rewind-point\r\n100,2000\r\n";
    const audio_test::Bytes bytes = audio_test::MakeZPHSound(audio_test::MakeSignal(1000, 2), spec);
    const std::string path = GamePath("song.zph");
    WriteHostFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
  // Each call writes the same tone.wav, so a later wave replaces the earlier one on disk. Tests
  // that open several waves give them different lengths to tell them apart.
  std::string WriteWave(uint64_t samples) {
    const audio_test::Bytes bytes = audio_test::MakeRiff({{"fmt ", audio_test::WaveFormat(1, 2, 22050, 16)},
                                                          {"data", audio_test::PcmBytes(audio_test::MakeSignal(samples, 2))}});
    const std::string path = GamePath("tone.wav");
    WriteHostFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
  // Answers the address of the new file object, which the caller passes on and may remove. The
  // check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
  uint64_t OpenFile(const std::string &path) {
    EXPECT_EQ(Call(L"SSystem_File_NewOpen", {Text(Units(path)), 0x2}), L"");
    return R0();
  }
  // Reads two bytes at a time up to the zero unit, which is left out. There is no limit on the
  // length, so the address must hold a terminated text.
  std::u16string TextAt(uint64_t address) {
    std::u16string text;
    for (uint64_t at = address;; at += 2) {
      char16_t unit = 0;
      std::memcpy(&unit, vmtest::Bytes(Context(), at, 2), 2);
      if (unit == 0) return text;
      text.push_back(unit);
    }
  }
};

TEST_F(AudioNativesTest, ADecoderOpensDecodesAndNeedsAnOpenSound) {
  const uint64_t decoder = New(L"MovenaGL_AudioDecoder");
  const uint64_t format = Block(16), info = Block(56);
  // A missing file is an ordinary result of 1, not a message, and leaves the decoder without a
  // sound. The two queries below rely on that state.
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_Open", {decoder, Text(Units(GamePath("missing.zph")))}), L"");
  EXPECT_EQ(R0(), 1u);
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_Open", {decoder, 0}), L"");  // no path opens nothing
  EXPECT_EQ(R0(), 1u);
  // Without a sound the two queries differ: GetFormat gives a message, GetOptinalInfo gives none
  // and answers 1.
  EXPECT_EQ(Call(L"MovenaGL_AudioDecoder_GetFormat", {decoder, format}), L"invalid this pointer at AudioDecoder::GetFormat");
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_GetOptinalInfo", {decoder, info}), L"");
  EXPECT_EQ(R0(), 1u);

  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_Open", {decoder, Text(Units(WriteSong()))}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_GetFormat", {decoder, format}), L"");
  uint32_t fields[4] = {};
  std::memcpy(fields, vmtest::Bytes(Context(), format, 16), 16);
  EXPECT_EQ(fields[1], 22050u);
  EXPECT_EQ(fields[2], 2u);
  EXPECT_EQ(fields[3], 16u);
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_GetTotalLength", {decoder}), L"");
  // The length counts samples per channel, not bytes: these 1000 stereo 16-bit samples decode to
  // 4000 bytes.
  EXPECT_EQ(R0(), 1000u);
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_DecodeNext", {decoder}), L"");
  // DecodeNext answers the number of bytes decoded. The reads below ask for 16, so a smaller block
  // could not fill them.
  ASSERT_GT(R0(), 16u);
  // The buffer holds 15 bytes and 16 are asked for: the check covers the whole range, not just the
  // first address.
  EXPECT_EQ(Call(L"MovenaGL_AudioDecoder_ReadDecodedBuffer", {decoder, ExactBlock(15), 16, 0}),
            L"invalid pointer for AudioDecoder::ReadDecodedBuffer");
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_ReadDecodedBuffer", {decoder, ExactBlock(16), 16, 0}), L"");
  EXPECT_EQ(R0(), 16u);
  EXPECT_EQ(Call(L"MovenaGL_AudioDecoder_GetFormat", {decoder, ExactBlock(15)}),
            L"invalid pointer for AudioDecoder::GetFormat");
  // A null record or buffer is absent: no message, nothing is written.
  SetR0(77);
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_GetFormat", {decoder, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  // 77 is put in the register before the call, so the 0 found afterwards must have been written by
  // this call and is not left over from the last one.
  SetR0(77);
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_GetOptinalInfo", {decoder, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  SetR0(77);
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_ReadDecodedBuffer", {decoder, 0, 16, 0}), L"");
  EXPECT_EQ(R0(), 0u);

  // A failed open keeps the sound that is open.
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_Open", {decoder, Text(Units(GamePath("missing.zph")))}), L"");
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(Call(L"MovenaGL_AudioDecoder_GetTotalLength", {decoder}), L"");
  // After Close the same length query that has just answered is refused with a message.
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_Close", {decoder}), L"");
  EXPECT_EQ(Call(L"MovenaGL_AudioDecoder_GetTotalLength", {decoder}),
            L"invalid this pointer at AudioDecoder::GetTotalLength");
}

// The decoded block is read from the given offset, and a seek decides where the next block
// starts; the player's seek moves its position without writing the result register.
TEST_F(AudioNativesTest, DecoderAndPlayerFollowTheirPositionArguments) {
  const uint64_t decoder = New(L"MovenaGL_AudioDecoder");
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_Open", {decoder, Text(Units(WriteSong()))}), L"");
  ASSERT_EQ(R0(), 0u);
  // Seeks, decodes one block and copies 8 bytes of it from the offset. The seek comes first in
  // each call, so a result does not depend on where the previous decode stopped.
  const auto decodeAt = [&](uint64_t sample, uint64_t offset) {
    EXPECT_EQ(Call(L"MovenaGL_AudioDecoder_SeekPosition", {decoder, sample}), L"");
    EXPECT_EQ(R0(), 0u);
    EXPECT_EQ(Call(L"MovenaGL_AudioDecoder_DecodeNext", {decoder}), L"");
    EXPECT_GT(R0(), 32u);
    const uint64_t buffer = ExactBlock(8);
    EXPECT_EQ(Call(L"MovenaGL_AudioDecoder_ReadDecodedBuffer", {decoder, buffer, 8, offset}), L"");
    EXPECT_EQ(R0(), 8u);
    const uint8_t *bytes = vmtest::Bytes(Context(), buffer, 8);
    return std::vector<uint8_t>(bytes, bytes + 8);
  };
  // The offset counts bytes: start holds bytes 0 to 7 of the block and next holds bytes 4 to 11,
  // so the last four of start must equal the first four of next.
  const std::vector<uint8_t> start = decodeAt(0, 0), next = decodeAt(0, 4), later = decodeAt(2, 0);
  EXPECT_EQ(std::vector<uint8_t>(start.begin() + 4, start.end()), std::vector<uint8_t>(next.begin(), next.begin() + 4));
  // Two stereo 16-bit samples in: the block starts 8 bytes further on.
  EXPECT_NE(later, start);
  // Seeking to sample 2 again gives the same bytes, so the position is absolute and not added to
  // the current one.
  EXPECT_EQ(decodeAt(2, 0), later);

  // Read as it plays (mode 4): the position of a player that is not playing is its decoder's.
  const uint64_t player = New(L"MovenaGL_AudioPlayer");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(WriteWave(3000))), 4}), L"");
  ASSERT_EQ(R0(), 0u);
  SetR0(77);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_SeekPosition", {player, 1200}), L"");
  EXPECT_EQ(R0(), 77u);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_GetPosition", {player}), L"");
  EXPECT_EQ(R0(), 1200u);
}

// Every query starts the text block again: the second query's texts sit where the first's did.
TEST_F(AudioNativesTest, OptionalInformationTextsLiveInTheDecodersBlock) {
  const uint64_t decoder = New(L"MovenaGL_AudioDecoder");
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_Open", {decoder, Text(Units(WriteSong()))}), L"");
  ASSERT_EQ(R0(), 0u);
  // The record as read here: the two rewind numbers at 8 and 16, then the addresses of the title
  // at 24, the player text at 32 and the composer at 40. A text the song lacks leaves its address
  // as the caller set it.
  const uint64_t info = Block(56);
  vmtest::PutQuad(Context(), info + 32, 0x1234);  // the player text, which the song has none of
  uint64_t firstTitle = 0;
  for (int query = 0; query < 2; ++query) {
    ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_GetOptinalInfo", {decoder, info}), L"");
    EXPECT_EQ(R0(), 0u);
    EXPECT_EQ(vmtest::Quad(Context(), info), 0x17u);
    EXPECT_EQ(vmtest::Quad(Context(), info + 8), 100u);
    EXPECT_EQ(vmtest::Quad(Context(), info + 16), 2000u);
    const uint64_t title = vmtest::Quad(Context(), info + 24);
    // The text lies under the decoder's own selector, so its address is good only as long as the
    // decoder's block is.
    EXPECT_EQ(BVSMovena2::SelectorOf(title), BVSMovena2::SelectorOf(decoder));
    EXPECT_EQ(TextAt(title), u"Song\r\n");
    EXPECT_EQ(TextAt(vmtest::Quad(Context(), info + 40)), u"Someone\r\n");
    EXPECT_EQ(vmtest::Quad(Context(), info + 32), 0x1234u);
    // The first pass compares the title's address with itself; it is the second pass that shows
    // the block was started again and not appended to.
    if (query == 0) firstTitle = title;
    EXPECT_EQ(title, firstTitle);
  }
  EXPECT_EQ(Call(L"MovenaGL_AudioDecoder_GetOptinalInfo", {decoder, ExactBlock(55)}),
            L"invalid pointer for AudioDecoder::GetOptinalInfo");

  // The block grows to the larger of half again its room and the need, in steps of 8 bytes.
  BVSMovena2::AudioDecoderObject texts;
  // Each text takes two bytes a unit and two for its closing zero. 3 units need 8 bytes. 1 more
  // makes 12, equal to half again 8, rounded to 16. 10 more make 34, above 24, rounded to 40. 1
  // more makes 38, which fits. 2 more make 44, but half again 40 is 60, rounded to 64.
  const struct {
    size_t units;
    uint32_t room;
  } growth[] = {{3, 8}, {1, 16}, {10, 40}, {1, 40}, {2, 64}};
  for (const auto &step : growth) {
    texts.AppendText(std::u16string(step.units, u'x'));
    BVSMovena2::SegmentDescriptor descriptor{};
    ASSERT_NE(texts.GetMemoryBlock(descriptor), nullptr);
    EXPECT_EQ(texts.TextRoom(), step.room) << step.units;
  }
}

// The texts' block is a segment other processors may hold translated (a title read before):
// it grows only with every processor paused, as an image's pixels are replaced. Here one
// processor stands in its fetch loop; the query must ask for the pause and wait for it.
TEST_F(AudioNativesTest, TheTextBlockGrowsWithEveryProcessorPaused) {
  const uint64_t decoder = New(L"MovenaGL_AudioDecoder");
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_Open", {decoder, Text(Units(WriteSong()))}), L"");
  const uint64_t info = Block(56);
  BVSMovena2::RuntimeState &runtime = BVSMovena2::Runtime();
  // Counts one more running processor with no thread behind it. The pause cannot be complete until
  // this count is taken down again below.
  runtime.runningCount.fetch_add(1);
  std::atomic<bool> done{false};
  std::wstring message;
  // The query needs its own thread: it blocks in the pause until this thread lowers the count. The
  // message is a plain string, so it is read only after the join.
  std::thread query([&] {
    message = Call(L"MovenaGL_AudioDecoder_GetOptinalInfo", {decoder, info});
    done = true;
  });
  // The wait ends when the pause is asked for, when the query finishes without asking, or after
  // ten seconds, so a missing pause fails the test and does not hang it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto pausing = [&] {
    return (runtime.globalStatus.load() & BVSMovena2Processor::Status::kHeapAccessPause) != 0;
  };
  while (!pausing() && !done.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // Taken before the count is lowered, because the pause may end at any moment after that. A query
  // that grew the block without waiting has set done, which makes this false.
  const bool waited = pausing() && !done.load();
  // This must come before the join: the query waits for the count and the join waits for the
  // query.
  runtime.runningCount.fetch_sub(1);
  query.join();
  EXPECT_TRUE(waited) << "the block grew while a processor ran";
  EXPECT_EQ(message, L"");
  EXPECT_EQ(TextAt(vmtest::Quad(Context(), info + 24)), u"Song\r\n");
}

// A decoder made from a file object reads its own copy, from where the file stood.
TEST_F(AudioNativesTest, CreateReadsACopyOfTheFileObject) {
  const uint64_t decoder = New(L"MovenaGL_AudioDecoder");
  // The decoder's own address stands in for the file: a real object of the wrong type is refused
  // with a message.
  EXPECT_EQ(Call(L"MovenaGL_AudioDecoder_Create", {decoder, decoder}),
            L"invalid object pointer at pFile of AudioDecoder::Create");
  const uint64_t file = OpenFile(WriteSong());
  ASSERT_NE(file, 0u);
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_Create", {decoder, file}), L"");
  ASSERT_EQ(R0(), 0u);
  // The file object goes before the first block is decoded, so all the sound below has to come
  // from the copy.
  machine_->RemoveObject(file, Context());
  uint64_t decoded = 0;
  // DecodeNext answers 0 at the end of the sound. The guard stops the loop if that end does not
  // come.
  for (int guard = 0; guard < 100; ++guard) {
    ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_DecodeNext", {decoder}), L"");
    if (R0() == 0) break;
    decoded += R0();
  }
  // 1000 samples of two channels at two bytes each: 4000 bytes, so nothing is lost or decoded
  // twice.
  EXPECT_EQ(decoded, 1000u * 4);

  // A file that holds no sound: none is made.
  WriteHostFile(GamePath("text.txt"), "not a sound at all, not at all");
  ASSERT_EQ(Call(L"MovenaGL_AudioDecoder_Create", {decoder, OpenFile(GamePath("text.txt"))}), L"");
  EXPECT_EQ(R0(), 1u);
}

TEST_F(AudioNativesTest, APlayerWithoutASoundAnswersItsDefaults) {
  const uint64_t player = New(L"MovenaGL_AudioPlayer");
  // With no sound the commands Play, Stop and Pause answer 1, while the queries, and Close with
  // nothing to close, answer 0.
  const struct {
    const wchar_t *native;
    uint64_t expected;
  } rows[] = {{L"MovenaGL_AudioPlayer_Play", 1},         {L"MovenaGL_AudioPlayer_Stop", 1},
              {L"MovenaGL_AudioPlayer_Pause", 1},        {L"MovenaGL_AudioPlayer_IsPlaying", 0},
              {L"MovenaGL_AudioPlayer_IsPaused", 0},     {L"MovenaGL_AudioPlayer_GetTotalLength", 0},
              {L"MovenaGL_AudioPlayer_GetPosition", 0},  {L"MovenaGL_AudioPlayer_GetSampleFrequency", 0},
              {L"MovenaGL_AudioPlayer_Close", 0}};
  for (const auto &row : rows) {
    SetR0(77);
    ASSERT_EQ(Call(row.native, {player}), L"") << row.native;
    EXPECT_EQ(R0(), row.expected) << row.native;
  }
  SetR0(77);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_SeekPosition", {player, 5}), L"");
  EXPECT_EQ(R0(), 77u);
  // The volume array is checked only when there are channels.
  EXPECT_EQ(Call(L"MovenaGL_AudioPlayer_GetVolume", {player, ExactBlock(4) + 4, 0}), L"");
  // A volume is a four-byte float, so two channels need 8 bytes and 7 are refused; below, one
  // channel needs 4 and 3 are refused.
  EXPECT_EQ(Call(L"MovenaGL_AudioPlayer_GetVolume", {player, ExactBlock(7), 2}),
            L"invalid pointer for AudioPlayer::GetVolume");
  EXPECT_EQ(Call(L"MovenaGL_AudioPlayer_SetVolume", {player, ExactBlock(3), 1}),
            L"invalid pointer for AudioPlayer::SetVolume");
  EXPECT_EQ(Call(L"MovenaGL_AudioPlayer_Play", {New(L"MovenaGL_AudioDecoder"), 0}),
            L"invalid this pointer at AudioPlayer::Play");

  // Cloning an empty player still makes a new object, itself without a sound.
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_ClonePlayer", {player}), L"");
  const uint64_t clone = R0();
  ASSERT_NE(clone, 0u);
  ASSERT_NE(ObjectAt<BVSMovena2::AudioPlayerObject>(clone), nullptr);
  EXPECT_EQ(ObjectAt<BVSMovena2::AudioPlayerObject>(clone)->GetPlayer(), nullptr);
  EXPECT_EQ(std::wstring(ObjectAt<BVSMovena2::AudioPlayerObject>(clone)->GetTypeName()), L"MovenaGL::AudioPlayer");
}

TEST_F(AudioNativesTest, APlayerOpensByPathOrFromAFileObject) {
  const uint64_t player = New(L"MovenaGL_AudioPlayer");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(GamePath("missing.wav"))), 0}), L"");
  EXPECT_NE(R0(), 0u);
  EXPECT_EQ(ObjectAt<BVSMovena2::AudioPlayerObject>(player)->GetPlayer(), nullptr);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(WriteWave(3000))), 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_GetSampleFrequency", {player}), L"");
  EXPECT_EQ(R0(), 22050u);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_GetTotalLength", {player}), L"");
  EXPECT_EQ(R0(), 3000u);
  const uint64_t volumes = ExactBlock(8);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_GetVolume", {player, volumes, 2}), L"");
  EXPECT_EQ(R0(), 0u);
  // A null array with channels is absent: no message, and the player is not asked.
  for (const wchar_t *native : {L"MovenaGL_AudioPlayer_GetVolume", L"MovenaGL_AudioPlayer_SetVolume"}) {
    ASSERT_EQ(Call(native, {player, 0, 2}), L"") << native;
    EXPECT_EQ(R0(), 1u) << native;
  }
  // A null path fails like a missing file. The wave is opened again afterwards, so the Play below
  // does not depend on what this call left in the player.
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, 0, 0}), L"");
  EXPECT_NE(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(WriteWave(3000))), 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Play", {player, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_IsPlaying", {player}), L"");
  // True is all bits set, not 1, so a caller must compare with 0.
  EXPECT_EQ(R0(), ~uint64_t{0});

  // Create: no file gives 1; a file object is played from a copy that outlives it.
  const uint64_t second = New(L"MovenaGL_AudioPlayer");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Create", {second, 0, 0}), L"");
  EXPECT_EQ(R0(), 1u);
  const uint64_t file = OpenFile(WriteWave(5000));
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Create", {second, file, 4}), L"");
  ASSERT_EQ(R0(), 0u);
  machine_->RemoveObject(file, Context());
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_GetTotalLength", {second}), L"");
  EXPECT_EQ(R0(), 5000u);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_ClonePlayer", {second}), L"");
  // The result register still holds the clone's address here. The next call takes it as its
  // argument and then overwrites it with the length.
  ASSERT_NE(ObjectAt<BVSMovena2::AudioPlayerObject>(R0())->GetPlayer(), nullptr);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_GetTotalLength", {R0()}), L"");
  EXPECT_EQ(R0(), 5000u);
}

// A player that plays a sound takes the next one itself, by path or from a file object: what
// the script set on it (its volumes) stays.
TEST_F(AudioNativesTest, APlayerKeepsItsVolumesWhenItTakesAnotherSound) {
  const uint64_t player = New(L"MovenaGL_AudioPlayer");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(WriteWave(3000))), 0}), L"");
  ASSERT_EQ(R0(), 0u);
  const uint64_t volumes = ExactBlock(8);
  // Both values are exact in binary floating point, so they can be compared for equality after the
  // round trip.
  const float half[2] = {0.5f, 0.25f};
  std::memcpy(vmtest::Bytes(Context(), volumes, 8), half, 8);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_SetVolume", {player, volumes, 2}), L"");
  ASSERT_EQ(R0(), 0u);
  // The volumes are set once, before the loop, so the second pass shows that they outlast two
  // changes of sound. The lengths 5000 and 4000 differ from the first 3000, which proves that the
  // new sound was taken.
  for (const bool byFile : {true, false}) {
    SCOPED_TRACE(byFile ? "from a file object" : "by path");
    if (byFile) {
      const uint64_t file = OpenFile(WriteWave(5000));
      ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Create", {player, file, 0}), L"");
      machine_->RemoveObject(file, Context());
    } else {
      ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(WriteWave(4000))), 0}), L"");
    }
    // In the file branch this is still the answer of Create, read after the file object has been
    // removed.
    ASSERT_EQ(R0(), 0u);
    ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_GetTotalLength", {player}), L"");
    EXPECT_EQ(R0(), byFile ? 5000u : 4000u);
    // A fresh block, so the volumes compared below come from the player and not from the array
    // that set them.
    const uint64_t read = ExactBlock(8);
    ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_GetVolume", {player, read, 2}), L"");
    float now[2] = {};
    std::memcpy(now, vmtest::Bytes(Context(), read, 8), 8);
    EXPECT_EQ(now[0], 0.5f);
    EXPECT_EQ(now[1], 0.25f);
  }
}

// A whole program opens a sound through the decoder natives' import names and answers its length.
TEST_F(AudioNativesTest, AProgramOpensASoundAndReadsItsLength) {
  const uint64_t decoder = New(L"MovenaGL_AudioDecoder");
  const uint64_t path = Text(Units(WriteSong()));
  vmtest::Program code;
  // Arguments are pushed last first, so the decoder ends on top of the path. The caller drops them
  // itself: 16 bytes for two arguments, 8 for one.
  code.MoveImm(1, path).Push(1).MoveImm(1, decoder).Push(1);
  code.SyscallTo(u"MovenaGL_AudioDecoder_Open").AddSp(16);
  code.MoveImm(1, decoder).Push(1);
  code.SyscallTo(u"MovenaGL_AudioDecoder_GetTotalLength").AddSp(8);
  code.Ret();
  BVSMovena2::ExecutableModule *module = Module(code.Spec());
  // A null answer means that no exception arose. The module must be added before its code, which
  // starts at offset 0 of its selector, is called.
  ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
  ASSERT_EQ(Context()->CallFunction(BVSMovena2::MakeAddress(module->GetCode().GetSelector(), 0), nullptr, 0), nullptr);
  // The program does not look at the result of Open; the length shows that it worked, left in
  // register 0 by the last native through the stack adjustment and the return.
  EXPECT_EQ(Context()->registers[0], 1000u);
}

}  // namespace
