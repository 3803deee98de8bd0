/*
 * Covers the collider controller and the registration that lets items and controllers be created
 * by name. The first test runs the controller's collision hook against a model with four markers
 * and counts the objects that reach the collision. The others create the classes through the class
 * factory and the composition manager, then send a model with a collider controller through
 * reading and writing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/controller/s3d_collider_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_camera_serializer.h"
#include "scene3d/composer/serializer/s3d_light_serializer.h"
#include "scene3d/composer/serializer/s3d_model_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/collision/s3d_collision_object.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::FirstElement;
using composer_test::XmlText;
using MovenaGL::S3DCollision;
using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DSceneComposer;
using Collider = S3DSceneComposer::ColliderController;

// A model item whose model is set directly.
class Holder : public S3DSceneComposer::ModelSerializer {
 public:
  // The collision hook gets its model through this override, so a test switches between no data
  // and a real buffer by assigning the pointer. The holder doesn't own what it points to.
  S3DModelBuffer *GetModelData() override { return data; }
  S3DModelBuffer *data = nullptr;
};

TEST(ColliderController, MarkersOfTheKindAndLeadIdJoinTheCollisionWithTheControllersFlags) {
  S3DModelBuffer model;
  for (const wchar_t *name : {L"hit_a", L"hit_b", L"hip", L"arm"}) {
    auto *marker = new MovenaGL::S3DModelData::MarkerInfo;
    // Only arm gets kind 0, the index of position; the other three get 3, the index of collider.
    // That lets the kind filter and the name filter be told apart below.
    marker->kind = std::wstring(name) == L"arm" ? 0 : 3;
    model.InsertMarker(name, marker);
  }
  Holder item;
  Collider collider;
  EXPECT_STREQ(collider.GetStringValue(0), L"every_marker");
  EXPECT_EQ(collider.GetStringValue(1), nullptr);
  EXPECT_EQ(collider.GetIntegerValue(2), 16);
  EXPECT_EQ(collider.GetFlags(), uint64_t{Collider::flagRenderCollision});

  // A marker is added when it passes both filters. Kind 3 with lead hit takes hit_a and hit_b,
  // giving 2; an empty lead takes hip too, giving 3; index -1 accepts every kind, giving 4 without
  // a lead. The kind name is case-sensitive, so Collider yields -1, and lead h then finds three.
  // No marker of kind 0 starts with hit, giving 0. A null kind goes back to -1 after the 0 of the
  // row before.
  struct Row {
    const wchar_t *kind;
    int32_t kindIndex;
    const wchar_t *lead;
    uint64_t added;
  } rows[] = {{L"collider", 3, L"hit", 2}, {L"collider", 3, L"", 3}, {L"every_marker", -1, nullptr, 4},
              {L"Collider", -1, L"h", 3},  {L"position", 0, L"hit", 0}, {nullptr, -1, L"arm", 1}};
  for (const Row &row : rows) {
    collider.SetStringValue(0, row.kind);
    collider.SetStringValue(1, row.lead);
    collider.SetIntegerValue(2, 0x120);
    EXPECT_EQ(collider.GetMarkerKind(), row.kindIndex);
    S3DCollision collision;
    collision.SetSceneClassesMask(0x200);
    // A user class past the 32-bit mask (bit 63 of the word) comes back too.
    collision.SetUserClassesWord((uint64_t{1} << 41) | 0x7);
    // Taken after both class setters, so the later comparisons show whether the hook puts back the
    // whole word and not just the part it changes.
    const uint64_t before = collision.GetClassWord();
    // No model data: nothing added, the word unchanged.
    item.data = nullptr;
    collider.OnRenderCollision(nullptr, &item, &collision);
    EXPECT_EQ(collision.GetObjectCount(), 0u);
    EXPECT_EQ(collision.GetClassWord(), before);
    item.data = &model;
    collider.OnRenderCollision(nullptr, &item, &collision);
    EXPECT_EQ(collision.GetObjectCount(), row.added) << composer_test::Utf8(row.lead != nullptr ? row.lead : L"");
    for (uint64_t i = 0; i < collision.GetObjectCount(); ++i) {
      // User class 41 shows up at bit 63 of the word, so classes start at bit 22. Shifting by 22
      // must leave exactly the 0x120 given as parameter 2, with none of the classes set on the
      // collision beforehand mixed in.
      EXPECT_EQ(collision.GetObjectAt(i)->classWord >> 22, 0x120u);
    }
    // The controller's classes apply only to the objects it adds; leaving them in the word would
    // mark whatever is added to the collision next.
    EXPECT_EQ(collision.GetClassWord(), before);
  }
  SSystem::SStringArray choices;
  EXPECT_TRUE(collider.ListValueChoices(0, choices));
  EXPECT_EQ(choices.GetLength(), 6u);
  // The lead id is free text, so it has no list to offer.
  EXPECT_FALSE(collider.ListValueChoices(1, choices));
}

TEST(ItemClassRegistration, TheClassesAreMadeByNameAndByTag) {
  MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(L"MovenaGL::S3DSceneComposer::ModelSerializer");
  ASSERT_NE(factory, nullptr);
  std::unique_ptr<BSLObject> made(factory());
  // The serializer is both a scene item and an item serializer, and its class record must lead to
  // both bases.
  EXPECT_TRUE(made->IsKindOf(&MovenaGL::S3DScene::ModelItem::kClassRecord));
  EXPECT_TRUE(made->IsKindOf(&S3DSceneComposer::ItemSerializer::kClassRecord));
  EXPECT_NE(MovenaGL::FindClassFactory(L"MovenaGL::S3DSceneComposer::ColliderController"), nullptr);

  S3DCompositionManager manager;
  struct Row {
    const wchar_t *tag;
    const BSLClassRecord *record;
  } rows[] = {{L"space", &S3DSceneComposer::SpaceSerializer::kClassRecord},
              {L"light", &S3DSceneComposer::LightSerializer::kClassRecord},
              {L"camera", &S3DSceneComposer::CameraSerializer::kClassRecord},
              {L"model", &S3DSceneComposer::ModelSerializer::kClassRecord}};
  for (const Row &row : rows) {
    std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(row.tag));
    ASSERT_NE(item, nullptr) << composer_test::Utf8(row.tag);
    EXPECT_TRUE(item->IsKindOf(row.record));
    // Creating by tag and reporting the tag have to agree, or an element written by an item would
    // not be read back as the same class.
    EXPECT_STREQ(item->GetTagName(), row.tag);
  }
  std::unique_ptr<S3DSceneComposer::Controller> controller(manager.CreateController(L"collider_controller"));
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(controller->IsKindOf(&Collider::kClassRecord));
}

TEST(ItemClassRegistration, AModelWithAColliderControllerWritesAndReadsBackThroughTheTags) {
  S3DCompositionManager manager;
  // Locals are destroyed in reverse order, so the spaces go before the composer and the composer
  // before its manager.
  std::unique_ptr<S3DSceneComposer> composer(manager.CreateComposer());
  S3DSceneComposer::SpaceSerializer space;
  const std::string xml =
      "<space id=\"s\"><children><model id=\"m\"><controllers><collider_controller id=\"c\">"
      "<marker_type value=\"collider\"/><marker_lead_id value=\"hit\"/><collider_flags value=\"288\"/>"
      "</collider_controller></controllers></model><light id=\"l\"/><camera id=\"e\"/></children></space>";
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *element = FirstElement(document, xml);
  ASSERT_NE(element, nullptr);
  ASSERT_EQ(space.ReadXML(composer.get(), nullptr, nullptr, *element), 0u);
  ASSERT_EQ(space.GetChildItemCount(), 3u);
  S3DSceneComposer::ItemSerializer *model = space.GetChildItemAt(0);
  ASSERT_EQ(model->GetControllerCount(), 1u);
  auto *collider = dynamic_cast<Collider *>(model->GetControllerAt(0));
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->GetMarkerKind(), 3);
  EXPECT_STREQ(collider->GetStringValue(1), L"hit");
  // 288 is 0x120 in decimal, the form used in the element text.
  EXPECT_EQ(collider->GetIntegerValue(2), 288);

  SSystem::SXMLDocument written;
  ASSERT_EQ(space.WriteXML(nullptr, written, false), 0u);
  const std::string text = XmlText(written);
  S3DSceneComposer::SpaceSerializer copy;
  SSystem::SXMLDocument again;
  const SSystem::SXMLDocument *read = FirstElement(again, text);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(copy.ReadXML(composer.get(), nullptr, nullptr, *read), 0u);
  SSystem::SXMLDocument rewritten;
  ASSERT_EQ(copy.WriteXML(nullptr, rewritten, false), 0u);
  // The second text is compared with the first written one, not with the hand-written source,
  // whose exact form the writer need not repeat.
  EXPECT_EQ(XmlText(rewritten), text);
  // Two equal texts could both have lost the controller; this rules that out.
  EXPECT_NE(text.find("marker_lead_id"), std::string::npos) << text;
}

}  // namespace
