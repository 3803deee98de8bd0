// Scene spaces: membership and references, frames, phase walks, shading passed to children,
// timers on the update, the local shader's table and the saved body.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/scene/animation/s3d_scene_timer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "allocation_probe.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DScene;
using scene_test::ExpectNear3;

// Exercises a scene space by itself, mostly without the preparation walk. Membership tests follow
// the owner and link references between spaces and items; frame tests compare positions with and
// without link matrices. Render, OnRenderPhase and PreRender are called directly, with recording
// items that show which phase and flag bits let a call through. Update drives the timers, and the
// last tests save and load the body, where members are written as names that a mapper turns back
// into objects. Since the spaces hold plain pointers to locals, tests unlink members at the end.
class SceneSpace : public scene_test::SceneTest {};

// A quarter turn about z that takes (1, 0, 0) to (0, 1, 0).
const double kTurnZ[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};

TEST_F(SceneSpace, DetachItemLinkedElsewhereRemovesItButAnswersFalse) {
  S3DScene::Space a, b;
  S3DScene::Item item;
  a.AddItem(&item);
  // Moves only the link: a still owns the item and lists it, which is the mismatch that makes
  // DetachItem answer false.
  item.ChangeLinkSpace(&b);
  EXPECT_FALSE(a.DetachItem(&item));
  EXPECT_EQ(a.Items().count, 0u);
  EXPECT_EQ(item.GetOwnerSpace(), nullptr);
  // Detaching from a clears the owner but leaves the link to b alone.
  EXPECT_EQ(item.GetLinkSpace(), &b);

  // Twice in the list, detached once: one stays.
  a.AddItem(&item);
  // The list accepts duplicates, and one detach takes away one entry.
  a.AddItem(&item);
  EXPECT_TRUE(a.DetachItem(&item));
  EXPECT_EQ(a.Items().count, 1u);
  a.UnlinkItems();
}

TEST_F(SceneSpace, ReferencesClearWhenASideIsDestroyed) {
  S3DScene::Item item;
  {
    S3DScene::Space space;
    space.AddItem(&item);
    EXPECT_EQ(item.GetOwnerSpace(), &space);
  }
  // The space clears both references as it is destroyed, so the item, which lives longer, is not
  // left with a dangling pointer.
  EXPECT_EQ(item.GetOwnerSpace(), nullptr);
  EXPECT_EQ(item.GetLinkSpace(), nullptr);
}

TEST_F(SceneSpace, AddChildSpaceRefusesCycles) {
  S3DScene::Space root, child, grandchild;
  root.AddChildSpace(&child);
  child.AddChildSpace(&grandchild);
  // Both an ancestor and the space itself are refused silently; a cycle would make the recursive
  // walks endless.
  grandchild.AddChildSpace(&root);
  grandchild.AddChildSpace(&grandchild);
  EXPECT_EQ(grandchild.Children().count, 0u);
  S3DScene scene;
  root.AttachToScene(&scene);
  // Attaching the root reaches spaces two levels down.
  EXPECT_EQ(grandchild.GetScene(), &scene);
  child.UnlinkChildSpaces();
  root.UnlinkChildSpaces();
}

TEST_F(SceneSpace, GlobalPositionIgnoresLinkMatricesThatApplyLinkTransformationApplies) {
  S3DScene::Space parent, child;
  parent.AddChildSpace(&child);
  const double zero[3] = {0, 0, 0};
  child.SetLinkFrame(kTurnZ, zero);
  const double p[3] = {1, 0, 0};
  child.SetPosition(p);
  double g[3];
  // Adds up positions and skips the link's turn, so the point stays at (1, 0, 0); the call below
  // applies the turn and gets (0, 1, 0).
  child.GetGlobalPosition(g);
  ExpectNear3(g, {1, 0, 0});
  double m[9], a[3];
  child.ApplyLinkTransformation(m, a);
  ExpectNear3(a, {0, 1, 0});
  parent.UnlinkChildSpaces();
}

TEST_F(SceneSpace, ViewTransformationStopsAtTheTargetOrReexpressesInIt) {
  S3DScene::Space root, mid, leaf, other;
  root.AddChildSpace(&mid);
  mid.AddChildSpace(&leaf);
  root.AddChildSpace(&other);
  const double pm[3] = {1, 0, 0}, pl[3] = {0, 2, 0}, po[3] = {0, 0, 5};
  mid.SetPosition(pm);
  leaf.SetPosition(pl);
  other.SetPosition(po);
  double m[9], p[3];
  // The climb ends at mid, so mid's own offset is not included.
  leaf.GetViewTransformation(m, p, &mid);
  ExpectNear3(p, {0, 2, 0});
  // other is not above leaf, so the result goes through the common root: (1, 0, 0) + (0, 2, 0) -
  // (0, 0, 5) = (1, 2, -5).
  leaf.GetViewTransformation(m, p, &other);
  ExpectNear3(p, {1, 2, -5});
  root.UnlinkChildSpaces();
  mid.UnlinkChildSpaces();
}

// Records the shading value each render receives.
class RecordingSpace : public S3DScene::Space {
 public:
  // Must be set before the first Render, which uses it without a check.
  std::vector<uint32_t> *seen = nullptr;
  void Render(S3DScene *scene, MovenaGL::S3DRenderContextInterface *context, uint32_t inherited, int32_t phase,
              uint64_t drawFlags) override {
    seen->push_back(inherited);
    S3DScene::Space::Render(scene, context, inherited, phase, drawFlags);
  }
};

TEST_F(SceneSpace, ShadingOverrideTurnsOffWhatTheParentPassed) {
  struct Row {
    uint32_t override;
    uint32_t inherited;
    uint32_t passed;
  } rows[] = {{0x00010000, 0x1, 0x0}, {0x00000002, 0x1, 0x3}, {0x00020001, 0x2, 0x1}, {0, 0x14, 0x14}};
  MovenaGL::S3DRenderContext context(nullptr);
  for (const Row &row : rows) {
    std::vector<uint32_t> seen;
    S3DScene::Space parent;
    RecordingSpace child;
    child.seen = &seen;
    // Set by hand because no preparation walk runs here; the parent's render enters a child only
    // in the phases of its mask.
    child.effectivePhaseMask_ = 1u << 9;
    parent.shadingOverride = row.override;
    parent.AddChildSpace(&child);
    parent.Render(nullptr, &context, row.inherited, 9, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], row.passed) << std::hex << row.override << " over " << row.inherited;
    parent.UnlinkChildSpaces();
  }
}

// Counts draws and phase notifications.
class CountingItem : public S3DScene::Item {
 public:
  int draws = 0, phases = 0;
  void Draw(S3DScene *, MovenaGL::S3DRenderContextInterface *, uint64_t) override { ++draws; }
  void OnRenderPhase(S3DScene *, int32_t) override { ++phases; }
};

TEST_F(SceneSpace, ItemsRenderOnlyInTheirPhasesAndWithoutTheExclusionBit) {
  struct Row {
    uint32_t flags;
    uint32_t extra;
    int32_t phase;
    int draws;
  } rows[] = {{0x1, 0, 9, 1}, {0x1001, 0, 9, 0}, {0x0, 0, 9, 0}, {0x1, 0, 10, 0}, {0x1, 1u << 10, 10, 1}};
  MovenaGL::S3DRenderContext context(nullptr);
  for (const Row &row : rows) {
    S3DScene::Space space;
    CountingItem item;
    item.SetItemFlags(row.flags);
    item.SetExtraPhaseMask(row.extra);
    space.AddItem(&item);
    space.Render(nullptr, &context, 0, row.phase, 0);
    space.OnRenderPhase(nullptr, row.phase);
    EXPECT_EQ(item.draws, row.draws) << std::hex << row.flags << " phase " << std::dec << row.phase;
    // Phase notification looks at the phase bits alone: the items without the render bit or with
    // the exclusion bit are not drawn in phase 9 but are still notified.
    EXPECT_EQ(item.phases, row.extra != 0 || row.phase == 9 ? 1 : 0) << row.phase;
    space.UnlinkItems();
  }
}

// Counts what it records for collision.
class CollidingItem : public S3DScene::Item {
 public:
  int added = 0;
  void AddToCollision(S3DScene *, MovenaGL::S3DRenderBufferInterface *) override { ++added; }
};

TEST_F(SceneSpace, PreRenderSelectsItemsByTheirPhaseBits) {
  struct Row {
    const char *name;
    int32_t renderClass;
    uint32_t flags;
    uint32_t mask;
    int added;
  } rows[] = {{"own phase", 9, 0x3, 1u << 9, 1},   {"other phase", 9, 0x3, 1u << 10, 0},
              {"no pre-render bit", 9, 0x1, 1u << 9, 0}, {"class past 31 wraps", 41, 0x3, 1u << 9, 1},
              {"negative class wraps", -23, 0x3, 1u << 9, 1}};
  // The class picks its bit modulo 32: 41 - 32 = 9 and -23 + 32 = 9, so both meet the mask 1 << 9.
  // Bit 0x2 of the flags admits an item to PreRender; 0x1 alone does not.
  for (const Row &row : rows) {
    MovenaGL::S3DRenderBuffer buffer;
    S3DScene::Space space;
    CollidingItem item;
    item.SetRenderClass(row.renderClass);
    item.SetItemFlags(row.flags);
    space.AddItem(&item);
    space.PreRender(nullptr, &buffer, row.mask);
    EXPECT_EQ(item.added, row.added) << row.name;
    space.UnlinkItems();
  }
}

// Records one sphere straight into the set, as a model item does with an unbuilt collision model.
class SphereItem : public S3DScene::Item {
 public:
  void AddToCollision(S3DScene *, MovenaGL::S3DRenderBufferInterface *buffer) override {
    const float centre[3] = {0, 0, 0};
    // The cast is unchecked, so this item may be pre-rendered only into a collision set.
    static_cast<MovenaGL::S3DCollision *>(buffer)->AddSolidSphere(centre, 0, 1.0f);
  }
};

TEST_F(SceneSpace, GeometryRecordedIntoACollisionSetCarriesItsItem) {
  MovenaGL::S3DCollision set;
  S3DScene::Space space;
  SphereItem first, second;
  for (SphereItem *item : {&first, &second}) {
    item->SetItemFlags(0x3);
    space.AddItem(item);
  }
  // While it runs, the space makes the current item the set's user data, and each shape added
  // takes that value with it. This is how a hit can be traced back to its item.
  space.PreRender(nullptr, &set, ~0u);
  ASSERT_EQ(set.GetObjectCount(), 2u);
  EXPECT_EQ(set.GetObjectAt(0)->userData, static_cast<SSystem::SObject *>(&first));
  EXPECT_EQ(set.GetObjectAt(1)->userData, static_cast<SSystem::SObject *>(&second));
  // The space's own state comes back once it is done.
  EXPECT_EQ(set.GetMeshUserData(), nullptr);
  space.UnlinkItems();
}

// Finishes after a set number of updates.
class CountdownTimer : public S3DScene::Timer {
 public:
  int left = 1;
  int *deleted = nullptr;
  ~CountdownTimer() override {
    if (deleted != nullptr) ++*deleted;
  }
  // True means finished: with left = 1 that is the first call, with left = 2 the second.
  bool OnTimer(S3DScene *, S3DScene::Space *, uint32_t) override { return --left <= 0; }
  bool Finish(S3DScene *, S3DScene::Space *) override { return true; }
};

class TimerCountingScene : public S3DScene {
 public:
  int timerWalks = 0;
  // Called for an update that has timers to walk, so the third update below, with an empty list,
  // leaves the count at 2.
  void OnSpaceTimers() override { ++timerWalks; }
};

TEST_F(SceneSpace, UpdateRemovesFinishedTimersAndDeletesOnlyOwnedOnes) {
  int deleted = 0;
  // Allocated with new because the space deletes it when it finishes. The two timers on the stack
  // must turn that off, or the space would delete objects it cannot free.
  auto *owned = new CountdownTimer;
  owned->deleted = &deleted;
  CountdownTimer kept, later;
  kept.SetDeletedWhenDone(false);
  later.left = 2;
  later.SetDeletedWhenDone(false);
  TimerCountingScene scene;
  S3DScene::Space space;
  space.AddTimer(owned);
  space.AddTimer(&kept);
  space.AddTimer(&later);
  space.Update(&scene, 16);
  EXPECT_EQ(deleted, 1);
  // After one update later has gone from 2 to 1 and is the only one left.
  ASSERT_EQ(space.Timers().count, 1u);
  EXPECT_EQ(space.Timers().items[0], &later);
  EXPECT_EQ(scene.timerWalks, 1);
  space.Update(&scene, 16);
  EXPECT_EQ(space.Timers().count, 0u);
  space.Update(&scene, 16);
  EXPECT_EQ(scene.timerWalks, 2);
}

TEST_F(SceneSpace, LocalShaderKeepsOneEntryPerNameInOrder) {
  S3DScene::Space space;
  const float one = 1, two = 2;
  space.SetParameter(L"abc", 1, &one, 1);
  space.SetParameter(L"ab", 1, &one, 1);
  space.SetParameter(L"ab", 1, &two, 1);
  ASSERT_EQ(space.GetParameterTable()->GetCount(), 2u);
  // The table is sorted by name, not by insertion: the two-letter name comes first although it was
  // added second.
  EXPECT_EQ(space.GetParameterTable()->GetAt(0)->name.GetLength(), 2u);
  MovenaGL::S3DShaderValue *value = space.FindParameter(L"ab");
  ASSERT_NE(value, nullptr);
  float stored;
  std::memcpy(&stored, value->data, 4);
  EXPECT_EQ(stored, 2.0f);
  EXPECT_NE(space.FindParameter(L"abc"), nullptr);
  // Lookup needs the whole name; a mere prefix finds nothing, and a null name is answered with
  // null.
  EXPECT_EQ(space.FindParameter(L"a"), nullptr);
  EXPECT_EQ(space.FindParameter(nullptr), nullptr);
}

TEST_F(SceneSpace, SavedBodyRoundTripsThroughTheMapper) {
  scene_test::NamingMapper mapper;
  // The timer outlives both spaces: their lists do not own it.
  CountdownTimer timer;
  timer.SetDeletedWhenDone(false);
  S3DScene::Space space, child;
  S3DScene::Item item;
  mapper.Name(L"child", &child);
  mapper.Name(L"item", &item);
  mapper.Name(L"timer", &timer);
  mapper.Install();
  space.AddChildSpace(&child);
  space.AddItem(&item);
  space.AddTimer(&timer);
  space.layerOrder_ = -3;
  space.layerOpacity_ = 0.5f;
  const float v[3] = {1, 2, 3};
  space.SetParameter(L"tint", 3, v, 1);
  scene_test::MemoryFile file;
  ASSERT_EQ(space.SaveObject(&file), 0);
  // Nine words, then the child count and the name "child".
  uint32_t word;
  // Nine words of four bytes end at 36, where the child count stands. The length at 40 counts
  // characters, not bytes.
  std::memcpy(&word, file.Data().data() + 36, 4);
  EXPECT_EQ(word, 1u);
  std::memcpy(&word, file.Data().data() + 40, 4);
  EXPECT_EQ(word, 5u);

  S3DScene::Space back;
  // Saving leaves the file position at the end, so it has to go back before loading.
  file.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(back.LoadObject(&file), 0);
  EXPECT_EQ(back.layerOrder_, -3);
  EXPECT_EQ(back.layerOpacity_, 0.5f);
  ASSERT_EQ(back.Children().count, 1u);
  // The name resolves to the very same child object, so loading gives it a new owner and makes no
  // copy.
  EXPECT_EQ(child.GetOwnerSpace(), &back);
  ASSERT_EQ(back.Items().count, 1u);
  EXPECT_EQ(item.GetOwnerSpace(), &back);
  ASSERT_EQ(back.Timers().count, 1u);
  ASSERT_NE(back.FindParameter(L"tint"), nullptr);
  EXPECT_EQ(std::memcmp(back.FindParameter(L"tint")->data, v, sizeof v), 0);
  back.UnlinkItems();
  back.UnlinkChildSpaces();
  space.UnlinkItems();
}

TEST_F(SceneSpace, MalformedBodiesAnswerOneWithoutGrowing) {
  scene_test::NamingMapper mapper;
  mapper.Install();
  auto words = [](std::initializer_list<uint32_t> list) {
    scene_test::Bytes b;
    for (uint32_t w : list) scene_test::WriteU32(b, w);
    return b;
  };
  struct Row {
    const char *name;
    scene_test::Bytes bytes;
  } rows[] = {
      {"nine words cut", words({1, 2, 3})},
      {"child count past the end", words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40000000})},
      {"name length past the end", words({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x7FFFFFFF})},
      {"parameter count past the end", words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFF0})},
      {"parameter of no kind", words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 99, 1})},
      {"parameter data past the end", words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 7, 0x10000000})},
  };
  // Past the nine words come the counts of children, items and timers, the shader and the
  // parameter count, so thirteen zeros lead up to that last count.
  for (Row &row : rows) {
    scene_test::MemoryFile file(row.bytes);
    S3DScene::Space space;
    scene_test::AllocationProbe probe;
    EXPECT_EQ(space.LoadObject(&file), 1) << row.name;
    // A count read from the body has to be held against the bytes that remain before memory is
    // reserved for it: 0x40000000 children would otherwise ask for gigabytes.
    EXPECT_LT(probe.Largest(), size_t{1} << 16) << row.name;
  }
  // Without a mapper nothing is read or written.
  SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName, nullptr);
  scene_test::MemoryFile empty;
  S3DScene::Space space;
  EXPECT_EQ(space.SaveObject(&empty), 1);
  EXPECT_TRUE(empty.Data().empty());
}

TEST_F(SceneSpace, LoadingSkipsTheMappersNonSpacesAndDetachesPreviousMembers) {
  scene_test::NamingMapper mapper;
  S3DScene::Item item;
  S3DScene::Item old;
  mapper.Name(L"item", &item);
  mapper.Install();
  S3DScene::Space space;
  space.AddItem(&old);
  scene_test::Bytes b;
  for (int i = 0; i < 9; ++i) scene_test::WriteU32(b, 0);
  // One child named "item" (not a space), no items, no timers, no shader, no parameters.
  scene_test::WriteU32(b, 1);
  scene_test::WriteU32(b, 4);
  for (char c : std::string("item")) {
    // Names are stored as two-byte characters, low byte first, so each ASCII letter is followed by
    // a zero byte.
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(0);
  }
  for (int i = 0; i < 4; ++i) scene_test::WriteU32(b, 0);
  scene_test::MemoryFile file(b);
  // A name that resolves to something other than a space is skipped, and the load still succeeds.
  ASSERT_EQ(space.LoadObject(&file), 0);
  EXPECT_EQ(space.Children().count, 0u);
  // Loading replaces the membership: old is gone from the list, and both its references are
  // cleared.
  EXPECT_EQ(space.Items().count, 0u);
  EXPECT_EQ(old.GetOwnerSpace(), nullptr);
  EXPECT_EQ(old.GetLinkSpace(), nullptr);
}

}  // namespace
