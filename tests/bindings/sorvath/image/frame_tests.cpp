// The frame every engine native shares, seen from programs: names bind to declarations, the
// wrapper empties on Dispose, constructors on a foreign this, aliases revoked.
#include <gtest/gtest.h>

#include "package_run.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace sorvath_image_test {
namespace {

// Checks how native names map to declarations, and what a program sees when a native cannot go
// ahead. The mapping is called directly; the other tests run whole scripts that catch the
// exception and print its class, so the exit code stays 0.
TEST(SorvathNativeFrame, RegistrationNamesBecomeDottedPaths) {
  EXPECT_EQ(Sorvath::LVirtualMachine::NativeSymbolToName(U"RuxalTez4_Image_getFrameCount").Text(),
            U"RuxalTez4.Image.getFrameCount");
  // The underscore before the overload number becomes a dot as well, while <init> passes through
  // unchanged.
  EXPECT_EQ(Sorvath::LVirtualMachine::NativeSymbolToName(U"RuxalTez4_ImageComposition_Layer_<init>_1").Text(),
            U"RuxalTez4.ImageComposition.Layer.<init>.1");
}

TEST(SorvathNativeFrame, ANewImageAnswersAndADisposedOneRaisesTheNullException) {
  const auto ran = RunWithPackage(
      "RuxalTez4.Image img = new RuxalTez4.Image();"
      "Console.print(\"\" + img.getFrameCount() + \",\" + img.getImageWidth() + \";\");"
            "RuxalTez4.Image twin = img; img.dispose();"
      "try { img.getFrameCount(); } catch (Exception e) { Console.print(e.getClass().toString() + \":\" + e.toString() + \";\"); }"
      "try { twin.createImage(4, 2); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // twin and img are the same wrapper, so disposing through one name ends both.
  EXPECT_EQ(ran.out, "0,0;NullPointerException:null ポインタを参照しています;NullPointerException");
}

TEST(SorvathNativeFrame, ADeclaredNativeWithoutRegistrationRaises) {
  const auto ran = RunWithPackage(
      "class Stray extends NativeObject { public native long nowhere(); }"
      "try { new Stray().nowhere(); } catch (Exception e) { Console.print(e.getClass().toString() + \":\" + e.toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The class compiles and its object is made; only the call raises. The message names the class
  // and method, which tells this case from a disposed object's exception of the same class.
  EXPECT_EQ(ran.out, "NullPointerException:Stray.nowhere: 関数の実装が存在しません");
}

TEST(SorvathNativeFrame, RequiredPointersOneByteShortReadAsNull) {
  const auto ran = RunWithPackage(
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
      "uint8* whole = new uint8[40]; uint8* shortOne = new uint8[39];"
      "Console.print(\"\" + img.getImageInfo(whole) + \";\");"
      "try { img.getImageInfo(shortOne); Console.print(\"read\"); }"
      "catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // 40 bytes are accepted and 39 refused as if the pointer were null; "read" would appear if the
  // short one got through.
  EXPECT_EQ(ran.out, "1;NullPointerException");
}

}  // namespace
}  // namespace sorvath_image_test
