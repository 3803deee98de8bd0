// The sprite classes made by name: which names make what, their type tests, their own methods
// beside the Sprite methods, the one-time SetTransition log, duplication, and a Lindrel program
// that creates them through the prelude's declarations.
#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/dialogs/lspi_object.h"
#include "bindings/lindrel/objects/message/named_sprite.h"
#include "bindings/lindrel/objects/install_script_objects.h"
#include "bindings/lindrel/objects/sprite/super/bvs_super_sprite.h"
#include "sprite/sprite_method_fixture.h"
#include "sprite/sprite_program_support.h"

namespace {

using spritetest::SpriteMethodFixture;

// Tests run on the shared sprite fixture, which supplies the context, log, argument helpers and
// calls by name or index. Two helpers are added: one turns a class name into an owned sprite, the
// other turns a method name into an index, so the tests can check the dispatch numbers as well as
// the results.
class NamedSpriteTest : public SpriteMethodFixture {
 protected:
  // The result owns the object. A failed creation or cast only records a non-fatal failure and
  // gives back an empty pointer, so a test that must not go on without the sprite needs its own
  // ASSERT. The failure message shows just the first letter of the name.
  std::unique_ptr<NamedSprite> Make(const wchar_t *name) {
    BVSObject *object = CreateNamedSprite(name);
    auto *sprite = object != nullptr ? static_cast<NamedSprite *>(object->DynamicCast(BSL_RUNTIME_CLASS(NamedSprite)))
                                     : nullptr;
    EXPECT_NE(sprite, nullptr) << static_cast<char>(name[0]);
    return std::unique_ptr<NamedSprite>(sprite);
  }
  // The method's index, or -1 with the error in lastError.
  int32_t Find(BVSSprite &sprite, const wchar_t *name) {
    int32_t index = -1;
    // A null return means the name was found and the index was written; otherwise the return is
    // the error text. A success clears lastError, so it has to be read straight after the failed
    // lookup it belongs to.
    const char *failed = sprite.ResolveMemberFunction(&context, &index, name);
    lastError = failed != nullptr ? failed : "";
    return failed != nullptr ? -1 : index;
  }
  std::string lastError;
};

TEST_F(NamedSpriteTest, ExactNamesMakeTheClassesAndTheirTypeTests) {
  for (const wchar_t *name : {L"EffectSprite", L"TransitionSprite", L"SyncVoiceSprite", L"EyeAnimeSprite"}) {
    std::unique_ptr<NamedSprite> sprite = Make(name);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(std::wstring(sprite->GetTypeName()), name);
    // IsTypeOf answers with the object itself on a match and null otherwise, which is why the
    // results are compared with the sprite's pointer. Each class answers to its own name and to
    // its bases Sprite and Resource.
    EXPECT_EQ(sprite->IsTypeOf(name), sprite.get());
    EXPECT_EQ(sprite->IsTypeOf(L"Sprite"), sprite.get());
    EXPECT_EQ(sprite->IsTypeOf(L"Resource"), sprite.get());
    EXPECT_EQ(sprite->IsTypeOf(L"SuperSprite"), nullptr);
    EXPECT_EQ(sprite->IsTypeOf(nullptr), nullptr);
  }
  std::unique_ptr<NamedSprite> transition = Make(L"TransitionSprite");
  EXPECT_EQ(transition->IsTypeOf(L"EffectSprite"), nullptr);
  // Names must match exactly: wrong case, a base class name, an added suffix and an empty name all
  // give null.
  for (const wchar_t *name : {L"transitionsprite", L"Sprite", L"EffectSprite2", L""}) {
    EXPECT_EQ(CreateNamedSprite(name), nullptr);
  }
  EXPECT_EQ(CreateNamedSprite(nullptr), nullptr);

  // Through the system objects' factory once the script objects are installed.
  BVSScriptObjects::InstallScriptObjects();
  std::unique_ptr<BVSObject> made(CreateSystemObject(&context, L"SyncVoiceSprite"));
  ASSERT_TRUE(made);
  EXPECT_EQ(std::wstring(made->GetTypeName()), L"SyncVoiceSprite");
  EXPECT_EQ(CreateSystemObject(&context, L"syncvoicesprite"), nullptr);
}

TEST_F(NamedSpriteTest, OwnMethodsComeFirstThenTheSpriteAndResourceMethods) {
  std::unique_ptr<NamedSprite> transition = Make(L"TransitionSprite");
  std::unique_ptr<NamedSprite> voice = Make(L"SyncVoiceSprite");
  std::unique_ptr<NamedSprite> eyes = Make(L"EyeAnimeSprite");
  std::unique_ptr<NamedSprite> effect = Make(L"EffectSprite");
  // A class's own methods are numbered from 8192 in table order, so the third method of
  // EffectSprite is 8192 + 2 = 8194. The same number means different methods in different classes.
  EXPECT_EQ(Find(*transition, L"SetTransition"), 8192);
  EXPECT_EQ(Find(*voice, L"AttachVoice"), 8192);
  EXPECT_EQ(Find(*voice, L"PlayVoiceAnime"), 8193);
  EXPECT_EQ(Find(*effect, L"RemoveAllParticle"), 8194);
  EXPECT_EQ(Find(*eyes, L"SetTransition"), -1);
  // The error comes from the Resource lookup, which shows that a name missing from the own table
  // is passed down to the base classes before it is refused.
  EXPECT_EQ(lastError, "Unknown Resource method");
  EXPECT_EQ(Find(*voice, L"SetTransition"), -1);

  const int32_t attach = Find(*NewSprite(), L"AttachImage");
  // Without this check, a failed lookup would give -1 here and on the named sprites, and the
  // comparisons below would pass without proving anything.
  ASSERT_GT(attach, 0);
  const int32_t play = Find(*NewSprite(), L"Play");
  for (NamedSprite *sprite : {transition.get(), voice.get(), eyes.get(), effect.get()}) {
    EXPECT_EQ(Find(*sprite, L"AttachImage"), attach);
    EXPECT_EQ(Find(*sprite, L"Play"), play);
  }
  // A Sprite method still works on them.
  EXPECT_EQ(Call(*eyes, L"CreateSprite", {Int(1), Int(8), Int(4)}).Error(), "");
  EXPECT_EQ(eyes->GetNative()->GetImageSize().width, 8);
  // An index past the own table is not an own method.
  EXPECT_NE(CallIndex(*voice, 8194).Error(), "");
}

TEST_F(NamedSpriteTest, TheirMethodsAnswerZeroAndSetTransitionLogsOnceAProcess) {
  // Another case of the binary may have made the process's first call already.
  ResetTransitionLogForTesting();
  std::unique_ptr<NamedSprite> first = Make(L"TransitionSprite");
  std::unique_ptr<NamedSprite> second = Make(L"TransitionSprite");
  std::unique_ptr<NamedSprite> voice = Make(L"SyncVoiceSprite");
  // Calls alternate between two objects, so a log flag kept per object would give two lines and
  // fail the test. The fourth call passes five arguments and the others none, and both forms
  // answer 0.
  for (int i = 0; i < 10; ++i) {
    NamedSprite &sprite = i % 2 == 0 ? *first : *second;
    if (i == 3) {
      EXPECT_EQ(Call(sprite, L"SetTransition", {Int(1), Int(2), Text(L"rule"), Int(4), Int(5)}).Integer(), 0);
    } else {
      EXPECT_EQ(Call(sprite, L"SetTransition").Integer(), 0);
    }
  }
  EXPECT_EQ(Call(*voice, L"AttachVoice", {Text(L"v.ogg")}).Integer(), 0);
  EXPECT_EQ(Call(*voice, L"PlayVoiceAnime").Integer(), 0);
  const std::string all = log.All();
  const std::string line = "TransitionSprite.SetTransition: the rule-mask wipe shows as a fade";
  const size_t at = all.find(line);
  ASSERT_NE(at, std::string::npos) << all;
  // The search resumes one character after the first hit, so finding nothing means the line was
  // logged exactly once over the ten calls.
  EXPECT_EQ(all.find(line, at + 1), std::string::npos) << all;
  EXPECT_TRUE(log.Has(line, SDL_LOG_PRIORITY_WARN)) << "level 3";
  EXPECT_EQ(first->GetNative()->GetImage(), nullptr) << "nothing changes on the sprite";
}

TEST_F(NamedSpriteTest, DuplicatesAreEmptyObjectsOfTheSameClass) {
  std::unique_ptr<NamedSprite> voice = Make(L"SyncVoiceSprite");
  // The original gets a buffer first; otherwise an empty duplicate would look the same as a full
  // copy.
  ASSERT_EQ(Call(*voice, L"CreateSprite", {Int(1), Int(8), Int(4)}).Error(), "");
  std::unique_ptr<BVSObject> copy(voice->Duplicate());
  ASSERT_TRUE(copy);
  EXPECT_EQ(std::wstring(copy->GetTypeName()), L"SyncVoiceSprite");
  // This pointer is borrowed from copy, which keeps ownership, so it must not be deleted or put in
  // a second unique_ptr.
  auto *sprite = static_cast<NamedSprite *>(copy->DynamicCast(BSL_RUNTIME_CLASS(NamedSprite)));
  ASSERT_NE(sprite, nullptr);
  EXPECT_NE(sprite->GetNative(), voice->GetNative());
  EXPECT_EQ(sprite->GetNative()->GetBuffer(), nullptr) << "nothing is copied";
}

TEST_F(NamedSpriteTest, SetScrollInfoStartsTheSuperSpritesTiledView) {
  std::unique_ptr<BVSObject> made(CreateNamedSprite(L"ScrollSprite"));
  // The cast is to BVSSuperSprite instead of going through Make, because the checks below read its
  // tileMode and effectRecord. The object stays owned by made.
  auto *scroll = made != nullptr ? static_cast<BVSSuperSprite *>(made->DynamicCast(BSL_RUNTIME_CLASS(BVSSuperSprite)))
                                 : nullptr;
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(std::wstring(scroll->GetTypeName()), L"ScrollSprite");
  for (const wchar_t *name : {L"ScrollSprite", L"SuperSprite", L"Sprite", L"Resource"}) {
    EXPECT_EQ(scroll->IsTypeOf(name), scroll) << static_cast<char>(name[0]);
  }
  EXPECT_EQ(scroll->IsTypeOf(L"TransitionSprite"), nullptr);
  EXPECT_EQ(Find(*scroll, L"SetScrollInfo"), 8192);
  // The inherited method keeps the index BVSSuperSprite gives it, while SetScrollInfo takes the
  // first own index, as in the other named classes.
  EXPECT_EQ(Find(*scroll, L"SetEffectParameter"), BVSSuperSprite::kSetEffectParameter);
  EXPECT_EQ(Find(*scroll, L"AttachImage"), Find(*NewSprite(), L"AttachImage"));

  // Without an image and without sizes nothing is applied, and the call still succeeds.
  EXPECT_EQ(Call(*scroll, L"SetScrollInfo", {Int(2), Int(0)}).Integer(), 0);
  EXPECT_FALSE(scroll->tileMode);
  EXPECT_EQ(scroll->effectRecord.kind, 0u);

  // The 640 by 480 image supplies the view size wherever a row leaves out a width or height or
  // gives one below 1.
  ASSERT_EQ(Call(*scroll, L"CreateSprite", {Int(1), Int(640), Int(480)}).Error(), "");
  // Arguments run speed x, speed y, view width, view height, a fifth value no check looks at, then
  // the interval. In the last row, width 0 falls back to the image's 640 while height 20 is kept,
  // and interval 30 is stored. In the second row, interval -5 becomes 0.
  const struct Row {
    const char *name;
    std::vector<int64_t> arguments;
    int32_t speed[2], view[2], interval;
  } rows[] = {
      {"the image's size", {2, 0}, {2, 0}, {640, 480}, 0},
      {"given sizes, a negative interval", {1, -3, 100, 50, 9, -5}, {1, -3}, {100, 50}, 0},
      {"a width below 1 and an interval", {0, 4, 0, 20, 0, 30}, {0, 4}, {640, 20}, 30},
  };
  // The rows share one sprite, so each call must also overwrite what the previous one left: the
  // last row expects width 640 after the second row stored 100.
  for (const Row &row : rows) {
    std::vector<BVSObject *> arguments;
    for (int64_t value : row.arguments) arguments.push_back(Int(value));
    int32_t index = Find(*scroll, L"SetScrollInfo");
    MethodResult result;
    // A braced argument list has its length fixed in the source, so each argument count needs its
    // own case. The default reads six elements, so a new row must have two or six arguments, or
    // get a case of its own.
    switch (arguments.size()) {
      case 2: result = CallIndex(*scroll, index, {arguments[0], arguments[1]}); break;
      default:
        result = CallIndex(*scroll, index, {arguments[0], arguments[1], arguments[2], arguments[3], arguments[4],
                                            arguments[5]});
    }
    EXPECT_EQ(result.Integer(), 0) << row.name << " " << result.Error();
    const BVSSpriteObjects::SuperEffectRecord &record = scroll->effectRecord;
    EXPECT_EQ(record.kind, BVSSpriteObjects::kSuperEffectTileImage) << row.name;
    EXPECT_EQ(record.speedX, row.speed[0]) << row.name;
    EXPECT_EQ(record.speedY, row.speed[1]) << row.name;
    EXPECT_EQ(record.viewWidth, row.view[0]) << row.name;
    EXPECT_EQ(record.viewHeight, row.view[1]) << row.name;
    EXPECT_EQ(record.interval, row.interval) << row.name;
    EXPECT_TRUE(scroll->tileMode) << row.name;
  }
  // A structure in place of the second integer is refused with the wrong-type error for integer
  // arguments.
  EXPECT_EQ(Call(*scroll, L"SetScrollInfo", {Int(1), Keep(new BVSStructure(L"Rect"))}).Error(),
            "整数型引数に不正な型のオブジェクトが渡されました。");

  std::unique_ptr<BVSObject> copy(scroll->Duplicate());
  ASSERT_TRUE(copy);
  // Unlike the other named sprites, which keep their class name when duplicated, a ScrollSprite's
  // copy loses its own name.
  EXPECT_EQ(std::wstring(copy->GetTypeName()), L"SuperSprite") << "a duplicate is a SuperSprite";
}

TEST(NamedSpriteProgram, ProgramsCreateTheNamedSpritesAndCallTheirMethods) {
  // The same classes are used here from source text, so the declarations, argument passing and
  // calls are tested together. Argument counts differ from the direct calls above, for example
  // three for SetTransition and one for PlayVoiceAnime.
  const compilertest::ProgramRun run = spritetest::RunSpriteProgram(LR"(
Class ParticleParam
Public
	Integer nGenerateCount
	Integer nSpeedMin
	Integer nSpeedMax
EndClass
Function Integer main( )
	TransitionSprite wipe
	SyncVoiceSprite voice
	EyeAnimeSprite eyes
	EffectSprite snow
	ScrollSprite sky
	Show( "wipe ", wipe.SetTransition( 1, 2, 3 ) )
	Show( "voice ", voice.AttachVoice( ) + voice.PlayVoiceAnime( 7 ) )
	Show( "eyes ", eyes.CreateSprite( 1, 4, 4 ) )
	sky.CreateSprite( 1, 64, 32 )
	Show( "sky ", sky.SetScrollInfo( 2, 0 ) )
	Sprite flake
	flake.CreateSprite( 1, 8, 6 )
	ParticleParam param
	param.nGenerateCount := 3
	param.nSpeedMin := 40
	param.nSpeedMax := 40
	Show( "add ", snow.AddParticle( flake, param, 2 ) )
	Show( "snow ", snow.SetParticleCount( 5, 0 ) )
	Show( "clear ", snow.RemoveAllParticle( ) )
	Show( "no param ", snow.AddParticle( flake, 7 ) )
	Return 0
EndFunc
)");
  // The last AddParticle passes 7 where a ParticleParam is needed, which stops the program with
  // this error, prefixed by the name of the running function.
  EXPECT_EQ(run.failure, "main: EffectSprite.AddParticle needs an image and a ParticleParam") << run.Describe();
  // Each entry is a Show label followed by its value. There is no "no param" entry, because the
  // failing call is evaluated before its Show can run.
  EXPECT_EQ(run.trace, (std::vector<std::string>{"wipe 0", "voice 0", "eyes 0", "sky 0", "add 0", "snow 0", "clear 0"}));
}

}  // namespace
