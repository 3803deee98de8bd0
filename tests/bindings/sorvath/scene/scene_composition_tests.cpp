// RuxalTez4.SceneComposition from whole programs: the play state through play, pause, restart,
// stop and finish, and the null exception once the composition is gone.
#include <gtest/gtest.h>

#include <string>

#include "tests/bindings/sorvath/image/package_run.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

const bool compositionProbeRegistered = RegisterSceneProbe();

TEST(SorvathSceneComposition, PausesNestAndPlayStopAndFinishResetThem) {
  const auto ran = RunWithPackage(
      std::string(kSceneProbeSource) +
      "String cls(Exception e) { return e.getClass().toString(); }\n"
      "String state(RuxalTez4.SceneComposition c) {\n"
      "  return \"\" + c.isPlayingComposition() + c.isPausedComposition() + c.isCompositionFinished() + \" \";\n"
      "}\n"
      "void body() {\n"
      "  RuxalTez4.SceneComposition c = (RuxalTez4.SceneComposition) SceneProbe.build(\"<model id=\\\"m\\\"/>\");\n"
      "  Console.print(state(c) + c.getCurrentPlayingFrame() + c.isEditMode() + \" \");\n"
      "  c.initializeItems(); c.playComposition(); Console.print(state(c));\n"
      "  c.pauseCompositoin(); c.pauseCompositoin(); c.restartComposition(); Console.print(state(c));\n"
      "  c.restartComposition(); Console.print(state(c));\n"
      "  c.pauseCompositoin(); c.stopCompositoin(); Console.print(state(c));\n"
      "  c.playComposition(); c.finishComposition(); Console.print(state(c));\n"
      "  c.postTimelineFrame(40.0); c.playComposition(); Console.print(state(c));\n"
      "  SceneProbe.drop();\n"
      "  try { c.playComposition(); } catch (Exception e) { Console.print(cls(e)); }\n"
      "}\n"
      "body();\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "000 0.0 100 110 100 000 001 100 NullPointerException");
}

}  // namespace
}  // namespace sorvath_scene_test
