// A sprite's image a script borrowed is only looked up and changed under the system lock, but
// loading a file into it reads the file before taking that lock: the tick waits for the
// decoding at most, never for the storage the file comes from.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "sprite_run.h"
#include "system/file/s_file_opener.h"
#include "system/file/s_smart_buffer.h"
#include "system/thread/system_locks.h"

namespace sorvath_sprite_test {
namespace {

constexpr char kMagic[] = "LOCKPROBE";
constexpr wchar_t kProbePath[] = L"/probe/picture.lockprobe";

std::atomic<int> g_reads{0};
std::atomic<int> g_deepestLock{0};

// The file the opener serves: every read notes how deep the reader holds the system lock.
class WatchedFile : public SSystem::SSmartBuffer {
 public:
  uint64_t Read(void *buffer, uint64_t count) override {
    g_reads.fetch_add(1);
    const int depth = SSystem::SystemLock->GetLockCount();
    int deepest = g_deepestLock.load();
    while (depth > deepest && !g_deepestLock.compare_exchange_weak(deepest, depth)) {
    }
    return SSystem::SSmartBuffer::Read(buffer, count);
  }
};

class ProbeOpener : public SSystem::SFileOpener {
 public:
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    if (path == nullptr || std::wcscmp(path, kProbePath) != 0) return nullptr;
    auto *file = new WatchedFile();
    file->Write(kMagic, sizeof kMagic);
    file->Seek(0, SSystem::SeekBegin);
    return file;
  }
  bool IsExisting(const wchar_t *) override { return false; }
  int32_t GetFileStatus(const wchar_t *, SSystem::FileStatus &) override { return 1; }
  void EnumerateFiles(SSystem::SStringArray &, const wchar_t *) override {}
  void EnumerateDirectories(SSystem::SStringArray &, const wchar_t *) override {}
};

// Takes the probe's content only: a 2 x 2 picture.
class ProbeDecoder : public MovenaGL::MGLImageDecoderInterface {
 public:
  bool IsLoadableFileExtension(const char32_t *extension) override {
    return MovenaGL::mglEqualsNoCase(extension, "LOCKPROBE");
  }
  bool IsLoadableMIMEType(const char32_t *) override { return false; }
  int32_t DecodeImage(MovenaGL::MGLImageObject *image, SSystem::SFileInterface *file, uint32_t) override {
    char head[sizeof kMagic] = {};
    if (file->Read(head, sizeof head) != sizeof head || std::memcmp(head, kMagic, sizeof head) != 0) return 1;
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = 2;
    info.height = 2;
    return image->CreateBuffer(&info, 0, 1, 0);
  }
};

TEST(SorvathSpriteImageLoad, ABorrowedImagesFileIsReadWithoutTheSystemLock) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  static const bool registered = [] {
    MovenaGL::mglAppendImageDecoder(new ProbeDecoder());
    return true;
  }();
  (void)registered;
  ProbeOpener opener;
  SSystem::SFileOpener *previous = SSystem::DefaultFileOpener.exchange(&opener);
  g_reads = 0;
  g_deepestLock = 0;
  const auto ran = RunSprites(
      "RuxalTez4.Sprite c = new RuxalTez4.Sprite(); c.createBuffer(4, 4); RuxalTez4.Image img = c.getAttachedImage();"
      "uint* px = (uint*) img.lockBuffer(new int[10]);"
      "Console.print(\"\" + img.loadImage(\"/probe/picture.lockprobe\") + \" \" + img.getImageWidth() + \" \");"
      "try { px[0] = 1; } catch (Exception e) { Console.print(e.getClass().toString()); }");
  SSystem::DefaultFileOpener.store(previous);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Loaded, and the view of the pixels the load replaced is cut.
  EXPECT_EQ(ran.out, "1 2 PointerOutOfBoundsException");
  EXPECT_GT(g_reads.load(), 0);
  EXPECT_EQ(g_deepestLock.load(), 0) << "the file was read holding the system lock";
}

}  // namespace
}  // namespace sorvath_sprite_test
