// The EffectSprite: emitters from AddParticle, particles drawn from the sprite's MT19937 (checked
// against std::mt19937), spawning by rate on timer ticks, falling and leaving the area, the
// limit of 1024, and the saved form with its limits and its commit.
#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/message/effect_sprite.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "bindings/lindrel/objects/sprite/legacy_animation_flags.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_settings.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/support/golden_png.h"

namespace {

// Drives an EffectSprite through script calls and timer ticks, then compares its emitters,
// particles and saved bytes with values worked out apart from it. Call and its wrapper Add go
// through the method table by name, Tick hands milliseconds to the native sprite, and Save and
// Load pass a byte vector through an EMemoryFile. Expected random values come from a second
// generator with the same seed, so a test must draw them in the same order as the effect does. The
// globals list holds the image and the effects, while owned_ holds the other objects made for a
// test.
constexpr int32_t kImageWidth = 8;
constexpr int32_t kImageHeight = 6;

// Makes the three kinds of result comparable as text: null gives "", a small code carried in the
// pointer gives for example "code 3", and the rest is read as a message. The code test has to come
// before the last return, because a code is not an address that can be read.
std::string Failure(const char *result) {
  if (result == nullptr) return "";
  if (BVSContext::IsResultCode(result)) return "code " + std::to_string(reinterpret_cast<intptr_t>(result));
  return result;
}

// U(a, b) as the effect draws it, from a reference generator.
double Uniform(std::mt19937 &random, double a, double b) {
  // Two declarators of one declaration are evaluated from left to right, so the first output is
  // surely the low word. Two calls inside one expression would have no fixed order.
  const double first = random(), second = random();
  // The second output is the high half of a 64-bit number. With first = 0 and second = 2147483648
  // the fraction is 0.5, so U(0, 800) gives 400.
  return a + (b - a) * ((first + second * 4294967296.0) / 18446744073709551616.0);
}

// Reads four bytes, lowest first: 01 02 00 00 gives 513. The caller must make sure that at + 3 is
// inside the vector. The uint32_t braces keep a high byte shifted by 24 out of the sign bit of an
// int.
uint32_t Word(const std::vector<uint8_t> &bytes, size_t at) {
  return bytes[at] | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24;
}

// The inverse of Word. It overwrites bytes that are already there and does not grow the vector.
void PutWord(std::vector<uint8_t> &bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Overwrites eight bytes with the bit pattern of the double, low word first, so NaN and infinity
// can be planted in a record too.
void PutDouble(std::vector<uint8_t> &bytes, size_t at, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  PutWord(bytes, at, static_cast<uint32_t>(bits));
  PutWord(bytes, at + 4, static_cast<uint32_t>(bits >> 32));
}

// The fuzz target's seeds come from this writer.
void WriteSeed(const char *name, const std::vector<uint8_t> &bytes) {
  // Without the request nothing is written, so an ordinary run leaves the seed files as they are.
  if (!golden_png::RewriteRequested("RUXAL_WRITE_EFFECT_SEEDS")) return;
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/../fuzz/corpus/saved_effect_sprite/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Global 0 is the particle image's Resource (an 8 x 6 buffer), global 1 the effect, as in the
// fuzz target; saved references find them there.
class EffectSpriteTest : public ::testing::Test {
 protected:
  EffectSpriteTest() {
    BVSSpriteObjects::ApplySpriteCompatibility(false, false);
    // This setting outlives a single test and one test below stores 3 in it, so it is set again
    // for each fixture. With bit 4 clear the particles do not move.
    BVSSpriteObjects::LegacyAnimationFlags.store(7);
    resource = BVSSprite::CreateWithCallbackNative();
    EXPECT_EQ(resource->GetNative()->CreateBuffer(kImageWidth, kImageHeight, 0, 32, 0, false, false, 1), 0);
    context.globals.elements.SetAt(0, resource);
    effect = NewEffect(1);
  }
  // The globals are emptied first and the kept objects are deleted after them. An object placed in
  // the globals must therefore not also go through Keep, or it would have two owners.
  ~EffectSpriteTest() override {
    context.globals.elements.DeleteAll();
    for (BVSObject *object : owned_) delete object;
  }

  // Puts a new effect in the given global and links the list's children again after the change.
  // The globals own the result. A second call for the same index replaces the earlier effect, so
  // callers take the new pointer and stop using the old one.
  EffectSprite *NewEffect(uint32_t index) {
    auto *made = new EffectSprite();
    made->random.seed(7);  // the same particles on every run
    context.globals.elements.SetAt(index, made);
    context.globals.LinkChildren();
    return made;
  }
  // Gives the object to owned_, which deletes it when the test ends, and returns it with its own
  // type so that it can be made inside an argument list.
  template <class T>
  T *Keep(T *object) {
    owned_.push_back(object);
    return object;
  }
  BVSInteger *Int(int64_t value) { return Keep(new BVSInteger(value)); }
  // Sets just the members named in the list. A member left out is absent from the record, which is
  // how the tests reach AddParticle's defaults.
  BVSStructure *Param(std::initializer_list<std::pair<const wchar_t *, int32_t>> members) {
    auto *record = Keep(new BVSStructure(L"ParticleParam"));
    for (const auto &member : members) record->SetMemberInteger(member.first, member.second);
    return record;
  }
  // Calls a method by name; the error, and the Integer it pushed in *value.
  std::string Call(BVSSprite &sprite, const wchar_t *name, std::initializer_list<BVSObject *> arguments = {},
                   int64_t *value = nullptr) {
    int32_t index = -1;
    // An unknown name ends the call here, before anything is invoked or popped, and *value keeps
    // what the caller put in it.
    if (const char *failed = sprite.ResolveMemberFunction(&context, &index, name)) return Failure(failed);
    ObjectList list;
    // Slot 0 is a null entry and the arguments follow from slot 1.
    list.Add(nullptr);
    for (BVSObject *argument : arguments) list.Add(argument);
    const char *failed = sprite.InvokeMemberFunction(&context, index, list);
    // The list just borrows its arguments. The fixture deletes them later, so the list is emptied
    // before it goes out of scope.
    list.Clear();
    BVSObject *pushed = context.Pop();
    if (value != nullptr) {
      // A pushed reference is followed to its object first. Anything that is not an Integer, or
      // nothing at all, is reported as INT64_MIN, which cannot be mistaken for the results 0 and
      // -1.
      BVSObject *object = FollowReferences(pushed);
      *value = object != nullptr && object->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger *>(object)->GetValue()
                                                                            : INT64_MIN;
    }
    // Released after the value has been read from it, since the temporary may be gone afterwards.
    if (pushed != nullptr) context.ReleaseTemporary(pushed);
    return Failure(failed);
  }
  // Adds an emitter with the fixture's image and expects the method to push 0 whenever it reports
  // no error. The initial count is the number of particles asked for during the call itself.
  std::string Add(EffectSprite &target, BVSStructure *param, int32_t initial = 0) {
    int64_t value = -1;
    const std::string failed = Call(target, L"AddParticle", {resource, param, Int(initial)}, &value);
    if (failed.empty()) { EXPECT_EQ(value, 0); }
    return failed;
  }
  // Returns the bytes written even when Serialize fails, so a caller that cares must pass error
  // and look at it.
  std::vector<uint8_t> Save(EffectSprite &sprite, std::string *error = nullptr) {
    EMemoryFile file;
    file.SetBufferLength(1024);
    const std::string failed = Failure(sprite.Serialize(&file, &context));
    if (error != nullptr) *error = failed;
    std::vector<uint8_t> bytes(file.GetLength());
    // Serialize leaves the position at the end of what it wrote. Without this step the read would
    // start there.
    file.Seek(0, 0);
    if (!bytes.empty()) file.Read(bytes.data(), bytes.size());
    return bytes;
  }
  std::string Load(EffectSprite &sprite, const std::vector<uint8_t> &bytes) {
    EMemoryFile file;
    // The extra byte keeps the length above zero when the vector is empty.
    file.SetBufferLength(bytes.size() + 1);
    if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
    file.Seek(0, 0);
    return Failure(sprite.Deserialize(&file, &context));
  }
  // Calls the timer directly, so the tests depend on no real clock. It ticks whatever effect
  // points to at that moment, not other effects made with NewEffect.
  void Tick(uint32_t ms, int times = 1) {
    for (int i = 0; i < times; ++i) effect->GetEffectNative()->OnTimer(ms);
  }

  ContextDouble context;
  BVSSprite *resource = nullptr;
  EffectSprite *effect = nullptr;

 private:
  std::vector<BVSObject *> owned_;
};

TEST_F(EffectSpriteTest, AddParticleReadsTheParamWithDefaultsOrRefusesItsArguments) {
  ASSERT_EQ(Add(*effect, Param({})), "");
  ASSERT_EQ(effect->emitters.size(), 1u);
  // This reference is used only up to the next AddParticle, which adds to the same container.
  const EffectSprite::ParticleEmitter &plain = effect->emitters[0];
  EXPECT_EQ(plain.generateCount, 0);
  EXPECT_EQ(plain.speedMin, 60);
  EXPECT_EQ(plain.speedMax, 100);
  EXPECT_EQ(plain.amplitudeMin, 0);
  EXPECT_EQ(plain.amplitudeMax, 0);
  EXPECT_EQ(plain.waveLengthMin, 400);
  EXPECT_EQ(plain.waveLengthMax, 400);
  EXPECT_EQ(plain.imageWidth, kImageWidth);
  EXPECT_EQ(plain.imageHeight, kImageHeight);
  EXPECT_TRUE(effect->particles.empty());
  // The image reference of emitter k is element -31 - k. Element -32 already exists with one
  // emitter, but its target is null.
  BVSObject *held = effect->GetElementAt(-31);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(static_cast<BVSReference *>(held)->GetTarget(), resource) << "emitter 0's Resource";
  EXPECT_EQ(static_cast<BVSReference *>(effect->GetElementAt(-32))->GetTarget(), nullptr);

  ASSERT_EQ(Add(*effect, Param({{L"nGenerateCount", -5}, {L"nSpeedMin", 7}})), "");
  EXPECT_EQ(effect->emitters[1].generateCount, 0) << "a negative rate counts as 0";
  EXPECT_EQ(effect->emitters[1].speedMin, 7);

  // A sprite without CreateBuffer has no image, so it has the right type and is still refused.
  BVSSprite *imageless = Keep(BVSSprite::CreateWithCallbackNative());
  const struct Row {
    const char *name;
    std::vector<BVSObject *> arguments;
    std::string expected;
  } rows[] = {
      {"no arguments", {}, "EffectSprite.AddParticle needs an image and a ParticleParam"},
      {"an Integer for the Resource", {Int(1), Param({})}, "EffectSprite.AddParticle needs an image and a ParticleParam"},
      {"a Resource without image", {imageless, Param({})}, "EffectSprite.AddParticle needs an image and a ParticleParam"},
      {"no ParticleParam", {resource}, "EffectSprite.AddParticle needs an image and a ParticleParam"},
      {"an Integer for the param", {resource, Int(3)}, "EffectSprite.AddParticle needs an image and a ParticleParam"},
      {"a count that is no integer", {resource, Param({}), Param({})}, "整数型引数に不正な型のオブジェクトが渡されました。"},
  };
  // The rows hold vectors, so the call is spelled out here instead of going through Call. The
  // emitter count stays at the two added above, which shows that a refused call leaves nothing
  // behind.
  for (const Row &row : rows) {
    int32_t index = -1;
    ASSERT_EQ(effect->ResolveMemberFunction(&context, &index, L"AddParticle"), nullptr);
    ObjectList list;
    list.Add(nullptr);
    for (BVSObject *argument : row.arguments) list.Add(argument);
    EXPECT_EQ(Failure(effect->InvokeMemberFunction(&context, index, list)), row.expected) << row.name;
    list.Clear();
    EXPECT_EQ(effect->emitters.size(), 2u) << row.name;
  }
}

TEST_F(EffectSpriteTest, ParticlesDrawTheirValuesFromMT19937AndArePlacedOnTheirWave) {
  // A draw takes two outputs. With every range open x, y, speed, amplitude, wavelength and phase
  // take 6 * 2 = 12. A range whose minimum equals its maximum draws nothing, which leaves x, y and
  // phase, 3 * 2 = 6.
  const struct Row {
    const char *name;
    int32_t speed[2], amplitude[2], wave[2];
    int outputs;  // 32-bit outputs used by one spawn
  } rows[] = {
      {"every range open", {10, 30}, {5, 15}, {100, 200}, 12},
      {"fixed speed, no sway", {50, 50}, {0, 0}, {400, 400}, 6},
      {"speed 0 falls at 1", {0, 0}, {0, 0}, {0, 0}, 6},
  };
  for (const Row &row : rows) {
    EffectSprite *sprite = NewEffect(2);
    // Seeded before AddParticle, because the one initial particle is drawn during that call.
    sprite->random.seed(1234);
    std::mt19937 reference(1234);
    ASSERT_EQ(Add(*sprite, Param({{L"nSpeedMin", row.speed[0]}, {L"nSpeedMax", row.speed[1]},
                                  {L"nAmplitudeMin", row.amplitude[0]}, {L"nAmplitudeMax", row.amplitude[1]},
                                  {L"nWaveLengthMin", row.wave[0]}, {L"nWaveLengthMax", row.wave[1]}}),
                  1),
              "")
        << row.name;
    ASSERT_EQ(sprite->particles.size(), 1u) << row.name;
    const EffectSprite::EffectParticle &p = *sprite->particles[0];
    // A range that is closed or reversed gives its minimum and leaves the reference generator
    // untouched. Drawing here anyway would shift all the values after it.
    auto varied = [&](const int32_t range[2]) {
      return range[0] >= range[1] ? double(range[0]) : Uniform(reference, range[0], range[1]);
    };
    // The next six checks use up the reference generator in the effect's own order, so they cannot
    // be rearranged.
    EXPECT_DOUBLE_EQ(p.baseX, Uniform(reference, 0, 800)) << row.name;
    EXPECT_DOUBLE_EQ(p.y, Uniform(reference, 0, 600)) << row.name;
    // The lower bound is applied after the draw, so a speed of 0 becomes 1 while the number of
    // outputs used stays the same.
    EXPECT_DOUBLE_EQ(p.speed, std::max(varied(row.speed), 1.0)) << row.name;
    EXPECT_DOUBLE_EQ(p.amplitude, varied(row.amplitude)) << row.name;
    EXPECT_DOUBLE_EQ(p.waveLength, std::max(varied(row.wave), 1.0)) << row.name;
    EXPECT_DOUBLE_EQ(p.phase, Uniform(reference, 0, 2 * std::numbers::pi)) << row.name;
    // A fresh generator skips the expected number of outputs. Its next output equals the sprite's
    // next one only if the spawn used exactly that many.
    std::mt19937 counted(1234);
    counted.discard(row.outputs);
    EXPECT_EQ(sprite->random(), counted()) << row.name << ": outputs used";

    const MovenaGL::MGLSprite::Parameter &param = p.sprite->GetParameter();
    // The wave gives the horizontal centre of the image, and half its width, 4, is taken off to
    // get the left edge. With amplitude 0 that is baseX - 4. The vertical position is y itself,
    // with no such shift.
    EXPECT_DOUBLE_EQ(param.vDst[0],
                     p.baseX + p.amplitude * std::sin(2 * std::numbers::pi * p.y / p.waveLength + p.phase) -
                         kImageWidth / 2.0)
        << row.name;
    EXPECT_DOUBLE_EQ(param.vDst[1], p.y) << row.name;
    EXPECT_TRUE(p.sprite->IsVisible()) << row.name;
    EXPECT_FALSE(p.sprite->IsEnabled()) << row.name << ": no input";
    EXPECT_EQ(p.sprite->GetParent(), sprite->GetNative()) << row.name;
    EXPECT_EQ(p.sprite->GetImageSize().width, kImageWidth) << row.name;
  }
}

TEST_F(EffectSpriteTest, TicksSpawnByRateAndMoveAtMostAQuarterSecond) {
  // A tick earns rate * 0.1 credit and a whole credit becomes a particle. Rate 3 collects 0.3,
  // 0.6, 0.9, 1.2, so the first comes on tick 4. The 0.2 left over grows to 0.5, 0.8, 1.1, so the
  // second comes on tick 7.
  const struct Row {
    int32_t rate;
    std::vector<size_t> counts;  // live particles after each 100 ms tick
  } rows[] = {
      {10, {1, 2, 3, 4}},
      {3, {0, 0, 0, 1, 1, 1, 2}},
  };
  for (const Row &row : rows) {
    effect = NewEffect(1);
    ASSERT_EQ(Add(*effect, Param({{L"nGenerateCount", row.rate}})), "");
    for (size_t i = 0; i < row.counts.size(); ++i) {
      Tick(100);
      EXPECT_EQ(effect->particles.size(), row.counts[i]) << "rate " << row.rate << " tick " << i + 1;
    }
    // A live particle has one child sprite under the effect's native sprite, so the two counts
    // must agree.
    EXPECT_EQ(effect->GetNative()->GetChildCount(), row.counts.back());
  }

  effect = NewEffect(1);
  // The rate is left at 0, so the one initial particle stays the only one, and equal limits fix
  // its speed at 40.
  ASSERT_EQ(Add(*effect, Param({{L"nSpeedMin", 40}, {L"nSpeedMax", 40}}), 1), "");
  const double start = effect->particles[0]->y;
  Tick(1000);
  // 1000 ms count as 250, so the particle falls 40 * 0.25 = 10.
  EXPECT_DOUBLE_EQ(effect->particles[0]->y, start + 40 * 0.25) << "a tick moves at most 250 ms";
  Tick(0);
  BVSSpriteObjects::LegacyAnimationFlags.store(3);
  Tick(100);
  EXPECT_DOUBLE_EQ(effect->particles[0]->y, start + 40 * 0.25) << "no move on 0 ms or without bit 4";
  BVSSpriteObjects::LegacyAnimationFlags.store(7);
  Tick(100);
  // 0.25 s from the long tick and 0.1 s from this one make 40 * 0.35 = 14. The time that passed
  // while bit 4 was clear is not made up for.
  EXPECT_DOUBLE_EQ(effect->particles[0]->y, start + 40 * 0.35);

  // SetParticleCount(0, 0) stops the generation; the particles go on falling.
  effect = NewEffect(1);
  ASSERT_EQ(Add(*effect, Param({{L"nGenerateCount", 10}, {L"nSpeedMin", 0}, {L"nSpeedMax", 0}}), 5), "");
  int64_t value = -1;
  EXPECT_EQ(Call(*effect, L"SetParticleCount", {Int(0), Int(0)}, &value), "");
  EXPECT_EQ(value, 0);
  const double before = effect->particles[0]->y;
  // At 10 a second three ticks would have added three particles. The five left fall at the lowest
  // speed, 1 a second, so they move just 0.3.
  Tick(100, 3);
  EXPECT_EQ(effect->particles.size(), 5u);
  EXPECT_GT(effect->particles[0]->y, before);
  EXPECT_EQ(Call(*effect, L"RemoveAllParticle", {}, &value), "");
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(effect->particles.empty());
  EXPECT_TRUE(effect->emitters.empty());
  EXPECT_EQ(effect->GetNative()->GetChildCount(), 0u);
  EXPECT_EQ(static_cast<BVSReference *>(effect->GetElementAt(-31))->GetTarget(), nullptr);
}

TEST_F(EffectSpriteTest, AParticleLeavesOnTheTickItPassesTheAreaAndTheParentSetsTheArea) {
  // 60 a second in 100 ms ticks: 6 a tick from -6, so y reaches 606 (height + area) exactly.
  ASSERT_EQ(Add(*effect, Param({{L"nGenerateCount", 10}, {L"nSpeedMin", 60}, {L"nSpeedMax", 60}})), "");
  Tick(100);
  ASSERT_EQ(effect->particles.size(), 1u);
  // The first tick earned 10 * 0.1 = 1 particle. Stopping the generation now leaves that one alone
  // to be followed.
  ASSERT_EQ(Call(*effect, L"SetParticleCount", {Int(0), Int(0)}), "");
  // It starts one image height above the area, at -6, and already moves 6 in the tick that made
  // it.
  EXPECT_DOUBLE_EQ(effect->particles[0]->y, 0);
  // 101 ticks of 6 reach 606, which still counts as inside. The next one takes it to 612 and
  // removes it.
  Tick(100, 101);
  ASSERT_EQ(effect->particles.size(), 1u);
  EXPECT_DOUBLE_EQ(effect->particles[0]->y, 606);
  Tick(100);
  EXPECT_TRUE(effect->particles.empty());
  EXPECT_EQ(effect->GetNative()->GetChildCount(), 0u);

  EXPECT_EQ(effect->areaWidth, 800);
  EXPECT_EQ(effect->areaHeight, 600);
  BVSSprite *parent = Keep(BVSSprite::CreateWithCallbackNative());
  ASSERT_EQ(parent->GetNative()->CreateBuffer(640, 480, 0, 32, 0, false, false, 1), 0);
  // The right and bottom edges are the last column and row, so 639 and 479 stand for a size of 640
  // x 480.
  MovenaGL::MGLSpriteRect rect{0, 0, -1, -1};
  ASSERT_TRUE(parent->GetNative()->GetRectangle(&rect));
  ASSERT_EQ(rect.right, 639);
  ASSERT_EQ(rect.bottom, 479);
  parent->GetNative()->AddChild(effect->GetNative());
  // The area is checked after another AddParticle made under the parent. Until then it was 800 x
  // 600, the size used without one.
  ASSERT_EQ(Add(*effect, Param({})), "");
  EXPECT_EQ(effect->areaWidth, 640);
  EXPECT_EQ(effect->areaHeight, 480);
  // The fixture empties the globals, and the effect with them, before it deletes the kept parent,
  // so the link is undone while both sprites exist.
  parent->GetNative()->DetachChild(effect->GetNative());
}

TEST_F(EffectSpriteTest, NoMoreThan1024ParticlesLiveAndTheCreditIsUsedUp) {
  // Falling at 1 a second none of them leaves the area during the test.
  ASSERT_EQ(Add(*effect, Param({{L"nGenerateCount", INT32_MAX}, {L"nSpeedMin", 0}, {L"nSpeedMax", 0}}), 5000), "");
  EXPECT_EQ(effect->particles.size(), EffectSprite::kMaxParticles);
  // At this rate a 250 ms tick earns about 536870911 credits while there is no place for even one
  // particle.
  Tick(250);
  EXPECT_EQ(effect->particles.size(), EffectSprite::kMaxParticles);
  // The whole part of the credit is spent although nothing could be spawned, so it does not pile
  // up for a burst once places become free.
  EXPECT_LT(effect->emitters[0].spawnCredit, 1.0);
  EXPECT_EQ(effect->GetNative()->GetChildCount(), EffectSprite::kMaxParticles);
}

TEST_F(EffectSpriteTest, SixEmittersSaveAsFourAndTheCommitAddsThemAgain) {
  const std::vector<uint8_t> empty = Save(*NewEffect(2));
  ASSERT_GE(empty.size(), 4u);
  // An effect without emitters ends its saved form with the 32-bit count, so the last four bytes
  // give its offset. In a fuller save the emitter records follow it.
  const size_t countAt = empty.size() - 4;
  ASSERT_EQ(Word(empty, countAt), 0u);

  // The rate, lowest speed and initial count differ for each k, so a lost or exchanged emitter
  // shows after loading.
  for (int32_t k = 0; k < 6; ++k) {
    ASSERT_EQ(Add(*effect, Param({{L"nGenerateCount", 10 + k}, {L"nSpeedMin", 20 + k}, {L"nSpeedMax", 90},
                                  {L"nAmplitudeMax", 30}, {L"nWaveLengthMin", 300}}),
                  k),
              "");
  }
  std::string error;
  const std::vector<uint8_t> bytes = Save(*effect, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(Word(bytes, countAt), 4u);
  WriteSeed("four_emitters", bytes);
  WriteSeed("no_emitters", empty);

  EffectSprite *copy = NewEffect(2);
  ASSERT_EQ(Load(*copy, bytes), "");
  // Deserialize just sets the emitters aside. ResolveLoadedReferences adds them, when the
  // references to their images can be followed.
  EXPECT_EQ(copy->pendingEmitters.size(), 4u);
  EXPECT_TRUE(copy->emitters.empty());
  ASSERT_EQ(Failure(copy->ResolveLoadedReferences(&context)), "");
  ASSERT_EQ(copy->emitters.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(copy->emitters[k].generateCount, 10 + int32_t(k)) << k;
    EXPECT_EQ(copy->emitters[k].initialCount, int32_t(k)) << k;
    EXPECT_EQ(copy->emitters[k].speedMin, 20.0 + k) << k;
    EXPECT_EQ(copy->emitters[k].amplitudeMax, 30) << k;
    EXPECT_EQ(copy->emitters[k].waveLengthMin, 300) << k;
    EXPECT_EQ(copy->emitters[k].imageHeight, kImageHeight) << k;
    EXPECT_EQ(static_cast<BVSReference *>(copy->GetElementAt(-31 - int32_t(k)))->GetTarget(), resource) << k;
  }
  EXPECT_EQ(copy->particles.size(), 0u + 1 + 2 + 3) << "initial particles spread anew";
  // The original has particles from six emitters and the copy from four, yet the bytes agree, so
  // live particles are not part of the saved form.
  EXPECT_EQ(Save(*copy), bytes);
}

TEST_F(EffectSpriteTest, ReadRecordsAreHeldToTheirLimits) {
  ASSERT_EQ(Add(*effect, Param({{L"nGenerateCount", 10}})), "");
  const std::vector<uint8_t> one = Save(*effect);
  const size_t countAt = Save(*NewEffect(2)).size() - 4;
  ASSERT_EQ(Word(one, countAt), 1u);
  // After the count come two 32-bit values at +4 and +8, then doubles from +12. Adding 40 to
  // speedMinAt reaches the sixth of these doubles.
  const size_t speedMinAt = countAt + 12;
  // Each row damages a good record in one place. Code 1 answers missing bytes and code 3 a value
  // out of its limits. A cut at countAt + 20 keeps the count, both 32-bit values and a single
  // double.
  const struct Row {
    const char *name;
    size_t cut;  // bytes kept, 0 for all
    size_t at;
    uint32_t value;
    double real;  // written at `at` when not 0
    std::string expected;
  } rows[] = {
      {"a saved count of 5", 0, countAt, 5, 0, "code 3"},
      {"a count past the record", 0, countAt, 0xFFFFFFFF, 0, "code 3"},
      {"no count", countAt, 0, 0, 0, "code 1"},
      {"an emitter cut short", countAt + 20, 0, 0, 0, "code 1"},
      {"a speed that is not a number", 0, speedMinAt, 0, std::numeric_limits<double>::quiet_NaN(), "code 3"},
      {"an infinite wavelength", 0, speedMinAt + 40, 0, std::numeric_limits<double>::infinity(), "code 3"},
      {"a speed no script can give", 0, speedMinAt, 0, 1e300, "code 3"},
      {"a reference cut short", one.size() - 3, 0, 0, 0, "データの読み込みに失敗しました。"},
  };
  for (const Row &row : rows) {
    std::vector<uint8_t> bytes = one;
    if (row.cut != 0) bytes.resize(row.cut);
    // NaN compares unequal to 0, so the row with NaN takes this branch as well.
    if (row.real != 0) {
      PutDouble(bytes, row.at, row.real);
    } else if (row.cut == 0) {
      PutWord(bytes, row.at, row.value);
    }
    EffectSprite *copy = NewEffect(2);
    const std::string failed = Load(*copy, bytes);
    EXPECT_EQ(failed, row.expected) << row.name;
    // Nothing may stay pending after a failure. This matters most for the last row, whose emitter
    // records are complete and whose error comes from the reference behind them.
    EXPECT_FALSE(copy->restorePending) << row.name;
    EXPECT_TRUE(copy->pendingEmitters.empty()) << row.name;
  }
  // Negative counts read as 0.
  std::vector<uint8_t> negative = one;
  // The cast wraps -3 to 0xFFFFFFFD, the bytes that a negative 32-bit count has in a record.
  PutWord(negative, countAt + 4, static_cast<uint32_t>(-3));
  PutWord(negative, countAt + 8, static_cast<uint32_t>(-4));
  EffectSprite *copy = NewEffect(2);
  ASSERT_EQ(Load(*copy, negative), "");
  ASSERT_EQ(Failure(copy->ResolveLoadedReferences(&context)), "");
  ASSERT_EQ(copy->emitters.size(), 1u);
  EXPECT_EQ(copy->emitters[0].generateCount, 0);
  EXPECT_EQ(copy->emitters[0].initialCount, 0);
}

}  // namespace
