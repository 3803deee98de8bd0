// The sub-composition item: compositions read from scene text, the main instance's time map
// advanced frame by frame, dynamic instances, the per-frame instancing queue with its pool, the
// deferred deletion, and the references that cannot make an instance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/particles/s3d_particle_shoot_serializer.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene_test_support.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/s_procedure_queue.h"

namespace {

using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DSubCompositionSerializer;
using Composition = S3DSceneComposer::Composition;

// Counts the compositions it builds.
class CountingComposer : public S3DSceneComposer {
 public:
  using S3DSceneComposer::S3DSceneComposer;
  // Compositions built for nested sub-composition items come through this same virtual call and
  // are counted too. The count rises before the base runs, so a call that yields nothing still
  // counts.
  Composition *CreateComposition(CompositionInfo *descriptor, Composition *parent, int32_t value) override {
    ++built;
    return S3DSceneComposer::CreateComposition(descriptor, parent, value);
  }
  // The tests compare differences of this number, because building the host already raises it.
  int built = 0;
};

// Logs the item events an instance hears; tells when it is destroyed.
class EventLog : public S3DSceneComposer::Controller {
 public:
  EventLog(std::vector<std::string> *log, bool *destroyed = nullptr)
      : Controller(L"event_log"), log_(log), destroyed_(destroyed) {}
  // The flag is the one way a test can see the moment of deletion, since by then the composition
  // that held the controller can no longer be asked.
  ~EventLog() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }
  // The wide characters are narrowed one by one, which is exact for plain ASCII event names such
  // as StopItem.
  void OnExtendNotify(const wchar_t *text, void *, void *, void *) override {
    log_->push_back(SSystem::SString(text).GetLength() != 0 ? std::string(text, text + std::wcslen(text)) : "");
  }

 private:
  std::vector<std::string> *log_;
  bool *destroyed_;
};

// Asks its composition to jump to a frame every time a frame is applied.
class Jumper : public S3DSceneComposer::Controller {
 public:
  Jumper(Composition *composition, double target) : Controller(L"jumper"), composition_(composition), target_(target) {}
  // Applying a frame posts a jump, and the jump applies a frame again. Left alone this would never
  // end, which is what the bound on jumps is tested against.
  void ApplySequencers(int32_t, double) override {
    ++applied;
    composition_->PostTimelineFrame(target_);
  }
  int applied = 0;

 private:
  Composition *composition_;
  double target_;
};

// A procedure of someone else's.
class Flagging : public SSystem::SProcedure {
 public:
  // The flag shows whether the procedure has run, and so whether an item ran work from the scene's
  // queue that it had not posted.
  explicit Flagging(bool *ran) : ran_(ran) {}
  void Execute() override { *ran_ = true; }

 private:
  bool *ran_;
};

// "child" runs 100 frames at 60 a second, so 500 ms is 30 frames, and most numbers below come from
// that. "still" gives no rate. In "host" each item differs from the plain one by the setting its
// id hints at, and the hidden ones have no main instance. "self" refers to itself, and "a" and "b"
// to each other. In "sparks" one emitter draws into "sub" while another points at the shooter,
// which is no render target.
const char *const kScene =
    "<scene><compositions>"
    "<composition id=\"child\" total_frames=\"100\" frames_per_sec=\"60\" frame_scale=\"1\"><space id=\"\"/></composition>"
    "<composition id=\"still\" total_frames=\"100\"><space id=\"\"/></composition>"
    "<composition id=\"host\" total_frames=\"1000\" frames_per_sec=\"60\" frame_scale=\"1\"><space id=\"\"><children>"
    "<sub_composition id=\"frame\"><ref_composition value=\"child\"/><timemap_offset value=\"10\"/></sub_composition>"
    "<sub_composition id=\"running\"><ref_composition value=\"child\"/><auto_stop value=\"false\"/>"
    "</sub_composition>"
    "<sub_composition id=\"timer\"><ref_composition value=\"child\"/><timemap_method value=\"timer\"/></sub_composition>"
    "<sub_composition id=\"frozen\"><ref_composition value=\"still\"/><timemap_method value=\"timer\"/></sub_composition>"
    "<sub_composition id=\"loop\"><ref_composition value=\"child\"/><timemap_loop value=\"true\"/></sub_composition>"
    "<sub_composition id=\"hidden\"><ref_composition value=\"child\"/><comp_visible value=\"false\"/></sub_composition>"
    "<sub_composition id=\"unpooled\"><ref_composition value=\"child\"/><pool_instance value=\"false\"/>"
    "<comp_visible value=\"false\"/></sub_composition>"
    "<sub_composition id=\"nowhere\"><ref_composition value=\"missing\"/></sub_composition>"
    "<sub_composition id=\"mapped\"><ref_composition value=\"child\"/><timemap_method value=\"timemap\"/>"
    "</sub_composition>"
    "<sub_composition id=\"released\"><ref_composition value=\"child\"/><auto_release value=\"true\"/>"
    "<comp_visible value=\"false\"/></sub_composition>"
    "</children></space></composition>"
    "<composition id=\"self\"><space id=\"\"><children>"
    "<sub_composition id=\"inner\"><ref_composition value=\"self\"/></sub_composition>"
    "</children></space></composition>"
    "<composition id=\"a\"><space id=\"\"><children>"
    "<sub_composition id=\"to_b\"><ref_composition value=\"b\"/></sub_composition></children></space></composition>"
    "<composition id=\"b\"><space id=\"\"><children>"
    "<sub_composition id=\"to_a\"><ref_composition value=\"a\"/></sub_composition></children></space></composition>"
    "<composition id=\"sparks\" total_frames=\"100\"><space id=\"\"><children>"
    "<sub_composition id=\"sub\"><ref_composition value=\"child\"/><comp_visible value=\"false\"/></sub_composition>"
    "<particle_emitter id=\"emitter\"><render_target value=\"sub\"/></particle_emitter>"
    "<particle_shooter id=\"gun\"><particle_item value=\"emitter\"/></particle_shooter>"
    "<particle_emitter id=\"astray\"><render_target value=\"gun\"/></particle_emitter>"
    "</children></space></composition>"
    "</compositions></scene>";

class SubComposition : public scene_test::SceneTest {
 protected:
  // Loading just registers the compositions. None is built until a test asks for it by id.
  void SetUp() override {
    scene_test::SceneTest::SetUp();
    std::string text = kScene;
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
  }

  // The caller owns the result. As a local of the test it is destroyed before the fixture's scene
  // and composer.
  std::unique_ptr<Composition> Build(const wchar_t *id) {
    S3DSceneComposer::CompositionInfo *info = composer.FindCompositionInfo(id, false);
    EXPECT_NE(info, nullptr);
    return std::unique_ptr<Composition>(composer.CreateComposition(info, nullptr, 0));
  }

  // The pointer belongs to the composition. A missing path gives null, so tests that expect the
  // item assert on it.
  static S3DSubCompositionSerializer *Item(Composition &composition, const wchar_t *path) {
    BSLObject *found = composition.FindItemByPath(path);
    return found != nullptr ? BSLCast<S3DSubCompositionSerializer>(found) : nullptr;
  }

  // The composer is given the manager's address, so the manager is declared first and destroyed
  // last.
  MovenaGL::S3DCompositionManager manager;
  CountingComposer composer{&manager};
  MovenaGL::S3DScene scene;
};

TEST_F(SubComposition, TheMainInstanceFollowsTheTimeMapOfItsMethod) {
  auto host = Build(L"host");
  ASSERT_NE(host, nullptr);

  // "frame": one parent frame a step, a seek lands at the frame less the offset.
  S3DSubCompositionSerializer *frame = Item(*host, L"frame");
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetMainInstance(), nullptr);
  host->ApplySpaceSequencers(2, 50);
  // The seek, flag 2, lands at 50 less the offset of 10.
  EXPECT_DOUBLE_EQ(frame->GetMainInstance()->GetCurrentFrame(), 40);
  for (int f = 51; f <= 53; ++f) host->ApplySpaceSequencers(0, f);
  // Three plain steps after the seek add one frame each: 40 + 3.
  EXPECT_DOUBLE_EQ(frame->GetMainInstance()->GetCurrentFrame(), 43);
  // Before the offset has passed the instance waits at frame 0.
  host->ApplySpaceSequencers(3, 4);
  EXPECT_DOUBLE_EQ(frame->GetMainInstance()->GetCurrentFrame(), 0);

  // "timer": 60 frames a second, 500 ms in 25 ticks of 20 ms; no rate advances nothing.
  S3DSubCompositionSerializer *timer = Item(*host, L"timer");
  S3DSubCompositionSerializer *frozen = Item(*host, L"frozen");
  // One tick is 20 * 60 / 1000 = 1.2 frames, which binary fractions cannot hold exactly. The sum
  // of 25 ticks is therefore compared with a tolerance, while the frozen one must be exactly 0.
  for (int tick = 0; tick < 25; ++tick) {
    timer->UpdateInScene(&scene, 20);
    frozen->UpdateInScene(&scene, 20);
  }
  EXPECT_NEAR(timer->GetMainInstance()->GetCurrentFrame(), 30, 1e-9);
  EXPECT_EQ(frozen->GetMainInstance()->GetCurrentFrame(), 0);

  // Loop: two and a half timelines show the half.
  S3DSubCompositionSerializer *loop = Item(*host, L"loop");
  host->ApplySpaceSequencers(2, 250);
  // 250 is two timelines of 100 and 50 more. A looping instance has no end to stop at, so it must
  // still be playing.
  EXPECT_DOUBLE_EQ(loop->GetMainInstance()->GetCurrentFrame(), 50);
  EXPECT_TRUE(loop->GetMainInstance()->IsPlaying());
}

TEST_F(SubComposition, TheTimemapMethodShowsTheFrameParameterWhateverTheParentsFrame) {
  auto host = Build(L"host");
  S3DSubCompositionSerializer *item = Item(*host, L"mapped");
  ASSERT_NE(item, nullptr);
  Composition *main = item->GetMainInstance();
  ASSERT_NE(main, nullptr);
  // Setting the parameter does not have to move the instance by itself. The next sequencer pass
  // shows it.
  item->SetRealValue(S3DSubCompositionSerializer::indexTimemapFrame, 30);
  host->ApplySpaceSequencers(0, 1);
  EXPECT_DOUBLE_EQ(main->GetCurrentFrame(), 30);
  // A parent seek moves nothing: the parameter alone places the instance.
  host->ApplySpaceSequencers(2, 80);
  EXPECT_DOUBLE_EQ(main->GetCurrentFrame(), 30);
  item->SetRealValue(S3DSubCompositionSerializer::indexTimemapFrame, 12);
  host->ApplySpaceSequencers(0, 81);
  // The parameter also goes backwards, from 30 to 12, while the parent moves on.
  EXPECT_DOUBLE_EQ(main->GetCurrentFrame(), 12);
}

TEST_F(SubComposition, DynamicInstancesRunOnTheItemsClockAndAutoReleaseAtTheirEnd) {
  auto host = Build(L"host");
  const struct {
    const wchar_t *id;
    // How many dynamic instances remain after the end: none with auto_release, one without it.
    uint64_t left;
  } rows[] = {{L"released", 0}, {L"hidden", 1}};
  for (const auto &row : rows) {
    S3DSubCompositionSerializer *item = Item(*host, row.id);
    ASSERT_NE(item, nullptr);
    Composition *instance = item->NewInstance();
    ASSERT_NE(instance, nullptr);
    item->UpdateInScene(&scene, 500);  // 30 of 100 frames at 60 a second
    EXPECT_NEAR(instance->GetCurrentFrame(), 30, 1e-9);
    // 2000 ms are 120 more frames, which from frame 30 would reach 150. The instance has to stop
    // at 100.
    item->UpdateInScene(&scene, 2000);  // past the end
    // A further short update gives the release time to happen, since an instance that ends is not
    // necessarily taken away within the update that ended it.
    item->UpdateInScene(&scene, 16);
    EXPECT_EQ(item->GetDynamicInstanceCount(), row.left);
    // With auto_release the pointer may already be dead here, so the instance is looked at just
    // where it was kept.
    if (row.left != 0) {
      EXPECT_DOUBLE_EQ(instance->GetCurrentFrame(), 100);
      EXPECT_FALSE(instance->IsPlaying());
    }
  }
}

// Past the end the instance shows the last frame; with auto_stop it stops once, without it
// keeps playing on that frame.
TEST_F(SubComposition, PastTheEndTheInstanceShowsTheLastFrameAndStopsOnce) {
  // The two items differ in auto_stop, which "frame" leaves at its default and "running" turns
  // off. An empty event list therefore means that playing on sends no stop.
  const struct {
    const wchar_t *id;
    bool playing;
    std::vector<std::string> events;
  } rows[] = {{L"frame", false, {"StopItem"}}, {L"running", true, {}}};
  for (const auto &row : rows) {
    auto host = Build(L"host");
    S3DSubCompositionSerializer *item = Item(*host, row.id);
    ASSERT_NE(item, nullptr);
    std::vector<std::string> log;
    item->GetMainInstance()->AddController(new EventLog(&log));
    // The walk goes to twice the length of the child, so several steps come after the end. A
    // second StopItem would show up in the log.
    for (double f = 0; f <= 200; f += 10) host->ApplySpaceSequencers(0, f);
    EXPECT_DOUBLE_EQ(item->GetMainInstance()->GetCurrentFrame(), 100) << (row.playing ? "running" : "frame");
    EXPECT_EQ(item->GetMainInstance()->IsPlaying(), row.playing) << (row.playing ? "running" : "frame");
    EXPECT_EQ(log, row.events) << (row.playing ? "running" : "frame");
  }
}

// A re-resolution request (bit 2) looks the reference up again: its instances go and a new main
// instance is built from the id it keeps; other requests leave the instance alone.
TEST_F(SubComposition, AReResolutionRequestRebuildsTheMainInstanceFromItsId) {
  auto host = Build(L"host");
  S3DSubCompositionSerializer *item = Item(*host, L"frame");
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->GetMainInstance(), nullptr);
  const int before = composer.built;
  // 0x3 sets bits 0 and 1, and 0x4 further down sets bit 2 alone.
  item->CollectSequenceFlags(0, 0x3);
  EXPECT_EQ(composer.built, before);
  item->CollectSequenceFlags(0, 0x4);
  // Exactly one more: the old main instance is not reused, and nothing else in the host is rebuilt
  // by the request.
  EXPECT_EQ(composer.built, before + 1);
  ASSERT_NE(item->GetMainInstance(), nullptr);
  EXPECT_EQ(std::wstring(item->GetStringValue(S3DSubCompositionSerializer::indexRefComposition)), L"child");
}

TEST_F(SubComposition, ACompositionThatWouldHoldItselfMakesNoInstance) {
  auto self = Build(L"self");
  ASSERT_NE(self, nullptr);
  S3DSubCompositionSerializer *inner = Item(*self, L"inner");
  ASSERT_NE(inner, nullptr);
  // Refusing the instance is what ends the recursion. The outer composition itself is built and
  // usable.
  EXPECT_EQ(inner->GetMainInstance(), nullptr);
  EXPECT_EQ(inner->NewInstance(), nullptr);
  // The id survives the refusal, so writing the scene out again does not lose the reference.
  EXPECT_STREQ(inner->GetStringValue(S3DSubCompositionSerializer::indexRefComposition), L"self");

  // a plays b, whose item would play a again.
  auto a = Build(L"a");
  S3DSubCompositionSerializer *toB = Item(*a, L"to_b");
  ASSERT_NE(toB->GetMainInstance(), nullptr);
  // The lookup starts in the b that is being played, not in a, because "to_a" belongs to that
  // instance.
  S3DSubCompositionSerializer *toA = Item(*toB->GetMainInstance(), L"to_a");
  ASSERT_NE(toA, nullptr);
  // Here the loop is closed one level down: b is inside a, so its item may not play a once more.
  EXPECT_EQ(toA->GetMainInstance(), nullptr);
  // Paths go on into the held composition.
  EXPECT_EQ(BSLCast<S3DSubCompositionSerializer>(a->FindItemByPath(L"to_b\\to_a")), toA);

  // An id no composition has keeps its text and makes nothing.
  auto host = Build(L"host");
  S3DSubCompositionSerializer *nowhere = Item(*host, L"nowhere");
  EXPECT_EQ(nowhere->GetMainInstance(), nullptr);
  EXPECT_EQ(nowhere->NewInstance(), nullptr);
  EXPECT_STREQ(nowhere->GetStringValue(S3DSubCompositionSerializer::indexRefComposition), L"missing");
}

TEST_F(SubComposition, QueuedParticlesGetAnInstanceEachAndTheSurplusIsPooledForTheNextFrame) {
  auto host = Build(L"host");
  S3DSubCompositionSerializer *item = Item(*host, L"hidden");
  ASSERT_EQ(item->GetMainInstance(), nullptr);
  // Four floats for each particle, of which the first three are the position.
  const float positions[3 * 4] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  const int64_t frames[3] = {5, 6, 7};
  // Hidden after it was read: its main instance waits in the pool.
  ASSERT_EQ(item->GetPooledInstanceCount(), 1u);
  // The count is taken without the pooled main instance. Three particles use that one and two new
  // ones, so the total comes to "before" plus 3.
  const int before = composer.built - 1;

  item->AddParticleSprites(3, positions, frames, nullptr, nullptr, nullptr, nullptr);
  // Queueing only stores the entries. This call turns them into instances and empties the queue.
  item->PrepareInScene(&scene);
  EXPECT_EQ(item->GetInstancingInstanceCount(), 3u);
  EXPECT_EQ(composer.built, before + 3);
  EXPECT_EQ(item->GetQueuedCount(), 0u);

  item->AddParticleSprites(1, positions, frames, nullptr, nullptr, nullptr, nullptr);
  item->PrepareInScene(&scene);
  EXPECT_EQ(item->GetInstancingInstanceCount(), 1u);
  // One of the three is in use again, and the other two wait in the pool instead of being
  // destroyed.
  EXPECT_EQ(item->GetPooledInstanceCount(), 2u);

  item->AddParticleSprites(3, positions, frames, nullptr, nullptr, nullptr, nullptr);
  item->PrepareInScene(&scene);
  EXPECT_EQ(item->GetInstancingInstanceCount(), 3u);
  EXPECT_EQ(item->GetPooledInstanceCount(), 0u);
  EXPECT_EQ(composer.built, before + 3);  // taken back from the pool
}

TEST_F(SubComposition, EmittersFindTheirTargetsByIdAndDrawIntoTheSubComposition) {
  auto sparks = Build(L"sparks");
  ASSERT_NE(sparks, nullptr);
  S3DSubCompositionSerializer *sub = Item(*sparks, L"sub");
  auto *emitter = BSLCast<MovenaGL::S3DParticleSerializer>(sparks->FindItemByPath(L"emitter"));
  auto *gun = BSLCast<MovenaGL::S3DParticleShootSerializer>(sparks->FindItemByPath(L"gun"));
  auto *astray = BSLCast<MovenaGL::S3DParticleSerializer>(sparks->FindItemByPath(L"astray"));
  ASSERT_NE(emitter, nullptr);
  ASSERT_NE(gun, nullptr);
  ASSERT_NE(astray, nullptr);
  // The render target is a base of the item, so its address may differ from the item's. The cast
  // makes the comparison one between like pointers.
  EXPECT_EQ(emitter->GetRenderTarget(), static_cast<MovenaGL::S3DParticleSerializer::RenderTarget *>(sub));
  EXPECT_EQ(gun->GetTargetEmitter(), emitter);
  EXPECT_EQ(astray->GetRenderTarget(), nullptr);  // a shooter draws nothing

  const double origin[3] = {0, 0, 0};
  emitter->EmitParticles(3, origin, nullptr, nullptr, nullptr, nullptr, 1.0f, 1.0f, 1.0f, 0.0f);
  // The particles take two steps to become compositions: BuildRender hands them to the target's
  // queue, and PrepareInScene makes an instance for each.
  emitter->BuildRender(&scene);
  EXPECT_EQ(sub->GetQueuedCount(), 3u);
  sub->PrepareInScene(&scene);
  EXPECT_EQ(sub->GetInstancingInstanceCount(), 3u);

  // The target destroyed, the emitter's link is empty and its next hand-over goes nowhere.
  ASSERT_EQ(sparks->RemoveChildObject(sparks.get(), BSLCast<S3DSceneComposer::ItemSerializer>(sparks->FindItemByPath(L"sub"))), 0u);
  // The item has been destroyed through the composition, so the emitter must have learnt of it
  // without being told by the test.
  EXPECT_EQ(emitter->GetRenderTarget(), nullptr);
  emitter->EmitParticles(3, origin, nullptr, nullptr, nullptr, nullptr, 1.0f, 1.0f, 1.0f, 0.0f);
  // Nothing is compared after this. Getting through the call without touching the destroyed item
  // is the check.
  emitter->BuildRender(&scene);
}

TEST_F(SubComposition, AQueuedEntryPlacesItsInstanceAndShowsItsFrame) {
  auto host = Build(L"host");
  S3DSubCompositionSerializer *item = Item(*host, L"hidden");
  const double at[3] = {10, 0, 0};
  item->SetPosition(at);
  item->PrepareInScene(&scene);  // the base position becomes the item's
  double m[9], t[3];
  item->GetInverseTransformation(m, t);
  // The inverse takes world positions into the item's frame, so the item's place at 10 comes back
  // as -10.
  EXPECT_EQ(t[0], -10);

  // Emitters give positions relative to the base: (2, 3, 4) lies at (12, 3, 4), 2 from the item.
  const float positions[4] = {2, 3, 4, 0};
  const int64_t frames[1] = {20};
  // Two values belong to each particle: the colour multiplier and then the colour offset.
  const uint32_t colours[2] = {0x80FFFFFF, 0x10};
  item->AddParticleSprites(1, positions, frames, colours, nullptr, nullptr, nullptr);
  item->PrepareInScene(&scene);
  ASSERT_EQ(item->GetInstancingInstanceCount(), 1u);
  Composition *instance = item->GetInstancingInstance(0);
  ASSERT_NE(instance, nullptr);
  double link[9], offset[3];
  instance->GetLinkFrame(link, offset);
  // The link offset is relative to the item, so it repeats the emitter's numbers unchanged.
  EXPECT_DOUBLE_EQ(offset[0], 2);
  EXPECT_DOUBLE_EQ(offset[1], 3);
  EXPECT_DOUBLE_EQ(offset[2], 4);
  EXPECT_DOUBLE_EQ(link[0], 1);
  double global[9], where[3];
  instance->ApplyLinkTransformation(global, where);
  // The item's 10 and the entry's 2 together give the place in the scene.
  EXPECT_DOUBLE_EQ(where[0], 12);
  EXPECT_DOUBLE_EQ(instance->GetCurrentFrame(), 20);
  EXPECT_EQ(instance->colorMultiplier, 0x80FFFFFFu);
  EXPECT_EQ(instance->colorOffset, 0x10u);
  // The transparency runs against the alpha: the top byte 0x80 is 128, and 255 - 128 = 127.
  EXPECT_EQ(instance->transparency, 127);

  // An earlier frame seeks the same instance back.
  const int64_t earlier[1] = {5};
  item->AddParticleSprites(1, positions, earlier, colours, nullptr, nullptr, nullptr);
  item->PrepareInScene(&scene);
  // The instance is kept from frame to frame while the queue needs it, so a smaller frame number
  // has to be reached by seeking back in the same one.
  EXPECT_EQ(item->GetInstancingInstance(0), instance);
  EXPECT_DOUBLE_EQ(instance->GetCurrentFrame(), 5);
}

TEST_F(SubComposition, DirectionsSizesAndRotationsShapeTheQueuedEntries) {
  auto host = Build(L"host");
  S3DSubCompositionSerializer *item = Item(*host, L"hidden");
  // This first pass takes over the item's base position, as in the test before.
  item->PrepareInScene(&scene);
  // Facing +x, size 2, aspect 3: the z axis turns to x, the x axis stretches by 6.
  const float positions[4] = {0, 0, 0, 0};
  const float directions[4] = {1, 0, 0, 0};
  const float sizes[1] = {2};
  const float aspects[1] = {3};
  item->AddParticleSprites(1, positions, nullptr, nullptr, sizes, directions, aspects);
  // A particle instance: its rotation rows as given, its position by index.
  const float instancePositions[8] = {0, 0, 0, 0, 7, 8, 9, 0};
  // The first field picks the position: 1 means the second group of four, which is (7, 8, 9).
  const MovenaGL::S3DParticleSerializer::ParticleInstance records[1] = {{1, 1, 0}};
  // Three rows of four values. The fourth column is dropped on the way to the 3 by 3 link matrix,
  // so element 4 here becomes m[3].
  const float rotation[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  item->AddParticleInstances(1, instancePositions, records, nullptr, nullptr, rotation);
  item->PrepareInScene(&scene);
  ASSERT_EQ(item->GetInstancingInstanceCount(), 2u);
  double m[9], p[3];
  // Entries keep the order in which they were queued: the sprite is number 0 and the particle
  // instance number 1.
  item->GetInstancingInstance(0)->GetLinkFrame(m, p);
  EXPECT_NEAR(m[2], 2, 1e-6);  // column 2 along +x, scaled by the size
  EXPECT_NEAR(m[5], 0, 1e-6);
  EXPECT_NEAR(m[8], 0, 1e-6);
  // The lengths of whole columns are compared because turning may spread an axis over several
  // rows. The x axis must be size times aspect, 2 * 3 = 6, and the y axis just the size, 2.
  EXPECT_NEAR(std::sqrt(m[0] * m[0] + m[3] * m[3] + m[6] * m[6]), 6, 1e-6);
  EXPECT_NEAR(std::sqrt(m[1] * m[1] + m[4] * m[4] + m[7] * m[7]), 2, 1e-6);
  item->GetInstancingInstance(1)->GetLinkFrame(m, p);
  // The rotation is copied without any size or direction applied, so these values are compared
  // exactly.
  EXPECT_EQ(m[1], -1);
  EXPECT_EQ(m[3], 1);
  EXPECT_EQ(p[0], 7);
  EXPECT_EQ(p[2], 9);
}

TEST_F(SubComposition, PooledInstancesHearInitializeAndFinishButNotStartOrStop) {
  auto host = Build(L"host");
  S3DSubCompositionSerializer *item = Item(*host, L"hidden");
  Composition *instance = item->NewInstance();
  ASSERT_NE(instance, nullptr);
  std::vector<std::string> log;
  // The controller is added after the instance was made, so whatever it heard while being set up
  // is not in the log.
  instance->AddController(new EventLog(&log));
  item->ReleaseInstance(instance);
  EXPECT_EQ(log, std::vector<std::string>{"StopItem"});  // on the way into the pool
  log.clear();
  // The instance is in the pool during these four calls. It must be kept ready and cleaned up
  // along with the host, but as it is not being shown it must neither start nor stop.
  host->InitializeItems(&scene);
  host->Play();
  host->Stop();
  host->Finish();
  EXPECT_EQ(log, (std::vector<std::string>{"InitializeItem", "FinishItem"}));
}

TEST_F(SubComposition, WithoutThePoolAReleasedInstanceStopsAndFinishesAtOnceAndIsDeletedAtTheNextUpdate) {
  auto host = Build(L"host");
  // The host is initialized and playing before the instance is made. That is why the new instance
  // is playing straight away and why its release has both a stop and a finish to send.
  host->InitializeItems(&scene);
  host->Play();
  S3DSubCompositionSerializer *item = Item(*host, L"unpooled");
  ASSERT_TRUE(item->IsStarted());
  Composition *instance = item->NewInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(instance->IsPlaying());
  EXPECT_DOUBLE_EQ(instance->GetCurrentFrame(), 0);
  std::vector<std::string> log;
  bool destroyed = false;
  instance->AddController(new EventLog(&log, &destroyed));

  item->DelayReleaseInstance(instance);
  // The same instance is asked for twice. The log below must hold one stop and one finish, so a
  // repeated request counts once.
  item->DelayReleaseInstance(instance);
  // The delayed release leaves the instance untouched until the item's next update.
  EXPECT_TRUE(log.empty());
  item->UpdateInScene(&scene, 16);
  // Released once, at the update; deleted at the one after (its procedure runs at once
  // without queue workers).
  EXPECT_EQ(log, (std::vector<std::string>{"StopItem", "FinishItem"}));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(item->GetDynamicInstanceCount(), 0u);

  // A direct release stops and finishes at once; deletion waits for the next collection.
  Composition *second = item->NewInstance();
  std::vector<std::string> secondLog;
  bool secondDestroyed = false;
  second->AddController(new EventLog(&secondLog, &secondDestroyed));
  item->ReleaseInstance(second);
  EXPECT_EQ(secondLog, (std::vector<std::string>{"StopItem", "FinishItem"}));
  EXPECT_FALSE(secondDestroyed);
  // The item has let go of the instance but still keeps it for deletion, which is why its
  // controller is still alive at this point.
  EXPECT_EQ(item->GetPendingDeletionCount(), 1u);
  item->ReleaseInstance(second);  // no longer listed: ignored
  // Only its own deletion runs: what others queued on the scene stays for the queue's owner.
  bool otherRan = false;
  // This procedure is someone else's, placed in the same queue ahead of the item's deletion.
  scene.GetProcedureQueue().PostProcedure(new Flagging(&otherRan), nullptr, true, false);
  item->PrepareInScene(&scene);
  EXPECT_TRUE(secondDestroyed);
  EXPECT_FALSE(otherRan);
  // The owner of the queue runs it here, and just now may the other procedure have run.
  scene.GetProcedureQueue().ProcessPending();
  EXPECT_TRUE(otherRan);
  EXPECT_EQ(item->GetPendingDeletionCount(), 0u);
}

TEST_F(SubComposition, WithQueueWorkersTheDeletionGoesToTheScenesQueue) {
  auto host = Build(L"host");
  S3DSubCompositionSerializer *item = Item(*host, L"unpooled");
  Composition *instance = item->NewInstance();
  std::vector<std::string> log;
  bool destroyed = false;
  instance->AddController(new EventLog(&log, &destroyed));
  item->ReleaseInstance(instance);
  // With workers on, PrepareInScene posts the deletion instead of running it. The instance then
  // lives until ProcessPending.
  scene.SetQueueWorkers(true);
  item->PrepareInScene(&scene);
  EXPECT_FALSE(destroyed);
  scene.GetProcedureQueue().ProcessPending();
  EXPECT_TRUE(destroyed);
  // The setting goes back before the host is destroyed at the end of the test.
  scene.SetQueueWorkers(false);
}

TEST_F(SubComposition, PooledDynamicInstancesComeBackWithoutANewComposition) {
  auto host = Build(L"host");
  S3DSubCompositionSerializer *item = Item(*host, L"hidden");
  Composition *first = item->NewInstance();
  ASSERT_NE(first, nullptr);
  item->ReleaseInstance(first);
  // The first NewInstance used the hidden main instance that was waiting in the pool. Had it built
  // another, there would be two here.
  EXPECT_EQ(item->GetPooledInstanceCount(), 1u);
  const int built = composer.built;
  // The same address and an unchanged build count together show that the pool was used.
  EXPECT_EQ(item->NewInstance(), first);
  EXPECT_EQ(composer.built, built);
  // Back from the pool, the instance must be listed as dynamic again, or a later release would be
  // ignored.
  EXPECT_TRUE(item->IsDynamicInstance(first));
}

TEST_F(SubComposition, AJumpThatRenewsItselfIsFollowedABoundedNumberOfTimes) {
  auto host = Build(L"host");
  S3DSubCompositionSerializer *item = Item(*host, L"frame");
  Composition *main = item->GetMainInstance();
  auto *jumper = new Jumper(main, 7);
  main->AddController(jumper);
  // The seek lands at 20 - 10 = 10, and applying that frame posts the first jump to 7.
  host->ApplySpaceSequencers(2, 20);
  EXPECT_DOUBLE_EQ(main->GetCurrentFrame(), 7);
  // The item takes the frame of the jump into its own time map. Otherwise the next step would go
  // on from the old place.
  EXPECT_DOUBLE_EQ(item->GetTimemapFrame(), 7);
  // One application for the seek itself and one for each jump that is followed.
  EXPECT_LE(jumper->applied, S3DSubCompositionSerializer::kMaxJumpsPerAdvance + 1);
  EXPECT_GE(jumper->applied, S3DSubCompositionSerializer::kMaxJumpsPerAdvance);
}

TEST_F(SubComposition, MalformedValuesAreRefusedOrBounded) {
  auto host = Build(L"host");
  S3DSubCompositionSerializer *item = Item(*host, L"hidden");
  // Choice names are exact.
  for (const wchar_t *text : {L"TIMER", L"", L"timer2"}) {
    item->SetStringValue(S3DSubCompositionSerializer::indexTimemapMethod, text);
    // The method was never set on this item, so "frame" is its starting value, and a refused name
    // has to leave it as it was.
    EXPECT_STREQ(item->GetStringValue(S3DSubCompositionSerializer::indexTimemapMethod), L"frame");
  }
  item->SetStringValue(S3DSubCompositionSerializer::indexTimemapMethod, nullptr);
  EXPECT_STREQ(item->GetStringValue(S3DSubCompositionSerializer::indexTimemapMethod), L"frame");

  // Frames that are no number, or far past the timeline, land inside it.
  S3DSubCompositionSerializer *loop = Item(*host, L"loop");
  S3DSubCompositionSerializer *plain = Item(*host, L"frame");
  for (double f : {std::nan(""), 1e300, -1e300, double{INFINITY}, -2147483648.0}) {
    double a = f, b = f;
    loop->AdvanceInstance(loop->GetMainInstance(), a, 2);
    plain->AdvanceInstance(plain->GetMainInstance(), b, 2);
    const double lf = loop->GetMainInstance()->GetCurrentFrame(), pf = plain->GetMainInstance()->GetCurrentFrame();
    // A looping instance stays strictly below 100, because frame 100 is frame 0 of the next round.
    // A plain one may rest on 100 as its last frame.
    EXPECT_TRUE(lf >= 0 && lf < 100) << f << " " << lf;
    EXPECT_TRUE(pf >= 0 && pf <= 100) << f << " " << pf;
  }

  // Elapsed times that are no time forward leave the timer's instance where it is.
  S3DSubCompositionSerializer *timer = Item(*host, L"timer");
  timer->UpdateInScene(&scene, 100);
  const double at = timer->GetMainInstance()->GetCurrentFrame();
  // The values come one after another on the same item. If a not-a-number were added to the clock
  // even once, every later frame would be spoilt as well.
  for (double elapsed : {std::nan(""), double{INFINITY}, -1e9, -0.0}) {
    timer->UpdateInScene(&scene, elapsed);
    EXPECT_EQ(timer->GetMainInstance()->GetCurrentFrame(), at) << elapsed;
  }

  // A count past what the arrays could hold is cut at the queue's bound.
  std::vector<float> positions(4 * S3DSubCompositionSerializer::kMaxQueuedInstances, 0.0f);
  // The first is one more than a signed 32-bit number can hold, and the last is the largest 64-bit
  // value, which overflows when multiplied by an element size.
  for (uint64_t count : {uint64_t{2147483648u}, uint64_t{1000000000}, ~uint64_t{0}}) {
    item->AddParticleSprites(count, positions.data(), nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(item->GetQueuedCount(), S3DSubCompositionSerializer::kMaxQueuedInstances);
    // The queue is already full here, so the bound applies to the total and not to a single call.
    item->AddParticleSprites(count, positions.data(), nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(item->GetQueuedCount(), S3DSubCompositionSerializer::kMaxQueuedInstances);
    // With no scene to prepare for, the entries are still cleared, so each round starts from an
    // empty queue.
    item->PrepareInScene(nullptr);
    EXPECT_EQ(item->GetQueuedCount(), 0u);
  }
  // A particle instance naming no position is skipped.
  const MovenaGL::S3DParticleSerializer::ParticleInstance bad[1] = {{-1, 1, 0}};
  item->AddParticleInstances(1, positions.data(), bad, nullptr, nullptr, nullptr);
  EXPECT_EQ(item->GetQueuedCount(), 0u);
}

TEST_F(SubComposition, CompositionsThatFanOutOverManyLevelsStopAtTheInstanceBudget) {
  // Each level plays the next twice: twenty levels would be a million compositions.
  std::string text = "<scene><compositions>";
  // Level n refers to level n + 1 twice, so the last of the twenty points at "fan20", which is
  // added after the loop as an empty end. Complete, that last level alone would hold 2 to the
  // power of 20, or 1048576, instances.
  for (int level = 0; level < 20; ++level) {
    text += "<composition id=\"fan" + std::to_string(level) + "\"><space id=\"\"><children>";
    for (int k = 0; k < 2; ++k)
      text += "<sub_composition id=\"s" + std::to_string(k) + "\"><ref_composition value=\"fan" +
              std::to_string(level + 1) + "\"/></sub_composition>";
    text += "</children></space></composition>";
  }
  text += "<composition id=\"fan20\"><space id=\"\"/></composition></compositions></scene>";
  // A composer of its own keeps these compositions apart from the ones the fixture loaded.
  S3DSceneComposer fans(&manager);
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  ASSERT_EQ(fans.LoadStream(&file, nullptr), 0u);
  const uint64_t before = S3DSubCompositionSerializer::GetLiveInstanceCount();
  std::unique_ptr<Composition> root(fans.CreateComposition(fans.FindCompositionInfo(L"fan0", false), nullptr, 0));
  ASSERT_NE(root, nullptr);
  EXPECT_LE(S3DSubCompositionSerializer::GetLiveInstanceCount(), S3DSubCompositionSerializer::kMaxLiveInstances);
  // Building must go as far as the budget allows. Refusing the whole composition would also meet
  // the upper bound, so this line rules that out.
  EXPECT_GT(S3DSubCompositionSerializer::GetLiveInstanceCount(), before);
  root.reset();
  // An instance that is destroyed gives its share of the budget back. If it did not, later
  // compositions in the same process would find less and less of it.
  EXPECT_EQ(S3DSubCompositionSerializer::GetLiveInstanceCount(), before);
}

TEST_F(SubComposition, ParametersWrittenOnlyWhereTheMethodUsesThem) {
  auto host = Build(L"host");
  S3DSubCompositionSerializer *item = Item(*host, L"frame");
  // The flags say which parameters are active: the offset for "frame", the frame parameter for
  // "timemap", looping for the two methods that move by themselves, and none of them while the
  // item is hidden.
  struct Row {
    const char *name;
    const wchar_t *method;
    bool visible;
    bool offset, frame, loop, method_;
  } rows[] = {
      {"frame", L"frame", true, true, false, true, true},
      {"timemap", L"timemap", true, false, true, false, true},
      {"timer", L"timer", true, false, false, true, true},
      {"hidden", L"frame", false, false, false, false, false},
  };
  for (const Row &row : rows) {
    item->SetStringValue(S3DSubCompositionSerializer::indexTimemapMethod, row.method);
    item->SetBooleanValue(S3DSubCompositionSerializer::indexCompVisible, row.visible);
    EXPECT_EQ(item->IsParameterActive(S3DSubCompositionSerializer::indexTimemapOffset), row.offset) << row.name;
    EXPECT_EQ(item->IsParameterActive(S3DSubCompositionSerializer::indexTimemapFrame), row.frame) << row.name;
    EXPECT_EQ(item->IsParameterActive(S3DSubCompositionSerializer::indexTimemapLoop), row.loop) << row.name;
    EXPECT_EQ(item->IsParameterActive(S3DSubCompositionSerializer::indexTimemapMethod), row.method_) << row.name;
    // The main instance exists exactly while the item is visible. The hidden row comes last, which
    // leaves the instance in the pool for the checks after the loop.
    EXPECT_EQ(item->GetMainInstance() != nullptr, row.visible) << row.name;
  }
  // Hidden into the pool and shown again without a new composition.
  EXPECT_EQ(item->GetPooledInstanceCount(), 1u);
  const int built = composer.built;
  item->SetBooleanValue(S3DSubCompositionSerializer::indexCompVisible, true);
  EXPECT_NE(item->GetMainInstance(), nullptr);
  // Showing the item takes the pooled instance back, so switching visibility on and off does not
  // build anything.
  EXPECT_EQ(composer.built, built);
}

}  // namespace

namespace {

TEST(SubCompositionRegistration, TheTagsMakeTheItemClasses) {
  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(L"sub_composition"));
  ASSERT_NE(item, nullptr);
  // The class record is compared, since CreateItem returns the base type whatever the tag.
  EXPECT_TRUE(item->IsKindOf(&S3DSubCompositionSerializer::kClassRecord));
  EXPECT_STREQ(item->GetScriptClassName(), L"RuxalTez4.SceneSubComposition");
  // Items and controllers are registered separately, so a tag known for an item makes no
  // controller.
  EXPECT_EQ(manager.CreateController(L"sub_composition"), nullptr);
}

}  // namespace
