// Test-only natives: what a window drives in a game (the timer tick, pointer and key events,
// the input method's composition) sent to a sprite tree directly.
#include "bindings/sorvath/frame/native_frame.h"
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/software/mgl_software_render_device.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_blend_alpha.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_shading_off.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_tone.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_list.h"
#include "common/movenaglx/sprite/widget/mglx_sprite_scroll_bar.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace sorvath_sprite_test {

namespace {

SORVATH_NATIVE(RuxalTez4Test_Rig_tick) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite != nullptr) sprite->OnTimer(static_cast<uint32_t>(args.NextInt32()));
}

// mouse(sprite, kind, x, y, flags): 0 move, 1 down, 2 up, 3 double click, 4 wheel (delta 120),
// 5 leave; the sprite's answer.
SORVATH_NATIVE(RuxalTez4Test_Rig_mouse) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite == nullptr) return;
  const int32_t kind = args.NextInt32();
  const double x = args.NextDouble();
  const double y = args.NextDouble();
  const auto flags = static_cast<uint64_t>(args.NextInt64());
  bool answer = false;
  switch (kind) {
    case 0: answer = sprite->OnMouseMove(x, y, flags); break;
    case 1: answer = sprite->OnButtonDown(x, y, flags); break;
    case 2: answer = sprite->OnButtonUp(x, y, flags); break;
    case 3: answer = sprite->OnButtonDblClk(x, y, flags); break;
    case 4: answer = sprite->OnMouseWheel(x, y, 120, flags); break;
    default: sprite->OnMouseLeave(flags); break;
  }
  context.SetResultBoolean(answer);
}

// key(sprite, kind, code): 0 key down, 1 key up, 2 character; the sprite's answer.
SORVATH_NATIVE(RuxalTez4Test_Rig_key) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite == nullptr) return;
  const int32_t kind = args.NextInt32();
  const auto code = static_cast<uint32_t>(args.NextInt64());
  bool answer = false;
  if (kind == 0) answer = sprite->OnKeyDown(code, 0);
  if (kind == 1) answer = sprite->OnKeyUp(code, 0);
  if (kind == 2) answer = sprite->OnChar(static_cast<uint16_t>(code));
  context.SetResultBoolean(answer);
}

// compose(sprite, text, start, length): a composition string within the text.
SORVATH_NATIVE(RuxalTez4Test_Rig_compose) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite == nullptr) return;
  const Sorvath::LString text = args.Reader().NextString();
  MovenaGL::MGLSpriteCompositionString composition{0x1, reinterpret_cast<const wchar_t *>(text.c_str())};
  composition.start = static_cast<uint32_t>(args.NextInt32());
  composition.length = static_cast<uint32_t>(args.NextInt32());
  context.SetResultBoolean(sprite->OnCompositionString(&composition));
}

// startComposition(sprite): the flags the record came back with, -1 when nobody took it; the
// point's x is added times 16.
SORVATH_NATIVE(RuxalTez4Test_Rig_startComposition) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite == nullptr) return;
  MovenaGL::MGLSpriteCompositionInfo info{};
  info.flags = 0x80;
  info.point[0] = 0;
  const bool taken = sprite->OnStartComposition(&info);
  context.SetResultInteger(taken ? static_cast<int64_t>(info.flags) + info.point[0] * 16 + info.fontSize * 1000 : -1);
}

// toneEntry(filter, channel, index): the tone filter's table entry (channels blue, green, red,
// alpha).
SORVATH_NATIVE(RuxalTez4Test_Rig_toneEntry) {
  Sorvath::LNativeArgs args(context);
  auto *tone = args.NeedEngineObject<MovenaGL::MGLSpriteFilterTone>();
  if (tone == nullptr) return;
  const auto channel = static_cast<uint32_t>(args.NextInt32()) & 3;
  const auto index = static_cast<uint32_t>(args.NextInt32()) & 255;
  context.SetResultInteger(tone->GetTable(static_cast<MovenaGL::MGLSpriteFilterTone::ToneChannel>(channel))[index]);
}

// alphaMaskWidth(filter): the width of the alpha-blend filter's mask in use; -1 with none.
SORVATH_NATIVE(RuxalTez4Test_Rig_alphaMaskWidth) {
  Sorvath::LNativeArgs args(context);
  auto *blend = args.NeedEngineObject<MovenaGL::MGLSpriteFilterBlendAlpha>();
  if (blend == nullptr) return;
  MovenaGL::MGLImageObject *mask = blend->GetAlphaImage();
  MovenaGL::MGLImageBufferInfo info{};
  context.SetResultInteger(mask == nullptr ? -1 : mask->GetImageInfo(&info) == 0 ? static_cast<int64_t>(info.width) : 0);
}

// filterOptions(filter): the options a filter's setters stored, as text ("" for no filter).
SORVATH_NATIVE(RuxalTez4Test_Rig_filterOptions) {
  Sorvath::LNativeArgs args(context);
  std::shared_ptr<Sorvath::Object> held = args.Reader().NextNativeObject();
  std::wstring text;
  if (auto *blend = Sorvath::GetEngineObjectAs<MovenaGL::MGLSpriteFilterBlendAlpha>(held)) {
    text = L"alpha " + std::to_wstring(blend->GetAlphaParameter());
  } else if (auto *tone = Sorvath::GetEngineObjectAs<MovenaGL::MGLSpriteFilterTone>(held)) {
    text = L"morph " + std::to_wstring(tone->IsMorphingEnabled()) + L" flags " + std::to_wstring(tone->GetToneFlags());
  } else if (auto *shade = Sorvath::GetEngineObjectAs<MovenaGL::MGLSpriteFilterShadingOff>(held)) {
    text = L"fade " + std::to_wstring(shade->GetTransitionOption()) + L" wash " + std::to_wstring(shade->GetWashColour());
  }
  Sorvath::ReturnString(context, text.c_str());
}

// frame(sprite, flags): one frame of the sprite as a window draws it (prepare, render on a
// renderer of a software device, finish); the renderer is gone afterwards.
SORVATH_NATIVE(RuxalTez4Test_Rig_frame) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite == nullptr) return;
  const int32_t flags = args.NextInt32();
  MovenaGL::MGLSoftwareRenderDevice device;
  std::unique_ptr<MovenaGL::S3DRenderContextInterface> renderer(device.NewRenderer());
  sprite->PrepareFrame();
  sprite->Render(static_cast<MovenaGL::MGLPaintContextInterface *>(renderer.get()), flags);
  sprite->FinishFrame();
}

// drawToList(sprite): one frame of the sprite drawn into an image list, as a form's sprite item
// draws the sprite it hosts (prepare, buffers, the list, the content's end).
SORVATH_NATIVE(RuxalTez4Test_Rig_drawToList) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite == nullptr) return;
  MovenaGL::MGLDrawImageParamList list;
  sprite->PrepareFrame();
  sprite->UpdateBufferImage(-1);
  sprite->DrawToImageList(&list, nullptr, -1);
  sprite->UpdateContent(-1);
}

// paint(sprite, image): the sprite's tree drawn into the image by the paint buffer, as the
// window's paint-buffer context draws it; true when the image took the drawing.
SORVATH_NATIVE(RuxalTez4Test_Rig_paint) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite == nullptr) return;
  auto *image = args.NeedEngineObject<MovenaGL::MGLImageObject>();
  if (image == nullptr) return;
  sprite->UpdateBufferImage(0);
  MovenaGL::MGLPaintBuffer painter;
  if (painter.AttachTargetImage(image, nullptr, nullptr) != 0) {
    context.SetResultBoolean(false);
    return;
  }
  sprite->Draw(&painter, nullptr, 0);
  painter.Finish();
  painter.DetachTargetImage();
  context.SetResultBoolean(true);
}

// newList() and newScrollBar(): a list sprite and a scroll-bar sprite as a skin builds them,
// owned by the Sprite wrapper they come back in.
SORVATH_NATIVE(RuxalTez4Test_Rig_newList) {
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.Sprite", static_cast<MovenaGL::MGLSprite *>(new MovenaGL::MGLSpriteBasicList()));
}

SORVATH_NATIVE(RuxalTez4Test_Rig_newScrollBar) {
  Sorvath::ReturnOwnedObject(context, U"RuxalTez4.Sprite", new MovenaGL::MGLSpriteScrollBar());
}

// tickOnThread(sprite, count): a thread that ticks the sprite count times, each under the
// system lock as a window's tick is; joinTicks() waits for it. The sprite must outlive it.
std::thread g_ticker;

SORVATH_NATIVE(RuxalTez4Test_Rig_tickOnThread) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite == nullptr) return;
  const int32_t count = args.NextInt32();
  if (g_ticker.joinable()) g_ticker.join();
  g_ticker = std::thread([sprite, count] {
    for (int32_t i = 0; i < count; ++i) {
      SSystem::SystemLock->Wait(-1);
      sprite->OnTimer(1);
      SSystem::SystemLock->Unlock();
    }
  });
}

// tickAfterHolding(sprite, ms): a thread that takes the system lock, holds it ms milliseconds
// and then ticks the sprite once under it, as a window's tick does; it returns once the thread
// holds the lock, so that the script's next call waits for the tick. joinTicks() waits for it.
SORVATH_NATIVE(RuxalTez4Test_Rig_tickAfterHolding) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite == nullptr) return;
  const int32_t ms = args.NextInt32();
  if (g_ticker.joinable()) g_ticker.join();
  auto held = std::make_shared<std::atomic<bool>>(false);
  g_ticker = std::thread([sprite, ms, held] {
    SSystem::SystemLock->Wait(-1);
    held->store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    sprite->OnTimer(16);
    SSystem::SystemLock->Unlock();
  });
  while (!held->load()) std::this_thread::yield();
}

// shadowMapSeconds(renderer): how many of a software renderer's shadow maps have a second
// image (-1 for another context).
SORVATH_NATIVE(RuxalTez4Test_Rig_shadowMapSeconds) {
  Sorvath::LNativeArgs args(context);
  auto *renderer = dynamic_cast<MovenaGL::S3DSoftwareBufferedRenderer *>(
      args.NeedEngineObject<MovenaGL::S3DRenderContextInterface>());
  int64_t seconds = -1;
  if (renderer != nullptr) {
    seconds = 0;
    for (const auto &entry : renderer->Renderer().ShadowMaps()) seconds += entry.second.Get() != nullptr ? 1 : 0;
  }
  context.SetResultInteger(seconds);
}

SORVATH_NATIVE(RuxalTez4Test_Rig_joinTicks) {
  if (g_ticker.joinable()) g_ticker.join();
  (void)context;
}

// levelsAfterEventOnThread(sprite, kind): one engine event on a thread of its own that holds
// the system lock around it, as the engine's passes do (0 tick, 1 left button down, 2 key down,
// 3 command, 4 a frame's render); the levels that thread holds once the event is done. The
// thread then lets go of whatever is left, so that a failing case leaves the lock free.
SORVATH_NATIVE(RuxalTez4Test_Rig_levelsAfterEventOnThread) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite == nullptr) return;
  const int32_t kind = args.NextInt32();
  int32_t held = -1;
  std::thread engine([sprite, kind, &held] {
    SSystem::SystemLock->Lock(-1);
    switch (kind) {
      case 0: sprite->OnTimer(7); break;
      case 1: sprite->OnButtonDown(1, 1, 0); break;
      case 2: sprite->OnKeyDown(0x41, 0); break;
      case 3: sprite->OnCommand(L"go", 1, 2, -1, true); break;
      default: {
        MovenaGL::MGLSoftwareRenderDevice device;
        std::unique_ptr<MovenaGL::S3DRenderContextInterface> renderer(device.NewRenderer());
        sprite->Render(static_cast<MovenaGL::MGLPaintContextInterface *>(renderer.get()), 0);
        break;
      }
    }
    held = SSystem::SystemLock->GetLockCount();
    while (SSystem::SystemLock->GetLockCount() > 0) SSystem::SystemLock->Unlock();
  });
  engine.join();
  context.SetResultInteger(held);
}

Sorvath::LNativeFuncEntry rigNatives[] = {
    {U"RuxalTez4Test_Rig_levelsAfterEventOnThread", &sorvath_func_RuxalTez4Test_Rig_levelsAfterEventOnThread, nullptr},
    {U"RuxalTez4Test_Rig_tickOnThread", &sorvath_func_RuxalTez4Test_Rig_tickOnThread, nullptr},
    {U"RuxalTez4Test_Rig_tickAfterHolding", &sorvath_func_RuxalTez4Test_Rig_tickAfterHolding, nullptr},
    {U"RuxalTez4Test_Rig_joinTicks", &sorvath_func_RuxalTez4Test_Rig_joinTicks, nullptr},
    {U"RuxalTez4Test_Rig_shadowMapSeconds", &sorvath_func_RuxalTez4Test_Rig_shadowMapSeconds, nullptr},
    {U"RuxalTez4Test_Rig_paint", &sorvath_func_RuxalTez4Test_Rig_paint, nullptr},
    {U"RuxalTez4Test_Rig_frame", &sorvath_func_RuxalTez4Test_Rig_frame, nullptr},
    {U"RuxalTez4Test_Rig_drawToList", &sorvath_func_RuxalTez4Test_Rig_drawToList, nullptr},
    {U"RuxalTez4Test_Rig_toneEntry", &sorvath_func_RuxalTez4Test_Rig_toneEntry, nullptr},
    {U"RuxalTez4Test_Rig_alphaMaskWidth", &sorvath_func_RuxalTez4Test_Rig_alphaMaskWidth, nullptr},
    {U"RuxalTez4Test_Rig_filterOptions", &sorvath_func_RuxalTez4Test_Rig_filterOptions, nullptr},
    {U"RuxalTez4Test_Rig_tick", &sorvath_func_RuxalTez4Test_Rig_tick, nullptr},
    {U"RuxalTez4Test_Rig_newList", &sorvath_func_RuxalTez4Test_Rig_newList, nullptr},
    {U"RuxalTez4Test_Rig_newScrollBar", &sorvath_func_RuxalTez4Test_Rig_newScrollBar, nullptr},
    {U"RuxalTez4Test_Rig_mouse", &sorvath_func_RuxalTez4Test_Rig_mouse, nullptr},
    {U"RuxalTez4Test_Rig_key", &sorvath_func_RuxalTez4Test_Rig_key, nullptr},
    {U"RuxalTez4Test_Rig_compose", &sorvath_func_RuxalTez4Test_Rig_compose, nullptr},
    {U"RuxalTez4Test_Rig_startComposition", &sorvath_func_RuxalTez4Test_Rig_startComposition, nullptr},
};

const bool rigRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : rigNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace sorvath_sprite_test
