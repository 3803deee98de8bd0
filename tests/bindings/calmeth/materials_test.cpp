// Texture and material libraries, surface records and materials as programs use them.
#include <cstring>

#include "bindings_fixture.h"
#include "calmeth/corelib/cm_structured_pointer_class.h"

namespace CalmethBindingsTest {
namespace {

// The programs run here build script-side materials, surface records and libraries, and their
// results are compared as text. A row pairs a program with the text its result must have, and a
// leading ! in that text introduces an error message in place of a value. Joined values print
// without separators unless the program adds them, so truefalse is two booleans. The rows follow
// two threads: what a material stores and hands back, and who keeps an image or a material alive
// once script values, layers and libraries all refer to it.
class Materials : public ProgramTest {};

// A script function put in front of the programs. Each call makes a new image, so a program that
// compares identities has to hold one result in a variable. The trailing space keeps it apart from
// the program that follows.
const char *const kImage = "Image img() { Image i = new Image(); i.createImage(2, 2); i.fillImage(0xFF102030); return i; } ";

// The std::string conversion is needed because two character pointers cannot be added.
std::string WithImage(const char *source) { return std::string(kImage) + source; }

// Checks the record's byte image first and then how materials fill it and read it, since the later
// rows depend on the 128-byte size.
TEST_F(Materials, SurfaceRecordDefaultBytesAndCopies) {
  auto *cls = BSLCast<Calmeth::CMStructuredPointerClass>(
      static_cast<Calmeth::CMObject *>(machine_->GetMainContext()->FindClass(L"SurfaceAttribute")));
  // Both assertions stop the test: a null class could not be asked for its size, and the offsets
  // below have a meaning only in a record of 128 bytes.
  ASSERT_NE(cls, nullptr);
  ASSERT_EQ(cls->GetSize(), 128u);
  std::vector<uint8_t> expected(128, 0);
  const uint32_t white = 0xFFFFFF;
  // All bytes are zero apart from two four-byte whites at offsets 8 and 100. On a little-endian
  // machine each is FF FF FF 00, so bytes 11 and 103 stay zero. Copying through memcpy avoids
  // writing a uint32_t through a byte pointer.
  std::memcpy(&expected[8], &white, 4);
  std::memcpy(&expected[100], &white, 4);
  EXPECT_EQ(cls->GetDefaultBytes(), expected);

  // The values 256, 0.5 and 1. cannot come from the record's own default bytes, so they show that
  // the material filled it. The second row shows that front and back are stored apart: 77 and 5
  // return from the back while the front's nAmbient stays 0. Bytes 48 and 49 read 0 and 1, the way
  // 256 begins in little-endian order. A 127-byte buffer is refused for reading and writing
  // although 124 bytes would fit in it, and null gets the same message.
  const Row rows[] = {
      // The engine defaults of a new material.
      {"Material m = new Material(); SurfaceAttribute a = new SurfaceAttribute(); m.getSurfaceAttribute(a); "
       "return \"\" + a.nDeepnessPower + \" \" + a.fpToonShadeThreshold + \" \" + a.fpBorderThicknessA + \" \" + "
       "a.colorBase.rgbMul + \" \" + a.rgbRimLightColor + \" \" + m.isEnabledBackSurfaceAttribute();",
       "256 0.5 1. 16777215 16777215 false"},
      {"Material m = new Material(); SurfaceAttribute a = new SurfaceAttribute(); a.nAmbient = 77; "
       "a.colorShade.rgbAdd = 5; m.setBackSurfaceAttribute(a); SurfaceAttribute b = new SurfaceAttribute(); "
       "m.getBackSurfaceAttribute(b); SurfaceAttribute f = new SurfaceAttribute(); m.getSurfaceAttribute(f); "
       "return \"\" + b.nAmbient + \" \" + b.colorShade.rgbAdd + \" \" + f.nAmbient;",
       "77 5 0"},
      // 124 bytes are written, the padding is left alone.
      {"Material m = new Material(); ArrayBuffer b = new ArrayBuffer(128); Uint8Pointer p = new Uint8Pointer(b); "
       "p[124] = 9; m.getSurfaceAttribute(new SurfaceAttribute(b)); return \"\" + p[48] + \" \" + p[49] + \" \" + p[124];",
       "0 1 9"},
      {"Material m = new Material(); m.getSurfaceAttribute(new SurfaceAttribute(new ArrayBuffer(127)));",
       "!SurfaceAttribute 引数の有効長が不足しています"},
      {"Material m = new Material(); m.setBackSurfaceAttribute(new SurfaceAttribute(new ArrayBuffer(127)));",
       "!SurfaceAttribute 引数の有効長が不足しています"},
      {"Material m = new Material(); m.setSurfaceAttribute(null);", "!SurfaceAttribute 引数の有効長が不足しています"},
      {"Material m = new Material(); m.enableBackSurfaceAttribute(true); boolean a = m.isEnabledBackSurfaceAttribute(); "
       "m.enableBackSurfaceAttribute(false); return \"\" + a + m.isEnabledBackSurfaceAttribute();",
       "truefalse"},
  };
  RunRows(rows, std::size(rows));
}

// Covers the layer index range, the split between flags and type, and what clearing a layer
// resets.
TEST_F(Materials, TextureLayers) {
  // Layer 4 of a new material has application 1. and layer 9 gives 0., so an index out of range is
  // answered with null or zero and raises nothing; setting layers 5 and -1 likewise stores
  // nothing. Flags 0x102 come back whole as 258, but the type is 2, and a search matches the type:
  // 2 finds layer 1 and 0x102 finds -1. Setting null on layer 2 puts back application 1. and
  // parameter 0., the values of a new layer.
  const Row rows[] = {
      {"Material m = new Material(); return \"\" + m.getTexture() + m.getTextureApplication(4) + "
       "m.getTextureParameter(0) + m.getTexture(5) + m.getTexture(-1) + m.getTextureFlags(7) + "
       "m.getTextureApplication(9);",
       "null1.0.nullnull00."},
      {"Image i = img(); Material m = new Material(); m.setTexture(i, 1, 0x102); return \"\" + m.getTextureFlags(1) + "
       "\" \" + m.getTextureType(1) + \" \" + m.findTextureTypeOf(2) + \" \" + m.findTextureTypeOf(0x102) + \" \" + "
       "m.findBackTextureTypeOf(2) + \" \" + m.getBackTextureFlags(1);",
       "258 2 1 -1 -1 0"},
      {"Image i = img(); Material m = new Material(); m.setTexture(i, 5, 3); m.setTexture(i, -1, 3); "
       "return \"\" + m.findTextureTypeOf(3);",
       "-1"},
      {"Image i = img(); Material m = new Material(); m.setTexture(i, 2, 4, 0.25, 3.5); "
       "String a = \"\" + m.getTextureApplication(2) + m.getTextureParameter(2) + m.getTextureType(2); "
       "m.setTexture(null, 2); return a + \" \" + m.getTexture(2) + m.getTextureFlags(2) + "
       "m.getTextureApplication(2) + m.getTextureParameter(2);",
       "0.253.54 null01.0."},
      // The layer shows the script's image object itself.
      {"Image i = img(); Material m = new Material(); m.setBackTexture(i, 0, Material.textureNormal); Image t = "
       "m.getBackTexture(); return \"\" + (t == i) + \" \" + t.getImageSize().w + \" \" + m.findBackTextureTypeOf(2);",
       "true 2 0"},
  };
  // The helper is joined on here, row by row, and the failure message prints the row's own source
  // without it.
  for (const Row &row : rows) EXPECT_EQ(Run(WithImage(row.source)), row.expected) << row.source;
}

// An image made by the script is kept alive by the layer, while one taken from a texture library
// is not.
TEST_F(Materials, LayerImagesOutliveTheScriptsValues) {
  // In the first two rows no variable holds the result of img(), so a size of 2 can be read only
  // if the material holds the image. In the last row the search for type 0 gives -1, so a layer
  // emptied by the library does not count as a layer of type 0.
  const Row rows[] = {
      // The material keeps the image it shows alive after the script lets go of it...
      {"Material m = new Material(); m.setTexture(img(), 0); return m.getTexture().getImageSize().w;", "2"},
      // ...also once the material has moved into a library and its own value is gone.
      {"MaterialLibrary l = new MaterialLibrary(); Material m = new Material(); m.setTexture(img(), 0); "
       "m.setBackTexture(img(), 3); l.addMaterialAs(\"m\", m); m = null; Material g = l.getMaterialAs(\"m\"); "
       "return \"\" + g.getTexture().getImageSize().w + g.getBackTexture(3).getImageSize().h;",
       "22"},
      // A texture a library owns leaves the layer empty when the library drops it.
      {"TextureLibrary t = new TextureLibrary(); t.addTextureAs(\"a\", img()); Material m = new Material(); "
       "m.setTexture(t.getTextureAs(\"a\"), 0); t.removeTextureAs(\"a\"); return \"\" + m.getTexture() + "
       "m.findTextureTypeOf(0);",
       "null-1"},
  };
  for (const Row &row : rows) EXPECT_EQ(Run(WithImage(row.source)), row.expected) << row.source;
}

// Covers names, replacement, removal and pixel sharing in texture libraries, and the refusal of
// null in both kinds of library.
TEST_F(Materials, Libraries) {
  // Adding under a name already in use succeeds. The image handed back is a different object from
  // the one added (t != i), unlike a material's layer. The pixels are shared even so: the fill
  // after the add makes the first byte 255, where the helper's colour would give 0x30, or 48.
  // Adding null returns false, but removing an unknown name returns true. With nine names, taking
  // out t3, t8 and t0 covers the middle, the end and the start, and leaves gaps at just those
  // places.
  const Row rows[] = {
      {"Image i = img(); TextureLibrary l = new TextureLibrary(); boolean a = l.addTextureAs(\"a\", i); "
       "boolean b = l.addTextureAs(\"a\", i); Image t = l.getTextureAs(\"a\"); return \"\" + a + b + (t != i) + "
       "t.getImageSize().w + l.getTextureAs(\"b\");",
       "truetruetrue2null"},
      {"TextureLibrary l = new TextureLibrary(); return \"\" + l.addTextureAs(\"a\", null) + "
       "l.removeTextureAs(\"missing\") + l.getTextureAs(\"a\");",
       "falsetruenull"},
      {"TextureLibrary l = new TextureLibrary(); l.addTextureAs(\"a\");", "!関数の呼び出しで引数がプロトタイプに一致しません"},
      // The library's texture shares the script image's pixels.
      {"Image i = img(); TextureLibrary l = new TextureLibrary(); l.addTextureAs(\"a\", i); i.fillImage(0xFF0000FF); "
       "Image t = l.getTextureAs(\"a\"); Image.BufferInfo r = new Image.BufferInfo(); Uint8Pointer p = "
       "t.lockBuffer(r, Image.lockRead); int v = p[0]; t.unlockBuffer(Image.lockRead); return v;",
       "255"},
      {"Image i = img(); TextureLibrary l = new TextureLibrary(); for (int k = 0; k < 9; k++) "
       "l.addTextureAs(\"t\" + k, i); l.removeTextureAs(\"t3\"); l.removeTextureAs(\"t8\"); l.removeTextureAs(\"t0\"); "
       "String s = \"\"; for (int k = 0; k < 9; k++) s += l.getTextureAs(\"t\" + k) == null ? \"-\" : \"+\"; "
       "l.removeAllTexture(); return s + (l.getTextureAs(\"t1\") == null);",
       "-++-++++-true"},
      {"Image i = img(); TextureLibrary l = new TextureLibrary(); l.addTextureAs(null, i); l.addTextureAs(\"\", i); "
       "l.removeTextureAs(null); return \"\" + (l.getTextureAs(\"\") != null);",
       "true"},
      {"MaterialLibrary l = new MaterialLibrary(); return \"\" + l.addMaterialAs(\"m\", null) + l.getMaterialAs(\"m\");",
       "falsenull"},
  };
  for (const Row &row : rows) EXPECT_EQ(Run(WithImage(row.source)), row.expected) << row.source;
}

// Once added, a material lives as long as its entry in the owning library, whatever script values
// still refer to it.
TEST_F(Materials, AnAddedMaterialMovesIntoTheLibrary) {
  // The first row turns the back surface on because a new material has it off, so true proves that
  // the same material came back. In the third row the emptied value is one fetched from the
  // library, so values obtained that way are cleared as well as the one that was added. In the
  // last row no variable holds the material, and it survives removal from b because a owns it.
  const Row rows[] = {
      // The library keeps the material alive after the script drops its value...
      {"MaterialLibrary l = new MaterialLibrary(); Material m = new Material(); m.enableBackSurfaceAttribute(true); "
       "l.addMaterialAs(\"m\", m); m = null; return l.getMaterialAs(\"m\").isEnabledBackSurfaceAttribute();",
       "true"},
      // ...and deletes it on removal, emptying the value still held.
      {"MaterialLibrary l = new MaterialLibrary(); Material m = new Material(); l.addMaterialAs(\"m\", m); "
       "l.removeMaterialAs(\"m\"); m.isEnabledBackSurfaceAttribute();",
       "!this が Material ではありません"},
      {"MaterialLibrary l = new MaterialLibrary(); Material m = new Material(); l.addMaterialAs(\"m\", m); "
       "Material g = l.getMaterialAs(\"m\"); l.removeAllMaterial(); g.getTexture();",
       "!this が Material ではありません"},
      // A material another library owns is only referred to by the second one.
      {"MaterialLibrary a = new MaterialLibrary(); MaterialLibrary b = new MaterialLibrary(); a.addMaterialAs(\"m\", "
       "new Material()); b.addMaterialAs(\"n\", a.getMaterialAs(\"m\")); b.removeMaterialAs(\"n\"); "
       "return \"\" + (a.getMaterialAs(\"m\") != null) + b.getMaterialAs(\"n\");",
       "truenull"},
  };
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
