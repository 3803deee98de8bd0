// A sprite whose loaded or animated image is replaced posts to its parent the area of the image
// it replaces as well as the new one's: a smaller image must leave nothing of the larger one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sprite_run.h"
#include "system/file/s_file_opener.h"
#include "system/file/s_smart_buffer.h"

namespace sorvath_sprite_test {
namespace {

// Runs small script programs that show a 40x30 picture and then a 4x3 one on a child sprite, and
// measures what reaches the parent. The parent is a native recorder that scripts create and query
// through two registered functions. Pictures for the loading case come from no disk: a replacement
// file opener builds a tiny file from the size written in the path, and a matching decoder turns
// it into an image buffer. The opener is process-wide state, swapped in around the runs and put
// back afterwards.
constexpr char kMagic[] = "SIZEPROBE";

// A parent that keeps the widest area posted to it since it was last asked.
class PostRecorder : public MovenaGL::MGLSprite {
 public:
  void PostUpdate(const MovenaGL::MGLSpriteRect *rect) override {
    // Both edges count as covered, so left 0 and right 39 give 40. A null area is left out of the
    // measure but still forwarded.
    if (rect != nullptr) widest = std::max(widest, rect->right - rect->left + 1);  // inclusive
    MovenaGL::MGLSprite::PostUpdate(rect);
  }
  int32_t widest = 0;
};

SORVATH_NATIVE(ProbeTest_Recorder_make) {
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.Sprite", static_cast<MovenaGL::MGLSprite *>(new PostRecorder()));
}

SORVATH_NATIVE(ProbeTest_Recorder_widest) {
  Sorvath::LNativeArgs args(context);
  auto *recorder = dynamic_cast<PostRecorder *>(args.NeedEngineObject<MovenaGL::MGLSprite>());
  // A sprite of another class leaves here with no result set.
  if (recorder == nullptr) return;
  context.SetResultInteger(recorder->widest);
  // Reading resets the measure. Otherwise the 40 of the first picture would still stand after the
  // second, and the test would pass even if just 4 had been posted.
  recorder->widest = 0;
}

Sorvath::LNativeFuncEntry recorderNatives[] = {
    {U"ProbeTest_Recorder_make", &sorvath_func_ProbeTest_Recorder_make, nullptr},
    {U"ProbeTest_Recorder_widest", &sorvath_func_ProbeTest_Recorder_widest, nullptr},
};

// Runs during static initialization, before any test; the table must stay defined above it, since
// initialization within one source file follows definition order.
const bool recorderRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : recorderNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

// The script side of the two natives: namespace, class and method joined by underscores must give
// the names in the table.
constexpr const char *kRecorderSource =
    "namespace ProbeTest { class Recorder {"
    "  public static native RuxalTez4.Sprite make();"
    "  public static native long widest(RuxalTez4.Sprite parent); } }";

// "/probe/<w>x<h>.sizeprobe": a picture of that size.
class SizeOpener : public SSystem::SFileOpener {
 public:
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    unsigned width = 0, height = 0;
    if (path == nullptr || std::swscanf(path, L"/probe/%ux%u.sizeprobe", &width, &height) != 2) return nullptr;
    auto *file = new SSystem::SSmartBuffer();
    // One byte per dimension, so sizes must stay within 255: a width of 300 would be stored as 44.
    const uint8_t size[2] = {static_cast<uint8_t>(width), static_cast<uint8_t>(height)};
    // sizeof counts the terminating zero, so the file is 10 bytes of magic plus 2 of size; the
    // decoder relies on the same count.
    file->Write(kMagic, sizeof kMagic);
    file->Write(size, sizeof size);
    // Writing left the position at the end; the reader must start at the magic.
    file->Seek(0, SSystem::SeekBegin);
    return file;
  }
  bool IsExisting(const wchar_t *) override { return false; }
  int32_t GetFileStatus(const wchar_t *, SSystem::FileStatus &) override { return 1; }
  void EnumerateFiles(SSystem::SStringArray &, const wchar_t *) override {}
  void EnumerateDirectories(SSystem::SStringArray &, const wchar_t *) override {}
};

class SizeDecoder : public MovenaGL::MGLImageDecoderInterface {
 public:
  bool IsLoadableFileExtension(const char32_t *extension) override {
    return MovenaGL::mglEqualsNoCase(extension, "SIZEPROBE");
  }
  bool IsLoadableMIMEType(const char32_t *) override { return false; }
  int32_t DecodeImage(MovenaGL::MGLImageObject *image, SSystem::SFileInterface *file, uint32_t) override {
    uint8_t bytes[sizeof kMagic + 2] = {};
    // A short read or a foreign signature is turned down before the image is touched.
    if (file->Read(bytes, sizeof bytes) != sizeof bytes || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return 1;
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = bytes[sizeof kMagic];
    info.height = bytes[sizeof kMagic + 1];
    return image->CreateBuffer(&info, 0, 1, 0);
  }
};

TEST(SorvathSpriteImages, ReplacingAnImagerPostsTheAreaOfTheImageItReplaces) {
  // Static, so repeating the test in one process adds the decoder just once.
  static const bool registered = [] {
    MovenaGL::mglAppendImageDecoder(new SizeDecoder());
    return true;
  }();
  (void)registered;
  // Each snippet must declare "first" and read the recorder between its two pictures; the
  // surrounding program supplies p and s and prints both readings.
  const struct {
    const char *name;
    const char *show;  // shows "big", then "small", on the sprite s
  } rows[] = {
      {"loadImage", "s.loadImage(\"/probe/40x30.sizeprobe\"); long first = ProbeTest.Recorder.widest(p);"
                    "s.loadImage(\"/probe/4x3.sizeprobe\");"},
      {"attachAnimation",
       "RuxalTez4.Image big = new RuxalTez4.Image(); big.createImage(40, 30, RuxalTez4.Image.formatARGB, 32, 0, 2, 100);"
       "RuxalTez4.Image small = new RuxalTez4.Image(); small.createImage(4, 3, RuxalTez4.Image.formatARGB, 32, 0, 2, 100);"
       "int* whole = new int[4]; whole[2] = 40; whole[3] = 30; s.attachAnimation(big, whole);"
       "long first = ProbeTest.Recorder.widest(p);"
       "whole[2] = 4; whole[3] = 3; s.attachAnimation(small, whole);"},
  };
  SizeOpener opener;
  // The opener lives on this stack frame, so the earlier one has to return before the test ends.
  // The checks in the loop are EXPECT, not ASSERT, so a failed one still reaches that restore.
  SSystem::SFileOpener *previous = SSystem::DefaultFileOpener.exchange(&opener);
  for (const auto &row : rows) {
    const auto ran = RunSprites(std::string(kRecorderSource) +
                                "RuxalTez4.Sprite p = ProbeTest.Recorder.make(); RuxalTez4.Sprite s = new RuxalTez4.Sprite();"
                                "p.addChild(s);" + row.show +
                                "Console.print(\"\" + first + \" \" + ProbeTest.Recorder.widest(p));");
    EXPECT_EQ(ran.exitCode, 0) << row.name << ": " << ran.AllErrors();
    // The second replacement posts the large area it leaves, not only the small one it shows.
    EXPECT_EQ(ran.out, "40 40") << row.name;
  }
  SSystem::DefaultFileOpener.store(previous);
}

}  // namespace
}  // namespace sorvath_sprite_test
