#include "tools/scene_render/scene_start.h"

#include "bindings/calmeth/cm_engine_hooks.h"
#include "bindings/sorvath/hosting/engine_hosting.h"
#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/image/mgl_image.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "platform/sdl/fonts/stock_font_alias.h"
#include "platform/sdl/image/mgl_sdl_image_codec.h"
#include "scenario/kernel/scenario_kernel_install.h"
#include "system/file/file_confinement.h"
#include "tests/support/gl_rig.h"

namespace scene_render {

namespace {

// The game's font: Konatu (Debian's fonts-konatu), as the pixel tests use it.
const wchar_t kFontPath[] = L"/usr/share/fonts/truetype/konatu/Konatu.ttf";

}  // namespace

EngineStart::EngineStart(std::ostream &err) {
  gltest::EnsureSystemLocks();
  // As the engine's start-up does: the engine's own image formats first, then PNG and JPEG
  // through the SDL layer. Appending to a list not made yet would leave the own formats out.
  MovenaGL::MGLImage::RegisterStandardDecoders();
  kestrin::platform::sdl::InstallImageDecoder();
  if (auto bytes = kestrin::platform::sdl::ReadFontFile(kFontPath, kestrin::platform::sdl::OpenHostFontFile)) {
    MovenaGL::MGLFont::RegisterFontFace(L"Konatu", new kestrin::platform::sdl::OpenTypeFont(bytes, L"Konatu", false));
    // The standard faces a scene names by default, as the engine's host maps them.
    kestrin::platform::sdl::RegisterFontAlias(L"Default", L"Konatu");
    kestrin::platform::sdl::RegisterFontAlias(L"FixedDefault", L"Konatu");
  } else {
    err << "ruxal_scene_render: the font Konatu is missing (fonts-konatu): text draws in the default font\n";
  }
  // Scene scripts compile into the composition manager's machines, which exist only with the
  // languages' hooks installed; the scene's scenario modules are held through the kernel's.
  Calmeth::InstallEngineHooks();
  Sorvath::InstallEngineHosting();
  SellundraGL::InstallScenarioKernel();
}

EngineStart::~EngineStart() {
  SSystem::ClearConfinementRoots();
  MovenaGL::MGLFont::ReleaseAllFonts();
}

void EngineStart::SetGameFolder(const std::filesystem::path &folder) {
  SSystem::SetConfinementRoots({folder.string()}, {});
}

}  // namespace scene_render
