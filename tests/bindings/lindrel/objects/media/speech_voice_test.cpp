// The speech-voice objects without a synthesis backend: their fixed answers, the warning the
// operations that would start the backend leave, and the Resource behaviour the player keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/media/bvs_speach_voice_generator.h"
#include "bindings/lindrel/objects/media/bvs_speach_voice_player.h"
#include "bindings/lindrel/objects/media/install_media_objects.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/bindings/lindrel/objects/support/fake_sound_player.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/log_capture.h"
#include "tests/lindrel/runtime/support/member_call.h"

namespace {

using scriptobjects_test::FakeSound;
using scriptobjects_test::FakeSoundPlayer;

// Calls the speech-voice objects by script name through a context double and checks the results
// they give with no synthesis backend. BackendLine builds the warnings expected in a LogCapture,
// which must exist before the calls it is to record. The generator tests cover results, argument
// checks and operators. The player tests attach a fake sound first, so that losing it in MakeVoice
// or keeping it in Duplicate can be seen.
constexpr char kBackendLine[] = "LegacyLindrel: %s: speech synthesis backend is unavailable";

std::string BackendLine(const std::string &operation) {
  std::string line = kBackendLine;
  // The two characters of the placeholder give way to the operation name, so
  // "SpeachVoicePlayer.MakeVoice" lands between the two colons. The placeholder must stay in the
  // constant: without it find returns npos and replace throws.
  line.replace(line.find("%s"), 2, operation);
  return line;
}

std::string Text(const char *result) {
  if (result == nullptr) return "";
  // A code is a number carried in the pointer, so it has to be recognised before the pointer is
  // read as text.
  if (BVSContext::IsResultCode(result)) return "code " + std::to_string(reinterpret_cast<intptr_t>(result));
  return result;
}

TEST(SpeechVoiceGenerator, EveryMethodAnswersWithoutABackend) {
  ContextDouble context;
  BVSSpeachVoiceGenerator generator;
  LogCapture log;
  EXPECT_EQ(CallInteger(&generator, context, L"Initialize", {}), -1);
  EXPECT_EQ(CallInteger(&generator, context, L"Release", {}), 0);
  EXPECT_EQ(CallInteger(&generator, context, L"SetSpeakerVolume", {new BVSInteger(1), new BVSReal(0.5)}), -1);
  // The speaker number is given as a String and still accepted, since the argument is converted to
  // an Integer.
  EXPECT_EQ(CallInteger(&generator, context, L"IsSpeakerMute", {new BVSString(L"2")}), -1);
  EXPECT_EQ(CallInteger(&generator, context, L"SetSpeakerMute", {new BVSInteger(1), new BVSInteger(1)}), -1);
  EXPECT_EQ(CallInteger(&generator, context, L"SetConfig", {new BVSString(L"voice=1")}), -1);
  EXPECT_EQ(CallInteger(&generator, context, L"DoConfigDialog", {new BVSInteger(0)}), -1);
  // Seven calls were made, but only Initialize and DoConfigDialog leave a warning, in call order.
  // The comparison of the whole list also fails if another method starts to log.
  EXPECT_EQ(log.lines, (std::vector<std::string>{BackendLine("SpeachVoiceGenerator.Initialize"),
                                                 BackendLine("SpeachVoiceGenerator.DoConfigDialog")}));

  BVSObject *result = nullptr;
  // The volume is a Real, not an Integer, so the result object is fetched through the last
  // argument. The test owns it and deletes it before the pointer is used again.
  ASSERT_EQ(CallMember(&generator, context, L"GetSpeakerVolume", {new BVSInteger(3)}, &result), nullptr);
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->GetKind(), BVSKind::kReal);
  EXPECT_EQ(static_cast<BVSReal *>(result)->GetValue(), 0.0);
  delete result;
  ASSERT_EQ(CallMember(&generator, context, L"GetConfig", {}, &result), nullptr);
  EWideString config;
  ASSERT_EQ(result->ToString(&config), nullptr);
  EXPECT_EQ(config.GetLength(), 0u);
  delete result;
}

TEST(SpeechVoiceGenerator, ArgumentsNamesAndOperatorsAreChecked) {
  ContextDouble context;
  BVSSpeachVoiceGenerator generator;
  // Every String converts to an Integer here; a value without an integer conversion is refused.
  BVSSpeachVoiceGenerator notASpeaker;
  // The reference leads to a generator, which has no integer conversion, so the call stops at the
  // argument instead of giving a volume.
  EXPECT_EQ(Text(CallMember(&generator, context, L"GetSpeakerVolume", {new BVSReference(&notASpeaker)})),
            "整数型引数に不正な型のオブジェクトが渡されました。");
  // Both directions of a wrong count are refused: one argument where none is taken, and below, one
  // where two are needed.
  EXPECT_EQ(Text(CallMember(&generator, context, L"Initialize", {new BVSInteger(1)})), "関数の引数の数が一致しません。");
  EXPECT_EQ(Text(CallMember(&generator, context, L"SetSpeakerVolume", {new BVSInteger(1)})),
            "関数の引数の数が一致しません。");
  EXPECT_EQ(Text(CallMember(&generator, context, L"Speak", {})), "Unknown SpeachVoiceGenerator method");
  // The second arguments are read, and a value of no fitting kind fails the call.
  BVSSpeachVoiceGenerator notAValue;
  // The first argument is valid, so the message must come from the second. It names a real number
  // here and an integer for SetSpeakerMute, following the kind each method expects.
  EXPECT_EQ(Text(CallMember(&generator, context, L"SetSpeakerVolume", {new BVSInteger(1), new BVSReference(&notAValue)})),
            "実数型引数に不正な型のオブジェクトが渡されました。");
  EXPECT_EQ(Text(CallMember(&generator, context, L"SetSpeakerMute", {new BVSInteger(1), new BVSReference(&notAValue)})),
            "整数型引数に不正な型のオブジェクトが渡されました。");
  ObjectList list;
  list.Add(&generator);
  // The index is passed directly, without a name lookup, so the invocation has to check its range
  // itself.
  EXPECT_EQ(Text(generator.InvokeMemberFunction(&context, 9, list)), "Invalid SpeachVoiceGenerator method index");
  EXPECT_EQ(Text(generator.UnaryOperation(&context, 0)), "SpeachVoiceGenerator has no unary operator");
  EXPECT_EQ(Text(generator.BinaryOperation(&context, 0, &generator)), "SpeachVoiceGenerator has no arithmetic operator");
  EXPECT_EQ(Text(generator.Compare(&context, nullptr, 0, &generator)), "SpeachVoiceGenerator has no value comparison");
  BVSSpeachVoicePlayer player;
  // The player is a speech object too, but assignment takes another generator and nothing else.
  EXPECT_EQ(Text(generator.Assign(&context, &player)), "SpeachVoiceGenerator assignment requires SpeachVoiceGenerator");
  BVSObject *other = generator.Duplicate();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(generator.Assign(&context, other), nullptr);  // handed back to the context
}

TEST(SpeechVoicePlayer, MakeVoiceEmptiesThePlayerAndAttachingTellsGeneratorsApart) {
  ContextDouble context;
  auto sound = std::make_shared<FakeSound>();
  auto item = FakeSoundPlayer::NewHandle(sound);
  BVSSpeachVoicePlayer player;
  // The player needs a sound to begin with; otherwise the null check after MakeVoice would pass
  // without showing that anything was removed.
  ASSERT_EQ(player.AttachSkinResource(item.get(), nullptr), nullptr);
  ASSERT_NE(player.GetPlayer(), nullptr);
  BVSSpeachVoiceGenerator generator;
  BVSSpeachVoicePlayer otherPlayer;
  // A real generator gets the fixed -1 of the missing backend. A reference to another kind of
  // object, or to nothing, gets 3, so scripts can tell a bad argument from an absent backend.
  EXPECT_EQ(CallInteger(&player, context, L"AttachVoiceGenerator", {new BVSReference(&generator)}), -1);
  EXPECT_EQ(CallInteger(&player, context, L"AttachVoiceGenerator", {new BVSReference(&otherPlayer)}), 3);
  EXPECT_EQ(CallInteger(&player, context, L"AttachVoiceGenerator", {new BVSReference()}), 3);
  LogCapture log;
  EXPECT_EQ(CallInteger(&player, context, L"MakeVoice", {new BVSString(L"こんにちは"), new BVSInteger(0)}), -1);
  // The old sound is gone although MakeVoice failed, so a later play cannot repeat the previous
  // voice.
  EXPECT_EQ(player.GetPlayer(), nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{BackendLine("SpeachVoicePlayer.MakeVoice")}));
  // The Resource's own methods still answer; indices past the player's fail.
  EXPECT_EQ(CallInteger(&player, context, L"IsPlaying", {}), 0);
  // A name the player does not know is passed on to Resource, which is why the message names
  // Resource and not SpeachVoicePlayer.
  EXPECT_EQ(Text(CallMember(&player, context, L"Speak", {})), "Unknown Resource method");
  ObjectList list;
  list.Add(&player);
  EXPECT_EQ(Text(player.InvokeMemberFunction(&context, 6146, list)), "Invalid SpeachVoicePlayer method index");
  EXPECT_NE(player.IsTypeOf(L"Resource"), nullptr);
  EXPECT_NE(player.IsTypeOf(L"SpeachVoicePlayer"), nullptr);
}

TEST(SpeechVoicePlayer, ADuplicateKeepsTheSoundAndItsPlayback) {
  auto sound = std::make_shared<FakeSound>();
  auto item = FakeSoundPlayer::NewHandle(sound);
  BVSSpeachVoicePlayer player;
  ASSERT_EQ(player.AttachSkinResource(item.get(), nullptr), nullptr);
  ASSERT_EQ(player.SetVolume(0.5f, 0.25f), nullptr);
  // The values all differ, so a mixed-up copy would show: end 500, loop start 200 and volume index
  // 4. The true argument turns looping on and reads back as loop mode 1.
  ASSERT_EQ(player.PlayFrom(0, 500, true, 200, 4), nullptr);
  std::unique_ptr<BVSObject> copy(player.Duplicate());
  auto *twin = BSLCast<BVSSpeachVoicePlayer>(copy.get());
  ASSERT_NE(twin, nullptr);
  EXPECT_NE(twin->GetPlayer(), nullptr);
  EXPECT_EQ(twin->GetVolumeLeft(), 0.5f);
  EXPECT_EQ(twin->GetVolumeRight(), 0.25f);
  EXPECT_EQ(twin->GetTotalVolumeIndex(), 4u);
  EXPECT_EQ(twin->GetLoopStart(), 200);
  EXPECT_EQ(twin->GetEndPosition(), 500);
  EXPECT_EQ(twin->GetLoopMode(), 1u);
}

TEST(SpeechVoiceFactory, TheRuntimeBuildsBothClassesByName) {
  ContextDouble context;
  // The class names have to be registered before the runtime is asked to create objects by them.
  BVSMediaObjects::InstallMediaObjects();
  std::unique_ptr<BVSObject> generator(BVSRuntime::CreatePlatformObject(&context, L"SpeachVoiceGenerator"));
  std::unique_ptr<BVSObject> player(BVSRuntime::CreatePlatformObject(&context, L"SpeachVoicePlayer"));
  // The cast gives null for an object of another class, so these checks cover the class built and
  // not just that something was.
  EXPECT_NE(BSLCast<BVSSpeachVoiceGenerator>(generator.get()), nullptr);
  EXPECT_NE(BSLCast<BVSSpeachVoicePlayer>(player.get()), nullptr);
}

}  // namespace
