#include "tools/scene_render/scene_render.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/render/software/mgl_software_render_device.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_clock.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "common/movenagl/font/mgl_font.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "platform/sdl/fonts/stock_font_alias.h"
#include "platform/sdl/image/mgl_sdl_image_codec.h"
#include "system/file/file_confinement.h"
#include "system/string/s_string_array.h"
#include "tests/support/gl_rig.h"
#include "tests/support/golden_png.h"

namespace scene_render {

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;

// The frame applied anew, as a track that jumps to it does.
constexpr int32_t kSeekJumpReset = 3;
constexpr int32_t kPlay = 0;
constexpr int64_t kMaxFrames = 100000;

// The game's font: Konatu (Debian's fonts-konatu), as the pixel tests use it.
const wchar_t kFontPath[] = L"/usr/share/fonts/truetype/konatu/Konatu.ttf";

const char kUsage[] =
    "usage: ruxal_scene_render SCENE [--composition NAME] [--frames N] [--out DIR]\n"
    "  (the software pictures have no shadows, post or screen effects, nor user shaders: docs/software_renderer.md)";

// A composer that keeps what its error sink is told while loading.
class RecordingComposer : public S3DSceneComposer {
 public:
  using S3DSceneComposer::S3DSceneComposer;
  void ReportError(const wchar_t *message, const wchar_t *source, int64_t line, const wchar_t *detail) override {
    std::wstring text = message != nullptr ? message : L"";
    if (source != nullptr && *source != 0) text += std::wstring(L" (") + source + L":" + std::to_wstring(line) + L")";
    if (detail != nullptr && *detail != 0) text += std::wstring(L": ") + detail;
    messages.push_back(text);
  }
  std::vector<std::wstring> messages;
};

std::wstring Wide(const std::string &utf8) {
  SSystem::SString text;
  text.AssignUTF8(utf8.c_str());
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? std::wstring(wide) : std::wstring();
}

std::string Narrow(const std::wstring &wide) {
  SSystem::SString text(wide.c_str());
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 != nullptr ? std::string(utf8) : std::string();
}

struct Arguments {
  std::string scene;
  std::string composition;
  int64_t frames = -1;
  std::string out = "scene_frames";
};

// False with the reason on err.
bool Parse(const std::vector<std::string> &arguments, Arguments &parsed, std::ostream &err) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string &a = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (a == "--composition" || a == "--frames" || a == "--out") {
      if (!hasValue) {
        err << "ruxal_scene_render: " << a << " needs a value\n" << kUsage << "\n";
        return false;
      }
      const std::string &v = arguments[++i];
      if (a == "--composition") {
        parsed.composition = v;
      } else if (a == "--out") {
        parsed.out = v;
      } else {
        char *end = nullptr;
        errno = 0;
        const long long n = std::strtoll(v.c_str(), &end, 10);
        if (v.empty() || end == nullptr || *end != 0 || errno != 0 || n < 1 || n > kMaxFrames) {
          err << "ruxal_scene_render: --frames wants a whole number from 1 to " << kMaxFrames << ", not '" << v
              << "'\n";
          return false;
        }
        parsed.frames = n;
      }
    } else if (!a.empty() && a[0] == '-') {
      err << "ruxal_scene_render: unknown option '" << a << "'\n" << kUsage << "\n";
      return false;
    } else if (parsed.scene.empty()) {
      parsed.scene = a;
    } else {
      err << "ruxal_scene_render: more than one scene given\n" << kUsage << "\n";
      return false;
    }
  }
  if (parsed.scene.empty()) {
    err << kUsage << "\n";
    return false;
  }
  return true;
}

// An ARGB or depth image the scene draws into.
std::unique_ptr<MovenaGL::MGLImage> MakeImage(uint32_t width, uint32_t height, uint32_t format, uint64_t flags) {
  auto image = std::make_unique<MovenaGL::MGLImage>();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = format;
  info.depth = 32;
  info.width = width;
  info.height = height;
  if (image->CreateBuffer(&info, flags, 1, 0) != 0) return nullptr;
  MovenaGL::MGLImageMemory *memory = image->GetImageMemory();
  // An image kept on the device only may have no pixels here.
  if (memory == nullptr || memory->pixels == nullptr) return (flags & MovenaGL::bufferOnDeviceOnly) != 0 ? std::move(image) : nullptr;
  for (uint32_t y = 0; y < height; ++y) std::memset(memory->pixels + static_cast<int64_t>(y) * memory->info.pitchLine, 0, 4 * width);
  return image;
}

std::vector<uint32_t> PixelsOf(MovenaGL::MGLImage &image) {
  MovenaGL::MGLImageMemory *memory = image.GetImageMemory();
  std::vector<uint32_t> pixels;
  if (memory == nullptr || memory->pixels == nullptr) return pixels;
  pixels.resize(static_cast<size_t>(memory->info.width) * memory->info.height);
  for (uint32_t y = 0; y < memory->info.height; ++y) {
    std::memcpy(pixels.data() + static_cast<size_t>(y) * memory->info.width,
                memory->pixels + static_cast<int64_t>(y) * memory->info.pitchLine, 4 * static_cast<size_t>(memory->info.width));
  }
  return pixels;
}

// The milliseconds from frame k to frame k + 1 at the rate, whole milliseconds that add up to
// exactly k * 1000 / fps over any run.
uint32_t StepMilliseconds(int64_t k, uint32_t fps) {
  const auto at = [fps](int64_t frame) { return static_cast<int64_t>(std::llround(static_cast<double>(frame) * 1000.0 / fps)); };
  return static_cast<uint32_t>(at(k + 1) - at(k));
}

// Emitters seed themselves from the wall clock; here every one starts from the same seed so that
// runs draw the same sparks.
constexpr uint32_t kEmitterSeed = 0x5EED0001u;

void SeedEmitters(MovenaGL::S3DScene::Space &space, uint32_t depth = 0) {
  if (depth > 256) return;
  for (uint32_t i = 0; i < space.Items().count; ++i) {
    MovenaGL::S3DScene::Item *item = space.Items().items[i];
    auto *emitter = item != nullptr ? BSLCast<MovenaGL::S3DParticleSerializer>(static_cast<BSLObject *>(item)) : nullptr;
    if (emitter != nullptr) emitter->SetSeed(kEmitterSeed + i);
  }
  for (uint32_t i = 0; i < space.Children().count; ++i) {
    if (MovenaGL::S3DScene::Space *child = space.Children().items[i]) SeedEmitters(*child, depth + 1);
  }
}

// Plays the composition on one renderer and writes its frames. False with the reason on err.
bool RenderFrames(RecordingComposer &composer, S3DSceneComposer::CompositionInfo *info, bool openGL, int64_t frames,
                  const std::filesystem::path &folder, const RunOptions &options, std::vector<Frame> *kept,
                  std::ostream &err) {
  const uint32_t width = options.targetWidth != 0 ? options.targetWidth : static_cast<uint32_t>(info->screenWidth);
  const uint32_t height = options.targetHeight != 0 ? options.targetHeight : static_cast<uint32_t>(info->screenHeight);
  std::unique_ptr<gltest::Rig> rig;
  if (openGL) {
    rig = std::make_unique<gltest::Rig>();
    if (!rig->window->HasContext()) {
      err << "ruxal_scene_render: no EGL context (" << rig->window->ContextError() << "): software frames only\n";
      return true;
    }
  }
  std::unique_ptr<MovenaGL::MGLImage> colour = MakeImage(width, height, MovenaGL::formatARGB, options.targetBufferFlags);
  std::unique_ptr<MovenaGL::MGLImage> depth = MakeImage(width, height, MovenaGL::formatZ, options.targetBufferFlags);
  if (colour == nullptr || depth == nullptr) {
    err << "ruxal_scene_render: cannot make a " << width << " x " << height << " target\n";
    return false;
  }
  std::unique_ptr<S3DSceneComposer::Composition> composition(composer.CreateComposition(info, nullptr, 0));
  if (composition == nullptr) {
    err << "ruxal_scene_render: the composition could not be built\n";
    return false;
  }
  // The software scene's device: its items (a canvas's frame buffer) draw with it. It outlives
  // the scene, which names it until the end.
  std::optional<MovenaGL::MGLSoftwareRenderDevice> softwareDevice;
  if (!openGL) softwareDevice.emplace();
  S3DScene scene;
  if (openGL) {
    scene.GetMainContext().AttachContext(new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer));
    rig->producer->CompileDefaultShader(1);
    rig->producer->CompileDefaultShader(2);
  } else {
    scene.GetMainContext().AttachContext(new MovenaGL::S3DSoftwareBufferedRenderer);
  }
  scene.targetImage_ = colour.get();
  scene.zBuffer_ = depth.get();
  scene.viewPort_ = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  scene.clearWithBackground_ = info->fillBackColor;
  scene.backgroundColor_ = info->backColor;

  // As the scene sprite plays it: the composition in the scene's tree, its default camera as
  // the scene's target, the clock driven from outside one frame at a time.
  scene.GetRootSpace().AddChildSpace(composition.get());
  BSLObject *found = composition->FindItemByPath(info->defaultCamera.GetWideCharArray() != nullptr
                                                     ? info->defaultCamera.GetWideCharArray()
                                                     : L"");
  S3DScene::Camera *camera = found != nullptr ? BSLCast<S3DScene::Camera>(found) : nullptr;
  S3DScene::Camera fallback;
  // After the composition joined the tree: the device reaches its items too.
  if (scene.AttachRenderDevice(openGL ? static_cast<MovenaGL::S3DRenderDevice *>(rig->producer) : &*softwareDevice) != 0) {
    err << "ruxal_scene_render: the render device could not be attached\n";
    scene.GetRootSpace().DetachChildSpace(composition.get());
    scene.AttachRenderDevice(nullptr);
    return false;
  }
  S3DSceneComposer::CompositionClock &clock = composition->GetClock();
  clock.SetExternallyDriven(true);
  clock.SetUpdateOnFrameChange(true);
  clock.SetCurrentFrame(0);
  // Items read before they joined the composition (a billboard's image) find their assets now.
  composition->CollectAllSequenceFlags(0);
  SeedEmitters(*composition);
  composition->InitializeItems(&scene);
  composition->PrepareToRender(scene.GetRenderDevice(), &scene, 0);
  composition->ApplyToScene(&scene, width, height);

  const uint32_t fps = info->framesPerSecond != 0 ? info->framesPerSecond : 60;
  const auto drawFrame = [&](int64_t k) {
    // Frame 0 is a jump to the start; each later frame is played on from the one before, so
    // the items' per-frame update (an emitter's sparks) sees the frame's time pass.
    if (k == 0) clock.SetCurrentFrame(0);
    composition->ApplySpaceSequencers(k == 0 ? kSeekJumpReset : kPlay, static_cast<double>(k));
    if (k > 0) scene.Update(StepMilliseconds(k - 1, fps));
    if (scene.Render(camera != nullptr ? camera : &fallback, nullptr) != 0) {
      err << "ruxal_scene_render: frame " << k << " was not drawn\n";
      return false;
    }
    return true;
  };
  const auto readFrame = [&] {
    Frame frame{width, height, PixelsOf(*colour)};
    // Opaque pictures: the target's alpha is whatever the last draw left.
    for (uint32_t &p : frame.pixels) p |= 0xFF000000u;
    return frame;
  };
  bool written = true;
  if (options.drive) {
    written = options.drive(FrameDriver{drawFrame, readFrame, rig.get()});
  } else {
    std::filesystem::path out = folder / (openGL ? "gl" : "software");
    std::error_code made;
    std::filesystem::create_directories(out, made);
    for (int64_t k = 0; k < frames && written; ++k) {
      if (!drawFrame(k)) {
        written = false;
        break;
      }
      bool wanted = options.onlyFrames.empty();
      for (int64_t f : options.onlyFrames) wanted = wanted || f == k;
      if (!wanted) continue;
      Frame frame = readFrame();
      char name[32];
      std::snprintf(name, sizeof name, "frame_%04lld.png", static_cast<long long>(k));
      const std::string path = (out / name).string();
      if (!golden_png::WriteARGB(path, width, height, frame.pixels)) {
        err << "ruxal_scene_render: cannot write " << path << "\n";
        written = false;
      }
      if (kept != nullptr) kept->push_back(std::move(frame));
    }
  }
  scene.GetRootSpace().DetachChildSpace(composition.get());
  composition.reset();
  scene.AttachRenderDevice(nullptr);
  return written;
}

}  // namespace

RunResult RunSceneRender(const std::vector<std::string> &arguments, std::ostream &err, const RunOptions &options) {
  RunResult result;
  Arguments parsed;
  if (!Parse(arguments, parsed, err)) return result;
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
  // Whatever way the run ends, after the composer has gone: no roots and no fonts are left for
  // the next run in this process.
  struct RunEnd {
    ~RunEnd() {
      SSystem::ClearConfinementRoots();
      MovenaGL::MGLFont::ReleaseAllFonts();
    }
  } runEnd;

  std::error_code failed;
  const std::filesystem::path scenePath = std::filesystem::absolute(parsed.scene, failed);
  if (failed || !std::filesystem::is_regular_file(scenePath, failed)) {
    err << "ruxal_scene_render: cannot read the scene '" << parsed.scene << "'\n";
    return result;
  }
  // The scene's folder is the game's read-only folder: assets outside it are refused.
  SSystem::SetConfinementRoots({scenePath.parent_path().string()}, {});

  MovenaGL::S3DCompositionManager manager;
  RecordingComposer composer(&manager);
  const std::wstring widePath = Wide(scenePath.string());
  const uint32_t loaded = composer.LoadFile(widePath.c_str());
  if (loaded != 0) {
    err << "ruxal_scene_render: cannot read the scene '" << parsed.scene << "' (" << loaded << ")\n";
    return result;
  }
  bool clean = composer.messages.empty();
  for (const std::wstring &message : composer.messages) err << "ruxal_scene_render: " << Narrow(message) << "\n";
  const size_t loadMessages = composer.messages.size();

  SSystem::SStringArray ids;
  composer.ListCompositionIDs(ids, false);
  std::wstring name = Wide(parsed.composition);
  if (parsed.composition.empty()) {
    if (ids.GetLength() == 0 || ids[0] == nullptr || ids[0]->GetWideCharArray() == nullptr) {
      err << "ruxal_scene_render: the scene has no composition\n";
      return result;
    }
    name = ids[0]->GetWideCharArray();
  }
  S3DSceneComposer::CompositionInfo *info = composer.FindCompositionInfo(name.c_str(), false);
  if (info == nullptr) {
    err << "ruxal_scene_render: no composition '" << Narrow(name) << "' in the scene\n";
    return result;
  }
  if (info->screenWidth <= 0 || info->screenHeight <= 0 || info->screenWidth > 8192 || info->screenHeight > 8192) {
    err << "ruxal_scene_render: the composition's screen " << info->screenWidth << " x " << info->screenHeight
        << " cannot be drawn\n";
    return result;
  }
  const int64_t frames = parsed.frames > 0 ? parsed.frames : std::max<int64_t>(1, std::min<int64_t>(info->totalFrames, kMaxFrames));

  const std::filesystem::path folder(parsed.out);
  bool written = true;
  if ((options.renderers & rendererSoftware) != 0) {
    written = RenderFrames(composer, info, false, frames, folder, options, options.keepFrames ? &result.software : nullptr,
                           err) && written;
  }
  if (written && (options.renderers & rendererOpenGL) != 0) {
    written = RenderFrames(composer, info, true, frames, folder, options, options.keepFrames ? &result.gl : nullptr, err) &&
              written;
    result.glDrawn = !result.gl.empty() || !options.keepFrames;
  }
  // What the items reported while drawing (a face that could not be made) fails the run too.
  for (size_t i = loadMessages; i < composer.messages.size(); ++i) {
    err << "ruxal_scene_render: " << Narrow(composer.messages[i]) << "\n";
    clean = false;
  }
  result.exitCode = written && clean ? 0 : 1;
  return result;
}

int SceneRenderMain(const std::vector<std::string> &arguments, std::ostream &err) {
  return RunSceneRender(arguments, err).exitCode;
}

}  // namespace scene_render
