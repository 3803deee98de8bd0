// RuxalTez4.Material from whole programs: the attribute record seen in place, texture layers,
// and the wrapper keeping its textures.
#include <gtest/gtest.h>

#include "package_run.h"

namespace sorvath_image_test {
namespace {

TEST(SorvathMaterial, ANewMaterialShowsItsDefaultsInPlace) {
  // The casts give three views of one record, so u[2] is the four bytes at offset 8 and f[18]
  // those at offset 72. A write through `u` is seen by a pointer fetched later (0x123456 is
  // 1193046), which shows that faceAttr hands out the record itself and not a copy. The back
  // record keeps its 0xFFFFFF. Index 32 would start at byte 128, and the checked pointer raises
  // there.
  const auto ran = RunWithPackage(
      "RuxalTez4.Material m = new RuxalTez4.Material(); ulong* w = (ulong*) m.faceAttr();"
      "uint* u = (uint*) m.faceAttr(); float* f = (float*) m.faceAttr();"
      "Console.print(\"\" + w[0] + \" \" + u[2] + \" \" + u[12] + \" \" + f[18] + \" \" + f[28] + \" \");"
      "u[2] = 0x123456; uint* again = (uint*) m.faceAttr(); uint* back = (uint*) m.backAttr();"
      "Console.print(\"\" + again[2] + \" \" + back[2] + \" \" + m.isEnabledBackAttr() + \" \");"
      "m.enableBackAttr(true); m.updateBuffer(); Console.print(\"\" + m.isEnabledBackAttr());"
      "m.enableBackAttr(false); Console.print(\"\" + m.isEnabledBackAttr() + \" \");"
      "try { Console.print(\"\" + u[32]); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The "10" is the back flag after being switched on and then off again, printed without a space
  // between.
  EXPECT_EQ(ran.out, "0 16777215 256 0.5 0.100000001 1193046 16777215 0 10 PointerOutOfBoundsException");
}

TEST(SorvathMaterial, TextureLayersStoreTheirTypeApplyAndParameter) {
  // Only the low part of the type is kept: 0x102 is stored as 2, so a search for 2 finds layer 1
  // and a search for 0x102 gives -1. Layers 5 and -1 are ignored by the setter and read back as
  // zeros. A null image still stores its type, so layer 0 then has type 2 but no texture.
  const auto ran = RunWithPackage(
      "RuxalTez4.Material m = new RuxalTez4.Material(); RuxalTez4.Image img = new RuxalTez4.Image();"
      "img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
      "Console.print(\"\" + m.getTextureType(0) + \" \" + m.getTextureApply(0) + \" \" + (m.getTexture(4) == null) + \" \");"
      "m.setTexture(img, 1, 0x102, 0.5, 0.25);"
      "Console.print(\"\" + m.getTextureType(1) + \" \" + m.getTextureApply(1) + \" \" + m.getTextureParam(1) + \" \""
      "  + m.findTextureTypeOf(2) + \" \" + m.findTextureTypeOf(0x102) + \" \" + m.getTexture(1).getImageWidth() + \" \");"
      "m.setTexture(img, 5, 2, 1.0, 0.0); m.setTexture(img, -1, 2, 1.0, 0.0); m.setTexture(null, 0, 2, 1.0, 0.0);"
      "Console.print(\"\" + m.getTextureType(0) + \" \" + (m.getTexture(0) == null) + \" \" + m.getTextureType(5) + \" \""
      "  + m.getTextureApply(-1) + \" \" + m.findBackTextureTypeOf(2) + \" \");"
      "m.setTexture(img, 3); Console.print(\"\" + m.getTextureApply(3) + \" \" + m.findTextureTypeOf(0));");
  // The final 3 shows that searches pass over layers without an image: layer 2 also has type 0 but
  // is empty, so layer 3 is the first match. The short setTexture call leaves both type and apply
  // at 0, unlike an untouched layer, whose apply is 1.
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0 1. 1 2 0.5 0.25 1 -1 2 2 1 0 0. -1 0. 3");
}

// The back layers are a surface of their own, and a search takes the first matching layer.
TEST(SorvathMaterial, BackLayersLeaveTheFaceAloneAndSearchesTakeTheFirstMatch) {
  // Layer 3 is set before layer 1 on both surfaces, yet the search for type 2 gives 1, so "first"
  // means the lowest index and not the earliest call. Between the two halves the face is read
  // while only back layers are set, and it still shows its defaults: nothing found, type 0, apply
  // 1 and no texture.
  const auto ran = RunWithPackage(
      "RuxalTez4.Material m = new RuxalTez4.Material(); RuxalTez4.Image img = new RuxalTez4.Image();"
      "img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
      "m.setBackTexture(img, 3, 2, 0.75, 0.5); m.setBackTexture(img, 1, 2, 0.5, 0.25);"
      "Console.print(\"\" + m.findBackTextureTypeOf(2) + \" \" + m.getBackTextureType(3) + \" \" + m.getBackTextureApply(1)"
      "  + \" \" + m.getBackTextureParam(3) + \" \" + (m.getBackTexture(1) != null) + \";\");"
      "Console.print(\"\" + m.findTextureTypeOf(2) + \" \" + m.getTextureType(1) + \" \" + m.getTextureApply(3) + \" \""
      "  + (m.getTexture(1) == null) + \";\");"
      "m.setTexture(img, 3, 2, 1.0, 0.0); m.setTexture(img, 1, 2, 1.0, 0.0); m.setTexture(img, 0, 7, 1.0, 0.0);"
      "Console.print(\"\" + m.findTextureTypeOf(2) + \" \" + m.findTextureTypeOf(7));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 2 0.5 0.5 1;-1 0 1. 1;1 0");
}

// The layer's image outlives the script's own reference; the attribute pointer ends with the
// material's last wrapper.
TEST(SorvathMaterial, TheWrapperKeepsItsTexturesAndItsPointersEndWithIt) {
  // The width is read after `img` is cleared, so the layer alone has to be holding the image.
  // After dispose the two routes fail differently: the old attribute pointer has no bytes left and
  // raises PointerOutOfBoundsException, while a call on the material itself raises
  // NullPointerException.
  const auto ran = RunWithPackage(
      "RuxalTez4.Material m = new RuxalTez4.Material(); RuxalTez4.Image img = new RuxalTez4.Image();"
      "img.createImage(3, 1, RuxalTez4.Image.formatARGB, 32); m.setTexture(img, 0, 0, 1.0, 0.0); img = null;"
      "Console.print(\"\" + m.getTexture(0).getImageWidth() + \" \");"
      "uint* u = (uint*) m.faceAttr(); m.dispose();"
      "try { u[2] = 1; Console.print(\"wrote\"); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { m.getTextureType(0); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "3 PointerOutOfBoundsException NullPointerException");
}

// A layer set from a value that only refers to the image (a texture library's) empties when the
// image's owner lets go; one set from the owner's value keeps the image.
TEST(SorvathMaterial, ALayerEmptiesWhenOnlyABorrowedImageWasGiven) {
  // Both script variables are cleared, so what is left depends on how each layer got its image.
  // Layer 0 was set through the library's value and goes empty once `img` lets go, even though the
  // library entry was never removed, and the search then skips it and gives -1. Back layer 2 was
  // set from `own` directly and still reports width 4.
  const auto ran = RunWithPackage(
      "RuxalTez4.Material m = new RuxalTez4.Material(); RuxalTez4.TextureLibrary t = new RuxalTez4.TextureLibrary();"
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(3, 1, RuxalTez4.Image.formatARGB, 32);"
      "RuxalTez4.Image own = new RuxalTez4.Image(); own.createImage(4, 1, RuxalTez4.Image.formatARGB, 32);"
      "t.addTextureAs(\"a\", img); m.setTexture(t.getTextureAs(\"a\"), 0, 0, 1.0, 0.0);"
      "m.setBackTexture(own, 2, 0, 1.0, 0.0); img = null; own = null;"
      "Console.print(\"\" + (m.getTexture(0) == null) + \" \" + m.findTextureTypeOf(0) + \" \""
      "  + m.getBackTexture(2).getImageWidth());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 -1 4");
}

}  // namespace
}  // namespace sorvath_image_test
