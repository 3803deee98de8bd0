// Image files in a save root: what saveImage writes loadImage reads back, and the file layer's
// roots decide which paths open at all.
#include <filesystem>
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "save_root_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Saves and loads pictures from scripts, with the standard image decoders and encoders registered
// for the span of each test. The scripts return the outcome and pixel values as text, and the
// tests check on disk which files came into being.
class ImageFiles : public SaveRootProgramTest {
 protected:
  ImageFiles() {
    MovenaGL::MGLImage::RegisterStandardDecoders();
    MovenaGL::MGLImage::RegisterStandardEncoders();
  }
  // This body runs before the base fixture's destructor, so the codecs are released while the rest
  // of the fixture still stands.
  ~ImageFiles() override {
    MovenaGL::MGLImage::ReleaseStandardDecoders();
    MovenaGL::MGLImage::ReleaseStandardEncoders();
  }
};

TEST_F(ImageFiles, ABitmapRoundTripsThroughTheSaveRoot) {
  const std::string path = Saved("picture.bmp");
  // The loaded picture is converted into k, whose format is that of a new image, so the byte
  // offsets hold whatever format the load gave. The pixel at 2,1 starts at pitchLine + 8: one line
  // down, then two pixels of four bytes. Alpha is not compared.
  const std::string program =
      "Image i = new Image(); i.createImage(3, 2); i.fillImage(0xFF102030); i.fillImage(0xFFA0B0C0, new Rect(2, 1, 1, "
      "1)); boolean saved = i.saveImage(\"" + path + "\"); Image j = new Image(); boolean loaded = j.loadImage(\"" +
      path + "\"); Size s = j.getImageSize(); Image k = new Image(); k.createImage(3, 2); k.convertImage(j); "
      "Image.BufferInfo r = new Image.BufferInfo(); Uint8Pointer p = k.lockBuffer(r, Image.lockRead); "
      "int a = p[0] | (p[1] << 8) | (p[2] << 16); int b = p[r.pitchLine + 8] | (p[r.pitchLine + 9] << 8) | "
      "(p[r.pitchLine + 10] << 16); k.unlockBuffer(Image.lockRead); "
      "return \"\" + saved + \" \" + loaded + \" \" + s.w + \"x\" + s.h + \" \" + String.format(\"%06X %06X\", a, b);";
  EXPECT_EQ(Run(program), "true true 3x2 102030 A0B0C0");
  EXPECT_TRUE(std::filesystem::exists(path));
}

// A loaded picture replaces the pixels: the views of the old ones are emptied as a release
// empties them.
TEST_F(ImageFiles, LoadingEmptiesTheViewsOfTheOldPixels) {
  const std::string path = Saved("views.bmp");
  // The picture is saved first so that the load has a file to read, and p is locked before that
  // load.
  const std::string program =
      "Image i = new Image(); i.createImage(2, 2); i.saveImage(\"" + path + "\"); "
      "Uint8Pointer p = i.lockBuffer(new Image.BufferInfo()); i.loadImage(\"" + path + "\"); p[1] = 5; return p[1];";
  EXPECT_EQ(Run(program), "!指標が範囲外です");
}

TEST_F(ImageFiles, PathsOutsideTheRootsAreRefused) {
  const std::string outside = (std::filesystem::temp_directory_path() / "calmeth_outside_roots.bmp").string();
  // A file left by an earlier run would fail the last check.
  std::filesystem::remove(outside);
  // The second half loads a missing file inside the root, which answers false as the refused path
  // does, without an exception.
  EXPECT_EQ(Run("Image i = new Image(); i.createImage(1, 1); return \"\" + i.saveImage(\"" + outside +
                "\") + \" \" + new Image().loadImage(\"" + Saved("missing.bmp") + "\");"),
            "false false");
  EXPECT_FALSE(std::filesystem::exists(outside));
}

}  // namespace
}  // namespace CalmethBindingsTest
