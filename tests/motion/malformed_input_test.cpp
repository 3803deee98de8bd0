/*
 * Plays hostile metadata through a whole player and demands that each variable stays finite. Each
 * row is laid over a set of empty control lists, turned into a PlayerEntry, given a timeline and
 * two variable commands, and then advanced by several deltas. Creation has to succeed, so a row
 * that the set-up refused would fail the test too. After each advance the player's variable table
 * is scanned, which is where the controllers' results end up.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <thread>

#include "motion/runtime/motion_player_entry.h"
#include "psb_json.h"

namespace {

// Metadata that the set-up takes but whose numbers would divide by zero, never end or go
// undefined if taken literally: every row must play to finite outputs.
TEST(MimicMalformedInput, PlaysToFiniteOutputs) {
  // The row's metadata holds only the keys that matter to it. Most of the harm lies in a
  // difference or length of 0: an onValue equal to offValue, for instance, leaves a range of 3 - 3
  // = 0 to divide by.
  const struct {
    const char *name;
    const char *metadata;
  } rows[] = {
      {"empty transitionList", R"({"loopControl": [{"enabled": 1, "transitionList": [], "var_loop": "a"}]})"},
      {"zero-length and NaN segments",
       R"({"loopControl": [{"enabled": 1, "transitionList": [[0, 1, 0], [0, 1, "NaN"], [0, 5, -2]],
           "var_loop": "a"}]})"},
      {"tiny segments", R"({"loopControl": [{"enabled": 1, "transitionList": [[0, 1, 1e-30]], "var_loop": "a"}]})"},
      {"loop end not after begin",
       R"({"timelineControl": [{"label": "t", "loopBegin": 10, "loopEnd": 10, "lastTime": 50, "variableList": [
           {"label": "a", "frameList": [{"time": 0, "type": 1, "content": {"value": 1}}, {"time": 5, "type": 0}]}]}]})"},
      {"node values outside intervals",
       R"({"eyeControl": [{"enabled": 1, "beginFrame": 5, "edge": [[0, 10]], "node": [[10, 99], [99, -1]],
           "label": "a"}]})"},
      {"beginFrame = endFrame",
       R"({"eyeControl": [{"enabled": 1, "beginFrame": 5, "endFrame": 5, "blinkFrameCount": 10,
           "blinkEnabled": 1, "edge": [[0, 10]], "node": [], "label": "a"}]})"},
      {"blinkFrameCount 0",
       R"({"eyeControl": [{"enabled": 1, "beginFrame": 0, "endFrame": 10, "blinkFrameCount": 0,
           "blinkEnabled": 1, "edge": [[0, 10]], "node": [], "label": "a"}]})"},
      {"onValue = offValue",
       R"({"transitionControl": [{"enabled": 1, "label": "a"}],
           "selectorControl": [{"label": "s", "enabled": 1, "optionList": [{"label": "a", "offValue": 3,
                                                                             "onValue": 3}]}]})"},
      {"ud_eft 7",
       R"({"hairControl": [{"enabled": 1, "gravity": 1, "ud_eft": 7, "length": [10, 10], "scale_x": [1, 1],
           "scale_y": [1, 1], "param": {"op": {}, "bp": [{}, {}], "p": [{}, {}], "pv": [{}, {}]},
           "var_lr": "a", "var_lrm": "b", "var_ud": "c"}]})"},
      {"no scale", R"({"scale": 0, "bustControl": [{"enabled": 1, "gravity": 1, "scale_x": 1, "scale_y": 1,
           "param": {"op": {}, "p": {}, "pv": {}}, "baseLayer": "body", "var_lr": "a", "var_ud": "b"}]})"},
      {"empty clamp range",
       R"({"clampControl": [{"enabled": 1, "type": 0, "var_lr": "a", "var_ud": "b", "min": 3, "max": 3}]})"},
  };
  for (const auto &r : rows) {
    auto meta = nlohmann::ordered_json::parse(R"({
        "bustControl": [], "hairControl": [], "partsControl": [], "eyeControl": [], "eyebrowControl": [],
        "mouthControl": [], "transitionControl": [], "loopControl": [], "clampControl": [],
        "mirrorControl": {"variableMatchList": []}, "timelineControl": []})");
    // update replaces whole top-level keys, so a list that the row names takes the place of the
    // empty one and the others stay empty.
    meta.update(nlohmann::ordered_json::parse(r.metadata));
    std::string error;
    // The entry is given this thread's id, the thread that makes the calls below.
    auto entry = motion::PlayerEntry::Create(
        motion_test::PsbVariantFromJson(nlohmann::ordered_json{{"metadata", meta}}.dump()), RXS::tRXSVariant(),
        std::this_thread::get_id(), error);
    ASSERT_TRUE(entry) << r.name << ": " << error;
    // The bust row names "body" as its baseLayer, so a layer with a position has to be there
    // before the first advance.
    entry->record().player->layers[u"body"] = motion_test::PsbVariantFromJson(R"({"shape": {"x": 4, "y": 2}})");
    // The result is ignored on purpose: only one row has a timeline "t", and in the others there
    // is nothing to play.
    entry->PlayTimeline(u"t", 0, error);
    entry->SetVariable(u"a", 7, NAN, 0, error);  // a NaN duration
    entry->SetVariable(u"s", 0, 5, 0, error);
    // The order matters: a zero step first, then ordinary and fractional ones, then a very long
    // one that must come to an end, and a short one to show that the state it left is still
    // usable.
    for (double delta : {0.0, 1.0, 2.5, 3600.0, 0.5}) {
      ASSERT_TRUE(entry->Advance(delta, error)) << r.name << ": " << error;
      for (const auto &[name, value] : entry->record().player->variables)
        ASSERT_TRUE(std::isfinite(value)) << r.name << ": " << std::string(name.begin(), name.end()) << " after "
                                          << delta;
    }
  }
}

}  // namespace
