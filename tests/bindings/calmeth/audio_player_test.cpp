// AudioPlayer values over the engine audio player: wave files from the save root decoded by the
// real decoding player into the fake platform output, volumes through the volume lines, fades
// advanced by the service thread on the fake clock, and the files a player keeps open.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "calmeth/values/native/cm_native_object.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/audio/mgl_audio_decoding_player.h"
#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "fake_sound_output.h"
#include "save_root_fixture.h"
#include "tests/movenagl/audio/audio_test_support.h"
#include "tests/system/fake_clock.h"

namespace CalmethBindingsTest {
namespace {

using MovenaGL::MGLAudioPlayer;

class AudioPlayers : public SaveRootProgramTest {
 protected:
  AudioPlayers() {
    MovenaGL::CreateAudioLock();
    MovenaGL::MGLAudioDecoderInterface::RegisterStandardDecoders();
    WriteWave(Saved("tone.wav"));
  }
  ~AudioPlayers() override {
    EndMachine();
    for (uint32_t line = 0; line < MGLAudioPlayer::lineCount; ++line) MGLAudioPlayer::SetLineVolume(line, 1.0f);
    MovenaGL::MGLAudioDecoderInterface::ReleaseStandardDecoders();
  }
  // Half a second of 16-bit stereo at 8000 Hz.
  static void WriteWave(const std::string &path) {
    const audio_test::Bytes wave = audio_test::MakeRiff(
        {{"fmt ", audio_test::WaveFormat(1, 2, 8000, 16)}, {"data", audio_test::PcmBytes(audio_test::MakeSignal(4000, 2))}});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(wave.data()), wave.size());
  }
  std::string Opened(const std::string &body) {
    return "AudioPlayer p = new AudioPlayer(); boolean opened = p.open(\"" + Saved("tone.wav") + "\"); " + body;
  }
  // Waits (bounded) for the audio service thread to have no fade left.
  static bool ServiceEnds() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (MGLAudioPlayer::IsServiceThreadRunning()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  struct TextRow {
    std::string source, expected;
  };
  void RunTextRows(const std::vector<TextRow> &rows) {
    for (const TextRow &row : rows) EXPECT_EQ(Run(row.source), row.expected) << row.source;
  }

  FakeSoundPlatform platform_;
};

TEST_F(AudioPlayers, NeverOpened) {
  const Row rows[] = {
      {"AudioPlayer p = new AudioPlayer(); return \"\" + p.play() + p.stop() + p.close() + p.setLoop() + p.pause() + "
       "p.restart() + p.isPlaying();",
       "falsefalsefalsefalsefalsefalsefalse"},
      {"AudioPlayer p = new AudioPlayer(); p.seekPosition(5); return \"\" + p.getTotalLength() + p.getPosition() + "
       "p.getSampleFrequency();",
       "000"},
      {"AudioPlayer p = new AudioPlayer(); float[] v = new float[2]; return \"\" + p.getVolume(v, 2) + \" \" + v[0] + "
       "\" \" + v[1];",
       "true 1. 1."},
      {"AudioPlayer p = new AudioPlayer(); float[] v = new float[1]; v[0] = 0.5; boolean set = p.setVolume(v, 1); "
       "float[] w = new float[2]; p.getVolume(w, 2); return \"\" + set + \" \" + w[0] + \" \" + w[1];",
       "true 0.5 1."},
      {"AudioPlayer p = new AudioPlayer(); return \"\" + p.getVolume(null, 2) + p.setVolume(null, 2);", "falsefalse"},
      {"AudioPlayer p = new AudioPlayer(); AudioPlayer c = p.clonePlayer(); float[] v = new float[1]; "
       "c.getVolume(v, 1); return \"\" + c.getVolumeLineMask() + \" \" + v[0] + \" \" + (c != p);",
       "3 1. true"},
      {"AudioPlayer p = new AudioPlayer(); p.beginFadeVolume(null, 2, 100); return p.isVolumeFading();", "false"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(AudioPlayers, LinesAndTheirVolumes) {
  const Row rows[] = {
      {"AudioPlayer p = new AudioPlayer(); p.setVolumeLineMask(0); return p.getVolumeLineMask();", "3"},
      {"AudioPlayer p = new AudioPlayer(); p.resetVolumeLine(0); p.resetVolumeLine(1); return p.getVolumeLineMask();",
       "3"},
      {"AudioPlayer p = new AudioPlayer(); p.setVolumeLine(36); return p.getVolumeLineMask();", "19"},
      {"AudioPlayer p = new AudioPlayer(); p.setVolumeLineMask(0xFFFFFFFF); p.resetVolumeLine(AudioPlayer.lineMusic); "
       "return p.getVolumeLineMask();",
       "4294967279"},
      {"return \"\" + AudioPlayer.getLineVolume(40) + \" \" + AudioPlayer.getLineVolume(-1);", "1. 1."},
      {"AudioPlayer.setLineVolume(0, 0.25); return AudioPlayer.getLineVolume(0);", "0.25"},
      {"AudioPlayer.setLineVolume(32, 0.5); AudioPlayer.setLineVolume(-1, 0.5); return \"\" + "
       "AudioPlayer.getLineVolume(31) + \" \" + AudioPlayer.getLineVolume(0);",
       "1. 0.25"},
      {"AudioPlayer.setLineVolume(AudioPlayer.lineVoice, 2.0); return AudioPlayer.getLineVolume(6);", "2."},
      {"return \"\" + AudioPlayer.modeOpenDynamicRead + AudioPlayer.lineUserFirst + AudioPlayer.lineCount;", "4732"},
  };
  RunRows(rows, std::size(rows));
}

// Own volume [0.5] on lines 0, 1 and 4, line 4 at 0.5: the output gets 0.25 and 0.5.
TEST_F(AudioPlayers, EffectiveVolumesReachTheDecodingPlayer) {
  ASSERT_EQ(Run(Opened("float[] v = new float[1]; v[0] = 0.5; p.setVolume(v, 1); p.setVolumeLine(AudioPlayer.lineMusic); "
                       "AudioPlayer.setLineVolume(AudioPlayer.lineMusic, 0.5); "
                       "return \"\" + opened + p.play() + p.getSampleFrequency() + \" \" + p.getTotalLength();")),
            "truetrue8000 4000");
  FakeSoundOutput *output = FakeSoundOutput::Last();
  ASSERT_NE(output, nullptr);
  const auto log = output->VolumeLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().volumes, std::vector<float>({0.25f, 0.5f}));
}

TEST_F(AudioPlayers, FadesRunOnTheServiceThread) {
  ruxal_test::FakeClock clock;
  const uint64_t start = ruxal_test::FakeClock::NowMs();
  // Every pass of the service thread moves the fake clock on by its own wait: the fade runs
  // its course while the program watches for its end.
  ASSERT_EQ(Run(Opened("p.play(); float[] v = new float[1]; v[0] = 0.0; p.beginFadeVolume(v, 1, 1000); "
                       "for (long spin = 0; p.isVolumeFading() && spin < 2000000000; spin++) { } "
                       "float[] w = new float[1]; p.getVolume(w, 1); "
                       "return \"\" + p.isVolumeFading() + \" \" + w[0];")),
            "false 0.");
  ASSERT_TRUE(ServiceEnds());
  bool sawMiddle = false;
  for (const auto &entry : FakeSoundOutput::Last()->VolumeLog()) {
    if (entry.ms - start >= 480 && entry.ms - start <= 520) {
      EXPECT_NEAR(entry.volumes[0], 0.5f, 0.05f) << entry.ms - start;
      sawMiddle = true;
    }
  }
  EXPECT_TRUE(sawMiddle);
  RunTextRows({
      // No duration: set at once, no fade.
      {"AudioPlayer p = new AudioPlayer(); float[] v = new float[1]; v[0] = 0.25; p.beginFadeVolume(v, 1, 0); "
       "float[] w = new float[1]; p.getVolume(w, 1); return \"\" + p.isVolumeFading() + w[0];",
       "false0.25"},
      // Stop ends a fade where it stands (one not yet played has not moved); flush ends one at
      // its target, cancel where it stands.
      {Opened("float[] v = new float[1]; v[0] = 0.0; p.beginFadeVolume(v, 1, 100000); p.stop(); "
               "float[] w = new float[1]; p.getVolume(w, 1); return \"\" + p.isVolumeFading() + w[0];"),
       "false1."},
      {Opened("float[] v = new float[1]; v[0] = 0.0; p.beginFadeVolume(v, 1, 100000); p.flushFadeVolume(); "
               "float[] w = new float[1]; p.getVolume(w, 1); return \"\" + p.isVolumeFading() + w[0];"),
       "false0."},
      {Opened("float[] v = new float[1]; v[0] = 0.0; p.beginFadeVolume(v, 1, 100000); p.cancelFadeVolume(); "
               "float[] w = new float[1]; p.getVolume(w, 1); return \"\" + p.isVolumeFading() + w[0];"),
       "false1."},
  });
}

// Loops reach the output as the region of the static sound it holds and the flag it plays
// with; without arguments the whole sound (the file has no loop points of its own).
TEST_F(AudioPlayers, LoopsChooseTheRegionThatRepeats) {
  const audio_test::Bytes pcm = audio_test::PcmBytes(audio_test::MakeSignal(4000, 2));
  const struct {
    const char *loop;
    size_t from, to;
    int64_t flags;
  } rows[] = {
      {"p.setLoop(true, 1000, 2000)", 4000, 8000, 1},
      {"p.setLoop()", 0, pcm.size(), 1},
      {"(p.setLoop() && p.setLoop(false))", 0, pcm.size(), 0},
      // A region that ends before it starts repeats the whole sound.
      {"p.setLoop(true, 3000, 1000)", 0, pcm.size(), 1},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(Run(Opened(std::string("return \"\" + opened + ") + row.loop + " + p.play();")), "truetruetrue")
        << row.loop;
    FakeSoundOutput *output = FakeSoundOutput::Last();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->Static(), audio_test::Bytes(pcm.begin() + row.from, pcm.begin() + row.to)) << row.loop;
    EXPECT_EQ(output->PlayFlags(), row.flags) << row.loop;
  }
}

TEST_F(AudioPlayers, FilesOutsideTheRootsAndMissingFilesDoNotOpen) {
  const std::string outside = (root_ / "outside.wav").string();
  WriteWave(outside);
  RunTextRows({
      {"AudioPlayer p = new AudioPlayer(); return p.open(\"" + outside + "\");", "false"},
      {"AudioPlayer p = new AudioPlayer(); return p.open(\"" + Saved("none.wav") + "\");", "false"},
      {"AudioPlayer p = new AudioPlayer(); return p.open(null);", "false"},
      {"AudioPlayer p = new AudioPlayer(); return p.create(null);", "false"},
  });
}

// A player made from a RandomAccessFile reads it as it plays: the file stays open while the
// player lives, even once the script has let go of it.
TEST_F(AudioPlayers, CreateKeepsTheFileOpen) {
  ASSERT_EQ(Run("RandomAccessFile f = new RandomAccessFile(\"" + Saved("tone.wav") + "\", \"r\"); "
                "AudioPlayer p = new AudioPlayer(); boolean made = p.create(f, AudioPlayer.modeOpenDynamicRead); "
                "AudioPlayer c = p.clonePlayer(); long cloned = c.getTotalLength(); c = null; "
                "f = null; return \"\" + made + cloned + p.play();"),
            "true4000true");
  // The first output is the player's own; the clone's went with it.
  FakeSoundOutput *output = FakeSoundOutput::At(0);
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(output->WaitForEvents());
  const std::vector<uint8_t> played = output->Played();
  const audio_test::Bytes pcm = audio_test::PcmBytes(audio_test::MakeSignal(4000, 2));
  ASSERT_FALSE(played.empty());
  ASSERT_LE(played.size(), pcm.size());
  EXPECT_TRUE(std::equal(played.begin(), played.end(), pcm.begin())) << "the file's samples played";
}

// The script's "close" of a file a player was made from ends the script's use of it only: the
// player keeps the file and goes on reading its samples (the engine file was deleted under the
// reading decoder before).
TEST_F(AudioPlayers, AFileClosedUnderThePlayerIsStillRead) {
  ASSERT_EQ(Run("RandomAccessFile f = new RandomAccessFile(\"" + Saved("tone.wav") + "\", \"r\"); "
                "AudioPlayer p = new AudioPlayer(); boolean made = p.create(f, AudioPlayer.modeOpenDynamicRead); "
                "f.close(); return \"\" + made + p.play();"),
            "truetrue");
  FakeSoundOutput *output = FakeSoundOutput::At(0);
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(output->WaitForEvents());
  const std::vector<uint8_t> played = output->Played();
  const audio_test::Bytes pcm = audio_test::PcmBytes(audio_test::MakeSignal(4000, 2));
  ASSERT_FALSE(played.empty());
  ASSERT_LE(played.size(), pcm.size());
  EXPECT_TRUE(std::equal(played.begin(), played.end(), pcm.begin())) << "the file's samples played";
  EXPECT_EQ(Run("return 1;"), "1");
}

// The decoding player behind an audio player is the engine's audio source: a script reads its
// decoded samples through an AudioInputStream value.
TEST_F(AudioPlayers, TheDecodingPlayerIsAnAudioSource) {
  MovenaGL::MGLAudioDecodingPlayer decoding;
  SSystem::SString path;
  path.AssignUTF8(Saved("tone.wav").c_str());
  ASSERT_EQ(decoding.Open(path.GetWideCharArray(), MovenaGL::MGLAudioPlayerInterface::modeOpenStatic, nullptr), 0);
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  ctx->ReleaseObject(machine_->DefineMember(
      ctx, L"decoded", Calmeth::NewWrappedResult(ctx, L"AudioInputStream", static_cast<MovenaGL::MGLAudioInputStream *>(&decoding), false)));
  EXPECT_EQ(Run("SoundPlayer.Format f = new SoundPlayer.Format(); decoded.getAudioFormat(f); "
                "ArrayBuffer b = new ArrayBuffer(14); Uint8Pointer p = new Uint8Pointer(b); decoded.seekAudio(10); "
                "int n = decoded.readAudio(p, 5); String bytes = \"\"; for (int i = 0; i < 12; i++) bytes = bytes + p[i] + \",\"; "
                "return \"\" + f.frequency + \" \" + f.channels + \" \" + decoded.getAudioLength() + \" \" + n + \" \" + bytes;"),
            [] {
              const audio_test::Bytes pcm = audio_test::PcmBytes(audio_test::MakeSignal(4000, 2));
              std::string bytes;
              for (int i = 0; i < 12; ++i) bytes += std::to_string(pcm[40 + i]) + ",";
              return "8000 2 4000 3 " + bytes;
            }());
  EndMachine();
}

}  // namespace
}  // namespace CalmethBindingsTest
