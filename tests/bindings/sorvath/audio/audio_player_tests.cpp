// RuxalTez4.AudioPlayer and RuxalTez4.AudioInputStream from whole programs: effective volumes
// through the lines, masks, fades driven by the service pass (the service thread's clock is
// held still), a test-made PCM file read back as samples, and the checks on counts and sizes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "sdl3/internal/sdl_clock.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/file/file_confinement.h"
#include "tests/bindings/sorvath/collision/attempts.h"
#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/scene3d/items/sound_test_support.h"

namespace sorvath_audio_test {
namespace {

using sorvath_collision_test::Attempt;
using sorvath_collision_test::Attempts;
using sorvath_image_test::RunWithPackage;

// One ledger serves all the players that ProbeAudio.noted() makes. It stands outside the fixture
// so that it outlives players owned by a script, and SetUp empties it so that volumes.front()
// belongs to the running test.
sound_test::Ledger g_ledger;

// A handle over an inner player that notes the gains it is given.
void MakeNoted(Sorvath::LContext &context) {
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.AudioPlayer", sound_test::MakeSound(&g_ledger));
}
// An inner player for the thread case: it only counts the gains it is given, from any thread.
class CountingInner : public sound_test::NotingPlayer {
 public:
  // Base classes are constructed before members, so ledger_ does not exist yet when its address is
  // passed on. NotingPlayer may keep the pointer here but must not write through it in its
  // constructor.
  CountingInner() : NotingPlayer(&ledger_) {}
  // Leaves the ledger alone and only bumps an atomic, because gains may arrive from the service
  // thread and the script threads at once.
  MovenaGL::MGLError SetVolume(const float *, uint32_t) override {
    sets.fetch_add(1);
    return 0;
  }
  // Static, so the test can read the total after the script and its players are gone. Nothing
  // resets it, so it counts over the whole process.
  static inline std::atomic<int> sets{0};

 private:
  sound_test::Ledger ledger_;
};
// Puts the counting player inside a real MGLAudioPlayer, so line volumes, own volumes and fades
// are worked out by the handle and only the resulting gains reach CountingInner.
void MakeCounted(Sorvath::LContext &context) {
  auto *handle = new MovenaGL::MGLAudioPlayer;
  handle->SetInnerPlayer(new CountingInner(), true);
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.AudioPlayer", handle);
}
// One service pass of the given milliseconds.
void ServicePass(Sorvath::LContext &context) {
  Sorvath::LArgumentReader reader(context);
  // Runs the pass on the calling script thread, so a fade has already moved when ProbeAudio.pass()
  // returns and the script can read the volume without waiting.
  MovenaGL::MGLAudioPlayer::ServicePass(static_cast<uint32_t>(reader.NextInteger()));
}
// The names are the script class and method joined by an underscore, and must match the native
// declarations in kProbes. Registration takes the entries by reference, hence an array of static
// lifetime.
Sorvath::LNativeFuncEntry probeNatives[] = {
    {U"ProbeAudio_noted", &MakeNoted, nullptr},
    {U"ProbeAudio_pass", &ServicePass, nullptr},
    {U"ProbeAudio_counted", &MakeCounted, nullptr},
};
// Runs during static initialization, before any test starts a program. It must stay below
// probeNatives, since objects in one source file are initialized in the order they are written.
const bool probesRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : probeNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

const char kProbes[] =
    "class ProbeAudio { public static native RuxalTez4.AudioPlayer noted(); public static native void pass(long ms);"
    "  public static native RuxalTez4.AudioPlayer counted(); }"
    "float* gains(double a) { float* v = new float[1]; v[0] = (float) a; return v; }";

// The service thread's clock stands still: only the test's passes move fades.
Uint64 StillNow() { return 0; }
// Ignores the requested time but really sleeps for 1 ms: with a clock that never advances, a
// waiting loop would otherwise spin at full speed.
void ShortDelay(Uint64) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
const sdl3::ClockSource kStillClock = {StillNow, ShortDelay};

// Sets up process-wide state around each test: the clock source, line volumes, decoders and file
// confinement. A test that changes more global state has to restore it here too, or later tests
// inherit it.
class SorvathAudio : public ::testing::Test {
 protected:
  std::filesystem::path root;
  void SetUp() override {
    sdl3::SetClockSourceForTesting(&kStillClock);
    // The engine's start makes the audio lock; without it the service thread and the scripts
    // would reach the playing list unguarded.
    MovenaGL::CreateAudioLock();
    g_ledger = {};
    for (uint32_t line = 0; line < MovenaGL::MGLAudioPlayer::lineCount; ++line) {
      MovenaGL::MGLAudioPlayer::SetLineVolume(line, 1.0f);
    }
    MovenaGL::MGLAudioDecoderInterface::RegisterStandardDecoders();
    // The process id keeps test processes running side by side out of each other's directory; the
    // removal below clears what an earlier process with the same id left.
    root = std::filesystem::temp_directory_path() / ("sorvath_audio_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // Only the test's own directory is opened to scripts. The refused opens of ../x.wav and
    // /etc/hostname rely on this, and WriteWave must therefore write below root.
    SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(root.string())});
  }
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root);
    MovenaGL::MGLAudioDecoderInterface::ReleaseStandardDecoders();
    sdl3::SetClockSourceForTesting(nullptr);
  }
  // A 16-bit stereo WAV of `frames` frames: left = frame index, right = -frame index.
  std::string WriteWave(const std::string &name, uint32_t frames) const {
    std::vector<int16_t> samples;
    for (uint32_t i = 0; i < frames; ++i) {
      samples.push_back(static_cast<int16_t>(i));
      // The index is made signed before it is negated, since negating a uint32_t wraps instead of
      // going below zero. Samples stay exact up to index 32767, the largest int16_t.
      samples.push_back(static_cast<int16_t>(-static_cast<int32_t>(i)));
    }
    // Two bytes per sample: 1000 frames give 2000 samples and 4000 bytes.
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(root / name, std::ios::binary);
    // Writes the number in the host's byte order, which matches the little-endian WAV format only
    // on a little-endian host.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    // Format 1 is plain PCM, followed by 2 channels, the sample rate, the bytes per second (22050
    // * 4 = 88200), the bytes per frame (4) and the bits per sample (16).
    u16(1);
    u16(2);
    u32(22050);
    u32(22050 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char *>(samples.data()), dataBytes);
    // The stream is destroyed as the function returns, which flushes and closes the file before
    // the caller can open the path.
    return (root / name).string();
  }
};

TEST_F(SorvathAudio, EffectiveVolumesMultiplyTheSelectedLines) {
  const auto ran = RunWithPackage(
      std::string(kProbes) +
      "RuxalTez4.AudioPlayer.setLineVolume(0, 0.5); RuxalTez4.AudioPlayer p = ProbeAudio.noted();"
      "Console.print(\"\" + p.getVolumeLineMask() + RuxalTez4.AudioPlayer.getLineVolume(0) + RuxalTez4.AudioPlayer.getLineVolume(-1)"
      "  + RuxalTez4.AudioPlayer.getLineVolume(32) + \" \");"
      "RuxalTez4.AudioPlayer.setLineVolume(40, 0.1); p.setVolume(gains(0.8), 1);"
      "p.setVolumeLineMask(0); Console.print(\"\" + p.getVolumeLineMask() + \" \"); p.setVolumeLine(37);"
      "Console.print(\"\" + p.getVolumeLineMask() + \" \"); p.resetVolumeLine(1); p.resetVolumeLine(5);"
      "Console.print(\"\" + p.getVolumeLineMask() + \" \"); p.setVolumeLineMask(0x100); p.clearAllVolumeLines();"
      "Console.print(\"\" + p.getVolumeLineMask());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "30.51.1. 3 35 3 3");
  ASSERT_FALSE(g_ledger.volumes.empty());
  // One own volume 0.8, line 0 at 0.5: the outputs are 0.4 and 0.5.
  const std::vector<float> &first = g_ledger.volumes.front();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_FLOAT_EQ(first[0], 0.4f);
  EXPECT_FLOAT_EQ(first[1], 0.5f);
}

// Each fade lasts 300 ms, so a pass of 150 ms takes 1.0 halfway to 0.0 and prints 0.5. Cancelling
// keeps that value through a further pass, flushing jumps to the target 0.0, and stopping the
// player ends its fade.
TEST_F(SorvathAudio, FadesMoveOnlyWithTheServicePass) {
  const auto ran = RunWithPackage(
      std::string(kProbes) +
      "float* v = new float[1];"
      "RuxalTez4.AudioPlayer a = ProbeAudio.noted(); a.play(0); a.beginFadeVolume(gains(0.0), 1, 300);"
      "ProbeAudio.pass(150); a.getVolume(v, 1); Console.print(\"\" + a.isVolumeFading() + v[0] + \" \");"
      "a.cancelFadeVolume(); ProbeAudio.pass(150); a.getVolume(v, 1); Console.print(\"\" + a.isVolumeFading() + v[0] + \" \");"
      "RuxalTez4.AudioPlayer b = ProbeAudio.noted(); b.play(0); b.beginFadeVolume(gains(0.0), 1, 300); ProbeAudio.pass(150);"
      "b.flushFadeVolume(); b.getVolume(v, 1); Console.print(\"\" + b.isVolumeFading() + v[0] + \" \");"
      "RuxalTez4.AudioPlayer c = ProbeAudio.noted(); c.play(0); c.beginFadeVolume(gains(0.2), 1, 300); c.stop();"
      "Console.print(\"\" + c.isVolumeFading());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "10.5 00.5 00. 0");
}

// The huge count is 2^62 + 1 floats, whose byte size wraps in 64 bits to 4 and would seem to fit
// the array of 16 bytes. A check that multiplies first would let it through. A count of zero is
// valid.
TEST_F(SorvathAudio, CountsAndSizesAreCheckedBeforeMemoryIsTouched) {
  const Attempt attempts[] = {
      {"negative", "p.setVolume(new float[4], -1);"},
      {"short", "p.getVolume(new float[1], 2);"},
      {"huge", "p.beginFadeVolume(new float[4], 0x4000000000000001, 10);"},
      {"fade", "p.beginFadeVolume(null, 1, 10);"},
      {"stream", "p.releaseAudioStream(null);"},
      {"file", "p.create(null, 0);"},
      {"mask", "RuxalTez4.AudioPlayer q = (RuxalTez4.AudioPlayer)(Object) new RuxalTez4.Image(); q.getVolumeLineMask();"},
      {"zero", "p.setVolume(new float[1], 0);"},
  };
  const auto ran = RunWithPackage(std::string(kProbes) + "RuxalTez4.AudioPlayer p = new RuxalTez4.AudioPlayer();" +
                                  Attempts(attempts) +
                                  "Console.print(\"\" + p.open(\"../x.wav\") + p.open(\"/etc/hostname\") + (p.getAudioStream() == null)"
                                  "  + p.getSampleFrequency() + (p.clonePlayer() != null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "negative:NullPointerException short:NullPointerException huge:NullPointerException fade:NullPointerException "
            "stream:NullPointerException file:NullPointerException mask:NullPointerException zero:ok 00101");
}

// A frame is 4 bytes, so 3999 bytes are one short for 1000 frames. The overflow case asks for 2^61
// + 250 frames, or 2^63 + 1000 bytes, beyond a signed 64-bit size. Refused reads do not move the
// position: the next one still delivers all 1000 frames from the first. At the end a read gives 0
// until seekAudio(0), and the stream raises once its player is gone.
TEST_F(SorvathAudio, ReadAudioGivesThePcmOfTheFile) {
  const std::string wave = WriteWave("tone.wav", 1000);
  const Attempt attempts[] = {
      {"short", "s.readAudio(new uint8[3999], 1000);"},
      {"overflow", "s.readAudio(new uint8[1000], 0x2000000000000000 + 250);"},
      {"negative", "s.readAudio(new uint8[1000], -1);"},
  };
  const auto ran = RunWithPackage(
      std::string(kProbes) + "RuxalTez4.AudioPlayer p = new RuxalTez4.AudioPlayer();"
      "Console.print(\"\" + p.open(\"" + wave + "\", RuxalTez4.AudioPlayer.modeOpenStatic) + p.getSampleFrequency() + \" \");"
      "RuxalTez4.AudioInputStream s = p.getAudioStream(); uint* f = (uint*) s.getAudioFormat();"
      "Console.print(\"\" + f[0] + \",\" + f[1] + \",\" + f[2] + \",\" + f[3] + \" \" + s.getAudioLength() + \" \");" +
      Attempts(attempts) +
      "int16* pcm = new int16[2000]; Console.print(\"\" + s.readAudio(pcm, 1000) + \" \" + pcm[2 * 7] + \",\" + pcm[2 * 7 + 1]"
      "  + \",\" + pcm[2 * 999] + \" \" + s.readAudio(pcm, 10) + s.seekAudio(0) + s.readAudio(pcm, 3) + pcm[4]"
      "  + \" \" + s.readAudio(new uint8[1], 0) + \" \");"
      "RuxalTez4.MediaOptionalInfo info = s.getAudioOptinalInfo();"
      "Console.print(\"\" + info.flags + info.loopStart + \"[\" + info.title + \"]\");"
      "p = null; try { s.getAudioLength(); } catch (Exception e) { Console.print(\" \" + e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "122050 0,22050,2,16 1000 short:NullPointerException overflow:NullPointerException negative:NullPointerException "
            "1000 7,-7,999 0132 0 00[] NullPointerException");
}

// Two script threads set line volumes while players play and a fade runs on the service
// pass of a third thread: every refresh walks the playing list under the audio lock.
TEST_F(SorvathAudio, LineVolumesFromTwoScriptThreadsWhilePlayersPlay) {
  std::atomic<bool> done{false};
  std::thread service([&] {
    while (!done.load()) MovenaGL::MGLAudioPlayer::ServicePass(1);
  });
  const auto ran = RunWithPackage(
      std::string(kProbes) +
      "RuxalTez4.AudioPlayer a = ProbeAudio.counted(), b = ProbeAudio.counted(); a.play(0); b.play(0);"
      "a.beginFadeVolume(gains(0.0), 1, 100000);"
      "Thread<long> t = Thread<long> [] { for (long i = 0; i < 300; i++) { RuxalTez4.AudioPlayer.setLineVolume(4, 0.5); } return 1; };"
      "Thread<long> u = Thread<long> [] { for (long i = 0; i < 300; i++) { RuxalTez4.AudioPlayer.setLineVolume(0, 0.25); } return 2; };"
      "for (long i = 0; i < 300; i++) { b.setVolume(gains(0.5), 1); }"
      "t.join(); u.join(); a.stop(); b.stop();"
      "Console.print(\"\" + (t.getReturned() + u.getReturned()) + RuxalTez4.AudioPlayer.getLineVolume(0));");
  // The flag has to be set before the join, or the service loop never ends. Both come before the
  // checks, so a failing check cannot leave the thread running.
  done = true;
  service.join();
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "30.25");
  // A lower bound, as the total depends on timing: the 300 calls of b.setVolume alone account for
  // it, and line changes and fade steps add more.
  EXPECT_GE(CountingInner::sets.load(), 300);
}

}  // namespace
}  // namespace sorvath_audio_test
