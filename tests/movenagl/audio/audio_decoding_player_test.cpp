// The decoding player: static or streamed by mode and size, what reaches the platform sound
// player (static buffers, streamed blocks, loop regions), the end of a stream, pull reading
// and clones sharing the static PCM.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "common/movenagl/audio/mgl_audio_decoding_player.h"
#include "common/movenagl/movie/mgl_media_player_interface.h"
#include "tests/movenagl/audio/audio_test_support.h"

namespace {

using audio_test::Bytes;
using audio_test::MemoryFile;
using MovenaGL::MGLAudioDecodingPlayer;

// A platform player that keeps what it is given; its position is set by the test.
class DecodingRecordingPlatform : public MovenaGL::MGLSoundPlayerInterface {
 public:
  MovenaGL::MGLError Open(const MovenaGL::MGLSoundFormat &) override { return 0; }
  MovenaGL::MGLError Close() override { return 0; }
  // Only the pointer is kept, not a copy of the data. Comparing through it later therefore also
  // tests that the player keeps its static PCM alive.
  MovenaGL::MGLError WriteStatic(const void *data, uint64_t size) override {
    staticData = static_cast<const uint8_t *>(data);
    staticSize = size;
    return 0;
  }
  MovenaGL::MGLError PrepareStream(uint64_t) override {
    streamed = true;
    return 0;
  }
  uint64_t Write(const void *data, uint64_t size) override {
    // A limit below the offered size makes this a partial write, reported by the returned count.
    // With the default limit each block is taken whole.
    const uint64_t n = std::min(size, writeLimit);
    received.insert(received.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + n);
    return n;
  }
  MovenaGL::MGLError Play(uint32_t flags) override {
    playFlags = flags;
    playing = true;
    return 0;
  }
  MovenaGL::MGLError Stop() override {
    playing = false;
    return 0;
  }
  MovenaGL::MGLError Pause() override { return 0; }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError GetVolume(float *, uint32_t) override { return 0; }
  MovenaGL::MGLError SetVolume(const float *, uint32_t) override { return 0; }
  bool IsPlaying() override { return playing; }
  bool IsPaused() override { return false; }
  int64_t GetPlayingPosition() override { return position; }
  MovenaGL::MGLError SeekPosition(uint64_t) override { return 0; }
  // Returns the listener that was set before, so a caller can put it back.
  MovenaGL::MGLSoundPlayerListener *SetListener(MovenaGL::MGLSoundPlayerListener *l) override {
    auto *previous = listener;
    listener = l;
    return previous;
  }

  // Borrowed from the player under test; valid only as long as that player or a clone holds the
  // PCM.
  const uint8_t *staticData = nullptr;
  uint64_t staticSize = 0;
  bool streamed = false;
  Bytes received;
  uint64_t writeLimit = UINT64_MAX;
  // Starts at a value that is neither of the expected flags, 0 and 1, so a Play that never arrives
  // cannot pass for one.
  uint32_t playFlags = 99;
  bool playing = false;
  // Counted in samples played since the start, not in bytes. Neither Play nor Write moves it,
  // which lets a test place the output anywhere relative to what was written.
  int64_t position = 0;
  MovenaGL::MGLSoundPlayerListener *listener = nullptr;
};

MovenaGL::MGLSoundPlayerInterface *MakeDecodingRecordingPlatform(void *) { return new DecodingRecordingPlatform; }

class DecodingPlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_test::EnsureAudioLocks();
    MovenaGL::MGLAudioDecoderInterface::RegisterStandardDecoders();
    // From here on a sound player gets the recording class as its platform player, so no audio
    // device is involved. The factory is static state, which is why TearDown resets it.
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(&MakeDecodingRecordingPlatform, nullptr);
  }
  void TearDown() override {
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
    MovenaGL::MGLAudioDecoderInterface::ReleaseStandardDecoders();
  }
  // UINT32_MAX states the true size of the data; any other value goes into the chunk header
  // whatever the number of bytes present.
  static Bytes Wave(const std::vector<int16_t> &pcm, uint32_t statedSize = UINT32_MAX) {
    return audio_test::MakeRiff(
        {{"fmt ", audio_test::WaveFormat(1, 2, 44100, 16)}, {"data", audio_test::PcmBytes(pcm), statedSize}});
  }
  static DecodingRecordingPlatform *PlatformOf(MGLAudioDecodingPlayer &player) {
    // The downcast holds because the factory set in SetUp creates nothing but this class.
    return static_cast<DecodingRecordingPlatform *>(player.GetSoundPlayer().GetPlatformPlayer());
  }
  // Feeder calls until the platform player has `bytes` or nothing more comes.
  static void Feed(MGLAudioDecodingPlayer &player, DecodingRecordingPlatform *platform, uint64_t bytes) {
    // The target is a minimum. Blocks arrive whole, so the platform may end up with more than was
    // asked for.
    for (int guard = 0; guard < 100000 && platform->received.size() < bytes; ++guard) {
      const size_t before = platform->received.size();
      // The test plays the part of the output asking for data, on its own thread, so the order of
      // blocks and checks is fixed.
      player.OnStreamRequest(platform);
      // A request that brings nothing ends the feeding only once the player has stopped; while it
      // still plays, the next request may bring more.
      if (platform->received.size() == before && !player.IsPlaying()) break;
    }
  }
};

TEST_F(DecodingPlayerFixture, ModeAndSizeChooseStaticOrStreamed) {
  const struct {
    const char *name;
    // One sample is 4 bytes, so 882,000 samples are 20 s at 44,100 Hz and 3,528,000 bytes, and
    // 786,432 samples are exactly 3 MiB.
    uint64_t samples;         // 16-bit stereo samples present
    // Where this differs from the bytes present, the length is merely announced: 5,292,000 bytes
    // make 30 s, although the file holds 1,000 samples.
    uint32_t statedSize;      // the data chunk's stated size
    int64_t mode;
    int64_t kind;
  } rows[] = {
      {"20 s auto", 882000, UINT32_MAX, 0, MGLAudioDecodingPlayer::kSourceStatic},
      {"30 s auto", 1323000, UINT32_MAX, 0, MGLAudioDecodingPlayer::kSourceFileStream},
      {"30 s static", 1323000, UINT32_MAX, 1, MGLAudioDecodingPlayer::kSourceStatic},
      {"short dynamic read", 1000, UINT32_MAX, 4, MGLAudioDecodingPlayer::kSourceFileStream},
      {"3 MiB dynamic on memory", 786432, UINT32_MAX, 3, MGLAudioDecodingPlayer::kSourceMemoryStream},
      // A small file announcing 30 s: read into memory, streamed from there.
      {"small file, long sound", 1000, 5292000, 0, MGLAudioDecodingPlayer::kSourceMemoryStream},
      // Mode 1 never sizes a static buffer beyond its cap from an announced length.
      {"static beyond the cap", 1000, 0xFFFFFFF0u, 1, MGLAudioDecodingPlayer::kSourceFileStream},
  };
  for (const auto &row : rows) {
    MGLAudioDecodingPlayer player;
    // Every value is 3, since only sizes matter here. The player takes the file over through the
    // true argument of Create.
    auto *file = new MemoryFile(Wave(std::vector<int16_t>(row.samples * 2, 3), row.statedSize));
    ASSERT_EQ(player.Create(file, true, row.mode), 0) << row.name;
    EXPECT_EQ(player.GetSourceKind(), row.kind) << row.name;
  }
}

TEST_F(DecodingPlayerFixture, StaticSoundGoesWholeOrAsItsLoopRegion) {
  const std::vector<int16_t> pcm = audio_test::MakeSignal(3000, 2);
  audio_test::ZPHSoundSpec spec;
  spec.description = U"#rewind-point\r\n100,2000\r\n";
  const struct {
    const char *name;
    Bytes file;
    bool loop;
    // The range is half open. The loop from 100 to 2,000 hands over 1,900 samples, or 7,600 bytes,
    // beginning at value 200 of the interleaved PCM.
    uint64_t from, to;  // samples handed to the output
  } rows[] = {
      {"once", Wave(pcm), false, 0, 3000},
      {"loop, no loop points", Wave(pcm), true, 0, 3000},
      {"loop from the rewind point", audio_test::MakeZPHSound(pcm, spec), true, 100, 2000},
  };
  for (const auto &row : rows) {
    MGLAudioDecodingPlayer player;
    ASSERT_EQ(player.Create(new MemoryFile(row.file), true, 0), 0) << row.name;
    ASSERT_EQ(player.GetSourceKind(), MGLAudioDecodingPlayer::kSourceStatic) << row.name;
    // Passing -1 for both points leaves the choice to the file: its rewind point if it has one,
    // otherwise the whole sound.
    if (row.loop) { ASSERT_EQ(player.SetLoop(true, -1, -1), 0); }
    ASSERT_EQ(player.Play(0), 0) << row.name;
    DecodingRecordingPlatform *platform = PlatformOf(player);
    ASSERT_NE(platform, nullptr);
    // A looped static sound is repeated by the output itself, told so by flag 1, rather than by
    // the player writing it again.
    EXPECT_EQ(platform->playFlags, row.loop ? 1u : 0u) << row.name;
    // This has to stop the test on a mismatch, because the size is the length of the comparison
    // below and a larger one would read past the end of pcm.
    ASSERT_EQ(platform->staticSize, (row.to - row.from) * 4) << row.name;
    EXPECT_EQ(std::memcmp(platform->staticData, pcm.data() + row.from * 2, platform->staticSize), 0) << row.name;
    // A static sound is handed over in one piece, so nobody has to be asked for more data.
    EXPECT_EQ(platform->listener, nullptr);
  }
  // A loop region whose start lies past its end plays the whole sound.
  MGLAudioDecodingPlayer player;
  ASSERT_EQ(player.Create(new MemoryFile(Wave(pcm)), true, 0), 0);
  player.SetLoop(true, 2500, 1000);
  ASSERT_EQ(player.Play(0), 0);
  // The start at 2,500 is dropped together with the end at 1,000, and all 12,000 bytes go out.
  EXPECT_EQ(PlatformOf(player)->staticSize, 3000u * 4);
}

TEST_F(DecodingPlayerFixture, StreamEndsByItselfAndRewinds) {
  const std::vector<int16_t> pcm = audio_test::MakeSignal(10000, 2);
  MGLAudioDecodingPlayer player;
  ASSERT_EQ(player.Create(new MemoryFile(Wave(pcm)), true, 4), 0);
  ASSERT_EQ(player.Play(0), 0);
  DecodingRecordingPlatform *platform = PlatformOf(player);
  ASSERT_TRUE(platform->streamed);
  // The cast matters: the player has several base classes, and the listener pointer must address
  // that base part, which need not be where the object begins.
  EXPECT_EQ(platform->listener, static_cast<MovenaGL::MGLSoundPlayerListener *>(&player));
  // The listener it hands out is a part it answers for, beside its other interfaces.
  EXPECT_TRUE(player.IsKindOf(&MovenaGL::MGLSoundPlayerListener::kClassRecord));
  // DynamicCast returns an untyped pointer, so it must already be adjusted to the requested base
  // part. A caller casting it back to the listener type would otherwise use the wrong address.
  EXPECT_EQ(player.DynamicCast(&MovenaGL::MGLSoundPlayerListener::kClassRecord), static_cast<void *>(platform->listener));
  EXPECT_EQ(player.DynamicCast(&MovenaGL::MGLAudioInputStream::kClassRecord),
            static_cast<void *>(static_cast<MovenaGL::MGLAudioInputStream *>(&player)));
  // 10,000 samples at 4 bytes each.
  Feed(player, platform, 40000);
  EXPECT_EQ(platform->received, audio_test::PcmBytes(pcm));
  // Nothing more to send: it plays on while the output still holds samples.
  platform->position = 9000;
  player.OnStreamRequest(platform);
  EXPECT_TRUE(player.IsPlaying());
  // All samples written have now been played. Only the next request notices this, stops the player
  // and puts its position back to 0; had it stopped at the last write, the final 1,000 samples
  // would have been cut off.
  platform->position = 10000;
  player.OnStreamRequest(platform);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.GetPosition(), 0);
}

TEST_F(DecodingPlayerFixture, StreamLoopCutsTheBlockAtTheLoopEnd) {
  const std::vector<int16_t> pcm = audio_test::MakeSignal(10000, 2);
  MGLAudioDecodingPlayer player;
  ASSERT_EQ(player.Create(new MemoryFile(Wave(pcm)), true, 4), 0);
  // Blocks hold 4,096 samples: the loop end lies inside the second one.
  ASSERT_EQ(player.SetLoop(true, 1000, 5000), 0);
  ASSERT_EQ(player.Play(0), 0);
  DecodingRecordingPlatform *platform = PlatformOf(player);
  // The position a script reads runs up to the loop end, then on from the loop start, while
  // the output still plays the pass before the one being decoded.
  const auto expectPositions = [&](std::initializer_list<std::pair<int64_t, int64_t>> rows) {
    for (const auto &[played, reported] : rows) {
      platform->position = played;
      EXPECT_EQ(player.GetPosition(), reported) << "played " << played;
    }
  };
  Feed(player, platform, 5000 * 4);  // the first pass, cut at the loop end
  expectPositions({{0, 0}, {4999, 4999}, {5000, 1000}, {8999, 4999}});
  // One full pass, one repeat and 100 samples of the next repeat: 9,100 samples, so the loop is
  // taken twice.
  Feed(player, platform, (5000 + 4000 + 100) * 4);
  expectPositions({{9500, 1500}, {12999, 4999}, {13000, 1000}});
  // The first pass starts at 0, not at the loop start; only the repeats run from 1,000 to 5,000.
  Bytes expected = audio_test::PcmBytes(std::vector<int16_t>(pcm.begin(), pcm.begin() + 5000 * 2));
  const Bytes again = audio_test::PcmBytes(std::vector<int16_t>(pcm.begin() + 1000 * 2, pcm.begin() + 5000 * 2));
  expected.insert(expected.end(), again.begin(), again.end());
  // 400 bytes are the first 100 samples of the second repeat.
  expected.insert(expected.end(), again.begin(), again.begin() + 400);
  // Feeding may overshoot by part of a block, so the surplus is cut off before the comparison.
  ASSERT_GE(platform->received.size(), expected.size());
  platform->received.resize(expected.size());
  EXPECT_EQ(platform->received, expected);
}

TEST_F(DecodingPlayerFixture, ReadAudioTakesTheBufferThenDecodes) {
  const std::vector<int16_t> pcm = audio_test::MakeSignal(10000, 2);
  MGLAudioDecodingPlayer player;
  ASSERT_EQ(player.Create(new MemoryFile(Wave(pcm)), true, 4), 0);
  std::vector<int16_t> out(2 * 10000);
  // Stopping 75 samples short of the first 4,096-sample block leaves 75 * 4 = 300 bytes buffered.
  ASSERT_EQ(player.ReadAudio(out.data(), 4096 - 75), 4096u - 75);
  EXPECT_EQ(player.GetBufferedBytes(), 300u);
  // A preset value other than 0 proves that the call writes the remainder.
  uint64_t remainder = 9;
  // This read crosses a block boundary: 75 samples come from the buffer and 925 from the newly
  // decoded block.
  ASSERT_EQ(player.ReadAudio(out.data() + 2 * (4096 - 75), 1000, &remainder), 1000u);
  EXPECT_EQ(remainder, 0u);
  out.resize(2 * (4096 - 75 + 1000));
  EXPECT_EQ(out, std::vector<int16_t>(pcm.begin(), pcm.begin() + out.size()));
  ASSERT_EQ(player.SeekAudio(9990), 0);
  // Only 10 samples follow 9,990, so the count is short. The 3,171 samples still buffered from the
  // earlier read must be dropped by the seek, or more would be returned.
  EXPECT_EQ(player.ReadAudio(out.data(), 1000), 10u);

  // A player that was never given a sound answers with errors or a count of 0.
  MGLAudioDecodingPlayer closed;
  MovenaGL::MGLSoundFormat format{};
  EXPECT_EQ(closed.GetAudioFormat(format), 1);
  EXPECT_EQ(closed.ReadAudio(out.data(), 10), 0u);
  EXPECT_EQ(closed.Play(0), 1);
}

TEST_F(DecodingPlayerFixture, StaticClonePlaysOnAfterItsSourceCloses) {
  const std::vector<int16_t> pcm = audio_test::MakeSignal(2000, 2);
  auto player = std::make_unique<MGLAudioDecodingPlayer>();
  ASSERT_EQ(player->Create(new MemoryFile(Wave(pcm)), true, 0), 0);
  std::unique_ptr<MovenaGL::MGLAudioPlayerInterface> clone(player->ClonePlayer());
  // The source is closed and destroyed before the clone first plays, so the clone must hold its
  // own share of the PCM. The memory comparison at the end reads through that share.
  player->Close();
  player.reset();
  auto *decodingClone = static_cast<MGLAudioDecodingPlayer *>(clone.get());
  ASSERT_EQ(clone->Play(0), 0);
  DecodingRecordingPlatform *platform = PlatformOf(*decodingClone);
  ASSERT_EQ(platform->staticSize, 2000u * 4);
  EXPECT_EQ(std::memcmp(platform->staticData, pcm.data(), platform->staticSize), 0);
}

TEST_F(DecodingPlayerFixture, StreamedClonesStreamTheSameSource) {
  const std::vector<int16_t> pcm = audio_test::MakeSignal(5000, 2);
  // Mode 3 streams from memory and mode 4 from the file. The clone must use the same kind of
  // source and deliver the sound from its beginning, without Play being called.
  for (const int64_t mode : {int64_t{3}, int64_t{4}}) {
    MGLAudioDecodingPlayer player;
    ASSERT_EQ(player.Create(new MemoryFile(Wave(pcm)), true, mode), 0);
    std::unique_ptr<MovenaGL::MGLAudioPlayerInterface> clone(player.ClonePlayer());
    auto *decodingClone = static_cast<MGLAudioDecodingPlayer *>(clone.get());
    EXPECT_EQ(decodingClone->GetSourceKind(), player.GetSourceKind()) << mode;
    std::vector<int16_t> out(pcm.size());
    EXPECT_EQ(decodingClone->ReadAudio(out.data(), 5000), 5000u) << mode;
    EXPECT_EQ(out, pcm) << mode;
  }
}

// A file that says when it is deleted, and can claim a length no buffer can take.
class CountedFile : public MemoryFile {
 public:
  CountedFile(Bytes bytes, int *deletions, uint64_t claimedLength)
      : MemoryFile(std::move(bytes)), deletions_(deletions), claimed_(claimedLength) {}
  // The counter belongs to the test and is written during destruction, so it must outlive the
  // file.
  ~CountedFile() override { ++*deletions_; }
  // A claimed length of 0 means the real one. Only the reported length changes; the bytes stay as
  // they are.
  uint64_t GetLength() override { return claimed_ != 0 ? claimed_ : MemoryFile::GetLength(); }

 private:
  int *deletions_;
  uint64_t claimed_;
};

TEST_F(DecodingPlayerFixture, RefusedCreateDeletesTheFileItWasGiven) {
  const Bytes wave = Wave(std::vector<int16_t>(64, 1));
  struct Row {
    const char *name;
    Bytes bytes;
    uint64_t claimedLength;  // 0: the real one
    int64_t mode;
  };
  // The first row holds a proper wave, so nothing but its claimed length can cause the refusal.
  // The other two hold bytes that no registered decoder accepts, once read into memory and once
  // streamed.
  const Row rows[] = {
      {"in memory, buffer refused", wave, UINT64_MAX - 1, 2},
      {"in memory, no decoder", Bytes(64, 0x5A), 0, 2},
      {"streamed, no decoder", Bytes(64, 0x5A), 0, 4},
  };
  for (const Row &row : rows) {
    int deletions = 0;
    {
      MGLAudioDecodingPlayer player;
      EXPECT_NE(player.Create(new CountedFile(row.bytes, &deletions, row.claimedLength), true, row.mode), 0)
          << row.name;
      // Checked while the player still exists: Create itself has to delete a refused file, not
      // leave it to the destructor. The same check after the scope shows that the destructor does
      // not delete it a second time.
      EXPECT_EQ(deletions, 1) << row.name;
    }
    EXPECT_EQ(deletions, 1) << row.name;
  }
  // A file the caller keeps is never deleted.
  int deletions = 0;
  // Declared after its counter and therefore destroyed first. Its own destructor also counts, but
  // only after the check for 0 at the end.
  CountedFile kept(Bytes(64, 0x5A), &deletions, 0);
  {
    MGLAudioDecodingPlayer player;
    EXPECT_NE(player.Create(&kept, false, 4), 0);
  }
  EXPECT_EQ(deletions, 0);
}

// What the sound file tells (loop points, texts) reaches the readers of the input stream, also
// after a static sound has let its decoder go; a closed player tells nothing.
TEST_F(DecodingPlayerFixture, OptionalInformationOutlivesTheDecoder) {
  audio_test::ZPHSoundSpec spec;
  spec.description = U"#title\r\nSong\r\n#composer\r\nSomeone\r\n#rewind-point\r\n100,2000\r\n";
  const Bytes file = audio_test::MakeZPHSound(audio_test::MakeSignal(3000, 2), spec);
  // Mode 1 makes a static sound, which no longer has its decoder when asked; mode 4 streams and
  // still needs it. Both must give the same answers.
  for (const int64_t mode : {int64_t{1}, int64_t{4}}) {
    MGLAudioDecodingPlayer player;
    ASSERT_EQ(player.Create(new MemoryFile(file), true, mode), 0) << mode;
    MovenaGL::MGLMediaOptionalInfo info;
    // Bits left over from before must be replaced, not merged: 0x17 has bit 3 clear, so a stale
    // 0xFF would be noticed.
    info.m_nFlags = 0xFF;
    ASSERT_EQ(player.GetAudioOptinalInfo(info), 0) << mode;
    EXPECT_EQ(info.m_nFlags, 0x17u) << mode;
    EXPECT_EQ(info.m_nLoopStart, 100) << mode;
    EXPECT_EQ(info.m_nLoopEnd, 2000) << mode;
    EXPECT_EQ(info.m_strTitle.Compare(L"Song\r\n"), 0) << mode;
    EXPECT_EQ(info.m_strComposer.Compare(L"Someone\r\n"), 0) << mode;
    player.Close();
    EXPECT_EQ(player.GetAudioOptinalInfo(info), 1) << mode;
  }
}

}  // namespace
