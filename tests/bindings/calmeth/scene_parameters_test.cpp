// Parameters, tracks and parameter descriptions as programs use them on the items of a
// composed scene.
#include <gtest/gtest.h>

#include <string>

#include "scene_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Runs small script programs against the items of a composed scene and compares the text each
// returns with an expected string, so one string often packs several results side by side. An
// expected string that begins with "!" stands for a raised error and its message. Where the
// returned text cannot show what reached the engine side, the test looks at the probe controller's
// stored numbers from C++ once the program has ended. That works only for programs that begin with
// kWithProbe, since it makes the controller under the id the lookup uses.
class SceneParameters : public SceneProgramTest {
 protected:
  // What the probe controller "k" of "lamp", made by the program, last stored; null without it.
  const double *ProbeStored() {
    // The cast gives null both when "lamp" has no controller "k" and when that controller is of
    // another class, so one check covers both.
    auto *controller = dynamic_cast<ProbeController *>(composed_->Find(L"lamp")->GetControllerAs(L"k"));
    // The numbers are not copied: the pointer leads to the controller's own data and is good only
    // while that controller lives.
    return controller != nullptr ? controller->stored : nullptr;
  }
};

// A prefix, not a whole program: each test appends statements that use the variable k. The id "k"
// must stay the same as the one ProbeStored looks up.
const char *const kWithProbe =
    "SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); "
    "SceneController k = a.createController(0, \"probe_controller\", \"k\"); ";

TEST_F(SceneParameters, ColoursPackAndUnpackOnTheByteScale) {
  // Components are rounded with halves going up, then held to 0..255: 127.5 becomes 128 (0x80),
  // 0.49 becomes 0, 0.5 becomes 1, and 300 or 1e30 becomes 255. x is the highest of the three
  // bytes. Unpacking ignores the top byte, so 0x7F123456 gives 0x12, 0x34, 0x56, which is 18, 52,
  // 86.
  const Row rows[] = {
      {"return SceneParameter.colorFromVector(new Vector3D(255.4, 127.5, -3));", "16744448"},  // 0xFF8000
      {"return SceneParameter.colorFromVector(new Vector3D(300, 0.49, 0.5));", "16711681"},    // 0xFF0001
      {"return SceneParameter.colorFromVector(new Vector3D(1e30, -1e30, 0));", "16711680"},
      {"return SceneParameter.colorFromVector(null);", "0"},
      {"Vector3D v = SceneParameter.vectorFromColor(0x7F123456); return \"\" + v.x + \",\" + v.y + \",\" + v.z;",
       "18.,52.,86."},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(SceneParameters, ItemValuesGoThroughTheTypedAccessors) {
  // The indices are the item's own parameters: 0 is its position, 2 its zoom and 6 its visibility.
  // In the last row the three zeros are two byte counts, since the position gives no binary value
  // whatever size is asked, and the scalar "0." of an index the item does not have.
  const Row rows[] = {
      // Position by index, seen by the item's own placement too.
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); a.setVectorParameter(0, new Vector3D(1, 2, 3)); "
       "Vector3D v = a.getVectorParameter(0); Vector3D p = a.getItemPosition(); "
       "return \"\" + v.x + v.y + v.z + \" \" + p.x + p.y + p.z;",
       "1.2.3. 1.2.3."},
      // No structure: nothing is written, nothing raised.
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); a.setMatrixParameter(1, null); "
       "a.setVectorParameter(2, new Vector3D(2, 3, 4)); a.setVectorParameter(2, null); "
       "return \"\" + a.getMatrixParameter(1).m[0] + \" \" + a.getVectorParameter(2).y;",
       "1. 3."},
      // The engine gives no 4-vector here: w is 1 all the same; no 4x4 matrix gives the identity.
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); Vector3D4 v = a.getVector4DParameter(0); "
       "Matrix4D m = a.getMatrix4DParameter(0); return \"\" + v.w + \" \" + m.m[0] + m.m[1] + m.m[5] + m.m[15];",
       "1. 1.0.1.1."},
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); a.setBooleanParameter(6, false); "
       "boolean hidden = !a.getBooleanParameter(6) && !a.isItemVisible(); a.setBooleanParameter(6, true); "
       "return \"\" + hidden + a.isItemVisible();",
       "truetrue"},
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); Uint8Pointer b = new Uint8Pointer(new "
       "ArrayBuffer(8)); return \"\" + a.getBinaryParameter(b, 24, 0) + a.getBinaryParameter(b, 8, 0) + "
       "a.getScalarParameter(99);",
       "000."},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(SceneParameters, AFourVectorsFourthComponentIsAlwaysOne) {
  // The engine's fourth value is not the script's w, either way.
  EXPECT_EQ(Run(std::string(kWithProbe) +
                "k.setVector4DParameter(99, new Vector3D4(1, 2, 3, 9)); Vector3D4 v = k.getVector4DParameter(99); "
                "return \"\" + v.x + v.y + v.z + v.w;"),
            "5.6.7.1.");
  // The read above gives 5, 6, 7 and not the 1, 2, 3 just written, so the text says nothing about
  // the write; only the stored numbers do.
  const double *stored = ProbeStored();
  // A fatal check, because the lines below index the pointer.
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored[0], 1);
  EXPECT_EQ(stored[2], 3);
  // The script passed 9 as w, so a 1 here shows the value was replaced on the way in, not only on
  // the way out.
  EXPECT_EQ(stored[3], 1);
}

// Raw bytes go to and come from the parameter unchanged, as many as the engine takes.
TEST_F(SceneParameters, BinaryValuesPassTheirBytes) {
  // The setter takes index, pointer, size, but the getter takes pointer, size, index. Four doubles
  // make the 32 bytes, and the result joins the count 32 with out[0] = 5 and out[3] = 8 as text,
  // not as a sum.
  EXPECT_EQ(Run(std::string(kWithProbe) +
                "Float64Pointer in = new Float64Pointer(new ArrayBuffer(32)); for (int i = 0; i < 4; i++) in[i] = i + 1; "
                "k.setBinaryParameter(99, new Uint8Pointer(in), 32); Float64Pointer out = new Float64Pointer(new "
                "ArrayBuffer(32)); int n = k.getBinaryParameter(new Uint8Pointer(out), 32, 99); return \"\" + n + \" \" + "
                "out[0] + out[3];"),
            "32 5.8.");
  const double *stored = ProbeStored();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored[0], 1);
  // The last of the four doubles arriving as 4 shows that the whole 32 bytes were passed.
  EXPECT_EQ(stored[3], 4);
}

TEST_F(SceneParameters, KeyFramesAreSearchedByFrame) {
  // Leaves key frames at 0, 10 and 20 under indices 0, 1 and 2. One k serves all three inserts, so
  // the track has to copy its values at each insert.
  const char *const kTrack =
      "SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); SceneSequencer s = a.createParameterSequencer(0); "
      "SceneSequencer.KeyFrameParam k = new SceneSequencer.KeyFrameParam(); "
      "for (int i = 0; i < 3; i++) { k.iFrame = i * 10; s.insertKeyFrame(i, k); } ";
  // findKeyFrame wants an exact frame: 10 gives 1, 15 gives -1 and 20 gives 2, which after the
  // count 3 reads "31-12". orderKeyFrameIndex gives the place where a frame would go in: 15 gives
  // 2, 25 gives 3 (past the end) and -5 gives 0. Once the track is removed from the item, the
  // script's s is empty and fails the check on this.
  const struct {
    const char *body;
    const char *expected;
  } rows[] = {
      {"return \"\" + s.getKeyFrameCount() + s.findKeyFrame(10) + s.findKeyFrame(15) + s.findKeyFrame(20);", "31-12"},
      {"return \"\" + s.orderKeyFrameIndex(15) + s.orderKeyFrameIndex(25) + s.orderKeyFrameIndex(-5);", "230"},
      {"k.speedIn = 0.5; k.nFlags = SceneSequencer.keyframeCorner; k.iFrame = 10; boolean set = "
       "s.setKeyFrameParameter(1, k); SceneSequencer.KeyFrameParam r = new SceneSequencer.KeyFrameParam(); "
       "boolean got = s.getKeyFrameParameter(1, r); return \"\" + set + got + r.iFrame + r.nFlags + r.speedIn + "
       "s.getKeyFrameParameter(7, r);",
       "truetrue1010.5false"},
      {"s.getKeyFrameParameter(0, null); return 0;",
       "!SceneSequencer.getKeyFrameParameter 関数の引数が不正です"},
      {"s.insertKeyFrame(0, null); return 0;", "!SceneSequencer.insertKeyFrame 関数の引数が不正です"},
      {"s.removeKeyFrame(0); return \"\" + s.getKeyFrameCount() + (a.getParameterSequencer(0) != null) + "
       "(a.getParameterSequencer(3) == null);",
       "2truetrue"},
      {"a.removeParameterSequencer(0); return s.getKeyFrameCount();", "!this が SceneSequencer ではありません"},
  };
  for (const auto &row : rows) {
    // The row's text is printed on failure, as the loop has no other mark of which row it was.
    EXPECT_EQ(RunFresh(std::string(kTrack) + row.body), row.expected) << row.body;
  }
}

TEST_F(SceneParameters, PropertiesDescribeTheirParameters) {
  // The first result ends in -1 for an unknown name, followed by 0 for the length of the empty id
  // at an index out of range. The value 2147483648 is 2 to the 31st, so the constant must reach
  // the script unsigned or wider than 32 bits to print as positive.
  const Row rows[] = {
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); int z = a.findParameterID(SceneItem.paramZoom); "
       "return \"\" + z + a.getParameterID(0) + \" \" + a.getParameterType(0) + (a.getParameterType(z) == "
       "SceneProperty.typeZoom) + a.isParameterValidation(0) + (a.getParameterCount() >= 17) + "
       "a.findParameterID(\"nothing\") + a.getParameterID(9999).length();",
       "2position 1truetruetrue-10"},
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); a.setItemIdentity(\"light\"); "
       "return a.getItemIdentity();",
       "light"},
      {"return \"\" + SceneProperty.attrAppExtension8 + \" \" + SceneProperty.attrNoSerializeFlags + \" \" + "
       "SceneProperty.attrConstant7 + \" \" + SceneProperty.typeVector2;",
       "2147483648 1280 28673 15"},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(SceneParameters, AValueOfAnotherKindFailsTheThisCheck) {
  // A value made with new has no engine object behind it. The error names the class that declares
  // the method, so getVectorParameter on a SceneSequencer complains of SceneParameter. The last
  // row is the counterpart: a track got from an item passes the same check, and index -1 then
  // reads as a zero vector.
  const Row rows[] = {
      {"SceneProperty p = new SceneProperty(); return p.getParameterCount();", "!this が SceneProperty ではありません"},
      {"SceneSequencer s = new SceneSequencer(); return s.getVectorParameter(0);",
       "!this が SceneParameter ではありません"},
      {"SceneItem a = Probe.composition().getSceneItemAs(\"lamp\"); SceneSequencer s = "
       "a.createParameterSequencer(0); SceneProperty p = a; return \"\" + s.getVectorParameter(-1).x + "
       "(p.getParameterCount() > 0);",
       "0.true"},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
}

}  // namespace
}  // namespace CalmethBindingsTest
