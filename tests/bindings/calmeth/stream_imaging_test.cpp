// Images and layered compositions written to and read from the engine streams a script
// opens: what writeImage and writePsdFile put in a file, readImage and readPsdFile read back.
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "stream_fixture.h"

namespace CalmethBindingsTest {
namespace {

class StreamImaging : public StreamProgramTest {
 protected:
  StreamImaging() {
    MovenaGL::MGLImage::RegisterStandardDecoders();
    MovenaGL::MGLImage::RegisterStandardEncoders();
  }
  ~StreamImaging() override {
    MovenaGL::MGLImage::ReleaseStandardDecoders();
    MovenaGL::MGLImage::ReleaseStandardEncoders();
  }
};

// The first pixel of an image as RRGGBB, and its size.
const char *const kPixel =
    "String pixel(Image k) { Size s = k.getImageSize(); Image c = new Image(); c.createImage(s.w, s.h); "
    "c.convertImage(k); Image.BufferInfo r = new Image.BufferInfo(); Uint8Pointer p = c.lockBuffer(r, Image.lockRead); "
    "String t = String.format(\"%d %d %02X%02X%02X\", s.w, s.h, p[2], p[1], p[0]); c.unlockBuffer(Image.lockRead); "
    "return t; } ";

TEST_F(StreamImaging, AnImageRoundTripsThroughAFileAndItsStreams) {
  const std::string program =
      std::string(kPixel) + "Image i = new Image(); i.createImage(3, 2); i.fillImage(0xFF102030); "
      "RandomAccessFile f = new RandomAccessFile(" + Quoted("pic.bin") + ", \"rw\"); boolean w = i.writeImage(f); "
      "f.seek(0); Image a = new Image(); boolean ra = a.readImage(f); f.close(); "
      "Image b = new Image(); boolean rb = b.readImage(new InputStream(" + Quoted("pic.bin") + ")); "
      "return \"\" + w + ra + rb + \" \" + pixel(a) + \" / \" + pixel(b);";
  EXPECT_EQ(Run(program), "truetruetrue 3 2 102030 / 3 2 102030");
  EXPECT_FALSE(ReadBytes("pic.bin").empty());
}

TEST_F(StreamImaging, ACompositionRoundTripsThroughAFileAndAnInputStream) {
  const std::string program =
      "Image i = new Image(); i.createImage(2, 2, Image.formatARGB); i.fillImage(0xFF112233); "
      "ImageComposition c = new ImageComposition(); c.setCanvasInfo(4, 4); c.appendLayer(\"one\", i, 1, 1); "
      "c.appendLayer(\"two\", i, 2, 0); RandomAccessFile f = new RandomAccessFile(" + Quoted("l.psd") + ", \"rw\"); "
      "boolean w = c.writePsdFile(f); f.close(); ImageComposition d = new ImageComposition(); "
      "boolean r = d.readPsdFile(new InputStream(" + Quoted("l.psd") + ")); ImageComposition e = new ImageComposition(); "
      "boolean q = e.readPsdFile(new RandomAccessFile(" + Quoted("l.psd") + ", \"r\")); "
      "return \"\" + w + r + q + \" \" + d.getLayerCount() + d.getLayerAt(1).getName() + e.getLayerAt(0).getName();";
  EXPECT_EQ(Run(program), "truetruetrue 2twoone");
}

// A PSD file cut short reads as nothing: a write that failed part way, or a header alone
// that claims a large canvas, answers false rather than layers whose pixels never came.
TEST_F(StreamImaging, ATruncatedPsdFileAnswersFalse) {
  ASSERT_EQ(Run("Image i = new Image(); i.createImage(6, 5, Image.formatARGB); i.fillImage(0xFF112233); "
                "ImageComposition c = new ImageComposition(); c.setCanvasInfo(8, 8); c.appendLayer(\"one\", i, 1, 1); "
                "RandomAccessFile f = new RandomAccessFile(" + Quoted("whole.psd") + ", \"rw\"); "
                "boolean w = c.writePsdFile(f); f.close(); return w;"),
            "true");
  const std::string whole = ReadBytes("whole.psd");
  ASSERT_GT(whole.size(), 326u);
  // Version 1, 3 channels, 30000 x 30000, 8 bits, RGB; empty colour data, resources and layers.
  const unsigned char headerBytes[38] = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x75, 0x30,
                                         0, 0, 0x75, 0x30, 0, 8, 0, 3};
  const std::string header(reinterpret_cast<const char *>(headerBytes), sizeof headerBytes);
  const std::string read = "ImageComposition d = new ImageComposition(); return d.readPsdFile(new InputStream(" +
                           Quoted("cut.psd") + "));";
  const std::pair<const char *, std::string> rows[] = {
      {"the whole file", whole},
      {"326 bytes of it", whole.substr(0, 326)},
      {"all but its last byte", whole.substr(0, whole.size() - 1)},
      {"a 38-byte header of 30000 x 30000", header},
  };
  for (const auto &[name, bytes] : rows) {
    WriteBytes("cut.psd", bytes);
    EXPECT_EQ(Run(read), bytes == whole ? "true" : "false") << name;
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
