/*
 * Tests the table that maps ids to containers, each holding an object through a smart object.
 * Objects enter with their container or are delivered later through SetResourceObject, and the
 * table then offers pose libraries and images through its shared libraries too. Lookups start in
 * the table itself and go on to linked tables. The helpers build containers, turn ids and string
 * lists into plain strings, and report when an object is destroyed. Several tests replace or
 * remove an entry and check that what was lent out under its id is withdrawn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/file/s_byte_buffer.h"
#include "system/object/s_smart_object.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Utf8;
using MovenaGL::S3DModelPoseLibrary;
using MovenaGL::S3DSceneComposer;
using Assets = S3DSceneComposer::ResourceAssets;
using Container = S3DSceneComposer::ResourceContainer;

// An object that tells when it is gone.
class Watched : public SSystem::SObject {
 public:
  explicit Watched(bool *gone) : gone_(gone) {}
  ~Watched() override { *gone_ = true; }

 private:
  bool *gone_;
};

// The object's primary part, for classes that reach BSLObject more than once.
template <class T>
BSLObject *AsObject(T *object) {
  // The cast by class record picks one BSLObject part, where an implicit conversion would be
  // ambiguous for a class that has several.
  return static_cast<BSLObject *>(object->DynamicCast(&BSLObject::kClassRecord));
}

// Makes a container for a table to take over; a null object stands for a resource that has an
// entry but no content yet.
Container *Holding(BSLObject *object, const wchar_t *kind = L"binary") {
  return new Container(new SSystem::SSmartObject(object), kind, nullptr, nullptr, nullptr);
}

std::vector<std::string> Ids(const Assets &table) {
  std::vector<std::string> ids;
  for (uint64_t i = 0; i < table.GetEntryCount(); ++i) ids.push_back(Utf8(table.GetEntryAt(i)->id));
  return ids;
}

std::vector<std::string> Texts(const SSystem::SStringArray &list) {
  std::vector<std::string> texts;
  // Null items become "", so the position of the others in the list is kept.
  for (uint32_t i = 0; i < list.GetLength(); ++i) texts.push_back(list[i] != nullptr ? Utf8(*list[i]) : "");
  return texts;
}

// By code unit "B" (0x42) comes before "a" (0x61), and a prefix comes before the longer id. A null
// id is stored as the empty one.
TEST(ResourceTable, IdsSortByCodeUnitAndASecondContainerReplacesTheFirst) {
  Assets table;
  bool firstGone = false, secondGone = false;
  for (const wchar_t *id : {L"abc", L"ab", L"a", L"B"}) table.SetResource(id, Holding(nullptr));
  table.SetResource(nullptr, Holding(new Watched(&firstGone)));
  EXPECT_EQ(Ids(table), (std::vector<std::string>{"", "B", "a", "ab", "abc"}));

  table.SetResource(L"ab", Holding(new Watched(&firstGone)));
  // Setting an id again destroys the old container with its object and leaves the entry count as
  // it was.
  table.SetResource(L"ab", Holding(new Watched(&secondGone)));
  EXPECT_TRUE(firstGone);
  EXPECT_FALSE(secondGone);
  EXPECT_EQ(table.GetEntryCount(), 5u);
  EXPECT_EQ(table.FindResource(L"") , table.FindResource(nullptr));
  // The count is cut at the end of the table: from index 3 that leaves "ab" and "abc" to remove.
  table.RemoveResourceRange(3, 100);
  EXPECT_TRUE(secondGone);
  EXPECT_EQ(Ids(table), (std::vector<std::string>{"", "B", "a"}));
}

TEST(ResourceTable, AReplacedAssetLivesWhileAUserHoldsItsSmartObject) {
  Assets table;
  bool gone = false;
  table.SetResource(L"tex", Holding(new Watched(&gone)));
  // The reference is to the smart object inside the container, not to the container, so it can
  // outlast both the replacement and Clear. The object ends when this last holder lets go.
  auto user = std::make_unique<SSystem::SSyncReference>(table.FindResource(L"tex")->GetTarget());
  table.SetResource(L"tex", Holding(nullptr));
  EXPECT_FALSE(gone);
  table.Clear();
  EXPECT_FALSE(gone);
  user.reset();
  EXPECT_TRUE(gone);
}

TEST(ResourceTable, LookupsFallBackToLinkedTablesInOrder) {
  Assets own, first, second;
  own.AddLinkedTable(&first);
  own.AddLinkedTable(&second);
  auto *model = new MovenaGL::S3DModelBuffer();
  own.SetResource(L"hero", Holding(AsObject(model), L"model"));
  // The same id in a linked table must not hide the table's own entry.
  Container *shadow = Holding(nullptr);
  first.SetResource(L"hero", shadow);
  Container *onlySecond = Holding(AsObject(new SSystem::SByteBuffer()));
  second.SetResource(L"data", onlySecond);

  EXPECT_EQ(own.GetModel(L"hero"), model);
  EXPECT_EQ(own.GetImage(L"hero"), nullptr);  // a model is no image
  EXPECT_NE(own.FindResource(L"hero"), nullptr);
  EXPECT_NE(own.FindResource(L"hero"), shadow);
  EXPECT_EQ(own.FindResource(L"data"), onlySecond);
  EXPECT_NE(own.GetBinary(L"data"), nullptr);
  EXPECT_EQ(own.FindResource(L"none"), nullptr);
  // The way back from container to id also goes through the linked tables, as this container is
  // held by the second one.
  EXPECT_EQ(Utf8(SSystem::SString(own.GetResourceID(onlySecond))), "data");
  EXPECT_EQ(Utf8(SSystem::SString(own.GetResourceIDOf(AsObject(model)))), "hero");
  EXPECT_EQ(own.GetResourceIDOf(nullptr), nullptr);
}

TEST(ResourceTable, ModelsLendTheirLibrariesUnderTheirId) {
  auto skin = std::make_unique<MovenaGL::MGLImage>();  // libraries refer to textures, not own them
  Assets table;
  auto *model = new MovenaGL::S3DModelBuffer();
  model->textureLibrary.AddTextureAs(L"skin", skin.get());
  table.SetResource(L"hero", Holding(AsObject(model), L"model"));
  // Registration lends the model's textures under the model's id, so "skin" of "hero" is listed as
  // "hero#skin", and makes the table's pose library the parent of the model's. Unregistering has
  // to undo both.
  table.RegisterSharedResource(L"hero", AsObject(model));

  SSystem::SStringArray names;
  S3DSceneComposer::ListSortedTextureNames(table, names);
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"hero#skin"}));
  EXPECT_EQ(model->poseLibrary.GetParentLibrary(), &table.poseLibrary);

  table.UnregisterSharedResource(L"hero", AsObject(model));
  SSystem::SStringArray after;
  S3DSceneComposer::ListSortedTextureNames(table, after);
  EXPECT_EQ(after.GetLength(), 0u);
  EXPECT_EQ(model->poseLibrary.GetParentLibrary(), nullptr);
}

TEST(ResourceTable, ListsFilterByKindAndClassAndSortWithoutDuplicates) {
  Assets own, linked;
  own.AddLinkedTable(&linked);
  own.SetResource(L"b", Holding(new S3DModelPoseLibrary(), L"pose_lib"));
  own.SetResource(L"a", Holding(AsObject(new SSystem::SByteBuffer()), L"binary"));
  linked.SetResource(L"c", Holding(new S3DModelPoseLibrary(), L"pose_lib"));
  // The trailing blank makes this a different kind name, and there is no object to match by class,
  // so "d" is in none of the lists.
  linked.SetResource(L"d", Holding(nullptr, L"pose_lib "));
  SSystem::SStringArray ofKind, ofKindLocal, ofClass;
  // Kind 5 selects the containers made with "pose_lib". The last argument decides whether linked
  // tables are searched: "c" comes from the linked one and is missing from the local list.
  S3DSceneComposer::ListResourceIDsOfKind(own, ofKind, 5, true);
  S3DSceneComposer::ListResourceIDsOfKind(own, ofKindLocal, 5, false);
  S3DSceneComposer::ListResourceIDsOfClass(own, ofClass, &S3DModelPoseLibrary::kClassRecord, true);
  EXPECT_EQ(Texts(ofKind), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(Texts(ofKindLocal), (std::vector<std::string>{"b"}));
  EXPECT_EQ(Texts(ofClass), (std::vector<std::string>{"b", "c"}));

  SSystem::SStringArray list;
  // Six items go in and four come out, as the second "b" and the second "a" are dropped while "B"
  // counts as a different string.
  for (const char *t : {"b", "a", "b", "B", "ab", "a"}) list.AddCopy(SSystem::SString(t));
  S3DSceneComposer::SortStringList(list);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"B", "a", "ab", "b"}));
}

// A procedure whose product shows up after a given number of calls.
class CountdownProcedure : public S3DSceneComposer::ImageRsrcProcedure {
 public:
  void AttachComposer(S3DSceneComposer *) override {}
  void ReadXML(const SSystem::SXMLDocument &) override {}
  void WriteXML(SSystem::SXMLDocument &) override {}
  // Hands out a newly allocated library on each call, leaving it to the caller.
  uint32_t BuildResource(BSLObject *&result, Assets &) override {
    result = new S3DModelPoseLibrary();
    return 0;
  }
  uint32_t CollectSourceMemories(Assets &, std::vector<MovenaGL::MGLImageMemory *> &) override {
    return 0;
  }
};

TEST(ResourceTable, ADeliveredObjectIsSharedAndImageFramesWaitForPendingProcedures) {
  Assets table;
  Container *container = Holding(nullptr, L"pose_lib");
  container->SetProcedure(new CountdownProcedure());
  table.SetResource(L"poses", container);
  std::vector<MovenaGL::MGLImageMemory *> memories;
  // The container has a procedure but no object yet, so the answer is not zero and no frame is
  // added; a caller can tell this from an id that does not exist, which gives 0 below.
  EXPECT_EQ(S3DSceneComposer::CollectImageFrames(table, memories, L"poses"), 5u);
  EXPECT_TRUE(memories.empty());

  auto *library = new S3DModelPoseLibrary();
  table.SetResourceObject(container, library);
  EXPECT_EQ(table.GetPoseLibrary(L"poses"), library);
  ASSERT_EQ(table.poseLibrary.GetReferenceLibraryCount(), 1u);
  EXPECT_EQ(table.poseLibrary.GetReferenceLibraryAt(0), library);
  auto *next = new S3DModelPoseLibrary();
  // A second delivery must take the first library out of the table's references before adding the
  // new one, or lookups would still reach the replaced library.
  table.SetResourceObject(container, next);
  ASSERT_EQ(table.poseLibrary.GetReferenceLibraryCount(), 1u);  // the old one let go
  EXPECT_EQ(table.poseLibrary.GetReferenceLibraryAt(0), next);
  std::unique_ptr<Container> loose(Holding(nullptr));
  table.SetResourceObject(loose.get(), new S3DModelPoseLibrary());  // held by no entry: dropped

  auto *image = new MovenaGL::MGLImage();
  MovenaGL::MGLImageBufferInfo info = {};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 2;
  info.height = 2;
  // Creates three frames, which is the number of memories collected below.
  ASSERT_EQ(image->CreateBuffer(&info, 0, 3, 0), 0);
  // A frame other than the first is selected, so the check after collecting shows that walking the
  // frames leaves the selection unchanged.
  image->SelectFrame(1, 0);
  table.SetResource(L"strip", Holding(image, L"image"));
  EXPECT_EQ(S3DSceneComposer::CollectImageFrames(table, memories, L"strip"), 0u);
  EXPECT_EQ(memories.size(), 3u);
  EXPECT_EQ(image->GetSelectedFrame(nullptr), 1);
  EXPECT_EQ(S3DSceneComposer::CollectImageFrames(table, memories, L"missing"), 0u);
  // The earlier frames are still there: a call for a missing id does not empty the caller's list.
  EXPECT_EQ(memories.size(), 3u);

  // A delivered image is a texture of the scene under its id until something else replaces it.
  Container *picture = Holding(nullptr, L"image");
  table.SetResource(L"pic", picture);
  auto *shown = new MovenaGL::MGLImage();
  ASSERT_EQ(shown->CreateBuffer(&info, 0, 1, 0), 0);
  table.SetResourceObject(picture, shown);
  EXPECT_GE(table.textureLibrary.GetEntries().Find(L"pic"), 0);
  // Find gives a negative index for an absent name. Delivering a byte buffer, which is no image,
  // must remove the old texture and put nothing in its place.
  table.SetResourceObject(picture, AsObject(new SSystem::SByteBuffer()));
  EXPECT_LT(table.textureLibrary.GetEntries().Find(L"pic"), 0);
}

}  // namespace
