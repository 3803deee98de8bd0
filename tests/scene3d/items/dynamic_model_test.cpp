// The dynamic model item of compositions: its own copy of a shared model read from scene-file
// text, its parameters, the order in which poses reach the bones, its reset and variant drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/items/models/s3d_ik_bone_track.h"
#include "scene3d/items/models/s3d_inertial_pose_controller.h"
#include "scene3d/items/models/s3d_pose_track.h"
#include "scene3d/model/s3d_model_marker_info.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/items/model_items_test_support.h"

namespace {

using MovenaGL::S3DDynamicModelItem;
using MovenaGL::S3DDynamicModelSerializer;
using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DSceneComposer;
using model_items_test::TurnOf;

// Notes when the item calls it, with the arm's turn it sees.
class RecordingPoseController : public S3DDynamicModelSerializer::PoseConntoller {
 public:
  // The log belongs to the test and several recorders write to the same one, so the order of its
  // lines is the order of the calls across all of them.
  RecordingPoseController(std::vector<std::string> *log, const char *name)
      : PoseConntoller(L"recording_pose"), log_(log), name_(name) {}
  // Reads the arm's turn from the model it is handed, at the moment of the call, and rounds it to
  // whole degrees so that a line such as "first 90" can be compared exactly. The model must have a
  // bone named arm.
  void ApplyPose(S3DDynamicModelSerializer *, S3DModelBuffer *model) override {
    log_->push_back(name_ + " " + std::to_string(std::lround(TurnOf(model->FindBone(L"arm")))));
  }
  // Keeps each model it is told of, null included, so a detach shows up as an entry of its own.
  void OnModelAttached(S3DDynamicModelSerializer *, S3DModelBuffer *model) override { attached.push_back(model); }
  std::vector<S3DModelBuffer *> attached;

 private:
  std::vector<std::string> *log_;
  std::string name_;
};

// Puts its name in the log when it is applied. It leaves the bones alone, so it shows only when
// the item calls it relative to the controllers and other animators.
class RecordingAnimator : public S3DDynamicModelItem::PoseAnimator {
 public:
  RecordingAnimator(std::vector<std::string> *log, const char *name, int32_t level) : name_(name), log_(log) {
    // The priority is a field of the base class, which the item sorts by; a higher level is
    // applied later.
    priority = level;
  }
  bool Advance(S3DDynamicModelItem *, uint32_t) override { return false; }
  void Apply(S3DModelBuffer *) override { log_->push_back(name_); }
  std::string name_;

 private:
  std::vector<std::string> *log_;
};

// Counts endings by their reason only, so a test can tell both how many animators were reported as
// ended and why.
class EndingListener final : public S3DDynamicModelItem::EventListener {
 public:
  void OnPoseUpdated(S3DDynamicModelItem *) override {}
  void OnAnimatorStarted(S3DDynamicModelItem *, S3DDynamicModelItem::PoseAnimator *) override {}
  void OnAnimatorEnded(S3DDynamicModelItem *, S3DDynamicModelItem::PoseAnimator *, int32_t reason) override {
    ended.push_back(reason);
  }
  std::vector<int32_t> ended;
};

// Adds nothing to the shared fixture, whose manager, hero model and composition the tests use; it
// only gives these tests a group name.
class DynamicModelItems : public model_items_test::ModelItems {};

TEST_F(DynamicModelItems, TagsMakeTheModelClasses) {
  std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(L"dynamic_model"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(static_cast<BSLObject *>(item.get())->IsKindOf(&S3DDynamicModelSerializer::kClassRecord));
  EXPECT_STREQ(item->GetScriptClassName(), L"RuxalTez4.SceneDynamicModel");
  // The tests below address parameters by number. This pins two of those numbers to their keys,
  // since a shifted table would make the later calls set some other parameter.
  EXPECT_STREQ(item->GetParameterKey(19), L"model");
  EXPECT_STREQ(item->GetParameterKey(29), L"border_thickness_b");
  struct Row {
    const wchar_t *tag;
    const BSLClassRecord *record;
  } const rows[] = {{L"pose_track", &S3DDynamicModelSerializer::PoseTrack::kClassRecord},
                    {L"bone_ik", &S3DDynamicModelSerializer::IKBoneTrack::kClassRecord},
                    {L"inertial_poser", &MovenaGL::S3DInertialPoseController::kClassRecord}};
  for (const Row &row : rows) {
    std::unique_ptr<S3DSceneComposer::Controller> controller(manager.CreateController(row.tag));
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(static_cast<BSLObject *>(controller.get())->IsKindOf(row.record));
    // Besides its own class, each of the three must also be a pose interface, although they are
    // created as plain controllers.
    EXPECT_TRUE(
        static_cast<BSLObject *>(controller.get())->IsKindOf(&S3DDynamicModelSerializer::PoseInterface::kClassRecord));
  }
}

TEST_F(DynamicModelItems, AnItemPosesItsOwnCopyOfTheSharedModel) {
  S3DDynamicModelSerializer *item = Make("<dynamic_model id=\"m\"><model value=\"hero\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  S3DModelBuffer &own = item->GetEmbeddedModel();
  EXPECT_EQ(item->GetModel(), &own);
  EXPECT_EQ(item->GetModelData(), &own);
  // The embedded model remembers which shared model it was taken from. The later checks use this
  // link to see which resource is attached.
  EXPECT_EQ(own.sharedSource, hero);
  ASSERT_NE(Bone(item, L"arm"), nullptr);
  // Separate bone objects are what let one item be posed without turning the arm of the shared
  // model. The poses themselves are not copied, as the pose lookup below shows.
  EXPECT_NE(Bone(item, L"arm"), hero->FindBone(L"arm"));
  // The item has several bases, so the cast through the scene item picks the one MGLObject base
  // that the link is compared with.
  EXPECT_EQ(own.ownerLink.GetTarget(), static_cast<MovenaGL::MGLObject *>(static_cast<MovenaGL::S3DScene::Item *>(item)));
  EXPECT_EQ(item->GetPoseAs(L"turn"), hero->poseLibrary.GetPoseAs(L"turn"));
  SSystem::SStringArray poses;
  EXPECT_TRUE(item->ListValueChoices(24, poses));
  EXPECT_EQ(poses.GetLength(), 2u);

  // The same id again changes nothing: the bones keep their state.
  model_items_test::SetTurn(Bone(item, L"arm"), 30);
  // Had the same id been attached anew, the arm would have lost the 30 degrees set just before.
  item->SetStringValue(19, L"hero");
  EXPECT_NEAR(TurnOf(Bone(item, L"arm")), 30, 1e-9);

  // An id that names no resource detaches but stays, and a later re-resolution attaches it.
  item->SetStringValue(19, L"ghost");
  EXPECT_EQ(item->GetModel(), nullptr);
  EXPECT_STREQ(item->GetStringValue(19), L"ghost");
  auto *ghost = new S3DModelBuffer;
  StoreModel(L"ghost", ghost);
  // With 1 as its second argument this call makes the item look its names up again, which is how
  // it finds the model stored after the id was set.
  item->CollectSequenceFlags(0, 1);
  // The item has the same embedded model as before; only its source has changed. While detached,
  // GetModel gives null although the embedded object still exists.
  EXPECT_EQ(item->GetModel(), &own);
  EXPECT_EQ(own.sharedSource, ghost);
  item->SetStringValue(19, L"");
  EXPECT_EQ(item->GetModel(), nullptr);
}

// Kind and mask go together: the mask is 1 shifted by the kind, so collider, kind 3, gives 8 and
// effector, kind 4, gives 16. Without a kind, -1, the mask is 0. Names are matched by case, so
// "Collider" counts as no kind, and so does a null text.
TEST_F(DynamicModelItems, MarkerCollisionNamesOneKindOfMarkers) {
  S3DDynamicModelSerializer *item = Make("<dynamic_model id=\"m\"><model value=\"hero\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  struct Row {
    const wchar_t *text;
    int32_t kind;
    uint32_t mask;
    const wchar_t *readBack;
  } const rows[] = {{L"collider", 3, 8, L"collider"},   {L"position", 0, 1, L"position"},
                    {L"effector", 4, 16, L"effector"},  {L"Collider", -1, 0, L"nothing"},
                    {L"nothing", -1, 0, L"nothing"},    {nullptr, -1, 0, L"nothing"}};
  for (const Row &row : rows) {
    // Each row starts from a text that no row uses, so its result has to come from its own text
    // even when two rows in turn expect "nothing".
    item->SetStringValue(22, L"bone_collider");
    item->SetStringValue(22, row.text);
    // The name is narrowed letter by letter for the failure message, which works because the names
    // are plain ASCII.
    const std::wstring name = row.readBack;
    EXPECT_EQ(item->GetMarkerCollisionKind(), row.kind) << std::string(name.begin(), name.end());
    EXPECT_EQ(item->colliderGroups, row.mask) << std::string(name.begin(), name.end());
    EXPECT_STREQ(item->GetStringValue(22), row.readBack);
  }
  SSystem::SStringArray kinds;
  EXPECT_TRUE(item->ListValueChoices(22, kinds));
  EXPECT_EQ(kinds.GetLength(), 6u);
}

TEST_F(DynamicModelItems, TheChosenKindOfMarkersBecomesTheItemsCollision) {
  auto *hit = new MovenaGL::S3DModelData::MarkerInfo;
  hit->kind = MovenaGL::S3DModelData::MarkerInfo::kindCollider;
  hit->radius = 0.5f;
  hit->y = 2;
  // The marker goes into the shared model before the item is made, so that the item's own copy has
  // it from the start.
  hero->InsertMarker(L"hit", hit);
  S3DDynamicModelSerializer *item =
      Make("<dynamic_model id=\"m\"><model value=\"hero\"/><marker_collision value=\"collider\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  MovenaGL::S3DCollision *collision = item->GetItemCollision();
  ASSERT_NE(collision, nullptr);
  MovenaGL::S3DCollider::Result result;
  // The marker is a sphere of radius 0.5 around y = 2. The tested sphere of 0.1 at y = 2.2 lies
  // 0.2 from that centre, within the 0.6 of both radii; at y = 6 it is 4 away and misses.
  const double inside[3] = {0, 2.2, 0}, outside[3] = {0, 6, 0};
  // The result is reset before each test so that a hit from one cannot carry over into the next.
  result.Reset();
  EXPECT_TRUE(collision->HitTestSphere(inside, result, 0.1f));
  result.Reset();
  EXPECT_FALSE(collision->HitTestSphere(outside, result, 0.1f));
  EXPECT_EQ(item->GetItemFlags() & 0x2u, 0x2u);
  // A collision model that comes and goes leaves the markers in.
  item->SetStringValue(20, L"hero");
  item->SetStringValue(20, L"");
  ASSERT_NE(item->GetItemCollision(), nullptr);
  result.Reset();
  EXPECT_TRUE(item->GetItemCollision()->HitTestSphere(inside, result, 0.1f));
  // Markers of another kind give nothing to collide with; no kind, no collision at all.
  item->SetStringValue(22, L"effector");
  // An empty collision object and a missing one are different answers: a chosen kind without
  // markers still gives an object, which just hits nothing.
  ASSERT_NE(item->GetItemCollision(), nullptr);
  result.Reset();
  EXPECT_FALSE(item->GetItemCollision()->HitTestSphere(inside, result, 0.1f));
  item->SetStringValue(22, L"nothing");
  EXPECT_EQ(item->GetItemCollision(), nullptr);
}

TEST_F(DynamicModelItems, FileValuesReachTheItem) {
  S3DDynamicModelSerializer *item = Make(
      "<dynamic_model id=\"m\"><model value=\"hero\"/><border_color value=\"300 -4 127.5\"/>"
      "<collider_flag value=\"5\"/><border_settings value=\"true\"/><border_thickness_a value=\"1.5\"/>"
      "<dynamic_collision value=\"true\"/><pose value=\"turn,0.500\"/><free_toon value=\"true\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  // Each channel is limited to 0 to 255 and rounded: 300 becomes 255, -4 becomes 0 and 127.5
  // becomes 128, or 0x80. Packed with red highest, that is 0xFF0080.
  EXPECT_EQ(item->borderColor_, 0xFF0080u);
  // Reading the colour back gives the limited and rounded channels, not the numbers written in the
  // file.
  const auto colour = item->GetVectorValue(27);
  EXPECT_EQ(colour.v[0], 255);
  EXPECT_EQ(colour.v[1], 0);
  EXPECT_EQ(colour.v[2], 128);
  EXPECT_EQ(item->collisionClass_, 5);
  EXPECT_TRUE(item->borderOverride_);
  EXPECT_FLOAT_EQ(item->borderCoefficients_[0], 1.5f);
  EXPECT_TRUE(item->IsDynamicCollision());
  // The pose text is resolved against the library of the shared model, so the item holds the very
  // pose object hero has.
  EXPECT_EQ(item->GetPose().poseA, hero->poseLibrary.GetPoseAs(L"turn"));
  EXPECT_DOUBLE_EQ(item->GetPose().timeA, 0.5);
  EXPECT_FALSE(item->IsParameterActive(9));
  EXPECT_FALSE(item->IsParameterActive(10));
  EXPECT_STREQ(item->GetParameterCategoryName(2), L"輪郭描画設定");
}

TEST_F(DynamicModelItems, PoseTextsFollowTheValue) {
  S3DDynamicModelSerializer *item = Make("<dynamic_model id=\"m\"><model value=\"hero\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  MovenaGL::S3DModelPose *turn = item->GetPoseAs(L"turn");
  MovenaGL::S3DModelPose *rest = item->GetPoseAs(L"rest");
  struct Row {
    // The fields are in the order pose A, pose B, time A, time B, weight, which differs from the
    // text, where each time follows its pose. So {turn, rest, 0.25, 1.5, 0.75} is written as
    // "turn,0.250,rest,1.500,0.750". With no second pose and a time of zero, the name stands
    // alone.
    S3DSceneComposer::PoseValue value;
    const wchar_t *text;
  } const rows[] = {
      {{turn, nullptr, 0, 0, 0}, L"turn"},
      {{turn, nullptr, 0.5, 0, 0}, L"turn,0.500"},
      {{turn, rest, 0.25, 1.5, 0.75}, L"turn,0.250,rest,1.500,0.750"},
      {{nullptr, nullptr, 0, 0, 0}, L""},
  };
  for (const Row &row : rows) {
    item->SetPoseValue(24, row.value);
    EXPECT_STREQ(item->GetStringValue(24), row.text);
    // The text is then read back in. The times and weights in the table are exact to three
    // decimals, so the trip through text loses nothing.
    item->SetStringValue(24, row.text);
    const S3DSceneComposer::PoseValue parsed = item->GetPoseValue(24);
    EXPECT_EQ(parsed.poseA, row.value.poseA);
    EXPECT_EQ(parsed.poseB, row.value.poseB);
    EXPECT_DOUBLE_EQ(parsed.timeA, row.value.timeA);
    EXPECT_DOUBLE_EQ(parsed.weight, row.value.weight);
  }
  // Parameter 19 is the model, not a pose; asking it for a pose value gives an empty one.
  EXPECT_EQ(item->GetPoseValue(19).poseA, nullptr);

  // A pose named before its library holds it is found at the next re-resolution.
  item->SetStringValue(24, L"later,0.5");
  EXPECT_EQ(item->GetPoseValue(24).poseA, nullptr);
  hero->poseLibrary.AddPoseAs(L"later", model_items_test::TurnPose({{L"arm", 45}}));
  item->CollectSequenceFlags(0, 1);
  EXPECT_EQ(item->GetPoseValue(24).poseA, hero->poseLibrary.GetPoseAs(L"later"));
  EXPECT_DOUBLE_EQ(item->GetPoseValue(24).timeA, 0.5);
}

// The pose value's bytes go in and out whole (a script copies them between parameters), but
// they are addresses: only live poses are taken, anything else leaves the value as it was and
// is never written to or read.
TEST_F(DynamicModelItems, PoseBytesTakeOnlyLivePoses) {
  S3DDynamicModelSerializer *item =
      Make("<dynamic_model id=\"m\"><model value=\"hero\"/><pose value=\"turn\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  MovenaGL::S3DModelPose *turn = item->GetPoseAs(L"turn");
  MovenaGL::S3DModelPose *rest = item->GetPoseAs(L"rest");
  S3DSceneComposer::PoseValue value;
  // The return value is the number of bytes handled: the full size means the value was taken, and
  // 0, as in the loop below, that it was refused.
  ASSERT_EQ(item->GetValue(&value, sizeof value, 24), sizeof value);
  EXPECT_EQ(value.poseA, turn);
  value.poseB = rest;
  value.weight = 0.5;
  // A changed value with two live poses is accepted here, so the refusals that follow are due to
  // the addresses and not to the bytes having been edited.
  ASSERT_EQ(item->SetValue(24, &value, sizeof value), sizeof value);
  EXPECT_EQ(item->GetPose().poseB, rest);

  // The block has the size of a pose and is filled with zeros, so the check at the end of the test
  // can tell whether anything was written through the forged pointer.
  alignas(16) unsigned char notAPose[sizeof(MovenaGL::S3DModelPose)] = {};
  auto *ended = new MovenaGL::S3DModelPose;
  delete ended;  // only its address is used below
  struct Row {
    const char *what;
    void *address;
    bool asPoseB;
  } const rows[] = {
      {"memory that is no pose, as pose A", notAPose, false},
      {"memory that is no pose, as pose B", notAPose, true},
      {"a pose that has ended", ended, false},
  };
  for (const Row &row : rows) {
    // Only one of the two addresses is forged and the other stays live, so one wrong pose has to
    // be enough to refuse the whole value.
    S3DSceneComposer::PoseValue forged = value;
    (row.asPoseB ? forged.poseB : forged.poseA) = static_cast<MovenaGL::S3DModelPose *>(row.address);
    // The time differs from the held 0 to expose a partial update: if the item dropped the pose
    // but took the rest, 9 would be read back.
    forged.timeA = 9;
    ASSERT_EQ(item->SetValue(24, &forged, sizeof forged), 0u) << row.what;
    const S3DSceneComposer::PoseValue kept = item->GetPose();
    EXPECT_EQ(kept.poseA, turn) << row.what;
    EXPECT_EQ(kept.poseB, rest) << row.what;
    EXPECT_EQ(kept.timeA, 0) << row.what;
  }
  for (unsigned char byte : notAPose) ASSERT_EQ(byte, 0);
}

// The typed setters of the item and of its pose-holding tracks take only live poses as the
// bytes do: a value naming anything else leaves the one they hold as it was.
TEST_F(DynamicModelItems, TypedPoseSettersTakeOnlyLivePoses) {
  S3DDynamicModelSerializer *item =
      Make("<dynamic_model id=\"m\"><model value=\"hero\"/><pose value=\"turn\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  MovenaGL::S3DModelPose *turn = item->GetPoseAs(L"turn");
  ASSERT_NE(turn, nullptr);
  // The two tracks are made without being added to an item, so their check of a pose cannot lean
  // on a model or its library.
  std::unique_ptr<S3DSceneComposer::Controller> poseTrack(manager.CreateController(L"pose_track"));
  std::unique_ptr<S3DSceneComposer::Controller> ikTrack(manager.CreateController(L"bone_ik"));
  ASSERT_NE(poseTrack, nullptr);
  ASSERT_NE(ikTrack, nullptr);
  // The item and the tracks are all reached through the common parameter interface; only the index
  // of the pose differs.
  struct Holder {
    const char *what;
    S3DSceneComposer::Parameter *parameter;
    int64_t index;
  } const holders[] = {
      {"item", item, 24},
      {"pose track", poseTrack.get(), S3DDynamicModelSerializer::PoseTrack::indexPose},
      {"IK track", ikTrack.get(), S3DDynamicModelSerializer::IKBoneTrack::indexReferencePose},
  };
  alignas(16) unsigned char notAPose[sizeof(MovenaGL::S3DModelPose)] = {};
  auto *ended = new MovenaGL::S3DModelPose;
  delete ended;  // only its address is used below
  for (const Holder &holder : holders) {
    SCOPED_TRACE(holder.what);
    // Each holder first gets a known live pose. The check after it matters: a holder that took
    // nothing at all would otherwise seem to refuse the forged values correctly.
    holder.parameter->SetPoseValue(holder.index, S3DSceneComposer::PoseValue{turn, nullptr, 0, 0, 0});
    ASSERT_EQ(holder.parameter->GetPoseValue(holder.index).poseA, turn);
    // Two addresses in two places make four forged values for each holder. The typed setter
    // reports nothing, so refusal is seen only by reading the value back, with the time 7 exposing
    // a partial update.
    for (void *address : {static_cast<void *>(notAPose), static_cast<void *>(ended)}) {
      for (bool asPoseB : {false, true}) {
        S3DSceneComposer::PoseValue forged{turn, nullptr, 7, 0, 0};
        (asPoseB ? forged.poseB : forged.poseA) = static_cast<MovenaGL::S3DModelPose *>(address);
        holder.parameter->SetPoseValue(holder.index, forged);
        const S3DSceneComposer::PoseValue kept = holder.parameter->GetPoseValue(holder.index);
        EXPECT_EQ(kept.poseA, turn);
        EXPECT_EQ(kept.poseB, nullptr);
        EXPECT_EQ(kept.timeA, 0);
      }
    }
  }
  for (unsigned char byte : notAPose) ASSERT_EQ(byte, 0);
}

TEST_F(DynamicModelItems, PosesReachTheBonesAsItemPoseThenControllersThenAnimatorsByPriority) {
  S3DDynamicModelSerializer *item =
      Make("<dynamic_model id=\"m\"><model value=\"hero\"/><pose value=\"turn\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  std::vector<std::string> log;
  auto *first = new RecordingPoseController(&log, "first");
  auto *skipped = new RecordingPoseController(&log, "disabled");
  auto *second = new RecordingPoseController(&log, "second");
  // The flag is set before the controller is added, and the controller must then be missing from
  // the log.
  skipped->SetFlags(S3DSceneComposer::Controller::flagDisabled);
  item->AddController(first);
  item->AddController(skipped);
  item->AddController(second);
  item->CommitControllerChanges();
  auto *a = new RecordingAnimator(&log, "A", 1);
  auto *c = new RecordingAnimator(&log, "C", 1);
  auto *b = new RecordingAnimator(&log, "B", 0);
  // A and C share priority 1 and B has 0. The list is given out of order, with B last, so that
  // both the sorting and the handling of a tie can be seen.
  item->animators = {a, c, b};

  item->PrepareInScene(nullptr);
  // Both controllers see the arm at 90, so the item's own turn pose is already on the bones when
  // they run. Animators follow from low to high priority, and of two equal ones the one listed
  // later goes first: C before A.
  EXPECT_EQ(log, (std::vector<std::string>{"first 90", "second 90", "B", "C", "A"}));
  // The item's list itself is reordered, not a sorted copy of it.
  EXPECT_EQ(item->animators, (std::vector<S3DDynamicModelItem::PoseAnimator *>{b, c, a}));

  // A pose controller hears of the model when it joins, then of every change, a detach too.
  item->SetStringValue(19, L"");
  item->SetStringValue(19, L"hero");
  S3DModelBuffer *own = &item->GetEmbeddedModel();
  // The three entries are the join, the detach by the empty id and the new attachment. Both
  // attachments give the same pointer, since the item keeps one embedded model.
  EXPECT_EQ(first->attached, (std::vector<S3DModelBuffer *>{own, nullptr, own}));
}

TEST_F(DynamicModelItems, TheItemPoseBlendsItsSecondPoseOverTheFirstByItsWeight) {
  S3DDynamicModelSerializer *item =
      Make("<dynamic_model id=\"m\"><model value=\"hero\"/><pose value=\"turn,0,rest,0,0.25\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  EXPECT_DOUBLE_EQ(item->GetPose().weight, 0.25);
  item->PrepareInScene(nullptr);
  // The second pose gets weight 0.25 and the first the remaining 0.75. Turn has the arm at 90 and
  // rest at 0, so 0.75 × 90 + 0.25 × 0 = 67.5.
  EXPECT_NEAR(TurnOf(Bone(item, L"arm")), 67.5, 1e-6);
  // Posing alone leaves the matrices marked as out of date. Code that reads them must have them
  // updated first, as the dynamic collision does in the next test.
  EXPECT_NE(item->GetEmbeddedModel().boneMatricesDirty, 0);
}

TEST_F(DynamicModelItems, ADynamicCollisionModelFollowsTheBonesOnlyWhenTheyChanged) {
  auto *shape = new S3DModelBuffer;
  auto *arm = new MovenaGL::S3DModelBoneSpace;
  shape->skeletonRoot.AddChildSpace(arm);
  arm->AttachModelBuffer(shape);
  // The collision skeleton has its own arm bone under the same name as hero's, which gives the two
  // skeletons a bone in common.
  shape->RegisterBoneName(L"arm", arm);
  StoreModel(L"shape", shape);
  struct Row {
    const char *dynamic;
    double turn;
  } const rows[] = {{"true", 90}, {"false", 0}};
  for (const Row &row : rows) {
    // Both rows use the same stored shape, so its arm is turned back first; otherwise the 90 of
    // the first row would still be there when the second expects 0.
    model_items_test::SetTurn(arm, 0);
    S3DDynamicModelSerializer *item = Make(std::string("<dynamic_model id=\"m\"><model value=\"hero\"/>"
                                                       "<collision value=\"shape\"/><pose value=\"turn\"/>"
                                                       "<dynamic_collision value=\"") +
                                           row.dynamic + "\"/></dynamic_model>");
    ASSERT_NE(item, nullptr);
    // The item uses the stored collision model itself and not a copy, which is why the turn can be
    // read from the arm made above.
    EXPECT_EQ(item->GetCollisionModel(), static_cast<MovenaGL::S3DVertexBufferInterface *>(shape));
    item->PrepareInScene(nullptr);
    EXPECT_NEAR(TurnOf(arm), row.turn, 1e-9) << row.dynamic;
    if (row.turn != 0) { EXPECT_EQ(item->GetEmbeddedModel().boneMatricesDirty, 0); }  // brought up to date
  }
}

TEST_F(DynamicModelItems, AVariantDrawnItemNeverRendersItself) {
  S3DDynamicModelSerializer *item =
      Make("<dynamic_model id=\"t\"><model value=\"hero\"/></dynamic_model>"
           "<dynamic_model id=\"m\"><model value=\"hero\"/><vdraw_target value=\"t\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetVariantDrawTarget(), Find<BSLObject>(*composition, L"t"));
  EXPECT_EQ(item->GetExtraPhaseMask() & 0x4u, 0x4u);
  // Parameter 6 shows or hides the item. Even when shown, flag 1 stays clear as long as a target
  // is set, because the target does the drawing.
  item->SetBooleanValue(6, true);
  EXPECT_TRUE(item->GetBooleanValue(6));
  EXPECT_EQ(item->GetItemFlags() & 1u, 0u);
  // With 2 as the second argument, bit 2 of the answer reports a target that is named but not
  // found; here it is found, so the bit is clear.
  EXPECT_EQ(item->CollectSequenceFlags(0, 2) & 2u, 0u);

  item->SetStringValue(25, L"gone");
  EXPECT_EQ(item->GetVariantDrawTarget(), nullptr);
  EXPECT_EQ(item->CollectSequenceFlags(0, 2) & 2u, 2u);  // unresolved
  item->SetStringValue(25, L"");
  EXPECT_EQ(item->GetExtraPhaseMask() & 0x4u, 0u);
  // Without a target the item draws itself again. The visibility set earlier was kept all along,
  // so the flag returns without being set anew.
  EXPECT_EQ(item->GetItemFlags() & 1u, 1u);
  item->SetBooleanValue(6, false);
  EXPECT_EQ(item->GetItemFlags() & 1u, 0u);
}

TEST_F(DynamicModelItems, AVariantIsHandedToItsTargetInItsTargetsFrame) {
  S3DDynamicModelSerializer *item =
      Make("<dynamic_model id=\"t\"><model value=\"hero\"/><position value=\"10 0 0\"/></dynamic_model>"
           "<dynamic_model id=\"m\"><model value=\"hero\"/><position value=\"1 2 3\"/>"
           "<transparency value=\"0.5\"/><color_mul value=\"255 0 0\"/><vdraw_target value=\"t\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  auto *target = Find<S3DDynamicModelSerializer>(*composition, L"t");
  ASSERT_NE(target, nullptr);
  MovenaGL::S3DVertexBufferInterface *buffer = target->GetModel();
  ASSERT_NE(buffer, nullptr);
  item->OnRenderPhase(nullptr, 1);  // only the prerender phase hands it over
  // The entries are counted on the target's model, since that is where the variant is put for
  // drawing.
  EXPECT_EQ(buffer->GetInstancingCount(), 0u);
  item->OnRenderPhase(nullptr, 2);
  ASSERT_EQ(buffer->GetInstancingCount(), 1u);
  MovenaGL::S3DVertexVariantBuffer *variant = nullptr;
  float matrix[16];
  MovenaGL::Color3D colour{};
  ASSERT_EQ(buffer->GetInstancingEntries(&variant, matrix, &colour, 0, 1), 1u);
  // What is handed over is the item's own embedded model with its own bones, not the shared hero
  // model.
  EXPECT_EQ(variant, static_cast<MovenaGL::S3DVertexVariantBuffer *>(&item->GetEmbeddedModel()));
  // The matrix has its translation in elements 3, 7 and 11 and is relative to the target: (1, 2,
  // 3) minus (10, 0, 0) gives (-9, 2, 3).
  EXPECT_FLOAT_EQ(matrix[3], -9);
  EXPECT_FLOAT_EQ(matrix[7], 2);
  EXPECT_FLOAT_EQ(matrix[11], 3);
  EXPECT_FLOAT_EQ(matrix[0], 1);
  EXPECT_FLOAT_EQ(matrix[15], 1);
  // A transparency of 0.5 is 127.5 of 255, rounded to 128, which leaves an alpha of 127, or 0x7F,
  // above the red 0xFF0000.
  EXPECT_EQ(colour.rgbMul, 0x7FFF0000u);  // alpha 255 − 128
  item->SetBooleanValue(6, false);
  item->OnRenderPhase(nullptr, 2);
  // The count stays at 1 because the entry from the first call is still in the buffer; a second
  // one would have made it 2.
  EXPECT_EQ(buffer->GetInstancingCount(), 1u);  // a hidden item hands nothing
}

TEST_F(DynamicModelItems, AnItemThatGoesTellsNoListenerOfItsAnimators) {
  S3DDynamicModelSerializer *item = Make("<dynamic_model id=\"m\"><model value=\"hero\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  // The test owns the listener and deletes it last, so that it outlives the item and could still
  // record a call made while the item goes.
  auto *listener = new EndingListener;
  item->eventListener = listener;
  item->animators = {new S3DDynamicModelItem::PoseAnimator, new S3DDynamicModelItem::PoseAnimator};
  item->DetachModel();  // a detach while it lives is told
  // Detaching the model ends both animators, each reported once with reason 3.
  EXPECT_EQ(listener->ended, (std::vector<int32_t>{3, 3}));
  item->animators = {new S3DDynamicModelItem::PoseAnimator};
  // Resetting the composition destroys the item, so from here on only the listener may be used.
  composition.reset();
  EXPECT_EQ(listener->ended, (std::vector<int32_t>{3, 3}));  // the going item tells nothing
  delete listener;
}

TEST_F(DynamicModelItems, AResetRestartsThePhysicsClock) {
  S3DDynamicModelSerializer *item = Make("<dynamic_model id=\"m\"><model value=\"hero\"/></dynamic_model>");
  ASSERT_NE(item, nullptr);
  // Both fields get values other than zero, so the zeros expected later can only come from the
  // reset.
  item->accumulatedTime = 40;
  item->warmUpSteps = 9;
  item->ProgressFrame(0, 0);
  EXPECT_EQ(item->accumulatedTime, 40u);
  // The first argument decides: 0 left the clock at 40, while 3 clears the time and the step count
  // and marks the warm-up as pending again.
  item->ProgressFrame(3, 0);
  EXPECT_EQ(item->accumulatedTime, 0u);
  EXPECT_EQ(item->warmUpPending, 1);
  EXPECT_EQ(item->warmUpSteps, 0);
  EXPECT_DOUBLE_EQ(item->warmUpStepLength, 0.016667);
}

}  // namespace
