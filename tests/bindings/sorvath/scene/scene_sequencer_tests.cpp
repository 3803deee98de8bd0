// RuxalTez4.SceneSequencer from whole programs, over sequencers the test makes by parameter
// type: key-frame records, searches, eased progress, ordering passes, frame values and the
// signal texts a command sequencer delivers.
#include <gtest/gtest.h>

#include <string>

#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "tests/bindings/sorvath/image/package_run.h"

namespace sorvath_scene_test {
namespace {

using sorvath_image_test::RunWithPackage;

// SequencerProbe.make(type): a new sequencer for a parameter of that type, owned by the result.
void SequencerProbeMake(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  const auto type = static_cast<int32_t>(args.NextInteger());
  // No composition holds this sequencer, so ownership passes to the script object, unlike the
  // objects SceneProbe hands out.
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.SceneSequencer",
                             MovenaGL::S3DSceneComposer::CreateSequencerOfType(type));
}

// Defined before the flag below, since objects in one source file are initialized in order and the
// flag's lambda links these entries. They sit at namespace scope so that they last as long as the
// list.
Sorvath::LNativeFuncEntry sequencerProbeNatives[] = {{U"SequencerProbe_make", &SequencerProbeMake, nullptr}};
const bool sequencerProbeRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : sequencerProbeNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

// kf fills a 16-byte key-frame record: the frame as an int in slot 0, the incoming and outgoing
// speeds as floats in slots 2 and 3. frames inserts at -1, which appends, so key frames keep the
// order given even when unsorted; a negative c leaves only two. order prints each frame number
// followed by a dot.
const std::string kSequencerProbe =
    "class SequencerProbe { public static native RuxalTez4.SceneSequencer make(int type); }\n"
    "String cls(Exception e) { return e.getClass().toString(); }\n"
    "void* kf(int frame, double speedIn, double speedOut) {\n"
    "  int* k = new int[4]; k[0] = frame; void* raw = k; float* f = (float*) raw; f[2] = speedIn; f[3] = speedOut; return k;\n"
    "}\n"
    "RuxalTez4.SceneSequencer frames(int type, int a, int b, int c) {\n"
    "  RuxalTez4.SceneSequencer s = SequencerProbe.make(type);\n"
    "  s.insertKeyFrame(-1, kf(a, 1.0, 1.0)); s.insertKeyFrame(-1, kf(b, 1.0, 1.0));\n"
    "  if (c >= 0) s.insertKeyFrame(-1, kf(c, 1.0, 1.0));\n"
    "  return s;\n"
    "}\n"
    "String order(RuxalTez4.SceneSequencer s) {\n"
    "  String t = \"\"; int* k = new int[4];\n"
    "  for (long i = 0; i < s.getKeyFrameCount(); i++) { s.getKeyFrameParameter(i, k); t = t + k[0] + \".\"; }\n"
    "  return t;\n"
    "}\n";

std::string RunSequencerProgram(const std::string &program) {
  const auto ran = RunWithPackage(kSequencerProbe + program);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

// The call returns the index of the key frame at or before the frame and writes the eased fraction
// towards the next one. An empty sequencer gives 0 and 0.
TEST(SorvathSceneSequencer, ProgressEasesBySpeedsAndRestsOnKeyFramesAndOutside) {
  // The expected values fit a cubic from 0 to 1 whose end slopes are the left key's outgoing and
  // the right key's incoming speed. With both at 1 it is a straight line: frame 2 of 10 gives 0.2.
  // With both at 0 it is 3t² - 2t³, so 0.12 - 0.016 = 0.104. With 3 and 0 at t = 0.5 it is 0.5 + 3
  // * 0.125 = 0.875. On the last key frame, before the first and after the last the fraction is 0.
  // Seven bytes cannot hold the double, so that call throws.
  EXPECT_EQ(RunSequencerProgram("double* p = new double[1];"
                "RuxalTez4.SceneSequencer s = SequencerProbe.make(6);"
                "Console.print(\"\" + s.getKeyFrameProgress(p, 3) + \":\" + p[0] + \" \");"
                "s.insertKeyFrame(-1, kf(0, 1.0, 1.0)); s.insertKeyFrame(-1, kf(10, 1.0, 1.0));"
                "long r = s.getKeyFrameProgress(p, 2); Console.print(\"\" + r + \":\" + (p[0] - 0.2 < 0.000000000001 && 0.2 - p[0] < 0.000000000001) + \" \");"
                "s.setKeyFrameParameter(0, kf(0, 0.0, 0.0)); s.setKeyFrameParameter(1, kf(10, 0.0, 0.0));"
                "s.getKeyFrameProgress(p, 2); Console.print(\"\" + (p[0] - 0.104 < 0.000000000001 && 0.104 - p[0] < 0.000000000001) + \" \");"
                "s.setKeyFrameParameter(0, kf(0, 0.0, 3.0));"
                "s.getKeyFrameProgress(p, 5); Console.print(\"\" + p[0] + \" \");"
                "r = s.getKeyFrameProgress(p, 10); Console.print(\"\" + r + \":\" + p[0] + \" \");"
                "r = s.getKeyFrameProgress(p, -5); Console.print(\"\" + r + \":\" + p[0] + \" \");"
                "r = s.getKeyFrameProgress(p, 15); Console.print(\"\" + r + \":\" + p[0] + \" \");"
                "try { s.getKeyFrameProgress(new byte[7], 5); } catch (Exception e) { Console.print(cls(e)); }"),
            "0:0. 0:1 1 0.875 1:0. 0:0. 1:0. NullPointerException");
}

// orderKeyFrameIndex gives the place where a frame belongs: with keys 0, 10 and 20, frame 10 gives
// 1, 15 gives 2, 25 gives 3 and -1 gives 0. findKeyFrame wants an exact match and otherwise gives
// -1.
TEST(SorvathSceneSequencer, SearchesFindOrPlaceAFrame) {
  // The 7s show that a failed range call still writes: the empty sequencer returns 0 and sets both
  // ends to 0, which prints "000". "10,20" is the result 1 followed by the range 0,20.
  EXPECT_EQ(RunSequencerProgram("RuxalTez4.SceneSequencer s = frames(6, 0, 10, 20);"
                "Console.print(\"\" + s.orderKeyFrameIndex(10) + s.orderKeyFrameIndex(15) + s.orderKeyFrameIndex(25)"
                "  + s.orderKeyFrameIndex(-1) + \" \" + s.findKeyFrame(20) + \" \" + s.findKeyFrame(15) + \" \");"
                "RuxalTez4.SceneSequencer e = SequencerProbe.make(6);"
                "int* a = new int[1]; int* b = new int[1]; a[0] = 7; b[0] = 7;"
                "Console.print(\"\" + e.orderKeyFrameIndex(3) + \" \" + e.findKeyFrame(3) + \" \" + e.getKeyFrameRange(a, b) + a[0] + b[0] + \" \");"
                "Console.print(\"\" + s.getKeyFrameRange(a, b) + a[0] + \",\" + b[0] + \" \");"
                "try { s.getKeyFrameRange(a, new byte[3]); } catch (Exception e2) { Console.print(cls(e2)); }"),
            "1230 2 -1 0 -1 000 10,20 NullPointerException");
}

// One normalize pass swaps neighbours from front to back and returns whether it swapped. 30, 10,
// 20 is sorted after one pass because 30 travels to the end; 20, 30, 10 becomes 20, 10, 30 first
// and needs a second pass, and the third returns 0.
TEST(SorvathSceneSequencer, KeyFrameEditsRefuseIndicesPastTheEndAndOrderingIsOnePass) {
  // In "00990" reads at 3 and -1 and the write at 3 return 0, and k keeps its 99. Removing at -1
  // or 7 and swapping with 9 change nothing. The 12-byte buffer is shorter than a 16-byte record,
  // so the read throws.
  EXPECT_EQ(RunSequencerProgram("RuxalTez4.SceneSequencer s = frames(6, 30, 10, 20);"
                "Console.print(s.normalizeKeyFrameOrder() + order(s) + \" \");"
                "RuxalTez4.SceneSequencer t = frames(6, 20, 30, 10);"
                "boolean one = t.normalizeKeyFrameOrder(); String o1 = order(t); boolean two = t.normalizeKeyFrameOrder();"
                "Console.print(\"\" + one + o1 + two + order(t) + t.normalizeKeyFrameOrder() + \" \");"
                "int* k = new int[4]; k[0] = 99;"
                "Console.print(\"\" + t.getKeyFrameParameter(3, k) + t.getKeyFrameParameter(-1, k) + k[0]"
                "  + t.setKeyFrameParameter(3, kf(5, 1.0, 1.0)) + \" \");"
                "t.removeKeyFrame(-1); t.removeKeyFrame(7); t.swapKeyFrame(0, 9); Console.print(order(t) + \" \");"
                "t.swapKeyFrame(0, 2); t.removeKeyFrame(1); Console.print(order(t) + \" \");"
                "try { t.getKeyFrameParameter(0, new byte[12]); } catch (Exception e) { Console.print(cls(e)); }"),
            "110.20.30. 120.10.30.110.20.30.0 00990 10.20.30. 30.10. NullPointerException");
}

// Frame values come from a table. After the second key moves from 10 to 20, frame 5 still reads 5
// instead of 2.5; only updateAllFrameValues brings the new spacing in, and then frame 10 reads 5.
TEST(SorvathSceneSequencer, FrameValuesFollowTheTableAndOtherKindsGiveNeutralValues) {
  // A scalar sequencer answers the other kinds with an identity matrix, empty text, 0 and false.
  // Inserting at 9, past the end, appends. With mode 0, frame 7 delivers "one" and "two" joined by
  // a newline, frame 12 only "three", and a repeat nothing, since delivered signals are not sent
  // again. Mode 2 gives "two" on its own frame 5 and nothing at 6; mode -1 also gives "two" at 5,
  // although it was already delivered.
  EXPECT_EQ(RunSequencerProgram("RuxalTez4.SceneSequencer s = frames(6, 0, 10, -1);"
                "s.setScalarParameter(0, 0.0); s.setScalarParameter(1, 10.0);"
                "Console.print(\"\" + s.getInterpolateMethod() + \" \" + s.getFrameScalar(5.0) + \" \");"
                "s.setKeyFrameParameter(1, kf(20, 1.0, 1.0)); Console.print(\"\" + s.getFrameScalar(5.0) + \" \");"
                "s.updateAllFrameValues(); Console.print(\"\" + s.getFrameScalar(10.0) + \" \");"
                "double* m = (double*) s.getFrameMatrix(3.0); Console.print(\"\" + m[0] + m[1] + m[4] + \" [\" + s.getFrameCommand(3.0, 0) + \"] \""
                "  + s.getFrameInteger(3.0) + s.getFrameBoolean(3.0) + \" \");"
                "RuxalTez4.SceneSequencer c = SequencerProbe.make(10);"
                "c.insertKeyFrame(9, kf(0, 1.0, 1.0)); c.insertKeyFrame(9, kf(5, 1.0, 1.0)); c.insertKeyFrame(9, kf(10, 1.0, 1.0));"
                "c.setCommandParameter(0, \"one\"); c.setCommandParameter(1, \"two\"); c.setCommandParameter(2, \"three\");"
                "Console.print(c.getInterpolateMethod() + \"[\" + c.getFrameCommand(7.0, 0) + \"][\" + c.getFrameCommand(12.0, 0)"
                "  + \"][\" + c.getFrameCommand(12.0, 0) + \"][\" + c.getFrameCommand(5.0, 2) + \"][\" + c.getFrameCommand(6.0, 2)"
                "  + \"][\" + c.getFrameCommand(5.0, -1) + \"]\");"),
            "2 5. 5. 5. 1.0.1. [] 00 0[one\ntwo][three][][two][][two]");
}

}  // namespace
}  // namespace sorvath_scene_test
