// References to one instance of an item, made from pick indices of items read from scene-file
// text: anchors that follow static edits, entry controllers as their own identity, instances
// pushed from another item traced back to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/serializer/s3d_light_serializer.h"
#include "scene3d/items/instancing/s3d_instance_entry_controller.h"
#include "scene3d/items/instancing/s3d_item_instance_ref.h"
#include "scene3d/items/instancing/s3d_multi_instance_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "system/file/s_memory_reference_file.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::Color3D;
using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DInstanceRecord;
using MovenaGL::S3DItemInstanceRef;
using MovenaGL::S3DSceneComposer;
using Multi = MovenaGL::S3DMultiInstanceSerializer;
using Ops = MovenaGL::S3DInstancingItemInterface;
using Ref = MovenaGL::S3DItemInstancingSerializer::InstanceRef;

S3DInstanceMatrix At(float x) {
  S3DInstanceMatrix m = MovenaGL::S3DInstanceIdentity();
  m.m[3] = x;
  return m;
}

// The base64 block of statics at x = 0 .. n-1.
std::string Statics(uint32_t n) {
  std::vector<S3DInstanceRecord> records;
  for (uint32_t i = 0; i < n; ++i) records.push_back({At(static_cast<float>(i)), {0xFFFFFFFF, 0}});
  SSystem::SString text;
  Ops::EncodeInstancesText(text, records.data(), n);
  const wchar_t *wide = text.GetWideCharArray();
  return std::string(wide, wide + std::wcslen(wide));
}

class ItemInstanceRef : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    ComposedItems::SetUp();
    composer->GetResourceAssets().materialLibrary.AddMaterial(L"plain", new MovenaGL::S3DMaterial);
  }

  Multi *Compose(const std::string &items, const wchar_t *id = L"mi") {
    composition = Build(items);
    if (composition == nullptr) return nullptr;
    Multi *multi = Find<Multi>(*composition, id);
    if (multi != nullptr) multi->ProgressFrame(3, 0);  // a restart collects and resets the pick map
    return multi;
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

TEST_F(ItemInstanceRef, ReferencesToAStaticInstanceShareAnAnchorThatFollowsEditsAndDiesWithIt) {
  Multi *multi = Compose("<multi_instance id=\"mi\"><instancing value=\"" + Statics(5) + "\"/></multi_instance>");
  ASSERT_NE(multi, nullptr);
  S3DItemInstanceRef first(multi, 2), second(multi, 2);
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_EQ(first.GetKind(), Ref::kindStatic);
  EXPECT_TRUE(first.IsEqual(second));
  EXPECT_TRUE(first.IsInstance());
  EXPECT_EQ(first.GetRefItem(), static_cast<S3DSceneComposer::ItemSerializer *>(multi));
  Ref copy(first);
  EXPECT_TRUE(copy.IsEqual(first));

  MovenaGL::S3DItemInstancingSerializer &record = *multi->GetInstancingRecord();
  Ops::InsertStaticInstanceAt(record, 0, At(9), Color3D{0xFFFFFFFF, 0}, multi);
  EXPECT_EQ(first.GetInstanceIndex(), 3);
  EXPECT_EQ(second.GetInstanceIndex(), 3);
  EXPECT_TRUE(first.CorrectInstanceRef());
  EXPECT_FLOAT_EQ(first.GetMatrix().m[3], 2);
  S3DInstanceMatrix m{};
  Color3D c{};
  ASSERT_TRUE(second.GetInstanceMatrix(m, c));
  EXPECT_FLOAT_EQ(m.m[3], 2);

  // Removed: every reference to it is empty and cannot be corrected.
  Ops::RemoveStaticInstanceAt(record, 3, multi);
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_TRUE(second.IsEmpty());
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_FALSE(first.CorrectInstanceRef());
  EXPECT_FALSE(second.GetInstanceMatrix(m, c));

  // A pick entry that names a removed instance, or a pick index past the map: nothing.
  EXPECT_TRUE(S3DItemInstanceRef(multi, 3).IsEmpty());
  EXPECT_TRUE(S3DItemInstanceRef(multi, 99).IsEmpty());
  // Deleting through a reference removes the static it names.
  S3DItemInstanceRef last(multi, 4);
  ASSERT_EQ(last.GetInstanceIndex(), 3);
  EXPECT_TRUE(last.DeleteInstance());
  EXPECT_EQ(record.staticMatrices.count, 4u);
  EXPECT_TRUE(last.IsEmpty());
}

// Deleting an instance of a static item (render class 10 or lower) in a scene's space has the
// scene build its static collision again; a dynamic item's leaves the built set alone.
TEST_F(ItemInstanceRef, DeletingAStaticItemsInstanceMarksTheScenesStaticCollision) {
  const struct {
    int32_t renderClass;
    bool dirty;
  } kRows[] = {{9, true}, {10, true}, {11, false}};
  for (const auto &row : kRows) {
    Multi *multi = Compose("<multi_instance id=\"mi\"><instancing value=\"" + Statics(3) + "\"/></multi_instance>");
    ASSERT_NE(multi, nullptr);
    multi->SetRenderClass(row.renderClass);
    MovenaGL::S3DScene scene;
    scene.GetRootSpace().AddChildSpace(composition.get());
    scene.RebuildCollisionAndStepPhysics();
    ASSERT_FALSE(scene.IsStaticCollisionDirty());
    S3DItemInstanceRef ref(multi, 1);
    EXPECT_TRUE(ref.DeleteInstance()) << row.renderClass;
    EXPECT_EQ(scene.IsStaticCollisionDirty(), row.dirty) << row.renderClass;
    scene.GetRootSpace().DetachChildSpace(composition.get());
  }
}

TEST_F(ItemInstanceRef, AnEntryControllersInstanceIsNamedByTheControllerAndDeletingItRemovesIt) {
  Multi *multi = Compose(
      "<multi_instance id=\"mi\"><instancing value=\"" + Statics(1) +
      "\"/><controllers><instance_entry id=\"a\"><position value=\"4 0 0\"/></instance_entry>"
      "<instance_entry id=\"b\"><position value=\"6 0 0\"/></instance_entry></controllers></multi_instance>");
  ASSERT_NE(multi, nullptr);
  ASSERT_EQ(multi->GetControllerCount(), 2u);
  S3DItemInstanceRef ref(multi, 2);  // static first, then a, then b
  ASSERT_EQ(ref.GetKind(), Ref::kindEntry);
  EXPECT_FALSE(ref.IsInstance());
  EXPECT_EQ(ref.GetInstanceIndex(), -1);
  S3DInstanceMatrix m{};
  Color3D c{};
  ASSERT_TRUE(ref.GetInstanceMatrix(m, c));
  EXPECT_FLOAT_EQ(m.m[3], 6);
  EXPECT_TRUE(ref.CorrectInstanceRef());

  EXPECT_TRUE(ref.DeleteInstance());
  ASSERT_EQ(multi->GetControllerCount(), 1u);
  EXPECT_STREQ(multi->GetControllerAt(0)->GetID(), L"a");
  EXPECT_TRUE(ref.IsEmpty());
  const MovenaGL::S3DItemInstancingSerializer &record = *multi->GetInstancingRecord();
  EXPECT_EQ(record.pickIndexMap.items[2], -1);
}

// A controller of several entries that can be deleted one by one.
class EditableEntries : public S3DSceneComposer::Controller, public MovenaGL::S3DInstancingEntryEditInterface {
  BSL_DECLARE_RUNTIME_CLASS(EditableEntries)

 public:
  explicit EditableEntries(int count) : Controller(L"editable") {
    for (int i = 0; i < count; ++i) matrices_.push_back(At(10.0f + static_cast<float>(i)));
    colours_.assign(matrices_.size(), Color3D{0xFFFFFFFF, 0});
  }
  uint64_t GetInstanceEntries(const S3DInstanceMatrix **matrices, const Color3D **colours) override {
    if (matrices != nullptr) *matrices = matrices_.data();
    if (colours != nullptr) *colours = colours_.data();
    return matrices_.size();
  }
  void RemoveEntryAt(uint64_t index) override {
    if (index >= matrices_.size()) return;
    matrices_.erase(matrices_.begin() + static_cast<std::ptrdiff_t>(index));
    colours_.erase(colours_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  std::vector<S3DInstanceMatrix> matrices_;
  std::vector<Color3D> colours_;
};
BSL_IMPLEMENT_RUNTIME_CLASS(EditableEntries, "EditableEntries", S3DSceneComposer::Controller,
                            MovenaGL::S3DInstancingEntryEditInterface)

// Deleting one entry of an editable controller takes that entry only; a reference to it follows
// the controller when others are put before it, and names nothing once it is gone.
TEST_F(ItemInstanceRef, AnEditableControllersEntryIsDeletedAloneAndFollowedToItsController) {
  Multi *multi = Compose("<multi_instance id=\"mi\"><instancing value=\"" + Statics(1) + "\"/></multi_instance>");
  ASSERT_NE(multi, nullptr);
  auto *entries = new EditableEntries(3);
  multi->AddController(entries);
  multi->ProgressFrame(3, 0);
  S3DItemInstanceRef ref(multi, 2);  // the static, then the entries at 10, 11, 12
  ASSERT_EQ(ref.GetKind(), Ref::kindEntry);
  EXPECT_FLOAT_EQ(ref.GetMatrix().m[3], 11);
  EXPECT_TRUE(ref.IsInstance());  // an entry among several is named by its place

  multi->InsertControllerAt(0, new EditableEntries(0));
  EXPECT_TRUE(ref.CorrectInstanceRef());
  EXPECT_TRUE(ref.DeleteInstance());
  ASSERT_EQ(multi->GetControllerCount(), 2u);
  ASSERT_EQ(entries->matrices_.size(), 2u);
  EXPECT_FLOAT_EQ(entries->matrices_[0].m[3], 10);
  EXPECT_FLOAT_EQ(entries->matrices_[1].m[3], 12);

  S3DItemInstanceRef other(multi, 1);
  ASSERT_EQ(other.GetKind(), Ref::kindEntry);
  multi->RemoveControllerAt(1);
  EXPECT_FALSE(other.CorrectInstanceRef());
}

TEST_F(ItemInstanceRef, AnInstancePushedFromAnotherItemNamesItsInstanceThere) {
  Multi *multi = Compose("<mesh_buffer id=\"m\"><material value=\"plain\"/><enable_instancing value=\"true\"/>"
                         "</mesh_buffer><multi_instance id=\"mi\"><position value=\"10 0 0\"/>"
                         "<instancing_target value=\"m\"/><instancing value=\"" +
                         Statics(3) + "\"/></multi_instance>");
  ASSERT_NE(multi, nullptr);
  auto *mesh = Find<MovenaGL::S3DMeshBufferItemSerializer>(*composition, L"m");
  ASSERT_NE(mesh, nullptr);
  multi->OnRenderPhase(nullptr, 2);
  Ops::ResetPickIndexMap(*mesh->GetInstancingRecord());
  S3DItemInstanceRef ref(mesh, 1);
  ASSERT_EQ(ref.GetKind(), Ref::kindStatic);
  EXPECT_EQ(ref.GetRefItem(), static_cast<S3DSceneComposer::ItemSerializer *>(multi));
  EXPECT_EQ(ref.GetInstanceIndex(), 1);
  EXPECT_FLOAT_EQ(ref.GetMatrix().m[3], 1);  // in the multi-instance item's own space

  // A second push lands behind the first: its pick index 4 is still instance 1 of its own run.
  multi->OnRenderPhase(nullptr, 2);
  Ops::ResetPickIndexMap(*mesh->GetInstancingRecord());
  S3DItemInstanceRef again(mesh, 4);
  ASSERT_EQ(again.GetKind(), Ref::kindStatic);
  EXPECT_EQ(again.GetRefItem(), static_cast<S3DSceneComposer::ItemSerializer *>(multi));
  EXPECT_EQ(again.GetInstanceIndex(), 1);
}

TEST_F(ItemInstanceRef, OwnerRoundsThatComeBackToAnItemAlreadyAskedNameNothing) {
  Multi *a = Compose("<multi_instance id=\"a\"/><multi_instance id=\"b\"/>", L"a");
  ASSERT_NE(a, nullptr);
  Multi *b = Find<Multi>(*composition, L"b");
  ASSERT_NE(b, nullptr);
  // Each holds one instance the other supplied.
  const S3DInstanceMatrix one = At(1);
  a->AddTemporaryInstances(&one, nullptr, 1, b);
  b->AddTemporaryInstances(&one, nullptr, 1, a);
  Ops::ResetPickIndexMap(*a->GetInstancingRecord());
  Ops::ResetPickIndexMap(*b->GetInstancingRecord());
  S3DItemInstanceRef ref(a, 0);
  EXPECT_TRUE(ref.IsEmpty());
  EXPECT_EQ(ref.GetKind(), Ref::kindNone);
}

}  // namespace

namespace {

TEST_F(ItemInstanceRef, AnItemWithoutInstancingIsNamedWholeAndDeletingQueuesItsRemoval) {
  ASSERT_NE(Compose("<multi_instance id=\"mi\"/><light id=\"l\"/>"), nullptr);
  auto *light = Find<S3DSceneComposer::ItemSerializer>(*composition, L"l");
  ASSERT_NE(light, nullptr);
  S3DItemInstanceRef ref(light, 7);
  ASSERT_EQ(ref.GetKind(), Ref::kindItem);
  EXPECT_FALSE(ref.IsInstance());
  S3DInstanceMatrix m{};
  Color3D c{};
  ASSERT_TRUE(ref.GetInstanceMatrix(m, c));
  const S3DInstanceMatrix identity = MovenaGL::S3DInstanceIdentity();
  EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);
  EXPECT_EQ(c.rgbMul, 0xFFFFFFFFu);
  EXPECT_TRUE(ref.DeleteInstance());
  EXPECT_EQ(composition->GetPendingRemovalCount(), 1u);
  EXPECT_TRUE(ref.IsEmpty());
  // Outside a composition there is nothing to name, whole or instance.
  MovenaGL::S3DMultiInstanceSerializer loose;
  EXPECT_TRUE(S3DItemInstanceRef(&loose, 0).IsEmpty());
  S3DSceneComposer::LightSerializer lamp;
  EXPECT_TRUE(S3DItemInstanceRef(&lamp, 0).IsEmpty());
}

TEST_F(ItemInstanceRef, TheTargetChoicesAreTheInstancingItemsOfTheComposition) {
  Multi *multi = Compose("<mesh_buffer id=\"m\"><material value=\"plain\"/></mesh_buffer>"
                         "<multi_instance id=\"mi\"/><light id=\"l\"/>");
  ASSERT_NE(multi, nullptr);
  SSystem::SStringArray choices;
  ASSERT_TRUE(multi->ListValueChoices(Multi::indexInstancingTarget, choices));
  std::vector<std::wstring> listed;
  for (uint32_t i = 0; i < choices.count; ++i) {
    const wchar_t *text = choices.items[i] != nullptr ? choices.items[i]->GetWideCharArray() : nullptr;
    listed.emplace_back(text != nullptr ? text : L"");
  }
  EXPECT_NE(std::find(listed.begin(), listed.end(), L"m"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), L"mi"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), L"l"), listed.end());
}

}  // namespace

namespace {

// A host composition whose sub-composition item plays instances of "child".
class SubCompositionInstanceRef : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    scene_test::SceneTest::SetUp();
    std::string text =
        "<scene><compositions>"
        "<composition id=\"child\" total_frames=\"100\"><space id=\"\"><children><light id=\"l\"/></children></space>"
        "</composition>"
        "<composition id=\"host\" total_frames=\"100\"><space id=\"\"><children>"
        "<sub_composition id=\"sub\"><ref_composition value=\"child\"/><comp_visible value=\"false\"/>"
        "</sub_composition></children></space></composition>"
        "</compositions></scene>";
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
    host.reset(composer.CreateComposition(composer.FindCompositionInfo(L"host", false), nullptr, 0));
    ASSERT_NE(host, nullptr);
    BSLObject *found = host->FindItemByPath(L"sub");
    sub = found != nullptr ? BSLCast<MovenaGL::S3DSubCompositionSerializer>(found) : nullptr;
    ASSERT_NE(sub, nullptr);
  }

  MovenaGL::S3DCompositionManager manager;
  S3DSceneComposer composer{&manager};
  std::unique_ptr<S3DSceneComposer::Composition> host;
  MovenaGL::S3DSubCompositionSerializer *sub = nullptr;
};

TEST_F(SubCompositionInstanceRef, AnInstanceIsCorrectOnlyWhileItsItemStillPlaysIt) {
  S3DSceneComposer::Composition *instance = sub->NewInstance();
  ASSERT_NE(instance, nullptr);
  S3DItemInstanceRef ref(instance, 0);
  ASSERT_EQ(ref.GetKind(), Ref::kindItem);
  EXPECT_TRUE(ref.CorrectInstanceRef());
  // Released into the pool, the composition lives on but is no instance of the item.
  sub->ReleaseInstance(instance);
  ASSERT_EQ(sub->GetPooledInstanceCount(), 1u);
  EXPECT_FALSE(ref.CorrectInstanceRef());
  // A composition no item plays is never correct.
  S3DItemInstanceRef root(host.get(), 0);
  ASSERT_EQ(root.GetKind(), Ref::kindItem);
  EXPECT_FALSE(root.CorrectInstanceRef());
  // Two empty references are equal; an empty one equals no held one.
  S3DItemInstanceRef none, other;
  EXPECT_TRUE(none.IsEqual(other));
  EXPECT_FALSE(none.IsEqual(root));
}

TEST_F(SubCompositionInstanceRef, DeletingAWholeInstanceHasItsItemReleaseIt) {
  S3DSceneComposer::Composition *instance = sub->NewInstance();
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(sub->GetDynamicInstanceCount(), 1u);
  // An item inside the instance names the instance's composition.
  auto *light = BSLCast<S3DSceneComposer::ItemSerializer>(instance->FindItemByPath(L"l"));
  ASSERT_NE(light, nullptr);
  S3DItemInstanceRef ref(light, 0);
  ASSERT_EQ(ref.GetKind(), Ref::kindItem);
  EXPECT_TRUE(ref.CorrectInstanceRef());
  EXPECT_TRUE(ref.DeleteInstance());
  EXPECT_TRUE(ref.IsEmpty());
  EXPECT_EQ(instance->GetPendingRemovalCount(), 0u);
  sub->UpdateInScene(nullptr, 16);
  EXPECT_EQ(sub->GetDynamicInstanceCount(), 0u);
}

}  // namespace
