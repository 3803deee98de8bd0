// RuxalTez4.Image's pixel, transfer, rotation, shape and file natives, from whole programs that
// check the pixels themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "package_run.h"
#include "system/file/file_confinement.h"

namespace sorvath_image_test {
namespace {

// An ARGB image of w × h filled with one colour, as a program line.
std::string Filled(const char *name, int w, int h, const char *argb) {
  // The snippet declares the script variable as well as filling it, so the program text after it
  // uses the name directly. The colour is pasted in as text, and the cast turns a constant with
  // its top bit set, such as 0xFF336699, into an int.
  return std::string("RuxalTez4.Image ") + name + " = new RuxalTez4.Image(); " + name + ".createImage(" +
         std::to_string(w) + ", " + std::to_string(h) + ", RuxalTez4.Image.formatARGB, 32); " + name +
         ".fillImage((int) " + argb + ");";
}

TEST(SorvathImagePixels, GreyPixelsReadAsWordsAndOutsidePixelsLeaveTheWord) {
  // The grey byte 0x80 is spread over all four channels, alpha included, which gives 0x80808080.
  // The word is set to 7 before each check, so a read that stores nothing shows up as a 7 that is
  // still there. Both sides of the row are tried: x = -1, and x = 2, the first column past a width
  // of 2.
  const auto ran = RunWithPackage(
      "RuxalTez4.Image g = new RuxalTez4.Image(); g.createImage(2, 1, RuxalTez4.Image.formatGray, 8);"
      "uint8* p = (uint8*) g.lockBuffer(new int[10]); p[0] = 0x80; p[1] = 0x80; g.unlockBuffer();"
      "uint* w = new uint[1]; w[0] = 7;"
      "Console.print(\"\" + g.getPixelARGB(w, 0, 0) + \" \" + (w[0] == 0x80808080) + \" \");"
      "w[0] = 7; Console.print(\"\" + g.getPixelARGB(w, -1, 0) + \" \" + w[0] + \" \" + g.getPixelARGB(w, 2, 0));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Script booleans print as 1 and 0, here and in the other expected strings.
  EXPECT_EQ(ran.out, "1 1 0 7 0");
}

TEST(SorvathImagePixels, TransfersBlendAsTheirRulesSay) {
  // The sum saturates per channel: 0x90 + 0x80 is 0x110, which is held at 0xFF instead of wrapping
  // to 0x10. The half blend rounds down: (2 + 1) / 2 gives 1. A null source is treated differently
  // from one that misses the target: it raises, where the copy at x = 2 on a width of 2 just
  // answers false.
  const auto ran = RunWithPackage(
      Filled("d", 2, 2, "0x90909090") + Filled("s", 2, 2, "0x80808080") + Filled("h", 1, 1, "0x02020202") +
      Filled("k", 1, 1, "0x01010101") +
      "uint* w = new uint[1];"
      "Console.print(\"\" + d.blendAddImage(s) + \" \"); d.getPixelARGB(w, 1, 1); Console.print(\"\" + (w[0] == 0xFFFFFFFF) + \" \");"
      "h.halfBlendImage(k); h.getPixelARGB(w, 0, 0); Console.print(\"\" + (w[0] == 0x01010101) + \" \");"
      // A source placed past the right edge leaves nothing to draw.
      "Console.print(\"\" + d.copyImage(s, 2, 0) + \" \");"
      "try { d.copyImage(null); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 1 1 0 NullPointerException");
}

// Each row runs one native on small images and prints its answer and the pixel it leaves at
// (x, 0) of the image it names; the pixels follow each native's own rule.
TEST(SorvathImagePixels, EachPixelNativeFollowsItsRule) {
  struct Row {
    const char *what;
    // Script text that must assign its native's answer to `r`, which the loop below declares in
    // front of it. The loop declares `w` after it, so a row leaves both names undeclared.
    std::string program;
    // Script variable whose pixel is read back. It is the target in every row, either `d` or `t`,
    // since the sources are not checked.
    const char *image;
    int x;
    bool answer;
    uint32_t pixel;
  };
  // The int arrays are rectangles of x, y, width and height. `second` is {1, 0, 1, 1}, so the mask
  // ends up as 0xFF at x = 0 and 0x80 at x = 1, and the rows choose one of the two through their
  // `x`.
  const std::string grey = "RuxalTez4.Image g = new RuxalTez4.Image(); g.createImage(2, 1, RuxalTez4.Image.formatGray, 8);"
                           "g.fillImage(0xFF); int* second = new int[4]; second[0] = 1; second[2] = 1; second[3] = 1;"
                           "g.fillImage(0x80, second);";
  // A 3 × 1 source of low bytes 2, 4, 8 halved into 2 × 1.
  const std::string halving = Filled("d", 2, 1, "0") + Filled("s", 3, 1, "0xFF000002") +
                              "int* c = new int[4]; c[0] = 1; c[2] = 1; c[3] = 1; s.fillImage((int) 0xFF000004, c);"
                              "c[0] = 2; s.fillImage((int) 0xFF000008, c); r = d.enlargeHalfImage(s);";
  // The blend rows treat source colour as already multiplied by its alpha: 0x80402010 over
  // 0xFF808080 gives red 0x40 + 0x80 / 2 = 0x80, green 0x20 + 0x40 = 0x60 and blue 0x10 + 0x40 =
  // 0x50. Channels count from the low byte, 0 for blue to 3 for alpha, so 4 is refused and the
  // pixel stays. A mask value is scaled by the first number, shifted by the second and then
  // clamped: 0x80 * 256 counts as opaque, and 128 - 200 as 0. The refused colour mask answers
  // false, yet its target reads as the plain tint.
  const Row rows[] = {
      {"multiply", Filled("d", 1, 1, "0x80808080") + Filled("s", 1, 1, "0x80FF4000") + "r = d.blendMulImage(s);", "d", 0,
       true, 0x40802000u},
      {"multiply by white", Filled("d", 1, 1, "0x80808080") + Filled("s", 1, 1, "0xFFFFFFFF") + "r = d.blendMulImage(s);",
       "d", 0, true, 0x80808080u},
      {"over", Filled("d", 1, 1, "0xFF808080") + Filled("s", 1, 1, "0x80402010") + "r = d.blendImage(s);", "d", 0, true,
       0xFF806050u},
      {"over a clear source", Filled("d", 1, 1, "0x10203040") + Filled("s", 1, 1, "0") + "r = d.blendImage(s);", "d", 0,
       true, 0x10203040u},
      {"behind", Filled("d", 1, 1, "0x80402010") + Filled("s", 1, 1, "0xFF808080") + "r = d.blendBackImage(s);", "d", 0,
       true, 0xFF806050u},
      {"on a background", Filled("d", 1, 1, "0x80402010") + "r = d.blendImageBackgroundColor((int) 0xFF808080);", "d", 0,
       true, 0xFF806050u},
      {"by its alpha", Filled("d", 1, 1, "0x80FF8040") + "r = d.multiplyImageRGBAlpha();", "d", 0, true, 0x80804020u},
      {"blue into alpha", Filled("d", 1, 1, "0xFF808080") + Filled("s", 1, 1, "0x00000011") +
                              "r = d.putImageChannelTo(3, s, 0, 0, 0);",
       "d", 0, true, 0x11808080u},
      {"a channel past the pixel", Filled("d", 1, 1, "0xFF808080") + Filled("s", 1, 1, "0x00000011") +
                                       "r = d.putImageChannelTo(4, s, 0, 0, 0);",
       "d", 0, false, 0xFF808080u},
      {"weighted channels", Filled("d", 1, 1, "0xFF808080") + Filled("s", 1, 1, "0x10203040") +
                                "r = d.putImageMAddChannelTo(0, s, 0x00FF0000, 0, 0);",
       "d", 0, true, 0xFF808020u},
      {"scaled by a mask", grey + Filled("d", 2, 1, "0xFF808080") + "r = d.blendWithAlphaChannel(g, 1, 0, 0, 0);", "d", 1,
       true, 0x80404040u},
      {"a mask past opaque", grey + Filled("d", 2, 1, "0xFF808080") + "r = d.blendWithAlphaChannel(g, 256, 0, 0, 0);", "d",
       1, true, 0xFF808080u},
      {"a mask below zero", grey + Filled("d", 2, 1, "0xFF808080") + "r = d.blendWithAlphaChannel(g, 1, -200, 0, 0);", "d",
       1, true, 0u},
      {"a tinted mask, opaque", grey + "RuxalTez4.Image t = new RuxalTez4.Image();"
                                       "r = t.createColorImageFromGrayscale(g, (int) 0xFF804020);",
       "t", 0, true, 0xFF804020u},
      {"a tinted mask, half", grey + "RuxalTez4.Image t = new RuxalTez4.Image();"
                                     "r = t.createColorImageFromGrayscale(g, (int) 0xFF804020);",
       "t", 1, true, 0x80402010u},
      {"a tinted colour mask", Filled("g", 1, 1, "0x80808080") + "RuxalTez4.Image t = new RuxalTez4.Image();"
                                                                  "r = t.createColorImageFromGrayscale(g, (int) 0xFF804020);",
       "t", 0, false, 0xFF804020u},
      {"a copy placed up and left", Filled("d", 1, 1, "0") + Filled("s", 2, 2, "0xFF000001") +
                                        "int* c = new int[4]; c[0] = 1; c[1] = 1; c[2] = 1; c[3] = 1;"
                                        "s.fillImage((int) 0xFF000002, c); r = d.copyImage(s, -1, -1);",
       "d", 0, true, 0xFF000002u},
      {"halved, odd row", halving, "d", 0, true, 0xFF000003u},
      {"halved, odd corner", halving, "d", 1, true, 0xFF000008u},
  };
  // Every row runs as a program of its own, so rows can reuse the names `d`, `s`, `g` and `t`, and
  // a failure in one leaves the others to run.
  for (const Row &row : rows) {
    // `r` starts as false, so a row expecting true passes only if its native really answered true.
    const auto ran = RunWithPackage("boolean r = false; " + row.program + " uint* w = new uint[1]; " + row.image +
                                    ".getPixelARGB(w, " + std::to_string(row.x) + ", 0); Console.print(\"\" + r + \" \" + w[0]);");
    EXPECT_EQ(ran.exitCode, 0) << row.what << ": " << ran.AllErrors();
    // The script prints the uint pixel in decimal, and std::to_string does the same with the
    // uint32_t, so the hex constants above match without any formatting.
    EXPECT_EQ(ran.out, std::string(row.answer ? "1 " : "0 ") + std::to_string(row.pixel)) << row.what;
  }
}

TEST(SorvathImagePixels, RotationTurnsByRoundedQuarters) {
  // Source 2 × 1: left pixel 1, right pixel 2. One quarter puts the top-right pixel top-left.
  const std::string setup =
      Filled("s", 2, 1, "0xFF000001") + "int* r = new int[4]; r[0] = 1; r[1] = 0; r[2] = 1; r[3] = 1;" +
      "s.fillImage((int) 0xFF000002, r); uint* w = new uint[1];"
      "RuxalTez4.Image flat = new RuxalTez4.Image(); flat.createImage(2, 1, RuxalTez4.Image.formatARGB, 32);"
      "RuxalTez4.Image tall = new RuxalTez4.Image(); tall.createImage(1, 2, RuxalTez4.Image.formatARGB, 32);"
      "void top(RuxalTez4.Image img) { img.getPixelARGB(w, 0, 0); Console.print(\"\" + (w[0] & 0xFF) + \" \"); }";
  // The angle is rounded to the nearest quarter, with halves going away from zero: 44 becomes no
  // turn, 45 one quarter and -45 one quarter the other way. -270 lands on the same quarter as 45,
  // so both bring pixel 2 to the top, while -45 brings pixel 1. The target is not resized to fit:
  // 90 degrees into the 2 × 1 `flat` answers false.
  const auto ran = RunWithPackage(setup +
                                  "Console.print(\"\" + flat.orthogonalRotate(s, 44) + \":\"); top(flat);"
                                  "Console.print(\"\" + tall.orthogonalRotate(s, 45) + \":\"); top(tall);"
                                  "Console.print(\"\" + tall.orthogonalRotate(s, -270) + \":\"); top(tall);"
                                  "Console.print(\"\" + tall.orthogonalRotate(s, -45) + \":\"); top(tall);"
                                  "Console.print(\"\" + flat.orthogonalRotate(s, 90));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1:1 1:2 1:2 1:1 0");
}

TEST(SorvathImageShapes, ASquareOnGridOneFillsItsInnerSamples) {
  // New arrays start at zero, so only the nonzero coordinates are set and the points are (0,0),
  // (4,0), (4,4), (0,4). At grid 1.0 a side of 4 needs 4 + 1 = 5 samples. The 4 × 4 samples from
  // the origin are full and the other 25 - 16 = 9 are empty. Rows are stepped by info[8], not by
  // the width, because a row may take more bytes than its pixels.
  const auto ran = RunWithPackage(
      "RuxalTez4.Image m = new RuxalTez4.Image(); float* o = new float[2]; float* p = new float[8];"
      "p[2] = 4; p[4] = 4; p[5] = 4; p[7] = 4;"
      "Console.print(\"\" + m.createFilledPolygonShape(o, p, 4, 1.0) + \" \" + m.getImageWidth() + \"x\" + m.getImageHeight()"
      "  + \" \" + o[0] + \",\" + o[1] + \" \");"
      "uint8* px = (uint8*) m.lockBuffer(new int[10], RuxalTez4.Image.lockRead); int* info = new int[10]; m.getImageInfo(info);"
      "int full = 0; int empty = 0;"
      "for (int y = 0; y < 5; y++) for (int x = 0; x < 5; x++) {"
      "  int v = px[y * info[8] + x]; if (x < 4 && y < 4) { if (v == 255) full++; } else if (v == 0) empty++; }"
      "m.unlockBuffer(); Console.print(\"\" + full + \" \" + empty + \" \");"
      "Console.print(\"\" + m.createFilledPolygonShape(o, p, 2, 1.0) + m.createFilledBezierShape(o, p, 3, 1.0)"
      "  + m.createFilledPolygonShape(o, p, 4, 0.0) + \" \" + m.getImageWidth() + \" \");"
      "try { m.createFilledPolygonShape(o, p, 5, 1.0); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The 000 stands for two polygon points, three Bezier points and a grid of zero, all refused,
  // and the width still being 5 shows that a refusal keeps the earlier shape. Five points need 10
  // floats where `p` holds 8, and that raises instead of answering false.
  EXPECT_EQ(ran.out, "1 5x5 0.,0. 16 9 000 5 NullPointerException");
}

TEST(SorvathImageTonesApplied, EachChannelTakesItsTable) {
  // The halving table is passed first and third and changes red and blue: 0x40 becomes 0x20 and
  // 0x10 becomes 0x08, while green 0x20 and alpha 0xFF go through the unchanged table. A table has
  // to cover all 256 byte values, so one of 255 entries raises.
  const auto ran = RunWithPackage(
      Filled("img", 1, 1, "0xFF402010") +
      "uint8* same = new uint8[256]; RuxalTez4.Image.makeMultipleTone(same, 1.0);"
      "uint8* half = new uint8[256]; RuxalTez4.Image.makeBrightnessTone(half, -0.5);"
      "Console.print(\"\" + img.applyToneFilter(half, same, half, same) + \" \"); uint* w = new uint[1];"
      "img.getPixelARGB(w, 0, 0); Console.print(\"\" + (w[0] == 0xFF202008) + \" \");"
      "try { img.applyToneFilter(half, same, new uint8[255], same); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 1 NullPointerException");
}

// Gives each test an empty directory that file access is confined to, with the standard image
// codecs registered for as long as the test runs.
class SorvathImageFiles : public ::testing::Test {
 protected:
  std::filesystem::path root;
  void SetUp() override {
    MovenaGL::MGLImage::RegisterStandardDecoders();
    MovenaGL::MGLImage::RegisterStandardEncoders();
    // The process id keeps test processes running side by side apart. Tests in one process share
    // the path, so whatever an interrupted run left there is removed before the directory is made.
    root = std::filesystem::temp_directory_path() / ("sorvath_image_files_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(root.string())});
  }
  void TearDown() override {
    // The roots are process-wide state, so they have to be cleared here or later tests would stay
    // confined to a directory that no longer exists.
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root);
    MovenaGL::MGLImage::ReleaseStandardEncoders();
    MovenaGL::MGLImage::ReleaseStandardDecoders();
  }
  // Gives an absolute path inside the root. Callers paste it into a script string literal without
  // escaping.
  std::string At(const char *name) const { return (root / name).string(); }
};

// Saves a 3x2 image to `path` (with `mimeArgument` after it), loads it back by that path
// and prints: saved, loaded, width, and whether the last pixel came back.
std::string SaveThenLoad(const std::string &path, const std::string &mimeArgument) {
  // `mimeArgument` brings its own leading comma, so an empty string leaves a call with the path
  // alone. Pixel (2, 1) is the last of the 3 × 2 image, and the mask drops its alpha, so only the
  // colour has to survive the file.
  return Filled("img", 3, 2, "0xFF336699") + "uint* w = new uint[1];"
         "Console.print(\"\" + img.saveImage(\"" + path + "\"" + mimeArgument + ") + \" \");"
         "RuxalTez4.Image back = new RuxalTez4.Image();"
         "Console.print(\"\" + back.loadImage(\"" + path + "\") + \" \" + back.getImageWidth() + \" \");"
         "back.getPixelARGB(w, 2, 1); Console.print(\"\" + ((w[0] & 0xFFFFFF) == 0x336699));";
}

TEST_F(SorvathImageFiles, SavedImagesLoadBack) {
  struct Case { const char *what; const char *name; const char *mimeArgument; };
  const Case cases[] = {
      {"a bitmap in folders it creates", "sub/dir/a.bmp", ""},
      // The TGA decoder picked by the name reads the header and fails; the file must be read
      // again from its start for the bitmap decoder to find it by content.
      {"a bitmap its extension misnames", "a.tga", ", \"image/bmp\""},
  };
  for (const Case &c : cases) {
    const auto ran = RunWithPackage(SaveThenLoad(At(c.name), c.mimeArgument));
    EXPECT_EQ(ran.exitCode, 0) << c.what << ": " << ran.AllErrors();
    EXPECT_EQ(ran.out, "1 1 3 1") << c.what;
  }
}


// A type no encoder takes and a path outside the roots write nothing; an extension no encoder
// takes is written as OLB under its name and read back by its content.
TEST_F(SorvathImageFiles, NoEncoderOrAPathOutsideTheRootsWritesNothing) {
  // Of the four saves only x.png succeeds, which prints 1000. Of the three loads only that same
  // file succeeds, which prints 001. Both "../x.bmp" and "/tmp/../x.bmp" are refused, so neither a
  // relative path nor an absolute one can climb out through "..".
  const auto ran = RunWithPackage(
      Filled("img", 1, 1, "0xFF000000") +
      "Console.print(\"\" + img.saveImage(\"" + At("x.png") + "\") + img.saveImage(\"" + At("y.bmp") +
      "\", \"image/none\") + img.saveImage(\"../x.bmp\") + img.saveImage(\"/tmp/../x.bmp\") + \" \");"
      "RuxalTez4.Image other = new RuxalTez4.Image();"
      "Console.print(\"\" + other.loadImage(\"../x.bmp\") + other.loadImage(\"" + At("missing.bmp") + "\")"
      " + other.loadImage(\"" + At("x.png") + "\"));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1000 001");
  ASSERT_TRUE(std::filesystem::exists(At("x.png")));
  EXPECT_FALSE(std::filesystem::exists(At("y.bmp")));
  // This is where "../x.bmp" would land if it were resolved against the working directory.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path().parent_path() / "x.bmp"));
}

}  // namespace
}  // namespace sorvath_image_test
