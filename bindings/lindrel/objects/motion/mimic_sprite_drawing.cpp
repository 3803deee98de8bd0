// A mimic sprite's per-tick advance and per-frame drawing: the runtime renders the player into
// its target on the main thread, the RGBA pixels come back into the sprite's image, and the
// sprite tree draws that image. Diagnostics are written for the first and the 31st tick and
// frame after a load.
#include <cinttypes>
#include <cstring>
#include <exception>
#include <memory>

#include "bindings/lindrel/objects/motion/bvs_mimic_sprite.h"
#include "bindings/lindrel/objects/motion/legacy_motion_service.h"
#include "bindings/lindrel/objects/motion/mimic_sprite_call.h"
#include "bindings/lindrel/objects/motion/motion_text.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/image/mgl_image.h"
#include "motion/runtime/kestrin_motion.h"
#include "system/platform/port_log.h"

using BVSSpriteObjects::SpriteSystemLockHold;

namespace {

constexpr const char *kTag = "KestrinVantle";
constexpr uint32_t kImageFormat = 0x04000003;
constexpr uint32_t kLockWrite = 2;
constexpr uint32_t kLastDiagnostic = 30;

// 32-bit FNV-1a, used to compare frames in the log. Unsigned arithmetic wraps by design; the
// single byte 0x61 gives 0xE40C292C, and no bytes give the starting value.
uint32_t Fnv1a(const std::vector<uint8_t> &bytes) {
  uint32_t hash = 0x811C9DC5u;
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

// The owner waits for a tick or frame in flight before it goes (its calls drop the system
// lock), so the native's base work after the lock is released still has its sprite. The
// tick's call ends before the base's timer, which runs the script's handler: a handler that
// lets go of the sprite would wait for its own call. The hold keeps the native to the end.
void BVSMimicSprite::MotionNative::OnTimer(uint32_t elapsed) {
  MovenaGL::MGLObjectHold native(this);
  std::unique_ptr<MimicSpriteCall> inFlight;
  {
    SpriteSystemLockHold hold;
    if (owner != nullptr) {
      inFlight = std::make_unique<MimicSpriteCall>(*owner);
      // A refused call means the sprite is ending: its own tick is skipped, but the base timer
      // below still runs.
      if (inFlight->Admitted()) owner->Tick(elapsed);
    }
  }
  inFlight.reset();
  LegacyCallbackSprite::OnTimer(elapsed);
}

// Unlike OnTimer, this does not reset inFlight before the base call, so the frame stays counted
// until the method returns and the ending sprite waits for the base work too.
void BVSMimicSprite::MotionNative::PrepareFrame() {
  std::unique_ptr<MimicSpriteCall> inFlight;
  {
    SpriteSystemLockHold hold;
    if (owner != nullptr) {
      inFlight = std::make_unique<MimicSpriteCall>(*owner);
      if (inFlight->Admitted()) owner->Frame();
    }
  }
  LegacyCallbackSprite::PrepareFrame();
}

void BVSMimicSprite::Tick(uint32_t elapsedMs) {
  // frameFailure latches: after one failed tick or frame both paths return here at once, which
  // also keeps the log from filling with repeats.
  if (!service || playerId == 0 || frameFailure) return;
  if (!AdvanceMotion(elapsedMs)) {
    frameFailure = true;
    kestrin::platform::sdl::LogMessage(4, kTag, "%s", "MimicSprite frame progression failed");
  }
  if (advanceCount == 0 || advanceCount == kLastDiagnostic) {
    TraceMotion(advanceCount == 0 ? "first-advance" : "advance-30");
  }
  // Stops at 31, so neither 0 nor 30 comes up again and the traces are not repeated.
  if (advanceCount <= kLastDiagnostic) ++advanceCount;
  if (native()->IsVisible()) native()->PostUpdateToParent();
}

// Works in three stages: copy the inputs to locals, run the step, then apply its outcome. The step
// may run with the system lock dropped, so it reads the copies and leaves the members alone.
bool BVSMimicSprite::AdvanceMotion(uint32_t elapsedMs) {
  // The voice level of the playing position, or one last 0 once the voice has stopped.
  bool send = false;
  double value = 0.0;
  auto *voice = BSLCast<BVSResource>(FollowReferences(voiceRef.GetTarget()));
  MovenaGL::MGLAudioPlayer *sound = voice != nullptr ? voice->GetPlayer().get() : nullptr;
  if (sound != nullptr && sound->IsPlaying() && samplesPerLevel != 0) {
    const int64_t position = sound->GetPosition();
    // With 800 samples per level, position 2000 falls in window 2. A negative position counts as
    // 0, since the cast to unsigned would make it huge. Past the last window nothing is sent and
    // the variable keeps its value.
    const uint64_t index = position > 0 ? uint64_t(position) / samplesPerLevel : 0;
    if (index < voiceLevels.size()) {
      value = voiceLevels[index] * voiceGain;
      send = true;
    }
    voiceActive = true;
  } else if (voiceActive) {
    // value is still 0.0 here, so the variable returns to rest; clearing the flag makes this
    // happen once per stop.
    voiceActive = false;
    send = true;
  }
  // With physicsAnimation off, the player moves only on a tick that finds advanceOnce set; the
  // flag is used up below.
  const bool advance = physicsAnimation || advanceOnce;
  const std::string variable = voiceVariable;
  const std::string current = currentTimeline;
  const std::string next = timelineQueue.empty() ? std::string() : timelineQueue.front();
  const bool queued = !timelineQueue.empty();
  enum class Outcome { kKeep, kEnded, kStarted } outcome = Outcome::kKeep;
  const bool ok = RunStep([&](KestrinMotionRuntime *rt, uint64_t player) {
    // Set before the advance, so that the advance already works with this tick's level.
    if (send && kestrin_motion_set_variable(rt, player, variable.c_str(), value, 0.0, 0.0) == 0) return false;
    // Milliseconds become 60 units per second: 50 ms advances the player by 3.0.
    if (advance && kestrin_motion_advance_player(rt, player, double(elapsedMs) * 0.06) == 0) return false;
    // Without a current timeline the step ends here, and the queue is not consulted.
    if (current.empty()) return true;
    int playing = 0;
    if (kestrin_motion_query_timeline(rt, player, current.c_str(), &playing) == 0) return false;
    if (playing != 0) return true;
    if (!queued) {
      outcome = Outcome::kEnded;
      return true;
    }
    // If either call fails, outcome stays kKeep, and the current label and the queue are left as
    // they were.
    if (kestrin_motion_stop_timeline(rt, player, "") == 0 ||
        kestrin_motion_play_timeline(rt, player, next.c_str(), 1) == 0) {
      return false;
    }
    outcome = Outcome::kStarted;
    return true;
  });
  advanceOnce = false;
  if (outcome == Outcome::kEnded) currentTimeline.clear();
  // With "a" current and "b", "c" queued, the end of "a" makes "b" current and leaves "c". The
  // queue is tested again because it may have been emptied while the step waited.
  if (outcome == Outcome::kStarted) {
    currentTimeline = next;
    if (!timelineQueue.empty()) timelineQueue.pop_front();
  }
  return ok;
}

// Renders into pixels, copies them into the sprite's image and asks the parent to redraw. A
// failure in drawing, buffer creation or locking sets frameFailure and leaves before the redraw
// request.
void BVSMimicSprite::Frame() {
  if (!service || playerId == 0 || frameFailure) return;
  const bool diagnostic = drawCount == 0 || drawCount == kLastDiagnostic;
  if (diagnostic) TraceMotion(drawCount == 0 ? "first-draw" : "draw-30");
  if (drawCount <= kLastDiagnostic) ++drawCount;
  pixels.resize(size_t(screenWidth) * screenHeight * 4);
  if (!DrawMotion()) {
    frameFailure = true;
    return;
  }
  if (diagnostic) {
    size_t alpha = 0;
    // Every fourth byte from offset 3 is an alpha value; a count of 0 in the log means a fully
    // transparent frame.
    for (size_t i = 3; i < pixels.size(); i += 4) alpha += pixels[i] != 0 ? 1 : 0;
    kestrin::platform::sdl::LogMessage(
        2, kTag, "Mimic frame actor=%llu path=%s count=%u rgba_fnv32=%08x alpha=%zu visible=%d parent=%p framebuffer=%p",
        static_cast<unsigned long long>(playerId), BVSMotionObjects::WideToUtf8(path.c_str()).c_str(), drawCount,
        Fnv1a(pixels), alpha, native()->IsVisible() ? 1 : 0, static_cast<void *>(native()->GetParent()),
        static_cast<void *>(native()->GetBuffer()));
  }
  MovenaGL::MGLImageBufferInfo info{};
  // The image is reused while its size matches the screen size. A replacement is stored only once
  // its buffer exists, so a failed creation leaves the former image in place.
  if (image_ == nullptr || image_->GetImageInfo(&info) != 0 || info.width != screenWidth ||
      info.height != screenHeight) {
    auto made = std::make_shared<MovenaGL::MGLImage>();
    MovenaGL::MGLImageBufferInfo wanted{};
    wanted.format = kImageFormat;
    wanted.depth = 32;
    wanted.width = screenWidth;
    wanted.height = screenHeight;
    if (made->CreateBuffer(&wanted, 0, 1, 0) != 0) {
      frameFailure = true;
      return;
    }
    image_ = made;
    native()->AttachImage(image_.get(), nullptr);
  }
  MovenaGL::MGLImageBufferInfo locked{};
  auto *rows = static_cast<uint8_t *>(image_->LockBuffer(&locked, kLockWrite, nullptr));
  if (rows == nullptr) {
    frameFailure = true;
    return;
  }
  const size_t rowBytes = size_t(screenWidth) * 4;
  for (uint32_t row = 0; row < screenHeight; ++row) {
    // Source rows are tightly packed, 5120 bytes at width 1280, while the image steps by its own
    // pitch, so the rows are copied one by one.
    std::memcpy(rows + int64_t(row) * locked.pitchLine, pixels.data() + row * rowBytes, rowBytes);
  }
  image_->UnlockBuffer(kLockWrite);
  native()->PostUpdateToParent();
}

// The caller must have sized pixels to width * height * 4, because the read-back writes straight
// into that buffer.
bool BVSMimicSprite::DrawMotion() {
  const uint32_t width = screenWidth;
  const uint32_t height = screenHeight;
  // Unit scale without rotation, with the origin moved to the middle of the target: 640, 512 for a
  // 1280 by 1024 screen.
  const double transform[6] = {1.0, 0.0, 0.0, 1.0, width * 0.5, height * 0.5};
  std::string error;
  uint8_t *target = pixels.data();
  const size_t length = pixels.size();
  // This copy keeps the service alive for LastError even if the member is reset while the step
  // waits.
  const std::shared_ptr<LegacyMotionService> held = service;
  const bool ok = RunStep([&](KestrinMotionRuntime *rt, uint64_t player) {
    KestrinMotionRenderOutput output{};
    if (kestrin_motion_render_player(rt, player, int(width), height, transform, &output) != 0 &&
        kestrin_motion_read_pixels(rt, player, target, length) != 0) {
      return true;
    }
    // Read inside the step, since LastError belongs on the main thread and a later runtime call
    // could replace the text.
    error = held->LastError();
    return false;
  });
  if (!ok) {
    kestrin::platform::sdl::LogMessage(4, kTag, "MimicSprite draw: %s",
                                       error.empty() ? LegacyMotionService::kNullRuntime : error.c_str());
  }
  return ok;
}

// Only reads state. When there is no player or the query fails, the line is still written, with
// ok=0.
void BVSMimicSprite::TraceMotion(const char *label) {
  KestrinMotionTransform transform{};
  double bounds[4] = {0, 0, 0, 0};
  bool ok = false;
  if (service && playerId != 0) {
    ok = RunStep([&](KestrinMotionRuntime *rt, uint64_t player) {
      return kestrin_motion_get_player_transform(rt, player, &transform) != 0 &&
             kestrin_motion_get_player_bounds(rt, player, &bounds[0], &bounds[1], &bounds[2], &bounds[3]) != 0;
    });
  }
  const MovenaGL::MGLSprite::Parameter &param = native()->GetParameter();
  const double *t = transform.values;
  kestrin::platform::sdl::LogMessage(
      2, kTag,
      "Mimic transform %s actor=%llu path=%s ok=%d viewport=%ux%u target=%.6g,%.6g,%.6g base/user=%.6g,%.6g "
      "ctl=%.6g,%.6g,%.6g published=%.6g,%.6g,%.6g,%.6g bounds=%.3f,%.3f,%.3f,%.3f nativeDst=%.3f,%.3f "
      "center=%.3f,%.3f zoom=%.6g,%.6g frame=%.3f timeline=%s queue=%zu",
      label, static_cast<unsigned long long>(playerId), BVSMotionObjects::WideToUtf8(path.c_str()).c_str(), ok ? 1 : 0,
      screenWidth, screenHeight, double(scale), double(x), double(y), t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7],
      t[8], bounds[0], bounds[1], bounds[2], bounds[3], param.vDst[0], param.vDst[1], param.vCenter[0],
      param.vCenter[1], param.vZoom[0], param.vZoom[1], t[9], currentTimeline.c_str(), timelineQueue.size());
}
