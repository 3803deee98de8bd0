// fuzz-libs: ruxal_lindrel_objects
// A saved Sprite tree played: up to two Sprites read as the saved-sprite target reads them
// (their records first), then the bytes left after the records are a list of operations of 4
// bytes each {kind, x, y, argument} run on the restored tree: timer ticks, software draws into
// a 64 x 64 paint buffer, pointer moves, presses, releases and wheel turns through the window
// sprite's tree interfaces, and key presses, characters and commands. Draws are capped at 8 and
// operations at 256, so that one input stays quick.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/e_memory_file.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/window/mglx_sprite_window_key.h"
#include "common/movenaglx/sprite/window/mglx_sprite_window_mouse.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader

namespace {

constexpr uint32_t kPlaySide = 64;
constexpr int kMaxPlayOperations = 256;
constexpr int kMaxPlayDraws = 8;

// The double's own image is a token; a played tree runs its sprites' script callbacks, which
// make a context on the image: an empty real one, on which that fails as it would in a game
// whose image holds no such code.
ContextDouble *PlayFuzzContext() {
  static auto *context = [] {
    auto *made = new ContextDouble();
    made->InitializeContext(new BVSExecutionImage());
    return made;
  }();
  return context;
}

std::unique_ptr<MovenaGL::MGLImage> MakePlayTarget() {
  auto image = std::make_unique<MovenaGL::MGLImage>();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = kPlaySide;
  info.height = kPlaySide;
  if (image->CreateBuffer(&info, 0, 1, 0) != 0) return nullptr;
  return image;
}

void DrawPlayTree(MovenaGL::MGLSprite *root, MovenaGL::MGLImage *target) {
  MovenaGL::MGLPaintBuffer painter;
  if (painter.AttachTargetImage(target, nullptr, nullptr) != 0) return;
  root->PrepareFrame();
  root->UpdateBufferImage(0);
  root->Draw(&painter, nullptr, 0);
  root->FinishFrame();
  painter.Finish();
  painter.DetachTargetImage();
}

// Pointer coordinates reach a little past the target on every side.
int32_t PlayCoordinate(uint8_t byte) { return static_cast<int32_t>(byte) - 32; }

void PlayOperations(MovenaGL::MGLSprite *root, const uint8_t *ops, size_t size) {
  std::unique_ptr<MovenaGL::MGLImage> target = MakePlayTarget();
  MovenaGL::MGLSpriteWindowMouseInterface mouse(root);
  MovenaGL::MGLSpriteWindowKeyInterface keys(root);
  int draws = 0;
  for (int n = 0; n < kMaxPlayOperations && size >= 4; ++n, ops += 4, size -= 4) {
    const int32_t x = PlayCoordinate(ops[1]), y = PlayCoordinate(ops[2]);
    const uint8_t arg = ops[3];
    switch (ops[0] % 10) {
      case 0: root->OnTimer(uint32_t{arg} * 8); break;
      case 1:
        if (target != nullptr && draws++ < kMaxPlayDraws) DrawPlayTree(root, target.get());
        break;
      case 2: mouse.OnMouseMove(nullptr, x, y, arg); break;
      case 3: mouse.OnButtonDown(nullptr, x, y, arg); break;
      case 4: mouse.OnButtonUp(nullptr, x, y, arg); break;
      case 5: mouse.OnMouseWheel(nullptr, static_cast<int8_t>(arg) * 30, x, y, 0); break;
      case 6: keys.OnKeyDown(nullptr, arg, ops[1]); break;
      case 7: keys.OnKeyUp(nullptr, arg, ops[1]); break;
      case 8: keys.OnChar(nullptr, 0x20 + arg); break;
      default: mouse.OnMouseLeave(nullptr, 0); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  PlayFuzzContext();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  ContextDouble *context = PlayFuzzContext();
  EMemoryFile file;
  file.SetBufferLength(size + 1);
  if (size > 0) file.Write(data, size);
  file.Seek(0, 0);
  BVSSprite *first = BVSSprite::CreateWithCallbackNative();
  BVSSprite *second = BVSSprite::CreateWithCallbackNative();
  context->globals.elements.SetAt(0, first);
  context->globals.elements.SetAt(1, second);
  context->globals.LinkChildren();
  if (first->Deserialize(&file, context) == nullptr) second->Deserialize(&file, context);
  first->ResolveLoadedReferences(context);
  second->ResolveLoadedReferences(context);
  const uint64_t played = file.GetPosition();
  if (played < size) {
    // The first Sprite's tree; the second's too when it stands apart from it.
    for (BVSSprite *sprite : {first, second}) {
      MovenaGL::MGLSprite *root = sprite->GetNative();
      if (root == nullptr || (sprite == second && root->GetParent() != nullptr)) continue;
      PlayOperations(root, data + played, size - played);
    }
  }
  context->globals.elements.DeleteAll();
  return 0;
}
