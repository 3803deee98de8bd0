/*
 * Drives a controller subclass that logs its stores through the life of a scene element: XML is
 * parsed into it, the sequencer children become tracks, playback applies those tracks, and the
 * element is written out again. ReadInto and Written wrap the two XML directions, so a test can
 * chain them and compare text. The log shows the order and number of stores, which the
 * controller's final state alone could not show. Parameters are addressed by index, and many
 * expectations depend on whether a parameter has a track, since without one its value cannot be
 * changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::FirstElement;
using composer_test::XmlText;
using MovenaGL::S3DSceneComposer;
using Descriptor = S3DSceneComposer::ParameterDescriptor;

constexpr Descriptor D(const wchar_t *key, int32_t type, uint32_t attributes = 0) {
  return Descriptor{key, static_cast<uint32_t>(type), attributes, nullptr, nullptr, 0, 0};
}

// Records every real value stored, with the keyframe count its track had at that moment.
class TrackedController : public S3DSceneComposer::Controller {
 public:
  // A keyframe count of 0 stands both for a parameter without a track and for a track that is
  // still empty. String stores are logged with value and count 0.
  struct Store {
    int64_t index;
    double value;
    uint32_t keyframes;
  };
  // The order of these calls fixes the indices used throughout the tests: speed 0, count 1,
  // command 2, blob 3, still 4, hidden 5. Inserting a parameter in the middle would shift them,
  // including the 5 in IsParameterActive.
  TrackedController() : Controller(L"tracked") {
    AppendParameter(D(L"speed", S3DSceneComposer::typeScalar));
    AppendParameter(D(L"count", S3DSceneComposer::typeInteger));
    AppendParameter(D(L"command", S3DSceneComposer::typeScalar, S3DSceneComposer::attrEditorCommand));
    AppendParameter(D(L"blob", S3DSceneComposer::typeBinary));
    AppendParameter(D(L"still", S3DSceneComposer::typeScalar));
    AppendParameter(D(L"hidden", S3DSceneComposer::typeScalar));
  }
  bool IsParameterActive(int64_t index) override { return index != 5; }
  // The entry is logged before the base class acts, so the count is the one from before the store.
  // A call is logged even when the parameter has no track and the base class changes nothing.
  void SetRealValue(int64_t index, double value) override {
    S3DSceneComposer::Sequencer *track = GetParameterSequencer(index);
    stores.push_back({index, value, track != nullptr ? track->GetKeyFrameCount() : 0u});
    Controller::SetRealValue(index, value);
  }
  // Logged so that a string value passed for the binary or any other parameter would also raise
  // the store count that the tests compare.
  void SetStringValue(int64_t index, const wchar_t *text) override {
    stores.push_back({index, 0, 0});
    Controller::SetStringValue(index, text);
  }
  std::vector<Store> stores;
};

// Without an element the result is 99, which differs from the 0 that callers assert, so the test
// stops there instead of dereferencing null. The parsed document dies on return, so what the
// controller keeps must not depend on it.
uint32_t ReadInto(S3DSceneComposer::Controller &controller, const std::string &xml) {
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *element = FirstElement(document, xml);
  EXPECT_NE(element, nullptr);
  return element != nullptr ? controller.ReadXML(nullptr, nullptr, *element) : 99u;
}

// Each call writes into a new element, so two results can be compared as whole texts. A failing
// write is reported, but the text is still returned.
std::string Written(S3DSceneComposer::Controller &controller) {
  SSystem::SXMLDocument element;
  EXPECT_EQ(controller.WriteXML(nullptr, element, false), 0u);
  return XmlText(element);
}

TEST(SceneController, AnElementReadsBackWithItsTracksAndKeepsForeignChildrenAfterTheParameters) {
  TrackedController controller;
  // The foreign note stands before the parameters here but is expected after them in the written
  // text. The command, blob and hidden elements each carry a value and a sequencer, so ignoring
  // them has to be deliberate.
  ASSERT_EQ(ReadInto(controller,
                     "<tracked id=\"c1\"><note a=\"1\"><deep/></note>"
                     "<speed value=\"2.5\"><sequencer><keyframe frame=\"0\" value=\"1\"/>"
                     "<keyframe frame=\"10\" value=\"3\"/></sequencer></speed>"
                     "<command value=\"9\"><sequencer/></command><blob value=\"AA\"><sequencer/></blob>"
                     "<hidden value=\"4\"><sequencer/></hidden></tracked>"),
            0u);
  EXPECT_EQ(composer_test::Utf8(SSystem::SString(controller.GetID())), "c1");
  EXPECT_EQ(controller.GetKeptElementCount(), 1u);
  // "value" reached the track's default and the controller before the keyframes were read.
  ASSERT_GE(controller.stores.size(), 1u);
  EXPECT_EQ(controller.stores[0].index, 0);
  EXPECT_EQ(controller.stores[0].value, 2.5);
  // The element holds two keyframes, so a count of 0 proves that the value was stored before they
  // were read.
  EXPECT_EQ(controller.stores[0].keyframes, 0u);
  EXPECT_EQ(controller.GetRealValue(0), 2.5);
  // The editor command and the inactive parameter are neither read nor written; a binary
  // parameter gets no track.
  EXPECT_EQ(controller.GetParameterSequencer(2), nullptr);
  EXPECT_EQ(controller.GetParameterSequencer(3), nullptr);
  EXPECT_EQ(controller.GetParameterSequencer(5), nullptr);
  EXPECT_EQ(controller.stores.size(), 1u) << "only the speed's value is stored";

  const std::string first = Written(controller);
  EXPECT_EQ(first.find("command"), std::string::npos) << first;
  EXPECT_EQ(first.find("hidden"), std::string::npos) << first;
  // The input has no count element, yet one is expected in the output. If it were missing, find
  // would give npos, the largest size_t, and the later comparison of count with note would fail.
  const size_t speed = first.find("<speed"), count = first.find("<count"), note = first.find("<note");
  ASSERT_NE(speed, std::string::npos) << first;
  ASSERT_NE(note, std::string::npos) << first;
  EXPECT_LT(speed, count);
  EXPECT_LT(count, note);
  EXPECT_NE(first.find("<deep"), std::string::npos) << first;
  EXPECT_NE(first.find("frame=\"10\""), std::string::npos) << first;

  // The comparison is with the first output and not with the input, because writing drops the
  // command and hidden elements and moves the note. From then on reading and writing must change
  // nothing.
  TrackedController again;
  ASSERT_EQ(ReadInto(again, first), 0u);
  EXPECT_EQ(Written(again), first);
}

TEST(SceneController, ReadingAgainReplacesTheKeptElementsAndAMissingIdEmptiesTheId) {
  TrackedController controller;
  ASSERT_EQ(ReadInto(controller, "<tracked id=\"x\"><a/><b/></tracked>"), 0u);
  EXPECT_EQ(controller.GetKeptElementCount(), 2u);
  ASSERT_EQ(ReadInto(controller, "<tracked><c/></tracked>"), 0u);
  EXPECT_EQ(controller.GetKeptElementCount(), 1u);
  // The id from the first read must not survive, and its absence is a null pointer, not an empty
  // string.
  EXPECT_EQ(controller.GetID(), nullptr);
  const std::string text = Written(controller);
  EXPECT_EQ(text.find("<a"), std::string::npos) << text;
  EXPECT_NE(text.find("<c"), std::string::npos) << text;
}

TEST(SceneController, WithoutATrackValuesAreTheParameterDefaultsAndSettersChangeNothing) {
  TrackedController controller;
  // Nothing has been read yet, so parameter 4 has no track: the 5.0 has nowhere to go and the
  // value stays 0.
  controller.SetRealValue(4, 5.0);
  EXPECT_EQ(controller.GetRealValue(4), 0.0);
  // A value attribute without a sequencer child creates no track, so the 7 is dropped and the
  // count reads as 0.
  ASSERT_EQ(ReadInto(controller, "<tracked><count value=\"7\"/></tracked>"), 0u);
  EXPECT_EQ(controller.GetIntegerValue(1), 0);
  double sized = 1;
  EXPECT_EQ(controller.GetValue(&sized, sizeof(sized), 4), 0u);
}

TEST(SceneController, ContinuousPlaybackSkipsTracksWithoutKeyframesAndAJumpAppliesThemAll) {
  // Modes 0 and 1 leave out a track without keyframes, while modes 2 and 3 apply it with its
  // default, here 7. The speed track has keyframes and must reach 3, its value at frame 10, in all
  // four modes.
  struct Case {
    const char *name;
    int32_t mode;
    bool stillApplied;
  };
  const Case cases[] = {{"continuous", 0, false}, {"again", 1, false}, {"jump", 2, true}, {"anew", 3, true}};
  for (const Case &c : cases) {
    TrackedController controller;
    ASSERT_EQ(ReadInto(controller,
                       "<tracked><speed value=\"0\"><sequencer><keyframe frame=\"0\" value=\"1\"/>"
                       "<keyframe frame=\"10\" value=\"3\"/></sequencer></speed>"
                       "<still value=\"7\"><sequencer/></still></tracked>"),
              0u);
    ASSERT_NE(controller.GetParameterSequencer(4), nullptr) << c.name;
    // Reading has already stored 7 for parameter 4. Without clearing the log, that entry would
    // look like a store made by ApplySequencers.
    controller.stores.clear();
    controller.ApplySequencers(c.mode, 10);
    bool speedSet = false, stillSet = false;
    for (const auto &store : controller.stores) {
      // A plain assignment lets the last store of an index decide, and the flag stays false when
      // the index was never stored.
      if (store.index == 0) speedSet = store.value == 3.0;
      if (store.index == 4) stillSet = store.value == 7.0;
    }
    EXPECT_TRUE(speedSet) << c.name;
    EXPECT_EQ(stillSet, c.stillApplied) << c.name;
  }
}

TEST(SceneController, RunTimeClassAndScriptNameAreTheControllers) {
  // TrackedController overrides neither the class record nor the script name, so these are the
  // answers a subclass inherits.
  TrackedController controller;
  EXPECT_TRUE(controller.IsKindOf(&S3DSceneComposer::ParameterProperty::kClassRecord));
  EXPECT_STREQ(S3DSceneComposer::Controller::kClassRecord.name, "MovenaGL::S3DSceneComposer::Controller");
  EXPECT_STREQ(controller.GetScriptClassName(), L"RuxalTez4.SceneController");
}

}  // namespace
