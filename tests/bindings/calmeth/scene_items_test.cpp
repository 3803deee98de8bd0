// Items, controllers and compositions as programs use them: navigation from any item,
// placement, controllers made by type, children made and removed at once or at the next
// update, and the timeline.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "scene_fixture.h"

namespace CalmethBindingsTest {
namespace {

class SceneItems : public SceneProgramTest {};

const char *const kDeep = "SceneComposition c = Probe.composition(); SceneItem d = c.getSceneItemAs(\"deep\"); ";

TEST_F(SceneItems, AnItemLeadsToItsSpacesCompositionAndOwners) {
  const Row rows[] = {
      {"SceneComposition c = Probe.composition(); SceneItem d = c.getSceneItemAs(\"deep\"); "
       "return d.getParentSpace().getItemIdentity() + \" \" + d.getParentSpace().getParentSpace().getItemIdentity() + "
       "\" \" + d.getComposition().getItemIdentity() + (d.getComposer() != null) + (d.getManager() != null) + "
       "(d.getScene() != null) + (d.getComposition() instanceof SceneComposition);",
       "inner room stagetruetruetruetrue"},
      // Paths are the composition's, whichever item asks.
      {"SceneComposition c = Probe.composition(); SceneItem d = c.getSceneItemAs(\"deep\"); "
       "return \"\" + (d.getSceneItemAs(\"box\") != null) + (d.getSceneItemAs(\"nothing\") == null);",
       "truetrue"},
      {"SceneItem room = Probe.composition().getSceneItemAs(\"room\"); int n = room.getChildItemCount(); "
       "String ids = \"\"; for (int i = 0; i < n; i++) ids += room.getChildItemAt(i).getItemIdentity() + \",\"; "
       "return n + \" \" + ids + (room.getChildItemAt(n) == null) + (room.getChildItemAt(-1) == null);",
       "3 inner,lamp,,truetrue"},
      // Two values on one space: dropping one leaves the other.
      {"SceneItem d = Probe.composition().getSceneItemAs(\"deep\"); SceneItem a = d.getParentSpace(); "
       "SceneItem b = d.getParentSpace(); a = null; return b.getItemIdentity();",
       "inner"},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(SceneItems, ControllersAreMadeByTypeAndFoundById) {
  EXPECT_EQ(Run("SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); "
                "SceneController k = a.createController(5, \"probe_controller\", \"c1\"); "
                "SceneController none = a.createController(0, \"no_such_controller\", \"c2\"); "
                "return \"\" + (k instanceof SceneProperty) + (none == null) + a.getControllerCount() + "
                "a.getControllerAs(\"c1\").getItemIdentity() + a.getControllerAt(0).getItemIdentity() + "
                "(a.getControllerAs(\"c2\") == null) + (a.getControllerAt(1) == null);"),
            "truetrue1c1c1truetrue");
  // Each new controller goes in at the position it names (before the one made above).
  EXPECT_EQ(Run("SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); "
                "a.createController(0, \"probe_controller\", \"x\"); a.createController(0, \"probe_controller\", \"y\"); "
                "a.createController(1, \"probe_controller\", \"z\"); String ids = \"\"; "
                "for (int i = 0; i < a.getControllerCount(); i++) ids += a.getControllerAt(i).getItemIdentity(); "
                "return ids;"),
            "yzxc1");
}

TEST_F(SceneItems, PlacementKeepsRotationAndZoomApart) {
  const Row rows[] = {
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); a.setItemZoom(new Vector3D(2, 1, 1)); "
       "Vector3D z = a.getItemZoom(); Matrix3D r = a.getItemRotation(); Matrix3D g = new Matrix3D(); "
       "Vector3D p = new Vector3D(); a.setItemPosition(new Vector3D(1, 2, 3)); a.getGlobalTransformation(g, p); "
       "return \"\" + z.x + z.y + z.z + \" \" + r.m[0] + \" \" + g.m[0] + g.m[4] + \" \" + p.x + p.y + p.z;",
       "2.1.1. 1. 2.1. 1.2.3."},
      // A rotation a quarter turn about z, then the global frame of the lamp's child-less sibling.
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); Matrix3D q = new Matrix3D(); q.m[1] = -1; "
       "q.m[3] = 1; q.m[8] = 1; a.setItemRotation(q); a.setItemZoom(new Vector3D(3, 1, 1)); Matrix3D g = "
       "new Matrix3D(); a.getGlobalTransformation(g, null); return \"\" + a.getItemRotation().m[3] + \" \" + g.m[3] + "
       "\" \" + g.m[1];",
       "1. 3. -1."},
      // Either destination may be left out.
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); a.setItemPosition(new Vector3D(4, 5, 6)); "
       "Vector3D p = new Vector3D(); a.getGlobalTransformation(null, p); return \"\" + p.y;",
       "5."},
      // A missing structure changes nothing.
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); a.setItemPosition(new Vector3D(4, 5, 6)); "
       "double zoom = a.getItemZoom().x; double turn = a.getItemRotation().m[3]; "
       "a.getGlobalTransformation(null, null); a.setItemZoom(null); a.setItemRotation(null); a.setItemPosition(null); "
       "return \"\" + (a.getItemZoom().x == zoom) + (a.getItemRotation().m[3] == turn) + a.getItemPosition().z;",
       "truetrue6."},
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); a.setItemVisible(false); boolean hidden = "
       "!a.isItemVisible(); a.setItemVisible(true); return \"\" + hidden + a.isItemVisible();",
       "truetrue"},

  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(SceneItems, ChildrenAreMadeInTheCompositionsOwnSpaces) {
  EXPECT_EQ(Run("SceneComposition c = Probe.composition(); SceneItem room = c.getSceneItemAs(\"room\"); "
                "SceneItem n = c.createSpaceChild(room, \"thing\", \"newbie\"); "
                "SceneItem anon = c.createSpaceChild(room, \"thing\", null); "
                "SceneItem bad = c.createSpaceChild(room, \"no_such_item\", \"x\"); "
                "SceneItem notSpace = c.createSpaceChild(c.getSceneItemAs(\"lamp\"), \"thing\", \"y\"); "
                "return \"\" + (c.getSceneItemAs(\"newbie\") != null) + (n.getParentSpace().getItemIdentity()) + "
                "room.getChildItemCount() + (bad == null) + (notSpace == null) + (anon != null);"),
            "trueroom5truetruetrue");
  EXPECT_EQ(gLiveThings, 6);
}

TEST_F(SceneItems, ASpaceOfAnotherCompositionIsRefused) {
  // The other composition's objects are not this one's to own: a child filed here but hung
  // there would be destroyed by one while the other's space still lists it.
  ComposedScene other;
  gOther = other.Find(L"room");
  const int before = gLiveThings;
  EXPECT_EQ(Run("SceneComposition c = Probe.composition(); SceneItem n = c.createSpaceChild(Probe.other(), "
                "\"thing\", \"x\"); return \"\" + (n == null) + Probe.other().getChildItemCount();"),
            "true3");
  EXPECT_EQ(gLiveThings, before);
  gOther = nullptr;
}

TEST_F(SceneItems, ARemovedChildIsGoneAndASecondRemovalIsQuiet) {
  EXPECT_EQ(Run("SceneComposition c = Probe.composition(); SceneItem room = c.getSceneItemAs(\"room\"); "
                "SceneItem lamp = c.getSceneItemAs(\"lamp\"); boolean first = c.removeSpaceChild(room, lamp); "
                "boolean second = c.removeSpaceChild(room, lamp); return \"\" + first + second + "
                "room.getChildItemCount() + (c.getSceneItemAs(\"lamp\") == null) + c.removeSpaceChild(room, null);"),
            "truefalse2truefalse");
  EXPECT_EQ(Run("SceneComposition c = Probe.composition(); SceneItem room = c.getSceneItemAs(\"room\"); "
                "SceneItem box = c.getSceneItemAs(\"box\"); c.removeSpaceChild(room, box); "
                "c.removeSpaceChild(c, box); return box.getChildItemCount();"),
            "!this が SceneItem ではありません");
}

TEST_F(SceneItems, ADelayedRemovalIsQueuedOnceAndDoneAtTheNextUpdate) {
  EXPECT_EQ(Run("SceneComposition c = Probe.composition(); SceneItem room = c.getSceneItemAs(\"room\"); "
                "SceneItem lamp = c.getSceneItemAs(\"lamp\"); c.delayRemoveItem(room, lamp); "
                "c.delayRemoveItem(room, lamp); c.delayRemoveItem(room, null); int before = room.getChildItemCount(); "
                "Probe.update(16); return before + \" \" + room.getChildItemCount() + (c.getSceneItemAs(\"lamp\") == "
                "null);"),
            "3 2true");
}

TEST_F(SceneItems, AQueuedRemovalInsideARemovedSpaceIsDroppedWithIt) {
  // "deep" is queued for removal from "inner", and "inner" is then destroyed at once ("deep",
  // filed under its id, stays with the composition). The next update must not reach the
  // destroyed space; the other queued removal still happens.
  const int before = gLiveThings;
  EXPECT_EQ(Run("SceneComposition c = Probe.composition(); SceneItem room = c.getSceneItemAs(\"room\"); "
                "SceneItem inner = c.getSceneItemAs(\"inner\"); c.delayRemoveItem(inner, c.getSceneItemAs(\"deep\")); "
                "c.delayRemoveItem(room, room.getChildItemAt(2)); boolean removed = c.removeSpaceChild(room, inner); "
                "Probe.update(16); return \"\" + removed + room.getChildItemCount();"),
            "true1");
  EXPECT_EQ(composed_->composition->GetPendingRemovalCount(), 0u);
  EXPECT_NE(composed_->Find(L"deep"), nullptr);
  EXPECT_EQ(gLiveThings, before);
}

TEST_F(SceneItems, APostedFrameIsOneJumpAtTheNextUpdate) {
  EXPECT_EQ(Run("SceneComposition c = Probe.composition(); Probe.play(); Probe.update(16); "
                "c.postTimelineFrame(30); c.postTimelineFrame(40); double before = Probe.frame(); Probe.update(16); "
                "return before + \" \" + Probe.frame() + \" \" + SceneComposition.seekJump;"),
            "1. 40. 2");
}

TEST_F(SceneItems, TheSameFramePostedTwiceIsOneJump) {
  // The second post replaces the first: one seek to frame 30, then the clock goes on from there.
  EXPECT_EQ(Run("SceneComposition c = Probe.composition(); Probe.play(); Probe.update(16); "
                "c.postTimelineFrame(30); c.postTimelineFrame(30); Probe.update(16); double once = Probe.frame(); "
                "Probe.update(16); return once + \" \" + Probe.frame();"),
            "30. 31.");
}

TEST_F(SceneItems, ItemValuesEmptyWithTheirComposition) {
  EXPECT_EQ(Run(std::string(kDeep) + "SceneItem room = d.getParentSpace().getParentSpace(); Probe.drop(); "
                                     "return room.getChildItemCount();"),
            "!this が SceneItem ではありません");
  EXPECT_EQ(RunFresh(std::string(kDeep) + "Probe.drop(); c.postTimelineFrame(3); return 0;"),
            "!this が SceneComposition ではありません");
}

TEST_F(SceneItems, AScriptThreadQueuesRemovalsWhileTheCompositionUpdates) {
  // Sixty-four objects under the root, every other one a space holding a thing of its own; a
  // script on a thread of its own queues their removal while this thread updates the scene.
  S3DSceneComposer::Composition *composition = composed_->composition.get();
  for (int i = 0; i < 64; ++i) {
    const std::wstring id = L"t" + std::to_wstring(i);
    if (i % 2 == 0) {
      composition->AddChildObject(composition, new Thing, id.c_str());
      continue;
    }
    S3DSceneComposer::ItemSerializer *made = composed_->composer->CreateItemSerializer(L"space");
    auto *space = made != nullptr ? BSLCast<S3DSceneComposer::SpaceSerializer>(made) : nullptr;
    ASSERT_NE(space, nullptr);
    composition->AddChildObject(composition, space, id.c_str());
    composition->AddChildObject(space, new Thing, nullptr);
  }
  const int before = gLiveThings;
  std::atomic<bool> done{false};
  std::string result;
  std::thread script([&] {
    result = Run("SceneComposition c = Probe.composition(); SceneItem[] items = new SceneItem[64]; "
                 "for (int i = 0; i < 64; i++) items[i] = c.getSceneItemAs(\"t\" + i); Probe.ready(); "
                 "for (int i = 0; i < 64; i++) c.delayRemoveItem(c, items[i]); return 0;");
    done.store(true);
  });
  WaitReady();
  while (!done.load()) composed_->scene.Update(1);
  script.join();
  composed_->scene.Update(1);
  EXPECT_EQ(result, "0");
  EXPECT_EQ(composed_->composition->GetPendingRemovalCount(), 0u);
  EXPECT_EQ(composed_->Find(L"t0"), nullptr);
  EXPECT_EQ(composed_->Find(L"t63"), nullptr);
  EXPECT_EQ(composed_->Find(L"room")->GetChildItemCount(), 3u);
  // Removed objects are kept by the composition until it ends, not destroyed on the way.
  EXPECT_EQ(gLiveThings, before);
}

}  // namespace
}  // namespace CalmethBindingsTest
