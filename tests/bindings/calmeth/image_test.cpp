// Image as programs use it: buffers, records, locked pixel views and references, and what a
// view gives after the memory it showed has gone.
#include "bindings/calmeth/imaging/cm_image_class.h"
#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"

namespace CalmethBindingsTest {
namespace {

class ImagePrograms : public ProgramTest {};

TEST_F(ImagePrograms, BuffersAndRecords) {
  const Row rows[] = {
      {"Image i = new Image(); Size s0 = i.getImageSize(); boolean made = i.createImage(16, 8); Size s = "
       "i.getImageSize(); return \"\" + s0.w + \"x\" + s0.h + \" \" + made + \" \" + s.w + \"x\" + s.h + \" \" + "
       "i.getFrameCount();",
       "0x0 true 16x8 1"},
      {"Image i = new Image(); i.createImage(16, 8); Image.BufferInfo r = new Image.BufferInfo(); "
       "boolean ok = i.getImageInfo(r); return \"\" + ok + \" \" + r.width + \" \" + r.height + \" \" + r.depth + \" \" + "
       "r.pitchPixel + \" \" + Structure.sizeof(r);",
       "true 16 8 32 4 40"},
      {"Image i = new Image(); i.createImage(4, 4); return \"\" + i.lockBuffer(new Image.BufferInfo(new "
       "ArrayBuffer(39))) + \" \" + i.getImageInfo(new Image.BufferInfo(new ArrayBuffer(39)));",
       "null false"},
      {"Image i = new Image(); i.createBuffer(new Image.BufferInfo(new ArrayBuffer(39)));",
       "!Image.createBuffer の引数が null です"},
      {"Image i = new Image(); Image.BufferInfo r = new Image.BufferInfo(); r.width = 3; r.height = 2; r.depth = 32; "
       "boolean ok = i.createBuffer(r, Image.bufferOnMemory, 3, 300); return \"\" + ok + \" \" + i.getFrameCount() + "
       "\" \" + i.getTotalTime() + \" \" + i.newReference(null, 5) + \" \" + (i.newReference(null, 1) != null);",
       "true 3 300 null true"},
      // Sizes the engine cannot hold are refused quietly, never allocated.
      {"Image i = new Image(); return \"\" + i.createImage(100000, 100000) + i.createImage(-1, 4) + "
       "i.createImage(4, 4, 0, 32, 0, -1) + i.createImage(4294967297, 1);",
       "falsefalsefalsefalse"},
      // So are sizes on the device only: no cube of 8192 (1.5 GiB), no 17 frames of 256 MiB.
      {"Image i = new Image(); long d = Image.bufferOnDeviceOnly; return \"\" + "
       "i.createImage(8192, 8192, Image.formatDefaultRGBA, 32, d | Image.bufferCubeMapTexture) + "
       "i.createImage(8192, 8192, Image.formatDefaultRGBA, 32, d, 17) + i.getFrameCount() + \" \" + "
       "i.createImage(640, 480, Image.formatDefaultRGBA, 32, d | Image.bufferCubeMapTexture) + i.getFrameCount();",
       "falsefalse0 true6"},
      // A reference given a buffer of its own on the device only meets the same sizes.
      {"Image i = new Image(); i.createImage(4, 4); Image r = i.newReference(null, 0); long d = Image.bufferOnDeviceOnly; "
       "return \"\" + r.createImage(8192, 8192, Image.formatDefaultRGBA, 32, d | Image.bufferCubeMapTexture) + "
       "r.createImage(640, 480, Image.formatDefaultRGBA, 32, d);",
       "falsetrue"},
      {"Image i = new Image(); i.createImage(2, 2); return \"\" + i.unlockBuffer() + \" \" + i.getPaletteTable().length();",
       "false 0"},
      {"Image i = new Image(); i.createImage(2, 2, Image.formatRGB | Image.formatFlagPalette, 8); "
       "int[] p = new int[2]; p[0] = -16777216; p[1] = 7; i.setPaletteTable(p); int[] q = i.getPaletteTable(); "
       "return \"\" + q[0] + \" \" + q[1];",
       "-16777216 7"},
      {"Image i = new Image(); i.setPaletteTable(null);", "!Image.setPaletteTable の引数が null です"},
      {"Image i = new Image(); i.setSequenceTable(null);", "!Image.setSequenceTable の引数が null です"},
      {"Image i = new Image(); i.createImage(2, 2, 0, 32, 0, 3); int[] s = new int[1]; s[0] = 9; "
       "i.selectFrame(2); int f = i.getSelectedFrame(s); return \"\" + f + \" \" + s[0] + \" \" + i.getSelectedFrame();",
       "2 0 2"},
      // A frame past the end selects nothing, and says so.
      {"Image i = new Image(); i.createImage(2, 2, 0, 32, 0, 3); boolean past = i.selectFrame(5); "
       "return \"\" + past + \" \" + i.getSelectedFrame() + \" \" + i.selectFrame(-1) + \" \" + i.selectFrame(2);",
       "false 5 false true"},
      // A reference clips to the rectangle it is given.
      {"Image i = new Image(); i.createImage(4, 4); Size s = i.newReference(new Rect(1, 1, 2, 3)).getImageSize(); "
       "return \"\" + s.w + \"x\" + s.h;",
       "2x3"},
      {"Image i = new Image(); i.createImage(2, 2, 0, 32, 0, 3); int[] t = new int[4]; t[0] = 2; t[1] = 0; t[2] = 1; "
       "t[3] = 0; i.setSequenceTable(t); int[] u = i.getSequenceTable(); return \"\" + u.length() + \":\" + u[0] + u[1] + u[2] + u[3];",
       "4:2010"},
      {"Image i = new Image(); i.createCloneBuffer(null);", "!createCloneBuffer に複製元 Image が指定されていません"},
  };
  RunRows(rows, std::size(rows));
}

// Past the image memory budget a maker answers false and the image stays empty, rather than
// true with a size and no pixels to paint.
TEST_F(ImagePrograms, AMakerPastTheImageBudgetAnswersFalse) {
  const uint64_t saved = MovenaGL::mglGetImageMemoryBudget();
  MovenaGL::mglSetImageMemoryBudget(uint64_t{100} << 20);
  EXPECT_EQ(Run("Image a = new Image(); Image b = new Image(); boolean first = a.createImage(4096, 4096); "
                "boolean second = b.createImage(4096, 4096); Size s = b.getImageSize(); "
                "return \"\" + first + \" \" + second + \" \" + s.w + \"x\" + s.h + \" \" + b.getFrameCount();"),
            "true false 0x0 0");
  MovenaGL::mglSetImageMemoryBudget(saved);
}

TEST_F(ImagePrograms, LockedViewsShowThePixelsAndReferencesShareThem) {
  const Row rows[] = {
      // Line y starts y * pitchLine bytes after element 0; a reference sees what was written.
      {"Image i = new Image(); i.createImage(4, 3); Image.BufferInfo r = new Image.BufferInfo(); "
       "Uint8Pointer p = i.lockBuffer(r); p[2 * r.pitchLine + 4] = 0x5A; i.unlockBuffer(); Image j = i.newReference(); "
       "Image.BufferInfo s = new Image.BufferInfo(); Uint8Pointer q = j.lockBuffer(s, Image.lockRead); "
       "int v = q[2 * s.pitchLine + 4]; j.unlockBuffer(Image.lockRead); return v;",
       "90"},
      // A rectangle view holds only the area's lines and no byte past its last pixel.
      {"Image i = new Image(); i.createImage(4, 4); Image.BufferInfo r = new Image.BufferInfo(); "
       "Uint8Pointer p = i.lockBuffer(r, Image.lockReadWrite, new Rect(1, 2, 2, 5)); int n = p.length(); "
       "i.unlockBuffer(); return \"\" + r.width + \"x\" + r.height + \" \" + n + \" \" + r.pitchLine;",
       "2x2 24 16"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(ImagePrograms, ViewsAreEmptiedWhenTheirMemoryGoes) {
  const Row rows[] = {
      {"Image i = new Image(); i.createImage(2, 2); Image.BufferInfo r = new Image.BufferInfo(); "
       "Uint8Pointer p = i.lockBuffer(r); p[0] = 1; i.unlockBuffer(); return \"\" + p[0];",
       "!指標が範囲外です"},
      {"Image i = new Image(); i.createImage(2, 2); Uint8Pointer p = i.lockBuffer(new Image.BufferInfo()); "
       "i = null; return p[0];",
       "!指標が範囲外です"},
      {"Image i = new Image(); i.createImage(2, 2); Uint8Pointer p = i.lockBuffer(new Image.BufferInfo()); "
       "i.releaseBuffer(); p[1] = 5;",
       "!指標が範囲外です"},
      {"Image i = new Image(); i.createImage(2, 2); Uint8Pointer p = i.lockBuffer(new Image.BufferInfo()); "
       "i.createImage(64, 64); return p[3];",
       "!指標が範囲外です"},
      {"Image i = new Image(); i.createImage(2, 2); Uint8Pointer p = i.lockBuffer(new Image.BufferInfo()); "
       "i.normalizeFormat(0, 24); return p[3];",
       "!指標が範囲外です"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(ImagePrograms, ABorrowedImageEmptiesWhenTheEngineDeletesIt) {
  auto *image = new MovenaGL::MGLImage();
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  ctx->ReleaseObject(
      machine_->DefineMember(ctx, L"borrowed", Calmeth::NewWrappedResult(ctx, L"Image", image, false)));
  EXPECT_EQ(Run("return borrowed.getFrameCount();"), "0");
  delete image;
  // The same machine: the value stays, its engine object is gone.
  Calmeth::CMScript *script = machine_->CompileScript(ctx, L"return borrowed.getFrameCount();", L"again.cm");
  ASSERT_NE(script, nullptr);
  ASSERT_NE(ctx->GetPendingException(), nullptr);
  SSystem::SString message = BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException())->GetMessage();
  EXPECT_EQ(Utf8(message), "this が Image ではありません");
  ctx->ClearPendingException();
}

// Two values of one engine image: whichever of them replaces or releases the pixels, the views
// that either of them made are emptied.
TEST_F(ImagePrograms, EveryValueOfAnImageLosesItsViewsWhenThePixelsGo) {
  const Row rows[] = {
      {"Uint8Pointer p = borrowed.lockBuffer(new Image.BufferInfo()); owner.releaseBuffer(); return p[0];",
       "!指標が範囲外です"},
      {"Uint8Pointer p = owner.lockBuffer(new Image.BufferInfo()); borrowed.createImage(64, 64); return p[3];",
       "!指標が範囲外です"},
      {"Uint8Pointer p = borrowed.lockBuffer(new Image.BufferInfo()); owner.normalizeFormat(0, 24); return p[3];",
       "!指標が範囲外です"},
      {"Uint8Pointer p = borrowed.lockBuffer(new Image.BufferInfo()); owner.normalizeToTexture(); return p[3];",
       "!指標が範囲外です"},
  };
  for (const Row &row : rows) {
    // A machine of its own for each program, with the two values defined before it runs.
    FreshMachine();
    used_ = false;
    auto *image = new MovenaGL::MGLImage();
    MovenaGL::MGLImageBufferInfo info{};
    info.width = 2;
    info.height = 2;
    info.depth = 32;
    ASSERT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    ctx->ReleaseObject(machine_->DefineMember(ctx, L"owner", Calmeth::CMImageClass::WrapImage(ctx, image)));
    ctx->ReleaseObject(
        machine_->DefineMember(ctx, L"borrowed", Calmeth::NewWrappedResult(ctx, L"Image", image, false)));
    EXPECT_EQ(Run(row.source), row.expected) << row.source;
  }
}

// An image stored bottom-up: its locks report a negative line pitch from the top-left pixel.
class BottomUpImage : public MovenaGL::MGLImage {
 public:
  void *LockBuffer(MovenaGL::MGLImageBufferInfo *info, uint32_t flags, const MovenaGL::MGLRect *rect) override {
    auto *top = static_cast<uint8_t *>(MovenaGL::MGLImage::LockBuffer(info, flags, rect));
    if (top == nullptr || info->height == 0) return top;
    uint8_t *last = top + static_cast<int64_t>(info->pitchLine) * (info->height - 1);
    info->pitchLine = -info->pitchLine;
    return last;
  }
};

TEST_F(ImagePrograms, ANegativePitchStillStartsAtTheTopLeftPixel) {
  auto *image = new BottomUpImage();
  MovenaGL::MGLImageBufferInfo info{};
  info.width = 2;
  info.height = 3;
  info.depth = 32;
  ASSERT_EQ(image->CreateBuffer(&info, 0, 1, 0), 0);
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  ctx->ReleaseObject(machine_->DefineMember(ctx, L"bottomUp", Calmeth::CMImageClass::WrapImage(ctx, image)));
  // Memory order is lines 2, 1, 0; element 0 is line 0's first pixel and line y is y * pitchLine on.
  EXPECT_EQ(Run("Image.BufferInfo r = new Image.BufferInfo(); Uint8Pointer p = bottomUp.lockBuffer(r); "
                "p[0] = 1; p[7] = 2; return \"\" + r.pitchLine + \" \" + p.length();"),
            "-8 8");
  // Element 0 is the first pixel of line 0, which lies last in memory.
  MovenaGL::MGLImageBufferInfo plain{};
  const auto *memory = static_cast<uint8_t *>(image->MGLImage::LockBuffer(&plain, 1, nullptr));
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory[0], 0);
  EXPECT_EQ(memory[2 * plain.pitchLine], 1);
  EXPECT_EQ(memory[2 * plain.pitchLine + 7], 2);
  image->MGLImage::UnlockBuffer(1);
}

}  // namespace
}  // namespace CalmethBindingsTest
