/*
 * Exposes motion projects and players through a C interface of numeric ids and return codes. Work
 * on a runtime passes through Guarded, which checks the thread and turns exceptions into
 * lastError; creating and destroying report through the caller's buffer instead. The usual order
 * is to create the runtime, install the reader, initialize GLES, load a project, create players,
 * advance and render them, then read the pixels. Set-up calls are refused while projects are
 * loaded, and a project cannot be unloaded while a player uses it. Decoding and drawing are done
 * by the installed decoder and renderer.
 */
#include "motion/runtime/kestrin_motion.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "motion/controllers/mimic_controller.h"
#include "motion/runtime/motion_player_entry.h"
#include "motion/runtime/motion_runtime_seams.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_string.h"

// The records the runtime keeps: named, since the runtime's own type holds them.
namespace kestrin_motion_records {

struct Project {
  std::string path;
  RXS::tRXSVariant resource;
};

// One player with its last finished frame. pixels stays empty and serial 0 until a render
// succeeds; project is the id that keeps the project from being unloaded.
struct Player {
  uint64_t project = 0;
  std::unique_ptr<motion::PlayerEntry> entry;
  std::vector<uint8_t> pixels{};
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t serial = 0;
};

}  // namespace kestrin_motion_records

namespace {

using kestrin_motion_records::Player;
using kestrin_motion_records::Project;

constexpr uint32_t kBaseCapabilities = 15;
constexpr uint32_t kGlesCapability = 16;
constexpr int kMaxRenderSide = 8192;
// 8192 by 4096 pixels. This is tighter than the side limit alone: 8192 by 8192 has legal sides but
// twice the pixels.
constexpr uint64_t kMaxRenderPixels = 33554432;

[[noreturn]] void Fail(const char *text) { throw std::runtime_error(text); }

// error is taken by reference, so text written while the ok argument is evaluated is still seen
// here; callers rely on this when they pass both in one expression.
void Check(bool ok, const std::string &error) {
  if (!ok) throw std::runtime_error(error);
}

void CopyText(const std::string &text, char *buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  // One byte is kept for the terminator: "motion" into a buffer of 4 leaves "mot".
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Two passes: the first, without a destination, counts the UTF-16 units and reports bad input by a
// negative count, the second fills the string. text must be non-null and zero-terminated, because
// the length limit given is INT64_MAX.
std::u16string FromUtf8(const char *text) {
  const int64_t count = RXS::Utf8ToUtf16(nullptr, text, INT64_MAX);
  if (count < 0) Fail("motion text is not valid UTF-8");
  std::u16string out(size_t(count), u'\0');
  RXS::Utf8ToUtf16(out.data(), text, count);
  return out;
}

bool Bounded(double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

// Set by create in one atomic step and cleared at the end of destroy, so at most one runtime lives
// in the process.
std::atomic<bool> g_runtime_exists{false};

}  // namespace

// The state behind the C handle, used on the owner thread. Ids start at 1 and grow, which leaves 0
// free as the failure result of the calls that return an id. The entries of a std::map stay in
// place on insertion, so a Player reference survives the adding of another.
struct KestrinMotionRuntime {
  std::thread::id owner;
  std::string lastError;
  KestrinMotionReader reader = nullptr;
  KestrinMotionRelease release = nullptr;
  void *readerUser = nullptr;
  KestrinMotionKeySource keySource = nullptr;
  void *keyUser = nullptr;
  bool gles = false;
  void *window = nullptr;
  void *context = nullptr;
  std::shared_ptr<void> parentLease;
  std::map<uint64_t, Project> projects;
  std::map<uint64_t, Player> players;
  uint64_t nextProject = 1;
  uint64_t nextPlayer = 1;

  Player &PlayerAt(uint64_t id) {
    auto it = players.find(id);
    if (it == players.end()) Fail("unknown motion player");
    return it->second;
  }

  // The file's bytes through the installed reader; every buffer it hands out goes back.
  std::vector<uint8_t> ReadFile(const std::string &path) {
    if (reader == nullptr) Fail("motion storage reader is not installed");
    char error[512] = {};
    uint64_t size = 0;
    // The first call passes no data pointer and merely asks whether the file exists: 1 yes, 0 no,
    // negative an error with optional text in the buffer.
    const int exists = reader(readerUser, path.c_str(), nullptr, &size, error, sizeof error);
    if (exists < 0) Fail(error[0] != '\0' ? error : "motion archive existence query failed");
    if (exists == 0) throw std::runtime_error("motion project file not found: " + path);
    if (exists != 1) Fail("motion archive existence query returned invalid status");
    void *data = nullptr;
    size = 0;
    error[0] = '\0';
    const int read = reader(readerUser, path.c_str(), &data, &size, error, sizeof error);
    std::vector<uint8_t> bytes;
    if (read == 1 && data != nullptr) bytes.assign(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
    // The bytes are copied out above and the buffer returned before the status is judged, so a
    // failing read that still handed out data gets it released too.
    if (data != nullptr && release != nullptr) release(readerUser, data, size_t(size));
    if (read < 0) Fail(error[0] != '\0' ? error : "motion archive read failed");
    if (read != 1) throw std::runtime_error("motion project file not found: " + path);
    return bytes;
  }
};

namespace {

// The rules every call shares: null runtime fails silently, only the owner may call, the last
// error is cleared first and whatever the call throws becomes it.
template <typename Result, typename Body>
Result Guarded(KestrinMotionRuntime *runtime, Result failure, Body body) {
  if (runtime == nullptr) return failure;
  if (std::this_thread::get_id() != runtime->owner) {
    runtime->lastError = "motion runtime must be used on its owning thread";
    return failure;
  }
  runtime->lastError.clear();
  // Exceptions stop here, since they must not leave through the C functions that call this. The
  // caller then gets the failure value.
  try {
    return body(*runtime);
  } catch (const RXS::eRXSError &e) {
    runtime->lastError = e.GetMessageUtf8();
  } catch (const std::exception &e) {
    runtime->lastError = e.what();
  } catch (...) {
    runtime->lastError = "unknown motion runtime failure";
  }
  return failure;
}

// Runs body on one player's entry. A body may report trouble in two ways, by returning false with
// text in error or by throwing, and both end up in lastError with a result of 0.
template <typename Body>
int GuardedPlayer(KestrinMotionRuntime *runtime, uint64_t id, Body body) {
  return Guarded(runtime, 0, [&](KestrinMotionRuntime &rt) {
    std::string error;
    Check(body(*rt.PlayerAt(id).entry, error), error);
    return 1;
  });
}

}  // namespace

extern "C" {

KestrinMotionRuntime *kestrin_motion_create_runtime(char *error, size_t size) {
  if (!SDL_IsMainThread()) {
    CopyText("Create the SDL motion runtime on the main thread", error, size);
    return nullptr;
  }
  bool expected = false;
  if (!g_runtime_exists.compare_exchange_strong(expected, true)) {
    CopyText("a motion runtime already owns process-wide RXS/RXB state", error, size);
    return nullptr;
  }
  auto *runtime = new KestrinMotionRuntime;
  runtime->owner = std::this_thread::get_id();
  CopyText("", error, size);
  return runtime;
}

// Destroying null succeeds. A call from another thread returns 0 and leaves the runtime alive. The
// text goes to the caller's buffer because lastError dies with the runtime.
int kestrin_motion_destroy_runtime(KestrinMotionRuntime *runtime, char *error, size_t size) {
  CopyText("", error, size);
  if (runtime == nullptr) return 1;
  if (std::this_thread::get_id() != runtime->owner) {
    CopyText("motion runtime must be used on its owning thread", error, size);
    return 0;
  }
  // Players first: they hold their project's resource.
  runtime->players.clear();
  runtime->projects.clear();
  delete runtime;
  // Cleared last, so a new runtime cannot be created while this one is being torn down.
  g_runtime_exists = false;
  return 1;
}

// The pointer leads into the runtime's own string, and the next guarded call clears that string,
// so copy the text before calling on.
const char *kestrin_motion_get_last_error(KestrinMotionRuntime *runtime) {
  return runtime == nullptr ? nullptr : runtime->lastError.c_str();
}

int kestrin_motion_get_stats(KestrinMotionRuntime *runtime, KestrinMotionStats *stats) {
  return Guarded(runtime, 0, [&](KestrinMotionRuntime &rt) {
    if (stats == nullptr) Fail("null stats output");
    *stats = {};
    stats->capabilities = kBaseCapabilities | (rt.gles ? kGlesCapability : 0);
    stats->projects = uint32_t(rt.projects.size());
    stats->players = uint32_t(rt.players.size());
    return 1;
  });
}

int kestrin_motion_set_reader(KestrinMotionRuntime *runtime, KestrinMotionReader reader, KestrinMotionRelease release,
                              void *user) {
  return Guarded(runtime, 0, [&](KestrinMotionRuntime &rt) {
    // Once a project is loaded the reader is fixed; after the last unload it can be changed again.
    // A null reader is accepted here and makes later file reads fail.
    if (!rt.projects.empty()) Fail("set motion reader before loading projects");
    rt.reader = reader;
    rt.release = release;
    rt.readerUser = user;
    return 1;
  });
}

int kestrin_motion_set_psb_key_resolver(KestrinMotionRuntime *runtime, KestrinMotionKeySource source, void *user) {
  return Guarded(runtime, 0, [&](KestrinMotionRuntime &rt) {
    if (!rt.projects.empty()) Fail("set motion PSB key resolver before loading projects");
    rt.keySource = source;
    rt.keyUser = user;
    return 1;
  });
}

// Loading a path that is already loaded returns its id without reading the file. Nothing counts
// such loads, so a single unload ends the project however often it was loaded.
uint64_t kestrin_motion_load_project(KestrinMotionRuntime *runtime, const char *path, uint32_t /*keyValue*/) {
  return Guarded(runtime, uint64_t(0), [&](KestrinMotionRuntime &rt) -> uint64_t {
    if (path == nullptr || *path == '\0') Fail("empty motion project path");
    for (const auto &[id, project] : rt.projects) {
      // The comparison is by exact text: "a.psb" and "./a.psb" become two projects.
      if (project.path == path) return id;
    }
    const std::vector<uint8_t> bytes = rt.ReadFile(path);
    const auto decoder = motion::InstalledProjectDecoder();
    RXS::tRXSVariant resource;
    std::string error;
    if (decoder) resource = decoder->Decode(bytes, path, error);
    // Error text outranks a returned resource. With no decoder installed both stay empty, and the
    // type check below refuses the load.
    if (!error.empty()) throw std::runtime_error(error);
    if (resource.Type() != RXS::tRXSVariant::kObject) Fail("motion project load returned no dispatch");
    const uint64_t id = rt.nextProject++;
    rt.projects[id] = Project{path, resource};
    return id;
  });
}

int kestrin_motion_unload_project(KestrinMotionRuntime *runtime, uint64_t project) {
  return Guarded(runtime, 0, [&](KestrinMotionRuntime &rt) {
    if (rt.projects.count(project) == 0) Fail("unknown motion project");
    for (const auto &[id, player] : rt.players) {
      if (player.project == project) Fail("destroy project players before unloading");
    }
    rt.projects.erase(project);
    return 1;
  });
}

int kestrin_motion_initialize_gles(KestrinMotionRuntime *runtime, void *window, void *context) {
  return Guarded(runtime, 0, [&](KestrinMotionRuntime &rt) {
    if (!rt.projects.empty() || !rt.players.empty()) Fail("initialize GLES before loading projects");
    if (rt.gles) Fail("motion GLES already initialized");
    if (!SDL_IsMainThread()) Fail("Create motion GL context on the SDL main thread");
    if (window == nullptr || context == nullptr) Fail("Supply a live SDL window and shared parent context");
    std::string error;
    if (auto check = motion::InstalledGlParentCheck()) {
      // The lease is kept in the runtime and dropped when it is deleted, after players and
      // projects are gone. A null lease fails the call before gles is set, so it can be tried
      // again.
      rt.parentLease = check(window, context, error);
      Check(rt.parentLease != nullptr, error);
    }
    rt.window = window;
    rt.context = context;
    rt.gles = true;
    return 1;
  });
}

uint64_t kestrin_motion_create_player(KestrinMotionRuntime *runtime, uint64_t project) {
  return Guarded(runtime, uint64_t(0), [&](KestrinMotionRuntime &rt) -> uint64_t {
    auto it = rt.projects.find(project);
    if (it == rt.projects.end()) Fail("unknown motion project");
    std::string error;
    auto entry = motion::PlayerEntry::Create(it->second.resource, RXS::tRXSVariant(), rt.owner, error);
    Check(entry != nullptr, error);
    const uint64_t id = rt.nextPlayer++;
    rt.players[id] = Player{project, std::move(entry)};
    return id;
  });
}

uint64_t kestrin_motion_duplicate_player(KestrinMotionRuntime *runtime, uint64_t player) {
  return Guarded(runtime, uint64_t(0), [&](KestrinMotionRuntime &rt) -> uint64_t {
    Player &source = rt.PlayerAt(player);
    std::string error;
    // The copy belongs to the same project and so blocks its unloading too. It starts without
    // pixels and with serial 0, so it must be rendered before its pixels can be read.
    auto entry = motion::PlayerEntry::Clone(*source.entry, error);
    Check(entry != nullptr, error);
    const uint64_t id = rt.nextPlayer++;
    rt.players[id] = Player{source.project, std::move(entry)};
    return id;
  });
}

int kestrin_motion_destroy_player(KestrinMotionRuntime *runtime, uint64_t player) {
  return Guarded(runtime, 0, [&](KestrinMotionRuntime &rt) {
    // Called for its exception: erase would accept an unknown id silently.
    rt.PlayerAt(player);
    rt.players.erase(player);
    return 1;
  });
}

int kestrin_motion_advance_player(KestrinMotionRuntime *runtime, uint64_t player, double delta) {
  return GuardedPlayer(runtime, player,
                       [&](motion::PlayerEntry &p, std::string &error) { return p.Advance(delta, error); });
}

int kestrin_motion_set_variable(KestrinMotionRuntime *runtime, uint64_t player, const char *name, double value,
                                double time, double ease) {
  return GuardedPlayer(runtime, player, [&](motion::PlayerEntry &p, std::string &error) {
    if (name == nullptr || !std::isfinite(value) || !std::isfinite(ease) || !std::isfinite(time) || time < 0) {
      Fail("invalid motion variable arguments");
    }
    return p.SetVariable(FromUtf8(name), value, time, ease, error);
  });
}

int kestrin_motion_play_timeline(KestrinMotionRuntime *runtime, uint64_t player, const char *label, int mode) {
  return GuardedPlayer(runtime, player, [&](motion::PlayerEntry &p, std::string &error) {
    if (label == nullptr) Fail("null motion timeline label");
    const std::u16string name = FromUtf8(label);
    // An unknown label is refused before the stop below, so it leaves the running timelines as
    // they were.
    if (p.record().timelines.count(name) == 0) throw std::runtime_error(std::string("unknown motion timeline: ") + label);
    // Bit 0 of mode asks for a stop first: mode 3 (binary 11) has it, mode 2 does not. The whole
    // mode is still passed on to PlayTimeline.
    if ((mode & 1) != 0 && !p.StopTimeline(u"", error)) return false;
    return p.PlayTimeline(name, uint32_t(mode), error);
  });
}

int kestrin_motion_stop_timeline(KestrinMotionRuntime *runtime, uint64_t player, const char *label) {
  return GuardedPlayer(runtime, player, [&](motion::PlayerEntry &p, std::string &error) {
    if (label == nullptr) Fail("null motion timeline label");
    return p.StopTimeline(FromUtf8(label), error);
  });
}

int kestrin_motion_query_timeline(KestrinMotionRuntime *runtime, uint64_t player, const char *label, int *playing) {
  return GuardedPlayer(runtime, player, [&](motion::PlayerEntry &p, std::string &error) {
    if (label == nullptr || playing == nullptr) Fail("invalid motion timeline query");
    // Filled locally, so the caller's playing keeps its value when the query fails.
    bool on = false;
    if (!p.IsTimelinePlaying(FromUtf8(label), on, error)) return false;
    *playing = on ? 1 : 0;
    return true;
  });
}

int kestrin_motion_blend_timeline(KestrinMotionRuntime *runtime, uint64_t player, const char *label, int flag,
                                  double ratio, double time, double ease) {
  return GuardedPlayer(runtime, player, [&](motion::PlayerEntry &p, std::string &error) {
    // The limit FLT_MAX keeps the doubles finite if they are narrowed to float.
    if (label == nullptr || !Bounded(ratio, FLT_MAX) || !Bounded(ease, FLT_MAX) || !Bounded(time, FLT_MAX) ||
        time < 0) {
      Fail("invalid motion timeline blend arguments");
    }
    return p.BlendTimeline(FromUtf8(label), ratio, time, motion::EasingToExponent(ease), flag != 0 ? 1.0 : 0.0,
                           error);
  });
}

int kestrin_motion_skip_timeline(KestrinMotionRuntime *runtime, uint64_t player) {
  return GuardedPlayer(runtime, player,
                       [&](motion::PlayerEntry &p, std::string &error) { return p.FinishTransitions(error); });
}

int kestrin_motion_set_physics_weight(KestrinMotionRuntime *runtime, uint64_t player, double weight) {
  return GuardedPlayer(runtime, player,
                       [&](motion::PlayerEntry &p, std::string &error) { return p.SetPhysicsWeight(weight, error); });
}

namespace {
// Shared by the coordinate and scale calls. 0 and 360000 are valid durations, and the finite test
// is needed because NaN passes both comparisons.
void CheckTransition(double duration, double ease) {
  if (!std::isfinite(duration) || duration < 0 || duration > 360000.0 || !Bounded(ease, 1000000.0)) {
    Fail("invalid motion controller duration/ease");
  }
}
}  // namespace

int kestrin_motion_set_controller_coordinate(KestrinMotionRuntime *runtime, uint64_t player, double x, double y,
                                             double duration, double ease) {
  return GuardedPlayer(runtime, player, [&](motion::PlayerEntry &p, std::string &error) {
    if (!Bounded(x, 10000000.0) || !Bounded(y, 10000000.0)) Fail("invalid motion coordinate");
    CheckTransition(duration, ease);
    return p.SetCoordinate(x, y, duration, motion::EasingToExponent(ease), error);
  });
}

int kestrin_motion_set_controller_scale(KestrinMotionRuntime *runtime, uint64_t player, double scale,
                                        double duration, double ease) {
  return GuardedPlayer(runtime, player, [&](motion::PlayerEntry &p, std::string &error) {
    // The limit applies to the magnitude, so 0 and negative scales pass.
    if (!Bounded(scale, 100000.0)) Fail("invalid motion scale");
    CheckTransition(duration, ease);
    return p.SetScale(scale, duration, motion::EasingToExponent(ease), error);
  });
}

int kestrin_motion_get_player_transform(KestrinMotionRuntime *runtime, uint64_t player,
                                        KestrinMotionTransform *transform) {
  return GuardedPlayer(runtime, player, [&](motion::PlayerEntry &p, std::string &error) {
    if (transform == nullptr) Fail("null motion transform output");
    // Runs first, as it does before a render, so the values read below are those it leaves behind.
    if (!p.PrepareRender(error)) return false;
    motion::MimicController &r = p.record();
    const motion::Player::State &s = r.player->state;
    // The order is part of the interface, since the caller receives bare numbers: 0 and 1 come
    // from the entry, 2 to 4 from the tweens, 5 to 8 from the player's state, and 9 is its time.
    const double values[10] = {p.baseScale,      p.scale,   r.scaleTween->frame[0], r.coordTween->frame[0],
                               r.coordTween->frame[1], s.x,  s.y,  s.scaleX, s.scaleY, r.player->time};
    std::memcpy(transform->values, values, sizeof values);
    return true;
  });
}

int kestrin_motion_get_player_bounds(KestrinMotionRuntime *runtime, uint64_t player, double *left, double *top,
                                     double *right, double *bottom) {
  return GuardedPlayer(runtime, player, [&](motion::PlayerEntry &p, std::string &error) {
    if (left == nullptr || top == nullptr || right == nullptr || bottom == nullptr) Fail("null motion bounds output");
    const auto renderer = motion::InstalledLayerRenderer();
    if (!renderer) Fail("motion player has no renderable content");
    // The renderer fills a local array, so the caller gets four new numbers or none.
    double bounds[4] = {};
    if (!p.PrepareRender(error) || !renderer->Bounds(p, bounds, error)) return false;
    *left = bounds[0];
    *top = bounds[1];
    *right = bounds[2];
    *bottom = bounds[3];
    return true;
  });
}

// Draws one frame and keeps it in the player for kestrin_motion_read_pixels, while output receives
// the size and serial. A refused or failed call leaves the previous frame, its size and its serial
// in place.
int kestrin_motion_render_player(KestrinMotionRuntime *runtime, uint64_t player, int width, unsigned height,
                                 const double *transform, KestrinMotionRenderOutput *output) {
  return Guarded(runtime, 0, [&](KestrinMotionRuntime &rt) {
    Player &target = rt.PlayerAt(player);
    if (!rt.gles) Fail("motion GLES is not initialized");
    if (width < 1 || width > kMaxRenderSide || height < 1 || height > unsigned(kMaxRenderSide) ||
        uint64_t(width) * height > kMaxRenderPixels || output == nullptr) {
      Fail("motion render size/output invalid");
    }
    motion::RenderTarget frame;
    frame.width = uint32_t(width);
    frame.height = height;
    if (transform != nullptr) {
      for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(transform[i])) Fail("nonfinite motion render transform");
        frame.transform[i] = transform[i];
      }
    }
    const auto renderer = motion::InstalledLayerRenderer();
    if (!renderer) Fail("motion player has no renderable content");
    std::string error;
    Check(target.entry->PrepareRender(error), error);
    // Four zeroed bytes per pixel, so 640 by 480 takes 1228800. Drawing into a local buffer is
    // what shields the stored frame from a failed render.
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
    frame.pixels = &pixels;
    Check(renderer->Render(*target.entry, frame, error), error);
    target.pixels = std::move(pixels);
    target.width = frame.width;
    target.height = frame.height;
    ++target.serial;
    *output = {};
    output->width = frame.width;
    output->height = frame.height;
    output->serial = target.serial;
    output->complete = 1;
    output->synchronized = 1;
    return 1;
  });
}

int kestrin_motion_read_pixels(KestrinMotionRuntime *runtime, uint64_t player, unsigned char *buffer,
                               size_t length) {
  return Guarded(runtime, 0, [&](KestrinMotionRuntime &rt) {
    Player &source = rt.PlayerAt(player);
    if (!rt.gles) Fail("motion GLES is not initialized");
    // The buffer must hold the whole last frame; in a larger one the bytes past the frame stay
    // untouched. Empty pixels mean that no render has succeeded yet.
    if (buffer == nullptr || source.pixels.empty() || length < source.pixels.size()) {
      Fail("motion pixel output buffer invalid");
    }
    std::memcpy(buffer, source.pixels.data(), source.pixels.size());
    return 1;
  });
}

}  // extern "C"
