// What every screen-effect item shares: where and in which order its effector joins a frame,
// what it leaves out of scene files, and the direction matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "scene3d/items/effects/s3d_common_effector_item_serializer.h"
#include "scene3d/scene/s3d_scene_math.h"
#include "tests/scene3d/effects/effects_test_support.h"

namespace {

using MovenaGL::S3DCommonEffectorItemSerializer;
using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;

// An effect item of no class of its own, which notes the frames it was applied in.
class PlainEffectItem : public S3DCommonEffectorItemSerializer, public S3DScene::Effector {
 public:
  // The item is its own effector and hands itself to the base as the object to register. Placement
  // 0 goes to the scene's list above, 1 to the one below, and 2 to the list of the space that
  // holds the item.
  PlainEffectItem(int32_t placement, int32_t layer)
      : S3DCommonEffectorItemSerializer(L"plain_effect", &kEffectorTable, this, placement) {
    layerOrder_ = layer;
  }
  // The lists hold pointers to this base, so tests compare with the converted pointer and not with
  // the item's own type.
  S3DScene::DrawLayerEffector *Entry() { return this; }
};

class EffectFramework : public effects_test::ComposedEffects {
 protected:
  // The fixture owns the item and the space is only given its address; without a space it goes
  // under the root. Each item has its own allocation, so the returned references stay good when
  // the vector grows.
  PlainEffectItem &Add(int32_t placement, int32_t layer, S3DScene::Space *space = nullptr) {
    items.push_back(std::make_unique<PlainEffectItem>(placement, layer));
    (space != nullptr ? *space : scene.GetRootSpace()).AddItem(items.back().get());
    return *items.back();
  }
  // The items and the child space are destroyed before the scene, which belongs to the base
  // fixture, so the links to them are cut here first. The detach also runs in tests that never
  // attached the child.
  void TearDown() override {
    child.UnlinkItems();
    scene.GetRootSpace().DetachChildSpace(&child);
    effects_test::ComposedEffects::TearDown();
  }
  // A snapshot in a vector, so that a whole list can be compared at once and later frames do not
  // change it.
  std::vector<S3DScene::DrawLayerEffector *> SpaceList(S3DScene::Space &space) {
    auto &list = space.Effectors();
    return {list.items, list.items + list.count};
  }

  std::vector<std::unique_ptr<PlainEffectItem>> items;
  S3DScene::Space child;
};

TEST_F(EffectFramework, EachListRunsItsEffectorsByLayerKeepingTheOrderOfArrivalForEqualOnes) {
  // Layers 5, 1, 5 have to come out as 1, 5, 5 with first5 ahead of second5; a sort that is not
  // stable could swap the equal pair.
  PlainEffectItem &first5 = Add(0, 5), &one = Add(0, 1), &second5 = Add(0, 5);
  // Layer 20 is alone in the list below. The local ones arrive as 3, 1, 3, so here too a lower
  // layer has to overtake an earlier arrival while the two equal ones keep their order.
  PlainEffectItem &below = Add(1, 20), &local = Add(2, 3), &localFirst = Add(2, 1), &localLater = Add(2, 3);
  scene.GetRootSpace().AddChildSpace(&child);
  PlainEffectItem &inChild = Add(2, 7, &child);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  const std::vector<S3DScene::DrawLayerEffector *> above = {one.Entry(), first5.Entry(), second5.Entry()};
  // Exact comparison also shows that no local effector leaks into the scene's own two lists.
  EXPECT_EQ(scene.GetSortedEffectors(0), above);
  EXPECT_EQ(scene.GetSortedEffectors(1), std::vector<S3DScene::DrawLayerEffector *>{below.Entry()});
  // A space's own list is ordered by layer too, equal layers in the order they came.
  EXPECT_EQ(SpaceList(scene.GetRootSpace()),
            (std::vector<S3DScene::DrawLayerEffector *>{localFirst.Entry(), local.Entry(), localLater.Entry()}));
  EXPECT_EQ(SpaceList(child), std::vector<S3DScene::DrawLayerEffector *>{inChild.Entry()})
      << "a local effector joins the space that holds it";
  scene.EndDraw();

  // The next frame starts the lists again: nothing is registered twice.
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  EXPECT_EQ(scene.GetSortedEffectors(0), above);
  // The child's list is checked as well, since a space keeps its effectors apart from the scene
  // and has to be emptied on its own.
  EXPECT_EQ(SpaceList(child).size(), 1u);
  scene.EndDraw();
  // Only the "prerender" phase registers an effector.
  first5.OnRenderPhase(&scene, 3);
  EXPECT_EQ(scene.GetSortedEffectors(0), above);
}

TEST_F(EffectFramework, AHiddenItemLeavesTheFrameAndComesBackAtItsPlace) {
  // The item to be hidden has the middle layer, so coming back at either end of the list would be
  // noticed.
  PlainEffectItem &a = Add(0, 2), &b = Add(0, 4), &c = Add(0, 6);
  b.SetBooleanValue(S3DSceneComposer::CommonSerializer::indexVisible, false);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  EXPECT_EQ(scene.GetSortedEffectors(0), (std::vector<S3DScene::DrawLayerEffector *>{a.Entry(), c.Entry()}));
  scene.EndDraw();
  // Showing it again is enough: the item never left the space, and the next frame registers it
  // between layers 2 and 6.
  b.SetBooleanValue(S3DSceneComposer::CommonSerializer::indexVisible, true);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  EXPECT_EQ(scene.GetSortedEffectors(0),
            (std::vector<S3DScene::DrawLayerEffector *>{a.Entry(), b.Entry(), c.Entry()}));
  scene.EndDraw();
}

TEST_F(EffectFramework, AnItemDestroyedAfterItsFrameLeavesNoEntryBehind) {
  PlainEffectItem &kept = Add(0, 1);
  // These two become items[1] and items[2]: one in the scene's list above, one in the root space's
  // own list.
  Add(0, 2);
  Add(2, 2);
  ASSERT_EQ(scene.Draw(&camera, 0), 0);
  scene.EndDraw();
  // Detached before they are destroyed, as the space would otherwise go on pointing at freed
  // items.
  scene.GetRootSpace().DetachItem(items[1].get());
  scene.GetRootSpace().DetachItem(items[2].get());
  items.resize(1);
  // No frame is drawn in between, so the lists still date from the last one, and the entries can
  // be gone only because removing the items took them out.
  EXPECT_EQ(scene.GetSortedEffectors(0), std::vector<S3DScene::DrawLayerEffector *>{kept.Entry()});
  EXPECT_TRUE(SpaceList(scene.GetRootSpace()).empty());
}

TEST_F(EffectFramework, PlacementNamesAreTakenOnlyAsSpeltAndTheRestOfTheItemStaysOutOfTheFile) {
  PlainEffectItem item(1, 20);
  EXPECT_EQ(item.GetRenderClass(), 2) << "effect items register in \"prerender\"";
  EXPECT_EQ(item.GetOrderPriority(), 4);
  // Neither the capitalised name nor null may change the placement: it stays 1, where accepting
  // "Above" would have made it 0.
  item.SetStringValue(S3DCommonEffectorItemSerializer::indexEffectorClass, L"Above");
  item.SetStringValue(S3DCommonEffectorItemSerializer::indexEffectorClass, nullptr);
  EXPECT_EQ(item.GetPlacement(), 1);
  EXPECT_STREQ(item.GetStringValue(S3DCommonEffectorItemSerializer::indexEffectorClass), L"below");
  item.SetStringValue(S3DCommonEffectorItemSerializer::indexEffectorClass, L"local_space");
  EXPECT_EQ(item.GetPlacement(), 2);
  SSystem::SStringArray choices;
  EXPECT_TRUE(item.ListValueChoices(S3DCommonEffectorItemSerializer::indexEffectorClass, choices));
  EXPECT_EQ(choices.GetLength(), 3u);
  // Layers may be negative; the value is neither clamped nor refused.
  item.SetIntegerValue(S3DCommonEffectorItemSerializer::indexEffectorPriority, -3);
  EXPECT_EQ(item.GetLayerOrder(), -3);

  // A file that gives the placement of the item keeps none of it.
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *element = composer_test::FirstElement(
      document,
      "<plain_effect><position value=\"1 2 3\"/><zoom value=\"2 2 2\"/><item_class value=\"field\"/>"
      "<effector_priority value=\"8\"/><render_priority value=\"9\"/></plain_effect>");
  ASSERT_NE(element, nullptr);
  ASSERT_EQ(item.ReadXML(nullptr, nullptr, nullptr, *element), 0u);
  // The file asked for x = 1 and another item class; both are ignored, while the two priorities in
  // the same element are taken.
  EXPECT_EQ(item.Info().position[0], 0);
  EXPECT_EQ(item.GetRenderClass(), 2);
  EXPECT_EQ(item.GetLayerOrder(), 8);
  EXPECT_EQ(item.GetOrderPriority(), 9);
  const std::string text = Written(item);
  // The tags are searched for without their closing bracket, so one written with any value or
  // attribute would be found.
  for (const char *absent : {"<position", "<rotation", "<zoom", "<item_class", "<color_mul"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
  // The element just read names no effector class, so "local_space" is the value set before it:
  // reading leaves a setting alone when its element is absent.
  for (const char *present : {"<visible", "<camera_space", "<effector_class value=\"local_space\"", "<effector_priority value=\"8\"",
                              "<render_priority value=\"9\""})
    EXPECT_NE(text.find(present), std::string::npos) << present << " in " << text;
}

// Compares row by row from the first element and checks only as many as are listed, so a caller
// gives all nine and no more.
void ExpectRows(const double m[9], std::initializer_list<double> rows, const char *name) {
  int i = 0;
  for (double e : rows) {
    EXPECT_NEAR(m[i], e, 1e-12) << name << " element " << i;
    ++i;
  }
}

TEST(DirectionMatrix, TurnsAboutItsAxisAsRodriguesSays) {
  double m[9];
  const double zero[3] = {0, 0, 0}, up2[3] = {0, 2, 0}, down[3] = {0, -1, 0};
  // The last two arguments are the sine and the cosine, so 1 and 0 make a quarter turn.
  MovenaGL::S3DMakeDirectionMatrix(m, zero, 1, 0);
  ExpectRows(m, {0, -1, 0, 1, 0, 0, 0, 0, 1}, "no axis turns about +z");
  // Length 2 on purpose: without normalising the axis, the middle element would be 2 * 2 = 4
  // instead of 1.
  MovenaGL::S3DMakeDirectionMatrix(m, up2, 1, 0);
  ExpectRows(m, {0, 0, 1, 0, 1, 0, -1, 0, 0}, "a long y axis");
  MovenaGL::S3DMakeDirectionMatrix(m, down, 1, 0);
  ExpectRows(m, {0, 0, -1, 0, 1, 0, 1, 0, 0}, "the -y axis");

  // cos a I + sin a [n]x + (1 - cos a) n n^T, written out apart.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-3, 3);
  for (int round = 0; round < 50; ++round) {
    // Values in braces are drawn from left to right, which keeps the sequence the same.
    const double axis[3] = {value(random), value(random), value(random)};
    const double a = value(random);
    const double g = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double n[3] = {axis[0] / g, axis[1] / g, axis[2] / g};
    // Row by row, the matrix that turns v into the cross product n x v.
    const double cross[9] = {0, -n[2], n[1], n[2], 0, -n[0], -n[1], n[0], 0};
    MovenaGL::S3DMakeDirectionMatrix(m, axis, std::sin(a), std::cos(a));
    double orthogonality = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        // For a quarter turn about +y, element 2 is sin a * n[1] = 1 and the middle element is (1
        // - 0) * 1 * 1 = 1, as in the fixed case above.
        const double expected = (r == c ? std::cos(a) : 0) + std::sin(a) * cross[3 * r + c] +
                                (1 - std::cos(a)) * n[r] * n[c];
        EXPECT_NEAR(m[3 * r + c], expected, 1e-12) << "round " << round;
        // Two rows of a rotation have dot product 1 when they are the same row and 0 otherwise;
        // the largest miss over all nine pairs is kept.
        double dot = 0;
        for (int k = 0; k < 3; ++k) dot += m[3 * r + k] * m[3 * c + k];
        orthogonality = std::max(orthogonality, std::fabs(dot - (r == c ? 1 : 0)));
      }
    EXPECT_LT(orthogonality, 1e-12);
  }
}

}  // namespace
