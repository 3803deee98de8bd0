// What an image tells the pixels-go hook while a lock is open on it: every step that frees the
// pixels the lock shows, or makes them no longer the image's, tells it first (script views are
// cut there); steps that leave them where they are tell nothing, so views stay usable across
// a draw's layout check or a frame selection.
#include <gtest/gtest.h>

#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "images/image_info.h"

namespace {

using namespace MovenaGL;

using movenagl_test::Info;

std::vector<MGLImageObject *> g_told;

void Record(MGLImageObject *image) { g_told.push_back(image); }

TEST(ImagePixelsGo, StepsThatFreeOrMoveLockedPixelsTellTheHookFirst) {
  struct Row {
    const char *name;
    uint32_t side;          // 4 is a texture's layout already, 3 is laid out again
    uint64_t bufferFlags;   // bufferOnDeviceOnly: the lock shows a memory copy
    void (*step)(MGLImage &);
    bool told;
  };
  const Row rows[] = {
      {"released", 4, 0, [](MGLImage &i) { i.ReleaseBuffer(); }, true},
      {"made anew", 4, 0,
       [](MGLImage &i) {
         const MGLImageBufferInfo again = Info(formatARGB, 32, 4, 4);
         i.CreateBuffer(&again, 0, 1, 0);
       },
       true},
      {"converted", 4, 0, [](MGLImage &i) { i.NormalizeFormat(formatABGR, 32, 0, 0, 0); }, true},
      {"texture layout made", 3, 0, [](MGLImage &i) { i.NormalizeToTexture(0); }, true},
      {"texture layout kept", 4, 0, [](MGLImage &i) { i.NormalizeToTexture(0); }, false},
      {"render layout kept", 4, 0, [](MGLImage &i) { i.NormalizeToRenderTarget(0); }, false},
      {"frame selected", 4, 0, [](MGLImage &i) { i.SelectFrame(0, 0); }, false},
      {"device buffers dropped", 4, 0, [](MGLImage &i) { i.DetachAllDeviceBuffers(); }, false},
      {"device only, released", 4, bufferOnDeviceOnly, [](MGLImage &i) { i.ReleaseBuffer(); }, true},
      {"device only, copy dropped", 4, bufferOnDeviceOnly, [](MGLImage &i) { i.DetachAllDeviceBuffers(); }, true},
      {"device only, copy detached", 4, bufferOnDeviceOnly,
       [](MGLImage &i) { i.DetachDeviceBuffer(MGLImageBufferInterface::kindSystemMemory); }, true},
  };
  MGLImageObject::SetPixelsGoHook(&Record);
  for (const Row &row : rows) {
    MGLImage image;
    const MGLImageBufferInfo info = Info(formatARGB, 32, row.side, row.side);
    ASSERT_EQ(image.CreateBuffer(&info, row.bufferFlags, 1, 0), 0) << row.name;
    MGLImageBufferInfo locked{};
    ASSERT_NE(image.LockBuffer(&locked, lockReadWrite, nullptr), nullptr) << row.name;
    MGLImageObject *inner = image.GetImageObject();
    g_told.clear();
    row.step(image);
    // The object holding the pixels and the locks is the one told, not the handle.
    const std::vector<MGLImageObject *> want = row.told ? std::vector<MGLImageObject *>{inner} : std::vector<MGLImageObject *>{};
    EXPECT_EQ(g_told, want) << row.name;
  }
  MGLImageObject::SetPixelsGoHook(nullptr);
}

}  // namespace
