/*
 * Drives the snapshot path of the motion runtime end to end. A project is built as JSON, turned
 * into a variant and handed to PlayerEntry, then the entry's controller record is played to a
 * known point and either cloned or fed hand-written states. The clone tests compare the new record
 * with the source, so the order of plays, sets and advances before the clone decides the expected
 * numbers. Failures show up in two ways: entry calls return false or null with an error text,
 * while restoring straight into a record throws a conversion error.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <thread>

#include "motion/controllers/mimic_controller.h"
#include "motion/player/rxb_prop_accessor.h"
#include "motion/runtime/motion_player_entry.h"
#include "psb_json.h"
#include "rxs2/core/rxs_error.h"

namespace {

using motion::MimicController;
using motion::PlayerEntry;

// A project whose metadata has a looping timeline "idle" on "v", a mouth, a transition and an eye.
std::string Project(const std::string &override = "") {
  // The keys of "v" are spaced so that a saved time picks out one value: 17.5 and 19.5 both lie
  // after the key at 15 (value 3) and before the one at 20 (value 4). Both times are also inside
  // the loop from 10 to 30, so no wrap is involved.
  auto meta = nlohmann::ordered_json::parse(R"({
      "base": {"chara": "girl", "motion": "face/idle"},
      "bustControl": [], "hairControl": [], "partsControl": [],
      "eyeControl": [{"enabled": 1, "beginFrame": 0, "endFrame": 10, "edge": [[0, 10], [20, 30]],
                      "node": [[10, 20]], "label": "eye"}],
      "eyebrowControl": [],
      "mouthControl": [{"enabled": 1, "beginFrame": 2, "label": "mouth", "talkLabel": "talk"}],
      "transitionControl": [{"enabled": 1, "label": "blush"}],
      "loopControl": [], "clampControl": [], "mirrorControl": {"variableMatchList": []},
      "timelineControl": [{"label": "idle", "loopBegin": 10, "loopEnd": 30, "lastTime": 30, "variableList": [
          {"label": "v", "frameList": [{"time": 0, "type": 1, "content": {"value": 1}},
                                       {"time": 10, "type": 1, "content": {"value": 2}},
                                       {"time": 15, "type": 1, "content": {"value": 3}},
                                       {"time": 20, "type": 1, "content": {"value": 4}},
                                       {"time": 30, "type": 0}]}]}]})");
  if (!override.empty()) meta.update(nlohmann::ordered_json::parse(override));
  return nlohmann::ordered_json{{"metadata", meta}}.dump();
}

// The calling thread's id is passed in as the owner, so the entry can be used from the test body
// and is refused elsewhere. A null result means failure, with the reason left in error.
std::unique_ptr<PlayerEntry> Make(const std::string &project, std::string &error) {
  return PlayerEntry::Create(motion_test::PsbVariantFromJson(project), RXS::tRXSVariant(), std::this_thread::get_id(),
                             error);
}

TEST(MimicSnapshot, IdleTweenSavesNeutralTiming) {
  motion::MimicTween t(2);
  const float v[2] = {3, 4};
  // Travel of length 5 with exponent 2. The updates of 1 and 10 overshoot that length, so the
  // tween is at rest when saved, and the saved exponent is the neutral 1 instead of the 2 given
  // here.
  t.Set(v, false, 5, 2);
  t.Update(1, nullptr);
  t.Update(10, nullptr);  // done: idle again
  rxbPropAccessor saved(motion::SaveTweenState(t));
  EXPECT_EQ(saved.ReadInt(u"phase", 0, nullptr), 0);
  EXPECT_EQ(saved.ReadReal(u"tick", 0, nullptr), 0.0);
  EXPECT_EQ(saved.ReadReal(u"speed", 0, nullptr), 0.0);
  EXPECT_EQ(saved.ReadReal(u"exponent", 0, nullptr), 1.0);
  rxbPropAccessor frame(saved.Read(u"frame", 0, nullptr));
  EXPECT_EQ(frame.ReadCount(), 2);
  EXPECT_EQ(frame.ReadAt(1).AsReal(), 4.0);

  motion::MimicTween back(2);
  motion::RestoreTweenState(back, motion::SaveTweenState(t));
  float out[2];
  // An update of 0 reads the present value without moving time, so this shows the restored frame
  // itself.
  back.Update(0, out);
  EXPECT_EQ(out[1], 4.0f);
  motion::RestoreTweenState(back, RXS::tRXSVariant::FromInteger(3));  // not an object: nothing
}

TEST(MimicSnapshot, CloneContinuesWhereTheSourceStands) {
  std::string error;
  auto source = Make(Project(), error);
  ASSERT_TRUE(source) << error;
  ASSERT_TRUE(source->PlayTimeline(u"idle", 0, error)) << error;
  ASSERT_TRUE(source->Advance(17.5, error));
  // Nothing in the project is labelled "free", so this value lives in the variable table alone.
  // "eye" and "talk" reach controls, whose state is saved with them.
  ASSERT_TRUE(source->SetVariable(u"free", 9, 0, 0, error));
  ASSERT_TRUE(source->SetVariable(u"eye", 25, 10, 0, error));
  ASSERT_TRUE(source->SetVariable(u"talk", 5, 10, 0, error));
  // The first call has no duration and puts the angle at 1 at once. The second leaves a travel of
  // length 10 waiting, which the advance by 2 below starts, so the clone is taken in mid-travel
  // with phase 1.
  source->record().rotateTween->Set(1.0f, false, 0, 0);
  source->record().rotateTween->Set(2.0f, false, 10, 1);
  ASSERT_TRUE(source->Advance(2, error));  // the timeline is at 19.5 now
  ASSERT_TRUE(source->SetScale(2, 0, 0, error));
  // Written straight into the entry, without a setter, so the clone has to copy the field itself.
  source->baseScale = 1.5f;

  auto clone = PlayerEntry::Clone(*source, error);
  ASSERT_TRUE(clone) << error;
  EXPECT_EQ(clone->record().player->chara, u"girl");
  EXPECT_EQ(clone->record().player->motion, u"face/idle");
  MimicController &c = clone->record();
  const MimicController &s = source->record();
  ASSERT_EQ(c.playingLabels.size(), 1u);
  EXPECT_EQ(c.timelines.at(u"idle").currentTime, 19.5);
  // At 19.5 the key at 20 has not been reached yet, so the key at 15 supplies the value.
  EXPECT_EQ(c.variables.at(u"v"), 3.0) << "keys up to the saved time applied";
  EXPECT_EQ(c.variables.count(u"free"), 0u) << "unbound variables are not carried";
  EXPECT_EQ(c.rotateTween->target, s.rotateTween->target);
  EXPECT_EQ(c.rotateTween->start, s.rotateTween->start);
  EXPECT_EQ(c.rotateTween->phase, 1);
  EXPECT_EQ(c.eyeList[0].control->segments, s.eyeList[0].control->segments);
  EXPECT_EQ(c.eyeList[0].control->frame, s.eyeList[0].control->frame);
  EXPECT_EQ(c.mouthList[0].control->value, s.mouthList[0].control->value);
  EXPECT_EQ(clone->scale, 2.0f);
  EXPECT_EQ(clone->baseScale, 1.5f);
  EXPECT_FALSE(c.dirty) << "updated after the restore";
}

TEST(MimicSnapshot, LoopingTimelineClonedAtItsTime) {
  std::string error;
  auto source = Make(Project(), error);
  ASSERT_TRUE(source);
  source->PlayTimeline(u"idle", 0, error);
  source->Advance(17.5, error);
  auto clone = PlayerEntry::Clone(*source, error);
  ASSERT_TRUE(clone) << error;
  EXPECT_EQ(clone->record().timelines.at(u"idle").currentTime, 17.5);
  EXPECT_EQ(clone->record().variables.at(u"v"), 3.0);

  // A blend that is to stop its timeline carries the stop into the clone.
  source->record().BlendTimeline(u"idle", 0.25, 4, 1, 1);
  // Cloned before any advance, so the blend of length 4 is still under way and its timeline is
  // still playing in the source.
  auto fading = PlayerEntry::Clone(*source, error);
  ASSERT_TRUE(fading) << error;
  EXPECT_EQ(fading->record().timelines.at(u"idle").stopWhenBlendDone, 1.0);
}

TEST(MimicSnapshot, MalformedSnapshotsRaiseTheConversionError) {
  std::string error;
  auto entry = Make(Project(), error);
  ASSERT_TRUE(entry);
  MimicController &rec = entry->record();
  // The wrong kind of value sits at a different depth in each row: the whole state, a list
  // element, an octet where a number belongs, the base group, a member of that group and an
  // element of a nested list.
  const char *bad[] = {
      "3",
      R"({"timeline": [], "eye": [5]})",
      R"({"mouth": [{"label": "mouth", "frame": {"$octet": [1]}}]})",
      R"({"base": 1})",
      R"({"base": {"rotate": 2}})",
      R"({"eye": [{"label": "eye", "rq": [7]}]})",
  };
  for (const char *json : bad)
    EXPECT_THROW(rec.RestoreState(motion_test::PsbVariantFromJson(json)), RXS::eRXSVariantError) << json;
  // Labels matching nothing are skipped; missing members leave fields alone.
  rec.mouthList[0].control->value = 4;
  // The entry for "mouth" has only a tick, so the value of 4 set above must survive while the tick
  // changes. The plain number given for "outerforce" must not throw either.
  rec.RestoreState(motion_test::PsbVariantFromJson(
      R"({"mouth": [{"label": "nobody", "frame": 1}, {"label": "mouth", "tick": 0.5}],
          "timeline": [{"label": "ghost"}], "outerforce": 3})"));
  EXPECT_EQ(rec.mouthList[0].control->value, 4.0f);
  EXPECT_EQ(rec.mouthList[0].control->tick, 0.5f);
}

TEST(MotionPlayerEntry, CreateFailuresDestroyTheEntry) {
  std::string error;
  auto doc = nlohmann::ordered_json::parse(Project());
  // An empty list is accepted here, as the default project shows; it is the absence of the member
  // that makes creation fail.
  doc["metadata"].erase("bustControl");
  EXPECT_FALSE(Make(doc.dump(), error));
  EXPECT_FALSE(error.empty());
  // Emptied so that the second check cannot pass on the text left by the first failure.
  error.clear();
  EXPECT_FALSE(Make(R"({"metadata": 5})", error));
  EXPECT_FALSE(error.empty());
}

TEST(MotionPlayerEntry, WeightsAndThreadsAreChecked) {
  std::string error;
  auto entry = Make(Project(), error);
  ASSERT_TRUE(entry);
  // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so it is refused along
  // with NaN and infinity.
  for (double w : {double(NAN), 1e39, -1e39, double(INFINITY)}) {
    error.clear();
    EXPECT_FALSE(entry->SetPhysicsWeight(w, error)) << w;
    EXPECT_EQ(error, "invalid motion physics weight") << w;
  }
  EXPECT_TRUE(entry->SetPhysicsWeight(0.1, error));
  // The weight passes through a float on its way in, so the stored number is the double nearest to
  // 0.1f and not 0.1 itself.
  EXPECT_EQ(entry->record().physicsWeight, double(0.1f));
  EXPECT_FALSE(entry->Advance(3601, error));
  EXPECT_FALSE(entry->Advance(NAN, error));

  bool ok = true;
  std::string threadError;
  std::thread other([&] {
    // The chain stops at the first call that succeeds, so ok ends false only if all four were
    // refused. The text checked below is the one left by the last of them.
    ok = entry->SetVariable(u"v", 1, 0, 0, threadError) || entry->SetPhysicsWeight(1, threadError) ||
         entry->Advance(1, threadError) || PlayerEntry::Clone(*entry, threadError) != nullptr;
  });
  // Joined before ok and threadError are read, since the other thread writes both by reference.
  other.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(threadError, "motion runtime must be used on its owning thread");
  EXPECT_EQ(entry->record().variables.count(u"v"), 0u) << "a refused call changes nothing";
}

}  // namespace
