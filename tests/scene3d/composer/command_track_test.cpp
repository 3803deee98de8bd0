/*
 * Tests how tracks of texts answer a frame request in the four modes 0 to 3. A command track
 * remembers how far playback has come and hands out a text when it is passed, while a selector
 * track looks up the text in force at the frame. Because of that memory, the order of requests
 * matters for command tracks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene3d/composer/sequencer/s3d_command_sequencer.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Key;
using composer_test::ReadTrack;
using composer_test::SequencerPtr;
using MovenaGL::S3DSceneComposer;

// The keyframes are listed out of order on purpose: reading sorts them by frame, so A at 10
// becomes index 0.
SequencerPtr Signal() {
  return ReadTrack(S3DSceneComposer::typeCommand,
                   "<t><keyframe frame=\"20\" value=\"B\"/><keyframe frame=\"10\" value=\"A\"/></t>");
}

// "(none)" for no text.
std::wstring Command(S3DSceneComposer::Sequencer &track, int32_t mode, double frame) {
  const wchar_t *text = track.GetFrameCommand(mode, frame);
  return text != nullptr ? text : L"(none)";
}

TEST(CommandTrack, SignalsDeliverEachTextOnceWhenPlaybackPassesIt) {
  struct Step {
    int32_t mode;
    double frame;
    const wchar_t *text;
  };
  // Mode 0 returns what was passed since the last request, joined by line feeds. After going back
  // from 25 to 15, only B at 20 lies ahead, so 21 gives B alone. Mode 2 answers only on a
  // keyframe's own frame and otherwise gives null. Modes 2 and 3 also move the position: after a
  // jump to 5, playing to 12 delivers A again.
  const struct {
    const char *name;
    std::vector<Step> steps;
  } runs[] = {
      {"frame by frame",
       {{0, 0, L""}, {0, 9, L""}, {0, 10, L"A"}, {0, 11, L""}, {0, 19, L""}, {0, 20, L"B"},
        {0, 21, L""}}},
      {"a step over both", {{0, 9, L""}, {0, 25, L"A\nB"}}},
      {"backwards and on again", {{0, 25, L"A\nB"}, {0, 15, L""}, {0, 21, L"B"}}},
      {"jumps", {{2, 20, L"B"}, {2, 19, L"(none)"}, {0, 20, L"B"}, {1, 20, L""}}},
      {"jump before the first", {{0, 25, L"A\nB"}, {3, 5, L"(none)"}, {0, 12, L"A"}}},
  };
  for (const auto &run : runs) {
    // Each run needs a new track, since the playback position would carry over from the run
    // before.
    SequencerPtr track = Signal();
    for (const Step &step : run.steps) {
      EXPECT_EQ(Command(*track, step.mode, step.frame), step.text)
          << run.name << ": mode " << step.mode << " frame " << step.frame;
    }
  }
}

TEST(CommandTrack, SelectorsHoldTheLastTextInEveryMode) {
  SequencerPtr track = ReadTrack(S3DSceneComposer::typeSelector,
                                 "<t><keyframe frame=\"0\" value=\"A\"/>"
                                 "<keyframe frame=\"30\" value=\"B\"/></t>");
  for (int32_t mode : {0, 1, 2, 3}) {
    // Frame -5 lies before the first keyframe and still gets that keyframe's text.
    for (double f : {-5.0, 0.0, 15.0, 29.9}) EXPECT_EQ(Command(*track, mode, f), L"A") << mode << f;
    for (double f : {30.0, 1e9}) EXPECT_EQ(Command(*track, mode, f), L"B") << mode << f;
  }
  // Looking up a selector's text leaves the playback position untouched, even after all those
  // requests.
  EXPECT_EQ(static_cast<S3DSceneComposer::CommandSequencer *>(track.get())->GetLastPassedKeyFrame(),
            -1);
}

TEST(CommandTrack, TracksWithoutKeyFramesAndEditedTexts) {
  SequencerPtr selector = ReadTrack(S3DSceneComposer::typeSelector,
                                    "<t><default value=\"名前\"/></t>");
  EXPECT_EQ(Command(*selector, 0, 3), L"名前");
  SequencerPtr signal = ReadTrack(S3DSceneComposer::typeCommand, "<t/>");
  EXPECT_EQ(Command(*signal, 0, 3), L"");
  EXPECT_EQ(Command(*signal, 2, 3), L"(none)");
  signal->InsertKeyFrame(0, Key(5));
  signal->SetStringValue(0, L"let x = 1");
  EXPECT_EQ(Command(*signal, 0, 6), L"let x = 1");

  // A removed keyframe takes its text with it; an index past the end removes nothing.
  SequencerPtr edited = Signal();
  edited->RemoveKeyFrame(2);
  edited->RemoveKeyFrame(0);
  EXPECT_EQ(std::wstring(edited->GetStringValue(0)), L"B");
  EXPECT_EQ(Command(*edited, 0, 25), L"B");

  // An empty text after a non-empty one still ends the output with a line feed.
  SequencerPtr lines = ReadTrack(S3DSceneComposer::typeCommand,
                                 "<t><keyframe frame=\"1\" value=\"pause\"/>"
                                 "<keyframe frame=\"2\" value=\"\"/>"
                                 "<keyframe frame=\"3\" value=\"\xF0\x9F\x98\x80\"/></t>");
  // Duplicated before any playback, so this copy passes all three keyframes in one step while the
  // source goes in two.
  SequencerPtr atOnce(lines->Duplicate());
  EXPECT_EQ(Command(*atOnce, 0, 3), L"pause\n\xD83D\xDE00") << "no second line feed after the empty text";
  EXPECT_EQ(Command(*lines, 0, 2), L"pause\n");
  // Texts go out as their UTF-16 units widened one by one, as the scene file's reader gives them.
  EXPECT_EQ(Command(*lines, 0, 3), L"\xD83D\xDE00");
  SequencerPtr copy(lines->Duplicate());
  // The copy holds its own texts, so editing the source must not show through.
  lines->SetStringValue(2, L"changed");
  EXPECT_EQ(std::wstring(copy->GetStringValue(2)), L"\xD83D\xDE00");
  EXPECT_EQ(std::wstring(copy->GetStringValue(-1)), L"");
}

}  // namespace
