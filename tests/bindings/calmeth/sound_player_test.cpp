// SoundPlayer values over the fake platform output: formats and their conversions, static
// sounds and counts checked against the bytes a pointer reaches, and streamed output fed by
// script listeners on the output's own feeder thread.
#include <string>
#include <vector>

#include "bindings/calmeth/media/cm_sound_player_class.h"
#include "bindings_fixture.h"
#include "calmeth/values/native/cm_native_object.h"
#include "fake_sound_output.h"

namespace CalmethBindingsTest {
namespace {

// A Format of 8000 Hz, 16-bit stereo named f, and an opened SoundPlayer named s.
const std::string kOpened =
    "SoundPlayer.Format f = new SoundPlayer.Format(); f.frequency = 8000; f.channels = 2; f.bitsPerSample = 16; "
    "SoundPlayer s = new SoundPlayer(); boolean opened = s.open(f); ";
// Eight bytes 1..8 behind the pointer p.
const std::string kBytes =
    "ArrayBuffer b = new ArrayBuffer(8); Uint8Pointer p = new Uint8Pointer(b); "
    "for (int i = 0; i < 8; i++) p[i] = i + 1; ";

class SoundPlayers : public ProgramTest {
 protected:
  struct TextRow {
    std::string source, expected;
  };
  void RunTextRows(const std::vector<TextRow> &rows) {
    for (const TextRow &row : rows) EXPECT_EQ(Run(row.source), row.expected) << row.source;
  }
  FakeSoundPlatform platform_;
};

TEST_F(SoundPlayers, FormatConversions) {
  const Row rows[] = {
      {"SoundPlayer.Format f = new SoundPlayer.Format(); return \"\" + f.format + f.frequency + f.channels + "
       "f.bitsPerSample + SoundPlayer.formatSoundLinearPCM;",
       "00000"},
      {"SoundPlayer.Format f = new SoundPlayer.Format(); f.channels = 2; f.bitsPerSample = 16; f.frequency = 44100; "
       "return \"\" + f.samplesToBytes(44100) + \" \" + f.bytesToSamples(176400) + \" \" + f.milliSecToSamples(1000) + "
       "\" \" + f.samplesToMilliSec(22050);",
       "176400 44100 44100 500"},
      {"SoundPlayer.Format f = new SoundPlayer.Format(); f.channels = 2; return \"\" + f.bytesToSamples(100) + "
       "f.samplesToMilliSec(100);",
       "00"},
      {"SoundPlayer.Format f = new SoundPlayer.Format(); f.channels = 2; f.bitsPerSample = 8; "
       "return f.samplesToBytes(-1);",
       "-2"},
      {"SoundPlayer.Format f = new SoundPlayer.Format(); f.channels = 1; f.bitsPerSample = 16; "
       "return f.bytesToSamples(-3);",
       "-1"},
      // Members a script sets to anything divide without trapping.
      {"SoundPlayer.Format f = new SoundPlayer.Format(); f.channels = 1; f.bitsPerSample = -1; f.frequency = -1; "
       "return \"\" + f.bytesToSamples(-1152921504606846976) + \" \" + f.samplesToMilliSec(1);",
       "-9223372036854775808 -1000"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(SoundPlayers, NeverOpenedAndNoPlatform) {
  RunTextRows({
      {"SoundPlayer s = new SoundPlayer(); return s.close();", "true"},
      {"SoundPlayer s = new SoundPlayer(); return \"\" + s.play() + s.isPlaying() + s.getPlayingPosition();",
       "falsefalse0"},
      {"SoundPlayer s = new SoundPlayer(); float[] v = new float[2]; v[0] = 7; "
       "return \"\" + s.getVolume(v, 2) + s.setVolume(v, 2) + v[0];",
       "falsefalse7"},
      {kBytes + "SoundPlayer s = new SoundPlayer(); return \"\" + s.write(p, 4) + s.writeStatic(p, 4);", "0false"},
      {"SoundPlayer s = new SoundPlayer(); return s.open(null);", "false"},
  });
  MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
  EXPECT_EQ(Run(kOpened + "return opened;"), "false");
}

TEST_F(SoundPlayers, OpenReadsTheFormatMembers) {
  ASSERT_EQ(Run(kOpened + "return opened;"), "true");
  FakeSoundOutput *output = FakeSoundOutput::Last();
  ASSERT_NE(output, nullptr);
  const MovenaGL::MGLSoundFormat format = output->Format();
  EXPECT_EQ(format.format, 0u);
  EXPECT_EQ(format.frequency, 8000u);
  EXPECT_EQ(format.channels, 2u);
  EXPECT_EQ(format.bitsPerSample, 16u);
}

TEST_F(SoundPlayers, StaticSoundsStayInsideTheBuffer) {
  struct {
    const char *write;
    const char *result;
    std::vector<uint8_t> kept;
  } rows[] = {
      {"s.writeStatic(p, 8)", "true", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"s.writeStatic(new Uint8Pointer(b, 4), 4)", "true", {5, 6, 7, 8}},
      // One byte past what the pointer reaches, or a negative count: refused, nothing copied.
      {"s.writeStatic(p, 9)", "false", {}},
      {"s.writeStatic(new Uint8Pointer(b, 4), 5)", "false", {}},
      {"s.writeStatic(p, -1)", "false", {}},
      {"s.writeStatic(null, 4)", "false", {}},
      {"s.writeStatic(p, 0)", "true", {}},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(Run(kOpened + kBytes + "return " + row.write + ";"), row.result) << row.write;
    FakeSoundOutput *output = FakeSoundOutput::Last();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->Static(), row.kept) << row.write;
  }
  // Streamed writes are held to the same bytes.
  EXPECT_EQ(Run(kOpened + kBytes + "s.prepareStream(); return \"\" + s.write(p, 9) + \" \" + s.write(p, -4) + \" \" + "
                "s.write(new Uint8Pointer(b, 6), 2);"),
            "0 0 2");
  EXPECT_EQ(FakeSoundOutput::Last()->Played(), std::vector<uint8_t>({7, 8}));
}

TEST_F(SoundPlayers, VolumesGoThroughTheOutput) {
  RunTextRows({
      {kOpened + "float[] v = new float[1]; v[0] = 0.5; s.setVolume(v, 1); float[] w = new float[3]; "
                 "boolean got = s.getVolume(w, 3); return \"\" + got + \" \" + w[0] + \" \" + w[1] + \" \" + w[2];",
       "true 0.5 0.5 1."},
      {kOpened + "float[] v = new float[2]; v[0] = 3; return \"\" + s.getVolume(v, 0) + v[0];", "false3"},
      {kOpened + "return s.getVolume(null, 2);", "false"},
      // A count no output has is refused before anything is allocated for it.
      {kOpened + "float[] v = new float[2]; return \"\" + s.setVolume(v, 2000000000) + s.getVolume(v, -1);",
       "falsefalse"},
  });
}

// Streamed output: the handler runs on the output's feeder thread and what it writes plays; an
// exception in it ends only that event.
const char kStreamingListener[] =
    "class Feeder extends SoundPlayer.Listener {\n"
    "  int n = 0;\n"
    "  function onStream(SoundPlayer player) {\n"
    "    n = n + 1;\n"
    "    if (n == 2) throw new Exception(\"no data this time\");\n"
    "    ArrayBuffer b = new ArrayBuffer(4); Uint8Pointer q = new Uint8Pointer(b);\n"
    "    for (int i = 0; i < 4; i++) q[i] = n * 16 + i;\n"
    "    player.write(q, 4);\n"
    "    player = null;\n"
    "  }\n"
    "}\n";

TEST_F(SoundPlayers, ListenersFeedAStreamFromTheFeederThread) {
  ASSERT_EQ(Run(std::string(kStreamingListener) + kOpened +
                "Feeder l = new Feeder(); s.setListener(l); return \"\" + s.prepareStream() + s.play(1) + s.play();"),
            "truefalsetrue");
  FakeSoundOutput *output = FakeSoundOutput::Last();
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(output->WaitForEvents());
  EXPECT_EQ(output->Events(), 3);
  // Events 1 and 3 wrote; event 2 threw and its exception went with its context.
  EXPECT_EQ(output->Played(), std::vector<uint8_t>({16, 17, 18, 19, 48, 49, 50, 51}));
  EXPECT_EQ(output->WritesOffFeeder(), 0);
  // The values handed to the handler borrowed the output: it still plays.
  EXPECT_TRUE(output->IsPlaying());
  EXPECT_EQ(Run("return 1;"), "1");
}

// A handler a listener class inherits answers its events as its own does.
TEST_F(SoundPlayers, AnInheritedHandlerFeedsTheStream) {
  ASSERT_EQ(Run("class Base extends SoundPlayer.Listener {\n"
                "  function onStream(SoundPlayer player) {\n"
                "    ArrayBuffer b = new ArrayBuffer(1); Uint8Pointer q = new Uint8Pointer(b); q[0] = 9;\n"
                "    player.write(q, 1);\n"
                "  }\n"
                "}\n"
                "class Derived extends Base { }\n" +
                kOpened + "s.setListener(new Derived()); s.prepareStream(); return s.play();"),
            "true");
  FakeSoundOutput *output = FakeSoundOutput::Last();
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(output->WaitForEvents());
  EXPECT_EQ(output->Played(), std::vector<uint8_t>({9, 9, 9}));
}

TEST_F(SoundPlayers, AListenerWithoutHandlerOrAfterNullGivesNothing) {
  ASSERT_EQ(Run("class Quiet extends SoundPlayer.Listener { }\n" + kOpened +
                "s.setListener(new Quiet()); s.prepareStream(); return s.play();"),
            "true");
  FakeSoundOutput *output = FakeSoundOutput::Last();
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(output->WaitForEvents());
  EXPECT_TRUE(output->Played().empty());
}

// The value a handler gets borrows the output and ends with the event: it cannot hold a new
// listener for the output, so it sets none, and the output goes on with the one it has.
TEST_F(SoundPlayers, AHandlerCannotHandTheOutputAListenerItWouldNotKeep) {
  ASSERT_EQ(Run("class Quiet extends SoundPlayer.Listener { }\n"
                "class Swapper extends SoundPlayer.Listener {\n"
                "  int n = 0;\n"
                "  function onStream(SoundPlayer player) {\n"
                "    n = n + 1;\n"
                "    if (n == 1) player.setListener(new Quiet());\n"
                "    ArrayBuffer b = new ArrayBuffer(1); Uint8Pointer q = new Uint8Pointer(b); q[0] = n;\n"
                "    player.write(q, 1);\n"
                "  }\n"
                "}\n" +
                kOpened + "s.setListener(new Swapper()); s.prepareStream(); return s.play();"),
            "true");
  FakeSoundOutput *output = FakeSoundOutput::Last();
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(output->WaitForEvents());
  EXPECT_EQ(output->Played(), std::vector<uint8_t>({1, 2, 3}));
}

// The listener is held by the player value while the engine keeps a plain pointer to it;
// setting it again holds it once, and null lets it go.
TEST_F(SoundPlayers, SetListenerHoldsOneListener) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  Calmeth::CMObject *made = ctx->NewObjectByClassName(L"SoundPlayer");
  ASSERT_NE(made, nullptr);
  auto *player = BSLCast<Calmeth::CMNativeObject>(made->Dereference());
  ASSERT_NE(player, nullptr);
  Calmeth::CMObject *listener = ctx->NewObject(ctx->FindClass(L"SoundPlayer.Listener"));
  ASSERT_NE(listener, nullptr);
  auto *engineListener = BSLCast<Calmeth::CMSoundPlayerClass::Listener>(listener->Dereference());
  ASSERT_NE(engineListener, nullptr);
  Calmeth::CMObject *arguments[1] = {listener};
  for (int i = 0; i < 2; ++i) {
    ctx->ReleaseObject(ctx->CallMethodOnValue(made, L"setListener", arguments, 1));
    EXPECT_EQ(player->GetHeldCount(), 1u);
  }
  auto *handle = BSLCast<MovenaGL::MGLSoundPlayer>(player->GetNativeObject());
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->SetListener(engineListener), engineListener) << "the engine was given the listener";
  Calmeth::CMObject *none[1] = {nullptr};
  ctx->ReleaseObject(ctx->CallMethodOnValue(made, L"setListener", none, 1));
  EXPECT_EQ(player->GetHeldCount(), 0u);
  EXPECT_EQ(handle->SetListener(nullptr), nullptr) << "null reached the engine";
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  ctx->ReleaseObject(listener);
  ctx->ReleaseObject(made);
}

TEST_F(SoundPlayers, WrongThisIsAScriptException) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  auto *empty = new Calmeth::CMNativeObject(ctx->FindClass(L"SoundPlayer"), nullptr);
  ctx->ReleaseObject(ctx->CallMethodOnValue(empty, L"play", nullptr, 0));
  Calmeth::CMObject *pending = ctx->GetPendingException();
  ASSERT_NE(pending, nullptr);
  SSystem::SString message;
  pending->ToText(message);
  EXPECT_NE(Utf8(message).find("this が SoundPlayer ではありません"), std::string::npos) << Utf8(message);
  ctx->ClearPendingException();
  ctx->ReleaseObject(empty);
}

}  // namespace
}  // namespace CalmethBindingsTest
