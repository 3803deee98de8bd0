// The script ParticleSprite: its seven methods, the timer step with its failure line, the
// presentation pass that gives each particle a child sprite, and the seed's clock.
#include <gtest/gtest.h>

#include <memory>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/install_script_objects.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "bindings/lindrel/objects/sprite/legacy_animation_flags.h"
#include "bindings/lindrel/objects/sprite/particles/bvs_particle_sprite.h"
#include "sdl3/internal/sdl_clock.h"
#include "sprite/sprite_method_fixture.h"

namespace {

using BVSSpriteObjects::Particle;

// Calls the script methods of a particle sprite and checks their results, the simulation state
// they leave behind and the child sprites built from it. Parameters and emission go in through
// Call, the native sprite's OnTimer advances the simulation, and UpdatePresentation or
// PrepareFrame then matches the children to the particles. Many tests write particles or slots
// straight into GetParticleState, so that ages, images and positions are exact instead of drawn.
// The animation flags and the clock source are shared beyond one test, so the flags are put back
// in the destructor and the clock as soon as the sprite exists. The last test paints the children
// into a canvas and compares it with a stored picture.
class ParticleSpriteMethods : public spritetest::SpriteMethodFixture {
 protected:
  // Bit 4 of these flags lets the timer step particles, and one test stores 3, which lacks it.
  // Restoring 7 here also covers a test that a failed assertion ends early.
  ~ParticleSpriteMethods() override { BVSSpriteObjects::LegacyAnimationFlags.store(7); }

  std::unique_ptr<BVSParticleSprite> NewParticles() {
    return std::unique_ptr<BVSParticleSprite>(BVSParticleSprite::Create());
  }
  // Members that are not listed are absent from the record, and SetParticleParameter reads an
  // absent member as 0 and not as its default. Callers that want particles at normal size
  // therefore pass rZoom 1 themselves.
  BVSStructure *Record(std::initializer_list<std::pair<const wchar_t *, int32_t>> integers,
                       std::initializer_list<std::pair<const wchar_t *, double>> reals = {}) {
    BVSStructure *record = Keep(spritetest::MakeRecord(L"ParticleParameter", integers));
    for (const auto &member : reals) record->SetMemberReal(member.first, member.second);
    return record;
  }
  // An image Resource: a sprite with a w x h buffer filled with one colour.
  std::unique_ptr<BVSSprite> Picture(int32_t width, int32_t height, uint32_t argb) {
    auto picture = NewSprite();
    // EXPECT is used because ASSERT returns from the function without a value, which does not
    // compile in a helper that returns one.
    EXPECT_EQ(Call(*picture, L"CreateSprite", {Int(1), Int(width), Int(height)}).Integer(), 0);
    // The right and bottom edges belong to the rectangle, so a width of 10 runs from 0 to 9.
    BVSStructure *area = Keep(spritetest::MakeRecord(
        L"Rect", {{L"left", 0}, {L"top", 0}, {L"right", width - 1}, {L"bottom", height - 1}}));
    EXPECT_EQ(Call(*picture, L"FillRect", {area, Int(static_cast<int32_t>(argb))}).Integer(), 0);
    return picture;
  }
  // Child i belongs to particle i. The index is valid only after a presentation pass has built the
  // children, and a later pass with fewer particles can remove the child.
  static MovenaGL::MGLSprite *Child(BVSParticleSprite &sprite, size_t i) {
    return sprite.GetParticleState().children[i]->sprite;
  }
};

TEST_F(ParticleSpriteMethods, NamesResolveToTheirIndicesAndTheClassAnswersItsTypes) {
  auto sprite = NewParticles();
  const std::pair<const wchar_t *, int32_t> rows[] = {
      {L"SetParticleImageLimit", 4096}, {L"SetParticleImage", 4097},     {L"SetParticleParameter", 4098},
      {L"SetParticleGeneratorMask", 4099}, {L"SetParticleRectangle", 4100}, {L"CreateParticle", 4101},
      {L"SetParticleGenerator", 4102},  {L"GetInfo", 1024},              {L"AttachToneFilter", 1114},
  };
  for (const auto &[name, expected] : rows) {
    // Reset for each name, so that a lookup that writes nothing cannot pass with the index of the
    // previous row.
    int32_t index = -1;
    EXPECT_EQ(sprite->ResolveMemberFunction(&context, &index, name), nullptr);
    EXPECT_EQ(index, expected);
  }
  // 4103 is one past the last particle method, 4102, and must be refused instead of falling
  // through to another method.
  EXPECT_EQ(CallIndex(*sprite, 4103).Error(), "code 3");
  // A match answers the object itself and a mismatch answers null, so the inherited types must
  // give back this same pointer.
  EXPECT_EQ(sprite->IsTypeOf(L"ParticleSprite"), sprite.get());
  EXPECT_EQ(sprite->IsTypeOf(L"Sprite"), sprite.get());
  EXPECT_EQ(sprite->IsTypeOf(L"Resource"), sprite.get());
  EXPECT_EQ(sprite->IsTypeOf(L"SuperSprite"), nullptr);
  EXPECT_STREQ(sprite->GetTypeName(), L"ParticleSprite");
  EXPECT_STREQ(sprite->GetRuntimeClass()->name, "BVSParticleSprite");

  // The script class comes from the runtime's factory once the script objects are installed.
  BVSScriptObjects::InstallScriptObjects();
  std::unique_ptr<BVSObject> made(BVSRuntime::CreatePlatformObject(&context, L"ParticleSprite"));
  ASSERT_NE(made, nullptr);
  // The factory returns the base type, so only the cast shows that the object made for the script
  // name is the particle class.
  EXPECT_NE(made->DynamicCast(BSL_RUNTIME_CLASS(BVSParticleSprite)), nullptr);
}

TEST_F(ParticleSpriteMethods, SlotsAndImages) {
  auto sprite = NewParticles();
  BVSParticleSprite::ParticleState &state = sprite->GetParticleState();
  ASSERT_EQ(state.imageSlots.size(), 1u);
  // The limit's range is 0 to 4,096. Values on either side of it are errors, while 0 is accepted
  // and removes every slot.
  EXPECT_EQ(Call(*sprite, L"SetParticleImageLimit", {Int(4097)}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"SetParticleImageLimit", {Int(-1)}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"SetParticleImageLimit", {Int(0)}).Integer(), 0);
  EXPECT_TRUE(state.imageSlots.empty());
  EXPECT_EQ(Call(*sprite, L"SetParticleImageLimit").Integer(), 0);
  EXPECT_EQ(state.imageSlots.size(), 1u) << "no argument leaves one slot";

  // The odd height is deliberate: 7 / 2 shows the truncation to 3, while the even width gives
  // exactly 5.
  auto picture = Picture(10, 7, 0xFFFF0000u);
  EXPECT_EQ(Call(*sprite, L"SetParticleImage", {picture.get()}).Integer(), 0);
  EXPECT_NE(state.imageSlots[0]->image, nullptr) << "no index fills slot 0";
  EXPECT_EQ(state.imageSlots[0]->anchorX, 5);
  EXPECT_EQ(state.imageSlots[0]->anchorY, 3) << "half the height, truncated";
  // References are reached through negative element indices: the mask at -11 and slot 0 at -12.
  // With a single slot, -13 leads nowhere and answers null.
  EXPECT_EQ(sprite->GetElementAt(-12), &state.imageSlots[0]->reference);
  EXPECT_EQ(sprite->GetElementAt(-11), &state.generatorMask);
  EXPECT_EQ(sprite->GetElementAt(-13), nullptr);

  ASSERT_EQ(Call(*sprite, L"SetParticleImageLimit", {Int(2)}).Integer(), 0);
  BVSStructure *anchor = Keep(spritetest::MakeRecord(L"Point", {{L"x", 1}, {L"y", 2}}));
  // A slot index past the end comes back as the ordinary result 3, which a script can test. An
  // image argument of the wrong type, two calls below, is an error instead.
  EXPECT_EQ(Call(*sprite, L"SetParticleImage", {picture.get(), anchor, Int(5)}).Integer(), 3);
  EXPECT_EQ(Call(*sprite, L"SetParticleImage", {picture.get(), anchor, Int(1)}).Integer(), 0);
  EXPECT_EQ(state.imageSlots[1]->anchorX, 1);
  EXPECT_EQ(state.imageSlots[1]->anchorY, 2);
  EXPECT_EQ(Call(*sprite, L"SetParticleImage", {Int(4), anchor, Int(1)}).Error(), "code 3")
      << "an image that is not a Resource";

  // A Resource without a decoded image: a non-zero result, the reference kept, the image gone.
  auto empty = NewSprite();
  // The failed call still replaces what the slot held. Keeping the old image beside the new
  // reference would make the two disagree, and BindImage below still reports the missing image for
  // the kept reference.
  EXPECT_NE(Call(*sprite, L"SetParticleImage", {empty.get(), anchor, Int(1)}).Integer(), 0);
  EXPECT_EQ(state.imageSlots[1]->image, nullptr);
  EXPECT_EQ(state.imageSlots[1]->reference.GetTarget(), empty.get());
  EXPECT_EQ(BVSParticleSprite::BindImage(*state.imageSlots[1]), std::string(BVSParticleSprite::kNoDecodedImage));
  // The index is still needed here, because without one the call would address slot 0.
  EXPECT_EQ(Call(*sprite, L"SetParticleImage", {nullptr, nullptr, Int(1)}).Integer(), 0) << "absent image clears";
  EXPECT_EQ(state.imageSlots[1]->reference.GetTarget(), nullptr);
}

TEST_F(ParticleSpriteMethods, ParametersRectangleMaskAndCounts) {
  auto sprite = NewParticles();
  BVSParticleSprite::ParticleState &state = sprite->GetParticleState();
  EXPECT_EQ(state.parameters.nAnimationSpeed, 256u);
  ASSERT_EQ(Call(*sprite, L"SetParticleParameter", {Record({{L"nDuration", 500}, {L"nAnimationSpeed", 128}},
                                                           {{L"rZoom", 2.0}, {L"rShrink", 0.25}})})
                .Integer(),
            0);
  EXPECT_EQ(state.parameters.nDuration, 500u);
  EXPECT_EQ(state.parameters.nAnimationSpeed, 128u);
  EXPECT_EQ(state.parameters.rZoom, 2.0);
  EXPECT_EQ(state.parameters.rFadeZoom, 0.0) << "a missing member reads 0";

  // Flicker array and vector members.
  BVSStructure *full = Record({}, {{L"rZoom", 1.0}});
  // One entry is supplied, so the flicker components after it must read as 0 and not keep earlier
  // values.
  auto *flickers = new BVSArray();
  auto *first = new BVSStructure(L"Flicker");
  first->SetMemberReal(L"rAmplitude", 3.5);
  first->SetMemberReal(L"rFrequencyRange", 0.25);
  flickers->Elements().Add(first);
  full->AddMember(L"pfFlickness", flickers);
  auto *gravity = new BVSStructure(L"Vector2");
  // 1.5 and -9.75 are exact in binary floating point, so the exact comparisons below hold after
  // the narrowing to float.
  gravity->SetMemberReal(L"x", 1.5);
  gravity->SetMemberReal(L"y", -9.75);
  full->AddMember(L"vGravity", gravity);
  full->SetMemberInteger(L"vStream", 7);  // not a structure: (0, 0)
  ASSERT_EQ(Call(*sprite, L"SetParticleParameter", {full}).Integer(), 0);
  EXPECT_EQ(state.parameters.pfFlickness[0].rAmplitude, 3.5);
  EXPECT_EQ(state.parameters.pfFlickness[0].rFrequencyRange, 0.25);
  EXPECT_EQ(state.parameters.pfFlickness[1].rAmplitude, 0.0);
  EXPECT_EQ(state.parameters.vGravity[0], 1.5f);
  EXPECT_EQ(state.parameters.vGravity[1], -9.75f);
  EXPECT_EQ(state.parameters.vStream[0], 0.0f);

  // The first three records pair one bad member with a valid rZoom of 5. If members were stored
  // before the whole record had been accepted, the zoom would change from 1 to 5, so checking the
  // zoom alone reveals a partial update.
  const std::pair<const char *, BVSStructure *> refused[] = {
      {"nFlags 2", Record({{L"nFlags", 2}}, {{L"rZoom", 5.0}})},
      {"nFadeTransparency 257", Record({{L"nFadeTransparency", 257}}, {{L"rZoom", 5.0}})},
      {"rShrink 1.5", Record({}, {{L"rShrink", 1.5}, {L"rZoom", 5.0}})},
      {"infinite zoom", Record({}, {{L"rZoom", INFINITY}})},
  };
  for (const auto &[name, record] : refused) {
    EXPECT_EQ(Call(*sprite, L"SetParticleParameter", {record}).Error(), "code 3") << name;
    EXPECT_EQ(state.parameters.rZoom, 1.0) << name << ": the old parameters stay";
  }
  EXPECT_EQ(Call(*sprite, L"SetParticleParameter", {Int(1)}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"SetParticleParameter").Error(), BVSMessage::kArgumentCount);

  // An object given as a mask is answered with an error text. No argument and null both succeed,
  // since neither asks for a mask.
  EXPECT_EQ(Call(*sprite, L"SetParticleGeneratorMask", {sprite.get()}).Error(),
            "Particle generator masks are not supported by this Android adapter");
  EXPECT_EQ(Call(*sprite, L"SetParticleGeneratorMask").Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"SetParticleGeneratorMask", {nullptr}).Integer(), 0);

  EXPECT_EQ(state.particleRect[2], 639);
  // A record without members gives left and top 0 but right and bottom -1. With inclusive edges
  // that is a width of -1 - 0 + 1 = 0, an empty area and not a single pixel.
  ASSERT_EQ(Call(*sprite, L"SetParticleRectangle", {Keep(new BVSStructure(L"Rect"))}).Integer(), 0);
  EXPECT_EQ(state.particleRect[0], 0);
  EXPECT_EQ(state.particleRect[1], 0);
  EXPECT_EQ(state.particleRect[2], -1);
  EXPECT_EQ(state.particleRect[3], -1);

  EXPECT_EQ(Call(*sprite, L"CreateParticle", {Int(0)}).Integer(), 0);
  // Going over the particle limit gives result 3 and emits nothing, not even the part that would
  // fit. A negative count is an error instead.
  EXPECT_EQ(Call(*sprite, L"CreateParticle", {Int(70000)}).Integer(), 3);
  EXPECT_TRUE(state.particles.empty());
  EXPECT_EQ(Call(*sprite, L"CreateParticle", {Int(-1)}).Error(), "code 3");
  // The sprite is moved before the emission because a particle takes its starting point from the
  // sprite at that moment. The generator area has no width or height by default, so both particles
  // start exactly there.
  ASSERT_EQ(Call(*sprite, L"MovePosition", {Int(30), Int(40)}).Integer(), 0);
  EXPECT_EQ(Call(*sprite, L"CreateParticle", {Int(2)}).Integer(), 0);
  ASSERT_EQ(state.particles.size(), 2u);
  EXPECT_EQ(state.particles[0].position[0], 30.0f) << "emitted at the sprite's position";
  EXPECT_EQ(state.particles[0].position[1], 40.0f);
  EXPECT_EQ(Call(*sprite, L"SetParticleGenerator", {Int(-5)}).Error(), "code 3");
  EXPECT_EQ(Call(*sprite, L"SetParticleGenerator", {Int(300)}).Integer(), 0);
  EXPECT_EQ(state.generationRate, 300u);
}

TEST_F(ParticleSpriteMethods, TheLimitFailsTheTimerOnceUntilNewParametersOrRate) {
  auto sprite = NewParticles();
  BVSParticleSprite::ParticleState &state = sprite->GetParticleState();
  // Fills the list to exactly the limit, so that the 16 particles due in a 16 ms tick at the rate
  // set next cannot fit.
  ASSERT_EQ(Call(*sprite, L"CreateParticle", {Int(65536)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"SetParticleGenerator", {Int(100000)}).Integer(), 0);
  const char *line = "Particle simulation failed: invalid values or particle count limit";
  // Counts every occurrence of the line in the whole log. The search resumes one character after
  // each hit, since starting again at the hit itself would never end.
  auto failures = [&] {
    const std::string all = log.All();
    size_t n = 0;
    for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++n;
    return n;
  };
  MovenaGL::MGLSprite *native = sprite->GetNative();
  native->OnTimer(16);
  // The first failed step sets this flag, and while it is set the timer skips the simulation.
  // Without it the same line would be logged on each tick.
  EXPECT_TRUE(state.simulationFailed);
  native->OnTimer(16);
  native->OnTimer(16);
  EXPECT_EQ(failures(), 1u) << "logged once, then no steps:\n" << log.All();
  EXPECT_TRUE(log.Has(std::string("KestrinVantle: ") + line, SDL_LOG_PRIORITY_ERROR)) << log.All();
  EXPECT_EQ(state.particles[0].age, 0u);

  // Accepted parameters clear the flag even though the rate is still too high, so the next tick
  // tries again and logs a second line. Duration 0 keeps the particles alive for the age checks
  // that follow.
  ASSERT_EQ(Call(*sprite, L"SetParticleParameter", {Record({{L"nDuration", 0}}, {{L"rZoom", 1.0}})}).Integer(), 0);
  EXPECT_FALSE(state.simulationFailed);
  native->OnTimer(16);
  EXPECT_EQ(failures(), 2u) << "new parameters let the timer step (and fail) again";
  // A new rate clears the flag as well. The next tick is the fifth in this test and the first to
  // succeed, which is why the age is 16 and not 80.
  ASSERT_EQ(Call(*sprite, L"SetParticleGenerator", {Int(0)}).Integer(), 0);
  native->OnTimer(16);
  EXPECT_EQ(failures(), 2u);
  EXPECT_EQ(state.particles[0].age, 16u) << "rate 0 fits: the step runs";

  // 3 has bits 1 and 2 but not 4, so the timer leaves the particles alone although the rate is now
  // harmless.
  BVSSpriteObjects::LegacyAnimationFlags.store(3);
  native->OnTimer(16);
  EXPECT_EQ(state.particles[0].age, 16u) << "without animation flag 4 nothing moves";
}

TEST_F(ParticleSpriteMethods, PresentationFadesAndKeepsOneChildPerParticle) {
  auto sprite = NewParticles();
  BVSParticleSprite::ParticleState &state = sprite->GetParticleState();
  auto picture = Picture(8, 8, 0xFF00FF00u);
  ASSERT_EQ(Call(*sprite, L"SetParticleImage", {picture.get()}).Integer(), 0);
  // Raised after the image was set, so slot 0 keeps its picture and the new slot 1 stays empty for
  // the hidden particles below.
  ASSERT_EQ(Call(*sprite, L"SetParticleImageLimit", {Int(2)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"SetParticleParameter",
                 {Record({{L"nFadein", 100}, {L"nFadeTransparency", 256}}, {{L"rFadeZoom", 2.0}, {L"rZoom", 1.0}})})
                .Integer(),
            0);
  ASSERT_EQ(Call(*sprite, L"CreateParticle", {Int(10)}).Integer(), 0);
  const uint32_t ages[] = {0, 50, 100, 150};
  for (size_t i = 0; i < 10; ++i) {
    // Particles 0 to 3 show the picture, 4 to 7 point at the empty slot and 8 and 9 point past
    // both slots. The ages repeat in fours, so particle i below 4 has age ages[i].
    state.particles[i].image = i < 4 ? 0 : (i < 8 ? 1 : 5);
    state.particles[i].age = ages[i % 4];
  }
  sprite->UpdatePresentation();
  ASSERT_EQ(state.children.size(), 10u);
  EXPECT_EQ(sprite->GetNative()->GetChildCount(), 10u);
  // The fade-in runs over 100 ms from the fade values to the particle's own. At age 50 half of it
  // is left: transparency 256 * 50 / 100 = 128 and zoom 1 + (2 - 1) * 50 / 100 = 1.5. From age 100
  // on, transparency is 0 and the zoom is 1.
  const struct {
    int32_t transparency;
    double zoom;
  } faded[] = {{256, 2.0}, {128, 1.5}, {0, 1.0}, {0, 1.0}};
  for (size_t i = 0; i < 4; ++i) {
    const MovenaGL::MGLSprite::Parameter &param = Child(*sprite, i)->GetParameter();
    EXPECT_EQ(param.nTransparency, faded[i].transparency) << "age " << ages[i];
    EXPECT_DOUBLE_EQ(param.vZoom[0], faded[i].zoom) << "age " << ages[i];
    EXPECT_DOUBLE_EQ(param.vZoom[1], faded[i].zoom) << "age " << ages[i];
    // The centre is the slot's anchor, half of the 8-pixel width.
    EXPECT_EQ(param.vCenter[0], 4.0);
    EXPECT_TRUE(Child(*sprite, i)->IsVisible());
  }
  EXPECT_FALSE(Child(*sprite, 4)->IsVisible()) << "an empty slot hides its particle";
  EXPECT_FALSE(Child(*sprite, 9)->IsVisible()) << "a slot past the last hides its particle";
  EXPECT_EQ(Child(*sprite, 9)->GetParent(), sprite->GetNative()) << "hidden children stay";

  state.particles.resize(3);
  // Preparing the native sprite's frame runs the presentation pass too, and the children of the
  // seven dropped particles must go from the list and from the native sprite alike.
  sprite->GetNative()->PrepareFrame();
  EXPECT_EQ(state.children.size(), 3u);
  EXPECT_EQ(sprite->GetNative()->GetChildCount(), 3u);

  // A load sets this while particles and images do not yet belong together. The pass must then do
  // nothing, even though one particle now faces three children.
  state.restoring = true;
  state.particles.resize(1);
  sprite->UpdatePresentation();
  EXPECT_EQ(state.children.size(), 3u) << "a restore in progress leaves the children";
}

// A child takes its frame image again only when the frame changes, and draws with the native
// sprite's drawing flags.
TEST_F(ParticleSpriteMethods, AChildFollowsItsFrameAndTheNativesDrawingFlags) {
  auto sprite = NewParticles();
  BVSParticleSprite::ParticleState &state = sprite->GetParticleState();
  auto picture = Picture(8, 8, 0xFF00FF00u);
  ASSERT_EQ(Call(*sprite, L"SetParticleImage", {picture.get()}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"CreateParticle", {Int(1)}).Integer(), 0);
  auto frames = std::make_shared<MovenaGL::MGLImage>();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 8;
  info.height = 8;
  // Four frames share 400 ms, so a frame lasts 100 ms and the frame index is the animation time
  // divided by 100.
  ASSERT_EQ(frames->CreateBuffer(&info, 0, 4, 400), 0);
  // Put into the slot directly, in place of the single-frame picture, because the test needs an
  // image with several frames.
  state.imageSlots[0]->image = frames;
  MovenaGL::MGLSprite::Parameter native = sprite->GetNative()->GetParameter();
  native.nFlags = 0x2345;
  sprite->GetNative()->SetParameter(native);

  // The times fall in frames 0, 0, 1, 1 and 0, so the image must change at the first, third and
  // last step and stay the same object at 80 and 199 ms.
  const struct {
    uint32_t time;
    bool newImage;
  } steps[] = {{50, true}, {80, false}, {150, true}, {199, false}, {0, true}};
  // Null at the start, so that the first image shown counts as new.
  const MovenaGL::MGLImageObject *last = nullptr;
  for (const auto &step : steps) {
    state.particles[0].animationTime = step.time;
    sprite->UpdatePresentation();
    const MovenaGL::MGLImageObject *shown = Child(*sprite, 0)->GetImage();
    ASSERT_NE(shown, nullptr) << step.time;
    EXPECT_EQ(shown != last, step.newImage) << "at " << step.time << " ms";
    last = shown;
    EXPECT_EQ(Child(*sprite, 0)->GetParameter().nFlags, 0x2345u);
  }
}

TEST_F(ParticleSpriteMethods, FadeOutAppliesOnlyWithinTheLife) {
  struct Row {
    const char *name;
    uint32_t duration, fadeout, age;
    int32_t transparency;
    double zoom;  // from the particle's 1 back toward the fade zoom of 3
  };
  // The fade-out covers the last nFadeout ms of the life. For 1,000 and 200 it starts at age 800,
  // so at 900 it is half done: transparency 200 * 100 / 200 = 100 and zoom 1 + (3 - 1) * 100 / 200
  // = 2. A fade of 300 in a life of 200 would start before birth, and that subtraction would wrap
  // in unsigned arithmetic, so such a fade must be left out.
  const Row rows[] = {
      {"age 900 of 1000, fade 200", 1000, 200, 900, 100 * 200 / 200, 2.0},
      {"age 800 is unfaded", 1000, 200, 800, 0, 1.0},
      {"a fade-out longer than the life never applies", 200, 300, 150, 0, 1.0},
      {"no life, no fade-out", 0, 300, 150, 0, 1.0},
  };
  for (const Row &row : rows) {
    auto sprite = NewParticles();
    BVSParticleSprite::ParticleState &state = sprite->GetParticleState();
    ASSERT_EQ(Call(*sprite, L"SetParticleImage", {Picture(4, 4, 0xFFFFFFFFu).get()}).Integer(), 0);
    state.parameters.nDuration = row.duration;
    state.parameters.nFadeout = row.fadeout;
    state.parameters.nFadeTransparency = 200;
    state.parameters.rFadeZoom = 3.0;
    ASSERT_EQ(Call(*sprite, L"CreateParticle", {Int(1)}).Integer(), 0);
    state.particles[0].age = row.age;
    // Set by hand so that the fade alone accounts for any difference between the particle's zoom
    // and the child's.
    state.particles[0].zoom = 1.0;
    sprite->UpdatePresentation();
    EXPECT_EQ(Child(*sprite, 0)->GetParameter().nTransparency, row.transparency) << row.name;
    EXPECT_DOUBLE_EQ(Child(*sprite, 0)->GetParameter().vZoom[0], row.zoom) << row.name;
  }
}

// The time is in nanoseconds and its low 32 bits are zero. Divided first, it gives 20,014,547 ms;
// cut to 32 bits before the division it would give 0, so the order of the two steps shows in the
// seed.
uint64_t FakeNow() { return 0x1234'0000'0000ull; }
void FakeDelay(uint64_t) {}

TEST_F(ParticleSpriteMethods, TheSeedComesFromTheClockInMilliseconds) {
  const sdl3::ClockSource fake = {&FakeNow, &FakeDelay};
  const sdl3::ClockSource *previous = sdl3::SetClockSourceForTesting(&fake);
  // The sprite must be created while the fake clock is installed, because the seed is taken at
  // creation. The previous source is put back straight afterwards, before the local fake goes out
  // of scope and before a check can end the test.
  auto sprite = NewParticles();
  sdl3::SetClockSourceForTesting(previous);
  EXPECT_EQ(sprite->GetParticleState().randomState, static_cast<uint32_t>(0x1234'0000'0000ull / 1000000));
}

}  // namespace

// Three particles of a two-colour image (one plain, one turned and zoomed, one half faded in)
// drawn by the software paint path into a canvas sprite's buffer.
#include "common/movenagl/image/mgl_image.h"
#include "tests/support/golden_png.h"

namespace {

constexpr uint32_t kParticleGoldenWidth = 64, kParticleGoldenHeight = 48;

TEST_F(ParticleSpriteMethods, ParticlesMatchTheGoldenPicture) {
  auto picture = Picture(8, 4, 0xFFE03020u);
  // Columns 4 to 7 get the second colour and columns 0 to 3 keep the first, so a turned or
  // mirrored particle can be told apart in the picture.
  BVSStructure *right = Keep(spritetest::MakeRecord(L"Rect", {{L"left", 4}, {L"top", 0}, {L"right", 7}, {L"bottom", 3}}));
  ASSERT_EQ(Call(*picture, L"FillRect", {right, Int(static_cast<int32_t>(0xFF2060F0u))}).Integer(), 0);

  auto sprite = NewParticles();
  BVSParticleSprite::ParticleState &state = sprite->GetParticleState();
  ASSERT_EQ(Call(*sprite, L"SetParticleImage", {picture.get()}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"SetParticleParameter",
                 {Record({{L"nFadein", 100}, {L"nFadeTransparency", 256}}, {{L"rFadeZoom", 1.0}, {L"rZoom", 1.0}})})
                .Integer(),
            0);
  ASSERT_EQ(Call(*sprite, L"MovePosition", {Int(10), Int(5)}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"CreateParticle", {Int(3)}).Integer(), 0);
  // Ages 100 and 200 are past the 100 ms fade-in, so the first two particles are drawn opaque at
  // their own zoom. The third is halfway: transparency 128 and a zoom midway between the fade zoom
  // 1 and its own 1.5, which is 1.25.
  const struct {
    float x, y;
    double angle, zoom;
    uint32_t age;
  } placed[] = {{16, 12, 0, 1, 100}, {40, 20, 90, 2, 200}, {24, 36, 0, 1.5, 50}};
  for (size_t i = 0; i < 3; ++i) {
    Particle &particle = state.particles[i];
    particle.position[0] = placed[i].x;
    particle.position[1] = placed[i].y;
    particle.angle = placed[i].angle;
    particle.zoom = placed[i].zoom;
    particle.age = placed[i].age;
  }

  auto canvas = NewSprite();
  ASSERT_EQ(Call(*canvas, L"CreateSprite", {Int(1), Int(kParticleGoldenWidth), Int(kParticleGoldenHeight)}).Integer(), 0);
  ASSERT_EQ(Call(*canvas, L"SetBackColor", {Int(static_cast<int32_t>(0xFF303030u)), Int(1)}).Integer(), 0);
  ASSERT_EQ(Call(*canvas, L"AddSprite", {Int(0), sprite.get()}).Integer(), 0);
  ASSERT_EQ(Call(*sprite, L"SetVisible", {Int(1)}).Integer(), 0);
  // Builds the children from the particles placed above. It has to come before Refresh, which
  // would otherwise find nothing to paint for this sprite.
  sprite->GetNative()->PrepareFrame();
  ASSERT_EQ(state.children.size(), 3u);
  ASSERT_EQ(Call(*canvas, L"Refresh").Integer(), 0);

  std::vector<uint32_t> drawn;
  for (uint32_t y = 0; y < kParticleGoldenHeight; ++y) {
    for (uint32_t x = 0; x < kParticleGoldenWidth; ++x) {
      // Starts at 0 for each pixel, so that a read that stores nothing cannot repeat the colour of
      // the pixel before it.
      uint32_t argb = 0;
      MovenaGL::MGLImage::GetPixelARGB(canvas->GetImage(), &argb, static_cast<int32_t>(x), static_cast<int32_t>(y));
      drawn.push_back(argb);
    }
  }
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/script_particles_64x48.png";
  // In rewrite mode the file is written first and then read back below, so the comparison also
  // checks that the picture survives the round trip.
  if (golden_png::RewriteRequested("RUXAL_WRITE_SPRITE_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, kParticleGoldenWidth, kParticleGoldenHeight, drawn));
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, kParticleGoldenWidth, kParticleGoldenHeight);
  EXPECT_EQ(golden_png::DifferingPixels(drawn, golden, 1), 0u) << path;
}

}  // namespace
