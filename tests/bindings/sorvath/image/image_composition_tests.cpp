// RuxalTez4.ImageComposition and its Layer from whole programs: layer members, bounding boxes,
// layers moving between their objects and compositions (sub-trees with them), PSD files and
// what outlives what.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "package_run.h"
#include "sorvath/stdlib/file/file_roots.h"
#include "system/file/file_confinement.h"

namespace sorvath_image_test {
namespace {

// Qualified script names are spliced into the program text, so the scripts can use them as a type,
// as a constructor and as the prefix of constants such as layerGroup and blendMultiply.
const std::string kLayer = "RuxalTez4.ImageComposition.Layer";
const std::string kComposition = "RuxalTez4.ImageComposition";

// A line that declares name as a new layer called title.
std::string NewLayer(const std::string &name, const std::string &title) {
  // Yields two complete statements ending in a semicolon, so calls can be chained with + and
  // followed by more script. The title goes into a script string literal unescaped, so it must
  // hold no quote or backslash. The name becomes a script variable, so it must be unique within
  // one program.
  return kLayer + " " + name + " = new " + kLayer + "(); " + name + ".setLayerName(\"" + title + "\");";
}

TEST(SorvathCompositionLayer, MembersStartAtTheirDefaultsAndStoreWhatTheyAreGiven) {
  // Array p is fetched before the setters run and written after setLayerPosition(q). Because back
  // still reads -5,9 and not 100, a position handed out earlier is detached from the layer. The
  // array of one element checks that a refused position leaves the stored one alone.
  const auto ran = RunWithPackage(
      kLayer + " l = new " + kLayer + "(); int* p = (int*) l.getLayerPosition();"
      "Console.print(\"[\" + l.getLayerName() + \"] \" + l.getLayerType() + \" \" + p[0] + \",\" + p[1] + \" \""
      "  + l.getLayerBlendMode() + \" \" + l.isLayerVisible() + \" \" + l.getLayerTransparency() + \" \""
      "  + l.getSubLayerCount() + \" \" + l.getTotalLayerCount() + \" \" + (l.getSubLayerAt(0) == null)"
      "  + (l.getSubLayerAt(-1) == null) + \";\");"
      "l.setLayerName(\"背景 1\"); l.setLayerType(-1); int* q = new int[2]; q[0] = -5; q[1] = 9;"
      "l.setLayerPosition(q); p[0] = 100; l.setLayerBlendMode(" + kLayer + ".blendMultiply);"
      "l.setLayerVisible(false); l.setLayerTransparency(-1); int* back = (int*) l.getLayerPosition();"
      "Console.print(l.getLayerName() + \" \" + l.getLayerType() + \" \" + back[0] + \",\" + back[1] + \" \""
      "  + (l.getLayerBlendMode() == 0x6D756C20) + \" \" + l.isLayerVisible() + \" \" + l.getLayerTransparency() + \";\");"
      "try { l.setLayerPosition(new int[1]); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "int* still = (int*) l.getLayerPosition(); Console.print(\"\" + still[0] + \" \");"
      "l.setLayerName(null); Console.print(\"[\" + l.getLayerName() + \"]\");");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Booleans print as 1 and 0, so the closing 11 is two null results, for sub-layer indexes 0 and
  // -1. Type and transparency read back unsigned: -1 stored in 32 bits prints as 4294967295. After
  // the refused setLayerPosition the x value is still -5, and a null name reads back as an empty
  // one.
  EXPECT_EQ(ran.out,
            "[] 0 0,0 1852797549 1 0 0 0 11;"
            "背景 1 4294967295 -5,9 1 0 4294967295;"
            "NullPointerException -5 []");
}

// One alpha pixel at (3, 4) of a 5 × 6 image on a layer at (10, 20).
TEST(SorvathCompositionLayer, TheBoundingBoxFollowsTheThresholdAndThePosition) {
  // The first query runs before createImage, so the box is the bare position with no width or
  // height. The fill has alpha 0 everywhere, then one pixel gets alpha 255. Its index is row 4
  // times the row length plus column 3, with info[8] divided by 4 because it counts bytes and a
  // pixel takes four. thresholds[0] keeps the zero of a new array.
  const auto ran = RunWithPackage(
      kLayer + " l = new " + kLayer + "(); int* r = new int[4]; int* at = new int[2]; at[0] = 10; at[1] = 20;"
      "l.setLayerPosition(at);"
      "Console.print(\"\" + l.layerSizeOf(r, 0) + \":\" + r[0] + \",\" + r[1] + \",\" + r[2] + \",\" + r[3] + \" \");"
      "l.createImage(5, 6, RuxalTez4.Image.formatARGB, 32); l.fillImage(0x00808080);"
      "int* info = new int[10]; uint* px = (uint*) l.lockBuffer(info); px[4 * (info[8] / 4) + 3] = 0xFF000000;"
      "l.unlockBuffer();"
      "int* thresholds = new int[4]; thresholds[1] = 254; thresholds[2] = 255; thresholds[3] = -1;"
      "for (int i = 0; i < 4; i++) {"
      "  boolean found = l.layerSizeOf(r, thresholds[i]);"
      "  Console.print(\"\" + found + \":\" + r[0] + \",\" + r[1] + \",\" + r[2] + \",\" + r[3] + \" \");"
      "}"
      "try { l.layerSizeOf(new int[3], 0); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // A pixel counts when its alpha is greater than the threshold. At 0 and 254 only the pixel with
  // 255 passes, giving 10 + 3 = 13 and 20 + 4 = 24 with size 1 by 1. At 255 nothing passes, so the
  // result is 0 and the rectangle is zeroed. At -1 even alpha 0 passes, so the full 5 by 6 image
  // comes back at 10,20.
  EXPECT_EQ(ran.out, "1:10,20,0,0 1:13,24,1,1 1:13,24,1,1 0:0,0,0,0 1:10,20,5,6 NullPointerException");
}

TEST(SorvathComposition, ANewCompositionIsEmptyAndItsCanvasIsACopy) {
  // The call with a one-element size also carries 3 and 3, so an update that stored those before
  // checking the array would show in the last print. Writing again[0] and then fetching a third
  // array shows that the script cannot alter the canvas through a returned size.
  const auto ran = RunWithPackage(
      kComposition + " c = new " + kComposition + "(); int* s = (int*) c.getCanvasSize();"
      "Console.print(\"\" + s[0] + \",\" + s[1] + \" \" + c.getImageMode() + \" \" + c.getChannelCount() + \" \""
      "  + c.getLayerCount() + c.getTreeLayerCount() + \" \" + (c.getLayerAt(0) == null) + (c.getLayerAt(-1) == null)"
      "  + (c.getTreeLayerAt(0) == null) + \";\");"
      "int* size = new int[2]; size[0] = 640; size[1] = 480; c.setCanvasInfo(size, 4, 1);"
      "try { c.setCanvasInfo(new int[1], 3, 3); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "int* again = (int*) c.getCanvasSize(); again[0] = 1; int* third = (int*) c.getCanvasSize();"
      "Console.print(\"\" + third[0] + \",\" + third[1] + \" \" + c.getChannelCount() + \" \" + c.getImageMode());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The two prints order their numbers differently: the first gives image mode 3 then channel
  // count 0, the second gives channel count 4 then image mode 1. The second argument of
  // setCanvasInfo is thus the channel count and the third the mode.
  EXPECT_EQ(ran.out, "0,0 3 0 00 111;NullPointerException 640,480 4 1");
}

TEST(SorvathComposition, OwnedLayersMoveInOnceAndComeBackOwned) {
  // Layer b goes in at index 0 after a was appended, so the order is b, a. Variables x, y and a
  // all reach the same layer: transparency 7 set through x is read through both others. Removal
  // hands a back to its object, which is why it can be inserted again afterwards.
  const auto ran = RunWithPackage(
      kComposition + " c = new " + kComposition + "(); " + NewLayer("a", "a") + NewLayer("b", "b") +
      "c.appendLayer(a); c.insertLayerAt(0, b);"
      "Console.print(\"\" + c.getLayerCount() + \" \" + c.getLayerAt(0).getLayerName() + c.getLayerAt(1).getLayerName()"
      "  + \" \" + c.getTreeLayerCount() + \";\");"
      // A second insertion, here or elsewhere, changes nothing.
      + kComposition + " other = new " + kComposition + "(); c.insertLayerAt(0, a); c.appendLayer(a); other.appendLayer(a);"
      "Console.print(\"\" + c.getLayerCount() + other.getLayerCount() + \";\");"
      + kLayer + " x = c.getLayerAt(1); " + kLayer + " y = c.getLayerAt(1); x.setLayerTransparency(7);"
      "Console.print(\"\" + y.getLayerTransparency() + a.getLayerTransparency() + \";\");"
      "if (c.removeLayer(a)) Console.print(\"removed \" + a.getLayerName() + \" \" + c.getLayerCount() + \" \");"
      "Console.print(\"\" + c.removeLayer(a) + other.removeLayer(b) + \" \");"
      "c.insertLayerAt(-1, a); Console.print(c.getLayerAt(1).getLayerName() + \";\");"
      "try { c.appendLayer(null); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { c.removeLayer(null); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The tree count stays 0 although two layers were added, so it does not follow layers appended
  // by the script. In 20, c still holds 2 and other holds 0. In 00, removing a twice and removing
  // b from a composition that lacks it both fail quietly. Index -1 appends, which puts a back at
  // position 1.
  EXPECT_EQ(ran.out, "2 ba 0;20;77;removed a 1 00 a;NullPointerException NullPointerException");
}

TEST(SorvathComposition, SubLayersLandWhereLocalIndexToGlobalSaid) {
  // Each prediction is taken before the insertion it describes, since the insertion itself shifts
  // the positions. The layer then found at the predicted index must be the one just added.
  const auto ran = RunWithPackage(
      kComposition + " c = new " + kComposition + "(); " + NewLayer("a", "a") + NewLayer("g", "g") +
      NewLayer("k1", "k1") + NewLayer("k2", "k2") + NewLayer("t", "t") +
      "g.setLayerType(" + kLayer + ".layerGroup); c.appendLayer(a); c.appendLayer(g);"
      "long predicted = c.localIndexToGlobal(g, 0); c.appendLayer(k1, g);"
      "Console.print(\"\" + predicted + \" \" + c.getLayerAt(predicted).getLayerName() + \" \");"
      "predicted = c.localIndexToGlobal(g, 0); c.insertLayerAt(0, k2, g);"
      "Console.print(\"\" + predicted + \" \" + c.getLayerAt(predicted).getLayerName() + \" \" + g.getSubLayerCount()"
      "  + \" \" + g.getSubLayerAt(1).getLayerName() + \" \" + g.getTotalLayerCount() + \";\");"
      "c.appendLayer(t); Console.print(\"\" + c.localIndexToGlobal(null, 7) + \" \" + c.localIndexToGlobal(new " + kLayer +
      "(), 0) + \" \" + c.localIndexToGlobal(g, 2) + \" \" + c.localIndexToGlobal(g, 1) + \" \" + c.getLayerCount());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The final flat order is a, g, k2, k1, t at 0 to 4. With a null parent the index comes back
  // unchanged, 7 even though only 5 layers exist. A layer that is not in the composition gives -1.
  // Sub-layer 1 of g is k1 at 3, and index 2, just past the last sub-layer, gives 4, where t
  // stands.
  EXPECT_EQ(ran.out, "2 k1 2 k2 2 k1 2;7 -1 4 3 5");
}

// Past a nested group's last sub-layer the position is the next sibling of the nearest
// enclosing layer that has one, or, at the top, what follows the top-level group's sub-tree.
TEST(SorvathComposition, LocalIndexToGlobalClimbsOutOfLastSiblings) {
  // Layer k is appended to i after s was appended to o, yet it must land between i and s, because
  // a sub-tree stays contiguous in the flat order.
  const auto ran = RunWithPackage(
      kComposition + " c = new " + kComposition + "(); " + NewLayer("o", "o") + NewLayer("i", "i") +
      NewLayer("k", "k") + NewLayer("s", "s") + NewLayer("t", "t") +
      "o.setLayerType(" + kLayer + ".layerGroup); i.setLayerType(" + kLayer + ".layerGroup);"
      "c.appendLayer(o); c.appendLayer(i, o); c.appendLayer(s, o); c.appendLayer(k, i); c.appendLayer(t);"
      "for (int n = 0; n < c.getLayerCount(); n++) Console.print(c.getLayerAt(n).getLayerName());"
      "Console.print(\" \" + c.localIndexToGlobal(i, 1) + \" \" + c.localIndexToGlobal(s, 0) + \" \""
      "  + c.localIndexToGlobal(k, 5));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The flat order is o 0, i 1, k 2, s 3, t 4. Index 1 in i lies past k, so the answer is its
  // sibling s at 3. Layer s has no sub-layers and is the last in o, so the search climbs to what
  // follows o, t at 4. From k it climbs to i, whose next sibling is s, hence 3 whatever the size
  // of the local index.
  EXPECT_EQ(ran.out, "oikst 3 4 3");
}

// A removed group takes its sub-layers along, gives them back when inserted again, cannot go
// below one of them, and ends them when its object goes.
TEST(SorvathComposition, ARemovedGroupTakesItsSubTreeAlong) {
  // The counts in one print depend on the operands being evaluated left to right: 4 is read before
  // removeLayer(g) runs and 1 after it. Later g must be taken out of d before dispose, so that it
  // is g's own object that ends the sub-tree.
  const auto ran = RunWithPackage(
      kComposition + " c = new " + kComposition + "(); " + NewLayer("a", "a") + NewLayer("g", "g") +
      NewLayer("k1", "k1") + NewLayer("k2", "k2") +
      "g.setLayerType(" + kLayer + ".layerGroup); c.appendLayer(g); c.appendLayer(k1, g); c.appendLayer(k2, g);"
      "c.appendLayer(a); Console.print(\"\" + c.getLayerCount() + \" \" + c.removeLayer(g) + \" \" + c.getLayerCount()"
      "  + \" \" + c.getLayerAt(0).getLayerName() + \" \" + g.getSubLayerCount() + \" \" + k2.getLayerName() + \";\");"
      + kComposition + " d = new " + kComposition + "(); d.insertLayerAt(0, g, k1);"
      "Console.print(\"\" + d.getLayerCount() + \" \");"
      "d.appendLayer(g); Console.print(\"\" + d.getLayerCount() + \" \" + d.getLayerAt(0).getLayerName()"
      "  + d.getLayerAt(1).getLayerName() + d.getLayerAt(2).getLayerName() + \" \" + (k1.getLayerName() == \"k1\") + \";\");"
      "d.removeLayer(g); g.dispose();"
      "try { k1.getLayerName(); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "Console.print(\"\" + d.getLayerCount() + c.getLayerCount());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The refused insertion below k1 leaves d at 0, and the append then brings all three layers in
  // their old order. After g is disposed, the variable k1 still exists but its layer is gone, so
  // using it throws. The last 01 is d empty and c still holding a.
  EXPECT_EQ(ran.out, "4 1 1 a 2 k2;0 3 gk1k2 1;NullPointerException 01");
}

TEST(SorvathComposition, ACopyOutlivesItsCompositionAndSharesThePixels) {
  // Filling through the copy and reading through a proves that the pixels are shared, not
  // duplicated. After c.dispose() both a and seen must throw, because the composition owned their
  // layer, while the copy still reads the same colour.
  const auto ran = RunWithPackage(
      kComposition + " c = new " + kComposition + "(); " + NewLayer("a", "a") +
      "a.createImage(2, 2, RuxalTez4.Image.formatARGB, 32); a.fillImage((int) 0xFF102030); c.appendLayer(a);"
      + kLayer + " seen = c.getLayerAt(0); " + kLayer + " copy = new " + kLayer + "(seen);"
      "copy.fillImage((int) 0xFF405060); uint* w = new uint[1]; a.getPixelARGB(w, 1, 1);"
      "Console.print(\"\" + (w[0] == 0xFF405060) + \" \" + copy.getLayerName() + \" \" + copy.getImageWidth() + \" \");"
      "c.dispose();"
      "try { a.getLayerName(); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { seen.getImageWidth(); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "copy.getPixelARGB(w, 0, 0); Console.print(\"\" + (w[0] == 0xFF405060) + \" \");"
      + kLayer + " none = null;"
      "try { " + kLayer + " bad = new " + kLayer + "(none); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 a 2 NullPointerException NullPointerException 1 NullPointerException");
}

// A material that keeps the layer as its texture counts on the layer's object owning it: the
// layer stays with its object, and the texture outlives the composition.
TEST(SorvathComposition, ALayerAMaterialKeepsStaysWithItsObject) {
  // The order matters: setTexture comes before appendLayer, so the layer is already held by the
  // material when the composition asks for it. Dropping a afterwards leaves the material as the
  // one still reaching the image.
  const auto ran = RunWithPackage(
      kComposition + " c = new " + kComposition + "(); " + NewLayer("a", "a") +
      "a.createImage(3, 1, RuxalTez4.Image.formatARGB, 32); RuxalTez4.Material m = new RuxalTez4.Material();"
      "m.setTexture(a, 0, 0, 1.0, 0.0); c.appendLayer(a); c.insertLayerAt(0, a);"
      "Console.print(\"\" + c.getLayerCount() + \" \"); c.dispose(); a = null;"
      "Console.print(\"\" + m.getTexture(0).getImageWidth());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Both the append and the insertion are refused without an exception, so the count is 0. The
  // width 3 is read after the composition was disposed and a was cleared.
  EXPECT_EQ(ran.out, "0 3");
}

// Gives each test an empty directory and makes it the allowed root for two separate checks: the
// confinement in SSystem and the script's File class. Both are set through free functions and not
// held by the fixture, so they outlast it unless TearDown clears them.
class SorvathCompositionFiles : public ::testing::Test {
 protected:
  std::filesystem::path root;
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    root = std::filesystem::temp_directory_path() / ("sorvath_composition_files_" + std::to_string(::getpid()));
    // Clears leftovers of an earlier run that had the same process id and ended before its
    // TearDown.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // The directory must exist before this line, as its path is resolved here into the form the
    // confinement is given.
    SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(root.string())});
    // The script's own File class opens inside its roots only.
    Sorvath::ClearFileRoots();
    // A fatal failure here skips the test body, and TearDown still runs.
    ASSERT_TRUE(Sorvath::AddFileRoot(root.string(), true));
  }
  void TearDown() override {
    Sorvath::ClearFileRoots();
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root);
  }
  // The path is pasted into script string literals as it is, so the name must need no escaping.
  std::string At(const char *name) const { return (root / name).string(); }

  // A document: a hidden top layer, then a group holding one translucent layer, and the group's
  // end marker, saved to doc.psd.
  std::string SavedDocument() const {
    // A script fragment, not a whole program: it leaves c, size, t, g, k, e and at declared, so
    // the text that follows can use c but must pick other names for its own variables. It also
    // prints the save result and a space, so every expected output starts with "1 ".
    return kComposition + " c = new " + kComposition + "(); int* size = new int[2]; size[0] = 4; size[1] = 3;"
           "c.setCanvasInfo(size, 3, 3);" + NewLayer("t", "top") + NewLayer("g", "grp") + NewLayer("k", "kid") +
           NewLayer("e", "</grp>") +
           "t.createImage(2, 2, RuxalTez4.Image.formatARGB, 32); t.fillImage((int) 0xFF00FF00); t.setLayerVisible(false);"
           "k.createImage(2, 2, RuxalTez4.Image.formatARGB, 32); k.fillImage((int) 0xFFFF0000);"
           "int* at = new int[2]; at[0] = 1; at[1] = 1; k.setLayerPosition(at); k.setLayerTransparency(64);"
           "g.setLayerType(" + kLayer + ".layerGroup); e.setLayerType(" + kLayer + ".layerEndOfGroup);"
           "c.appendLayer(t); c.appendLayer(g); c.appendLayer(k, g); c.appendLayer(e);"
           "Console.print(\"\" + c.savePSDFile(\"" + At("doc.psd") + "\") + \" \");";
  }
};

TEST_F(SorvathCompositionFiles, ADocumentSavedInsideTheRootsLoadsBackAsATree) {
  // The second load goes into the same composition d while kid still refers to a layer of the
  // first load. It must replace those layers, which leaves kid without one.
  const auto ran = RunWithPackage(
      SavedDocument() + kComposition + " d = new " + kComposition + "();"
      "Console.print(\"\" + d.loadPSDFile(\"" + At("doc.psd") + "\") + \" \" + d.getLayerCount() + \" \" + d.getTreeLayerCount() + \" \");"
      "int* s = (int*) d.getCanvasSize(); Console.print(\"\" + s[0] + \"x\" + s[1] + \" \" + d.getChannelCount() + \";\");"
      + kLayer + " grp = d.getTreeLayerAt(1); " + kLayer + " kid = grp.getSubLayerAt(0);"
      "int* p = (int*) kid.getLayerPosition();"
      "Console.print(d.getTreeLayerAt(0).getLayerName() + \" \" + d.getTreeLayerAt(0).isLayerVisible() + \" \""
      "  + grp.getLayerName() + \" \" + grp.getLayerType() + \" \" + grp.getTotalLayerCount() + \" \""
      "  + kid.getLayerName() + \" \" + p[0] + \",\" + p[1] + \" \" + kid.getLayerTransparency() + \" \""
      "  + d.getLayerAt(3).getLayerType() + \" \" + d.localIndexToGlobal(grp, 1) + \";\");"
      "Console.print(\"\" + d.loadPSDFile(\"" + At("doc.psd") + "\") + \" \");"
      "try { kid.getLayerName(); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The flat list has 4 layers: top, grp, kid and the end marker at index 3, whose type is 3. The
  // tree has only 2 entries at its top level, top and grp, so the marker is not among them. Index
  // 1 in grp lies past kid and gives 3, the marker's position.
  EXPECT_EQ(ran.out, "1 1 4 2 4x3 3;top 0 grp 2 1 kid 1,1 64 3 3;1 NullPointerException");
}

TEST_F(SorvathCompositionFiles, ScriptFilesCarryDocumentsBothWays) {
  // The written file is closed before a second File opens it for reading. The null checks run on d
  // once it holds a document, and go through a typed File variable.
  const auto ran = RunWithPackage(
      SavedDocument() + "File out = new File(\"" + At("w.psd") + "\", File.modeCreate);"
      "Console.print(\"\" + c.writePSDFile(out) + \" \"); out.close();"
      + kComposition + " d = new " + kComposition + "(); File source = new File(\"" + At("w.psd") + "\");"
      "Console.print(\"\" + d.readPSDFile(source) + \" \" + d.getLayerCount() + \" \"); File none = null;"
      "try { d.readPSDFile(none); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { d.writePSDFile(none); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // In order: saved by path, written through File, read through File, 4 layers.
  EXPECT_EQ(ran.out, "1 1 1 4 NullPointerException NullPointerException");
}

TEST_F(SorvathCompositionFiles, UnopenablePathsAndForeignFilesChangeNothing) {
  {
    // The inner scope closes the stream, so the text is on disk before the script tries to load
    // it.
    std::ofstream text(At("not.psd"));
    text << "plain text, no document";
  }
  // Each failing call returns 0 instead of throwing, and the layer count read last shows that c
  // still has its 4 layers after three failed loads.
  const auto ran = RunWithPackage(
      SavedDocument() + "Console.print(\"\" + c.loadPSDFile(\"\") + c.loadPSDFile(\"" + At("not.psd") + "\")"
      "  + c.loadPSDFile(\"" + At("missing.psd") + "\") + c.savePSDFile(\"../x.psd\") + \" \" + c.getLayerCount());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 0000 4");
  // The relative path would resolve against the working directory, so a save that got past the
  // roots would leave x.psd in its parent. A file of that name already there would also fail this
  // check.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path().parent_path() / "x.psd"));
}

}  // namespace
}  // namespace sorvath_image_test
