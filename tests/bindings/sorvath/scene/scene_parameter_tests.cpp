// RuxalTez4.SceneParameter from whole programs, over a parameter object of the test's own: the
// colour conversions, typed values as copies, sized and binary forms checked against the bytes
// the script's pointer holds, string sets, and the null exception once the object is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/scene_parameter_object.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"
#include "tests/bindings/sorvath/image/package_run.h"

namespace sorvath_scene_test {
namespace {

using MovenaGL::S3DSceneComposer;
using sorvath_image_test::RunWithPackage;

// One value of each form at a fixed index: 0 matrix, 1 vector, 2 scalar, 3 integer, 4 boolean,
// 5 text, 6 a Vector2d, 7 an eight-byte block, 8 a selector with a string set.
class ProbeParameter : public S3DSceneComposer::Parameter {
 public:
  S3DSceneComposer::Matrix3 matrix;
  S3DSceneComposer::Vector3 vector;
  double scalar = 0.25;
  // Negative, so that reading it through the script's wider integer also checks that the sign
  // survives.
  int32_t integer = -1;
  bool flag = true;
  std::wstring text = L"start";
  // Two doubles, the 16 bytes that a Vector2d read or write has to match exactly.
  double pair[2] = {3.5, -4.5};
  // The first and last bytes differ, so a script that prints both can see that the whole block
  // arrived.
  unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};

  // Index 0 is the only matrix; any other index falls back to the base class's answer, as
  // GetVectorValue does for indexes other than 1.
  S3DSceneComposer::Matrix3 GetMatrixValue(int64_t index) override {
    return index == 0 ? matrix : Parameter::GetMatrixValue(index);
  }
  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override {
    return index == 1 ? vector : Parameter::GetVectorValue(index);
  }
  double GetRealValue(int64_t index) override { return index == 2 ? scalar : 0.0; }
  int32_t GetIntegerValue(int64_t index) override { return index == 3 ? integer : 0; }
  bool GetBooleanValue(int64_t index) override { return index == 4 && flag; }
  // Null for any index but 5. The script is expected to see an empty string for it, as the read of
  // index 9 checks. The pointer is good until the next write to the text.
  const wchar_t *GetStringValue(int64_t index) override { return index == 5 ? text.c_str() : nullptr; }
  // Copies only when both index and size match, and returns the number of bytes copied. Otherwise
  // it returns 0 and leaves the buffer alone: 4 bytes asked of the eight-byte block give 0, not a
  // partial copy.
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override {
    if (index == 6 && size == sizeof pair) return std::memcpy(buffer, pair, size), size;
    if (index == 7 && size == sizeof block) return std::memcpy(buffer, block, size), size;
    return 0;
  }
  // A write to an index that holds another form is dropped silently, here and in the typed setters
  // below.
  void SetMatrixValue(int64_t index, const S3DSceneComposer::Matrix3 &value) override {
    if (index == 0) matrix = value;
  }
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) override {
    if (index == 1) vector = value;
  }
  void SetRealValue(int64_t index, double value) override {
    if (index == 2) scalar = value;
  }
  void SetIntegerValue(int64_t index, int32_t value) override {
    if (index == 3) integer = value;
  }
  void SetBooleanValue(int64_t index, bool value) override {
    if (index == 4) flag = value;
  }
  void SetStringValue(int64_t index, const wchar_t *value) override {
    // A null pointer leaves a visible mark. The script's null is expected to read back as empty,
    // so "(null)" in the output would show that it reached this object as a null pointer.
    if (index == 5) text = value != nullptr ? value : L"(null)";
  }
  // The mirror of GetValue: a size that does not match exactly changes nothing and returns 0,
  // which the script gets back as its result.
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override {
    if (index == 6 && size == sizeof pair) return std::memcpy(pair, buffer, size), size;
    if (index == 7 && size == sizeof block) return std::memcpy(block, buffer, size), size;
    return 0;
  }
  // Only index 8 has choices; for the others the false result is what the script's
  // enumerateStringSet() reports. The names are temporaries that end with each statement, so the
  // array needs copies of its own.
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override {
    if (index != 8) return false;
    choices.AddCopy(SSystem::SString(L"red"));
    choices.AddCopy(SSystem::SString(L"緑"));
    return true;
  }
};

// The one live probe, owned by the test and not by the script wrappers. A probe that a program
// leaves behind stays until the next make() or kill().
ProbeParameter *probe = nullptr;

// Probe.make(): a wrapper of a new probe the test keeps; Probe.kill(): the probe is destroyed.
void ParameterProbeMake(Sorvath::LContext &context) {
  // Making a new probe destroys the last one, so wrappers from an earlier make() lose their object
  // at this point. On the first call the pointer is null and the delete does nothing.
  delete probe;
  probe = new ProbeParameter();
  Sorvath::ReturnSceneParameter(context, probe);
}
void ParameterProbeKill(Sorvath::LContext &) {
  delete probe;
  // Without this reset the next make() would delete the same probe again.
  probe = nullptr;
}

// Stands above the flag that links it because globals in one file are initialised in the order
// they are defined. It has static storage, so the entries last as long as the programs that call
// them.
Sorvath::LNativeFuncEntry parameterProbeNatives[] = {
    {U"ParameterProbe_make", &ParameterProbeMake, nullptr},
    {U"ParameterProbe_kill", &ParameterProbeKill, nullptr},
};
const bool parameterProbeRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : parameterProbeNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

// rt() unpacks a colour, packs it again and compares the result with the low 24 bits. For -1 the
// vector is 255, 255, 255, which packs to 0xFFFFFF, equal to -1 & 0xFFFFFF.
const std::string kParameterProbe =
    "class ParameterProbe { public static native RuxalTez4.SceneParameter make(); public static native void kill(); }\n"
    "String cls(Exception e) { return e.getClass().toString(); }\n"
    "boolean rt(long c) { return RuxalTez4.SceneParameter.colorFromVector(RuxalTez4.SceneParameter.vectorFromColor(c)) == (c & 0xFFFFFF); }\n";

std::string RunParameterProgram(const std::string &program) {
  const auto ran = RunWithPackage(kParameterProbe + program);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  return ran.out;
}

TEST(SorvathSceneParameter, ColoursPackWithRoundingAndClampAndUnpackWithoutAlpha) {
  // 305419896 is 0x12345678: the top byte is dropped and 0x34, 0x56, 0x78 give 52, 86, 120, red
  // first. Packing 255.4, -3 and 127.5 gives 255, 0 and 128, so 0xFF0080 = 16711808. Packing 300,
  // 0.5 and 0.49 gives 255, 1 and 0, so 0xFF0100 = 16711936. A vector of only two elements raises.
  EXPECT_EQ(RunParameterProgram("double* v = (double*) RuxalTez4.SceneParameter.vectorFromColor(305419896);"
                "Console.print(\"\" + v[0] + \",\" + v[1] + \",\" + v[2] + \" \");"
                "v = (double*) RuxalTez4.SceneParameter.vectorFromColor(-1);"
                "Console.print(\"\" + v[0] + \",\" + v[1] + \",\" + v[2] + \" \");"
                "double* a = new double[3]; a[0] = 255.4; a[1] = -3.0; a[2] = 127.5;"
                "Console.print(\"\" + RuxalTez4.SceneParameter.colorFromVector(a) + \" \");"
                "a[0] = 300.0; a[1] = 0.5; a[2] = 0.49;"
                "Console.print(\"\" + RuxalTez4.SceneParameter.colorFromVector(a) + \" \");"
                // Narrowed to single precision first: just under a half rounds up.
                "a[0] = 0.0; a[1] = 0.0; a[2] = 127.49999999;"
                "Console.print(\"\" + RuxalTez4.SceneParameter.colorFromVector(a) + \" \");"
                "boolean round = rt(0) && rt(0x7F01FE) && rt(-16777216 + 0x123456) && rt(0xFFFFFF) && rt(-1);"
                "Console.print(\"\" + round + \" \");"
                "double* small = new double[2];"
                "try { RuxalTez4.SceneParameter.colorFromVector(small); } catch (Exception e) { Console.print(cls(e)); }"),
            "52.,86.,120. 255.,255.,255. 16711808 16711936 128 1 NullPointerException");
}

TEST(SorvathSceneParameter, TypedValuesAreCopiesUntilWrittenBack) {
  // Changing m[1] leaves the object at 0 until setMatrixParameter() writes the 7 back. 4294967297
  // is 2^32 + 1 and narrows to 1 in the 32-bit field. Index 2 holds no Vector2d, so both elements
  // read as zero and "1,1" is the result of the two comparisons. The Vector4d read of the
  // two-double pair must give 0 for its last element.
  EXPECT_EQ(RunParameterProgram("RuxalTez4.SceneParameter p = ParameterProbe.make();"
                "double* m = (double*) p.getMatrixParameter(0); m[1] = 7.0;"
                "Console.print(\"\" + ((double*) p.getMatrixParameter(0))[1] + \" \");"
                "p.setMatrixParameter(0, m); Console.print(\"\" + ((double*) p.getMatrixParameter(0))[1] + \" \");"
                "double* v = new double[3]; v[2] = 9.5; p.setVectorParameter(1, v);"
                "Console.print(\"\" + ((double*) p.getVectorParameter(1))[2] + \" \");"
                "p.setScalarParameter(2, 1.5); Console.print(\"\" + p.getScalarParameter(2) + \" \");"
                "Console.print(\"\" + p.getIntegerParameter(3) + \" \");"
                "p.setIntegerParameter(3, 4294967297); Console.print(\"\" + p.getIntegerParameter(3) + \" \");"
                "p.setBooleanParameter(4, false); Console.print(\"\" + p.getBooleanParameter(4) + \" \");"
                "Console.print(\"[\" + p.getCommandParameter(5) + \"][\" + p.getCommandParameter(9) + \"] \");"
                "p.setCommandParameter(5, null); Console.print(\"[\" + p.getCommandParameter(5) + \"] \");"
                "p.setCommandParameter(5, \"日本\"); Console.print(\"[\" + p.getCommandParameter(5) + \"] \");"
                "double* two = (double*) p.getVector2dParameter(6); Console.print(\"\" + two[0] + \",\" + two[1] + \" \");"
                "double* none = (double*) p.getVector2dParameter(2); Console.print(\"\" + (none[0] == 0.0) + \",\" + (none[1] == 0.0) + \" \");"
                "double* four = (double*) p.getVector4dParameter(6); Console.print(\"\" + four[3] + \" \");"
                "two[0] = -1.0; p.setVector2dParameter(6, two); Console.print(\"\" + ((double*) p.getVector2dParameter(6))[0]);"),
            "0. 7. 9.5 1.5 -1 1 0 [start][] [] [日本] 3.5,-4.5 1,1 0. -1.");
}

TEST(SorvathSceneParameter, BinaryBlocksAreCheckedAgainstTheCountReadFirst) {
  // "8180" is 8 bytes read, first byte 1, last byte 8, then 0 for a count of 4 that the object
  // refuses. An array of seven bytes cannot take eight: the call raises before it writes, so the
  // 42 is still there. A negative count raises as well. In "80", the write to the block takes 8
  // bytes and the write to index 2 takes none.
  EXPECT_EQ(RunParameterProgram("RuxalTez4.SceneParameter p = ParameterProbe.make();"
                "byte* b = new byte[8];"
                "Console.print(\"\" + p.getBinaryParameter(b, 8, 7) + b[0] + b[7] + p.getBinaryParameter(b, 4, 7) + \" \");"
                "byte* shortOne = new byte[7]; shortOne[0] = 42;"
                "try { p.getBinaryParameter(shortOne, 8, 7); } catch (Exception e) { Console.print(cls(e) + shortOne[0] + \" \"); }"
                "try { p.getBinaryParameter(b, -1, 7); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "try { p.setBinaryParameter(7, shortOne, 8); } catch (Exception e) { Console.print(cls(e) + \" \"); }"
                "b[0] = 9; Console.print(\"\" + p.setBinaryParameter(7, b, 8) + p.setBinaryParameter(2, b, 8) + \" \");"
                "byte* back = new byte[8]; p.getBinaryParameter(back, 8, 7); Console.print(\"\" + back[0] + \" \");"
                "try { p.setVector4dParameter(6, new double[3]); } catch (Exception e) { Console.print(cls(e)); }"),
            "8180 NullPointerException42 NullPointerException NullPointerException 80 9 NullPointerException");
}

TEST(SorvathSceneParameter, StringSetsReplaceTheArrayAndAMissingArrayRaises) {
  // The array starts with three names, one more than the set, so an entry left over would show in
  // the length. Index 2 has no set: the call returns false and the array ends up empty instead of
  // keeping the names from the call before.
  EXPECT_EQ(RunParameterProgram("RuxalTez4.SceneParameter p = ParameterProbe.make();"
                "String[] names = new Array<String>; names.add(\"old\"); names.add(\"older\"); names.add(\"oldest\");"
                "Console.print(\"\" + p.enumerateStringSet(8, names) + \" \" + names.length() + names[0] + names[1] + \" \");"
                "Console.print(\"\" + p.enumerateStringSet(2, names) + \" \" + names.length() + \" \");"
                "try { p.enumerateStringSet(8, null); } catch (Exception e) { Console.print(cls(e)); }"),
            "1 2red緑 0 0 NullPointerException");
}

// Three ways to have no object: p lost its probe when the second make() replaced it, q when kill()
// ran, and bare had none from the start. The calls cover a getter, a setter and the enumeration.
TEST(SorvathSceneParameter, AGoneOrMissingObjectRaisesOnEveryMethod) {
  const auto ran = RunWithPackage(
      kParameterProbe +
      "RuxalTez4.SceneParameter p = ParameterProbe.make(); RuxalTez4.SceneParameter q = ParameterProbe.make();"
      "ParameterProbe.kill();"
      "int raised = 0;"
      "try { p.getScalarParameter(2); } catch (Exception e) { raised++; }"
      "try { q.setIntegerParameter(3, 1); } catch (Exception e) { raised++; }"
      "try { q.enumerateStringSet(8, new Array<String>); } catch (Exception e) { raised++; }"
      "RuxalTez4.SceneParameter bare = new RuxalTez4.SceneParameter();"
      "try { bare.getCommandParameter(5); } catch (Exception e) { raised++; Console.print(e.toString() + \" \"); }"
      "Console.print(\"\" + raised);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Only the catch for bare prints the message. The 4 counts every catch, so a call that went
  // through without raising would lower it.
  EXPECT_EQ(ran.out, "null ポインタを参照しています 4");
}

}  // namespace
}  // namespace sorvath_scene_test
