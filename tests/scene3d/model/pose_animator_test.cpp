/*
 * Checks how animators move through time, blend poses onto a model's bones and survive being
 * written and read. Advance takes elapsed milliseconds while the time fields count seconds; it
 * moves the playback time and the fade, and tells by its result whether the animator is finished.
 * Apply then puts the pose onto the bones, first that of the animator being faded out and then its
 * own. Followers hang on next as a chain, which Write, Read and Duplicate all carry along.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/model/animator/s3d_dynamic_model_item.h"
#include "scene3d/model/animator/s3d_model_pose_animator.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "tests/scene3d/model/byte_file.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DDynamicModelItem;
using MovenaGL::S3DModelPose;
using MovenaGL::S3DModelPoseAnimator;
using PoseAnimator = MovenaGL::S3DDynamicModelItem::PoseAnimator;

// Logs events as text with the priority of the animator, so that one comparison checks their kind,
// number and order.
class RecordingListener : public S3DDynamicModelItem::EventListener {
 public:
  void OnPoseUpdated(S3DDynamicModelItem *) override { events.push_back("pose"); }
  void OnAnimatorStarted(S3DDynamicModelItem *, PoseAnimator *animator) override {
    events.push_back("started " + std::to_string(animator->priority));
  }
  void OnAnimatorEnded(S3DDynamicModelItem *, PoseAnimator *animator, int32_t reason) override {
    events.push_back("ended " + std::to_string(animator->priority) + " " + std::to_string(reason));
  }
  std::vector<std::string> events;
};

class PoseAnimatorTest : public model_test::ModelTest {
 protected:
  static PoseAnimator *WithPriority(int32_t priority) {
    auto *animator = new PoseAnimator;
    animator->priority = priority;
    return animator;
  }
  static std::vector<int32_t> Priorities(const S3DDynamicModelItem &item) {
    std::vector<int32_t> out;
    for (const PoseAnimator *a : item.animators) out.push_back(a->priority);
    return out;
  }
  static std::vector<uint8_t> Written(const S3DModelPoseAnimator &animator) {
    std::vector<uint8_t> bytes;
    model_test::ByteFile file(bytes);
    EXPECT_EQ(animator.Write(&file), 0);
    return bytes;
  }
  // The bytes are taken by value: the memory file needs a writable buffer, and each caller's
  // record stays unchanged for later use.
  static int32_t ReadFrom(S3DModelPoseAnimator &animator, std::vector<uint8_t> bytes,
                          MovenaGL::S3DModelPoseLibrary *library = nullptr) {
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    return animator.Read(library, &file);
  }
};

TEST_F(PoseAnimatorTest, APlayedAnimatorFinishesPastItsEndAndHandsOverToItsFollower) {
  S3DDynamicModelItem item;
  RecordingListener listener;
  item.eventListener = &listener;
  // Two entries share the follower's priority 5, so the test can tell whether it goes in before or
  // after its equals.
  item.animators = {WithPriority(1), WithPriority(5), WithPriority(5), WithPriority(9)};
  S3DModelPoseAnimator animator;
  animator.playing = 1;
  animator.endTime = 1.0;
  auto *follower = new S3DModelPoseAnimator;
  follower->priority = 5;
  animator.next = follower;

  EXPECT_FALSE(animator.Advance(&item, 1000));  // exactly the end: still playing
  EXPECT_EQ(animator.time, 1.0);
  EXPECT_TRUE(animator.playing);
  // One more millisecond makes 1.001 s, past the end of 1.0. The time is set back to the end,
  // playing goes off and the follower moves into the item's list. Because next is cleared, the
  // finished animator no longer refers to a follower that the item now holds.
  EXPECT_TRUE(animator.Advance(&item, 1));
  EXPECT_EQ(animator.time, 1.0);
  EXPECT_FALSE(animator.playing);
  EXPECT_EQ(animator.next, nullptr);
  EXPECT_EQ(Priorities(item), (std::vector<int32_t>{1, 5, 5, 5, 9}));
  EXPECT_EQ(item.animators[1], follower);  // before the first of a priority not lower
  EXPECT_EQ(listener.events, (std::vector<std::string>{"started 5"}));
}

TEST_F(PoseAnimatorTest, TimeLoopsStopsAndFades) {
  struct Row {
    const char *name;
    bool playing, loop;
    uint32_t flags;
    double speed;
    uint32_t elapsed;
    bool finished;
    double time;
  };
  // Starting at 0.5 s with loop 0.25 .. 1 and end 2.
  const Row rows[] = {
      {"a loop jumps to its start without the overshoot", true, true, 0, 1, 700, false, 0.25},
      {"before the loop end it moves on", true, true, 0, 1, 400, false, 0.9},
      {"speed scales the time", true, false, 0, 2, 500, false, 1.5},
      {"speed 0 stands still", true, false, 0, 0, 5000, false, 0.5},
      {"a stopped animator without flags stays", false, false, 0, 1, 100, false, 0.5},
      {"a stopped releasable one is finished", false, false, 1, 1, 100, true, 0.5},
      {"so is one with flag bit 1", false, false, 2, 1, 100, true, 0.5},
  };
  for (const Row &row : rows) {
    S3DModelPoseAnimator animator;
    animator.playing = row.playing;
    animator.loop = row.loop;
    animator.flags = row.flags;
    animator.speed = row.speed;
    animator.time = 0.5;
    animator.endTime = 2;
    animator.loopStart = 0.25;
    animator.loopEnd = 1;
    // In the first row 0.5 + 0.7 = 1.2 passes the loop end 1, and the time becomes 0.25, not 0.45.
    // In the third 0.5 + 0.5 x 2 = 1.5 passes it too, but looping is off and the end is 2, so it
    // just runs on. The item may be null here because no follower has to be started.
    EXPECT_EQ(animator.Advance(nullptr, row.elapsed), row.finished) << row.name;
    EXPECT_DOUBLE_EQ(animator.time, row.time) << row.name;
  }

  // The fade runs whatever the speed, and a releasable stopped animator waits for it.
  S3DModelPoseAnimator fading;
  fading.flags = 1;
  fading.fadingOut = new PoseAnimator;
  fading.fadeDuration = 0.5;
  EXPECT_FALSE(fading.Advance(nullptr, 300));
  EXPECT_DOUBLE_EQ(fading.fadeTime, 0.3);
  EXPECT_NE(fading.fadingOut, nullptr);
  // The second step would make 0.6 s, so fadeTime is held at the duration 0.5 and fadingOut is
  // cleared. Only then does flag 1 let the stopped animator count as finished.
  EXPECT_TRUE(fading.Advance(nullptr, 300));
  EXPECT_EQ(fading.fadingOut, nullptr);
  EXPECT_EQ(fading.fadeTime, 0.5);

  // Finish jumps to the end; Stop only stops.
  S3DModelPoseAnimator finishing;
  finishing.playing = 1;
  finishing.endTime = 3;
  finishing.Finish();
  EXPECT_EQ(finishing.time, 3);
  EXPECT_FALSE(finishing.playing);
}

TEST_F(PoseAnimatorTest, TheFadeCurveScalesTheWeightPutOntoTheModel) {
  struct Row {
    const char *name;
    std::vector<double> curve;
    double fadeTime;
    double factor;
  };
  const std::vector<Row> rows = {
      {"one segment 0 0 1 1 at the middle", {0, 0, 1, 1}, 0.5, 0.5},
      {"one segment at a quarter", {0, 0, 1, 1}, 0.25, 0.15625},
      {"the second of two segments", {0, 0, 0, 0, 1, 1, 1}, 0.75, 0.875},
      {"the first of two at its end", {0, 0, 0, 0, 1, 1, 1}, 0.5, 0},
      {"too short a curve fades linearly", {}, 0.25, 0.25},
  };
  // The curve holds cubic Bezier values, four for the first segment and three more for each
  // further one, which shares the previous end point. At 0.25 the curve 0 0 1 1 gives 3 x 0.0625 x
  // 0.75 + 0.015625 = 0.15625. With two segments 0.75 is the middle of the second, 0 1 1 1, which
  // gives 1 - 0.125 = 0.875.
  for (const Row &row : rows) {
    S3DModelPoseAnimator animator;
    animator.fadeDuration = 1;
    animator.fadeTime = row.fadeTime;
    animator.fadeCurve = row.curve;
    EXPECT_DOUBLE_EQ(animator.FadeFactor(), row.factor) << row.name;
  }

  // On a model: the fading-out animator first, then this one at weight 0.5 x 0.5.
  S3DModelPose pose;
  S3DModelPose::AnimationEntry joint;
  joint.offset[0] = 8;
  pose.AddAnimationEntry(L"arm", joint);
  S3DModelPose other;
  S3DModelPose::AnimationEntry away;
  away.offset[0] = 4;
  other.AddAnimationEntry(L"arm", away);
  MovenaGL::S3DModelBuffer model;
  auto *bone = new MovenaGL::S3DModelBoneSpace;
  model.skeletonRoot.AddChildSpace(bone);
  bone->AttachModelBuffer(&model);
  // Both poses name their entry "arm", and this registration is what ties that name to the bone.
  model.RegisterBoneName(L"arm", bone);

  S3DModelPoseAnimator animator;
  animator.pose = &pose;
  animator.weight = 0.5;
  animator.fadeDuration = 1;
  animator.fadeTime = 0.5;
  animator.fadeCurve = {0, 0, 1, 1};
  auto *old = new S3DModelPoseAnimator;
  old->pose = &other;
  animator.fadingOut = old;
  animator.Apply(&model);
  // The old animator has the default weight 1 and sets the offset to 4. The new one then moves it
  // a quarter of the way to 8, which gives 5.
  EXPECT_DOUBLE_EQ(bone->boneOffset[0], 4 + (8 - 4) * 0.25);

  // Once the animator it replaced is gone the curve no longer scales the weight, wherever the
  // curve ends.
  delete animator.fadingOut;
  animator.fadingOut = nullptr;
  animator.fadeTime = 1;
  animator.fadeCurve = {0, 0, 0.5, 0.5};
  // Back to 0, since Apply blends from the present offset: starting from 5 the result would be 6.5
  // and not 4.
  bone->boneOffset[0] = 0;
  animator.Apply(&model);
  // If the curve end of 0.5 still counted, the offset would be 2.
  EXPECT_DOUBLE_EQ(bone->boneOffset[0], 8 * 0.5);

  S3DModelPoseAnimator unposed;  // no pose: nothing
  bone->boneOffset[0] = 1;
  unposed.fadingOut = new S3DModelPoseAnimator;
  unposed.Apply(&model);
  EXPECT_EQ(bone->boneOffset[0], 1);
}

TEST_F(PoseAnimatorTest, RecordsKeepAChainOfFollowersButNotTheFade) {
  S3DModelPoseAnimator animator;
  animator.priority = -2;
  animator.flags = 3;
  animator.weight = 0.5;
  animator.poseId.AssignWide(L"ab");
  animator.playing = 1;
  animator.loop = 1;
  animator.speed = 2;
  animator.time = 0.25;
  animator.endTime = 4;
  animator.loopStart = 1;
  animator.loopEnd = 3;
  animator.fadeDuration = 1;
  animator.fadeCurve = {0, 0, 1, 1};
  animator.fadingOut = new PoseAnimator;

  // Little-endian fields in order; the id as UTF-16 units.
  std::vector<uint8_t> golden = {0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F,
                                 2,    0,    0,    0,    'a', 0, 'b', 0, 3, 0, 0, 0, 0, 0, 0, 0,
                                 0,    0,    0,    0x40, 0,   0, 0,   0, 0, 0, 0xD0, 0x3F, 0, 0, 0, 0,
                                 0,    0,    0x10, 0x40, 0,   0, 0,   0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0,
                                 0,    0,    0x08, 0x40, 0,   0, 0,   0};
  // None of the fade values set above appears in the bytes. Priority, flags and weight fill the
  // first 16, then come the id length in units and the id, one word for playing and loop together,
  // five doubles, and a last word that is 0 without a follower. The damaged records below are
  // built on these offsets.
  EXPECT_EQ(Written(animator), golden);

  auto *second = new S3DModelPoseAnimator;
  second->priority = 7;
  second->poseId.AssignWide(L"walk");
  auto *third = new S3DModelPoseAnimator;
  third->priority = 8;
  third->loopEnd = 9;
  second->next = third;
  animator.next = second;

  MovenaGL::S3DModelPoseLibrary library;
  auto *walk = new S3DModelPose;
  library.AddPoseAs(L"walk", walk);
  S3DModelPoseAnimator read;
  ASSERT_EQ(ReadFrom(read, Written(animator), &library), 0);
  // Writing the copy again compares the whole chain at once, including the third animator.
  EXPECT_EQ(Written(read), Written(animator));
  EXPECT_EQ(read.poseId.Compare(L"ab"), 0);
  EXPECT_EQ(read.pose, nullptr);  // not in the library
  EXPECT_EQ(read.fadingOut, nullptr);
  EXPECT_EQ(read.fadeDuration, 0);
  EXPECT_TRUE(read.fadeCurve.empty());
  auto *readSecond = static_cast<S3DModelPoseAnimator *>(read.next);
  ASSERT_NE(readSecond, nullptr);
  // Each animator in the chain looks up its own id: "walk" is found although "ab" at the head was
  // not.
  EXPECT_EQ(readSecond->pose, walk);
  ASSERT_NE(readSecond->next, nullptr);
  EXPECT_EQ(static_cast<S3DModelPoseAnimator *>(readSecond->next)->loopEnd, 9);

  // A duplicate copies the chain and the fade state, not the curve.
  std::unique_ptr<PoseAnimator> copy(animator.Duplicate());
  auto *duplicate = static_cast<S3DModelPoseAnimator *>(copy.get());
  EXPECT_EQ(Written(*duplicate), Written(animator));
  EXPECT_NE(duplicate->fadingOut, nullptr);
  EXPECT_EQ(duplicate->fadeDuration, 1);
  EXPECT_TRUE(duplicate->fadeCurve.empty());
  // The followers are copied too and not shared, so each chain has its own objects.
  EXPECT_NE(duplicate->next, animator.next);
}

TEST_F(PoseAnimatorTest, DamagedRecordsAreRefused) {
  S3DModelPoseAnimator one;
  one.poseId.AssignWide(L"x");
  const std::vector<uint8_t> record = Written(one);
  // The count includes the head, so chainOf(257) has 256 followers.
  auto chainOf = [&](uint32_t count) {
    S3DModelPoseAnimator head;
    S3DModelPoseAnimator *last = &head;
    for (uint32_t i = 1; i < count; ++i) {
      auto *follower = new S3DModelPoseAnimator;
      last->next = follower;
      last = follower;
    }
    return Written(head);
  };
  std::vector<uint8_t> longId = record;
  longId[16] = 0x00;  // 10^9 units
  longId[17] = 0xCA;
  longId[18] = 0x9A;
  longId[19] = 0x3B;
  std::vector<uint8_t> idPastTheEnd = record;
  // 40 units need 80 bytes, but only 50 follow the length: one unit of 2, two words and five
  // doubles.
  idPastTheEnd[16] = 40;
  // 70,000 units, all present: past the cap although the stream holds them.
  std::vector<uint8_t> capped(record.begin(), record.begin() + 16);
  // The length 0x00011170 is 70,000, matched by 140,000 bytes of id. The tail resumes at offset
  // 22, behind the 16 leading bytes, the 4 of the length and the 2 of the old id "x".
  capped.insert(capped.end(), {0x70, 0x11, 0x01, 0x00});
  capped.insert(capped.end(), 140000, 'a');
  capped.insert(capped.end(), record.begin() + 22, record.end());
  std::vector<uint8_t> nextMissing = record;
  // The low byte of the last word: it now announces a follower, but the stream ends right there.
  nextMissing[nextMissing.size() - 4] = 1;
  struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
    int32_t result;
  };
  // A chain of 257 is accepted and one of 300 refused, so the limit on the chain length lies
  // between them.
  const std::vector<Row> rows = {
      {"a whole record", record, 0},
      {"a chain of 257", chainOf(257), 0},
      {"a record cut short", std::vector<uint8_t>(record.begin(), record.end() - 1), 1},
      {"an id of 10^9 units", longId, 1},
      {"an id longer than the bytes left", idPastTheEnd, 1},
      {"an id of 70,000 units", capped, 1},
      {"a follower announced but missing", nextMissing, 1},
      {"a chain of 300", chainOf(300), 1},
      {"nothing", {}, 1},
  };
  for (const Row &row : rows) {
    S3DModelPoseAnimator animator;
    EXPECT_EQ(ReadFrom(animator, row.bytes), row.result) << row.name;
  }
}

TEST_F(PoseAnimatorTest, AnimatorClassesAreMadeByName) {
  for (const wchar_t *name : {L"MovenaGL::S3DDynamicModelItem::PoseAnimator", L"MovenaGL::S3DModelPoseAnimator"}) {
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(name);
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<BSLObject> made(factory());
    // The cast to the base class record has to succeed for both names, so the derived animator
    // must also answer to its base.
    auto *animator = static_cast<PoseAnimator *>(made->DynamicCast(&PoseAnimator::kClassRecord));
    ASSERT_NE(animator, nullptr);
    // The default weight of 1 matters to the blending test, where the old animator relies on it to
    // set its offset in full.
    EXPECT_EQ(animator->weight, 1.0);
    EXPECT_EQ(animator->priority, 0);
  }
}

}  // namespace
