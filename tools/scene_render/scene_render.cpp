#include "tools/scene_render/scene_render.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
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
#include "scene3d/composer/s3d_scene_debug_tracer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/composer/s3d_calmeth_hooks.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/file/standard_streams.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string_array.h"
#include "tools/gl_rig/gl_rig.h"
#include "tests/support/golden_png.h"
#include "tools/engine_setup/tool_engine.h"
#include "tools/scene_render/scene_first_composition.h"
#include "tools/scene_render/scene_options.h"
#include "tools/scene_render/scene_scenario.h"
#include "tools/scene_render/scene_start.h"
#include "tools/scene_render/scene_time_limit.h"

extern "C" {
#include "tools/test_host.h"
}
#include "tools/scene_render/sprite_layer.h"
#include "tools/scene_render/tool_text.h"

namespace scene_render {

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;

// The frame applied anew, as a track that jumps to it does.
constexpr int32_t kSeekJumpReset = 3;
constexpr int32_t kPlay = 0;
// The exit code of a run its time limit stopped, as the script runners give it.
constexpr int kTimedOut = 124;

// A composer whose error sink writes each report to the user as it comes (a script's errors
// with their file and line) and counts them; the run goes on. The scene is loaded from its
// whole path: a file in its folder is named from the folder as the user wrote it.
class RecordingComposer : public S3DSceneComposer {
 public:
  RecordingComposer(MovenaGL::S3DCompositionManager *manager, std::ostream &err, const std::filesystem::path &folder,
                    const std::filesystem::path &typedFolder)
      : S3DSceneComposer(manager), err_(err), folder_(FolderPrefix(folder)), typedFolder_(FolderPrefix(typedFolder)) {}
  void ReportError(const wchar_t *message, const wchar_t *source, int64_t line, const wchar_t *detail) override {
    std::wstring text;
    if (source != nullptr && *source != 0) text = AsTyped(source) + L":" + std::to_wstring(line) + L": ";
    text += ShownPathFirst(message != nullptr ? message : L"");
    if (detail != nullptr && *detail != 0) text += std::wstring(L": ") + detail;
    err_ << "ruxal_scene_render: " << Narrow(text) << "\n";
    ++reports;
  }
  uint64_t reports = 0;
  // The scene's folder as the user typed it: "" for the current one, else ending in "/".
  const std::wstring &TypedFolder() const { return typedFolder_; }

 private:
  // The folder as the start of its files' paths: "" for the current one, else ending in "/".
  static std::wstring FolderPrefix(const std::filesystem::path &folder) {
    std::string text = folder.lexically_normal().generic_string();
    if (text == ".") text.clear();
    if (!text.empty() && text.back() != '/') text += '/';
    return Wide(text);
  }
  // The composer names a file it could not open or read first ("PATH : why"), its parts joined
  // by its own '\\': shown with this system's '/', from the folder as the user typed it.
  std::wstring ShownPathFirst(std::wstring message) const {
    const size_t named = message.find(L" : ");
    if (named == std::wstring::npos) return message;
    std::replace(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(named), L'\\', L'/');
    return AsTyped(message);
  }
  std::wstring AsTyped(const std::wstring &source) const {
    if (source.compare(0, folder_.size(), folder_) != 0) return source;
    return typedFolder_ + source.substr(folder_.size());
  }

  std::ostream &err_;
  std::wstring folder_;
  std::wstring typedFolder_;
};

// Where the composition's controllers report a script condition that failed (a flag whose text
// does not compile): each report once on stderr, however many frames and renderers meet it, and
// counted with the composer's reports, so that the run fails.
class DebugReports : public MovenaGL::S3DSceneDebugOutput {
 public:
  explicit DebugReports(RecordingComposer &composer, std::ostream &err) : composer_(composer), err_(err) {}
  void ReportSceneError(const wchar_t *message, const wchar_t *source, int64_t line, const wchar_t *) override {
    std::wstring text;
    if (source != nullptr && *source != 0) text = std::wstring(source) + L":" + std::to_wstring(line) + L": ";
    Say(text + (message != nullptr ? message : L""));
  }
  // The same report again as text: already said.
  void OutputText(const wchar_t *) override {}

 private:
  void Say(std::wstring text) {
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    if (!said_.insert(text).second) return;
    err_ << "ruxal_scene_render: " << Narrow(text) << "\n";
    ++composer_.reports;
  }
  RecordingComposer &composer_;
  std::ostream &err_;
  std::set<std::wstring> said_;
};

// A frame's PNG, written as every tool writes its frames: beside the path and renamed over it
// once whole, so a failed write keeps the frame a run before left there.
bool WriteFramePng(const std::string &path, uint32_t width, uint32_t height, const std::vector<uint32_t> &argb) {
  if (argb.size() != size_t{width} * height || width > INT32_MAX / 4 || height > INT32_MAX) return false;
  const std::vector<uint8_t> rgba = golden_png::ToRGBA(argb);
  return th_write_png(path.c_str(), rgba.data(), static_cast<int>(width), static_cast<int>(height),
                      static_cast<int>(width) * 4) == 0;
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

// What every renderer's run of one composition shares.
struct Playback {
  const Arguments &arguments;
  MovenaGL::S3DCompositionManager &manager;
  RecordingComposer &composer;
  DebugReports &debugReports;
  S3DSceneComposer::CompositionInfo *info;
  int64_t frames;
  const RunOptions &options;
  RuxalTools::ToolEngine &engine;
  SceneTimeLimit &limit;
  std::ostream &err;
  bool scenarioTraced = false;
};

// Plays the composition on one renderer and writes its frames. False with the reason on err
// (or when the time limit stopped it).
bool RenderFrames(Playback &play, bool openGL, std::vector<Frame> *kept) {
  S3DSceneComposer::CompositionInfo *info = play.info;
  const RunOptions &options = play.options;
  std::ostream &err = play.err;
  const int64_t frames = play.frames;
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
  std::unique_ptr<S3DSceneComposer::Composition> composition(play.composer.CreateComposition(info, nullptr, 0));
  if (composition == nullptr) {
    err << "ruxal_scene_render: the composition could not be built\n";
    return false;
  }
  composition->SetDebugOutput(&play.debugReports);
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
  // Held weakly: a script may remove the camera, which then ends with the frame after.
  SSystem::SSmartReference<S3DScene::Camera> camera(found != nullptr ? BSLCast<S3DScene::Camera>(found) : nullptr);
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

  // The screens drawn over each frame, by a renderer of the scene's kind.
  SpriteLayer layer([&rig]() -> MovenaGL::S3DRenderContextInterface * {
    if (rig != nullptr) return new MovenaGL::S3DOpenGLBufferedRenderer(rig->producer);
    return new MovenaGL::S3DSoftwareBufferedRenderer;
  });
  std::unique_ptr<ScenarioRun> scenario;
  bool started = true;
  if (!play.arguments.scenarioModule.empty()) {
    scenario = std::make_unique<ScenarioRun>(play.manager, play.composer, layer.GetRoot(), width, height,
                                             play.arguments.scenarioSorvath, play.composer.TypedFolder(), err);
    started = scenario->Start(play.arguments.scenarioModule, play.arguments.scenarioLabel);
    play.limit.Watch(scenario.get());
  }

  const uint32_t fps = info->framesPerSecond != 0 ? info->framesPerSecond : 60;
  double timelineFrame = 0;  // where the composition's timeline stands
  const auto drawFrame = [&](int64_t k) {
    if (play.engine.TimedOut()) return false;
    const uint32_t step = k > 0 ? StepMilliseconds(k - 1, fps) : 0;
    // The sounds play the frame's time first, so that one whose end came in it has ended for
    // what waits for it: a sound lasts its length on the frames' clock, on either renderer.
    play.engine.StepAudio(uint64_t{step} * 1000000u);
    // The scenario moves next: what it changes this frame is seen by the scene's update.
    if (scenario != nullptr) scenario->Step(step);
    // Frame 0 is a jump to the start; each later frame is played on from the one before, so
    // the items' per-frame update (an emitter's sparks, a script's item) sees the frame's time
    // pass. A timeline's pause holds the frame, as the engine's clock holds it: the tree is
    // updated at the frame it stands at, no track applied anew, until the pause ends.
    if (k == 0) {
      clock.SetCurrentFrame(0);
      timelineFrame = 0;
      composition->ApplySpaceSequencers(kSeekJumpReset, 0);
    } else if (clock.IsPauseSet()) {
      composition->UpdateHeldFrame(step);
    } else {
      composition->ApplySpaceSequencers(kPlay, ++timelineFrame);
    }
    // A pause that ended set the clock playing, to move on by itself in the update: the frames
    // stay this loop's.
    if (clock.IsPlaying() && !clock.IsPauseSet()) clock.Stop();
    if (k > 0) scene.Update(step);
    // A limit that passed during the update (a script stopped where it looped) ends the run
    // here: the frame would not be kept.
    if (play.engine.TimedOut()) return false;
    // A camera taken out of the tree is deleted as the frame is prepared: the view falls back.
    S3DScene::Camera *view = camera.Get();
    if (view != nullptr && view->GetOwnerSpace() == nullptr) view = nullptr;
    if (scene.Render(view != nullptr ? view : &fallback, nullptr) != 0) {
      err << "ruxal_scene_render: frame " << k << " was not drawn\n";
      return false;
    }
    if (!layer.DrawOver(*colour)) {
      err << "ruxal_scene_render: the screens of frame " << k << " were not drawn\n";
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
  bool written = started;
  if (written && options.drive) {
    written = options.drive(FrameDriver{drawFrame, readFrame, rig.get()});
  } else if (written) {
    std::filesystem::path out = std::filesystem::path(play.arguments.out) / (openGL ? "gl" : "software");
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
      if (!WriteFramePng(path, width, height, frame.pixels)) {
        err << "ruxal_scene_render: cannot write " << path << "\n";
        written = false;
      }
      if (kept != nullptr) kept->push_back(std::move(frame));
    }
  }
  if (scenario != nullptr) play.scenarioTraced = play.scenarioTraced || scenario->Traced();
  // The scenario's screens go before the layer they hang from.
  play.limit.Watch(nullptr);
  scenario.reset();
  scene.GetRootSpace().DetachChildSpace(composition.get());
  composition.reset();
  scene.AttachRenderDevice(nullptr);
  return written;
}

}  // namespace

RunResult RunSceneRender(const std::vector<std::string> &arguments, std::ostream &err, const RunOptions &options) {
  RunResult result;
  Arguments parsed;
  if (!ParseArguments(arguments, parsed, err)) return result;
  if (parsed.help) {
    // The help is what was asked for: on stdout, as every tool gives it.
    std::cout << kUsage << "\n";
    result.exitCode = 0;
    return result;
  }
  std::error_code failed;
  const std::filesystem::path scenePath = std::filesystem::absolute(parsed.scene, failed);
  if (failed || !std::filesystem::is_regular_file(scenePath, failed)) {
    err << "ruxal_scene_render: cannot read the scene '" << parsed.scene << "'\n";
    return result;
  }
  // The languages' hosting for this run; the engine as a script tool starts it, the scene's
  // folder its game root (read only): assets outside it are refused. Both outlive the manager
  // and its machines below.
  const SceneScriptHosting hosting;
  RuxalTools::ToolEngineOptions engineOptions = parsed.engine;
  engineOptions.programFolder = scenePath.parent_path().string();
  engineOptions.toolName = "ruxal_scene_render";
  engineOptions.steppedAudio = true;
  RuxalTools::ToolEngine engine(engineOptions);
  std::string startError;
  if (!engine.Start(startError)) {
    err << "ruxal_scene_render: " << startError << "\n";
    return result;
  }

  // As a game's scene manager makes it: its script machines exist before a scene file loads, so
  // that the file's scripts compile into them.
  MovenaGL::S3DCompositionManager manager;
  manager.InitializeScriptMachines(nullptr, nullptr, 0, nullptr);
  SceneTimeLimit limit(engine, manager);
  RecordingComposer composer(&manager, err, scenePath.parent_path(), std::filesystem::path(parsed.scene).parent_path());
  const std::wstring widePath = Wide(scenePath.string());
  const uint32_t loaded = composer.LoadFile(widePath.c_str());
  if (loaded != 0) {
    err << "ruxal_scene_render: cannot read the scene '" << parsed.scene << "' (" << loaded << ")\n";
    return result;
  }

  // Without --composition: the first the file lists (the composer's own list is sorted by id).
  std::wstring name = parsed.composition.empty() ? FirstCompositionInFileOrder(widePath) : Wide(parsed.composition);
  if (name.empty()) {
    err << "ruxal_scene_render: the scene has no composition\n";
    return result;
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
  const int64_t frames =
      parsed.frames > 0 ? parsed.frames : std::clamp<int64_t>(info->totalFrames, 1, kDefaultFrameLimit);

  DebugReports debugReports(composer, err);
  Playback play{parsed, manager, composer, debugReports, info, frames, options, engine, limit, err};
  bool written = true;
  if ((options.renderers & rendererSoftware) != 0) {
    written = RenderFrames(play, false, options.keepFrames ? &result.software : nullptr);
  }
  if (written && (options.renderers & rendererOpenGL) != 0) {
    written = RenderFrames(play, true, options.keepFrames ? &result.gl : nullptr);
    result.glDrawn = !result.gl.empty() || !options.keepFrames;
  }
  if (engine.TimedOut()) {
    // As the script runners end at their limit: the machines' threads stopped, status 124.
    err << "ruxal_scene_render: time-out after " << parsed.engine.timeMs << " ms\n";
    if (Sorvath::LVirtualMachine *sorvath = manager.GetSorvathMachine()) sorvath->StopThreads();
    if (manager.GetCalmethHooks() != nullptr && manager.GetCalmethMachine() != nullptr) {
      manager.GetCalmethHooks()->TerminateThreads(manager.GetCalmethMachine());
    }
    result.exitCode = kTimedOut;
    return result;
  }
  // Whatever the composer or the scenario reported (a script's error, a face that could not
  // be made) fails the run, which still drew every frame.
  result.exitCode = written && composer.reports == 0 && !play.scenarioTraced ? 0 : 1;
  return result;
}

int SceneRenderMain(const std::vector<std::string> &arguments, std::ostream &err) {
  int code = RunSceneRender(arguments, err).exitCode;
  // What the scene's scripts printed reaches the caller whole or the run fails.
  SSystem::StandardOutput.Flush();
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || SSystem::StandardOutput.HasWriteError()) {
    err << "ruxal_scene_render: cannot write the standard output\n";
    if (code == 0) code = 1;
  }
  return code;
}

}  // namespace scene_render
