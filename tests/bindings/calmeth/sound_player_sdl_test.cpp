// SoundPlayer values over the SDL platform output on the host audio driver: the formats and
// gains the output refuses or clamps, as a script meets them, and a player whose last script
// reference goes inside its own stream event.
#include <SDL3/SDL.h>

#include <chrono>
#include <string>
#include <thread>

#include "bindings_fixture.h"
#include "common/movenagl/audio/mgl_sound_player.h"
#include "platform/sdl/audio/mgl_sdl_sound_player.h"
#include "sdl3/drivers/pdsdl.h"

namespace CalmethBindingsTest {
namespace {

class SdlSoundPlayers : public ProgramTest {
 protected:
  SdlSoundPlayers() {
    PDSDL_SetAudioSampleRate(48000);
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "pondrel");
    EXPECT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(&MovenaGL::MGLSDLSoundPlayer::Create, nullptr);
  }
  ~SdlSoundPlayers() override {
    EndMachine();
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
  }
  // A program that opens s with the format's members first.
  std::string Opened(int format, int frequency, int channels, int bits, const std::string &body) {
    return "SoundPlayer.Format f = new SoundPlayer.Format(); f.format = " + std::to_string(format) +
           "; f.frequency = " + std::to_string(frequency) + "; f.channels = " + std::to_string(channels) +
           "; f.bitsPerSample = " + std::to_string(bits) + "; SoundPlayer s = new SoundPlayer(); " + body;
  }
};

TEST_F(SdlSoundPlayers, RefusedFormatsAndClampedGains) {
  const struct {
    int format, channels, bits;
    std::string body, expected;
  } rows[] = {
      {0, 2, 16, "return s.open(f);", "true"},
      {0, 3, 16, "return s.open(f);", "false"},
      {0, 2, 24, "return s.open(f);", "false"},
      {1, 2, 16, "return s.open(f);", "false"},
      {1, 1, 32, "return s.open(f);", "true"},
      {0, 2, 16,
       "s.open(f); float[] v = new float[2]; v[0] = 2.0; v[1] = 0.25; s.setVolume(v, 2); float[] w = new float[3]; "
       "s.getVolume(w, 3); return \"\" + w[0] + \" \" + w[1] + \" \" + w[2];",
       "1. 0.25 1."},
      {0, 2, 16,
       "s.open(f); ArrayBuffer b = new ArrayBuffer(400); Uint8Pointer p = new Uint8Pointer(b); s.writeStatic(p, 400); "
       "return \"\" + s.seekPosition(2) + s.seekPosition(396) + s.seekPosition(400) + s.write(p, 4) + s.play(2);",
       "falsetruefalse0false"},
      {0, 2, 16,
       "s.open(f); s.prepareStream(); ArrayBuffer b = new ArrayBuffer(8); Uint8Pointer p = new Uint8Pointer(b); "
       "return \"\" + s.write(p, 8) + s.play(1) + s.pause() + s.isPaused();",
       "8falsefalsefalse"},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(Run(Opened(row.format, 8000, row.channels, row.bits, row.body)), row.expected) << row.body;
  }
}

// The handler drops the only reference to its player: the output goes from inside its own
// event and the feeder frees it when the event returns; nothing is read after it is freed.
TEST_F(SdlSoundPlayers, PlayerReleasedDuringItsStreamEvent) {
  ASSERT_EQ(Run("class Holder { SoundPlayer s = null; }\n"
                "Holder box = new Holder();\n"
                "class Dropper extends SoundPlayer.Listener {\n"
                "  function onStream(SoundPlayer player) { box.s = null; player.write(null, 0); }\n"
                "}\n" +
                Opened(0, 8000, 2, 16,
                       "box.s = s; s.open(f); s.setListener(new Dropper()); s.prepareStream(); boolean played = s.play(); "
                       "s = null; return played;")),
            "true");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (MovenaGL::MGLSDLSoundPlayer::LiveOutputsForTesting() != 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the output was never let go";
    std::this_thread::yield();
  }
  EXPECT_EQ(Run("return 1;"), "1");
}

// A stream whose handler finds no more data stops and closes its own output from the feeder
// thread: nothing waits on itself, and the output opens again afterwards. The handler marks its
// end under the box's monitor; setting no listener then waits for the event to have returned.
TEST_F(SdlSoundPlayers, AHandlerStopsAndClosesItsOwnOutput) {
  EXPECT_EQ(Run("class Box { boolean done = false; }\n"
                "Box box = new Box();\n"
                "class Ender extends SoundPlayer.Listener {\n"
                "  function onStream(SoundPlayer player) {\n"
                "    player.stop(); player.close();\n"
                "    synchronized (box) { box.done = true; box.notifyAll(); }\n"
                "  }\n"
                "}\n" +
                Opened(0, 8000, 2, 16,
                       "s.open(f); s.setListener(new Ender()); s.prepareStream(); boolean played = s.play(); "
                       "boolean done = false; "
                       "synchronized (box) { for (int k = 0; !box.done && k < 100; k++) box.wait(200); done = box.done; } "
                       "s.setListener(null); return \"\" + played + done + s.isPlaying() + s.open(f);")),
            "truetruefalsetrue");
}

// The machine ends while its stream plays and the handler keeps feeding it: the output goes
// with the player value before the machine does, and no event runs on a machine that is gone.
TEST_F(SdlSoundPlayers, TheMachineEndsWhileItsStreamPlays) {
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(Run("class Feeder extends SoundPlayer.Listener {\n"
                  "  ArrayBuffer b = new ArrayBuffer(1600);\n"
                  "  function onStream(SoundPlayer player) { player.write(new Uint8Pointer(b), 1600); }\n"
                  "}\n" +
                  Opened(0, 8000, 2, 16,
                         "s.open(f); s.setListener(new Feeder()); s.prepareStream(); return s.play();")),
              "true")
        << round;
  }
  EndMachine();
}

}  // namespace
}  // namespace CalmethBindingsTest
