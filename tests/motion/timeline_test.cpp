/*
 * Tests how timelines turn keyed tracks into variable values as time passes. A test stores a JSON
 * definition under a label, PlayTimeline loads it and applies the key at 0, and AdvanceTimelines
 * then moves the time, applies the keys it passes and ends or wraps the timeline. Results are read
 * either from the record's variable table or, when "v" is bound to a transition, from the commands
 * queued on that transition's tween. The remaining tests cover seeking, blending, difference mode,
 * finishing and definitions that cannot be loaded.
 */
#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <string>

#include "motion/controllers/mimic_controller.h"
#include "psb_json.h"
#include "rxs2/core/rxs_error.h"

namespace {

using motion::MimicController;
using motion::MimicTimeline;
using motion::MimicVariableBinding;

// One track "v" with keys {time, value or absent for an empty key}.
std::string Timeline(const std::string &loop, const std::string &keys, const std::string &name = "v") {
  // The loop text is spliced in as bare members without braces, and the keys as comma-separated
  // objects without brackets, so callers must pass them in that form.
  return "{" + loop + ", \"variableList\": [{\"label\": \"" + name + "\", \"frameList\": [" + keys + "]}]}";
}

// The record starts without controls or timelines, so each test sees just what it adds. Unbound
// variables are written straight to the table, which is why most tests can read their results
// there.
struct Timelines : ::testing::Test {
  Timelines() : rec(RXS::tRXSVariant()) {}
  // Stores the definition and nothing more. It is read when the timeline is played, so a malformed
  // one throws from PlayTimeline and not from here.
  void Add(const std::u16string &label, const std::string &json) {
    rec.timelines[label].definition = motion_test::PsbVariantFromJson(json);
  }
  // Binds "v" to a transition so the applied durations and exponents can be read.
  motion::MimicTween &BindV() {
    // The binding names index 0, so this belongs once in a test, on an empty list: a second call
    // would add another transition and still return the first one's tween.
    rec.transitionList.emplace_back();
    rec.bindings[u"v"] = {MimicVariableBinding::kTransition, 0};
    return *rec.transitionList[0].tween;
  }
  MimicController rec;
};

constexpr const char *kThreeKeys =
    R"({"time": 0, "type": 1, "content": {"value": 1, "easing": 0}},
       {"time": 10, "type": 1, "content": {"value": 5, "easing": 1}},
       {"time": 20, "type": 0})";

TEST_F(Timelines, KeysApplyAsTheirTimesPass) {
  Add(u"t", Timeline(R"("loopBegin": -1, "loopEnd": 0, "lastTime": -1)", kThreeKeys));
  auto &tween = BindV();
  rec.PlayTimeline(u"t", 0);
  ASSERT_EQ(tween.commands().size(), 1u);
  EXPECT_EQ(tween.commands().front().values[0], 1.0f);
  // The duration is one less than the distance to the next key: the keys at 0 and 10 give 9, and
  // so do those at 10 and 20.
  EXPECT_EQ(tween.commands().front().duration, 9.0f);
  EXPECT_EQ(tween.commands().front().exponent, 2.0f) << "the key's exponent is converted once more";
  EXPECT_EQ(rec.timelines[u"t"].lastTime, 20.0) << "a negative last time is the largest key time";

  // This lands exactly on the key at 10, which counts as passed. There is still one command
  // afterwards, so the new key replaced the waiting one instead of queueing behind it.
  rec.AdvanceTimelines(false, 10);
  ASSERT_EQ(tween.commands().size(), 1u);
  EXPECT_EQ(tween.commands().front().values[0], 5.0f);
  EXPECT_EQ(tween.commands().front().duration, 9.0f);
  // Emptied so that a command found after the next advance could only come from that advance.
  tween.ClearCommands();
  rec.AdvanceTimelines(false, 15);
  EXPECT_TRUE(tween.commands().empty()) << "the last key is never applied";
  EXPECT_FALSE(rec.IsTimelinePlaying(u"t")) << "past its last time";

  // A last key with a value has no successor to time its transition by: it stays unapplied.
  Add(u"u", Timeline(R"("loopBegin": -1, "loopEnd": 0, "lastTime": 30)",
                     R"({"time": 0, "type": 1, "content": {"value": 1}},
                        {"time": 10, "type": 1, "content": {"value": 5}})"));
  rec.PlayTimeline(u"u", 0);
  // Drops the command from the key at 0, so the value read next is the tween's resting one and any
  // later change must come from the key at 10.
  tween.ClearCommands();
  float before = -1;
  tween.Update(0, &before);
  // Time 15 is past the key at 10. An equal value shows that it was not set at once, and the empty
  // queue shows that it was not put off.
  rec.AdvanceTimelines(false, 15);
  float after = -1;
  tween.Update(0, &after);
  EXPECT_TRUE(tween.commands().empty());
  EXPECT_EQ(after, before);

  // Seeking applies the last key with a value at or before the time, passing over empty ones.
  Add(u"w", Timeline(R"("loopBegin": -1, "loopEnd": 0, "lastTime": 40)",
                     R"({"time": 0, "type": 1, "content": {"value": 1}}, {"time": 10, "type": 0},
                        {"time": 20, "type": 1, "content": {"value": 5}}, {"time": 30, "type": 0})"));
  rec.PlayTimeline(u"w", 0);
  tween.ClearCommands();
  // At 15 the nearest earlier key is the empty one at 10, so the search goes back to the key at 0
  // with value 1.
  rec.SeekTimeline(rec.timelines[u"w"], 15);
  float v = -1;
  tween.Update(0, &v);
  EXPECT_EQ(v, 1.0f) << "set at once: its successor's time has passed";
  EXPECT_TRUE(tween.commands().empty());
}

TEST_F(Timelines, EndsOrLoops) {
  const char *keys = R"({"time": 0, "type": 1, "content": {"value": 1}},
                        {"time": 10, "type": 1, "content": {"value": 2}},
                        {"time": 29, "type": 1, "content": {"value": 3}},
                        {"time": 40, "type": 0})";
  Add(u"once", Timeline(R"("loopBegin": -1, "loopEnd": 0, "lastTime": 30)", keys));
  Add(u"loop", Timeline(R"("loopBegin": 10, "loopEnd": 30, "lastTime": 30)", keys));
  rec.PlayTimeline(u"once", 0);
  // One advance goes past the last time of 30 as well as the keys at 10 and 29. Those keys must be
  // applied before the timeline is dropped, or "v" would stay at 1.
  rec.AdvanceTimelines(false, 31);
  EXPECT_FALSE(rec.IsTimelinePlaying(u"once"));
  EXPECT_EQ(rec.variables.at(u"v"), 3.0) << "keys up to 31 applied";

  rec.PlayTimeline(u"loop", 0);
  // The 31 is used up as 30 to the loop's end and 1 after the jump back to 10. At 11 the latest
  // key is the one at 10, so "v" returns to 2 although the key at 29 had been passed.
  rec.AdvanceTimelines(false, 31);
  EXPECT_TRUE(rec.IsTimelinePlaying(u"loop"));
  EXPECT_EQ(rec.timelines[u"loop"].currentTime, 11.0) << "to 30, sought to 10, then 11";
  EXPECT_EQ(rec.variables.at(u"v"), 2.0);

  // Many turns in one advance: only the last one's keys, and no endless loop.
  rec.AdvanceTimelines(false, 1e12 + 0.5);
  // The loop is 20 long, so that advance covers about 5e10 turns. The end is exclusive because
  // reaching 30 means being back at 10.
  EXPECT_GE(rec.timelines[u"loop"].currentTime, 10.0);
  EXPECT_LT(rec.timelines[u"loop"].currentTime, 30.0);
  EXPECT_TRUE(rec.IsTimelinePlaying(u"loop"));
}

TEST_F(Timelines, MalformedLoopsPlayOnce) {
  const char *keys = R"({"time": 0, "type": 1, "content": {"value": 1}}, {"time": 5, "type": 0})";
  // Loops of no length, of negative length and with an end that is no finite number. Wrapping by
  // any of these could not make progress.
  const char *loops[] = {R"("loopBegin": 10, "loopEnd": 10, "lastTime": 20)",
                         R"("loopBegin": 10, "loopEnd": 4, "lastTime": 20)",
                         R"("loopBegin": 0, "loopEnd": "Infinity", "lastTime": 20)"};
  for (const char *loop : loops) {
    // Starts from a fresh entry, so no time or loaded track is carried from one row to the next.
    rec.timelines.clear();
    Add(u"t", Timeline(loop, keys));
    rec.PlayTimeline(u"t", 0);
    // 25 is beyond the last time of 20, so a timeline treated as playing once has to be gone.
    rec.AdvanceTimelines(false, 25);
    EXPECT_FALSE(rec.IsTimelinePlaying(u"t")) << loop;
  }
}

TEST_F(Timelines, EachTimelineAdvancesByTheWholeDelta) {
  const char *keys = R"({"time": 0, "type": 1, "content": {"value": 1}}, {"time": 40, "type": 0})";
  Add(u"loop", Timeline(R"("loopBegin": 10, "loopEnd": 30, "lastTime": 30)", keys));
  // Drives "w" and not "v", so the two timelines share nothing but the advance.
  Add(u"once", Timeline(R"("loopBegin": -1, "lastTime": 100)", keys, "w"));
  rec.PlayTimeline(u"loop", 0);
  rec.PlayTimeline(u"once", 0);
  rec.AdvanceTimelines(false, 29.5);
  // The loop splits this 1 into 0.5 up to its end and 0.5 after the wrap. The second timeline must
  // still receive the full 1, giving 29.5 + 1 = 30.5.
  rec.AdvanceTimelines(false, 1);
  EXPECT_EQ(rec.timelines[u"loop"].currentTime, 10.5) << "wrapped at 30";
  EXPECT_EQ(rec.timelines[u"once"].currentTime, 30.5) << "not the rest the first one left";
}

// A forced advance by nothing (the snapshot's) applies the keys at the present time and ends
// what has ended; an unforced one does nothing.
TEST_F(Timelines, ForcedZeroAdvanceCatchesUpWithThePresentTime) {
  const char *keys = R"({"time": 0, "type": 1, "content": {"value": 1}},
                        {"time": 10, "type": 1, "content": {"value": 5}}, {"time": 20, "type": 0})";
  Add(u"t", Timeline(R"("loopBegin": -1, "lastTime": 50)", keys));
  // Its track drives "w", so the value of "v" below tells about the first timeline alone.
  Add(u"done", Timeline(R"("loopBegin": -1, "lastTime": 20)", keys, "w"));
  rec.PlayTimeline(u"t", 0);
  rec.PlayTimeline(u"done", 0);
  // As a restored snapshot leaves them: the time set, the keys not yet passed.
  rec.timelines[u"t"].currentTime = 10;
  rec.timelines[u"done"].currentTime = 20;
  rec.AdvanceTimelines(false, 0);
  EXPECT_EQ(rec.variables.at(u"v"), 1.0);
  EXPECT_TRUE(rec.IsTimelinePlaying(u"done"));
  // Both limits are inclusive: the key at 10 applies at time 10, and a last time of 20 ends the
  // timeline at 20.
  rec.AdvanceTimelines(true, 0);
  EXPECT_EQ(rec.variables.at(u"v"), 5.0) << "the key at the present time";
  EXPECT_EQ(rec.timelines[u"t"].currentTime, 10.0);
  EXPECT_TRUE(rec.IsTimelinePlaying(u"t"));
  EXPECT_FALSE(rec.IsTimelinePlaying(u"done")) << "its last time is reached";
}

TEST_F(Timelines, DifferenceModeAddsWeightedOutputs) {
  Add(u"d", Timeline(R"("loopBegin": -1, "lastTime": 100)",
                     R"({"time": 0, "type": 1, "content": {"value": 4}}, {"time": 10, "type": 0})"));
  // The value that the weighted output is added to. A timeline in difference mode must leave this
  // entry as it is.
  rec.variables[u"v"] = 10;
  rec.PlayTimeline(u"d", MimicTimeline::kDifference);
  rec.BlendTimeline(u"d", 0.5, 0, 0, 0);
  // The key at 0 has a travel of 10 - 1 = 9, so this advance brings the track's output to its full
  // 4. With the blend at 0.5 it adds 2, hence 12.
  rec.AdvanceTimelines(false, 9);
  double v = rec.variables.at(u"v");
  rec.AddTimelineContributions(u"v", v);
  EXPECT_EQ(v, 12.0);
  EXPECT_EQ(rec.variables.at(u"v"), 10.0) << "the table keeps its value";
  double other = 1;
  // No track is labelled "w", so the number passed in comes back unchanged.
  rec.AddTimelineContributions(u"w", other);
  EXPECT_EQ(other, 1.0);

  // Blend done with the stop flag: removed at the next advance.
  rec.BlendTimeline(u"d", 0, 0, 0, 1);
  rec.AdvanceTimelines(false, 0);
  EXPECT_TRUE(rec.IsTimelinePlaying(u"d")) << "a zero delta does nothing";
  rec.AdvanceTimelines(false, 1);
  EXPECT_FALSE(rec.IsTimelinePlaying(u"d"));
}

TEST_F(Timelines, InstantTracksLeftAloneKeepTheirPlace) {
  rec.instantVariables.insert(u"i");
  Add(u"t", R"({"loopBegin": -1, "lastTime": 100, "variableList": [
      {"label": "i", "frameList": [{"time": 0, "type": 1, "content": {"value": 7}}, {"time": 1, "type": 0}]},
      {"label": "v", "frameList": [{"time": 0, "type": 1, "content": {"value": 1}},
                                   {"time": 5, "type": 1, "content": {"value": 2}}, {"time": 9, "type": 0}]}]})");
  // With this flag the track of an instant variable is passed over, so "i" gets no entry in the
  // table while "v" is set as usual.
  rec.PlayTimeline(u"t", MimicTimeline::kKeepInstant);
  EXPECT_EQ(rec.variables.count(u"i"), 0u);
  EXPECT_EQ(rec.variables.at(u"v"), 1.0);
  rec.AdvanceTimelines(false, 6);
  EXPECT_EQ(rec.variables.at(u"v"), 2.0);
  // The skipped track keeps its slot. Without it the index for "v" would move from place 1 to
  // place 0 and stop matching its track.
  EXPECT_EQ(rec.timelines[u"t"].keyIndexes.size(), 2u);
}

TEST_F(Timelines, UnknownLabelIsLoggedAndFailedLoadsPlayNothing) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
  // The record's warning is looked up by the logger name "motion", so a logger of that name has to
  // be registered before the call.
  auto logger = std::make_shared<spdlog::logger>("motion", sink);
  // With the bare message as the pattern, the line can be compared as a whole; the newline at its
  // end is added by the formatter.
  logger->set_pattern("%v");
  spdlog::register_logger(logger);
  rec.PlayTimeline(u"ghost", 0);
  // Removed before the checks, so a failing assertion cannot leave the logger registered for later
  // tests.
  spdlog::drop("motion");
  const auto lines = sink->last_formatted();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "timeline label not found 'ghost'.\n");
  EXPECT_FALSE(rec.IsTimelinePlaying(u""));

  // The faults sit at different depths: the track list, the key list, a key with a type but no
  // content, an octet as a time, and the definition itself.
  const char *bad[] = {R"({"variableList": 3})", R"({"variableList": [{"label": "v", "frameList": 1}]})",
                       R"({"variableList": [{"label": "v", "frameList": [{"time": 0, "type": 1}]}]})",
                       R"({"variableList": [{"label": "v", "frameList": [{"time": {"$octet": [1]}}]}]})", "5"};
  for (const char *json : bad) {
    rec.timelines.clear();
    Add(u"t", json);
    EXPECT_THROW(rec.PlayTimeline(u"t", 0), RXS::eRXSVariantError) << json;
    EXPECT_FALSE(rec.IsTimelinePlaying(u"t")) << json;
    EXPECT_FALSE(rec.timelines[u"t"].tracks) << json;
    // Forced, so that the advance is not cut short. It must find nothing to walk after the failed
    // load.
    rec.AdvanceTimelines(true, 1);
  }
}

TEST_F(Timelines, FinishEndsOnceTimelinesAndSettlesLoopingBlends) {
  const char *keys = R"({"time": 0, "type": 1, "content": {"value": 1}},
                        {"time": 10, "type": 1, "content": {"value": 2}}, {"time": 20, "type": 0})";
  Add(u"once", Timeline(R"("loopBegin": -1, "lastTime": 20)", keys));
  Add(u"loop", Timeline(R"("loopBegin": 0, "loopEnd": 20, "lastTime": 20)", keys, "w"));
  rec.PlayTimeline(u"once", 0);
  rec.PlayTimeline(u"loop", 0);
  rec.BlendTimeline(u"loop", 0.25, 10, 1, 0);
  // The timeline that plays once is run to its end, applying the key at 10 for a value of 2, and
  // is then removed. The looping one has no end to run to, so it keeps playing and only its blend
  // jumps to the goal.
  rec.FinishTransitions();
  EXPECT_EQ(rec.variables.at(u"v"), 2.0);
  ASSERT_EQ(rec.playingLabels.size(), 1u);
  EXPECT_EQ(rec.playingLabels[0], u"loop");
  float ratio = 0;
  // Read with an update of 0: the ratio is already 0.25 although the blend was given a length of
  // 10 and no time has passed.
  rec.timelines[u"loop"].blendTween->Update(0, &ratio);
  EXPECT_EQ(ratio, 0.25f);
}

}  // namespace
