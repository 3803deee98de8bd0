// Secondary views attached to a composition: every controller below it hears them, a
// sub-composition item passes them to all its instances, and keeps one record per producer
// for the instances it makes later.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/window/mgl_window_view_framework.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene_test_support.h"
#include "system/file/s_memory_reference_file.h"

namespace {

using MovenaGL::MGLSecondaryViewProducer;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DSubCompositionSerializer;
using Composition = S3DSceneComposer::Composition;
using ItemSerializer = S3DSceneComposer::ItemSerializer;

// Serves only as an identity. The tests compare its address in the log and in the records, so the
// null context and the empty present are enough.
class Producer : public MGLSecondaryViewProducer {
 public:
  void *GetViewRenderContext(MovenaGL::MGLAbstractWindow *) override { return nullptr; }
  void PresentView(MovenaGL::MGLAbstractWindow *, void *) override {}
};

// One entry of the log. The defaulted comparison covers all five fields, pointers by address, so
// comparing two vectors checks the order of the calls as well as their content. A field that a
// callback does not supply is stored as 0 or null: a detach has no key, and an initialize has
// neither key nor producer.
struct Heard {
  std::string what;
  ItemSerializer *item;
  S3DScene *scene;
  uint64_t key;
  MGLSecondaryViewProducer *producer;
  bool operator==(const Heard &) const = default;
};

// Global because the recorders are built by a plain factory function that has no way to reach the
// fixture. The recorders use it without a null check, so it must point to a log for as long as one
// of them can be called.
std::vector<Heard> *gHeard = nullptr;

// Notes the views its item hears, and the scene an "InitializeItem" comes with.
class ViewRecorder : public S3DSceneComposer::Controller {
 public:
  ViewRecorder() : Controller(L"view_recorder") {}
  void OnAttachSecondaryView(S3DScene *scene, ItemSerializer *item, uint64_t key,
                             MGLSecondaryViewProducer *producer) override {
    gHeard->push_back({"attach", item, scene, key, producer});
  }
  void OnDetachSecondaryView(S3DScene *scene, ItemSerializer *item, MGLSecondaryViewProducer *producer) override {
    gHeard->push_back({"detach", item, scene, 0, producer});
  }
  // This call names no item, so the owner is logged instead. The null test has to come first,
  // since a std::wstring cannot be built from a null pointer.
  void OnExtendNotify(const wchar_t *text, void *scene, void *, void *) override {
    if (text != nullptr && std::wstring(text) == L"InitializeItem")
      gHeard->push_back({"initialize", GetOwner(), static_cast<S3DScene *>(scene), 0, nullptr});
  }
};

// Takes an item out of its composition when a view is attached.
class Remover : public S3DSceneComposer::Controller {
 public:
  Remover(Composition *composition, S3DSceneComposer::SpaceSerializer *parent, ItemSerializer *victim)
      : Controller(L"remover"), composition_(composition), parent_(parent), victim_(victim) {}
  void OnAttachSecondaryView(S3DScene *, ItemSerializer *, uint64_t, MGLSecondaryViewProducer *) override {
    // Acts once: clearing the victim turns later attaches into no-ops, so the same item is never
    // handed to the removal twice.
    if (victim_ != nullptr) composition_->RemoveChildObject(parent_, victim_);
    victim_ = nullptr;
  }

 private:
  Composition *composition_;
  S3DSceneComposer::SpaceSerializer *parent_;
  ItemSerializer *victim_;
};

// Gives null for any tag but the one used in the scene text below. Remover is not made here; its
// test adds it by hand because it needs pointers to live objects.
S3DSceneComposer::Controller *MakeRecorder(S3DSceneComposer *, const wchar_t *tag) {
  return std::wstring(tag) == L"view_recorder" ? new ViewRecorder : nullptr;
}

// "leaf" is an item of every instance of "inner"; the outer item sits in a child space.
const char *const kScene =
    "<scene><compositions>"
    "<composition id=\"inner\" total_frames=\"10\"><space id=\"\"><children>"
    "<sub_composition id=\"leaf\"><controllers><view_recorder/></controllers></sub_composition>"
    "</children></space></composition>"
    "<composition id=\"outer\" total_frames=\"10\"><space id=\"\"><children>"
    "<space id=\"group\"><controllers><view_recorder/></controllers><children>"
    "<sub_composition id=\"sub\"><ref_composition value=\"inner\"/><controllers><view_recorder/></controllers>"
    "</sub_composition></children></space>"
    "</children></space></composition>"
    "</compositions></scene>";

class SubCompositionViews : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    scene_test::SceneTest::SetUp();
    // The factory and the log must both be in place before the scene is loaded and the composition
    // created, since the recorders come from the tags in the text.
    ItemSerializer::controllerFactory = &MakeRecorder;
    gHeard = &heard;
    // A local copy gives the memory file a writable buffer, and being declared first it outlives
    // the file.
    std::string text = kScene;
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
    outer.reset(composer.CreateComposition(composer.FindCompositionInfo(L"outer", false), nullptr, 0));
    ASSERT_NE(outer, nullptr);
    group = BSLCast<ItemSerializer>(outer->FindItemByPath(L"group"));
    sub = BSLCast<S3DSubCompositionSerializer>(outer->FindItemByPath(L"sub"));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->GetMainInstance(), nullptr);
  }
  void TearDown() override {
    // The composition goes first, while the log pointer is still set, so a recorder called during
    // its destruction still has somewhere to write.
    outer.reset();
    ItemSerializer::controllerFactory = nullptr;
    gHeard = nullptr;
    scene_test::SceneTest::TearDown();
  }

  // Each instance holds its own leaf, so the leaf's address in the log tells which instance heard
  // the call. A null instance gives null.
  static ItemSerializer *Leaf(Composition *instance) {
    return instance != nullptr ? BSLCast<ItemSerializer>(instance->FindItemByPath(L"leaf")) : nullptr;
  }

  std::vector<Heard> heard;
  MovenaGL::S3DCompositionManager manager;
  // Takes the manager's address, so the manager is declared before it and destroyed after it.
  S3DSceneComposer composer{&manager};
  S3DScene scene;
  std::unique_ptr<Composition> outer;
  ItemSerializer *group = nullptr;
  S3DSubCompositionSerializer *sub = nullptr;
};

TEST_F(SubCompositionViews, AViewAttachedToACompositionReachesEveryItemAndEveryInstanceSet) {
  // One instance of each set: main, instancing (a queued entry), dynamic, pooled.
  const float position[4] = {0, 0, 0, 0};
  // The single queued entry is what makes GetInstancingInstance(0) return an instance once
  // PrepareInScene has run.
  sub->AddParticleSprites(1, position, nullptr, nullptr, nullptr, nullptr, nullptr);
  sub->PrepareInScene(&scene);
  Composition *main = sub->GetMainInstance();
  Composition *instancing = sub->GetInstancingInstance(0);
  Composition *dynamic = sub->NewInstance();
  Composition *pooled = sub->NewInstance();
  ASSERT_NE(instancing, nullptr);
  ASSERT_NE(dynamic, nullptr);
  ASSERT_NE(pooled, nullptr);
  // Of the two instances just made, this one moves to the pool and the other stays in use as the
  // dynamic one.
  sub->ReleaseInstance(pooled);
  ASSERT_EQ(sub->GetPooledInstanceCount(), 1u);

  Producer producer;
  heard.clear();
  outer->AttachSecondaryView(&scene, 7, &producer);
  std::vector<Heard> expected;
  // The order is part of the check: the parent space, the item itself, then the instances as main,
  // dynamic, instancing, pooled. That makes six entries, one per recorder. The cast gives the list
  // a single element type.
  for (ItemSerializer *item : {group, static_cast<ItemSerializer *>(sub), Leaf(main), Leaf(dynamic), Leaf(instancing),
                               Leaf(pooled)})
    expected.push_back({"attach", item, &scene, 7, &producer});
  EXPECT_EQ(heard, expected);

  // A pooled instance taken back has heard it; one built afterwards hears the record. The item
  // is outside any scene, so the new instance is initialised with the scene of its first view.
  outer->InitializeItems(nullptr);
  heard.clear();
  EXPECT_EQ(sub->NewInstance(), pooled);
  Composition *fresh = sub->NewInstance();
  ASSERT_NE(fresh, nullptr);
  // Only the fresh leaf appears, which also shows that the reused instance was not told twice.
  // Initialisation comes before the view, and the key 7 comes from the record made by the earlier
  // attach.
  EXPECT_EQ(heard, (std::vector<Heard>{{"initialize", Leaf(fresh), &scene, 0, nullptr},
                                       {"attach", Leaf(fresh), &scene, 7, &producer}}));

  // An instance stopped and finished for good lets the view go; a pooled one keeps it.
  heard.clear();
  sub->ReleaseInstance(pooled);
  EXPECT_TRUE(heard.empty());
  // Switching pooling off affects the release that follows, not what is already pooled: the last
  // list of this test still expects the pooled leaf to hear the detach.
  sub->SetBooleanValue(S3DSubCompositionSerializer::indexPoolInstance, false);
  sub->ReleaseInstance(fresh);
  EXPECT_EQ(heard, (std::vector<Heard>{{"detach", Leaf(fresh), &scene, 0, &producer}}));

  heard.clear();
  outer->DetachSecondaryView(&scene, &producer);
  expected.clear();
  // The fresh leaf is absent because it had its detach on release; no instance hears it a second
  // time.
  for (ItemSerializer *item : {group, static_cast<ItemSerializer *>(sub), Leaf(main), Leaf(dynamic), Leaf(instancing),
                               Leaf(pooled)})
    expected.push_back({"detach", item, &scene, 0, &producer});
  EXPECT_EQ(heard, expected);
  EXPECT_TRUE(sub->GetSecondaryViews().empty());
}

// The walk is a pass of the composition: an item a controller removes meanwhile still hears the
// view and goes when the pass is over.
TEST_F(SubCompositionViews, AnItemRemovedWhileAViewIsPassedOnGoesAfterThePass) {
  auto *space = BSLCast<S3DSceneComposer::SpaceSerializer>(outer->FindItemByPath(L"group"));
  ASSERT_NE(space, nullptr);
  // The group hears a view before its child does, so the removal is requested before the walk has
  // reached the sub-composition item.
  space->AddController(new Remover(outer.get(), space, sub));
  Producer producer;
  heard.clear();
  outer->AttachSecondaryView(&scene, 3, &producer);
  const auto heardBy = [&](ItemSerializer *item) {
    return std::count_if(heard.begin(), heard.end(), [&](const Heard &h) { return h.item == item; });
  };
  EXPECT_EQ(heardBy(sub), 1);
  EXPECT_EQ(heardBy(Leaf(sub->GetMainInstance())), 1);
  // The removal is still queued after the attach has returned, which is why the item and its main
  // instance can be used just above. It is carried out by the time the detach below returns, and
  // the item's pointer must not be used after that.
  EXPECT_EQ(outer->GetPendingRemovalCount(), 1u);
  outer->DetachSecondaryView(&scene, &producer);
  EXPECT_EQ(outer->FindItemByPath(L"sub"), nullptr);
  EXPECT_EQ(outer->GetPendingRemovalCount(), 0u);
}

TEST_F(SubCompositionViews, OneRecordPerProducerInAttachOrder) {
  Producer a, b, c;
  // Held on the heap so that it can be destroyed in the middle of the test, while a record still
  // refers to it.
  auto second = std::make_unique<S3DScene>();
  S3DScene *s2 = second.get();
  using Entry = S3DSubCompositionSerializer::SecondaryViewEntry;
  // Steps build on each other: "after" is the whole list expected once the step has run on what
  // the previous one left. A known producer is updated in place, so attaching a again with key 4
  // turns {1, a, scene} into {4, a, s2} at index 0. After a detach it loses its place and returns
  // at the end. A null producer counts as a producer of its own.
  struct Step {
    const char *name;
    bool attach;
    uint64_t key;
    MGLSecondaryViewProducer *producer;
    S3DScene *scene;
    std::vector<Entry> after;
  } steps[] = {
      {"first", true, 1, &a, &scene, {{1, &a, &scene}}},
      {"no producer", true, 2, nullptr, &scene, {{1, &a, &scene}, {2, nullptr, &scene}}},
      {"another", true, 3, &b, &scene, {{1, &a, &scene}, {2, nullptr, &scene}, {3, &b, &scene}}},
      {"same producer again", true, 4, &a, s2, {{4, &a, s2}, {2, nullptr, &scene}, {3, &b, &scene}}},
      {"no producer again", true, 5, nullptr, s2, {{4, &a, s2}, {5, nullptr, s2}, {3, &b, &scene}}},
      {"detach no producer", false, 0, nullptr, s2, {{4, &a, s2}, {3, &b, &scene}}},
      {"detach unknown", false, 0, &c, &scene, {{4, &a, s2}, {3, &b, &scene}}},
      {"detach first", false, 0, &a, s2, {{3, &b, &scene}}},
      {"back again", true, 6, &a, s2, {{3, &b, &scene}, {6, &a, s2}}},
  };
  for (const Step &step : steps) {
    if (step.attach)
      sub->AttachSecondaryView(step.scene, step.key, step.producer);
    else
      sub->DetachSecondaryView(step.scene, step.producer);
    const std::vector<Entry> records = sub->GetSecondaryViews();
    // Stops the test on a size mismatch, because the loop indexes both lists by the same counter.
    ASSERT_EQ(records.size(), step.after.size()) << step.name;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].key, step.after[i].key) << step.name << " " << i;
      EXPECT_EQ(records[i].producer, step.after[i].producer) << step.name << " " << i;
      EXPECT_EQ(records[i].scene, step.after[i].scene) << step.name << " " << i;
    }
  }
  // The scene held by a record empties when the scene goes.
  second.reset();
  // The table leaves {3, b, scene} and {6, a, s2}. Destroying the second scene keeps both records
  // and empties only the scene of the one that referred to it.
  const std::vector<Entry> records = sub->GetSecondaryViews();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].scene, &scene);
  EXPECT_EQ(records[1].scene, nullptr);
}

}  // namespace
