/*
 * Checks how SetupFromMetadata turns a metadata document into a controller's lists, variable
 * bindings and timelines. Meta supplies a minimal valid document and lets a test add or replace
 * top-level members, SetUpFrom converts it and runs the set-up, and the test then inspects the
 * record. The cases cover value conversions, documents that must be refused, entries skipped as
 * disabled, and names registered more than once.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "motion/controllers/mimic_controller.h"
#include "motion/player/rxb_prop_accessor.h"
#include "motion/psb/psb_value_dispatch.h"
#include "psb_json.h"
#include "rxs2/core/rxs_error.h"

namespace {

using motion::MimicController;
using motion::MimicVariableBinding;

// The smallest metadata the set-up accepts, with the members of `extra` added or replacing.
std::string Meta(const std::string &extra = "") {
  // Members left out here, such as "scale", "mirror", "variableList", "selectorControl" and
  // "instantVariableList", are optional: the set-up accepts this document without them.
  const std::string base = R"("bustControl": [], "hairControl": [], "partsControl": [], "eyeControl": [],
      "eyebrowControl": [], "mouthControl": [], "transitionControl": [], "loopControl": [],
      "clampControl": [], "mirrorControl": {"variableMatchList": []}, "timelineControl": [])";
  auto doc = nlohmann::ordered_json::parse("{" + base + "}");
  // The update replaces whole top-level members and does not merge inside them, so a "bustControl"
  // in extra takes the place of the empty list.
  if (!extra.empty()) doc.update(nlohmann::ordered_json::parse("{" + extra + "}"));
  return doc.dump();
}

void SetUpFrom(MimicController &rec, const std::string &json) {
  rec.SetupFromMetadata(motion_test::PsbVariantFromJson(json));
}

// The nested objects must be present even when empty, as "pv" is here; the malformed cases leave
// it out and expect an error.
constexpr const char *kBust = R"({"enabled": 1, "gravity": 1, "spring": 0.5, "scale_x": 1, "scale_y": 1,
    "param": {"op": {"x": 1, "y": 2}, "p": {"x": 1, "y": 2}, "pv": {}, "ofs": 0.5},
    "baseLayer": "body", "var_lr": "b_lr", "var_ud": "b_ud"})";

// The bp argument lets a test pass a joint list that is too short, and lr lets it reuse a variable
// name that another entry has registered.
std::string Hair(const std::string &bp, const std::string &lr = "h_lr") {
  return R"({"enabled": 1, "length": [10, 10], "scale_x": [1, 1], "scale_y": [1, 1], "ud_eft": 1,
      "param": {"op": {}, "ofs": 1, "bendR": 0.5, "bendS": 0.25, "bp": )" + bp +
         R"(, "p": [{}, {"y": 20}], "pv": [{}, {}]}, "baseLayer": "head", "var_lr": ")" + lr +
         R"(", "var_lrm": "h_lrm", "var_ud": "h_ud"})";
}

TEST(MimicSetup, EmptyListsGiveAnEmptyRecord) {
  MimicController rec{RXS::tRXSVariant()};
  // Cleared first, so that finding it true afterwards proves the set-up marked the record.
  rec.dirty = false;
  SetUpFrom(rec, Meta());
  EXPECT_TRUE(rec.bindings.empty());
  EXPECT_TRUE(rec.mirrorPatterns.empty());
  EXPECT_TRUE(rec.instantVariables.empty());
  EXPECT_TRUE(rec.timelines.empty());
  EXPECT_TRUE(rec.dirty);
  EXPECT_FALSE(rec.mirror);
}

TEST(MimicSetup, ConversionsOfTopLevelKeys) {
  // Any non-zero number is true, even 0.5, while the text "NaN" is not read as a number and is
  // false. The result must also reach the player's first node, which is marked changed only when
  // the flip is on.
  const struct {
    const char *extra;
    bool mirror;
  } mirrors[] = {{R"("mirror": "1")", true},  {R"("mirror": 0.5)", true}, {R"("mirror": "NaN")", false},
                 {R"("mirror": "0")", false}, {R"("mirror": 0.0)", false}, {R"("mirror": 0)", false},
                 {"", false}};
  for (const auto &r : mirrors) {
    MimicController rec{RXS::tRXSVariant()};
    SetUpFrom(rec, Meta(r.extra));
    EXPECT_EQ(rec.mirror, r.mirror) << r.extra;
    EXPECT_EQ(rec.player->nodes.front().flipX, r.mirror) << r.extra;
    EXPECT_EQ(rec.player->nodes.front().changed, r.mirror) << r.extra;
  }
  {
    // A real NaN cannot be written in JSON, so it is put into the tree after conversion. Unlike
    // the text "NaN" above, it counts as true.
    auto tree = motion_test::PsbFromJson(Meta());
    tree->Set(u"mirror", PSB::PSBValue::MakeReal(NAN));
    MimicController nan{RXS::tRXSVariant()};
    nan.SetupFromMetadata(PSB::PSBValueToVariant(tree));
    EXPECT_TRUE(nan.mirror) << "a NaN is true";
  }
  MimicController rec{RXS::tRXSVariant()};
  SetUpFrom(rec, Meta(R"("scale": "2.5")"));
  EXPECT_EQ(rec.metadataScale, 2.5);
  // The inverse is 1 / 2.5 = 0.4.
  EXPECT_EQ(rec.inverseScale, 0.4);
  // The same record is set up again, so the 0.4 from before must be overwritten. A scale of 0 or
  // none gives 1, which avoids dividing by zero.
  for (const char *scale : {R"("scale": 0)", ""}) {
    SetUpFrom(rec, Meta(scale));
    EXPECT_EQ(rec.inverseScale, 1.0) << "no scale: " << scale;
  }
  // The type is cut from 1.9 to 1, and the second entry shows that a clamp with nothing but
  // "enabled" is accepted and gets type 0.
  SetUpFrom(rec, Meta(R"("clampControl": [{"enabled": 1, "type": 1.9, "min": -30, "max": 30, "var_lr": "x",
      "var_ud": "y"}, {"enabled": 1}])"));
  ASSERT_EQ(rec.clampList.size(), 2u);
  EXPECT_EQ(rec.clampList[0].type, 1);
  EXPECT_EQ(rec.clampList[0].min, -30);
  EXPECT_EQ(rec.clampList[0].max, 30);
  EXPECT_EQ(rec.clampList[0].lrName, u"x");
  EXPECT_EQ(rec.clampList[0].udName, u"y");
  EXPECT_EQ(rec.clampList[1].type, 0);
  SetUpFrom(rec, Meta(R"("mirrorControl": {"variableMatchList": [12, "_lr"]})"));
  // The number 12 is converted to text, so patterns need not be written as strings.
  EXPECT_EQ(rec.mirrorPatterns, (std::vector<std::u16string>{u"12", u"_lr"}));
  EXPECT_THROW(SetUpFrom(rec, Meta(R"("scale": {"$octet": [1]})")), RXS::eRXSVariantError);
}

TEST(MimicSetup, MalformedMetadataRaisesTheConversionError) {
  // Meta can add or replace members but not remove one, so the required list is erased from the
  // parsed document.
  auto doc = nlohmann::ordered_json::parse(Meta());
  doc.erase("bustControl");
  const std::string noBust = doc.dump();
  // Each row spoils an otherwise acceptable document: a required member is missing, a number or
  // nothing stands where an object or list is needed, the hair's "bp" has one joint instead of
  // two, or a label is an octet that cannot become text.
  const std::string rows[] = {
      noBust,
      "5",
      Meta(R"("timelineControl": [3])"),
      Meta(R"("variableList": [{"label": "a"}])"),
      Meta(R"("hairControl": [)" + Hair("[{}]") + "]"),
      Meta(R"("bustControl": [{"enabled": 1}])"),
      Meta(R"("bustControl": [{"enabled": 1, "param": {"op": {}, "p": {}}}])"),
      Meta(R"("selectorControl": [{"enabled": 1}])"),
      Meta(R"("loopControl": [{"enabled": 1, "transitionList": [1]}])"),
      Meta(R"("eyeControl": [{"enabled": 1, "edge": []}])"),
      Meta(R"("mouthControl": [{"enabled": 1, "label": {"$octet": [1]}}])"),
      Meta(R"("mirrorControl": {})"),
  };
  for (const auto &json : rows) {
    // A new record for each row keeps a set-up cut short by an exception from affecting the next.
    MimicController rec{RXS::tRXSVariant()};
    EXPECT_THROW(SetUpFrom(rec, json), RXS::eRXSVariantError) << json;
  }
  // A list given as a dictionary without "count" adds nothing.
  MimicController rec{RXS::tRXSVariant()};
  // A list's length is read from "count"; a dictionary lacking it reads as length 0, so its
  // members are never visited.
  EXPECT_NO_THROW(SetUpFrom(rec, Meta(R"("eyeControl": {"a": 1})")));
  EXPECT_TRUE(rec.eyeList.empty());
}

TEST(MimicSetup, PhysicsListsAndTheirBindings) {
  MimicController rec{RXS::tRXSVariant()};
  // The disabled bust comes first, so index 0 for the next one shows that positions count only
  // stored entries. The hair reuses the bust's "b_lr" to make two registrations of one name. The
  // parts entry has no "enabled", so it is skipped before its unusable "param" could raise an
  // error.
  SetUpFrom(rec, Meta(std::string(R"("bustControl": [{"enabled": 0}, )") + kBust + R"(], "hairControl": [)" +
                  Hair("[{}, {\"y\": 10}]", "b_lr") + R"(], "partsControl": [{"param": 3}])"));
  ASSERT_EQ(rec.bustList.size(), 1u);
  EXPECT_EQ(rec.bindings.at(u"b_ud").type, MimicVariableBinding::kBust);
  EXPECT_EQ(rec.bindings.at(u"b_ud").index, 0) << "a disabled entry takes no position";
  EXPECT_EQ(rec.bindings.at(u"b_lr").type, MimicVariableBinding::kHair) << "the last registration wins";
  EXPECT_EQ(rec.bindings.at(u"h_lrm").type, MimicVariableBinding::kHair);
  EXPECT_EQ(rec.bindings.at(u"h_ud").index, 0);
  const auto &bust = *rec.bustList[0].physics;
  EXPECT_EQ(bust.anchor.y, 2.0f);
  EXPECT_EQ(bust.ofs, 0.5f);
  EXPECT_EQ(bust.spring, 0.5f);
  EXPECT_EQ(rec.bustList[0].baseLayer, u"body");
  const auto &hair = *rec.hairList[0].physics;
  // "bp" fills the rest positions and "p" the current ones; the different values 10 and 20 would
  // reveal a swap. "bendS" becomes the bend level and "ud_eft" the vertical joint.
  EXPECT_EQ(hair.rest[1].y, 10.0f);
  EXPECT_EQ(hair.position[1].y, 20.0f);
  EXPECT_EQ(hair.bendLevel, 0.25f);
  EXPECT_EQ(hair.udJoint, 1);
  EXPECT_TRUE(rec.partsList.empty());
}

TEST(MimicSetup, FaceAndOtherLists) {
  MimicController rec{RXS::tRXSVariant()};
  // Disabled eye and selector entries precede enabled ones to test positions, and labels are
  // repeated on purpose: "dup" among the transitions and "t" among the timelines.
  SetUpFrom(rec, Meta(R"(
      "eyeControl": [{"enabled": 0}, {"enabled": 1, "beginFrame": 2, "endFrame": 8, "edge": [[0, 10]], "node": [],
                      "label": "eye"}],
      "eyebrowControl": [{"enabled": 1, "beginFrame": 3, "edge": [], "node": [], "label": "brow"}],
      "mouthControl": [{"enabled": 1, "beginFrame": 4, "label": "m", "talkLabel": "m"},
                       {"enabled": 1, "beginFrame": 5, "label": "m2", "talkLabel": "talk"}],
      "transitionControl": [{"enabled": 1, "label": "smile"}, {"enabled": 1, "label": "blush"},
                            {"enabled": 1, "label": "dup"}, {"enabled": 1, "label": "dup"}],
      "selectorControl": [{"label": "off", "enabled": 0, "optionList": [{"label": "blush"}]},
                          {"label": "face", "enabled": 1, "optionList": [
                              {"label": "smile", "offValue": 0, "onValue": 1}, {"label": "none", "onValue": 2}]},
                          {"label": "twice", "enabled": 1, "optionList": [{"label": "dup", "onValue": 1}]}],
      "loopControl": [{"enabled": 1, "transitionList": [[0, 10, 4], [10, 0]], "var_loop": "breath"}],
      "instantVariableList": ["i1", "i2"],
      "timelineControl": [{"label": "t", "n": 1}, {"label": "t", "n": 2}])"));
  ASSERT_EQ(rec.eyeList.size(), 1u);
  EXPECT_EQ(rec.bindings.at(u"eye").index, 0);
  // The eye and eyebrow controls start at their "beginFrame".
  EXPECT_EQ(rec.eyeList[0].control->frame, 2.0f);
  EXPECT_EQ(rec.eyebrowList[0].control->frame, 3.0f);
  EXPECT_EQ(rec.bindings.at(u"m").type, MimicVariableBinding::kMouth);
  EXPECT_EQ(rec.mouthList[0].control->beginFrame, 4);
  EXPECT_EQ(rec.bindings.at(u"brow").type, MimicVariableBinding::kEyebrow);
  // A mouth is reachable by its label and its talk label, both bound to the same position. The
  // first mouth uses one name for both, which must cause no conflict.
  EXPECT_EQ(rec.bindings.at(u"talk").type, MimicVariableBinding::kMouth);
  EXPECT_EQ(rec.bindings.at(u"talk").index, 1);

  // The enabled selector took "smile" over; the disabled one took nothing.
  EXPECT_FALSE(rec.transitionList[0].enabled);
  EXPECT_TRUE(rec.transitionList[1].enabled);
  ASSERT_EQ(rec.selectorList.size(), 2u);
  // The disabled selector takes no position, so "twice" has index 1 and not 2.
  EXPECT_EQ(rec.bindings.at(u"twice").index, 1);
  // Of two transitions of one label an option takes the first.
  EXPECT_EQ(rec.selectorList[1].control->options[0].tween, rec.transitionList[2].tween.get());
  EXPECT_FALSE(rec.transitionList[2].enabled);
  EXPECT_TRUE(rec.transitionList[3].enabled);
  const auto &sel = *rec.selectorList[0].control;
  ASSERT_EQ(sel.options.size(), 2u);
  EXPECT_EQ(sel.options[0].tween, rec.transitionList[0].tween.get());
  // No transition is called "none". The option is still kept, with a null tween, so that later
  // options would not shift to another index.
  EXPECT_EQ(sel.options[1].tween, nullptr);
  float v = -1;
  rec.transitionList[0].tween->Update(0, &v);
  EXPECT_EQ(v, 1.0f) << "option 0 selected at set-up";
  // Being taken over disabled the transition, so setting its own variable must leave the tween at
  // 1.
  rec.SetVariable(u"smile", 0, 0, 0);
  rec.transitionList[0].tween->Update(0, &v);
  EXPECT_EQ(v, 1.0f) << "the taken-over variable does nothing";
  // Selecting option 1 sends "smile" to its off value of 0, at once because the duration is 0.
  rec.SetVariable(u"face", 1, 0, 0);
  rec.transitionList[0].tween->Update(0, &v);
  EXPECT_EQ(v, 0.0f) << "the selector moves it";

  // Each inner list is from, to and length; the second omits the length, which then reads as 0.
  const auto &loop = *rec.loopList[0].control;
  ASSERT_EQ(loop.segments.size(), 2u);
  EXPECT_EQ(loop.segments[0].from, 0.0f);
  EXPECT_EQ(loop.segments[0].to, 10.0f);
  EXPECT_EQ(loop.segments[0].length, 4.0f);
  EXPECT_EQ(loop.segments[1].length, 0.0f);
  EXPECT_EQ(rec.bindings.at(u"breath").type, MimicVariableBinding::kLoop);
  EXPECT_EQ(rec.instantVariables.size(), 2u);
  // Two timelines share the label "t", so only one remains, and "n" shows which.
  ASSERT_EQ(rec.timelines.size(), 1u);
  EXPECT_EQ(rxbPropAccessor(rec.timelines.at(u"t").definition).ReadInt(u"n", 0, nullptr), 2) << "the later wins";
}

}  // namespace
