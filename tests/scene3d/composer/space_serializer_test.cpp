/*
 * Checks how a space reads its XML, holds child spaces and items, writes them back, and passes
 * frames and notifications on to controllers. The fixture registers the tags space and thing with
 * the manager before it creates the composer; the tests then load spaces through Read and turn
 * them back into text with Written. Thing and Unwritable serve as ordinary and failing children.
 * Probe and SelfRemover record which controller hooks run, in what order, and when a removed
 * controller is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::FirstElement;
using composer_test::Utf8;
using composer_test::XmlText;
using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DSceneComposer;
using Controller = S3DSceneComposer::Controller;
using Space = S3DSceneComposer::SpaceSerializer;

// The plainest item a space can hold: it adds nothing to the basic serializer but the tag it is
// written under, and uses the basic parameter table.
class Thing : public S3DSceneComposer::ItemBasicSerializer {
 public:
  Thing() : ItemBasicSerializer(L"thing", &kItemTable) {}
};

// Its element cannot be written.
class Unwritable : public Thing {
 public:
  uint32_t WriteXML(void *, SSystem::SXMLDocument &, bool) override { return 1; }
};

// Converts by way of S3DScene::Item, so the BSLObject handed back is the one inside that base. The
// caller gets a bare pointer and with it the new object.
BSLObject *MakeThing() { return static_cast<MovenaGL::S3DScene::Item *>(new Thing); }
// Ties the factory to its parent class record. The fixture registers this record for the tag
// thing, which is how a thing element in the XML becomes a Thing.
const BSLClassRecord kThingClass{"test::Thing", &S3DSceneComposer::ItemBasicSerializer::kClassRecord, &MakeThing};

// Logs the hooks it gets under its name.
class Probe : public Controller {
 public:
  // The flags replace whatever the base constructor left. Their upper 32 bits can carry a mask of
  // render phases, which the last test of the file uses.
  Probe(std::vector<std::string> *log, const char *name, uint64_t flags) : Controller(L"probe"), log_(log), name_(name) {
    flags_ = flags;
  }
  void ProgressFrame(S3DSceneComposer::ItemSerializer *, int32_t, double) override { Log("progress"); }
  void OnRenderEvent(void *, void *, S3DSceneComposer::ItemSerializer *) override { Log("render"); }
  int32_t OnInitialize(void *, S3DSceneComposer::ItemSerializer *, void *, void *) override {
    Log("init");
    return 0;
  }
  void OnFinish(void *, S3DSceneComposer::ItemSerializer *, void *) override { Log("finish"); }
  void OnExtendNotify(const wchar_t *, void *, void *, void *) override { Log("notify"); }

 private:
  // Entries read name:hook, such as "child:progress". Several probes share one log, so its order
  // shows the order of calls across items. The log is borrowed and has to outlive the probes.
  void Log(const char *what) { log_->push_back(name_ + ":" + what); }
  std::vector<std::string> *log_;
  std::string name_;
};

// Removes itself from its item in its progress hook and notes whether it was destroyed meanwhile.
class SelfRemover : public Controller {
 public:
  // Both flags belong to the test and are written through pointers, because the controller itself
  // may be gone by the time they are looked at.
  SelfRemover(bool *destroyed, bool *destroyedInHook) : Controller(L"probe"), destroyed_(destroyed), inHook_(destroyedInHook) {
    flags_ = flagProgressWhileIgnored;
  }
  ~SelfRemover() override { *destroyed_ = true; }
  void ProgressFrame(S3DSceneComposer::ItemSerializer *item, int32_t, double) override {
    // The pointers are copied to locals first: if the removal destroyed this controller at once,
    // reading its members afterwards would touch freed memory.
    bool *destroyed = destroyed_, *inHook = inHook_;
    // Index 0 is this controller as long as it was the first one added to its item.
    item->RemoveControllerAt(0);
    *inHook = *destroyed;
  }

 private:
  bool *destroyed_, *inHook_;
};

// The classes are registered before the composer is created from the manager. The manager is
// declared ahead of the composer, so the composer is destroyed first.
class SpaceSerializerTest : public ::testing::Test {
 protected:
  SpaceSerializerTest() {
    manager.RegisterItemClass({L"space", &Space::kClassRecord});
    manager.RegisterItemClass({L"thing", &kThingClass});
    composer.reset(manager.CreateComposer());
  }
  // Hands back the result of ReadXML, where the tests expect 0 for success and 1 for a failed
  // read. Text without a root element gives 99, which matches neither. The document lives just for
  // this call.
  uint32_t Read(Space &space, const std::string &xml) {
    SSystem::SXMLDocument document;
    const SSystem::SXMLDocument *element = FirstElement(document, xml);
    EXPECT_NE(element, nullptr);
    return element != nullptr ? space.ReadXML(composer.get(), nullptr, nullptr, *element) : 99u;
  }
  // The result code is checked with EXPECT, not ASSERT, so the text comes back even from a failed
  // write and the caller can look at what was still written.
  static std::string Written(Space &space, uint32_t expected = 0) {
    SSystem::SXMLDocument element;
    EXPECT_EQ(space.WriteXML(nullptr, element, false), expected);
    return XmlText(element);
  }
  // A missing item and an item without an id both give the empty string, so a caller that must
  // tell them apart has to check the child count as well.
  static std::string IdOf(S3DSceneComposer::ItemSerializer *item) {
    const wchar_t *id = item != nullptr ? item->GetID() : nullptr;
    return id != nullptr ? Utf8(SSystem::SString(id)) : "";
  }

  S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
};

TEST_F(SpaceSerializerTest, ATreeOfSpacesAndItemsWritesReadsAndWritesTheSame) {
  Space empty;
  const std::string emptyText = Written(empty);
  // A space without children still writes its children element, and reading that empty element
  // back has to succeed and change nothing.
  EXPECT_NE(emptyText.find("<children/>"), std::string::npos) << emptyText;
  Space emptyAgain;
  ASSERT_EQ(Read(emptyAgain, emptyText), 0u);
  EXPECT_EQ(Written(emptyAgain), emptyText);

  Space root;
  // The source deliberately puts the child space between two items. That makes the regrouping
  // visible: lamp, inner, chair in the text becomes inner, lamp, chair in the space.
  ASSERT_EQ(Read(root,
                 "<space id=\"root\"><position value=\"1 2 3\"/><children>"
                 "<thing id=\"lamp\"><transparency value=\"0.5\"/></thing>"
                 "<space id=\"inner\"><layered_refl_map value=\"viewport\"/><children><thing id=\"\"/></children></space>"
                 "<thing id=\"chair\"/></children></space>"),
            0u);
  // Child spaces come first, then the items in order.
  ASSERT_EQ(root.GetChildItemCount(), 3u);
  EXPECT_EQ(IdOf(root.GetChildItemAt(0)), "inner");
  EXPECT_EQ(IdOf(root.GetChildItemAt(1)), "lamp");
  EXPECT_EQ(IdOf(root.GetChildItemAt(2)), "chair");
  EXPECT_EQ(root.GetChildItemAt(3), nullptr);
  EXPECT_EQ(root.GetChildItemAt(-1), nullptr);
  EXPECT_DOUBLE_EQ(root.GetChildItemAt(1)->GetRealValue(3), 0.5);
  // The space is cast to ItemSerializer so that both sides of the comparison are pointers to the
  // same base.
  EXPECT_EQ(root.GetChildItemAt(1)->GetParentSpaceItem(), static_cast<S3DSceneComposer::ItemSerializer *>(&root));
  // Outside a composition there is none, nor its composer or scene.
  EXPECT_EQ(root.GetChildItemAt(1)->GetComposition(), nullptr);
  EXPECT_EQ(root.GetChildItemAt(1)->GetComposer(), nullptr);
  EXPECT_EQ(root.GetChildItemAt(1)->GetScene(), nullptr);
  auto *inner = dynamic_cast<Space *>(root.GetChildItemAt(0));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetParentSpaceItem(), static_cast<S3DSceneComposer::ItemSerializer *>(&root));
  EXPECT_EQ(inner->GetChildItemCount(), 1u);
  EXPECT_STREQ(inner->GetStringValue(21), L"viewport");

  // The comparison is between two written texts, not with the source, since the first write
  // already puts inner ahead of lamp. From there on, reading and writing must no longer change
  // anything.
  const std::string text = Written(root);
  Space copy;
  ASSERT_EQ(Read(copy, text), 0u);
  EXPECT_EQ(Written(copy), text);
  EXPECT_LT(text.find("\"inner\""), text.find("\"lamp\"")) << text;
}

TEST_F(SpaceSerializerTest, ASecondChildrenElementLeavesOnlyItsOwnChildren) {
  Space root;
  // The first element creates the items a and b and the space s; the second one replaces them all
  // with c instead of adding to them.
  ASSERT_EQ(Read(root,
                 "<space id=\"root\"><children><thing id=\"a\"/><space id=\"s\"/><thing id=\"b\"/></children>"
                 "<children><thing id=\"c\"/></children></space>"),
            0u);
  // Every child of the first read was destroyed, none left in the space's lists.
  EXPECT_EQ(root.Items().count, 1u);
  EXPECT_EQ(root.Children().count, 0u);
  // The owned children are counted apart from the item and space lists, so a child dropped from
  // its list but still owned would show up here.
  EXPECT_EQ(root.GetOwnedChildCount(), 1u);
  ASSERT_EQ(root.GetChildItemCount(), 1u);
  EXPECT_EQ(IdOf(root.GetChildItemAt(0)), "c");
  const std::string text = Written(root);
  EXPECT_EQ(text.find("\"a\""), std::string::npos) << text;
}

TEST_F(SpaceSerializerTest, ChildrenWithoutIdOrClassAreSkippedAndOtherElementsFailTheRead) {
  Space root;
  // A thing with no id attribute and an unregistered tag are passed over without an error; the 1
  // comes from the stray element. An id that is present but empty does make a child, as the first
  // test shows.
  EXPECT_EQ(Read(root,
                 "<space id=\"r\"><children><thing/><nothing id=\"x\"/><thing id=\"@kept\"/></children>"
                 "<stray/><visible value=\"false\"/></space>"),
            1u);
  // A plain space keeps "@" ids; the element after the stray one was still read.
  ASSERT_EQ(root.GetChildItemCount(), 1u);
  EXPECT_EQ(IdOf(root.GetChildItemAt(0)), "@kept");
  EXPECT_FALSE(root.IsVisible());
  EXPECT_EQ(Written(root).find("stray"), std::string::npos);

  // A child that fails its read fails the space's read; the children after it are still read.
  Space parent;
  EXPECT_EQ(Read(parent, "<space id=\"p\"><children><space id=\"s\"><stray/></space><thing id=\"t\"/></children></space>"),
            1u);
  // The space s stays a child although its own read failed, so it is counted together with t.
  EXPECT_EQ(parent.GetChildItemCount(), 2u);
}

TEST_F(SpaceSerializerTest, AChildThatFailsToWriteIsLeftOutAndFailsTheWrite) {
  Space root;
  // The test deletes neither child, so both are left to the space they are added to.
  root.AddChildObject(&root, new Thing, L"good");
  root.AddChildObject(&root, new Unwritable, L"bad");
  // The write reports 1 but carries on: the good child must be in the text even though the bad one
  // failed.
  const std::string text = Written(root, 1);
  EXPECT_NE(text.find("\"good\""), std::string::npos) << text;
  EXPECT_EQ(text.find("\"bad\""), std::string::npos) << text;
}

TEST_F(SpaceSerializerTest, ParametersDriveTheSpacesFields) {
  Space space;
  // Out of range values are clamped to 0..1 and kept as a whole number out of 256: 1.5 becomes
  // 1.0, stored as 256, and -0.2 becomes 0.
  space.SetRealValue(3, 1.5);
  EXPECT_EQ(space.Info().transparency, 256);
  EXPECT_DOUBLE_EQ(space.GetRealValue(3), 1.0);
  space.SetRealValue(3, -0.2);
  EXPECT_DOUBLE_EQ(space.GetRealValue(3), 0.0);

  // The rows run in turn on one space, so each starts from the value the row before it left. Null
  // comes after a viewport row and has to leave that value in place.
  struct Row {
    const wchar_t *text;
    const wchar_t *expected;
  } rows[] = {{L"viewport", L"viewport"}, {L"Viewport", L"viewport"}, {nullptr, L"viewport"}, {L"default", L"default"},
              {L"", L"default"}};
  for (const Row &row : rows) {
    space.SetStringValue(22, row.text);
    EXPECT_STREQ(space.GetStringValue(22), row.expected) << (row.text != nullptr ? Utf8(row.text) : "null");
  }
  // The loop set parameter 22 alone, so 21 must still have its default. The wstring makes this a
  // comparison of text and not of pointers.
  EXPECT_EQ(space.GetStringValue(21), std::wstring(L"default"));

  space.SetBooleanValue(17, true);
  EXPECT_TRUE(space.IsIgnored());
  EXPECT_EQ(space.ownFlags_ & 0x1000u, 0x1000u);
  // This parameter is stored inverted: false sets the bit 0x800, whereas for parameter 17 above it
  // is true that sets the bit.
  space.SetBooleanValue(6, false);
  EXPECT_EQ(space.ownFlags_ & 0x800u, 0x800u);
  space.SetBooleanValue(18, true);
  EXPECT_EQ(space.phaseMask_, 1u << 15);
  // For these two parameters the bit is the index minus 15: 23 gives bit 8 and 29 gives bit 14.
  // Parameter 24 reads false below, as it was not set.
  space.SetBooleanValue(23, true);
  space.SetBooleanValue(29, true);
  EXPECT_EQ(space.excludedPhases_, (1u << 8) | (1u << 14));
  EXPECT_TRUE(space.GetBooleanValue(29));
  EXPECT_FALSE(space.GetBooleanValue(24));
  space.SetIntegerValue(19, 7);
  EXPECT_EQ(space.layerOrder_, 7);
  space.SetRealValue(20, 0.25);
  EXPECT_FLOAT_EQ(space.layerOpacity_, 0.25f);

  SSystem::SStringArray choices;
  // Parameter 21 offers a fixed set of two values. Parameter 20 is a plain number, so there is
  // nothing to list and the call returns false.
  EXPECT_TRUE(space.ListValueChoices(21, choices));
  EXPECT_EQ(choices.GetLength(), 2u);
  EXPECT_FALSE(space.ListValueChoices(20, choices));
  EXPECT_STREQ(space.GetParameterCategoryName(1), L"レイヤード描画");
  EXPECT_EQ(space.GetParameterCategoryName(2), nullptr);
  EXPECT_EQ(space.GetParameterCount(), 30u);
  // The last of the 30 parameters, so its index is 29.
  EXPECT_EQ(space.FindParameter(L"layered_effect_item"), 29);

  // The zoom scales along the space's own axes, before its rotation turns them: with a quarter
  // turn about z and zoom (2, 1, 1) the space's x axis becomes (0, 2, 0).
  S3DSceneComposer::Matrix3 turn;
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  std::copy(quarter, quarter + 9, turn.m);
  space.SetMatrixValue(1, turn);
  space.SetVectorValue(2, S3DSceneComposer::Vector3{{2, 1, 1}});
  space.CommitTransformation();
  // The matrix is the turn times the zoom, row by row: the first column (0, 1, 0) doubles to (0,
  // 2, 0), which puts 2 in m[3], and m[1] stays -1. Zooming after the turn would instead give m[3]
  // = 1 and m[1] = -2.
  const double *m = space.GetMatrix();
  EXPECT_NEAR(m[0], 0, 1e-12);
  EXPECT_NEAR(m[3], 2, 1e-12);
  EXPECT_NEAR(m[1], -1, 1e-12);
}

TEST_F(SpaceSerializerTest, AnIgnoredSpaceWakesWhenItsIgnoreTrackTurnsFalse) {
  Space root;
  // Three tracks take part: the space's ignore flag, true until frame 10, its layer priority, and
  // the render priority of its child. The tracks' values differ from the plain ones, so it shows
  // whether a track was applied.
  ASSERT_EQ(Read(root,
                 "<space id=\"r\"><space_ignore value=\"true\"><sequencer><keyframe frame=\"0\" value=\"true\"/>"
                 "<keyframe frame=\"10\" value=\"false\"/></sequencer></space_ignore>"
                 "<layered_priority value=\"0\"><sequencer><keyframe frame=\"0\" value=\"5\"/></sequencer></layered_priority>"
                 "<children><thing id=\"\"><render_priority value=\"4\"><sequencer><keyframe frame=\"0\" value=\"9\"/>"
                 "</sequencer></render_priority></thing></children></space>"),
            0u);
  root.SetIgnored(true);
  auto *child = root.GetChildItemAt(0);
  ASSERT_NE(child, nullptr);

  // At frame 5 the ignore track still says true, so the other tracks are held back: the space
  // keeps priority 0 and the child keeps 4.
  root.ApplySpaceSequencers(0, 5);
  EXPECT_TRUE(root.IsIgnored());
  EXPECT_EQ(root.GetIntegerValue(19), 0);
  EXPECT_EQ(child->GetIntegerValue(18), 4);

  // At frame 12 the keyframe of frame 10 holds. The call that wakes the space also applies the
  // remaining tracks, giving 5 and 9 without waiting for another frame.
  root.ApplySpaceSequencers(0, 12);
  EXPECT_FALSE(root.IsIgnored());
  EXPECT_EQ(root.GetIntegerValue(19), 5);
  EXPECT_EQ(child->GetIntegerValue(18), 9);

  // A jump does not consult the ignore flag.
  Space jumped;
  ASSERT_EQ(Read(jumped, "<space id=\"j\"><layered_priority value=\"3\"><sequencer><keyframe frame=\"0\" value=\"3\"/>"
                           "</sequencer></layered_priority></space>"), 0u);
  // The value is moved away from 3 first, so that finding 3 again proves the track was applied.
  jumped.SetIntegerValue(19, 0);
  jumped.SetIgnored(true);
  // The first argument, 2 here and 0 in the calls above, marks the jump. The space is ignored and
  // has no ignore track, yet its priority is set.
  jumped.ApplySpaceSequencers(2, 0);
  EXPECT_EQ(jumped.GetIntegerValue(19), 3);
}

TEST_F(SpaceSerializerTest, ControllersRunByTheSpacesStateAndAskForRenderClasses) {
  std::vector<std::string> log;
  Space root;
  // The probes differ in their flags alone: plain asks for render events, awake for progress while
  // ignored, and off for the same as awake but disabled.
  root.AddController(new Probe(&log, "plain", Controller::flagRenderEvent));
  root.AddController(new Probe(&log, "awake", Controller::flagProgressWhileIgnored));
  root.AddController(new Probe(&log, "off", Controller::flagProgressWhileIgnored | Controller::flagDisabled));
  auto *child = new Thing;
  child->AddController(new Probe(&log, "child", 0));
  root.AddChildObject(&root, child, nullptr);

  // The child's controllers run before the space's own, which follow in the order they were added.
  // The disabled one is passed over.
  root.ProgressFrame(0, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"child:progress", "plain:progress", "awake:progress"}));
  log.clear();
  root.SetIgnored(true);
  // An ignored space does not pass the frame on to its children, and of its own controllers runs
  // just those that ask for progress while ignored.
  root.ProgressFrame(0, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"awake:progress"}));
  log.clear();

  // A controller that removes itself while the space is ignored outlives its own hook.
  {
    Space ignored;
    bool destroyed = false, destroyedInHook = false;
    ignored.AddController(new SelfRemover(&destroyed, &destroyedInHook));
    ignored.SetIgnored(true);
    ignored.ProgressFrame(0, 1);
    EXPECT_FALSE(destroyedInHook);
    // The removed controller may be kept past its hook, but must be destroyed by the time this
    // call returns.
    ignored.PrepareFrameControllers(nullptr, 16);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(ignored.GetControllerCount(), 0u);
  }

  // Notifications: the space's controllers first on the way down, last on the way back.
  root.InitializeControllers(nullptr, nullptr, nullptr);
  root.FinishControllers(nullptr, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"plain:init", "awake:init", "off:init", "child:init", "child:finish",
                                           "plain:finish", "awake:finish", "off:finish"}));
  log.clear();
  root.ExtendNotifyControllers(L"StartItem", nullptr, nullptr, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"plain:notify", "awake:notify", "off:notify", "child:notify"}));
  log.clear();

  // A render phase reaches the controllers once, and none while the space is hidden.
  root.SetIgnored(false);
  root.PrepareFrameControllers(nullptr, 16);
  root.OnRenderPhase(nullptr, 9);
  EXPECT_EQ(log, (std::vector<std::string>{"plain:render"}));
  log.clear();
  root.SetVisible(false);
  root.OnRenderPhase(nullptr, 9);
  EXPECT_TRUE(log.empty());

  // The upper half of the flags names the render phases wanted. It reaches the space's phase mask
  // with the model or event flag; with the collision flag alone it leaves the mask at 0.
  struct Row {
    uint64_t flags;
    uint32_t mask;
  } rows[] = {{Controller::flagRenderModel | (uint64_t{0x100} << 32), 0x100},
              {Controller::flagRenderEvent | (uint64_t{0x200} << 32), 0x200},
              {Controller::flagRenderCollision | (uint64_t{0x100} << 32), 0}};
  for (const Row &row : rows) {
    // A new space for each row keeps the mask of one controller from mixing with the next.
    Space space;
    space.AddController(new Probe(&log, "mask", row.flags));
    space.Update(nullptr, 16);
    EXPECT_EQ(space.phaseMask_, row.mask) << std::hex << row.flags;
  }
}

}  // namespace
