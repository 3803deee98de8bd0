// Whole programs on the machine that reach the image and kernel natives by their import
// names, arguments on the machine stack.
#include <gtest/gtest.h>

#include <cstring>

#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/image_object.h"
#include "vm/threads/thread_object.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

class ImageWholeProgramTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
  }
  // Slots are pushed last to first, so the first one ends up on top of the stack as the native's
  // first argument. AddSp then drops them all: the five slots of MovenaGL_Image_CreateBuffer take
  // 40 bytes. Register 1 is overwritten on the way.
  static void CallImageNative(vmtest::Program &code, const std::u16string &name, std::initializer_list<uint64_t> slots) {
    std::vector<uint64_t> values(slots);
    for (auto it = values.rbegin(); it != values.rend(); ++it) code.MoveImm(1, *it).Push(1);
    code.SyscallTo(name).AddSp(static_cast<int32_t>(8 * values.size()));
  }
};

TEST_F(ImageWholeProgramTest, AProgramFillsTheLockedPixelsOfAnImageItMade) {
  const uint64_t image = New(L"MovenaGL_Image");
  const uint64_t info = Block(40), lockInfo = Block(40), record = Block(56);
  const uint32_t description[10] = {0, 32, 4, 2, 0, 0, 0, 4, 16, 0};
  std::memcpy(vmtest::Bytes(Context(), info, 40), description, 40);
  // Only the first 40 of the record's 56 bytes are set here; the program itself writes the quad at
  // offset 48 after the lock.
  std::memcpy(vmtest::Bytes(Context(), record, 40), description, 40);
  const uint64_t fill = Block(8);
  const uint8_t pixel[4] = {0x11, 0x22, 0x33, 0x44};
  std::memcpy(vmtest::Bytes(Context(), fill, 4), pixel, 4);

  vmtest::Program code;
  CallImageNative(code, u"MovenaGL_Image_CreateBuffer", {image, info, 0, 1, 0});
  CallImageNative(code, u"MovenaGL_Image_LockBuffer", {image, lockInfo, 3, 0});
  // The lock's result is in register 0, so it is stored in the record before the fill reads that
  // record.
  code.MoveImm(1, record + 48).Move(2, 0);
  code.Byte(0x85).Byte(static_cast<uint8_t>(1 << 3)).Byte(2).U32(0);  // store.64 [r1], r2
  CallImageNative(code, u"MovenaGL_mglFillImageBuffer", {record, fill, 0});
  // Register 20 carries the fill's result across the unlock, so the later check of register 0
  // judges the fill.
  code.Move(20, 0);
  CallImageNative(code, u"MovenaGL_Image_UnlockBuffer", {image, 3});
  code.Move(0, 20).Ret();
  BVSMovena2::ExecutableModule *module = Module(code.Spec());
  ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
  ASSERT_EQ(Context()->CallFunction(BVSMovena2::MakeAddress(module->GetCode().GetSelector(), 0), nullptr, 0), nullptr);
  EXPECT_EQ(Context()->registers[0], 0u);
  const MovenaGL::MGLImageMemory *block = ObjectAt<BVSMovena2::BVSImageObject>(image)->GetImageMemory();
  ASSERT_NE(block, nullptr);
  // The 4-byte pixel repeats along each row: y = 1, x = 5 is pixels[21] and must equal pixel[1],
  // 0x22.
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(block->pixels[y * 16 + x], pixel[x % 4]) << y << "," << x;
}

}  // namespace
