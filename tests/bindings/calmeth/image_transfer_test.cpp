// Image's pixel methods, atlases and files as programs use them, checked through the pixels
// they leave.
#include "bindings_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Helpers every program below may use: an image of w by h pixels all of one 32-bit word, and
// the word at (x, y).
const char *const kPixels =
    "Image filled(int w, int h, int argb) { Image i = new Image(); i.createImage(w, h); i.fillImage(argb); return i; } "
    "int pixel(Image i, int x, int y) { Image.BufferInfo r = new Image.BufferInfo(); Uint8Pointer p = "
    "i.lockBuffer(r, Image.lockRead); int at = y * r.pitchLine + x * 4; int v = p[at] | (p[at + 1] << 8) | "
    "(p[at + 2] << 16) | (p[at + 3] << 24); i.unlockBuffer(Image.lockRead); return v; } "
    "String hex(int v) { return String.format(\"%08X\", v); } ";

// Putting the kPixels helpers in front of a program lets a row build its image with filled and
// state the result as a hex word read by pixel. pixel takes the byte at the lowest address as the
// low 8 bits and %08X prints the top byte first, so a fill of 0x11223344 reads back as 11223344.
class ImageTransfers : public ProgramTest {
 protected:
  void RunPixels(const Row *rows, size_t n) {
    // The helpers are joined on here, while a failure message shows only the row's own source.
    // EXPECT_EQ lets the remaining rows run after a mismatch. An expected text that begins with
    // "!" is the message of an exception that ended the program.
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(Run(std::string(kPixels) + rows[i].source), rows[i].expected) << rows[i].source;
  }
};

// halfBlendImage averages byte by byte and rounds down: 04 with 06 gives 05, and FF with 00 gives
// 7F. Halving 03 and 05 separately before adding would give 03 and fail the first row, which
// expects 04. multiplyImageRGBAlpha scales the colour bytes by alpha / 255 and keeps the alpha:
// under alpha 80 hex, FF becomes 80 and 40 becomes 20. Alpha 00 therefore clears the colour, and
// alpha FF leaves it as it was.
TEST_F(ImageTransfers, TransfersAndFilters) {
  // With x = -4, destination pixel 0 comes from source pixel 4, while destination pixel 4 would
  // need source pixel 8 of a row that ends at 7, so it keeps its 0. A turn by 90 puts the
  // right-hand source pixel on top, which makes it counterclockwise; at angle 0 the 1x2
  // destination no longer fits the 2x1 source. enlargeHalfImage goes from 4x2 to 2x1, one pixel
  // for a 2x2 block.
  const Row rows[] = {
      {"Image d = filled(2, 1, 0x04030201); Image s = filled(2, 1, 0x06050403); boolean ok = d.halfBlendImage(s); "
       "return \"\" + ok + \" \" + hex(pixel(d, 1, 0));",
       "true 05040302"},
      {"Image d = filled(1, 1, 0x000000FF); return \"\" + d.halfBlendImage(filled(1, 1, 0)) + \" \" + hex(pixel(d, 0, 0));",
       "true 0000007F"},
      {"Image d = filled(1, 1, 0x11223344); Image g = new Image(); g.createImage(1, 1, Image.formatGray, 8); "
       "return \"\" + d.halfBlendImage(g) + \" \" + hex(pixel(d, 0, 0));",
       "false 11223344"},
      {"Image d = filled(1, 1, 0x80FF4020); boolean ok = d.multiplyImageRGBAlpha(); return \"\" + ok + \" \" + "
       "hex(pixel(d, 0, 0));",
       "true 80802010"},
      {"Image d = filled(2, 1, 0x00FFFFFF); d.fillImage(0xFFABCDEF, new Rect(1, 0, 1, 1)); d.multiplyImageRGBAlpha(); "
       "return hex(pixel(d, 0, 0)) + \" \" + hex(pixel(d, 1, 0));",
       "00000000 FFABCDEF"},
      {"Image d = new Image(); d.createImage(1, 1, Image.formatRGB, 24); return d.multiplyImageRGBAlpha();", "false"},
      // A negative x starts the copy further into the source.
      {"Image s = filled(8, 1, 0x11111111); s.fillImage(0x22222222, new Rect(4, 0, 1, 1)); Image d = filled(8, 1, 0); "
       "boolean ok = d.copyImage(s, -4, 0); return \"\" + ok + \" \" + hex(pixel(d, 0, 0)) + \" \" + hex(pixel(d, 4, 0));",
       "true 22222222 00000000"},
      {"Image d = filled(2, 2, 0x01010101); return \"\" + d.copyImage(filled(2, 2, 5), 0, 0, new Rect(10, 10, 2, 2)) + "
       "\" \" + d.copyImage(null) + \" \" + hex(pixel(d, 0, 0));",
       "false false 01010101"},
      // A quarter turn needs a destination of the turned size; the angle is the second argument.
      {"Image s = filled(2, 1, 0x11111111); s.fillImage(0x22222222, new Rect(1, 0, 1, 1)); Image d = filled(1, 2, 0); "
       "boolean ok = d.orthogonalRotate(s, 90); return \"\" + ok + \" \" + hex(pixel(d, 0, 0)) + \" \" + "
       "hex(pixel(d, 0, 1)) + \" \" + filled(1, 2, 0).orthogonalRotate(s, 0);",
       "true 22222222 11111111 false"},
      // A zero alpha clears the pixel it lands on; x and y place the alpha image.
      {"Image d = filled(2, 2, 0xFFFFFFFF); Image a = new Image(); a.createImage(1, 1, Image.formatGray, 8); "
       "a.fillImage(0); boolean ok = d.blendWithAlphaChannel(a, 0x100, 0, 1, 1); boolean wide = "
       "filled(1, 1, 0).blendWithAlphaChannel(filled(1, 1, 0)); return \"\" + ok + \" \" + hex(pixel(d, 0, 0)) + "
       "\" \" + hex(pixel(d, 1, 1)) + \" \" + wide;",
       "true FFFFFFFF 00000000 false"},
      {"Image s = filled(4, 2, 0x20202020); s.fillImage(0x40404040, new Rect(2, 0, 2, 2)); Image d = filled(2, 1, 0); "
       "boolean ok = d.enlargeHalfImage(s); return \"\" + ok + \" \" + hex(pixel(d, 0, 0)) + \" \" + hex(pixel(d, 1, 0));",
       "true 20202020 40404040"},
      {"Uint8Pointer t = new Uint8Pointer(new ArrayBuffer(256)); Image.makeToneFilter(t, 0, Image.toneMultiple); "
       "Image d = filled(1, 1, 0x40404040); boolean ok = d.filterToneTable(t, null, null, new Uint8Pointer(new "
       "ArrayBuffer(255))); return \"\" + ok + \" \" + hex(pixel(d, 0, 0));",
       "true 40004040"},
      {"Image.makeToneFilter(new Uint8Pointer(new ArrayBuffer(255)), 0, 0);", "!Image.makeToneFilter 引数が null です"},
  };
  // In the tone row the first table acts on the red byte alone, so 40404040 becomes 40004040. The
  // null tables leave their bytes unchanged, and so does the 255-byte one, which is a byte short
  // of an entry for each value. makeToneFilter throws on a table that short.
  RunPixels(rows, std::size(rows));
}

// After buildAtlas a source image still reads its own pixels, and getReferenceRectOfAtlas gives
// its 3x1 area together with an image as wide as the atlas. An image that was put in no atlas
// reports its whole self: the old 9s in the Rect become 0, 0, 3, 2.
TEST_F(ImageTransfers, Atlases) {
  // estimateAtlasSize writes image indices to u, tallest first: heights 10, 30 and 20 give 1, 2,
  // 0. The buffer has 12 bytes because an index takes 4. An empty array throws, whereas buildAtlas
  // answers null for an array whose elements are null.
  const Row rows[] = {
      {"Image[] l = new Image[3]; l[0] = filled(4, 10, 0); l[1] = filled(4, 30, 0); l[2] = filled(4, 20, 0); "
       "Size s = new Size(); Uint32Pointer u = new Uint32Pointer(new ArrayBuffer(12)); "
       "int k = Image.estimateAtlasSize(s, l, false, 1, 1024, u); return \"\" + k + \" \" + u[0] + u[1] + u[2];",
       "3 120"},
      {"Image.estimateAtlasSize(new Size(), new Image[0]);", "!Image.estimateAtlasSize の引数が不正です"},
      {"Image[] l = new Image[2]; return Image.buildAtlas(l, new Image.BuildAtlasParam());", "null"},
      {"Image[] l = new Image[1]; l[0] = filled(2, 2, 0); Image.buildAtlas(l, null);",
       "!Image.buildAtlas の引数が null です"},
      {"Image[] l = new Image[2]; l[0] = filled(2, 2, 0x01020304); l[1] = filled(3, 1, 0x05060708); "
       "Image.BuildAtlasParam p = new Image.BuildAtlasParam(); p.sizeAtlasMin.w = 1; p.sizeAtlasMin.h = 1; "
       "p.sizeAtlasMax.w = 64; p.sizeAtlasMax.h = 64; Image a = Image.buildAtlas(l, p); Rect r = new Rect(); "
       "Image src = l[1].getReferenceRectOfAtlas(r); Size z = src.getImageSize(); Size as = a.getImageSize(); "
       "return \"\" + (a != null) + \" \" + r.w + \"x\" + r.h + \" \" + (z.w == as.w) + \" \" + hex(pixel(l[1], 2, 0));",
       "true 3x1 true 05060708"},
      {"Image i = filled(3, 2, 0); Rect r = new Rect(9, 9, 9, 9); Image o = i.getReferenceRectOfAtlas(r); "
       "return \"\" + r.x + r.y + r.w + r.h + \" \" + (o != null);",
       "0032 true"},
      {"filled(1, 1, 0).getReferenceRectOfAtlas(new Rect(new ArrayBuffer(15)));",
       "!Image.getReferenceRectOfAtlas の引数が null です"},
  };
  RunPixels(rows, std::size(rows));
}

// A refused path is an ordinary false that a program can test, but a null argument to readImage or
// writeImage throws.
TEST_F(ImageTransfers, FilesOutsideTheRootsAreRefused) {
  // The image is filled first, so saveImage has pixels to write and its false cannot come from an
  // empty image.
  const Row rows[] = {
      {"Image i = filled(2, 2, 0); return \"\" + i.saveImage(\"/tmp/ruxal_outside.png\") + "
       "i.loadImage(\"/etc/hostname\") + i.loadImage(\"\");",
       "falsefalsefalse"},
      {"Image i = new Image(); i.readImage(null);", "!Image.readImage の引数が null です"},
      {"Image i = new Image(); i.writeImage(null);", "!Image.writeImage の引数が null です"},
  };
  RunPixels(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
