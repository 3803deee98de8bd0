/*
 * Exercises compositions, the trees of spaces and items that a composer builds from an XML
 * descriptor, through their public calls with small test items. A fixture registers the item
 * classes, turns XML text into descriptors and builds compositions from them. The tests then look
 * objects up by path, remove them, play frames, attach the tree to a scene or link it to an item,
 * and check the state left behind. A global count of live items ties them together: it shows when
 * objects are destroyed, and the fixture expects it back at zero. Tests that put a composition
 * into a scene's root space detach it again before either goes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_holder.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/support/system_locks_hold.h"

namespace {

using composer_test::FirstElement;
using composer_test::Utf8;
using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using Composition = S3DSceneComposer::Composition;
using Info = S3DSceneComposer::CompositionInfo;
using ItemSerializer = S3DSceneComposer::ItemSerializer;
using Space = S3DSceneComposer::SpaceSerializer;

// Raised and lowered by Thing's constructor and destructor, so it also counts Holder, Ticker and
// FailingThing. Spaces and ModelThing are not Things and leave it alone, which matters when
// reading the expected numbers below.
int liveThings = 0;

class Thing : public S3DSceneComposer::ItemBasicSerializer {
 public:
  Thing() : ItemBasicSerializer(L"thing", &kItemTable) { ++liveThings; }
  ~Thing() override { --liveThings; }
};

// A sub-composition item: it plays the composition the test gives it.
class Holder : public Thing, public S3DSceneComposer::CompositionHolder {
 public:
  Composition *GetHeldComposition() override { return held; }
  // Not owned. Tests clear it when the composition it points to would go before the holder, or
  // when the holder sits inside the composition it plays.
  Composition *held = nullptr;
};

// An item whose scene object is a model item with a model of one bone, "head".
class ModelThing : public S3DSceneComposer::ItemCommonSerializer {
 public:
  // The scene item is a member here and not a base class, so the serializer is handed its address.
  // That is why the factory below casts this class differently from Thing.
  ModelThing() : ItemCommonSerializer(L"mthing", &kItemTable, &item) {
    head = new MovenaGL::S3DModelBoneSpace;
    model.RegisterBoneName(L"head", head);
    item.SetModel(&model);
  }
  MovenaGL::S3DModelBuffer model;
  S3DScene::ModelItem item;
  MovenaGL::S3DModelBoneSpace *head;
};

// BSLObject is reached through a named base: the scene item side for Thing and Holder, the
// ItemSerializer side for ModelThing, which is no scene item itself.
BSLObject *MakeThing() { return static_cast<S3DScene::Item *>(new Thing); }
BSLObject *MakeHolder() { return static_cast<S3DScene::Item *>(new Holder); }
BSLObject *MakeModelThing() { return static_cast<ItemSerializer *>(new ModelThing); }
// A record holds a name, the record of the parent class and the factory. None of these test
// classes declares a kClassRecord of its own, so Thing::kClassRecord further down is the one
// inherited from ItemBasicSerializer.
const BSLClassRecord kThingClass{"test::Thing", &S3DSceneComposer::ItemBasicSerializer::kClassRecord, &MakeThing};
const BSLClassRecord kHolderClass{"test::Holder", &S3DSceneComposer::ItemBasicSerializer::kClassRecord, &MakeHolder};
const BSLClassRecord kModelThingClass{"test::ModelThing", &S3DSceneComposer::ItemCommonSerializer::kClassRecord,
                                      &MakeModelThing};

// Common ground of the tests: a manager that knows the element names used in the XML, and one
// composer made from it. Compositions and descriptors are locals of the test bodies, so they are
// gone before the fixture is destroyed.
class CompositionTest : public ::testing::Test {
 protected:
  // The string in each entry is the element name that the descriptors use, so "<holder .../>"
  // makes a Holder. A class may also be registered after the composer exists, as the ticker test
  // does, provided it happens before the build that needs it.
  CompositionTest() {
    manager.RegisterItemClass({L"space", &Space::kClassRecord});
    manager.RegisterItemClass({L"thing", &kThingClass});
    manager.RegisterItemClass({L"holder", &kHolderClass});
    manager.RegisterItemClass({L"mthing", &kModelThingClass});
    composer.reset(manager.CreateComposer());
  }
  // Runs after the test body's locals are destroyed, so a count other than zero means that an item
  // outlived the composition that should have destroyed it, or was destroyed twice.
  ~CompositionTest() override { EXPECT_EQ(liveThings, 0); }

  // A descriptor whose space holds the children given as text.
  std::unique_ptr<Info> Descriptor(const std::string &children, uint32_t fps = 60) {
    auto info = std::make_unique<Info>();
    info->framesPerSecond = fps;
    info->totalFrames = 100;
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *space =
        FirstElement(document, "<space id=\"\">" + children + "</space>");
    EXPECT_NE(space, nullptr);
    // The document is a local that ends with this call, so the descriptor needs its own copy of
    // the element.
    if (space != nullptr) info->space.CopyFrom(*space);
    return info;
  }
  // The result is null when the composer refuses, which several tests rely on. Descriptor and
  // parent are passed as plain pointers and stay with the caller; one descriptor may serve several
  // compositions, so tests declare both before the composition that uses them.
  std::unique_ptr<Composition> Build(Info *info, Composition *parent = nullptr, int32_t value = 0) {
    return std::unique_ptr<Composition>(composer->CreateComposition(info, parent, value));
  }
  static std::string IdOf(BSLObject *object) {
    auto *item = object != nullptr ? BSLCast<ItemSerializer>(object) : nullptr;
    const wchar_t *id = item != nullptr ? item->GetID() : nullptr;
    return id != nullptr ? Utf8(SSystem::SString(id)) : "<none>";
  }

  // Declared before the composer, so it is destroyed after it.
  S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
};

TEST_F(CompositionTest, ASecondChildrenElementUnlinksTheSpacesTheFirstOneMade) {
  // "a" stays in the id index, which holds it, but is no child of the root any more; items are
  // not detached by a second read, so "x" stays.
  auto info = Descriptor("<children><space id=\"a\"/><thing id=\"x\"/></children><children><thing id=\"b\"/></children>");
  auto composition = Build(info.get());
  ASSERT_NE(composition, nullptr);
  // Children() lists spaces only, and the one space came from the first element.
  // GetChildItemCount() still finds the two things, "x" from the first element and "b" from the
  // second.
  EXPECT_EQ(composition->Children().count, 0u);
  ASSERT_EQ(composition->GetChildItemCount(), 2u);
  EXPECT_EQ(IdOf(composition->GetChildItemAt(0)), "x");
  EXPECT_EQ(IdOf(composition->GetChildItemAt(1)), "b");
  EXPECT_NE(composition->FindItemByPath(L"a"), nullptr);
}

// Ids are unique over the whole composition, not just within a space. A repeated id gets a number
// appended in reading order: the three "box" things become box, box1 inside room and box2 one
// level deeper.
TEST_F(CompositionTest, ABuiltTreeIndexesEveryIdAtAnyDepthAndOwnsTheRestInItsSpaces) {
  auto info = Descriptor(
      "<children><thing id=\"box\"/><space id=\"room\"><children><thing id=\"box\"/><thing id=\"\"/>"
      "<space id=\"\"><children><thing id=\"box\"/></children></space></children></space>"
      "<thing id=\"@hidden\"/></children>");
  auto composition = Build(info.get());
  ASSERT_NE(composition, nullptr);
  std::vector<std::string> ids;
  // ForEach is expected to visit the ids in sorted order, with "@" ahead of the letters, so the
  // list can be compared without sorting it first.
  composition->GetIndex().ForEach([&](const SSystem::SString &id, BSLObject *) { ids.push_back(Utf8(id)); });
  EXPECT_EQ(ids, (std::vector<std::string>{"@hidden", "box", "box1", "box2", "room"}));
  // Each object was told the id it got and hangs in its own parent's space.
  BSLObject *room = composition->FindItemByPath(L"room");
  auto *roomSpace = room != nullptr ? BSLCast<Space>(room) : nullptr;
  ASSERT_NE(roomSpace, nullptr);
  EXPECT_EQ(IdOf(composition->FindItemByPath(L"box2")), "box2");
  EXPECT_EQ(roomSpace->GetOwnedChildCount(), 2u);  // the item and the space without id
  // Counts direct children of both kinds, spaces and items: box1, the owned item and the owned
  // space. What lies inside that owned space is not included. The composition gets 3 in the same
  // way, from box, room and @hidden.
  EXPECT_EQ(roomSpace->GetChildItemCount(), 3u);
  EXPECT_EQ(composition->GetChildItemCount(), 3u);
  // The interval is in whole milliseconds: 1000 / 60 is cut to 16.
  EXPECT_EQ(composition->GetClock().GetFrameInterval(), 16u);
  // Three boxes, the item owned by room and @hidden. The spaces are not Things.
  EXPECT_EQ(liveThings, 5);

  // Inside another composition, ids beginning with "@" are reserved and skipped.
  auto outerInfo = Descriptor("");
  auto outer = Build(outerInfo.get());
  // Uses the same descriptor as the first composition. That is allowed because the two are not
  // nested in each other; only the chain of parents counts.
  auto nested = Build(info.get(), outer.get());
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->FindItemByPath(L"@hidden"), nullptr);
  EXPECT_NE(composition->FindItemByPath(L"@hidden"), nullptr);
}

// What makes two compositions "the same" is their descriptor. The composer compares the new one
// with the whole chain of parents, not just the nearest, and returns null on a match.
TEST_F(CompositionTest, ACompositionNeverContainsItselfAndNestsBoundedly) {
  auto a = Descriptor("");
  auto b = Descriptor("");
  auto outer = Build(a.get());
  auto inner = Build(b.get(), outer.get());
  ASSERT_NE(inner, nullptr);
  // The descriptor of the grandparent: inner itself was built from b, so a check of the direct
  // parent alone would let this through.
  EXPECT_EQ(Build(a.get(), inner.get()), nullptr);
  EXPECT_EQ(Build(b.get(), inner.get()), nullptr);
  // Without descriptors both sides have none: the same.
  auto bare = Build(nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetClock().GetFrameInterval(), 16u);
  EXPECT_EQ(Build(nullptr, bare.get()), nullptr);

  const struct {
    uint32_t fps, scale, interval;
  } rows[] = {{30, 1, 33}, {0, 1, 0}, {60, 2, 33}};
  // The scale goes in before the division: 2 * 1000 / 60 gives 33, where doubling the rounded 16
  // would give 32. A rate of 0 yields an interval of 0 and no division by zero.
  for (const auto &row : rows) {
    auto info = Descriptor("", row.fps);
    info->frameScale = row.scale;
    EXPECT_EQ(Build(info.get())->GetClock().GetFrameInterval(), row.interval) << row.fps << "/" << row.scale;
  }

  // A chain of distinct descriptors stops at the nesting limit.
  std::vector<std::unique_ptr<Info>> infos;
  std::vector<std::unique_ptr<Composition>> chain;
  // Runs one step past the limit on purpose, so that the last attempt is the one refused. Each
  // descriptor is new, which keeps the check for self-containment out of play.
  for (uint32_t i = 0; i <= Composition::kMaxNesting; ++i) {
    infos.push_back(std::make_unique<Info>());
    chain.emplace_back(composer->CreateComposition(infos.back().get(), chain.empty() ? nullptr : chain.back().get(), 0));
    if (chain.back() == nullptr) break;
  }
  // The refused null is in the vector too, so this size means that exactly kMaxNesting
  // compositions were built.
  EXPECT_EQ(chain.size(), Composition::kMaxNesting + 1u);
  EXPECT_EQ(chain.back(), nullptr);
  while (!chain.empty()) chain.pop_back();  // the innermost first
}

// Covers the ways to reach an object by name: FindItemByPath, which climbs to enclosing
// compositions and descends through holders, FindItemInIndex, which does neither, and the two
// calls that list objects. The inner composition plays two parts, as a child of outer by its
// parent pointer and as what the item "sub" holds.
TEST_F(CompositionTest, PathsClimbToEnclosingCompositionsAndDescendThroughSubCompositions) {
  auto outerInfo = Descriptor("<children><thing id=\"cam\"/><holder id=\"sub\"/><thing id=\"only_outer\"/></children>");
  auto innerInfo = Descriptor("<children><thing id=\"cam\"/><thing id=\"ball\"/><mthing id=\"model\"/>"
                              "<space id=\"room\"/></children>");
  auto outer = Build(outerInfo.get());
  auto inner = Build(innerInfo.get(), outer.get());
  ASSERT_NE(inner, nullptr);
  auto *holder = BSLCast<Holder>(outer->FindItemByPath(L"sub"));
  ASSERT_NE(holder, nullptr);
  holder->held = inner.get();

  BSLObject *outerCam = outer->FindItemByPath(L"cam");
  BSLObject *innerCam = inner->FindItemByPath(L"cam");
  // Both compositions have a "cam", so the rows below can tell which one a path reached.
  ASSERT_NE(outerCam, innerCam);
  const struct {
    Composition *from;
    const wchar_t *path;
    BSLObject *expected;
  } rows[] = {
      {inner.get(), L"\\cam", outerCam},               // the enclosing one first
      {inner.get(), L"cam", innerCam},                 // its own first
      {inner.get(), L"only_outer", outer->FindItemByPath(L"only_outer")},  // else the enclosing one
      {outer.get(), L"sub\\ball", inner->FindItemByPath(L"ball")},        // into the item's composition
      {inner.get(), L"sub\\ball", inner->FindItemByPath(L"ball")},        // found up, then down again
      {outer.get(), L"cam\\ball", nullptr},            // a plain item holds no composition
      {outer.get(), L"sub\\nothing", nullptr},
      {outer.get(), L"", nullptr},
      {outer.get(), L"\\\\\\", nullptr},
      {outer.get(), nullptr, nullptr},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(row.from->FindItemByPath(row.path), row.expected) << Utf8(SSystem::SString(row.path ? row.path : L"null"));
  }
  // Without cam in the outer one, the leading backslash falls back on the inner one's.
  auto lonelyInfo = Descriptor("");
  auto lonely = Build(lonelyInfo.get());
  auto lonelyInner = Build(innerInfo.get(), lonely.get());
  EXPECT_EQ(lonelyInner->FindItemByPath(L"\\cam"), lonelyInner->FindItemByPath(L"cam"));

  // Holders that play the composition holding them: lookups end, lists do not go round.
  holder->held = outer.get();
  // The holder leads back into outer with every "sub", but each step uses up one name of the path,
  // so the lookup is over after the last.
  EXPECT_EQ(outer->FindItemByPath(L"sub\\sub\\sub\\sub\\nothing"), nullptr);
  auto loopInfo = Descriptor("<children><holder id=\"h1\"/><holder id=\"h2\"/></children>");
  auto loop = Build(loopInfo.get());
  for (const wchar_t *id : {L"h1", L"h2"}) BSLCast<Holder>(loop->FindItemByPath(id))->held = loop.get();
  SSystem::SStringArray looped;
  loop->ListItemIDs(looped, &Thing::kClassRecord, nullptr);
  // Both holders play the composition that is being listed. Each is reported once, and the
  // composition is not entered again through either.
  EXPECT_EQ(looped.GetLength(), 2u);
  std::vector<BSLObject *> loopedObjects;
  loop->CollectObjectsOfClass(loopedObjects, &Thing::kClassRecord);
  EXPECT_EQ(loopedObjects.size(), 2u);
  for (const wchar_t *id : {L"h1", L"h2"}) BSLCast<Holder>(loop->FindItemByPath(id))->held = nullptr;
  // Put back because the listing further down expects to enter inner through "sub".
  holder->held = inner.get();

  // The index alone: spaces and model bones only.
  auto *model = BSLCast<ModelThing>(inner->FindItemByPath(L"model"));
  ASSERT_NE(model, nullptr);
  // The part before "@" names a model item, the part after it one of its bones. An unknown bone
  // gives null, and so does an item without a model, such as "ball".
  EXPECT_EQ(inner->FindItemInIndex(L"model@head"), static_cast<S3DScene::Space *>(model->head));
  EXPECT_EQ(inner->FindItemInIndex(L"model@hand"), nullptr);
  EXPECT_EQ(inner->FindItemInIndex(L"ball@head"), nullptr);
  // "ball" is in the index but is an item, and this call answers with spaces. The leading
  // backslash two lines on is not understood here either, since nothing climbs.
  EXPECT_EQ(inner->FindItemInIndex(L"ball"), nullptr);
  EXPECT_NE(inner->FindItemInIndex(L"room"), nullptr);
  EXPECT_EQ(inner->FindItemInIndex(L"\\room"), nullptr);

  // Listing goes into the compositions that items play, with the path as prefix.
  SSystem::SStringArray list;
  // The filter is the inherited ItemBasicSerializer record, so "model" (an ItemCommonSerializer)
  // and the space "room" are left out while the holder "sub" is in. Ids of the inner composition
  // come after the holder that plays it, with its path in front.
  outer->ListItemIDs(list, &Thing::kClassRecord, L"top");
  std::vector<std::string> paths;
  for (uint32_t i = 0; i < list.GetLength(); ++i) paths.push_back(Utf8(*list[i]));
  EXPECT_EQ(paths, (std::vector<std::string>{"top\\cam", "top\\only_outer", "top\\sub", "top\\sub\\ball",
                                             "top\\sub\\cam"}));
  std::vector<BSLObject *> things;
  outer->CollectObjectsOfClass(things, &Thing::kClassRecord);
  EXPECT_EQ(things.size(), 5u);
  // Inner is declared after outer and so destroyed first; the holder inside outer must not keep
  // pointing to it.
  holder->held = nullptr;
}

// Two ways to remove an object. RemoveChildObject takes it out and destroys it before returning;
// QueueChildRemoval just notes it, and the next Update takes it out of the tree but keeps it
// alive. Four things exist at the start, and the live count is followed from there.
TEST_F(CompositionTest, RemovalsDestroyAtOnceOrQueueForTheNextUpdate) {
  auto info = Descriptor("<children><thing id=\"a\"/><thing id=\"\"/><space id=\"s\"/><thing id=\"b\"/>"
                         "<space id=\"room\"><children><thing id=\"lamp\"/></children></space></children>");
  auto composition = Build(info.get());
  // Named with the wrong parent, an indexed object still leaves the space that holds it.
  auto *room = BSLCast<Space>(composition->FindItemByPath(L"room"));
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(room->Items().count, 1u);
  EXPECT_EQ(composition->RemoveChildObject(composition.get(), BSLCast<ItemSerializer>(composition->FindItemByPath(L"lamp"))), 0u);
  EXPECT_EQ(room->Items().count, 0u);
  auto *a = BSLCast<ItemSerializer>(composition->FindItemByPath(L"a"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(composition->RemoveChildObject(composition.get(), a), 0u);
  // The object is already destroyed, so its pointer serves as a bare value to look for. The answer
  // 1 says that nothing was removed, where 0 means done.
  EXPECT_EQ(composition->RemoveChildObject(composition.get(), a), 1u);
  EXPECT_EQ(composition->FindItemByPath(L"a"), nullptr);
  // Of the four things, lamp and a are gone; the owned one and b remain.
  EXPECT_EQ(liveThings, 2);
  ItemSerializer *unnamed = composition->GetOwnedChildAt(0);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(composition->RemoveChildObject(composition.get(), unnamed), 0u);
  EXPECT_EQ(composition->GetOwnedChildCount(), 0u);
  EXPECT_EQ(liveThings, 1);

  auto *b = BSLCast<ItemSerializer>(composition->FindItemByPath(L"b"));
  auto *s = BSLCast<ItemSerializer>(composition->FindItemByPath(L"s"));
  composition->QueueChildRemoval(composition.get(), b);
  composition->QueueChildRemoval(composition.get(), b);
  composition->QueueChildRemoval(composition.get(), s);
  // Queuing b twice counts once. The tree itself is untouched so far, which is why b is still
  // listed on the next line.
  EXPECT_EQ(composition->GetPendingRemovalCount(), 2u);
  EXPECT_EQ(composition->Items().count, 1u);
  // No time passes, yet the pending removals are carried out: they depend on the call and not on
  // the elapsed time.
  composition->Update(nullptr, 0);
  EXPECT_EQ(composition->GetPendingRemovalCount(), 0u);
  // Out of the tree at once, kept by the composition until it goes.
  EXPECT_EQ(composition->FindItemByPath(L"b"), nullptr);
  EXPECT_EQ(composition->FindItemByPath(L"s"), nullptr);
  EXPECT_EQ(composition->Items().count, 0u);
  EXPECT_EQ(composition->Children().count, 1u);  // room
  // This is b, now in no list but still alive. Its destruction comes with the composition, and the
  // fixture's final count checks that.
  EXPECT_EQ(liveThings, 1);

  // A queued object removed at once before the update is not touched again by it.
  auto *last = BSLCast<ItemSerializer>(composition->FindItemByPath(L"room"));
  composition->QueueChildRemoval(composition.get(), last);
  EXPECT_EQ(composition->RemoveChildObject(composition.get(), last), 0u);
  EXPECT_EQ(composition->GetPendingRemovalCount(), 0u);
  composition->Update(nullptr, 0);
  EXPECT_EQ(composition->Children().count, 0u);
}

// A composition in a scene is prepared every frame: what it took over at an update lives on
// through those frames, until the composition goes.
TEST_F(CompositionTest, ObjectsRemovedAtAnUpdateOutliveTheFramesOfTheScene) {
  auto info = Descriptor("<children><thing id=\"b\"/><space id=\"s\"><children><thing id=\"\"/></children></space>"
                         "</children>");
  auto composition = Build(info.get());
  ASSERT_NE(composition, nullptr);
  S3DScene scene;
  scene.GetRootSpace().AddChildSpace(composition.get());
  auto *b = BSLCast<ItemSerializer>(composition->FindItemByPath(L"b"));
  auto *s = BSLCast<ItemSerializer>(composition->FindItemByPath(L"s"));
  ASSERT_TRUE(b != nullptr && s != nullptr);
  composition->QueueChildRemoval(composition.get(), b);
  composition->QueueChildRemoval(composition.get(), s);
  composition->Update(nullptr, 0);
  // b and the thing inside s. Removing s from the tree keeps its contents alive along with it.
  EXPECT_EQ(liveThings, 2);
  // Preparing the frames must not be what finally destroys the objects taken over at the update.
  for (int frame = 0; frame < 3; ++frame) scene.PrepareSpace(&scene.GetRootSpace(), true);
  EXPECT_EQ(liveThings, 2);
  EXPECT_EQ(composition->FindItemByPath(L"b"), nullptr);
  // Detached before it is destroyed, so that the root space does not go on listing a composition
  // that is gone.
  scene.GetRootSpace().DetachChildSpace(composition.get());
  composition.reset();
  EXPECT_EQ(liveThings, 0);
}

// A script may list one object in several spaces, or several times in one. Whichever way the
// object goes, no space may keep a pointer to it, not even a space that has itself been taken out
// of the tree. Three things exist at the start: x, the one a owns, and y.
TEST_F(CompositionTest, AnObjectThatGoesLeavesEveryListAScriptPutItIn) {
  auto info = Descriptor("<children><space id=\"a\"><children><thing id=\"x\"/><thing id=\"\"/></children></space>"
                         "<space id=\"b\"/><space id=\"c\"/><thing id=\"y\"/></children>");
  auto composition = Build(info.get());
  auto *a = BSLCast<Space>(composition->FindItemByPath(L"a"));
  auto *b = BSLCast<Space>(composition->FindItemByPath(L"b"));
  auto *c = BSLCast<Space>(composition->FindItemByPath(L"c"));
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  auto *x = BSLCast<S3DScene::Item>(composition->FindItemByPath(L"x"));
  ItemSerializer *unnamed = a->GetOwnedChildAt(0);
  ASSERT_TRUE(x != nullptr && unnamed != nullptr);
  // Compares bare addresses, so the entry has to be passed as the type that the list stores. With
  // several base classes the same object can have a different address as an ItemSerializer than as
  // an Item, hence the casts to Item. The entry is not dereferenced and may already be destroyed.
  auto contains = [](const auto &list, const void *entry) {
    for (uint32_t i = 0; i < list.count; ++i) {
      if (static_cast<const void *>(list.items[i]) == entry) return true;
    }
    return false;
  };
  // x twice in a and once in b; a taken out of the tree, still listing it.
  a->AddItem(x);
  b->AddItem(x);
  composition->DetachChildSpace(a);
  // c never held x. The space named by the caller is no guide to where the object is listed, so
  // the removal has to find the other places by itself.
  EXPECT_EQ(composition->RemoveChildObject(c, BSLCast<ItemSerializer>(composition->FindItemByPath(L"x"))), 0u);
  EXPECT_FALSE(contains(a->Items(), x));
  EXPECT_FALSE(contains(b->Items(), x));
  // The child a owns, listed in b too, goes with a.
  auto *unnamedItem = BSLCast<S3DScene::Item>(static_cast<BSLObject *>(unnamed));
  b->AddItem(unnamedItem);
  // a was detached above, but it is still in the id index, so the composition can still remove and
  // destroy it, together with the child it owns.
  EXPECT_EQ(composition->RemoveChildObject(composition.get(), a), 0u);
  EXPECT_FALSE(contains(b->Items(), unnamedItem));
  // Just y is left; x went by name and the owned child went with a.
  EXPECT_EQ(liveThings, 1);
  // Removed at an update, y stays alive but is listed nowhere.
  auto *y = BSLCast<S3DScene::Item>(composition->FindItemByPath(L"y"));
  c->AddItem(y);
  composition->QueueChildRemoval(composition.get(), BSLCast<ItemSerializer>(composition->FindItemByPath(L"y")));
  composition->Update(nullptr, 0);
  EXPECT_FALSE(contains(c->Items(), y));
  EXPECT_FALSE(contains(composition->Items(), y));
  EXPECT_EQ(liveThings, 1);
}

// A language double that records which values the holder lets go of.
class ValueLog : public MovenaGL::S3DSorvathHooks {
 public:
  // Kept as integers in the order of release, so that comparing them touches no object.
  std::vector<uintptr_t> released;
  Sorvath::LVirtualMachine *CreateMachine(Sorvath::LVirtualMachine *) override { return nullptr; }
  void ReleaseMachine(Sorvath::LVirtualMachine *) override {}
  MovenaGL::S3DSorvathExpression *CompileExpression(Sorvath::LVirtualMachine *, const wchar_t *,
                                                    SSystem::SString &) override {
    return nullptr;
  }
  void EvaluateExpression(MovenaGL::S3DSorvathExpression &, Sorvath::LValue &) override {}
  void ParseLiteral(Sorvath::LVirtualMachine *, const wchar_t *, Sorvath::LValue &) override {}
  BSLObject *FindSource(Sorvath::LVirtualMachine *, const wchar_t *, const wchar_t *) override { return nullptr; }
  BSLObject *LoadSource(Sorvath::LVirtualMachine *, const wchar_t *, SSystem::SFileInterface *,
                        S3DSceneComposer *) override {
    return nullptr;
  }
  void ReleaseValue(Sorvath::LValue *value) override { released.push_back(reinterpret_cast<uintptr_t>(value)); }
  void ReleaseObject(Sorvath::LObject *) override {}
};

TEST_F(CompositionTest, TheUserObjectIsReplacedWholeAndReleasedWithTheComposition) {
  ValueLog log;
  // The hooks are installed globally while the log is a local, so they must be taken out again
  // before this test ends. The composition is destroyed before that, as its release has to reach
  // the log.
  MovenaGL::InstallSorvathHooks(&log);
  auto info = Descriptor("");
  auto composition = Build(info.get());
  // Stand-ins: the double never looks behind them.
  auto *first = reinterpret_cast<Sorvath::LValue *>(uintptr_t{0x1000});
  auto *second = reinterpret_cast<Sorvath::LValue *>(uintptr_t{0x2000});
  auto held = [&] {
    uintptr_t value = 0;
    // The holder is readable only through this callback, so the value is copied out as a number.
    // Any language other than 1 is reported as 0, the same as an empty holder.
    composition->ReadScriptInstance([&](const MovenaGL::ScriptInstanceRef &holder) {
      value = holder.language == 1 ? reinterpret_cast<uintptr_t>(holder.sorvathValue) : 0;
    });
    return value;
  };
  EXPECT_EQ(held(), 0u);
  composition->SetScriptInstance(first);
  EXPECT_EQ(held(), 0x1000u);
  composition->SetScriptInstance(second);
  EXPECT_EQ(held(), 0x2000u);
  // Replacing lets go of the old value, once, and leaves the new one alone until the composition
  // itself is destroyed.
  EXPECT_EQ(log.released, (std::vector<uintptr_t>{0x1000}));
  composition.reset();
  EXPECT_EQ(log.released, (std::vector<uintptr_t>{0x1000, 0x2000}));
  MovenaGL::InstallSorvathHooks(nullptr);
}

// Follows one transparency track, 0 at frame 0 and 1 at frame 10, through play, a jump, the end
// and a reset. The total is cut to 10 frames so that the last keyframe is also the end.
TEST_F(CompositionTest, PlayingRunsTheTracksOfEveryIndexedObjectAndStopsAtTheEnd) {
  auto info = Descriptor(
      "<children><thing id=\"fade\"><transparency value=\"0\"><sequencer><keyframe frame=\"0\" value=\"0\"/>"
      "<keyframe frame=\"10\" value=\"1\"/></sequencer></transparency></thing></children>");
  info->totalFrames = 10;
  auto composition = Build(info.get());
  auto *fade = BSLCast<ItemSerializer>(composition->FindItemByPath(L"fade"));
  ASSERT_NE(fade, nullptr);
  EXPECT_DOUBLE_EQ(fade->GetRealValue(3), 0.0);
  composition->Play();
  // 96 ms cover six intervals of 16 ms, but a single update is expected to move five frames, so a
  // long gap is not made up in full.
  composition->Update(nullptr, 16 * 6);  // a burst: five frames
  EXPECT_EQ(composition->GetCurrentFrame(), 5);
  // Posting does not move the frame by itself; the update that follows takes it over.
  composition->PostTimelineFrame(10);
  composition->Update(nullptr, 16);
  EXPECT_EQ(composition->GetCurrentFrame(), 10);
  EXPECT_DOUBLE_EQ(fade->GetRealValue(3), 1.0);
  // Frame 10 was shown by the update before. It takes one more update at the end to stop the
  // playback.
  composition->Update(nullptr, 16);
  EXPECT_FALSE(composition->IsPlaying());
  // Frame 0 applied anew.
  composition->ApplyInitialState();
  EXPECT_EQ(composition->GetCurrentFrame(), 0);
  EXPECT_DOUBLE_EQ(fade->GetRealValue(3), 0.0);
}

// An ignored composition applies no tracks of its own children while its "space_ignore" holds
// (or has no track), yet its indexed objects go on; once the track turns false it is followed.
TEST_F(CompositionTest, AnIgnoredCompositionSkipsItsOwnChildrenUntilItsTrackLetsGo) {
  const std::string fade =
      "<transparency value=\"0\"><sequencer><keyframe frame=\"0\" value=\"0\"/>"
      "<keyframe frame=\"20\" value=\"1\"/></sequencer></transparency>";
  // The same track on two things: the first is an owned child reached through its space, "kept" is
  // reached through the index. The difference between them is what the test looks at.
  const std::string children = "<children><thing id=\"\">" + fade + "</thing><thing id=\"kept\">" + fade + "</thing></children>";
  auto tracked = Descriptor(
      "<space_ignore value=\"true\"><sequencer><keyframe frame=\"0\" value=\"true\"/>"
      "<keyframe frame=\"10\" value=\"false\"/></sequencer></space_ignore>" + children);
  auto untracked = Descriptor("<space_ignore value=\"true\"/>" + children);
  for (Info *info : {tracked.get(), untracked.get()}) {
    auto composition = Build(info);
    ASSERT_EQ(composition->GetOwnedChildCount(), 1u);
    ItemSerializer *owned = composition->GetOwnedChildAt(0);
    auto *kept = BSLCast<ItemSerializer>(composition->FindItemByPath(L"kept"));
    ASSERT_NE(kept, nullptr);
    // Set by hand for both descriptors, so that they start alike and just the presence of a track
    // decides what happens later.
    composition->SetIgnored(true);
    composition->ApplySpaceSequencers(0, 5);
    EXPECT_DOUBLE_EQ(owned->GetRealValue(3), 0.0);
    EXPECT_GT(kept->GetRealValue(3), 0.0);
    // Frame 12 lies past the keyframe at 10 that turns the tracked "space_ignore" false, so there
    // the composition is no longer ignored. Without a track nothing can change the flag.
    composition->ApplySpaceSequencers(0, 12);
    const bool followed = info == tracked.get();
    EXPECT_EQ(composition->IsIgnored(), !followed);
    // Compared with the other thing and not with a fixed number, so the test does not depend on
    // how values between keyframes are computed.
    EXPECT_DOUBLE_EQ(owned->GetRealValue(3), followed ? kept->GetRealValue(3) : 0.0);
  }
}

// Driven from outside with updates on frame changes, a move of the frame updates the tree by
// the time it spans (more than a millisecond, forward only); without the setting it does not.
class Ticker : public Thing {
 public:
  // Adds the update flag to those the base class has set, without clearing them.
  Ticker() { SetItemFlags(GetItemFlags() | MovenaGL::sceneItemUpdate); }
  void UpdateInScene(S3DScene *, double elapsed) override { ticked += elapsed; }
  // The sum of the elapsed times received, in milliseconds.
  double ticked = 0;
};
BSLObject *MakeTicker() { return static_cast<S3DScene::Item *>(new Ticker); }
const BSLClassRecord kTickerClass{"test::Ticker", &S3DSceneComposer::ItemBasicSerializer::kClassRecord, &MakeTicker};

TEST_F(CompositionTest, AFrameMoveUpdatesTheTreeWhenDrivenFromOutside) {
  manager.RegisterItemClass({L"ticker", &kTickerClass});
  auto info = Descriptor("<children><ticker id=\"t\"/></children>");
  auto composition = Build(info.get());
  auto *ticker = dynamic_cast<Ticker *>(composition->FindItemByPath(L"t"));
  ASSERT_NE(ticker, nullptr);
  S3DScene scene;
  scene.GetRootSpace().AddChildSpace(composition.get());
  composition->GetClock().SetExternallyDriven(true);
  composition->ApplySpaceSequencers(0, 30);  // not asked for
  EXPECT_EQ(ticker->ticked, 0);
  composition->GetClock().SetUpdateOnFrameChange(true);
  // From frame 30 to 60 is 30 frames, 30 * 1000 / 60 = 500 ms. Thirty rounded intervals of 16 ms
  // would make 480, so the time has to come from the frame rate.
  composition->ApplySpaceSequencers(0, 60);  // half a second at 60 fps
  EXPECT_EQ(ticker->ticked, 500);
  composition->ApplySpaceSequencers(0, 30);  // backwards: no time passes
  EXPECT_EQ(ticker->ticked, 500);
  scene.GetRootSpace().DetachChildSpace(composition.get());
}

// With 40000 children, one scan of the parent's list per destroyed child could add up to some 800
// million steps. The time limit is wide enough for a slow machine but not meant for that.
TEST_F(CompositionTest, ManyChildrenOfOneSpaceAreDestroyedWithoutAScanEach) {
  // Detaching each destroyed child on its own scanned its parent's list once per child.
  const int count = 40000;
  std::string children = "<children>";
  // The ids count down while the children are appended, t39999 first and t0 last. The index is
  // sorted by id, so its order does not match that of the space's list.
  for (int i = 0; i < count; ++i) children += "<thing id=\"t" + std::to_string(count - 1 - i) + "\"/>";
  auto info = Descriptor(children + "</children>");
  auto composition = Build(info.get());
  ASSERT_EQ(composition->Items().count, static_cast<uint32_t>(count));
  EXPECT_EQ(liveThings, count);
  const auto start = std::chrono::steady_clock::now();
  // Timed alone; parsing and building are outside the measured span.
  composition.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(liveThings, 0);
}

// Logs the notifications it gets.
class Listener : public S3DSceneComposer::Controller {
 public:
  // The log is shared by several listeners and not owned, so it shows the order in which they were
  // told. The name tells them apart.
  Listener(std::vector<std::string> *log, const char *name) : Controller(L"listener"), log_(log), name_(name) {}
  void OnExtendNotify(const wchar_t *text, void *scene, void *, void *) override {
    log_->push_back(name_ + " " + Utf8(SSystem::SString(text)));
    lastScene = scene;
  }
  // The scene from the latest notification, kept as a bare address for comparison.
  void *lastScene = nullptr;

 private:
  std::vector<std::string> *log_;
  std::string name_;
};

TEST_F(CompositionTest, PlaybackCommandsTellEveryControllerOfTheTree) {
  auto info = Descriptor("<children><space id=\"room\"><children><thing id=\"lamp\"/></children></space></children>");
  auto composition = Build(info.get());
  std::vector<std::string> log;
  auto *root = new Listener(&log, "root");
  composition->AddController(root);
  // Two levels below the composition, in a space that has no controller of its own: the commands
  // must go on through it.
  BSLCast<ItemSerializer>(composition->FindItemByPath(L"lamp"))->AddController(new Listener(&log, "lamp"));
  S3DScene scene;
  // The composition is in no scene; the one given here is passed on to the notifications and is
  // not kept afterwards.
  composition->InitializeItems(&scene);
  EXPECT_EQ(root->lastScene, &scene);  // the items are told of the scene given
  EXPECT_EQ(composition->GetAttachedScene(), nullptr);  // only for the call
  composition->Play();
  EXPECT_TRUE(composition->IsPlaying());
  composition->Stop();
  composition->Finish();
  EXPECT_TRUE(composition->IsFinished());
  // Each command reaches the composition's own controller before those of its children. Finish
  // follows an explicit Stop and adds no second StopItem.
  EXPECT_EQ(log, (std::vector<std::string>{"root InitializeItem", "lamp InitializeItem", "root StartItem",
                                           "lamp StartItem", "root StopItem", "lamp StopItem", "root FinishItem",
                                           "lamp FinishItem"}));
}

// Counts the frames a composition tells it of.
class CountingScene : public S3DScene {
 public:
  void OnFrameChanged() override { ++changes; }
  int changes = 0;
};

TEST_F(CompositionTest, ACompositionInASceneAdvancesWithTheScenesUpdate) {
  auto info = Descriptor("<children><thing id=\"a\"/></children>");
  auto composition = Build(info.get());
  CountingScene scene;
  scene.GetRootSpace().AddChildSpace(composition.get());
  EXPECT_EQ(composition->GetScene(), &scene);
  composition->Play();
  // One frame interval per update at 60 fps, so each of the three moves the composition by one
  // frame and tells the scene of it once.
  for (int i = 0; i < 3; ++i) scene.Update(16);
  EXPECT_EQ(composition->GetCurrentFrame(), 3);
  EXPECT_EQ(scene.changes, 3);
  // Every pass opened during the updates has been closed again.
  EXPECT_EQ(scene.GetPassDepth(), 0);
  // A composition built inside it, in no space, is in its scene.
  auto innerInfo = Descriptor("<children><thing id=\"b\"/></children>");
  auto inner = Build(innerInfo.get(), composition.get());
  ASSERT_NE(inner, nullptr);
  // Inner was added to no space, so the scene can only come from the composition it was built in.
  EXPECT_EQ(inner->GetScene(), &scene);
  scene.GetRootSpace().DetachChildSpace(composition.get());
}

// An item whose update handler fails (a script error surfacing as an exception).
class FailingThing : public Thing {
 public:
  FailingThing() { SetItemFlags(GetItemFlags() | MovenaGL::sceneItemUpdate); }
  void UpdateInScene(S3DScene *, double) override { throw std::runtime_error("update handler failed"); }
};

// The exception must get through to the caller, and the scene pass opened for the held frame must
// still be closed and its lock released on the way out.
TEST_F(CompositionTest, AHeldFrameWhoseItemThrowsEndsItsScenePass) {
  RuxalTest::SystemLocksHold locks;
  auto info = Descriptor("");
  auto composition = Build(info.get());
  ASSERT_NE(composition, nullptr);
  S3DScene scene;
  scene.GetRootSpace().AddChildSpace(composition.get());
  // Created and deleted by the test; the composition just lists it.
  auto *failing = new FailingThing;
  composition->AddItem(failing);
  EXPECT_THROW(composition->UpdateHeldFrame(16), std::runtime_error);
  EXPECT_EQ(scene.GetPassDepth(), 0);
  bool taken = false;
  // Tried from a second thread because a lock still held by this one might simply be granted again
  // here. Joining before the check makes "taken" readable without a race.
  std::thread([&] {
    // 0 means the lock was taken. The wait is limited, so a lock left behind makes the test fail
    // and not hang.
    if (scene.Lock(200) == 0) {
      taken = true;
      scene.Unlock();
    }
  }).join();
  EXPECT_TRUE(taken) << "the held frame's pass left the scene lock held";
  // The list is emptied before the item is deleted, so that the composition does not reach it when
  // it is destroyed.
  composition->UnlinkItems();
  delete failing;
  scene.GetRootSpace().DetachChildSpace(composition.get());
}

// With a link item set, the composition takes its place and colour from that item as if it were
// its parent: positions add up and the item's colour becomes the multiplier.
TEST_F(CompositionTest, ALinkedSubCompositionItemLendsItsFrameAndColour) {
  auto info = Descriptor("");
  auto composition = Build(info.get());
  auto holder = std::make_unique<Holder>();
  holder->held = composition.get();
  holder->SetVectorValue(S3DSceneComposer::CommonSerializer::indexColorMul, {{128, 128, 128}});
  const double at[3] = {10, 20, 30};
  holder->SetPosition(at);
  composition->SetLinkItem(holder.get());

  MovenaGL::S3DSceneColorPair pair{};
  EXPECT_EQ(composition->GetGlobalColorEffect(pair), 0u);
  // 128 is 0x80 in each of the three channels, with the top byte full.
  EXPECT_EQ(pair.multiplier, 0xFF808080u);
  const double own[3] = {1, 2, 3};
  composition->SetPosition(own);
  // The space's own turn applies to what it holds, not to its own position.
  const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  // Were the turn applied to the space's own position, (1, 2, 3) would become (-2, 1, 3) and the
  // sum 8, 21, 33. Expected is the plain sum 11, 22, 33, while the turn still shows in the
  // resulting matrix.
  composition->SetMatrix(turn);
  S3DSceneComposer::Matrix3 m;
  S3DSceneComposer::Vector3 v;
  composition->GetGlobalTransformation(m, v);
  EXPECT_EQ(v.v[0], 11);
  EXPECT_EQ(v.v[1], 22);
  EXPECT_EQ(v.v[2], 33);
  EXPECT_EQ(m.m[1], -1);
  double p[3];
  composition->GetGlobalPosition(p);
  EXPECT_EQ(p[1], 22);
  // Needed for more than the next check: the holder is declared later and destroyed first, so the
  // composition must not stay linked to it. Without the link its own 2 is left.
  composition->SetLinkItem(nullptr);
  composition->GetGlobalPosition(p);
  EXPECT_EQ(p[1], 2);
  holder->held = nullptr;
}

TEST_F(CompositionTest, TheDescriptorsScreenIsScaledToTheTargetOnTheScene) {
  auto info = Descriptor("<children><thing id=\"cam\"/></children>");
  info->defaultCamera = SSystem::SString("cam");
  info->backColor = 0xFF000000;
  info->fogEnabled = true;
  auto composition = Build(info.get());
  // Set before ApplyToScene, which passes it on to the scene's map sources, where it is expected
  // as the 1 in row 1 below.
  composition->SetStringValue(Space::indexLayeredReflMap, L"viewport");
  S3DScene scene;
  // The expected values fit a descriptor screen of 1280 by 720. The centre scales per axis, to 320
  // and 360, while the depth scale takes the smaller ratio: min(640 / 1280, 720 / 720) = 0.5.
  composition->ApplyToScene(&scene, 640, 720);
  S3DScene::ProjectionScreen screen{};
  scene.GetProjectionScreen(&screen);
  EXPECT_FLOAT_EQ(screen.centerX, 320);
  EXPECT_FLOAT_EQ(screen.centerY, 360);
  EXPECT_FLOAT_EQ(screen.depthScale, 0.5f);
  composition->ApplyToScene(&scene, 1280, 360);  // the smaller of the two ratios scales the zoom
  scene.GetProjectionScreen(&screen);
  EXPECT_FLOAT_EQ(screen.centerY, 180);
  EXPECT_FLOAT_EQ(screen.depthScale, 0.5f);
  composition->ApplyToScene(&scene, 640, 720);
  EXPECT_EQ(scene.backgroundColor_, 0xFF000000u);
  EXPECT_TRUE(scene.fogEnabled_);
  EXPECT_EQ(scene.mapSources_[1][0], 1);
  EXPECT_EQ(scene.mapSources_[1][1], 0);
  // The default camera names an item that is no camera: none is set.
  EXPECT_EQ(scene.GetMainCamera(), nullptr);

  // A camera of the composition, named or not; without a descriptor only the map sources.
  auto withCamera = Descriptor("<children><camera id=\"view\"/></children>");
  auto viewed = Build(withCamera.get());
  auto *view = BSLCast<S3DScene::Camera>(viewed->FindItemByPath(L"view"));
  ASSERT_NE(view, nullptr);
  const struct {
    const char *camera;
    bool set;
  } rows[] = {{"view", true}, {"nothing", false}, {"", false}};
  for (const auto &row : rows) {
    // Each row starts from the opposite of what it expects, so a call that left the camera alone
    // would fail in all three.
    scene.SetMainCamera(row.set ? nullptr : view);  // a name of no camera takes the one set away
    // Changed after the composition was built: the descriptor is read anew at each ApplyToScene,
    // not copied at the build.
    withCamera->defaultCamera = SSystem::SString(row.camera);
    viewed->ApplyToScene(&scene, 1280, 720);
    EXPECT_EQ(scene.GetMainCamera(), row.set ? view : nullptr) << row.camera;
  }
  auto bare = Build(nullptr);
  scene.SetMainCamera(view);
  bare->ApplyToScene(&scene, 640, 720);
  // Without a descriptor there is no default camera to look for, so the one already set stays,
  // while the map sources are still written.
  EXPECT_EQ(scene.GetMainCamera(), view);
  EXPECT_EQ(scene.mapSources_[0][0], 0);
  // The camera belongs to "viewed", which is destroyed before the scene.
  scene.SetMainCamera(nullptr);
}

}  // namespace
