// RuxalTez4.Image construction, tones, information and buffer locks, from whole programs.
#include <gtest/gtest.h>

#include <string>

#include "common/movenagl/image/mgl_image_memory.h"
#include "package_run.h"

namespace sorvath_image_test {
namespace {

// Prints entries of the table the tone native made for value.
std::string ToneProgram(const char *native, const char *value) {
  std::string program = std::string("uint8* t = new uint8[256]; RuxalTez4.Image.") + native + "(t, " + value + ");";
  for (int k : {0, 1, 100, 127, 128, 200, 254, 255}) {
    program += "Console.print(\"\" + t[" + std::to_string(k) + "] + \" \");";
  }
  return program;
}

TEST(SorvathImageTones, TablesFollowTheirCurves) {
  struct Row {
    const char *native;
    const char *value;
    const char *out;  // entries 0, 1, 100, 127, 128, 200, 254, 255
  };
  const Row rows[] = {
      {"makeAdditionalTone", "0.5", "128 129 228 255 255 255 255 255 "},
      {"makeAdditionalTone", "-1.0", "0 0 0 0 0 0 0 0 "},
      {"makeBrightnessTone", "-0.5", "0 0 50 63 64 100 127 127 "},
      {"makeBrightnessTone", "1.0", "255 255 255 255 255 255 255 255 "},
      // Above zero the curve lifts the dark end: 65280 less the remaining darkness.
      {"makeBrightnessTone", "0.5", "127 127 177 190 191 227 254 254 "},
      {"makeGammaTone", "1.0", "0 1 100 127 128 200 254 255 "},
      {"makeGammaTone", "0.0", "0 0 0 0 0 0 0 255 "},
      // Below zero and not a number are the flat curves, not powers past every level.
      {"makeGammaTone", "-2.0", "0 0 0 0 0 0 0 255 "},
      {"makeMultipleTone", "1.0", "0 1 100 127 128 200 254 255 "},
      {"makeOffsetMultipleTone", "0.0", "128 128 128 128 128 128 128 128 "},
      {"makeOffsetMultipleTone", "1.0e30", "0 0 0 0 128 255 255 255 "},
      {"makeAdditionalTone", "0.0 / 0.0", "0 1 100 127 128 200 254 255 "},
  };
  for (const Row &row : rows) {
    const auto ran = RunWithPackage(ToneProgram(row.native, row.value));
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.out) << row.native << " " << row.value;
  }
}

TEST(SorvathImageTones, AShortTableRaisesTheNullException) {
  const auto ran = RunWithPackage(
      "uint8* t = new uint8[255];"
      "try { RuxalTez4.Image.makeAdditionalTone(t, 0.5); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "NullPointerException");
}

TEST(SorvathImageBuffers, AnEmptyImageReportsNothingAndACreatedOneItsSize) {
  const auto ran = RunWithPackage(
      "RuxalTez4.Image img = new RuxalTez4.Image(); int* s = (int*) img.getImageSize();"
      "Console.print(\"\" + img.getImageWidth() + \",\" + img.getImageHeight() + \",\" + s[0] + \",\" + s[1] + \",\""
      "  + (img.lockBuffer(new uint8[40]) == null) + \",\" + (img.newReference() == null) + \";\");"
      "Console.print(\"\" + img.createImage(7, 3, RuxalTez4.Image.formatARGB, 32) + \",\" + img.getImageWidth() + \",\""
      "  + img.getImageHeight() + \",\" + img.getFrameCount() + \",\" + ((int*) img.getImageSize())[0] + \",\" + s[0]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0,0,0,0,1,1;1,7,3,1,7,0");
}

// Selecting a frame answers the engine's status: an empty image has none to select; the
// selected side is written back through the optional pointer.
TEST(SorvathImageBuffers, SelectingAFrameAnswersWhetherTheEngineDid) {
  const auto ran = RunWithPackage(
      "RuxalTez4.Image img = new RuxalTez4.Image(); int* side = new int[1]; side[0] = 7;"
      "Console.print(\"\" + img.selectFrame(0, RuxalTez4.Image.stereoRight) + \",\");"
      "img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
      "Console.print(\"\" + img.selectFrame(0, RuxalTez4.Image.stereoRight) + \",\" + img.getSelectedFrame(side) + \",\""
      "  + side[0] + \",\" + img.getSelectedFrame());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0,1,0,0,0");
}

// Past the image memory budget createImage answers false and the image stays empty.
TEST(SorvathImageBuffers, AMakerPastTheImageBudgetAnswersFalse) {
  const uint64_t saved = MovenaGL::mglGetImageMemoryBudget();
  MovenaGL::mglSetImageMemoryBudget(uint64_t{100} << 20);
  const auto ran = RunWithPackage(
      "RuxalTez4.Image a = new RuxalTez4.Image(); RuxalTez4.Image b = new RuxalTez4.Image();"
      "Console.print(\"\" + a.createImage(4096, 4096, RuxalTez4.Image.formatARGB, 32) + \",\""
      "  + b.createImage(4096, 4096, RuxalTez4.Image.formatARGB, 32) + \",\" + b.getImageWidth() + \",\""
      "  + b.getFrameCount());");
  MovenaGL::mglSetImageMemoryBudget(saved);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1,0,0,0");
}

// The locked block spans exactly the clipped area the engine reports, and its pixels are the
// image's: what one lock writes, the next reads.
TEST(SorvathImageBuffers, ALockShowsTheClippedAreaAndItsPixelsStay) {
  const auto ran = RunWithPackage(
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(4, 4, RuxalTez4.Image.formatARGB, 32);"
      "int* info = new int[10]; uint32* px = (uint32*) img.lockBuffer(info);"
      "for (int i = 0; i < 16; i++) px[i] = 0xFF000000 + i; img.unlockBuffer();"
      "int* rect = new int[4]; rect[0] = 2; rect[1] = 1; rect[2] = 5; rect[3] = 2;"
      "uint32* part = (uint32*) img.lockBuffer(info, RuxalTez4.Image.lockRead, rect);"
      "Console.print(\"\" + info[2] + \"x\" + info[3] + \" \" + (part[0] & 0xFF) + \" \" + (part[1] & 0xFF) + \" \""
      "  + (part[4] & 0xFF) + \" \" + (part[5] & 0xFF) + \";\");"
      "try { Console.print(\"\" + part[6]); } catch (Exception e) { Console.print(e.getClass().toString()); }"
      "img.unlockBuffer();");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "2x2 6 7 10 11;PointerOutOfBoundsException");
}

// A pointer into locked pixels ends with the lock, the buffer or the last wrapper.
TEST(SorvathImageBuffers, PixelPointersAreRevokedByUnlockReleaseAndDispose) {
  const char *ends[] = {"img.unlockBuffer();", "img.releaseBuffer();", "img.dispose();", "img = null;"};
  for (const char *end : ends) {
    const auto ran = RunWithPackage(
        std::string("RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
                    "uint32* px = (uint32*) img.lockBuffer(new int[10]); px[0] = 5; Console.print(\"\" + px[0] + \";\");") +
        end + "try { px[0] = 1; Console.print(\"wrote\"); } catch (Exception e) { Console.print(e.getClass().toString()); }");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "5;PointerOutOfBoundsException") << end;
  }
}

// The pixels a pointer shows may move or go whenever the buffer is made anew, reloaded or laid
// out again: those pointers end as they do with the release.
TEST(SorvathImageBuffers, PixelPointersAreRevokedWhenThePixelsAreReplaced) {
  const char *ends[] = {"img.createImage(64, 64, RuxalTez4.Image.formatARGB, 32);", "img.normalizeToTexture(0);",
                        "img.normalizeToMipmapTexture(0);", "img.normalizeToRenderTarget(0);",
                        "img.denormalizeForTexture(0);", "img.normalizeFormat(0, 24, 0, 0, 0);",
                        // these make the image anew for their result
                        "RuxalTez4.Image gray = new RuxalTez4.Image(); gray.createImage(8, 8, RuxalTez4.Image.formatGray, 8);"
                        "img.createColorImageFromGrayscale(gray, 0xFF00FF00);",
                        "float* at = new float[2]; float* pts = new float[6]; pts[2] = 8; pts[5] = 8;"
                        "img.createFilledPolygonShape(at, pts, 3);",
                        "float* at = new float[2]; float* pts = new float[8]; pts[2] = 8; pts[5] = 8; pts[6] = 8; pts[7] = 8;"
                        "img.createFilledBezierShape(at, pts, 4);"};
  for (const char *end : ends) {
    const auto ran = RunWithPackage(
        std::string("RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
                    "uint32* px = (uint32*) img.lockBuffer(new int[10]); px[0] = 5; Console.print(\"\" + px[0] + \";\");") +
        end + "try { px[0] = 1; Console.print(\"wrote\"); } catch (Exception e) { Console.print(e.getClass().toString()); }");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "5;PointerOutOfBoundsException") << end;
  }
  // Only the image made anew loses its pointers: the picture it is made from keeps them.
  const auto ran = RunWithPackage(
      "RuxalTez4.Image img = new RuxalTez4.Image(); RuxalTez4.Image gray = new RuxalTez4.Image();"
      "gray.createImage(8, 8, RuxalTez4.Image.formatGray, 8); uint8* px = (uint8*) gray.lockBuffer(new int[10]);"
      "img.createColorImageFromGrayscale(gray, 0xFF00FF00);"
      "try { px[0] = 1; Console.print(\"wrote\"); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "wrote");
}

// A painter still holding the image keeps it alive, but a disposed image's pixel pointers
// end and the locks the script left open are undone: only the painter's own lock remains.
TEST(SorvathImageBuffers, DisposeRevokesPointersAndLocksWhileAPainterHoldsTheImage) {
  const auto ran = RunWithPackage(
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
      "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext(); p.attachTargetImage(img);"
      "uint32* px = (uint32*) img.lockBuffer(new int[10]); uint32* inner = (uint32*) img.lockBuffer(new int[10]);"
      "img.dispose();"
      "try { px[0] = 1; Console.print(\"wrote\"); } catch (Exception e) { Console.print(e.getClass().toString()); }"
      "try { Console.print(\"\" + inner[0]); } catch (Exception e) { Console.print(\";\" + e.getClass().toString()); }"
      "RuxalTez4.Image held = p.getTargetImage(); int open = 0;"
      "while (open < 10 && held.unlockBuffer()) open++; Console.print(\";\" + open);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "PointerOutOfBoundsException;PointerOutOfBoundsException;1");
}

// Another wrapper of the same image (a painter's target) ends the lock or the buffer just as
// the owner's own wrapper does: the pixels a pointer shows may be gone either way.
TEST(SorvathImageBuffers, PixelPointersEndWhicheverWrapperUnlocksOrReleases) {
  struct Row {
    const char *locker, *ender, *end;
  };
  const Row rows[] = {
      {"img", "held", "unlockBuffer();"}, {"img", "held", "releaseBuffer();"},
      {"held", "img", "unlockBuffer();"}, {"held", "held", "unlockBuffer();"},
      {"held", "img", "releaseBuffer();"},
  };
  for (const Row &row : rows) {
    const auto ran = RunWithPackage(
        std::string("RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
                    "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext(); p.attachTargetImage(img);"
                    "RuxalTez4.Image held = p.getTargetImage();"
                    "uint32* px = (uint32*) ") +
        row.locker + ".lockBuffer(new int[10]); px[0] = 5; Console.print(\"\" + px[0] + \";\");" + row.ender + "." +
        row.end + "try { px[0] = 1; Console.print(\"wrote\"); } catch (Exception e) { Console.print(e.getClass().toString()); }");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "5;PointerOutOfBoundsException") << row.locker << " " << row.ender << "." << row.end;
  }
}

// The painter's target wrapper keeps the image as the owner's does: its pixel pointers never
// outlive the image. A lock ends once, whichever wrapper ends it: the owner's dispose undoes
// only its own locks still open, never the painter's own lock.
TEST(SorvathImageBuffers, PixelPointersAndLocksStaySoundAcrossTheOwnerAndThePaintersWrapper) {
  // Writes 7 through the pointer and reads it back, or prints the exception.
  auto probe = [](const char *pointer) {
    return std::string("try { ") + pointer + "[0] = 7; Console.print(\"\" + " + pointer +
           "[0] + \";\"); } catch (Exception e) { Console.print(e.getClass().toString() + \";\"); }";
  };
  // The locks left open on the image (the attached painter holds one of its own).
  const std::string openLocks = "int open = 0; while (open < 10 && held.unlockBuffer()) open++; Console.print(\"\" + open);";
  struct Row {
    std::string steps;
    const char *out;
  };
  const Row rows[] = {
      // The painter's wrapper locks; the painter and the owner's wrapper let the image go.
      {"uint32* px = (uint32*) held.lockBuffer(new int[10]); p.detachTargetImage(); img = null;" + probe("px") +
           "Console.print(\"\" + held.getImageWidth() + \";\");" + openLocks,
       "7;2;1"},
      {"uint32* px = (uint32*) held.lockBuffer(new int[10]); p.detachTargetImage(); img = null; held = null;" +
           probe("px"),
       "7;"},
      // The owner's lock, ended through the painter's wrapper, is not undone again by dispose.
      {"uint32* px = (uint32*) img.lockBuffer(new int[10]); held.unlockBuffer(); img.dispose();" + probe("px") + openLocks,
       "PointerOutOfBoundsException;1"},
      // Dispose ends the owner's lock only; the painter's wrapper's lock ends with its unlock.
      {"uint32* px = (uint32*) held.lockBuffer(new int[10]); uint32* own = (uint32*) img.lockBuffer(new int[10]);"
       "img.dispose();" +
           probe("own") + probe("px") + "held.unlockBuffer();" + probe("px") + openLocks,
       "PointerOutOfBoundsException;7;PointerOutOfBoundsException;1"},
  };
  for (const Row &row : rows) {
    const auto ran = RunWithPackage(
        "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32);"
        "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext(); p.attachTargetImage(img);"
        "RuxalTez4.Image held = p.getTargetImage();" +
        row.steps);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, row.out) << row.steps;
  }
}

// A script may end the painter's own lock and release the image's pixels through either
// wrapper; the painter still paints only into pixels it holds, never into memory another image
// was given since.
TEST(SorvathImageBuffers, APainterNeverPaintsIntoPixelsTheScriptReleased) {
  struct Row {
    const char *unlocker, *releaser;
  };
  const Row rows[] = {{"held", "held"}, {"held", "img"}, {"img", "img"}, {"img", "held"}};
  for (const Row &row : rows) {
    const auto ran = RunWithPackage(
        std::string("RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(16, 16, RuxalTez4.Image.formatARGB, 32);"
                    "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext(); p.attachTargetImage(img);"
                    "RuxalTez4.Image held = p.getTargetImage();") +
        row.unlocker + ".unlockBuffer();" + row.releaser + ".releaseBuffer();" +
        "RuxalTez4.Image other = new RuxalTez4.Image(); other.createImage(16, 16, RuxalTez4.Image.formatARGB, 32);"
        "uint32* px = (uint32*) other.lockBuffer(new int[10]); for (int i = 0; i < 256; i++) px[i] = 0x11;"
        "other.unlockBuffer();"
        "p.fillRectangle(0, 0, 16, 16, 0xFF00FF00); p.drawThinLine(0, 0, 15, 15, 0xFF0000FF); p.flush();"
        "px = (uint32*) other.lockBuffer(new int[10], RuxalTez4.Image.lockRead); int changed = 0;"
        "for (int i = 0; i < 256; i++) if (px[i] != 0x11) changed++;"
        "other.unlockBuffer(); p.detachTargetImage(); Console.print(\"\" + changed);");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "0") << row.unlocker << ".unlockBuffer " << row.releaser << ".releaseBuffer";
  }
}

// The same for the painter's z-buffer: clearing it after the script ended the painter's lock
// and released the z image writes only into pixels the painter holds.
TEST(SorvathImageBuffers, APainterNeverClearsAZBufferTheScriptReleased) {
  struct Row {
    const char *unlocker, *releaser;
  };
  const Row rows[] = {{"held", "held"}, {"held", "z"}, {"z", "z"}, {"z", "held"}};
  for (const Row &row : rows) {
    const auto ran = RunWithPackage(
        std::string("RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(16, 16, RuxalTez4.Image.formatARGB, 32);"
                    "RuxalTez4.Image z = new RuxalTez4.Image(); z.createImage(16, 16, RuxalTez4.Image.formatARGB, 32);"
                    "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext(); boolean on = p.attachTargetImage(img, z);"
                    "RuxalTez4.Image held = p.getTargetZBuffer();") +
        row.unlocker + ".unlockBuffer();" + row.releaser + ".releaseBuffer();" +
        "RuxalTez4.Image other = new RuxalTez4.Image(); other.createImage(16, 16, RuxalTez4.Image.formatARGB, 32);"
        "uint32* px = (uint32*) other.lockBuffer(new int[10]); for (int i = 0; i < 256; i++) px[i] = 0x11;"
        "other.unlockBuffer();"
        "p.fillClearTarget(0xFF00FF00, RuxalTez4.PaintContext.clearTargetZBuffer); p.flush();"
        "px = (uint32*) other.lockBuffer(new int[10], RuxalTez4.Image.lockRead); int changed = 0;"
        "for (int i = 0; i < 256; i++) if (px[i] != 0x11) changed++;"
        "other.unlockBuffer(); p.detachTargetImage(); Console.print(\"\" + on + (held != null) + changed);");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "110") << row.unlocker << ".unlockBuffer " << row.releaser << ".releaseBuffer";
  }
}

TEST(SorvathImageBuffers, ReferencesAndAtlasesAreNewOwnedImages) {
  const auto ran = RunWithPackage(
      "RuxalTez4.Image a = new RuxalTez4.Image(); a.createImage(8, 4, RuxalTez4.Image.formatARGB, 32);"
      "int* rect = new int[4]; rect[0] = 2; rect[1] = 0; rect[2] = 3; rect[3] = 2;"
      "RuxalTez4.Image part = a.newReference(rect, 0, 0); a = null;"
      "Console.print(\"\" + part.getImageWidth() + \"x\" + part.getImageHeight() + \";\");"
      "RuxalTez4.Image gone = new RuxalTez4.Image(); gone.dispose();"
      "RuxalTez4.Image[] list = new Array<RuxalTez4.Image>[];"
      "list.add(part); list.add(null); list.add(gone); list.add(new RuxalTez4.Image());"
      "int* param = new int[6]; param[2] = 8; param[3] = 8; param[4] = 64; param[5] = 64;"
      "RuxalTez4.Image atlas = RuxalTez4.Image.buildAtlas(list, param, new long[1], new long[3]);"
      "Console.print(\"\" + (atlas != null) + \",\" + atlas.getFrameCount());"
      "try { RuxalTez4.Image.buildAtlas(null, param); } catch (Exception e) { Console.print(\";\" + e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "3x2;1,1;NullPointerException");
}

// A reference to all frames shares its source's frames: the source laying them out again
// moves the pixels (or drops the memory copy a buffer kept on the device is locked through)
// under the reference's open lock. The lock keeps what it shows: the pointer reads and writes
// the pixels it was given, never freed memory.
TEST(SorvathImageBuffers, ALockOnAReferenceKeepsItsPixelsWhenTheSourceLaysThemOutAgain) {
  const char *flags[] = {"0", "RuxalTez4.Image.bufferOnDeviceOnly"};
  for (const char *flag : flags) {
    const auto ran = RunWithPackage(
        std::string("RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(3, 3, 0, 32, ") + flag + ");"
        "RuxalTez4.Image r = img.newReference(null, -1, -1);"
        "uint32* px = (uint32*) r.lockBuffer(new int[10]); px[0] = 7; px[8] = 8;"
        "img.normalizeToTexture(0);"
        "try { px[1] = 9; Console.print(\"\" + px[0] + \" \" + px[1] + \" \" + px[8]); }"
        "catch (Exception e) { Console.print(e.getClass().toString()); }"
        "r.unlockBuffer();");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "7 9 8") << flag;
  }
}

TEST(SorvathImageBuffers, CountedTablesNeedRoomForTheirCount) {
  const auto ran = RunWithPackage(
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(2, 2, RuxalTez4.Image.formatARGB, 32, 0, 3);"
      "int* table = new int[3]; table[0] = 2; table[1] = 0; table[2] = 1; img.setSequenceTable(table, 3);"
      "int* back = new int[3]; Console.print(\"\" + img.getSequenceTable(back, 3) + \":\" + back[0] + back[1] + back[2] + \";\");"
      "try { img.getSequenceTable(back, 4); } catch (Exception e) { Console.print(e.getClass().toString() + \";\"); }"
      "try { img.getSequenceTable(back, -1); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "3:201;NullPointerException;NullPointerException");
}

}  // namespace
}  // namespace sorvath_image_test
