// loadImage into an image a script borrowed (a sprite's shown image): an image the engine let
// go of raises before its file is opened, and a file past what is read into memory in whole is
// decoded as it is read, not refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/imageio/mgl_image_codec.h"
#include "package_run.h"
#include "system/file/s_file_opener.h"
#include "system/file/s_smart_buffer.h"

namespace sorvath_image_test {
namespace {

// Loads made-up image files through an image borrowed from a sprite, and tells the path taken from
// two counters: files opened and bytes read. ProbeOpener, installed as the default opener, serves
// two paths with ProbeFile, which makes its bytes on demand. ProbeDecoder accepts a file by its
// magic and makes a 2 x 2 image. A file past kMaxBufferedImageInput thus needs no disc space, and
// reading it in whole would show in g_bytesRead.
constexpr char kMagic[] = "LOADPROBE";

// The counters live outside the opener and its files, so they can still be read after a run has
// dropped its files.
std::atomic<int> g_opens{0};
std::atomic<uint64_t> g_bytesRead{0};

// A file of `length` bytes that holds the probe's magic and zeros after it, made as it is read.
class ProbeFile : public SSystem::SSmartBuffer {
 public:
  explicit ProbeFile(uint64_t length) : m_nLength(length) {}
  uint64_t Read(void *buffer, uint64_t count) override {
    // The inner min keeps the subtraction from wrapping when the position is past the end, which
    // Seek allows: with length 4096 and position 5000 it gives 4096 - 4096 = 0.
    const uint64_t got = std::min(count, m_nLength - std::min(m_nPosition, m_nLength));
    auto *bytes = static_cast<uint8_t *>(buffer);
    for (uint64_t i = 0; i < got; ++i) {
      const uint64_t at = m_nPosition + i;
      // sizeof counts the terminating zero, so the magic is 10 bytes long; the decoder compares
      // the same 10.
      bytes[i] = at < sizeof kMagic ? static_cast<uint8_t>(kMagic[at]) : 0;
    }
    m_nPosition += got;
    g_bytesRead.fetch_add(got);
    return got;
  }
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return m_nLength; }
  uint64_t GetPosition() override { return m_nPosition; }
  uint64_t Seek(int64_t offset, int32_t origin) override {
    const int64_t base = origin == SSystem::SeekCurrent ? static_cast<int64_t>(m_nPosition)
                         : origin == SSystem::SeekEnd   ? static_cast<int64_t>(m_nLength)
                                                        : 0;
    // A target before the start becomes 0, while one past the end is kept and makes Read return 0.
    // An origin that is neither current nor end counts from the start.
    m_nPosition = static_cast<uint64_t>(std::max<int64_t>(0, base + offset));
    return m_nPosition;
  }

 private:
  uint64_t m_nLength;
  uint64_t m_nPosition = 0;
};

class ProbeOpener : public SSystem::SFileOpener {
 public:
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    if (path == nullptr) return nullptr;
    const std::wstring name(path);
    uint64_t length = 0;
    if (name == L"/probe/small.loadprobe") {
      length = 4096;
    } else if (name == L"/probe/huge.loadprobe") {
      // 44 MiB above the bound, so the size follows the constant if that changes.
      length = MovenaGL::kMaxBufferedImageInput + (uint64_t{44} << 20);
    } else {
      return nullptr;
    }
    // Reached only for the two known paths, so a refused open is not counted.
    g_opens.fetch_add(1);
    return new ProbeFile(length);
  }
  bool IsExisting(const wchar_t *) override { return false; }
  int32_t GetFileStatus(const wchar_t *, SSystem::FileStatus &) override { return 1; }
  void EnumerateFiles(SSystem::SStringArray &, const wchar_t *) override {}
  void EnumerateDirectories(SSystem::SStringArray &, const wchar_t *) override {}
};

// Takes the probe's head only: a 2 x 2 picture.
class ProbeDecoder : public MovenaGL::MGLImageDecoderInterface {
 public:
  bool IsLoadableFileExtension(const char32_t *extension) override {
    return MovenaGL::mglEqualsNoCase(extension, "LOADPROBE");
  }
  bool IsLoadableMIMEType(const char32_t *) override { return false; }
  int32_t DecodeImage(MovenaGL::MGLImageObject *image, SSystem::SFileInterface *file, uint32_t) override {
    char head[sizeof kMagic] = {};
    // Ten bytes decide the matter; a shorter file fails on the length before its content is
    // compared.
    if (file->Read(head, sizeof head) != sizeof head || std::memcmp(head, kMagic, sizeof head) != 0) return 1;
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = 2;
    info.height = 2;
    return image->CreateBuffer(&info, 0, 1, 0);
  }
};

class SorvathBorrowedImageLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static initialiser runs once per process, so the second test does not append another
    // decoder.
    static const bool registered = [] {
      MovenaGL::mglAppendImageDecoder(new ProbeDecoder());
      return true;
    }();
    (void)registered;
    // The previous opener is kept for TearDown, which has to put it back because m_opener dies
    // with the fixture.
    m_pPrevious = SSystem::DefaultFileOpener.exchange(&m_opener);
    g_opens = 0;
    g_bytesRead = 0;
  }
  void TearDown() override { SSystem::DefaultFileOpener.store(m_pPrevious); }

  ProbeOpener m_opener;
  SSystem::SFileOpener *m_pPrevious = nullptr;
};

// The sprite owns the 4 x 4 image; img only refers to it, so c.releaseBuffer() can take it away.
constexpr const char *kBorrow =
    "RuxalTez4.Sprite c = new RuxalTez4.Sprite(); c.createBuffer(4, 4);"
    "RuxalTez4.Image img = c.getAttachedImage();";

TEST_F(SorvathBorrowedImageLoad, AnImageTheEngineLetGoOfRaisesBeforeItsFileIsOpened) {
  const auto ran = RunWithPackage(std::string(kBorrow) +
                                  "c.releaseBuffer();"  // the sprite lets go of the image img borrowed
                                  "try { Console.print(\"\" + img.loadImage(\"/probe/small.loadprobe\")); }"
                                  " catch (Exception e) { Console.print(e.getClass().getName()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "NullPointerException");
  // The opener would have served this path, so zero opens shows that the exception came first.
  EXPECT_EQ(g_opens.load(), 0);
  EXPECT_EQ(g_bytesRead.load(), 0u);
}

// The huge file is decoded from its head; the small one is read in whole first, as before.
TEST_F(SorvathBorrowedImageLoad, AFilePastTheInMemoryBoundIsDecodedAsItIsRead) {
  struct Row {
    const char *path;
    // The small file may be read twice over, once in whole and once by the decoder. The huge one
    // is allowed 1 MiB, far below its length, so reading it in whole would fail.
    uint64_t mostRead;
  } rows[] = {
      {"/probe/small.loadprobe", 4096 + 4096},
      {"/probe/huge.loadprobe", uint64_t{1} << 20},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    g_bytesRead = 0;
    const auto ran = RunWithPackage(std::string(kBorrow) + "Console.print(\"\" + img.loadImage(\"" + row.path +
                                    "\") + \" \" + img.getImageWidth());");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    // The load answered 1, and the width is the decoder's 2 in place of the sprite's 4.
    EXPECT_EQ(ran.out, "1 2");
    EXPECT_LE(g_bytesRead.load(), row.mostRead);
  }
}

}  // namespace
}  // namespace sorvath_image_test
