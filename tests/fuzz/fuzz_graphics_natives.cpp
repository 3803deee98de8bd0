// fuzz-libs: ruxal_lindrel_natives ruxal_platform_sdl ruxal_movenagl ruxal_vm ruxal_media ruxal_system ruxal_base ruxal_sdl3
// The image, image-buffer kernel, font (over the fake face), material, vertex-buffer, paint
// context and window-menu natives called as hostile machine code would call them, on records
// the input writes into machine memory. Input: operations of [operation byte][count byte];
// operation % (natives + 2) (fuzz_graphics_native_names.h) picks a native, called with
// (count & 15) slots of [kind][operand] each, or writes a buffer: "poke" [buffer][offset] and
// (count & 7) + 1 input bytes, "poke slot" [buffer][offset] and one slot, stored as 8 bytes
// (addresses inside records). Slot kind % 8: 0 zero, 1 a prepared object, 2 a buffer's
// start, 3 a small integer, 4 a prepared text, 5 the next 8 input bytes, 6 an address
// operand / 16 bytes before a buffer's end (odd operands one past it), 7 one of the last 8
// results (objects a native made, locked pixels).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/image_object.h"
#include "vm/core/runtime.h"
#include "vm/natives/files/file_object.h"
#include "system/file/s_smart_buffer.h"
#include "system/file/url_roots.h"
#include "tests/fuzz/fuzz_graphics_native_names.h"
#include "tests/fuzz/fuzz_native_world.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_system_paths.h"
#include "tests/movenagl/font/fake_font_face.h"

namespace {

using namespace fuzz_graphics_natives;

std::string g_bitmap;  // a 4 x 2 picture from our bitmap encoder

struct GraphicsWorld : fuzz::NativeWorld {
  uint64_t results[8] = {};
  uint32_t nextResult = 0;
};

std::string GraphicsBitmap() {
  MovenaGL::MGLMultiImage picture;
  MovenaGL::MGLImageBufferInfo info{};
  info.depth = 32;
  info.width = 4;
  info.height = 2;
  if (picture.CreateBuffer(&info, 0, 1, 0) != 0) return std::string();
  SSystem::SSmartBuffer out;
  if (MovenaGL::MGLImage::WriteImage(&out, &picture, U"image/bmp", nullptr) != 0) return std::string();
  std::string bytes(out.GetLength(), '\0');
  out.Seek(0, SSystem::SeekBegin);
  out.Read(bytes.data(), bytes.size());
  return bytes;
}

uint64_t NextGraphicsSlot(GraphicsWorld &world, const uint8_t *&data, size_t &size) {
  if (size < 2) {
    size = 0;
    return 0;
  }
  const uint8_t kind = data[0] % 8, operand = data[1];
  data += 2;
  size -= 2;
  switch (kind) {
    case 2:
      return world.buffers[operand % world.buffers.size()].first;
    case 6: {
      const auto &buffer = world.buffers[operand % world.buffers.size()];
      const uint32_t back = std::min<uint32_t>(operand / 16, buffer.second);
      return buffer.first + buffer.second - back + (operand & 1);
    }
    case 7:
      return world.results[operand % 8];
    default:
      return fuzz::SharedSlot(world, kind, operand, data, size);
  }
}

// Writes bytes into a prepared buffer, clipped to its end.
void PokeBuffer(GraphicsWorld &world, uint8_t which, uint8_t offset, const uint8_t *bytes, size_t length) {
  const auto &buffer = world.buffers[which % world.buffers.size()];
  if (offset >= buffer.second) return;
  const size_t n = std::min<size_t>(length, buffer.second - offset);
  if (uint8_t *target = BVSMovena2::CheckPointer(world.context, buffer.first + offset, n)) {
    std::memcpy(target, bytes, n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  const SSystem::SystemPaths paths = fuzz::UseTemporarySystemPaths("fuzz_graphics_natives");
  BVSMovena2::InitializeRuntime();
  SSystem::RegisterURLRoots();
  MovenaGL::MGLImage::RegisterStandardDecoders();
  MovenaGL::MGLImage::RegisterStandardEncoders();
  MovenaGL::MGLFont::RegisterFontFace(L"Mincho", new fonttest::FakeFontFace);
  BVSMovena2::InstallGraphicsNatives();
  g_bitmap = GraphicsBitmap();
  std::ofstream(paths.game_root + "/picture.bmp", std::ios::binary) << g_bitmap;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > 4096) return 0;
  GraphicsWorld world;
  world.Start(kGraphicsObjectRows);
  if (auto *image = BSLCast<BVSMovena2::BVSImageObject>(world.machine.GetObject(static_cast<uint32_t>(world.objects[0] >> 32)))) {
    MovenaGL::MGLImageBufferInfo info{};
    info.depth = 32;
    info.width = 16;
    info.height = 8;
    image->CreateBuffer(&info, 0, 1, 0);
  }
  auto *bitmap = new SSystem::SSmartBuffer;
  bitmap->Write(g_bitmap.data(), g_bitmap.size());
  bitmap->Seek(0, SSystem::SeekBegin);
  world.objects.push_back(
      world.machine.AddObject(new BVSMovena2::FileObject(u"picture.bmp", bitmap, 0, true), 0));
  world.AddBufferObjects(kBufferSizes);
  world.buffers.push_back({world.machine.AllocateMemory(64, 0), 64});
  for (const std::u16string &text :
       {std::u16string(u"Mincho"), std::u16string(), std::u16string(u"File"), std::u16string(u"Open"),
        std::u16string(u"game://picture.bmp"), std::u16string(u"image/bmp"), std::u16string(u"bmp"),
        std::u16string(u"game://missing.png"), std::u16string(u"../outside.bmp")}) {
    world.AddText(text);
  }
  for (int call = 0; call < 64 && size >= 2; ++call) {
    const size_t operation = data[0] % kOperationCount;
    const uint8_t count = data[1] & 15;
    data += 2;
    size -= 2;
    if (operation == kPoke || operation == kPokeSlot) {
      if (size < 2) break;
      const uint8_t which = data[0], offset = data[1];
      data += 2;
      size -= 2;
      if (operation == kPoke) {
        const size_t length = std::min<size_t>(size, (count & 7) + 1u);
        PokeBuffer(world, which, offset, data, length);
        data += length;
        size -= length;
      } else {
        const uint64_t value = NextGraphicsSlot(world, data, size);
        PokeBuffer(world, which, offset, reinterpret_cast<const uint8_t *>(&value), 8);
      }
      continue;
    }
    BVSMovena2::SystemCallNative native = world.machine.FindSystemCall(kGraphicsNativeNames[operation]);
    uint64_t slots[16] = {};
    for (uint8_t i = 0; i < count; ++i) slots[i] = NextGraphicsSlot(world, data, size);
    if (native == nullptr) continue;
    world.context->registers[0] = 0;
    native(world.context, slots);
    world.results[world.nextResult++ % 8] = world.context->registers[0];
  }
  return 0;
}
