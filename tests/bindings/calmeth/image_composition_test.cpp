// ImageComposition and its layers as programs use them: the layer list and tree, layer
// contents, a PSD round trip through the save root, and layer values after a new file.
#include <string>

#include "save_root_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Builds layer compositions in scripts and checks the text they return, from single layers and
// groups to a PSD file written and read back. This script function joins the layer names in list
// order, and RunNamed puts it before each row's source so that a row can call names(c). The later
// tests use the save root for their PSD files and check what becomes of layer values and locked
// pixel views once a composition drops its layers. Expected text that begins with "!" is the
// message of an uncaught exception.
const char *const kNames =
    "String names(ImageComposition c) { String s = \"\"; for (int i = 0; i < c.getLayerCount(); i++) "
    "s += (i == 0 ? \"\" : \",\") + c.getLayerAt(i).getName(); return s; } ";

class Compositions : public SaveRootProgramTest {
 protected:
  // The array arrives as a pointer, so the caller passes its length. A failure prints the row's
  // source without the shared prefix.
  void RunNamed(const Row *rows, size_t n) {
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(Run(std::string(kNames) + rows[i].source), rows[i].expected) << rows[i].source;
  }
};

// A group takes two entries in the flat list, its own and a closing "</Layer set>" of type 3, with
// its children between them. So one child gives three entries while getChildrenCount() is 1. An
// index outside the list or the group yields null, but getParent() of a top-level layer yields a
// value whose getName() throws.
TEST_F(Compositions, LayersListTreeAndContents) {
  // Numbers joined to text are not summed: "00" is x and y, and "10" is a layer count of 1
  // followed by a tree count of 0. layerSizeOf() covers just the pixels that are not transparent,
  // moved by the layer's position: a pixel at 5,7 in a layer at 100,200 gives 105,207,1,1, and a
  // wholly transparent image gives null. In the shared image row the lowest byte comes first, so
  // p[0] is 8; a copy taken at appendLayer would give 4.
  const Row rows[] = {
      {"ImageComposition c = new ImageComposition(); ImageComposition.Layer a = c.appendLayer(\"a\"); "
       "Point p = a.getPosition(); return \"\" + (a.getType() == ImageComposition.layerNormal) + \" \" + "
       "(a.getBlendMode() == ImageComposition.blendNormal) + \" \" + p.x + p.y + \" \" + a.isVisible() + \" \" + "
       "a.getTransparency() + \" \" + c.getLayerCount() + c.getLayerTreeCount();",
       "true true 00 true 0 10"},
      {"ImageComposition c = new ImageComposition(); ImageComposition.Layer g = c.appendGroupLayer(\"g\"); "
       "ImageComposition.Layer k = c.appendLayer(\"c\", null, 0, 0, g); return names(c) + \" \" + "
       "g.getChildrenCount() + \" \" + k.getParent().getName() + \" \" + c.getLayerAt(2).getType();",
       "g,c,</Layer set> 1 g 3"},
      // A child found through its group takes a new name, position and blend; a group has no pixels.
      {"ImageComposition c = new ImageComposition(); ImageComposition.Layer g = c.appendGroupLayer(\"g\"); "
       "c.appendLayer(\"k\", null, 0, 0, g); ImageComposition.Layer k = g.getChildAt(0); k.setName(\"n\"); "
       "k.setPosition(3, -4); k.setBlendMode(ImageComposition.blendScreen); Point p = c.getLayerAt(1).getPosition(); "
       "g.setPosition(7, 8); Rect r = g.layerSizeOf(); return names(c) + \" \" + p.x + \",\" + p.y + \" \" + "
       "(c.getLayerAt(1).getBlendMode() == ImageComposition.blendScreen) + \" \" + g.getChildAt(1) + \" \" + "
       "g.getChildAt(-1) + \" \" + r.x + \",\" + r.y + \",\" + r.w + \",\" + r.h;",
       "g,n,</Layer set> 3,-4 true null null 7,8,0,0"},
      {"ImageComposition c = new ImageComposition(); c.appendLayer(\"a\"); return \"\" + c.getLayerAt(-1) + \" \" + "
       "c.getLayerAt(1);",
       "null null"},
      {"ImageComposition c = new ImageComposition(); c.appendLayer(\"a\").getParent().getName();",
       "!this が ImageComposition.Layer ではありません"},
      {"ImageComposition c = new ImageComposition(); c.setCanvasInfo(640, 480); Size s = c.getCanvasSize(); "
       "return \"\" + s.w + \"x\" + s.h;",
       "640x480"},
      // The layer shares the given image's pixels.
      {"Image i = new Image(); i.createImage(1, 1); i.fillImage(0x01020304); ImageComposition c = new "
       "ImageComposition(); ImageComposition.Layer l = c.appendLayer(\"a\", i); i.fillImage(0x05060708); "
       "Image.BufferInfo r = new Image.BufferInfo(); Uint8Pointer p = l.lockBuffer(r, Image.lockRead); int v = p[0]; "
       "l.unlockBuffer(Image.lockRead); return v;",
       "8"},
      {"Image i = new Image(); i.createImage(10, 10); i.fillImage(0); i.fillImage(0xFF000000, new Rect(5, 7, 1, 1)); "
       "ImageComposition c = new ImageComposition(); ImageComposition.Layer l = c.appendLayer(\"a\", i, 100, 200); "
       "Rect r = l.layerSizeOf(); return \"\" + r.x + \",\" + r.y + \",\" + r.w + \",\" + r.h;",
       "105,207,1,1"},
      {"Image i = new Image(); i.createImage(4, 4); i.fillImage(0); ImageComposition c = new ImageComposition(); "
       "return \"\" + c.appendLayer(\"a\", i).layerSizeOf();",
       "null"},
  };
  RunNamed(rows, std::size(rows));
}

TEST_F(Compositions, APsdRoundTripKeepsNamesOrderAndPixels) {
  const std::string path = Saved("layers.psd");
  // The values are read from d, a second composition, so they can only have come from the file.
  // The layer value named before is taken from c ahead of the save; loading into c replaces its
  // layers, and the value must then throw instead of naming a new layer. The text in out is
  // complete before that load, so the catch only adds the message.
  const std::string program =
      "Image i = new Image(); i.createImage(2, 2, Image.formatARGB); i.fillImage(0xFF112233); "
      "ImageComposition c = new ImageComposition(); c.setCanvasInfo(4, 4); ImageComposition.Layer g = "
      "c.appendGroupLayer(\"group\"); c.appendLayer(\"inside\", i, 1, 1, g); c.appendLayer(\"top\", i, 2, 0); "
      "ImageComposition.Layer before = c.getLayerAt(0); boolean saved = c.savePsdFile(\"" + path + "\"); "
      "ImageComposition d = new ImageComposition(); boolean loaded = d.loadPsdFile(\"" + path + "\"); "
      "ImageComposition.Layer in = d.getLayerAt(1); Point p = in.getPosition(); Image.BufferInfo r = new "
      "Image.BufferInfo(); Uint8Pointer px = in.lockBuffer(r, Image.lockRead); String v = String.format(\"%02X%02X%02X%02X\", "
      "px[3], px[2], px[1], px[0]); in.unlockBuffer(Image.lockRead); "
      "String out = \"\" + saved + \" \" + loaded + \" \" + names(d) + \" \" + p.x + p.y + \" \" + in.getTransparency() + "
      "\" \" + v + \" \" + d.getLayerTreeCount(); c.loadPsdFile(\"" + path + "\"); "
      "try { before.getName(); } catch (Exception e) { return out + \" / \" + e; } return out;";
  // "11" is the position 1,1 of the inner layer and "0" its transparency. The bytes are printed
  // from px[3] down to px[0], which restores the order of 0xFF112233. The tree count is 2, for
  // group and top, because inside hangs below group.
  EXPECT_EQ(Run(std::string(kNames) + program), "true true group,inside,</Layer set>,top 11 0 FF112233 2 / this が ImageComposition.Layer ではありません");
}

// The composition deletes its layers on a new file and with itself: a view a layer value locked
// is empty afterwards, never a window on freed pixels.
TEST_F(Compositions, LockedLayerViewsEmptyWhenTheCompositionDeletesTheLayers) {
  const std::string path = Saved("one.psd");
  // Each later row goes on from here with p still locked. The image i also stays in scope, so it
  // is the end of the layer that has to empty p, not the end of the image.
  const std::string make =
      "Image i = new Image(); i.createImage(2, 2); ImageComposition c = new ImageComposition(); c.setCanvasInfo(2, 2); "
      "ImageComposition.Layer l = c.appendLayer(\"a\", i); Uint8Pointer p = l.lockBuffer(new Image.BufferInfo()); ";
  // The first row lends only its expected text, since its program is put together below. In the
  // last row l still refers to the old layer, which shows that a layer value does not keep the
  // view alive.
  const Row rows[] = {
      {"", "true"},  // the file the next rows load
      {"c.loadPsdFile(\"PATH\"); return p[0];", "!指標が範囲外です"},
      {"c = null; l = null; return p[0];", "!指標が範囲外です"},
      {"c = new ImageComposition(); return p[1];", "!指標が範囲外です"},
  };
  // This has to run before the loop, because the first row there loads the file it saves.
  EXPECT_EQ(Run(make + "l.unlockBuffer(); return c.savePsdFile(\"" + path + "\");"), rows[0].expected);
  for (size_t i = 1; i < std::size(rows); ++i) {
    std::string body = rows[i].source;
    const size_t at = body.find("PATH");
    // Puts the real path over the four characters of the marker; rows without it run as they are.
    if (at != std::string::npos) body.replace(at, 4, path);
    EXPECT_EQ(Run(make + body), rows[i].expected) << body;
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
