// A save a Calmeth script makes that fails keeps the file it replaces byte for byte and leaves
// nothing beside it: for every writer, a good save first, then each way a save can fail (no
// pixels or an empty document, a type no encoder takes, a disc that fills
// half-way through the write). A texture type no encoder takes is no failure: the model keeps
// the texture without its data.
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "save_root_fixture.h"
#include "tests/support/failed_saves.h"

namespace CalmethBindingsTest {
namespace {

class FailedSaves : public SaveRootProgramTest {
 protected:
  FailedSaves() { MovenaGL::MGLImage::RegisterStandardEncoders(); }
  ~FailedSaves() override { MovenaGL::MGLImage::ReleaseStandardEncoders(); }
};

// Programs with "$F" for the file they save; each returns "true" when the writer says it wrote.
const char *const kImage = "Image i = new Image(); i.createImage(6, 4); i.fillImage(0xFF336699); ";
const char *const kComposition =
    "Image i = new Image(); i.createImage(5, 3, Image.formatARGB); i.fillImage(0xFF204080); ImageComposition c = "
    "new ImageComposition(); c.setCanvasInfo(5, 3); c.appendLayer(\"a\", i, 0, 0); ";
const char *const kModel =
    "ModelBuffer b = new ModelBuffer(); Vector3D4 v = new Vector3D4(new ArrayBuffer(48)); for (int i = 0; i < 3; "
    "i++) { v[i].x = i % 2; v[i].y = i / 2; v[i].w = 1; } Uint32Pointer x = new Uint32Pointer(new ArrayBuffer(12)); "
    "x[0] = 0; x[1] = 1; x[2] = 2; b.addPrimitiveList(null, 0, RenderBuffer.primitiveTriangle, 3, 3, v, null, null, "
    "null, x); ";

std::string Returns(const std::string &setup, const std::string &call) {
  return setup + "return \"\" + " + call + ";";
}

// A stream's writes, then its close: "true", or "false" when a write or the close raised.
std::string Streams(const std::string &open, int lines) {
  return "try { OutputStream o = " + open + "; for (int i = 0; i < " + std::to_string(lines) +
         "; i++) o.printf(\"line %d\\n\", i); o.close(); return \"true\"; } catch (IOException e) { return "
         "\"false\"; }";
}

const std::vector<ruxal_test::SaveWriter> &Writers() {
  static const std::vector<ruxal_test::SaveWriter> writers = {
      {"Image.saveImage",
       "picture.bmp",
       Returns(kImage, "i.saveImage(\"$F\", \"image/bmp\")"),
       {{"no pixels", Returns("", "new Image().saveImage(\"$F\", \"image/bmp\")"), 0},
        {"over the image budget",
         Returns("Image i = new Image(); i.createImage(65535, 65535); ", "i.saveImage(\"$F\", \"image/bmp\")"), 0},
        {"an unknown type", Returns(kImage, "i.saveImage(\"$F\", \"image/nonexistent\")"), 0},
        {"a cut write", Returns(kImage, "i.saveImage(\"$F\", \"image/bmp\")"), 60}}},
      {"Image.saveImage by extension",
       "picture.png",
       Returns(kImage, "i.saveImage(\"$F\", \"image/bmp\")"),
       {{"a cut write of an extension no encoder takes (written as OLB)", Returns(kImage, "i.saveImage(\"$F\")"), 30}}},
      {"Image.saveImage as OLB",
       "picture.olb",
       Returns(kImage, "i.saveImage(\"$F\")"),
       {{"a cut write", Returns(kImage, "i.saveImage(\"$F\")"), 30}}},
      {"ImageComposition.savePsdFile",
       "layers.psd",
       Returns(kComposition, "c.savePsdFile(\"$F\")"),
       {{"no layers", Returns("", "new ImageComposition().savePsdFile(\"$F\")"), 0},
        {"a cut write", Returns(kComposition, "c.savePsdFile(\"$F\")"), 50}}},
      {"OutputStream",
       "stream.txt",
       Streams("new OutputStream(\"$F\")", 3),
       {{"a cut write", Streams("new OutputStream(\"$F\")", 5000), 100},
        {"a cut write while appending", Streams("new OutputStream(\"$F\", true)", 5000), 100},
        {"a cut write never closed",
         "try { OutputStream o = new OutputStream(\"$F\"); for (int i = 0; i < 5000; i++) o.printf(\"x\"); } catch "
         "(IOException e) {} return \"false\";",
         100}}},
      {"ModelBuffer.saveModel",
       "quad.mdf",
       Returns(kModel, "b.saveModel(\"$F\")"),
       {{"a cut write", Returns(kModel, "b.saveModel(\"$F\")"), 40}}},
  };
  return writers;
}

std::string WithFile(std::string program, const std::string &path) {
  for (size_t at; (at = program.find("$F")) != std::string::npos;) program.replace(at, 2, path);
  return program;
}

TEST_F(FailedSaves, AFailedSaveKeepsThePreviousFileAndLeavesNothingBeside) {
  for (const bool byUrl : {true, false}) {
    SCOPED_TRACE(byUrl ? "storage://" : "the absolute path");
    ruxal_test::ExpectFailedSavesKeepTheFile(
        root_ / "storage", Writers(), "true", "false",
        [&](const std::string &program, const ruxal_test::SaveWriter &writer) {
          const std::string result =
              Run(WithFile(program, byUrl ? "storage://" + std::string(writer.file) : Saved(writer.file)));
          EndMachine();  // releases what the program left open
          return result;
        });
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
