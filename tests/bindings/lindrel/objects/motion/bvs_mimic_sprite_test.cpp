// The script MimicSprite's methods: sizes and values checked, the player needed where it is,
// loading through a device, timelines, physics settings and the runtime steps they send.
#include <cmath>
#include <limits>

#include "mimic_sprite_fixture.h"
#include "motion/runtime/kestrin_motion.h"

namespace {

using motionrig::MimicSpriteTest;

// Drives the script MimicSprite by its methods and compares their results with the sprite's
// fields, the live players and what a renderer is given to draw. Bad arguments come back as a
// failure text or code, while a refusal by the motion runtime is an ordinary result such as 1 or
// -1. Most playing tests load a player through the fixture's bound device first, since the
// timeline and voice methods need one. The later tests attach a wave file, whose samples become
// levels that timer ticks send to a variable of the character.
class MimicSprite : public MimicSpriteTest {};

TEST_F(MimicSprite, ScreenSizesAndValuesAreChecked) {
  BVSMimicSprite sprite;
  struct Size {
    int64_t width, height;
    const char *failure;
  };
  // The sides and the area are both limited. 8192 x 4096 is 33,554,432 pixels and passes; 8192 x
  // 8192 has the same longest side but 67,108,864 pixels and is refused; 8193 x 1 is tiny in area
  // and fails on its side alone.
  const Size sizes[] = {{8192, 4096, ""}, {8192, 8192, "code 3"}, {0, 10, "code 3"}, {8193, 1, "code 3"},
                        {1, 1, ""},       {-1, 1, "code 3"}};
  for (const Size &s : sizes) {
    const auto outcome = Call(sprite, L"SetScreenSize", {Int(s.width), Int(s.height)});
    EXPECT_EQ(outcome.failure, s.failure) << s.width << "x" << s.height;
  }
  // The row 1 x 1 is followed by the refused -1 x 1, so a width of 1 also shows that a refused
  // size leaves the stored one alone.
  EXPECT_EQ(sprite.screenWidth, 1u) << "the last size that passed";
  const double inf = std::numeric_limits<double>::infinity();
  // 1e39 is finite as a double, but the largest 32-bit float is about 3.4e38, so narrowing it
  // would not give a finite scale.
  EXPECT_EQ(Call(sprite, L"SetScale", {Real(1e39)}).failure, "code 3") << "beyond a 32-bit float";
  EXPECT_EQ(Call(sprite, L"SetCoord", {Real(1), Real(2), Real(inf)}).failure, "code 3");
  EXPECT_EQ(Call(sprite, L"SetPhysWeight", {Real(std::nan(""))}).failure, "code 3");
  EXPECT_EQ(Call(sprite, L"SetScale", {Real(2.0)}).value, 0) << "kept without a player";
  EXPECT_EQ(sprite.scale, 2.0f);
  EXPECT_EQ(Call(sprite, L"SetScale", {}).failure, "関数の引数の数が一致しません。");
  ObjectList one;
  one.Add(&sprite);
  EXPECT_STREQ(sprite.InvokeMemberFunction(&records, 4109, one), "Invalid MimicSprite method index");
}

TEST_F(MimicSprite, TimelineMethodsNeedAPlayerBeforeTheirArguments) {
  BVSMimicSprite sprite;
  // The empty argument list is wrong as well. Getting the message about the player shows that the
  // player is looked for before the arguments are counted.
  EXPECT_EQ(Call(sprite, L"PlayTimeline", {}).failure, "MimicSprite has no loaded Player");
  EXPECT_EQ(Call(sprite, L"IsPlayingTimeline", {Text(L"idle")}).failure, "MimicSprite has no loaded Player");
  EXPECT_EQ(Call(sprite, L"PostTimeline", {Text(L"idle")}).failure, "MimicSprite has no loaded Player");
  EXPECT_EQ(Call(sprite, L"AttachVoiceSync", {Int(0)}).failure, "MimicSprite has no loaded Player");
  // These two work without a player: there is nothing to skip, and the default timeline's name is
  // just stored in the sprite.
  EXPECT_EQ(Call(sprite, L"SkipTimeline", {}).value, 0);
  EXPECT_EQ(Call(sprite, L"DefaultTimeline", {Text(L"idle")}).value, 0);
  EXPECT_EQ(sprite.defaultTimeline, "idle");
}

TEST_F(MimicSprite, LoadingGoesThroughABoundDevice) {
  BVSMimicSprite sprite;
  EXPECT_EQ(Call(sprite, L"LoadPlayer", {Int(1), Text(L"x")}).failure, "LoadPlayer requires MimicDevice");
  // A scale other than 1 is set beforehand so that the reset made by the load can be seen.
  ASSERT_EQ(Call(sprite, L"SetScale", {Real(2.0)}).value, 0);
  ASSERT_EQ(Load(sprite), 0);
  EXPECT_NE(sprite.playerId, 0u);
  EXPECT_EQ(sprite.scale, 1.0f) << "a load starts from scale 1";
  EXPECT_EQ(sprite.deviceRef.GetTarget(), device.get());
  EXPECT_EQ(LivePlayers(), 1u);
  // A load that fails leaves no player behind, the old one included.
  EXPECT_EQ(Load(sprite, "$(CURRENT)/motion/missing.psb"), 1);
  EXPECT_EQ(sprite.playerId, 0u);
  EXPECT_EQ(sprite.deviceRef.GetTarget(), nullptr);
  EXPECT_EQ(LivePlayers(), 0u);
  EXPECT_EQ(dev->GetService()->UseCountForTesting(1), 0) << "the project went with its last player";
}

TEST_F(MimicSprite, ADeviceWithoutRendererIsUnsupported) {
  BVSEnvironment other;
  // The fixture's device goes first, because the motion service stays with one game environment
  // for as long as a device of it lives.
  device.reset();
  BVSMimicDevice unbound(other);
  BVSMimicSprite sprite;
  // The file named here is not the problem: a device that was never initialized gives -1, where a
  // missing file on a bound device gives 1.
  EXPECT_EQ(Call(sprite, L"LoadPlayer", {new BVSReference(&unbound), Text(L"$(CURRENT)/motion/girl.psb")}).value, -1);
  EXPECT_EQ(sprite.playerId, 0u);
}

TEST_F(MimicSprite, TimelinesPlayAndAreQueried) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Load(sprite), 0);
  EXPECT_EQ(Call(sprite, L"PlayTimeline", {Text(L"nope")}).value, 1) << "a motion step failure is a result";
  // A second argument of the wrong type is a script failure, unlike the unknown timeline above,
  // which the script sees as the value 1.
  EXPECT_EQ(Call(sprite, L"PlayTimeline", {Text(L"wave"), Text(L"x")}).failure,
            "整数型引数に不正な型のオブジェクトが渡されました。");
  // Idle is queued first so that playing wave has something to clear; the queue check and the 0
  // for idle below both rest on it.
  ASSERT_EQ(Call(sprite, L"PostTimeline", {Text(L"idle")}).value, 0);
  ASSERT_EQ(Call(sprite, L"PlayTimeline", {Text(L"wave"), Int(0)}).value, 0);
  EXPECT_EQ(sprite.currentTimeline, "wave");
  EXPECT_TRUE(sprite.timelineQueue.empty()) << "playing empties the queue";
  // Playing is reported as -1 and not playing as 0. The empty name gives -1 here while wave runs.
  EXPECT_EQ(Call(sprite, L"IsPlayingTimeline", {Text(L"")}).value, -1);
  EXPECT_EQ(Call(sprite, L"IsPlayingTimeline", {Text(L"idle")}).value, 0);
  EXPECT_EQ(Call(sprite, L"SkipTimeline", {}).value, 0);
  EXPECT_EQ(Call(sprite, L"IsPlayingTimeline", {Text(L"wave")}).value, 0);
  EXPECT_EQ(Call(sprite, L"SetPhysWeight", {Real(0.5)}).value, 0);
  EXPECT_EQ(Call(sprite, L"SetCoord", {Real(10), Real(20), Real(5)}).value, 0);
  // 200000 fits a float, so the sprite's own check lets it through and stores it before the
  // runtime turns it down. The stored scale can therefore differ from the one the player uses.
  EXPECT_EQ(Call(sprite, L"SetScale", {Real(200000)}).value, 1) << "the runtime refuses it; the value stays";
  EXPECT_EQ(sprite.scale, 200000.0f);
  EXPECT_EQ(Call(sprite, L"ReleasePlayer", {}).value, 0);
  EXPECT_EQ(sprite.playerId, 0u);
  EXPECT_EQ(LivePlayers(), 0u);
}

TEST_F(MimicSprite, PhysicsAnimationOffSkipsAndAdvancesOnce) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Load(sprite), 0);
  ASSERT_EQ(Call(sprite, L"EnablePhysAnimation", {Int(0)}).value, 0);
  EXPECT_FALSE(sprite.physicsAnimation);
  EXPECT_TRUE(sprite.advanceOnce);
  // Cleared by hand, since switching the physics off has already set it; otherwise the check after
  // PlayTimeline would pass without PlayTimeline doing anything.
  sprite.advanceOnce = false;
  ASSERT_EQ(Call(sprite, L"PlayTimeline", {Text(L"wave")}).value, 0);
  EXPECT_TRUE(sprite.advanceOnce);
  EXPECT_EQ(Call(sprite, L"IsPlayingTimeline", {Text(L"wave")}).value, 0) << "skipped to its end at once";
  // Set while the physics animation is still off, so that switching it on again has a default
  // timeline to start.
  ASSERT_EQ(Call(sprite, L"DefaultTimeline", {Text(L"idle")}).value, 0);
  ASSERT_EQ(Call(sprite, L"EnablePhysAnimation", {Int(1)}).value, 0);
  EXPECT_EQ(Call(sprite, L"IsPlayingTimeline", {Text(L"idle")}).value, -1) << "the default timeline blends in";
}

TEST_F(MimicSprite, VoiceLevelsFollowTheDifferenceOfSamples) {
  // Windows of 2 samples: |s[i] - s[i-1]| summed, divided by the window, to the power 1/4, then
  // each level over the largest.
  const std::vector<uint8_t> bytes = {0, 0, 16, 0, 16, 0, 16, 0, 0, 0};  // 0, 16, 16, 16, 0
  // The samples are 16-bit with the low byte first, so the pair 16, 0 is the value 16. Five
  // samples in windows of 2 give three levels, the last from a single sample.
  const std::vector<double> levels = AnalyzeVoiceLevels(bytes, 2);
  ASSERT_EQ(levels.size(), 3u);
  // 0 -> 0 -> 16: (16 / 2)^0.25; 16 -> 16 -> 16: 0; the short last window 16 -> 0: 16^0.25 = 2,
  // the largest.
  EXPECT_DOUBLE_EQ(levels[0], std::pow(8.0, 0.25) / 2.0);
  EXPECT_DOUBLE_EQ(levels[1], 0.0);
  EXPECT_DOUBLE_EQ(levels[2], 1.0);
  // One byte is less than a sample, so there is no level at all and nothing to divide by.
  EXPECT_TRUE(AnalyzeVoiceLevels({1}, 735).empty());
}

}  // namespace

#include <fstream>

#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "motion/runtime/motion_player_entry.h"
#include "motion_test_seams.h"
#include "system/platform/system_paths.h"
#include "tests/bindings/lindrel/objects/support/silent_sound_output.h"
#include "tests/lindrel/runtime/support/file_test_context.h"
#include "tests/movenagl/audio/audio_test_support.h"

namespace {

class MimicVoice : public MimicSpriteTest {
 protected:
  // A Resource holding a wave file of the game folder.
  void Sound(BVSResource &resource, const char *name, uint32_t channels, uint32_t rate) {
    // A tenth of a second of sound: 4410 samples for each channel at 44100 Hz, 2205 at 22050 Hz.
    const std::vector<int16_t> pcm = audio_test::MakeSignal(rate / 10, channels);
    const auto bytes = audio_test::MakeRiff(
        {{"fmt ", audio_test::WaveFormat(1, channels, rate, 16)}, {"data", audio_test::PcmBytes(pcm)}});
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before LoadSound opens it.
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // Widens the name byte by byte, which is right for ASCII names only.
    const std::wstring wide(name, name + std::strlen(name));
    ASSERT_EQ(resource.LoadSound(wide.c_str(), 0xFFFFFFFFu, &files), nullptr);
  }
  // Has to stay declared before the file context below, which is built from it; members are
  // initialized in the order of their declaration.
  const std::string folder = SSystem::GetSystemPaths().game_root;
  FileTestContext files{records, folder};
  scriptobjects_test::SilentAudio audio;
};

TEST_F(MimicVoice, LevelsCoverASixtiethOfASecondEach) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Load(sprite), 0);
  struct Rate {
    uint32_t rate;
    uint32_t window;
  };
  // 44100 / 60 is exactly 735, while 22050 / 60 is 367.5 and is rounded up to 368.
  for (const Rate &r : {Rate{44100, 735}, Rate{22050, 368}}) {
    BVSResource voice;
    Sound(voice, r.rate == 44100 ? "voice44.wav" : "voice22.wav", 1, r.rate);
    ASSERT_EQ(Call(sprite, L"AttachVoiceSync", {new BVSReference(&voice), Text(L"mouth"), Real(5.0)}).value, 0);
    EXPECT_EQ(sprite.samplesPerLevel, r.window);
    // Rounded up so that a short last window still gets its level. 4410 / 735 is exactly 6; 2205
    // samples fill five windows of 368 and leave 365 for a sixth.
    EXPECT_EQ(sprite.voiceLevels.size(), (r.rate / 10 + r.window - 1) / r.window);
    EXPECT_EQ(sprite.voiceRef.GetTarget(), &voice);
    EXPECT_EQ(sprite.voiceVariable, "mouth");
    // The same method detaches the voice when given a null reference. This happens before the
    // Resource of this round is destroyed, while the sprite lives on.
    ASSERT_EQ(Call(sprite, L"AttachVoiceSync", {new BVSReference(), Text(L"mouth"), Real(5.0)}).value, 0);
    EXPECT_EQ(sprite.voiceRef.GetTarget(), nullptr) << "null clears the voice";
    EXPECT_TRUE(sprite.voiceLevels.empty());
  }
  BVSResource stereo;
  Sound(stereo, "stereo.wav", 2, 22050);
  EXPECT_EQ(Call(sprite, L"AttachVoiceSync", {new BVSReference(&stereo), Text(L"m"), Real(5.0)}).failure,
            "Mimic voice analysis currently requires mono 16-bit PCM");
  EXPECT_EQ(Call(sprite, L"AttachVoiceSync", {Int(3), Text(L"m"), Real(5.0)}).failure,
            "AttachVoiceSync requires a Resource or null");
  // The last value is checked even when the voice is null and there is nothing to scale.
  EXPECT_EQ(Call(sprite, L"AttachVoiceSync", {new BVSReference(), Text(L"m"), Real(INFINITY)}).failure, "code 3");
}

// The voice variable as the character sees it when it is drawn: a renderer that notes it and
// then draws as the flat one does.
class VariableNotingRenderer : public motion::LayerRenderer {
 public:
  explicit VariableNotingRenderer(std::u16string name) : name_(std::move(name)) {}
  bool Render(motion::PlayerEntry &player, const motion::RenderTarget &target, std::string &error) override {
    const auto &variables = player.record().variables;
    const auto found = variables.find(name_);
    // NaN stands for a variable that was never set, which keeps it apart from one that was set to
    // 0. The tests below need that difference.
    seen = found != variables.end() ? found->second : std::nan("");
    return flat_->Render(player, target, error);
  }
  bool Bounds(motion::PlayerEntry &player, double bounds[4], std::string &error) override {
    return flat_->Bounds(player, bounds, error);
  }
  double seen = 0;

 private:
  std::u16string name_;
  std::shared_ptr<motion::LayerRenderer> flat_ = motion_test::MakeFlatLayerRenderer();
};

// While the voice plays each tick sends its level times the gain; the tick after it stops
// sends one 0, and later ticks leave the variable to whatever the script set since.
TEST_F(MimicVoice, AStoppedVoiceSendsZeroOnceAndThenLeavesTheVariable) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Call(sprite, L"SetScreenSize", {Int(8), Int(8)}).value, 0);
  ASSERT_EQ(Load(sprite), 0);
  BVSResource voice;
  Sound(voice, "voice_once.wav", 1, 22050);
  ASSERT_EQ(Call(sprite, L"AttachVoiceSync", {new BVSReference(&voice), Text(L"probe"), Real(5.0)}).value, 0);
  ASSERT_FALSE(sprite.voiceLevels.empty());
  const double level = sprite.voiceLevels[0] * sprite.voiceGain;
  // With a level of 0 the playing tick could not be told from the one that closes the mouth after
  // the stop.
  ASSERT_NE(level, 0.0);
  // Shared ownership lets the test read what was seen while the motion runtime holds the same
  // renderer.
  auto noting = std::make_shared<VariableNotingRenderer>(u"probe");
  motion::InstallLayerRenderer(noting);
  // The tick has to come before the frame: OnTimer sends the variable, and PrepareFrame draws the
  // character, which is when the renderer notes the value.
  const auto tickAndDraw = [&] {
    sprite.GetNative()->OnTimer(16);
    sprite.GetNative()->PrepareFrame();
    return noting->seen;
  };
  EXPECT_TRUE(std::isnan(tickAndDraw())) << "nothing is sent before the voice plays";
  ASSERT_EQ(voice.Play(0, 0), nullptr);
  ASSERT_TRUE(voice.GetPlayer()->IsPlaying());
  // The first level is expected. Even a full 16 ms at 22050 Hz is only about 352 samples, still
  // inside the first window of 368.
  EXPECT_DOUBLE_EQ(tickAndDraw(), level);
  ASSERT_EQ(voice.Stop(), nullptr);
  EXPECT_EQ(tickAndDraw(), 0.0) << "the mouth closes when the voice stops";
  // Sets the variable directly in the runtime, as a script's own change would. A 0 sent again by
  // the next tick would overwrite the 7.
  ASSERT_EQ(dev->GetService()->Call([&](KestrinMotionRuntime *runtime) {
    return kestrin_motion_set_variable(runtime, sprite.playerId, "probe", 7.0, 0.0, 0.0);
  }), 1);
  EXPECT_EQ(tickAndDraw(), 7.0) << "the 0 is sent once, not on every later tick";
  // A failed frame might not have reached the renderer, and the values read above would then be
  // left over from an earlier draw.
  EXPECT_FALSE(sprite.frameFailure);
  // The renderer is installed for the whole process, so the flat one is put back for the tests
  // that follow.
  motion::InstallLayerRenderer(motion_test::MakeFlatLayerRenderer());
}

}  // namespace
