// A Calmeth script writing through a symbolic link in its save root never writes outside it:
// every shape of link, under each of the script's writers.
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "stream_fixture.h"
#include "tests/support/link_shapes.h"

namespace CalmethBindingsTest {
namespace {

class WriteLinks : public StreamProgramTest {
 protected:
  WriteLinks() { MovenaGL::MGLImage::RegisterStandardEncoders(); }
  ~WriteLinks() override { MovenaGL::MGLImage::ReleaseStandardEncoders(); }
};

// A writer: the program that writes `path` and returns 1 when the writer says it wrote.
// `opens` is false for the calls that change names in a folder without opening the name
// (mkdir, rename): the system never follows their last element, so the link swapped in at an
// open has nothing to catch. `replaces` marks the whole-file saves, which write a temporary
// beside the name and rename it over the name: a link put there late is itself replaced, the
// file outside never opened, so that save succeeds inside the root.
struct LinkWriter {
  const char *name;
  bool opens;
  std::string (*program)(const std::string &path);
  bool replaces = false;
};

std::string ReturnsOneIf(const std::string &condition) { return "if (" + condition + ") return 1; return 0;"; }

const LinkWriter kLinkWriters[] = {
    {"OutputStream", true,
     [](const std::string &path) { return "new OutputStream(\"" + path + "\").printf(\"x\").close(); return 1;"; },
     true},
    {"OutputStream appending", true,
     [](const std::string &path) {
       return "new OutputStream(\"" + path + "\", true).printf(\"x\").close(); return 1;";
     }},
    {"RandomAccessFile rw", true,
     [](const std::string &path) {
       return "RandomAccessFile f = new RandomAccessFile(\"" + path + "\", \"rw\"); f.write(0x41); f.close(); return 1;";
     }},
    {"Image.saveImage", true,
     [](const std::string &path) {
       return "Image i = new Image(); i.createImage(1, 1); " + ReturnsOneIf("i.saveImage(\"" + path + "\", \"image/bmp\")");
     },
     true},
    {"ImageComposition.savePsdFile", true,
     [](const std::string &path) {
       return "Image i = new Image(); i.createImage(2, 2, Image.formatARGB); ImageComposition c = new "
              "ImageComposition(); c.setCanvasInfo(2, 2); c.appendLayer(\"a\", i, 0, 0); " +
              ReturnsOneIf("c.savePsdFile(\"" + path + "\")");
     },
     true},
    {"ModelBuffer.saveModel", true,
     [](const std::string &path) {
       return "ModelBuffer b = new ModelBuffer(); Vector3D4 v = new Vector3D4(new ArrayBuffer(48)); "
              "for (int i = 0; i < 3; i++) { v[i].x = i % 2; v[i].y = i / 2; v[i].w = 1; } Uint32Pointer x = new "
              "Uint32Pointer(new ArrayBuffer(12)); x[0] = 0; x[1] = 1; x[2] = 2; b.addPrimitiveList(null, 0, "
              "RenderBuffer.primitiveTriangle, 3, 3, v, null, null, null, x); " +
              ReturnsOneIf("b.saveModel(\"" + path + "\")");
     },
     true},
    {"File.mkdir", false, [](const std::string &path) { return ReturnsOneIf("new File(\"" + path + "\").mkdir()"); }},
    {"File.mkdirs", false,
     [](const std::string &path) { return ReturnsOneIf("new File(\"" + path + "/deeper\").mkdirs()"); }},
    {"File.renameTo", false,
     [](const std::string &path) {
       return "new OutputStream(\"storage://moved.txt\").printf(\"x\").close(); " +
              ReturnsOneIf("new File(\"storage://moved.txt\").renameTo(new File(\"" + path + "\"))");
     }},
};

TEST_F(WriteLinks, NoWriterFollowsALinkOutOfTheSaveRoot) {
  const std::filesystem::path outside = root_ / "outside";
  ruxal_test::MakeLinkShapes(root_ / "storage", outside);
  for (const ruxal_test::LinkShape &shape : ruxal_test::LinkShapes()) {
    const bool late = std::string(shape.written) == "late.txt";
    for (const LinkWriter &writer : kLinkWriters) {
      if (late && !writer.opens) continue;
      for (const std::string &path : {"storage://" + std::string(shape.written), Saved(shape.written)}) {
        ruxal_test::RenewSecondName(root_ / "storage", outside);
        ruxal_test::LinkSwapAtOpen swap(outside);
        const std::string result = Run(writer.program(path));
        if (late && writer.replaces) {
          EXPECT_EQ(result, "1") << writer.name << ", " << path;
          EXPECT_TRUE(std::filesystem::is_regular_file(
              std::filesystem::symlink_status(root_ / "storage" / "late.txt")))
              << writer.name << ", " << path;
        } else if (!shape.secondName) {
          EXPECT_NE(result, "1") << shape.name << ", " << writer.name << ", " << path;
        }
        EXPECT_TRUE(ruxal_test::OutsideUntouched(outside)) << shape.name << ", " << writer.name << ", " << path;
        if (late) {
          EXPECT_TRUE(swap.HasFired()) << writer.name;
          std::filesystem::remove(root_ / "storage" / "late.txt");
        }
      }
    }
  }
}

// No reader opens a name that is a second name of a file outside (a hard link): the open fails
// with an exception, by its URL root and by its absolute path.
TEST_F(WriteLinks, NoReaderOpensASecondName) {
  const std::filesystem::path outside = root_ / "outside";
  ruxal_test::MakeLinkShapes(root_ / "storage", outside);
  for (const std::string &path : {std::string("storage://hard"), Saved("hard")}) {
    for (const std::string &open : {"new InputStream(\"" + path + "\")", "new RandomAccessFile(\"" + path + "\", \"r\")"}) {
      EXPECT_EQ(Run("Object s = " + open + "; return 1;").rfind("!", 0), 0u) << open;
    }
  }
  EXPECT_TRUE(ruxal_test::OutsideUntouched(outside));
}

// The same writers on plain names in the root write, so each refusal above is the link's.
TEST_F(WriteLinks, EveryWriterWritesAPlainNameInTheRoot) {
  for (const LinkWriter &writer : kLinkWriters) {
    const std::string name = std::string("plain_") + writer.name;
    EXPECT_EQ(Run(writer.program("storage://" + name)), "1") << writer.name;
    EXPECT_TRUE(std::filesystem::exists(root_ / "storage" / name)) << writer.name;
  }
  EXPECT_EQ(ReadBytes("plain_OutputStream"), "x");
}

}  // namespace
}  // namespace CalmethBindingsTest
